// "Vario" in the harness: the rows and soft key 1 of each mode, the presets of the sensor mode and
// of a chosen sensor, the range kept in order by the box that changed, a set whose sensor the
// model lacks surviving other edits, the shown set following the switch, the live bar, and Esc
// after an edit.

#include "audio/formvario.h"
#include "audio/vario.h"
#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/intbox32.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include "../model/telemetrytest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace test_formvario {

using formharness::Harness;

namespace {

constexpr uint32_t CLIMB = 0x0012A424;   // range index 20: parameter 2 presets -200..500
constexpr uint32_t HEIGHT = 0x0012A821;  // range index 2: parameter 1 presets -100..100

// A switch on host control `index`, on in the position `threshold` names.
SwitchItem controlSwitch(int index, int16_t threshold)
{
    SwitchItem s(true, false);
    s.setSwitchFunc(static_cast<int8_t>(index), static_cast<int16_t>(index + 1), threshold);
    return s;
}

class Vario : public ::testing::Test {
protected:
    telemetrytest::TelemetryGuard telemetryGuard;
    Harness h;
    Model& m = config.model;

    void SetUp() override
    {
        Model fresh(24);
        m = fresh;
        m.runState = 4;
    }
    void TearDown() override
    {
        h.closeAll();
        resetHostPositions();
        m.init(true);
    }
    Telemetry& sensor(uint32_t id, uint8_t param, int32_t value, uint8_t decimals, const char* unit)
    {
        Telemetry t(id, param);
        t.flags |= 0x02;
        t.value = value;
        t.decimals = decimals;
        t.age = 0;
        t.dataType = 1;
        std::strcpy(t.label, "Climb");
        std::strcpy(t.unit, unit);
        EXPECT_EQ(m.telemDetect.append(t), 0);
        m.telemDetect.sort();
        return *m.getTelemetryByIdPtr(id, param, nullptr);
    }
    // A choice as the picker leaves it: the index set, then the change callback.
    static void chooseMode(FormVario& f, int mode)
    {
        f.modeBox()->setIndex(mode);
        f.modeIndexChanged(f.modeBox());
    }
    static void chooseSensor(FormVario& f, int index)
    {
        f.sensorBox()->setIndex(index);
        f.selectedIndexChanged(f.sensorBox());
    }
    static bool shows(FormVario& f, int row) { return f.row(row)->isVisible(); }
    // Opens a new form, calls `check` with it a few ticks later and closes it; runs any number of
    // times on the one harness.
    void probe(const std::function<void(FormVario&)>& check)
    {
        const uint32_t at = h.now() + 200;
        h.onPause = [&] {
            auto* f = dynamic_cast<FormVario*>(Harness::top());
            if (f && h.now() == at) {
                check(*f);
                Form::removeForm();
            }
        };
        h.run(new FormVario(), 30);
        h.onPause = nullptr;
        h.closeAll();
    }
};

}  // namespace

TEST_F(Vario, EachModeShowsItsRowsAndSoftKeyOne)
{
    struct Case {
        int mode;
        bool enabled;
        bool rows[8];
        const char* key1;
    } cases[] = {
        {VARIO_OFF, true, {1, 0, 0, 0, 0, 0, 0, 0}, "-"},
        {VARIO_LETTERS, true, {1, 1, 0, 0, 0, 1, 1, 1}, "-"},
        {VARIO_SENSOR, true, {1, 1, 1, 1, 1, 1, 1, 1}, "1)"},
        {VARIO_SENSOR, false, {1, 1, 0, 0, 0, 0, 0, 0}, "1)"},
        {VARIO_LUA, true, {1, 1, 0, 0, 0, 1, 1, 1}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.enabled);
        m.vario.mode = c.mode;
        m.vario.settings[0].enabled = c.enabled;
        QImage frame;
        probe([&](FormVario& f) {
            for (int r = 0; r < 8; r++)
                EXPECT_EQ(shows(f, r), c.rows[r]) << r;
            EXPECT_STREQ(f.key1Text().text, c.key1);
            frame = h.frame();
            h.saveFrame("vario_mode" + std::to_string(c.mode) + (c.enabled ? "" : "_disabled"));
        });
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_VARIO));
        const char* modes[] = {"Off", "Korvet Alarm", "ZT Value", "Lua"};
        EXPECT_TRUE(screentext::showsRow(frame, "Mode", modes[c.mode], screentext::FORM_BODY));
        EXPECT_EQ(bool(screentext::showsText(frame, MSG_ZT_PARAMETER, screentext::FORM_BODY)), c.rows[2]);
    }
}

