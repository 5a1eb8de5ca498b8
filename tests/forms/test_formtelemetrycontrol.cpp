// The telemetry-control list and editor in the harness: the list's kind texts and live outputs per
// control, F4 into the editor and the row rebuilt after it, and in the editor the rows shown per
// kind, the range ordering by the moved box, decimals, ranges and units per chosen sensor, a kind
// change written at once, a hostile record that still opens and draws, and Esc after an edit.

#include "formharness.h"
#include "forms/formtelemetrycontrol.h"
#include "forms/formtelemetrycontroledit.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/selectbox.h"
#include "gui/telemetryselectbox.h"
#include "gui/textbox.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry.h"
#include "screentext.h"
#include "testcomponents.h"

#include "../model/telemetrytest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test_formtelemetrycontrol {

using formharness::Harness;
using Range = std::array<int32_t, 3>;

namespace {

// The low half, 0xA801, is the same as in the id 0x0000A801 that a later test pairs with parameter
// 6. Both ids are expected to find a range, so the upper digits differ without losing the table
// entry. The record that goes with this id below deliberately carries 1 decimal, not the table's
// 3, so a test can tell which source answered.
constexpr uint32_t TABLE_SENSOR = 0x1234A801;  // range tables: parameter 12 is 0..2500, 3 decimals
constexpr uint32_t PLAIN_SENSOR = 0x12340001;  // in no range table

// Gives a reference into the global model, so what a form writes is visible to the test at once
// and needs no copy back. The pointer is dereferenced unchecked: the index must be one the model
// has, 0 to 15.
TelemetryControl& control(int i)
{
    return *config.model.getTelemetryControl(i);
}

// Appends one detected-sensor record at the end of the model's list without sorting it. The label
// is the same "Value" for each record, so a test that picks a choice by its text has to overwrite
// the label afterwards.
void addRecord(uint32_t id, uint8_t param, uint8_t decimals, const char* unit)
{
    Telemetry t(id, param);
    t.decimals = decimals;
    std::strncpy(t.unit, unit, sizeof t.unit);
    std::strcpy(t.label, "Value");
    config.model.telemDetect.append(t);
}

// The cast gives null when another form, or none, is on top, which happens before the editor opens
// and after it closes. Callers test for null before they use the result.
FormTelemetryControlEdit* editor()
{
    return dynamic_cast<FormTelemetryControlEdit*>(Harness::top());
}

// Runs the editor of control `index`, calls `act` on it once it is open and `probe` a little later.
void runEditor(Harness& h, int index, const std::function<void(FormTelemetryControlEdit&)>& act,
               const std::function<void(FormTelemetryControlEdit&)>& probe)
{
    // The lambda holds `act` and `probe` by reference, and these are usually temporaries of the
    // caller. That works because the run finishes before this function returns.
    h.onPause = [&] {
        FormTelemetryControlEdit* f = editor();
        if (!f)
            return;
        // The times are compared for equality, so each callback runs at one moment only. The gap
        // up to 200 leaves the form time to redraw and the model cycle time to run between the
        // change and the look at it.
        if (h.now() == 100)
            act(*f);
        if (h.now() == 200)
            probe(*f);
    };
    // The 15 ticks have to reach past time 200. With a shorter run `probe` would not be called and
    // the caller would compare its initial values.
    h.run(new FormTelemetryControlEdit(&config.model, short(index)), 15);
    // Dropped before returning, because the callback refers to `act` and `probe`, which are gone
    // once the caller's statement ends.
    h.onPause = nullptr;
}

// Picks the sensor choice whose text starts with `text`, as the picker would.
void pick(FormTelemetryControlEdit& f, const char* text)
{
    // The first choice with the prefix wins. A short prefix such as "Temp [" therefore avoids
    // spelling out the unit, and "..." does not match the " ... " choice, which begins with a
    // blank.
    for (unsigned i = 0; i < f.sensorTexts.count; i++)
        if (std::strncmp(f.sensorTexts.data[i]->text, text, std::strlen(text)) == 0) {
            // The index is set first, since the callback is given only the form and the box and
            // has to read the new choice from the box.
            f.sensorBox->setIndex(int(i));
            FormTelemetryControlEdit::selectedIndexChanged(&f, f.sensorBox);
            return;
        }
    // Records a failure but does not stop the test, which goes on with the sensor chosen before.
    // The checks that follow may then fail as well; this message is the one that names the cause.
    ADD_FAILURE() << "no sensor choice " << text;
}

// Kind 0 is the switch and 1 the proportional control. The type box is passed as the source of the
// change, which is how the shared callback knows which widget moved.
void setKind(FormTelemetryControlEdit& f, int kind)
{
    f.typeBox->setIndex(kind);
    FormTelemetryControlEdit::selectedIndexChanged(&f, f.typeBox);
}

// The values are raw integers without their decimal point: 450 in a box with two decimals is drawn
// as "4.50". The order is minimum, centre, maximum, the same as in `stored`, so one expected Range
// serves for both the boxes and the model.
Range boxes(const FormTelemetryControlEdit& f)
{
    return {f.rangeMinBox->value, f.rangeCentreBox->value, f.rangeMaxBox->value};
}

Range stored(const TelemetryControl& c)
{
    return {c.prop.low, c.prop.centre, c.prop.high};
}

// Replaces the flags as a whole, so a test that wants other flags must set them after this call.
// The range is written as given, even out of order, which the ordering test uses to start from
// 300, 200, 100.
void makeProportional(TelemetryControl& c, Range r)
{
    c.flags = TELCTRL_ENABLED | TELCTRL_PROP;
    c.prop.low = r[0];
    c.prop.centre = r[1];
    c.prop.high = r[2];
}

}  // namespace

