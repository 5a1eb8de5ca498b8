// The sensor range table and the conversion of telemetry values into display units.

#include "model/sensors.h"

#include "model/config.h"
#include "runtime/telemetry.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"

#include <cmath>
#include <cstring>

// clang-format off
const uint16_t pIDtabmin[SENSOR_RANGE_ENTRIES] = {
    0xA544, 0xA801, 0xA821, 0xA831, 0xA835, 0xA851, 0xA855, 0xA861, 0xA865, 0xA871, 0xA881, 0xA885, 0xA8A1,
    0xA8B1, 0xA8C1, 0xA8D1, 0xA911, 0xA301, 0xA300, 0xA931, 0xA424, 0xAA81
};
// Paired by index with pIDtabmin. The spans are not sorted by id (0xA301 comes before 0xA300), so
// a lookup has to walk the entries; an entry for a single id, such as 0xA424, repeats it in both
// tables.
const uint16_t pIDtabmax[SENSOR_RANGE_ENTRIES] = {
    0xA6A9, 0xA804, 0xA824, 0xA834, 0xA838, 0xA854, 0xA858, 0xA864, 0xA868, 0xA874, 0xA884, 0xA888, 0xA8A4,
    0xA8B4, 0xA8C4, 0xA8D4, 0xA928, 0xA301, 0xA300, 0xA954, 0xA424, 0xAA83
};
// The start counts single values, not triples: {51, 5} covers values 51 to 65, and the next block
// starts at 66. Inserting a triple shifts every later start, and changing a block changes each
// entry that shares it.
const uint16_t pIDtabindex[SENSOR_RANGE_ENTRIES][2] = {
    {0, 3}, {9, 14}, {51, 5}, {66, 2}, {66, 2}, {72, 4}, {72, 4}, {72, 4}, {72, 4}, {72, 4}, {84, 2},
    {84, 2}, {90, 2}, {96, 9}, {123, 3}, {132, 4}, {144, 9}, {171, 17}, {222, 18}, {276, 7}, {297, 15},
    {342, 11}
};
// Limits carry the decimals of their triple: -550, 3000, 1 stands for -55.0 to 300.0.
const int32_t pIDtabrang[SENSOR_RANGE_VALUES] = {
    // entry 0
    32, 84, 1, 0, 9, 0, 0, 9, 0,
    // entry 1
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 15, 0, -200, 8000, 0, 0, 2000, 0, 0, 150, 0, -200, 8000, 0,
    0, 360, 0, 0, 360, 0, 0, 2500, 3, 0, 5000, 0, 0, 0, 0,
    // entry 2
    -999, 999, 1, 0, 80000, 1, -1000, 20000, 1, 94000, 109000, 2, -400, 1500, 1,
    // entries 3, 4
    0, 65000, 0, 0, 65000, 0,
    // entries 5, 6, 7, 8, 9
    0, 600, 1, 0, 2000, 1, 0, 8000, 0, 0, 0, 0,
    // entries 10, 11
    -550, 3000, 1, -550, 3000, 1,
    // entry 12
    0, 1000, 1, -200, 1250, 1,
    // entry 13
    0, 4400, 3, 0, 4400, 3, 0, 4400, 3, 0, 4400, 3, 0, 4400, 3, 0, 4400, 3, 0, 4400, 3, 1, 6, 0,
    0, 26400, 3,
    // entry 14
    0, 99, 1, 0, 200, 1, 0, 200, 1,
    // entry 15
    0, 99, 1, 0, 99, 1, 40, 60, 1, -20, 125, 0,
    // entry 16
    0, 750, 1, 0, 512, 0, 0, 99, 1, 0, 250, 1, 0, 40000, 0, 0, 299999, 0, -25, 175, 0, 0, 0, 0,
    -100, 100, 0,
    // entry 17
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10000, 1, -5000, 40000, 1, -5000, 40000, 1, -1000, 1000, 1,
    0, 3599, 1, 0, 3599, 1, 0, 3599, 1, 0, 5000, 0, 0, 10000, 2, 0, 12, 0, 350, 1000, 2, 30000, 110000, 2,
    0, 99, 0,
    // entry 18
    0, 8000, 2, -10000, 50000, 2, -30000, 30000, 0, 0, 1000, 2, -5000, 40000, 1, -1000, 1000, 1,
    0, 300000, 0, -10000, 10000, 0, -8000, 40000, 0, 30000, 110000, 2, 500, 2500, 0, 500, 2500, 0,
    0, 5000, 3, 0, 6, 0, -1000, 30000, 1, -1000, 30000, 1, -1000, 30000, 1, -200, 600, 1,
    // entry 19
    0, 750, 1, 0, 512, 0, 0, 40000, 0, 0, 299999, 0, -25, 175, 0, 0, 0, 0, -100, 100, 0,
    // entry 20
    -1000, 20000, 1, -9999, 9999, 2, -9999, 9999, 2, 0, 750, 1, -500, 4000, 1, 0, 800, 2, -550, 3000, 1,
    0, 400, 0, 0, 0, 0, 0, 0, 0, -200, 8000, 0, 0, 360, 0, 0, 400, 0, 0, 2000, 0, 0, 360, 0,
    // entry 21
    -9999, 9999, 2, 0, 80000, 1, -1000, 20000, 1, 94000, 109000, 2, -400, 1500, 1, 1000, 2000, 3,
    -1000, 20000, 1, -9999, 9999, 2, 0, 1, 0, 0, 1, 0, 0, 10, 0,
};
// clang-format on

