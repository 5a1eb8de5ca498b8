/*
 * Checks the path from a sensor's raw unit text to the number and label a user sees. A record's
 * unit bytes and chosen index give a kind through GetTelemetryType, and ConvertTelemetryVal takes
 * that kind with the same index to scale the value. The label comes from appendUnitFromTelemetry,
 * which falls back on the sensor's own text, converted from the terminal character set to UTF-8.
 * Integer conversions, signal levels and file sizes are tested on their own, mainly at rounding
 * steps and type limits.
 */
#include "runtime/stringcpp.h"
#include "runtime/telemetry.h"
#include "runtime/telemetry_units.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace test_units {

namespace {

// Builds a record with a given unit. The copy brings no terminator, so a unit shorter than five
// bytes ends only because the constructor left zeros in the array. The default flags equal those
// of a new record.
Telemetry makeSensor(const char* unit, uint8_t unitIndex, uint8_t flags = 0x01)
{
    Telemetry t(0x1234, 1);
    memcpy(t.unit, unit, strnlen(unit, sizeof t.unit));  // may fill all 5 bytes, unterminated
    t.unitIndex = unitIndex;
    t.flags = flags;
    return t;
}

}  // namespace

TEST(TelemetryRecord, NewRecordsAreEmptyWithNoData)
{
    Telemetry empty;
    EXPECT_EQ(empty.id, 0u);
    EXPECT_EQ(empty.param, 0);
    EXPECT_EQ(empty.flags, 0x01);  // logged
    // Age starts at 255, not 0, so that a record which has received nothing does not look freshly
    // updated.
    EXPECT_EQ(empty.age, 255);
    EXPECT_EQ(empty.unitIndex, 0);
    EXPECT_EQ(empty.label[0], 0);
    EXPECT_EQ(empty.unit[0], 0);
    EXPECT_EQ(empty.value, 0);
    EXPECT_EQ(empty.maxValue, 0);

    Telemetry sensor(0x80000001u, 7);
    EXPECT_EQ(sensor.id, 0x80000001u);
    EXPECT_EQ(sensor.param, 7);
    EXPECT_EQ(sensor.age, 255);
}

// ---- terminal character set ------------------------------------------------------

TEST(VandrelText, ConvertsTerminalBytesToUtf8)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The literals are split because a hex escape takes in all hex digits that follow: "\xDFC"
    // would be read as one escape, not as 0xDF and the letter C. The bytes 0x80, 0x81 and 0xFF
    // have no counterpart and become one question mark each, so the text keeps its length in
    // characters.
    const Case cases[] = {
        {"Alt 12.5 m", "Alt 12.5 m"},
        {"\x7E"
         "x"
         "\x7F",
         "\xC2\xBB"
         "x"
         "\xC2\xAB"},  // » x «
        {"\xB0"
         "C \xDF"
         "C",
         "\xC2\xB0"
         "C \xC2\xB0"
         "C"},  // both degree bytes
        {"a\x81"
         "b\xFF\x80",
         "a?b??"},
        {"\x7D", "}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        String s("> ");
        appendStringFromVandrel(s, c.in);
        EXPECT_EQ(std::strcmp(s.text, (std::string("> ") + c.out).c_str()), 0) << s.text;
    }
}

TEST(VandrelText, RawAppendsUnchangedAndLoadEmptiesFirst)
{
    String s("x");
    // With the last argument true the input counts as UTF-8 already. Converting it would expand
    // the 0xB0 inside the degree sign a second time.
    appendStringFromVandrel(s,
                            "\xC2\xB0"
                            "C",
                            true);
    EXPECT_STREQ(s.text,
                 "x\xC2\xB0"
                 "C");
    appendStringFromVandrel(s, "\xDF", false);
    EXPECT_STREQ(s.text,
                 "x\xC2\xB0"
                 "C\xC2\xB0");

    loadStringFromVandrel(s,
                          "\x7E"
                          "1");
    EXPECT_STREQ(s.text,
                 "\xC2\xBB"
                 "1");
    appendStringFromVandrel(s, nullptr);  // ignored
    EXPECT_STREQ(s.text,
                 "\xC2\xBB"
                 "1");
}

TEST(VandrelText, StopsAtFirstRefusalOfAFixedString)
{
    // Capacity 5 holds 4 bytes: "abc" fits, the two-byte "»" does not, and the
    // 'd' after it must not be appended out of order.
    String s(5);
    appendStringFromVandrel(s,
                            "abc\x7E"
                            "d");
    EXPECT_STREQ(s.text, "abc");
}

