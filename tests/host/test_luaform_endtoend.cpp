// End to end through the command-line driver (orva-hostdriver): an application builds its form
// with the form library - one row holding a number box, a choice field and a check box - and the
// keys edit them. What the widgets' callbacks receive, and what the close callback reads back,
// reaches the standard output and the console.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>

#include <string>
#include <vector>

#include "lua/luaengine.h"
#include "runtime/sdram_allocator.h"

namespace test_luaform_endtoend {

namespace {

const char TUNE_APP[] = R"(
local function build(page)
  form.addRow(3)
  form.addIntbox(50, 0, 100, 10, 0, 5, function(v) print('rate ' .. v) end, {width = 100})
  form.addSelectbox({'Low', 'Mid', 'High'}, 1, false, function(i) print('mode ' .. i) end, {width = 120})
  -- The box reports the state it shows; the application ticks it.
  form.addCheckbox(false, function(on) print('check ' .. tostring(on)) form.setValue(3, not on) end, {width = 60})
end
local function closed()
  print('closed ' .. form.getValue(1) .. ' ' .. form.getValue(2) .. ' ' .. form.getValue(3))
end
return {
  name = 'Tuner',
  init = function() system.registerForm(1, MENU_MAIN, 'Tuning', build, nil, nil, closed) end,
}
)";

bool seedTuner(const QString& seed)
{
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    auto list = [](Model& m) {
        LuaAppCfg entry;
        entry.appID = int32_t(Lua::getIdFromString("tune.lua"));
        m.lua.append(entry);
    };
    return driverrun::seedStartUpModel(seed, list) && QDir().mkpath(seed + "/Apps")
        && writeFileBytes(seed + "/Apps/tune.lua", TUNE_APP);
}

// The lines of `text` that start with one of the callbacks' words, in order.
std::vector<std::string> callbackLines(const std::string& text, const char* prefix = "")
{
    std::vector<std::string> out;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) != 0)
            continue;
        line.erase(0, std::string(prefix).size());
        for (const char* word : {"rate ", "mode ", "check ", "closed "})
            if (line.rfind(word, 0) == 0)
                out.push_back(line);
    }
    return out;
}

}  // namespace

TEST(LuaFormEndToEnd, KeysEditARowOfWidgetsAndTheCallbacksReport)
{
    // The main menu's row after the six of an aeroplane opens the form. Enter takes the focus into
    // the row, where Up moves it to the next widget; Enter starts editing, Up and Down change, Enter
    // commits. Esc leaves the row, a second one closes the form.
    const QString script = driverrun::pastStartUp() + "key Menu 40; wait 300; " + driverrun::repeat("Up", 6)
        + "key Enter 40; wait 600; " + driverrun::pngNow("opened")
        + "key Enter 40; key Enter 40; key Up 40; key Up 40; key Enter 40; wait 300; "
        + driverrun::pngNow("rate")
        + "key Up 40; key Enter 40; key Up 40; key Up 40; key Up 40; key Down 40; wait 300; "
        + driverrun::pngNow("editing") + "key Enter 40; wait 300; " + driverrun::pngNow("mode")
        + "key Up 40; key Enter 40; wait 300; " + driverrun::pngNow("checked")
        + "key Esc 40; key Esc 40; wait 500; " + driverrun::pngNow("closed") + "console %DIR%/console.txt; ";
    const driverrun::DriverRun run("en", nullptr, script, seedTuner);
    run.keepForReview("luaform",
                      {"opened.png", "rate.png", "editing.png", "mode.png", "checked.png", "closed.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    const QImage opened = run.frame("opened.png");
    EXPECT_TRUE(screentext::showsTitle(opened, "Tuning"));
    EXPECT_TRUE(screentext::showsText(opened, "50"));
    EXPECT_TRUE(screentext::showsText(opened, "Low"));
    EXPECT_TRUE(screentext::showsText(run.frame("rate.png"), "60"));
    EXPECT_TRUE(screentext::showsText(run.frame("editing.png"), "Mid"));
    EXPECT_TRUE(screentext::showsText(run.frame("mode.png"), "Mid"));
    // Closed: back on the main menu, whose row still offers the form.
    EXPECT_FALSE(screentext::showsTitle(run.frame("closed.png"), "Tuning"));
    EXPECT_TRUE(screentext::showsText(run.frame("closed.png"), "Tuning"));

    // Up at the last option keeps it and says nothing.
    const std::vector<std::string> expected{"rate 55", "rate 60",     "mode 2",       "mode 3",
                                            "mode 2",  "check false", "closed 60 2 1"};
    EXPECT_EQ(callbackLines(run.output), expected) << run.output;
    EXPECT_EQ(callbackLines(readFileBytes(run.path("console.txt")).toStdString(), "0\t"), expected);
}

}  // namespace test_luaform_endtoend
