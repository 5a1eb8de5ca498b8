// Building the cycle plan from the model's structure, and telling when the structure changed.

#include "model/cycleplan.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "model/model.h"
#include "model/model_mixstep.h"

void SwashRing::limit(uint8_t ringValue, int64_t* nick, int64_t* roll)
{
    // Inside the ring (radius 40 x ring, exact in floats) the float form below gives the vector
    // back to the unit: its error there stays far below a half. So it is left as it is.
    const int64_t inside = 40 * int64_t(ringValue);
    if (*nick * *nick + *roll * *roll < inside * inside)
        return;
    if (known && ringValue == ring && *nick == nickIn && *roll == rollIn) {
        *nick = nickOut;
        *roll = rollOut;
        return;
    }
    known = true;
    ring = ringValue;
    nickIn = *nick;
    rollIn = *roll;
    // On or outside the ring the float form's reach is the radius (the length rounds to no less),
    // and its result the exact radius x nick / length within 0.01; rounded from the exact value
    // unless that lies within 1/32 of a half, where the float form decides.
    const double length = std::sqrt(double(*nick) * double(*nick) + double(*roll) * double(*roll));
    const double scale = 40.0 * ringValue / length;
    int64_t n = 0, r = 0;
    if (!(length > 0.0) || !roundsClearly(scale * double(*nick), &n)
        || !roundsClearly(scale * double(*roll), &r)) {
        const float radius = 4000.0f * ringValue / 100;
        const float lengthF = std::hypot(static_cast<float>(*nick), static_cast<float>(*roll));
        const float reach = lengthF < radius ? lengthF : radius;
        const float phi = std::atan2(static_cast<float>(*roll), static_cast<float>(*nick));
        n = roundToNearest(reach * std::cos(phi));
        r = roundToNearest(reach * std::sin(phi));
    }
    nickOut = *nick = n;
    rollOut = *roll = r;
}

bool SwashRing::roundsClearly(double x, int64_t* rounded)
{
    // x lies within the radius: its whole part is an int64_t.
    const int64_t whole = static_cast<int64_t>(x);
    const double part = std::fabs(x - static_cast<double>(whole));
    if (std::fabs(part - 0.5) < 1.0 / 32)
        return false;
    *rounded = whole + (part < 0.5 ? 0 : x < 0 ? -1 : 1);
    return true;
}

namespace {

// A function list not marked sorted is sorted by the first lookup in it (Vector::find), in the
// middle of a pass; a pass over it computes without the plan, so that the sort comes where it
// always came.
bool lookupSorts(const Model& m)
{
    return m.functions.count && !(m.functions.flags & VECTOR_SORTED);
}

// A mix's connection, master and slave, as one word.
template<class Link> uint32_t connection(const Link& x)
{
    static_assert(offsetof(Link, slave) == offsetof(Link, master) + sizeof x.master,
                  "master and slave adjacent");
    uint32_t word;
    std::memcpy(&word, &x.master, sizeof word);
    return word;
}

}  // namespace

// Inline in Model::refreshCyclePlan, its one caller: it runs in every pass.
[[gnu::always_inline]] inline bool CyclePlan::matches(const Model& m) const
{
    if (!valid || lookupSorts(m) || m.servos.count != servoTotal || m.functions.count != functionTotal
        || m.mixesMain.count != mixTotal)
        return false;
    if (m.modelType != modelType || m.wingType != wingType || m.tailType != tailType
        || m.motorCount != motorCount || m.airbrakeServos != airbrakeServos || m.gearServos != gearServos
        || (m.gyroFlags & GYRO_GOVERNOR) != gyroFlags)
        return false;
    // The lists are compared without a branch per entry: their differences gathered, one test at
    // the end (an edit is rare, so nearly every pass reads every entry anyway).
    unsigned diff = 0;
    const ModelFunction* functions = m.functions.data;
#pragma GCC unroll 4
    for (unsigned j = 0; j < functionTotal; j++)
        diff |= static_cast<uint16_t>(functions[j].code ^ functionCodes[j]);
    const FunctionMixDest* links = m.mixesMain.data;
#pragma GCC unroll 2
    for (unsigned k = 0; k < mixTotal; k++)
        diff |= connection(links[k]) ^ connection(mixes[k]);
#pragma GCC unroll 10
    for (int q = 0; q < SEQUENCERS; q++)
        diff |= static_cast<unsigned>(m.sequence[q].override ^ overrides[q]);
    return diff == 0;
}

