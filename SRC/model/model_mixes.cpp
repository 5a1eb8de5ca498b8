// The model's free mixes: the connections in mixesMain and, index-parallel
// to them, one setting per mix in every flight mode in use.

#include <cstring>

#include "model/model.h"
#include "model/model_mixstep.h"

namespace {

// Takes back the setting appended to flight modes 0..count-1.
void dropLastSettings(FlightMode* modes, int count)
{
    for (int m = 0; m < count; m++)
        modes[m].mixValues.removeLast();
}

}  // namespace

void CyclePlan::MixShape::build(const FunctionMix& mix, int16_t cycleTime)
{
    std::memcpy(image, &mix, BYTES);
    dt = cycleTime;
    limits = mixstep::delayLimitsOf(mix, cycleTime);
    curve.build(mix.curveType, mix.pointsIn, mix.pointsOut, mix.smoothCurve != 0);
}

int Model::addMix(const FunctionMix& settings, short master, short slave, bool b)
{
    FunctionMixDest dest;
    dest.master = master;
    dest.slave = slave;
    dest.flags = MIXDEST_COMMON;
    if (master != FUNC_THROTTLE || b)
        dest.flags |= MIXDEST_THR_ASYMMETRIC;
    if (mixesMain.append(dest))
        return 1;
    for (int m = 0; m < flightModeCount; m++) {
        if (flightModes[m].mixValues.append(settings)) {
            dropLastSettings(flightModes, m);
            mixesMain.removeLast();
            return 1;
        }
    }
    return 0;
}

int Model::copyMix(int index)
{
    if (mixesMain.limit != 0 && mixesMain.count >= mixesMain.limit)
        return 1;
    unsigned i = static_cast<unsigned>(index);
    unsigned count = mixesMain.count;
    if (i >= count)
        return 4;
    if (mixesMain.append(mixesMain.data[i]))
        return 1;
    for (int m = 0; m < flightModeCount; m++) {
        Vector<FunctionMix>& values = flightModes[m].mixValues;
        // A mode whose settings are out of step has no setting i to copy.
        if (values.count != count || values.append(values.data[i])) {
            dropLastSettings(flightModes, m);
            mixesMain.removeLast();
            return 1;
        }
    }
    return 0;
}

void Model::deleteMix(int index)
{
    unsigned i = static_cast<unsigned>(index);
    if (index < 0 || i >= mixesMain.count)
        return;
    removeAt(mixesMain, i);
    for (int m = 0; m < flightModeCount; m++)
        removeAt(flightModes[m].mixValues, i);
}

FunctionMixDest* Model::getMixConnection(int index)
{
    // The list never grows here: past the end its index operator gives the
    // first connection, or a default one when there is none.
    return &mixesMain[static_cast<unsigned>(index)];
}

// Inline in the mix stage's loop: a call there would cost more than the test.
[[gnu::always_inline]] inline void Model::dropIdleShare(unsigned k)
{
    // A plan made afresh keeps every share, as the oracle of this one.
    const int f = cyclePlan.mixes[k].slaveIndex;
    if (!planAfresh && f >= 0 && functions.data[f].code != FUNC_AILERON)
        cyclePlan.sharingMixes[f] &= ~(1u << k);
}

void Model::updateMixes(FlightMode* fm, short dt, bool secondPass)
{
    unsigned k = 0;
    if (cyclePlan.valid && mixesMain.count) {
        // The planned steps of the mixes the flight mode has settings for, in a loop of their own:
        // in nearly every pass all of them.
        const unsigned settled
            = fm->mixValues.count < mixesMain.count ? fm->mixValues.count : mixesMain.count;
        FunctionMix* settings = fm->mixValues.data;
        // The lists stay where they are through the stage.
        FunctionMixDest* links = mixesMain.data;
        ModelFunction* slaves = functions.data;
        for (; k < settled; k++) {
            mixstep::plannedStep(*this, k, settings[k], links[k], slaves, dt);
            if ((links[k].result | links[k].mirrorResult) == 0)
                dropIdleShare(k);
        }
    }
    // The others, and every mix without a plan.
    for (; k < mixesMain.count; k++) {
        Vector<FunctionMix>& values = fm->mixValues;
        // A flight mode short of mix settings gets default ones.
        while (values.count <= k && values.append(FunctionMix()) == 0) {
        }
        if (k < values.count) {
            updateMix(k, values.data[k], dt, secondPass);
        } else {
            FunctionMix fallback;
            updateMix(k, fallback, dt, secondPass);
        }
    }
}
