// The configuration and stick-mode screens in the harness, driven by keys on virtual time: edits
// reach the configuration at once and ./Config.jsn once on close (never while the model lock
// holds a code, the old file kept on a failed write), the language re-lays the screen, the
// vibration test patterns, the stick-mode screen from F3 or row 2, the hidden combination, the
// clock row and the help page.

#include <gtest/gtest.h>

#include "cwdfiles.h"
#include "formharness.h"
#include "forms/formconfig.h"
#include "forms/formoutputpower.h"
#include "forms/formstickmode.h"
#include "forms/menutables.h"
#include "gui/datebox.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/timebox.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "tempuserdir.h"
#include "testcomponents.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace test_formconfig {

using formharness::Harness;
using formharness::tap;

using cwdfiles::exists;
using cwdfiles::readFile;
using cwdfiles::writeFile;

namespace {

// Row indexes of the screen.
constexpr int ROW_LANGUAGE = 0;
constexpr int ROW_STICK_MODE = 2;
constexpr int ROW_TIME = 5;
constexpr int ROW_DISTANCE = 6;
constexpr int ROW_VIBRATION = 18;

// Steps the focus forward `rows` times.
uint32_t down(Harness& h, uint32_t at, int rows)
{
    for (int i = 0; i < rows; ++i)
        at = tap(h, at, {KEY_UP});
    return at;
}

// ./Lang with English and a small German table: its name, the title and the first caption (a file
// numbers the messages from 1).
void writeLanguages()
{
    mkdir("Lang", 0755);
    mkdir("Lang/en", 0755);
    mkdir("Lang/de", 0755);
    writeFile("Lang/en/lang.jsn", R"([{"id":1,"text":"English"}])");
    writeFile("Lang/de/lang.jsn",
              R"([{"id":1,"text":"Deutsch"},{"id":75,"text":"Konfiguration"},{"id":185,"text":"Sprache"}])");
}

}  // namespace