// The live bar grows from under the scale's middle mark: its zero line stands below the mark's
// centre.
TEST_F(Vario, TheBarsZeroStandsUnderTheScalesMiddle)
{
    m.vario.mode = VARIO_LETTERS;
    m.vario.settings[0].enabled = 1;
    QImage frame;
    int value = -1;
    probe([&](FormVario& f) {
        value = f.liveBar()->value;
        frame = h.frame();
        h.saveFrame("vario_scale");
    });
    ASSERT_EQ(value, 0);  // only the bar's zero line below the scale
    const Font_Enum small = Font::getFont(UI_FONT_SMALL);
    const char* middle = "\u2758 \u2759 \u2758";
    const std::optional<QPoint> mark = screentext::find(frame, middle, screentext::FORM_BODY, {small});
    ASSERT_TRUE(mark);
    const int centre = mark->x() + Font::getTextWidth(small, middle) / 2;
    // The zero line: the column below the scale drawn over the most rows.
    const uint32_t background = frame.pixel(5, mark->y() + 60) & 0xFFFFFFu;
    int line = -1, longest = 0;
    for (int x = 0; x < frame.width(); ++x) {
        int run = 0;
        for (int y = mark->y() + Font::getFontHeight(small); y < mark->y() + 80; ++y)
            run += (frame.pixel(x, y) & 0xFFFFFFu) != background;
        if (run > longest) {
            longest = run;
            line = x;
        }
    }
    ASSERT_GT(longest, 5);
    EXPECT_NEAR(line, centre, 2);
}

TEST_F(Vario, SensorModePresetsTheFirstClimbSensorWithItsOwnDecimals)
{
    sensor(HEIGHT, 2, 100, 0, "m");  // no preset for parameter 2 of this range
    sensor(CLIMB, 2, 150, 2, "m/s");
    FormVario f;
    chooseMode(f, VARIO_SENSOR);
    const VarioSettings& s = m.vario.settings[0];
    EXPECT_EQ(m.vario.mode, VARIO_SENSOR);
    EXPECT_EQ(s.sensorId, CLIMB);
    EXPECT_EQ(s.sensorParam, 2);
    EXPECT_EQ(s.minimum, -200);
    EXPECT_EQ(s.centre, 0);
    EXPECT_EQ(s.maximum, 500);
    EXPECT_EQ(s.deadZonePos, 1);
    EXPECT_EQ(s.deadZoneNeg, -1);
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(f.box(FormVario::BOX_MAXIMUM)->decimals(), 2);

    // Without such a sensor only the mode changes.
    m.vario.mode = VARIO_OFF;
    m.vario.settings[0] = VarioSettings();
    m.telemDetect.clear();
    sensor(HEIGHT, 2, 100, 0, "m");
    FormVario g;
    chooseMode(g, VARIO_SENSOR);
    EXPECT_EQ(m.vario.settings[0].sensorId, 0u);
    EXPECT_EQ(m.vario.mode, VARIO_SENSOR);
}

TEST_F(Vario, TheChangedBoxKeepsTheRangeInOrder)
{
    struct Case {
        int box;
        int32_t value;
        int32_t low, mid, high;
    } cases[] = {
        {FormVario::BOX_MINIMUM, 20, 20, 20, 20},      // drags centre and maximum up
        {FormVario::BOX_MINIMUM, 5, 5, 5, 10},         // drags the centre only
        {FormVario::BOX_MAXIMUM, -20, -20, -20, -20},  // drags centre and minimum down
        {FormVario::BOX_CENTRE, 15, -10, 15, 15},     {FormVario::BOX_CENTRE, -15, -15, -15, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box * 100 + c.value);
        m.vario.mode = VARIO_SENSOR;
        m.vario.settings[0] = VarioSettings();
        FormVario f;
        f.box(c.box)->setValue(c.value, true);
        const VarioSettings& s = m.vario.settings[0];
        EXPECT_EQ(s.minimum, c.low);
        EXPECT_EQ(s.centre, c.mid);
        EXPECT_EQ(s.maximum, c.high);
        EXPECT_EQ(f.box(FormVario::BOX_CENTRE)->value, c.mid);  // the form shows what was stored
    }
}

