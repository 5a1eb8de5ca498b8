/*
 * Tests the arithmetic, clock and C-string helpers, mostly by running tables of cases through a
 * loop. Where a table of expected values would prove little, the expectation is computed a second
 * way: the sine table from std::sin, the CRC table bit by bit, the calendar by adding up month
 * lengths, and the 16-bit narrowing by a plain clamp. For the clock, makeTime builds the input,
 * struct_to_counter and counter_to_struct must undo each other, and expectDate compares the
 * fields. Many cases sit at integer limits, where a careless rewrite would overflow.
 */
#include "runtime/utils.h"

#include "platform/firmware_clock.h"

#include <gtest/gtest.h>

#include <QDate>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

namespace test_utils {

// ---- trigonometry ------------------------------------------------------------

TEST(Trig, SineTableIsRoundedSineTimes4000)
{
    // Rounding, not truncation, is required: entry 1 is 69.81 and must be stored as 70. It also
    // absorbs the tiny floating-point error of entries such as 30, which is 2000.
    for (int i = 0; i < 360; ++i) {
        const long expected = std::lround(std::sin(i * M_PI / 180.0) * 4000.0);
        EXPECT_EQ(sinelut[i], expected) << "entry " << i;
    }
    // These fixed entries do not depend on the host's sine function.
    EXPECT_EQ(sinelut[1], 70);
    EXPECT_EQ(sinelut[90], 4000);
    EXPECT_EQ(sinelut[270], -4000);
}

TEST(Trig, IsinAndIcosWrapAnyAngle)
{
    struct Case {
        int deg;
        int sine;
        int cosine;
    };
    // Negative angles need care because % keeps the sign in C++: -1 must become 359, not index the
    // table at -1. The cosine is the sine 90 degrees on, so for 359 it is entry 449 - 360 = 89,
    // which is 3999.
    const Case cases[] = {
        {0, 0, 4000},     {90, 4000, 0},    {180, 0, -4000},        {270, -4000, 0}, {359, -70, 3999},
        {360, 0, 4000},   {450, 4000, 0},   {-90, -4000, 0},        {-1, -70, 3999}, {-360, 0, 4000},
        {-450, -4000, 0}, {30, 2000, 3464}, {720 + 30, 2000, 3464},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isin(c.deg), c.sine) << c.deg;
        EXPECT_EQ(icos(c.deg), c.cosine) << c.deg;
    }
    // Extreme angles wrap without overflowing: INT_MAX = 127 (mod 360), INT_MIN = 232.
    EXPECT_EQ(isin(INT_MAX), sinelut[127]);
    // The quarter turn gives 127 + 90 = 217. Adding 90 to INT_MAX before wrapping would overflow,
    // so the angle has to be reduced first.
    EXPECT_EQ(icos(INT_MAX), sinelut[217]);
    EXPECT_EQ(isin(INT_MIN), sinelut[232]);
}

TEST(Trig, IsindInterpolatesBetweenWholeDegrees)
{
    struct Case {
        int angle;
        int decimals;
        int expected;
    };
    // The result carries the same decimals as the angle, so 30.0 degrees gives 2000 * 10. The
    // whole degree selects a table entry and the remainder weighs the step to the next one. For
    // -305 with one decimal the entry is 330 and the next is 331: -2000 * 10 + (-5) * (-1939 +
    // 2000) = -20305.
    const Case cases[] = {
        {305, 1, 20300},  // 10 * 2000 + 5 * (2060 - 2000)
        {30, 0, 2000},
        {900, 1, 40000},
        {3600, 1, 0},
        {-300, 1, -20000},  // whole -30 wraps to 330
        {-305, 1, -20305},  // the fraction keeps the angle's sign
        {4500, 2, 2828 * 100},
        {4550, 2, 2828 * 100 + 50 * (2877 - 2828)},
        {90000, 3, 4000 * 1000},
        // Scales past the int range: no whole degree is reached, only the slope from 0 degrees.
        {1000, 12, 1000 * 70},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isind(c.angle, c.decimals), c.expected) << c.angle << "/" << c.decimals;
}

