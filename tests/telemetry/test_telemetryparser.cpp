// The telemetry log reader over logs in a temporary user-data folder: the sensor list of the
// header, the thinned points of a window, the alarm texts, logs that grow, large logs read by
// seeking, and hostile files.

#include "loggen.h"
#include "runtime/ioc.h"
#include "telemetry/telemetryparser.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace test_telemetryparser {

using loggen::Group;
using loggen::Log;
using loggen::SENSOR;
using loggen::TX;

namespace {

// One path serves the reads and the files the tests write, so a fresh TempUserDir in which nothing
// was written is also the missing-log case.
const char* const PATH = "Log/20260307/09-05-30.log";

// Holds what one getCoordinates call gave, copied out of the parser and its buffers so that it
// outlives them. A result still at -1 means the call was never made.
struct Read {
    int result = -1;
    std::vector<Coord> points;
    std::vector<std::pair<uint32_t, std::string>> alarms;
    uint32_t largestStep = 0;
    uint32_t linesRead = 0;
};

// The sensors of the log at PATH.
std::vector<Telemetry> sensorsOf(TelemetryParser& p, int* result = nullptr)
{
    Vector<Telemetry> list(200);
    const int r = p.getSensors(PATH, &list);
    if (result)
        *result = r;
    // Copied into a std::vector because the list is local to this helper and its entries go with
    // it.
    return std::vector<Telemetry>(list.data, list.data + list.count);
}

// The sensor comes by value because getCoordinates writes the minimum, maximum, decimals and type
// it finds into the record it is given. A test that wants those back has to call getCoordinates
// itself.
Read pointsOf(TelemetryParser& p, Telemetry sensor, uint32_t start, uint32_t end, int capacity = 128)
{
    Read out;
    // One element more than the reader is told about: with a capacity of 128, element 128 must
    // still hold the marker time after the call.
    std::vector<Coord> points(size_t(capacity) + 1, Coord{-999.0f, 0xDEADu});
    // In: the room in the array. Out: the number of points written, which then bounds the copy
    // into the result.
    int count = capacity;
    Buffer128 buffer;
    Vector<AlarmCoord> alarms(20, true);
    out.result = p.getCoordinates(PATH, points.data(), &count, start, end, &sensor, &buffer, alarms);
    EXPECT_EQ(points[size_t(capacity)].time, 0xDEADu) << "written past the capacity";
    out.points.assign(points.begin(), points.begin() + count);
    for (unsigned i = 0; i < alarms.count; ++i)
        out.alarms.push_back({alarms.data[i].time, alarms.data[i].text.text});
    out.largestStep = p.largestStep;
    out.linesRead = p.linesRead;
    return out;
}

// Gives each text its own folder and a new parser, so nothing carries over between cases. The
// folder is declared before the parser and therefore outlives it.
Read pointsOf(const std::string& text, Telemetry sensor, uint32_t start, uint32_t end, int capacity = 128)
{
    TempUserDir dir;
    dir.writeFile(PATH, text);
    TelemetryParser p;
    return pointsOf(p, sensor, start, end, capacity);
}

std::vector<uint32_t> times(const Read& r)
{
    std::vector<uint32_t> t;
    for (const Coord& c : r.points)
        t.push_back(c.time);
    return t;
}

std::vector<float> values(const Read& r)
{
    std::vector<float> v;
    for (const Coord& c : r.points)
        v.push_back(c.value);
    return v;
}

// A sensor device with one value (parameter 1) and rows at the given times and raw values.
std::string series(const std::vector<std::pair<uint32_t, int32_t>>& samples, uint32_t decimals = 0)
{
    Log log;
    log.header("Glider").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Altitude", "m");
    // A group is parameter, type, decimals and raw value, so {1, 1, 1, -123} is parameter 1 of
    // type 1 and reads as -12.3.
    for (const auto& [t, v] : samples)
        log.row(t, SENSOR, {{1, 1, decimals, v}});
    return log.text();
}

}  // namespace