void CyclePlan::planServo(Model& m, unsigned i)
{
    const ModelServo& s = m.servos.data[i];
    Servo& e = servos[i];
    e.servoCode = s.servoCode;
    e.outputIndex = s.outputIndex;
    e.code = Model::convertServoToFunction(s.servoCode);
    int index = -1;
    if (e.code > 0 && m.functions.count)
        m.getFunctionById(e.code, &index);
    e.function = static_cast<int8_t>(index);
    if (index >= 0)
        e.role = roleOf(s.servoCode, m.functions.data[index].code, m.getServoCount(e.code));
    // The stage's function code is the function's own, or the servo's without one.
    e.sharedFade = m.getServoCount(index >= 0 ? m.functions.data[index].code : e.code) >= 2;
    e.throttle = s.servoCode >= SERVO_THR_FIRST && s.servoCode <= SERVO_THR_LAST;
    e.rest.forget();
    e.idle = false;
    e.twin = -1;
    for (unsigned j = 0; j < i && index >= 0 && e.twin < 0; j++) {
        if (servos[j].servoCode == s.servoCode) {
            e.twin = static_cast<int8_t>(j);
            twinned |= 1u << j;
        }
    }
    e.sequencer = -1;
    for (int q = 0; q < SEQUENCERS && e.sequencer < 0; q++) {
        if (overrides[q] >= 1 && overrides[q] - 1 == s.outputIndex)
            e.sequencer = static_cast<int8_t>(q);
    }
}

// Trims compared as bytes: every byte of one is a field.
static_assert(sizeof(TrimParams) == 8, "a trim's fields fill it without padding");

// Inline in Model::refreshCyclePlan, its one caller: it runs in every pass.
[[gnu::always_inline]] inline void CyclePlan::startPass(const Model& m)
{
    aileronDiffRead = false;
    brakeCurveKnown = false;
    cyclicKnown = false;
    swashTrims[0].known = false;
    swashTrims[1].known = false;
    // All of it, a fixed size copied inline; the entries past the functions are read by none.
    std::memcpy(sharingMixes, slaveMixes, sizeof sharingMixes);
    const int f = m.actualFlightMode;
    if (f < 0 || f >= m.flightModeCount || f >= MAX_FLIGHT_MODES) {
        std::memset(trimMasks, 0, sizeof trimMasks);
        trimsKnown = false;
        return;
    }
    // The trim values follow from the trims and the plan's functions alone: made again when a
    // trim changed (a trim step, another flight mode), not in every pass.
    const TrimParams* trims = m.flightModes[f].trims;
    if (trimsKnown && sameBytes<sizeof summedTrims>(trims, summedTrims))
        return;
    std::memcpy(summedTrims, trims, sizeof summedTrims);
    trimsKnown = true;
    std::memset(trimMasks, 0, sizeof trimMasks);
    for (int t = 0; t < 6; t++) {
        const int16_t code = trims[t].function;
        if (codesInOrder && code >= 0 && code <= FUNC_LAST) {
            if (functionOfCode[code] >= 0)
                trimMasks[functionOfCode[code]] |= static_cast<uint8_t>(1u << t);
            continue;
        }
        for (unsigned j = 0; j < functionTotal; j++) {
            if (functionCodes[j] == code)
                trimMasks[j] |= static_cast<uint8_t>(1u << t);
        }
    }
    for (unsigned j = 0; j < functionTotal; j++) {
        if (trimMasks[j])
            sumTrims(j, trims);
    }
}

