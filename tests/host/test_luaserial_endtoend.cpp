// End to end through the command-line driver (orva-hostdriver): a model listing two applications.
// The first opens a pseudo-terminal peer's port and echoes what it receives with a prefix, and
// prints a GPS position read from telemetry on the simulated link; the second finds the port
// locked. "Reload Lua" closes the port and the reloaded application opens it again.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <string>

#include "../model/telemetrytest.h"
#include "childprocess.h"
#include "lua/luaengine.h"
#include "ptypeer.h"

namespace test_luaserial_endtoend {

namespace {

// Written to the model's receiverId1 and named again by the script's receiver command, so both
// ends of the simulated link agree on it.
constexpr uint32_t RECEIVER = 0x1234;
constexpr uint32_t GPS_DEVICE = 0xA400;
// Whole degrees sit above bit 16 and thousandths of a minute below it: 600 is 0.6 minutes, or 600
// / 60000 = 0.01 degrees.
constexpr uint32_t LAT_RAW = 50u << 16 | 600;             // 50.01 degrees north
constexpr uint32_t LON_RAW = 1u << 30 | 14u << 16 | 386;  // 14 degrees 0.386 minutes west (decimals bit 1)

// Builds the application's source with the port path and the device number spliced in. The path
// lands unescaped between single quotes, so it must hold no quote or backslash. The handle h is
// shared by init and the read callback; loop retries until a position has arrived, then the global
// shown keeps it to one line.
std::string echoApp(const std::string& port)
{
    return "local h\n"
           "return { name = 'Echo', init = function()\n"
           " h = serial.init('"
        + port
        + "', 115200)\n"
          " print('echo open ' .. tostring(h))\n"
          " serial.onRead(h, function(s) serial.write(h, 'echo:', s) print('echo got ' .. s) end)\n"
          "end, loop = function()\n"
          " if shown then return end\n"
          " local p = gps.getPosition("
        + std::to_string(GPS_DEVICE)
        + ", 1, 2)\n"
          " if not p then return end\n"
          " shown = true\n"
          " local lat, lon = gps.getStrig(p)\n"
          " print(string.format('gps %s %s %.0f', lat, lon, gps.getDistance(p, 50, -14)))\n"
          "end }";
}

// Writes to handle 1, which the other application is expected to hold. tostring keeps only the
// first result and select(2, ...) takes what follows it, so a refused write prints "other false
// Locked".
const char LOCKED_APP[] = "return { name = 'Other', loop = function()\n"
                          " if done then return end\n"
                          " done = true\n"
                          " print('other ' .. table.concat({tostring(serial.write(1, 'x'))}, ' ') .. ' '"
                          " .. select(2, serial.write(1, 'x')))\n"
                          "end }";

// The test has already written a plain model, so that file is removed before the one listing both
// applications is written. The && chain stops at the first step that fails.
bool seedApps(const QString& seed, const std::string& port)
{
    QFile::remove(seed + "/Model/0001Test.jsn");
    return writeTestModel(seed,
                          [](Model& m) {
                              m.receiverId1 = RECEIVER;
                              for (const char* name : {"echo.lua", "other.lua"}) {
                                  LuaAppCfg entry;
                                  // The id is derived from the file name, so these names must
                                  // match the files written to Apps below.
                                  entry.appID = Lua::getIdFromString(name);
                                  m.lua.append(entry);
                              }
                          })
        && QDir().mkpath(seed + "/Apps")
        && writeFileBytes(seed + "/Apps/echo.lua", QByteArray::fromStdString(echoApp(port)))
        && writeFileBytes(seed + "/Apps/other.lua", LOCKED_APP);
}

telemetrytest::Bytes gpsItem(uint8_t param, uint32_t raw)
{
    // The parameter number takes the high nibble, so it must stay below 16; the value follows low
    // byte first. Parameter 1 with LAT_RAW gives 19 58 02 32 00 in hex.
    return {uint8_t(param << 4 | 9), uint8_t(raw), uint8_t(raw >> 8), uint8_t(raw >> 16), uint8_t(raw >> 24)};
}

// Haversine on the earth's equatorial radius, worked out here.
double metres(double lat1, double lon1, double lat2, double lon2)
{
    const double rad = M_PI / 180;
    const double a = std::pow(std::sin((lat2 - lat1) * rad / 2), 2)
        + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin((lon2 - lon1) * rad / 2), 2);
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * 6378137.0;
}

QList<QByteArray> linesOf(const QByteArray& text, const char* prefix)
{
    QList<QByteArray> out;
    for (const QByteArray& line : text.split('\n')) {
        // Drops the column before the tab, as in "0\techo open 1". Without a tab indexOf gives -1,
        // so mid(0) keeps the whole line.
        const QByteArray body = line.mid(line.indexOf('\t') + 1).trimmed();
        if (body.startsWith(prefix))
            out.append(body);
    }
    return out;
}

}  // namespace

