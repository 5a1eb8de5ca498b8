// Drawing viewports: clipping, and every primitive's pixels worked out by hand.

#include "gui/display.h"
#include "lcdhost.h"
#include "platform/driver_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_display {

namespace {

// Fixture that gives each test a black draw layer, white as the current colour and a root
// viewport, with helpers that read pixels back as grey levels.
class Display_ : public ::testing::Test {
protected:
    // A null parent makes this a root viewport: its coordinates are screen coordinates and its
    // clip is the whole 480-pixel screen.
    DisplayAdapter root{nullptr};

    // The draw layer, Current_Color and useFixedBg outlive a single test, so they are set again
    // before each one. Without this, a colour or flag left by one test would change the pixels of
    // the next.
    void SetUp() override
    {
        lcdhost::driver();
        LCD_Clear(0xFF000000);
        Current_Color = 0xFFFFFFFF;
        DisplayAdapter::useFixedBg = 0;
    }

    // White drawn over black: the red channel is the coverage.
    static int grey(int x, int y) { return int(lcdhost::pixel(x, y) >> 16); }

    // Compares the block at (x, y) with rows of grey levels; every other pixel of the
    // surrounding one-pixel border must be black.
    static void expectBlock(int x, int y, const std::vector<std::vector<int>>& rows, const std::string& what)
    {
        // The width comes from the first row, so the table needs at least one row, and all rows
        // must have the same length.
        const int h = int(rows.size()), w = int(rows[0].size());
        // Runs from -1 to one past the end, which covers the border. `inside` is tested before
        // rows[r][c] is read, so the border never indexes the table.
        for (int r = -1; r <= h; ++r)
            for (int c = -1; c <= w; ++c) {
                const bool inside = r >= 0 && r < h && c >= 0 && c < w;
                EXPECT_EQ(grey(x + c, y + r), inside ? rows[r][c] : 0)
                    << what << " at column " << c << ", row " << r;
            }
    }

    // Pixels that are not black, and their bounding box.
    struct Ink {
        // The start values are beyond the opposite edges, so the first inked pixel replaces all
        // four. With no ink the count is 0 and the box has no meaning.
        int count = 0, x0 = 480, y0 = 480, x1 = -1, y1 = -1;
    };
    static Ink ink()
    {
        Ink k;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 480; ++x)
                if (lcdhost::pixel(x, y)) {
                    ++k.count;
                    k.x0 = std::min(k.x0, x);
                    k.y0 = std::min(k.y0, y);
                    k.x1 = std::max(k.x1, x);
                    k.y1 = std::max(k.y1, y);
                }
        return k;
    }
};

TEST_F(Display_, ChildViewportsClipToTheirParent)
{
    struct Case {
        const char* name;
        int x, y, w, h;                  // child placement inside the parent at (100, 100, 50, 50)
        int clipX, clipY, clipW, clipH;  // expected, absolute
    };
    // In "past left and top" the child spans 90..120 by 95..125, cut at 100 to a size of 20 by 25.
    // A child wholly outside keeps a negative size: starting at 160 against a parent that ends at
    // 150 gives width -10. Code that uses a clip must therefore test for sizes below 1.
    const Case cases[] = {
        {"inside", 10, 10, 20, 20, 110, 110, 20, 20},
        {"past right and bottom", 30, 30, 50, 50, 130, 130, 20, 20},
        {"past left and top", -10, -5, 30, 30, 100, 100, 20, 25},
        {"wider than the parent", -10, 0, 100, 10, 100, 100, 50, 10},
        {"wholly right", 60, 0, 10, 10, 160, 100, -10, 10},
        {"wholly above", 0, -20, 10, 10, 100, 100, 10, -10},
    };
    DisplayAdapter parent(&root);
    parent.setDimensions(100, 100, 50, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCD_Clear(0xFF000000);
        DisplayAdapter child(&parent);
        child.setDimensions(c.x, c.y, c.w, c.h);
        EXPECT_EQ(child.getClipX(), c.clipX);
        EXPECT_EQ(child.getClipY(), c.clipY);
        EXPECT_EQ(child.getClipWidth(), c.clipW);
        EXPECT_EQ(child.getClipHeight(), c.clipH);
        // Filling the whole child covers exactly its clip rectangle.
        child.drawBitmap(nullptr, 0, 0, c.w, c.h, FONT_STD, 0);
        // Drawn over the filled area in the same white, so it adds no pixels inside. It shows up
        // only if a line gets past the clip.
        child.drawLine(0, 0, c.w - 1, c.h - 1, 1, false);
        const Ink k = ink();
        // Negative sizes count as empty too, and the bounding box is not looked at because there
        // is no ink.
        if (c.clipW < 1 || c.clipH < 1) {
            EXPECT_EQ(k.count, 0);
        } else {
            EXPECT_EQ(k.count, c.clipW * c.clipH);
            EXPECT_EQ(k.x0, c.clipX);
            EXPECT_EQ(k.y0, c.clipY);
            EXPECT_EQ(k.x1, c.clipX + c.clipW - 1);
            EXPECT_EQ(k.y1, c.clipY + c.clipH - 1);
        }
    }
}

