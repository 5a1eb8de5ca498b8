// "Device Explorer" through the form manager, over the real device list and Lua engine: the tree
// of rows with their names, ports and marks, Enter's choice between the page editor and a device
// app, F1's simulated devices and their ports, F2..F4, the model lock, and the rows following
// the list tick by tick.

#include "formharness.h"
#include "forms/formdevices.h"
#include "forms/formpowerswitchsetting.h"
#include "gui/buttonbox.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "lua/luaengine.h"

#include "luaprobe.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"
#include "screentext.h"
#include "telemetry/devicestruct.h"
#include "telemetry/formdeviceedit.h"
#include "telemetry/formfiletransferdialog.h"
#include "telemetry/forminputdevicebox.h"
#include "timedprobes.h"
#include <lua.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_formdevices {

using formharness::Harness;

namespace {

constexpr uint32_t RX1 = 0x11111111;  // the receiver the explorer binds the model to

// The order here is not the order addDevice takes; place() does the mapping, so a table row reads
// id, name, ports offered, protocol, parent id, port on the parent, features, hardware number. A
// parent of 0 puts the device at the top level of the tree. The fields are plain values, so a
// wrong order in a table would still compile.
struct Dev {
    uint32_t id;
    const char* name;
    uint8_t cntExt;
    uint8_t protocol;
    uint32_t parent;
    uint8_t port;
    uint8_t features;
    uint16_t hw;
};

// Every device added, then made active (a new entry waits for its first answer).
void place(std::initializer_list<Dev> list)
{
    // The list is global and outlives a test, so it is emptied first; otherwise rows of an earlier
    // case would be counted here.
    deviceSettings.reset(true);
    for (const Dev& d : list)
        deviceSettings.addDevice(d.id, 0, d.hw, d.parent, d.port, d.protocol, d.cntExt, d.name, 1, 2,
                                 d.features);
    // This runs over the whole list by index. Devices a test adds later with addDevice itself keep
    // the state addDevice gave them.
    for (unsigned i = 0; i < deviceSettings.devices.count; i++)
        deviceSettings.devices.data[i].state = DEVICE_ACTIVE;
}

// Hands out the live entry, not a copy: the row-following test writes a new state through it and
// expects the explorer to notice. Null means the id is not listed.
Device* listed(uint32_t id)
{
    return deviceSettings.getDeviceById(id);
}

// Both folders are created on each call, so a test can write into either without preparing it.
// Paths are relative to the working directory, and "wb" keeps the bytes exactly as given.
void writeFile(const std::string& path, const std::string& bytes)
{
    createDir("./Devices");
    createDir("./Apps");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Null when another form, or none, is on top, so it also serves as the test for "the explorer is
// showing". Probes that dereference it directly depend on their time being one when no dialog
// covers it.
FormDevices* explorer()
{
    return dynamic_cast<FormDevices*>(Harness::top());
}

// The name column of every row, and the right-hand mark; the Rellix row as its text.
struct Shown {
    std::string name;
    std::string mark;
    int indent = 0;  // the spacer's column, 0 at the top level
};

// Reads the labels' text rather than the drawn picture. A component that is not a LinkSmall is
// cast to Row without a check, so a new kind of component in the explorer needs a branch here
// first.
std::vector<Shown> rows(FormDevices& f)
{
    std::vector<Shown> out;
    for (int i = 0; i < f.componentCount(); i++) {
        FormComponent* c = f.getComponent(i);
        if (auto* link = dynamic_cast<LinkSmall*>(c)) {
            std::string text = link->text.text;  // the drawn arrow leaves its blank behind
            // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
            // the whole text is erased and nothing goes out of range.
            text.erase(text.find_last_not_of(' ') + 1);
            out.push_back({text, "", 0});
            continue;
        }
        auto* row = static_cast<Row*>(c);
        // A nested row has five children, two of them in front of the name, so name and mark sit
        // at 2 and 4. A top-level row has them at 0 and 2, and its first column is no spacer,
        // hence indent 0.
        const int first = row->childCount == 5 ? 2 : 0;
        Shown s;
        s.name = static_cast<Label*>(row->children[first])->text.text;
        s.mark = static_cast<Label*>(row->children[first + 2])->text.text;
        s.indent = first ? row->columnWidths[0] : 0;
        out.push_back(s);
    }
    return out;
}

// A harness with probes at given times, the model bound to nothing yet.
struct Screen {
    // Declared before the probes because they are built on a reference to it; members are
    // constructed in declaration order and destroyed in reverse.
    Harness h;
    timedprobes::TimedProbes probes{h};

    Screen()
    {
        // Set after the harness exists, in the constructor's body. Receiver 0 makes the explorer's
        // own binding visible later, and the emptied app list lets tests count what Enter adds.
        config.model.runState = 1;
        config.model.receiverId1 = 0;
        config.model.lua.clear();
    }
    // The body runs before the members are destroyed, so Lua closes while the harness still
    // exists. Anything a test wants from the Lua state must be read before its Screen goes out of
    // scope.
    ~Screen() { Lua::close(); }

    // Register probes before run(), which returns only when the session is over. Probes mostly
    // capture locals by reference, so those locals must live until run() has returned.
    void at(uint32_t t, std::function<void()> probe) { probes.at(t, std::move(probe)); }

    // Plays the keys from `start` and runs until the form closes or `ms` have passed.
    int run(const char* keys, uint32_t ms, uint32_t start = 200)
    {
        // The keys have to be queued first, since the call below plays the session to its end.
        // With the default start the first key comes at 200, so a probe before that sees the
        // untouched form.
        schedule(h, keys, start);
        // The limit is given in milliseconds and cut to whole ticks. A probe timed beyond it is
        // not reached, and its variable keeps its initial value.
        return h.run(new FormDevices(), int(ms / Harness::TICK_MS));
    }

    // The explorer's rows and frame once it has settled, without keys.
    void showExplorer(std::vector<Shown>& shown, QImage& frame)
    {
        // ASSERT_NE inside a lambda leaves only the lambda. Should the explorer be missing,
        // `shown` stays empty and the caller's check of the row count stops the test.
        at(400, [&] {
            ASSERT_NE(explorer(), nullptr);
            shown = rows(*explorer());
            frame = h.frame();
        });
        run("", 600);
    }
};

// "Gps" gets 11 blanks, so a port such as "[2]" starts in the fifteenth column. The size test
// matters because 14 - size() is unsigned and would wrap to a huge count for a longer name.
std::string pad14(const std::string& s)
{
    return s + std::string(s.size() < 14 ? 14 - s.size() : 0, ' ');
}

}  // namespace

TEST(FormDevices, ShowsTheTreeOfDevicesThatReachTheTopWithTheirNamesPortsAndMarks)
{
    Screen s;
    // A device without a name is shown by the two halves of its id, low half first, each
    // right-aligned in five places: 69 and 18 give "[   69:   18] ", which is 14 characters like a
    // padded name.
    const uint32_t unnamed = 69u | (18u << 16);
    place({{0x00A1, "Hub", 3, 1, 0, 0, 0, 7},
           {0x00A2, "Gps", 0, 0, 0x00A1, 2, 0, 8},      // port 2, no configuration
           {0x00A3, "Deep", 0, 1, 0x00A2, 1, 0, 9},     // two levels down
           {0x00A4, "Orphan", 0, 1, 0x0BAD, 1, 0, 10},  // hangs on nothing listed
           {0, nullptr, 0, 0, 0x00A1, 3, 0, 0},         // a port nobody identified
           {unnamed, "", 0, 1, 0, 0, 0, 11}});
    std::vector<Shown> shown;
    QImage frame;
    s.showExplorer(shown, frame);
    // Four rows come from the table above. The fifth is the receiver the explorer adds itself:
    // both halves of 0x11111111 are 0x1111, or 4369. "Orphan" gets no row because its parent is
    // not listed, and neither does the entry with id 0.
    const std::vector<std::string> names = {pad14("Hub"),     pad14("Gps") + "[2]", pad14("Deep") + "[1]",
                                            "[   69:   18] ", "[ 4369: 4369] ",     "Rellix"};
    ASSERT_EQ(shown.size(), names.size());
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_EQ(shown[i].name, names[i]) << i;
    // Hub has protocol 1 and can be opened, Gps has protocol 0 and cannot. The indent grows by 8
    // for each level: Gps under Hub has 8, Deep under Gps has 16.
    EXPECT_EQ(shown[0].mark, ">>");
    EXPECT_EQ(shown[1].mark, "N/A");
    EXPECT_EQ(shown[1].indent, 8);
    EXPECT_EQ(shown[2].indent, 16);
    EXPECT_EQ(shown[3].indent, 0);
    EXPECT_EQ(Locale::get(MSG_RELLIX)->text, std::string("Rellix"));

    // The checks above read the labels; these look for the same texts in the drawn frame, so a row
    // that holds the right text but does not paint it fails here.
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_DEVICE_EXPLORER));
    EXPECT_TRUE(screentext::showsText(frame, "Hub", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(frame, "[2]", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(frame, "[   69:   18]", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(frame, "N/A", screentext::FORM_BODY));
    EXPECT_FALSE(screentext::showsText(frame, "Orphan", screentext::FORM_BODY));

    // The model is bound to the simulated receivers, as a model edit.
    EXPECT_EQ(config.model.receiverId1, RX1);
    EXPECT_EQ(config.model.receiverId2, 0xFF00FF00u);
    EXPECT_EQ(config.model.rxId900, 0x99009900u);
    EXPECT_TRUE(config.model.modelChanged);
}

TEST(FormDevices, ANameInTheDeviceCharacterSetShowsInUtf8WithItsPort)
{
    // Degree, "»" and an unknown byte: raw, the first would end the drawn row before the port.
    Screen s;
    place({{0x00A1, "Hub", 3, 1, 0, 0, 0, 7}, {0x00A2, "Temp\xB0\x7E\x80", 0, 1, 0x00A1, 2, 0, 8}});
    std::vector<Shown> shown;
    QImage frame;
    s.showExplorer(shown, frame);
    ASSERT_GE(shown.size(), 2u);
    // The three bytes after "Temp" become a degree sign, "»" and "?". The padding counts
    // characters, not bytes: 4 + 3 = 7 characters take 7 blanks to reach 14, though the UTF-8 text
    // before them is 9 bytes long.
    EXPECT_EQ(shown[1].name, "Temp\xC2\xB0\xC2\xBB?       [2]");
    EXPECT_TRUE(screentext::showsText(frame, "[2]", screentext::FORM_BODY));
}

TEST(FormDevices, AnEmptyListShowsTheModelsReceiverAndTheRellixRow)
{
    Screen s;
    deviceSettings.reset(true);
    std::vector<Shown> shown;
    // The list was emptied before the run, so the receiver's row can only come from the explorer's
    // opening.
    s.at(200, [&] { shown = rows(*explorer()); });
    s.run("", 300);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "[ 4369: 4369] ");
    EXPECT_EQ(shown[1].name, "Rellix");
}

// Enter on the first row ("Dev", or a name that cannot stand in a path) with the files given.
TEST(FormDevices, EnterPrefersADescriptionThenTheAppsInOrderAndNeverBuildsAPathFromABadName)
{
    // The app loads and runs but registers no form. That is why the cases below that load it still
    // expect the failure message: the app joins the model, yet there is no page to open.
    const std::string app = "return { name = 'DevApp', init = function() end, loop = function() end }";
    struct Case {
        const char* what;
        const char* name;
        uint8_t protocol;
        std::vector<std::pair<std::string, std::string>> files;
        bool editor;          // the page editor opened
        const char* appFile;  // the app loaded and listed in the model, or null
        bool failure;         // "Unable to open configuration"
    };
    const Case cases[] = {
        {"description beats app",
         "Dev",
         1,
         {{"./Devices/Dev.jsn", "{}"}, {"./Apps/Dev.lua", app}},
         true,
         nullptr,
         false},
        {"empty description: the app",
         "Dev",
         1,
         {{"./Devices/Dev.jsn", ""}, {"./Apps/Dev.lua", app}},
         false,
         "Dev.lua",
         true},
        {".lua before .lc",
         "Dev",
         1,
         {{"./Apps/Dev.lc", app}, {"./Apps/Dev.lua", app}},
         false,
         "Dev.lua",
         true},
        {".lc before .lc2",
         "Dev",
         1,
         {{"./Apps/Dev.lc2", app}, {"./Apps/Dev.lc", app}},
         false,
         "Dev.lc",
         true},
        {"empty app files are skipped",
         "Dev",
         1,
         {{"./Apps/Dev.lua", ""}, {"./Apps/Dev.lc2", app}},
         false,
         "Dev.lc2",
         true},
        {"nothing there", "Dev", 1, {}, false, nullptr, true},
        {"no configuration protocol", "Dev", 0, {{"./Devices/Dev.jsn", "{}"}}, false, nullptr, false},
        {"a name that leaves the folder", "..", 1, {{"./Devices/...jsn", "{}"}}, false, nullptr, true},
        {"a name with a slash",
         "../../x",
         1,
         {{"./x.jsn", "{}"}, {"./Apps/x.lua", app}},
         false,
         nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A Screen for each case gives it an empty app list in the model and a Lua state of its
        // own, so the count of 0 or 1 below belongs to this case alone.
        Screen s;
        for (const auto& f : c.files)
            writeFile(f.first, f.second);
        place({{0x00C1, c.name, 0, c.protocol, 0, 0, 0, 5}});
        std::string status;
        bool editorOpened = false;
        // Enter is played from 200, so by 400 its outcome is settled. The status and the top form
        // are taken during the run because the session is over once run() returns.
        s.at(400, [&] {
            status = formharness::statusText();
            editorOpened = dynamic_cast<FormDeviceEdit*>(Harness::top()) != nullptr;
        });
        s.h.clearCalls();
        s.run("E", 600);
        EXPECT_EQ(editorOpened, c.editor);
        EXPECT_EQ(status, c.failure ? Locale::get(MSG_UNABLE_TO_OPEN_CONFIG)->text : "");
        // The id is made from the file name with its extension, so "Dev.lua" and "Dev.lc" can be
        // told apart and the check shows which file was chosen.
        const uint32_t id = c.appFile ? uint32_t(Lua::getIdFromString(c.appFile)) : 0;
        EXPECT_EQ(config.model.lua.count, c.appFile ? 1 : 0);
        // The count is tested again because EXPECT_EQ goes on after a failure, and data[0] of an
        // empty list must not be read.
        if (c.appFile && config.model.lua.count == 1) {
            EXPECT_EQ(uint32_t(config.model.lua.data[0].appID), id);
            EXPECT_NE(Lua::getAppById(id), nullptr);
        }
    }
}

TEST(FormDevices, AnAppWithAFormOpensItWithTheDeviceIdAndJoinsTheModelOnce)
{
    Screen s;
    // The form's init notes its page and the value it was handed.
    writeFile("./Apps/Dev.lua",
              "return { name = 'DevApp', init = function() system.registerForm(1, MENU_SYSTEM, 'Dev setup',"
              " function(page, v) opened = (opened or '') .. page .. ':' .. v .. ';' end) end }");
    // 0x00C1 is 193, the value the form's init is expected to note after its page number 1.
    place({{0x00C1, "Dev", 0, 1, 0, 0, 0, 5}});
    uint32_t appId = 0;
    // The app is loaded before the explorer opens, so Enter meets one that is already running. The
    // first E opens its form, 5 returns to the explorer and the second E opens it again: two
    // entries in `opened`, but one in the model's list.
    ASSERT_EQ(Lua::loadSingleFile("./Apps/Dev.lua", &appId, 3), 0);
    ASSERT_NE(Lua::getAppById(appId), nullptr);
    s.run("E5E5", 800);
    // The string belongs to Lua and is sure to stay valid only while it is on the stack, so it is
    // compared before the pop that restores the stack.
    lua_getglobal(Lua::L, "opened");
    EXPECT_STREQ(lua_tostring(Lua::L, -1), "1:193;1:193;");
    lua_pop(Lua::L, 1);
    ASSERT_EQ(config.model.lua.count, 1);
    EXPECT_EQ(uint32_t(config.model.lua.data[0].appID), appId);
}

// F1 on the first row ("Parent") with children on the given ports; the database's first row.
TEST(FormDevices, F1AddsASimulatedDeviceOnTheNextPortAfterTheHighestOrRefuses)
{
    struct Case {
        uint8_t cntExt;
        std::vector<uint8_t> used;
        uint8_t port;  // 0: refused
    };
    // The next port is the highest used plus one, and it must not exceed cntExt. With 2 ports and
    // only port 2 used the result would be 3, so it is refused although port 1 is free; with 4
    // ports and port 3 used it is 4.
    const Case cases[] = {{2, {1, 2}, 0}, {2, {2}, 0}, {0, {}, 0}, {1, {}, 1}, {3, {1}, 2}, {4, {3}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ports " + std::to_string(c.cntExt) + ", used " + std::to_string(c.used.size()));
        Screen s;
        writeFile("./Devices/Devices.jsn", R"([{"Name":"Sensor","HW":4660,"Protocol":2,"File":"sens.jsn"}])");
        place({{0x00B1, "Parent", c.cntExt, 1, 0, 0, 0, 5}});
        for (uint8_t p : c.used)
            deviceSettings.addDevice(0x00B1 + 0x100 * p, 0, 9, 0x00B1, p, 1, 0, "Child", 1, 1, 0);
        // Counted before the run, while the receiver is not yet in the list. For {3, {1}} that is
        // 2 placed + 1 = 3, which is also the index where the new device must appear.
        const unsigned before = deviceSettings.devices.count + 1;  // and the model's receiver
        std::string status;
        s.at(800, [&] { status = formharness::statusText(); });
        s.run("1 E", 1000);
        if (c.port == 0) {
            EXPECT_EQ(status, MsgNoPorts.text);
            EXPECT_EQ(deviceSettings.devices.count, before);
            continue;
        }
        ASSERT_EQ(deviceSettings.devices.count, before + 1);
        const Device& d = deviceSettings.devices.data[before];
        EXPECT_EQ(d.parent, 0x00B1u);
        EXPECT_EQ(d.port, c.port);
        EXPECT_EQ(d.hw, 4660);
        EXPECT_EQ(d.protocol, 2);
        EXPECT_STREQ(d.name, "Sensor");
        EXPECT_EQ(d.verL, 10);
        EXPECT_EQ(d.verH, 10);
        EXPECT_EQ(d.features, 0);
        // Ids of simulated devices lie in 1..65534; the random draw itself is pinned in a later
        // test.
        EXPECT_GT(d.id, 0u);
        EXPECT_LT(d.id, 65535u);
    }
}

TEST(FormDevices, F1OffersTheDatabaseAndAddsNothingWhenThePickerIsLeftOrTheDatabaseFails)
{
    {
        Screen s;
        writeFile("./Devices/Devices.jsn",
                  R"([{"Name":"Sensor","HW":171,"Protocol":2,"File":"s.jsn"},)"
                  R"({"Name":"Gps","HW":4660,"Protocol":1,"File":"g.jsn"}])");
        place({{0x00B1, "Parent", 4, 1, 0, 0, 0, 5}});
        QImage picker;
        s.at(240, [&] { picker = s.h.frame(); });
        const unsigned before = deviceSettings.devices.count + 1;
        s.run("1 X", 800);
        EXPECT_EQ(deviceSettings.devices.count, before);
        // The name fills 16 columns and the hardware number is four hex digits: 171 is 0x00AB and
        // 4660 is 0x1234.
        EXPECT_TRUE(screentext::showsText(picker, "Sensor          0x00AB s.jsn"));
        EXPECT_TRUE(screentext::showsText(picker, "Gps             0x1234 g.jsn"));
    }
    {
        // No database is written in this block, so F1 must end in a result message instead of the
        // picker.
        Screen s;
        std::string status;
        place({{0x00B1, "Parent", 4, 1, 0, 0, 0, 5}});
        s.at(500, [&] { status = formharness::statusText(); });
        s.run("1", 600);
        EXPECT_EQ(status, Locale::get(LocaleMessages(MSG_RESULT_BASE + 5))->text);
    }
}

TEST(FormDevices, ASimulatedIdIsDrawnAgainWhileItIsZeroOrListed)
{
    static const uint32_t draws[] = {0, 65535, 0x00B1, 0x0123};
    static int next = 0;
    // The initialiser of a static runs once per process, so the counter is set back by hand in
    // case the test is repeated.
    next = 0;
    Screen s;  // the harness starts from the program's state: the source is set after it
    // The first three draws must be refused: zero, 65535 as outside 1..65534, and the parent's own
    // id. The fourth is free, so exactly four draws are expected. The modulo keeps a further draw
    // inside the table, so an error shows up as a wrong count.
    FormDevices::randomSource = [] { return draws[next++ % 4]; };
    writeFile("./Devices/Devices.jsn", R"([{"Name":"Sensor","HW":171,"Protocol":2,"File":"s.jsn"}])");
    place({{0x00B1, "Parent", 1, 1, 0, 0, 0, 5}});
    s.run("1 E", 800);
    EXPECT_NE(listed(0x0123), nullptr);
    EXPECT_EQ(next, 4);
}

TEST(FormDevices, F2IsGreyedAndDoesNothingUnlessTheDeviceTransfersFiles)
{
    Screen s;
    place({{0x00D1, "Plain", 0, 1, 0, 0, 0, 5}, {0x00D2, "Files", 0, 1, 0, 0, 4, 6}});
    std::vector<int> kinds;
    std::vector<bool> dialog;
    // Records -1 when the explorer is not on top, so a dialog left open shows as a wrong value
    // instead of a null access.
    auto kind = [&] { kinds.push_back(explorer() ? explorer()->softKey(Form::F2).type : -1); };
    auto top = [&] { dialog.push_back(dynamic_cast<FormFileTransferDialog*>(Harness::top()) != nullptr); };
    s.at(200, kind);
    s.at(400, top);  // after F2 on "Plain"
    s.at(600, kind);
    s.at(900, kind);  // the Rellix row
    s.at(1200, top);  // after F2 on "Files"
    // Up moves to the next row. From "Plain" one Up reaches "Files", two more pass the receiver
    // and reach Rellix, and two Downs return to "Files" for the second F2. The probes above lie
    // between these presses, so moving one time means checking its neighbours.
    s.h.press(KEY_2, 300, 40);
    s.h.press(KEY_UP, 460, 40);
    s.h.press(KEY_UP, 640, 40);
    s.h.press(KEY_UP, 720, 40);
    s.h.press(KEY_DOWN, 960, 40);
    s.h.press(KEY_DOWN, 1040, 40);
    s.h.press(KEY_2, 1120, 40);
    s.h.run(new FormDevices(), 1300 / Harness::TICK_MS);
    EXPECT_EQ(kinds, (std::vector<int>{SOFTKEY_IMAGE, SOFTKEY_ICON_ALT, SOFTKEY_IMAGE}));
    EXPECT_EQ(dialog, (std::vector<bool>{false, true}));
}

TEST(FormDevices, F3ResetsTheListToTheReceiversAndF4OpensTheCommandOverview)
{
    Screen s;
    place({{0x00D1, "Extra", 2, 1, 0, 0, 0, 5}, {0x00D2, "Child", 0, 1, 0x00D1, 1, 0, 6}});
    std::vector<std::string> before, after;
    bool overview = false;
    s.at(200, [&] {
        for (const Shown& r : rows(*explorer()))
            before.push_back(r.name);
    });
    // By 500 the command overview seen at 420 must be closed again, since this probe dereferences
    // explorer().
    s.at(500, [&] {
        for (const Shown& r : rows(*explorer()))
            after.push_back(r.name);
    });
    s.at(420, [&] { overview = dynamic_cast<FormInputDevicebox*>(Harness::top()) != nullptr; });
    const int result = s.run("3   4X 5", 1400, 300);
    EXPECT_EQ(before.size(), 4u);
    EXPECT_EQ(after, (std::vector<std::string>{"[ 4369: 4369] ", "Rellix"}));
    // Only the receiver is left in the device list; the Rellix row is drawn without an entry
    // there.
    EXPECT_EQ(deviceSettings.devices.count, 1);
    EXPECT_TRUE(overview);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Harness::top(), nullptr);
}

TEST(FormDevices, TheRellixRowOpensThePowerSwitchSettings)
{
    Screen s;
    place({{0x00D1, "Extra", 0, 1, 0, 0, 0, 5}});
    bool rellix = false;
    s.at(700, [&] { rellix = dynamic_cast<FormPowerSwitchSetting*>(Harness::top()) != nullptr; });
    // The rows are "Extra", the receiver and Rellix, so two Ups reach the third.
    s.run("UUE", 900);
    EXPECT_TRUE(rellix);
}

TEST(FormDevices, AModelLockLeftEngagedClosesTheExplorerAtOnce)
{
    Screen s;
    config.lockCode = 57;
    bool asked = false;
    s.at(100, [&] { asked = Harness::top() && !explorer(); });
    const uint32_t start = s.h.now();
    s.run("X", 2000);
    EXPECT_TRUE(asked);
    // The run was allowed 2000 ms. Ending in under 1000 shows that the form closed by itself and
    // did not merely run out of time.
    EXPECT_LT(s.h.now() - start, 1000u);
    EXPECT_EQ(Harness::top(), nullptr);
    // config is global, so the code must not stay engaged for later tests. The checks above are
    // EXPECTs, which go on after a failure, so this line is still reached.
    config.lockCode = 255;
}

TEST(FormDevices, RowsFollowTheListWithinOneTickKeepingTheFocusedIndex)
{
    Screen s;
    place({{0x00E1, "First", 2, 1, 0, 0, 0, 5}, {0x00E2, "Second", 0, 1, 0, 0, 0, 6}});
    FormComponent* rowBefore = nullptr;
    FormComponent* rowAfterState = nullptr;
    const Image* icon = nullptr;
    std::vector<std::string> grown;
    int focus = -1;
    s.at(300, [&] {
        // The pointer is kept for comparison only: the same address after the state change shows
        // that the row was updated in place and not built anew.
        rowBefore = explorer()->getComponent(1);
        listed(0x00E2)->state = DEVICE_NOT_ANSWERING;  // a state change only switches the icon
        listed(0x00E2)->verL = 99;
    });
    s.at(320, [&] {
        rowAfterState = explorer()->getComponent(1);
        icon = explorer()->rowTable.data[1].icon->image;
        // A new device changes the tree itself. "Third" hangs on "First" and so comes before
        // "Second", which moves from index 1 to 2.
        deviceSettings.addDevice(0x00E3, 0, 7, 0x00E1, 1, 1, 0, "Third", 1, 1, 0);
    });
    s.at(340, [&] {
        for (const Shown& r : rows(*explorer()))
            grown.push_back(r.name);
        focus = explorer()->focusedIndex;
    });
    s.run("U", 400);
    EXPECT_EQ(rowAfterState, rowBefore);
    EXPECT_EQ(icon, &Images::RejectSmall);
    EXPECT_EQ(grown,
              (std::vector<std::string>{pad14("First"), pad14("Third") + "[1]", pad14("Second"),
                                        "[ 4369: 4369] ", "Rellix"}));
    // The focus keeps its index, not its device: the Up put it on "Second" at 1, and after the
    // insertion the same index is "Third".
    EXPECT_EQ(focus, 1);
}

}  // namespace test_formdevices
