/*
 * Turns angles, ranges, checksums, dates and C strings into results by constant tables and plain
 * arithmetic, keeping no changeable state between calls. The trigonometric functions bring the
 * angle into 0..359 and then read sinelut, where cosine is the same table read 90 entries further
 * on. Clock times pass through a pair of opposite conversions between a count of seconds and
 * RTC_t: reading the clock uses one of them, setting it runs both so that odd field values are
 * carried over. Both directions take month lengths from DaysInMonth and correct its 29-day
 * February themselves.
 */
#include "runtime/utils.h"

#include "platform/firmware_clock.h"
#include "platform/hostlog.h"

// ---- integer trigonometry --------------------------------------------------

const int16_t sinelut[360] = {
    0,     70,    140,   209,   279,   349,   418,   487,   557,   626,   695,   763,   832,   900,   968,
    1035,  1103,  1169,  1236,  1302,  1368,  1433,  1498,  1563,  1627,  1690,  1753,  1816,  1878,  1939,
    2000,  2060,  2120,  2179,  2237,  2294,  2351,  2407,  2463,  2517,  2571,  2624,  2677,  2728,  2779,
    2828,  2877,  2925,  2973,  3019,  3064,  3109,  3152,  3195,  3236,  3277,  3316,  3355,  3392,  3429,
    3464,  3498,  3532,  3564,  3595,  3625,  3654,  3682,  3709,  3734,  3759,  3782,  3804,  3825,  3845,
    3864,  3881,  3897,  3913,  3927,  3939,  3951,  3961,  3970,  3978,  3985,  3990,  3995,  3998,  3999,
    4000,  3999,  3998,  3995,  3990,  3985,  3978,  3970,  3961,  3951,  3939,  3927,  3913,  3897,  3881,
    3864,  3845,  3825,  3804,  3782,  3759,  3734,  3709,  3682,  3654,  3625,  3595,  3564,  3532,  3498,
    3464,  3429,  3392,  3355,  3316,  3277,  3236,  3195,  3152,  3109,  3064,  3019,  2973,  2925,  2877,
    2828,  2779,  2728,  2677,  2624,  2571,  2517,  2463,  2407,  2351,  2294,  2237,  2179,  2120,  2060,
    2000,  1939,  1878,  1816,  1753,  1690,  1627,  1563,  1498,  1433,  1368,  1302,  1236,  1169,  1103,
    1035,  968,   900,   832,   763,   695,   626,   557,   487,   418,   349,   279,   209,   140,   70,
    0,     -70,   -140,  -209,  -279,  -349,  -418,  -487,  -557,  -626,  -695,  -763,  -832,  -900,  -968,
    -1035, -1103, -1169, -1236, -1302, -1368, -1433, -1498, -1563, -1627, -1690, -1753, -1816, -1878, -1939,
    -2000, -2060, -2120, -2179, -2237, -2294, -2351, -2407, -2463, -2517, -2571, -2624, -2677, -2728, -2779,
    -2828, -2877, -2925, -2973, -3019, -3064, -3109, -3152, -3195, -3236, -3277, -3316, -3355, -3392, -3429,
    -3464, -3498, -3532, -3564, -3595, -3625, -3654, -3682, -3709, -3734, -3759, -3782, -3804, -3825, -3845,
    -3864, -3881, -3897, -3913, -3927, -3939, -3951, -3961, -3970, -3978, -3985, -3990, -3995, -3998, -3999,
    -4000, -3999, -3998, -3995, -3990, -3985, -3978, -3970, -3961, -3951, -3939, -3927, -3913, -3897, -3881,
    -3864, -3845, -3825, -3804, -3782, -3759, -3734, -3709, -3682, -3654, -3625, -3595, -3564, -3532, -3498,
    -3464, -3429, -3392, -3355, -3316, -3277, -3236, -3195, -3152, -3109, -3064, -3019, -2973, -2925, -2877,
    -2828, -2779, -2728, -2677, -2624, -2571, -2517, -2463, -2407, -2351, -2294, -2237, -2179, -2120, -2060,
    -2000, -1939, -1878, -1816, -1753, -1690, -1627, -1563, -1498, -1433, -1368, -1302, -1236, -1169, -1103,
    -1035, -968,  -900,  -832,  -763,  -695,  -626,  -557,  -487,  -418,  -349,  -279,  -209,  -140,  -70,
};

