// The power-on screen tick by tick on the harness's virtual clock: the countdown and its digits,
// every key, the logging question both ways, F5 held from power-on with the accepted-key mask,
// the notices over the logos, the model's name and description read from its file, and the
// power-source lines. Frames are read back from the published LCD layer.

#include <gtest/gtest.h>

#include "cwdfiles.h"
#include "formharness.h"
#include "forms/formstartup.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/radiolink.h"
#include "screentext.h"
#include "testcomponents.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_formstartup {

using formharness::Harness;
using testgui::rgb;

namespace {

// The manager's area of a form without a title: 460 x 375 at (10, 50) under the 40 px header.
constexpr int FORM_X = 10;
constexpr int FORM_Y = 50;
constexpr int FORM_W = 460;
constexpr uint32_t ALL_KEYS = 0xFFFFFF;

Font_Enum font(int index)
{
    return Font::getFont(uint8_t(index));
}

int height(int index)
{
    return Font::getFontHeight(font(index));
}

int questionY()
{
    return FORM_Y + 220 + height(2) + height(0);
}

int centredX(const char* text, Font_Enum f, int width = FORM_W)
{
    return FORM_X + (width - Font::getTextWidth(f, text)) / 2;
}

int rightX(const char* text, Font_Enum f)
{
    return FORM_X + FORM_W - 5 - Font::getTextWidth(f, text);
}

uint32_t panel()
{
    return rgb(GetColor(COLOR_PANEL));
}

uint32_t background()
{
    return rgb(GetColor(COLOR_BACKGROUND));
}

int textOn(const QImage& frame, int x, int y, const char* text, Font_Enum f, uint32_t bg,
           uint32_t colour = GetColor(COLOR_TEXT))
{
    return Harness::textMismatch(frame, x, y, text, f, colour, bg);
}

// The left part of the logo picture at (0, 50) of the form, where no centred notice reaches.
bool logoShown(const QImage& frame)
{
    return Harness::differing(frame, FORM_X, FORM_Y + 50, 100, 59, background()) > 500;
}

// ./Model/0001Glid.jsn through the model's own writer; the configuration names it.
std::string writeGlider(const char* description)
{
    Model m(24);
    m.name.assign("Glider");
    m.desc.assign(description);
    m.runState = 1;
    EXPECT_EQ(m.save(true), 0);
    config.setModelFile("0001Glid.jsn");
    return cwdfiles::readFile("Model/0001Glid.jsn");
}

// Into the folder ORVA_TEST_FRAMES names, when it names one.
void keepFrame(const QImage& frame, const std::string& name)
{
    if (const char* folder = std::getenv("ORVA_TEST_FRAMES"))
        frame.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
}

uint32_t oddSecond()
{
    return 1001;
}

uint32_t evenSecond()
{
    return 1000;
}

// One screen in the harness: the notices' globals at rest, the screen opened at harness time 0.
struct StartupFixture {
    Harness h;
    FormStartup* form = nullptr;
    std::function<void(FormStartup&)> onTick;  // after every loop pause while the screen is open

    StartupFixture()
    {
        config.setModelFile("");
        config.loggingSuppressed = false;
        config.setOnline(true);
        bldrOverwritten = 0;
        resetSource = 0;
        service.idsChanged = 0;
    }
    ~StartupFixture()
    {
        h.closeAll();
        config.loggingSuppressed = false;
        config.setModelFile("");
        Config::setTimestampSource(nullptr);
        bldrOverwritten = 0;
        resetSource = 0;
        service.idsChanged = 0;
    }

    // The screen while it is on top, else null.
    FormStartup* top() const
    {
        return formVec.count && formVec.data[formVec.count - 1] == form ? form : nullptr;
    }

    void run(int maxTicks = 700)
    {
        form = new FormStartup();
        h.onPause = [this] {
            if (FormStartup* s = top(); s && onTick)
                onTick(*s);
        };
        h.run(form, maxTicks);
    }

    bool closed() const { return formVec.count == 0; }
    long answer() { return long(h.manager().returnValue); }
};

}  // namespace

