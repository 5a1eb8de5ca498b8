// The LCD driver: blending, the bitmap formats, publishing and painting.

#include "lcdhost.h"
#include "platform/driver_display.h"
#include "shownlcd.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace test_lcd {

namespace {

// Draws through the LCD entry points and checks two separate pictures: the draw layer, read with
// lcdhost::pixel and snapshot, and the published one, read with lcdhost::shownLayer. Drawing
// reaches the second only through LCD_SwitchLayer, so the painting tests publish first and then
// grab the widget. Before each test the draw layer is made opaque black and Current_Color white,
// as both are globals that earlier tests change. The published picture is not reset, so a test
// that looks at it must publish its own frame first.
class Lcd : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();
        LCD_Clear(0xFF000000);
        Current_Color = 0xFFFFFFFF;
    }
};

// Copies the layer, so drawing afterwards cannot alter the saved bytes. It needs a driver in
// place, because the frame pointer is null without one.
std::vector<uint8_t> snapshot()
{
    const uint8_t* f = LCD_CurrentFrameBuffer();
    return std::vector<uint8_t>(f, f + DisplayDriver::LAYER_BYTES);
}

TEST_F(Lcd, WritePixelBlendsWithTruncation)
{
    struct Case {
        uint32_t background;  // 0xAABBGGRR
        uint32_t colour;
        uint32_t expected;  // 0xRRGGBB
    };
    // Colours go in with red in the low byte and are read back with red in the high byte, so
    // 0xFF332211 comes back as 0x112233.
    const Case cases[] = {
        {0xFF102030, 0x00FFFFFF, 0x302010},  // alpha 0 keeps the pixel
        {0xFF102030, 0xFF332211, 0x112233},  // alpha 255 stores the colour exactly
        {0xFF000000, 0x800000FF, 0x800000},  // red 255 at alpha 128 over black
        {0xFF000000, 0xC8010101, 0x000000},  // 1 x 200 / 255 = 0.78 truncates to 0
        {0xFFFFFFFF, 0x01000000, 0xFEFEFE},  // 255 x 254 / 255
        {0xFF0A0A0A, 0x80141414, 0x0F0F0F},  // (10 x 127 + 20 x 128) / 255 = 15
    };
    for (const Case& c : cases) {
        LCD_Clear(c.background);
        LCD_WritePixel(7, 9, c.colour);
        EXPECT_EQ(lcdhost::pixel(7, 9), c.expected) << std::hex << c.colour;
    }
}

TEST_F(Lcd, WritePixelOutsideTheFrameChangesNothing)
{
    const std::vector<uint8_t> before = snapshot();
    // 480 is the first coordinate outside the frame, and -1 arrives as 65535 in the unsigned
    // parameters, so an upper bound alone has to reject both.
    const struct {
        uint16_t x, y;
    } cases[] = {{480, 0}, {0, 480}, {uint16_t(-1), 5}, {5, uint16_t(-1)}, {65535, 65535}};
    for (auto c : cases)
        LCD_WritePixel(c.x, c.y, 0xFFFFFFFF);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Lcd, ClearIsOpaqueWhateverTheAlpha)
{
    LCD_Clear(0x00336699);  // alpha 0
    EXPECT_EQ(lcdhost::pixel(0, 0), 0x996633u);
    EXPECT_EQ(lcdhost::pixel(479, 479), 0x996633u);
    EXPECT_EQ(lcdhost::pixel(240, 17), 0x996633u);
}

