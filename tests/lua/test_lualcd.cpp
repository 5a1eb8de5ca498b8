// The `lcd` library in a Lua state with the program's library set. Lua code runs as a print
// callback would run it - Lua::lcd set to a fresh child viewport of a form's area that is offset on
// the screen - and each frame is compared with a reference drawn by the same DisplayAdapter calls
// at the pixel extents worked out by hand. Outside a print callback nothing is drawn and wrong
// argument types raise nothing.

#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "lua/lualcd.h"
#include "lualcd_fixture.h"
#include "luatest.h"
#include "platform/lcd.h"
#include "testcomponents.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace test_lualcd {

using lualcd_fixture::at;
using lualcd_fixture::BACKGROUND;
using lualcd_fixture::Draw;
using lualcd_fixture::INK;
using lualcd_fixture::SET_INK;
using LcdTest = lualcd_fixture::LcdTest;

// Units map to pixels at 4600/3200 with half a pixel added before the division: (u * 4600 + 1600)
// / 3200. Integer division drops the fraction toward zero, so both -1 and 0 give 0. A plain TEST
// is enough here, since the conversions need neither a Lua state nor a screen.
TEST(LuaLcdUnits, ConversionsTruncateTowardZeroAndNeverOverflow)
{
    struct Case {
        lua_Integer units;
        int32_t pixels;
    };
    // Worked rows: 334 gives 1538000 / 3200 = 480.6, so 480; -2 gives -7600 / 3200 = -2.4, so -2.
    // The last two rows equal the results for +466000 and -466000 units, the limits that keep the
    // product inside 32 bits.
    const Case toPixels[] = {
        {334, 480},
        {2, 3},
        {1, 1},
        {0, 0},
        {-1, 0},
        {-2, -2},
        {10, 14},
        {50, 72},
        {466000, 669875},
        {std::numeric_limits<int32_t>::max(), 669875},
        {std::numeric_limits<int32_t>::min(), -669874},
    };
    for (const Case& c : toPixels)
        EXPECT_EQ(Lua::pixelsFromUnits(c.units), c.pixels) << c.units;
    // Case is reused with its fields in swapped roles: `units` holds the pixels passed in and
    // `pixels` the units expected back. The way back is (px * 3200 + 2300) / 4600, so 22 pixels
    // give 72700 / 4600 = 15.8, hence 15.
    const Case toUnits[]
        = {{480, 334}, {460, 320}, {22, 15}, {0, 0}, {std::numeric_limits<int32_t>::max(), 466783}};
    for (const Case& c : toUnits)
        EXPECT_EQ(Lua::unitsFromPixels(int32_t(c.units)), c.pixels) << c.units;
    // Starts at a value no conversion below yields, so the check for 0 can only pass if the call
    // wrote it.
    uint32_t px = 99;
    // The sign is judged before converting: -1 unit would become 0 pixels and then look like a
    // valid empty size.
    EXPECT_FALSE(Lua::sizeInPixels(-1, px));
    EXPECT_TRUE(Lua::sizeInPixels(0, px));
    EXPECT_EQ(px, 0u);
    EXPECT_TRUE(Lua::sizeInPixels(std::numeric_limits<int32_t>::max(), px));
    EXPECT_EQ(px, 669875u);
    // The float form keeps the fraction that the integer form drops: 47600 / 3200 is 14.875, not
    // 14.
    EXPECT_FLOAT_EQ(Lua::pixelsFromUnitsF(10.0f), 14.875f);
}

TEST_F(LcdTest, ModuleHoldsItsFunctionsSizesAndMetatables)
{
    EXPECT_EQ(lua.eval("return lcd.width, lcd.height"), "334, 334");
    // Counts only functions, so constants such as width and height do not matter. Adding or
    // removing a library function means changing this number.
    EXPECT_EQ(
        lua.eval("local n = 0 for k, v in pairs(lcd) do if type(v) == 'function' then n = n + 1 end end "
                 "return n"),
        "19");
    // Renderer's metatable is its own __index, which is how r:addPoint finds its method. The same
    // lookup makes the metatable's other entries reachable from a renderer.
    EXPECT_EQ(
        lua.eval(
            "local r = debug.getregistry() return type(r.ImageData.__gc), r.Renderer.__index == r.Renderer,"
            " type(r.Renderer.addPoint)"),
        "function, true, function");
}

