// The main menu through the form manager: the basic list per model, the remembered rows that
// reopen the submenu after a return to the main screen (and are forgotten by Esc), the soft keys,
// and the user-menu mode with unknown, duplicate, empty and full lists.

#include "forms/formgovernor.h"
#include "forms/formpassword.h"
#include "forms/formreceiveroutput.h"
#include "forms/formsubmenus.h"
#include "lua/luaengine.h"
#include "menutest.h"
#include "runtime/localecpp.h"
#include "testcomponents.h"

#include <algorithm>
#include <set>

namespace test_mainmenu {

using menutest::captionsOf;
using menutest::focusedRow;
using menutest::MenuTest;
using menutest::ModelSetup;
using menutest::texts;
using menutest::titleOf;
using menutest::topForm;

namespace {

// Forms opened since the log was cleared, in order (the stand-ins record their names).
std::vector<std::string> opened(const formharness::Harness& h)
{
    std::vector<std::string> out;
    for (const std::string& c : h.calls())
        if (c.rfind("Form", 0) == 0)
            out.push_back(c);
    return out;
}

}  // namespace

class MainMenu : public MenuTest {};

TEST_F(MainMenu, BasicListPerModel)
{
    struct Case {
        const char* what;
        int32_t runState;
        int32_t type;
        bool userMenu;
        std::vector<std::string> rows;
        int f3Kind;
    };
    const Case cases[] = {
        {"no model", 0, MODEL_AERO, false, texts({37, 549, 57}), SOFTKEY_TEXT},
        {"no model, user menu on", 0, MODEL_HELI, true, texts({37, 549, 57}), SOFTKEY_TEXT},
        {"aeroplane", 1, MODEL_AERO, false, texts({37, 54, 266, 55, 549, 57}), SOFTKEY_TEXT_ALT},
        {"helicopter", 1, MODEL_HELI, false, texts({37, 563, 54, 266, 55, 549, 57}), SOFTKEY_TEXT_ALT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.model.runState = c.runState;
        config.model.modelType = c.type;
        config.useUserMenu = c.userMenu;
        StandInLog::clear();
        FormMainMenu menu;
        EXPECT_EQ(captionsOf(&menu), c.rows);
        EXPECT_EQ(menu.softButtons[2].type, c.f3Kind);
        EXPECT_EQ(focusedRow(&menu), 0);
        EXPECT_EQ(TGetMenu(0), 0);  // the first open remembers row 0
        EXPECT_EQ(TGetMenu(1), MENU_NONE);
    }
}

TEST_F(MainMenu, ReturningHomeKeepsTheSubmenuRowAndEscStepsForgetIt)
{
    std::vector<std::string> seen;  // top form titles whenever the top changes
    Form* lastTop = nullptr;
    int infoFocus = -1;
    h.onPause = [&] {
        Form* top = topForm();
        if (top != lastTop) {
            lastTop = top;
            seen.push_back(titleOf(top));
            if (titleOf(top) == Locale::get(57)->text)
                infoFocus = focusedRow(top);
        }
    };
    // Menu, down to System (row 5 of an aeroplane's list), Enter, down to Info, Enter.
    uint32_t t = tap(100, {KEY_MENU, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_ENTER});
    t = tap(t, {KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP});
    t = tap(t, {KEY_ENTER});
    h.press(KEY_MENU, t, 1000);  // long: back to the main screen
    t += 1300;
    t = tap(t, {KEY_MENU});       // reopens System on Info at once
    t = tap(t + 200, {KEY_ESC});  // System closes: the main menu shows
    t = tap(t + 200, {KEY_ESC});  // and closes, forgetting the submenu
    t = tap(t + 200, {KEY_MENU});
    h.run(makeHome(), int(t / 20) + 30);

    const std::string system = Locale::get(57)->text;
    const std::string info = Locale::get(58)->text;
    EXPECT_EQ(TGetMenu(0), 5);
    EXPECT_EQ(TGetMenu(1), MENU_NONE);
    // Main menu (untitled), System, Info, back home, System at once, the main menu, home, main menu.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", system, info, "", system, "", "", ""}));
    EXPECT_EQ(infoFocus, 9);
    ASSERT_EQ(formVec.count, 2);
    EXPECT_EQ(focusedRow(topForm()), 5);
    EXPECT_TRUE(h.saveFrame("mainmenu_basic_system_focused"));
}

TEST_F(MainMenu, RememberedRowsPastTheListKeepTheDefaultFocus)
{
    config.model.runState = 0;  // three rows; the model menu two
    TSetMenu(0, 6);
    TSetMenu(1, 8);
    std::string firstTop;
    int subFocus = -1;
    uint8_t levelWhileOpen = 0;
    h.onPause = [&] {
        if (firstTop.empty()) {
            firstTop = titleOf(topForm());
            subFocus = focusedRow(topForm());
            levelWhileOpen = TGetMenu(1);
        }
    };
    h.press(KEY_ESC, 100, 40);  // closes the model menu, opened from row 0 before the main menu
    h.press(KEY_ESC, 300, 40);
    h.run(new FormMainMenu(), 40);
    EXPECT_EQ(firstTop, Locale::get(37)->text);
    EXPECT_EQ(subFocus, 0);
    EXPECT_EQ(levelWhileOpen, 8);
    EXPECT_EQ(TGetMenu(0), 6);
    EXPECT_EQ(TGetMenu(1), MENU_NONE);  // Esc in the main menu
}

TEST_F(MainMenu, SoftKeys)
{
    FormMainMenu* menu = new FormMainMenu();
    std::vector<int> f1Kinds, f4Kinds;
    std::vector<std::string> f3Texts;
    std::vector<bool> throttleLock;
    bool receiverOutputShown = false;
    std::set<uint32_t> lockForms;  // F5's explorer asks for the code first, then F4's own
    h.onPause = [&] {
        if (formVec.count && dynamic_cast<FormReceiverOutput*>(topForm()))
            receiverOutputShown = true;
        if (formVec.count && dynamic_cast<FormPassword*>(topForm()))
            lockForms.insert(topForm()->openSerial);
        if (formVec.count && topForm() == menu && h.now() % 100 == 80) {
            f1Kinds.push_back(menu->softButtons[0].type);
            f4Kinds.push_back(menu->softButtons[3].type);
            f3Texts.push_back(menu->softButtons[2].text->text);
            throttleLock.push_back(config.model.modelFlags & MODEL_THROTTLE_LOCK);
        }
        if (h.now() == 500)
            config.lockCode = 57;  // locked from elsewhere: F4 follows within 100 ms
    };
    uint32_t t = tap(100, {KEY_1});  // 100: lock
    // F2 and Esc, F5 and Esc, F4, the passphrase and Yes (unlocks and saves), F3, Esc.
    t = tap(t + 300, {KEY_2, KEY_ESC, KEY_5, KEY_ESC, KEY_4});
    t = formharness::tap(h, t, formharness::passphraseKeys(57));
    t = tap(t, {KEY_5});
    t = tap(t + 300, {KEY_3, KEY_ESC});
    h.run(menu, int(t / 20) + 20);
    EXPECT_EQ(f1Kinds.front(), SOFTKEY_ICON_ALT);
    EXPECT_EQ(f1Kinds.back(), SOFTKEY_ICON_EDIT);
    EXPECT_TRUE(throttleLock.back());
    EXPECT_EQ(f4Kinds.front(), SOFTKEY_ICON_ALT);
    EXPECT_EQ(f4Kinds.back(), SOFTKEY_ICON_ALT);  // F4's password form unlocked again
    EXPECT_NE(std::find(f4Kinds.begin(), f4Kinds.end(), int(SOFTKEY_ICON_EDIT)), f4Kinds.end());
    EXPECT_EQ(f3Texts.back(), Locale::get(268)->text);  // user menu on: "Basic"
    EXPECT_TRUE(config.useUserMenu);
    // F2 receiver output; F5 the device explorer, locked: it asks for the code and closes.
    EXPECT_TRUE(receiverOutputShown);
    EXPECT_EQ(config.lockCode, 255);
    EXPECT_EQ(lockForms.size(), 2u);
    EXPECT_TRUE(opened(h).empty());
}

TEST_F(MainMenu, F3WithoutAModelDoesNothingAndTwiceKeepsTheRow)
{
    config.model.runState = 0;
    {
        FormMainMenu* menu = new FormMainMenu();
        h.press(KEY_3, 100, 40);
        h.press(KEY_ESC, 300, 40);
        h.run(menu, 40);
        EXPECT_FALSE(config.useUserMenu);
    }
    config.model.runState = 1;
    config.model.userMenu.append(1);
    config.model.userMenu.append(2);
    config.model.userMenu.append(3);
    FormMainMenu* menu = new FormMainMenu();
    std::vector<std::string> userRows;
    int focus = -1;
    const uint32_t start = h.now();
    h.onPause = [&] {
        if (h.now() == start + 440)
            userRows = captionsOf(menu);
        if (h.now() == start + 560)
            focus = focusedRow(menu);
    };
    h.clearKeys();
    tap(start + 100, {KEY_UP, KEY_UP, KEY_3, KEY_3, KEY_ESC});  // row 2, user list, basic list
    h.run(menu, 60);
    EXPECT_EQ(userRows, texts({59, 60, 61}));
    EXPECT_EQ(focus, 2);
    EXPECT_FALSE(config.useUserMenu);
}

TEST_F(MainMenu, UserMenuListsBuildWhateverTheyHold)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;
        std::vector<std::string> opens;  // Enter on every row in turn
    };
    std::vector<uint8_t> full(57, 40);
    const Case cases[] = {
        {"empty", {}, {}},
        {"empty choice, games, unused, unknown, duplicates",
         {0, 47, 54, 99, 52, 52},
         {"FormGovernor", "FormGovernor"}},
        {"full", full, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.useUserMenu = true;
        config.model.userMenu.clear();
        for (uint8_t code : c.codes)
            config.model.userMenu.append(code);
        StandInLog::clear();
        FormMainMenu* menu = new FormMainMenu();
        EXPECT_EQ(menu->children.count, c.codes.size());
        // Enter on every row in turn; whatever opens is closed again with Esc.
        h.clearKeys();
        const uint32_t start = h.now();
        uint32_t t = start + 100;
        if (c.codes.size() < 10)
            for (size_t i = 0; i < c.codes.size(); ++i)
                t = tap(t, {KEY_ENTER, KEY_UP}) + 120;
        uint32_t governorSeen = 0;
        h.onPause = [&] {
            // The governor screen is a real one: noted as a stand-in would record it.
            if (dynamic_cast<FormGovernor*>(topForm()) && formharness::Harness::topSerial() != governorSeen) {
                governorSeen = formharness::Harness::topSerial();
                StandInLog::record("FormGovernor", 0);
            }
            if (topForm() != menu && formVec.count > 1 && h.now() % 40 == 0)
                h.pressNext(KEY_ESC, 20);
        };
        h.press(KEY_ESC, t + 200, 40);
        h.run(menu, int((t - start) / 20) + 40);
        h.onPause = nullptr;
        if (c.codes.size() < 10) {
            EXPECT_EQ(opened(h), c.opens);
        }
        h.closeAll();
    }
}

TEST_F(MainMenu, UserMenuRowRebuildsAfterItsScreenClosed)
{
    config.useUserMenu = true;
    config.model.userMenu.append(36);  // the set-up itself: its edits show at once
    FormMainMenu* menu = new FormMainMenu();
    std::vector<std::string> rows;
    h.onPause = [&] {
        if (h.now() == 700)
            rows = captionsOf(menu);
    };
    tap(100, {KEY_ENTER, KEY_3, KEY_ESC});  // opens the set-up, adds an empty entry, closes
    tap(800, {KEY_ESC});
    h.run(menu, 60);
    EXPECT_EQ(rows, texts({267, 25}));
}

TEST_F(MainMenu, FramesShowTheListsAndTheSubmenuPanel)
{
    config.model.modelType = MODEL_HELI;
    config.model.userMenu.append(40);
    config.model.userMenu.append(1);
    struct Shot {
        uint32_t at;
        const char* name;
    };
    const Shot shots[] = {{300, "mainmenu_basic"}, {700, "mainmenu_user"}, {1100, "submenu_system"}};
    std::vector<QImage> frames;
    h.onPause = [&] {
        for (const Shot& s : shots)
            if (h.now() == s.at) {
                frames.push_back(h.frame());
                EXPECT_TRUE(h.saveFrame(s.name));
            }
    };
    tap(100, {KEY_MENU});
    tap(500, {KEY_3});                       // user menu
    tap(800, {KEY_3, KEY_DOWN, KEY_ENTER});  // basic again, up to System, Enter
    tap(1300, {KEY_ESC, KEY_ESC, KEY_ESC});
    h.run(makeHome(), 90);
    ASSERT_EQ(frames.size(), 3u);
    auto at = [&](int frame, int x, int y) { return frames[frame].pixel(x, y) & 0xFFFFFFu; };
    // Basic list: the focused first row (Model) and the plain background beside the rows.
    EXPECT_EQ(at(0, 240, 85), testgui::roleRgb(COLOR_FOCUS));
    EXPECT_EQ(at(0, 4, 300), testgui::roleRgb(COLOR_BACKGROUND));
    // User list on the rounded panel, its first row (Info) focused.
    EXPECT_EQ(at(1, 240, 75), testgui::roleRgb(COLOR_FOCUS));
    EXPECT_EQ(at(1, 240, 300), testgui::roleRgb(COLOR_PANEL));
    // The system submenu: first row focused, the panel below the rows, no soft keys.
    EXPECT_EQ(at(2, 240, 133), testgui::roleRgb(COLOR_FOCUS));
    EXPECT_EQ(at(2, 240, 455), testgui::roleRgb(COLOR_PANEL));
}

}  // namespace test_mainmenu
