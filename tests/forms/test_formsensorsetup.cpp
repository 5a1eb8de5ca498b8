// The sensors and logging screen (and both telemetry screens' help pages): its rows and soft keys, the unit
// part of a value row, what the choices write, deleting values and devices (and keeping them out while open),
// renaming a device through the text editor, and the live text of each data type.

#include "formharness.h"
#include "forms/formdisplayedtimers.h"
#include "forms/formsensorsetup.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formtextboxbase.h"
#include "gui/label.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/standinlog.h"
#include "runtime/telemetry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace test_formsensorsetup {

using formharness::Harness;
using formharness::tap;

namespace {

// The GPS id is the smaller of the two, and after sorting its records stand before the vario's. A
// test that picks a record by its position in the list depends on that order.
constexpr uint32_t GPS = 0x00A40001;
constexpr uint32_t VARIO = 0x00B20002;

// Builds one detected record. Parameter 0 is the device's own entry, whose label is the device
// name; higher parameters are its values. Each strncpy stops one byte short of its buffer, so the
// last byte stays as the constructor left it and a long text is cut.
Telemetry record(uint32_t id, uint8_t param, const char* label, const char* unit = "")
{
    Telemetry t(id, param);
    std::strncpy(t.label, label, sizeof t.label - 1);
    std::strncpy(t.unit, unit, sizeof t.unit - 1);
    return t;
}

// Replaces the whole detected list, then sorts it, so the order of the arguments does not matter
// to the tests.
void setSensors(std::initializer_list<Telemetry> records)
{
    Vector<Telemetry>& list = config.model.telemDetect;
    list.clear();
    for (const Telemetry& t : records)
        list.append(t);
    list.sort();
}

// Two devices: GPS with altitude and speed, vario with climb.
void twoDevices()
{
    // Five records: GPS at indices 0 to 2, vario at 3 and 4. Other tests count on the total of
    // five and on the climb being at index 4.
    setSensors({record(GPS, 0, "GPS"), record(GPS, 1, "Alt", "m"), record(GPS, 2, "Speed", "m/s"),
                record(VARIO, 0, "Vario"), record(VARIO, 1, "Climb", "m/s")});
}

// Asks the model's list and not the form's rows, so it tells whether a record is really gone and
// not merely hidden.
bool present(uint32_t id, uint8_t param)
{
    return config.model.getTelemetryByIdPtr(id, param, nullptr) != nullptr;
}

// The row of a sensor entry, or -1.
int rowOf(const FormSensorSetup& form, uint32_t id, uint8_t param)
{
    // The kind is compared first because spacers and other rows share this array. The index found
    // also serves as the component index for getComponent and setFocus.
    for (unsigned i = 0; i < form.rows.count; ++i)
        if (form.rows.data[i].kind == FormSensorSetup::ENTRY_SENSOR && form.rows.data[i].id == id
            && form.rows.data[i].param == param)
            return int(i);
    return -1;
}

}  // namespace

TEST(SensorSetup, AnEmptyListShowsTheFixedRowsAndAFullOneGreysTheCount)
{
    Harness h;
    setSensors({});
    FormSensorSetup empty;
    EXPECT_EQ(empty.componentCount(), 3);
    EXPECT_STREQ(empty.countText.text, "(0)");
    EXPECT_EQ(empty.softButtons[2].type, SOFTKEY_TEXT_ALT);
    EXPECT_EQ(empty.softButtons[3].type, SOFTKEY_IMAGE);
    EXPECT_EQ(empty.helpPage, 60);

    config.model.telemDetect.clear();
    // Pairs of records share an id: i = 0 and 1 give the first device and its one value, i = 78
    // and 79 the fortieth. The list is filled in ascending order, so it needs no sort.
    for (int i = 0; i < 80; ++i)
        config.model.telemDetect.append(record(VARIO + uint32_t(i / 2), uint8_t(i % 2), "x"));
    FormSensorSetup full;
    EXPECT_STREQ(full.countText.text, "(80)");
    EXPECT_EQ(full.softButtons[2].type, SOFTKEY_TEXT);
    // A spacer and a device row per device, a row per value.
    EXPECT_EQ(full.componentCount(), 3 + 40 * 3);
}

