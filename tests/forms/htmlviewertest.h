#pragma once
// What the HTML viewer's tests share: pages written into the harness's user-data folder, a
// 460 x 400 view drawn on black at the screen's top-left, and pixel counts of the draw layer.

#include "formharness.h"
#include "forms/htmlviewer.h"
#include "gui/display.h"
#include "lcdhost.h"
#include "platform/lcd.h"
#include "runtime/sdram_allocator.h"
#include "testcomponents.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace htmltest {

using formharness::Harness;

constexpr int VIEW_W = 460;
constexpr int VIEW_H = 400;
constexpr uint32_t BACKGROUND = 0xFF000000u;  // black, 0xAABBGGRR

inline void put(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string picture(int w, int h, QColor colour, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

using testgui::rgb;  // 0xAABBGGRR to the frame's 0xRRGGBB

// Pixels of exactly `colour` (0xAABBGGRR) in the draw layer's rectangle.
inline int countColour(uint32_t colour, int x, int y, int w, int h)
{
    return formharness::Harness::matching(lcdhost::drawLayer(), x, y, w, h, rgb(colour));
}

// Draws the viewer into a 460 x 400 view at the screen's top-left, on black.
struct View {
    DisplayAdapter root{nullptr};
    DisplayAdapter area{&root};
    View() { area.setDimensions(0, 0, VIEW_W, VIEW_H); }
    void draw(HTMLViewer& viewer, int elapsed = 20)
    {
        Current_Color = BACKGROUND;
        root.filledRectangle(0, 0, 480, 480);
        Current_Color = 0xFFFFFFFFu;  // the notice of a missing page draws in it
        viewer.drawHtml(&area, elapsed);
    }
};

// Every test runs in a harness: its own user-data folder, the heap, the LCD and the fonts.
class HtmlViewerTest : public ::testing::Test {
protected:
    Harness h;
    View view;
    size_t heapAtStart = get_used_size(sdram_heap);

    void TearDown() override { html_failAfter(-1); }
};

inline const char PAGE[] = "<html><head><title>Page</title><link rel=stylesheet href=\"s.css\"></head><body>"
                           "<h1>Title</h1><p>Some <b>bold</b> text and <a href=\"two.htm\">a link</a>.</p>"
                           "<ol><li>one</li><li>two</li><li>three</li></ol>"
                           "<ul><li>disc</li></ul><img src=\"red.png\"><div class=box>box</div>"
                           "<p><a href=\"three.htm\" data-i=\"1\">second link</a></p></body></html>";

inline void writeSite()
{
    put("View/index.htm", PAGE);
    put("View/s.css", ".box{border:3px solid;width:100px;height:40px}");
    put("View/red.png", picture(40, 20, QColor(255, 0, 0), "PNG"));
    put("View/blue.jpg", picture(30, 16, QColor(0, 0, 255), "JPG"));
}

}  // namespace htmltest
