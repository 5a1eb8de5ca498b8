// The engine's side of application forms and windows: unit conversions, finding forms, the
// menu links, the windows offered among the displayed values, option lists and the print runner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "formharness.h"
#include "forms/formmainmenu.h"
#include "forms/formsubmenus.h"
#include "forms/menutables.h"
#include "gui/link.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "luaprobe.h"
#include "luascreen_fixture.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/sdram_allocator.h"
#include "runtime/statusline.h"

namespace test_luaforms {

using formharness::Harness;

// Checks the engine functions through which applications add forms, menu rows, windows and
// messages. Each fixture test hands Lua source to app(), then calls start(), and only then queries
// the Lua:: functions, because the registrations happen in the scripts' init functions. Results
// come back in two ways: as return values and objects on the C++ side, and as Lua globals that
// callbacks set and the test reads from Lua::L. Tests that need a running screen drive it through
// the harness h, whose onPause hook watches the top form or the status line.
class LuaForms : public luascreen_fixture::LuaScreenTest {};

TEST(LuaUnits, ConvertBothWaysWithTheFirmwaresRounding)
{
    struct Case {
        int32_t in, out;
    };
    // The results fit scaling by 480/334, adding a half and cutting toward zero. So 2 gives 2.87 +
    // 0.5 = 3.37 and thus 3, while -1 gives -1.44 + 0.5 = -0.94 and thus 0, where rounding to the
    // nearest would give -1.
    const Case toPixels[] = {{334, 480}, {2, 3}, {1, 1}, {0, 0}, {-1, 0}, {-2, -2}};
    for (const Case& c : toPixels)
        EXPECT_EQ(Lua::pixelsFromUnits(c.in), c.out) << c.in;
    // The way back scales by 334/480: 22 pixels are 15.31 units and give 15.
    const Case toUnits[] = {{480, 334}, {460, 320}, {22, 15}, {0, 0}};
    for (const Case& c : toUnits)
        EXPECT_EQ(Lua::unitsFromPixels(c.in), c.out) << c.in;
}

TEST_F(LuaForms, FormsAreFoundByIndexAndTheImmediateFormOnlyForItsOwner)
{
    // Form 2 is registered and removed again within the same init, so the lookups see one menu
    // form and the immediate form, index 0. The first callback stores its argument in a global for
    // the check at the end.
    const uint32_t a
        = app("a.lua",
              "return { init = function() system.registerForm(1, MENU_MAIN, 'A1', function(p)"
              " seen = p end, nil, nil, nil) system.registerForm(2, MENU_FINE, 'A2', nil, nil, nil, nil)"
              " system.registerForm(0, MENU_NONE, 'Now', nil, nil, nil, nil) system.unregisterForm(2) end }");
    const uint32_t b = app("b.lua", "return {}");
    start();
    // Starting at 5, a value no check below expects, shows that a failed lookup writes -1 itself.
    int position = 5;
    EXPECT_NE(Lua::getForm(a, 1, position), nullptr);
    EXPECT_GE(position, 0);
    EXPECT_EQ(Lua::getForm(a, 2, position), nullptr);  // unregistered
    EXPECT_EQ(position, -1);
    // 1 reports that there is no such form; 0 below means that the form was found and its callback
    // ran.
    EXPECT_EQ(Lua::runInitForm(a, 2, 1, 0), 1);
    EXPECT_EQ(Lua::runInitForm(a, 1, 4, 0), 0);
    // Index 0 does not name an entry of the application's own: it yields the one shared
    // immediateForm object, and only to the application that requested it.
    EXPECT_EQ(Lua::getForm(a, 0, position), &Lua::immediateForm);
    EXPECT_EQ(Lua::getForm(b, 0, position), nullptr);
    EXPECT_EQ(Lua::getForm(a, 3, position), nullptr);
    lua_getglobal(Lua::L, "seen");
    EXPECT_EQ(lua_tointeger(Lua::L, -1), 4);
    lua_pop(Lua::L, 1);
}

// The captions of a menu's rows that open application forms, with their kind.
std::vector<std::string> appLinks(Frame* menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < menu->componentCount(); i++) {
        // A menu also holds rows of other kinds; the cast yields null for those and they are left
        // out.
        auto* link = dynamic_cast<Lua::LuaLink*>(menu->getComponent(i));
        if (!link)
            continue;
        std::string s = link->caption.text;
        // A row with a subtitle is described by its subtitle and icon number. One without is told
        // apart by its picture, compared by address because Images::App is a single shared object.
        if (link->subtitle.length)
            s += std::string(" / ") + link->subtitle.text + " / icon " + std::to_string(link->icon.id);
        else
            s += link->image == &Images::App ? " / app image" : " / ?";
        out.push_back(s);
    }
    return out;
}

