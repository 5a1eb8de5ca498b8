// Pictures and the polygon renderer of the `lcd` library: lcd.loadImage of real files in a
// temporary user-data folder, lcd.createImage's limits, lcd.drawImage's scaled window (also at a
// negative position), and Renderer userdata drawing on the screen and into a picture. Frames are
// compared with references drawn with the same Media and Poly calls.

#include "bmpfile.h"
#include "gui/display.h"
#include "gui/media.h"
#include "gui/poly.h"
#include "lcdhost.h"
#include "lualcd_fixture.h"
#include "picturefiles.h"
#include "platform/lcd.h"
#include "tempuserdir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace test_lualcd_images {

using lualcd_fixture::Draw;
using lualcd_fixture::INK;
using lualcd_fixture::SET_INK;

constexpr uint32_t BACKGROUND_RGB = 0x102030;
constexpr uint32_t INK_RGB = 0xF0C020;

class LcdImageTest : public lualcd_fixture::LcdTest {
protected:
    TempUserDir dir;

    void SetUp() override
    {
        LcdTest::SetUp();
        lcdhost::ensureHeap();
    }
    // Pixel (x, y) of the print callback's area (the form's area at (10, 40)) as 0xRRGGBB.
    static uint32_t areaPixel(int x, int y) { return lcdhost::pixel(10 + x, 40 + y); }
};

// A picture of w x h pixels, its left `split` columns red and the rest blue.
std::string splitPng(unsigned w, unsigned h, unsigned split)
{
    std::vector<uint8_t> raw(size_t(w) * h * 3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = &raw[(size_t(y) * w + x) * 3];
            p[0] = x < split ? 255 : 0;
            p[2] = x < split ? 0 : 255;
        }
    return encodePng(raw, w, h, LCT_RGB);
}

// What drawImage of a table shows: the picture scaled by 4600/3200 (fitted, bilinear) in a
// window at (wx, wy) of the window's size, drawn at (dx, dy) inside it.
Draw scaledWindow(const char* path, int scaledW, int scaledH, int wx, int wy, int ww, int wh, int dx, int dy,
                  uint8_t alpha = 255)
{
    return [=](DisplayAdapter& a) {
        Media::MediaImage picture, scaled;
        ASSERT_EQ(Media::MediaImage::createImageFromFile(&picture, path), 0);
        picture.getResized(&scaled, uint32_t(scaledW), uint32_t(scaledH), Media::RESIZE_FIT);
        DisplayAdapter window(&a);
        window.setDimensions(wx, wy, ww, wh);
        window.drawBitmap(scaled.pixels, dx, dy, scaled.width, scaled.height, alpha, scaled.bpp);
    };
}

TEST_F(LcdImageTest, LoadImageDecodesPngAndJpegAndRefusesEverythingElse)
{
    std::vector<uint8_t> rgba(3 * 2 * 4, 0x80);
    struct Case {
        const char* name;
        std::string bytes;
        const char* result;
    };
    const Case cases[] = {
        {"a.png", solidPng(20, 10, 1, 2, 3), "20, 10, userdata"},
        {"Img/b.PNG", encodePng(rgba, 3, 2, LCT_RGBA), "3, 2, userdata"},
        {"c.jpg", encodeJpeg(16, 8, 9, 8, 7), "16, 8, userdata"},
        {"d.JPEG", encodeJpeg(8, 24, 9, 8, 7), "8, 24, userdata"},
        {"e.bmp", bmpfile::solid(16, 4), "nothing"},
        {"f.gif", solidPng(4, 4, 1, 2, 3), "nothing"},
        {"g.png", "not a picture", "nothing"},
        // Announces 4000 x 4000 truecolour pixels: more than the 8 MiB heap holds.
        {"h.png", pngAnnouncing(4000, 4000), "nothing"},
        {"i.jpg", "\xFF\xD8 broken", "nothing"},
    };
    for (const Case& c : cases)
        dir.writeFile(c.name, c.bytes);
    const std::string probe
        = "local t = lcd.loadImage(%) if select('#', lcd.loadImage(%)) == 0 then return 'nothing' "
          "end return t.width, t.height, type(t.data)";
    for (const Case& c : cases) {
        std::string code = probe;
        for (size_t at; (at = code.find('%')) != std::string::npos;)
            code.replace(at, 1, std::string("'") + c.name + "'");
        EXPECT_EQ(lua.eval(code), c.result) << c.name;
    }
    EXPECT_EQ(lua.eval("return select('#', lcd.loadImage('missing.png'))"), "0");
    EXPECT_EQ(lua.eval("return select('#', lcd.loadImage(''))"), "0");
}

