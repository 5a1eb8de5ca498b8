// End to end through the command-line driver (orva-hostdriver): a model whose "Lua" member lists
// three applications - one that prints, one that fails to load, one whose file is missing - each
// with saved values. The applications load with the model and print to the console and the log
// pane; after a power-off the kept model file holds every application's values, and they survive
// a second start and power-off as well.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

#include "../model/telemetrytest.h"
#include "lua/luaengine.h"
#include "runtime/sdram_allocator.h"

namespace test_luaapps_endtoend {

namespace {

const char PRINTER[] = "hello.lua";
const char BROKEN[] = "broken.lua";
const char MISSING[] = "missing.lua";

uint32_t idOf(const char* name)
{
    return uint32_t(Lua::getIdFromString(name));
}

std::string record(const char* name, const std::string& data)
{
    return R"({"Type":"Lua-Props","appID":)" + std::to_string(idOf(name)) + R"(,"data":[)" + data + "]}";
}

const char* const PRINTER_TRIPLETS[] = {R"("gain",0,7)", R"("label",1,"Glider")", R"("steps",3,[1,"a",-3])"};

// The three records as the writer makes them with the engine closed (the list's order).
std::string luaMember()
{
    return R"("Lua":[)"
        + record(PRINTER,
                 std::string(PRINTER_TRIPLETS[0]) + "," + PRINTER_TRIPLETS[1] + "," + PRINTER_TRIPLETS[2])
        + "," + record(BROKEN, R"("arm",2,"17,1,0,0,1,2000,-1,0")") + "," + record(MISSING, R"("k",0,-4)")
        + "]";
}

// The member holds the same records; a running application's triplets come in its table's order.
testing::AssertionResult holdsEveryRecord(const std::string& member)
{
    const std::string expected = luaMember();
    if (member.size() != expected.size())
        return testing::AssertionFailure() << member << "\n  expected the records of\n" << expected;
    const std::string pieces[] = {record(BROKEN, R"("arm",2,"17,1,0,0,1,2000,-1,0")") + ",",
                                  record(MISSING, R"("k",0,-4)") + "]",
                                  R"("Lua":[{"Type":"Lua-Props","appID":)" + std::to_string(idOf(PRINTER)),
                                  PRINTER_TRIPLETS[0],
                                  PRINTER_TRIPLETS[1],
                                  PRINTER_TRIPLETS[2]};
    for (const std::string& piece : pieces)
        if (member.find(piece) == std::string::npos)
            return testing::AssertionFailure() << member << "\n  lacks " << piece;
    return testing::AssertionSuccess();
}

// The "Lua" member of a model file, "" when there is none.
std::string luaMemberOf(const QByteArray& file)
{
    const std::string text = file.toStdString();
    const size_t from = text.find("\"Lua\":");
    const size_t to = text.find(",\"Lua-Ctrl\":");
    return from == std::string::npos || to == std::string::npos ? "" : text.substr(from, to - from);
}

void add(Model& m, const char* name, Lua::DynamicParam* values)
{
    LuaAppCfg entry;
    entry.appID = int32_t(idOf(name));
    entry.params = values;
    m.lua.append(entry);
}

// The seed: the model listing the three applications with their values, two of the files.
bool seedApps(const QString& seed)
{
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    // Written again, with the applications: the new file takes the old one's name.
    QFile::remove(seed + "/Model/0001Test.jsn");
    const bool model = writeTestModel(seed, [](Model& m) {
        Lua::DynamicParam* steps = Lua::DynamicParam::fromInt(idOf(PRINTER), nullptr, 1);
        steps->next = Lua::DynamicParam::fromString(idOf(PRINTER), "a");
        steps->next->next = Lua::DynamicParam::fromInt(idOf(PRINTER), nullptr, -3);
        Lua::DynamicParam* printer = Lua::DynamicParam::fromInt(idOf(PRINTER), "gain", 7);
        printer->next = Lua::DynamicParam::fromString(idOf(PRINTER), "label", "Glider");
        printer->next->next = Lua::DynamicParam::fromArray(idOf(PRINTER), "steps", steps);
        add(m, PRINTER, printer);
        SwitchItem arm;
        String text(32);
        text.append("17,1,0,0,1,2000,-1,0");
        Model::loadSwitch(&text, arm);
        add(m, BROKEN, Lua::DynamicParam::fromSwitch(idOf(BROKEN), "arm", &arm));
        add(m, MISSING, Lua::DynamicParam::fromInt(idOf(MISSING), "k", -4));
    });
    return model && QDir().mkpath(seed + "/Apps")
        && writeFileBytes(
               seed + "/Apps/" + PRINTER,
               "return { name = 'Hello', version = '1.2',"
               " init = function(v) print('hello init') end,"
               " loop = function() n = (n or 0) + 1; if n == 20 then print('hello loop 20') end end }")
        && writeFileBytes(seed + "/Apps/" + BROKEN, "return 5");
}

constexpr uint32_t RECEIVER = 0x1234;
constexpr uint32_t ALTIMETER = 0xA821;

// An application that prints P1 and the altimeter's value whenever what it would print changes.
const char QUERY_APP[] = "local lastP, lastA\n"
                         "return { loop = function()\n"
                         " local p = string.format('P1 %.3f', system.getInputs('P1'))\n"
                         " if p ~= lastP then lastP = p print(p) end\n"
                         " local s = system.getSensorValueByID(0xA821, 2)\n"
                         " local a = s and s.valid and string.format('alt %.1f', s.value) or 'alt none'\n"
                         " if a ~= lastA then lastA = a print(a) end\n"
                         "end }";

bool seedQueryApp(const QString& seed)
{
    QFile::remove(seed + "/Model/0001Test.jsn");
    return writeTestModel(seed,
                          [](Model& m) {
                              m.receiverId1 = RECEIVER;
                              add(m, "query.lua", nullptr);
                          })
        && QDir().mkpath(seed + "/Apps") && writeFileBytes(seed + "/Apps/query.lua", QUERY_APP);
}

// The printed lines of a console copy (its lines are "kind<TAB>text") that start with `prefix`.
QList<QByteArray> linesOf(const QByteArray& console, const char* prefix)
{
    QList<QByteArray> out;
    for (const QByteArray& line : console.split('\n')) {
        const QByteArray text = line.mid(line.indexOf('\t') + 1).trimmed();
        if (text.startsWith(prefix))
            out.append(text);
    }
    return out;
}

}  // namespace

TEST(LuaAppsEndToEnd, AnAppPrintsItsQueriesAsTheSliderAndTheTelemetryMove)
{
    using namespace telemetrytest;
    const QString script = driverrun::pastStartUp() + QStringLiteral("receiver %1; wait 800; ").arg(RECEIVER)
        + driverrun::telemetry(description(ALTIMETER, 0, "Sensor", ""))
        + driverrun::telemetry(description(ALTIMETER, 2, "Altitude", "m"))
        + "wait 600; console %DIR%/before.txt; slider chan1Slider 3000; wait 300; "
          "console %DIR%/moved.txt; "
        + driverrun::telemetry(data(ALTIMETER, {0x21, 0xE8, 0x03})) + "wait 800; console %DIR%/received.txt";
    const driverrun::DriverRun run("en", nullptr, script, seedQueryApp);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();

    const QByteArray before = readFileBytes(run.path("before.txt"));
    const QByteArray moved = readFileBytes(run.path("moved.txt"));
    const QByteArray received = readFileBytes(run.path("received.txt"));
    // Described, no value yet; then the slider moves P1; then the value arrives.
    EXPECT_EQ(linesOf(before, "alt"), QList<QByteArray>{"alt none"}) << before.toStdString();
    ASSERT_FALSE(linesOf(before, "P1").isEmpty()) << before.toStdString();
    const QList<QByteArray> p1 = linesOf(moved, "P1");
    ASSERT_GE(p1.size(), 2) << moved.toStdString();
    EXPECT_NE(p1.last(), linesOf(before, "P1").last());
    EXPECT_EQ(linesOf(received, "alt").last(), "alt 1000.0") << received.toStdString();
}

TEST(LuaAppsEndToEnd, ListedAppsRunPrintAndKeepTheirValuesThroughTwoPowerOffs)
{
    const driverrun::DriverRun run("en", nullptr,
                                   driverrun::pastStartUp() + "console %DIR%/console.txt; log %DIR%/log.txt; "
                                       + driverrun::powerOffTwice(),
                                   seedApps);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    ASSERT_EQ(luaMemberOf(driverrun::placedModel(run)), luaMember());

    const QByteArray console = readFileBytes(run.path("console.txt"));
    EXPECT_TRUE(console.contains("hello init")) << console.toStdString();
    EXPECT_TRUE(console.contains("hello loop 20")) << console.toStdString();
    EXPECT_TRUE(console.contains("broken")) << console.toStdString();  // its load error
    const QByteArray log = readFileBytes(run.path("log.txt"));
    EXPECT_TRUE(log.contains("hello init")) << log.toStdString();

    // The power-off stopped the applications (their values copied back) and saved the model.
    EXPECT_TRUE(holdsEveryRecord(luaMemberOf(driverrun::keptModel(run))));

    // A second start over the kept folder: the values go into the engine and come back again.
    const driverrun::DriverRun again(
        0, driverrun::pastStartUp() + "console %DIR%/console.txt; " + driverrun::powerOffTwice(),
        run.path("kept"));
    ASSERT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_TRUE(readFileBytes(again.path("console.txt")).contains("hello init"));
    EXPECT_TRUE(holdsEveryRecord(luaMemberOf(driverrun::keptModel(again))));
}

}  // namespace test_luaapps_endtoend