namespace {

// deg mod 360 in 0..359, also for negative angles.
int wrapDegrees(int64_t deg)
{
    // The remainder takes the sign of the dividend, so -90 stays -90 here and becomes 270 only by
    // adding 360. Without that step it would index before the table.
    int64_t d = deg % 360;
    return static_cast<int>(d < 0 ? d + 360 : d);
}

}  // namespace

int isin(int deg)
{
    return sinelut[wrapDegrees(deg)];
}

int icos(int deg)
{
    // deg + 90 could overflow near INT_MAX; wrap first.
    return sinelut[(wrapDegrees(deg) + 90) % 360];
}

// Interpolates between two neighbouring table entries. For isind(305, 1), 30.5 degrees, scale is
// 10, whole 30 and frac 5, the entries are 2000 and 2060, and the result is 10 * 2000 + 5 * 60 =
// 20300.
int isind(int angle, int decimals)
{
    // Past 10 decimals no int angle reaches a whole degree, so a larger
    // scale changes nothing but would overflow.
    int64_t scale = 1;
    for (int i = 0; i < decimals && i < 10; ++i)
        scale *= 10;
    int64_t whole = angle / scale;
    int64_t frac = angle % scale;
    int w = wrapDegrees(whole);
    int64_t a = sinelut[w];
    // The second index wraps as well, so that the step after 359 degrees reads entry 0.
    int64_t b = sinelut[(w + 1) % 360];
    // The scaled sine soon outgrows an int: with 6 decimals, 90 degrees would be 4000000000, so
    // the result stops at the int limit.
    return saturate32(scale * a + frac * (b - a));
}

// The products carry the table's factor of 4000, which the division takes out again, dropping the
// fraction toward zero. (100, 0) turned by 90 gives (0, 100), and (10, 0) turned by 45 gives (7,
// 7), so repeated turns of a stored point lose length.
void rotate(int* x, int* y, int deg)
{
    if (!x || !y)
        return;
    int d = wrapDegrees(deg);
    int64_t c = sinelut[(d + 90) % 360];
    int64_t s = sinelut[d];
    // Both old coordinates are kept because *x is overwritten before *y is worked out from it.
    int64_t px = *x, py = *y;
    *x = static_cast<int>((px * c - py * s) / 4000);
    *y = static_cast<int>((px * s + py * c) / 4000);
}

// ---- interpolation and clamping --------------------------------------------

float mapf(float x, float inMin, float inMax, float outMin, float outMax)
{
    // The result is not clamped: 15 mapped from 0..10 to 0..100 gives 150. inMin and inMax must
    // differ, while either range may run downwards.
    return (x - inMin) * (outMax - outMin) / (inMax - inMin) + outMin;
}

void checkLimits(int* v, int min, int max)
{
    if (!v || min > max)
        return;
    *v = constrain_int32(*v, min, max);
}