TEST(Trig, RotateTurnsPointCounterClockwise)
{
    struct Case {
        int x, y, deg, ex, ey;
    };
    // The sine table limits the precision: at 45 degrees the factor is 2828, and 1000 * 2828 /
    // 4000 = 707. In the last row 2000000000 * 4000 is far beyond 32 bits, although the result
    // fits an int again.
    const Case cases[] = {
        {1000, 0, 90, 0, 1000},
        {1000, 0, 45, 707, 707},
        {1000, 0, 180, -1000, 0},
        {1000, 0, -90, 0, -1000},
        {0, 1000, 90, -1000, 0},
        {1000, 0, 360, 1000, 0},
        {-1000, 0, 45, -707, -707},  // truncates toward zero
        // Products beyond 32 bits stay exact.
        {2000000000, 0, 90, 0, 2000000000},
    };
    for (const Case& c : cases) {
        // rotate changes the point in place, so it works on copies. Both new coordinates depend on
        // both old ones, and storing x before y is computed would spoil y.
        int x = c.x, y = c.y;
        rotate(&x, &y, c.deg);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y << " by " << c.deg;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y << " by " << c.deg;
    }
}

// ---- interpolation and clamping -----------------------------------------------

TEST(Interpolation, CatmulPassesThroughInnerPoints)
{
    // The first argument runs from 0 at the second point to 1 at the third; the outer points only
    // shape the curve between them.
    EXPECT_FLOAT_EQ(getCatmul(0.0f, 5.0f, 10.0f, 20.0f, 7.0f), 10.0f);
    EXPECT_FLOAT_EQ(getCatmul(1.0f, 5.0f, 10.0f, 20.0f, 7.0f), 20.0f);
    // Points on a line give the line.
    EXPECT_FLOAT_EQ(getCatmul(0.25f, 0.0f, 10.0f, 20.0f, 30.0f), 12.5f);
    // Symmetric neighbours: the middle is above the chord.
    EXPECT_FLOAT_EQ(getCatmul(0.5f, 0.0f, 10.0f, 10.0f, 0.0f), 11.25f);
}

TEST(Interpolation, MapfScalesWithoutClamping)
{
    EXPECT_FLOAT_EQ(mapf(5.0f, 0.0f, 10.0f, 0.0f, 100.0f), 50.0f);
    // An input half a range beyond the end extends the line by the same share, so callers who need
    // a bounded result must clamp it themselves.
    EXPECT_FLOAT_EQ(mapf(15.0f, 0.0f, 10.0f, 0.0f, 100.0f), 150.0f);
    // The output range may run downwards, which inverts the direction.
    EXPECT_FLOAT_EQ(mapf(-4000.0f, -4000.0f, 4000.0f, 100.0f, -100.0f), 100.0f);
}

TEST(Clamp, CheckLimitsClampsInPlaceAndIgnoresBadRange)
{
    struct Case {
        int v, min, max, expected;
    };
    // With a minimum above the maximum, as in 5..1, no value could satisfy both limits, so the
    // variable stays as it was. Equal limits are valid and force that one value.
    const Case cases[] = {
        {3, 5, 10, 5}, {12, 5, 10, 10}, {7, 5, 10, 7}, {5, 5, 5, 5}, {3, 5, 1, 3}, {INT_MIN, -1, 1, -1},
    };
    for (const Case& c : cases) {
        int v = c.v;
        checkLimits(&v, c.min, c.max);
        EXPECT_EQ(v, c.expected) << c.v << " in " << c.min << ".." << c.max;
    }
    checkLimits(nullptr, 0, 1);  // no crash
}