TEST(SensorSetup, TheUnitPartFollowsTheUnitTextAndTheTemperatureSetting)
{
    struct Case {
        const char* name;
        const char* unit;
        // Selects the displayed unit within the family of the stored unit. An index beyond the
        // choice's options is legal and has to survive, so the choice shows it as a number.
        uint8_t unitIndex;
        bool fahrenheit;
        int options;        // of the unit choice; 0: a label instead
        const char* shown;  // the choice's text or the label
    };
    // The degree sign is the single byte B0 in the record but the UTF-8 pair C2 B0 on screen. The
    // literals are split before C and F because those letters are hex digits and would otherwise
    // be read as part of the escape.
    const Case cases[] = {
        {"distance", "m", 2, false, 5, "ft."},
        {"flow", "mlM", 3, false, 4, "gpm"},
        {"an index past the family shows its number", "kPa", 9, false, 6, "9"},
        {"Celsius under Fahrenheit",
         "\xB0"
         "C",
         0, true, 0,
         "\xC2\xB0"
         "F"},
        {"Celsius",
         "\xB0"
         "C",
         0, false, 0,
         "\xC2\xB0"
         "C"},
        {"no family", "mAh", 0, false, 0, "mAh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.temperatureFahrenheit = c.fahrenheit;
        Telemetry value = record(VARIO, 1, "Value", c.unit);
        value.unitIndex = c.unitIndex;
        setSensors({record(VARIO, 0, "Dev"), value});
        // The rows are read straight after construction, without running the form, so the list and
        // the temperature setting must be in place before this line.
        FormSensorSetup form;
        const int r = rowOf(form, VARIO, 1);
        ASSERT_GE(r, 0);
        const FormSensorSetup::RowEntry& entry = form.rows.data[r];
        ASSERT_NE(entry.logChoice, nullptr);
        if (c.options) {
            ASSERT_NE(entry.unitChoice, nullptr);
            EXPECT_EQ(entry.unitChoice->count, c.options);
            EXPECT_STREQ(entry.unitChoice->optionText(entry.unitChoice->index), c.shown);
        } else {
            // A unit with nothing to choose from leaves unitChoice null, and the row's third child
            // is then a plain label. Code that walks the rows has to expect the null.
            EXPECT_EQ(entry.unitChoice, nullptr);
            auto* row = form.getComponent(r);
            auto* unitLabel = dynamic_cast<Label*>(row->getComponent(2));
            ASSERT_NE(unitLabel, nullptr);
            EXPECT_STREQ(unitLabel->text.text, c.shown);
        }
    }
}

TEST(SensorSetup, AChoiceWritesLoggingAndUnitsOfEveryRowAndKeepsAnIndexPastItsFamily)
{
    Harness h;
    twoDevices();
    config.model.telemDetect.data[4].unitIndex = 9;  // the vario's climb, past "m/s"
    config.model.modelFlags |= MODEL_LOG_RX;
    FormSensorSetup form;
    const FormSensorSetup::RowEntry& alt = form.rows.data[rowOf(form, GPS, 1)];
    alt.unitChoice->setIndex(2);
    alt.logChoice->setIndex(0);
    form.receiverChoice->setIndex(0);
    // One call, naming just the unit choice as its sender, is followed by checks on the logging
    // bit, the receiver flag and the other rows. The climb's index 9 must come through unchanged,
    // and the speed, whose choices were not touched, must have its logging bit set.
    form.selectedIndexChanged(alt.unitChoice);
    const Telemetry* altitude = config.model.getTelemetryByIdPtr(GPS, 1, nullptr);
    EXPECT_EQ(altitude->unitIndex, 2);
    EXPECT_EQ(altitude->flags & 1, 0);
    EXPECT_EQ(config.model.modelFlags & MODEL_LOG_RX, 0);
    EXPECT_EQ(config.model.getTelemetryByIdPtr(VARIO, 1, nullptr)->unitIndex, 9);
    EXPECT_EQ(config.model.getTelemetryByIdPtr(GPS, 2, nullptr)->flags & 1, 1);
}

TEST(SensorSetup, F4DeletesValuesAndDevicesAndKeepsThemOutWhileOpen)
{
    struct Case {
        const char* name;
        uint32_t id;
        uint8_t param;
        // The records expected to disappear, the device entry included when its last value goes.
        // With five records at the start, the cases leave 4, 3 and 4.
        std::initializer_list<std::pair<uint32_t, uint8_t>> gone;
    };
    const Case cases[] = {
        {"one of two values keeps the device", GPS, 2, {{GPS, 2}}},
        {"the last value takes the device", VARIO, 1, {{VARIO, 1}, {VARIO, 0}}},
        {"a device row takes only its name", GPS, 0, {{GPS, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        twoDevices();
        const unsigned before = config.model.telemDetect.count;
        auto* form = new FormSensorSetup();
        ASSERT_TRUE(form->setFocus(true, rowOf(*form, c.id, c.param)));
        bool stillOut = false;
        // F4 acts at 100, the record is put back at 400, and by 700 the form must have removed it
        // again. If F4 had deleted nothing, the record would still be there at 700 and stillOut
        // would stay false. The comma joins append and sort into one statement, so both depend on
        // the if.
        h.onPause = [&]() {
            // The model detects the value again while the form is open.
            if (h.now() == 400 && !present(c.id, c.param))
                config.model.telemDetect.append(record(c.id, c.param, "again")),
                    config.model.telemDetect.sort();
            if (h.now() == 700)
                stillOut = !present(c.id, c.param);
        };
        // Keys and the pause hook are set up before run, which returns once the form has been
        // closed; F5 at 800 leaves time for the check at 700.
        h.press(KEY_4, 100, 40);
        h.press(KEY_5, 800, 40);
        h.run(form, 100);
        EXPECT_TRUE(stillOut);
        EXPECT_EQ(config.model.telemDetect.count, before - c.gone.size());
        for (auto [id, param] : c.gone)
            EXPECT_FALSE(present(id, param)) << id << "/" << int(param);
        // Once closed, a value detected again stays.
        config.model.telemDetect.append(record(c.id, c.param, "again"));
        config.model.telemDetect.sort();
        // The exclusion belongs to the open form. A new one must not inherit it, so its timer
        // callback returns false and leaves the record in the list.
        FormSensorSetup reopened;
        EXPECT_FALSE(reopened.timerCallback());
        EXPECT_TRUE(present(c.id, c.param));
    }
}

TEST(SensorSetup, RenamingWritesOnlyAChangedNameInTheTerminalSet)
{
    struct Case {
        const char* name;
        const char* typed;  // null: accepted as it stands
        const char* stored;
        bool edited;
    };
    // Byte 7E in the stored label corresponds to the UTF-8 pair C2 BB in the editor. Accepting the
    // text as it stands must therefore not count as a change, although the two encodings differ; a
    // real change is converted back to 7E and sets flag 0x80.
    const Case cases[] = {
        {"unchanged, with its \xC2\xBB", nullptr, "Rx\x7E", false},
        {"changed", "Rx \xC2\xBB B", "Rx \x7E B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        setSensors({record(GPS, 0, "Rx\x7E"), record(GPS, 1, "Alt", "m")});
        auto* form = new FormSensorSetup();
        ASSERT_TRUE(form->setFocus(true, rowOf(*form, GPS, 0)));
        int maxLength = -1;
        h.onPause = [&]() {
            auto* editor = dynamic_cast<FormTextboxBase*>(Harness::top());
            // maxLength doubles as a once-only guard: after the first pause with the editor on top
            // it is no longer negative, so the text is replaced and Ok pressed a single time. If
            // the editor never opened it stays -1 and the check for 14 fails. The F5 queued for
            // 1000 has to come after this one, as it is meant for the screen beneath.
            if (editor && maxLength < 0) {
                maxLength = editor->maxLength;
                if (c.typed)
                    editor->editText.assign(c.typed);
                h.press(KEY_5, h.now() + 100, 40);  // Ok
            }
        };
        h.press(KEY_ENTER, 100, 40);
        h.press(KEY_5, 1000, 40);
        h.run(form, 100);
        EXPECT_EQ(Harness::top(), nullptr);  // F5 closed the screen after the editor
        EXPECT_EQ(maxLength, 14);
        const Telemetry* device = config.model.getTelemetryByIdPtr(GPS, 0, nullptr);
        ASSERT_NE(device, nullptr);
        EXPECT_STREQ(device->label, c.stored);
        EXPECT_EQ((device->flags & 0x80) != 0, c.edited);
    }
}

TEST(SensorSetup, TheLiveTextByDataType)
{
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t decimals;
        int32_t value;
        uint8_t age;
        uint8_t flags;
        const char* unit;
        uint8_t unitIndex;
        bool running;
        bool odd;
        const char* text;
    };
    // Dates and times pack three bytes: 14, 3 and 24 become 2024/03/14, with decimals telling a
    // date (1) from a time (0). For GPS the upper 16 bits are degrees and the lower 16 thousandths
    // of a minute, so 12345 gives 12.345, while decimals picks the hemisphere from NESW. These
    // show even when not running and at age 255. Ordinary values need flag 2 and a running model:
    // -123 with one decimal is -12.3, and 100 m is 328 ft. At age 255 they blink, visible in odd
    // seconds.
    const Case cases[] = {
        {"date", 5, 1, (14 << 16) | (3 << 8) | 24, 255, 0, "", 0, false, false, "2024/03/14"},
        {"time of day", 5, 0, (7 << 16) | (5 << 8) | 9, 255, 0, "", 0, false, false, "7:05:09"},
        {"GPS", 9, 1, (48 << 16) | 12345, 255, 0, "", 0, false, false,
         "48\xC2\xB0"
         "12.345'E"},
        {"GPS hemisphere past NESW", 9, 7, (48 << 16) | 5, 255, 0, "", 0, true, false,
         "48\xC2\xB0"
         "0.005'?"},
        {"no value yet", 0, 1, 123, 255, 0, "m", 0, true, true, "-"},
        {"not running", 0, 1, 123, 0, 2, "m", 0, false, false, "-"},
        {"a value in metres", 0, 1, -123, 0, 2, "m", 0, true, false, "-12.3m"},
        {"in feet", 0, 0, 100, 0, 2, "m", 2, true, false, "328ft."},
        {"aged out, odd second", 0, 0, 5, 255, 2, "V", 0, true, true, "5V"},
        {"aged out, even second", 0, 0, 5, 255, 2, "V", 0, true, false, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Telemetry t = record(VARIO, 1, "x", c.unit);
        t.dataType = c.type;
        t.decimals = c.decimals;
        t.value = c.value;
        t.age = c.age;
        t.flags = c.flags;
        t.unitIndex = c.unitIndex;
        String text;
        FormSensorSetup::liveText(text, t, c.running, c.odd);
        EXPECT_STREQ(text.text, c.text);
    }
}

TEST(SensorSetup, TheLinkOpensTheTransmitterOptionsAndF1ResetsAfterAsking)
{
    for (ButtonCode answer : {KEY_1, KEY_5}) {
        SCOPED_TRACE(answer == KEY_5 ? "Yes" : "No");
        Harness h;
        twoDevices();
        auto* form = new FormSensorSetup();
        // Component 2 is the link to the transmitter options, so Enter opens them.
        ASSERT_TRUE(form->setFocus(true, 2));
        h.clearCalls();
        uint32_t t = tap(h, 100, {KEY_ENTER});
        t = tap(h, t + 200, {KEY_5});  // closes the transmitter options
        t = tap(h, t + 200, {KEY_1});
        // The same question is answered both ways: F5 empties the list, F1 leaves all five
        // records.
        t = tap(h, t + 200, {answer});
        h.press(KEY_ESC, t + 300, 40);
        bool optionsShown = false;
        // The options screen is on top for just part of the run, so the result is latched with |=
        // and not read at the end.
        h.onPause
            = [&] { optionsShown |= Harness::top()->title == Locale::get(MSG_TRANSMITTER_STATUS_INFO); };
        h.run(form, 200);
        EXPECT_TRUE(optionsShown);
        EXPECT_EQ(config.model.telemDetect.count, answer == KEY_5 ? 0u : 5u);
    }
}

TEST(SensorSetup, AShortMenuPressOnEitherTelemetryScreenOpensItsHelpPage)
{
    struct Case {
        // Both screens are made through their static factory functions, which lets one loop drive
        // two unrelated form types.
        Form* (*make)(void*);
        int page;
    };
    const Case cases[] = {{FormSensorSetup::instance, 60}, {FormDisplayedTimers::instance, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Harness h;
        twoDevices();
        tap(h, 100, {KEY_MENU});
        tap(h, 500, {KEY_ESC});
        h.run(c.make(nullptr), 60);
        EXPECT_EQ(formharness::helpPageAsked(), c.page);  // no page in the folder: the status box names it
    }
}

}  // namespace test_formsensorsetup
