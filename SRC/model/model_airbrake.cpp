// Per-flight-mode features updated once per transform pass and read by the output stage: the
// airbrake (butterfly) of aeroplanes, the throttle limiter of helicopters and the snap roll;
// and the accessors of the fine-tuning forms for the limiter and the airbrake adjustment.

#include <cstdint>
#include <cstring>

#include "model/curvetable.h"
#include "model/model.h"
#include "model/servostage.h"
#include "runtime/utils.h"

namespace {

int64_t clampTo(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

constexpr int BRAKE_FLAP_SLOTS = 4;
constexpr int BRAKE_ELEVATOR_SLOTS = 8;

}  // namespace

// ---- airbrake ------------------------------------------------------------------------------------

void Model::updateAirbrake(FlightMode* fm, short dt)
{
    if (!fm)
        return;
    // The brake starts where the control passes the offset and is full at its end; an
    // offset of 100 % or more disables it.
    int64_t b = 0;
    if (fm->brakeSwitch.isAssigned() && fm->brakeOffset <= 99) {
        const int64_t v = fm->brakeSwitch.getValue();
        const int64_t d = -40 * int64_t(fm->brakeOffset);
        b = (v + d > 0 ? v + d : 0) * 4000 / (d + 4000);
    }
    const int64_t a = fm->brakeAdjustSwitch.isAssigned() ? fm->brakeAdjustSwitch.getValue() : 0;
    airbrakeValue = applyDelay(saturate16(b), airbrakeValue, fm->brakeDelayP, fm->brakeDelayN, dt);
    airbrakeValue2 = applyDelay(saturate16(a), airbrakeValue2, fm->brakeDelayP, fm->brakeDelayN, dt);
}

short Model::getAirbrakeValue(FlightMode& fm, short index)
{
    const int64_t b = airbrakeValue;
    if (index >= 0 && index < WING_BRAKE_SLOTS)
        return wingBrakeShare(b, fm.brakeMix[index], wingBrakeAdjust(*this, fm, index));
    if (index >= BRAKE_ELEVATOR_SLOTS && index < 12) {
        const CurveData& c = fm.brakeElevCurve;
        const float y = GetCurve(static_cast<float>(b) / 4000.0f, c.pointsIn, static_cast<CurveType>(c.type),
                                 c.pointsOut, nullptr, false, fm.brakeSmooth != 0);
        return elevatorBrakeShare(fm, airbrakeValue2, index, y);
    }
    return 0;
}

float Model::takeBrakeCurveValue(const FlightMode& fm)
{
    const CurveData& c = fm.brakeElevCurve;
    const CurveTable* table
        = readyCurve(cyclePlan.brakeElevatorCurve, c.type, c.pointsIn, c.pointsOut, fm.brakeSmooth != 0);
    cyclePlan.brakeCurveValue = table->value(static_cast<float>(airbrakeValue) / 4000.0f, nullptr, false);
    cyclePlan.brakeCurveKnown = true;
    return cyclePlan.brakeCurveValue;
}

bool Model::applyAirbrakeAdjust(int mode)
{
    if (mode < 0 || mode >= flightModeCount || mode >= MAX_FLIGHT_MODES)
        return false;
    FlightMode& source = flightModes[mode];
    if (!source.brakeAdjustSwitch.isAssigned())
        return false;
    const int64_t a = source.brakeAdjustSwitch.getValue();
    const auto slots = [](short n) { return n < 0 ? 0 : n > 4 ? 4 : n; };
    const int nA = slots(getServoCount(FUNC_AILERON));
    const int nF = slots(getServoCount(FUNC_FLAP));
    const int nE = slots(getServoCount(FUNC_ELEVATOR));
    const int64_t dA = a * source.brakeAdjust[ADJUST_AILERON] / 4000;
    const int64_t dD = a * source.brakeAdjust[ADJUST_DIFF] / 4000;
    const int64_t dF = a * source.brakeAdjust[ADJUST_FLAP] / 4000;
    const int64_t dE = a * source.brakeAdjust[ADJUST_ELEVATOR] / 4000;

    // Mode m's settings with the deltas; with a common airbrake every mode receives them.
    int16_t mix[12];
    int8_t diff[4];
    for (int i = 0; i < 12; i++)
        mix[i] = source.brakeMix[i];
    for (int i = 0; i < 4; i++)
        diff[i] = source.brakeDiff[i];
    for (int j = 0; j < nA; j++) {
        mix[j] = static_cast<int16_t>(clampTo(mix[j] + dA, -200, 200));
        diff[j] = static_cast<int8_t>(clampTo(diff[j] + dD, -100, 100));
    }
    for (int j = 0; j < nF; j++)
        mix[BRAKE_FLAP_SLOTS + j] = static_cast<int16_t>(clampTo(mix[BRAKE_FLAP_SLOTS + j] + dF, -200, 200));
    for (int j = 0; j < nE; j++)
        mix[BRAKE_ELEVATOR_SLOTS + j]
            = static_cast<int16_t>(clampTo(mix[BRAKE_ELEVATOR_SLOTS + j] + dE, -200, 200));

    const bool common = (commonFlags & COMMON_G_ABRAKE) != 0;
    for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++) {
        if (!common && m != mode)
            continue;
        FlightMode& fm = flightModes[m];
        for (int i = 0; i < 12; i++)
            fm.brakeMix[i] = mix[i];
        for (int i = 0; i < 4; i++)
            fm.brakeDiff[i] = diff[i];
        for (int8_t& amount : fm.brakeAdjust)
            amount = 0;
    }
    return true;
}

