// The free mixes in the harness over models built in the test: the list (rows, soft keys, copy,
// add, delete, scope, following the flight mode, stored codes the lists do not hold), the add
// dialog (the mix made on the first slave, F1 leaving no trace, directions, the throttle
// asymmetric choice, the refusal at 30 mixes) and the settings (output columns, rows shown for
// the mix, toggles, common writes, "(N)"). Keys go through the form manager on virtual time; no
// model access may be held across a dialog.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formmixer.h"
#include "forms/formmixeradd.h"
#include "forms/formmixersetting.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace test_formmixer {

using formharness::Harness;

namespace {

constexpr int SA = 8;
constexpr int SB = 9;

// An aeroplane with aileron, elevator, rudder, throttle and flap functions (list entries 1..5 in
// that order), two flight modes (the second on Sa up) and no mixes.
struct Fixture {
    Harness h;

    explicit Fixture(int32_t wingType = 1, int32_t modelType = MODEL_AERO)
    {
        Model& m = config.model;
        m.modelType = modelType;
        m.wingType = wingType;
        m.motorCount = 1;
        m.flightModeCount = 1;
        m.mixesMain.clear();
        m.flightModes[0].mixValues.clear();
        m.clearFunctions();
        const char* labels[] = {"Ail", "Ele", "Rud", "Thr", "Flap"};
        const int16_t codes[] = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER, FUNC_THROTTLE, FUNC_FLAP};
        for (int i = 0; i < 5; i++) {
            ModelFunction f;
            f.code = codes[i];
            f.label.assign(labels[i]);
            m.addFunction(f);
        }
        addFlightModeOnSwitch(m, SA);
        config.control.items[SB].type = CONTROL_SWITCH3;
        setHostPosition(SB, -4000);
        SymmetricDisplay = true;
        modelAccessErrors = 0;
    }
    ~Fixture()
    {
        config.control.items[SA].type = CONTROL_NONE;
        config.control.items[SB].type = CONTROL_NONE;
    }

    // A mix as the add dialog makes it, then told apart per flight mode: intensity `base` + 10 x
    // the flight mode's index, delays and outputs likewise.
    static void addMix(int16_t master, int16_t slave, int base, bool common = true)
    {
        Model& m = config.model;
        FunctionMix settings;
        ASSERT_EQ(m.addMix(settings, master, slave, true), 0);
        const unsigned i = m.mixesMain.count - 1;
        if (!common)
            m.mixesMain.data[i].flags &= uint8_t(~MIXDEST_COMMON);
        for (int f = 0; f < m.flightModeCount; f++) {
            FunctionMix& mix = m.flightModes[f].mixValues.data[i];
            mix.intensity = int8_t(common ? base : base + 10 * f);
            mix.delayP = uint8_t(common ? 1 : 1 + f);
            mix.sOutput[0] = int8_t(common ? 90 : 90 + f);
        }
    }
    static FunctionMix& mix(int mode, int i) { return config.model.flightModes[mode].mixValues.data[i]; }
    static FunctionMixDest& dest(int i) { return config.model.mixesMain.data[i]; }
    static int count() { return config.model.mixesMain.count; }
};

