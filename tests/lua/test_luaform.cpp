// The form library through real applications: each builds its form with `form.*` in the form's
// init, the keys go through the form manager, and what the callbacks receive is noted in the
// application's global `log` ("a,b;" per call, "-;" for a call that gave no results).

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/textbox.h"
#include "gui/theme.h"
#include "lua/formluaapp.h"
#include "lua/formluadebug.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "lua/luaformselectbox.h"
#include "lua/luaoperation.h"
#include "lua/luaselectbox.h"
#include "luaprobe.h"
#include "luascreen_fixture.h"
#include "model/config.h"
#include "platform/lcd.h"
#include "runtime/messageids.h"
#include "screentext.h"

namespace test_luaform {

using formharness::Harness;

// Notes values the way the tests compare them: integers and floats apart, userdata by type.
const char* const PRELUDE = R"(
log = ''
local function show(v) if type(v) == 'userdata' then return 'userdata' end return tostring(v) end
function note(...)
  local n = select('#', ...)
  if n == 0 then log = log .. '-;' return end
  local t = {}
  for i = 1, n do t[i] = show((select(i, ...))) end
  log = log .. table.concat(t, ',') .. ';'
end
function fails(f, ...)
  local ok, e = pcall(f, ...)
  return ok and 'ok' or tostring(e):gsub('^.-:%d+: ', '')
end
)";

// Keeps a frame for review when ORVA_TEST_FRAMES names a folder.
void keepFrame(const QImage& frame, const char* name)
{
    if (const char* dir = std::getenv("ORVA_TEST_FRAMES"))
        frame.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// A key held for `hold` ms; the next one follows 80 ms after its release.
struct Press {
    uint32_t key;
    uint32_t hold = 40;
};

class LuaFormLib : public luascreen_fixture::LuaScreenTest {
protected:
    uint32_t id = 0;

    // An application whose form 1 runs `init(page)` and `key(k)`, with the given app loop and
    // destroy bodies.
    void launch(const std::string& init, const std::string& key = "", const std::string& loop = "",
                const std::string& destroy = "")
    {
        id = app("form.lua",
                 std::string(PRELUDE)
                     + "return { init = function() system.registerForm(1, MENU_APPS, 'Tuning',"
                       " function(page) "
                     + init + " end, function(k) " + key + " end, nil, nil) end, loop = function() " + loop
                     + " end, destroy = function() " + destroy + " end }");
        start();
    }
    FormLuaApp* open() { return new FormLuaApp(id, 1, String("Tuning"), 0); }
    static void clearLog() { luaL_dostring(Lua::L, "log = ''"); }
    static std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        std::string all = log();
        for (size_t at = 0, end; (end = all.find(';', at)) != std::string::npos; at = end + 1)
            out.push_back(all.substr(at, end - at));
        return out;
    }
    // Presses the keys from 100 ms on; the time after the last release.
    uint32_t press(const std::vector<Press>& keys)
    {
        uint32_t at = h.now() + 100;
        for (const Press& p : keys) {
            h.press(p.key, at, p.hold);
            at += p.hold + 80;
        }
        return at;
    }
    // Opens the form, presses the keys and lets it run until shortly after them; the form stays
    // open for inspection.
    FormLuaApp* runWith(const std::vector<Press>& keys)
    {
        FormLuaApp* f = open();
        const uint32_t end = press(keys);
        h.run(f, int((end - h.now()) / Harness::TICK_MS) + 10);
        return f;
    }
    template<class W> static W* widget(FormLuaApp* f, int position)
    {
        return static_cast<W*>(f->entries.data[position].widget);
    }
};

// ---- the choice field ---------------------------------------------------------------------------