TEST_F(LuaForms, MenusListTheFormsRegisteredForThem)
{
    app("m.lua",
        "return { init = function() system.registerForm(1, MENU_MAIN, 'Main form', nil, nil, nil, nil)"
        " system.registerForm(2, MENU_SYSTEM, 'Sys form', nil, nil, nil, nil) system.registerForm(0, "
        "MENU_NONE, 'Now', nil, nil, nil, nil) end }");
    app("n.lua",
        "return { init = function() system.registerForm(2, MENU_SYSTEM, 'Second', nil, nil, nil, nil) end }");
    start();
    Frame frame(-1, 0, false, false);
    Lua::appendLuaLinks(&frame, 0);  // nothing, the pending immediate form neither
    EXPECT_EQ(frame.componentCount(), 0);
    Lua::appendLuaLinks(&frame, Lua::MENU_MAIN);
    EXPECT_EQ(appLinks(&frame),
              std::vector<std::string>{std::string("Main form / ") + Locale::get(MSG_APPLICATION)->text
                                       + " / icon 5"});

    TResetMenu();
    std::unique_ptr<Form> system(FormSystemMenu::instance(nullptr));
    const std::vector<std::string> links = appLinks(system.get());
    ASSERT_EQ(links.size(), 2u);  // one per form, in list order
    // Only the text from the separator on is compared, so "Sys form / app image" is cut to " / app
    // image" and the caption plays no part.
    EXPECT_EQ(links[0].substr(links[0].find(" / ")), " / app image");
    // The main menu adds its application rows while being built: one here, as only m.lua
    // registered a form for MENU_MAIN.
    std::unique_ptr<Form> main(new FormMainMenu());
    EXPECT_EQ(appLinks(main.get()).size(), 1u);
}

TEST_F(LuaForms, WindowsAreOfferedWithTheirLabelsAndSizes)
{
    const uint32_t id = app("w.lua",
                            "return { init = function() system.registerTelemetry(1, 'Small', 1, print)"
                            " system.registerTelemetry(2, 'Big', 2, print) end }");
    start();
    Vector<String*> labels;
    Vector<TimerTelemList> entries;
    Lua::appendLuaTelemetry(labels, entries);
    // The lines below index both vectors up to 1, so a wrong count has to end the test here. Label
    // i belongs to entry i.
    ASSERT_EQ(labels.count, 2u);
    EXPECT_STREQ(labels.data[0]->text, "Small");
    EXPECT_STREQ(labels.data[1]->text, "Big");
    EXPECT_EQ(entries.data[0].flags, DISPLAYED_LUA);
    // The third argument of registerTelemetry is the size: 2 adds the double-size flag, 1 leaves
    // DISPLAYED_LUA alone.
    EXPECT_EQ(entries.data[1].flags, DISPLAYED_LUA | DISPLAYED_DBL_SIZE);
    EXPECT_EQ(uint32_t(entries.data[1].id), id);
    EXPECT_EQ(entries.data[1].param, 2);
    // The label strings belong to the caller of appendLuaTelemetry, so they are freed here.
    for (unsigned i = 0; i < labels.count; i++)
        delete labels.data[i];
    EXPECT_EQ(Lua::getTelemetry(id, 3), nullptr);
    EXPECT_EQ(Lua::getTelemetry(id + 1, 1), nullptr);
}

