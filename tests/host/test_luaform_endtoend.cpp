// End to end through the command-line driver (orva-hostdriver): an application builds its form
// with the form library - one row holding a number box, a choice field and a check box - and the
// keys edit them. What the widgets' callbacks receive, and what the close callback reads back,
// reaches the standard output and the console.

#include "luaappseed.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/messageids.h"

namespace test_luaform_endtoend {

namespace {

const char TUNE_APP[] = R"(
local function build(page)
  form.addRow(3)
  form.addIntbox(50, 0, 100, 10, 0, 5, function(v) print('rate ' .. v) end, {width = 100})
  form.addSelectbox({'Low', 'Mid', 'High'}, 1, false, function(i) print('mode ' .. i) end, {width = 120})
  -- The box reports the state it shows; the application ticks it.
  form.addCheckbox(false, function(on) print('check ' .. tostring(on)) form.setValue(3, not on) end, {width = 60})
  -- A second row: a choice field picked from its list.
  form.addRow(1)
  form.addSelectbox({'Off', 'On', 'Auto'}, 1, true, function(i) print('pick ' .. i) end)
end
local function closed()
  print('closed ' .. form.getValue(1) .. ' ' .. form.getValue(2) .. ' ' .. form.getValue(3) .. ' ' .. form.getValue(5))
end
return {
  name = 'Tuner',
  init = function() system.registerForm(1, MENU_MAIN, 'Tuning', build, nil, nil, closed) end,
}
)";

// A form of 200 entries that tries a 201st; its key 1 asks a question, during which the
// application's loop asks another.
const char CROWDED_APP[] = R"(
local asking
local function build(page)
  for i = 1, 199 do form.addLabel({label = 'Line ' .. i}) end
  print('200th: ' .. form.addLabel({label = 'Last'}))
  print('201st: ' .. select('#', form.addLabel({label = 'Extra'})))
end
local function key(k)
  if k == KEY_1 then
    asking = true
    print('answer ' .. form.question('Sure?', 'First line'))
  end
end
return {
  name = 'Crowded',
  init = function() system.registerForm(1, MENU_MAIN, 'Crowded', build, key, nil, nil) end,
  loop = function()
    if asking then asking = false print('nested ' .. form.question('Again?')) end
  end,
}
)";

// The main menu's row after the six of an aeroplane: the application's form.
const QString TO_FORM = "key Menu 40; wait 300; " + driverrun::repeat("Up", 6) + "key Enter 40; wait 600; ";

// The lines of `text` that start with one of the callbacks' words, in order.
std::vector<std::string> callbackLines(const std::string& text, const char* prefix = "")
{
    std::vector<std::string> out;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) != 0)
            continue;
        line.erase(0, std::string(prefix).size());
        for (const char* word : {"rate ", "mode ", "check ", "pick ", "closed "})
            if (line.rfind(word, 0) == 0)
                out.push_back(line);
    }
    return out;
}

}  // namespace

TEST(LuaFormEndToEnd, KeysEditARowOfWidgetsAndTheCallbacksReport)
{
    // Enter takes the focus into the row, where Up moves it to the next widget; Enter starts editing, Up and
    // Down change, Enter commits. Esc leaves the row; Up goes to the next row, whose one choice field opens
    // its list on Enter: Up and Enter pick the second option, then the list opened again and left on
    // that option picks nothing new. Esc closes the form.
    const QString script = driverrun::pastStartUp() + TO_FORM + driverrun::pngNow("opened")
        + "key Enter 40; key Enter 40; key Up 40; key Up 40; key Enter 40; wait 300; "
        + driverrun::pngNow("rate")
        + "key Up 40; key Enter 40; key Up 40; key Up 40; key Up 40; key Down 40; wait 300; "
        + driverrun::pngNow("editing") + "key Enter 40; wait 300; " + driverrun::pngNow("mode")
        + "key Up 40; key Enter 40; wait 300; " + driverrun::pngNow("checked")
        + "key Esc 40; key Up 40; key Enter 40; wait 300; " + driverrun::pngNow("list")
        + "key Up 40; key Enter 40; wait 300; " + driverrun::pngNow("picked")
        + "key Enter 40; wait 300; key Enter 40; wait 300; key Esc 40; wait 500; "
        + driverrun::pngNow("closed") + "console %DIR%/console.txt; ";
    const driverrun::DriverRun run("en", nullptr, script, [](const QString& seed) {
        return driverrun::seedLuaApps(seed, {{"tune.lua", TUNE_APP}});
    });
    run.keepForReview("luaform",
                      {"opened.png", "rate.png", "editing.png", "mode.png", "checked.png", "list.png",
                       "picked.png", "closed.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    const QImage opened = run.frame("opened.png");
    EXPECT_TRUE(screentext::showsTitle(opened, "Tuning"));
    EXPECT_TRUE(screentext::showsText(opened, "50"));
    EXPECT_TRUE(screentext::showsText(opened, "Low"));
    EXPECT_TRUE(screentext::showsText(run.frame("rate.png"), "60"));
    EXPECT_TRUE(screentext::showsText(run.frame("editing.png"), "Mid"));
    EXPECT_TRUE(screentext::showsText(run.frame("mode.png"), "Mid"));
    const QImage list = run.frame("list.png");
    EXPECT_TRUE(screentext::showsTitle(list, MSG_SELECT_OPTION));
    for (const char* option : {"Off", "On", "Auto"})
        EXPECT_TRUE(screentext::showsText(list, option, screentext::FORM_BODY)) << option;
    EXPECT_TRUE(screentext::showsTitle(run.frame("picked.png"), "Tuning"));
    EXPECT_TRUE(screentext::showsText(run.frame("picked.png"), "On"));
    // Closed: back on the main menu, whose row still offers the form.
    EXPECT_FALSE(screentext::showsTitle(run.frame("closed.png"), "Tuning"));
    EXPECT_TRUE(screentext::showsText(run.frame("closed.png"), "Tuning"));

    // Up at the last option keeps it and says nothing.
    const std::vector<std::string> expected{"rate 55", "rate 60",     "mode 2", "mode 3",
                                            "mode 2",  "check false", "pick 2", "closed 60 2 1 2"};
    EXPECT_EQ(callbackLines(run.output), expected) << run.output;
    EXPECT_EQ(callbackLines(readFileBytes(run.path("console.txt")).toStdString(), "0\t"), expected);
}

TEST(LuaFormEndToEnd, TheTwoHundredAndFirstEntryAndANestedQuestionGetNothing)
{
    const QString script = driverrun::pastStartUp() + TO_FORM + driverrun::pngNow("crowded")
        + "key 1 40; wait 600; " + driverrun::pngNow("asked") + "key Enter 40; wait 400; "
        + driverrun::pngNow("answered");
    const driverrun::DriverRun run("en", nullptr, script, [](const QString& seed) {
        return driverrun::seedLuaApps(seed, {{"crowded.lua", CROWDED_APP}});
    });
    run.keepForReview("luaformcrowded", {"crowded.png", "asked.png", "answered.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    const QImage crowded = run.frame("crowded.png");
    EXPECT_TRUE(screentext::showsTitle(crowded, "Crowded"));
    EXPECT_TRUE(screentext::showsText(crowded, "Line 1"));
    EXPECT_TRUE(screentext::showsText(run.frame("asked.png"), "Sure?"));
    EXPECT_TRUE(screentext::showsTitle(run.frame("answered.png"), "Crowded"));
    for (const char* line : {"\n200th: 199\n", "\n201st: 0\n", "\nnested -1\n", "\nanswer 1\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

}  // namespace test_luaform_endtoend