bool Model::isAirbrakeAdjustAvailable()
{
    FlightMode* fm = getActualFlightMode(false);
    if (!fm || !fm->brakeAdjustSwitch.isAssigned() || fm->brakeAdjustSwitch.getValue() == 0)
        return false;
    for (int8_t amount : fm->brakeAdjust) {
        if (amount != 0)
            return true;
    }
    return false;
}

// ---- throttle limiter ------------------------------------------------------------------------------

void Model::updateThrottleLimiter(FlightMode* fm, short dt)
{
    if (!fm)
        return;
    int64_t t = 4000;
    SwitchItem& sw = fm->brakeSwitch;
    if (sw.isAssigned()) {
        t = sw.getValue();
        // A proportional control read over half its range is stretched back to the full one.
        if ((sw.flags & SWITCH_PROPORTIONAL) && !(sw.flags & SWITCH_FULL_RANGE))
            t = 2 * t - 4000;
    }
    throttleLimitValue
        = applyDelay(saturate16(t), throttleLimitValue, fm->thrLim.delayP, fm->thrLim.delayN, dt);
}

void Model::limitThrottle(FlightMode* fm, int16_t* throttle) const
{
    if (!fm || !throttle)
        return;
    const int64_t rangeP = fm->thrLim.rangeP;
    const int64_t rangeN = fm->thrLim.rangeN;
    // The cap follows from the limiter value and the settings alone (read with the bytes after
    // them in the union, which only make it be made again more often).
    static_assert(sizeof fm->thrLim <= sizeof(uint64_t) && sizeof fm->brakeMix >= sizeof(uint64_t),
                  "the settings within one word of the union");
    uint64_t settings;
    std::memcpy(&settings, &fm->thrLim, sizeof settings);
    const CyclePlan& plan = cyclePlan;
    if (planAfresh || !plan.throttleCapKnown || plan.throttleCapValue != throttleLimitValue
        || plan.throttleCapSettings != settings) {
        const float e = FunctionSpec::expo((throttleLimitValue + 4000) / 8000.0f, fm->thrLim.expo * 0.01f);
        const int64_t x = static_cast<int64_t>(e * 8000 - 4000);
        // -4000 maps to -RangeN %, 4000 to +RangeP %.
        plan.throttleCap = (rangeN + rangeP) * (x + 4000) / 200 - rangeN * 40;
        plan.throttleCapKnown = !planAfresh;
        plan.throttleCapValue = throttleLimitValue;
        plan.throttleCapSettings = settings;
    }
    const int64_t cap = plan.throttleCap;
    // Without a limiter control the cap acts only below its top, while the limiter value rises.
    if (!fm->brakeSwitch.isAssigned() && !(cap / 40 < rangeP))
        return;
    if (*throttle > cap)
        *throttle = saturate16(cap);
}