TEST(Clamp, ConstrainFunctions)
{
    EXPECT_EQ(constrain_int32(-5, 0, 10), 0);
    EXPECT_EQ(constrain_int32(50, 0, 10), 10);
    EXPECT_EQ(constrain_int32(INT32_MIN, -4000, 4000), -4000);
    EXPECT_EQ(constrain_int16(int16_t(-32768), -100, 100), -100);
    EXPECT_EQ(constrain_int16(int16_t(32767), -100, 100), 100);
    EXPECT_EQ(constrain_int16(int16_t(-50), -100, 100), -50);
    // NaN compares false with both limits and would slip through a plain clamp; the middle of the
    // range, (0 + 10) / 2, is expected instead.
    EXPECT_FLOAT_EQ(constrain_float(NAN, 0.0f, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(constrain_float(-1.5f, -1.25f, 1.25f), -1.25f);
    EXPECT_FLOAT_EQ(constrain_float(INFINITY, -1.25f, 1.25f), 1.25f);
    EXPECT_FLOAT_EQ(constrain_float(0.5f, -1.25f, 1.25f), 0.5f);
}

TEST(Clamp, ApplyDeadbandMovesTowardZero)
{
    struct Case {
        int v, band, expected;
    };
    // The band is subtracted from the magnitude, so the output starts at 0 on the band's edge
    // without a jump: 10 gives 0 and 15 gives 5. INT_MIN has no positive counterpart in an int, so
    // taking its absolute value first would overflow.
    const Case cases[] = {
        {5, 10, 0},    {-5, 10, 0}, {15, 10, 5},
        {-15, 10, -5}, {10, 10, 0}, {-10, 10, 0},
        {0, 0, 0},     {7, 0, 7},   {INT_MIN, 10, INT_MIN + 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyDeadband(c.v, c.band), c.expected) << c.v << " band " << c.band;
}

TEST(Clamp, SaturatingNarrowingHoldsTheLimits)
{
    struct Case {
        int64_t v;
        int16_t to16;
        int32_t to32;
        int16_t to4000;
    };
    // The steps just beyond the 32-bit limits are cast to int64_t before the addition, since
    // INT32_MAX + 1 would overflow as an int. The 16-bit ones need no cast because they are
    // computed as int.
    const Case cases[] = {
        {0, 0, 0, 0},
        {-4000, -4000, -4000, -4000},
        {4000, 4000, 4000, 4000},
        {4001, 4001, 4001, 4000},
        {-4001, -4001, -4001, -4000},
        {INT16_MAX, INT16_MAX, INT16_MAX, 4000},
        {INT16_MAX + 1, INT16_MAX, INT16_MAX + 1, 4000},
        {INT16_MIN, INT16_MIN, INT16_MIN, -4000},
        {INT16_MIN - 1, INT16_MIN, INT16_MIN - 1, -4000},
        {INT32_MAX, INT16_MAX, INT32_MAX, 4000},
        {int64_t(INT32_MAX) + 1, INT16_MAX, INT32_MAX, 4000},
        {INT32_MIN, INT16_MIN, INT32_MIN, -4000},
        {int64_t(INT32_MIN) - 1, INT16_MIN, INT32_MIN, -4000},
        {INT64_MAX, INT16_MAX, INT32_MAX, 4000},
        {INT64_MIN, INT16_MIN, INT32_MIN, -4000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturate16(c.v), c.to16) << c.v;
        EXPECT_EQ(saturate32(c.v), c.to32) << c.v;
        EXPECT_EQ(clamp4000(c.v), c.to4000) << c.v;
    }
}

// The narrowing as it was first written, kept as the oracle of the faster form.
int16_t saturate16Clamped(int64_t v)
{
    // The comparisons run in 64 bits and the cast comes last, when the value already fits.
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// The faster form tests the low 16 bits sign-extended against the value, so every place where
// they alone would look in range matters: each window spans several 65536 wraps around 0, around
// plus and minus each power of two from 2^15 up, and at both ends of int64_t; then a random sweep
// over every magnitude.
TEST(Clamp, Saturate16EqualsTheClampOverEveryBoundaryRegion)
{
    // The span of 2^17 covers two wraps on either side of a centre. For example, 65541 has 5 as
    // its low 16 bits, which looks in range alone, yet the result must be 32767.
    constexpr int64_t half = int64_t(1) << 17;
    int64_t mismatches = 0;
    int64_t first = 0;
    // Mismatches are counted, and only the first value is kept, because an assertion for each of
    // over 25 million values would be slow and could flood the output. The counter moves only on a
    // mismatch, as && skips its right side otherwise.
    auto check = [&](int64_t v) {
        if (saturate16(v) != saturate16Clamped(v) && mismatches++ == 0)
            first = v;
    };
    auto window = [&](int64_t centre) {
        // The limits are compared before subtracting or adding, because centre - half would itself
        // overflow near INT64_MIN.
        const int64_t lo = centre < INT64_MIN + half ? INT64_MIN : centre - half;
        const int64_t hi = centre > INT64_MAX - half ? INT64_MAX : centre + half;
        // The end test sits after the check instead of in the loop header: with hi at INT64_MAX, v
        // <= hi would always hold and ++v would overflow.
        for (int64_t v = lo;; ++v) {
            check(v);
            if (v == hi)
                break;
        }
    };
    window(0);
    // The exponent stops at 62 because 2^63 does not fit int64_t; the windows at both ends of the
    // type cover that region.
    for (int k = 15; k < 63; ++k) {
        window(int64_t(1) << k);
        window(-(int64_t(1) << k));
    }
    window(INT64_MIN);
    window(INT64_MAX);
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261216);
    // Shifting by 0 to 63 bits spreads the samples over all sizes. Unshifted 64-bit numbers would
    // almost never be small enough to fit 16 bits.
    for (int i = 0; i < 1000000; ++i)
        check(int64_t(random()) >> (i % 64));
    EXPECT_EQ(mismatches, 0) << "first at " << first;
}

// ---- CRC-16 -------------------------------------------------------------------

TEST(Crc16, MatchesCheckValuesOfBothStartValues)
{
    const char* check = "123456789";
    // Both variants share one table and differ only in the start value.
    EXPECT_EQ(getCrc16Init(check, 9, 0), 0x2189);       // CRC-16/KERMIT
    EXPECT_EQ(getCrc16Init(check, 9, 0xFFFF), 0x6F91);  // CRC-16/MCRF4XX
    EXPECT_EQ(getCrc16Init("abc", 3, 0), 0x58E9);
    // No bytes means the start value comes back unchanged, with no final inversion applied.
    EXPECT_EQ(getCrc16Init(check, 0, 0x1234), 0x1234);
}

TEST(Crc16, TableIsBitwiseReflected8408)
{
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        // Pushes one byte through eight single-bit steps. 0x8408 is the polynomial 0x1021 with its
        // bits reversed, which suits a register that shifts right. Entry 1 goes through 8408,
        // 4204, 2102, 1081, 8C48, 4624 and 2312 to 1189.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
        EXPECT_EQ(crctable[i], crc) << "entry " << i;
    }
}

TEST(Crc16, ChainedCallsEqualOneCall)
{
    uint8_t data[300];
    // The factor 37 is odd, so the first 256 bytes take all 256 values and reach every table
    // entry's input byte.
    for (unsigned i = 0; i < sizeof data; ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    const uint16_t whole = getCrc16Init(data, sizeof data, 0xFFFF);
    // The result of one call is the start value of the next. The pieces of 100, 150 and 50 bytes
    // must follow each other in order and add up to 300.
    uint16_t chained = getCrc16Init(data, 100, 0xFFFF);
    chained = getCrc16Init(data + 100, 150, chained);
    chained = getCrc16Init(data + 250, 50, chained);
    EXPECT_EQ(chained, whole);
}

// ---- clock --------------------------------------------------------------------

namespace {

// Leaves the weekday and the reserved fields at 0, so a counter computed from such a record must
// come from the date and time alone.
RTC_t makeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    RTC_t t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    t.second = static_cast<uint8_t>(second);
    return t;
}

// The weekday is left out on purpose; tests that care about it compare it themselves.
void expectDate(const RTC_t& t, int year, int month, int day, int hour, int minute, int second)
{
    EXPECT_EQ(t.year, year);
    EXPECT_EQ(t.month, month);
    EXPECT_EQ(t.day, day);
    EXPECT_EQ(t.hour, hour);
    EXPECT_EQ(t.minute, minute);
    EXPECT_EQ(t.second, second);
}

// Expects a month from 1 to 12. It applies the Gregorian rule apart from the clock code under
// test: 2000 is a leap year, 2100 is not.
int daysIn(int year, int month)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : lengths[month - 1];
}

}  // namespace

TEST(Clock, KnownCountsAndWeekdays)
{
    // Counts and weekdays taken from an independent calendar.
    struct Case {
        uint64_t seconds;
        int year, month, day, weekday;
    };
    // Counts are seconds since 2000-01-01, and weekdays count from Sunday as 0, so that Saturday
    // is 6. 5184000 is 60 days, January's 31 plus 29 in February, and lands on 1 March. The row in
    // 2136 lies on the day a 32-bit count would wrap, and the last row lies beyond it.
    const Case cases[] = {
        {0, 2000, 1, 1, 6},          {5184000, 2000, 3, 1, 3},      {36720000, 2001, 3, 1, 4},
        {383875200, 2012, 3, 1, 4},  {757382400, 2024, 1, 1, 1},    {3160857600, 2100, 3, 1, 1},
        {4294944000, 2136, 2, 7, 2}, {4765046400, 2150, 12, 31, 4},
    };
    for (const Case& c : cases) {
        RTC_t t{};
        counter_to_struct(c.seconds, &t);
        expectDate(t, c.year, c.month, c.day, 0, 0, 0);
        EXPECT_EQ(t.weekday, c.weekday) << c.seconds;
        RTC_t back = makeTime(c.year, c.month, c.day);
        EXPECT_EQ(struct_to_counter(&back), c.seconds);
    }
}

TEST(Clock, RoundTripsEveryMonthFrom2000To2150)
{
    // Holds the count at midnight on the first of the month. Adding up month lengths keeps the
    // expectation independent of both conversions.
    uint64_t expectedFirst = 0;
    int weekday = 6;  // 2000-01-01
    for (int year = 2000; year <= 2150; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int length = daysIn(year, month);
            const int days[] = {1, length};
            for (int day : days) {
                RTC_t in = makeTime(year, month, day, 23, 59, 58);
                const uint64_t counter = struct_to_counter(&in);
                // 86398 is 23:59:58 as seconds of the day: 82800 + 3540 + 58.
                EXPECT_EQ(counter, expectedFirst + uint64_t(day - 1) * 86400 + 86398)
                    << year << "-" << month << "-" << day;
                RTC_t out{};
                counter_to_struct(counter, &out);
                expectDate(out, year, month, day, 23, 59, 58);
                EXPECT_EQ(out.weekday, (weekday + day - 1) % 7) << year << "-" << month << "-" << day;
            }
            // The next second is the following day at midnight.
            RTC_t last = makeTime(year, month, length, 23, 59, 59);
            RTC_t next{};
            counter_to_struct(struct_to_counter(&last) + 1, &next);
            if (month == 12)
                expectDate(next, year + 1, 1, 1, 0, 0, 0);
            else
                expectDate(next, year, month + 1, 1, 0, 0, 0);
            if (HasFailure())
                return;  // one broken month is enough output
            // Both running values move on only after the month is checked. From Saturday, 31 days
            // lead to (6 + 31) % 7 = 2, a Tuesday for 1 February 2000.
            expectedFirst += uint64_t(length) * 86400;
            weekday = (weekday + length) % 7;
        }
    }
}