TEST(TelemetryParserSensors, ListsTheDescribedSensorsSortedWithTheFirstDescriptionAndTheModelName)
{
    TempUserDir dir;
    Log log;
    // Of the three headers in this log the second gives the model name: it replaces the one before
    // it, while the one that follows the sensor rows does not replace it.
    log.header("First").header("Glider").deviceName(TX, "Tx").line(loggen::prefix(0, TX) + "1;Control P1; ");
    log.describe(SENSOR, 2, "Speed", "km/h").describe(SENSOR, 1, "Altitude", "m").deviceName(SENSOR, "GPS");
    log.describe(SENSOR, 1, "Height again", "ft");  // a repeated description: the first stands
    log.line("000000000;12345;7;Short id;V");       // five characters: one number
    // Both texts are longer than the record holds: the sixty letters come back shortened and
    // "volts" as "volt". The rest of the row must still be read in its right fields.
    log.line("000000000;" + std::string("0001800018") + ";3;" + std::string(60, 'L') + ";volts");  // cut
    log.line("000000000;0001800018;4;No unit");
    log.header("Late header");
    log.row(1000, SENSOR, {{1, 1, 0, 5}});
    log.describe(SENSOR, 9, "After data", "m");  // after the first data row: not listed
    dir.writeFile(PATH, log.text());

    TelemetryParser p;
    int result = -1;
    const std::vector<Telemetry> s = sensorsOf(p, &result);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(p.modelName.text, "Glider");
    struct Expect {
        uint32_t id;
        uint8_t param;
        const char* label;
        const char* unit;
    };
    // A ten-character id is two five-digit halves, the high and the low 16 bits: 00018 and 00018
    // give 18 * 65536 + 18 = 1179666. That places it after the plain number 12345 in the sorted
    // list.
    const uint32_t id18 = (18u << 16) | 18u;
    // Order is by id, then by parameter. Parameter 0 is the device's own name entry, so it comes
    // ahead of the device's values although the log describes parameter 2 before parameter 1.
    const Expect expected[] = {
        {12345, 7, "Short id", "V"},
        {id18, 3, "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", "volt"},
        {id18, 4, "No unit", ""},
        {SENSOR, 0, "GPS", ""},
        {SENSOR, 1, "Altitude", "m"},
        {SENSOR, 2, "Speed", "km/h"},
        {TX, 0, "Tx", ""},
        {TX, 1, "Control P1", ""},
    };
    // Must stop the test on a mismatch, since the loop runs over the list that was read and
    // indexes the expected table with the same i.
    ASSERT_EQ(s.size(), std::size(expected));
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].id, expected[i].id);
        EXPECT_EQ(s[i].param, expected[i].param);
        EXPECT_STREQ(s[i].label, expected[i].label);
        EXPECT_STREQ(s[i].unit, expected[i].unit);
    }
}

