// The read-only input gauge and the channel field: gauge fill by value and range, and the
// channel texts by channel and fixed width.

#include "gui/channelbox.h"
#include "gui/display.h"
#include "gui/inputviewbox.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

namespace test_channelbox {

namespace {

constexpr int X = 20, Y = 20;

class FieldDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();  // FreeType's memory: before the first font
        testgui::ensureLcd();
        const Font start(FONT_STD);
    }
};

void draw(FormComponent& box, int w, int h)
{
    testgui::ensureLcd(0xFF808080);
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(X, Y, w, h);
    box.printComponent(&view, false);
}

}  // namespace

TEST_F(FieldDrawTest, InputViewboxFillsByValueAndRange)
{
    const int w = 12, h = 16;
    const int barX = w - 2 - 9;  // inside the gauge's frame
    const uint32_t bar = testgui::rgb(GetColor(COLOR_EDIT));
    struct Case {
        int range, value;
        int topRow, bottomRow;  // first and last row of the bar; -1 = none besides the line
    };
    const Case cases[] = {
        {4000, -4000, 9, 15},  // the lower half: 7 rows below the line at 8
        {4000, 4000, 1, 7},   {4000, 0, -1, -1}, {4000, 500, -1, -1},  // under one pixel
        {1000, 500, 5, 7},    {0, 4000, -1, -1},                       // no range: nothing to divide by
        {-1000, 500, -1, -1},  // a negative range turns the bar away: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " " << c.value);
        InputViewbox box(short(c.range), short(c.value));
        EXPECT_EQ(box.fixedWidth, 12);
        EXPECT_EQ(box.componentHeight(), 16);
        draw(box, w, h);
        if (c.range != 0) {
            EXPECT_EQ(testgui::pixel(X + barX, Y + h / 2), bar);  // the centre line
        }
        for (int y = 1; y < h - 1; ++y) {
            if (y == h / 2)
                continue;
            const bool inBar = c.topRow >= 0 && y >= c.topRow && y <= c.bottomRow;
            EXPECT_EQ(testgui::pixel(X + barX, Y + y) == bar, inBar) << "row " << y;
        }
    }
}

TEST_F(FieldDrawTest, ChannelboxTexts)
{
    struct Case {
        int channel;
        int16_t fixedWidth;
        const char* text;
    };
    const Case cases[] = {
        {5, -1, "5)"},  {5, 79, "5)"},   {5, 80, "Ch.5"},   {24, 120, "Ch.24"},
        {0, -1, "N/A"}, {-1, 80, "..."}, {-128, -1, "..."},
    };
    for (const Case& c : cases) {
        Channelbox box(static_cast<signed char>(c.channel), FONT_STD);
        box.fixedWidth = c.fixedWidth;
        EXPECT_STREQ(box.text().text, c.text) << c.channel << " " << c.fixedWidth;
        box.label.assign("Aileron");
        draw(box, 150, Font::getFontHeight(FONT_STD));
        // The underline across the field in the text colour.
        const int h = Font::getFontHeight(FONT_STD);
        EXPECT_EQ(testgui::pixel(X + 75, Y + h - 1), testgui::rgb(GetColor(COLOR_TEXT)));
    }
    Channelbox box(3, FONT_STD);
    EXPECT_FALSE(box.buttonClicked(KEY_UP, 1));
    EXPECT_TRUE(box.buttonClicked(KEY_ENTER, 1));
}

}  // namespace test_channelbox