// ---- list -------------------------------------------------------------------------------------

TEST(FormTelemetryControl, ShowsKindAndLiveOutputPerControl)
{
    struct Case {
        uint8_t flags;
        int16_t output;
        const char* kind;
        const char* value;  // the value label, when shown
        const Image* icon;  // the icon, when shown
    };
    // Full output is 4000, so 2000 reads as 50%. The number is padded to four places before the
    // percent sign, which keeps "  50%" and "-100%" equally long. For a switch only the sign
    // counts: 40, a mere 1%, already gets the confirm icon, and exactly 0 gets the text "0" in
    // place of an icon.
    const Case cases[] = {
        {0, 4000, "", nullptr, nullptr},  // disabled: no output column
        {TELCTRL_ENABLED | TELCTRL_PROP, 2000, "[Proportional]", "  50%", nullptr},
        {TELCTRL_ENABLED | TELCTRL_PROP, -4000, "[Proportional]", "-100%", nullptr},
        {TELCTRL_ENABLED | TELCTRL_PROP, 0, "[Proportional]", "   0%", nullptr},
        {TELCTRL_ENABLED, -4000, "[Switch]", nullptr, &Images::RejectSmall},
        {TELCTRL_ENABLED, 4000, "[Switch]", nullptr, &Images::ConfirmSmall},
        {TELCTRL_ENABLED, 40, "[Switch]", nullptr, &Images::ConfirmSmall},
        {TELCTRL_ENABLED, 0, "[Switch]", "0", nullptr},
    };
    Harness h;
    // The harness runs the model cycle: without a sensor value an enabled control gives its default.
    for (int i = 0; i < int(std::size(cases)); i++) {
        // The output is not written directly, because the model cycle would replace it. It is
        // reached through the default in percent: 2000 / 40 = 50 and -4000 / 40 = -100. Outputs in
        // the table must be multiples of 40 within plus or minus 4000 to survive the division and
        // fit an int8_t.
        control(i).flags = cases[i].flags;
        control(i).defaultValue = int8_t(cases[i].output / 40);
    }
    control(1).label.assign("Climb");
    std::vector<FormTelemetryControl::RowParts> rows;
    QImage frame;
    playAndProbe(h, new FormTelemetryControl(), "", [&] {
        auto* f = dynamic_cast<FormTelemetryControl*>(Harness::top());
        // An ASSERT inside a lambda leaves only the lambda. The test itself continues, and the row
        // count checked after the run then fails because `rows` stayed empty.
        ASSERT_NE(f, nullptr);
        // The row parts are pointers to the form's widgets, so they are followed only here, while
        // the form is open. After the run the test uses just their number and the saved frame.
        for (unsigned i = 0; i < f->rows.count; i++)
            rows.push_back(f->rows.data[i]);
        frame = h.frame();
        for (int i = 0; i < int(std::size(cases)); i++) {
            SCOPED_TRACE(i);
            const Case& c = cases[i];
            const FormTelemetryControl::RowParts& r = rows[size_t(i)];
            EXPECT_STREQ(r.kind->text.text, c.kind);
            EXPECT_EQ(r.icon->isVisible(), c.icon != nullptr);
            if (c.icon) {
                EXPECT_EQ(r.icon->image, c.icon);
            }
            if (c.value) {
                EXPECT_TRUE(r.value->isVisible());
                EXPECT_STREQ(r.value->text.text, c.value);
            } else {
                // Two ways of showing nothing are accepted, an empty text or a hidden label, since
                // both look the same on the screen.
                EXPECT_TRUE(r.value->text.length == 0 || !r.value->isVisible());
            }
        }
    });
    // One row per control of the model, including the eight that the table above does not set up.
    EXPECT_EQ(rows.size(), 16u);
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_TELEMETRY_CONTROLS));
    EXPECT_TRUE(screentext::showsRow(frame, "Mx2", "Climb", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(frame, "Climb", "[Proportional]", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(frame, "Mx1", ">>", screentext::FORM_BODY));
    h.saveFrame("telcontrol_list");
}

TEST(FormTelemetryControl, F4OpensTheFocusedControlAndItsRowFollowsTheEdit)
{
    struct Case {
        const char* what;
        bool enable;  // Enabled on in the editor, else off
        const char* kind;
        const char* value;  // the row's value text afterwards
    };
    const Case cases[] = {
        {"made proportional and enabled", true, "[Proportional]", "  50%"},
        {"switched off: the row keeps its last output", false, "", "   0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        makeProportional(control(3), {0, 0, 0});
        // Starts from the opposite of the wanted state, because the edit below flips the flag.
        // Setting it to `c.enable` here would make both cases end the wrong way round.
        control(3).flags = c.enable ? 0 : TELCTRL_ENABLED | TELCTRL_PROP;
        std::string opened;
        std::string label, kind, value;
        QImage frame;
        // Up walks down the rows: three steps to Mx4, then F4; the editor closes with F5.
        const uint32_t end = schedule(h, "UUU4");
        h.onPause = [&] {
            if (h.now() == end + 100) {
                FormTelemetryControlEdit* f = editor();
                ASSERT_NE(f, nullptr);
                // Taken from the control the editor really opened, so three steps that landed on
                // another row show up as a wrong name and not as a puzzling label later.
                opened = f->control->shortName;
                f->labelBox->text.assign("Vario");
                FormTelemetryControlEdit::selectedIndexChanged(f, f->labelBox);
                // Both cases set the same 1 and yet end with opposite flags: the callback toggles
                // the control's flag and does not copy the button's state.
                f->enabledButton->checked = 1;  // a click toggles
                FormTelemetryControlEdit::selectedIndexChanged(f, f->enabledButton);
                setKind(*f, 1);
                // Written straight to the model, in both cases: 50 * 40 = 2000, shown as "  50%".
                // In the switched-off case the row must still read "   0%", which shows that the
                // output of a disabled control is not worked out anew from this default.
                control(3).defaultValue = 50;  // the output without a sensor: 2000
                control(3).prop.smoothing = 0;
            }
            // Lies between the F5 that closes the editor at end + 300 and the Esc at end + 800
            // that leaves the list, so the list is on top again with its row rebuilt.
            if (h.now() == end + 700) {
                auto* list = dynamic_cast<FormTelemetryControl*>(Harness::top());
                ASSERT_NE(list, nullptr);
                label = list->rows.data[3].label->text.text;
                kind = list->rows.data[3].kind->text.text;
                value = list->rows.data[3].value->text.text;
                frame = h.frame();
            }
        };
        // These times must stay in step with the callback above: edit at +100, close the editor at
        // +300, read the row at +700, leave the list at +800, and only then the tick limit at
        // +1000.
        h.press(KEY_5, end + 300, 40);
        h.press(KEY_ESC, end + 800, 40);
        h.run(new FormTelemetryControl(), ticksFor(end + 1000));
        EXPECT_EQ(opened, "Mx4");
        EXPECT_EQ(label, "Vario");
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_TELEMETRY_CONTROLS));
        EXPECT_TRUE(screentext::showsRow(frame, "Mx4", "Vario", screentext::FORM_BODY));
        EXPECT_EQ(bool(control(3).flags & TELCTRL_ENABLED), c.enable);
    }
}