TEST_F(Vario, ChosenSensorsPresetTheirRanges)
{
    sensor(CLIMB, 2, 0, 2, "m/s");
    sensor(HEIGHT, 1, 0, 1, "m/s");
    m.vario.mode = VARIO_SENSOR;
    m.vario.settings[0].sensorId = CLIMB;
    m.vario.settings[0].sensorParam = 2;
    FormVario f;
    ASSERT_EQ(f.sensorBox()->count, 3);
    const int height = m.telemDetect.data[0].id == HEIGHT ? 1 : 2;
    chooseSensor(f, height);
    const VarioSettings& s = m.vario.settings[0];
    EXPECT_EQ(s.sensorId, HEIGHT);
    EXPECT_EQ(s.minimum, -100);
    EXPECT_EQ(s.maximum, 100);
    EXPECT_EQ(s.decimals, 1);
    chooseSensor(f, 0);  // "...": no sensor
    EXPECT_EQ(s.sensorId, 0u);
    EXPECT_EQ(s.minimum, -100);
    EXPECT_EQ(s.centre, 0);
    EXPECT_EQ(s.maximum, 100);
    EXPECT_EQ(s.decimals, 0);
}

TEST_F(Vario, ATableRangeIsCentredUnlessItCrossesZero)
{
    const struct {
        uint32_t id;
        uint8_t param;
        int32_t minimum, centre, maximum;
    } cases[] = {
        {0x0012A851, 2, 0, 1000, 2000},  // 0..2000: its middle
        {0x0012A881, 1, -550, 0, 3000},  // across zero: zero
        {0x0012A801, 6, -200, 0, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m.init(true);
        sensor(c.id, c.param, 0, 1, "x");
        m.vario.mode = VARIO_SENSOR;
        FormVario f;
        ASSERT_EQ(f.sensorBox()->count, 2);
        chooseSensor(f, 1);
        const VarioSettings& s = m.vario.settings[0];
        EXPECT_EQ(s.sensorId, c.id);
        EXPECT_EQ(s.minimum, c.minimum);
        EXPECT_EQ(s.centre, c.centre);
        EXPECT_EQ(s.maximum, c.maximum);
        EXPECT_EQ(s.decimals, 1);  // the record's own
    }
}

// Set up before the sensor is on the link: the set keeps its sensor, and the boxes keep what is
// typed into them (a minimum above the centre still drags the centre along).
TEST_F(Vario, ASensorTheModelLacksSurvivesDeadZoneAndRangeEdits)
{
    m.vario.mode = VARIO_SENSOR;
    VarioSettings& s = m.vario.settings[0];
    s.enabled = 1;
    s.sensorId = CLIMB;
    s.sensorParam = 2;
    s.minimum = -150;
    s.centre = 5;
    s.maximum = 450;
    s.decimals = 2;
    QImage frame;
    int32_t shownMinimum = 0, shownCentre = 0;
    playAndProbe(h, new FormVario(), "", [&] {
        auto* f = static_cast<FormVario*>(Harness::top());
        EXPECT_EQ(f->sensorBox()->index, 0);
        f->box(FormVario::BOX_DEAD_POS)->setValue(3, true);
        f->box(FormVario::BOX_MAXIMUM)->setValue(600, true);
        f->box(FormVario::BOX_MINIMUM)->setValue(20, true);
        shownMinimum = f->box(FormVario::BOX_MINIMUM)->value;
        shownCentre = f->box(FormVario::BOX_CENTRE)->value;
        frame = h.frame();
    });
    EXPECT_EQ(s.sensorId, CLIMB);
    EXPECT_EQ(s.sensorParam, 2);
    EXPECT_EQ(s.minimum, 20);
    EXPECT_EQ(s.centre, 20);
    EXPECT_EQ(s.maximum, 600);
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(s.deadZonePos, 3);
    EXPECT_EQ(shownMinimum, 20);
    EXPECT_EQ(shownCentre, 20);
    EXPECT_TRUE(screentext::showsRow(frame, MSG_ZT_PARAMETER, MSG_ELLIPSIS, screentext::FORM_BODY));
}

TEST_F(Vario, TheShownSetFollowsTheSwitchAndTheBarTheSensor)
{
    constexpr int CONTROL = 8;  // Sa
    sensor(CLIMB, 2, 150, 2, "m/s");
    m.vario.mode = VARIO_SENSOR;
    m.vario.settingsSwitch = controlSwitch(CONTROL, 4000);
    for (VarioSettings& s : m.vario.settings) {
        s.enabled = 1;
        s.sensorId = CLIMB;
        s.sensorParam = 2;
        s.decimals = 1;
        s.maximum = 50;
    }
    m.vario.settings[1].maximum = 30;
    m.vario.settings[2].maximum = 30;
    const auto kept = config.control.items[CONTROL].type;
    config.control.items[CONTROL].type = CONTROL_SWITCH3;  // a three-position switch on the host
    setHostPosition(CONTROL, -4000);
    int shownBefore = -1, shownAfter = -1, active = -1, barBefore = 0, barAfter = 0;
    std::string key1;
    h.onPause = [&] {
        auto* f = dynamic_cast<FormVario*>(Harness::top());
        if (!f)
            return;
        if (h.now() == 500) {
            shownBefore = f->shownSet();
            barBefore = f->liveBar()->value;
            setHostPosition(CONTROL, 4000);
            m.telemDetect.data[0].value = 300;
        } else if (h.now() == 1000) {
            shownAfter = f->shownSet();
            active = m.vario.getCurrentSettingsIndex();
            barAfter = f->liveBar()->value;
            key1 = f->key1Text().text;
            Form::removeForm();
        }
    };
    h.run(new FormVario(), 100);
    h.onPause = nullptr;
    config.control.items[CONTROL].type = kept;
    EXPECT_EQ(shownBefore, 0);
    EXPECT_EQ(barBefore, 30);  // 1.50 m/s of 5.0
    EXPECT_NE(active, 0);
    EXPECT_EQ(shownAfter, active);
    EXPECT_EQ(barAfter, 100);  // 3.00 m/s of 3.0
    EXPECT_EQ(key1, std::to_string(active + 1) + ")");
}

// Esc after an edit puts back the number from before it, also after steps of a hundred and a held
// Enter's default.
TEST_F(Vario, EscPutsBackTheNumberFromBeforeTheEdit)
{
    struct Case {
        const char* what;
        int box;
        const char* keys;
    };
    const Case cases[] = {
        {"dead zone stepped up", FormVario::BOX_DEAD_POS, "E U U U X"},
        {"maximum stepped by hundreds", FormVario::BOX_MAXIMUM, "E M M U U X"},
        {"minimum to its default", FormVario::BOX_MINIMUM, "E D H X"},
    };
    sensor(CLIMB, 2, 150, 2, "m/s");
    m.vario.mode = VARIO_SENSOR;
    VarioSettings& s = m.vario.settings[0];
    s.enabled = 1;
    s.sensorId = CLIMB;
    s.sensorParam = 2;
    s.decimals = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.deadZoneNeg = -3;
        s.deadZonePos = 4;
        s.minimum = -150;
        s.centre = -5;
        s.maximum = 450;
        int32_t* stored[] = {&s.deadZoneNeg, &s.deadZonePos, &s.minimum, &s.centre, &s.maximum};
        const int32_t before = *stored[c.box];
        const uint32_t start = h.now() + 200;
        const uint32_t end = schedule(h, c.keys, start);
        int32_t edited = before, shown = 0;
        h.onPause = [&] {
            auto* f = dynamic_cast<FormVario*>(Harness::top());
            if (!f)
                return;
            if (h.now() == start - 100)
                f->box(c.box)->setFocus();
            if (h.now() == end - 100)  // before the Esc
                edited = *stored[c.box];
            if (h.now() == end + 100) {
                shown = f->box(c.box)->value;
                EXPECT_FALSE(f->box(c.box)->isEditing());
                Form::removeForm();
            }
        };
        h.run(new FormVario(), ticksFor(end + 200));
        h.onPause = nullptr;
        h.closeAll();
        EXPECT_NE(edited, before);
        EXPECT_EQ(*stored[c.box], before);
        EXPECT_EQ(shown, before);
    }
}

}  // namespace test_formvario