TEST(FormStartup, CountsDownOncePerFiftyTicksAndClosesWithZero)
{
    StartupFixture f;
    std::map<int, uint32_t> reached;  // countdown value -> harness time it was first seen
    std::map<uint32_t, QImage> frames;
    f.onTick = [&](FormStartup& s) {
        reached.emplace(s.countdown, f.h.now());
        if (f.h.now() == 4980 || f.h.now() == 5000 || f.h.now() == 9980)
            frames[f.h.now()] = f.h.frame();
    };
    f.run();
    // The timer runs in every tick from the first one at 0 ms; a pause after a tick sees it.
    // The 500th tick, at 9980 ms, reaches 0 and closes the screen.
    ASSERT_TRUE(f.closed());
    EXPECT_EQ(f.h.now(), 9980u);
    EXPECT_EQ(f.answer(), 0);
    EXPECT_TRUE(config.isOnline());  // switching off is the boot form's part
    for (int second = 1; second <= 9; ++second)
        EXPECT_EQ(reached[second], uint32_t(10 - second) * 1000) << second;
    EXPECT_EQ(reached.count(0), 0u);

    // The digits stand on the question's line, right-aligned, only below 6.
    ASSERT_EQ(frames.size(), 3u);
    const int y = questionY();
    EXPECT_EQ(Harness::differing(frames[4980], FORM_X + FORM_W - 40, y, 35, height(2), panel()), 0);
    EXPECT_EQ(textOn(frames[5000], rightX("5", font(2)), y, "5", font(2), panel()), 0);
    EXPECT_EQ(textOn(frames[9980], rightX("1", font(2)), y, "1", font(2), panel()), 0);
    EXPECT_EQ(textOn(frames[9980], centredX("Start transmitter?", font(2)), y, "Start transmitter?", font(2),
                     panel()),
              0);
    keepFrame(frames[5000], "formstartup_countdown5");
}