TEST(LuaSerialEndToEnd, AnAppEchoesThePeerTheOtherIsLockedAndReloadReopensThePort)
{
    using namespace telemetrytest;
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    // Waiting on the line before the port opens: the first step after the open reads it.
    peer.send({'p', 'i', 'n', 'g', 0, 0xFF});
    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(QDir().mkpath(seed + "/Model"));
    ASSERT_TRUE(writeTestModel(seed) && driverrun::writeSeedConfig(seed, "en")
                && seedApps(seed, peer.path()));

    // The three descriptions go out before the values they name, and the pause after them gives
    // loop time to print before the first console dump. The second dump is taken after the reload.
    const QString script = driverrun::pastStartUp() + QStringLiteral("receiver %1; wait 800; ").arg(RECEIVER)
        + driverrun::telemetry(description(GPS_DEVICE, 0, "GPS", ""))
        + driverrun::telemetry(description(GPS_DEVICE, 1, "Latitude", ""))
        + driverrun::telemetry(description(GPS_DEVICE, 2, "Longitude", ""))
        + driverrun::telemetry(data(GPS_DEVICE, gpsItem(1, LAT_RAW)))
        + driverrun::telemetry(data(GPS_DEVICE, gpsItem(2, LON_RAW)))
        + "wait 800; console %DIR%/first.txt; button btnReload 40; wait 1500; console %DIR%/reloaded.txt; "
          "log %DIR%/log.txt";
    // The driver is started directly here, so the test itself puts its folder in place of %DIR%.
    QString expanded = script;
    expanded.replace(QStringLiteral("%DIR%"), dir.path());
    ChildProcess driver;
    ASSERT_TRUE(driver.start(
        testpaths::hostDriver(),
        childArguments({"--emulated", "--seed", seed, "--boot", "0", "--png", dir.filePath("final.png"),
                        "--keep", dir.filePath("kept"), "--script", expanded})));
    driver.waitForFinished(-1);
    ASSERT_EQ(driver.exitCode(), 0) << driver.tail();

    const QByteArray first = readFileBytes(dir.filePath("first.txt"));
    const QByteArray reloaded = readFileBytes(dir.filePath("reloaded.txt"));
    const QByteArray log = readFileBytes(dir.filePath("log.txt"));
    const QByteArray out = QByteArray::fromStdString(driver.output());
    EXPECT_EQ(linesOf(first, "echo open"), QList<QByteArray>{"echo open 1"}) << first.toStdString();
    EXPECT_EQ(linesOf(first, "other"), QList<QByteArray>{"other false Locked"}) << first.toStdString();
    // One line means the six waiting bytes came in a single callback. Only the count is checked,
    // since the text ends in a zero and 0xFF.
    EXPECT_EQ(linesOf(first, "echo got").size(), 1) << first.toStdString();
    // Reload: the old state's port closed, so the new one opens it again.
    EXPECT_EQ(linesOf(reloaded, "echo open"), QList<QByteArray>{"echo open 1"}) << reloaded.toStdString();

    // Covers the whole run: the peer sent once, so the reloaded application adds nothing, and the
    // locked application's 'x' must not appear.
    const LinkBytes line = peer.drain();
    const LinkBytes echo = {'e', 'c', 'h', 'o', ':', 'p', 'i', 'n', 'g', 0, 0xFF};
    EXPECT_EQ(line, echo);

    char expected[96];
    // Decoded apart from the application: 50.01 and, negative for west, about -14.00643; the
    // distance to (50, -14) is roughly 1.2 km.
    const double lat = 50 + 600 / 60000.0;
    const double lon = -(14 + 386 / 60000.0);
    std::snprintf(expected, sizeof expected, "gps %.8f %.8f %.0f", lat, lon, metres(lat, lon, 50, -14));
    EXPECT_EQ(linesOf(first, "gps"), QList<QByteArray>{expected}) << first.toStdString();
    // Printed text must reach the driver's standard output and the log file as well as the
    // console.
    for (const QByteArray& text : {out, log}) {
        EXPECT_TRUE(text.contains("echo open 1")) << text.toStdString();
        EXPECT_TRUE(text.contains(expected)) << text.toStdString();
    }
}

}  // namespace test_luaserial_endtoend
