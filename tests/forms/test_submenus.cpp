// The rows of the submenus and of the main menu's basic list for each model type and each setting
// the row conditions read, and the submenus' keys: the model menu's rebuild after a screen closed,
// the remembered row, Esc and the system menu's F2.

#include "forms/formselectmodel.h"
#include "forms/formsubmenus.h"
#include "lua/luaengine.h"
#include "menutest.h"
#include "platform/hostfiles.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"

#include <functional>
#include <memory>

namespace test_submenus {

using menutest::captionsOf;
using menutest::focusedRow;
using menutest::MenuTest;
using menutest::ModelSetup;
using menutest::texts;
using menutest::topForm;

namespace {

// Starts from the fixture's default model and sets the type before the change runs, so a case
// states only what differs from the defaults and its change could even replace the type. Without a
// second argument the std::function is empty and is skipped.
ModelSetup setup(int32_t type, std::function<void(ModelSetup&)> change = nullptr)
{
    ModelSetup s;
    s.modelType = type;
    if (change)
        change(s);
    return s;
}

}  // namespace

class SubMenuRows : public MenuTest {};

// Builds each menu directly from its factory, without running it, and compares the captions in
// order. A row that is absent, surplus or in another place therefore fails its case. Neighbouring
// cases differ in a setting or two, which shows what a row depends on: swash type 2 or the heli
// flag takes text 338 out of the helicopter's model menu.
TEST_F(SubMenuRows, RowsFollowTheModelAndTheLanguage)
{
    struct Case {
        const char* what;
        Link::Factory menu;
        ModelSetup model;
        const char* language;
        std::vector<std::string> rows;
        int luaMenu;  // 0: none asked for
    };
    // The fine tuning menus share these five leading rows and the closing row 68; only the rows
    // between them depend on the model. For example, fine({384}) gives 65, 361, 66, 67, 70, 384,
    // 68.
    const std::vector<std::string> fineCommon = texts({65, 361, 66, 67, 70});
    // Works on a copy, so the shared rows stay unchanged from one case to the next.
    auto fine = [&](std::initializer_list<uint32_t> middle) {
        std::vector<std::string> rows = fineCommon;
        for (const std::string& t : texts(middle))
            rows.push_back(t);
        rows.push_back(Locale::get(68)->text);
        return rows;
    };
    // The expected texts are looked up while this table is built, before the loop writes another
    // language code to the configuration. The Chinese case thus tests which rows appear, here the
    // list without 711, and not their translation.
    const Case cases[] = {
        {"model menu without a model", FormModelMenu::instance,
         setup(MODEL_AERO, [](ModelSetup& s) { s.runState = 0; }), "en", texts({59, 60}), 0},
        {"model menu of an aeroplane", FormModelMenu::instance, setup(MODEL_AERO), "en",
         texts({59, 60, 61, 627, 62, 63, 64, 548}), 0},
        {"model menu of a helicopter", FormModelMenu::instance, setup(MODEL_HELI), "en",
         texts({59, 60, 61, 627, 62, 63, 338, 64, 548}), 0},
        {"helicopter with a mechanical swash", FormModelMenu::instance,
         setup(MODEL_HELI, [](ModelSetup& s) { s.swashType = 2; }), "en",
         texts({59, 60, 61, 627, 62, 63, 64, 548}), 0},
        {"helicopter variant", FormModelMenu::instance, setup(MODEL_HELI, [](ModelSetup& s) { s.heli = 1; }),
         "en", texts({59, 60, 61, 627, 62, 63, 64, 548}), 0},
        {"fine tuning of a general model", FormFineTuningMenu::instance,
         setup(MODEL_GENERAL, [](ModelSetup& s) { s.gyroFlags = GYRO_GYRO1 | GYRO_GOVERNOR; }), "en",
         fine({}), Lua::MENU_FINE},
        {"general model with wing servos and flaps: no butterfly, no throttle limit",
         FormFineTuningMenu::instance, setup(MODEL_GENERAL, [](ModelSetup& s) { s.wingType = 4; }), "en",
         fine({}), Lua::MENU_FINE},
        {"helicopter with governor", FormFineTuningMenu::instance,
         setup(MODEL_HELI, [](ModelSetup& s) { s.gyroFlags = GYRO_GOVERNOR; }), "en", fine({339, 342, 461}),
         Lua::MENU_FINE},
        {"helicopter without governor", FormFineTuningMenu::instance, setup(MODEL_HELI), "en",
         fine({339, 461}), Lua::MENU_FINE},
        {"copter with a third gyro", FormFineTuningMenu::instance,
         setup(MODEL_COPTER, [](ModelSetup& s) { s.gyroFlags = GYRO_GYRO3; }), "en", fine({339}),
         Lua::MENU_FINE},
        {"copter without gyros", FormFineTuningMenu::instance,
         setup(MODEL_COPTER, [](ModelSetup& s) { s.gyroFlags = GYRO_GOVERNOR; }), "en", fine({}),
         Lua::MENU_FINE},
        {"aeroplane, V-tail, one aileron", FormFineTuningMenu::instance,
         setup(MODEL_AERO, [](ModelSetup& s) { s.tailType = 1; }), "en", fine({384}), Lua::MENU_FINE},
        {"aeroplane, ailevator, two ailerons, gyro", FormFineTuningMenu::instance,
         setup(MODEL_AERO,
               [](ModelSetup& s) {
                   // Three settings are changed at once, so this case covers the order of the rows
                   // they bring in together. The cases around it change the tail type alone: type
                   // 3, for instance, adds only 505.
                   s.tailType = 2;
                   s.wingType = 1;
                   s.gyroFlags = GYRO_GYRO2;
               }),
         "en", fine({367, 385, 441, 505, 339}), Lua::MENU_FINE},
        {"aeroplane, delta", FormFineTuningMenu::instance,
         setup(MODEL_AERO, [](ModelSetup& s) { s.tailType = 4; }), "en", fine({386}), Lua::MENU_FINE},
        {"aeroplane, four tail surfaces", FormFineTuningMenu::instance,
         setup(MODEL_AERO, [](ModelSetup& s) { s.tailType = 3; }), "en", fine({505}), Lua::MENU_FINE},
        {"advanced", FormAdvancedMenu::instance, setup(MODEL_AERO), "en",
         texts({357, 77, 78, 356, 372, 604, 606, 649, 497, 484}), Lua::MENU_ADVANCED},
        {"timers and sensors", FormTimersMenu::instance, setup(MODEL_AERO), "en",
         texts({71, 354, 450, 474, 693, 72, 73, 526}), Lua::MENU_TELEMETRY},
        {"applications", FormAppMenu::instance, setup(MODEL_AERO), "en",
         texts({56, 347, 395, 644, 643, 711, 704, 675}), Lua::MENU_APPS},
        {"applications in Chinese", FormAppMenu::instance, setup(MODEL_AERO), "zh",
         texts({56, 347, 395, 644, 643, 704, 675}), Lua::MENU_APPS},
        {"system", FormSystemMenu::instance, setup(MODEL_AERO), "en",
         texts({74, 75, 76, 79, 378, 456, 310, 730, 740, 58}), Lua::MENU_SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model, the language and the remembered rows must be in place before the factory is
        // called, because the captions are read straight after construction and no form manager
        // runs in between.
        c.model.apply();
        // Copies at most one byte less than the array holds and fills the rest of that span with
        // zeros, so a shorter code leaves nothing of the one before it. The last byte is not
        // written.
        std::strncpy(config.language, c.language, sizeof config.language - 1);
        TResetMenu();
        StandInLog::clear();
        // The menu is never handed to the form manager here, so the test owns it and frees it at
        // the end of each round.
        std::unique_ptr<Form> menu(c.menu(nullptr));
        EXPECT_EQ(captionsOf(menu.get()), c.rows);
        EXPECT_EQ(focusedRow(menu.get()), 0);
        EXPECT_EQ(TGetMenu(1), 0);  // none became the first row
    }
}

// The remembered row is a wish, not a guarantee: a menu with fewer rows falls back to its first
// row but must not overwrite the stored number.
TEST_F(SubMenuRows, RememberedRowIsFocusedWhenItExistsElseTheFirstStaysAndIsKept)
{
    struct Case {
        int remembered;
        int focused;
        int keptLevel;
    };
    // The system menu has ten rows, so 9 is the last one that exists and 10 the first that does
    // not. 127 is the largest value the int8_t passed to TSetMenu can hold.
    const Case cases[] = {{3, 3, 3}, {9, 9, 9}, {10, 0, 10}, {127, 0, 127}};
    for (const Case& c : cases) {
        TSetMenu(1, int8_t(c.remembered));
        std::unique_ptr<Form> menu(FormSystemMenu::instance(nullptr));
        EXPECT_EQ(focusedRow(menu.get()), c.focused) << c.remembered;
        EXPECT_EQ(TGetMenu(1), c.keptLevel) << c.remembered;
    }
}

TEST_F(SubMenuRows, UserFocusMovesAreRememberedAndEscClosesKeepingThem)
{
    // A menu with its rows in its own frame and one with an inner list frame.
    const Link::Factory menus[] = {FormTimersMenu::instance, FormFineTuningMenu::instance};
    for (Link::Factory factory : menus) {
        std::vector<uint8_t> levels;
        std::vector<int> focus;
        // The harness is shared by both rounds, so the key script of the first menu has to go
        // before the second is written.
        h.clearKeys();
        // Virtual time runs on from one round to the next, so key times and the sampling time are
        // counted from here.
        const uint32_t start = h.now();
        // The taps are 120 ms apart, so the second Up comes at start + 220. The value returned is
        // used as the time of the Esc that follows.
        const uint32_t t = tap(start + 100, {KEY_UP, KEY_UP});
        h.onPause = [&] {
            // Samples after the second Up and before the Esc, while the menu is still open. The
            // values go into vectors so that a sample never taken, or taken twice, fails the
            // comparison with a single 4.
            if (h.now() == start + 320) {
                levels.push_back(TGetMenu(1));
                focus.push_back(focusedRow(topForm()));
            }
        };
        tap(t, {KEY_ESC});
        // Must come before the factory call, since the menu takes its first focus from this value.
        // From row 2 the two Up keys lead to row 4.
        TSetMenu(1, 2);
        h.run(factory(nullptr), 200);
        // The hook holds references to vectors that end with this round, so it must not outlive
        // it.
        h.onPause = nullptr;
        EXPECT_EQ(levels, std::vector<uint8_t>{4});
        EXPECT_EQ(focus, std::vector<int>{4});
        EXPECT_EQ(formVec.count, 0);  // Esc closed it
        EXPECT_EQ(TGetMenu(1), 4);    // and kept the row
    }
}

TEST_F(SubMenuRows, ModelMenuRebuildsAfterAModelWasSelected)
{
    // Run state 0 stands for no model, which gives the short list of two rows to begin with.
    ModelSetup none;
    none.runState = 0;
    none.apply();
    {
        // The saved model is a local in its own block, so it is gone before the menu runs; what
        // the configuration holds at the end must have come from the file.
        Model plane(24);
        plane.name.assign("Plane");
        plane.runState = 1;
        ASSERT_EQ(plane.save(true), 0);
    }
    std::vector<std::string> before, after;
    int focusAfter = -1;
    Form* menu = nullptr;
    bool selectionShown = false;
    h.onPause = [&] {
        // The first pause comes while the menu is the only form. Its pointer is kept because the
        // top form changes as soon as the selection opens.
        if (!menu)
            menu = topForm();
        // Remembers a sighting, as the selection is on top only for part of the run.
        selectionShown = selectionShown || dynamic_cast<FormSelectModel*>(topForm());
        // The name is stored before the request flag is cleared, since the cleared flag is what
        // tells the waiting side that the answer is there.
        if (fileOpenRequest.load()) {
            fileName = QStringLiteral("Model/0001Plan.jsn");  // the host's dialog answers
            fileOpenRequest.store(false);
        }
        if (h.now() == 60)
            before = captionsOf(menu);
        // Samples once, after the F5 at 500 and before the Esc at 1000 that closes the menu. An
        // exact time could be stepped over, so the first pause from 800 on is taken and
        // focusAfter, no longer negative, stops further samples.
        if (h.now() >= 800 && focusAfter < 0) {  // the file request moves the clock in 1 ms steps
            after = captionsOf(menu);
            focusAfter = focusedRow(menu);
        }
    };
    // Enter on Select Model; F5 in the built list loads the model file the dialog names.
    h.press(KEY_ENTER, 100, 40);
    h.press(KEY_5, 500, 40);
    h.press(KEY_ESC, 1000, 40);
    h.run(FormModelMenu::instance(nullptr), 70);
    EXPECT_TRUE(selectionShown);
    EXPECT_EQ(before, texts({59, 60}));
    // These are the rows expected of an aeroplane in the table above, now in the same menu object
    // that showed two rows before.
    EXPECT_EQ(after, texts({59, 60, 61, 627, 62, 63, 64, 548}));
    EXPECT_EQ(focusAfter, 0);
    EXPECT_STREQ(config.model.name.text, "Plane");
}

// The toggle belongs to the long press: a short one changes nothing, and holding on after the
// first repeat must not switch the figures back off.
TEST_F(SubMenuRows, SystemMenuF2TogglesTheMemoryFiguresOncePerLongPress)
{
    struct Case {
        const char* what;
        uint32_t hold;
        uint8_t memory;
    };
    const Case cases[] = {
        {"brief", 60, 0},
        {"to the first repeat", 1000, 1},
        {"long past it", 3000, 1},
    };
    for (const Case& c : cases) {
        // Reset for each case, because a toggle left over from the case before would turn the
        // expected 1 into 0.
        displayMemory = 0;
        h.clearKeys();
        h.press(KEY_2, h.now() + 100, c.hold);
        // F2 goes down 100 ms from now and is held for the case's time, so Esc follows 200 ms
        // after its release. For a hold of 1000 that means release at 1100 and Esc at 1300.
        h.press(KEY_ESC, h.now() + c.hold + 300, 40);
        h.run(FormSystemMenu::instance(nullptr), 300);
        EXPECT_EQ(displayMemory, c.memory) << c.what;
        EXPECT_EQ(formVec.count, 0) << c.what;
    }
}

}  // namespace test_submenus
