// Form: layout space, the status message box, the help hint, the soft keys and the keys every form
// shares (rotary navigation, power and trims with chained trims), and the Lua stop and restart.

#include <gtest/gtest.h>

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

#include <cstring>
#include <string>
#include <vector>

namespace test_form {

using formharness::Harness;
using formharness::ProbeForm;
using testgui::blend;
using testgui::rgb;

namespace {

// Swaps the top byte for the alpha and keeps the colour bits, so 0xFF123456 with alpha 85 gives
// 0x55123456. The alpha must lie in 0..255, because the shift drops higher bits.
uint32_t withAlpha(uint32_t colour, int alpha)
{
    return (colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

}  // namespace

// With neither title nor keys the form offers 450. The key bar takes 45 and a title 32, hence 405,
// 373 and 418 in the table. The repeated calls check that each share is taken off or given back
// once, however often the setter runs in the same state.
TEST(Form, TitleAndSoftKeysChangeTheUsableHeight)
{
    static const String title("Title");
    static const String other("Other");
    struct Case {
        const char* name;
        std::vector<const String*> titles;
        std::vector<bool> hides;
        int16_t expect;
    };
    const Case cases[] = {
        {"defaults", {}, {}, 405},
        {"title", {&title}, {}, 373},
        {"title twice", {&title, &other}, {}, 373},
        {"title removed", {&title, nullptr}, {}, 405},
        {"keys hidden", {}, {true}, 450},
        {"keys hidden twice, shown", {}, {true, true, false}, 405},
        {"shown while shown", {}, {false}, 405},
        {"title and hidden keys", {&title}, {true}, 418},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        for (const String* t : c.titles)
            form.setTitle(t);
        for (bool hide : c.hides)
            form.setDisableButtons(hide);
        EXPECT_EQ(form.usableHeight, c.expect);
    }
    Form form;
    EXPECT_EQ(form.usableWidth, 480);
    EXPECT_EQ(form.border, 10);
    EXPECT_EQ(form.scrollFrame, &form);
    form.flightModeIndex = 3;
    EXPECT_EQ(form.pageValue, 3);  // one field, two names
}

// Samples three moments of a two second message: 1000 ms while it is opaque, 1920 ms during the
// fade and 2040 ms after the expiry. Pixels are compared with colours computed here, so the test
// depends on the box's height as well as on its layers.
TEST(Form, StatusMessageBoxFadesOutAndClears)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t clockBefore;  // moves the clock first: -1000 puts the expiry across the 32-bit wrap
    };
    const Case cases[] = {
        {"one line", "Saved", 0},
        {"two lines", "Saved\nModel 1", 0},
        {"across the clock wrap", "Saved", int32_t(Harness::WRAP_AT) - 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;  // starts the fonts before their metrics are asked for
        const int h1 = Font::getFontHeight(Font::getFont(1));
        // The clock has to move before the start time is taken and the message is set, as both the
        // samples and the expiry count from there.
        h.advance(c.clockBefore);
        const bool two = std::strchr(c.text, '\n') != nullptr;
        // For a font 20 high this gives 44 for one line and 68 for two. The samples lie 3 pixels
        // inside and 2 pixels below that lower edge, so a box of the wrong height fails.
        const int boxHeight = two ? 2 * h1 + 28 : h1 + 24;
        // The box lies on the form's area: x 10.., y 40 + 10.. (below the header).
        const int top = 50;
        const uint32_t bg = rgb(GetColor(COLOR_BACKGROUND));
        // Two layers, from the bottom up: the panel colour at the full alpha over the background,
        // then the edit colour at a third of it. An opaque box thus has 255 and 85. Swapping the
        // layers would give another colour.
        auto boxPixel = [&](int alpha) {
            return blend(withAlpha(GetColor(COLOR_EDIT), alpha / 3),
                         blend(withAlpha(GetColor(COLOR_PANEL), alpha), bg));
        };
        std::vector<uint32_t> inside, below, drawnAt;
        std::vector<uint8_t> stillNew;
        const uint32_t start = h.now();
        ProbeForm* form = new ProbeForm();
        h.onPause = [&] {
            // The unsigned difference stays right when the clock wraps between the start and now.
            const uint32_t t = h.now() - start;
            if (t == 1000 || t == 1920 || t == 2040) {
                // The alpha follows from the time of drawing and not from the time of the pause,
                // so the last print's time is kept with each sample.
                drawnAt.push_back(form->printAt.back() - start);
                // The frame of the tick before the pause.
                inside.push_back(h.pixel(30, top + boxHeight - 3));
                below.push_back(h.pixel(30, top + boxHeight + 2));
                stillNew.push_back(Form::messageNew);
            }
        };
        // The 2 is in seconds; the fade below is computed against 2000 ms.
        Form::setStatusMessage(c.text, 2);
        h.run(form, 103);
        // The checks below index all three samples, so a missed moment has to end the test here.
        ASSERT_EQ(inside.size(), 3u);
        EXPECT_EQ(inside[0], boxPixel(255));
        EXPECT_EQ(below[0], bg);
        // In its last 255 ms the box's alpha is the time left.
        ASSERT_GT(drawnAt[1], 2000u - 255u);
        // A frame drawn at 1900 ms, for example, has 100 ms left and so an alpha of 100. The
        // assertion before it makes sure that the frame falls into the fade at all.
        EXPECT_EQ(inside[1], boxPixel(int(2000 - drawnAt[1])));
        // Expired: drawn no more, and the message is cleared.
        EXPECT_EQ(inside[2], bg);
        EXPECT_EQ(stillNew[1], 1);
        EXPECT_EQ(stillNew[2], 0);
        EXPECT_EQ(Form::statusMessage.length, 0);
    }
}

TEST(Form, TitleAndSoftKeysOnTheDrawnFrame)
{
    Harness h;
    ProbeForm* form = new ProbeForm();
    static const String title("Servo setup");
    static const String yes("Yes");
    static const String edit("Edit");
    form->setTitle(&title);
    form->softButtons[0] = SoftButton{SOFTKEY_TEXT_ALT, {&yes}};
    form->softButtons[1] = SoftButton{SOFTKEY_TEXT, {&edit}};
    form->softButtons[2] = SoftButton{SOFTKEY_EMPTY, {nullptr}};
    form->softButtons[3] = SoftButton{7, {&edit}};  // unknown types draw nothing
    form->softButtons[4].type = SOFTKEY_ICON_ALT;
    form->softButtons[4].image = &Images::Add;
    h.run(form, 3);
    const QImage frame = h.frame();
    h.saveFrame("form_title_and_keys");

    const Font_Enum titleFont = Font::getFont(2);
    // The form's area starts at 10, 50 on the screen; the title's text is 12 to the right of that
    // and 10 below it.
    EXPECT_EQ(Harness::textMismatch(frame, 10 + 12, 50 + 10, "Servo setup", titleFont,
                                    GetColor(COLOR_BAR_TEXT), rgb(GetColor(COLOR_BAR))),
              0);
    EXPECT_EQ(h.pixel(15, 52), rgb(GetColor(COLOR_BAR)));

    // Slots: 88 wide, 93 apart, at y 40 + 395, 40 high.
    const int y = 40 + 395;
    struct Slot {
        int index;
        ColorRole background;  // COLOR_TRANSPARENT: nothing drawn
    };
    const Slot keySlots[] = {
        {0, COLOR_KEY_ALT}, {1, COLOR_PANEL}, {2, COLOR_PANEL}, {3, COLOR_TRANSPARENT}, {4, COLOR_KEY_ALT}};
    for (const Slot& s : keySlots) {
        SCOPED_TRACE(s.index);
        const uint32_t expect = s.background == COLOR_TRANSPARENT ? rgb(GetColor(COLOR_BACKGROUND))
                                                                  : rgb(GetColor(s.background));
        // Samples 6 pixels inside the slot's left edge at half its height; for slot 2 that is x =
        // 10 + 186 + 6 = 202. Slot 3 must show the form's background, while the empty slot 2 still
        // has a panel.
        EXPECT_EQ(h.pixel(10 + s.index * 93 + 6, y + 20), expect);
    }
    EXPECT_EQ(Harness::softKeyTextMismatch(frame, 0, "Yes", true), 0);
    EXPECT_EQ(Harness::softKeyTextMismatch(frame, 1, "Edit", false), 0);
    // A wrong text has to give a mismatch, otherwise the two zeros above would prove nothing.
    EXPECT_GT(Harness::softKeyTextMismatch(frame, 0, "No", true), 0);
    // The icon of slot 4 sits centred on the slot.
    const int iconX = 10 + 4 * 93 + 44 - Images::Add.width / 2;
    // Counts only the pixels in the pure icon colour. Partly covered edge pixels are blended and
    // do not match, so the check asks for a minimum and not for an exact number.
    int iconPixels = 0;
    for (int py = 0; py < Images::Add.height; ++py)
        for (int px = 0; px < Images::Add.width; ++px)
            iconPixels += h.pixel(iconX + px, y + 20 - Images::Add.height / 2 + py)
                == rgb(GetColor(COLOR_KEY_ALT_TEXT));
    EXPECT_GT(iconPixels, 20);
}

// A bar declared again replaces the whole earlier one: keys it leaves out are empty, not kept.
TEST(Form, DeclaredSoftKeysFillFromTheLeftAndEmptyTheRest)
{
    Form form;
    static const String own("3/8");
    // All five slots are filled first, so that a key kept by the second call would show up in the
    // last two.
    form.setSoftKeys({Form::iconKey(Images::Add), Form::iconKey(Images::Add), Form::iconKey(Images::Add),
                      Form::iconKey(Images::Add), Form::iconKey(Images::Add)});
    form.setSoftKeys({Form::textKey(MSG_OK, SOFTKEY_TEXT), Form::NO_KEY, Form::textKey(&own)});
    // softKey gives access to the slot itself, and the assignment changes the bar in place. F2 is
    // slot 1, the one NO_KEY has just left empty.
    form.softKey(Form::F2) = Form::iconKey(Images::Delete, SOFTKEY_IMAGE);

    struct Expect {
        int32_t type;
        // Compared by address: a key has to refer to the very string or image it was given. The
        // third entry also pins the type textKey uses when none is named.
        const void* pointer;
    };
    const Expect expected[] = {{SOFTKEY_TEXT, Locale::get(MSG_OK)},
                               {SOFTKEY_IMAGE, &Images::Delete},
                               {SOFTKEY_TEXT_ALT, &own},
                               {SOFTKEY_EMPTY, nullptr},
                               {SOFTKEY_EMPTY, nullptr}};
    for (int slot = 0; slot < Form::SOFTKEY_COUNT; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(form.softButtons[slot].type, expected[slot].type);
        EXPECT_EQ(form.softButtons[slot].pointer, expected[slot].pointer);
    }
}

// Sets the idle time directly and draws only the title for each value. The hint's alpha is the
// distance to the nearer end of the 5000..15000 ms window divided by 8, limited to 255: 5800 gives
// 800 / 8 = 100 and 14600 gives 400 / 8 = 50. The icon has 127 more, with the same limit, so it
// stays half visible outside the window.
TEST(Form, HelpHintFadesInAfterFiveSecondsAndOutByFifteen)
{
    Harness h;
    Form form;
    static const String title("Timers");
    form.setTitle(&title);
    form.helpPage = 12;
    const Font_Enum hintFont = Font::getFont(3);
    const char* hint = Locale::get(710)->text;
    const int w = Font::getFontWidth(hintFont, hint, 100);
    // The icon is 24 wide and ends 5 before the right edge of the 460 wide view, so it starts at
    // 431.
    const int iconX = 460 - 24 - 5;
    const uint32_t bar = rgb(GetColor(COLOR_BAR));
    // A fully covered pixel of the help icon.
    int ix = -1, iy = -1;
    // Walks the 24 by 20 coverage values row by row up to the first full one; index 50 would be
    // column 2 of row 2. Only at full coverage does the pixel's colour depend on the icon's alpha
    // alone.
    for (int i = 0; i < 24 * 20 && ix < 0; ++i)
        if (Images::Help.data[i] == 255) {
            ix = i % 24;
            iy = i / 24;
        }
    ASSERT_GE(ix, 0);

    struct Case {
        uint16_t t;
        int hintAlpha;
        int iconAlpha;
        // The flag changes only past 15000 ms; at exactly 15000 the hint is invisible already but
        // does not count as shown yet.
        uint8_t displayedAfter;
    };
    const Case cases[] = {
        {0, 0, 127, 0},       {5000, 0, 127, 0},   {5800, 100, 227, 0}, {9999, 255, 255, 0},
        {12000, 255, 255, 0}, {14600, 50, 177, 0}, {15000, 0, 127, 0},  {15001, 0, 127, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Form::helpDisplayed = 0;
        helpTimeout = c.t;
        testgui::ensureLcd(0xFF000000);
        DisplayAdapter root(nullptr);
        DisplayAdapter view(&root);
        // The title is printed in the view's own coordinates, so the pixels read back from the
        // screen below add 10 and 50.
        view.setDimensions(10, 50, 460, 390);
        form.printTitle(&view);
        const uint32_t hintBox = lcdhost::pixel(10 + iconX - w - 12, 50 + 16);
        EXPECT_EQ(hintBox, c.hintAlpha ? blend(withAlpha(GetColor(COLOR_PANEL), c.hintAlpha), bar) : bar);
        // The icon lies inside the hint's box.
        EXPECT_EQ(lcdhost::pixel(10 + iconX + ix, 50 + 5 + iy),
                  blend(withAlpha(GetColor(COLOR_TEXT), c.iconAlpha), hintBox));
        EXPECT_EQ(Form::helpDisplayed, c.displayedAfter);
    }
    // Once shown, the hint stays away and the count restarts.
    Form::helpDisplayed = 1;
    helpTimeout = 9000;
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(10, 50, 460, 390);
    form.printTitle(&view);
    EXPECT_EQ(helpTimeout, 0);
    // Chinese or Japanese, or no help page: no icon.
    LanguageCode zh;
    std::strcpy(zh.code, "zh");
    locale.codes.append(zh);
    config.languageIndex = int16_t(locale.getIndexByCode("zh"));
    testgui::ensureLcd(0xFF000000);
    form.printTitle(&view);
    // The language list and the index are global. Both are put back before the next check, which
    // has to find the icon missing because of the help page alone.
    locale.codes.removeLast();
    config.languageIndex = -1;
    EXPECT_EQ(lcdhost::pixel(10 + iconX + ix, 50 + 5 + iy), bar);
    form.helpPage = 0;
    testgui::ensureLcd(0xFF000000);
    form.printTitle(&view);
    EXPECT_EQ(lcdhost::pixel(10 + iconX + ix, 50 + 5 + iy), bar);
}

// The key goes down at 5200 and up at 5240. The count is 0 while it is held and starts again at
// the release, so at 6000 it has reached 6000 - 5240 = 760.
TEST(Form, HelpTimeoutCountsTimeWithoutKeys)
{
    Harness h;
    std::vector<uint16_t> seen;
    h.onPause = [&] {
        if (h.now() == 5000 || h.now() == 5220 || h.now() == 6000)
            seen.push_back(helpTimeout);
    };
    h.press(KEY_ESC, 5200, 40);
    // 301 ticks of 20 ms are needed to reach the last sample at 6000 ms.
    h.run(new ProbeForm(), 301);
    EXPECT_EQ(seen, (std::vector<uint16_t>{5000, 0, 760}));
}

TEST(Form, RotaryMovesTheFocusReversedOnRequest)
{
    struct Case {
        bool reversed;
        ButtonCode key;
        int expect;
    };
    const Case cases[] = {{false, KEY_UP, 2}, {false, KEY_DOWN, 0}, {true, KEY_UP, 0}, {true, KEY_DOWN, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        config.reversedNavigation = c.reversed;
        Form form;
        Row* rows[3];
        for (Row*& r : rows) {
            r = makeRow({new TestWidget()});
            form.addComponent(r);
        }
        // The first call focuses row 0 and the second row 1, which leaves a neighbour on both
        // sides for either direction.
        form.focusNext();
        form.focusNext();
        ASSERT_TRUE(rows[1]->hasFocus());
        EXPECT_TRUE(form.buttonClicked(c.key, 1));
        EXPECT_TRUE(rows[c.expect]->hasFocus());
        // A key that is not shared by all forms has to be reported as unused.
        EXPECT_FALSE(form.buttonClicked(KEY_5, 1));
    }
    config.reversedNavigation = false;
}

// The key does not open the power form itself: it sets a request and returnHome, and the form
// manager acts on them. With the key disabled neither may be set, yet the key still counts as
// handled.
TEST(Form, PowerKeyAsksForThePowerFormUnlessADialogDisablesIt)
{
    Harness h;
    powerFormDisabled = 1;
    EXPECT_TRUE(Form::buttonClickedDefault(KEY_POWER, 1));  // still counts as used
    EXPECT_EQ(powerFormBtnPressed, 0);
    EXPECT_EQ(h.manager().returnHome, 0);
    powerFormDisabled = 0;
    EXPECT_TRUE(Form::buttonClickedDefault(KEY_POWER, 1));
    EXPECT_EQ(powerFormBtnPressed, 1);
    EXPECT_EQ(h.manager().returnHome, 1);
    EXPECT_FALSE(Form::buttonClickedDefault(KEY_ENTER, 1));
    // Both requests are global state and would otherwise reach whatever runs next.
    powerFormBtnPressed = 0;
    h.manager().returnHome = 0;
}

// Holds a trim key for far longer than needed and checks both the trims and the number of key
// events. The count shows when the repeating was stopped: reaching an end or the centre stops it
// in the same event, so 95 to 100 takes 5. If a chained trim moves alone, one more event is needed
// to find that nothing moves: 97 to 100 takes 4.
TEST(Form, HeldTrimKeyStepsUntilAnEndOrTheCentre)
{
    struct Case {
        const char* name;
        ButtonCode key;
        // Entries left out of a row are 0, so {95} sets trim 0 and centres the others.
        int8_t start[6];       // trims 0..5 of the active flight mode
        // The first switch moves trim 4 and the second trim 5. The kind has to belong to the
        // pressed key: 106 goes with KEY_TRIM1_UP and 108 with KEY_TRIM3_UP, while 107 leaves trim
        // 4 at 50.
        int8_t chainKinds[2];  // source kinds of the two trim switches (-1 none)
        bool usb;
        int8_t expect[6];
        unsigned keys;  // events of the trim key the form saw (each one a trim step, but with USB)
    };
    const Case cases[] = {
        {"up to the end", KEY_TRIM1_UP, {95}, {-1, -1}, false, {100}, 5},
        {"down to the centre", KEY_TRIM1_DOWN, {3}, {-1, -1}, false, {0}, 3},
        {"up to the centre", KEY_TRIM1_UP, {-2}, {-1, -1}, false, {0}, 2},
        {"second trim down", KEY_TRIM2_DOWN, {0, 2}, {-1, -1}, false, {0, 0}, 2},
        // A trim at its end with nothing chained stops at once.
        {"at the end", KEY_TRIM1_UP, {100}, {-1, -1}, false, {100}, 1},
        // A chained trim that still moves keeps the key repeating.
        {"chained moves on", KEY_TRIM1_UP, {100, 0, 0, 0, 97}, {106, -1}, false, {100, 0, 0, 0, 100}, 4},
        {"both step", KEY_TRIM1_UP, {98, 0, 0, 0, 97}, {106, -1}, false, {100, 0, 0, 0, 99}, 2},
        {"second chain when the first is at its end",
         KEY_TRIM3_UP,
         {0, 0, 100, 0, 100, 98},
         {108, 108},
         false,
         {0, 0, 100, 0, 100, 100},
         3},
        {"chain on another key", KEY_TRIM1_UP, {100, 0, 0, 0, 50}, {107, -1}, false, {100, 0, 0, 0, 50}, 1},
        {"USB host attached", KEY_TRIM1_UP, {10}, {-1, -1}, true, {10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& model = config.model;
        model.runState = 4;  // trims step only in normal operation
        FlightMode& mode = model.flightModes[0];
        for (int i = 0; i < 6; ++i) {
            mode.trims[i].value = c.start[i];
            mode.trims[i].function = FUNC_TRIM;  // the trim is its own function, in single steps
            mode.trims[i].step = 1;
        }
        mode.trimControls[0].sourceKind = c.chainKinds[0];
        mode.trimControls[1].sourceKind = c.chainKinds[1];
        USB_Connected.store(c.usb ? 1 : 0);
        // Without a stop, 3000 ms would bring 20 events: at 100, at 920 and then every 120 ms up
        // to 3080.
        h.press(c.key, 100, 3000);
        ProbeForm* form = new ProbeForm();
        h.run(form, 160);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(mode.trims[i].value, c.expect[i]) << "trim " << i;
        // Releases are recorded too, under a code of their own, so only the trim key's code is
        // counted.
        unsigned keys = 0;
        for (ButtonCode code : form->codes())
            keys += code == c.key;
        EXPECT_EQ(keys, c.keys);
        // The model outlives the case, so the single step must not stay in it.
        for (TrimParams& t : mode.trims)
            t.step = 2;
    }
}

// Each case stops the applications, starts them again and then asks for a second start. The
// console lines serve as the record of what ran, which is why they are cleared before each step.
TEST(Form, LuaAppsStopAndRestartAroundScreens)
{
    struct Case {
        const char* name;
        bool active;
        bool failingApp;  // a second listed application whose chunk returns no table
        bool disableResult;
        std::vector<std::string> disablePrinted;
        std::vector<std::string> enablePrinted;
        const char* message;
    };
    const Case cases[] = {
        {"inactive", false, false, false, {}, {"init 4"}, ""},
        {"active", true, false, true, {"destroy"}, {"init 4"}, ""},
        // A failed load is reported and the init step still runs for the others.
        {"load fails", false, true, false, {}, {"E:Error in bad: 5", "init 4"}, "Error loading Lua apps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.model.lua.clear();
        luaprobe::installProbe(config.model);
        if (c.failingApp) {
            luaprobe::writeApp("bad.lua", "return 5");
            luaprobe::list(config.model, "bad.lua");
        }
        if (c.active) {
            // The init step runs on loaded applications, so loading comes first; together they
            // give the active state the case starts from.
            Lua::loadApps(&config.model.lua, false);
            Lua::runStep(Lua::APP_INIT, 0);
        }
        Lua::clearTextLines();
        // The result tells whether anything was running, so the cases without a started engine
        // expect false and no "destroy".
        EXPECT_EQ(Form::disableLuaBackup(), c.disableResult);
        EXPECT_EQ(luaprobe::consoleLines(), c.disablePrinted);
        // Stopped with its values copied back into the model's list.
        EXPECT_EQ(luaprobe::keptValue(config.model), luaprobe::KEPT_VALUE);
        EXPECT_FALSE(Lua::isActive());
        Lua::clearTextLines();
        // The 4 is handed on to the init step and comes back in the printed "init 4".
        Form::enableLuaLoad(4);
        EXPECT_EQ(luaprobe::consoleLines(), c.enablePrinted);
        EXPECT_TRUE(Lua::isActive());
        EXPECT_STREQ(Form::statusMessage.text, c.message);
        if (*c.message) {
            // An exact comparison works because nothing moves the clock between the call and this
            // line.
            EXPECT_EQ(Form::messageTimeout, txGetTime() + 3000);
        }
        // With the engine running, enabling does nothing at all.
        Lua::clearTextLines();
        // A second start would print "init 0", so the empty console shows that no step ran.
        Form::enableLuaLoad(0);
        EXPECT_TRUE(luaprobe::consoleLines().empty());
        // The next case expects a stopped engine, and its result from disableLuaBackup depends on
        // that.
        Lua::close();
    }
}

}  // namespace test_form