TEST(Clock, HugeCountsStopAtTheLastRepresentableYear)
{
    RTC_t t{};
    // The year is stored in 16 bits, so a larger one would wrap to a plausible but wrong date; the
    // count is held at the last second of 65535 instead.
    counter_to_struct(UINT64_MAX, &t);
    expectDate(t, 65535, 12, 31, 23, 59, 59);
}

TEST(Clock, GetTimeReadsHostDateWithRealWeekday)
{
    RTC_t t;
    // Filling the record with a pattern first shows that the reserved fields are written as zero
    // and not merely left alone.
    memset(&t, 0xAA, sizeof t);
    EXPECT_EQ(rtc_gettime(&t), 1);
    EXPECT_EQ(t.reserved, 0);
    EXPECT_EQ(t.reservedWord, 0);
    const QDate today = QDate::currentDate();
    EXPECT_NEAR(t.year, today.year(), 1);  // tolerate a year change between the two reads
    EXPECT_GE(t.year, 2024);
    EXPECT_LE(t.hour, 23);
    EXPECT_LE(t.minute, 59);
    EXPECT_LE(t.second, 59);
    // The weekday agrees with the firmware's own day count.
    RTC_t check = t;
    // Going through the counter recomputes the weekday from the date, which exposes a different
    // numbering of the days in the host's value.
    counter_to_struct(struct_to_counter(&t), &check);
    EXPECT_EQ(check.weekday, t.weekday);
    EXPECT_EQ(check.day, t.day);
}

