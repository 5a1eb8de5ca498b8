// "Heli Tuning" in the harness over helicopters built in the test: the rows the model's type,
// swash, flybarless unit and governor give, the idle flight-mode question (its texts, Yes adding
// "Idle 3", "Idle 2", "Idle 1", asked once per opening), the curve questions (each once, Yes
// making the curve separate), the Spirit unit chosen from a device list the test fills, the row
// memory and the keys.

#include "formharness.h"
#include "forms/formdevices.h"
#include "forms/formflightmode.h"
#include "forms/formfunctioncurve.h"
#include "forms/formgyro2.h"
#include "forms/formreceiveroutput.h"
#include "forms/formtrainer.h"
#include "forms/formwizard.h"
#include "forms/menutables.h"
#include "gui/formyesno.h"
#include "gui/link.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "telemetry/devicestruct.h"
#include "telemetry/formdeviceedit.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <string>
#include <vector>

namespace test_formwizard {

using formharness::Harness;

namespace {

// A helicopter with throttle and pitch functions (common curves) and two flight modes.
struct Fixture {
    // As a member, the harness is built before the constructor body fills config.model, and it is
    // still alive while the destructor body clears the device list.
    Harness h;

    Fixture()
    {
        Model& m = config.model;
        m.modelType = MODEL_HELI;
        m.heli = 0;
        m.swashType = 0;
        m.gyroFlags |= GYRO_GOVERNOR;
        // Throttle ends up at functions.data[0] and pitch at data[1]. The curve test reads and
        // recodes them by these positions, so another function here could shift them.
        for (int16_t code : {FUNC_THROTTLE, FUNC_COLLECTIVE}) {
            ModelFunction f;
            f.code = code;
            m.addFunction(f);
        }
        // Two modes leave the idle question open: the cases below show it asked at two modes and
        // not at three.
        m.flightModeCount = 2;
        // The copy brings mode 0's id along, so the id has to be set after it. The delay and the
        // label come later still and belong to mode 0 alone; the delay of 7 gives the check for
        // modes added without a delay something to catch.
        m.flightModes[1] = m.flightModes[0];
        m.flightModes[1].id = 1;
        m.flightModes[0].delay = 7;
        m.flightModes[0].label.assign("Normal");
        // The row memory outlives a form. Without this a wizard could open on the row an earlier
        // case left, and key strings that count rows from the first would hit the wrong one.
        TResetMenu();
        // A global counter: zeroed here so that a test's check for 0 covers its own run only.
        modelAccessErrors = 0;
    }
    // Devices and row memory are global, so they are emptied again for whatever test follows.
    ~Fixture()
    {
        deviceSettings.devices.clear();
        TResetMenu();
    }
};

// The rows' texts, each with the arrow its ">>" became.
std::vector<std::string> rowTexts(Form& form)
{
    std::vector<std::string> texts;
    for (unsigned i = 0; i < form.children.count; i++) {
        // The cast is unchecked: this works only as long as the form's children are all LinkSmall
        // rows.
        auto* link = static_cast<LinkSmall*>(form.getComponent(int(i)));
        // The link holds the arrow as a flag and not in its text, while the blank before it stays
        // in the text. Putting ">>" back gives the same form as row(), for example "Text >>".
        texts.push_back(std::string(link->text.text) + ((link->flags & LinkSmall::FLAG_ARROW) ? ">>" : ""));
    }
    return texts;
}

// Builds the expected text of a row from the active language; the two curve rows are set in with "
// - " in front.
std::string row(LocaleMessages message, bool curve = false)
{
    return std::string(curve ? " - " : "") + Locale::get(message)->text + " >>";
}

// What a question shows: question, first and second line.
struct Question {
    std::string question, line1, line2;
    bool operator==(const Question& o) const
    {
        return question == o.question && line1 == o.line1 && line2 == o.line2;
    }
};

// A question may lack a line; the null pointer then compares as an empty text.
std::string textOf(const String* s)
{
    return s ? s->text : "";
}

// Notes every question the wizard puts and the screens it opens (by class), as they show, and
// the device each opened page editor serves.
struct Watch {
    std::vector<Question> questions;
    std::vector<std::string> screens;
    std::vector<uint32_t> editedDevices;
    uint32_t serial = 0;
    // The hook keeps a pointer to this Watch, so the Watch must not be moved or destroyed while
    // the harness runs. It also takes the place of a hook set earlier.
    void attach(Harness& h)
    {
        h.onPause = [this] {
            Form* top = Harness::top();
            // The hook runs at many pauses while one form stays on top. The serial tells a new top
            // form from the one already noted, so a question that shows for several pauses counts
            // once.
            if (!top || Harness::topSerial() == serial)
                return;
            serial = Harness::topSerial();
            // The order of the tests sorts the forms: questions go to their own list, and the
            // wizard, which comes to the top again after each closed screen, is left out of the
            // screens.
            if (auto* q = dynamic_cast<FormYesNo*>(top))
                questions.push_back({textOf(q->question), textOf(q->line1), textOf(q->line2)});
            else if (!dynamic_cast<FormWizard*>(top))
                screens.push_back(typeid(*top).name());
            // A page editor has already been noted as a screen above; this adds which device it
            // serves, so both lists get an entry.
            if (auto* editor = dynamic_cast<FormDeviceEdit*>(top))
                editedDevices.push_back(editor->deviceId);
        };
    }
};

template<class T> std::string screen()
{
    // The name's spelling depends on the compiler, but attach() takes it from typeid as well, so
    // the two compare equal for the same class.
    return typeid(T).name();
}

}  // namespace

TEST(HeliWizard, RowsFollowTheModel)
{
    struct Case {
        const char* name;
        int32_t type;
        int32_t swash;
        uint8_t heli;
        bool governor;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> common
        = {row(MSG_FLIGHT_MODES), row(MSG_FUNCTION_CURVES), row(MSG_THROTTLE_CURVE, true),
           row(MSG_PITCH_CURVE, true), row(MSG_GYRO_SETTINGS)};
    // Takes the rows that come first by value and appends to that copy: the common five, then the
    // governor row if there is one. An empty start with a governor gives six rows.
    auto with = [&common](std::vector<std::string> before, bool governor) {
        before.insert(before.end(), common.begin(), common.end());
        if (governor)
            before.push_back(row(MSG_GOVERNOR_SETTINGS));
        return before;
    };
    // Swash types 0 and 1 show the mix row and type 2 does not. With heli set to 1 the Spirit row
    // stands in its place, although swash type 0 alone would give the mix row.
    const Case cases[] = {
        {"usual helicopter", MODEL_HELI, 1, 0, true, with({row(MSG_SWASH_MIX)}, true)},
        {"Spirit unit", MODEL_HELI, 0, 1, true, with({row(MSG_FLYBARLESS_SPIRIT)}, true)},
        {"mechanical swash", MODEL_HELI, 2, 0, true, with({}, true)},
        {"no governor", MODEL_HELI, 0, 0, false, with({row(MSG_SWASH_MIX)}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        config.model.swashType = c.swash;
        config.model.heli = c.heli;
        // The complement is computed as an int, so it is cut back to the eight bits of the flags.
        if (!c.governor)
            config.model.gyroFlags &= uint8_t(~GYRO_GOVERNOR);
        auto* form = new FormWizard();
        QImage shown;
        // The picture has to be taken in the probe, while the wizard is showing. The rows are read
        // from the form afterwards, so it must outlive this call.
        playAndProbe(f.h, form, "", [&] { shown = f.h.frame(); });
        EXPECT_EQ(rowTexts(*form), c.rows);
        EXPECT_TRUE(screentext::showsTitle(shown, MSG_HELI_TUNING));
    }
}

TEST(HeliWizard, AnythingButAHelicopterClosesAtOnce)
{
    Fixture f;
    config.model.modelType = MODEL_AERO;
    uint32_t open = 0;
    // Each pause overwrites the value, so what remains is the state at the last one; serial 0
    // means that no form is open.
    f.h.onPause = [&] { open = Harness::topSerial(); };
    f.h.run(new FormWizard(), 20);
    EXPECT_EQ(open, 0u);
}

TEST(HeliWizard, TheIdleFlightModeQuestionIsAskedOncePerOpening)
{
    const Question asked
        = {Locale::get(MSG_CREATE_FLIGHT_MODES)->text, "Idle 1, Idle 2, Idle 3",
           std::string(Locale::get(MSG_AUTOROTATION)->text) + ", " + Locale::get(MSG_DEFAULT_CHOICE)->text};
    struct Case {
        const char* name;
        int modes;
        // U moves one row on, E opens the row, 5 answers Yes, 1 answers No and X closes a screen.
        // In "U E 5 X E X" the second E goes straight to the flight modes, because the question
        // was already put in this opening.
        const char* keys;  // the Flight Modes row (the second), twice; answers in between
        int questions;
        int modesAfter;
    };
    const Case cases[] = {
        {"Yes adds three", 2, "U E 5 X E X", 1, 5},
        {"No adds none and is not asked again", 2, "U E 1 X E X", 1, 2},
        {"three modes: never asked", 3, "U E X E X", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        config.model.flightModeCount = uint8_t(c.modes);
        // Fills the modes beyond the fixture's two; with c.modes at 2 the loop does nothing.
        for (int i = 2; i < c.modes; i++)
            config.model.flightModes[i] = config.model.flightModes[0];
        Watch w;
        w.attach(f.h);
        // The 200 added to the schedule lets the wizard run on past the last key, so that its
        // effect can still be seen.
        f.h.run(new FormWizard(), ticksFor(schedule(f.h, c.keys) + 200));
        ASSERT_EQ(w.questions.size(), size_t(c.questions));
        if (c.questions) {
            EXPECT_TRUE(w.questions[0] == asked);
        }
        // The answer does not decide whether the screen opens: with Yes, with No and without a
        // question, both presses of E lead to the flight modes.
        EXPECT_EQ(w.screens, std::vector<std::string>(2, screen<FormFlightMode>()));
        EXPECT_EQ(config.model.flightModeCount, c.modesAfter);
        EXPECT_EQ(modelAccessErrors, 0);
    }
    // The added modes: "Idle 3", "Idle 2", "Idle 1", copies of flight mode 0 without delay or switch.
    Fixture f;
    // Gives mode 0 a switch on top of the fixture's delay of 7, so a plain copy of it would fail
    // the two checks below.
    config.model.flightModes[0].sw.setSwitchFunc(3, 4, 4000);
    f.h.run(new FormWizard(), ticksFor(schedule(f.h, "U E 5 X X") + 200));
    // Stops here if the modes were not added, before the loop reads indexes 2 to 4.
    ASSERT_EQ(config.model.flightModeCount, 5);
    const char* names[] = {"Idle 3", "Idle 2", "Idle 1"};
    for (int i = 0; i < 3; i++) {
        // The new modes follow the fixture's two, and the highest number comes first: index 2 is
        // "Idle 3" and index 4 is "Idle 1".
        const FlightMode& m = config.model.flightModes[2 + i];
        EXPECT_STREQ(m.label.text, names[i]);
        EXPECT_EQ(m.delay, 0);
        EXPECT_FALSE(m.sw.isAssigned());
        EXPECT_EQ(m.id, 2 + i);
        EXPECT_EQ(m.functionSpecs.count, config.model.flightModes[0].functionSpecs.count);
    }
}

TEST(HeliWizard, IdleModeNamesFitTheCapacity)
{
    // Two modes are taken as given and the rest is room for idle modes, up to three: a capacity of
    // 4 gives two names, and 10 gives the same three as 5. When there is less room the lower
    // numbers stay.
    const std::pair<int, const char*> cases[] = {{2, ""},
                                                 {3, "Idle 1"},
                                                 {4, "Idle 1, Idle 2"},
                                                 {5, "Idle 1, Idle 2, Idle 3"},
                                                 {10, "Idle 1, Idle 2, Idle 3"}};
    for (const auto& c : cases)
        EXPECT_STREQ(FormWizard::idleModeNames(c.first).text, c.second) << c.first;
}

TEST(HeliWizard, EachCurveAsksOnceAndYesMakesItSeparate)
{
    struct Case {
        const char* name;
        // In "UUU E 1 X E X U E 1 X" three moves reach the throttle, whose second opening brings
        // no question; one more move reaches the pitch, which still asks. So three openings give
        // two questions, one for each curve.
        const char* keys;                   // rows 3 (throttle) and 4 (pitch)
        std::vector<LocaleMessages> asked;  // the first line of each question
        bool throttleCommon, pitchCommon;
    };
    const Case cases[] = {
        {"No, then the throttle again and the pitch",
         "UUU E 1 X E X U E 1 X",
         {MSG_THROTTLE_CURVE, MSG_PITCH_CURVE},
         true,
         true},
        {"Yes clears the throttle's common curve", "UUU E 5 X E X", {MSG_THROTTLE_CURVE}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Watch w;
        w.attach(f.h);
        f.h.run(new FormWizard(), ticksFor(schedule(f.h, c.keys) + 200));
        ASSERT_EQ(w.questions.size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); i++) {
            EXPECT_EQ(w.questions[i].question, Locale::get(MSG_SET_FM_INDEPENDENT)->text);
            EXPECT_EQ(w.questions[i].line1, Locale::get(c.asked[i])->text);
            EXPECT_EQ(w.questions[i].line2, Locale::get(MSG_SEPARATE)->text);
        }
        for (const std::string& s : w.screens)
            EXPECT_EQ(s, screen<FormFunctionCurve>());
        // A set FUNCTION_G_CURVE means one curve common to the flight modes. Yes on the throttle
        // clears it there and must leave the pitch's flag alone.
        EXPECT_EQ((config.model.functions.data[0].flags & FUNCTION_G_CURVE) != 0, c.throttleCommon);
        EXPECT_EQ((config.model.functions.data[1].flags & FUNCTION_G_CURVE) != 0, c.pitchCommon);
        EXPECT_EQ(modelAccessErrors, 0);
    }
    // Without a throttle function the row does nothing.
    Fixture f;
    // Recoding the only throttle keeps the list's length but leaves nothing for the row to find; E
    // must then neither ask nor open a screen.
    config.model.functions.data[0].code = FUNC_AILERON;
    Watch w;
    w.attach(f.h);
    f.h.run(new FormWizard(), ticksFor(schedule(f.h, "UUU E X") + 200));
    EXPECT_TRUE(w.questions.empty());
    EXPECT_TRUE(w.screens.empty());
}

TEST(HeliWizard, TheSpiritRowOpensTheLastSpiritDevicesPagesOrTheExplorer)
{
    struct Case {
        const char* name;
        // Names count whatever their case and may go on after "spirit", so "spiritPro" is found
        // and "other" is not.
        std::vector<std::pair<uint32_t, const char*>> devices;
        const char* described;  // the description file written under Devices, without ".jsn"
        bool empty;             // that file has size 0
        // Only the last matching device is considered. If it has no description the explorer
        // opens, even when an earlier match has one, as with devices 11 and 13.
        uint32_t opened;        // the device whose pages open, 0 for the Device Explorer
    };
    // The hostile names have a description where their path would lead, so only the name check
    // keeps the editor shut. Dots without a separator stay inside the folder and are a plain name.
    const Case cases[] = {
        {"no device", {}, nullptr, false, 0},
        {"the later of two", {{11, "SPIRIT"}, {12, "other"}, {13, "spiritPro"}}, "spiritPro", false, 13},
        {"the later one without a description", {{11, "SPIRIT"}, {13, "spiritPro"}}, "SPIRIT", false, 0},
        {"no description", {{11, "Spirit"}}, nullptr, false, 0},
        {"an empty description", {{11, "Spirit"}}, "Spirit", true, 0},
        {"a name with a slash", {{11, "SPIRIT/../x"}}, "x", false, 0},
        {"a name with a backslash", {{11, "SPIRIT\\..\\x"}}, "x", false, 0},
        {"a name of dots", {{11, "SPIRIT.."}}, "SPIRIT..", false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        config.model.heli = 1;
        for (const auto& d : c.devices) {
            Device device;
            device.id = d.first;
            device.state = DEVICE_ACTIVE;
            // The copy is limited to the size of the name field, and strncpy fills the space left
            // over with zeros.
            std::strncpy(device.name, d.second, sizeof device.name);
            deviceSettings.devices.append(device);
        }
        const QString folder = QString::fromStdString(f.h.folder().path());
        QDir(folder).mkpath("Devices/SPIRIT");  // so that "SPIRIT/../x" would lead somewhere
        if (c.described) {
            // The file object ends with this block, before the wizard runs, so its contents are
            // written out by the time the wizard looks for the description.
            QFile file(folder + "/Devices/" + c.described + ".jsn");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Opening for writing already creates the file; leaving out the write gives a
            // description that exists but has size 0.
            if (!c.empty)
                file.write("{}");
        }
        Watch w;
        w.attach(f.h);
        // With heli at 1 the Spirit row is the first one, so E needs no move before it. The first
        // X closes the opened screen and the second the wizard.
        f.h.run(new FormWizard(), ticksFor(schedule(f.h, "E X X") + 200));
        ASSERT_FALSE(w.screens.empty());
        if (c.opened) {
            EXPECT_EQ(w.screens[0], screen<FormDeviceEdit>());
            // Comparing the whole list also shows that no second editor was opened.
            EXPECT_EQ(w.editedDevices, std::vector<uint32_t>{c.opened});
        } else {
            EXPECT_EQ(w.screens[0], screen<FormDevices>());
            EXPECT_TRUE(w.editedDevices.empty());
        }
    }
}

TEST(HeliWizard, TheRowMemoryIsSetOnEveryMoveAndNoneBecomesTheFirstRow)
{
    Fixture f;
    auto* form = new FormWizard();
    // Checked before any key: after the reset, building the form is enough to give the first row,
    // 0.
    EXPECT_EQ(TGetMenu(1), 0);
    // No row has the index -1, so a probe that did not run cannot pass for a remembered row.
    int remembered = -1;
    // The probe reads the memory while the wizard is still open, so the value comes from the moves
    // and not from closing. Four moves from row 0 give row 4.
    playAndProbe(f.h, form, "UUUU", [&] { remembered = TGetMenu(1); });
    EXPECT_EQ(remembered, 4);
    // Reopened: the remembered row has the focus.
    auto* again = new FormWizard();
    // The constructor itself sets the focus, so this form need not run. It was not handed to the
    // harness, which is why the test deletes it.
    EXPECT_EQ(again->focusedIndex, 4);
    delete again;
}

TEST(HeliWizard, SoftKeysOpenTheirScreensAndMenuIsConsumed)
{
    struct Case {
        uint32_t key;
        std::string opened;  // empty: none
        bool closes;
    };
    // KEY_MENU opens nothing and leaves the wizard open, unlike the three keys after it, which
    // close it.
    const Case cases[] = {{KEY_2, screen<FormReceiverOutput>(), false},
                          {KEY_3, screen<FormTrainer>(), false},
                          {KEY_MENU, "", false},
                          {KEY_1, "", true},
                          {KEY_5, "", true},
                          {KEY_ESC, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Fixture f;
        Watch w;
        w.attach(f.h);
        // The key under test goes down at 100, the state is read at 500, and KEY_ESC follows at
        // 600 to close what is still open. The reading must stay between the two presses.
        f.h.press(c.key, 100, 40);
        f.h.press(KEY_ESC, 600, 40);
        uint32_t openAt500 = 0;
        // Keeps the Watch's hook, because the next assignment replaces it; the new hook calls it
        // first so that screens are still noted.
        auto watch = f.h.onPause;
        f.h.onPause = [&] {
            watch();
            // A pause must fall exactly on 500. If the times are changed and none does, openAt500
            // stays 0 and reads as "closed".
            if (f.h.now() == 500)
                openAt500 = Harness::topSerial();
        };
        f.h.run(new FormWizard(), 60);
        EXPECT_EQ(w.screens.empty() ? "" : w.screens[0], c.opened);
        // A screen opened over the wizard counts as open too, so KEY_2 and KEY_3 expect a serial
        // other than 0.
        EXPECT_EQ(openAt500 == 0, c.closes);
        EXPECT_EQ(formharness::helpPageAsked(), 0);
    }
}

}  // namespace test_formwizard
