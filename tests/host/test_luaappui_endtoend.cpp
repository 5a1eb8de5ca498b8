// End to end through the command-line driver (orva-hostdriver): a model listing two applications,
// one with a form on the main menu and one that runs over its budget. Menu -> Applications ->
// User Applications lists them; the console shows the printed and the error lines and "Clr"
// empties it; the main menu's application row opens the form, whose callbacks print what they get.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

#include "lua/luaengine.h"
#include "runtime/messageids.h"
#include "runtime/sdram_allocator.h"

namespace test_luaappui_endtoend {

namespace {

const char FORM_APP[] = R"(
local printed
return {
  name = 'Alpha', version = '1.5',
  init = function()
    print('hello console')
    system.registerForm(1, MENU_MAIN, 'Alpha form',
      function(page, v) print('init ' .. page .. ' ' .. v) end, nil,
      function(w, h) if not printed then printed = true print('area ' .. w .. 'x' .. h) end end, nil)
  end,
}
)";

const char BUSY_APP[] = "return { loop = function() while true do end end }";

void listApps(Model& m)
{
    for (const char* name : {"alpha.lua", "busy.lua"}) {
        LuaAppCfg entry;
        entry.appID = int32_t(Lua::getIdFromString(name));
        m.lua.append(entry);
    }
}

bool seed(const QString& seed)
{
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    return driverrun::seedStartUpModel(seed, listApps) && QDir().mkpath(seed + "/Apps")
        && writeFileBytes(seed + "/Apps/alpha.lua", FORM_APP)
        && writeFileBytes(seed + "/Apps/busy.lua", BUSY_APP);
}

// Applications is the fifth row of an aeroplane's main menu, User Applications its eighth.
const QString TO_LIST = "key Menu 40; wait 300; " + driverrun::repeat("Up", 4) + "key Enter 40; wait 400; "
    + driverrun::repeat("Up", 7) + "key Enter 40; wait 700; ";

}  // namespace

TEST(LuaAppUiEndToEnd, TheListTheConsoleAndAnApplicationsFormFromTheMainMenu)
{
    const QString script = driverrun::pastStartUp() + TO_LIST + driverrun::pngNow("list")
        + "key 1 40; wait 400; " + driverrun::pngNow("console")
        + "console %DIR%/ring.txt; key 4 40; wait 300; " + driverrun::pngNow("cleared")
        + "key Esc 40; wait 300; key Esc 40; wait 300; key Esc 40; wait 500; "
        // The main menu: six rows of an aeroplane, then the application's form.
        + "key Menu 40; wait 300; " + driverrun::repeat("Up", 6) + driverrun::pngNow("mainmenu")
        + "key Enter 40; wait 700; " + driverrun::pngNow("form")
        + "console %DIR%/console.txt; key Esc 40; wait 400; " + driverrun::powerOffSaving();
    const driverrun::DriverRun run("en", nullptr, script, seed);
    run.keepForReview("luaappui", {"list.png", "console.png", "cleared.png", "mainmenu.png", "form.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const QImage list = run.frame("list.png");
    EXPECT_TRUE(screentext::showsText(list, MSG_USER_APPLICATIONS));
    EXPECT_TRUE(screentext::showsText(list, "Alpha"));
    EXPECT_TRUE(screentext::showsText(list, "1.5"));
    EXPECT_TRUE(screentext::showsText(list, "?? N/A ??"));
    EXPECT_TRUE(screentext::showsText(list, "Killed"));

    const QImage console = run.frame("console.png");
    EXPECT_TRUE(screentext::showsTitle(console, "Console"));
    EXPECT_TRUE(screentext::showsText(console, "hello console"));
    // The error line as the console reads it: kind 1, after the printed line of kind 0.
    const QByteArray ring = readFileBytes(run.path("ring.txt"));
    EXPECT_TRUE(ring.contains("0\thello console\n1\tError in busy: Script killed\n")) << ring.toStdString();
    const QImage cleared = run.frame("cleared.png");
    EXPECT_TRUE(screentext::showsTitle(cleared, "Console"));
    EXPECT_FALSE(screentext::showsText(cleared, "hello console"));

    EXPECT_TRUE(screentext::showsText(run.frame("mainmenu.png"), "Alpha form"));
    EXPECT_TRUE(screentext::showsTitle(run.frame("form.png"), "Alpha form"));
    const QByteArray printed = readFileBytes(run.path("console.txt"));
    EXPECT_TRUE(printed.contains("init 1 0")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("area 320x")) << printed.toStdString();
}

}  // namespace test_luaappui_endtoend