// Each primitive against the same DisplayAdapter call at the converted extents: 10 units are
// 14 pixels, 20 -> 29, 30 -> 43, 40 -> 58, 50 -> 72, 80 -> 115, 100 -> 144, 334 -> 480.
TEST_F(LcdTest, PrimitivesDrawWhatTheAdapterDrawsAtTheConvertedExtents)
{
    struct Case {
        const char* code;
        Draw draw;
    };
    // In the references, drawLine and drawBitmap take positions relative to the viewport, while
    // the other primitives take positions that at() works out from the viewport's origin. Mixing
    // the two shifts a shape by the area's offset on the screen.
    const Case cases[] = {
        {"lcd.drawLine(0, 0, 334, 0)", [](DisplayAdapter& a) { a.drawLine(0, 0, 480, 0, 1, false); }},
        {"lcd.drawLine(10, 100, 80, 20)", [](DisplayAdapter& a) { a.drawLine(14, 144, 115, 29, 1, false); }},
        {"lcd.drawPoint(10, 20)",
         [](DisplayAdapter& a) {
             const auto p = at(a, 14, 29);
             a.setPixel(p.x, p.y, INK);
         }},
        {"lcd.drawRectangle(10, 20, 50, 30)",
         [](DisplayAdapter& a) {
             const auto p = at(a, 14, 29);
             a.rectangle(p.x, p.y, 72, 43);
         }},
        {"lcd.drawRectangle(10, 20, 50, 30, 5)",
         [](DisplayAdapter& a) {
             const auto p = at(a, 14, 29);
             // The corner radius is converted like the other extents: 5 units are 24600 / 3200 =
             // 7.7, so 7 pixels.
             a.roundedRectangle(p.x, p.y, 72, 43, 7);
         }},
        {"lcd.drawFilledRectangle(10, 20, 50, 30)",
         [](DisplayAdapter& a) { a.drawBitmap(nullptr, 14, 29, 72, 43, uint8_t(255), 32); }},
        {"lcd.drawFilledRectangle(10, 20, 50, 30, 128)",
         [](DisplayAdapter& a) {
             // The null bitmap is a fill in Current_Color, so the opacity goes into the colour and
             // the bitmap's own alpha stays at 255.
             Current_Color = withAlpha(INK, 128);
             a.drawBitmap(nullptr, 14, 29, 72, 43, uint8_t(255), 32);
         }},
        {"lcd.setColor(240, 192, 32, 128) lcd.drawFilledRectangle(10, 20, 50, 30, 128)",
         [](DisplayAdapter& a) {
             // The colour's alpha and the argument multiply instead of one replacing the other:
             // half of a half, so 128 and 128 leave 64.
             Current_Color = withAlpha(INK, 64);
             a.drawBitmap(nullptr, 14, 29, 72, 43, uint8_t(255), 32);
         }},
        {"lcd.drawCircle(100, 100, 40)",
         [](DisplayAdapter& a) {
             const auto p = at(a, 144, 144);
             a.circle(p.x, p.y, 58);
         }},
        {"lcd.drawText(10, 20, 'Hello')",
         [](DisplayAdapter& a) {
             const auto p = at(a, 14, 29);
             a.string(p.x, p.y, "Hello", FONT_NORMAL);
         }},
        {"lcd.drawText(10, 20, 'Big', FONT_BIG)",
         [](DisplayAdapter& a) {
             const auto p = at(a, 14, 29);
             a.string(p.x, p.y, "Big", FONT_BIG);
         }},
        {"lcd.drawNumber(10, 20, -42, FONT_BOLD)",
         [](DisplayAdapter& a) {
             const auto p = at(a, 14, 29);
             a.number(-42, p.x, p.y, FONT_BOLD, nullptr);
         }},
        {"lcd.drawImage(10, 20, ':ok')",
         [](DisplayAdapter& a) {
             // Only the position of a built-in picture is converted; its width and height stay in
             // its own pixels.
             const Image& i = Images::ConfirmSmall;
             a.drawBitmap(i.data, 14, 29, i.width, i.height, uint8_t(255), i.bpp);
         }},
        // A second setClipping replaces the first (the origin is not 14 + 29).
        {"lcd.setClipping(10, 10, 100, 100) lcd.setClipping(20, 20, 30, 30) lcd.drawFilledRectangle(0, 0, "
         "334, 334)",
         [](DisplayAdapter& a) {
             a.setDimensions(29, 29, 43, 43);
             a.drawBitmap(nullptr, 0, 0, 480, 480, uint8_t(255), 32);
         }},
        // Absolute primitives follow the clipped origin too, and are cut at its edges.
        {"lcd.setClipping(20, 20, 30, 30) lcd.drawRectangle(0, 0, 50, 50) lcd.drawPoint(2, 2)",
         [](DisplayAdapter& a) {
             a.setDimensions(29, 29, 43, 43);
             // Must follow setDimensions, because at() has to see the clipped origin. Taken
             // earlier, it would give the corner of the whole area.
             const auto p = at(a, 0, 0);
             a.rectangle(p.x, p.y, 72, 72);
             a.setPixel(p.x + 3, p.y + 3, INK);
         }},
        {"lcd.setClipping(20, 20, 30, 30) lcd.resetClipping() lcd.drawLine(0, 0, 334, 334)",
         [](DisplayAdapter& a) { a.drawLine(0, 0, 480, 480, 1, false); }},
    };
    const QImage empty = blank();
    for (const Case& c : cases) {
        // print returns the error text, so an empty string means the code ran to its end. SET_INK
        // comes first so that a case can still choose its own colour.
        EXPECT_EQ(print(SET_INK + std::string(c.code)), "") << c.code;
        // Taken before reference() does its own drawing, so the image holds the Lua frame alone.
        const QImage drawn = lcdhost::drawLayer();
        const QImage expected = reference(c.draw);
        // Without this, a case in which both sides drew nothing would pass as equal.
        EXPECT_NE(expected, empty) << c.code;
        EXPECT_EQ(drawn, expected) << c.code;
    }
}