TEST_F(Display_, OffsetsAddUpTheParentChainAndResetRestoresTheParentArea)
{
    // Clip and size are separate: the root's clip is the screen, while its nominal width is 32767.
    EXPECT_EQ(root.getClipWidth(), 480);
    EXPECT_EQ(root.getWidth(), 32767);
    DisplayAdapter a(&root);
    a.setDimensions(10, 20, 200, 100);
    DisplayAdapter b(&a);
    EXPECT_EQ(b.getClipX(), 10);  // a new child copies the parent's clip and size
    EXPECT_EQ(b.getWidth(), 200);
    b.setDimensions(5, 7, 50, 50);
    // Starts at zero because the offsets of the chain are added up: 10 + 5 = 15 across and 20 + 7
    // = 27 down.
    DisplayAdapter::PositionOffset o{0, 0};
    b.getPositionOffset(o);
    EXPECT_EQ(o.x, 15);
    EXPECT_EQ(o.y, 27);
    // The child's own offset becomes 0 while its clip returns to the parent's, so it covers the
    // parent's whole area again, still at absolute x = 10.
    b.resetDimensions();
    EXPECT_EQ(b.getOffsetX(), 0);
    EXPECT_EQ(b.getWidth(), 200);
    EXPECT_EQ(b.getClipX(), 10);
    EXPECT_EQ(b.getClipWidth(), 200);
    EXPECT_EQ(b.getClipHeight(), 100);
    root.setDimensions(3, 3, 10, 10);  // a root has no parent to clip against
    root.resetDimensions();
    EXPECT_EQ(root.getWidth(), 32767);
    EXPECT_EQ(root.getClipWidth(), 480);
    EXPECT_EQ(root.getOffsetX(), 0);
}

TEST_F(Display_, AttachBufferCoversTheClipRectangle)
{
    DisplayAdapter child(&root);
    child.setDimensions(100, 50, 20, 30);
    agg::rendering_buffer buffer;
    child.attachBuffer(&buffer);
    // Row 50, column 100 of a 480-pixel-wide buffer with three bytes per pixel. The same figures
    // give the stride, 480 * 3 = 1440.
    EXPECT_EQ(buffer.buf(), LCD_CurrentFrameBuffer() + (50 * 480 + 100) * 3);
    EXPECT_EQ(buffer.width(), 20u);
    EXPECT_EQ(buffer.height(), 30u);
    EXPECT_EQ(buffer.stride(), 1440);
    // An empty clip leaves the previous attachment.
    DisplayAdapter hidden(&child);
    // Starts at 40 inside a child only 20 wide, so nothing of it is visible.
    hidden.setDimensions(40, 0, 5, 5);
    hidden.attachBuffer(&buffer);
    EXPECT_EQ(buffer.width(), 20u);
}