void CyclePlan::sumTrims(unsigned j, const TrimParams* trims)
{
    // As Model::getTrimByFunction sums the matching trims in order, each sum held within
    // -4000..4000 as it grows.
    const auto held = [](int sum) { return sum >= 4001 ? 4000 : sum < -4000 ? -4000 : sum; };
    int sums[2] = {0, 0};
    for (unsigned mask = trimMasks[j]; mask; mask &= mask - 1) {
        const TrimParams& t = trims[__builtin_ctz(mask)];
        sums[0] = held(sums[0] + t.getValue(false));
        sums[1] = held(sums[1] + t.getValue(true));
    }
    trimSums[j][0] = static_cast<int16_t>(sums[0]);
    trimSums[j][1] = static_cast<int16_t>(sums[1]);
    trimModes[j] = trims[__builtin_ctz(trimMasks[j])].getMode();
}

void CyclePlan::build(Model& m)
{
    valid = false;
    trimsKnown = false;
    for (SwashAngle& a : swashAngles)
        a.known = false;
    cyclicKnown = false;
    swashTrims[0].known = false;
    swashTrims[1].known = false;
    if (m.servos.count > SERVOS || m.functions.count > MAX_FUNCTIONS || m.mixesMain.count > MAX_MIXES
        || lookupSorts(m))
        return;
    servoTotal = static_cast<uint8_t>(m.servos.count);
    functionTotal = static_cast<uint8_t>(m.functions.count);
    mixTotal = static_cast<uint8_t>(m.mixesMain.count);
    modelType = m.modelType;
    wingType = m.wingType;
    tailType = m.tailType;
    motorCount = m.motorCount;
    airbrakeServos = m.airbrakeServos;
    gearServos = m.gearServos;
    gyroFlags = m.gyroFlags & GYRO_GOVERNOR;
    for (int q = 0; q < SEQUENCERS; q++)
        overrides[q] = m.sequence[q].override;

    for (int c = 0; c <= FUNC_LAST; c++) {
        int index = -1;
        if (m.functions.count)
            m.getFunctionById(static_cast<short>(c), &index);
        functionOfCode[c] = static_cast<int8_t>(index);
    }
    codesInOrder = true;
    for (unsigned j = 0; j < functionTotal; j++) {
        functionCodes[j] = m.functions.data[j].code;
        mixServoCounts[j] = servoCountByte(m.getServoCount(functionCodes[j]));
        slaveMixes[j] = 0;
        if (j > 0 && !(functionSortKey(functionCodes[j - 1]) < functionSortKey(functionCodes[j])))
            codesInOrder = false;
    }

    twinned = 0;
    for (unsigned i = 0; i < servoTotal; i++)
        planServo(m, i);

    for (unsigned k = 0; k < mixTotal; k++) {
        const FunctionMixDest& d = m.mixesMain.data[k];
        Mix& x = mixes[k];
        x.master = d.master;
        x.slave = d.slave;
        int index = -1;
        m.getFunctionById(d.slave, &index);
        x.slaveIndex = static_cast<int8_t>(index);
        index = -1;
        if (d.master != FUNCTION_BUTTERFLY)
            m.getFunctionById(d.master, &index);
        x.masterIndex = static_cast<int8_t>(index);
        for (unsigned j = 0; j < functionTotal; j++) {
            if (functionCodes[j] == d.slave)
                slaveMixes[j] |= 1u << k;
        }
    }
    valid = true;
}

// ---- the cycle's lookups ----------------------------------------------------------------------

void Model::refreshCyclePlan()
{
    if (planAfresh || !cyclePlan.matches(*this))
        cyclePlan.build(*this);
    if (cyclePlan.valid)
        cyclePlan.startPass(*this);
}

void Model::updateMix(unsigned k, FunctionMix& mix, short dt, bool secondPass)
{
    if (cyclePlan.valid)
        mixstep::plannedStep(*this, k, mix, dt);
    else
        mix.updateInputs(dt, mixesMain.data[k], this, secondPass);
}
