#pragma once

// One free mix's step, inline for the mix stage of the cycle, which runs it for every mix in every
// pass; FunctionMix::evaluate is the same step out of line.

#include <climits>
#include <cmath>
#include <cstdint>

#include "model/curvetable.h"
#include "model/model.h"
#include "model/model_curve.h"
#include "model/model_mix.h"
#include "model/model_shapingstep.h"
#include "runtime/utils.h"

namespace mixstep {

// (int) of a float, the ends of the int range for values beyond it.
inline int truncToInt(float v)
{
    // Nearly always inside: one test for that, which NaN fails too.
    if (std::fabs(v) < 2147483648.0f)
        return static_cast<int>(v);
    if (v != v)
        return 0;
    return v < 0 ? INT_MIN : INT_MAX;
}

// M-Trim: the master's trim on one side, its trims' sum and its analog trim. Out of the step's
// line: few mixes take it.
[[gnu::noinline]] inline int64_t masterTrim(Model& model, ModelFunction* master, bool side, bool planned)
{
    const int sum
        = planned ? model.cycleTrim(master, side, nullptr) : model.getTrimByFunction(master, side, nullptr);
    return int64_t(sum) + master->getTrimValue();
}

// Both curve values of a mix.
struct CurveValues {
    float first;
    float mirrored;
};

// The rates in force that the function stage of this pass found for the setting of the function at
// `slaveIndex` (below the flight mode's count), else null (always afresh). The stage runs before the
// mixes and makes the shape of every such index from its setting (readyShape); that shape holds them
// for an unassigned switch, or names the key of the reading the stage kept last, which a reading now
// repeats unless a student's values are taken since.
inline const shapingstep::RatesInForce* stageRatesOf(const Model& model, int slaveIndex)
{
    if (model.planAfresh || slaveIndex >= MAX_FUNCTIONS)
        return nullptr;
    const CyclePlan& plan = model.cyclePlan;
    const CyclePlan::FunctionShape& shape = plan.functionShapes[slaveIndex];
    if (shape.fixedRates)
        return &shape.rates;
    const CyclePlan::KeptRates& kept = plan.stageRates;
    return kept.id != 0 && kept.id == shape.ratesId && !TeacherActive ? &kept.in : nullptr;
}

// A slave's rates in force, the negative side's and the positive side's.
struct SlaveRates {
    float neg;
    float pos;
};

// The rates in force by a reading of the slave's switch now; out of S-DR's line, which then needs
// no frame.
[[gnu::noinline]] inline SlaveRates freshRates(FunctionSpec& shaping)
{
    SlaveRates r{0, 0};
    shapingstep::valuesInForce(shaping, shaping.dualRate, &r.neg, &r.pos, false);
    return r;
}

// S-DR: both curve values by the slave's dual rate in force (with `both` false the first alone,
// the mirrored one kept). Out of the step's line: few mixes take it.
[[gnu::noinline]] inline CurveValues slaveRated(Model& model, const ModelFunction& slave, int slaveIndex,
                                                CurveValues c, bool both)
{
    FlightMode* fm = model.getActualFlightMode(false);
    if (!fm || slaveIndex < 0 || slaveIndex >= fm->functionSpecs.count)
        return c;
    FunctionSpec& shaping = fm->functionSpecs.data[slaveIndex];
    const bool symmetric
        = !(slave.code == FUNC_THROTTLE && (model.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION));
    // One reading of the slave's dual-rate switch serves both sides: the function stage's when it
    // has one.
    float neg = 0, pos = 0;
    if (const shapingstep::RatesInForce* in = stageRatesOf(model, slaveIndex)) {
        pos = in->rate[0];
        neg = in->rate[1];
    } else {
        const SlaveRates fresh = freshRates(shaping);
        pos = fresh.pos;
        neg = fresh.neg;
    }
    c.first = FunctionSpec::applyDualRate(c.first, symmetric, neg, pos);
    if (both)
        c.mirrored = FunctionSpec::applyDualRate(c.mirrored, symmetric, neg, pos);
    return c;
}

// The delays' limits of settings `mix` for cycles of dt ms.
inline MixDelayLimits delayLimitsOf(const FunctionMix& mix, int16_t dt)
{
    using shapingstep::delayStep;
    using shapingstep::moveLimit;
    MixDelayLimits s;
    s.switchRise = moveLimit(delayStep(dt, mix.delaySwP));
    s.switchFall = moveLimit(delayStep(dt, mix.delaySwN));
    s.rise = moveLimit(delayStep(dt, mix.delayP));
    s.fall = moveLimit(delayStep(dt, mix.delayN));
    return s;
}

// The step itself, with the delays' limits of the settings for dt; see FunctionMix::evaluate.
[[gnu::always_inline]] inline void step(FunctionMix& mix, const MixDelayLimits& limits, FunctionMixDest& dest,
                                        Model* model, ModelFunction* slave, int slaveIndex,
                                        ModelFunction* master, const CurveTable* curve, bool planned)
{
    // A flight-mode change jumps every state to its target (Model::applyDelay), as no delays do.
    static constexpr MixDelayLimits jumps{};
    const MixDelayLimits& delays = model->actualFlightMode == model->previousFlightMode ? limits : jumps;
    // A target past 16 bits (an M-Link total with what S-Link mixes added) is held at the ends:
    // a wrap would turn the master's value to the other side.
    auto delayed = [](int64_t target, int16_t current, int rise, int fall) -> int16_t {
        return shapingstep::slewedWithin(saturate16(target), current, rise, fall);
    };

    // The switch share, faded by the switch delays.
    int s = 4000;
    if (mix.sw.isAssigned()) {
        s = mix.sw.getValue();
        if (s <= 0 && !(mix.sw.flags & SWITCH_PROPORTIONAL))
            s = 0;
    }
    dest.switchState = delayed(s, dest.switchState, delays.switchRise, delays.switchFall);
    const int k = mix.intensity * dest.switchState / 100;

    const uint8_t bits = mix.bits;
    const int mLink = (bits & MIX_M_LINK) >> 1;
    const int sLink = (bits & MIX_S_LINK) >> 3;
    const bool direction = bits & MIX_DIRECTION;
    const bool mTrim = bits & MIX_M_TRIM;
    const int64_t sgn = mLink == 2 ? -1 : 1;
    auto trim = [&](bool side) -> int64_t { return masterTrim(*model, master, side, planned); };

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

    // Both sides alike from states alike (nearly every step: one direction, or a master whose
    // sides agree) stay alike: the mirrored side takes the first one's state, curve value and
    // result. Not in a plan made afresh, the oracle of this shortcut.
    const bool oneSide = m == l && dest.mirrorState == dest.masterState && !model->planAfresh;
    dest.masterState = delayed(m, dest.masterState, delays.rise, delays.fall);
    dest.mirrorState = oneSide ? dest.masterState : delayed(l, dest.mirrorState, delays.rise, delays.fall);
    const float xm = dest.masterState / 4000.0f;
    const float xl = dest.mirrorState / 4000.0f;
    float cm = 0.0f, cl = 0.0f;
    if (!curve) {
        const CurveType type = static_cast<CurveType>(mix.curveType);
        cm = GetCurve(xm, mix.pointsIn, type, mix.pointsOut, nullptr, false, mix.smoothCurve != 0);
        cl = GetCurve(xl, mix.pointsIn, type, mix.pointsOut, nullptr, false, mix.smoothCurve != 0);
    } else if (k != 0) {
        // Without a share (k 0) both results are 0 whatever the curve gives, even a NaN: the
        // table is not asked. Both sides alike (the usual case with one direction) ask it once.
        cm = curve->value(xm, nullptr, false);
        cl = dest.mirrorState == dest.masterState ? cm : curve->value(xl, nullptr, false);
    }

    if (bits & MIX_S_DR) {
        const CurveValues rated = slaveRated(*model, *slave, slaveIndex, {cm, cl}, !oneSide);
        cm = rated.first;
        cl = rated.mirrored;
    }

    // A steep curve's end can give far more than the result holds: held at its ends, as a wrap
    // would flip the slave's servos to their other end.
    dest.result = saturate16(truncToInt(k * cm));
    dest.mirrorResult = oneSide ? dest.result : saturate16(truncToInt(k * cl));
    if (sLink == 1) {
        slave->positiveTotal += dest.result;
        slave->negativeTotal += dest.mirrorResult;
    } else if (sLink == 2) {
        slave->positiveTotal -= dest.result;
        slave->negativeTotal -= dest.mirrorResult;
    }
}

// The same for cycles of dt ms, the delays' limits taken from the settings.
[[gnu::always_inline]] inline void step(FunctionMix& mix, int16_t dt, FunctionMixDest& dest, Model* model,
                                        ModelFunction* slave, int slaveIndex, ModelFunction* master,
                                        const CurveTable* curve, bool planned)
{
    step(mix, delayLimitsOf(mix, dt), dest, model, slave, slaveIndex, master, curve, planned);
}

// Mix k's step with what the model's valid plan found for it: its functions (in `functions`, the
// model's) and its settings prepared; `dest` its connection.
[[gnu::always_inline]] inline void plannedStep(Model& model, unsigned k, FunctionMix& mix,
                                               FunctionMixDest& dest, ModelFunction* functions, int16_t dt)
{
    const CyclePlan::Mix& planned = model.cyclePlan.mixes[k];
    if (planned.slaveIndex < 0)
        return;
    ModelFunction* master = planned.masterIndex >= 0 ? &functions[planned.masterIndex] : nullptr;
    const CyclePlan::MixShape& shape = model.mixShape(k, mix, dt);
    step(mix, shape.limits, dest, &model, &functions[planned.slaveIndex], planned.slaveIndex, master,
         &shape.curve, true);
}

// The same with the model's lists.
[[gnu::always_inline]] inline void plannedStep(Model& model, unsigned k, FunctionMix& mix, int16_t dt)
{
    plannedStep(model, k, mix, model.mixesMain.data[k], model.functions.data, dt);
}

}  // namespace mixstep