TEST_F(LuaFormLib, TheChoiceFieldEditsInPlace)
{
    launch("form.addRow(2) form.addLabel({label = 'Mode'})"
           " form.addSelectbox({'Alpha', 'Beta', 'Gamma'}, 3, false, function(v) note(v) end)"
           " form.addSelectbox({'One', 'Two'}, 1, false, function(v) note('alone', v) end)",
           "if k == KEY_MENU then note('menu') end");
    struct Case {
        const char* name;
        std::vector<Press> keys;
        const char* log;  // what the callback received
        int current;
        int committed;
        bool editing;
    };
    const Case cases[] = {
        {"Up at the last option keeps it quietly", {{KEY_ENTER}, {KEY_UP}}, "", 3, 3, true},
        {"Down moves and tells", {{KEY_ENTER}, {KEY_DOWN}}, "2;", 2, 3, true},
        {"Esc goes back and tells", {{KEY_ENTER}, {KEY_DOWN}, {KEY_ESC}}, "2;3;", 3, 3, false},
        {"A short Enter commits", {{KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}}, "2;1;", 1, 1, false},
        {"Down stops at option 1", {{KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}}, "2;1;", 1, 3, true},
        {"A held Enter goes to option 1 once",
         {{KEY_ENTER}, {KEY_DOWN}, {KEY_ENTER, 1600}},
         "2;1;",
         1,
         3,
         true},
        {"Rotary keys pass by a box not editing", {{KEY_UP}, {KEY_DOWN}}, "", 3, 3, false},
        // A box alone on the form has the focus itself (in a row, the row has it until Enter).
        {"Menu is the box's, not the form's", {{KEY_UP}, {KEY_MENU}}, "", 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        FormLuaApp* f = runWith(c.keys);
        auto* box = widget<Lua::LuaSelectbox>(f, 2);
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(box->current, c.current);
        EXPECT_EQ(box->committed, c.committed);
        EXPECT_EQ(box->isEditing(), c.editing);
        EXPECT_EQ(Harness::top(), f);  // no console, nothing closed
        h.closeAll();
    }
}

TEST_F(LuaFormLib, TheChoiceFieldsListPicksOnlyAnotherOption)
{
    launch("form.addSelectbox({'Alpha', 'Beta', 'Gamma', 4, 'After'}, 2, true, function(v) note(v) end)");
    struct Case {
        const char* name;
        std::vector<Press> keys;
        const char* log;
        int current;
    };
    // In the list Up moves the focus to the next row.
    const Case cases[] = {
        {"Enter picks the next row", {{KEY_ENTER}, {KEY_UP}, {KEY_ENTER}}, "3;", 3},
        {"F5 picks too", {{KEY_ENTER}, {KEY_DOWN}, {KEY_5}}, "1;", 1},
        {"The same option tells nothing", {{KEY_ENTER}, {KEY_ENTER}}, "", 2},
        {"Esc leaves it", {{KEY_ENTER}, {KEY_UP}, {KEY_ESC}}, "", 2},
        {"F1 leaves it", {{KEY_ENTER}, {KEY_UP}, {KEY_1}}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        FormLuaApp* f = runWith(c.keys);
        auto* box = widget<Lua::LuaSelectbox>(f, 0);
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(box->current, c.current);
        EXPECT_EQ(box->committed, c.current);
        EXPECT_FALSE(box->isEditing());
        EXPECT_EQ(Harness::top(), f);
        h.closeAll();
    }
}

TEST_F(LuaFormLib, AReloadAskedWhileTheListIsOpenWaitsUntilItCloses)
{
    launch("form.addSelectbox({'Alpha', 'Beta', 'Gamma'}, 2, true, function(v) note(v) end)");
    const uint32_t opened = Lua::openings;
    uint32_t openingsListed = opened;
    bool asked = false;
    std::string afterPick;
    h.onPause = [&] {
        if (dynamic_cast<Lua::LuaFormSelectbox*>(Harness::top())) {
            if (!asked)
                Lua::setReloadRequest();
            asked = true;
            openingsListed = std::max(openingsListed, Lua::openings);
        } else if (asked && afterPick.empty()) {
            afterPick = log();
        }
    };
    const uint32_t serial = FormManager::instance()->formsOpened + 1;
    runWith({{KEY_ENTER}, {KEY_NONE, 200}, {KEY_UP}, {KEY_ENTER}, {KEY_NONE, 600}});
    EXPECT_TRUE(asked);
    EXPECT_EQ(openingsListed, opened);  // not while the list was open
    EXPECT_EQ(afterPick, "3;");         // the pick reached the application's own state
    EXPECT_EQ(Lua::openings, opened + 1);
    EXPECT_EQ(Harness::openForm(serial), nullptr);  // the reload closed the form
}

TEST_F(LuaFormLib, OptionTablesWhoseLookupsFailOrNeverEndGiveWhatTheyHave)
{
    launch("local lazy = setmetatable({}, {__index = function(t, i)"
           " if i == 1 then return 'Lazy' end error('broken') end})"
           " local endless = setmetatable({}, {__index = function(t, i)"
           " if i == 1 then return 'First' end while true do end end})"
           " form.addSelectbox(lazy, 1, false, function(v) note('lazy', v) end)"
           " form.addSelectbox(endless, 1, true, function(v) note('endless', v) end)");
    int listed = -1;
    h.onPause = [&] {
        if (auto* list = dynamic_cast<Lua::LuaFormSelectbox*>(Harness::top()))
            listed = list->componentCount();
    };
    FormLuaApp* f = runWith({{KEY_ENTER}, {KEY_UP}, {KEY_ESC}, {KEY_UP}, {KEY_ENTER}, {KEY_ESC}});
    // Option 2 is missing for both: no step, one row in the list, and nothing failed.
    EXPECT_EQ(log(), "lazy,1;");
    EXPECT_STREQ(widget<Lua::LuaSelectbox>(f, 0)->text.text, "Lazy");
    EXPECT_EQ(widget<Lua::LuaSelectbox>(f, 1)->current, 1);
    EXPECT_EQ(listed, 1);
    EXPECT_NE(Lua::luaState, Lua::DISABLED);
    EXPECT_EQ(Lua::getApp(0)->status, Lua::APP_RUNNING);
    EXPECT_EQ(Harness::top(), f);
}

TEST_F(LuaFormLib, TheListShowsTheOptionsUpToTheFirstThatIsNoText)
{
    launch("form.addSelectbox({'Alpha', 'Beta', 'Gamma', 4, 'After'}, 2, true)");
    QImage list;
    h.onPause = [&] {
        if (list.isNull() && dynamic_cast<Lua::LuaFormSelectbox*>(Harness::top()) && h.now() > 400)
            list = h.frame();
    };
    FormLuaApp* f = runWith({{KEY_ENTER}, {KEY_NONE, 400}, {KEY_ESC}});
    ASSERT_FALSE(list.isNull());
    keepFrame(list, "luaform_list");
    EXPECT_TRUE(screentext::showsTitle(list, MSG_SELECT_OPTION));
    for (const char* option : {"Alpha", "Beta", "Gamma"})
        EXPECT_TRUE(screentext::showsText(list, option, screentext::FORM_BODY)) << option;
    EXPECT_FALSE(screentext::showsText(list, "After", screentext::FORM_BODY));
    // The box's option is bold and focused.
    EXPECT_TRUE(screentext::find(list, "Beta", screentext::FORM_BODY, {Font::getFont(1)}));
    EXPECT_EQ(Harness::top(), f);
    EXPECT_EQ(lua_gettop(Lua::L), 0);  // the reads leave the stack as they found it
}

TEST_F(LuaFormLib, AnEditedChoiceShowsItsOptionOnTheEditMark)
{
    launch("form.addRow(2) form.addLabel({label = 'Mode'})"
           " form.addSelectbox({'Alpha', 'Beta', 'Gamma'}, 1, false)"
           " form.addRow(2) form.addLabel({label = 'Next'}) form.addSelectbox({'One'}, 0, false)");
    QImage editing;
    h.onPause = [&] {
        if (editing.isNull() && h.now() > 700)
            editing = h.frame();
    };
    FormLuaApp* f = runWith({{KEY_ENTER}, {KEY_UP}, {KEY_NONE, 400}});
    ASSERT_FALSE(editing.isNull());
    keepFrame(editing, "luaform_editing");
    EXPECT_TRUE(screentext::showsTitle(editing, "Tuning"));
    EXPECT_TRUE(screentext::showsRow(editing, "Mode", "Beta"));
    EXPECT_TRUE(screentext::showsRow(editing, "Next", "..."));  // index 0 selects nothing
    // The edit mark: the alert colour right behind the option's text.
    const std::optional<QPoint> at = screentext::find(editing, "Beta", screentext::FORM_BODY);
    ASSERT_TRUE(at);
    const uint32_t mark = GetColor(COLOR_ALERT);
    const uint32_t rgb = ((mark & 0xFF) << 16) | (mark & 0xFF00) | ((mark >> 16) & 0xFF);
    const int w = Font::getTextWidth(Font::getFont(0), "Beta");
    EXPECT_GT(Harness::matching(editing, at->x(), at->y(), w, 10, rgb), w * 3);
    EXPECT_TRUE(widget<Lua::LuaSelectbox>(f, 2)->isEditing());
}

// ---- values and properties ------------------------------------------------------------------------

// Every widget kind, built in one init; `e` holds the positions.
const char* const EVERY_KIND
    = "e = {}"
      " e.sel = form.addSelectbox({'A', 'B', 'C', 'D', 'E'}, 2, false, function(v) note('sel', v) end)"
      " e.int = form.addIntbox(5, 0, 10, 0, 0, 1, function(v) note('int', v) form.setValue(e.int, 9) end)"
      " e.chk = form.addCheckbox(true, function(v) note('chk', v) end)"
      " e.txt = form.addTextbox('hi', 10)"
      " e.inp = form.addInputbox(nil, true)"
      " e.aud = form.addAudioFilebox('none.wav')"
      " e.lab = form.addLabel({label = 'Label'})"
      " e.lnk = form.addLink(nil, {label = 'Link'})"
      " e.ico = form.addIcon(':sndOn')"
      " e.spc = form.addSpacer(10, 10)"
      " e.row = form.addRow(1)"
      " function set(p, v) form.setValue(p, v) return form.getValue(p) end ";

TEST_F(LuaFormLib, ValuesAreReadAndWrittenByKind)
{
    struct Case {
        const char* expression;  // noted in init after EVERY_KIND
        const char* noted;
    };
    const Case cases[] = {
        {"form.getValue(e.sel)", "2"},
        {"set(e.sel, 4)", "4"},
        {"set(e.sel, 0)", "0"},
        {"set(e.sel, 7)", "0"},  // no option 7: nothing selected
        {"set(e.sel, 5)", "5"},
        // The box tells its callback, whose own setValue tells nobody.
        {"set(e.int, 7)", "int,7;9"},
        {"set(e.int, 50)", "int,10;9"},  // clamped before the callback sees it
        {"form.getValue(e.chk), math.type(form.getValue(e.chk))", "1,integer"},
        {"set(e.chk, false)", "0"},
        {"set(e.chk, 'yes')", "1"},
        {"form.getValue(e.txt)", "hi"},
        {"set(e.txt, 'yo')", "yo"},
        {"form.getValue(e.inp)", "userdata"},
        {"set(e.inp, nil)", "userdata"},
        {"fails(form.setValue, e.inp, 5)",
         "bad argument #2 to 'form.setValue' (SwitchItem expected, got number)"},
        {"form.getValue(e.aud)", "..."},
        {"set(e.aud, 'other.wav')", "..."},
        {"form.getValue(e.lab)", "-"},
        {"form.getValue(e.lnk)", "-"},
        {"form.getValue(e.row)", "-"},
        {"form.getValue(nil)", "-"},
        {"form.getValue(-1)", "-"},
        {"form.getValue(999)", "-"},
        {"fails(form.getValue)", "bad argument #1 to 'form.getValue' (value expected)"},
        {"fails(form.setValue, 999, 1)", "Item doesn't exist"},
        {"fails(form.setValue, -1, 1)", "Item doesn't exist"},
        {"form.setValue(e.lab, 3)", "-"},
    };
    std::string init = EVERY_KIND;
    for (const Case& c : cases)
        init += std::string(" note(") + c.expression + ")";
    launch(init);
    FormLuaApp* f = open();
    std::string expected;
    for (const Case& c : cases)
        expected += std::string(c.noted) + ";";
    std::vector<std::string> got = entries();
    size_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        std::string want = c.noted;
        std::string have;
        for (size_t parts = std::count(want.begin(), want.end(), ';') + 1; parts-- && next < got.size();)
            have += (have.empty() ? "" : ";") + got[next++];
        EXPECT_EQ(have, want);
    }
    EXPECT_EQ(log(), expected);
    EXPECT_STREQ(widget<Lua::LuaSelectbox>(f, 0)->text.text, "E");
    EXPECT_EQ(widget<Buttonbox>(f, 2)->image, &Images::ConfirmSmall);
    delete f;
}

TEST_F(LuaFormLib, PropertiesChangeVisibilityFocusTextsAndAlignmentOnly)
{
    launch(std::string(EVERY_KIND)
           + " for _, p in pairs(e) do form.setProperties(p, {visible = false}) end"
             " form.addLabel({label = 'Shown'}) n = form.addIntbox(1, 0, 9, 0, 0, 1) k = form.addLink()"
             " l = form.addLabel({label = 'Left'}) s = form.addSelectbox({'A'}, 1, false)"
             " form.setProperties(n, {label = 'ms', width = 100, font = 3, padding = 0})"
             " form.setProperties(k, {label = 'Go >>', alignRight = true, enabled = false})"
             " form.setProperties(l, {label = 'Right', alignRight = true, enabled = true})"
             " form.setProperties(s, {alignRight = false, width = 10})"
             " note(fails(form.setProperties, 999, {}))"
             " note(fails(form.setProperties, n, {font = 'big'}))");
    FormLuaApp* f = open();
    const int first = 12;  // after the eleven kinds and 'Shown' in their row's cell
    for (int i = 0; i < 11; i++)
        EXPECT_FALSE(f->entries.data[i].widget->isVisible()) << i;
    EXPECT_TRUE(f->entries.data[first - 1].widget->isVisible());
    auto* number = widget<Intbox32>(f, first);
    ASSERT_NE(number->suffix, nullptr);
    EXPECT_STREQ(number->suffix->text, "ms");
    EXPECT_EQ(number->font, Font::getFont(0));  // fonts, widths and paddings stay
    EXPECT_EQ(number->fixedWidth, -1);
    auto* link = widget<LinkSmall>(f, first + 1);
    EXPECT_STREQ(link->text.text, "Go ");
    EXPECT_TRUE(link->flags & LinkSmall::FLAG_RIGHT);
    EXPECT_TRUE(link->flags & LinkSmall::FLAG_ARROW);
    EXPECT_FALSE(link->isFocusable());
    auto* label = widget<Label>(f, first + 2);
    EXPECT_STREQ(label->text.text, "Right");
    EXPECT_EQ(label->alignment, Label::ALIGN_RIGHT);
    EXPECT_FALSE(label->isFocusable());  // labels never take the focus
    EXPECT_FALSE(widget<Lua::LuaSelectbox>(f, first + 3)->flags & Lua::LuaSelectbox::FLAG_RIGHT);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"Item doesn't exist",
                                        "bad argument #2 to 'form.setProperties' (property 'font': "
                                        "integer expected, got string)"}));
    delete f;
}