// ---- unit families --------------------------------------------------------------------

TEST(TelemetryUnits, TypeFromUnitTextAndIndex)
{
    struct Case {
        const char* unit;
        uint8_t index;
        uint8_t kind;
    };
    // The index is part of the decision: "m" has units 0 to 4, so index 5 gives kind 0, while
    // "mlM" already ends at index 3. Temperature is the exception, as "\xB0" "C" keeps kind 3 even
    // at index 9. It is recognised by a C in second place, whatever byte precedes it, so "xC"
    // matches and a lone "C" does not. The other names must match as a whole and in case.
    const Case cases[] = {
        {"m", 0, 1},
        {"m", 4, 1},
        {"m", 5, 0},
        {"m/s", 2, 2},
        {"m/s", 5, 0},
        {"\xDF"
         "C",
         0, 3},
        {"\xB0"
         "C",
         9, 3},
        {"xC", 1, 3},
        {"kPa", 4, 4},
        {"kPa", 5, 0},
        {"ml", 1, 5},
        {"ml", 5, 0},
        {"mlM", 3, 6},
        {"mlM", 4, 0},
        {"V", 0, 0},
        {"", 0, 0},
        {"M", 0, 0},
        {"mm", 0, 0},
        {"C", 1, 0},
        {"mlMxy", 0, 0},
    };
    for (const Case& c : cases) {
        Telemetry t = makeSensor(c.unit, c.index);
        EXPECT_EQ(GetTelemetryType(&t), c.kind) << c.unit << " index " << int(c.index);
    }
    EXPECT_EQ(GetTelemetryType(nullptr), 0);
}

TEST(TelemetryUnits, ConvertsIntoTheChosenUnit)
{
    struct Case {
        uint8_t kind, index;
        float in, out;
    };
    // Most rows are a single factor, such as 10 m/s times 3.6 giving 36. Fahrenheit also needs an
    // offset: 20 * 1.8 + 32 = 68. At -40 both temperature scales agree, so that row holds in
    // either. Kinds 0 and 9 have no table and return the input.
    const Case cases[] = {
        {1, 0, 123.0f, 123.0f},     {1, 1, 1500.0f, 1.5f},      {1, 2, 100.0f, 328.084f},
        {1, 4, 1000.0f, 0.621371f}, {2, 1, 10.0f, 36.0f},       {2, 4, 10.0f, 19.4384f},
        {3, 1, 20.0f, 68.0f},       {3, 0, 20.0f, 20.0f},       {3, 4, -40.0f, -40.0f},
        {4, 1, 101.3f, 1013.0f},    {4, 2, 100.0f, 14.503789f}, {5, 3, 1000.0f, 33.814f},
        {6, 3, 1000.0f, 0.2641f},   {0, 2, 5.0f, 5.0f},         {9, 1, 5.0f, 5.0f},
        {6, 4, 7.0f, 7.0f},  // outside the flow family: unchanged, nothing read past its table
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ConvertTelemetryVal(c.kind, c.index, c.in), c.out)
            << int(c.kind) << "/" << int(c.index);
}

TEST(TelemetryUnits, UnitLabelToShow)
{
    struct Case {
        const char* unit;
        uint8_t index;
        uint8_t flags;
        const char* shown;
    };
    // A known family with a valid index shows the label of the chosen unit, so "m" with index 2
    // reads "ft.". Otherwise the sensor's own text is shown. Flag bit 0x20, set in 0x21, marks
    // that text as UTF-8.
    const Case cases[] = {
        {"m", 2, 0x01, "ft."},
        {"m/s", 4, 0x01, "kt."},
        {"kPa", 1, 0x01, "hPa"},
        {"ml", 3, 0x01, "floz"},
        {"mlM", 0, 0x01, "ml/m"},
        {"mlM", 4, 0x01, "mlM"},  // no fifth flow unit: as sent
        {"m", 5, 0x01, "m"},
        {"\xDF"
         "C",
         1, 0x01,
         "\xC2\xB0"
         "F"},
        {"\xDF"
         "C",
         0, 0x01,
         "\xC2\xB0"
         "C"},
        {"\x81V", 0, 0x01, "?V"},
        {"\xC2\xB0"
         "C",
         0, 0x21,
         "\xC2\xB0"
         "C"},                        // UTF-8 record: not converted again
        {"abcde", 0, 0x01, "abcde"},  // unterminated unit: read within its 5 bytes
    };
    for (const Case& c : cases) {
        Telemetry t = makeSensor(c.unit, c.index, c.flags);
        String s;
        appendUnitFromTelemetry(s, &t);
        EXPECT_STREQ(s.text, c.shown) << c.unit << " index " << int(c.index);
    }
}