TEST(FormStartup, KeysAnswerWithoutTheBaseFormsHandling)
{
    struct Case {
        const char* name;
        uint32_t key;
        bool closes;
        long answer;
    };
    const Case cases[] = {
        {"F5 goes on", KEY_5, true, 1},
        {"F3 goes on to the models", KEY_3, true, 2},
        {"F1 switches off", KEY_1, true, 0},
        {"Esc switches off", KEY_ESC, true, 0},
        {"F4 is not used", KEY_4, false, 0},
        {"Enter is not used", KEY_ENTER, false, 0},
        {"power opens no power form", KEY_POWER, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture f;
        f.h.press(c.key, 300, 40);
        f.run(100);
        EXPECT_EQ(f.closed(), c.closes);
        if (c.closes) {
            EXPECT_EQ(f.h.now(), 300u);
            EXPECT_EQ(f.answer(), c.answer);
        }
        EXPECT_EQ(powerFormBtnPressed, 0);
        EXPECT_EQ(powerFormDisabled, 1);  // left for the boot form to clear
    }
}

TEST(FormStartup, LoggingQuestionRestartsTheCountdownOrGoesOnWithoutLogging)
{
    struct Case {
        const char* name;
        uint32_t answerKey;  // in the dialog, at 6000 ms
        bool logging;
        uint32_t closedAt;
        long answer;
    };
    const Case cases[] = {
        // No: ten more seconds from the answer, then off (the ticks of the second run on).
        {"No", KEY_1, true, 15480, 0},
        {"Yes", KEY_5, false, 6000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture f;
        f.h.press(KEY_2, 4500, 40);  // countdown 6
        f.h.press(c.answerKey, 6000, 40);
        std::string question;
        int16_t countdownUnder = -1;
        uint8_t disabledAfter = 0;
        f.h.onPause = [&] {
            Form* top = formVec.count ? formVec.data[formVec.count - 1] : nullptr;
            if (auto* dialog = dynamic_cast<FormYesNo*>(top)) {
                question = dialog->question ? dialog->question->text : "";
                countdownUnder = f.form->countdown;  // its timer rests under the dialog
            } else if (f.top() && f.h.now() == 6020) {
                disabledAfter = powerFormDisabled;
                EXPECT_EQ(f.form->countdown, 10);
            }
        };
        f.form = new FormStartup();
        f.h.run(f.form, 900);
        EXPECT_EQ(question, "Disable telemetry logging?");
        EXPECT_EQ(countdownUnder, 6);
        ASSERT_TRUE(f.closed());
        EXPECT_EQ(f.h.now(), c.closedAt);
        EXPECT_EQ(f.answer(), c.answer);
        EXPECT_EQ(!config.loggingSuppressed, c.logging);
        if (c.logging) {
            EXPECT_EQ(disabledAfter, 1);
        }
        EXPECT_EQ(powerFormDisabled, 1);
    }
}

TEST(FormStartup, F5HeldFromPowerOnIsHighlightedMaskedAndNeverAnswers)
{
    StartupFixture f;
    f.h.press(KEY_5 | KEY_1, 0, 1500);  // held when the screen opens
    f.h.press(KEY_5, 2000, 40);         // pressed again after the release
    struct Seen {
        uint32_t mask;
        int32_t f5Type;
    };
    std::map<uint32_t, Seen> seen;
    f.onTick = [&](FormStartup& s) { seen[f.h.now()] = {f.h.manager().keyMask, s.softButtons[4].type}; };
    f.run(200);

    const uint32_t full = 0xFFFFFFFFu;  // the manager's mask before the screen
    struct Expect {
        uint32_t at;
        uint32_t mask;
        int32_t f5Type;
    };
    const Expect expected[] = {
        // Seen after the tick 20 ms before: the first tick leaves out the other held keys.
        {20, full & ~uint32_t(KEY_1), SOFTKEY_TEXT_EDIT},
        {180, full & ~uint32_t(KEY_1), SOFTKEY_TEXT_EDIT},
        {200, full & ~uint32_t(KEY_1 | KEY_5), SOFTKEY_TEXT_EDIT},  // F5 after ten ticks
        {1480, full & ~uint32_t(KEY_1 | KEY_5), SOFTKEY_TEXT_EDIT},
        {1520, ALL_KEYS, SOFTKEY_TEXT_ALT},  // all keys up at 1500: every key back
        {1980, ALL_KEYS, SOFTKEY_TEXT_ALT},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.at);
        ASSERT_EQ(seen.count(e.at), 1u);
        EXPECT_EQ(seen[e.at].mask, e.mask);
        EXPECT_EQ(seen[e.at].f5Type, e.f5Type);
    }
    ASSERT_TRUE(f.closed());
    EXPECT_EQ(f.h.now(), 2000u);  // only the fresh press answers
    EXPECT_EQ(f.answer(), 1);
    EXPECT_EQ(f.h.manager().keyMask, ALL_KEYS);
}

TEST(FormStartup, ClosingWhileKeysAreMaskedGivesEveryKeyBack)
{
    // F1 held from power-on leaves the accepted keys with F5; F3 answers before F1 is released.
    StartupFixture f;
    f.h.press(KEY_5 | KEY_1, 0, 3000);
    f.h.press(KEY_3, 2000, 40);
    f.run(200);
    ASSERT_TRUE(f.closed());
    EXPECT_EQ(f.answer(), 2);
    EXPECT_EQ(f.h.manager().keyMask, ALL_KEYS);
}

TEST(FormStartup, NoticeNamesTheHeldKeyOnOddSecondsElseTheServiceFlagsOrTheLogos)
{
    struct Case {
        const char* name;
        uint32_t held;  // from power-on to 1500 ms
        uint8_t bootloader, idsChanged, reset;
        const char* line1;  // null: the logos
        const char* line2;
    };
    const Case cases[] = {
        {"soft key", KEY_3, 0, 0, 0, "Release button", "F (3)"},
        {"first soft key first", KEY_4 | KEY_2 | KEY_ESC, 0, 0, 0, "Release button", "F (2)"},
        {"Esc", KEY_ESC | KEY_MENU, 0, 0, 0, "Release button", "Esc"},
        {"Enter is the rotary", KEY_ENTER, 0, 0, 0, "Release button", "Rotary"},
        {"rotary", KEY_DOWN, 0, 0, 0, "Release button", "Rotary"},
        {"Menu", KEY_MENU | KEY_POWER, 0, 0, 0, "Release button", "Menu"},
        {"power", KEY_POWER, 0, 0, 0, "Release button", "Off"},
        {"trim", KEY_TRIM3_DOWN | KEY_TRIM4_UP, 0, 0, 0, "Release button", "Trim 3"},
        {"held key before the flags", KEY_1, 1, 1, 1, "Release button", "F (1)"},
        {"bootloader first", 0, 1, 1, 7, "Bootloader updated.", nullptr},
        {"IDs changed", 0, 0, 1, 7, "!!!IDs changed!!!", nullptr},
        {"reset", 0, 0, 0, 7, "Transmitter reset. 7", nullptr},
        {"nothing", 0, 0, 0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture f;
        bldrOverwritten = c.bootloader;
        service.idsChanged = c.idsChanged;
        resetSource = c.reset;
        if (c.held)
            f.h.press(c.held, 0, 1500);
        QImage even, odd;  // countdown 10 and 9
        f.onTick = [&](FormStartup&) {
            if (f.h.now() == 500)
                even = f.h.frame();
            if (f.h.now() == 1200)
                odd = f.h.frame();
        };
        f.run(61);
        ASSERT_FALSE(odd.isNull());
        keepFrame(odd, std::string("formstartup_notice_") + c.name);
        const int y = FORM_Y + 40;
        if (!c.line1) {
            EXPECT_TRUE(logoShown(odd));
        } else {
            EXPECT_EQ(textOn(odd, centredX(c.line1, font(2)), y, c.line1, font(2), background()), 0);
        }
        if (c.line2) {
            EXPECT_EQ(textOn(odd, centredX(c.line2, font(2)), y + height(2), c.line2, font(2), background()),
                      0);
        }
        // The held-key notice only on odd seconds; the flags' notices stand throughout.
        EXPECT_EQ(logoShown(even), !c.line1 || (c.held && !c.bootloader));
    }
}

TEST(FormStartup, ALongDescriptionStaysInsideThePanel)
{
    // 32 wide characters (the most a description holds) would run past the panel's right edge:
    // the description is cut with "…" so that its ink keeps the panel's margin on both sides.
    StartupFixture f;
    writeGlider("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    QImage frame;
    f.h.press(KEY_5, 600, 40);
    f.onTick = [&](FormStartup&) {
        if (f.h.now() == 500)
            frame = f.h.frame();
    };
    f.run(100);
    ASSERT_FALSE(frame.isNull());
    keepFrame(frame, "formstartup_longdescription");
    const int descriptionY = FORM_Y + 220 + height(2);
    EXPECT_GT(Harness::differing(frame, FORM_X, descriptionY, FORM_W, height(0), panel()), 100);
    EXPECT_EQ(Harness::differing(frame, FORM_X + FORM_W - 10, descriptionY, 10, height(0), panel()), 0);
    EXPECT_EQ(Harness::differing(frame, FORM_X, descriptionY, 10, height(0), panel()), 0);
    EXPECT_TRUE(screentext::showsText(frame, "WWW\xE2\x80\xA6"));
}

TEST(FormStartup, ShowsTheModelFromItsFileUnlessAPowerSourceLineStandsThere)
{
    const char* const charge = "3.80V  ";
    struct Case {
        const char* name;
        int file;  // 0 none, 1 whole, 2 cut short, 3 not JSON
        int16_t powerStatus;
        uint8_t usb;
        uint32_t (*seconds)();
        bool model;
        const char* left;   // at (10, 220)
        bool voltageShown;  // right-aligned at y 220
    };
    const Case cases[] = {
        {"named model", 1, 0, 0, nullptr, true, nullptr, false},
        {"file missing", 0, 0, 0, nullptr, false, nullptr, false},
        {"file cut short", 2, 0, 0, nullptr, false, nullptr, false},
        {"not JSON", 3, 0, 0, nullptr, false, nullptr, false},
        {"USB power supply", 1, 0x4, 1, nullptr, false, "USB power supply", false},
        {"USB host", 1, 0, 1, nullptr, false, "USB", false},
        {"charging, odd second", 1, 0xC, 0, oddSecond, false, "Charging", true},
        {"charging, even second", 1, 0xC, 0, evenSecond, false, "USB power supply", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture f;
        const std::string whole = writeGlider("Two metres span");
        if (c.file == 0)
            std::remove("Model/0001Glid.jsn");
        if (c.file == 2) {
            ASSERT_TRUE(cwdfiles::writeFile("Model/0001Glid.jsn", whole.substr(0, 40)));
        }
        if (c.file == 3) {
            ASSERT_TRUE(cwdfiles::writeFile("Model/0001Glid.jsn", "Glider, two metres span"));
        }
        txPowerStatus = c.powerStatus;
        USB_Connected.store(c.usb);
        Config::setTimestampSource(c.seconds);
        f.h.press(KEY_5, 600, 40);  // the screen works whatever the file held
        QImage frame;
        f.onTick = [&](FormStartup&) {
            if (f.h.now() == 500)
                frame = f.h.frame();
        };
        f.run(100);
        ASSERT_FALSE(frame.isNull());
        keepFrame(frame, std::string("formstartup_model_") + c.name);
        EXPECT_TRUE(f.closed());
        EXPECT_EQ(f.answer(), 1);

        const int y = FORM_Y + 220;
        const int descriptionY = y + height(2);
        if (c.model) {
            EXPECT_EQ(textOn(frame, centredX("Glider", font(2), 480), y, "Glider", font(2), panel()), 0);
            EXPECT_EQ(textOn(frame, centredX("Two metres span", font(0), 480), descriptionY,
                             "Two metres span", font(0), panel(), 0xFF777777u),
                      0);
        } else {
            EXPECT_EQ(Harness::differing(frame, FORM_X, descriptionY, FORM_W, height(0), panel()), 0);
        }
        if (c.left) {
            EXPECT_EQ(textOn(frame, FORM_X + 10, y, c.left, font(2), panel()), 0);
        } else if (!c.model) {
            EXPECT_EQ(Harness::differing(frame, FORM_X, y, FORM_W, height(2), panel()), 0);
        }
        if (c.voltageShown) {
            Stats stats = {};
            config.getStats(&stats, false);
            char line[32];
            std::snprintf(line, sizeof line, "%s%3u%%", charge, unsigned(stats.percent));
            EXPECT_EQ(textOn(frame, rightX(line, font(2)), y, line, font(2), panel()), 0);
        }
        USB_Connected.store(0);
    }
}

}  // namespace test_formstartup