TEST_F(LcdTest, FullWidthLineOnAFullScreenAreaRunsFromPixelZeroTo479)
{
    // With the area covering the whole screen, viewport and screen coordinates are the same, so
    // pixels can be read without an offset.
    form.setDimensions(0, 0, 480, 480);
    ASSERT_EQ(print(std::string(SET_INK) + "lcd.drawLine(0, 0, 334, 0)"), "");
    // 334 units end at pixel 480, one past the last column, so the line has to fill column 479 and
    // must not stop short of it.
    for (int x : {0, 1, 240, 478, 479})
        EXPECT_EQ(lcdhost::pixel(x, 0), 0xF0C020u) << x;
    // The line is one pixel thick: the row below still shows the background.
    EXPECT_EQ(lcdhost::pixel(0, 1), 0x102030u);
}

// 30 chords from (x + rx, y) every 12 degrees, each corner rounded to whole units first.
TEST_F(LcdTest, EllipseIsAClosedOutlineOfThirtyChords)
{
    ASSERT_EQ(print(std::string(SET_INK) + "lcd.drawEllipse(100, 100, 50, 30)"), "");
    const QImage drawn = lcdhost::drawLayer();
    const QImage expected = reference([](DisplayAdapter& a) {
        // The unit conversion is written out here rather than taken from Lua::pixelsFromUnits, so
        // the reference does not depend on the code under test.
        auto px = [](int u) { return (u * 4600 + 1600) / 3200; };
        // The corner at angle 0: centre 100 plus radius 50, at the height of the centre.
        int ux = 150, uy = 100;
        for (int step = 1; step <= 30; ++step) {
            const float angle = float(step * 12) * 3.14159265f / 180.0f;
            // Adding a half and flooring rounds to the nearest unit on both sides of the centre.
            // At step 8 (96 degrees) the offset is -5.2 and becomes -5; a bare cast after adding
            // the half would give -4.
            const int nx = 100 + int(std::floor(std::cos(angle) * 50.0f + 0.5f));
            const int ny = 100 + int(std::floor(std::sin(angle) * 30.0f + 0.5f));
            // Corners are rounded in units first and converted second. Step 1 ends at (149, 106)
            // units, so the first chord runs from (216, 144) to (214, 152) pixels. Converting the
            // exact curve point directly could land on other pixels.
            a.drawLine(px(ux), px(uy), px(nx), px(ny), 1, false);
            ux = nx;
            uy = ny;
        }
        EXPECT_EQ(ux, 150);  // closed: the last corner is the first
        EXPECT_EQ(uy, 100);
    });
    EXPECT_EQ(drawn, expected);
    // The four extremes (150, 100), (100, 130), (50, 100), (100, 70) in units, on the outline.
    const int ox = 10, oy = 40;
    // Left and right are corners (steps 15 and 30), but 90 and 270 degrees are not multiples of
    // 12. The lower extreme lies on the flat chord from (105, 130) to (95, 130) units.
    // lcdhost::pixel reads screen positions, hence the area's offset.
    for (auto [x, y] : {std::pair{216, 144}, {144, 187}, {72, 144}, {144, 101}})
        EXPECT_EQ(lcdhost::pixel(ox + x, oy + y), 0xF0C020u) << x << "," << y;
}