TEST(TelemetryUnits, DegreeCelsiusByteDF)
{
    // Joins both steps as a caller would: the kind found from the bytes goes straight into the
    // conversion.
    Telemetry t = makeSensor("\xDF"
                             "C",
                             1);
    const uint8_t kind = GetTelemetryType(&t);
    EXPECT_EQ(kind, 3);
    EXPECT_FLOAT_EQ(ConvertTelemetryVal(kind, t.unitIndex, 20.0f), 68.0f);
}

// ---- derived quantities --------------------------------------------------------------

TEST(TelemetryUnits, SignalLevelThresholds)
{
    struct Case {
        int first, last, level;
    };
    // The ranges join without a gap from 0 to 255, so no raw value is left untested.
    const Case ranges[] = {
        {0, 1, 0},   {2, 3, 1},   {4, 6, 2},   {7, 9, 3},   {10, 12, 4},
        {13, 16, 5}, {17, 20, 6}, {21, 25, 7}, {26, 31, 8}, {32, 255, 9},
    };
    for (const Case& r : ranges) {
        // The counter is an int because a uint8_t could never exceed 255, and the last range would
        // loop forever.
        for (int raw = r.first; raw <= r.last; ++raw)
            EXPECT_EQ(getSignalFromRaw(static_cast<uint8_t>(raw)), r.level) << raw;
    }
}

TEST(TelemetryUnits, MetresToFeetRoundsHalvesAndNegativesTowardZero)
{
    struct Case {
        int metres, feet;
    };
    // The results fit a factor of 3.2808: 625 m is exactly 2050.5 ft, and 2 m is 6.5616 ft. For
    // 70000 m the scaled product 70000 * 32808 is 2,296,560,000, more than INT_MAX, so it has to
    // be formed in a wider type.
    const Case cases[] = {
        {100, 328},
        {1, 3},
        {-100, -328},
        {0, 0},
        {625, 2050},
        {-625, -2050},  // exact halves (2050.5) are truncated
        {2, 7},
        {-2, -6},  // 6.5616: rounds up only when positive
        {65457, 214751},
        {70000, 229656},  // past the 32-bit product
        {INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN},  // far out of range: saturates
    };
    for (const Case& c : cases)
        EXPECT_EQ(metresToFeet(c.metres, 0), c.feet) << c.metres;
}

TEST(TelemetryUnits, CelsiusToFahrenheitKeepsDecimals)
{
    struct Case {
        int celsius;
        uint8_t decimals;
        int fahrenheit;
    };
    // The input counts in steps of 10^-decimals and the 32 must be scaled alike: 250 with one
    // decimal is 25.0, and 450 + 320 = 770. Rounding differs by sign: 1 gives 1.8, rounded to 2,
    // plus 32 = 34, but -1 gives -1.8, cut to -1, plus 32 = 31.
    const Case cases[] = {
        {250, 1, 770},    {-40, 0, -40}, {0, 0, 32},     {1, 0, 34},      {2, 0, 36},
        {3, 0, 37},       {-1, 0, 31},   {100, 2, 3380}, {-400, 1, -400}, {INT_MAX, 0, INT_MAX},
        {0, 20, INT_MAX},  // no overflow, saturates
    };
    for (const Case& c : cases)
        EXPECT_EQ(celsiusToFahrenheit(c.celsius, c.decimals), c.fahrenheit)
            << c.celsius << "/" << int(c.decimals);
}

TEST(TelemetryUnits, FileSizeTextsAtTheirBoundaries)
{
    struct Case {
        int64_t bytes;
        const char* text;
    };
    // A single byte separates the last KB text from the first MB text, at 996352 and 996353. The
    // rows on both sides of 2^31 must read alike, which fails if the size passes through a signed
    // 32-bit value and turns negative.
    const Case cases[] = {
        {0, "0.0KB"},
        {49, "0.0KB"},
        {50, "0.1KB"},
        {1024, "1.0KB"},
        {996352, "976.8KB"},
        {996353, "1.0MB"},
        {1048576, "1.0MB"},
        {2147483647, "2056.0MB"},
        {2147483648LL, "2056.0MB"},
        {4294967295LL, "4112.1MB"},
    };
    for (const Case& c : cases) {
        String s("Size ");
        appendFileSize(s, c.bytes);
        EXPECT_EQ(std::string(s.text), std::string("Size ") + c.text) << c.bytes;
    }
}

}  // namespace test_units