TEST_F(Lcd, BitmapDepthsAndByteOrders)
{
    // Two pixels side by side at (10, 20) and (11, 20), over black.
    static const uint8_t nibbles[] = {0xEF};       // low nibble first: 15 -> 255, then 14 -> 224
    static const uint8_t alpha8[] = {0x40, 0xFF};  // alpha masks
    static const uint8_t bgr[] = {0x11, 0x22, 0x33, 0x01, 0x02, 0x03};
    static const uint8_t bgra[] = {0x11, 0x22, 0x33, 0xFF, 0x00, 0x00, 0xFF, 0x80};
    struct Case {
        const char* name;
        const uint8_t* data;
        uint8_t bpp;
        uint32_t current;
        uint8_t alpha;
        uint32_t left, right;  // expected 0xRRGGBB
    };
    // Data of null means a fill with Current_Color. Pictures of 24 and 32 bits carry their own
    // colour, so theirs is set to 0 to show that it plays no part. At opacity 128 over black, the
    // 24-bit bytes 0x33, 0x22, 0x11 become 51 x 128 / 255 = 25, 17 and 8, which is 0x191108.
    const Case cases[] = {
        {"fill", nullptr, 0, 0xFF00FF00, 255, 0x00FF00, 0x00FF00},
        {"fill whatever the depth", nullptr, 24, 0xFF00FF00, 255, 0x00FF00, 0x00FF00},
        // ta = 255 x 128 / 255 = 128, so green 255 x 128 / 255 = 128
        {"fill with opacity", nullptr, 0, 0xFF00FF00, 128, 0x008000, 0x008000},
        // ta = 128 x 255 / 255: the colour's own alpha counts
        {"fill with translucent colour", nullptr, 0, 0x8000FF00, 255, 0x008000, 0x008000},
        {"4 bit", nibbles, 4, 0xFFFFFFFF, 255, 0xFFFFFF, 0xE0E0E0},
        // ta = 128, alpha 128 x 224 / 255 = 112 on the second pixel
        {"4 bit with opacity", nibbles, 4, 0xFFFFFFFF, 128, 0x808080, 0x707070},
        {"8 bit", alpha8, 8, 0xFF0000FF, 255, 0x400000, 0xFF0000},
        {"24 bit is blue, green, red", bgr, 24, 0x00000000, 255, 0x332211, 0x030201},
        {"24 bit with opacity ignores the colour", bgr, 24, 0x00000000, 128, 0x191108, 0x010100},
        {"32 bit", bgra, 32, 0x00000000, 255, 0x332211, 0x800000},
        // 255 x 128 / 255 = 128 and 128 x 128 / 255 = 64
        {"32 bit with opacity", bgra, 32, 0x00000000, 128, 0x191108, 0x400000},
        {"other depth draws nothing", bgr, 16, 0xFFFFFFFF, 255, 0x000000, 0x000000},
    };
    for (const Case& c : cases) {
        LCD_Clear(0xFF000000);
        Current_Color = c.current;
        LCD_Bitmap(c.data, 10, 20, 2, 1, 0, 0, 2, 1, c.alpha, c.bpp, 0);
        EXPECT_EQ(lcdhost::pixel(10, 20), c.left) << c.name;
        EXPECT_EQ(lcdhost::pixel(11, 20), c.right) << c.name;
        // The pixel just past the two-pixel window must stay black.
        EXPECT_EQ(lcdhost::pixel(12, 20), 0u) << c.name;
    }
}