TEST_F(LcdTest, EmptyAndNegativeSizesDrawNothing)
{
    // A size of zero or less is accepted silently: a circle of radius 0 leaves not even its centre
    // point. A negative corner radius suppresses the whole rectangle, and an alpha of 0 from
    // either the argument or the colour does the same for a fill.
    const char* const cases[] = {
        "lcd.drawRectangle(10, 10, 0, 5)",
        "lcd.drawCircle(5, 5, 0)",
        "lcd.drawRectangle(10, 10, -5, 20)",
        "lcd.drawRectangle(10, 10, 20, -5)",
        "lcd.drawRectangle(10, 10, 20, 20, -3)",
        "lcd.drawCircle(50, 50, -3)",
        "lcd.drawEllipse(50, 50, -10, 10)",
        "lcd.drawEllipse(50, 50, 10, -10)",
        "lcd.drawFilledRectangle(10, 10, -20, 20)",
        "lcd.drawFilledRectangle(10, 10, 20, 20, 0)",
        "lcd.setColor(240, 192, 32, 0) lcd.drawFilledRectangle(10, 10, 20, 20)",
        // An empty clip: nothing at absolute positions either.
        "lcd.setClipping(10, 10, 0, 0) lcd.drawPoint(0, 0) lcd.drawText(0, 0, 'x') lcd.drawNumber(0, 0, 1) "
        "lcd.drawRectangle(0, 0, 5, 5) lcd.drawCircle(0, 0, 5) lcd.drawLine(0, 0, 9, 9) lcd.drawImage(0, 0, "
        "':ok')",
        "lcd.drawRectangle(2147483647, 0, 2147483647, 10)",
        "lcd.drawText(-2147483648, 0, 'far left')",
    };
    const QImage empty = blank();
    for (const char* code : cases) {
        EXPECT_EQ(print(SET_INK + std::string(code)), "") << code;
        EXPECT_EQ(lcdhost::drawLayer(), empty) << code;
    }
}

