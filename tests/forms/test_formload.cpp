// The boot form in the harness: the start-up runs in its first timer tick under a live manager,
// with the placeholder screens answering keys, over files the tests write into a temporary
// user-data folder. Checked: the order of the opened screens with the status message each one
// shows, what is loaded, and the Lua start.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formconfig.h"
#include "forms/forminputs.h"
#include "forms/formload.h"
#include "forms/formmodeltype.h"
#include "forms/formselectmodel.h"
#include "forms/formstartup.h"
#include "forms/formviolatedinputs.h"
#include "gui/formmanager.h"
#include "gui/standinform.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "platform/hostfiles.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace test_formload {

using formharness::Harness;

namespace {

const char* const CONFIG_WITH_MODEL = R"({"model-File": "0001Glid.jsn"})";
const char* const CONFIG_FAST = R"({"model-File": "0001Glid.jsn", "fast-Start": 1})";
const char* const CALIBRATION = "{}";

using formharness::statusText;

void writeText(const char* path, const char* text)
{
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

// Writes ./Model/0001Glid.jsn through the model's own writer.
void writeGlider(const std::function<void(Model&)>& edit = nullptr)
{
    // Stored with the transmitter's own control types, as a loaded configuration sets them.
    config.control.detectControls();
    Model m(24);
    m.name.assign("Glider");
    m.runState = 1;
    if (edit)
        edit(m);
    ASSERT_EQ(m.save(true), 0);
    ASSERT_STREQ(m.filename, "0001Glid.jsn");
}

// The name of a screen the start-up opens, or null. The real screens leave no entry in the call
// log as the placeholders do; the boot below writes one for them, so the order reads alike.
const char* screenName(Form* form, bool* real)
{
    *real = true;
    if (dynamic_cast<FormStartup*>(form))
        return "FormStartup";
    if (dynamic_cast<FormViolatedInputs*>(form))
        return "FormViolatedInputs";
    if (dynamic_cast<FormConfig*>(form))
        return "FormConfig";
    if (dynamic_cast<FormInputs*>(form))
        return "FormInputs";
    if (dynamic_cast<FormSelectModel*>(form))
        return "FormSelectModel";
    if (dynamic_cast<FormModelType*>(form))
        return "FormModelType";
    *real = false;
    auto* standIn = dynamic_cast<StandInForm*>(form);
    return standIn ? standIn->name : nullptr;
}

// A boot in the harness. Each screen that opens is recorded as
// "name|status message|powerFormDisabled" and answered with its key from `keys` (F5 by default, Esc on the
// new-model screen, Ok on the controls warning) 100 ms after it appeared.
struct Boot {
    Harness h;
    // Esc closes the new-model screen; F5 there needs a name and a type.
    std::map<std::string, uint32_t> keys{{"FormViolatedInputs", KEY_3}, {"FormModelType", KEY_ESC}};
    std::vector<std::string> screens;
    std::function<void(const std::string&)> onScreen;
    std::string fileAnswer;  // the path the host's open dialog answers ("" cancels)

    Boot()
    {
        config.model.init(true);
        config.model.runState = 0;
        config.setModelFile("");
        config.fastStart = false;
        config.lockCode = 255;
        startCaught = false;
        txPowerStatus = 0;
        Lua::loadResult = 0;
    }

    void run(int maxTicks = 500)
    {
        uint32_t seen = 0;
        h.onPause = [this, &seen] {
            if (fileOpenRequest.load()) {
                fileName = QString::fromStdString(fileAnswer);
                fileOpenRequest.store(false);
            }
            if (Harness::topSerial() == seen)
                return;
            seen = Harness::topSerial();
            bool real = false;
            const char* name = screenName(Harness::top(), &real);
            if (!name)
                return;
            if (real)
                StandInLog::record(name, 0);
            screens.push_back(std::string(name) + "|" + statusText() + "|"
                              + std::to_string(powerFormDisabled));
            if (onScreen)
                onScreen(name);
            const auto k = keys.find(name);
            // The model list takes keys once it is built, within its first 100 ms.
            const uint32_t delay = std::string(name) == "FormSelectModel" ? 300 : 100;
            h.press(k == keys.end() ? KEY_5 : k->second, h.now() + delay, 40);
        };
        h.run(new FormLoad(), maxTicks);
    }

    // The placeholder screens and Lua calls in the order they were made.
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (const std::string& call : h.calls(true)) {
            if (call.rfind("Lua::runStep(loop)", 0) == 0 || call.rfind("Lua::clearReloadRequest", 0) == 0)
                continue;
            if (call.rfind("Form", 0) == 0 || call.rfind("Lua::", 0) == 0)
                out.push_back(call);
        }
        return out;
    }
};

}  // namespace

