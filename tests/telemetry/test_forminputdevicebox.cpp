// "Command Overview" and its edit form through the form manager: the rows under their devices'
// headers, the focus on a command the screen was opened with, the soft keys on header rows,
// deletion with its question, and the edit form's modes and write-back, with frames checked.

#include "commandrecord.h"
#include "formharness.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "telemetry/command.h"
#include "telemetry/devicestruct.h"
#include "telemetry/forminputdevicebox.h"
#include "telemetry/forminputdeviceboxedit.h"
#include "telemetry/inputdevicebox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_forminputdevicebox {

using formharness::Harness;

namespace {

// The edit form prints an id as its low half, then its high half, in decimal: 0x00E10001 gives 1
// and 225. HUB is below GYRO, so Hub's commands come first once the list is sorted.
constexpr uint32_t HUB = 0x00E10001;
constexpr uint32_t GYRO = 0x00E10005;
constexpr uint32_t UNLISTED = 0x00990000;  // sorts before the listed ones

using commandrecord::PROPORTIONAL;
using commandrecord::SWITCHED;

DeviceControlCommand command(uint32_t device, uint16_t addr, uint8_t id, uint8_t flags, const char* text)
{
    return commandrecord::make(device, addr, id, flags, text, 2);
}

// Two listed devices and commands of four device ids (0 among them), added as a model file does.
struct Commands {
    // The device list and the model are global, so both are emptied before filling. Declare this
    // after the Harness and before the form is created, because the forms read what it leaves
    // here.
    Commands()
    {
        deviceSettings.reset(true);
        deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub", 0, 1, 0);
        deviceSettings.addDevice(GYRO, 0, 0x0E5, 0, 0, 1, 0, "Gyro", 0, 1, 0);
        Model& m = config.model;
        m.commands.clear();
        // The commands go in out of order on purpose, so that the order on the screen can't simply
        // be the order of adding.
        for (const DeviceControlCommand& c :
             {command(HUB, 12, 2, PROPORTIONAL, "Throttle"), command(GYRO, 4, 1, SWITCHED, "Gain"),
              command(HUB, 10, 1, SWITCHED, "Lights"), command(UNLISTED, 1, 1, PROPORTIONAL, "Far"),
              command(0, 1, 9, SWITCHED, "Zero")})
            m.addDeviceCommand(c);
        // After the sort the indexes are 0 Zero, 1 Far, 2 Lights, 3 Throttle, 4 Gain: by device
        // id, then by command id within Hub. The tests below address commands by these numbers, so
        // another command here shifts them.
        m.commands.sort();
    }
    ~Commands() { deviceSettings.reset(true); }
};

// Null when another form, such as a question or the edit form, is on top; callers must test the
// result before using it.
FormInputDevicebox* overview()
{
    return dynamic_cast<FormInputDevicebox*>(Harness::top());
}

FormInputDeviceboxEdit* editForm()
{
    return dynamic_cast<FormInputDeviceboxEdit*>(Harness::top());
}

// The row texts as "header" or the command's text, in row order.
std::vector<std::string> rows(FormInputDevicebox& f)
{
    std::vector<std::string> out;
    for (unsigned r = 0; r < f.rowCommands.count; r++) {
        // rowCommands runs parallel to the form's components, and a null entry marks a header row.
        // That is why the same r fetches the row's component below.
        DeviceControlCommand* c = f.rowCommands.data[r];
        if (c) {
            out.push_back(c->text.text);
            continue;
        }
        auto* row = static_cast<Row*>(f.getComponent(int(r)));
        // The cast is unchecked and relies on a header row's first child being a Label. The
        // brackets keep a header apart from a command with the same text.
        out.push_back(std::string("[") + static_cast<Label*>(row->children[0])->text.text + "]");
    }
    return out;
}

}  // namespace