TEST_F(Display_, SpansAreCutAtTheClipEdges)
{
    struct Case {
        bool horizontal;
        // Absolute screen coordinates, not relative to the child at (100, 100). `from` and `to`
        // run along the span and `at` is the fixed row or column.
        int from, to, at;
        int first, last;  // expected inclusive range along the span, first > last = nothing
    };
    // The clip covers 100 to 119, so 120 is already outside on either axis. The span 108..104
    // draws nothing: the ordered functions do not swap their ends.
    const Case cases[] = {
        {true, 90, 105, 110, 100, 105},   {true, 115, 130, 110, 115, 119}, {true, 90, 130, 110, 100, 119},
        {true, 90, 99, 110, 1, 0},        {true, 120, 130, 110, 1, 0},     {true, 90, 130, 99, 1, 0},
        {true, 90, 130, 120, 1, 0},       {true, 108, 104, 110, 1, 0},     {false, 95, 101, 105, 100, 101},
        {false, 118, 140, 105, 118, 119}, {false, 95, 140, 99, 1, 0},      {false, 95, 140, 120, 1, 0},
    };
    DisplayAdapter child(&root);
    child.setDimensions(100, 100, 20, 20);
    for (const Case& c : cases) {
        LCD_Clear(0xFF000000);
        if (c.horizontal)
            child.hLineOrdered(c.from, c.to, c.at);
        else
            child.vLineOrdered(c.from, c.to, c.at);
        const Ink k = ink();
        const int expected = c.first <= c.last ? c.last - c.first + 1 : 0;
        EXPECT_EQ(k.count, expected) << c.horizontal << " " << c.from << ".." << c.to << " at " << c.at;
        // An empty result leaves the bounding box at its start values, so it is compared only when
        // ink is expected.
        if (expected) {
            EXPECT_EQ(c.horizontal ? k.x0 : k.y0, c.first);
            EXPECT_EQ(c.horizontal ? k.x1 : k.y1, c.last);
            EXPECT_EQ(c.horizontal ? k.y0 : k.x0, c.at);
        }
    }
}

TEST_F(Display_, HorizontalAndVerticalLinesAreOnePixelSpans)
{
    // The ends are given in reverse and the width is 3, yet the result is one row of 101 pixels:
    // drawLine puts the ends in order and ignores the width for straight lines.
    root.drawLine(100, 5, 0, 5, 3, false);
    Ink k = ink();
    EXPECT_EQ(k.count, 101);
    EXPECT_EQ(k.y0, 5);
    EXPECT_EQ(k.y1, 5);
    // ink() scans the whole screen, so the first line has to go before the second is counted.
    LCD_Clear(0xFF000000);
    root.drawLine(7, 40, 7, 10, 5, false);
    k = ink();
    // Both ends are included: 40 - 10 + 1 = 31.
    EXPECT_EQ(k.count, 31);
    EXPECT_EQ(k.x0, 7);
    EXPECT_EQ(k.x1, 7);
}

TEST_F(Display_, DiagonalLineHasTheThreeWriteCrossSection)
{
    // (0, 0) to (100, 50), width 3, in a viewport at (20, 30): the 16.16 walk steps y by
    // one half, so even columns start on a whole row (a = 0) and odd ones halfway (a = 127).
    struct Case {
        int x1, y1, x2, y2;
    };
    // The same line in both directions, which must give the same pixels.
    const Case cases[] = {{0, 0, 100, 50}, {100, 50, 0, 0}};
    DisplayAdapter child(&root);
    child.setDimensions(20, 30, 200, 200);
    for (const Case& c : cases) {
        LCD_Clear(0xFF000000);
        child.drawLine(c.x1, c.y1, c.x2, c.y2, 3, false);
        for (int x = 0; x <= 100; ++x) {
            // The row in which the line starts at this column. For x = 5 it is 2, with half a
            // pixel left over.
            const int y0 = x / 2;
            const bool half = x & 1;
            SCOPED_TRACE(x);
            EXPECT_EQ(grey(20 + x, 30 + y0 - 1), 0);
            // The leftover fraction moves coverage from the first row to the fourth: 255 - 127 =
            // 128 here and 127 in the last row, so a column always adds up to three full pixels.
            EXPECT_EQ(grey(20 + x, 30 + y0), half ? 128 : 255);
            EXPECT_EQ(grey(20 + x, 30 + y0 + 1), 255);
            EXPECT_EQ(grey(20 + x, 30 + y0 + 2), 255);
            EXPECT_EQ(grey(20 + x, 30 + y0 + 3), half ? 127 : 0);
            EXPECT_EQ(grey(20 + x, 30 + y0 + 4), 0);
        }
    }
    lcdhost::saveDrawLayer("/tmp/lcd_line.png");
}

TEST_F(Display_, SteepLineWalksRowsAcross)
{
    // (0, 0) to (1, 4): x advances 65536 / 4 per row; a = 0, 63, 127, 191, 0.
    DisplayAdapter child(&root);
    child.setDimensions(10, 10, 50, 50);
    child.drawLine(0, 0, 1, 4, 1, false);
    // Row 1 is a quarter of a pixel across: 0.25 * 255 = 63 goes to the right pixel and 255 - 63 =
    // 192 stays in the left one. After four rows the line has moved one whole column.
    expectBlock(10, 10,
                {{255, 0, 0},  //
                 {192, 63, 0},
                 {128, 127, 0},
                 {64, 191, 0},
                 {0, 255, 0}},
                "steep line");
}