TEST(Clock, HostTimeBefore2000KeepsItsTimeOfDay)
{
    // Local wall-clock seconds since 1970, as the host gives them.
    struct Case {
        int64_t local;
        int year, month, day, hour, minute, second;
    };
    // 946684800 is the distance from 1970 to 2000. Anything earlier keeps only its time of day and
    // takes the date 2000-01-01: 489069296 leaves 45296 after whole days, which is 12:34:56. For
    // -3600 the remainder must be brought up to 82800, or 23:00, because % alone would leave it
    // negative.
    const Case cases[] = {
        {850891807 + 946684800, 2026, 12, 18, 6, 50, 7},  // the usual case: the date as it is
        {946684800, 2000, 1, 1, 0, 0, 0},
        {946684799, 2000, 1, 1, 23, 59, 59},  // 1999-12-31 23:59:59
        {489069296, 2000, 1, 1, 12, 34, 56},  // 1985-07-01, a board without a battery-backed clock
        {0, 2000, 1, 1, 0, 0, 0},
        {-3600, 2000, 1, 1, 23, 0, 0},  // 1969-12-31 23:00:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        RTC_t t{};
        counter_to_struct(calendarSeconds(c.local), &t);
        expectDate(t, c.year, c.month, c.day, c.hour, c.minute, c.second);
    }
    // The seconds move, so that logs opened a second apart get names of their own.
    EXPECT_EQ(calendarSeconds(489069297), calendarSeconds(489069296) + 1);
}