TEST_F(Lcd, BitmapWindowPicksRowsAndColumnsByStride)
{
    // 4 x 3 alpha mask; the window (1, 1, 2, 2) of a bitmap placed at (100, 50).
    uint8_t mask[12];
    // Every mask byte differs (0 to 220, within a byte), so a wrong row stride or column offset
    // shows up as a wrong grey.
    for (int j = 0; j < 12; ++j)
        mask[j] = uint8_t(j * 20);
    LCD_Bitmap(mask, 100, 50, 4, 3, 1, 1, 2, 2, 255, 8, 0);
    for (int y = 49; y <= 53; ++y)
        for (int x = 99; x <= 104; ++x) {
            const bool inside = x >= 101 && x <= 102 && y >= 51 && y <= 52;
            // The window offset moves the target as well as the source: the first pixel drawn is
            // (101, 51), taken from mask index 1 x 4 + 1 = 5, value 100. White ink through that
            // mask over black gives the same value in all three channels.
            const uint32_t v = inside ? uint32_t(((y - 50) * 4 + (x - 100)) * 20) : 0;
            EXPECT_EQ(lcdhost::pixel(x, y), v * 0x010101) << x << "," << y;
        }
    // An empty window draws nothing.
    const std::vector<uint8_t> before = snapshot();
    LCD_Bitmap(nullptr, 0, 0, 10, 10, 0, 0, 0, 10, 255, 0, 0);
    LCD_Bitmap(nullptr, 0, 0, 10, 10, 0, 0, 10, 0, 255, 0, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Lcd, BitmapAcrossTheFrameEdgesDrawsOnlyTheOnScreenPart)
{
    struct Case {
        int16_t x, y;
        int visibleX0, visibleX1, visibleY0, visibleY1;  // inclusive
    };
    // Each box is 5 wide and 4 high. At x = -2 it spans columns -2 to 2, so 0 to 2 remain; at y =
    // -3 only row 0 remains. An end of -1 marks an empty range.
    const Case cases[] = {
        {477, 10, 477, 479, 10, 13},  // past the right edge: no wrap onto the next row
        {-2, 10, 0, 2, 10, 13},       // left of the frame: 16-bit wrap is rejected
        {10, 477, 10, 14, 477, 479},  // past the bottom
        {10, -3, 10, 14, 0, 0},       // above the top
        {-5, -4, 0, -1, 0, -1},       // wholly off screen
    };
    for (const Case& c : cases) {
        LCD_Clear(0xFF000000);
        LCD_Bitmap(nullptr, c.x, c.y, 5, 4, 0, 0, 5, 4, 255, 0, 0);
        int count = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 480; ++x)
                if (lcdhost::pixel(x, y)) {
                    ++count;
                    EXPECT_TRUE(x >= c.visibleX0 && x <= c.visibleX1 && y >= c.visibleY0 && y <= c.visibleY1)
                        << x << "," << y;
                }
        // The bounds check alone would pass if too little were drawn, so the number of lit pixels
        // must match too: 3 x 4 = 12 in the first case. The clamp turns the range 0 to -1 into no
        // pixels.
        const int expected
            = std::max(0, c.visibleX1 - c.visibleX0 + 1) * std::max(0, c.visibleY1 - c.visibleY0 + 1);
        EXPECT_EQ(count, expected) << c.x << "," << c.y;
    }
}

TEST_F(Lcd, EntryPointsDoNothingWithoutADriver)
{
    DisplayDriver* saved = DRIVER_INSTANCE;
    const std::vector<uint8_t> before = snapshot();
    const QImage shownBefore = lcdhost::shownLayer();
    DRIVER_INSTANCE = nullptr;
    EXPECT_EQ(LCD_CurrentFrameBuffer(), nullptr);
    LCD_WritePixel(1, 1, 0xFFFFFFFF);
    LCD_Clear(0xFFFFFFFF);
    LCD_Bitmap(nullptr, 0, 0, 10, 10, 0, 0, 10, 10, 255, 0, 0);
    LCD_SwitchLayer();
    // The driver goes back before the comparisons, since snapshot reads through it. The checks
    // above are EXPECT, not ASSERT, so a failure there still reaches this line.
    DRIVER_INSTANCE = saved;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lcdhost::shownLayer(), shownBefore);
}

TEST_F(Lcd, OnlyPublishedFramesArePainted)
{
    LCD_Clear(0xFF0000FF);  // red
    LCD_SwitchLayer();
    LCD_Clear(0xFF00FF00);  // green, not published
    LCD_WritePixel(5, 5, 0xFFFFFFFF);
    const QImage shown = lcdhost::shownLayer();
    ASSERT_EQ(shown.size(), QSize(480, 480));
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(479, 479) & 0xFFFFFF, 0xFF0000u);
    // Publishing keeps the draw layer.
    EXPECT_EQ(lcdhost::pixel(0, 0), 0x00FF00u);
    LCD_SwitchLayer();
    EXPECT_EQ(lcdhost::shownLayer().pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(lcdhost::saveShownLayer("/tmp/lcd_published.png"));
}