TEST(FormLoad, StartUpPathsOpenTheirScreensInOrder)
{
    const std::string sd = "Error reading SD card!!";
    const std::string noConfig = "Unable to open configuration";
    // The new-model screen shows "Saving..." over the failed load's message until its first tick.
    const std::string saving = "Saving...";
    const std::vector<std::string> luaStart = {"Lua::loadApps(0)", "Lua::runStep(init)(1)"};
    const std::string luaRestart = "Lua::runStep(init)(0)";  // the new-model screen closing
    struct Case {
        const char* name;
        const char* configFile;  // null: none
        const char* calibration;
        bool model;
        std::vector<std::string> screens;
        std::vector<std::string> order;
        bool loaded;
    };
    const Case cases[] = {
        {"configuration missing",
         nullptr,
         nullptr,
         false,
         {"FormStartup|" + sd + "|1", "FormConfig|" + sd + "|0", "FormInputs|" + noConfig + "|0",
          "FormModelType|" + saving + "|0"},
         {"FormStartup(0)", "FormConfig(0)", "FormInputs(0)", "FormModelType(0)", luaStart[0], luaRestart},
         false},
        {"configuration unreadable",
         "this is not JSON",
         CALIBRATION,
         true,
         {"FormStartup|" + noConfig + "|1", "FormConfig|" + noConfig + "|0",
          "FormModelType|" + saving + "|0"},
         {"FormStartup(0)", "FormConfig(0)", "FormModelType(0)", luaStart[0], luaRestart},
         false},
        {"calibration unreadable",
         CONFIG_WITH_MODEL,
         nullptr,
         true,
         {"FormStartup||1", "FormInputs|" + noConfig + "|0"},
         {"FormStartup(0)", "FormInputs(0)", luaStart[0], luaStart[1]},
         true},
        {"model file missing",
         CONFIG_WITH_MODEL,
         CALIBRATION,
         false,
         {"FormStartup||1", "FormModelType|" + saving + "|0"},
         {"FormStartup(0)", "FormModelType(0)", luaStart[0], luaRestart},
         false},
        {"everything in place",
         CONFIG_WITH_MODEL,
         CALIBRATION,
         true,
         {"FormStartup||1"},
         {"FormStartup(0)", luaStart[0], luaStart[1]},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot b;
        if (c.configFile)
            writeText("Config.jsn", c.configFile);
        if (c.calibration)
            writeText("Calib.jsn", c.calibration);
        if (c.model)
            writeGlider();
        b.run();
        EXPECT_EQ(b.screens, c.screens);
        EXPECT_EQ(b.order(), c.order);
        EXPECT_EQ(std::string(config.model.name.text), c.loaded ? "Glider" : "");
        EXPECT_EQ(formVec.count, 0);  // the boot form has closed
        EXPECT_EQ(powerFormDisabled, 0);
        EXPECT_TRUE(startCaught);
    }
}

// A configured model file that parses but holds no model (no "Global" section) is met as a
// missing one: the new-model screen, never a blank nameless model taken for the file.
TEST(FormLoad, AModelFileHoldingNoModelStartsAsAMissingOne)
{
    const char* const documents[]
        = {"[1,2,3]", "{}", R"({"model-File": "0001Glid.jsn"})", R"({"Common":{"Type":"Common"}})"};
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        Boot b;
        writeText("Config.jsn", CONFIG_WITH_MODEL);
        writeText("Calib.jsn", CALIBRATION);
        mkdir("Model", 0755);
        writeText("Model/0001Glid.jsn", document);
        b.run();
        EXPECT_EQ(b.screens, std::vector<std::string>({"FormStartup||1", "FormModelType|Saving...|0"}));
        EXPECT_EQ(std::string(config.model.name.text), "");
    }
}

