// The console and the user applications list through the real form manager.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/formyesno.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "lua/formluaapp.h"
#include "lua/formluadebug.h"
#include "lua/formluasettings.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "luascreen_fixture.h"
#include "model/config.h"
#include "runtime/messageids.h"
#include "runtime/sdram_allocator.h"
#include "screentext.h"

namespace test_formluasettings {

using formharness::Harness;

// The model's Lua controls and the engine's garbage-collector trace flag are globals that outlive
// a test, so both are reset before and after each one. Without that, a control registered by one
// test's script or a trace switch left on would show up in the next.
class LuaScreens : public luascreen_fixture::LuaScreenTest {
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        clearControls();
        Lua::setGCDebug(false);
    }
    void TearDown() override
    {
        LuaScreenTest::TearDown();
        clearControls();
        Lua::setGCDebug(false);
    }
    static void clearControls()
    {
        for (LuaControl& c : config.model.luaCtrl)
            c.clear();
    }
    // The texts of the list's rows, columns joined by '|'.
    static std::vector<std::string> rows(FormLuaSettings& f)
    {
        // The label texts are read live from the form, so calling this again during a run sees
        // what the list holds at that moment. Every child of a row is cast to Label unchecked,
        // which holds only while all columns are labels. A loaded application in first place gives
        // "1|Zeta|2.1|0%, Ok".
        std::vector<std::string> out;
        for (int r = 0; r < f.list->componentCount(); r++) {
            std::string s;
            FormComponent* row = f.list->getComponent(r);
            for (int c = 0; c < row->componentCount(); c++)
                s += std::string(c ? "|" : "") + static_cast<Label*>(row->getComponent(c))->text.text;
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(LuaScreens, ConsoleShowsPrintedAndErrorLinesAndClears)
{
    Lua::writestring("hello there\n", false);
    // The first call has no newline, so the line stays open and the second call completes it. The
    // console must show both parts as the single line "Error in x.lua: boom".
    Lua::writeError("Error in %s: ", "x.lua");
    Lua::writeError("%s\n", "boom");
    auto* console = new FormLuaDebug();
    QImage shown;
    QImage cleared;
    // The frames are grabbed at exact clock values on either side of the clearing key: 200 is
    // before KEY_4 at 300, and 600 is after it but before Escape at 800. When moving a key press,
    // keep this order.
    h.onPause = [&] {
        if (h.now() == 200)
            shown = h.frame();
        if (h.now() == 600)
            cleared = h.frame();
    };
    h.press(KEY_4, 300, 40);
    h.press(KEY_ESC, 800, 40);
    h.run(console, 100);
    EXPECT_TRUE(screentext::showsTitle(shown, "Console"));
    EXPECT_TRUE(screentext::showsText(shown, "hello there"));
    EXPECT_TRUE(screentext::showsText(shown, "Error in x.lua: boom"));
    EXPECT_FALSE(screentext::showsText(cleared, "hello there"));
    // The last index is the newest line. Checking the engine's own buffer shows that the key
    // emptied the stored text and its error mark, and not just the picture.
    EXPECT_STREQ(Lua::getTextLine(Lua::CONSOLE_LINES - 1), "");
    EXPECT_FALSE(Lua::isErrorLine(Lua::CONSOLE_LINES - 1));
}

TEST_F(LuaScreens, ErrorLinesAreDrawnInTheAlertColour)
{
    Lua::writeError("%s\n", "WWWWWWWW");
    FormLuaDebug console;
    const int areaX = 10, areaY = 50;
    const QImage frame = Harness::printInto(console, areaX, areaY, 460, 375);
    // The newest complete line sits one line height above the separator, both placed within the
    // form's area.
    const int height = Font::getFontHeight(Font::getFont(3));
    EXPECT_TRUE(screentext::showsText(frame, "WWWWWWWW"));
    // GetColor gives red in the low byte while the frame comparison takes red in the high one, so
    // the outer bytes are swapped and green stays put: 0x00112233 becomes 0x332211.
    const uint32_t abgr = GetColor(COLOR_ALERT);
    const uint32_t rgb = ((abgr & 0xFF) << 16) | (abgr & 0xFF00) | ((abgr >> 16) & 0xFF);
    EXPECT_GT(Harness::closeTo(frame, areaX, areaY + FormLuaDebug::SEPARATOR_Y - height, 200, height, rgb),
              20);
}

TEST_F(LuaScreens, TheTraceKeyShowsTheSwitchWhichOutlivesTheConsole)
{
    FormLuaDebug first;
    first.buttonClicked(KEY_1, 0);
    EXPECT_TRUE(Lua::getGCDebug());
    EXPECT_EQ(first.softKey(Form::F1).type, SOFTKEY_ICON_EDIT);
    // The trace flag belongs to the engine and not to a form, so a console built after the click
    // picks it up on construction. Its own click then turns the same flag off again.
    FormLuaDebug second;
    EXPECT_EQ(second.softKey(Form::F1).type, SOFTKEY_ICON_ALT);
    second.buttonClicked(KEY_1, 0);
    EXPECT_FALSE(Lua::getGCDebug());
}

TEST_F(LuaScreens, ListShowsTheApplicationsInIdOrderWithPlaceholders)
{
    // Ids: the CRC of each name; the list is ordered by them whatever the order of adding.
    const uint32_t a = app("zeta.lua", "return { name = 'Zeta', version = '2.1' }");
    // An empty table is a valid application without a name or version: it gets the same
    // placeholders as the broken file below, but its status is Ok instead of "...".
    const uint32_t b = app("alpha.lua", "return {}");
    app("gone.lua", "return {");  // a syntax error: a placeholder row
    start();
    FormLuaSettings f;
    const std::vector<std::string> shown = rows(f);
    ASSERT_EQ(shown.size(), 3u);
    std::vector<std::string> expected;
    // The expected rows are built by walking the engine's own order until getApp returns null,
    // matching by id, so the test does not depend on which name has the smaller CRC. The shown
    // number is the position plus one.
    for (int p = 0; const Lua::AppData* d = Lua::getApp(p); p++) {
        if (d->appID == a)
            expected.push_back(std::to_string(p + 1) + "|Zeta|2.1|0%, Ok");
        else if (d->appID == b)
            expected.push_back(std::to_string(p + 1) + "|?? N/A ??|N/A|0%, Ok");
        else
            expected.push_back(std::to_string(p + 1) + "|?? N/A ??|N/A|0%, ...");
        if (p > 0) {
            EXPECT_LT(Lua::getApp(p - 1)->appID, d->appID);
        }
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(f.softKey(Form::F4).type, SOFTKEY_ICON_ALT);
    // The name takes the remaining width: the version sits under its header, before the status.
    const QImage frame = Harness::printInto(f, 10, 50, 460, 375);
    // These are frame coordinates, like the 10, 50 origin passed to printInto. The form spans x 10
    // to 470, so this strip from 250 to 370 leaves out the last 100 pixels, where the status is.
    const QRect versions(250, 50, 120, 375);
    EXPECT_TRUE(screentext::showsText(frame, "2.1", versions));
    EXPECT_TRUE(screentext::showsText(frame, MSG_VERSION, versions));
    EXPECT_FALSE(screentext::showsText(frame, "Zeta", versions));
}

TEST_F(LuaScreens, AnEmptyListRefusesDeletion)
{
    FormLuaSettings* f = new FormLuaSettings();
    EXPECT_EQ(f->softKey(Form::F4).type, SOFTKEY_IMAGE);
    EXPECT_EQ(f->list->componentCount(), 0);
    bool asked = false;
    // The result is latched because a dialog may be on top at one pause and gone by the next.
    h.onPause = [&] { asked = asked || dynamic_cast<FormYesNo*>(Harness::top()); };
    h.press(KEY_4, 100, 40);
    h.press(KEY_5, 400, 40);
    h.run(f, 100);
    EXPECT_FALSE(asked);
    EXPECT_EQ(FormManager::instance()->returnHome, 0);  // nothing changed: only the list closes
}

TEST_F(LuaScreens, AKilledApplicationShowsItsStatusWithinHalfASecond)
{
    // The global "go" starts as nil, so the loop returns at once and the application runs
    // normally. Setting it at time 100 makes the loop endless, so the kill happens while the list
    // is already on screen.
    app("busy.lua", "return { loop = function() if go then while true do end end end }");
    start();
    auto* f = new FormLuaSettings();
    uint32_t killedAt = 0;
    uint32_t shownAt = 0;
    h.onPause = [&] {
        if (h.now() == 100) {
            lua_pushboolean(Lua::L, 1);
            lua_setglobal(Lua::L, "go");
        }
        // The test drives the engine itself, one loop step per pause. The status is checked right
        // after the step, and zero in killedAt or shownAt means "not seen yet", so only the first
        // sighting is recorded.
        Lua::runStep(Lua::APP_LOOP, 0);
        if (!killedAt && Lua::getApp(0)->status == Lua::APP_KILLED)
            killedAt = h.now();
        const std::vector<std::string> shown = rows(*f);
        if (!shownAt && !shown.empty() && shown[0].find("%, Killed") != std::string::npos) {
            shownAt = h.now();
            h.stop();
        }
    };
    h.run(f, 100);
    ASSERT_GT(killedAt, 0u);
    ASSERT_GT(shownAt, 0u);
    EXPECT_LE(shownAt - killedAt, 500u);
}

TEST_F(LuaScreens, DeletingAskFirstAndTakesTheEntryAndItsControls)
{
    const uint32_t keep = app("keep.lua", "return {}");
    const uint32_t drop
        = app("drop.lua", "return { init = function() system.registerControl(3, 'Ctl', 'C') end }");
    start();
    ASSERT_EQ(config.model.luaCtrl[2].appId, drop);
    auto* f = new FormLuaSettings();
    // Rows follow the CRC order, so the row to delete is looked up instead of assumed. Control 3
    // registered by the script is index 2 in the model's array.
    const int dropRow = Lua::getApp(0)->appID == drop ? 0 : 1;
    ASSERT_TRUE(f->list->setFocus(true, dropRow));
    bool asked = false;
    // A lambda without captures can still reach a static local. The separate assignment matters
    // because a static is initialised only once, so a repeated run would otherwise keep the old
    // count.
    static int resets;
    resets = 0;
    Lua::setMenuReset([] { resets++; });
    h.onPause = [&] { asked = asked || dynamic_cast<FormYesNo*>(Harness::top()); };
    h.press(KEY_4, 100, 40);
    h.press(KEY_ENTER, 400, 40);  // yes
    h.press(KEY_5, 700, 40);
    h.run(f, 100);
    EXPECT_TRUE(asked);
    ASSERT_EQ(config.model.lua.count, 1u);
    EXPECT_EQ(uint32_t(config.model.lua.data[0].appID), keep);
    EXPECT_EQ(config.model.luaCtrl[2].appId, 0u);
    EXPECT_EQ(Lua::getAppById(drop), nullptr);
    EXPECT_EQ(resets, 1);  // a change: the menus start afresh from the main screen
    // The callback is removed so that later tests do not run it.
    Lua::setMenuReset(nullptr);
}

TEST_F(LuaScreens, EnterOpensFormOneOnlyWhenRegistered)
{
    // Only this script assigns the global "opened", joining its two arguments with a colon. The
    // final check for "1:0" therefore shows that the function got 1 and then 0.
    const uint32_t with = app("with.lua",
                              "return { init = function() system.registerForm(1, MENU_APPS, 'Setup',"
                              " function(p, v) opened = p .. ':' .. v end, nil, nil, nil) end }");
    app("without.lua", "return {}");
    start();
    for (int row = 0; row < 2; row++) {
        SCOPED_TRACE(row);
        auto* f = new FormLuaSettings();
        ASSERT_TRUE(f->list->setFocus(true, row));
        bool opened = false;
        h.onPause = [&] { opened = opened || dynamic_cast<FormLuaApp*>(Harness::top()); };
        // The clock carries on from one run to the next, so the times are relative to now. The row
        // with a form needs two Escapes, one for the form and one for the list.
        h.press(KEY_ENTER, h.now() + 100, 40);
        h.press(KEY_ESC, h.now() + 400, 40);
        h.press(KEY_ESC, h.now() + 700, 40);
        h.run(f, 100);
        EXPECT_EQ(opened, Lua::getApp(row)->appID == with);
    }
    lua_getglobal(Lua::L, "opened");
    EXPECT_STREQ(lua_tostring(Lua::L, -1), "1:0");
    lua_pop(Lua::L, 1);
}

TEST_F(LuaScreens, AddingRefusesAFileItCannotIdentifyAndAFullList)
{
    {
        SCOPED_TRACE("a file at the top of the user-data folder: its path holds no '/'");
        app("listed.lua", "return {}");
        if (FILE* f = std::fopen("top.lua", "wb")) {
            std::fputs("return {}", f);
            std::fclose(f);
        }
        start();
        auto* f = new FormLuaSettings();
        bool chooser = false;
        std::string status;
        // The chooser opens on ./Apps; its ".." row climbs to "." and then to the top, where
        // top.lua is chosen as "top.lua". Each Enter goes to the row chosen here.
        h.onPause = [&] {
            if (auto* c = dynamic_cast<FormSelectFile*>(Harness::top())) {
                chooser = true;
                const char* want = c->path->length == 0 ? "top.lua" : "..";
                // Focus positions count from the first entry on display and start at 1, hence the
                // conversion: entry 4 with first at 2 is position 3. Repeating this at each pause
                // keeps the wanted row focused as the folder changes.
                for (int i = 0; i < int(c->fileList.count); i++)
                    if (std::strcmp(c->fileList.data[i].entryName, want) == 0)
                        c->setFocus(true, i - c->first + 1);
            }
            // The status is read between the choice of top.lua at 1000 and the closing key at
            // 1400.
            if (h.now() == 1300)
                status = formharness::statusText();
        };
        h.press(KEY_3, 100, 40);
        h.press(KEY_ENTER, 400, 40);
        h.press(KEY_ENTER, 700, 40);
        h.press(KEY_ENTER, 1000, 40);
        h.press(KEY_5, 1400, 40);
        h.run(f, 100);
        EXPECT_TRUE(chooser);
        // The first check ties the status to result code 5, the second to the English wording, so
        // a change to either the code or the text is noticed.
        EXPECT_EQ(status, Locale::get(LocaleMessages(MSG_RESULT_BASE + 5))->text);
        EXPECT_EQ(status, "Error opening file");
        EXPECT_EQ(config.model.lua.count, 1u);
        EXPECT_EQ(Lua::getApp(1), nullptr);
        EXPECT_EQ(FormManager::instance()->returnHome, 0);  // nothing changed
        std::remove("top.lua");
        // Both blocks run within one fixture, so the engine is closed and the list emptied here.
        // Otherwise listed.lua would take one of the ten places the next block fills.
        Lua::close();
        config.model.lua.clear();
    }
    {
        SCOPED_TRACE("ten applications loaded: no chooser, nothing added");
        for (int i = 0; i < Lua::MAX_APPS; i++)
            app(("app" + std::to_string(i) + ".lua").c_str(), "return {}");
        // This file is written but not added to the list, so there is an unlisted application on
        // disk that could be picked if the chooser did open.
        luaprobe::writeApp("more.lua", "return {}");
        start();
        // The last slot must be occupied, or the refusal below would prove nothing about a full
        // list.
        ASSERT_NE(Lua::getApp(Lua::MAX_APPS - 1), nullptr);
        auto* f = new FormLuaSettings();
        EXPECT_EQ(f->softKey(Form::F3).type, SOFTKEY_IMAGE);
        bool chooser = false;
        h.onPause = [&] { chooser = chooser || dynamic_cast<FormSelectFile*>(Harness::top()); };
        h.press(KEY_3, h.now() + 100, 40);
        h.press(KEY_ENTER, h.now() + 400, 40);
        h.press(KEY_5, h.now() + 700, 40);
        h.run(f, 100);
        EXPECT_FALSE(chooser);
        EXPECT_EQ(config.model.lua.count, unsigned(Lua::MAX_APPS));
        EXPECT_EQ(FormManager::instance()->returnHome, 0);
    }
}

}  // namespace test_formluasettings