TEST_F(Lcd, WorkerPublishesWhileTheWindowPaints)
{
    // The firmware thread publishes alternating one-colour frames and scribbles an unpublished
    // mark after each; no grab may mix colours or show the mark.
    const uint32_t colours[] = {0xFF0000FF, 0xFFFF0000};  // red, blue
    // One of the two expected colours is published before the thread starts, so even the earliest
    // grab cannot show a frame left by another test.
    LCD_Clear(colours[0]);
    LCD_SwitchLayer();
    std::atomic<bool> done{false};
    std::thread firmware([&] {
        for (int frame = 0; frame < 400; ++frame) {
            LCD_Clear(colours[frame & 1]);
            LCD_SwitchLayer();
            Current_Color = 0xFF00FF00;  // green, never published
            // The mark covers the whole draw layer, so a grab that read it instead of the
            // published frame would turn up green.
            LCD_Bitmap(nullptr, 0, 0, 480, 480, 0, 0, 480, 480, 255, 0, 0);
        }
        done = true;
    });
    int grabs = 0;
    // At least three grabs are made even if the thread finishes all its frames first.
    while (!done || grabs < 3) {
        const QImage shown = lcdhost::shownLayer();
        ++grabs;
        const QRgb first = shown.pixel(0, 0) & 0xFFFFFF;
        ASSERT_TRUE(first == 0xFF0000 || first == 0x0000FF) << std::hex << first;
        bool uniform = true;
        for (int y = 0; y < 480 && uniform; ++y) {
            // Rows are read through constScanLine because QImage may pad them; each pixel is three
            // bytes, red first.
            const uchar* row = shown.constScanLine(y);
            for (int x = 0; x < 480; ++x) {
                const QRgb p = (QRgb(row[x * 3]) << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
                if (p != first) {
                    uniform = false;
                    break;
                }
            }
        }
        ASSERT_TRUE(uniform) << "grab " << grabs << " mixes frames";
        QApplication::processEvents();
    }
    firmware.join();
    EXPECT_GE(grabs, 3);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    // The widget must outlive the counter, whose destructor still calls it to remove the filter.
    explicit PaintCounter(QWidget* widget) : widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override { widget->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        // The base class returns false, so the widget still receives the event and paints as
        // usual.
        return QObject::eventFilter(object, event);
    }

private:
    QWidget* widget;
};

TEST_F(Lcd, OnlyANewFrameAsksForARepaint)
{
    DisplayDriver& lcd = lcdhost::driver();
    LCD_Clear(0xFF0000FF);
    LCD_SwitchLayer();
    // Without this paint, the frame published above would still be waiting, and the first
    // updateOnNewFrame check below could be true for the wrong reason. The counter is installed
    // afterwards, so this paint is not counted.
    lcd.grab();  // paints what is published now
    const uint32_t shown = lcd.frameCount();
    PaintCounter counter(&lcd);

    // The firmware redraws the same picture: no new frame, nothing to paint.
    LCD_Clear(0xFF0000FF);
    LCD_SwitchLayer();
    EXPECT_EQ(lcd.frameCount(), shown);
    EXPECT_FALSE(lcd.updateOnNewFrame());

    // Two changed pictures before the next paint: two new frames, one repaint that shows the last.
    LCD_WritePixel(1, 1, 0xFFFFFFFF);
    LCD_SwitchLayer();
    LCD_WritePixel(2, 2, 0xFFFFFFFF);
    LCD_SwitchLayer();
    // Each changed publish counts as a frame even though nothing was painted in between; only the
    // repaint is shared.
    EXPECT_EQ(lcd.frameCount(), shown + 2);
    EXPECT_TRUE(lcd.updateOnNewFrame());
    lcd.grab();  // the repaint
    EXPECT_EQ(counter.paints, 1);
    EXPECT_FALSE(lcd.updateOnNewFrame());
    EXPECT_EQ(lcdhost::shownLayer().pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Lcd, AFramePublishedByTheFirmwareIsPaintedWithoutTheWindowAsking)
{
    lcdhost::ShownDriver lcd;
    {
        // The inner scope destroys the counter while the shown driver still exists.
        PaintCounter counter(lcd.get());
        // Waits for the paint caused by showing the window, so that the later wait needs a further
        // paint beyond this count.
        ASSERT_TRUE(lcdhost::processEventsUntil([&] { return counter.paints > 0; }));  // shown once
        const int shown = counter.paints;

        std::thread firmware([] {
            LCD_Clear(0xFF00FF00);
            LCD_SwitchLayer();
        });
        // The thread has finished publishing before events are processed here, and the test never
        // calls updateOnNewFrame or repaint itself, so the extra paint has to come from the
        // driver's side.
        firmware.join();
        EXPECT_TRUE(lcdhost::processEventsUntil([&] { return counter.paints > shown; }));
        EXPECT_EQ(lcd->grab().toImage().pixel(3, 3) & 0xFFFFFF, 0x00FF00u);
    }
}

}  // namespace

}  // namespace test_lcd