// Temporary files of saves that a process never finished are removed at
// start-up; those of a process that still runs, and other names, stay.
TEST(FormLoad, StartUpRemovesStaleTemporaryFiles)
{
    Boot b;
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended), live = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    struct Case {
        std::string name;
        bool kept;
    };
    const Case cases[] = {
        {"Config.jsn.tmp." + dead, false},
        {"tmp." + dead, false},
        {".MCU_ID.tmp." + dead, false},
        {"Calib.jsn.tmp." + own, false},  // an earlier process with this one's id
        {"Config.jsn.tmp." + live, true},
        {"notes.tmp", true},
        {"tmp.12ab", true},
        {"atmp." + dead, true},
        {"Config.jsn", true},
    };
    for (const Case& c : cases)
        writeText(c.name.c_str(), "x");
    b.run();
    for (const Case& c : cases)
        EXPECT_EQ(access(c.name.c_str(), F_OK) == 0, c.kept) << c.name;
}

TEST(FormLoad, SdCardMessageOutlivesTheStartUp)
{
    Boot b;
    uint32_t left = 0;
    b.onScreen = [&](const std::string& name) {
        if (name == "FormStartup")
            left = Form::messageTimeout - txGetTime();
    };
    b.run();
    EXPECT_GT(left, 65000u * 1000u);
    // Replaced only by the next message: the new-model screen's "Saving...", which its first tick
    // clears.
    EXPECT_EQ(statusText(), "");
}