TEST_F(Display_, TranslucentRectangleCornersAreWrittenTwice)
{
    // At half opacity a pixel written twice is brighter than one written once. In opaque white the
    // double corners could not be seen.
    Current_Color = 0x80FFFFFF;
    root.rectangle(10, 10, 5, 4);
    // Edge 255 x 128 / 255 = 128; corner (128 x 127 + 255 x 128) / 255 = 191.
    expectBlock(10, 10,
                {{191, 128, 128, 128, 191},  //
                 {128, 0, 0, 0, 128},
                 {128, 0, 0, 0, 128},
                 {191, 128, 128, 128, 191}},
                "rectangle");
}

TEST_F(Display_, RoundedRectangleOutlineFollowsTheMidpointCircle)
{
    root.roundedRectangle(10, 10, 10, 10, 3);
    // One character per pixel, with # for full white. The corner pixels (2, 0), (1, 1) and (0, 2)
    // form the radius-3 arc that joins the edges.
    const char* const expected[] = {
        "..######..", ".#......#.", "#........#", "#........#", "#........#",
        "#........#", "#........#", "#........#", ".#......#.", "..######..",
    };
    std::vector<std::vector<int>> rows;
    for (const char* line : expected) {
        rows.emplace_back();
        for (const char* p = line; *p; ++p)
            rows.back().push_back(*p == '#' ? 255 : 0);
    }
    expectBlock(10, 10, rows, "rounded outline");
    LCD_Clear(0xFF000000);
    // A negative radius draws no corners: only the four edges, each one pixel longer at both ends.
    root.roundedRectangle(10, 10, 10, 10, -1);
    // Each edge of 10 grows to 12 pixels. The four edges cross at the four corners, which are
    // counted once: 48 - 4 = 44.
    EXPECT_EQ(ink().count, 4 * 12 - 4);
    // One pixel left of the box on its top row, the overrun of the top edge.
    EXPECT_EQ(grey(9, 10), 255);
}

TEST_F(Display_, FilledRoundedRectangleShapes)
{
    struct Case {
        const char* name;
        int w, h, r;
        uint32_t colour;
        std::vector<std::vector<int>> rows;
    };
    const std::vector<int> full5(5, 255), full4(4, 255), full8(8, 255);
    // Corner pixels get the fraction of the circle's height as alpha. For radius 3, sqrt(8) =
    // 2.828 gives 0.828 * 255 = 211 and sqrt(5) = 2.236 gives 0.236 * 255 = 60.
    const Case cases[] = {
        // 2r > w with d = 2r - w odd: columns a and b meet in the middle at the top and bottom
        {"overlapping corners, odd",
         5,
         10,
         3,
         0xFFFFFFFF,
         {{60, 211, 255, 211, 60},
          {211, 255, 255, 255, 211},
          full5,
          full5,
          full5,
          full5,
          full5,
          full5,
          {211, 255, 255, 255, 211},
          {60, 211, 255, 211, 60}}},
        {"overlapping corners, even",
         4,
         10,
         3,
         0xFFFFFFFF,
         {{60, 211, 211, 60},
          {211, 255, 255, 211},
          full4,
          full4,
          full4,
          full4,
          full4,
          full4,
          {211, 255, 255, 211},
          {60, 211, 211, 60}}},
        // sqrt(3) = 1.732: edge alpha 0.732 x 255 = 186
        {"plain",
         8,
         6,
         2,
         0xFFFFFFFF,
         {{186, 255, 255, 255, 255, 255, 255, 186},
          full8,
          full8,
          full8,
          full8,
          {186, 255, 255, 255, 255, 255, 255, 186}}},
        // edge pixels scale the colour's alpha: 0.732 x 128 = 93
        {"translucent",
         8,
         6,
         2,
         0x80FFFFFF,
         {{93, 128, 128, 128, 128, 128, 128, 93},
          std::vector<int>(8, 128),
          std::vector<int>(8, 128),
          std::vector<int>(8, 128),
          std::vector<int>(8, 128),
          {93, 128, 128, 128, 128, 128, 128, 93}}},
        {"radius 0", 3, 2, 0, 0xFFFFFFFF, {{255, 255, 255}, {255, 255, 255}}},
    };
    for (const Case& c : cases) {
        LCD_Clear(0xFF000000);
        // Set for each row because the translucent case changes it, and the next case would
        // otherwise inherit that colour.
        Current_Color = c.colour;
        root.filledRoundedRectangle(50, 60, c.w, c.h, c.r);
        expectBlock(50, 60, c.rows, c.name);
    }
    // Radius 0 is exactly a filled rectangle, also when translucent.
    Current_Color = 0x80336699;
    // A background with three different channel values, so a blending difference in any one of
    // them would show.
    LCD_Clear(0xFF102030);
    root.filledRoundedRectangle(30, 40, 25, 17, 0);
    const QImage rounded = lcdhost::drawLayer();
    LCD_Clear(0xFF102030);
    root.filledRectangle(30, 40, 25, 17);
    // Compares the whole layer, so a stray pixel outside the rectangle fails as well.
    EXPECT_EQ(lcdhost::drawLayer(), rounded);
    // Empty boxes draw nothing.
    LCD_Clear(0xFF000000);
    root.filledRoundedRectangle(50, 60, -5, 10, 3);
    root.filledRoundedRectangle(50, 60, 10, 0, 3);
    EXPECT_EQ(ink().count, 0);
}