TEST_F(LuaForms, PrintCallbacksGetTheAreaInUnitsAndNoDrawingTargetOutsideThem)
{
    const uint32_t id = app("p.lua",
                            "return { init = function() system.registerTelemetry(1, 'W', 1,"
                            " function(w, h) got = w .. 'x' .. h end) end }");
    start();
    DisplayAdapter root(nullptr);
    root.setDimensions(0, 0, 480, 480);
    DisplayAdapter area(&root);
    area.setDimensions(0, 0, 480, 480);
    EXPECT_EQ(Lua::runPrintTelemetry(id, 1, &area), 0);
    // The drawing target is set only while a callback runs; once the call has returned it must be
    // null again.
    EXPECT_EQ(Lua::lcd, nullptr);
    lua_getglobal(Lua::L, "got");
    // 480 pixels a side reach the callback as 334 units, the same conversion as unitsFromPixels.
    EXPECT_STREQ(lua_tostring(Lua::L, -1), "334x334");
    lua_pop(Lua::L, 1);
    EXPECT_EQ(Lua::runPrintTelemetry(id + 1, 1, &area), 1);
}

// The header and the main screen hand over areas placed inside their parent: an application's
// clipping must neither outlive its call nor let resetClipping reach beyond the area.
TEST_F(LuaForms, AnApplicationsClippingStaysInsideItsPrintCall)
{
    // The script resets its first clipping, then sets a second one and returns without undoing it,
    // so restoring the area is left to the engine.
    const uint32_t id = app("c.lua",
                            "return { init = function() system.registerTelemetry(1, 'W', 1, function(w, h)"
                            " lcd.setClipping(2, 2, 5, 5) lcd.resetClipping() got = w .. 'x' .. h"
                            " lcd.setClipping(1, 1, 4, 4) end) end }");
    start();
    DisplayAdapter root(nullptr);
    root.setDimensions(0, 0, 480, 480);
    DisplayAdapter area(&root);
    area.setDimensions(100, 50, 60, 40);
    // The second call would start with a shrunken area if the first one's clipping were still in
    // force.
    for (int call = 0; call < 2; call++) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Lua::runPrintTelemetry(id, 1, &area), 0);
        EXPECT_EQ(area.getOffsetX(), 100);
        EXPECT_EQ(area.getOffsetY(), 50);
        EXPECT_EQ(area.getWidth(), 60);
        EXPECT_EQ(area.getHeight(), 40);
        lua_getglobal(Lua::L, "got");
        // 60 x 40 pixels are 41.75 x 27.83 units, rounded to 42 x 28.
        EXPECT_STREQ(lua_tostring(Lua::L, -1), "42x28");
        lua_pop(Lua::L, 1);
    }
}

TEST_F(LuaForms, OptionListsEndAtTheFirstElementThatIsNoString)
{
    // The 3 is a number, which Lua's own string test would accept as convertible; the list must
    // still end before it, and 'four' is never reached.
    app("o.lua", "opts = {'one', 'two', 3, 'four'} return {}");
    start();
    lua_getglobal(Lua::L, "opts");
    // luaL_ref pops the table and keeps it in the registry, so the reference stays usable after
    // the stack is cleared.
    const int ref = luaL_ref(Lua::L, LUA_REGISTRYINDEX);
    std::vector<std::string> read;
    // getTableOptionNext takes no reference, so it depends on the getTableOption call before it.
    // The index is one past the strings read so far: after 'one' it asks for element 2.
    for (const char* s = Lua::getTableOption(ref, 1); s; s = Lua::getTableOptionNext(int(read.size()) + 1)) {
        read.push_back(s);
        // Stops a list that never ends from looping forever.
        if (read.size() > 5)
            break;
    }
    Lua::clearStack();
    EXPECT_EQ(read, (std::vector<std::string>{"one", "two"}));
    // Lua lists start at 1, so index 0 has no element; a reference of 0 likewise gives null.
    EXPECT_EQ(Lua::getTableOption(ref, 0), nullptr);
    EXPECT_EQ(Lua::getTableOption(0, 1), nullptr);
    Lua::destroyCallback(ref);
}