TEST_F(LcdTest, ExtremeValuesAreHeldToTheirLimitsWithoutOverflow)
{
    // Apart from the first case, which is drawn again below, these check only that no error is
    // raised, not what appears.
    const char* const cases[] = {
        "lcd.drawLine(-2147483648, 5, 2147483647, 5)",
        "lcd.drawCircle(100, 100, 2147483647)",
        "lcd.drawEllipse(2147483647, -2147483648, 2147483647, 2147483647)",
        "lcd.drawRectangle(-2147483648, -2147483648, 2147483647, 2147483647, 2147483647)",
        "lcd.drawFilledRectangle(-2147483648, -2147483648, 2147483647, 2147483647)",
        "lcd.drawNumber(0, 0, -2147483648, 2147483647)",
        "lcd.setClipping(-2147483648, -2147483648, 2147483647, 2147483647) lcd.drawPoint(0, 0)",
        // Font values past the font table, and flags alone.
        "lcd.drawText(0, 0, 'x', 65535) lcd.drawNumber(0, 0, 7, -1) lcd.drawText(0, 0, 'y', FONT_XOR) "
        "assert(lcd.getTextWidth(9999, 'x') == 0 and lcd.getTextHeight(-1) == 0)",
    };
    for (const char* code : cases)
        EXPECT_EQ(print(SET_INK + std::string(code)), "") << code;
    // A full-width span still reaches both edges of the area.
    ASSERT_EQ(print(SET_INK + std::string(cases[0])), "");
    // Row 47 is the area's top at 40 plus 5 units, which are 7 pixels. Columns 10 and 469 are the
    // first and last of the area.
    EXPECT_EQ(lcdhost::pixel(10, 47), 0xF0C020u);
    EXPECT_EQ(lcdhost::pixel(469, 47), 0xF0C020u);
}

TEST_F(LcdTest, SetColorKeepsTheLowByteOfEachComponent)
{
    struct Case {
        const char* args;
        uint32_t colour;
    };
    // Colours are stored with red in the lowest byte and alpha in the highest, the reverse of the
    // 0xRRGGBB that lcdhost::pixel returns. So -1, 257, 512, 511 keep FF, 01, 00, FF and become
    // 0xFF0001FF. Leaving out the fourth argument means an alpha of 255.
    const Case cases[] = {
        {"255, 0, 0", 0xFF0000FF},         {"256, 0, 0, 128", 0x80000000}, {"1, 2, 3, 4", 0x04030201},
        {"-1, 257, 512, 511", 0xFF0001FF}, {"0, 0, 0, 0", 0x00000000},
    };
    for (const Case& c : cases) {
        // Matches none of the expected colours, so a setColor that did nothing would be noticed.
        Current_Color = 0x12345678;
        EXPECT_EQ(print("lcd.setColor(" + std::string(c.args) + ")"), "") << c.args;
        EXPECT_EQ(Current_Color, c.colour) << c.args;
    }
}

// Outside a print callback the drawing functions return before they read their arguments.
TEST_F(LcdTest, OutsidePrintDrawingDoesNothingAndReadsNoArgument)
{
    testgui::ensureLcd(BACKGROUND);
    const QImage before = lcdhost::drawLayer();
    Current_Color = 0x11223344;
    // Most of these have arguments that would raise an error if read, so a clean run shows they
    // were not. The last two are well formed, which shows that the missing callback, not a bad
    // argument, stops the drawing.
    const char* const calls[] = {
        "lcd.setColor('red')",
        "lcd.drawPoint('x')",
        "lcd.drawLine({})",
        "lcd.drawText()",
        "lcd.drawRectangle(1)",
        "lcd.drawFilledRectangle(false)",
        "lcd.drawCircle('c')",
        "lcd.drawEllipse()",
        "lcd.drawNumber('n')",
        "lcd.drawImage(1, 2, 3)",
        "lcd.drawImage(1, 2, ':nope')",
        "lcd.setClipping('a')",
        "lcd.resetClipping(1)",
        "lcd.setColor(255, 0, 0) lcd.drawLine(0, 0, 334, 0)",
        "local r = lcd.renderer() r:addPoint(0, 0) r:addPoint(100, 0) r:addPoint(0, 100) r:renderPolygon() "
        "r:renderPolyline(5)",
    };
    // lua.run executes the code directly, whereas print would set Lua::lcd first and let it draw.
    for (const char* code : calls)
        EXPECT_EQ(lua.run(code), "") << code;
    // Holds even after the valid setColor(255, 0, 0) above: the colour is also left alone outside
    // a callback.
    EXPECT_EQ(Current_Color, 0x11223344u);
    EXPECT_EQ(lcdhost::drawLayer(), before);
}