TEST_F(Display_, CircleIsTwoAntiAliasedPasses)
{
    // Radius 0 still draws its centre pixel.
    root.circle(100, 100, 0);
    expectBlock(100, 100, {{255}}, "radius 0");

    LCD_Clear(0xFF000000);
    Current_Color = 0x10FFFFFF;  // the colour's own alpha is not used
    root.circle(100, 100, 3);
    // Quadrant dx, dy = 0..4: pass 1 steps x (i = 0..2), pass 2 steps y; (2, 2) is written by
    // both at alpha 195: 195, then (195 x 60 + 255 x 195) / 255 = 240.
    const int quadrant[5][5] = {
        {0, 0, 0, 255, 0},   // dy 0
        {0, 0, 44, 211, 0},  // dy 1
        {0, 44, 240, 60, 0}, {255, 211, 60, 0, 0}, {0, 0, 0, 0, 0},
    };
    // Goes one pixel beyond the table on each side, to check that nothing is drawn outside the
    // ring.
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) {
            const int ax = std::abs(dx), ay = std::abs(dy);
            // One quadrant serves all four through the absolute distances. For dy = 1 the edge is
            // at sqrt(8) = 2.828: pixel 3 gets 0.828 * 255 = 211 and pixel 2 the remaining 44. For
            // dy = 2 it is at sqrt(5) = 2.236, which gives 60 and 195.
            const int expected = ax <= 4 && ay <= 4 ? quadrant[ay][ax] : 0;
            EXPECT_EQ(grey(100 + dx, 100 + dy), expected) << dx << "," << dy;
        }
}