TEST(FormConfig, EditsReachTheConfigurationAndTheFileOnlyOnClose)
{
    struct Case {
        const char* name;
        int row;                        // focus steps from the first row
        std::vector<uint32_t> keys;     // on that row
        std::function<bool()> changed;  // the edit arrived
        bool leftMotor, rightMotor;     // the test patterns started right after the edit
    };
    const Case cases[] = {
        {"distance unit",
         ROW_DISTANCE,
         {KEY_ENTER, KEY_UP, KEY_ENTER},
         [] { return config.distanceFeet == 1; },
         false,
         false},
        {"left vibration box",
         ROW_VIBRATION,
         {KEY_ENTER, KEY_ENTER, KEY_UP, KEY_ENTER},
         [] { return config.vibration1 == 1 && config.vibration2 == 0; },
         true,
         false},
        {"right vibration box only",
         ROW_VIBRATION,
         {KEY_ENTER, KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER},
         [] { return config.vibration1 == 0 && config.vibration2 == 1; },
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.dirty = false;
        FormConfig* form = new FormConfig();
        uint32_t t = down(h, 100, c.row);
        for (uint32_t k : c.keys)
            t = tap(h, t, {k});
        const uint32_t edited = t;
        bool fileBeforeClose = true, left = false, right = false;
        h.onPause = [&] {
            if (h.now() == edited) {
                fileBeforeClose = exists("Config.jsn");
                left = vibrationState1 != 0;
                right = vibrationState2 != 0;
                EXPECT_TRUE(h.saveFrame(std::string("formconfig_") + c.name));
            }
        };
        tap(h, t + 100, {KEY_ESC, KEY_ESC});  // out of the row (when inside), then close
        h.run(form, 200);
        EXPECT_EQ(formVec.count, 0);
        EXPECT_TRUE(c.changed());
        EXPECT_FALSE(fileBeforeClose);
        EXPECT_EQ(left, c.leftMotor);
        EXPECT_EQ(right, c.rightMotor);
        EXPECT_TRUE(exists("Config.jsn"));
        EXPECT_FALSE(config.dirty);
    }
}

TEST(FormConfig, CloseWritesNothingWhileLockedAndKeepsTheOldFileOnAFailedWrite)
{
    struct Case {
        const char* name;
        uint8_t lockCode;
        bool folderInTheWay;  // a folder holds the temporary file's name
        bool written;
        std::string status;
    };
    const std::string unable = Locale::get(331)->text;
    const Case cases[] = {
        {"unlocked", 255, false, true, ""},
        {"locked", 5, false, false, ""},
        {"write fails", 255, true, false, unable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        writeFile("Config.jsn", "{\"old\":1}");
        if (c.folderInTheWay) {
            const std::string temp = tempFileName("Config.jsn.tmp");
            mkdir(temp.c_str(), 0755);
            writeFile((temp + "/keep").c_str(), "x");
        }
        config.lockCode = c.lockCode;
        FormConfig* form = new FormConfig();
        tap(h, 100, {KEY_5});
        // A change the screen makes.
        h.onPause = [&] {
            if (h.now() == 60)
                config.setDistanceUnit(DISTANCE_FEET);
        };
        h.run(form, 50);
        EXPECT_EQ(formVec.count, 0);
        EXPECT_EQ(readFile("Config.jsn") != "{\"old\":1}", c.written);
        EXPECT_EQ(config.dirty, !c.written);  // unsaved changes stay marked
        EXPECT_EQ(formharness::statusText(), c.status);
        config.lockCode = 255;
    }
}

TEST(FormConfig, ANewLanguageRelaysTheScreenAndReturnsHomeOnClose)
{
    struct Case {
        const char* name;
        bool otherLanguage;
        const char* title;
    };
    const Case cases[] = {
        {"German", true, "Konfiguration"},
        {"the same language", false, "Configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        writeLanguages();
        config.setLanguageIndex(int16_t(locale.getIndexByCode("en")));
        locale.getLanguages();
        const int16_t english = int16_t(locale.getIndexByCode("en"));
        const int16_t german = int16_t(locale.getIndexByCode("de"));
        ASSERT_GE(german, 0);
        config.setLanguageIndex(english);
        TSetMenu(0, 3);
        FormConfig* form = new FormConfig();
        std::string titleAfter, captionAfter;
        int focusAfter = -1;
        h.onPause = [&] {
            if (h.now() == 100) {
                // The language box as its picker leaves it.
                form->languageBox->setIndex(c.otherLanguage ? german : english);
                form->valueChangedCallback(form->languageBox);
            }
            if (h.now() == 200) {
                titleAfter = form->title->text;
                auto* row = static_cast<Row*>(form->getComponent(ROW_LANGUAGE));
                captionAfter = static_cast<Label*>(row->children[0])->text.text;
                focusAfter = form->focusedIndex;
                EXPECT_TRUE(h.saveFrame(std::string("formconfig_language_") + c.name));
            }
        };
        tap(h, 300, {KEY_ESC});
        h.run(form, 30);
        EXPECT_EQ(titleAfter, c.title);
        EXPECT_EQ(captionAfter, c.otherLanguage ? "Sprache" : "Language");
        EXPECT_EQ(focusAfter, ROW_LANGUAGE);
        EXPECT_EQ(locale.languageChanged, c.otherLanguage ? 1 : 0);
        EXPECT_EQ(FormManager::instance()->returnHome, c.otherLanguage ? 1 : 0);
        EXPECT_EQ(TGetMenu(0), c.otherLanguage ? MENU_NONE : 3);
        FormManager::instance()->returnHome = 0;
        config.setLanguageIndex(english);
    }
}

// Language folders added or removed while the transmitter runs move the others in the list; the
// screen reads the list anew, and a pick must still switch to the language picked.
TEST(FormConfig, PicksTheLanguageChosenAfterTheFoldersChanged)
{
    struct Case {
        const char* name;
        const char* shown;    // the language before the screen opens
        const char* added;    // a folder made before the screen opens, or null
        const char* removed;  // a folder deleted before the screen opens, or null
        const char* picked;
        const char* title;  // message 74 once the pick is made
    };
    const Case cases[] = {
        {"a folder added before them", "en", "ar", nullptr, "de", "Konfiguration"},
        {"a folder removed before them", "de", nullptr, "cz", "en", "Configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        writeLanguages();
        mkdir("Lang/cz", 0755);
        writeFile("Lang/cz/lang.jsn", R"([{"id":1,"text":"Cesky"}])");
        locale.getLanguages();
        config.setLanguageIndex(int16_t(locale.getIndexByCode(c.shown)));
        ASSERT_STREQ(config.language, c.shown);
        if (c.added) {
            mkdir((std::string("Lang/") + c.added).c_str(), 0755);
            writeFile((std::string("Lang/") + c.added + "/lang.jsn").c_str(), R"([{"id":1,"text":"Other"}])");
        }
        if (c.removed) {
            std::remove((std::string("Lang/") + c.removed + "/lang.jsn").c_str());
            rmdir((std::string("Lang/") + c.removed).c_str());
        }
        FormConfig* form = new FormConfig();
        const int16_t picked = int16_t(locale.getIndexByCode(c.picked));
        ASSERT_GE(picked, 0);
        std::string titleAfter;
        h.onPause = [&] {
            if (h.now() == 100) {
                form->languageBox->setIndex(picked);
                form->valueChangedCallback(form->languageBox);
            }
            if (h.now() == 200)
                titleAfter = form->title->text;
        };
        tap(h, 300, {KEY_ESC});
        h.run(form, 30);
        EXPECT_STREQ(config.language, c.picked);
        EXPECT_EQ(titleAfter, c.title);
        EXPECT_EQ(config.languageIndex, picked);
        FormManager::instance()->returnHome = 0;
        locale.getLanguages();
        config.setLanguageIndex(int16_t(locale.getIndexByCode("en")));
    }
}

TEST(FormConfig, StickModeOpensOnF3FromAnyRowAndOnEnterOnlyFromItsRow)
{
    struct Case {
        const char* name;
        int row;
        uint32_t key;
        bool opens;
    };
    const Case cases[] = {
        {"F3 on the first row", 0, KEY_3, true},
        {"F3 on the time row", ROW_TIME, KEY_3, true},
        {"Enter on the stick-mode row", ROW_STICK_MODE, KEY_ENTER, true},
        {"Enter on the time row", ROW_TIME, KEY_ENTER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FormConfig* form = new FormConfig();
        const uint32_t t = tap(h, down(h, 100, c.row), {c.key});
        std::string topTitle;
        h.onPause = [&] {
            if (h.now() == t + 100)
                topTitle = Harness::top()->title ? Harness::top()->title->text : "";
        };
        // F2 on the stick-mode screen picks mode 1, F5 stores it; Esc leaves an editor, then
        // the configuration.
        tap(h, t + 200, {KEY_2, KEY_5, KEY_ESC, KEY_ESC});
        h.run(form, 100);
        EXPECT_EQ(topTitle, c.opens ? Locale::get(185)->text : Locale::get(74)->text);
        EXPECT_EQ(config.transmitterMode, c.opens ? 1 : 0);
    }
}

TEST(FormStickMode, KeysChooseTheModeAndOnlyOkOrEnterStoreIt)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;
        int stored;
        int label;  // the configuration's stick-mode row afterwards: message 186 + mode
    };
    const Case cases[] = {
        {"F3 then Esc", {KEY_3, KEY_ESC}, 0, 186},
        {"F3 then Enter", {KEY_3, KEY_ENTER}, 2, 188},
        {"F4 then Ok", {KEY_4, KEY_5}, 3, 189},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FormConfig* form = new FormConfig();
        uint32_t t = tap(h, 100, {KEY_3});
        for (uint32_t k : c.keys)
            t = tap(h, t, {k});
        std::string label;
        h.onPause = [&] {
            if (h.now() == t)
                label = form->stickModeLabel->text.text;
        };
        tap(h, t + 100, {KEY_ESC});
        h.run(form, 100);
        EXPECT_EQ(config.transmitterMode, c.stored);
        EXPECT_EQ(label, Locale::get(LocaleMessages(c.label))->text);
    }
}

TEST(FormStickMode, FunctionNamesSitWhereTheModePutsThem)
{
    struct Case {
        int mode;
        int topLeft, topRight, bottomLeft, bottomRight;  // message ids
    };
    const Case cases[] = {
        {0, 108, 110, 109, 107},  // Elevator | Throttle, Rudder | Ailerons
        {3, 110, 108, 107, 109},  // Throttle | Elevator, Ailerons | Rudder
        {1, 110, 108, 109, 107},  // Throttle | Elevator, Rudder | Ailerons
        {2, 108, 110, 107, 109},  // Elevator | Throttle, Ailerons | Rudder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Harness h;
        config.transmitterMode = c.mode;
        FormStickMode form;
        const int w = 460, h2 = 330;
        const QImage image = Harness::printInto(form, 10, 50, w, h2);
        const int left = 10 + (w - 306) / 2;
        const Font_Enum font = Font::getFont(1);
        const uint32_t colour = GetColor(COLOR_TEXT);
        const uint32_t panel = testgui::rgb(GetColor(COLOR_PANEL));
        auto width = [&](int id) { return Font::getTextWidth(font, Locale::get(LocaleMessages(id))->text); };
        auto at = [&](int id, int x, int y) {
            const char* text = Locale::get(LocaleMessages(id))->text;
            return Harness::inkMismatch(image, x, 50 + y, text, font, colour, panel);
        };
        // Below the picture the names stand on the panel alone.
        EXPECT_EQ(at(c.bottomLeft, left + 30, 169), 0);
        EXPECT_EQ(at(c.bottomRight, left + 284 - width(c.bottomRight), 169), 0);
        // Above it too: the picture leaves them room, nothing of it crosses a name.
        EXPECT_EQ(at(c.topLeft, left + 50, 60), 0);
        EXPECT_EQ(at(c.topRight, left + 270 - width(c.topRight), 60), 0);
        const QByteArray folder = qgetenv("ORVA_TEST_FRAMES");
        if (!folder.isEmpty())
            image.save(folder + "/formstickmode_" + QByteArray::number(c.mode) + ".png");
    }
}

TEST(FormConfig, HeldCombinationOpensTheOutputPowerScreenOncePerHold)
{
    Harness h;
    FormConfig* form = new FormConfig();
    // F1 first, F2 joins; held 3 s. The output-power screen closes on F5 after its hold.
    h.press(KEY_1, 100, 3000);
    h.press(KEY_2, 140, 2960);
    h.press(KEY_5, 3300, 40);
    // A short hold that counts less than the combination's count, then a long one again.
    h.press(KEY_1 | KEY_2, 3600, 300);
    h.press(KEY_1 | KEY_2, 4200, 3000);
    h.press(KEY_5, 7400, 40);
    tap(h, 7700, {KEY_ESC});
    int opened = 0;
    uint32_t shown = 0;
    h.onPause = [&] {
        if (formVec.count && Harness::topSerial() != shown
            && dynamic_cast<FormOutputPower*>(Harness::top())) {
            shown = Harness::topSerial();
            ++opened;
        }
    };
    h.run(form, 500);
    EXPECT_EQ(formVec.count, 0);
    EXPECT_EQ(opened, 2);
}

TEST(FormConfig, TimeRowFollowsTheClockEvery500Ms)
{
    Harness h;
    h.setCalendar(uint64_t(24) * 365 * 86400 + 12 * 3600);  // 12:00:00 of a day in 2023
    FormConfig* form = new FormConfig();
    std::vector<int> seconds;
    h.onPause = [&] {
        if (h.now() % 500 == 20 && h.now() < 2600) {
            bool negative = false;
            char hh = 0, mm = 0, ss = 0;
            form->timeBox->getValue(&negative, &hh, &mm, &ss);
            seconds.push_back(hh * 3600 + mm * 60 + ss);
        }
    };
    tap(h, 2700, {KEY_ESC});
    h.run(form, 200);
    ASSERT_GE(seconds.size(), 5u);
    EXPECT_EQ(seconds.back() - seconds.front(), 2);  // 2 s of the clock over 2 s of the screen
}

TEST(FormConfig, ShortMenuOpensItsHelpPage)
{
    struct Case {
        std::function<Form*()> make;
        int page;
    };
    const Case cases[] = {
        {[] { return new FormConfig(); }, 16},
    };
    for (const Case& c : cases) {
        Harness h;
        tap(h, 100, {KEY_MENU});
        tap(h, 500, {KEY_ESC});
        h.run(c.make(), 60);
        EXPECT_EQ(formharness::helpPageAsked(), c.page);
    }
}

}  // namespace test_formconfig
