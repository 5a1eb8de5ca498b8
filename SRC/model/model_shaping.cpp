// Shaping of function values: dual rate, exponential and the function curves, and the free
// mixes that add a shaped share of one function to another. Values are fractions here,
// 1.0 = 100 % = 4000 on the control path.

#include <climits>
#include <cmath>

#include "model/config.h"
#include "model/curvetable.h"
#include "model/model.h"
#include "model/model_shapingstep.h"
#include "runtime/utils.h"

namespace {

// (int) of a float, the ends of the int range for values beyond it.
int truncToInt(float v)
{
    if (!(v > static_cast<float>(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (!(v < static_cast<float>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

// ---- curves --------------------------------------------------------------------------------

CurveType indexToCurve(int16_t menuIndex)
{
    if (menuIndex < 2)
        return static_cast<CurveType>(menuIndex);
    if (menuIndex <= 5)
        return static_cast<CurveType>(menuIndex + 6);
    return static_cast<CurveType>(menuIndex - 4);
}

int16_t curveToIndex(CurveType type)
{
    if (type >= CURVE_3_POINT && type <= CURVE_9_POINT)
        return static_cast<int16_t>(type - 6);
    if (type == CURVE_STANDARD || type == CURVE_CONSTANT)
        return static_cast<int16_t>(type);
    return static_cast<int16_t>(type + 4);
}

// ---- dual rate and exponential -------------------------------------------------------------

FunctionSpec::RateSwitch FunctionSpec::readRateSwitch()
{
    return shapingstep::readingOf(drSwitch, flags);
}

int FunctionSpec::getExpoIndex(float* switchFraction)
{
    const RateSwitch r = readRateSwitch();
    if (switchFraction)
        *switchFraction = r.fraction;
    return r.position;
}

int FunctionSpec::getRawDrExpo(int8_t* drNeg, int8_t* drPos, int8_t* expoNeg, int8_t* expoPos)
{
    const int position = getExpoIndex(nullptr);
    getRawDrExpo(drNeg, drPos, expoNeg, expoPos, position);
    return position;
}

void FunctionSpec::getRawDrExpo(int8_t* drNeg, int8_t* drPos, int8_t* expoNeg, int8_t* expoPos,
                                int position) const
{
    const int p = position >= 0 && position <= 2 ? position : 0;
    if (drPos)
        *drPos = dualRate[2 * p];
    if (drNeg)
        *drNeg = dualRate[2 * p + 1];
    if (expoPos)
        *expoPos = expos[2 * p];
    if (expoNeg)
        *expoNeg = expos[2 * p + 1];
}

void FunctionSpec::setRawDrExpo(int8_t drNeg, int8_t drPos, int8_t expoNeg, int8_t expoPos, int position)
{
    const int p = position >= 0 && position <= 2 ? position : 0;
    dualRate[2 * p] = drPos;
    dualRate[2 * p + 1] = drNeg;
    expos[2 * p] = expoPos;
    expos[2 * p + 1] = expoNeg;
}

namespace {

// The position it gives is 0 for rates that blend when `blendedPosition` is false.
int valuesInForce(FunctionSpec& shaping, const int8_t* table, float* neg, float* pos,
                  bool blendedPosition = true)
{
    const FunctionSpec::RateSwitch r
        = shapingstep::readingOf(shaping.drSwitch, shaping.flags, blendedPosition);
    if (pos)
        *pos = shapingstep::sideInForce(table, false, r);
    if (neg)
        *neg = shapingstep::sideInForce(table, true, r);
    return r.position;
}

}  // namespace

int FunctionSpec::getRawDr(float* neg, float* pos)
{
    return valuesInForce(*this, dualRate, neg, pos);
}

int FunctionSpec::getRawExpo(float* neg, float* pos)
{
    return valuesInForce(*this, expos, neg, pos);
}

float FunctionSpec::expo(float x, float e)
{
    return shapingstep::expoCurve(x, e);
}

float FunctionSpec::applyExpo(float x, bool symmetric, float neg, float pos)
{
    if (symmetric)
        return expo(x, x > 0 ? pos : neg);
    // One-sided: the expo bends the 0..1 travel of a throttle.
    if (pos == 0.0f)
        return x;
    return 2 * expo((x + 1) / 2, pos) - 1;
}

float FunctionSpec::applyDualRate(float x, bool symmetric, float neg, float pos)
{
    if (symmetric)
        return x > 0 ? x * pos : x * neg;
    return (pos - neg) / 2 + x * (pos + neg) / 2;
}

float FunctionSpec::getExpo(float x, bool symmetric)
{
    float neg = 0, pos = 0;
    getRawExpo(&neg, &pos);
    return applyExpo(x, symmetric, neg, pos);
}

float FunctionSpec::getDualRate(float x, bool symmetric)
{
    float neg = 0, pos = 0;
    getRawDr(&neg, &pos);
    return applyDualRate(x, symmetric, neg, pos);
}

void FunctionSpec::getValue(int16_t input, int16_t dt, bool symmetric, int16_t* out, int16_t* delayState,
                            int16_t* outPercent, const float* offsets, bool keepSign)
{
    RateSwitch rates;
    shape(input, dt, symmetric, out, delayState, outPercent, offsets, keepSign, nullptr, rates);
}

void FunctionSpec::shape(int16_t input, int16_t dt, bool symmetric, int16_t* out, int16_t* delayState,
                         int16_t* outPercent, const float* offsets, bool keepSign, const CurveTable* curve,
                         RateSwitch& rates)
{
    shapingstep::step(*this, input, dt, symmetric, out, delayState, outPercent, offsets, keepSign, curve,
                      rates);
}

// ---- free mixes ------------------------------------------------------------------------------

void FunctionMix::updateInputs(int16_t dt, FunctionMixDest& dest, Model* model, bool)
{
    if (!model)
        return;
    int slaveIndex = -1;
    ModelFunction* slave = model->getFunctionById(dest.slave, &slaveIndex);
    if (!slave)
        return;
    ModelFunction* master = dest.master == FUNCTION_BUTTERFLY ? nullptr : model->getFunctionById(dest.master);
    evaluate(dt, dest, model, slave, slaveIndex, master, nullptr, false);
}

void FunctionMix::evaluate(int16_t dt, FunctionMixDest& dest, Model* model, ModelFunction* slave,
                           int slaveIndex, ModelFunction* master, const CurveTable* curve, bool planned)
{
    // The switch share, faded by the switch delays.
    int s = 4000;
    if (sw.isAssigned()) {
        s = sw.getValue();
        if (s <= 0 && !(sw.flags & SWITCH_PROPORTIONAL))
            s = 0;
    }
    dest.switchState = model->applyDelay(static_cast<int16_t>(s), dest.switchState, delaySwP, delaySwN, dt);
    const int k = intensity * dest.switchState / 100;

    const int mLink = (bits & MIX_M_LINK) >> 1;
    const int sLink = (bits & MIX_S_LINK) >> 3;
    const bool direction = bits & MIX_DIRECTION;
    const bool mTrim = bits & MIX_M_TRIM;
    const int64_t sgn = mLink == 2 ? -1 : 1;
    auto trim = [&](bool side) -> int64_t {
        const int sum = planned ? model->cycleTrim(master, side, nullptr)
                                : model->getTrimByFunction(master, side, nullptr);
        return int64_t(sum) + master->getTrimValue();
    };

    int64_t m = 0, l = 0;
    if (dest.master == FUNCTION_BUTTERFLY) {
        m = model->airbrakeValue;
        l = direction ? m : -m;
    } else if (!master) {
        m = l = 0;
    } else {
        // The master's two sides: its outputs, or with M-Link its last cycle's totals.
        m = mLink == 0 ? master->output : sgn * master->previousPositiveTotal;
        l = mLink == 0 ? master->mirroredOutput : sgn * master->previousNegativeTotal;
        if (master->code == FUNC_AILERON || master->code == FUNC_RUDDER) {
            // Each side keeps its own trim; one direction takes the first side for both.
            if (direction) {
                if (mTrim)
                    m += trim(false);
                l = m;
            } else if (mTrim) {
                l += trim(true);
                m += trim(false);
            }
        } else {
            if (!direction)
                l = -l;
            if (mTrim) {
                const int64_t t = trim(false);
                m += t;
                l += direction ? t : -t;
            }
        }
    }
    // A one-directional motor mixes over its travel from the low end.
    if (master && master->code == FUNC_THROTTLE && (model->modelFlags & MODEL_MOTOR_SINGLE_DIRECTION)
        && (dest.flags & MIXDEST_THR_ASYMMETRIC)) {
        m = (m + 4000) / 2;
        l = direction ? (l + 4000) / 2 : (l - 4000) / 2;
    }

    dest.masterState = model->applyDelay(static_cast<int16_t>(m), dest.masterState, delayP, delayN, dt);
    dest.mirrorState = model->applyDelay(static_cast<int16_t>(l), dest.mirrorState, delayP, delayN, dt);
    const CurveType type = static_cast<CurveType>(curveType);
    const float xm = dest.masterState / 4000.0f;
    const float xl = dest.mirrorState / 4000.0f;
    float cm = 0.0f, cl = 0.0f;
    if (!curve) {
        cm = GetCurve(xm, pointsIn, type, pointsOut, nullptr, false, smoothCurve != 0);
        cl = GetCurve(xl, pointsIn, type, pointsOut, nullptr, false, smoothCurve != 0);
    } else if (k != 0) {
        // Without a share (k 0) both results are 0 whatever the curve gives, even a NaN: the
        // table is not asked. Both sides alike (the usual case with one direction) ask it once.
        cm = curve->value(xm, nullptr, false);
        cl = dest.mirrorState == dest.masterState ? cm : curve->value(xl, nullptr, false);
    }

    if (bits & MIX_S_DR) {
        FlightMode* fm = model->getActualFlightMode(false);
        if (fm && slaveIndex >= 0 && slaveIndex < fm->functionSpecs.count) {
            FunctionSpec& shaping = fm->functionSpecs.data[slaveIndex];
            const bool symmetric
                = !(slave->code == FUNC_THROTTLE && (model->modelFlags & MODEL_MOTOR_SINGLE_DIRECTION));
            // One reading of the slave's dual-rate switch serves both sides.
            float neg = 0, pos = 0;
            valuesInForce(shaping, shaping.dualRate, &neg, &pos, false);
            cm = FunctionSpec::applyDualRate(cm, symmetric, neg, pos);
            cl = FunctionSpec::applyDualRate(cl, symmetric, neg, pos);
        }
    }

    dest.result = static_cast<int16_t>(truncToInt(k * cm));
    dest.mirrorResult = static_cast<int16_t>(truncToInt(k * cl));
    if (sLink == 1) {
        slave->positiveTotal += dest.result;
        slave->negativeTotal += dest.mirrorResult;
    } else if (sLink == 2) {
        slave->positiveTotal -= dest.result;
        slave->negativeTotal -= dest.mirrorResult;
    }
}
