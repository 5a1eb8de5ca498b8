/*
 * Computes the tone in getAlarmValue, which picks a settings set, leaves early when the vario is
 * off or runState is not RUN_NORMAL, and then follows the mode. The letter and sensor paths each
 * find a target and pass it to smooth, but a vertical speed is taken as it is. The member
 * toneValue carries state between calls: it is the previous smoothed result or, in Lua mode, the
 * input itself.
 */
#include "audio/vario.h"

#include <cstring>

#include "model/config.h"
#include "model/control.h"
#include "model/model.h"
#include "runtime/telemetry.h"

namespace {

constexpr int32_t RUN_NORMAL = 4;
constexpr uint8_t LETTER_MAX_AGE = 199;
constexpr uint8_t NO_DATA = 0xFF;
// Far past any range of 32-bit settings, and small enough that x 100 stays in 64 bits.
constexpr int64_t ALIGNED_LIMIT = 1000000000000000LL;

int64_t limited(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// A sensor in m/s with at least two decimals is a vertical speed: its target
// is used unsmoothed.
bool isVerticalSpeed(const Telemetry& t)
{
    static const char MPS[4] = {'m', '/', 's', 0};
    return t.decimals >= 2 && std::memcmp(t.unit, MPS, sizeof MPS) == 0;
}

// r with `from` decimals written with `to` decimals (truncated).
int64_t alignDecimals(int64_t r, int from, int to)
{
    for (; from > to; from--)
        r /= 10;
    // Clamping after each step keeps the next multiplication within 64 bits; 12 taken from 0 to 2
    // decimals becomes 1200.
    for (; to > from; to--)
        r = limited(r * 10, -ALIGNED_LIMIT, ALIGNED_LIMIT);
    return r;
}

}  // namespace

void Vario::reset()
{
    mode = VARIO_OFF;
    for (VarioSettings& s : settings)
        s = VarioSettings();
    toneValue = 0;
    luaFlag = 0;
    settingsSwitch.reset();
    settingsSwitch.setProportionalWhenAllowed();
}

int Vario::getCurrentSettingsIndex()
{
    if (settingsSwitch.id <= 0 && settingsSwitch.sourceKind == SOURCE_CONTROL)
        return 0;
    const int16_t v = settingsSwitch.getValue();
    if (!(settingsSwitch.flags & SWITCH_PROPORTIONAL))
        return v > 0 ? 1 : 0;
    // Both thresholds belong to the middle set: with -50 and 50, the value 50 gives 1, 51 gives 2
    // and -51 gives 0.
    if (const ControlItem* control = settingsSwitch.getAssignedControl())
        return v > control->onThreshold ? 2 : v >= control->offThreshold ? 1 : 0;
    return v > 0 ? 2 : v == 0 ? 1 : 0;
}

int32_t Vario::letterTarget(uint8_t letter)
{
    switch (letter) {
    case 0x40:
        return -100;
    case 'O':
        return -75;
    case 'M':
        return -50;
    case 'T':
        return -25;
    case 'E':
        return 25;
    case 'I':
        return 50;
    case 'S':
        return 75;
    case 'H':
        return 100;
    default:
        return 0;
    }
}

int32_t Vario::sensorTarget(const VarioSettings& s, int64_t x)
{
    const int64_t c = s.centre;
    if (x > c) {
        if (s.maximum == s.centre)
            return 0;
        // With centre 0, maximum 10 and dead zone 2, x = 7 gives e = 5 and the target 50. The dead
        // zone does not shorten the range, so 100 is reached at x = 12.
        const int64_t e = x - c - s.deadZonePos;
        if (e < 0)
            return 0;
        const int64_t t = limited(e * 100 / (int64_t(s.maximum) - c), INT64_MIN, 100);
        if (e == 0)
            return int32_t(t);
        return t > 0 ? int32_t(t) : 1;  // just past the dead zone never rounds down to silence
    }
    if (x < c) {
        if (s.minimum == s.centre)
            return 0;
        const int64_t e = x - c - s.deadZoneNeg;
        if (e > 0)
            return 0;
        const int64_t range = int64_t(s.minimum) - c;
        const int64_t t = limited(e * 100 / (range < 0 ? -range : range), -100, INT64_MAX);
        if (e == 0)
            return int32_t(t);
        return t < 0 ? int32_t(t) : -1;
    }
    return 0;
}

void Vario::smooth(int32_t target, int32_t weight)
{
    // Truncation stops the approach short: from 0 with weight 3, a target of 100 gives 25, 43, 57
    // and settles at 97, while a target of 0 is reached exactly.
    toneValue = int16_t((target + weight * int32_t(toneValue)) / (weight + 1));
}

int16_t Vario::letterValue(bool peek, short elapsedMs)
{
    if (peek)
        return toneValue;
    // Each cycle adds half its milliseconds, so 10 ms cycles take the count from 0 to 200 in 40
    // calls; the next call clears the letter and the tone fades towards 0.
    if (varioAlarmTimeout > LETTER_MAX_AGE) {
        varioAlarm = 0;
    } else {
        // Saturates: a counter that wrapped would make an old letter young again.
        const int age = varioAlarmTimeout + elapsedMs / 2;
        varioAlarmTimeout = uint8_t(age > 255 ? 255 : age < 0 ? 0 : age);
    }
    smooth(letterTarget(varioAlarm), 7);
    return toneValue;
}

int16_t Vario::sensorValue(const VarioSettings& s, bool* flag, bool peek, bool* noValue)
{
    int32_t target = 0;
    Telemetry* t = nullptr;
    if (s.sensorId != 0 || s.sensorParam != 0)
        t = config.model.getTelemetryByIdPtr(s.sensorId, s.sensorParam, nullptr);
    // Without a reading the target stays 0 and noValue stays true, so the tone glides back to 0
    // instead of stopping at once.
    if (t && t->age != NO_DATA) {
        *noValue = false;
        const bool vertical = isVerticalSpeed(*t);
        if (flag)
            *flag = vertical && t->value > 0;
        const int64_t x = alignDecimals(t->value, t->decimals, s.decimals);
        target = sensorTarget(s, x);
        if (vertical) {
            toneValue = int16_t(target);
            return toneValue;
        }
    }
    if (!peek)
        smooth(target, 3);
    return toneValue;
}

// The early returns rely on noValue being set to true first. Some paths leave flag and noDeadZone
// unwritten, so a caller that reads them must preset them.
int16_t Vario::getAlarmValue(bool* flag, bool peek, bool* noValue, short elapsedMs, bool* noDeadZone)
{
    const int index = getCurrentSettingsIndex();
    *noValue = true;
    if (mode == VARIO_OFF || config.model.runState != RUN_NORMAL)
        return 0;
    const VarioSettings& s = settings[index];
    if (!peek && !s.enabled)
        return 0;
    if (noDeadZone)
        *noDeadZone = (mode == VARIO_SENSOR && s.deadZonePos == 0 && s.deadZoneNeg == 0) || mode == VARIO_LUA;
    switch (mode) {
    case VARIO_LUA:
        // VARIO_SILENT lies outside this range, so silence returns 0 with noValue still true.
        if (toneValue < -100 || toneValue > 100)
            return 0;
        *noValue = false;
        if (flag)
            *flag = luaFlag != 0;
        return toneValue;
    case VARIO_LETTERS:
        *noValue = false;
        return letterValue(peek, elapsedMs);
    case VARIO_SENSOR:
        return sensorValue(s, flag, peek, noValue);
    default:
        return 0;
    }
}