TEST_F(LuaFormLib, PropertyTablesReadOnlyTheirExactStringKeys)
{
    launch("a = form.addLabel({Label = 'case', [1] = 'one', [true] = 1, label = 7, padding = 3})"
           " b = form.addLabel('not a table')"
           " c = form.addLabel({label = 'wide', width = 160, alignRight = 1})"
           " note(fails(form.addLabel, {label = {}}))"
           " note(fails(form.addLabel, {width = 1.5}))");
    FormLuaApp* f = open();
    auto* a = widget<Label>(f, 0);
    EXPECT_STREQ(a->text.text, "7");  // a number is taken as its text
    EXPECT_EQ(a->padding, 3);
    EXPECT_STREQ(widget<Label>(f, 1)->text.text, "");
    EXPECT_EQ(widget<Label>(f, 1)->padding, 10);
    EXPECT_EQ(widget<Label>(f, 2)->alignment, Label::ALIGN_RIGHT);
    EXPECT_EQ(f->entries.count, 3u);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{
                  "bad argument #1 to 'form.addLabel' (property 'label': string expected, got table)",
                  "bad argument #1 to 'form.addLabel' (property 'width': integer expected, got number)"}));
    delete f;
}

TEST_F(LuaFormLib, AddersClampTheirArgumentsAndTheTwoHundredAndFirstGivesNothing)
{
    launch("form.addRow(0) form.addLabel() form.addLabel()"
           " form.addRow(20) for i = 1, 9 do form.addLabel() end"
           " form.addIntbox(5, 0, 10, 0, 9, 100000) form.addTextbox('t', 100) form.addTextbox('t', 0)"
           " for i = 1, 184 do form.addLabel() end"
           " note(form.addLabel()) note(form.addCheckbox(true, function() end)) note(form.addRow(1))");
    FormLuaApp* f = open();
    ASSERT_EQ(f->entries.count, 200u);
    EXPECT_EQ(widget<Row>(f, 0)->childCount, 1);  // addRow(0): one cell
    EXPECT_EQ(f->entries.data[2].widget->parent, f);
    EXPECT_EQ(widget<Row>(f, 3)->childCount, 8);  // addRow(20): eight
    EXPECT_EQ(f->entries.data[12].widget->parent, f);
    EXPECT_EQ(widget<Intbox32>(f, 13)->decimals(), 6);
    EXPECT_EQ(widget<Intbox32>(f, 13)->step, 32767);
    EXPECT_EQ(widget<Textbox>(f, 14)->maxLength, 63);
    EXPECT_EQ(widget<Textbox>(f, 15)->maxLength, 1);
    EXPECT_EQ(log(), "-;-;-;");
    delete f;
}