void Model::setThrottleLimit(int mode, SwitchItem& sw, uint8_t rangeP, uint8_t rangeN, uint8_t delayP,
                             uint8_t delayN, int8_t expo)
{
    const auto store = [&](FlightMode& fm) {
        fm.brakeSwitch = sw;
        fm.thrLim.rangeP = rangeP;
        fm.thrLim.rangeN = rangeN;
        fm.thrLim.delayP = delayP;
        fm.thrLim.delayN = delayN;
        fm.thrLim.expo = expo;
    };
    if (commonFlags & COMMON_G_THRLIM) {
        for (int m = 0; m < flightModeCount && m < MAX_FLIGHT_MODES; m++)
            store(flightModes[m]);
        return;
    }
    if (mode >= 0 && mode < flightModeCount && mode < MAX_FLIGHT_MODES)
        store(flightModes[mode]);
}

SwitchItem* Model::getThrottleLimitControl(int mode)
{
    if (mode < 0 || mode >= flightModeCount || mode >= MAX_FLIGHT_MODES)
        return nullptr;
    return &flightModes[mode].brakeSwitch;
}

void Model::getThrottleLimitRanges(int mode, uint8_t* rangeP, uint8_t* rangeN, uint8_t* delayP,
                                   uint8_t* delayN, int8_t* expo)
{
    const bool valid = mode >= 0 && mode < flightModeCount && mode < MAX_FLIGHT_MODES;
    const FlightMode* fm = valid ? &flightModes[mode] : nullptr;
    if (rangeP)
        *rangeP = fm ? fm->thrLim.rangeP : 0;
    if (rangeN)
        *rangeN = fm ? fm->thrLim.rangeN : 0;
    if (delayP)
        *delayP = fm ? fm->thrLim.delayP : 0;
    if (delayN)
        *delayN = fm ? fm->thrLim.delayN : 0;
    if (expo)
        *expo = fm ? fm->thrLim.expo : 0;
}

// ---- snap roll ---------------------------------------------------------------------------------------

void Model::updateSnapRoll(FlightMode* fm, short dt)
{
    if (!fm)
        return;
    // Only aeroplanes with a tail the snap roll can drive.
    if (modelType != MODEL_AERO || !(tailType == 0 || tailType == 2 || tailType == 3)) {
        snapRollValue = 0;
        return;
    }
    SnapRoll& sr = fm->snapRoll;
    int found = -1;
    // In "Master" mode the direction switches count only while the master switch is on.
    if ((sr.mode & 0x01) || sr.masterSwitch.isOn()) {
        for (int j = 0; j < 4 && found < 0; j++) {
            if (sr.directionSwitches[j].isOn())
                found = j;
        }
    }
    int s = snapRollState >= 0 && snapRollState <= 3 ? snapRollState : 0;
    int16_t target = 0;
    if (found >= 0 && found == s) {
        target = 4000;
    } else if (found >= 0 && snapRollValue == 0) {
        // A new direction starts from 0, in the next cycle; an old one first returns to 0.
        s = found;
    }
    snapRollState = static_cast<int8_t>(s);
    snapRollValue = applyDelay(target, snapRollValue, sr.delayPos[s], sr.delayNeg[s], dt);
}
