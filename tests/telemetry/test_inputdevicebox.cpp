// The device-command field: its gauge with the value snapped and stored back, the empty field's
// arrow and dots, a label that fills its array, and the list it opens on Enter.

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "lcdhost.h"
#include "model/config.h"
#include "telemetry/command.h"
#include "telemetry/forminputdevicebox.h"
#include "telemetry/inputdevicebox.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace test_inputdevicebox {

using formharness::Harness;

namespace {

constexpr int X = 20, Y = 20, W = 200;

void draw(InputDevicebox& box)
{
    lcdhost::ensureHeap();  // FreeType's memory: before the first font
    testgui::ensureLcd(0xFF808080);
    const Font start(FONT_STD);
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(X, Y, W, Font::getFontHeight(FONT_STD));
    box.printComponent(&view, false);
}

}  // namespace

TEST(InputDevicebox, SnapsItsValueAndDrawsTheGauge)
{
    struct Case {
        int16_t value, stored;
        bool topFilled;
    };
    const Case cases[] = {{3850, 4000, true}, {3800, 3800, false}, {-4150, -4000, false}, {4200, 4200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Command command;
        InputDevicebox box(&command, FONT_STD);
        std::strcpy(box.label, "Gear");
        box.value = c.value;
        draw(box);
        EXPECT_EQ(box.value, c.stored);
        const int right = W - 10;
        EXPECT_EQ(testgui::pixel(X + right - 9, Y + 1) == testgui::rgb(GetColor(COLOR_EDIT)), c.topFilled);
    }
}

TEST(InputDevicebox, EmptyOrFullLabels)
{
    Command command;
    InputDevicebox box(&command, FONT_STD);
    EXPECT_EQ(box.label[0], '\0');
    EXPECT_EQ(box.value, 0);
    draw(box);  // the list arrow in the text colour
    const uint32_t text = testgui::rgb(GetColor(COLOR_TEXT));
    const int h = Font::getFontHeight(FONT_STD);
    int arrow = 0;
    for (int x = W - 10 - 15; x < W - 10; ++x)
        for (int y = 0; y < h; ++y)
            arrow += testgui::pixel(X + x, Y + y) == text;
    EXPECT_GT(arrow, 5);

    box.disableFocus(true);  // no arrow: the dots end at the right
    draw(box);
    int dotsNearEnd = 0;
    for (int x = W - 10 - 6; x < W - 10; ++x)
        for (int y = 0; y < h; ++y)
            dotsNearEnd += testgui::pixel(X + x, Y + y) == text;
    EXPECT_GT(dotsNearEnd, 0);

    std::memset(box.label, 'A', sizeof box.label);  // no terminator from the screen
    draw(box);                                      // the sanitizers watch the read
    EXPECT_EQ(box.label[InputDevicebox::LABEL_SIZE - 1], '\0');
}

TEST(InputDevicebox, EnterOpensTheOverviewOnlyForADescriptionCommand)
{
    for (bool withCommand : {true, false}) {
        SCOPED_TRACE(withCommand);
        Harness h;
        Command command;
        command.deviceId = 0x00E10001;
        command.id = 3;
        command.size = 2;
        command.text.assign("Gear");
        InputDevicebox* box = new InputDevicebox(withCommand ? &command : nullptr, FONT_STD);
        Form* form = new Form();
        Row* row = new Row();
        row->addComponent(new Label("Command", false, 5, FONT_STD));
        row->addComponent(box);
        form->addComponent(row);
        CallbackLog log;
        log.listen(box);
        int overviewTicks = 0;
        h.onPause = [&] { overviewTicks += dynamic_cast<FormInputDevicebox*>(Harness::top()) != nullptr; };
        h.run(form, ticksFor(schedule(h, "E X X")));
        EXPECT_EQ(overviewTicks > 0, withCommand);
        EXPECT_EQ(log.count(box), withCommand ? 1 : 0);
        // The overview added the description's command to the model.
        EXPECT_EQ(config.model.commands.count, withCommand ? 1 : 0);
    }
}

}  // namespace test_inputdevicebox
