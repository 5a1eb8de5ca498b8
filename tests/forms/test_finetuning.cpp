// What every fine-tuning screen shares, through a small screen of the test's own in the harness:
// two aileron-differential values as a "Sym." set (each with its own range) and the group's scope
// button. Keys go through the form manager on virtual time; the model is built in the test with
// one or two flight modes, the second switched by Sa.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/finetuning.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_finetuning {

using formharness::Harness;

namespace {

constexpr int SA = 8;

int32_t getDiff(const FlightMode& mode, int tag)
{
    return mode.aDiffPos[tag];
}

void setDiff(FlightMode& mode, int tag, int32_t value)
{
    mode.aDiffPos[tag] = int8_t(value);
}

// The aileron differential's scope, as a screen of it would describe it.
class DiffGroup : public ScopeGroup {
public:
    bool isCommon(Model& model) const override { return (model.commonFlags & COMMON_G_ADIFF) != 0; }
    void setCommon(Model& model, bool common) override
    {
        model.commonFlags
            = uint8_t(common ? model.commonFlags | COMMON_G_ADIFF : model.commonFlags & ~COMMON_G_ADIFF);
    }
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        for (int i = 0; i < 4; i++)
            to.aDiffPos[i] = from.aDiffPos[i];
    }
};

// Two value editors in a row of the form (first: -125..125, second: its own range), then the
// scope button; F3 is the servo display key, F4 the "Sym." key, F5 closes.
class SymForm : public FineTuningForm {
public:
    Intbox32* first;
    Intbox32* second;
    Buttonbox* scope;
    DiffGroup group;
    SymmetricValue values[2];
    int setValuesCalls = 0;

    SymForm(int secondMin, int secondMax) : FineTuningForm(nullptr)
    {
        beginBuild();
        first = new Intbox32(-125, 125, 0, 1, 3, nullptr, Font::getFont(0));
        second = new Intbox32(secondMin, secondMax, 0, 1, 3, nullptr, Font::getFont(0));
        scope = new Buttonbox(nullptr, &Images::Single, Font::getFont(0));
        for (FormComponent* c : {static_cast<FormComponent*>(first), static_cast<FormComponent*>(second)}) {
            c->onChange(this, &SymForm::valueChanged);
            addComponent(c);
        }
        scope->onChange(this, &SymForm::scopeChanged);
        Row* row = new Row();  // a button reports its click through its row
        row->addComponent(scope);
        addComponent(row);
        values[0] = {first, getDiff, setDiff, 0};
        values[1] = {second, getDiff, setDiff, 1};
        setSoftKeys({NO_KEY, NO_KEY, servoDisplayKey(), symKey()});
        setValues();
    }

    void setValues() override
    {
        setValuesCalls++;
        ValuesUpdate update(*this);
        ModelAccessGuard access;
        const FlightMode* mode = shownFlightMode();
        first->setValue(mode->aDiffPos[0], true);
        second->setValue(mode->aDiffPos[1], true);
        showScope(scope, group.isCommon(*model));
    }

    void valueChanged(FormComponent* sender)
    {
        writeSymmetric(group.isCommon(*model), values, 2, sender == first ? 0 : 1);
    }

    void scopeChanged(FormComponent*) { changeScope(scope, group); }

    bool buttonClicked(ButtonCode code, int repeat) override
    {
        if (Form::buttonClicked(code, repeat))
            return true;
        if (code == KEY_3) {
            openServoDisplay();
            return true;
        }
        if (code == KEY_4) {
            toggleSymKey(F4);
            return true;
        }
        if (code == KEY_5 || code == KEY_ESC) {
            removeForm();
            return true;
        }
        return false;
    }
};

struct Fixture {
    Harness h;

