// The image converter's costs: a 2000 x 2000 picture reduced to black and white and saved as
// 32-bit values.

#include "benchhost.h"  // first: the offscreen application

#include "imageconverter.h"
#include "toolfiles.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QImage picture()
{
    // Alpha is 0xFF - (x & 0x7F), so it runs from 255 down to 128 and no pixel is fully
    // transparent. At x = 200, y = 100 the pixel is red 200, green 100, blue 172 and alpha 183.
    QImage image(2000, 2000, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_ARGB32 holds one 32-bit QRgb per pixel, which is what allows a scan line to be
        // written as a QRgb array.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, 0xFF - (x & 0x7F));
    }
    return image;
}

void BM_ImageReduceAndSave32(benchmark::State& state)
{
    setUpBenchHost("bench_imageconverter");
    // Built before the loop, so only reduction and saving are timed.
    const QImage source = picture();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.h"));
    for (auto _ : state) {
        const QImage reduced = reduceToBlackAndWhite(source);
        ToolFile file(path);
        // Leaves the loop at once, so nothing is written through a file that did not open.
        if (file.open() != 0) {
            state.SkipWithError("cannot write the output");
            break;
        }
        writeImageFragment(file, path, reduced, reduced.size(), ImageLayout::Argb32);
        if (file.commit() != 0)
            state.SkipWithError("cannot write the output");
    }
}
BENCHMARK(BM_ImageReduceAndSave32)->Unit(benchmark::kMillisecond);

}  // namespace