TEST(Clock, SetTimeNormalisesInPlace)
{
    // 2001 has no 29 February, so the date moves on to 1 March. The caller's record is corrected
    // too, including the weekday that makeTime left at 0.
    RTC_t t = makeTime(2001, 2, 29, 10, 20, 30);
    EXPECT_EQ(rtc_settime(&t), 1);
    expectDate(t, 2001, 3, 1, 10, 20, 30);
    EXPECT_EQ(t.weekday, 4);
}

// ---- C-string helpers ------------------------------------------------------------

TEST(CStrings, CopyStringAlwaysTerminatesAtN)
{
    char buf[8];
    memset(buf, 'x', sizeof buf);
    // Here n counts characters, not the size of the buffer: the terminator may land on dst[n], so
    // the destination needs n + 1 bytes.
    copyString(buf, "abcde", 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');  // nothing past dst[n]

    memset(buf, 'x', sizeof buf);
    copyString(buf, "ab", 5);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(buf[5], 0);
    EXPECT_EQ(buf[6], 'x');

    // With n at 0 the terminator is still written, so even then the buffer needs one byte.
    copyString(buf, "abc", 0);
    EXPECT_EQ(buf[0], 0);
}

TEST(CStrings, StruprFoldsAsciiOnly)
{
    char text[] = "abc-XYZ_09 \xC3\xA4z";  // UTF-8 "ä" stays as it is
    // The text is changed in place and the same pointer returned, so it must be writable; hence an
    // array and not a pointer to a literal.
    EXPECT_EQ(_strupr(text), text);
    EXPECT_STREQ(text, "ABC-XYZ_09 \xC3\xA4Z");
}

TEST(CStrings, AsciiCaseCompareFoldsAsciiLettersOnly)
{
    struct Case {
        const char* a;
        const char* b;
        size_t n;
        int sign;  // of the result
    };
    const Case cases[] = {
        {"Screen", "SCREEN", SIZE_MAX, 0},
        {"png", "PNG", SIZE_MAX, 0},
        {"", "", SIZE_MAX, 0},
        {"abc", "abd", SIZE_MAX, -1},
        {"ABD", "abc", SIZE_MAX, 1},
        {"ab", "abc", SIZE_MAX, -1},  // a prefix sorts first
        {"abc", "ab", SIZE_MAX, 1},
        {"Screen12.png", "SCREEN", 6, 0},
        {"Scree", "SCREEN", 6, -1},  // shorter than n: the terminator differs
        {"abc", "xyz", 0, 0},
        {"_", "Z", SIZE_MAX, -1},                // letters order as lower case: '_' (0x5F) before 'z' (0x7A)
        {"@", "`", SIZE_MAX, -1},                // the neighbours of the letter ranges do not fold
        {"\xC3\x84", "\xC3\xA4", SIZE_MAX, -1},  // UTF-8 "Ä" and "ä" stay different
    };
    for (const Case& c : cases) {
        const int r = asciiCaseCompare(c.a, c.b, c.n);
        // Reduces the result to -1, 0 or 1, because the size of the difference is not part of what
        // is checked.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b << " n " << c.n;
    }
    EXPECT_EQ(asciiCaseCompare("Ab", "aB"), 0);  // the default reaches the terminator
}

TEST(CStrings, StrlcpyTruncatesAndReportsFullLength)
{
    struct Case {
        const char* src;
        size_t size;
        const char* expected;
        size_t result;
    };
    // The result is the full length of the source, so a result not below the size means
    // truncation: "hello" with size 5 stores "hell" and still returns 5.
    const Case cases[] = {
        {"hello", 10, "hello", 5}, {"hello", 6, "hello", 5}, {"hello", 5, "hell", 5},
        {"hello", 1, "", 5},       {"", 4, "", 0},
    };
    for (const Case& c : cases) {
        char buf[16];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(strlcpy(buf, c.src, c.size), c.result) << c.src << "/" << c.size;
        EXPECT_STREQ(buf, c.expected);
        // The byte at index size must keep its filler. The largest size here is 10, so the index
        // stays inside the 16-byte buffer.
        EXPECT_EQ(buf[c.size], 'x') << "wrote past size";
    }
    char untouched[2] = {'x', 'x'};
    // Size 0 leaves no room even for a terminator, so nothing may be written.
    EXPECT_EQ(strlcpy(untouched, "abc", 0), 3u);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(CStrings, StrlcatAppendsWithinSize)
{
    struct Case {
        const char* start;
        const char* src;
        size_t size;
        const char* expected;
        size_t result;
    };
    // The size covers the whole buffer, including the existing text and the terminator. With "ab"
    // and size 5 there is room for 5 - 2 - 1 = 2 more characters, while the result is the length
    // wanted, 2 + 4 = 6.
    const Case cases[] = {
        {"ab", "cd", 10, "abcd", 4},
        {"ab", "cdef", 5, "abcd", 6},
        {"ab", "cd", 3, "ab", 4},
        {"", "xyz", 3, "xy", 3},
    };
    for (const Case& c : cases) {
        char buf[16];
        memset(buf, 'x', sizeof buf);
        strcpy(buf, c.start);
        EXPECT_EQ(strlcat(buf, c.src, c.size), c.result) << c.start << "+" << c.src;
        EXPECT_STREQ(buf, c.expected);
    }
    // No terminator within size: nothing is written, the result is size + strlen(src).
    char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(strlcat(full, "xy", 4), 6u);
    // Compared as raw bytes because the array has no terminator, and a string comparison would
    // read past its end.
    EXPECT_EQ(memcmp(full, "abcd", 4), 0);
}

}  // namespace test_utils