    // `modes` flight modes; flight mode i's two values from `values[i]`; the group common or not.
    Fixture(int modes, std::initializer_list<std::pair<int, int>> values, bool common)
    {
        Model& m = config.model;
        m.flightModeCount = uint8_t(modes);
        for (int i = 1; i < modes; i++) {
            m.flightModes[i] = m.flightModes[0];
            m.flightModes[i].id = int16_t(i);
        }
        int i = 0;
        for (const auto& v : values) {
            m.flightModes[i].aDiffPos[0] = int8_t(v.first);
            m.flightModes[i].aDiffPos[1] = int8_t(v.second);
            i++;
        }
        DiffGroup().setCommon(m, common);
        config.control.items[SA].type = CONTROL_SWITCH3;
        setHostPosition(SA, -4000);
        if (modes > 1)
            m.flightModes[1].sw = controlSwitch(SA, 4000);
        m.actualFlightMode = 0;
        SymmetricDisplay = true;
        modelAccessErrors = 0;
    }
    ~Fixture() { config.control.items[SA].type = CONTROL_NONE; }

    static int stored(int mode, int value) { return config.model.flightModes[mode].aDiffPos[value]; }
};

}  // namespace

TEST(FineTuningSymmetric, EachValueMovesByTheEditAndStopsAtItsOwnLimit)
{
    struct Case {
        const char* name;
        bool symmetric;
        bool common;
        int secondMax;
        const char* keys;                      // from the first editor
        int first0, second0, first1, second1;  // expected in flight modes 0 and 1
    };
    // Flight mode 0 starts at 120 / 0, flight mode 1 at 10 / 20.
    const Case cases[] = {
        {"sym on: 120 -> 125 moves the other by 5", true, false, 125, "E UUUUU E", 125, 5, 10, 20},
        {"sym on: past the limit nothing moves", true, false, 125, "E UUUUUUUU E", 125, 5, 10, 20},
        {"sym on: the other stops at its own limit", true, false, 3, "E UUUUU E", 125, 3, 10, 20},
        {"sym on, common: each mode moves from its own value", true, true, 125, "E UUU E", 123, 3, 13, 23},
        {"sym off: only the edited value changes", false, false, 125, "E UUU E", 123, 0, 10, 20},
        {"sym off, common: every mode gets the set as shown", false, true, 125, "E UUU E", 123, 0, 123, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(2, {{120, 0}, {10, 20}}, c.common);
        SymmetricDisplay = c.symmetric;
        auto* form = new SymForm(-125, c.secondMax);
        int shownSecond = -999;
        const uint32_t end = schedule(f.h, c.keys);
        f.h.press(KEY_5, end + 200, 40);
        f.h.onPause = [&] {
            if (f.h.now() == end + 100)
                shownSecond = form->second->value;
        };
        f.h.run(form, ticksFor(end + 300));
        EXPECT_EQ(Fixture::stored(0, 0), c.first0);
        EXPECT_EQ(Fixture::stored(0, 1), c.second0);
        EXPECT_EQ(Fixture::stored(1, 0), c.first1);
        EXPECT_EQ(Fixture::stored(1, 1), c.second1);
        EXPECT_EQ(shownSecond, c.second0);  // the other editor shows the shown flight mode's value
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// An edit confirmed where it began, after a limit held the other value on the way, and a second
// edit begun before the screen's timer saw the first end: Esc takes back the second edit only.
TEST(FineTuningSymmetric, EscOfAQuickSecondEditKeepsWhatTheFirstLeft)
{
    for (uint32_t start = 100; start < 100 + FineTuningForm::TIMER_MS; start += Harness::TICK_MS) {
        SCOPED_TRACE(start);
        Fixture f(1, {{120, 0}}, false);
        auto* form = new SymForm(-125, 3);
        const uint32_t end = schedule(f.h, "E UUUUU DDDDD E E U X", start);
        f.h.press(KEY_5, end + 100, 40);
        f.h.run(form, ticksFor(end + 200));
        EXPECT_EQ(Fixture::stored(0, 0), 120);
        EXPECT_EQ(Fixture::stored(0, 1), -2);  // held at 3 on the way up, then down by 5
    }
}

TEST(FineTuningSymmetric, WithOneFlightModeCommonAndSeparateStoreTheSame)
{
    for (bool common : {false, true}) {
        SCOPED_TRACE(common ? "common" : "separate");
        Fixture f(1, {{50, 60}}, common);
        auto* form = new SymForm(-125, 125);
        f.h.run(form, ticksFor(schedule(f.h, "E UU E 5")));
        EXPECT_EQ(Fixture::stored(0, 0), 52);
        EXPECT_EQ(Fixture::stored(0, 1), 62);
        EXPECT_EQ(config.model.flightModeCount, 1);
    }
}

TEST(FineTuningSymmetric, TheSymKeyIsOneSwitchForEveryScreenUntilTheProgramEnds)
{
    Fixture f(1, {{0, 0}}, false);
    EXPECT_TRUE(SymmetricDisp_Get());  // true at start
    // A pixel of the "Sym." key's face (F4), beside its text.
    const int keyX = 3 * 93 + 20;
    const int keyY = 440;
    auto* first = new SymForm(-125, 125);
    uint32_t onFace = 0;
    f.h.onPause = [&] {
        if (f.h.now() == 100)
            onFace = f.h.pixel(keyX, keyY);
    };
    f.h.run(first, ticksFor(schedule(f.h, "4 5", 200)));
    EXPECT_FALSE(SymmetricDisp_Get());

    // A second screen opens with the key in the state the first one left, drawn as a plain key.
    auto* second = new SymForm(-125, 125);
    EXPECT_EQ(second->softButtons[3].type, SOFTKEY_TEXT_ALT);
    int offMismatch = -1;
    uint32_t offFace = 0;
    const uint32_t start = f.h.now();
    f.h.onPause = [&] {
        if (f.h.now() == start + 100) {
            offMismatch = Harness::softKeyTextMismatch(f.h.frame(), 3, "Sym.", true);
            offFace = f.h.pixel(keyX, keyY);
        }
    };
    f.h.run(second, ticksFor(schedule(f.h, "4 5", start + 200)));
    EXPECT_EQ(offMismatch, 0);
    EXPECT_NE(onFace, offFace);
    EXPECT_TRUE(SymmetricDisp_Get());
    EXPECT_FALSE(SymmetricDisp_Toggle());
    EXPECT_TRUE(SymmetricDisp_Toggle());
}

TEST(FineTuningScope, MakingCommonAsksAndCopiesFromTheShownModeMakingSeparateAsksNothing)
{
    struct Case {
        const char* name;
        bool common;       // before
        const char* keys;  // focus to the scope button, Enter, the answer (if asked), close
        bool asked;
        bool commonAfter;
        int second0;  // flight mode 1's first value after
    };
    const Case cases[] = {
        {"separate -> common, Yes copies", false, "UU E 5 5", true, true, 30},
        {"separate -> common, No changes nothing", false, "UU E 1 5", true, false, 10},
        {"separate -> common, Esc changes nothing", false, "UU E X 5", true, false, 10},
        {"common -> separate asks nothing, copies nothing", true, "UU E 5", false, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(2, {{30, 40}, {10, 20}}, c.common);
        auto* form = new SymForm(-125, 125);
        const uint32_t opened = f.h.manager().formsOpened;
        const Image* imageAfter = nullptr;
        f.h.onPause = [&] { imageAfter = form->scope->image; };
        f.h.run(form, ticksFor(schedule(f.h, c.keys)));
        EXPECT_EQ(f.h.manager().formsOpened - opened, c.asked ? 2u : 1u);
        EXPECT_EQ(DiffGroup().isCommon(config.model), c.commonAfter);
        EXPECT_EQ(imageAfter, c.commonAfter ? &Images::Global : &Images::Single);
        EXPECT_EQ(Fixture::stored(1, 0), c.second0);
        EXPECT_EQ(Fixture::stored(0, 0), 30);  // the shown flight mode keeps its values
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FineTuningScope, CopiesFromTheShownModeEvenWhenTheActiveOneChangedUnderTheQuestion)
{
    Fixture f(2, {{30, 40}, {10, 20}}, false);
    auto* form = new SymForm(-125, 125);
    const uint32_t asked = schedule(f.h, "UU E");
    // Sa switches flight mode 1 on while the question is open; Yes comes after.
    f.h.onPause = [&] {
        if (f.h.now() == asked + 100)
            setHostPosition(SA, 4000);
    };
    f.h.press(KEY_5, asked + 600, 40);
    f.h.press(KEY_5, asked + 1000, 40);
    f.h.run(form, ticksFor(asked + 1100));
    EXPECT_TRUE(DiffGroup().isCommon(config.model));
    EXPECT_EQ(Fixture::stored(1, 0), 30);  // flight mode 0's values, shown when asked
    EXPECT_EQ(Fixture::stored(1, 1), 40);
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(FineTuningFollow, ShowsTheActiveModeWithinOneTimerPeriodAndEditsGoToTheShownOne)
{
    Fixture f(2, {{30, 40}, {10, 20}}, false);
    SymmetricDisplay = false;
    auto* form = new SymForm(-125, 125);
    int shownAtSwitch = -1;
    int shownAfter = -1;
    int16_t indexAfter = -1;
    int buildsBefore = 0;
    int buildsAfter = 0;
    // The edit starts on flight mode 0 and is committed before the switch-over is seen.
    const uint32_t edited = schedule(f.h, "E U E");
    const uint32_t switched = edited + 20;
    f.h.onPause = [&] {
        const uint32_t t = f.h.now();
        if (t == switched) {
            setHostPosition(SA, 4000);
            shownAtSwitch = form->first->value;
            buildsBefore = form->setValuesCalls;
        }
        if (t == switched + FineTuningForm::TIMER_MS + 40) {
            shownAfter = form->first->value;
            indexAfter = form->flightModeIndex;
            buildsAfter = form->setValuesCalls;
        }
    };
    f.h.press(KEY_5, switched + 400, 40);
    f.h.run(form, ticksFor(switched + 500));
    EXPECT_EQ(shownAtSwitch, 31);
    EXPECT_EQ(Fixture::stored(0, 0), 31);  // the edit went into the flight mode shown then
    EXPECT_EQ(Fixture::stored(1, 0), 10);
    EXPECT_EQ(indexAfter, 1);
    EXPECT_EQ(shownAfter, 10);
    EXPECT_EQ(buildsAfter, buildsBefore + 1);  // values put in again, no widget rebuilt
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(FineTuningKeys, TheServoDisplayKeyOpensTheOutputMonitorAndTheScreenGoesOn)
{
    Fixture f(1, {{7, 8}}, false);
    auto* form = new SymForm(-125, 125);
    EXPECT_EQ(form->softButtons[2].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(form->softButtons[2].image, &Images::ServoDisplay);
    const uint32_t opened = f.h.manager().formsOpened;
    std::string monitorTitle;
    f.h.onPause = [&] {
        if (f.h.now() == 160 && Harness::top() && Harness::top()->title)
            monitorTitle = Harness::top()->title->text;
    };
    // F3 opens the monitor, its F5 closes it; then an edit, and F5 closes the screen.
    f.h.run(form, ticksFor(schedule(f.h, "3 5 E U E 5")));
    EXPECT_EQ(f.h.manager().formsOpened - opened, 2u);
    EXPECT_EQ(monitorTitle, std::string(Locale::get(79)->text));  // "Receiver Output"
    EXPECT_EQ(Fixture::stored(0, 0), 8);
    EXPECT_EQ(modelAccessErrors, 0);
}

}  // namespace test_finetuning
