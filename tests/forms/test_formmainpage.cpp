// The main screen's keys, soft keys, timer steps, Menu sequence and quick-settings menu, through
// the form manager on virtual time with models built here.

#include "mainpagetest.h"

#include "forms/formselectmodel.h"
#include "forms/formtrainer.h"
#include "forms/formtrim.h"
#include "forms/formwizard.h"
#include "forms/menutables.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/standinlog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

namespace test_formmainpage {

using namespace mainpagetest;
using formharness::Harness;

namespace {

constexpr int SA = 8;  // a three-position switch of the control set
constexpr int SB = 9;

// Opens the main screen, plays the keys and stops after the given ticks; the page stays open
// (the fixture closes it).
FormMainPage* runPage(Fixture& f, int ticks)
{
    auto* page = new FormMainPage();
    f.h.run(page, ticks);
    return page;
}

// The model list is a real screen and leaves no entry in the call log as the placeholders do:
// called after every pause, this writes one when a new one shows.
void noteSelectModel(uint32_t& seen)
{
    auto* form = dynamic_cast<FormSelectModel*>(Harness::top());
    if (form && form->openSerial != seen) {
        seen = form->openSerial;
        StandInLog::record("FormSelectModel", form->fromMenu ? 1 : 0);
    }
}

// Notes the helicopter wizard as it opens, as a stand-in would record it.
void noteWizard(uint32_t& seen)
{
    auto* form = dynamic_cast<FormWizard*>(Harness::top());
    if (form && form->openSerial != seen) {
        seen = form->openSerial;
        StandInLog::record("FormWizard", 0);
    }
}

// Notes the trainer screen as it opens, as a stand-in would record it.
void noteTrainer(uint32_t& seen)
{
    auto* form = dynamic_cast<FormTrainer*>(Harness::top());
    if (form && form->openSerial != seen) {
        seen = form->openSerial;
        StandInLog::record("FormTrainer", 0);
    }
}

// The forms the stand-ins recorded, in order.
std::vector<std::string> formsOpened(Harness& h)
{
    std::vector<std::string> forms;
    for (const std::string& call : h.calls(true))
        if (call.rfind("Form", 0) == 0)
            forms.push_back(call);
    return forms;
}

// Notes each trim pop-up as it opens ("FormTrim"), through the harness's pause hook.
struct TrimPopUpWatch {
    uint32_t serial = 0;
    int opened = 0;
    void attach(Harness& h)
    {
        h.onPause = [this] {
            if (dynamic_cast<FormTrim*>(Harness::top()) && Harness::topSerial() != serial) {
                serial = Harness::topSerial();
                ++opened;
            }
        };
    }
};

void useSwitch(int index, int16_t position)
{
    config.control.items[index].type = CONTROL_SWITCH3;
    setHostPosition(index, position);
}

struct SoftKeys {
    int32_t kinds[5];
    const void* pointers[5];
};

SoftKeys softKeys(const FormMainPage& page)
{
    SoftKeys k{};
    for (int i = 0; i < 5; ++i) {
        k.kinds[i] = page.softButtons[i].type;
        k.pointers[i] = page.softButtons[i].pointer;
    }
    return k;
}

}  // namespace

TEST(MainScreenKeys, SoftKeysFollowPagesTimersAndTheFlightReset)
{
    Fixture f;
    f.add({SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE});
    // F3 to page 2; F5 (flight reset, then released: the graph key); F4 starts the timers.
    const uint32_t end = schedule(f.h, "3 5 4", 100);
    std::vector<SoftKeys> seen;
    FormMainPage* page = nullptr;
    f.h.onPause = [&] {
        if (page)
            seen.push_back(softKeys(*page));
    };
    page = new FormMainPage();
    f.h.run(page, ticksFor(end));
    ASSERT_GE(seen.size(), 4u);

    const SoftKeys& first = seen[0];  // page 1 of 2, timers stopped
    EXPECT_EQ(first.kinds[0], SOFTKEY_ICON_ALT);
    EXPECT_EQ(first.pointers[0], &Images::Options);
    EXPECT_EQ(first.kinds[1], SOFTKEY_IMAGE);
    EXPECT_EQ(first.kinds[2], SOFTKEY_ICON_ALT);
    EXPECT_EQ(first.kinds[3], SOFTKEY_TEXT_ALT);
    EXPECT_EQ(first.pointers[3], Locale::get(225));  // "Start"
    EXPECT_EQ(first.pointers[4], Locale::get(MSG_CLEAR));

    const SoftKeys& last = softKeys(*page);  // page 2 of 2, timers running
    EXPECT_EQ(page->currentPage, 1);
    EXPECT_EQ(last.kinds[1], SOFTKEY_ICON_ALT);
    EXPECT_EQ(last.kinds[2], SOFTKEY_IMAGE);
    EXPECT_EQ(last.pointers[3], Locale::get(226));  // "Stop"
    EXPECT_EQ(last.pointers[4], Locale::get(MSG_CLEAR));
    EXPECT_EQ(timerButtonState, 1);
    bool graphSeen = false;
    for (const SoftKeys& k : seen)
        graphSeen |= k.pointers[4] == &Images::Graph && k.kinds[4] == SOFTKEY_ICON_ALT;
    EXPECT_TRUE(graphSeen);
}

TEST(MainScreenKeys, HeldF5ClearsTwiceThenWaitsAndItsReleaseArmsTheAnalyzer)
{
    Fixture f;
    f.h.press(KEY_5, 100, 1500);   // first event, then the first repeat after 800 ms, then ignored
    f.h.press(KEY_5, 1800, 40);    // the analyzer
    f.h.press(KEY_ESC, 2000, 40);  // closes it
    f.h.press(KEY_4, 2200, 40);    // timers start: back to "Clr"
    f.h.press(KEY_5, 2400, 40);    // a plain reset again
    // Every reset re-arms the pre-flight alarm: its met mark goes and the next pause notes it.
    AlarmSound met;
    met.sensorId = 0xFEDCBA;
    met.state = ALARM_ACTIVE | ALARM_PREFLIGHT | ALARM_PREFLIGHT_MET;
    ASSERT_EQ(config.model.addAlarmSound(met), 0);
    AlarmSound* alarm = config.model.getAlarm(int(config.model.alarms.count) - 1);
    std::vector<std::string> clears;
    int analyzerOpen = 0;
    bool analyzerShown = false;
    f.h.onPause = [&] {
        analyzerOpen = std::max<int>(analyzerOpen, formVec.count);
        analyzerShown |= formVec.count == 2 && Harness::top()->title == Locale::get(MSG_DATA_ANALYZER);
        if (!(alarm->state & ALARM_PREFLIGHT_MET)) {
            clears.push_back("reset");
            alarm->state |= ALARM_PREFLIGHT_MET;
        }
    };
    FormMainPage* page = runPage(f, 150);
    if (analyzerShown)
        clears.push_back("FormDataAnalyzer");
    EXPECT_EQ(clears, (std::vector<std::string>{"reset", "reset", "reset", "FormDataAnalyzer"}));
    EXPECT_EQ(analyzerOpen, 2);
    EXPECT_EQ(page->softButtons[4].pointer, Locale::get(MSG_CLEAR));
    EXPECT_EQ(std::string(Form::statusMessage.text), "Cleared");
}

TEST(MainScreenKeys, EveryKeyAsItActs)
{
    struct Case {
        const char* name;
        std::vector<Item> items;
        const char* keys;
        int page;           // shown page afterwards
        int timers;         // timerButtonState afterwards
        const char* forms;  // forms opened, joined by blanks
    };
    const Case cases[] = {
        {"F3 and F2 page within the pages",
         {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE},
         "3 3 3 2",
         0,
         0,
         ""},
        {"F2 and F3 stay on a single page", {}, "2 3", 0, 0, ""},
        {"F4 starts and stops the timers", {}, "4 4 4", 0, 1, ""},
        {"Enter opens the trim pop-up", {}, "E X", 0, 0, "FormTrim"},
        {"a trim key opens it without a trims tile", {SINGLE}, "T X", 0, 0, "FormTrim"},
        {"a trims tile on the page takes the trim keys", {TRIMS}, "T", 0, 0, ""},
        {"Up and Down step no lap without a lap timer", {}, "U D", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const Item& i : c.items)
            f.add({i});
        uint32_t t = 100;
        for (const char* p = c.keys; *p; ++p) {
            if (*p == 'T') {
                f.h.press(KEY_TRIM1_UP, t, 40);
                t += 80;
            } else if (*p != ' ') {
                const char key[2] = {*p, 0};
                t = schedule(f.h, key, t);
            }
        }
        TrimPopUpWatch trims;
        trims.attach(f.h);
        FormMainPage* page = runPage(f, ticksFor(t));
        EXPECT_EQ(page->currentPage, c.page);
        EXPECT_EQ(timerButtonState, c.timers);
        std::string forms;
        for (const std::string& s : formsOpened(f.h))
            forms += (forms.empty() ? "" : " ") + s;
        for (int i = 0; i < trims.opened; ++i)
            forms += (forms.empty() ? "" : " ") + std::string("FormTrim");
        EXPECT_EQ(forms, c.forms);
        EXPECT_EQ(page->lapIndex, -1);
    }
}

TEST(MainScreenKeys, TerminalBoxTakesTheSoftKeysUntilEsc)
{
    Fixture f;
    f.add({BOX});
    std::vector<uint8_t> vd;
    f.h.press(KEY_ESC, 100, 40);  // key mode on
    f.h.press(KEY_1, 200, 100);   // its left key
    f.h.press(KEY_4, 400, 100);   // its up key
    f.h.press(KEY_3, 600, 40);    // no page move
    f.h.press(KEY_ESC, 800, 40);  // key mode off
    f.h.onPause = [&] {
        if (f.h.now() == 160 || f.h.now() == 260 || f.h.now() == 460 || f.h.now() == 900)
            vd.push_back(VDButtons.load());
    };
    FormMainPage* page = runPage(f, 60);
    ASSERT_EQ(vd.size(), 4u);
    EXPECT_EQ(vd[0], 0xF1);  // key mode, all keys released
    EXPECT_EQ(vd[1], 0x71);  // F1 pulls bit 7 low
    EXPECT_EQ(vd[2], 0xD1);  // F4 pulls bit 5 low
    EXPECT_EQ(vd[3], 0xF0);  // key mode off
    EXPECT_EQ(page->terminalKeyMode, 0);
    EXPECT_EQ(page->currentPage, 0);
}

TEST(MainScreenKeys, TerminalKeysShowAsAccentKeysOnTheBoxPage)
{
    Fixture f;
    f.add({BOX});
    FormMainPage page;
    page.switchButtons();
    page.checkButtons();
    EXPECT_EQ(page.terminalKeyMode, 1);
    EXPECT_EQ(page.softButtons[0].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(page.softButtons[0].pointer, &Images::ButtonLeft);
    EXPECT_EQ(page.softButtons[3].pointer, &Images::ButtonUp);
    EXPECT_EQ(page.softButtons[4].pointer, Locale::get(MSG_OK));
    // A double box on a two-module model addresses the second module.
    config.model.flightModes[0].displayedItems.data[0].flags |= DISPLAYED_DBL_SIZE;
    config.model.modelFlags |= MODEL_HF_DOUBLE;
    page.checkButtons();
    EXPECT_EQ(page.terminalModule, 2);
}

TEST(MainScreenMenu, MenuOpensTheMainMenuThenWhatTheModelAsks)
{
    struct Case {
        const char* name;
        uint8_t creation;
        int32_t modelType;
        uint32_t receiver;
        const char* keys;  // after Menu: closes the main menu (Esc) and answers what follows
        std::vector<std::string> forms;
    };
    const Case cases[] = {
        {"nothing asked", 0, MODEL_AERO, 1, "X", {}},
        {"a new helicopter gets the wizard",
         CREATION_WIZARD_CREATED | CREATION_SELECT_MODEL_REQUEST,
         MODEL_HELI,
         0,
         "X 5",
         {"FormWizard(0)"}},
        {"a new model without receiver: Yes pairs",
         CREATION_WIZARD_CREATED,
         MODEL_AERO,
         0,
         "X 5 5",
         {"FormTrainer(0)"}},
        {"a new model without receiver: No", CREATION_WIZARD_CREATED, MODEL_AERO, 0, "X 1", {}},
        {"a new model with a receiver", CREATION_WIZARD_CREATED, MODEL_AERO, 7, "X", {}},
        {"a select-model request", CREATION_SELECT_MODEL_REQUEST, MODEL_AERO, 0, "X", {"FormSelectModel(1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        config.model.modelType = c.modelType;
        config.model.receiverId1 = c.receiver;
        const uint32_t menuAt = 200;
        f.h.press(KEY_MENU, menuAt, 40);
        uint32_t end = schedule(f.h, c.keys, 400);
        if (c.creation == CREATION_SELECT_MODEL_REQUEST) {
            f.h.press(KEY_ESC, end + 400, 40);  // once the list is built
            end += 500;
        }
        bool requestsLeft = true;
        uint32_t selectSeen = 0;
        uint32_t trainerSeen = 0;
        uint32_t wizardSeen = 0;
        // The requests are set once the page runs, as a model switch in the menu leaves them.
        f.h.onPause = [&] {
            noteSelectModel(selectSeen);
            noteTrainer(trainerSeen);
            noteWizard(wizardSeen);
            if (f.h.now() == menuAt + 100)
                config.model.creationFlags |= c.creation;
            if (f.h.now() == end)
                requestsLeft
                    = config.model.creationFlags & (CREATION_WIZARD_CREATED | CREATION_SELECT_MODEL_REQUEST);
        };
        runPage(f, ticksFor(end));
        EXPECT_EQ(formsOpened(f.h), c.forms);
        EXPECT_FALSE(requestsLeft);
        EXPECT_EQ(formVec.count, 1);
    }
}

TEST(MainScreenMenu, EscForgetsTheRememberedMenuRows)
{
    Fixture f;
    TSetMenu(0, 3);
    TSetMenu(1, 2);
    f.h.press(KEY_ESC, 100, 40);
    runPage(f, 10);
    EXPECT_EQ(TGetMenu(0), MENU_NONE);
    EXPECT_EQ(TGetMenu(1), MENU_NONE);
}

TEST(MainScreenMenu, AReloadedModelResetsTheMainScreen)
{
    Fixture f;
    f.add({SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE});
    schedule(f.h, "3", 100);
    f.h.press(KEY_MENU, 400, 40);
    f.h.press(KEY_5, 600, 40);
    f.h.onPause = [&] {
        if (f.h.now() == 500)
            config.model.logFlags |= LOG_JUST_LOADED;
    };
    FormMainPage* page = runPage(f, 50);
    EXPECT_EQ(page->currentPage, 0);
    EXPECT_FALSE(config.model.logFlags & LOG_JUST_LOADED);
}

TEST(MainScreenTimer, PageSwitchLatchWithTwoAndThreePages)
{
    struct Case {
        const char* name;
        int items;
        const char* script;  // per step: n next switch on, p previous on, b both, - none, 2 next on and F2
        std::vector<int> pages;
    };
    const Case cases[] = {
        // Three pages: one move per switching, re-armed when both are off.
        {"three pages", 13, "n n - n b - p", {1, 1, 1, 2, 2, 2, 1}},
        // Two pages: each switch selects its page whenever it is on; F2 while the next-page
        // switch is held is undone at the next tick.
        {"two pages", 7, "n n 2 n - p p", {1, 1, 1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int i = 0; i < c.items; ++i)
            f.add({SINGLE});
        config.model.menuRightSwitch = controlSwitch(SA, 4000);
        config.model.menuLeftSwitch = controlSwitch(SB, 4000);
        useSwitch(SA, -4000);
        useSwitch(SB, -4000);
        // One step every 100 ms from 200 ms on; the page is read 80 ms into each step.
        std::string steps;
        for (const char* p = c.script; *p; ++p)
            if (*p != ' ')
                steps += *p;
        constexpr uint32_t START = 200;
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i] == '2')
                f.h.press(KEY_2, START + 100 * uint32_t(i), 40);
        std::vector<int> pages;
        FormMainPage* page = nullptr;
        f.h.onPause = [&] {
            const uint32_t now = f.h.now();
            if (now < START || !page)
                return;
            const size_t i = (now - START) / 100;
            if (i >= steps.size())
                return;
            if ((now - START) % 100 == 0) {
                const char s = steps[i];
                setHostPosition(SA, s == 'n' || s == 'b' || s == '2' ? 4000 : -4000);
                setHostPosition(SB, s == 'p' || s == 'b' ? 4000 : -4000);
            } else if ((now - START) % 100 == 80) {
                pages.push_back(page->currentPage);
            }
        };
        page = new FormMainPage();
        f.h.run(page, int(START / 20) + 5 * int(steps.size()) + 5);
        EXPECT_EQ(pages, c.pages);
        config.control.items[SA].type = CONTROL_NONE;
        config.control.items[SB].type = CONTROL_NONE;
    }
}

TEST(MainScreenTimer, AutotrimSwitchReopensThePopUpAboutASecondAfterItCloses)
{
    Fixture f;
    config.model.autotrimSwitch = controlSwitch(SA, 4000);
    useSwitch(SA, 4000);
    std::vector<uint32_t> opened;
    uint16_t before = 1;
    f.h.onPause = [&] {
        if (formVec.count == 2 && before == 1)
            opened.push_back(f.h.now());
        before = formVec.count;
        if (f.h.now() == 2100)
            setHostPosition(SA, -4000);  // switched off: no more pop-ups
    };
    f.h.press(KEY_ESC, 400, 40);   // closes the first pop-up
    f.h.press(KEY_ESC, 2000, 40);  // and the second
    runPage(f, 200);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_LE(opened[0], 60u);
    // 49 ticks of countdown after the close, then the next tick opens it again.
    EXPECT_GE(opened[1], 440u + 49 * 20);
    EXPECT_LE(opened[1], 440u + 52 * 20);
    config.control.items[SA].type = CONTROL_NONE;
}

TEST(MainScreenTimer, PreflightAlarmOpensAfterASecondOfLinkAndEveryFourSeconds)
{
    for (bool link : {false, true}) {
        SCOPED_TRACE(link);
        Fixture f;
        // A pre-flight alarm on a sensor that never reports a value stays unmet; its record
        // (with no value) puts it on the list.
        AlarmSound unmet;
        unmet.sensorId = 0xFEDCBA;
        unmet.sensorParam = 1;
        unmet.state = ALARM_ACTIVE | ALARM_PREFLIGHT;
        ASSERT_EQ(config.model.addAlarmSound(unmet), 0);
        ASSERT_EQ(config.model.telemDetect.append(Telemetry(0xFEDCBA, 1)), 0);
        std::vector<uint32_t> opened;
        uint16_t before = 1;
        f.h.onPause = [&] {
            if (link) {
                config.model.runState = 4;
                packetTimeout1.store(0);
            }
            if (formVec.count == 2 && before == 1)
                opened.push_back(f.h.now());
            before = formVec.count;
        };
        f.h.press(KEY_5, 1500, 40);  // Ok closes the alarm list
        runPage(f, 400);             // 8 s
        if (!link) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_GE(opened[0], 1000u);
        EXPECT_LE(opened[0], 1060u);
        EXPECT_GE(opened[1], 1540u + 199 * 20);
        EXPECT_LE(opened[1], 1540u + 202 * 20);
    }
}

TEST(MainScreenTimer, ModelRequestsOpenTheirForms)
{
    struct Case {
        const char* name;
        uint8_t creation;
        int16_t transmitterDifferent;
        std::vector<std::string> forms;  // the stand-ins that opened
        bool controlsAssignment;         // the controls assignment form opened
    };
    const Case cases[] = {
        {"select-model request", CREATION_SELECT_MODEL_REQUEST, 0, {"FormSelectModel(1)"}, false},
        {"file from another transmitter", 0, 3, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        config.model.creationFlags |= c.creation;
        config.model.transmitterDifferent = c.transmitterDifferent;
        bool assignment = false;
        uint32_t selectSeen = 0;
        f.h.onPause = [&] {
            noteSelectModel(selectSeen);
            const Form* top = Harness::top();
            assignment = assignment || (top && top->title == Locale::get(MSG_CONTROLS_ASSIGNMENT));
        };
        // Esc leaves the model selection; F5 confirms the controls assignment (nothing changed,
        // nothing asked).
        f.h.press(c.creation ? KEY_ESC : KEY_5, 300, 40);
        runPage(f, 40);
        EXPECT_EQ(formsOpened(f.h), c.forms);
        EXPECT_EQ(assignment, c.controlsAssignment);
        EXPECT_EQ(config.model.transmitterDifferent, 0);
        EXPECT_FALSE(config.model.creationFlags & CREATION_SELECT_MODEL_REQUEST);
        EXPECT_EQ(formVec.count, 1);
    }
}

TEST(MainScreenQuickMenu, ChangesApplyAtOnceAndF1SavesThem)
{
    Fixture f;
    config.colorProfile = 0;
    config.model.colorP2 = 0;
    config.soundVolume = 10;
    config.soundEnabled = true;
    config.dirty = false;
    // F1 opens; Enter edits the colour profile, Up picks the next, Enter commits; Up to the
    // telemetry row, Up to the volume row, Enter, Down, Down, Enter; F1 closes and saves.
    const uint32_t end = schedule(f.h, "1 EUE U U EDDE 1", 100);
    FormMainPage* page = runPage(f, ticksFor(end));
    const ColorProfile* second = GetColorProfile(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(config.colorProfile, uint8_t(second->id));
    EXPECT_EQ(config.model.colorP2, uint8_t(second->id));
    EXPECT_EQ(config.soundVolume, 8);
    EXPECT_EQ(page->quickMenuShown, 0);
    EXPECT_FALSE(config.dirty);
    QFile file(QStringLiteral("Config.jsn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"sound-Volume\":8"));
    SetColorProfile(0);
}

TEST(MainScreenQuickMenu, AFailedSaveShowsItsCodeAndKeepsTheChangesMarked)
{
    Fixture f;
    config.dirty = false;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tempFileName("Config.jsn.tmp"))));
    const uint32_t end = schedule(f.h, "1 UU EDE 1", 100);
    FormMainPage* page = runPage(f, ticksFor(end));
    EXPECT_EQ(page->quickMenuShown, 0);
    EXPECT_TRUE(config.dirty);
    EXPECT_EQ(std::string(Form::statusMessage.text), "Unable to save configuration");
    EXPECT_FALSE(QFile::exists(QStringLiteral("Config.jsn")));
    config.dirty = false;
}

TEST(MainScreenQuickMenu, SetValuesDoesNotWriteBackAndTheLanguageRebuildKeepsTheFocus)
{
    Fixture f;
    FormMainPage page;
    config.dirty = false;
    config.soundVolume = 3;
    page.setValues();
    EXPECT_EQ(page.volumeBox->value, 3);
    EXPECT_FALSE(config.dirty);           // setConfig ignored the widget callbacks meanwhile
    ASSERT_TRUE(page.setFocus(true, 4));  // the backlight type row
    page.rebuildMenu();
    EXPECT_EQ(page.focusedIndex, 4);
    EXPECT_FALSE(config.dirty);
}

TEST(MainScreenQuickMenu, ASettingChangedThroughTheMenuShowsAndSurvivesTheNextQuickChange)
{
    Fixture f;
    TResetMenu();  // the menus open on their first rows
    const int32_t runState = config.model.runState;
    config.model.runState = 1;  // an aeroplane: System is the sixth row of the main menu
    config.model.modelType = MODEL_AERO;
    config.mainVolumeSwitch = SwitchItem(true, false);  // the volume is set by hand
    config.soundVolume = 10;
    config.soundEnabled = true;
    config.backlightMode = 0;
    // F1 opens the quick settings and Menu the main menu over them; System, Sound Volume, the
    // volume two steps down, out to the main screen; the backlight type one step on; F1 saves.
    const uint32_t back = schedule(f.h, "1 M UUUUU E UUUUU E EEDDE XX X X", 100);
    const uint32_t end = schedule(f.h, "UUU EUE 1", back + 200);
    int shownOnReturn = -1;
    f.h.onPause = [&] {
        if (f.h.now() == back + 100 && formVec.count == 1)
            shownOnReturn = static_cast<FormMainPage*>(Harness::top())->volumeBox->value;
    };
    FormMainPage* page = runPage(f, ticksFor(end));
    EXPECT_EQ(shownOnReturn, 8);
    EXPECT_EQ(config.backlightMode, 1);
    EXPECT_EQ(config.soundVolume, 8);
    EXPECT_EQ(page->quickMenuShown, 0);
    QFile file(QStringLiteral("Config.jsn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"sound-Volume\":8"));
    config.model.runState = runState;
    TResetMenu();
}

TEST(MainScreenQuickMenu, VolumeSetBySwitchIsNotEditableAndShowsTheSwitch)
{
    Fixture f;
    config.mainVolumeSwitch = controlSwitch(SA, 4000);
    config.mainVolumeSwitch.setProportionalWhenAllowed();
    useSwitch(SA, -4000);  // the switch turns the volume down to nothing
    FormMainPage* page = runPage(f, 5);
    EXPECT_FALSE(page->volumeBox->isFocusable());
    EXPECT_STRNE(page->volumeSourceLabel->text.text, "");
    const int volume = config.soundEnabled ? config.soundVolume : 0;
    EXPECT_EQ(page->volumeBox->value, volume);
    EXPECT_EQ(page->muteIcon->isVisible(), volume == 0);
    config.control.items[SA].type = CONTROL_NONE;
    config.mainVolumeSwitch = SwitchItem(true, false);
}

}  // namespace test_formmainpage