TEST(FormInputDevicebox, ListsCommandsUnderTheirDevices)
{
    Harness h;
    Commands commands;
    // The indexes are those after the sort, so these edits must follow the construction of
    // Commands.
    config.model.commands.data[1].inputType = 2;  // Far: a constant
    config.model.commands.data[1].constant = -125;
    config.model.commands.data[3].inputType = 1;  // Throttle: channel 3
    config.model.commands.data[3].channel = 3;
    std::vector<std::string> shown;
    QImage frame;
    // The lambda runs while the form is still open, so what is checked later is copied out. An
    // ASSERT in it leaves the lambda but not the test; shown then stays empty and the comparison
    // below fails.
    playAndProbe(h, new FormInputDevicebox(nullptr), "", [&] {
        ASSERT_NE(overview(), nullptr);
        shown = rows(*overview());
        frame = h.frame();
    });
    // Device 0 is compared with 0: no header; an unlisted device under "...".
    EXPECT_EQ(
        shown,
        (std::vector<std::string>{"Zero", "[...]", "Far", "[Hub]", "Lights", "Throttle", "[Gyro]", "Gain"}));
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_COMMAND_OVERVIEW));
    // The last two texts come from the values set above: the constant -125 of Far and channel 3 of
    // Throttle.
    for (const char* text : {"Hub", "Gyro", "...", "Throttle", "Gain", "Zero", ">>", "X:-125%", "Ch  3"})
        EXPECT_TRUE(screentext::showsText(frame, text, screentext::FORM_BODY)) << text;
    h.saveFrame("command_overview");
}

TEST(FormInputDevicebox, BothScreensShowTheDeviceNameInUtf8)
{
    // The device reports its name in its own character set; raw, a degree byte would end the text.
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "command edit" : "overview");
        Harness h;
        Commands commands;
        // Adds HUB a second time, now with a name ending in the single byte B0. The expected text
        // has the degree sign as the two UTF-8 bytes C2 B0.
        deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub\xB0", 0, 1, 0);
        std::string text;
        // Index 2 is Lights, a Hub command. One branch needs the cast because the conditional
        // operator finds no common type for two different derived pointers by itself.
        Form* form = edit ? static_cast<Form*>(new FormInputDeviceboxEdit(&config.model, 2))
                          : new FormInputDevicebox(nullptr);
        playAndProbe(h, form, "", [&] {
            if (edit) {
                ASSERT_NE(editForm(), nullptr);
                auto* line = dynamic_cast<Label*>(editForm()->getComponent(1));
                ASSERT_NE(line, nullptr);
                text = line->text.text;
            } else {
                ASSERT_NE(overview(), nullptr);
                const std::vector<std::string> shown = rows(*overview());
                // Row 3 is Hub's header, after Zero, [...] and Far. The size is asserted first
                // because indexing past the end of a vector is undefined.
                ASSERT_GE(shown.size(), 4u);
                text = shown[3];
            }
        });
        EXPECT_EQ(text, edit ? "Hub\xC2\xB0 [     1:  225 ]" : "[Hub\xC2\xB0]");
    }
}

TEST(FormInputDevicebox, HeaderRowsGreyTheKeysThatDoNothingThere)
{
    Harness h;
    Commands commands;
    struct Probe {
        int32_t f3, f4;
        uint32_t top;
        int count;
    };
    // A vector rather than a single Probe, so that its size shows whether the probe got past its
    // ASSERT, and that it did so once.
    std::vector<Probe> probes;
    // On to the "..." header (Up steps forward), F3 and F4 there.
    const char* keys = "U 3 4";
    playAndProbe(h, new FormInputDevicebox(nullptr), keys, [&] {
        FormInputDevicebox* f = overview();
        ASSERT_NE(f, nullptr);
        probes.push_back({f->softKey(Form::F3).type, f->softKey(Form::F4).type, Harness::topSerial(),
                          int(config.model.commands.count)});
    });
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].f3, SOFTKEY_IMAGE);  // greyed
    EXPECT_EQ(probes[0].f4, SOFTKEY_TEXT);
    // Still five commands, so F3 on the header deleted nothing. That the probe found the overview
    // on top also shows that F4 opened no edit form.
    EXPECT_EQ(probes[0].count, 5);

    // On a command row both keys are live, and F4 (or Enter) opens its edit form.
    for (const char* open : {"U U 4", "U U E"}) {
        // The focus starts on Zero in row 0. One U reaches the [...] header, the second reaches
        // Far in row 2, whose text is the title expected below.
        SCOPED_TRACE(open);
        Harness again;
        Commands fresh;
        std::string title;
        QImage frame;
        playAndProbe(
            again, new FormInputDevicebox(nullptr), open,
            [&] {
                // If the key opened nothing, the title stays empty and the comparison with "Far"
                // fails.
                if (FormInputDeviceboxEdit* e = editForm())
                    title = e->title->text;
                frame = again.frame();
            },
            "X X");
        EXPECT_EQ(title, "Far");
        EXPECT_TRUE(screentext::showsTitle(frame, "Far"));
    }
}