// The model as its file holds it (the harness's folder is the current one).
std::string savedAs(const char* name)
{
    Model& m = config.model;
    std::snprintf(m.filename, sizeof m.filename, "%s", name);
    m.runState = 1;  // a model that never ran is not written at all
    EXPECT_EQ(m.save(true), 0);
    std::ifstream in(std::string("Model/") + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << name;
    return bytes.str();
}

// Runs `form` with the key script, calls `look` 100 ms after the last key (with the form still
// open when it is) and ends with `closing` 100 ms later (0: none). True when the form was open
// for the look.
bool play(Fixture& f, Form* form, const char* keys, const std::function<void()>& look = nullptr,
          uint32_t closing = KEY_5)
{
    const uint32_t end = schedule(f.h, keys, f.h.now() + 100);
    const uint32_t serial = f.h.manager().formsOpened + 1;
    bool open = false;
    f.h.onPause = [&] {
        if (f.h.now() == end + 100) {
            open = Harness::openForm(serial) != nullptr;
            if (look)
                look();
        }
    };
    if (closing)
        f.h.press(closing, end + 200, 40);
    f.h.run(form, ticksFor(end + 400 - f.h.now()));
    return open;
}

// What a closed add dialog left: its result and the mixes.
struct Added {
    long result = -1;
    bool openAfterKeys = false;
};

Added runAdd(Fixture& f, const char* keys, uint32_t closing,
             const std::function<void(FormMixerAdd&)>& look = nullptr)
{
    Vector<String*> names;
    Vector<short> codes;
    const int butterfly = FormMixer::buildSources(config.model, names, codes);
    auto* form = new FormMixerAdd(names, codes, butterfly);
    Added added;
    added.openAfterKeys = play(
        f, form, keys,
        [&] {
            if (look && Harness::top() == form)
                look(*form);
        },
        closing);
    added.result = long(f.h.manager().returnValue);
    if (Harness::top() == form)
        f.h.closeAll();
    return added;
}

}  // namespace

