// The switch field: its label, width and live state drawn from the source's value (gauges at
// snapped and unsnapped values, confirm and reject marks, the unassigned list arrow), and the
// picker it opens on Enter, which may not change its item.

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/gauge.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "lcdhost.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "switchtest.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>

namespace test_inputbox {

using formharness::Harness;

namespace {

constexpr uint32_t GREY = 0xFF808080;
constexpr int X = 20, Y = 20, W = 200;

class InputboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();  // FreeType's memory: before the first font
        testgui::ensureLcd();
        const Font start(FONT_STD);
    }
};

uint32_t at(int x, int y)
{
    return testgui::pixel(X + x, Y + y);
}

using testgui::roleRgb;

void draw(FormComponent& box, bool selected)
{
    testgui::ensureLcd(GREY);
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(X, Y, W, Font::getFontHeight(FONT_STD));
    box.printComponent(&view, selected);
}

// Pixels of `colour` in the box (local coordinates).
int count(uint32_t colour, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int x = x0; x < x0 + w; ++x)
        for (int y = y0; y < y0 + h; ++y)
            n += at(x, y) == colour;
    return n;
}

}  // namespace

TEST_F(InputboxTest, DrawsTheSourceStateFromItsValue)
{
    const int h = Font::getFontHeight(FONT_STD);
    const int right = W - 10;
    const int barX = right - 9;  // inside the gauge's frame
    const uint32_t bar = roleRgb(COLOR_EDIT);
    struct Case {
        const char* what;
        SwitchItem item;
        int16_t control;
        bool topFilled;     // the bar reaches the gauge's top row inside the frame
        bool middleFilled;  // a row just above the middle
        bool belowFilled;   // a row just below the middle
        bool confirm, reject;
    };
    const Case cases[] = {
        {"3900 snaps to a full bar", proportionalControl(0), 3900, true, true, false, false, false},
        {"3800 stays short of the top", proportionalControl(0), 3800, false, true, false, false, false},
        {"-3900 fills the lower half", proportionalControl(0), -3900, false, false, true, false, false},
        {"0 shows the centre line only", proportionalControl(0), 0, false, false, false, false, false},
        {"bottom gauge at 3900: full", proportionalControl(0, false), 3900, true, true, true, false, false},
        {"bottom gauge at -4000: empty", proportionalControl(0, false), -4000, false, false, false, false,
         false},
        {"a switch at its position: confirm", controlSwitch(1, 4000), 4000, false, false, false, true, false},
        {"a switch elsewhere: reject in the alert colour", controlSwitch(1, 4000), -4000, false, false, false,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setControl(c.item.controlIndex, c.control);
        Inputbox box(const_cast<SwitchItem*>(&c.item), FONT_STD);
        draw(box, false);
        EXPECT_EQ(at(barX, 1) == bar, c.topFilled);
        EXPECT_EQ(at(barX, h / 2 - 2) == bar, c.middleFilled);
        EXPECT_EQ(at(barX, h / 2 + 2) == bar, c.belowFilled);
        const Image& mark = Images::RejectSmall;
        const int markX = right - mark.width;
        const int markY = h / 2 - mark.height / 2;
        EXPECT_EQ(count(roleRgb(COLOR_ALERT), markX, markY, mark.width, mark.height) > 0, c.reject);
        if (!(c.item.flags & SWITCH_PROPORTIONAL)) {  // a gauge's frame has the text colour too
            EXPECT_EQ(count(roleRgb(COLOR_BAR_TEXT), markX, markY, mark.width, mark.height) > 0, c.confirm);
        }
        // The label ends before the state's room.
        const String label(box.item.getLabel());
        const int end = right - 5 - 16;
        EXPECT_EQ(count(roleRgb(COLOR_BAR_TEXT), end, 0, 4, h), 0);
        EXPECT_GT(count(roleRgb(COLOR_BAR_TEXT), end - Font::getTextWidth(FONT_STD, label.text), 0,
                        Font::getTextWidth(FONT_STD, label.text), h),
                  0);
    }
}

TEST_F(InputboxTest, UnassignedShowsTheListArrowAndDots)
{
    Inputbox box(nullptr, FONT_STD);
    EXPECT_FALSE(box.item.isAssigned());
    const String label(box.item.getLabel());
    EXPECT_EQ(box.componentWidth(), Font::getTextWidth(FONT_STD, label.text) + 20 + 5 + 16);
    draw(box, true);
    const int h = Font::getFontHeight(FONT_STD);
    const int right = W - 10;
    EXPECT_GT(count(roleRgb(COLOR_FOCUS_TEXT), right - 15, h / 2 - 7, 15, 15), 5);  // the arrow
    const char* dots = Locale::get(MSG_ELLIPSIS)->text;
    const int end = right - 5 - 16;
    EXPECT_GT(count(roleRgb(COLOR_FOCUS_TEXT), end - Font::getTextWidth(FONT_STD, dots), 0,
                    Font::getTextWidth(FONT_STD, dots), h),
              0);
}

TEST_F(InputboxTest, EnterOpensThePickerAndCallsBackWhateverItAnswered)
{
    struct Case {
        const char* what;
        const char* keys;
    };
    const Case cases[] = {{"closed with Ok", "E 5"}, {"closed with Esc", "E X"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        SwitchItem item = controlSwitch(2, -4000);
        Inputbox* box = new Inputbox(&item, FONT_STD);
        Form* form = new Form();
        Row* row = new Row();
        row->addComponent(new Label("Switch", false, 5, FONT_STD));
        row->addComponent(box);
        form->addComponent(row);
        CallbackLog log;
        log.listen(box);
        const uint32_t opened = h.manager().formsOpened;
        h.run(form, ticksFor(schedule(h, c.keys)));
        EXPECT_EQ(h.manager().formsOpened - opened, 2u);  // the form, then the picker
        EXPECT_EQ(log.count(box), 1);
        EXPECT_EQ(box->item.id, item.id);  // nothing was edited: Ok writes the same item back
        EXPECT_EQ(box->item.controlIndex, item.controlIndex);
        EXPECT_EQ(box->item.threshold, item.threshold);
        EXPECT_EQ(form->getFocusedComponent(), row);  // returnFocus: the row holds the focus again
    }
}

}  // namespace test_inputbox