TEST_F(LuaForms, TheImmediateFormIsShownOnceAndThenCleared)
{
    app("now.lua",
        "return { init = function() system.registerForm(0, MENU_NONE, 'Now',"
        " function(p, v) shown = (shown or 0) + 1 end, nil, nil, nil) end }");
    start();
    int opened = 0;
    // Closing the form as soon as it is seen lets the probe's timer run again, so a request that
    // was not cleared would open a second form and raise the count.
    h.onPause = [&] {
        if (Harness::top() && Harness::top()->title && std::string(Harness::top()->title->text) == "Now") {
            opened++;
            Form::removeForm();
        }
    };
    auto* probe = new formharness::ProbeForm(20);
    probe->onTimer = [] {
        Lua::checkLuaImmediateForm();
        return false;
    };
    h.press(KEY_ESC, 600, 40);
    h.run(probe, 100);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Lua::immediateForm.index, 0);
    EXPECT_EQ(Lua::immediateAppID, 0u);
    lua_getglobal(Lua::L, "shown");
    EXPECT_EQ(lua_tointeger(Lua::L, -1), 1);
    lua_pop(Lua::L, 1);
}

// An application reloaded while its start-up form is open (from that form's console) asks for the
// form again: the new request is shown once the old form has gone.
TEST_F(LuaForms, AReloadUnderTheImmediateFormShowsTheReloadedApplicationsForm)
{
    app("now.lua",
        "return { init = function() system.registerForm(0, MENU_NONE, 'Now',"
        " function() end, nil, nil, nil) end }");
    start();
    std::vector<uint32_t> shown;
    h.onPause = [&] {
        const Form* top = Harness::top();
        if (!top || !top->title || std::string(top->title->text) != "Now")
            return;
        // onPause can run many times for one open form. The serial tells a new form from one
        // already recorded, even though both have the same title.
        const uint32_t serial = Harness::topSerial();
        if (!shown.empty() && shown.back() == serial)
            return;
        shown.push_back(serial);
        if (shown.size() == 1) {
            Lua::loadApps(&config.model.lua, true);  // the old form closes at its next tick
            // Loading alone requests nothing: the init step runs registerForm again, while the old
            // form is still on the screen.
            Lua::runStep(Lua::APP_INIT, 0);
        } else {
            Form::removeForm();
        }
    };
    auto* probe = new formharness::ProbeForm(20);
    probe->onTimer = [] {
        Lua::checkLuaImmediateForm();
        return false;
    };
    h.press(KEY_ESC, 2000, 40);
    h.run(probe, 150);
    // Two different forms were shown: the original and the reloaded one. A third would mean the
    // second request was not cleared.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(Lua::immediateForm.index, 0);
    EXPECT_EQ(Lua::immediateAppID, 0u);
}

// A message shown for longer than the millisecond clock counts stays up for the longest time it
// can; one for no time or less shows nothing.
TEST_F(LuaForms, AMessageStaysForItsSecondsEvenPastTheClocksReach)
{
    // The seconds are pasted into the script as text, so Lua evaluates math.maxinteger itself.
    // 3000000 seconds are 3,000,000,000 ms, more than a signed 32-bit count can hold
    // (2,147,483,647).
    const struct {
        const char* seconds;
        const char* shown;
    } cases[] = {{"3", "Up"}, {"3000000", "Up"}, {"math.maxinteger", "Up"}, {"0", ""}, {"-5", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Each case needs a new Lua state, an empty application list and a blank status line, or
        // the message of the case before could pass for this one's.
        Lua::close();
        config.model.lua.clear();
        StatusLine::clearStatusMessage();
        app("msg.lua",
            std::string("return { init = function() system.messageBox('Up', ") + c.seconds + ") end }");
        start();
        // Tells a status line that was read and found empty from a pause hook that never ran.
        std::string shown = "(not read)";
        h.onPause = [&] {
            shown = formharness::statusText();
            h.stop();
        };
        h.run(new formharness::ProbeForm, 10);
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace test_luaforms