// The dialog's list entries: 0 "...", 1 Ail, 2 Ele, 3 Rud, 4 Thr, 5 Flap, 6 "Butterfly". Focus
// starts on "From"; U steps down (past the throttle-asymmetric row while it is hidden), E opens a
// picker whose U moves down the list and E picks.
TEST(FormMixerAdd, TheMixFollowsTheDialogInEveryFlightMode)
{
    struct Case {
        const char* name;
        const char* keys;
        uint32_t closing;
        long result;
        int count;  // mixes afterwards
        int16_t master, slave;
        uint8_t direction;
        bool asymmetric;
        int8_t intensity;
    };
    const Case cases[] = {
        {"a slave makes the mix; F5 keeps it", "U E UU E", KEY_5, 1, 1, 0, FUNC_ELEVATOR, 1, true, 0},
        {"Esc keeps it too", "U E UU E", KEY_ESC, 1, 1, 0, FUNC_ELEVATOR, 1, true, 0},
        {"aileron master: both directions", "E U E U E UU E", KEY_5, 1, 1, FUNC_AILERON, FUNC_ELEVATOR, 0,
         true, 0},
        {"rudder master: both directions", "E UUU E U E UU E", KEY_5, 1, 1, FUNC_RUDDER, FUNC_ELEVATOR, 0,
         true, 0},
        {"master changed afterwards: direction rewritten", "E U E U E UU E D E U E", KEY_5, 1, 1,
         FUNC_ELEVATOR, FUNC_ELEVATOR, 1, true, 0},
        {"throttle master: the toggle clears the flag", "E UUUU E U E U E UU E", KEY_5, 1, 1, FUNC_THROTTLE,
         FUNC_ELEVATOR, 1, false, 0},
        {"then another master: the flag is set again", "E UUUU E U E U E UU E D D E D E", KEY_5, 1, 1,
         FUNC_RUDDER, FUNC_ELEVATOR, 0, true, 0},
        {"slave back to \"...\": a mix without slave, F5 still closes", "U E UU E E DD E", KEY_5, 1, 1, 0, 0,
         1, true, 0},
        {"the intensity follows the box", "U E UU E U E UUUUU E", KEY_5, 1, 1, 0, FUNC_ELEVATOR, 1, true, 5},
        {"\"Advanced\": result 2", "U E UU E U U", KEY_ENTER, 2, 1, 0, FUNC_ELEVATOR, 1, true, 0},
        {"butterfly as master", "E UUUUUU E U E UU E", KEY_5, 1, 1, FUNC_BUTTERFLY, FUNC_ELEVATOR, 1, true,
         0},
        {"no slave: Esc closes with nothing", "E U E", KEY_ESC, 0, 0, 0, 0, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        int countWhileOpen = -1;
        const Added added
            = runAdd(f, c.keys, c.closing, [&](FormMixerAdd&) { countWhileOpen = Fixture::count(); });
        EXPECT_EQ(countWhileOpen, c.count);  // made before the dialog closed
        EXPECT_EQ(added.result, c.result);
        ASSERT_EQ(Fixture::count(), c.count);
        if (c.count == 0)
            continue;
        const FunctionMixDest& d = Fixture::dest(0);
        EXPECT_EQ(d.master, c.master);
        EXPECT_EQ(d.slave, c.slave);
        EXPECT_TRUE(d.flags & MIXDEST_COMMON);
        EXPECT_EQ((d.flags & MIXDEST_THR_ASYMMETRIC) != 0, c.asymmetric);
        for (int m = 0; m < 2; m++) {
            SCOPED_TRACE("flight mode " + std::to_string(m));
            const FunctionMix& mix = Fixture::mix(m, 0);
            EXPECT_EQ(mix.bits, uint8_t(MIX_S_DIFF | c.direction));
            EXPECT_EQ(mix.intensity, c.intensity);
            EXPECT_EQ(mix.delayP + mix.delayN + mix.delaySwP + mix.delaySwN, 0);
            EXPECT_EQ(mix.sOutput[3], 100);
            EXPECT_EQ(mix.sOutputN[0], 100);
            EXPECT_EQ(mix.curveType, 0);
            EXPECT_FALSE(mix.sw.isAssigned());
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FormMixerAdd, RowsAndKeysFollowTheChoices)
{
    Fixture f;
    bool throttleRowShown = false, advancedShown = true;
    int32_t forward = -1;
    int slaveChoices = 0;
    // Throttle as master shows the asymmetric row; no slave yet: F5 inactive, no "Advanced".
    runAdd(f, "E UUUU E", KEY_ESC, [&](FormMixerAdd& form) {
        throttleRowShown = form.asymmetricToggle->isVisible() && form.asymmetricRow->isFocusable();
        advancedShown = form.advanced->isVisible();
        forward = form.softButtons[4].type;
        slaveChoices = form.slaveBox->count;
    });
    EXPECT_TRUE(throttleRowShown);
    EXPECT_FALSE(advancedShown);
    EXPECT_EQ(forward, SOFTKEY_IMAGE);
    EXPECT_EQ(slaveChoices, 6);  // "Butterfly" only as master
    // A slave: F5 active, "Advanced" shown; F5 without a slave stays open; Menu is swallowed.
    runAdd(f, "U E UU E", KEY_ESC, [&](FormMixerAdd& form) {
        advancedShown = form.advanced->isVisible();
        forward = form.softButtons[4].type;
    });
    EXPECT_TRUE(advancedShown);
    EXPECT_EQ(forward, SOFTKEY_ICON_ALT);
    config.model.mixesMain.clear();
    for (int m = 0; m < 2; m++)
        config.model.flightModes[m].mixValues.clear();
    EXPECT_TRUE(runAdd(f, "5 M", KEY_ESC).openAfterKeys);
    EXPECT_EQ(formharness::helpPageAsked(), 0);
    EXPECT_EQ(Fixture::count(), 0);
}

// F1 after a slave and a refused add at 30 mixes leave the model file as it was.
TEST(FormMixerAdd, F1AndARefusalLeaveNoTrace)
{
    struct Case {
        const char* name;
        int mixes;
        const char* keys;
        uint32_t closing;
        bool openAfterKeys;
    };
    const Case cases[] = {
        {"F1 removes the mix it made", 2, "E U E U E UU E U E UUU E 1", 0, false},
        {"30 mixes: F5 stays, Esc closes", 30, "U E UU E 5", KEY_ESC, true},
        {"30 mixes: \"Advanced\" is refused as well", 30, "U E UU E", KEY_ESC, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int i = 0; i < c.mixes; i++)
            Fixture::addMix(FUNC_RUDDER, FUNC_AILERON, i, i % 2 == 0);
        const std::string before = savedAs("before.jsn");
        const Added added = runAdd(f, c.keys, c.closing);
        EXPECT_EQ(added.openAfterKeys, c.openAfterKeys);
        EXPECT_EQ(added.result, 0);
        EXPECT_EQ(savedAs("before.jsn"), before);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

namespace {

// The list's soft-key styles.
std::vector<int32_t> keyStyles(Form& form)
{
    std::vector<int32_t> styles;
    for (const auto& key : form.softButtons)
        styles.push_back(key.type);
    return styles;
}

bool sameMix(const FunctionMix& a, const FunctionMix& b)
{
    return a.intensity == b.intensity && a.delayP == b.delayP && a.delayN == b.delayN && a.bits == b.bits
        && std::memcmp(a.sOutput, b.sOutput, sizeof a.sOutput) == 0 && a.curveType == b.curveType
        && std::memcmp(a.pointsOut, b.pointsOut, sizeof a.pointsOut) == 0 && a.sw.id == b.sw.id
        && a.sw.sourceKind == b.sw.sourceKind;
}

}  // namespace

// The list: rows from the model, U/D step between rows, E enters a row (master, slave, intensity,
// scope from the left), Esc leaves it.
TEST(FormMixer, SoftKeysAndTheirActions)
{
    constexpr int32_t TEXT_ON = SOFTKEY_TEXT_ALT, TEXT_OFF = SOFTKEY_TEXT, ICON_ON = SOFTKEY_ICON_ALT,
                      ICON_OFF = SOFTKEY_IMAGE;
    struct Case {
        const char* name;
        int mixes;
        const char* keys;
        std::vector<int32_t> styles;  // after the keys
        int count;                    // mixes afterwards
        int focused;                  // the list's focused row afterwards
        bool dialogOnTop;             // the add dialog is open after the keys
    };
    const Case cases[] = {
        {"no mixes: only F2 and F5 act",
         0,
         "1 3 4",
         {TEXT_OFF, ICON_ON, ICON_OFF, TEXT_OFF, TEXT_ON},
         0,
         -1,
         false},
        {"no mixes: F2 opens the dialog",
         0,
         "2",
         {TEXT_OFF, ICON_ON, ICON_OFF, TEXT_OFF, TEXT_ON},
         0,
         -1,
         true},
        {"30 mixes: F1 and F2 inactive and idle",
         30,
         "1 2",
         {TEXT_OFF, ICON_OFF, ICON_ON, TEXT_ON, TEXT_ON},
         30,
         0,
         false},
        {"copy appends the focused mix and focuses it",
         3,
         "U 1",
         {TEXT_ON, ICON_ON, ICON_ON, TEXT_ON, TEXT_ON},
         4,
         3,
         false},
        {"delete the last row: the focus moves up",
         3,
         "UU 3 5",
         {TEXT_ON, ICON_ON, ICON_ON, TEXT_ON, TEXT_ON},
         2,
         1,
         false},
        {"No keeps the mix", 3, "U 3 1", {TEXT_ON, ICON_ON, ICON_ON, TEXT_ON, TEXT_ON}, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int i = 0; i < c.mixes; i++)
            Fixture::addMix(FUNC_RUDDER, int16_t(FUNC_AILERON + i % 2), i, i % 2 == 0);
        auto* form = static_cast<FormMixer*>(FormMixer::instance(nullptr));
        std::vector<int32_t> styles;
        int focused = -2;
        bool dialog = false;
        bool keysOk = false;
        play(
            f, form, c.keys,
            [&] {
                styles = keyStyles(*form);
                focused = form->list->focusedIndex;
                dialog = Harness::top() != form;
                if (dialog) {
                    keysOk = true;
                    return;
                }
                // The text keys as drawn: highlighted exactly when they can act.
                const QImage frame = f.h.frame();
                keysOk = Harness::softKeyTextMismatch(frame, 0, "Copy", c.styles[0] == TEXT_ON) == 0
                    && Harness::softKeyTextMismatch(frame, 3, "Edit", c.styles[3] == TEXT_ON) == 0
                    && Harness::softKeyTextMismatch(frame, 4, "Ok", true) == 0;
                f.h.saveFrame(std::string("mixer-keys-") + std::to_string(c.mixes));
            },
            c.dialogOnTop ? KEY_ESC : KEY_5);
        f.h.closeAll();
        EXPECT_TRUE(keysOk);
        EXPECT_EQ(dialog, c.dialogOnTop);
        if (!dialog) {
            EXPECT_EQ(styles, c.styles);
        }
        EXPECT_EQ(Fixture::count(), c.count);
        EXPECT_EQ(focused, c.focused);
        if (std::string(c.name).rfind("copy", 0) == 0) {
            for (int m = 0; m < 2; m++)
                EXPECT_TRUE(sameMix(Fixture::mix(m, 3), Fixture::mix(m, 1))) << m;
            EXPECT_EQ(Fixture::dest(3).master, Fixture::dest(1).master);
            EXPECT_EQ(Fixture::dest(3).slave, Fixture::dest(1).slave);
            EXPECT_EQ(Fixture::dest(3).flags, Fixture::dest(1).flags);
        }
        if (std::string(c.name).rfind("delete", 0) == 0) {
            EXPECT_EQ(Fixture::dest(1).slave, FUNC_ELEVATOR);  // the third mix went
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// Edits in a row: the intensity by the mix's scope, the scope itself, and codes the lists do not
// hold kept when another widget of the row changes.
TEST(FormMixer, RowEditsGoWhereTheScopeSays)
{
    struct Case {
        const char* name;
        int32_t wingType;
        int16_t master, slave;
        bool common;
        const char* keys;
        int16_t masterAfter, slaveAfter;
        bool commonAfter;
        int8_t intensity0, intensity1;
        bool secondLikeFirst;  // flight mode 1's record equals flight mode 0's afterwards
    };
    const Case cases[] = {
        {"common: the intensity in every mode", 1, FUNC_AILERON, FUNC_ELEVATOR, true, "E UU E UUU E X",
         FUNC_AILERON, FUNC_ELEVATOR, true, 33, 33, true},
        {"separate: only in the shown mode", 1, FUNC_AILERON, FUNC_ELEVATOR, false, "E UU E UUU E X",
         FUNC_AILERON, FUNC_ELEVATOR, false, 33, 40, false},
        {"a slave picked writes its code", 1, FUNC_AILERON, FUNC_ELEVATOR, false, "E U E U E X", FUNC_AILERON,
         FUNC_RUDDER, false, 30, 40, false},
        {"butterfly master without butterfly kept", 0, FUNC_BUTTERFLY, FUNC_ELEVATOR, false, "E UU E UUU E X",
         FUNC_BUTTERFLY, FUNC_ELEVATOR, false, 33, 40, false},
        {"a code only a file holds kept", 1, FUNC_AILERON, 17, false, "E E U E X", FUNC_ELEVATOR, 17, false,
         30, 40, false},
        {"separate to common: Yes copies the whole record", 1, FUNC_AILERON, FUNC_ELEVATOR, false,
         "E UUU E 5 X", FUNC_AILERON, FUNC_ELEVATOR, true, 30, 30, true},
        {"separate to common: No changes nothing", 1, FUNC_AILERON, FUNC_ELEVATOR, false, "E UUU E 1 X",
         FUNC_AILERON, FUNC_ELEVATOR, false, 30, 40, false},
        {"common to separate asks nothing", 1, FUNC_AILERON, FUNC_ELEVATOR, true, "E UUU E X", FUNC_AILERON,
         FUNC_ELEVATOR, false, 30, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.wingType);
        Fixture::addMix(c.master, c.slave, 30, c.common);
        play(f, FormMixer::instance(nullptr), c.keys);
        EXPECT_EQ(Fixture::dest(0).master, c.masterAfter);
        EXPECT_EQ(Fixture::dest(0).slave, c.slaveAfter);
        EXPECT_EQ((Fixture::dest(0).flags & MIXDEST_COMMON) != 0, c.commonAfter);
        EXPECT_EQ(Fixture::mix(0, 0).intensity, c.intensity0);
        EXPECT_EQ(Fixture::mix(1, 0).intensity, c.intensity1);
        EXPECT_EQ(sameMix(Fixture::mix(0, 0), Fixture::mix(1, 0)), c.secondLikeFirst);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(FormMixer, ShowsTheActiveFlightModeAndReloadsAfterTheSettings)
{
    Fixture f;
    Fixture::addMix(FUNC_AILERON, FUNC_ELEVATOR, 30, false);
    Fixture::addMix(FUNC_BUTTERFLY, FUNC_FLAP, 20, true);
    auto* form = static_cast<FormMixer*>(FormMixer::instance(nullptr));
    std::vector<int> shown;
    int masterIndex = -1;
    f.h.onPause = [&] {
        if (f.h.now() == 300) {
            shown.push_back(form->intensityBoxes.data[0]->value);
            masterIndex = form->masterBoxes.data[1]->index;
            setHostPosition(SA, 4000);
        }
        if (f.h.now() == 420)  // within 100 ms of the next tick
            shown.push_back(form->intensityBoxes.data[0]->value);
    };
    // F4 on row 0 opens its settings; there the intensity goes to 41; back, the row shows it.
    const uint32_t end = schedule(f.h, "4 U E E U E X 5", 600);
    f.h.onPause = [&, old = f.h.onPause] {
        old();
        if (f.h.now() == end + 100)
            shown.push_back(form->intensityBoxes.data[0]->value);
    };
    f.h.press(KEY_5, end + 200, 40);
    f.h.run(form, ticksFor(end + 400));
    EXPECT_EQ(shown, (std::vector<int>{30, 40, 41}));
    EXPECT_EQ(masterIndex, 6);  // "Butterfly"
    EXPECT_EQ(Fixture::mix(1, 0).intensity, 41);
    EXPECT_EQ(Fixture::mix(0, 0).intensity, 30);
    EXPECT_EQ(modelAccessErrors, 0);
}

TEST(FormMixerSetting, EffectiveIntensityRoundsUpPastHalfOnlyAbove)
{
    struct Case {
        int factor, value, shown;
    };
    const Case cases[] = {
        {4000, 50, 50},   {-4000, 50, -50}, {2001, 1, 1},       {2000, 1, 0},      {3000, 1, 1},
        {-3000, 1, 0},    {0, 100, 0},      {4000, -100, -100}, {2000, -100, -50}, {1234, 77, 24},
        {-1234, 77, -23}, {4000, 100, 100}, {-2001, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormMixerSetting::effectiveIntensity(c.factor, c.value), c.shown)
            << c.factor << " x " << c.value;
}

// Rows built from the mix and the model: output columns, the option rows, the title.
TEST(FormMixerSetting, RowsFollowTheMixAndTheModel)
{
    struct Case {
        const char* name;
        int32_t modelType, wingType;
        int8_t motors;
        int16_t master, slave;
        int servos;         // output columns
        bool direction;     // "Single direction" row
        bool asymmetric;    // throttle-asymmetric row
        bool differential;  // "Aileron Differential" row shown
        const char* title;
    };
    const Case cases[] = {
        {"no slave: no outputs", MODEL_AERO, 1, 1, FUNC_ELEVATOR, 0, 0, true, false, false, "Ele >> ..."},
        {"one aileron servo: no outputs", MODEL_AERO, 0, 1, FUNC_ELEVATOR, FUNC_AILERON, 0, true, false, true,
         "Ele >> Ail"},
        {"two aileron servos", MODEL_AERO, 1, 1, FUNC_ELEVATOR, FUNC_AILERON, 2, true, false, true,
         "Ele >> Ail"},
        {"three motors", MODEL_AERO, 1, 3, FUNC_RUDDER, FUNC_THROTTLE, 3, true, false, false, "Rud >> Thr"},
        {"four aileron servos", MODEL_AERO, 4, 1, FUNC_THROTTLE, FUNC_AILERON, 4, true, true, true,
         "Thr >> Ail"},
        {"butterfly master", MODEL_AERO, 1, 1, FUNC_BUTTERFLY, FUNC_ELEVATOR, 0, true, false, false,
         "Butterfly >> Ele"},
        {"general, one motor: no direction row", MODEL_GENERAL, 0, 1, FUNC_RUDDER, FUNC_THROTTLE, 0, false,
         false, false, "Rud >> Thr"},
        {"general, two motors, throttle slave", MODEL_GENERAL, 0, 2, FUNC_RUDDER, FUNC_THROTTLE, 2, true,
         false, false, "Rud >> Thr"},
        {"general, two motors, other slave", MODEL_GENERAL, 0, 2, FUNC_THROTTLE, FUNC_RUDDER, 0, false, true,
         false, "Thr >> Rud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.wingType, c.modelType);
        config.model.motorCount = c.motors;
        Fixture::addMix(c.master, c.slave, 30);
        auto* form = new FormMixerSetting(nullptr, 0);
        int servos = 0;
        bool differential = false, direction = false, asymmetric = false;
        int width = 0;
        std::string title;
        play(f, form, "", [&] {
            direction = form->directionToggle != nullptr;
            asymmetric = form->asymmetricToggle != nullptr;
            if (form->outputs[0])
                width = static_cast<Row*>(form->outputs[0]->parent)->columnWidths[2];
            while (servos < FormMixerSetting::MAX_SERVOS && form->outputs[servos] && form->outputsN[servos])
                servos++;
            differential = form->differentialRow->isVisible();
            auto* row = static_cast<Row*>(form->getComponent(0));
            title = static_cast<Label*>(row->children[0])->text.text;
            f.h.saveFrame(std::string("mixer-setting-") + std::to_string(c.servos));
        });
        EXPECT_EQ(servos, c.servos);
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(asymmetric, c.asymmetric);
        EXPECT_EQ(differential, c.differential);
        EXPECT_EQ(title, c.title);
        if (c.servos > 1) {
            EXPECT_EQ(width, FormMixerSetting::columnWidth(c.servos));
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
    EXPECT_EQ(FormMixerSetting::columnWidth(2), 128);
    EXPECT_EQ(FormMixerSetting::columnWidth(3), 100);
    EXPECT_EQ(FormMixerSetting::columnWidth(4), 81);
}

// Edits: boxes write the whole set of box values, toggles change the shown mode's record and copy
// it whole into every mode of a common mix. Rows from the top (aeroplane, aileron slave of a wing
// with two aileron servos): title, value, delay, outputs +, outputs -, direction, master link,
// slave link, trim, dual rate, differential.
TEST(FormMixerSetting, EditsWriteTheShownModeOrEveryModeOfACommonMix)
{
    struct Case {
        const char* name;
        bool common;
        const char* keys;
        std::function<void(const FunctionMix&)> check0;
        bool secondLikeFirst;
    };
    const Case cases[] = {
        {"a delay of a common mix writes every box, not the curve, into every mode", true, "UU E E U E X",
         [](const FunctionMix& m) {
             EXPECT_EQ(m.delayN, 1);
             const FunctionMix& other = Fixture::mix(1, 0);
             EXPECT_EQ(other.delayN, 1);
             EXPECT_EQ(other.intensity, 30);
             EXPECT_EQ(other.curveType, CURVE_3_POINT);
             EXPECT_EQ(other.sOutput[0], 90);
         },
         false},
        {"a delay of a separate mix stays in the shown mode", false, "UU E E U E X",
         [](const FunctionMix& m) { EXPECT_EQ(m.delayN, 1); }, false},
        {"an output box", false, "UUU E E D E X", [](const FunctionMix& m) { EXPECT_EQ(m.sOutput[0], 89); },
         false},
        {"master link: on, minus, off", false, "UUUUUU E",
         [](const FunctionMix& m) { EXPECT_EQ((m.bits & MIX_M_LINK) >> 1, 1); }, false},
        {"master link twice: minus", false, "UUUUUU E E",
         [](const FunctionMix& m) { EXPECT_EQ((m.bits & MIX_M_LINK) >> 1, 2); }, false},
        {"master link three times: off", false, "UUUUUU E E E",
         [](const FunctionMix& m) { EXPECT_EQ(m.bits & MIX_M_LINK, 0); }, false},
        {"slave link", false, "UUUUUUU E",
         [](const FunctionMix& m) { EXPECT_EQ((m.bits & MIX_S_LINK) >> 3, 1); }, false},
        {"a toggle of a common mix copies the whole record", true, "UUUUUUUU E",
         [](const FunctionMix& m) { EXPECT_TRUE(m.bits & MIX_M_TRIM); }, true},
        {"direction", false, "UUUUU E", [](const FunctionMix& m) { EXPECT_FALSE(m.bits & MIX_DIRECTION); },
         false},
        {"made common (Yes): the whole record into every mode", false, "E 5",
         [](const FunctionMix&) { EXPECT_TRUE(Fixture::dest(0).flags & MIXDEST_COMMON); }, true},
        {"made common, No: nothing changes", false, "E 1",
         [](const FunctionMix&) { EXPECT_FALSE(Fixture::dest(0).flags & MIXDEST_COMMON); }, false},
        {"aileron differential off", false, "UUUUUUUUUUU E",
         [](const FunctionMix& m) { EXPECT_FALSE(m.bits & MIX_S_DIFF); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(1);
        Fixture::addMix(FUNC_ELEVATOR, FUNC_AILERON, 30, c.common);
        // The second flight mode told apart even for the common mix: its curve and intensity.
        Fixture::mix(1, 0).curveType = CURVE_3_POINT;
        Fixture::mix(1, 0).intensity = 55;
        const FunctionMix second = Fixture::mix(1, 0);
        play(f, new FormMixerSetting(nullptr, 0), c.keys);
        c.check0(Fixture::mix(0, 0));
        if (c.secondLikeFirst) {
            EXPECT_TRUE(sameMix(Fixture::mix(0, 0), Fixture::mix(1, 0)));
        } else if (!c.common) {
            EXPECT_TRUE(sameMix(Fixture::mix(1, 0), second));
        }
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// "(N)": the box's value without a switch; with one, the intensity in effect as the mix switch
// scales it now, following the switch.
TEST(FormMixerSetting, EffectLabelFollowsTheMixSwitch)
{
    struct Case {
        const char* name;
        bool withSwitch;
        int16_t position;  // of Sb
        const char* shown;
    };
    const Case cases[] = {
        {"no switch: the intensity", false, -4000, "(  30)"},
        {"switch on", true, 4000, "(  30)"},
        {"switch off", true, -4000, "(   0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Fixture::addMix(FUNC_AILERON, FUNC_ELEVATOR, 30);
        for (int m = 0; m < 2; m++)
            Fixture::mix(m, 0).sw = c.withSwitch ? controlSwitch(SB, 4000) : SwitchItem(true, true);
        config.model.runState = 4;
        setHostPosition(SB, c.position);
        auto* form = new FormMixerSetting(nullptr, 0);
        std::string shown;
        int factor = 0;
        play(f, form, "", [&] {
            shown = form->effectLabel->text.text;
            factor = Fixture::dest(0).switchState;
        });
        EXPECT_EQ(shown, c.shown) << "factor " << factor;
    }
}

TEST(FormMixer, MenuAsksForTheFreeMixesHelpPage)
{
    const std::function<Form*()> screens[]
        = {[] { return FormMixer::instance(nullptr); }, [] { return new FormMixerSetting(nullptr, 0); }};
    for (const auto& open : screens) {
        Fixture f;
        Fixture::addMix(FUNC_AILERON, FUNC_ELEVATOR, 30);
        int page = 0;
        play(
            f, open(), "M", [&] { page = formharness::helpPageAsked(); }, KEY_ESC);
        f.h.closeAll();
        EXPECT_EQ(page, 30);
    }
}

// A slave with one servo shows no output boxes, and an edit leaves its stored outputs alone.
TEST(FormMixerSetting, OutputsOfAOneServoSlaveAreNotWritten)
{
    Fixture f;
    Fixture::addMix(FUNC_AILERON, FUNC_ELEVATOR, 30, false);
    Fixture::mix(0, 0).sOutput[1] = 77;
    Fixture::mix(0, 0).sOutputN[0] = 66;
    play(f, new FormMixerSetting(nullptr, 0), "U E E U E X");
    EXPECT_EQ(Fixture::mix(0, 0).intensity, 31);
    EXPECT_EQ(Fixture::mix(0, 0).sOutput[0], 90);
    EXPECT_EQ(Fixture::mix(0, 0).sOutput[1], 77);
    EXPECT_EQ(Fixture::mix(0, 0).sOutputN[0], 66);
}

}  // namespace test_formmixer