TEST_F(Display_, BitmapsOfEveryDepthAreCutAtEachClipEdge)
{
    // 4 x 2 bitmaps whose pixel j (row x 4 + column) shows a grey level of its own.
    uint8_t nibbles[4], alpha8[8], bgr[24], bgra[32];
    // Each row starts on a new byte, with the leftmost pixel in the top bit. 0xA0 is 1010 0000, so
    // columns 0 and 2 are set.
    const uint8_t bits[2] = {0xA0, 0xA0};  // even j set
    for (int j = 0; j < 8; ++j) {
        const uint8_t g = uint8_t(30 * (j + 1));
        alpha8[j] = g;
        std::fill(bgr + j * 3, bgr + j * 3 + 3, g);
        std::fill(bgra + j * 4, bgra + j * 4 + 3, g);
        // Opaque alpha, so the 32-bit picture must show the same greys as the 24-bit one.
        bgra[j * 4 + 3] = 255;
    }
    // Two pixels per byte, the left one in the low four bits. Pixel j holds the value j + 1, which
    // appears as grey 16 * (j + 1).
    for (int j = 0; j < 8; j += 2)
        nibbles[j / 2] = uint8_t((j + 1) | ((j + 2) << 4));
    struct Depth {
        const char* name;
        const uint8_t* data;
        uint8_t bpp;
        int (*grey)(int j);
    };
    // Null data means a plain fill in the current colour. The other entries state which grey pixel
    // j must have once it is drawn.
    const Depth depths[] = {
        {"fill", nullptr, 0, [](int) { return 255; }},
        {"1 bit", bits, 1, [](int j) { return j % 2 == 0 ? 255 : 0; }},
        {"4 bit", nibbles, 4, [](int j) { return 16 * (j + 1); }},
        {"8 bit", alpha8, 8, [](int j) { return 30 * (j + 1); }},
        {"24 bit", bgr, 24, [](int j) { return 30 * (j + 1); }},
        {"32 bit", bgra, 32, [](int j) { return 30 * (j + 1); }},
    };
    struct Place {
        const char* name;
        int x, y;  // absolute; the clip is (100, 100, 20, 20)
    };
    // "left" and "right" leave two of the four columns visible, "top" and "bottom" one of the two
    // rows. "outside" ends at column 99, directly beside the clip.
    const Place places[] = {
        {"left", 98, 110},    {"right", 118, 110},  {"top", 110, 99},     {"bottom", 110, 119},
        {"corner", 117, 119}, {"inside", 108, 108}, {"outside", 96, 110},
    };
    DisplayAdapter child(&root);
    child.setDimensions(100, 100, 20, 20);
    for (const Depth& d : depths)
        for (const Place& p : places) {
            LCD_Clear(0xFF000000);
            // drawBitmap takes coordinates relative to the viewport, so the absolute place is
            // reduced by the child's origin of 100.
            child.drawBitmap(d.data, p.x - 100, p.y - 100, 4, 2, FONT_STD, d.bpp);
            for (int y = p.y - 1; y <= p.y + 2; ++y)
                for (int x = p.x - 1; x <= p.x + 4; ++x) {
                    const bool onBitmap = x >= p.x && x < p.x + 4 && y >= p.y && y < p.y + 2;
                    const bool visible = x >= 100 && x < 120 && y >= 100 && y < 120;
                    // The index counts from the bitmap's own corner, not from the visible part. A
                    // cut that forgot to skip the hidden columns or rows would show the wrong
                    // greys.
                    const int expected = onBitmap && visible ? d.grey((y - p.y) * 4 + (x - p.x)) : 0;
                    EXPECT_EQ(grey(x, y), expected) << d.name << " " << p.name << " at " << x << "," << y;
                }
        }
}

TEST_F(Display_, BitmapCoordinatesWrapInSixteenBitsOnlyOffScreen)
{
    // A picture far to the left whose right end reaches the screen: the 16-bit x wraps, the
    // visible columns land where they belong and nothing appears at the right edge.
    std::vector<uint8_t> mask(70010, 255);
    // Of the 70010 columns the first 70000 lie left of the screen, which leaves columns 0 to 9.
    root.bitmap(mask.data(), -70000, 5, 70010, 1, 255, 8);
    const Ink k = ink();
    EXPECT_EQ(k.count, 10);
    EXPECT_EQ(k.x0, 0);
    EXPECT_EQ(k.x1, 9);
    EXPECT_EQ(k.y0, 5);
}

TEST_F(Display_, OneBitMaskStartsAtTheClipEdgeAndGreysAsACheckerboard)
{
    // 10 x 2 mask, all set; the viewport's left edge falls on the bitmap's fourth column.
    const uint8_t mask[4] = {0xFF, 0xC0, 0xFF, 0xC0};
    DisplayAdapter child(&root);
    child.setDimensions(53, 0, 100, 100);
    // bitmap1bpp takes absolute coordinates, unlike drawBitmap. With the clip starting at 53, the
    // mask at 50 loses three columns and must start reading in the middle of a byte.
    child.bitmap1bpp(mask, 50, 20, 10, 2, FONT_STD);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(grey(50 + c, 20 + r), c >= 3 ? 255 : 0) << c << "," << r;

    LCD_Clear(0xFF000000);
    root.bitmap1bpp(mask, 50, 20, 10, 2, FONT_BOLD | FONT_GRAYED);
    // Even screen rows keep the even columns (0xAA), odd rows the odd ones (0x55).
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(grey(50 + c, 20 + r), (c % 2 == r) ? 255 : 0) << c << "," << r;
}