TEST(FormInputDevicebox, OpenedWithACommandFocusesItsRow)
{
    struct Case {
        const char* what;
        uint32_t device;
        uint8_t id;
        int fill;  // commands added first up to this count
        int count;
        const char* focused;
        bool limit;
    };
    // The first case matches Throttle by device and id although address and text differ, so
    // nothing is added and the old text stays. The second adds a sixth command. In the third the
    // list is full at 24: nothing is added, the first row takes the focus and the status line
    // reports the limit.
    const Case cases[] = {
        {"one the model has", HUB, 2, 0, 5, "Throttle", false},
        {"a new one", GYRO, 7, 0, 6, "New", false},
        {"a full list", GYRO, 7, 24, 24, "Zero", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Commands commands;
        // With fill 0 the loop does nothing. With 24 it adds 19 fillers, i from 5 to 23, each with
        // its own device id. These ids lie above the others, so Zero remains in row 0.
        for (int i = int(config.model.commands.count); i < c.fill; i++)
            config.model.addDeviceCommand(command(0x01000000 + uint32_t(i), 0, 1, SWITCHED, "Filler"));
        config.model.commands.sort();
        Command d;
        d.deviceId = c.device;
        d.id = c.id;
        d.addr = 30;
        d.size = 1;
        d.flags = PROPORTIONAL;
        d.text.assign("New");
        std::string focused, status;
        playAndProbe(h, new FormInputDevicebox(&d), "", [&] {
            FormInputDevicebox* f = overview();
            ASSERT_NE(f, nullptr);
            // The index is checked against both ends before it is used, since a form without a
            // focused row could otherwise be read outside the array.
            const int row = f->focusedIndex;
            ASSERT_GE(row, 0);
            ASSERT_LT(row, int(f->rowCommands.count));
            focused = f->rowCommands.data[row] ? f->rowCommands.data[row]->text.text : "header";
            status = formharness::statusText();
        });
        EXPECT_EQ(int(config.model.commands.count), c.count);
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(status, c.limit ? Locale::get(MSG_LIMIT_REACHED)->text : "");
    }
}

TEST(FormInputDevicebox, DeleteAsksFirst)
{
    struct Case {
        const char* keys;
        std::vector<std::string> left;
    };
    // The two U keys put the focus on Far, F3 asks, and key 1 or 5 answers. The remaining commands
    // are listed in the model's sorted order.
    const Case cases[] = {
        {"U U 3 1", {"Zero", "Far", "Lights", "Throttle", "Gain"}},  // No
        {"U U 3 5", {"Zero", "Lights", "Throttle", "Gain"}},         // Yes
        {"U 3", {"Zero", "Far", "Lights", "Throttle", "Gain"}},      // a header: nothing asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Harness h;
        Commands commands;
        std::vector<std::string> shown;
        playAndProbe(h, new FormInputDevicebox(nullptr), c.keys, [&] {
            // If a question were still open, the overview would not be on top and shown would stay
            // empty, so the count below would fail. This is how the header case proves that
            // nothing was asked.
            if (FormInputDevicebox* f = overview())
                shown = rows(*f);
        });
        std::vector<std::string> left;
        for (unsigned i = 0; i < config.model.commands.count; i++)
            left.push_back(config.model.commands.data[i].text.text);
        EXPECT_EQ(left, c.left);
        // The list shown is rebuilt after a deletion.
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const std::string& s) { return s[0] != '['; }),
                  long(c.left.size()));
    }
}