int32_t constrain_int32(int32_t v, int32_t lo, int32_t hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

int16_t constrain_int16(int16_t v, int16_t lo, int16_t hi)
{
    // The narrowing loses nothing, since the result is one of the three 16-bit arguments.
    return int16_t(constrain_int32(v, lo, hi));
}

float constrain_float(float x, float lo, float hi)
{
    // Only a NaN differs from itself. Both comparisons below would be false for it, and it would
    // pass through unclamped.
    if (x != x)
        return (lo + hi) / 2.0f;
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

// Values outside the band are moved toward zero by its width, so the output starts from 0 at the
// edge instead of jumping. With band 10, 9 and 10 give 0, 11 gives 1 and -25 gives -15.
int applyDeadband(int v, int band)
{
    // 64 bits so that |INT_MIN| and a far band cannot overflow.
    int64_t v64 = v;
    int64_t magnitude = v64 < 0 ? -v64 : v64;
    if (magnitude < band)
        return 0;
    if (v64 > 0)
        return saturate32(v64 - band);
    if (v64 < 0)
        return saturate32(v64 + band);
    // Reached only for v = 0 with a band of 0 or less.
    return 0;
}

// ---- CRC-16 -----------------------------------------------------------------

const uint16_t crctable[256] = {
    0x0000, 0x1189, 0x2312, 0x329B, 0x4624, 0x57AD, 0x6536, 0x74BF, 0x8C48, 0x9DC1, 0xAF5A, 0xBED3, 0xCA6C,
    0xDBE5, 0xE97E, 0xF8F7, 0x1081, 0x0108, 0x3393, 0x221A, 0x56A5, 0x472C, 0x75B7, 0x643E, 0x9CC9, 0x8D40,
    0xBFDB, 0xAE52, 0xDAED, 0xCB64, 0xF9FF, 0xE876, 0x2102, 0x308B, 0x0210, 0x1399, 0x6726, 0x76AF, 0x4434,
    0x55BD, 0xAD4A, 0xBCC3, 0x8E58, 0x9FD1, 0xEB6E, 0xFAE7, 0xC87C, 0xD9F5, 0x3183, 0x200A, 0x1291, 0x0318,
    0x77A7, 0x662E, 0x54B5, 0x453C, 0xBDCB, 0xAC42, 0x9ED9, 0x8F50, 0xFBEF, 0xEA66, 0xD8FD, 0xC974, 0x4204,
    0x538D, 0x6116, 0x709F, 0x0420, 0x15A9, 0x2732, 0x36BB, 0xCE4C, 0xDFC5, 0xED5E, 0xFCD7, 0x8868, 0x99E1,
    0xAB7A, 0xBAF3, 0x5285, 0x430C, 0x7197, 0x601E, 0x14A1, 0x0528, 0x37B3, 0x263A, 0xDECD, 0xCF44, 0xFDDF,
    0xEC56, 0x98E9, 0x8960, 0xBBFB, 0xAA72, 0x6306, 0x728F, 0x4014, 0x519D, 0x2522, 0x34AB, 0x0630, 0x17B9,
    0xEF4E, 0xFEC7, 0xCC5C, 0xDDD5, 0xA96A, 0xB8E3, 0x8A78, 0x9BF1, 0x7387, 0x620E, 0x5095, 0x411C, 0x35A3,
    0x242A, 0x16B1, 0x0738, 0xFFCF, 0xEE46, 0xDCDD, 0xCD54, 0xB9EB, 0xA862, 0x9AF9, 0x8B70, 0x8408, 0x9581,
    0xA71A, 0xB693, 0xC22C, 0xD3A5, 0xE13E, 0xF0B7, 0x0840, 0x19C9, 0x2B52, 0x3ADB, 0x4E64, 0x5FED, 0x6D76,
    0x7CFF, 0x9489, 0x8500, 0xB79B, 0xA612, 0xD2AD, 0xC324, 0xF1BF, 0xE036, 0x18C1, 0x0948, 0x3BD3, 0x2A5A,
    0x5EE5, 0x4F6C, 0x7DF7, 0x6C7E, 0xA50A, 0xB483, 0x8618, 0x9791, 0xE32E, 0xF2A7, 0xC03C, 0xD1B5, 0x2942,
    0x38CB, 0x0A50, 0x1BD9, 0x6F66, 0x7EEF, 0x4C74, 0x5DFD, 0xB58B, 0xA402, 0x9699, 0x8710, 0xF3AF, 0xE226,
    0xD0BD, 0xC134, 0x39C3, 0x284A, 0x1AD1, 0x0B58, 0x7FE7, 0x6E6E, 0x5CF5, 0x4D7C, 0xC60C, 0xD785, 0xE51E,
    0xF497, 0x8028, 0x91A1, 0xA33A, 0xB2B3, 0x4A44, 0x5BCD, 0x6956, 0x78DF, 0x0C60, 0x1DE9, 0x2F72, 0x3EFB,
    0xD68D, 0xC704, 0xF59F, 0xE416, 0x90A9, 0x8120, 0xB3BB, 0xA232, 0x5AC5, 0x4B4C, 0x79D7, 0x685E, 0x1CE1,
    0x0D68, 0x3FF3, 0x2E7A, 0xE70E, 0xF687, 0xC41C, 0xD595, 0xA12A, 0xB0A3, 0x8238, 0x93B1, 0x6B46, 0x7ACF,
    0x4854, 0x59DD, 0x2D62, 0x3CEB, 0x0E70, 0x1FF9, 0xF78F, 0xE606, 0xD49D, 0xC514, 0xB1AB, 0xA022, 0x92B9,
    0x8330, 0x7BC7, 0x6A4E, 0x58D5, 0x495C, 0x3DE3, 0x2C6A, 0x1EF1, 0x0F78,
};

uint16_t getCrc16Init(const void* data, size_t n, uint16_t start)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint16_t crc = start;
    // Null data gives the start value back, just as n = 0 does, so a chain of calls carries on
    // unchanged.
    if (!p)
        return crc;
    // Each byte is folded into the low half of the CRC, which picks the table entry for eight bit
    // steps at once. From start 0 the single byte 0x01 picks entry 1 and gives 0x1189.
    for (size_t i = 0; i < n; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ crctable[(crc ^ p[i]) & 0xFF]);
    return crc;
}

// ---- real-time clock --------------------------------------------------------

constexpr uint8_t DaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

constexpr uint32_t secondsPerDay = 86400;
// Every 400 Gregorian years have the same number of days.
constexpr uint32_t daysPer400Years = 146097;

constexpr bool isLeapYear(uint32_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Seconds since 2000-01-01 of a date; negative before 2000.
constexpr int64_t secondsSince2000(int64_t year, int month, int64_t day, int64_t hour, int64_t minute,
                                   int64_t second)
{
    // Days from 2000-01-01 to 1 January of the year. The constant is 365 * 2000 plus the 485 leap
    // days of the years 0 to 1999 (500 - 19 + 4), so 2000 gives 0 and 2001 gives 366.
    int64_t days = 365 * year - 730485;
    if (year != 0)
        days += (year + 3) / 4 + (year - 1) / 400 - (year - 1) / 100;
    // A month above 12 adds the whole table, so month 13 day 1 lands on 1 January of the next
    // year. Month 0 counts like month 1.
    for (int m = 1; m < month && m <= 12; ++m)
        days += DaysInMonth[m - 1];
    if (!isLeapYear(static_cast<uint32_t>(year)) && month > 2)
        days -= 1;
    // Days of the month start at 1, so one day is taken off at the end: 2000-01-01 00:00:00 gives
    // exactly 0.
    return (days + day) * secondsPerDay + hour * 3600 + minute * 60 + second - secondsPerDay;
}

// The last moment the 16-bit year field can hold; later counts stop there.
constexpr uint64_t lastCounter = static_cast<uint64_t>(secondsSince2000(65535, 12, 31, 23, 59, 59));

}  // namespace

void counter_to_struct(uint64_t seconds, RTC_t* rtc)
{
    if (!rtc)
        return;
    if (seconds > lastCounter)
        seconds = lastCounter;
    rtc->second = static_cast<uint8_t>(seconds % 60);
    rtc->minute = static_cast<uint8_t>(seconds / 60 % 60);
    rtc->hour = static_cast<uint8_t>(seconds / 3600 % 24);
    uint32_t days = static_cast<uint32_t>(seconds / secondsPerDay);
    rtc->weekday = static_cast<uint8_t>((days + 6) % 7);  // 2000-01-01 was a Saturday

    // Whole years from 2000 on. Within 2000..2299 the Gregorian rule is the
    // same as "every fourth year but 2100 and 2200"; past that it stays right.
    uint32_t year = 2000;
    year += days / daysPer400Years * 400;
    days %= daysPer400Years;
    // Fewer than 146097 days are left, so the loop ends within 400 years. Day 366 takes off the
    // leap year 2000 and leaves day 0 of 2001.
    for (;;) {
        uint32_t length = isLeapYear(year) ? 366 : 365;
        if (days < length)
            break;
        days -= length;
        ++year;
    }
    rtc->year = static_cast<uint16_t>(year);

    // Step over a missing 29th of February so the table's months fit.
    if (!isLeapYear(year) && days > 58)
        ++days;
    int month = 0;
    // December takes whatever is left. For 1 March 2001, day 59 was raised to 60 above, and 60 -
    // 31 - 29 leaves 0, which gives month 3, day 1.
    while (month < 11 && days >= DaysInMonth[month]) {
        days -= DaysInMonth[month];
        ++month;
    }
    rtc->month = static_cast<uint8_t>(month + 1);
    rtc->day = static_cast<uint8_t>(days + 1);
}

uint64_t struct_to_counter(const RTC_t* rtc)
{
    if (!rtc)
        return 0;
    // Fields are not checked against their ranges but simply added up, so hour 24 means midnight
    // of the next day. The weekday is ignored.
    return static_cast<uint64_t>(
        secondsSince2000(rtc->year, rtc->month, rtc->day, rtc->hour, rtc->minute, rtc->second));
}

int rtc_gettime(RTC_t* rtc)
{
    if (!rtc)
        return 1;
    counter_to_struct(txGetLocalTime(), rtc);
    // The conversion leaves the reserved fields alone, so they are cleared here.
    rtc->reserved = 0;
    rtc->reservedWord = 0;
    return 1;
}

int rtc_settime(RTC_t* rtc)
{
    if (!rtc)
        return 1;
    // The round trip carries excess values over and works out the weekday anew: 30 February 2023
    // becomes 2 March. A date before 2000 wraps to a huge count, which is cut to the last second
    // of 65535.
    counter_to_struct(struct_to_counter(rtc), rtc);
    txDebug("Date: %d. %d. %d, day: %d", rtc->day, rtc->month, rtc->year, rtc->weekday);
    return 1;
}

// ---- C-string helpers -------------------------------------------------------

void copyString(char* dst, const char* src, size_t n)
{
    if (!dst)
        return;
    if (!src)
        src = "";
    // strncpy fills the rest of the n bytes with zeros after a short text but writes no terminator
    // when the text has n bytes or more, hence the store at dst[n].
    strncpy(dst, src, n);
    dst[n] = 0;
}

char* _strupr(char* s)
{
    if (!s)
        return s;
    for (char* p = s; *p; ++p) {
        // Bytes outside a..z stay as they are, so multi-byte UTF-8 characters survive.
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    return s;
}

int asciiCaseCompare(const char* a, const char* b, size_t n)
{
    for (; n > 0; a++, b++, n--) {
        // Taken as unsigned so that bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        int ca = static_cast<unsigned char>(*a);
        int cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        // Equal bytes that are both zero end the comparison with 0. If one text ends first, its
        // zero makes it the smaller: "ab" against "ABC" gives 0 - 'c', below 0, but 0 when n is 2.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

size_t orva_strlcpy(char* dst, const char* src, size_t size)
{
    // src must be terminated, as its whole length is measured even when little of it fits. A
    // result of size or more means the text was cut: "hello" with size 4 stores "hel" and gives 5.
    size_t length = strlen(src);
    if (size > 0) {
        size_t n = length < size - 1 ? length : size - 1;
        memcpy(dst, src, n);
        dst[n] = 0;
    }
    return length;
}

size_t orva_strlcat(char* dst, const char* src, size_t size)
{
    size_t used = strnlen(dst, size);
    if (used == size)  // no terminator within size: nothing fits
        return size + strlen(src);
    // The copy gets only the room left behind the present text. Appending "cdef" to "ab" with size
    // 5 leaves 3 bytes, so dst becomes "abcd" and the result is 2 + 4 = 6.
    return used + orva_strlcpy(dst + used, src, size - used);
}