TEST_F(Display_, DrawBitmapVariants)
{
    DisplayAdapter child(&root);
    child.setDimensions(200, 100, 50, 50);
    const uint8_t mask[2] = {0xF0, 0xF0};  // 4 x 2, all set
    const uint8_t bgr[3] = {0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. Each one receives both
        // pictures and uses the one it needs.
        void (*draw)(const DisplayAdapter&, const uint8_t*, const uint8_t*);
        int x, y;  // absolute pixel checked
        int expected;
    };
    // The type of the sixth argument picks the overload: a font value selects the flag variant and
    // uint8_t the opacity variant. The pixel (202, 103) is on an odd row and an even column, which
    // the grey checkerboard leaves out, so FONT_GRAYED gives 0 there.
    const Case cases[] = {
        {"font variant keeps FONT_GRAYED on odd rows",
         [](const DisplayAdapter& a, const uint8_t* m, const uint8_t*) {
             a.drawBitmap(m, 2, 3, 4, 2, FONT_GRAYED, 1);
         },
         202, 103, 0},
        {"opacity variant draws masks without flags",
         [](const DisplayAdapter& a, const uint8_t* m, const uint8_t*) {
             a.drawBitmap(m, 2, 3, 4, 2, uint8_t(10), 1);
         },
         202, 103, 255},
        {"opacity applies to colour pixels",
         [](const DisplayAdapter& a, const uint8_t*, const uint8_t* p) {
             a.drawBitmap(p, 2, 3, 1, 1, uint8_t(128), 24);
         },
         202, 103, 128},
        {"no data fills without the opacity",
         [](const DisplayAdapter& a, const uint8_t*, const uint8_t*) {
             a.drawBitmap(nullptr, 2, 3, 1, 1, uint8_t(10), 24);
         },
         202, 103, 255},
        {"empty size draws nothing",
         [](const DisplayAdapter& a, const uint8_t*, const uint8_t*) {
             a.drawBitmap(nullptr, 2, 3, 0, 1, FONT_STD, 0);
         },
         202, 103, 0},
    };
    for (const Case& c : cases) {
        LCD_Clear(0xFF000000);
        c.draw(child, mask, bgr);
        EXPECT_EQ(grey(c.x, c.y), c.expected) << c.name;
    }
}

TEST_F(Display_, FixedBackgroundFlagIsOnlyPassedThrough)
{
    const uint8_t bgr[3] = {1, 2, 3};
    DisplayAdapter::useFixedBg = 1;
    root.bitmap(bgr, 4, 4, 1, 1, 255, 24);
    DisplayAdapter::useFixedBg = 0;
    // The bytes are stored blue, green, red, so 1, 2, 3 reads back as 0x030201. The flag does not
    // change the colour.
    EXPECT_EQ(lcdhost::pixel(4, 4), 0x030201u);
}

TEST(Backlight, StoresClampedValuesAndFadesOnce)
{
    struct Case {
        int16_t in, stored;
    };
    // Values are held within 20 to 1000. The rows include both limits, a value just above the
    // lower one and a negative one.
    const Case cases[] = {{5, 20}, {20, 20}, {21, 21}, {500, 500}, {1000, 1000}, {2000, 1000}, {-3, 20}};
    for (const Case& c : cases) {
        Display::setBacklight(c.in);
        EXPECT_EQ(Display::s_backlightValue, c.stored) << c.in;
    }
    // The stored brightness becomes the start of the fade checked below, so it is set to a value
    // that differs from both limits.
    Display::setBacklight(300);
    Display::backlightEnable();
    EXPECT_EQ(Display::s_backLightFadeOffDelay, -1);
    Display::backlightDisable(false);
    // Disabling with false leaves the delay at -1, the value that means no fade is running.
    EXPECT_EQ(Display::s_backLightFadeOffDelay, -1);
    Display::backlightDisable(true);
    // The fade starts from the brightness stored at that moment, 300.
    EXPECT_EQ(Display::s_backLightFadeOffDelay, 300);
    // A new brightness during a fade makes a restart visible: the second call would then load 700
    // instead of leaving 300.
    Display::setBacklight(700);
    Display::backlightDisable(true);  // already fading: unchanged
    EXPECT_EQ(Display::s_backLightFadeOffDelay, 300);
    Display::setMaxBacklight(10);
    // Asking for a maximum of 10 does not lower the reported one, which stays at 1000.
    EXPECT_EQ(Display::getMaxBacklight(), 1000);
}

}  // namespace

}  // namespace test_display