TEST(FormInputDeviceboxEdit, ModesAndSourceRowsFollowTheCommand)
{
    struct Case {
        const char* what;
        int index;  // Zero, Far, Lights, Throttle, Gain; 99 none
        // Written into the command before the form opens. A switch command has a single mode, so
        // Gain shows its control row even with a stored 2, which means a constant.
        uint8_t inputType;
        int modes;
        bool modeFocusable;
        bool control, channel, value;
        // Null stands for the general "Command Overview" title, used when there is no command.
        const char* title;
        // Null leaves the text unchecked. Far's device is not listed, so its name is empty and the
        // line starts with the space; 0x00990000 gives 0 and 153.
        const char* deviceLine;
    };
    const Case cases[] = {
        {"switch type", 2, 0, 1, false, true, false, false, "Lights", "Hub [     1:  225 ]"},
        {"switch type loaded as a constant", 4, 2, 1, false, true, false, false, "Gain",
         "Gyro [     5:  225 ]"},
        {"proportional, control", 3, 0, 3, true, true, false, false, "Throttle", nullptr},
        {"proportional, channel", 3, 1, 3, true, false, true, false, "Throttle", nullptr},
        {"proportional, constant", 1, 2, 3, true, false, false, true, "Far", " [     0:  153 ]"},
        {"proportional, a source kind without a source", 3, 5, 3, true, false, false, false, "Throttle",
         nullptr},
        {"no such command", 99, 0, 0, false, false, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Commands commands;
        // Index 99 yields null, so that case changes nothing and opens the form without a command.
        if (DeviceControlCommand* cmd = config.model.getDeviceCommand(c.index))
            cmd->inputType = c.inputType;
        QImage frame;
        // Set past the ASSERT in the lambda, so a probe that never ran, or found another form,
        // can't pass as a success.
        bool checked = false;
        playAndProbe(h, new FormInputDeviceboxEdit(&config.model, c.index), "", [&] {
            FormInputDeviceboxEdit* f = editForm();
            ASSERT_NE(f, nullptr);
            checked = true;
            EXPECT_EQ(f->modeBox->count, c.modes);
            EXPECT_EQ(f->modeRow->isFocusable(), c.modeFocusable);
            EXPECT_EQ(f->controlRow->isVisible(), c.control);
            EXPECT_EQ(f->channelRow->isVisible(), c.channel);
            EXPECT_EQ(f->valueRow->isVisible(), c.value);
            EXPECT_STREQ(f->title->text, c.title ? c.title : Locale::get(MSG_COMMAND_OVERVIEW)->text);
            // The device line follows the first spacer, when there is a command.
            auto* line = dynamic_cast<Label*>(f->getComponent(1));
            EXPECT_EQ(line != nullptr, c.index != 99);
            if (line && c.deviceLine) {
                EXPECT_STREQ(line->text.text, c.deviceLine);
            }
            frame = h.frame();
        });
        ASSERT_TRUE(checked);
        EXPECT_TRUE(
            screentext::showsTitle(frame, c.title ? c.title : Locale::get(MSG_COMMAND_OVERVIEW)->text));
        if (c.control) {
            EXPECT_TRUE(screentext::showsText(frame, MSG_CONTROL, screentext::FORM_BODY));
        }
        if (c.channel) {
            EXPECT_TRUE(screentext::showsRow(frame, MSG_MODE, MSG_CHANNEL, screentext::FORM_BODY));
            EXPECT_TRUE(screentext::showsText(frame, MSG_ELLIPSIS, screentext::FORM_BODY));
        }
        if (c.value) {
            EXPECT_TRUE(screentext::showsText(frame, MSG_VALUE, screentext::FORM_BODY));
        }
    }
}

TEST(FormInputDeviceboxEdit, WritesEachChangeAndStripsProportionalUseFromASwitchCommand)
{
    // The lambda is called on the spot, so the item can be set up by a method call and still be
    // const.
    const SwitchItem proportional = [] {
        SwitchItem s(true, false);
        s.setProportionalFunc(0, 1);
        return s;
    }();
    for (int index : {2, 3, 99}) {  // Lights (switch), Throttle (proportional), none
        SCOPED_TRACE(index);
        Harness h;
        Commands commands;
        const Vector<DeviceControlCommand> before = config.model.commands;
        playAndProbe(h, new FormInputDeviceboxEdit(&config.model, index), "", [&] {
            FormInputDeviceboxEdit* f = editForm();
            ASSERT_NE(f, nullptr);
            // The fields are set directly, so the handlers a user's input would reach are called
            // by hand. The control goes first, then the mode, whose index 1 lies outside a switch
            // command's single entry.
            f->controlBox->item = proportional;
            f->valueBox->setValue(-100, true);
            f->channelBox->setIndex(3);
            f->selectedIndexChanged(f->controlBox);
            f->modeBox->setIndex(1);
            f->frameIndexChanged(f->modeBox);
        });
        const DeviceControlCommand* c = config.model.getDeviceCommand(index);
        if (!c) {
            // With no command to write to, the handlers must cope with null and leave the list as
            // it was.
            ASSERT_EQ(config.model.commands.count, before.count);
            for (unsigned i = 0; i < before.count; i++) {
                EXPECT_EQ(config.model.commands.data[i].inputType, before.data[i].inputType);
                EXPECT_EQ(config.model.commands.data[i].constant, before.data[i].constant);
            }
            continue;
        }
        const bool isProportional = (c->flags & COMMAND_PROPORTIONAL) != 0;
        EXPECT_EQ(c->control.controlIndex, proportional.controlIndex);
        // Throttle keeps at least one of the two proportional bits, while Lights must lose both.
        // The control index above is kept in either case.
        EXPECT_EQ((c->control.flags & (SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED)) != 0, isProportional);
        EXPECT_EQ(c->constant, -100);
        EXPECT_EQ(c->channel, 3);
        EXPECT_EQ(c->inputType, isProportional ? 1 : 0);  // a switch command has one mode
    }
}

TEST(FormInputDeviceboxEdit, AChannelPastTheListSurvivesAnEditOfTheConstant)
{
    // Channel 20 was chosen while the model had 24 channels; with 16 the list ends before it.
    Harness h;
    Commands commands;
    config.model.mixModeFlags &= uint8_t(~MIXMODE_24CH);
    // The pointer is read again after the form has run. That works because editing changes the
    // command in place and doesn't add or remove entries, which could move the array.
    DeviceControlCommand* c = config.model.getDeviceCommand(3);  // Throttle, proportional
    ASSERT_NE(c, nullptr);
    // The constant mode makes the value row visible, so a single U leads from the mode row to it.
    // The second U then raises 10 to 11.
    c->inputType = 2;
    c->channel = 20;
    c->constant = 10;
    int shown = 0;
    // On to the value, Enter, one step up, Enter.
    playAndProbe(h, new FormInputDeviceboxEdit(&config.model, 3), "U E U E",
                 [&] { shown = editForm() ? editForm()->channelBox->index : 99; });
    EXPECT_EQ(shown, -1);  // not "..." (no channel)
    EXPECT_EQ(c->constant, 11);
    // The edit of the constant must not write the list's -1 back as the channel, or the stored 20
    // would be lost.
    EXPECT_EQ(c->channel, 20);
}

}  // namespace test_forminputdevicebox