TEST(FormLoad, FastStartSkipsThePowerOnScreenUnlessAKeyOrTheChargerSaysNo)
{
    struct Case {
        const char* name;
        uint32_t held;  // while the start-up runs (the first 60 ms)
        int16_t powerStatus;
        bool startupShown;
    };
    const Case cases[] = {
        {"no key held", 0, 0, false},
        {"rotary and power held", KEY_UP | KEY_DOWN | KEY_POWER, 0, false},
        {"soft key held", KEY_1, 0, true},
        {"Menu held", KEY_MENU, 0, true},
        {"power status bit 6", 0, 0x40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot b;
        writeText("Config.jsn", CONFIG_FAST);
        writeText("Calib.jsn", CALIBRATION);
        writeGlider();
        txPowerStatus = c.powerStatus;
        if (c.held)
            b.h.press(c.held, 0, 60);
        b.run();
        EXPECT_EQ(StandInLog::count("FormStartup"), c.startupShown ? 1u : 0u);
        EXPECT_STREQ(config.model.name.text, "Glider");
        EXPECT_TRUE(config.isOnline());  // fast start answers 0 without switching off
    }
}

TEST(FormLoad, StartupAnswersSwitchOffOrOpenTheModelSelection)
{
    struct Case {
        const char* name;
        uint32_t startupKey;
        uint32_t selectKey;
        std::vector<std::string> order;
        bool online;
        const char* model;
    };
    const Case cases[] = {
        // Switching off only marks it: the model and Lua steps still run. The input view opens
        // too, but under the turn-off request its loop ends before any pause could see it.
        {"off", KEY_ESC, 0, {"FormStartup(0)", "Lua::loadApps(0)", "Lua::runStep(init)(1)"}, false, "Glider"},
        // A model chosen in the selection is in use: no second load from the configured file.
        {"models, one chosen",
         KEY_3,
         KEY_5,
         {"FormStartup(0)", "FormInputs(0)", "FormSelectModel(0)", "Lua::loadApps(0)",
          "Lua::runStep(init)(0)"},
         true,
         "Chosen"},
        {"models, none chosen",
         KEY_3,
         KEY_ESC,
         {"FormStartup(0)", "FormInputs(0)", "FormSelectModel(0)", "Lua::loadApps(0)",
          "Lua::runStep(init)(0)", "Lua::loadApps(0)", "Lua::runStep(init)(1)"},
         true,
         "Glider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot b;
        writeText("Config.jsn", CONFIG_WITH_MODEL);
        writeGlider();  // no calibration: FormInputs follows the start-up screen
        b.keys["FormStartup"] = c.startupKey;
        b.keys["FormSelectModel"] = c.selectKey;
        {
            Model chosen(24);
            chosen.name.assign("Chosen");
            chosen.runState = 1;
            std::strcpy(chosen.filename, "0002Chos.jsn");
            ASSERT_EQ(chosen.save(true), 0);
        }
        b.fileAnswer = "Model/0002Chos.jsn";
        b.run();
        EXPECT_EQ(b.order(), c.order);
        EXPECT_EQ(config.isOnline(), c.online);
        EXPECT_STREQ(config.model.name.text, c.model);
    }
}

TEST(FormLoad, ModelIsBoundAndItsLuaAppsStart)
{
    struct Case {
        const char* name;
        int luaResult;
        bool controlsDifferent;
        std::vector<std::string> order;
        std::string message;
    };
    const Case cases[] = {
        {"plain", 0, false, {"FormStartup(0)", "Lua::loadApps(0)", "Lua::runStep(init)(1)"}, ""},
        {"controls differ",
         0,
         true,
         {"FormStartup(0)", "FormViolatedInputs(0)", "Lua::loadApps(0)", "Lua::runStep(init)(1)"},
         ""},
        {"Lua fails",
         1,
         false,
         {"FormStartup(0)", "Lua::loadApps(0)", "Lua::runStep(init)(1)"},
         "Error loading Lua apps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot b;
        writeText("Config.jsn", CONFIG_WITH_MODEL);
        writeText("Calib.jsn", CALIBRATION);
        writeGlider([&](Model& m) {
            m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
            m.rcSwitchId = 0x4444;
            if (c.controlsDifferent) {
                ControlSuplement sc;
                sc.controlId = 11;  // Sc, stored with another type than the transmitter's
                sc.conType = CONTROL_BUTTON;
                m.controls.append(sc);
            }
        });
        Lua::loadResult = c.luaResult;
        ConfigFlags.fetch_and(uint16_t(~CONFIG_REBIND));
        rxPowerFlags = 0;
        const int errors = modelAccessErrors;
        uint32_t warnedAbout = 0;
        b.onScreen = [&](const std::string& name) {
            if (name == "FormViolatedInputs")
                warnedAbout = config.model.controlDifferent;
        };
        b.run();
        EXPECT_EQ(b.order(), c.order);
        EXPECT_EQ(statusText(), c.message);
        // Copied, bound, rebind requested and the Rellix looked for, in one model access.
        EXPECT_TRUE(config.model.alarmFlags & ALARM_PAIRING_RX1);
        EXPECT_TRUE(ConfigFlags.load() & CONFIG_REBIND);
        EXPECT_EQ(rxPowerFlags, 8);
        EXPECT_EQ(modelAccessErrors, errors);
        // The warning's Ok accepts the layout.
        EXPECT_EQ(warnedAbout != 0, c.controlsDifferent);
        EXPECT_EQ(config.model.controlDifferent, 0u);
    }
}

TEST(FormLoad, StartUpRunsInTheFirstTimerTickUnderALiveManager)
{
    Boot b;
    b.keys["FormStartup"] = 0;  // answered below, after a while
    b.h.clearCalls();
    FormLoad* form = new FormLoad();
    EXPECT_EQ(powerFormDisabled, 1);
    EXPECT_TRUE(b.h.calls().empty());  // the constructor loads nothing
    uint32_t startupAt = 0;
    int headerTicksWhileWaiting = 0;
    b.onScreen = [&](const std::string& name) {
        if (name == "FormStartup") {
            startupAt = b.h.now();
            headerTicksWhileWaiting = -b.h.header()->timerCalls;
            b.h.press(KEY_5, b.h.now() + 1000, 40);
        }
    };
    uint32_t seen = 0;
    b.h.onPause = [&] {
        if (Harness::topSerial() != seen) {
            seen = Harness::topSerial();
            bool real = false;
            if (const char* name = screenName(Harness::top(), &real)) {
                b.onScreen(name);
                if (std::string(name) != "FormStartup")
                    b.h.press(std::string(name) == "FormModelType" ? KEY_ESC : KEY_5, b.h.now() + 100, 40);
            }
        }
        if (startupAt && b.h.now() == startupAt + 900)
            headerTicksWhileWaiting += b.h.header()->timerCalls;
    };
    b.h.run(form, 500);
    EXPECT_EQ(startupAt, 20u);              // 20 ms after opening
    EXPECT_GE(headerTicksWhileWaiting, 8);  // the manager kept ticking under the nested screen
    EXPECT_EQ(formVec.count, 0);
    EXPECT_EQ(powerFormDisabled, 0);
}

// The form drawn at its place on the screen, over the profile's background.
QImage drawnOnItsPlace(FormLoad& form)
{
    LCD_Clear(GetColor(COLOR_BACKGROUND));
    DisplayAdapter root(nullptr);
    DisplayAdapter area(&root);
    area.setDimensions(10, 50, 460, 375);
    form.printForm(&area);
    return lcdhost::drawLayer();
}

TEST(FormLoad, DrawsTheStartUpLogo)
{
    Harness h;
    FormLoad form;
    const QImage frame = drawnOnItsPlace(form);
    testgui::saveFrame("formload");
    // The logo picture covers 205 x 59 at (0, 50) of the form.
    int logo = 0;
    const uint32_t bg = testgui::rgb(GetColor(COLOR_BACKGROUND));
    for (int y = 100; y < 159; ++y)
        for (int x = 10; x < 215; ++x)
            logo += (frame.pixel(x, y) & 0xFFFFFF) != bg;
    EXPECT_GT(logo, 500);
    EXPECT_EQ(powerFormDisabled, 1);
}

// Relative luminance of an 0xRRGGBB colour, for contrast ratios.
double luminance(uint32_t rgb)
{
    auto channel = [](uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF)
        + 0.0722 * channel(rgb & 0xFF);
}

double contrast(uint32_t a, uint32_t b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(FormLoad, LogoLetteringReadsOnEveryColourProfile)
{
    // The lettering of both logos ("ORVA" and the model line) on the start-up screen, over each
    // profile's background: enough of its pixels stand out by 3:1 or more (large text).
    Harness h;
    FormLoad form;
    const uint8_t before = uint8_t(CurrentProfile->id);
    SetColorProfile(before);  // the profile table in place
    const char* const* names = nullptr;
    const int profiles = GetColorProfileNames(&names);
    ASSERT_GT(profiles, 1);
    struct Box {
        const char* what;
        QRect rect;  // on the screen
    };
    // LogoTop at (10, 100): its lettering right of the badge; LogoTB at (252, 105).
    const Box boxes[]
        = {{"ORVA", QRect(10 + 60, 100 + 8, 140, 44)}, {"TB-24 II", QRect(252, 105 + 8, 210, 36)}};
    for (int i = 0; i < profiles; ++i) {
        const ColorProfile* profile = GetColorProfile(i);
        ASSERT_NE(profile, nullptr);
        SetColorProfile(uint8_t(profile->id));
        SCOPED_TRACE(names[i]);
        const QImage frame = drawnOnItsPlace(form);
        const uint32_t bg = testgui::rgb(GetColor(COLOR_BACKGROUND));
        for (const Box& b : boxes) {
            int standing = 0;
            for (int y = b.rect.top(); y <= b.rect.bottom(); ++y)
                for (int x = b.rect.left(); x <= b.rect.right(); ++x)
                    standing += contrast(frame.pixel(x, y) & 0xFFFFFF, bg) >= 3.0;
            EXPECT_GT(standing, 400) << b.what;
        }
    }
    SetColorProfile(before);
}

}  // namespace test_formload
