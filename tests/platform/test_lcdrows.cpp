// Publishing and painting only the rows that changed: every painted frame must still be the
// published draw layer, byte for byte, and a paint must not lose rows converted for a later one.

#include "lcdhost.h"
#include "platform/driver_display.h"
#include "shownlcd.h"

#include <gtest/gtest.h>

#include <QPaintEvent>

#include <cstring>
#include <string>
#include <vector>

namespace test_lcdrows {

namespace {

using Layer = std::vector<uint8_t>;

Layer drawLayer()
{
    const uint8_t* f = LCD_CurrentFrameBuffer();
    return Layer(f, f + LCD_LAYER_BYTES);
}

// The grabbed widget as red, green, blue bytes, to compare with a layer.
Layer painted(DisplayDriver& lcd)
{
    const QImage image = lcd.grab().toImage().convertToFormat(QImage::Format_RGB888);
    Layer bytes(LCD_LAYER_BYTES);
    for (int y = 0; y < LCD_HEIGHT; ++y)
        std::memcpy(bytes.data() + y * LCD_STRIDE, image.constScanLine(y), LCD_STRIDE);
    return bytes;
}

void fill(int x, int y, int w, int h, uint32_t colour)
{
    Current_Color = colour;
    LCD_Bitmap(nullptr, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), 0, 0, uint16_t(w), uint16_t(h), 255,
               0, 0);
}

// Records the region of each paint event of a widget.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) : widget(widget) { widget->installEventFilter(this); }
    ~PaintRecorder() override { widget->removeEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return QObject::eventFilter(object, event);
    }

private:
    QWidget* widget;
};

class LcdRows : public ::testing::Test {
protected:
    void SetUp() override { saved = Current_Color; }
    void TearDown() override { Current_Color = saved; }
    uint32_t saved = 0;
};

TEST_F(LcdRows, EveryPaintedFrameIsThePublishedLayerWhicheverRowsChanged)
{
    DisplayDriver& lcd = lcdhost::driver();
    LCD_Clear(0xFF102030);
    LCD_SwitchLayer();
    // Frames changing the first row, the last, scattered bands, nothing, and one pixel; some
    // published twice before a paint, so the rows of both must show.
    struct Step {
        const char* name;
        void (*draw)();
        bool paint;
    };
    const Step steps[] = {
        {"first row", [] { fill(0, 0, 480, 1, 0xFF0000FF); }, true},
        {"last row", [] { fill(0, 479, 480, 1, 0xFF00FF00); }, true},
        {"bands",
         [] {
             fill(10, 40, 30, 5, 0xFFFF0000);
             fill(200, 300, 5, 60, 0x80FFFFFF);
         },
         false},
        {"more bands before the paint", [] { fill(400, 100, 80, 3, 0xFF808080); }, true},
        {"nothing", [] {}, true},
        {"one pixel", [] { LCD_WritePixel(479, 250, 0xFFABCDEF); }, true},
        {"every byte value in every column",
         [] {
             uint8_t* f = LCD_CurrentFrameBuffer();
             for (int i = 0; i < LCD_LAYER_BYTES; ++i)
                 f[i] = uint8_t(i * 7 + i / LCD_STRIDE);
         },
         true},
        {"the whole frame", [] { LCD_Clear(0xFF000000); }, true},
    };
    for (const Step& step : steps) {
        const uint32_t frames = lcd.frameCount();
        const Layer before = drawLayer();
        step.draw();
        LCD_SwitchLayer();
        EXPECT_EQ(lcd.frameCount(), frames + (drawLayer() != before ? 1u : 0u)) << step.name;
        if (step.paint) {
            EXPECT_TRUE(painted(lcd) == drawLayer()) << step.name;
        }
    }
}

TEST_F(LcdRows, NewRowsArePaintedAloneAndNoneIsLostToAnEarlierPaint)
{
    lcdhost::ShownDriver lcd;
    PaintRecorder recorder(lcd.get());
    ASSERT_TRUE(lcdhost::processEventsUntil([&] { return !recorder.regions.empty(); }));

    // A new frame asks for a paint of its changed rows only.
    fill(0, 10, 480, 2, 0xFFFFFFFF);
    fill(100, 300, 5, 1, 0xFFFFFFFF);
    LCD_SwitchLayer();
    recorder.regions.clear();
    ASSERT_TRUE(lcdhost::processEventsUntil([&] { return !recorder.regions.empty(); }));
    EXPECT_TRUE(recorder.regions[0].contains(QPoint(0, 11)));
    EXPECT_TRUE(recorder.regions[0].contains(QPoint(479, 300)));
    EXPECT_FALSE(recorder.regions[0].contains(QPoint(0, 200)));

    // A paint of other rows comes first and converts the new ones: they get a paint of their own.
    fill(0, 400, 480, 1, 0xFF0000FF);
    LCD_SwitchLayer();
    recorder.regions.clear();
    lcd->repaint(QRect(0, 0, 480, 50));
    ASSERT_TRUE(lcdhost::processEventsUntil([&] {
        for (const QRegion& r : recorder.regions)
            if (r.contains(QPoint(0, 400)))
                return true;
        return false;
    })) << "row 400 was never painted";
    EXPECT_TRUE(painted(*lcd.get()) == drawLayer());
}

TEST_F(LcdRows, APaintOfAnyAreaShowsThatAreaOfThePublishedLayer)
{
    // Rows are converted for painting a band at a time: areas that start and end inside bands,
    // cross several, or hold a single pixel must each show exactly their part of the layer.
    DisplayDriver& lcd = lcdhost::driver();
    uint8_t* f = LCD_CurrentFrameBuffer();
    for (int i = 0; i < LCD_LAYER_BYTES; ++i)
        f[i] = uint8_t(i * 13 + i / LCD_STRIDE * 5);
    LCD_SwitchLayer();
    const QRect areas[] = {{0, 0, 480, 480}, {17, 45, 100, 70}, {0, 31, 480, 2},
                           {479, 479, 1, 1}, {300, 0, 180, 33}, {5, 400, 1, 80}};
    for (const QRect& area : areas) {
        const QImage image = lcd.grab(area).toImage().convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(image.size(), area.size());
        int wrong = 0;
        for (int y = 0; y < area.height(); ++y)
            wrong += std::memcmp(image.constScanLine(y), f + (area.top() + y) * LCD_STRIDE + area.left() * 3,
                                 size_t(area.width()) * 3)
                != 0;
        EXPECT_EQ(wrong, 0) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    }
}

}  // namespace

}  // namespace test_lcdrows