TEST(FormTelemetryControl, AShortMenuPressOpensPage76InTheListAndTheEditor)
{
    // Functions and not finished forms, so that each form is constructed after the Harness of its
    // own pass.
    const std::function<Form*()> screens[] = {
        [] { return new FormTelemetryControl(); },
        [] { return new FormTelemetryControlEdit(&config.model, 0); },
    };
    for (const auto& make : screens) {
        Harness h;
        tap(h, 100, {KEY_MENU});
        tap(h, 500, {KEY_ESC});
        h.run(make(), 60);
        EXPECT_EQ(formharness::helpPageAsked(), 76);
    }
}

// ---- editor -----------------------------------------------------------------------------------

TEST(FormTelemetryControlEdit, ShowsRowsByEnabledAndKind)
{
    using E = FormTelemetryControlEdit;
    struct Case {
        const char* what;
        uint8_t flags;
        std::vector<int> hidden;  // components hidden besides the spacers that follow them
    };
    // The vectors are compared whole and in order, so each list must follow the component order of
    // the form, and a further hidden component fails the case just like a missing one.
    const Case cases[] = {
        {"disabled: the first row only",
         0,
         {E::ROW_SPACE1, E::ROW_SEPARATOR, E::ROW_SPACE2, E::ROW_SENSOR, E::ROW_TYPE, E::ROW_RANGE,
          E::ROW_MARKER, E::ROW_SPACE3, E::ROW_FILTER, E::ROW_CONDITION, E::ROW_DURATION, E::ROW_DEFAULT}},
        {"switch", TELCTRL_ENABLED, {E::ROW_RANGE, E::ROW_MARKER, E::ROW_FILTER}},
        {"proportional", TELCTRL_ENABLED | TELCTRL_PROP, {E::ROW_CONDITION, E::ROW_DURATION}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        control(0).flags = c.flags;
        std::vector<int> hidden;
        QImage frame;
        runEditor(
            h, 0, [](E&) {},
            [&](E& f) {
                // Walks by component index, which is what the ROW_ constants are compared with,
                // and so collects the hidden rows in rising order.
                for (int i = 0; i < f.componentCount(); i++)
                    if (!f.getComponent(i)->isVisible())
                        hidden.push_back(i);
                frame = h.frame();
            });
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_TELEMETRY_CONTROLS));
        EXPECT_TRUE(screentext::showsText(frame, "[Mx1]", screentext::FORM_BODY));
        // The text must be absent for the disabled control, so the result is turned into a plain
        // bool and compared, where EXPECT_TRUE would cover only the enabled cases.
        EXPECT_EQ(screentext::showsText(frame, MSG_TYPE_OF_CONTROL, screentext::FORM_BODY).operator bool(),
                  c.flags != 0);
    }
}