namespace {

// The triple of parameter k + 1 of the entry, or null past its parameters.
const int32_t* rangeTriple(int entry, int k)
{
    // The entry is checked first because the parameter count is read from its row.
    if (entry < 0 || entry >= SENSOR_RANGE_ENTRIES || k < 0 || k >= pIDtabindex[entry][1])
        return nullptr;
    // Entry 2 with k = 3 gives 51 + 9 = 60, the triple 94000, 109000, 2.
    return &pIDtabrang[pIDtabindex[entry][0] + 3 * k];
}

// A reading in another unit: rounded to nearest, halves away from zero, held in 32 bits.
int32_t scaled(int32_t reading, float factor)
{
    // The sensor's own unit: as a float, a reading past 2^24 would lose its last digits.
    if (factor == 1.0f)
        return reading;
    const float x = static_cast<float>(reading) * factor;
    // Keeps llroundf within 64 bits. The negated test also catches NaN, which ends as INT32_MAX.
    if (!(std::fabs(x) < 9.0e18f))
        return x < 0 ? INT32_MIN : INT32_MAX;
    return saturate32(static_cast<int64_t>(llroundf(x)));
}

}  // namespace

int ID_indextab(uint32_t id)
{
    // The upper half of the id is ignored: 0x0001A802 finds entry 1 just as 0xA802 does.
    const uint16_t type = static_cast<uint16_t>(id & 0xFFFF);
    for (int i = 0; i < SENSOR_RANGE_ENTRIES; i++) {
        if (type >= pIDtabmin[i] && type <= pIDtabmax[i])
            return i;
    }
    // The range getters accept this -1 and answer with their defaults.
    return -1;
}

int32_t ID_minrange(int entry, int k)
{
    const int32_t* t = rangeTriple(entry, k);
    // No stored minimum is -1, so it tells a missing parameter from a stored 0, 0, 0 triple.
    return t ? t[0] : -1;
}

int32_t ID_maxrange(int entry, int k)
{
    const int32_t* t = rangeTriple(entry, k);
    return t ? t[1] : 0;
}

int32_t ID_pointrange(int entry, int k)
{
    const int32_t* t = rangeTriple(entry, k);
    // 0 is also a valid number of decimals, so it does not show that the parameter is missing.
    return t ? t[2] : 0;
}

void ConvertUnitLabels(Telemetry* t)
{
    if (!t)
        return;
    const bool distance = !strncmp(t->unit, "m", sizeof t->unit) || !strncmp(t->unit, "m/s", sizeof t->unit);
    // Only the index is set here; ConvertTelemValues later uses it to pick the factor and label,
    // so entry 2 of both distance families has to stay feet.
    t->unitIndex = distance && config.distanceFeet ? 2 : 0;
}

// Works in place and replaces the unit together with all four values, so they stay comparable. The
// decimals are kept, as the factor applies to the scaled integers.
void ConvertTelemValues(Telemetry* t)
{
    if (!t)
        return;
    TelemetryFamily family;
    if (getTelemetryFamily(t->unit, &family)) {
        // Must come before the index is used on the family's tables; the corrected index stays in
        // the record.
        if (t->unitIndex >= family.count)
            t->unitIndex = 0;
        const float factor = family.coeffs[t->unitIndex];
        std::memset(t->unit, 0, sizeof t->unit);
        std::strncpy(t->unit, family.labels[t->unitIndex], sizeof t->unit - 1);
        t->value = scaled(t->value, factor);
        t->shownValue = scaled(t->shownValue, factor);
        t->minValue = scaled(t->minValue, factor);
        t->maxValue = scaled(t->maxValue, factor);
        return;
    }
    // Any first character is accepted before the C. The bounded length copes with a unit that
    // fills its field.
    if (strnlen(t->unit, sizeof t->unit) == 2 && t->unit[1] == 'C' && config.temperatureFahrenheit) {
        // The decimals are needed because the 32 degree offset has to be scaled too: with one
        // decimal it is 320.
        t->value = celsiusToFahrenheit(t->value, t->decimals);
        t->shownValue = celsiusToFahrenheit(t->shownValue, t->decimals);
        t->minValue = celsiusToFahrenheit(t->minValue, t->decimals);
        t->maxValue = celsiusToFahrenheit(t->maxValue, t->decimals);
        // The new unit is one character long, so a second call does not pass the Celsius test
        // again.
        std::memset(t->unit, 0, sizeof t->unit);
        t->unit[0] = 'F';
    }
}
