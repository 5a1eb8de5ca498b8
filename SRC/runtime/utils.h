#pragma once
// Small pure helpers used all over the firmware: integer trigonometry,
// interpolation and clamping, CRC-16, the real-time clock and bounded
// C-string copies.

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- integer trigonometry --------------------------------------------------

// round(sin(i degrees) * 4000) for i = 0..359.
extern const int16_t sinelut[360];

// Sine of whole degrees scaled by 4000; any angle, negative ones included.
int isin(int deg);
int icos(int deg);
// Sine of an angle given with `decimals` decimal places, scaled by
// 4000 * 10^decimals, linear between whole degrees.
int isind(int angle, int decimals);
// Rotates the point (x, y) in place by whole degrees.
void rotate(int* x, int* y, int deg);

// ---- interpolation and clamping --------------------------------------------

// One segment of a Catmull-Rom spline from p1 (t = 0) to p2 (t = 1), p0 and p3 the points beside
// them: 0.5 (a t^3 + b t^2 + c t + d). Its terms can be kept and the segment read at many t.
struct CatmullSegment {
    float a, b, c, d;

    static CatmullSegment of(float p0, float p1, float p2, float p3)
    {
        return {3.0f * p1 - p0 - 3.0f * p2 + p3, 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3, p2 - p0, 2.0f * p1};
    }
    float at(float t) const
    {
        const float t2 = t * t;
        const float t3 = t2 * t;
        return 0.5f * (a * t3 + b * t2 + c * t + d);
    }
};
inline float getCatmul(float t, float p0, float p1, float p2, float p3)
{
    return CatmullSegment::of(p0, p1, p2, p3).at(t);
}
float mapf(float x, float inMin, float inMax, float outMin, float outMax);
// Clamps *v into [min, max]; does nothing for a null v or min > max.
void checkLimits(int* v, int min, int max);
int32_t constrain_int32(int32_t v, int32_t lo, int32_t hi);
int16_t constrain_int16(int16_t v, int16_t lo, int16_t hi);
// A NaN gives the middle of the range.
float constrain_float(float x, float lo, float hi);
int applyDeadband(int v, int band);

// Saturating narrowing: the value, or the limit of the narrower type it passes.
// Values nearly always fit: a sign-extension compare and a branch the compiler keeps (with a plain
// condition it would compute both limits and select) leave three instructions on that path.
constexpr int16_t saturate16(int64_t v)
{
    if (__builtin_expect_with_probability(static_cast<int16_t>(v) == v, 1, 0.999))
        return static_cast<int16_t>(v);
    return static_cast<int16_t>(v < 0 ? INT16_MIN : INT16_MAX);
}
constexpr int32_t saturate32(int64_t v)
{
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
// Control and function values run from -4000 to 4000.
constexpr int16_t clamp4000(int64_t v)
{
    return static_cast<int16_t>(v < -4000 ? -4000 : v > 4000 ? 4000 : v);
}

// ---- CRC-16 (reflected polynomial 0x8408, no final XOR) ---------------------

extern const uint16_t crctable[256];

// Start 0 gives CRC-16/KERMIT, start 0xFFFF CRC-16/MCRF4XX; chain calls by
// passing the previous result as the next start.
uint16_t getCrc16Init(const void* data, size_t n, uint16_t start);

// ---- real-time clock --------------------------------------------------------

struct RTC_t {
    uint16_t year;    // four digits
    uint8_t month;    // 1..12
    uint8_t day;      // 1..31
    uint8_t weekday;  // 0 = Sunday .. 6 = Saturday
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved;       // cleared by rtc_gettime, otherwise unused
    uint16_t reservedWord;  // cleared by rtc_gettime, otherwise unused
};

// February has 29 days here; the conversions correct it for common years.
extern const uint8_t DaysInMonth[12];

// The clock counts seconds since 2000-01-01 00:00:00. The count is 64 bits
// wide so that dates after 2136 (where 32 bits run out) still convert.
void counter_to_struct(uint64_t seconds, RTC_t* rtc);
// Dates before 2000 wrap around (the count is unsigned).
uint64_t struct_to_counter(const RTC_t* rtc);

// Reads the host's local date and time; gives 1.
int rtc_gettime(RTC_t* rtc);
// The desktop keeps no clock of its own: normalises the time in place and
// logs it; gives 1.
int rtc_settime(RTC_t* rtc);

// ---- C-string helpers -------------------------------------------------------

// Copies at most n bytes and always terminates at dst[n] (dst holds n + 1).
void copyString(char* dst, const char* src, size_t n);
// Upper-cases ASCII letters in place, independent of the C locale.
char* _strupr(char* s);
// strncmp with ASCII letters folded to lower case (strcasecmp would follow the C locale,
// which Qt sets from the user's environment): below 0, 0 or above 0.
int asciiCaseCompare(const char* a, const char* b, size_t n = SIZE_MAX);

// BSD bounded copy and append: at most size - 1 bytes and a terminator;
// the result is the length the whole text would have had.
size_t orva_strlcpy(char* dst, const char* src, size_t size);
size_t orva_strlcat(char* dst, const char* src, size_t size);

// glibc declares its own strlcpy/strlcat from 2.38 on; earlier ones get ours.
#if !(defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 38)))                    \
    && !defined(__APPLE__) && !defined(__FreeBSD__) && !defined(__OpenBSD__) && !defined(__NetBSD__)
inline size_t strlcpy(char* dst, const char* src, size_t size)
{
    return orva_strlcpy(dst, src, size);
}
inline size_t strlcat(char* dst, const char* src, size_t size)
{
    return orva_strlcat(dst, src, size);
}
#endif