// The separator under the first row is a line in the text's colour, in a dark profile too.
TEST(FormTelemetryControlEdit, TheSeparatorTakesTheProfilesTextColour)
{
    using E = FormTelemetryControlEdit;
    Harness h;
    // The profile is a global that outlives this test; it is kept here and put back before the
    // final check, so a failing comparison does not leave the dark profile to later tests.
    const ColorProfile* before = CurrentProfile;
    ASSERT_NE(SetColorProfile(22), nullptr);  // "Dark": white text on dark grey
    control(0).flags = TELCTRL_ENABLED;
    uint32_t line = 0;
    runEditor(
        h, 0, [](E&) {},
        [&](E& f) {
            // Drawn alone at the origin, so a component's top within the form is also its pixel
            // row in the image. The mask on the next line strips the alpha byte that QImage::pixel
            // returns above the colour.
            const QImage drawn = Harness::printInto(f, 0, 0, 460, 375);
            line = drawn.pixel(100, f.getComponentsTop(E::ROW_SEPARATOR)) & 0xFFFFFF;
        });
    // Must be read while the dark profile is still set; after the restore it would give the text
    // colour of the former profile.
    const uint32_t text = testgui::roleRgb(COLOR_TEXT);
    CurrentProfile = before;
    EXPECT_EQ(line, text);
}