TEST_F(LcdImageTest, CreateImageTakesOneTo720PixelsAndRefusesWhatTheHeapCannotHold)
{
    struct Case {
        const char* args;
        const char* result;
    };
    const Case cases[] = {
        {"0, 10", "error: test:1: bad argument #1 to 'createImage' (Width must be a sane value.)"},
        {"721, 10", "error: test:1: bad argument #1 to 'createImage' (Width must be a sane value.)"},
        {"10, 0", "error: test:1: bad argument #2 to 'createImage' (Height must be a sane value.)"},
        {"10, -1", "error: test:1: bad argument #2 to 'createImage' (Height must be a sane value.)"},
        {"10, 721", "error: test:1: bad argument #2 to 'createImage' (Height must be a sane value.)"},
        {"720, 720", "720, 720, userdata"},
        {"1, 1", "1, 1, userdata"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lua.eval("local t = lcd.createImage(" + std::string(c.args)
                           + ") return t.width, t.height, type(t.data)"),
                  c.result)
            << c.args;
    // Each 720 x 720 picture takes about 2 MiB: the heap runs out within five, without an error,
    // and the collector gives the pixels back.
    const std::string fill = "held = nil collectgarbage() collectgarbage() local n = 0 held = {} for i = 1, "
                             "5 do held[i] = lcd.createImage(720, 720) "
                             "if held[i] then n = n + 1 end end return n";
    const std::string first = lua.eval(fill);
    EXPECT_LT(std::stoi(first), 5);
    EXPECT_GE(std::stoi(first), 2);
    EXPECT_EQ(lua.eval(fill), first);
    // A created picture is blank: fully transparent.
    EXPECT_EQ(print("lcd.drawImage(0, 0, lcd.createImage(50, 50))"), "");
    EXPECT_EQ(lcdhost::drawLayer(), blank());
}

// A picture's table is a window of width x height units: 20 x 20 pixels scale to 29 x 29 pixels
// (20 units); 10 units are 14 pixels, 20 are 29, -10 are -13.
TEST_F(LcdImageTest, DrawImageShowsTheScaledPictureInItsWindow)
{
    dir.writeFile("split.png", splitPng(20, 20, 6));
    lua.run("img = lcd.loadImage('split.png')");
    struct Case {
        const char* code;
        Draw draw;
    };
    const Case cases[] = {
        {"lcd.drawImage(10, 20, img)", scaledWindow("split.png", 29, 29, 14, 29, 29, 29, 0, 0)},
        {"lcd.drawImage(10, 20, img, 128)", scaledWindow("split.png", 29, 29, 14, 29, 29, 29, 0, 0, 128)},
        // A negative position: the window starts at the area's edge and shows the far part.
        {"lcd.drawImage(-10, -10, img)", scaledWindow("split.png", 29, 29, 0, 0, 29, 29, -13, -13)},
        // A window narrower than the picture cuts it.
        {"lcd.drawImage(10, 20, {width = 5, height = 20, data = img.data})",
         scaledWindow("split.png", 29, 29, 14, 29, 7, 29, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print(c.code), "") << c.code;
        const QImage drawn = lcdhost::drawLayer();
        EXPECT_EQ(drawn, reference(c.draw)) << c.code;
    }
    // What the negative position shows: from the area's corner the picture's part beyond 13
    // pixels (its red left 6 of 20 columns are 8.7 pixels wide), and nothing right of the
    // picture's end (29 - 13 = 16 pixels) although the window is 29 wide.
    ASSERT_EQ(print("lcd.drawImage(-10, -10, img)"), "");
    EXPECT_EQ(areaPixel(5, 5), 0x0000FFu);
    EXPECT_EQ(areaPixel(0, 0), 0x0000FFu);
    EXPECT_EQ(areaPixel(20, 5), BACKGROUND_RGB);
    ASSERT_EQ(print("lcd.drawImage(0, 0, img)"), "");
    EXPECT_EQ(areaPixel(2, 2), 0xFF0000u);
    EXPECT_EQ(areaPixel(26, 2), 0x0000FFu);
}

TEST_F(LcdImageTest, ImageTablesWithoutUsablePartsDrawNothing)
{
    dir.writeFile("a.png", solidPng(8, 8, 200, 0, 0));
    lua.run("img = lcd.loadImage('a.png')");
    const char* const cases[] = {
        "lcd.drawImage(0, 0, {width = 8, height = 8})",
        "lcd.drawImage(0, 0, {width = 0, height = 8, data = img.data})",
        "lcd.drawImage(0, 0, {width = 8, height = -1, data = img.data})",
        "lcd.drawImage(0, 0, {width = '8', height = 'x', data = img.data})",
        "lcd.drawImage(0, 0, {width = 8, height = 8, data = 'pixels'})",
        "lcd.drawImage(0, 0, {width = 8, height = 8, data = lcd.renderer()})",
        "lcd.drawImage(0, 0, {8, 8, img.data})",
        "lcd.drawImage(400, 400, img)",
        // An application that frees the pixels through the metatable: twice, then draws (last).
        "local gc = getmetatable(img.data).__gc gc(img.data) gc(img.data) lcd.drawImage(0, 0, img)",
    };
    const QImage empty = blank();
    for (const char* code : cases) {
        EXPECT_EQ(print(code), "") << code;
        EXPECT_EQ(lcdhost::drawLayer(), empty) << code;
    }
}

// Points in units become float pixels: 10 -> 14.875, 20 -> 29.25, 50 -> 72.375, 90 -> 129.875,
// 100 -> 144.25, width 3 -> 4.8125.
TEST_F(LcdImageTest, RendererOnTheScreenDrawsWhatPolyDraws)
{
    const std::vector<std::pair<float, float>> triangle
        = {{14.875f, 14.875f}, {144.25f, 29.25f}, {72.375f, 129.875f}};
    auto poly = [triangle](std::function<void(Poly&)> render) {
        return [triangle, render](DisplayAdapter& a) {
            Poly p;
            p.setDisplay(&a);
            for (auto [x, y] : triangle)
                p.addPoint(x, y);
            render(p);
        };
    };
    struct Case {
        const char* code;
        Draw draw;
    };
    const std::string points
        = "r = lcd.renderer() r:addPoint(10, 10) r:addPoint(100, 20) r:addPoint(50, 90) ";
    const Case cases[] = {
        {"r:renderPolygon()", poly([](Poly& p) { p.renderPolygon(INK); })},
        {"r:renderPolygon(0.5)", poly([](Poly& p) {
             p.setOpacity(0.5f);
             p.renderPolygon(INK);
         })},
        {"r:renderPolyline(3)", poly([](Poly& p) { p.renderPolyline(4.8125f, INK); })},
        {"r:setClipping(0, 0, 50, 50) r:renderPolygon()", poly([](Poly& p) {
             p.setClipping(0.5f, 0.5f, 72.375f, 72.375f);
             p.renderPolygon(INK);
         })},
        // Points far outside are held at +-10000 units.
        {"r:reset() r:addPoint(-1e30, 0) r:addPoint(20, 1e30) r:addPoint(20, 0) r:renderPolygon()",
         [](DisplayAdapter& a) {
             Poly p;
             p.setDisplay(&a);
             p.addPoint(-14374.5f, 0.5f);
             p.addPoint(29.25f, 14375.5f);
             p.addPoint(29.25f, 0.5f);
             p.renderPolygon(INK);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print(SET_INK + points + c.code), "") << c.code;
        const QImage drawn = lcdhost::drawLayer();
        const QImage expected = reference(c.draw);
        EXPECT_NE(expected, blank()) << c.code;
        EXPECT_EQ(drawn, expected) << c.code;
    }
}

TEST_F(LcdImageTest, RendererDropsThe257thPointAndKeepsItsPointsAcrossCallbacks)
{
    // A square of 256 points (the last 253 on one corner), then a far 257th that would make it
    // a pentagon reaching (150, 50) units.
    const std::string square = "r = lcd.renderer() r:addPoint(10, 10) r:addPoint(100, 10) "
                               "for i = 1, 253 do r:addPoint(100, 100) end r:addPoint(10, 100) ";
    ASSERT_EQ(lua.run(square + "r:addPoint(300, 50)"), "");  // outside a print callback
    ASSERT_EQ(print(SET_INK + std::string("r:renderPolygon()")), "");
    const QImage drawn = lcdhost::drawLayer();
    EXPECT_EQ(drawn, reference([](DisplayAdapter& a) {
                  Poly p;
                  p.setDisplay(&a);
                  p.addPoint(14.875f, 14.875f);
                  p.addPoint(144.25f, 14.875f);
                  for (int i = 0; i < 253; ++i)
                      p.addPoint(144.25f, 144.25f);
                  p.addPoint(14.875f, 144.25f);
                  p.renderPolygon(INK);
              }));
    EXPECT_NE(areaPixel(80, 80), BACKGROUND_RGB);
    EXPECT_EQ(areaPixel(216, 72), BACKGROUND_RGB);
}

TEST_F(LcdImageTest, RendererIntoAPictureDrawsOnlyInsideAPrintCallback)
{
    // The picture's 40 x 40 pixels are covered whole (-1 unit is -0.9375 pixels); drawn, they
    // scale to 58 x 58.
    const std::string fill
        = "r:addPoint(-1, -1) r:addPoint(40, -1) r:addPoint(40, 40) r:addPoint(-1, 40) r:renderPolygon() ";
    ASSERT_EQ(lua.run("img = lcd.createImage(40, 40) r = lcd.renderer({data = img.data}) " + fill), "");
    ASSERT_EQ(print("lcd.drawImage(0, 0, img)"), "");
    EXPECT_EQ(lcdhost::drawLayer(), blank());

    ASSERT_EQ(print(SET_INK + fill + "lcd.drawImage(0, 0, img)"), "");
    const QImage drawn = lcdhost::drawLayer();
    EXPECT_EQ(drawn, reference([](DisplayAdapter& a) {
                  Media::MediaImage picture, scaled;
                  picture.createImage(40, 40, 32);
                  std::fill(picture.pixels, picture.pixels + picture.byteSize(), uint8_t(0));
                  Poly p(&picture, -2);
                  for (auto [x, y] : {std::pair{-0.9375f, -0.9375f},
                                      {57.875f, -0.9375f},
                                      {57.875f, 57.875f},
                                      {-0.9375f, 57.875f}})
                      p.addPoint(x, y);
                  p.renderPolygon(INK);
                  picture.getResized(&scaled, 58, 58, Media::RESIZE_FIT);
                  DisplayAdapter window(&a);
                  window.setDimensions(0, 0, 58, 58);
                  window.drawBitmap(scaled.pixels, 0, 0, 58, 58, uint8_t(255), 32);
              }));
    EXPECT_NE(areaPixel(0, 0), BACKGROUND_RGB);
    EXPECT_NE(areaPixel(57, 57), BACKGROUND_RGB);
    EXPECT_EQ(areaPixel(58, 20), BACKGROUND_RGB);
    // A renderer into a picture leaves the screen alone.
    ASSERT_EQ(print(SET_INK + fill), "");
    EXPECT_EQ(lcdhost::drawLayer(), blank());
}

// The renderer holds its target picture while it exists, whatever becomes of the options table;
// a weak table shows whether the picture is still alive.
TEST_F(LcdImageTest, RendererKeepsItsPictureAliveUntilItIsCollected)
{
    const char* const cases[] = {
        "local opts = {data = lcd.createImage(30, 30).data} weak[1] = opts.data r = lcd.renderer(opts)",
        "local opts = {data = lcd.createImage(30, 30).data} weak[1] = opts.data r = lcd.renderer(opts) "
        "opts.data = nil",
    };
    const std::string collect = "for i = 1, 3 do collectgarbage() end ";
    for (const char* code : cases) {
        ASSERT_EQ(lua.run("weak = setmetatable({}, {__mode = 'v'}) " + std::string(code)), "") << code;
        EXPECT_EQ(lua.eval(collect + "return type(weak[1])"), "userdata") << code;
        ASSERT_EQ(print(SET_INK
                        + std::string("r:addPoint(-1, -1) r:addPoint(30, -1) r:addPoint(-1, 30) "
                                      "r:renderPolygon() lcd.drawImage(0, 0, {width = 30, height = 30, "
                                      "data = weak[1]})")),
                  "");
        EXPECT_NE(areaPixel(2, 2), BACKGROUND_RGB) << code;
        EXPECT_EQ(lua.eval("r = nil " + collect + "return type(weak[1])"), "nil") << code;
    }
}

TEST_F(LcdImageTest, RendererArgumentsOutOfRangeRaiseTheirErrors)
{
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"r:setClipping(-168, 0, 10, 10)", "bad argument #1 to 'setClipping' (X must be a sane value.)"},
        {"r:setClipping(502, 0, 10, 10)", "bad argument #1 to 'setClipping' (X must be a sane value.)"},
        {"r:setClipping(0, -168, 10, 10)", "bad argument #2 to 'setClipping' (Y must be a sane value.)"},
        {"r:setClipping(0, 0, 0, 10)", "bad argument #3 to 'setClipping' (Width must be a sane value.)"},
        {"r:setClipping(0, 0, 502, 10)", "bad argument #3 to 'setClipping' (Width must be a sane value.)"},
        {"r:setClipping(0, 0, 10, -1)", "bad argument #4 to 'setClipping' (Height must be a sane value.)"},
        {"r:setClipping(0 / 0, 0, 10, 10)", "bad argument #1 to 'setClipping' (X must be a sane value.)"},
        {"r:setClipping(-167, -167, 501, 501) r:resetClipping()", ""},
        {"r:addPoint('x', 1)", "bad argument #1 to 'addPoint' (number expected, got string)"},
        {"r.addPoint({}, 1, 2)", "bad argument #1 to 'addPoint' (Renderer expected, got table)"},
        {"lcd.renderer({5})", "bad argument #1 to 'renderer' (string keys expected, got number)"},
        {"lcd.renderer({data = 5})", "bad argument #1 to 'renderer' (ImageData expected, got number)"},
        {"lcd.renderer({data = lcd.createImage(2, 2).data, other = 1})", ""},
        {"lcd.renderer(7)", ""},
        // __gc is reachable as a method: a second call and later use are refused, not a crash.
        {"r:__gc() r:__gc() r:addPoint(1, 1)", "calling 'addPoint' on bad self (released Renderer)"},
    };
    // Method calls count their arguments after the renderer, as the runtime reports them.
    for (const Case& c : cases) {
        const std::string error = print("r = lcd.renderer() " + std::string(c.code));
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " -> " << error;
        else
            EXPECT_EQ(error, "") << c.code;
    }
}

}  // namespace test_lualcd_images