TEST_F(LuaFormLib, SoftKeysTitleAndFormQueries)
{
    launch("note(form.getFocusedRow()) form.addLabel({label = 'Body'})"
           " note(form.setButton(2, 'Go')) note(form.getButton(2))"
           " note(form.setButton(1, 'On', ENABLED)) note(form.getButton(1))"
           " note(form.setButton(4, 'Hi', HIGHLIGHTED)) note(form.getButton(4))"
           " note(form.setButton(3, 'Eight888', ENABLED)) note(form.setButton(6, 'x', ENABLED))"
           " note(form.getButton(5)) note(form.setButton(3, ':sndOn', ENABLED)) note(form.getButton(3))"
           " note(form.getButton(0)) note(form.setTitle('Other')) note(form.getActiveForm())");
    FormLuaApp* f = runWith({{KEY_NONE, 200}});
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"0", "1", "Go,0", "1", "On,1", "1", "Hi,2", "-", "-", ",1", "1", "-",
                                        "-", "true", "1"}));
    EXPECT_EQ(f->softButtons[1].type, SOFTKEY_TEXT);  // no state: a disabled key
    const QImage frame = h.frame();
    keepFrame(frame, "luaform_keys");
    EXPECT_TRUE(screentext::showsTitle(frame, "Other"));
    EXPECT_TRUE(screentext::showsText(frame, "Body"));
    // (The disabled "Go" is drawn greyed, which the text search does not read.)
    for (const char* key : {"On", "Hi"})
        EXPECT_TRUE(screentext::showsText(frame, key, QRect(0, 420, 480, 60))) << key;
}