TEST(FormTelemetryControlEdit, KeepsTheRangeOrderedByTheBoxThatMoved)
{
    struct Case {
        const char* what;
        int box;  // 0 minimum, 1 centre, 2 maximum, 3 the filter box
        int32_t value;
        Range expected;
    };
    const Range start{100, 200, 300};
    // The box that moved keeps its value and the others give way, as far as needed. From 100, 200,
    // 300 a minimum of 250 lifts only the centre, as 250 is still below 300, while 400 lifts the
    // centre and the maximum to 400. The last case starts in disorder and moves the filter box,
    // which must not trigger any sorting.
    const Case cases[] = {
        {"minimum past the centre pushes it", 0, 250, {250, 250, 300}},
        {"minimum past both pushes both", 0, 400, {400, 400, 400}},
        {"minimum below the centre moves alone", 0, -50, {-50, 200, 300}},
        {"centre below the minimum pushes it", 1, 50, {50, 50, 300}},
        {"centre above the maximum pushes it", 1, 350, {100, 350, 350}},
        {"maximum below the centre pushes it", 2, 150, {100, 150, 150}},
        {"maximum below both pushes both", 2, -10, {-10, -10, -10}},
        {"another widget leaves a disorder alone", 3, 5, {300, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        makeProportional(control(0), c.box == 3 ? Range{300, 200, 100} : start);
        Range shown{};
        runEditor(
            h, 0,
            [&](FormTelemetryControlEdit& f) {
                Intbox32* box[4] = {f.rangeMinBox, f.rangeCentreBox, f.rangeMaxBox, f.filterBox};
                box[c.box]->setValue(c.value, false);  // the box's change callback runs
            },
            [&](FormTelemetryControlEdit& f) { shown = boxes(f); });
        // Model and boxes are compared separately: a pushed neighbour has to be both stored and
        // shown again, and either half could be forgotten on its own.
        EXPECT_EQ(stored(control(0)), c.expected);
        EXPECT_EQ(shown, c.expected);
    }
}

TEST(FormTelemetryControlEdit, ChosenSensorGivesDecimalsRangeAndUnit)
{
    struct Case {
        const char* what;
        const char* choice;
        bool forgetRecords;  // the model loses its sensor records after the editor opened
        uint32_t id;
        uint8_t param, decimals;
        Range range;  // the range boxes afterwards
        const char* unit;
    };
    // Values that no sensor in the table below supplies, so finding them afterwards means the
    // range was left alone.
    const Range start{7, 8, 9};
    // The record has priority for decimals and unit, and the range tables for the range. With its
    // record the table sensor gets 1 decimal and "m"; without it, the table's 3 decimals and
    // "...". Its range is 0 to 2500 either way, with the centre halfway at 1250. A sensor outside
    // the tables keeps the range it finds, and without a record it falls to 0 decimals.
    const Case cases[] = {
        {"receiver voltage", "Voltage Rx (Rx1)", false, 0, 4, 2, {450, 600, 840}, "V"},
        {"antenna", "Antenna 1 & 2 (Rx1)", false, 0, 2, 0, {0, 0, 0}, " "},
        {"quality", "Q (Rx1)", false, 0, 12, 0, {0, 0, 0}, "%"},
        {"no sensor keeps the unit", "...", false, 0, 0, 0, {0, 0, 0}, "m"},
        {"a sensor with a record and a table range",
         "Alt [m]",
         false,
         TABLE_SENSOR,
         12,
         1,
         {0, 1250, 2500},
         "m"},
        {"a sensor only in the range tables", "Alt [m]", true, TABLE_SENSOR, 12, 3, {0, 1250, 2500}, "..."},
        {"a sensor with a record only", "Temp [", false, PLAIN_SENSOR, 1, 2, start,
         "\xC2\xB0"
         "C"},
        {"a sensor nowhere", "Temp [", true, PLAIN_SENSOR, 1, 0, start, "..."},
        // Not in the sensor list: the model's VKM slot 2 answers for it, in UTF-8.
        {"a VKM slot", " ... ", false, 14, 2, 2, start,
         "\xC2\xB5"
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        addRecord(TABLE_SENSOR, 12, 1, "m");
        // Index 0 here and index 1 below rely on the list being empty before the two records are
        // appended. The label and unit together form the choice text "Alt [m]".
        std::strcpy(config.model.telemDetect.data[0].label, "Alt");
        // The degree sign is a single byte in the record, while the label is expected to show it
        // as two bytes of UTF-8. The literal is split because C is a hex digit and would otherwise
        // be read as part of the escape.
        addRecord(PLAIN_SENSOR, 1, 2,
                  "\xB0"
                  "C");
        std::strcpy(config.model.telemDetect.data[1].label, "Temp");
        telemetrytest::vkmSlot(config.model, 1, 2, 2, "Current",
                               "\xC2\xB5"
                               "A");
        // Enabled, proportional, following the table sensor: its unit shows first.
        makeProportional(control(0), start);
        // Id and parameter match the first record, so the editor opens on a sensor it can find.
        control(0).sensorId = TABLE_SENSOR;
        control(0).param = 12;
        control(0).decimals = 1;
        std::string rangeUnit, conditionUnit;
        Range shown{};
        int boxDecimals = -1;
        runEditor(
            h, 0,
            [&](FormTelemetryControlEdit& f) {
                // Cleared only now, after the editor has built its choices. The sensor can still
                // be picked by its text, but its record is no longer there to give decimals and
                // unit.
                if (c.forgetRecords)
                    config.model.telemDetect.clear();
                // The control already follows the table sensor, so picking it again would change
                // nothing; going by way of the quality choice makes it a real change. For "..."
                // the detour leaves a known state behind, unit "%" and a range of zeros, which the
                // empty choice must keep.
                if (std::strcmp(c.choice, "...") == 0 || c.id == TABLE_SENSOR)
                    pick(f, "Q (Rx1)");  // from another sensor
                pick(f, c.choice);
            },
            [&](FormTelemetryControlEdit& f) {
                rangeUnit = f.rangeUnitLabel->text.text;
                conditionUnit = f.conditionUnitLabel->text.text;
                shown = boxes(f);
                boxDecimals = f.rangeMinBox->decimals();
            });
        const TelemetryControl& t = control(0);
        EXPECT_EQ(t.sensorId, c.id);
        EXPECT_EQ(t.param, c.param);
        EXPECT_EQ(t.decimals, c.decimals);
        EXPECT_EQ(boxDecimals, c.decimals);
        EXPECT_EQ(shown, c.range);
        EXPECT_EQ(stored(t), c.range);
        if (std::strcmp(c.choice, "...") == 0) {
            EXPECT_EQ(rangeUnit, "%");  // what the quality choice before it left
        } else {
            EXPECT_EQ(rangeUnit, c.unit);
        }
        EXPECT_EQ(conditionUnit, rangeUnit);
    }
}

// Every sensor of the model is a choice, and an edit keeps the sensor a control follows, however
// far down the list it is.
TEST(FormTelemetryControlEdit, AControlOnALateSensorKeepsItThroughAnEdit)
{
    Harness h;
    // Twelve sensors of one device that differ only in the parameter, so a match by id alone would
    // settle on the first and show parameter 1.
    for (uint8_t p = 1; p <= 12; p++)
        addRecord(PLAIN_SENSOR, p, 1, "V");
    makeProportional(control(0), {0, 50, 100});
    control(0).sensorId = PLAIN_SENSOR;
    control(0).param = 12;
    control(0).decimals = 1;
    int entries = 0;
    uint8_t shownParam = 0;
    runEditor(
        h, 0, [](FormTelemetryControlEdit& f) { setKind(f, 1); },  // an edit of another field
        [&](FormTelemetryControlEdit& f) {
            entries = int(f.sensorEntries.count);
            // The index is checked before it is used. If the box shows no valid choice,
            // `shownParam` stays 0 and the comparison with 12 fails without reading outside the
            // list.
            if (f.sensorBox->index >= 0 && f.sensorBox->index < entries)
                shownParam = f.sensorEntries.data[f.sensorBox->index].param;
        });
    EXPECT_GE(entries, 12);
    EXPECT_EQ(shownParam, 12);
    EXPECT_EQ(control(0).sensorId, PLAIN_SENSOR);
    EXPECT_EQ(control(0).param, 12);
    EXPECT_EQ(control(0).decimals, 1);
}

// A control whose sensor the list lacks when the editor opens (cleared for a new detection, or
// detected only while the editor is open) shows "..." but keeps its sensor through edits of
// other fields; only the sensor choice replaces it.
TEST(FormTelemetryControlEdit, AnEditOfAnotherFieldKeepsASensorTheListLacks)
{
    struct Case {
        const char* name;
        bool appearsWhileOpen;
        std::function<void(FormTelemetryControlEdit&)> edit;
    };
    const Case cases[] = {
        {"the kind", false, [](FormTelemetryControlEdit& f) { setKind(f, 1); }},
        {"the label, the sensor arriving meanwhile", true,
         [](FormTelemetryControlEdit& f) {
             f.labelBox->text.assign("Gear");
             FormTelemetryControlEdit::selectedIndexChanged(&f, f.labelBox);
         }},
        {"the threshold", false,
         [](FormTelemetryControlEdit& f) {
             // Here the callback is called by hand on the next line, unlike in the ordering test,
             // where setValue with false as its second argument runs it.
             f.thresholdBox->setValue(42, true);
             FormTelemetryControlEdit::selectedIndexChanged(&f, f.thresholdBox);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.model.telemDetect.clear();
        // One id lower than the control's sensor, so the list is not empty and a control that
        // wrongly took a listed sensor would end up with a different id, parameter and decimals.
        addRecord(PLAIN_SENSOR - 1, 1, 0, "m");  // another device stays in the list
        control(0).flags = TELCTRL_ENABLED;
        control(0).sensorId = PLAIN_SENSOR;
        control(0).param = 3;
        control(0).decimals = 1;
        int shown = -1;
        runEditor(
            h, 0,
            [&](FormTelemetryControlEdit& f) {
                // Read before the edit, to pin down that the box stood on "..." at the moment the
                // callback ran. That is the risky state: writing back the shown choice would wipe
                // the sensor.
                shown = f.sensorBox->index;
                if (c.appearsWhileOpen) {
                    addRecord(PLAIN_SENSOR, 3, 1, "V");
                    // The model's list now differs from the choices the editor built when it
                    // opened, so an edit that looked up the control's sensor by its place in
                    // either list could hit the wrong one.
                    config.model.telemDetect.sort();
                }
                c.edit(f);
            },
            [](FormTelemetryControlEdit&) {});
        EXPECT_EQ(shown, 0);  // "..."
        EXPECT_EQ(control(0).sensorId, PLAIN_SENSOR);
        EXPECT_EQ(control(0).param, 3);
        EXPECT_EQ(control(0).decimals, 1);
    }
}

// The range row is hidden for a switch, but its boxes must hold sensible values already, because a
// change to proportional writes them to the model at once. The centre is halfway, 0 to 2500 giving
// 1250, except where the range spans zero: -200 to 8000 gets 0 and not 3900.
TEST(FormTelemetryControlEdit, ASwitchOpensWithItsSensorsRangeInTheHiddenBoxes)
{
    struct Case {
        uint32_t id;
        uint8_t param;
        Range range;
    };
    const Case cases[] = {
        {0, 4, {450, 600, 840}},
        {0, 2, {0, 5, 9}},
        {0, 12, {0, 50, 100}},
        {0, 0, {0, 0, 0}},
        {TABLE_SENSOR, 12, {0, 1250, 2500}},
        {0x0000A801, 6, {-200, 0, 8000}},  // across zero: no centre
        {PLAIN_SENSOR, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The parameter is cast because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << c.id << "/" << int(c.param));
        Harness h;
        control(0).flags = TELCTRL_ENABLED;
        control(0).sensorId = c.id;
        control(0).param = c.param;
        Range shown{};
        runEditor(
            h, 0, [](FormTelemetryControlEdit&) {}, [&](FormTelemetryControlEdit& f) { shown = boxes(f); });
        EXPECT_EQ(shown, c.range);
    }
}

TEST(FormTelemetryControlEdit, AKindChangeWritesTheNewKindsFieldsAtOnce)
{
    Harness h;
    TelemetryControl& t = control(0);
    t.flags = TELCTRL_ENABLED;  // a switch on the receiver voltage
    t.param = 4;
    t.decimals = 2;
    t.bin.condition = 1;
    t.bin.threshold = 480;
    t.bin.hysteresis = 20;
    t.bin.delay = 15;
    Range afterProp{};
    struct Bin {
        int32_t condition, threshold, tolerance;
        uint8_t delay;
    } afterSwitch{};
    std::vector<int> hidden;
    QImage frame;
    runEditor(
        h, 0,
        [&](FormTelemetryControlEdit& f) {
            // Three changes within one callback, with the model read in between. Each one must
            // have stored its fields by the time it returns, as nothing is closed or redrawn here
            // that could do it later. The way back to switch has to bring the original 1, 480, 20
            // and 15 again.
            setKind(f, 1);
            afterProp = stored(t);
            setKind(f, 0);
            afterSwitch = {t.bin.condition, t.bin.threshold, t.bin.hysteresis, t.bin.delay};
            setKind(f, 1);
        },
        [&](FormTelemetryControlEdit& f) {
            for (int i = 0; i < f.componentCount(); i++)
                if (!f.getComponent(i)->isVisible())
                    hidden.push_back(i);
            frame = h.frame();
        });
    h.saveFrame("telcontrol_edit_prop");
    // The extra parentheses keep the commas of the braced list from being taken as separators of
    // macro arguments.
    EXPECT_EQ(afterProp, (Range{450, 600, 840}));
    EXPECT_EQ(afterSwitch.condition, 1);
    EXPECT_EQ(afterSwitch.threshold, 480);
    EXPECT_EQ(afterSwitch.tolerance, 20);
    EXPECT_EQ(afterSwitch.delay, 15);
    EXPECT_TRUE(t.flags & TELCTRL_PROP);
    EXPECT_EQ(
        hidden,
        (std::vector<int>{FormTelemetryControlEdit::ROW_CONDITION, FormTelemetryControlEdit::ROW_DURATION}));
    EXPECT_TRUE(screentext::showsText(frame, "4.50", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(frame, "8.40", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(frame, MSG_RANGE, "V", screentext::FORM_BODY));
}

TEST(FormTelemetryControlEdit, AHostileRecordOpensClampedAndDraws)
{
    struct Case {
        const char* what;
        uint8_t flags;
    };
    const Case cases[] = {{"proportional", TELCTRL_ENABLED | TELCTRL_PROP}, {"switch", TELCTRL_ENABLED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        TelemetryControl& t = control(5);
        t.flags = c.flags;
        t.decimals = 255;
        // Far too large and out of order at once: the minimum lies above the centre and the
        // maximum is the largest int32_t, so neither a range nor an ordering may be assumed when
        // the boxes are filled.
        t.prop = {5000000, -7000000, 2147483647, 200};
        t.bin.condition = 99;
        t.bin.threshold = -2147483647;
        t.bin.hysteresis = 5000000;
        t.bin.delay = 255;
        // Below the -100 that stands for full negative output, and the output on the next line is
        // eight times the full 4000.
        t.defaultValue = -128;
        t.output = 32000;
        t.label.assign("A label well past ten chars");
        std::vector<int32_t> values;
        QImage frame;
        runEditor(
            h, 5, [](FormTelemetryControlEdit&) {},
            [&](FormTelemetryControlEdit& f) {
                for (Intbox32* b :
                     {f.rangeMinBox, f.rangeCentreBox, f.rangeMaxBox, f.thresholdBox, f.toleranceBox})
                    values.push_back(b->value);
                frame = h.frame();
            });
        // Without this an editor that failed to open would leave the vector empty, and the loop
        // over the limits would pass without checking anything.
        ASSERT_EQ(values.size(), 5u);
        for (int32_t v : values) {
            EXPECT_LE(v, FormTelemetryControlEdit::SHOWN_LIMIT);
            EXPECT_GE(v, -FormTelemetryControlEdit::SHOWN_LIMIT);
        }
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_TELEMETRY_CONTROLS));
        EXPECT_TRUE(screentext::showsText(frame, "[Mx6]", screentext::FORM_BODY));
    }
}

TEST(FormTelemetryControlEdit, EnterOnEnabledShowsTheRowsAndUpLeadsOnToTheSensor)
{
    Harness h;
    FormComponent* focused = nullptr;
    FormTelemetryControlEdit* form = nullptr;
    // Enter steps into the first row (label, Enabled), Up to Enabled, Enter; Esc leaves the row.
    playAndProbe(h, new FormTelemetryControlEdit(&config.model, 0), "E U E X U", [&] {
        form = editor();
        ASSERT_NE(form, nullptr);
        // Read while the form is open. The last Up of the key sequence must have passed over the
        // separator and spacers, which cannot take the focus, and reached the sensor row that the
        // second Enter made visible.
        focused = form->getFocusedComponent();
    });
    EXPECT_TRUE(control(0).flags & TELCTRL_ENABLED);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(focused, form->getComponent(FormTelemetryControlEdit::ROW_SENSOR));  // its one choice
}

TEST(FormTelemetryControlEdit, EscPutsBackTheValueFromBeforeTheEdit)
{
    // Receiver voltage in hundredths; the edits step the value, by hundreds too, or take the
    // box's default with a held Enter, and end with Esc.
    struct Case {
        const char* what;
        bool proportional;
        int box;  // 0..2 the range, 3 threshold, 4 tolerance
        const char* keys;
    };
    const Case cases[] = {
        {"minimum stepped down", true, 0, "E D D X"},
        {"maximum stepped by hundreds", true, 2, "E M M U U X"},
        {"threshold near zero stepped up past it", false, 3, "E U U U U U U X"},
        {"tolerance to its default", false, 4, "E U H X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        TelemetryControl& t = control(0);
        makeProportional(t, {-5, 0, 5});
        t.flags = c.proportional ? TELCTRL_ENABLED | TELCTRL_PROP : TELCTRL_ENABLED;
        t.param = 4;
        t.decimals = 2;
        t.bin.threshold = -5;
        t.bin.hysteresis = 3;
        // Indexed like the box array in the callback, so `c.box` picks a box and the model field
        // behind it together. The centre has no case of its own but must stay in both arrays to
        // keep the numbering.
        int32_t* stored[5] = {&t.prop.low, &t.prop.centre, &t.prop.high, &t.bin.threshold, &t.bin.hysteresis};
        const int32_t before = *stored[c.box];
        // The keys begin at 200, after the callback has focused the box at 100; earlier keys would
        // go to whatever had the focus on opening.
        const uint32_t end = schedule(h, c.keys, 200);
        // The starting values are chosen to fail: `edited` equals `before`, `shown` is 0, which no
        // case starts from, and `editing` is true. If the callback misses its moments, the test
        // cannot pass by accident.
        int32_t edited = before, shown = 0;
        bool editing = true;
        h.onPause = [&] {
            FormTelemetryControlEdit* f = editor();
            if (!f)
                return;
            Intbox32* boxes[5]
                = {f->rangeMinBox, f->rangeCentreBox, f->rangeMaxBox, f->thresholdBox, f->toleranceBox};
            if (h.now() == 100)
                boxes[c.box]->setFocus();
            if (h.now() == end - 100)  // before the Esc
                edited = *stored[c.box];
            if (h.now() == end + 100) {
                shown = boxes[c.box]->value;
                editing = boxes[c.box]->isEditing();
            }
        };
        h.run(new FormTelemetryControlEdit(&config.model, 0), ticksFor(end + 200));
        h.onPause = nullptr;
        // Shows that the keys really changed the model before Esc. Otherwise an edit that did
        // nothing would look like one that was put back.
        EXPECT_NE(edited, before);
        EXPECT_EQ(*stored[c.box], before);
        EXPECT_EQ(shown, before);
        EXPECT_FALSE(editing);
    }
}

TEST(FormTelemetryControlEdit, ClosesAtOnceWithoutSuchAControl)
{
    // The nearest indexes outside 0 to 15 on either side.
    for (short index : {short(16), short(-1)}) {
        SCOPED_TRACE(index);
        Harness h;
        h.run(new FormTelemetryControlEdit(&config.model, index), 50);
        EXPECT_EQ(Harness::top(), nullptr);
        EXPECT_LT(h.now(), 200u);  // closed before the tick limit
    }
}

}  // namespace test_formtelemetrycontrol
