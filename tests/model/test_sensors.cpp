// The sensor range table, looked up by device id, and the conversion of values into the
// display units the configuration asks for.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/sensors.h"
#include "telemetrytest.h"

namespace test_sensors {

using namespace telemetrytest;

namespace {

// The table as the sensors' documentation lists it: id span, parameter count, and per
// parameter "minimum..maximum (decimals)".
struct Entry {
    // Both ends belong to the span: 0xA6A9 still finds entry 0, 0xA6AA finds none. Only the low 16
    // bits of a device id are listed here.
    uint16_t low, high;
    // Must equal the number of ranges in the text beside it and the count stored in the table
    // under test; a mismatch stops the range test at that entry.
    int count;
    // Bounds are the plain integers of the table; the decimals are checked as a separate number
    // and never applied to them. The text is also compared character by character between entries
    // that share a block, so spacing has to match too.
    const char* ranges;
};
// clang-format off
const Entry documented[SENSOR_RANGE_ENTRIES] = {
    {0xA544, 0xA6A9, 3, "32..84 (1); 0..9 (0); 0..9 (0)"},
    {0xA801, 0xA804, 14, "0..0 (0); 0..0 (0); 0..0 (0); 0..1 (0); 0..15 (0); -200..8000 (0); 0..2000 (0); 0..150 (0); -200..8000 (0); 0..360 (0); 0..360 (0); 0..2500 (3); 0..5000 (0); 0..0 (0)"},
    {0xA821, 0xA824, 5, "-999..999 (1); 0..80000 (1); -1000..20000 (1); 94000..109000 (2); -400..1500 (1)"},
    {0xA831, 0xA834, 2, "0..65000 (0); 0..65000 (0)"},
    {0xA835, 0xA838, 2, "0..65000 (0); 0..65000 (0)"},
    {0xA851, 0xA854, 4, "0..600 (1); 0..2000 (1); 0..8000 (0); 0..0 (0)"},
    {0xA855, 0xA858, 4, "0..600 (1); 0..2000 (1); 0..8000 (0); 0..0 (0)"},
    {0xA861, 0xA864, 4, "0..600 (1); 0..2000 (1); 0..8000 (0); 0..0 (0)"},
    {0xA865, 0xA868, 4, "0..600 (1); 0..2000 (1); 0..8000 (0); 0..0 (0)"},
    {0xA871, 0xA874, 4, "0..600 (1); 0..2000 (1); 0..8000 (0); 0..0 (0)"},
    {0xA881, 0xA884, 2, "-550..3000 (1); -550..3000 (1)"},
    {0xA885, 0xA888, 2, "-550..3000 (1); -550..3000 (1)"},
    {0xA8A1, 0xA8A4, 2, "0..1000 (1); -200..1250 (1)"},
    {0xA8B1, 0xA8B4, 9, "0..4400 (3); 0..4400 (3); 0..4400 (3); 0..4400 (3); 0..4400 (3); 0..4400 (3); 0..4400 (3); 1..6 (0); 0..26400 (3)"},
    {0xA8C1, 0xA8C4, 3, "0..99 (1); 0..200 (1); 0..200 (1)"},
    {0xA8D1, 0xA8D4, 4, "0..99 (1); 0..99 (1); 40..60 (1); -20..125 (0)"},
    {0xA911, 0xA928, 9, "0..750 (1); 0..512 (0); 0..99 (1); 0..250 (1); 0..40000 (0); 0..299999 (0); -25..175 (0); 0..0 (0); -100..100 (0)"},
    {0xA301, 0xA301, 17, "0..0 (0); 0..0 (0); 0..0 (0); 0..0 (0); 0..10000 (1); -5000..40000 (1); -5000..40000 (1); -1000..1000 (1); 0..3599 (1); 0..3599 (1); 0..3599 (1); 0..5000 (0); 0..10000 (2); 0..12 (0); 350..1000 (2); 30000..110000 (2); 0..99 (0)"},
    {0xA300, 0xA300, 18, "0..8000 (2); -10000..50000 (2); -30000..30000 (0); 0..1000 (2); -5000..40000 (1); -1000..1000 (1); 0..300000 (0); -10000..10000 (0); -8000..40000 (0); 30000..110000 (2); 500..2500 (0); 500..2500 (0); 0..5000 (3); 0..6 (0); -1000..30000 (1); -1000..30000 (1); -1000..30000 (1); -200..600 (1)"},
    {0xA931, 0xA954, 7, "0..750 (1); 0..512 (0); 0..40000 (0); 0..299999 (0); -25..175 (0); 0..0 (0); -100..100 (0)"},
    {0xA424, 0xA424, 15, "-1000..20000 (1); -9999..9999 (2); -9999..9999 (2); 0..750 (1); -500..4000 (1); 0..800 (2); -550..3000 (1); 0..400 (0); 0..0 (0); 0..0 (0); -200..8000 (0); 0..360 (0); 0..400 (0); 0..2000 (0); 0..360 (0)"},
    {0xAA81, 0xAA83, 11, "-9999..9999 (2); 0..80000 (1); -1000..20000 (1); 94000..109000 (2); -400..1500 (1); 1000..2000 (3); -1000..20000 (1); -9999..9999 (2); 0..1 (0); 0..1 (0); 0..10 (0)"},
};
// clang-format on

struct Range {
    int32_t min, max, decimals;
};

// Splits a text such as "0..600 (1); 0..2000 (1)" into {0, 600, 1} and {0, 2000, 1}. Text that
// does not fit the pattern ends the parsing, so a mistyped entry yields a shorter list, which the
// caller notices by comparing the size with the documented count.
std::vector<Range> parseRanges(const char* text)
{
    std::vector<Range> out;
    for (const char* p = text; *p;) {
        Range r;
        int used = 0;
        // %n stores how many characters were consumed and does not count in the result, so a full
        // match returns 3. For "32..84 (1)" it stores 10, which puts p on the semicolon or on the
        // terminator.
        if (std::sscanf(p, " %d..%d (%d)%n", &r.min, &r.max, &r.decimals, &used) != 3)
            break;
        out.push_back(r);
        p += used;
        // The blank after the semicolon needs no step of its own, as the leading space in the
        // format skips it.
        if (*p == ';')
            ++p;
    }
    return out;
}

// Builds a record whose current, shown, minimum, maximum and first values are all v, so that a
// test can see which of them a conversion touched.
Telemetry reading(const char* unit, uint8_t index, int32_t v, uint8_t decimals = 0)
{
    Telemetry t(0xA821, 1);
    // Copies at most one character less than the field holds, so the last byte stays as the
    // constructor left it.
    std::strncpy(t.unit, unit, sizeof t.unit - 1);
    t.unitIndex = index;
    t.decimals = decimals;
    t.value = t.shownValue = t.minValue = t.maxValue = v;
    t.firstValue = v;
    return t;
}

}  // namespace

TEST(SensorRanges, EveryEntryGivesItsDocumentedRanges)
{
    // The same index is used for the documented list and the table, so the two must keep the same
    // order.
    for (int e = 0; e < SENSOR_RANGE_ENTRIES; e++) {
        SCOPED_TRACE("entry " + std::to_string(e));
        const Entry& d = documented[e];
        EXPECT_EQ(pIDtabmin[e], d.low);
        EXPECT_EQ(pIDtabmax[e], d.high);
        const std::vector<Range> ranges = parseRanges(d.ranges);
        // An assertion that ends the test, because the loop below indexes ranges up to d.count.
        ASSERT_EQ(int(ranges.size()), d.count);
        ASSERT_EQ(pIDtabindex[e][1], d.count);
        for (int k = 0; k < d.count; k++) {
            EXPECT_EQ(ID_minrange(e, k), ranges[k].min) << "k " << k;
            EXPECT_EQ(ID_maxrange(e, k), ranges[k].max) << "k " << k;
            EXPECT_EQ(ID_pointrange(e, k), ranges[k].decimals) << "k " << k;
        }
        // Past the parameters: -1, 0, 0.
        for (int k : {d.count, d.count + 1, -1}) {
            EXPECT_EQ(ID_minrange(e, k), -1);
            EXPECT_EQ(ID_maxrange(e, k), 0);
            EXPECT_EQ(ID_pointrange(e, k), 0);
        }
    }
    // An entry index outside the table, on either side, answers like a parameter past the end.
    EXPECT_EQ(ID_minrange(-1, 0), -1);
    EXPECT_EQ(ID_maxrange(SENSOR_RANGE_ENTRIES, 0), 0);
}

// Walks the entries with `next` as the end of the storage claimed so far. A start beyond it would
// be a gap, a start before it has to be a shared block.
TEST(SensorRanges, BlocksFollowEachOtherAndSharedBlocksAreEqual)
{
    // In storage order every new block starts where the one before ended; an entry whose
    // block starts earlier shares it with an entry of equal ranges.
    int next = 0;
    for (int e = 0; e < SENSOR_RANGE_ENTRIES; e++) {
        const int start = pIDtabindex[e][0];
        if (start == next) {
            // Each parameter takes three values: minimum, maximum, decimals. Entry 0 with 3
            // parameters fills 0 to 8, so entry 1 starts at 9 and its 14 parameters end before 51.
            next = start + 3 * pIDtabindex[e][1];
            continue;
        }
        ASSERT_LT(start, next) << "entry " << e;
        // The comparison is with the entry directly before, so entries that share a block must
        // stand next to each other.
        EXPECT_STREQ(documented[e].ranges, documented[e - 1].ranges) << "entry " << e;
    }
    // The last block has to end exactly at the end of the value array, leaving no unused values.
    EXPECT_EQ(next, SENSOR_RANGE_VALUES);
}

TEST(SensorRanges, IdsFindTheFirstEntryHoldingTheirLowHalf)
{
    for (int e = 0; e < SENSOR_RANGE_ENTRIES; e++) {
        EXPECT_EQ(ID_indextab(documented[e].low), e) << std::hex << documented[e].low;
        EXPECT_EQ(ID_indextab(documented[e].high), e) << std::hex << documented[e].high;
        EXPECT_EQ(ID_indextab(0xFFFF0000u | documented[e].low), e);  // the high half is no part of it
    }
    struct Case {
        uint32_t id;
        int entry;
    };
    // Entries are not sorted by id: 0xA301 stands at 17, before 0xA300 at 18, and both follow
    // 0xA911. The misses lie just outside a span or in a gap, such as 0xA929 between 0xA928 and
    // 0xA931.
    const Case cases[] = {{0xA300, 18}, {0xA301, 17}, {0xA543, -1}, {0xA6A9, 0},  {0xA6AA, -1}, {0xA800, -1},
                          {0xA805, -1}, {0xA929, -1}, {0xA955, -1}, {0xAA84, -1}, {0, -1},      {0xFFFF, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ID_indextab(c.id), c.entry) << std::hex << c.id;
    // Entry 21 has 11 parameters, so index 10 is its last one, 0..10 without decimals, and index
    // 11 is already past the end.
    EXPECT_EQ(ID_minrange(21, 10), 0);
    EXPECT_EQ(ID_maxrange(21, 10), 10);
    EXPECT_EQ(ID_pointrange(21, 10), 0);
    EXPECT_EQ(ID_minrange(21, 11), -1);
}

TEST(SensorUnits, NewValuesTakeFeetOnlyForDistancesAndSpeeds)
{
    TelemetryGuard guard;
    struct Case {
        const char* unit;
        int32_t feet;
        uint8_t index;
    };
    const Case cases[] = {{"m", 1, 2}, {"m", 0, 0}, {"m/s", 1, 2}, {"kPa", 1, 0}, {"mm", 1, 0}, {"", 1, 0}};
    for (const Case& c : cases) {
        config.distanceFeet = c.feet;
        // Starts from index 4, which no case expects, so a result of 0 proves that the index was
        // written and not merely left alone.
        Telemetry t = reading(c.unit, 4, 0);
        ConvertUnitLabels(&t);
        EXPECT_EQ(t.unitIndex, c.index) << c.unit << " feet " << c.feet;
    }
    // A null record has to be accepted; returning at all is the check.
    ConvertUnitLabels(nullptr);
}

TEST(SensorUnits, ValuesConvertIntoTheDisplayUnit)
{
    TelemetryGuard guard;
    struct Case {
        const char* unit;
        uint8_t index;
        int32_t fahrenheit;
        int32_t v;
        uint8_t decimals;
        const char* unitShown;
        int32_t shown;
        // An index the unit family does not know becomes 0, as for "mlM" with 4. Temperatures and
        // units without a family, such as "V", keep the index they came with.
        uint8_t indexAfter;
    };
    // Values are integers scaled by their decimals, and the scale survives the conversion: 250
    // with one decimal is 25.0 °C, giving 77.0 °F or 770. 1013 with one decimal is 101.3 kPa,
    // giving 1013.0 hPa or 10130. The "xC" case uses -40.0, where both temperature scales agree,
    // so only the unit text changes.
    const Case cases[] = {
        {"m/s", 1, 0, 10, 0, "km/h", 36, 1},
        {"m/s", 7, 0, 10, 0, "m/s", 10, 0},  // an index past the family falls back to 0
        {"m", 2, 0, 1000, 0, "ft.", 3281, 2},
        {"m", 1, 0, 1500, 0, "km", 2, 1},  // 1.5 rounds away from zero
        {"m", 1, 0, -1500, 0, "km", -2, 1},
        {"kPa", 1, 0, 1013, 1, "hPa", 10130, 1},
        {"ml", 3, 0, 1000, 0, "floz", 34, 3},
        {"mlM", 3, 0, 100000, 0, "gpm", 26, 3},
        {"mlM", 4, 0, 5, 0, "ml/m", 5, 0},
        {"m/s", 1, 0, 2000000000, 0, "km/h", INT32_MAX, 1},  // held in 32 bits
        // In its own unit a value keeps every digit, also past the 24 bits a float holds exactly.
        {"m", 0, 0, 16777217, 0, "m", 16777217, 0},
        {"ml", 0, 0, -2147483647, 1, "ml", -2147483647, 0},
        {"mlM", 4, 0, 123456789, 0, "ml/m", 123456789, 0},
        {"\xB0"
         "C",
         0, 1, 250, 1, "F", 770, 0},
        {"\xB0"
         "C",
         0, 0, 250, 1,
         "\xB0"
         "C",
         250, 0},
        {"xC", 3, 1, -400, 1, "F", -400, 3},
        {"V", 2, 1, 120, 1, "V", 120, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.v));
        config.temperatureFahrenheit = c.fahrenheit;
        // The conversion overwrites the unit text and the values in place, so each case needs a
        // fresh record.
        Telemetry t = reading(c.unit, c.index, c.v, c.decimals);
        // 7 occurs in no case as input or result, so a converted or copied first value would show.
        t.firstValue = 7;
        ConvertTelemValues(&t);
        EXPECT_STREQ(t.unit, c.unitShown);
        EXPECT_EQ(t.value, c.shown);
        EXPECT_EQ(t.shownValue, c.shown);
        EXPECT_EQ(t.minValue, c.shown);
        EXPECT_EQ(t.maxValue, c.shown);
        EXPECT_EQ(t.firstValue, 7);  // the first value stays as received
        EXPECT_EQ(t.unitIndex, c.indexAfter);
    }
    ConvertTelemValues(nullptr);
}

}  // namespace test_sensors
