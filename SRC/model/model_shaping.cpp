// Shaping of function values: dual rate, exponential and the function curves, and the free
// mixes that add a shaped share of one function to another. Values are fractions here,
// 1.0 = 100 % = 4000 on the control path.

#include <cmath>

#include "model/config.h"
#include "model/curvetable.h"
#include "model/model.h"
#include "model/model_mixstep.h"
#include "model/model_shapingstep.h"
#include "runtime/utils.h"

// ---- curves --------------------------------------------------------------------------------

CurveType indexToCurve(int16_t menuIndex)
{
    // Indexes 0 and 1, and any negative one, keep their number as the type value.
    if (menuIndex < 2)
        return static_cast<CurveType>(menuIndex);
    // The menu order differs from the type values: entries 2 to 5 take types 8 to 11, so the
    // entries from 6 on move back by 4 and 6 gives type 2.
    if (menuIndex <= 5)
        return static_cast<CurveType>(menuIndex + 6);
    return static_cast<CurveType>(menuIndex - 4);
}

// Goes back from type to menu index with the offsets of indexToCurve reversed, minus 6 and plus 4,
// so the two must change together.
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

// Reads the switch anew on each call, and a reading may step a latch, so a caller that needs both
// position and fraction should take them from one call.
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
    // A position outside 0..2 falls back to 0. The tables hold the positive side first, so
    // position 2 uses entries 4 (positive) and 5 (negative), though the parameters name the
    // negative side first.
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
    // An out-of-range position overwrites the values of position 0 rather than being ignored.
    const int p = position >= 0 && position <= 2 ? position : 0;
    dualRate[2 * p] = drPos;
    dualRate[2 * p + 1] = drNeg;
    expos[2 * p] = expoPos;
    expos[2 * p + 1] = expoNeg;
}

// Gives fractions, 50 % as 0.5. Blended rates of 40, 60 and 100 % at switch fraction 0.5 give 0.8,
// while the returned position is still a whole step.
int FunctionSpec::getRawDr(float* neg, float* pos)
{
    return shapingstep::valuesInForce(*this, dualRate, neg, pos);
}

int FunctionSpec::getRawExpo(float* neg, float* pos)
{
    return shapingstep::valuesInForce(*this, expos, neg, pos);
}

// With e = 0.5, an x of 0.5 becomes 0.5 * 0.125 + 0.5 * 0.5 = 0.3125; with e = -0.5 it becomes
// 0.6875. The sign of x is kept, and unless e is 0, sizes from 1 on give 1.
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
    // Maps -1..1 to 0..1 and back, so both ends stay put: x = 0 with pos = 0.5 goes through 0.3125
    // to -0.375. The negative expo is not used.
    return 2 * expo((x + 1) / 2, pos) - 1;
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
    // A reading not yet taken makes the step read the switch itself; the null curve makes it work
    // from the setting's own points.
    RateSwitch rates;
    shape(input, dt, symmetric, out, delayState, outPercent, offsets, keepSign, nullptr, rates);
}

// A reading already in rates is used again instead of reading the switch, and a new one is left
// there for the caller. out and delayState must not be null; outPercent may be.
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
    // The master may be null here, for butterfly or when the lookup finds none; only a missing
    // slave ends the update.
    ModelFunction* master = dest.master == FUNCTION_BUTTERFLY ? nullptr : model->getFunctionById(dest.master);
    evaluate(dt, dest, model, slave, slaveIndex, master, nullptr, false);
}

void FunctionMix::evaluate(int16_t dt, FunctionMixDest& dest, Model* model, ModelFunction* slave,
                           int slaveIndex, ModelFunction* master, const CurveTable* curve, bool planned)
{
    mixstep::step(*this, dt, dest, model, slave, slaveIndex, master, curve, planned);
}