TEST_F(LuaFormLib, QuestionsAnswerAndANestedOneGetsMinusOne)
{
    launch("form.addLabel({label = 'Body'})",
           "if k == KEY_1 then note(form.question('Sure?', 'First line', nil, timeout)) end",
           "if asking then asking = false note('nested', form.question('Again?')) end",
           "print('bye ' .. form.question('Bye?'))");
    struct Case {
        const char* name;
        uint32_t answer;  // KEY_NONE: let it time out
        int timeout;
        const char* log;
    };
    const Case cases[] = {
        {"F5 says yes", KEY_5, 0, "1;"},
        {"Enter says yes", KEY_ENTER, 5000, "1;"},
        {"F1 says no", KEY_1, 0, "0;"},
        {"Esc says no", KEY_ESC, 0, "0;"},
        {"The time-out says no", KEY_NONE, 1000, "0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        luaL_dostring(Lua::L, ("log = '' asking = false timeout = " + std::to_string(c.timeout)).c_str());
        QImage asked;
        int nested = 0;
        bool accessFree = false;
        h.onPause = [&] {
            if (!asked.isNull() || !dynamic_cast<FormYesNo*>(Harness::top()) || h.now() < 300)
                return;
            asked = h.frame();
            // The dialog runs inside the application's call: a reload would wait, and no model
            // access is held around it.
            nested = Lua::depth();
            accessFree = Model::startEditingIf();
            if (accessFree)
                config.model.finishEditing(false);
            luaL_dostring(Lua::L, "asking = true");
            Lua::runStep(Lua::APP_LOOP, 0);  // the applications' loop runs in the dialog's ticks
        };
        FormLuaApp* f = runWith({{KEY_1}, {KEY_NONE, 300}, {c.answer}, {KEY_NONE, 1400}});
        ASSERT_FALSE(asked.isNull());
        EXPECT_TRUE(screentext::showsText(asked, "Sure?"));
        EXPECT_TRUE(screentext::showsText(asked, "First line"));
        EXPECT_EQ(log(), std::string("nested,-1;") + c.log);
        EXPECT_GT(nested, 0);
        EXPECT_TRUE(accessFree);
        EXPECT_EQ(Harness::top(), f);
        h.onPause = nullptr;
        h.closeAll();
    }
    // While the engine closes no question is shown.
    h.onPause = [&] { h.stop(); };
    Lua::close();
    const std::vector<std::string> console = luaprobe::consoleLines();
    EXPECT_NE(std::find(console.begin(), console.end(), "bye -1"), console.end());
}

// A question refused for its arguments keeps nothing of them, however often an application asks it.
TEST_F(LuaFormLib, AQuestionWithABadArgumentLeavesNothingBehind)
{
    launch("form.addLabel({label = 'Body'})");
    const size_t before = mallinfo2().uordblks;
    ASSERT_EQ(luaL_dostring(Lua::L,
                            "for i = 1, 1000 do "
                            "assert(not pcall(form.question, string.rep('t', 200), 'line', {})) end"),
              LUA_OK);
    EXPECT_LT(mallinfo2().uordblks, before + 16384);
}

TEST_F(LuaFormLib, TheFocusMovesByRowAndARebuildKeepsIt)
{
    launch("note('init', page) for i = 1, 4 do form.addCheckbox(false, nil, {enabled = i ~= 3}) end",
           "if k == KEY_1 then form.setFocusedRow(3) note(form.getFocusedRow())"
           " elseif k == KEY_2 then form.reinit(2) elseif k == KEY_4 then note(form.getFocusedRow()) end");
    FormLuaApp* f = runWith({{KEY_1}, {KEY_2}, {KEY_4}});
    // Row 3 cannot take the focus: the nearest above it does.
    EXPECT_EQ(log(), "init,1;2;init,2;2;");
    EXPECT_EQ(f->focusedIndex, 1);
}

TEST_F(LuaFormLib, OnlyTheRunningApplicationsOwnFormIsReached)
{
    app("other.lua", "return { loop = function() intruder = select('#', form.addLabel({label = 'x'})) end }");
    launch("form.addLabel({label = 'Body'})",
           "if k == KEY_ESC and not kept then kept = true form.preventDefault() note('kept') end"
           " if k == KEY_3 then form.waitForRelease() form.close() end",
           "if probe then probe = false note(select('#', form.addLabel({label = 'mine'}))) end");
    // Outside every application call the library refuses.
    EXPECT_NE(luaL_dostring(Lua::L, "form.addLabel()"), LUA_OK);
    EXPECT_NE(std::string(lua_tostring(Lua::L, -1)).find("App not running!"), std::string::npos);
    lua_settop(Lua::L, 0);
    luaL_dostring(Lua::L, "probe = true");
    Lua::runStep(Lua::APP_LOOP, 0);  // no form open: nothing, no error
    EXPECT_EQ(log(), "0;");
    clearLog();

    FormLuaApp* f = open();
    const uint32_t serial = FormManager::instance()->formsOpened + 1;
    bool looped = false;
    h.onPause = [&] {
        if (!looped && h.now() > 200) {
            looped = true;
            luaL_dostring(Lua::L, "probe = true");
            Lua::runStep(Lua::APP_LOOP, 0);
        }
    };
    const uint32_t end = press({{KEY_NONE, 200}, {KEY_ESC}, {KEY_3}});
    h.run(f, int((end - h.now()) / Harness::TICK_MS) + 20);
    EXPECT_EQ(Harness::openForm(serial), nullptr);  // form.close
    lua_getglobal(Lua::L, "intruder");
    EXPECT_EQ(lua_tointeger(Lua::L, -1), 0);  // the other application's call gave nothing
    lua_pop(Lua::L, 1);
    // The form's own application reaches it from its loop too.
    EXPECT_EQ(log(), "1;kept;");
}

TEST_F(LuaFormLib, ClosingUnderTheConsoleClosesTheFormOnlyOnceItIsBackOnTop)
{
    launch("form.addLabel({label = 'Body'})", "", "if closing then closing = false form.close() end");
    bool asked = false;
    bool consoleKept = false;
    h.onPause = [&] {
        if (asked || !dynamic_cast<FormLuaDebug*>(Harness::top()))
            return;
        asked = true;
        luaL_dostring(Lua::L, "closing = true");
        Lua::runStep(Lua::APP_LOOP, 0);
        consoleKept = FormManager::instance()->closeRequested == 0 && Lua::formPtr->closeRequest == 1;
    };
    const uint32_t serial = FormManager::instance()->formsOpened + 1;
    runWith({{KEY_MENU}, {KEY_NONE, 300}, {KEY_ESC}, {KEY_NONE, 600}});
    EXPECT_TRUE(asked);
    EXPECT_TRUE(consoleKept);
    EXPECT_EQ(Harness::openForm(serial), nullptr);
}

// A close callback that closes its form again (as a shared exit helper would) finds it closing
// already: the screen below stays.
TEST_F(LuaFormLib, FormCloseInsideTheCloseCallbackLeavesTheScreenBelow)
{
    id = app("form.lua",
             std::string(PRELUDE)
                 + "return { init = function() system.registerForm(1, MENU_APPS, 'Tuning',"
                   " function() form.addLabel({label = 'Body'}) end, nil, nil,"
                   " function() note('closed') form.close() end) end }");
    start();
    auto* below = new formharness::ProbeForm(100);
    bool belowDeleted = false;
    below->deleted = &belowDeleted;
    bool opened = false;
    below->onTimer = [&] {
        if (!opened) {
            opened = true;
            FormManager::instance()->addForm(open(), true);
        }
        return false;
    };
    h.press(KEY_ESC, 500, 40);
    h.onPause = [&] {
        if (h.now() > 1500)
            h.stop();
    };
    h.run(below, 200);
    EXPECT_TRUE(opened);
    EXPECT_EQ(log(), "closed;");
    EXPECT_FALSE(belowDeleted);
    EXPECT_EQ(Harness::top(), below);
    h.closeAll();  // while the flag it sets still lives
}

// A held rotary makes several steps in one tick: once a step has closed the form, the rest of
// them reach neither its key callback nor its widgets.
TEST_F(LuaFormLib, RotaryStepsAfterAFormCloseAreDropped)
{
    // The number box sits in a row: the first Enter gives it the focus, the second edits.
    launch("if box then form.addRow(1) form.addIntbox(0, 0, 100, 0, 0, 1,"
           " function(v) note(v) if v == 2 then form.close() end end)"
           " else form.addLabel({label = 'Body'}) end",
           "if k == KEY_UP and not box then ups = ups + 1 note(ups) if ups == 2 then form.close() end end");
    struct Case {
        const char* name;
        const char* setup;
        std::vector<Press> keys;
    };
    const Case cases[] = {
        {"the key callback", "box = false", {{KEY_UP, 1000}}},
        {"a number box's callback", "box = true", {{KEY_ENTER}, {KEY_ENTER}, {KEY_UP, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        luaL_dostring(Lua::L, (std::string("log = '' ups = 0 ") + c.setup).c_str());
        const uint32_t serial = FormManager::instance()->formsOpened + 1;
        runWith(c.keys);
        EXPECT_EQ(Harness::openForm(serial), nullptr);
        EXPECT_EQ(log(), "1;2;");
        h.closeAll();
    }
}

// The loop closes the form while a question of the key callback is open: once the question is
// answered the form closes, and the key's default handling (Menu: the console) does not run.
TEST_F(LuaFormLib, AFormClosedDuringAQuestionSkipsTheKeysDefaultHandling)
{
    launch("form.addLabel({label = 'Body'})", "if k == KEY_MENU then note(form.question('Sure?')) end",
           "if closing then closing = false form.close() end");
    bool asked = false;
    bool console = false;
    h.onPause = [&] {
        console |= dynamic_cast<FormLuaDebug*>(Harness::top()) != nullptr;
        if (asked || !dynamic_cast<FormYesNo*>(Harness::top()))
            return;
        asked = true;
        luaL_dostring(Lua::L, "closing = true");
        Lua::runStep(Lua::APP_LOOP, 0);
    };
    const uint32_t serial = FormManager::instance()->formsOpened + 1;
    runWith({{KEY_MENU}, {KEY_NONE, 300}, {KEY_5}, {KEY_NONE, 300}});
    EXPECT_TRUE(asked);
    EXPECT_FALSE(console);
    EXPECT_EQ(log(), "1;");
    EXPECT_EQ(Harness::openForm(serial), nullptr);
}

// Menu's own callback closing the form: the form closes, and no console opens over it (whose
// closing would use up the form's close).
TEST_F(LuaFormLib, FormCloseFromTheMenuKeysCallbackClosesTheForm)
{
    launch("form.addLabel({label = 'Body'})", "if k == KEY_MENU then form.close() end");
    bool console = false;
    h.onPause = [&] { console |= dynamic_cast<FormLuaDebug*>(Harness::top()) != nullptr; };
    const uint32_t serial = FormManager::instance()->formsOpened + 1;
    runWith({{KEY_MENU}, {KEY_NONE, 300}});
    EXPECT_FALSE(console);
    EXPECT_EQ(Harness::openForm(serial), nullptr);
}

}  // namespace test_luaform
