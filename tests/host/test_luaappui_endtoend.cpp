// End to end through the command-line driver (orva-hostdriver): a model listing two applications,
// one with a form on the main menu and one that runs over its budget. Menu -> Applications ->
// User Applications lists them; the console shows the printed and the error lines and "Clr"
// empties it; the main menu's application row opens the form, whose callbacks print what they get.
// Then the list's keys for reloading, adding and deleting, followed into the kept model file; and
// an immediate form that opens by itself and closes through the console when its drawing fails.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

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

struct AppFile {
    const char* name;
    const char* code;
    bool listed;  // in the placed model's list
};

// The seed: ./Apps holds `files`, the model lists those marked.
bool seedApps(const QString& seed, std::initializer_list<AppFile> files)
{
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    auto list = [&files](Model& m) {
        for (const AppFile& f : files)
            if (f.listed) {
                LuaAppCfg entry;
                entry.appID = int32_t(Lua::getIdFromString(f.name));
                m.lua.append(entry);
            }
    };
    if (!driverrun::seedStartUpModel(seed, list) || !QDir().mkpath(seed + "/Apps"))
        return false;
    for (const AppFile& f : files)
        if (!writeFileBytes(seed + "/Apps/" + f.name, f.code))
            return false;
    return true;
}

bool seed(const QString& seed)
{
    return seedApps(seed, {{"alpha.lua", FORM_APP, true}, {"busy.lua", BUSY_APP, true}});
}

// A list of two applications that each take a control, and a third in ./Apps to add.
const char KEEP_APP[] = R"(
return {
  name = 'Keeper',
  init = function() print('keeper init') system.registerControl(4, 'Kc', 'K') end,
}
)";
const char DROP_APP[] = R"(
return {
  name = 'Dropped',
  init = function() system.registerControl(3, 'Dc', 'D') end,
}
)";

bool seedToEdit(const QString& seed)
{
    return seedApps(seed,
                    {{"keeper.lua", KEEP_APP, true},
                     {"dropped.lua", DROP_APP, true},
                     {"added.lua", "return { name = 'Added' }", false}});
}

// An application whose immediate form opens by itself; after its key 1 the form's print
// callback fails.
const char POP_APP[] = R"(
local broken
return {
  name = 'Pop',
  init = function()
    system.registerForm(0, 0, 'Pop up', nil,
      function(key) if key == KEY_1 then broken = true end end,
      function(w, h) if broken then error('print broke') end end, nil)
  end,
}
)";

bool seedPopUp(const QString& seed)
{
    return seedApps(seed, {{"pop.lua", POP_APP, true}});
}

