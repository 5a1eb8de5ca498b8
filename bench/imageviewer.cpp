// One frame of the image viewer: a full-screen picture drawn at partial opacity through the form
// manager, as every tick of a slide's fade-in redraws it.

#include "benchhost.h"

#include "forms/formimagedata.h"
#include "gui/formmanager.h"
#include "runtime/globals.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lodepng.h>

#include <vector>

namespace {

constexpr unsigned SIZE = 480;

// A 480 x 480 colour gradient as Img/full.png in the current folder.
bool writePicture()
{
    std::vector<unsigned char> rgb(SIZE * SIZE * 3);
    for (unsigned y = 0; y < SIZE; ++y)
        for (unsigned x = 0; x < SIZE; ++x) {
            unsigned char* p = &rgb[(y * SIZE + x) * 3];
            p[0] = static_cast<unsigned char>(x / 2);
            p[1] = static_cast<unsigned char>(y / 2);
            p[2] = static_cast<unsigned char>((x + y) / 4);
        }
    return QDir().mkpath("Img") && lodepng_encode24_file("Img/full.png", rgb.data(), SIZE, SIZE) == 0;
}

void BM_ImageViewerFadeFrame(benchmark::State& state)
{
    setUpBenchHost("bench_imageviewer");
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !writePicture()) {
        state.SkipWithError("the picture cannot be written");
        return;
    }
    FormManager* manager = FormManager::instance();
    auto* viewer = new FormImageData("Img/full.png");
    formVec.append(viewer);
    // Half way through the fade-in.
    while (viewer->opacity() < 128)
        viewer->timerCallback();
    if (viewer->picture().width != SIZE)
        state.SkipWithError("the picture did not load");
    for (auto _ : state)
        manager->redraw();
    formVec.removeLast();
    delete viewer;
    QDir::setCurrent(previous);
}
BENCHMARK(BM_ImageViewerFadeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
