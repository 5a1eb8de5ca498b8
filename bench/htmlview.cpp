// The HTML viewer: loading and laying out a long page, and one frame of a glide, which only
// moves the offset and draws (no layout).

#include "benchhost.h"

#include "forms/htmlviewer.h"
#include "gui/display.h"
#include "platform/lcd.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A help-like page of `paragraphs` paragraphs with links, lists and a table, in a folder of
// its own under the system's temporary folder; the path relative to that folder.
std::string writeLongPage(int paragraphs)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orva_bench_htmlview";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream page("long.htm");
    page << "<html><head><style>h2{color:#204080} td{border:1px solid}</style></head><body>";
    for (int i = 0; i < paragraphs; ++i) {
        page << "<h2>Section " << i << "</h2><p>The <b>servo</b> travel of output " << i
             << " is set here; see <a href=\"s" << i << ".htm\">the servo set-up</a> for the details of "
             << "the end points, the centre and the slow-down of every output.</p>";
        if (i % 5 == 0)
            page << "<ol><li>Select the output<li>Set the travel<li>Confirm with Enter</ol>"
                 << "<table><tr><td>Min</td><td>-100%</td></tr><tr><td>Max</td><td>100%</td></tr></table>";
    }
    page << "</body></html>";
    return "long.htm";
}

void BM_HtmlLoadAndLayout(benchmark::State& state)
{
    setUpBenchHost("bench_htmlview");
    const std::string path = writeLongPage(int(state.range(0)));
    DisplayAdapter root(nullptr);
    DisplayAdapter area(&root);
    area.setDimensions(5, 45, 470, 390);
    for (auto _ : state) {
        HTMLViewer viewer;
        viewer.loadHtml(path.c_str(), -1, 0);
        viewer.drawHtml(&area, 20);  // the first draw lays the page out
        benchmark::DoNotOptimize(viewer.documentHeight());
    }
    state.SetLabel(std::to_string(state.range(0)) + " sections");
}
BENCHMARK(BM_HtmlLoadAndLayout)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_HtmlScrollFrame(benchmark::State& state)
{
    setUpBenchHost("bench_htmlview");
    const std::string path = writeLongPage(200);
    DisplayAdapter root(nullptr);
    DisplayAdapter area(&root);
    area.setDimensions(5, 45, 470, 390);
    HTMLViewer viewer;
    viewer.loadHtml(path.c_str(), -1, 0);
    viewer.drawHtml(&area, 20);
    const uint32_t layouts = viewer.layouts();
    const int32_t bottom = viewer.clientHeight() - viewer.documentHeight();
    for (auto _ : state) {
        // Glide back and forth between the middle and the end.
        if (viewer.current == viewer.target)
            viewer.target = viewer.target == bottom ? bottom / 2 : bottom;
        viewer.drawHtml(&area, 20);
    }
    if (viewer.layouts() != layouts)
        state.SkipWithError("a scroll frame laid the page out again");
}
BENCHMARK(BM_HtmlScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