// The list's row of `name` among `names`: rows follow the ids.
int rowOf(const char* name, std::vector<const char*> names)
{
    std::vector<uint32_t> ids;
    for (const char* n : names)
        ids.push_back(uint32_t(Lua::getIdFromString(n)));
    std::sort(ids.begin(), ids.end());
    return int(std::find(ids.begin(), ids.end(), uint32_t(Lua::getIdFromString(name))) - ids.begin());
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
    const driverrun::Reference reference("en");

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

TEST(LuaAppUiEndToEnd, AddingDeletingAndReloadingReachTheKeptModel)
{
    // F2 reloads (the console ring starts afresh and the keeper's init prints again); F3's chooser
    // on ./Apps lists "None" (focused), "..", then added, dropped, keeper; F4 asks before it
    // deletes. The model file keeps its list as "Lua" records of the type "Lua-Props".
    const int dropped = rowOf("dropped.lua", {"keeper.lua", "dropped.lua", "added.lua"});
    const QString script = driverrun::pastStartUp() + TO_LIST + "key 2 40; wait 400; "
        + driverrun::pngNow("apply") + "key Enter 40; wait 700; console %DIR%/reloaded.txt; "
        + "key 3 40; wait 700; " + driverrun::steps("Up", 2) + driverrun::png("chooser")
        + "key Enter 40; wait 700; " + driverrun::pngNow("added") + driverrun::steps("Up", dropped)
        + "key 4 40; wait 400; " + driverrun::pngNow("ask") + "key Enter 40; wait 700; "
        + driverrun::pngNow("deleted") + "key Esc 40; wait 700; " + driverrun::pngNow("home")
        + driverrun::powerOffSaving();
    const driverrun::DriverRun run("en", nullptr, script, seedToEdit);
    run.keepForReview("luaappedit",
                      {"apply.png", "chooser.png", "added.png", "ask.png", "deleted.png", "home.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    EXPECT_TRUE(screentext::showsText(run.frame("apply.png"), MSG_APPLY_CHANGES));
    const QByteArray reloaded = readFileBytes(run.path("reloaded.txt"));
    EXPECT_EQ(reloaded.count("keeper init"), 1) << reloaded.toStdString();
    EXPECT_TRUE(screentext::showsTitle(run.frame("chooser.png"), "Select a file"));
    EXPECT_TRUE(screentext::showsText(run.frame("chooser.png"), "added"));
    const QImage added = run.frame("added.png");
    EXPECT_TRUE(screentext::showsTitle(added, MSG_USER_APPLICATIONS));
    EXPECT_TRUE(screentext::showsText(added, "Added"));
    EXPECT_TRUE(screentext::showsText(run.frame("ask.png"), MSG_REALLY_DELETE));
    const QImage deleted = run.frame("deleted.png");
    EXPECT_TRUE(screentext::showsTitle(deleted, MSG_USER_APPLICATIONS));
    EXPECT_TRUE(screentext::showsText(deleted, "Keeper"));
    EXPECT_TRUE(screentext::showsText(deleted, "Added"));
    EXPECT_FALSE(screentext::showsText(deleted, "Dropped"));
    EXPECT_TRUE(driverrun::showsMainScreen(run.frame("home.png")));

    const QByteArray kept = driverrun::keptModel(run);
    ASSERT_FALSE(kept.isEmpty());
    driverrun::expectSameExceptFor(kept, driverrun::placedModel(run), {"Lua", "Lua-Ctrl"});
    Model m(24);
    ASSERT_TRUE(driverrun::loadKeptModel(run.path("kept"), m));
    std::vector<uint32_t> listed;
    for (unsigned i = 0; i < m.lua.count; i++)
        listed.push_back(uint32_t(m.lua.data[i].appID));
    const uint32_t keeper = uint32_t(Lua::getIdFromString("keeper.lua"));
    const uint32_t newcomer = uint32_t(Lua::getIdFromString("added.lua"));
    EXPECT_EQ(listed, (std::vector<uint32_t>{keeper, newcomer}));
    EXPECT_EQ(m.luaCtrl[3].appId, keeper);
    EXPECT_EQ(m.luaCtrl[2].appId, 0u);  // the deleted application's control is free
    EXPECT_EQ(m.luaCtrl[2].slot, 0);
}

TEST(LuaAppUiEndToEnd, AnImmediateFormOpensByItselfAndAFailingPrintClosesItThroughTheConsole)
{
    const QString script = driverrun::pastStartUp() + "wait 1000; " + driverrun::pngNow("popup")
        + "key 1 40; wait 600; " + driverrun::pngNow("console") + "key Esc 40; wait 1500; "
        + driverrun::pngNow("after");
    const driverrun::DriverRun run("en", nullptr, script, seedPopUp);
    run.keepForReview("luaapppop", {"popup.png", "console.png", "after.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    EXPECT_TRUE(screentext::showsTitle(run.frame("popup.png"), "Pop up"));
    const QImage console = run.frame("console.png");
    EXPECT_TRUE(screentext::showsTitle(console, "Console"));
    EXPECT_TRUE(screentext::showsText(console, "print broke"));
    // Closing the console closed the form, and the immediate form is not shown a second time.
    const QImage after = run.frame("after.png");
    EXPECT_FALSE(screentext::showsTitle(after, "Pop up"));
    EXPECT_TRUE(driverrun::showsMainScreen(after));
}

}  // namespace test_luaappui_endtoend
