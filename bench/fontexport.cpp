// The font converter's costs: rendering and exporting a big glyph set (the built-in glyphs and
// 3000 CJK characters at height 48) as 8- and 4-bit header text and binary file, and one
// repaint of the preview's first screenful.

#include "benchhost.h"  // first: the offscreen application

#include "characterwidget.h"
#include "fontexport.h"

#include <QFontMetrics>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

constexpr int CJK_COUNT = 3000;

FontConfig config(bool bpp4)
{
    FontConfig c;
    // CJK characters come from whatever font the system merges in.
    c.font = QFont(QStringLiteral("Roboto"));
    c.font.setPixelSize(48);
    c.height = QFontMetrics(c.font).height();
    c.bpp4 = bpp4;
    return c;
}

void fill(CharacterWidget& widget, bool bpp4)
{
    widget.setFont(config(bpp4));
    QString cjk;
    for (int i = 0; i < CJK_COUNT; ++i)
        cjk += QChar(0x4E00 + i);
    widget.appendChars(cjk);
}

void BM_FontExport(benchmark::State& state)
{
    setUpBenchHost("bench_fontexport");
    const bool bpp4 = state.range(0) == 4;
    CharacterWidget widget;
    fill(widget, bpp4);
    FontExportSettings settings;
    settings.headerPath = QStringLiteral("font.h");
    settings.bpp4 = bpp4;
    const FontKey key = {1, 2, 3, 4};
    for (auto _ : state) {
        const FontExportValues values = renderGlyphs(widget.glyphs(), settings);
        benchmark::DoNotOptimize(fontHeaderText(widget.glyphs(), values, settings));
        benchmark::DoNotOptimize(fontBinary(widget.glyphs(), values, "en", key));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(widget.glyphs().size()));
}
BENCHMARK(BM_FontExport)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_FontPreviewRepaint(benchmark::State& state)
{
    setUpBenchHost("bench_fontexport");
    CharacterWidget widget;
    fill(widget, false);
    QImage screen(781, 480, QImage::Format_ARGB32);
    for (auto _ : state)
        widget.render(&screen, QPoint(), QRegion(0, 0, screen.width(), screen.height()));
}
BENCHMARK(BM_FontPreviewRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