// Inside one, argument errors are the application's errors.
TEST_F(LcdTest, InsidePrintWrongArgumentsRaiseTheRuntimesErrors)
{
    struct Case {
        const char* code;
        const char* error;
    };
    // A number is refused as a picture even though Lua can turn numbers into strings: 5 is neither
    // a name nor a table. setColor needs three components; only the alpha may be left out.
    const Case cases[] = {
        {"lcd.drawLine('a', 0, 1, 1)", "bad argument #1 to 'drawLine' (number expected, got string)"},
        {"lcd.drawText(0, 0)", "bad argument #3 to 'drawText' (string expected, got no value)"},
        {"lcd.drawImage(0, 0, 5)", "bad argument #3 to 'drawImage' (table expected, got number)"},
        {"lcd.drawImage(0, 0, ':nope')", "Image ':nope' not found"},
        {"lcd.drawRectangle(0, 0, 1.5, 2)",
         "bad argument #3 to 'drawRectangle' (number has no integer representation)"},
        {"lcd.setColor(1, 2)", "bad argument #3 to 'setColor' (number expected, got no value)"},
    };
    // Searches for the text instead of comparing it whole, since the runtime puts the source
    // position in front. The second print runs only when the check fails, to show the actual
    // message.
    for (const Case& c : cases)
        EXPECT_NE(print(c.code).find(c.error), std::string::npos) << c.code << " -> " << print(c.code);
}

TEST_F(LcdTest, TextMetricsAreInUnitsAndColoursComeFromTheProfile)
{
    // Narrows to 16 bits before converting, as the metrics do. A width of 40000 pixels would wrap
    // to -25536 and come out as -17763 units.
    auto units = [](int px) { return std::to_string((int16_t(px) * 3200 + 2300) / 4600); };
    EXPECT_EQ(lua.eval("return lcd.getTextHeight(FONT_BIG)"), units(Font::getFontHeight(FONT_BIG)));
    EXPECT_EQ(lua.eval("return lcd.getTextWidth(FONT_NORMAL, 'Wxy')"),
              units(Font::getTextWidth(FONT_NORMAL, "Wxy")));
    // maxChars counts code points: only the first letter, also of a two-byte one.
    EXPECT_EQ(lua.eval("return lcd.getTextWidth(FONT_NORMAL, 'Wxy', 1)"),
              units(Font::getTextWidth(FONT_NORMAL, "W")));
    // These two bytes are a single code point. A limit counted in bytes would cut the letter in
    // half and measure something else.
    EXPECT_EQ(lua.eval("return lcd.getTextWidth(FONT_NORMAL, '\xC3\x84xy', 1)"),
              units(Font::getTextWidth(FONT_NORMAL, "\xC3\x84")));
    // A limit of 0 means no characters, not "no limit".
    EXPECT_EQ(lua.eval("return lcd.getTextWidth(FONT_NORMAL, 'Wxy', 0)"), "0");
    // A width past 32767 pixels is taken as a 16-bit signed value.
    const std::string longText(3000, 'W');
    const int wide = Font::getTextWidth(FONT_MAXI, longText.c_str());
    // Makes sure the text really passes the 16-bit range; with a narrower font the next check
    // would no longer exercise the wrap.
    ASSERT_GT(wide, 32767);
    EXPECT_EQ(lua.eval("return lcd.getTextWidth(FONT_MAXI, string.rep('W', 3000))"), units(wide));

    // Builds the same "r, g, b" text that eval returns for three results, taking red from the
    // lowest byte.
    auto rgb = [](uint32_t c) {
        return std::to_string(c & 255) + ", " + std::to_string((c >> 8) & 255) + ", "
            + std::to_string((c >> 16) & 255);
    };
    EXPECT_EQ(lua.eval("return lcd.getBgColor()"), rgb(GetColor(COLOR_BACKGROUND)));
    EXPECT_EQ(lua.eval("return lcd.getFgColor()"), rgb(GetColor(COLOR_FOCUS)));
    // The two colours have to differ, or the checks above would also pass with the two functions
    // swapped.
    EXPECT_NE(lua.eval("return lcd.getBgColor()"), lua.eval("return lcd.getFgColor()"));
}

}  // namespace test_lualcd