TEST(TelemetryParserSensors, ModelNamesAndMissingLogs)
{
    struct Case {
        std::string text;
        const char* name;
    };
    // Leading spaces are dropped, and 69 bytes is the longest name taken. A longer one is refused
    // whole, not shortened.
    const Case cases[] = {
        {"#   Spaces\n", "Spaces"},
        {"# " + std::string(70, 'n') + "\n", ""},  // 70 bytes and more: not taken
        {"# " + std::string(69, 'n') + "\n", nullptr},
        {"no header\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        TempUserDir dir;
        dir.writeFile(PATH, c.text);
        TelemetryParser p;
        int result = -1;
        sensorsOf(p, &result);
        // A log without a header, even an empty one, is no error: the result is 0 and just the
        // name stays empty.
        EXPECT_EQ(result, 0);
        // A null name marks the 69-byte case, whose expected text is built here.
        EXPECT_EQ(std::string(p.modelName.text), c.name ? c.name : std::string(69, 'n'));
    }
    TempUserDir dir;
    TelemetryParser p;
    // Starts at 0 so that the 5 below can only come from the call. A log that is not there gives 5
    // from the sensor list and from the points alike.
    int result = 0;
    EXPECT_TRUE(sensorsOf(p, &result).empty());
    EXPECT_EQ(result, 5);
    Vector<Telemetry> list;
    EXPECT_EQ(p.parseLine(nullptr, &list), -1);
    Telemetry t(SENSOR, 1);
    EXPECT_EQ(pointsOf(p, t, 0, 60000).result, 5);
}

// A bucket can yield two points, its minimum and its maximum, so 128 points make 64 buckets and
// 60000 / 64 gives 937 ms. They come out by time, not by value: bucket 0 gives its minimum first,
// bucket 1 its maximum. The 20 at 200 ms is neither and is dropped.
TEST(TelemetryParserPoints, BucketsKeepMinimumAndMaximumInTimeOrder)
{
    // 60 s over 128 points: buckets of 937 ms. Origin at the first row (t 0 = 5000).
    const std::string text = series({{5000, 10},
                                     {5100, 30},
                                     {5200, 20},  // bucket 0: min 10 at 0, max 30 at 100
                                     {6000, 50},
                                     {6100, 40},  // bucket 1 (937..1873): max first, then min
                                     {7000, 7},   // bucket 2: one sample, one point
                                     {8000, 9},
                                     {8001, 9}},  // bucket 3: equal values: the first is min and max
                                    0);
    const Read r = pointsOf(text, Telemetry(SENSOR, 1), 0, 60000);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(times(r), (std::vector<uint32_t>{0, 100, 1000, 1100, 2000, 3000}));
    EXPECT_EQ(values(r), (std::vector<float>{10, 30, 50, 40, 7, 9}));
}

TEST(TelemetryParserPoints, ValuesWindowsAndEdges)
{
    struct Case {
        const char* name;
        std::string text;
        uint32_t start, end;
        int capacity;
        std::vector<uint32_t> times;
        std::vector<float> values;
    };
    // The same rows with each line feed turned into CR LF, to show that the CR does not end up in
    // the last field.
    const std::string crlf = [] {
        std::string s = series({{1000, 5}, {2500, 6}}, 1), out;
        for (char c : s)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    }();
    // The last row now ends at the end of the file and still has to count.
    std::string noFinalLf = series({{1000, 5}, {2500, 6}}, 1);
    noFinalLf.pop_back();
    // The group with value 4 is complete well before the cut, so that row still gives its point.
    // The sevens and the x's beyond the cut must not come back as lines of their own, or the row
    // at 2000 would not be the second point.
    const std::string longLines = [] {
        Log log;
        log.header("G").describe(SENSOR, 1, "Alt", "m");
        log.line(loggen::prefix(1000, SENSOR) + "1;1;0;4;" + std::string(500, '7'));  // cut at 127 bytes
        log.line(std::string(500, 'x'));
        log.row(2000, SENSOR, {{1, 1, 0, 8}});
        return log.text();
    }();
    // The length 12 is passed because the literal holds zero bytes: without it the string would
    // end after the first line feed.
    const std::string junk = series({{1000, 1}}) + std::string("\x01\xff\xfe;;;\x80\n\0\0\0\n", 12)
        + loggen::prefix(2000, SENSOR) + "1;1;0;2\n";
    // 42949672950 is 10 * 2^32 - 10, so its low 32 bits are those of -10. The eleven-character id
    // is not split into halves but read as 1700164, another device, so the row at 3000 gives no
    // point.
    const std::string elevenDigits = series({{1000, 1}}) + loggen::prefix(2000, SENSOR)
        + "1;1;0;42949672950\n" + "0000003000;" + "00001700164" + ";1;1;0;3\n";
    // The reader has to find group 3 wherever it stands in the row: second in the first row,
    // absent in the next, second again behind a group 2. With two decimals 2150 is 21.5 and -50 is
    // -0.5.
    const std::string groups = [] {
        Log log;
        log.header("G").describe(SENSOR, 1, "Alt", "m").describe(SENSOR, 3, "Temp", "C");
        log.row(1000, SENSOR, {{1, 1, 0, 1}, {3, 1, 2, 2150}});
        log.row(2000, SENSOR, {{1, 1, 0, 1}});  // no group 3: skipped
        log.row(3000, SENSOR, {{2, 1, 0, 1}, {3, 1, 2, -50}});
        return log.text();
    }();
    // Times are relative to the first row. In the moving-end case the window 7000 to 10000 is 3000
    // long and its first point is at 8000, so it now ends at 11000. The sample at 11000 is inside,
    // and the one at 13000 is the first past the end: it is still emitted, then reading stops. In
    // the next case 79000 is emitted for the same reason and 89000 is not.
    const Case cases[] = {
        {"decimals and the wrap of negative values",
         series({{1000, -123}, {3000, 2550}}, 1),
         0,
         60000,
         128,
         {0, 2000},
         {-12.3f, 255.0f}},
        {"one sample gives its point (open bucket at the end)",
         series({{1000, 42}}),
         0,
         60000,
         128,
         {0},
         {42}},
        {"a window past the last sample", series({{1000, 1}, {2000, 2}}), 60000, 120000, 128, {}, {}},
        {"the window's end moves with the first point",
         series({{1000, 1}, {9000, 2}, {12000, 3}, {14000, 4}}),
         7000,
         10000,
         128,
         {8000, 11000, 13000},
         {2, 3, 4}},
        {"a stop past the end emits the sample",
         series({{1000, 1}, {1500, 2}, {80000, 3}, {90000, 4}}),
         0,
         60000,
         128,
         {0, 500, 79000},
         {1, 2, 3}},
        {"capacity bounds the points",
         series({{1000, 1}, {2000, 9}, {3000, 1}, {4000, 9}}),
         0,
         3000,
         2,
         {0, 1000},
         {1, 9}},
        {"CR LF ends lines like LF", crlf, 0, 60000, 128, {0, 1500}, {0.5f, 0.6f}},
        {"no final line feed", noFinalLf, 0, 60000, 128, {0, 1500}, {0.5f, 0.6f}},
        {"long lines are cut, never split", longLines, 0, 60000, 128, {0, 1000}, {4, 8}},
        {"binary junk between rows", junk, 0, 60000, 128, {0, 1000}, {1, 2}},
        {"eleven digits wrap, an 11-character id is one number",
         elevenDigits,
         0,
         60000,
         128,
         {0, 1000},
         {1, -10}},
        {"the sensor's group among others", groups, 0, 60000, 128, {0, 2000}, {21.5f, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The groups case asks for parameter 3, the others for 1. The std::string makes this a
        // comparison of the text, not of two pointers.
        Telemetry sensor(SENSOR, c.name == std::string("the sensor's group among others") ? 3 : 1);
        const Read r = pointsOf(c.text, sensor, c.start, c.end, c.capacity);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(times(r), c.times);
        EXPECT_EQ(values(r), c.values);
    }
}

TEST(TelemetryParserPoints, StopsAndRefusals)
{
    // A sensor first seen deeper than 50,000 bytes gives no points.
    Log deep;
    deep.header("G").describe(SENSOR, 1, "Alt", "m");
    // The filler rows belong to another device and run on until 60,000 bytes are written, which
    // puts the sensor's one row beyond the search depth.
    for (uint32_t t = 1000; deep.text().size() < 60000; t += 20)
        deep.row(t, 0x00050005, {{1, 1, 0, 1}});
    deep.row(900000, SENSOR, {{1, 1, 0, 1}});
    EXPECT_TRUE(pointsOf(deep.text(), Telemetry(SENSOR, 1), 0, 60000).points.empty());

    // Types 5 and 9 are never graphed.
    Log gps;
    gps.header("G").row(1000, SENSOR, {{1, 9, 0, 5}}).row(2000, SENSOR, {{1, 9, 0, 6}});
    const Read g = pointsOf(gps.text(), Telemetry(SENSOR, 1), 0, 60000);
    // A type that is not graphed is not an error: the result stays 0.
    EXPECT_EQ(g.result, 0);
    EXPECT_TRUE(g.points.empty());

    // A data row that ends after its time: 6, keeping what was found.
    const Read cut
        = pointsOf(series({{1000, 4}}) + "000002000\n" + loggen::prefix(3000, SENSOR) + "1;1;0;5\n",
                   Telemetry(SENSOR, 1), 0, 60000);
    // Reading ends at the cut row, so the good row at 3000 is not reached, while the point of the
    // still open bucket is delivered.
    EXPECT_EQ(cut.result, 6);
    EXPECT_EQ(values(cut), (std::vector<float>{4}));

    TempUserDir dir;
    dir.writeFile(PATH, series({{1000, 1}}));
    TelemetryParser p;
    Coord points[4];
    int count = 4;
    Buffer128 buffer;
    Vector<AlarmCoord> alarms(20, true);
    EXPECT_EQ(p.getCoordinates(PATH, points, &count, 0, 1000, nullptr, &buffer, alarms), 7);
    EXPECT_EQ(count, 0);
    Telemetry t(SENSOR, 1);
    // The refused call set the count to 0. It is restored so that the next refusal is due to the
    // missing buffer and not to a lack of room.
    count = 4;
    EXPECT_EQ(p.getCoordinates(PATH, points, &count, 0, 1000, &t, nullptr, alarms), 7);
    // Room for one point is refused, as a bucket may need two. The capacity case above shows that
    // two are enough.
    count = 1;
    EXPECT_EQ(p.getCoordinates(PATH, points, &count, 0, 1000, &t, &buffer, alarms), 7);
}

TEST(TelemetryParserPoints, FeedsTheSensorRecordsMinimumAndMaximum)
{
    TempUserDir dir;
    dir.writeFile(PATH, series({{1000, 15}, {2000, -20}, {3000, 40}}, 1));
    TelemetryParser p;
    Telemetry t(SENSOR, 1);
    Coord points[8];
    int count = 8;
    Buffer128 buffer;
    Vector<AlarmCoord> alarms(20, true);
    ASSERT_EQ(p.getCoordinates(PATH, points, &count, 0, 60000, &t, &buffer, alarms), 0);
    // These are raw values, not scaled by the decimals: -20 here is the -2.0 that would be
    // plotted.
    EXPECT_EQ(t.minValue, -20);
    EXPECT_EQ(t.maxValue, 40);
    EXPECT_EQ(t.decimals, 1);
    EXPECT_EQ(t.dataType, 1);
}

TEST(TelemetryParserAlarms, TransmitterTextsAreThinnedAndLuaVariablesPlot)
{
    Log log;
    log.header("G").deviceName(TX, "Tx").describe(TX, 51, "Speed", "km");
    log.row(1000, TX, {{51, 1, 0, 10}});
    log.alarm(1500, "Low battery");  // t 500
    // The least distance is 60000 / 30 = 2000 ms. This one at 1000 is 500 ms after the alarm kept
    // at 500 and is dropped, while the next at 3000 is 2500 ms after it and is kept.
    log.alarm(2000, "Too close");    // 500 ms later: under 60000 / 30
    log.row(3000, TX, {{51, 1, 0, 20}});
    // The longest text kept is 59 bytes. A longer one loses its text but keeps its place and time,
    // so the alarm still shows up at 3000.
    log.alarm(4000, std::string(60, 'A'));  // 60 bytes: kept empty
    log.alarm(7000, std::string(59, 'B'));
    log.line(loggen::prefix(8000, TX) + "15;16;00");  // no text: nothing
    log.row(9000, TX, {{51, 1, 0, 30}});
    const Read r = pointsOf(log.text(), Telemetry(TX, 51), 0, 60000);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(times(r), (std::vector<uint32_t>{0, 2000, 8000}));
    EXPECT_EQ(values(r), (std::vector<float>{10, 20, 30}));
    ASSERT_EQ(r.alarms.size(), 3u);
    EXPECT_EQ(r.alarms[0], (std::pair<uint32_t, std::string>{500, "Low battery"}));
    EXPECT_EQ(r.alarms[1], (std::pair<uint32_t, std::string>{3000, ""}));
    EXPECT_EQ(r.alarms[2], (std::pair<uint32_t, std::string>{6000, std::string(59, 'B')}));

    // A sensor of another device sees the same alarms against its own origin.
    Log other;
    other.header("G")
        .row(1000, SENSOR, {{1, 1, 0, 1}})
        .alarm(2500, "Stall")
        .row(3000, SENSOR, {{1, 1, 0, 2}});
    const Read o = pointsOf(other.text(), Telemetry(SENSOR, 1), 0, 60000);
    ASSERT_EQ(o.alarms.size(), 1u);
    EXPECT_EQ(o.alarms[0], (std::pair<uint32_t, std::string>{1500, "Stall"}));

    // Twenty alarms at most.
    Log many;
    many.header("G").row(1000, SENSOR, {{1, 1, 0, 1}});
    // Over 300,000 ms the least distance is 10,000 ms, so alarms 11,000 ms apart are not thinned.
    // 27 of the 30 lie inside the window, which leaves the limit of twenty as what cuts the list.
    for (uint32_t i = 1; i <= 30; ++i)
        many.alarm(1000 + i * 11000, "A" + std::to_string(i));
    many.row(400000, SENSOR, {{1, 1, 0, 2}});
    EXPECT_EQ(pointsOf(many.text(), Telemetry(SENSOR, 1), 0, 300000).alarms.size(), 20u);
}

TEST(TelemetryParserFiles, AGrowingLogIsReadAsItIsAtEachCall)
{
    TempUserDir dir;
    std::string text = series({{1000, 1}, {2000, 2}});
    dir.writeFile(PATH, text);
    TelemetryParser p;
    const std::vector<Telemetry> s = sensorsOf(p);
    // Entry 0 is the device's name and entry 1 its altitude, the one plotted below.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(pointsOf(p, s[1], 0, 60000).points.size(), 2u);
    Log more;
    more.row(3000, SENSOR, {{1, 1, 0, 3}}).row(4000, SENSOR, {{1, 1, 0, 4}});
    dir.writeFile(PATH, text + more.text());
    // The same parser reads again after the file has grown, so a length or position remembered
    // from the first call would lose the last two values.
    EXPECT_EQ(values(pointsOf(p, s[1], 0, 60000)), (std::vector<float>{1, 2, 3, 4}));
}

TEST(TelemetryParserFiles, HostileFilesNeverCrashTheReader)
{
    // Truncated at every byte, and garbage of every kind: any result, never a fault.
    Log log;
    log.header("Glider").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Altitude", "m");
    log.row(1000, SENSOR, {{1, 1, 1, 5}, {2, 1, 0, 7}}).alarm(1500, "Low").row(2000, SENSOR, {{1, 1, 1, 6}});
    const std::string full = log.text();
    TempUserDir dir;
    // Runs from the empty file to the whole one, both included.
    for (size_t n = 0; n <= full.size(); ++n) {
        dir.writeFile(PATH, full.substr(0, n));
        TelemetryParser p;
        const std::vector<Telemetry> s = sensorsOf(p);
        const Read r = pointsOf(p, Telemetry(SENSOR, 1), 0, 60000);
        EXPECT_LE(r.points.size(), 2u);
        // 6 is the result for a cut that leaves a data row ending after its time. Other cuts read
        // as a shorter log with result 0.
        EXPECT_TRUE(r.result == 0 || r.result == 6) << n;
        EXPECT_LE(s.size(), 3u);  // a cut description row may read as a name entry of device 0
    }
    std::string garbage;
    // 251 is prime and does not divide 7919, so the bytes run through all values from 0 to 250
    // before they repeat, among them zero, line feed, digits and the semicolon. The largest
    // product, about 554 million, fits an int.
    for (int i = 0; i < 70000; ++i)
        garbage += char((i * 7919) % 251);
    for (const std::string& text : {garbage, std::string(70000, ';'), std::string(70000, '9'),
                                    std::string(70000, '\n'), std::string("0;") + std::string(70000, '#')}) {
        dir.writeFile(PATH, text);
        TelemetryParser p;
        sensorsOf(p);
        const Read r = pointsOf(p, Telemetry(SENSOR, 1), 0, 600000);
        EXPECT_LE(r.points.size(), 128u);
    }
    // A folder, a FIFO and an unreadable path named like a log: the file API's refusal.
    mkdir("Log/20260307/folder.log", 0700);
    // Opening a FIFO for reading normally waits for a writer, and there is none here. The refusal
    // therefore has to come without such a wait, or the test would hang.
    mkfifo("Log/20260307/fifo.log", 0600);
    for (const char* path : {"Log/20260307/folder.log", "Log/20260307/fifo.log", "../outside.log"}) {
        TelemetryParser p;
        Vector<Telemetry> list;
        EXPECT_EQ(p.getSensors(path, &list), 5) << path;
        EXPECT_EQ(list.count, 0u);
    }
}

TEST(TelemetryParserFiles, ALargeLogIsReadBySeekingAtAnyWindow)
{
    // The second log starts 600,050 ms before the clock's 32-bit wrap: its times pass 0 ten
    // minutes in, and no row is stamped 0.
    for (const uint32_t firstMs : {1000u, 4294367246u}) {
        SCOPED_TRACE("first row at " + std::to_string(firstMs) + " ms");
        TempUserDir dir;
        const uint32_t rows = loggen::largeLog(PATH, 20u * 1024 * 1024, 100, firstMs);
        ASSERT_GT(rows, 300000u);
        // Time of the last row from the origin. With more than 300,000 rows it is at least
        // 30,000,000 ms, so subtracting a 600 s window from it below cannot wrap.
        const uint32_t lastMs = (rows - 1) * 100;
        TelemetryParser p;
        const std::vector<Telemetry> s = sensorsOf(p);
        ASSERT_EQ(s.size(), 4u);
        const Telemetry altitude = s[1];
        ASSERT_EQ(altitude.param, 1);
        for (uint32_t window : {5u, 60u, 600u}) {
            // The start, the middle and the very end of the log, in seconds: dividing by 2000
            // halves the time and converts it in one step.
            for (uint32_t start : {0u, lastMs / 2000, lastMs / 1000 - window}) {
                SCOPED_TRACE("window " + std::to_string(window) + " s at " + std::to_string(start) + " s");
                const Read r = pointsOf(p, altitude, start * 1000, (start + window) * 1000);
                EXPECT_EQ(r.result, 0);
                // The tightest case is 5 s, which holds about 50 rows at 100 ms. Its buckets are
                // 78 ms, so each row can give a point, and 40 leaves some margin.
                ASSERT_GE(r.points.size(), 40u);
                EXPECT_LE(r.points.size(), 128u);
                EXPECT_GE(r.points.front().time, start * 1000);
                EXPECT_LT(r.points.front().time, start * 1000 + 2 * window * 1000 / 128);  // the first bucket
                // The window's end moves with the first point, which may lie up to one bucket
                // after the start: 9,375 ms in the 600 s window, hence the 10,000 ms allowed.
                EXPECT_LE(r.points.back().time, (start + window) * 1000 + 10000);
                // Row i carries altitude i % 1000 decimetres at 100 ms per row from the origin.
                for (const Coord& c : r.points)
                    EXPECT_FLOAT_EQ(c.value, float((c.time / 100) % 1000) / 10.0f) << c.time;
                EXPECT_LT(r.linesRead, rows / 50) << "a small fraction of the log";
                // The reader skips ahead just in the 600 s window, which spans 6,000 rows. At 5 s
                // and 60 s, about 50 and 600 rows, it reads on without a step.
                EXPECT_EQ(r.largestStep > 0, window > 60);
            }
        }
    }
}

}  // namespace test_telemetryparser
