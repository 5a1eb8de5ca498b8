// The current model's per-cycle computation: the controls and the pre-flight test, switches,
// sequencers and timers, the timer announcements, and the transform of the function inputs
// into the channel outputs with its delays, throttle start lock and automatic trim.

#include <cstddef>
#include <cstring>

#include "audio/audiomessage.h"
#include "model/config.h"
#include "model/cycleoutputs.h"
#include "model/model.h"
#include "model/model_shapingstep.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/statusline.h"

namespace {

constexpr int16_t THROTTLE_START_CYCLES = 10;

using cycleoutputs::emptyOutputs;
using cycleoutputs::putOutput;

// What the function steps of one pass share: the delays' test and the rates in force.
struct PassShaping {
    bool delaysRun;  // the current model stays in its flight mode: the delays slew
    shapingstep::PassRates rates;
    // The model runs (state 4) with no throttle start lock, which no step of the pass sets.
    bool running = false;
};

short functionStep(Model& m, FlightMode* fm, ModelFunction* fn, FunctionSpec* shaping,
                   CyclePlan::FunctionShape* shape, short x, short dt, bool trimIdle, PassShaping& pass);
bool autotrimIdle(const Model& m);
inline void readySteps(CyclePlan& plan, int16_t dt);

// Whole seconds of a duration in ms, a remainder above 500 ms counting as one more.
int64_t roundedSeconds(int64_t ms)
{
    return ms / 1000 + (ms % 1000 > 500 ? 1 : 0);
}

AudioItem* timerAnnouncementFrom(Vector<Timer>& timers, unsigned first, VibrationReportType* vib);

// Model::getActualTimerSound, inline in the cycle. In most cycles no timer passed a second: the
// loop that finds none calls nothing.
[[gnu::always_inline]] inline AudioItem* timerSound(Model& m, VibrationReportType* vib)
{
    if (!modelEditing)
        return nullptr;
    const Timer* t = m.timers.data;
    for (unsigned i = 0, n = m.timers.count; i < n; i++) {
        if (t[i].flags & TIMER_SECOND_PASSED)
            return timerAnnouncementFrom(m.timers, i, vib);
    }
    return nullptr;
}

// Model::updateValues, inline in the cycle: the controls and the pre-flight check.
[[gnu::always_inline]] inline void readControls(Model& m)
{
    if (m.runState != 1 && m.runState != 2) {
        config.control.getValues(false);
        m.modelFlags &= ~MODEL_PREFLIGHT_VIOLATED;
        return;
    }
    bool violated = config.control.getValues(true);
    if (m.autotrimSwitch.isOn())
        violated = true;
    if (!violated) {
        m.modelFlags &= ~MODEL_PREFLIGHT_VIOLATED;
        return;
    }
    m.modelFlags |= MODEL_PREFLIGHT_VIOLATED;
    timerButtonState = 0;
    if (m.controlDifferent == 0)
        StatusLine::setStatusMessage(Locale::get(MSG_CHECK_PREFLIGHT), 1);
}

}  // namespace

// ---- one tick ------------------------------------------------------------------------------------

void Model::runCycle(short dt, Vector<short>& out)
{
    VibrationReportType vibration = VIB_ALL;
    startEditing();
    AudioItem* sound = timerSound(*this, &vibration);
    if (runState == 3)
        runState = 4;
    // The announcement plays outside the access; without one the access is kept for the steps.
    if (sound) {
        finishEditing(false);
        playAudioItem(sound, vibration, false);
        startEditing();
    }
    readControls(*this);
    if (linkHost)
        linkHost->run(dt);
    updateSwitches(dt);
    updateSequencer(dt);
    updateTimers(dt);
    updateAuxiliary(dt);
    transform(out, dt);
    finishEditing(false);
}

// ---- controls and the pre-flight check ----------------------------------------------------------

void Model::updateValues()
{
    readControls(*this);
}

int Model::stopPreflightCheck()
{
    if (runState == 0)
        return 1;
    if (runState >= 2 && runState <= 4) {
        runState = 4;
        modelFlags &= ~MODEL_PREFLIGHT_VIOLATED;
        return 1;
    }
    return 0;
}

// ---- delays -------------------------------------------------------------------------------------

short Model::slew(short target, short current, uint8_t delayUp, uint8_t delayDown, short dt)
{
    return shapingstep::slewed(target, current, delayUp, delayDown, dt);
}

// ---- switches, sequencers, timers -----------------------------------------------------------------

// Model::updateSwitches is with the logical switch's step (model_support.cpp), which it runs inline.

void Model::updateSequencer(int dt)
{
    if (!modelEditing)
        return;
        // All ten in a row: most rest without a switch, a test and two stores each.
#pragma GCC unroll 10
    for (Sequencer& s : sequence)
        s.update(dt);
}

// Model::updateTimers is with the timer's steps (model_sequencer_timer.cpp), which it runs inline.

namespace {

// The announcement of a timer on which a whole second passed, its mark cleared; null when none is
// due.
AudioItem* timerAnnouncement(Timer* t, VibrationReportType* vib)
{
    t->flags &= ~TIMER_SECOND_PASSED;
    Vector<AudioItem>* list
        = config.getAudioTimerList(static_cast<ReportType>(t->type >> TIMER_REPORT_SHIFT));
    if (!list)
        return nullptr;
    const auto found = [&](int64_t key) -> AudioItem* {
        const int index = list->find(static_cast<int16_t>(key));
        if (index < 0)
            return nullptr;
        if (vib)
            *vib = static_cast<VibrationReportType>((t->flags & TIMER_VIB_MASK) >> TIMER_VIB_SHIFT);
        return &list->data[index];
    };
    // Seconds since the start.
    const int64_t time = t->time, initial = t->initTime, destination = t->destTime;
    const int64_t elapsed = time > initial ? time - initial : initial - time;
    if (elapsed <= 32766999) {
        if (AudioItem* item = found(elapsed / 1000))
            return item;
    }
    // Seconds before the destination (negative keys) while it is still ahead.
    const bool ahead
        = (destination >= initial && destination >= time) || (destination < initial && destination <= time);
    const int64_t key = ahead ? -roundedSeconds(destination > time ? destination - time : time - destination)
                              : roundedSeconds(time > destination ? time - destination : destination - time);
    if (key < -32767 || key > 0)
        return nullptr;
    return found(key);
}

// Model::getActualTimerSound from timer `first` on, the first with a passed second.
[[gnu::noinline]] AudioItem* timerAnnouncementFrom(Vector<Timer>& timers, unsigned first,
                                                   VibrationReportType* vib)
{
    for (unsigned i = first; i < timers.count; i++) {
        Timer* t = &timers.data[i];
        if (!(t->flags & TIMER_SECOND_PASSED))
            continue;
        if (AudioItem* item = timerAnnouncement(t, vib))
            return item;
    }
    return nullptr;
}

}  // namespace

AudioItem* Model::getActualTimerSound(VibrationReportType* vib)
{
    return timerSound(*this, vib);
}

// ---- the transform ----------------------------------------------------------------------------------

void Model::transform(Vector<short>& out, short dt)
{
    // Nothing of the cycle selects another mode or changes the list: the steps below share it.
    FlightMode* fm = getActualFlightMode(true);
    if (!fm)
        return;
    // 2: a flight-mode change, computed twice; a mode after a reset (-1) is no change.
    int changed = 0;
    if (actualFlightMode != previousFlightMode)
        changed = previousFlightMode >= 0 ? 2 : 0;

    for (;;) {
        emptyOutputs(out);
        const int32_t mode = config.trainerMode;

        // A student sends its raw controls: the trainer entries, then the functions below.
        if (mode == TRAINER_STUDENT) {
            for (TrainerSwitch& t : trSwitches) {
                if (t.enable && t.sw.isAssigned() && t.channel >= 1)
                    putOutput(out, static_cast<unsigned>(t.channel - 1), t.sw.getValue());
            }
        }

        // The function values stay in `out` only where the pass ends after them (a student, a model
        // that is not running); otherwise the servo stage empties it again. Put in order onto the
        // emptied vector with room for them all, they would leave only their marks: those alone then.
        const bool valuesKept = mode == TRAINER_STUDENT || mode == TRAINER_TEACHER
            || mode == TRAINER_TEACHER_PPM || runState == 0
            || !cycleoutputs::takesInPlace(out, functions.count);
        bool teacher = false;
        const bool idle = autotrimIdle(*this);
        readySteps(cyclePlan, dt);
        PassShaping pass{config.model.actualFlightMode == config.model.previousFlightMode,
                         shapingstep::PassRates(!planAfresh && !TeacherActive, &cyclePlan.stageRates),
                         runState == 4 && throttleStartCount <= 0};
        // The settings of the functions in the mode, taken once: a pass edits no list.
        FunctionSpec* const specs = fm->functionSpecs.data;
        const unsigned specCount = fm->functionSpecs.count;
        // The link's timeout is read for every function, as it may run out within the pass.
        const bool linkMode = mode == TRAINER_TEACHER || mode == TRAINER_TEACHER_PPM;
        // The list keeps its place and count through the pass (a reading may sort it in place).
        ModelFunction* const fns = functions.data;
        const unsigned fnCount = functions.count;
        // Outside a trainer link every function takes its own step: one test a function.
        const bool ownSteps = !linkMode && mode != TRAINER_STUDENT;
        for (unsigned i = 0; i < fnCount; i++) {
            ModelFunction* fn = &fns[i];
            if (!ownSteps) {
                const bool linkUp = linkMode
                    && ((mode == TRAINER_TEACHER && packetTimeout2.load() <= 1999)
                        || mode == TRAINER_TEACHER_PPM);
                if (linkUp && trainerSwitch.isOn()) {
                    const int16_t s = fn->trainerChannel >= 1
                        ? Control::getStudentInput(static_cast<uint8_t>(fn->trainerChannel - 1))
                        : 0;
                    putOutput(out, i,
                              transformFunction(fn, static_cast<int>(i), fn->updateTrainerInputs(s), dt));
                    teacher = true;
                    continue;
                }
                if (mode == TRAINER_STUDENT) {
                    if (fn->trainerChannel >= 1)
                        putOutput(out, static_cast<unsigned>(fn->trainerChannel - 1), fn->updateInputs());
                    continue;
                }
            }
            const short value = functionStep(*this, fm, fn, i < specCount ? &specs[i] : nullptr,
                                             i < MAX_FUNCTIONS ? &cyclePlan.functionShapes[i] : nullptr,
                                             fn->updateInputs(), dt, idle, pass);
            if (valuesKept)
                putOutput(out, i, value);
        }
        if (!valuesKept)
            cycleoutputs::putsInPlace(out, functions.count);
        TeacherActive = teacher;

        // A student or a model that is not running computes no outputs, and its servos no trims
        // (the servo stage sets every servo's trims otherwise). By pointer, the count taken once
        // (data may be null when the list is empty).
        if (mode == TRAINER_STUDENT || runState == 0) {
            ModelServo* servo = servos.data;
            for (unsigned n = servos.count; n; n--, servo++)
                servo->clearTrims();
            return;
        }

        if (runState == 1)
            runState = 2;
        if (runState == 2 && !(modelFlags & MODEL_PREFLIGHT_VIOLATED) && controlDifferent == 0
            && transmitterDifferent == 0)
            runState = 3;

        emptyOutputs(out);
        refreshCyclePlan();
        if (modelType == MODEL_AERO)
            updateAirbrake(fm, dt);
        else if (modelType == MODEL_HELI)
            updateThrottleLimiter(fm, dt);
        updateSnapRoll(fm, dt);

        updateMixes(fm, dt, changed != 0);

        fillOutputs(out, fm, changed != 0, dt);

        if (changed == 2) {
            changed = 1;
            continue;
        }
        previousFlightMode = actualFlightMode;
        return;
    }
}

namespace {

using FunctionShape = CyclePlan::FunctionShape;

// The gyro and governor functions, whose gain controls move their curves.
constexpr bool hasGainControls(int16_t code)
{
    return code == FUNC_GYRO1 || code == FUNC_GOVERNOR || code == FUNC_GYRO2 || code == FUNC_GYRO3;
}

// The gain controls of gyro or governor function `code` in flight mode fm.
inline SwitchItem* gainControlsOf(FlightMode& fm, int16_t code)
{
    if (code == FUNC_GOVERNOR)
        return fm.governorControls;
    if (code == FUNC_GYRO1)
        return &fm.gyroControls[0];
    if (code == FUNC_GYRO2)
        return &fm.gyroControls[3];
    return &fm.gyroControls[6];
}

// Two readings, one right after the other, that give the same: the items name the same control
// and read it alike, and reading it again changes nothing.
inline bool sameControlReading(const SwitchItem& a, const SwitchItem& b)
{
    return shapingstep::switchBits(a) == shapingstep::switchBits(b) && shapingstep::readsAlikeAgain(a);
}

// One side's shaping step in the function stage: the delay by the pass's test with the shape's
// steps (made for this dt), and the dual-rate
// reading with the values in force through the pass when `rates` is null (then pointing at them):
// the setting's own when its switch is unassigned, else the pass's.
[[gnu::always_inline]] inline void sideStep(PassShaping& pass, FunctionSpec& f, const FunctionShape& shape,
                                            int16_t input, int16_t dt, bool symmetric, int16_t* out,
                                            int16_t* delayState, int16_t* outPercent, const float* offsets,
                                            bool keepSign, const CurveTable* curve,
                                            const shapingstep::RatesInForce*& rates)
{
    const int16_t c = pass.delaysRun && shape.slews
        ? shapingstep::slewedWithin(input, *delayState, shape.rise, shape.fall)
        : input;
    *delayState = c;
    // Read after the delay's state is stored: a switch on a function can sort the function list,
    // and the state belongs to the function that held this place before.
    if (!rates)
        rates = shape.fixedRates ? &shape.rates : &pass.rates.of(f, shape.ratesId);
    shapingstep::stepAt(f, c, symmetric, out, outPercent, offsets, keepSign, curve, *rates);
}

// Function fn's step with its settings `shaping`, what follows from them in `shape` and their
// curve: both sides, and the totals the mixes read.
[[gnu::always_inline]] inline void shapeFunction(Model& m, FlightMode& fm, ModelFunction& fn,
                                                 FunctionSpec& shaping, const FunctionShape& shape,
                                                 const CurveTable* curve, short x, short dt,
                                                 PassShaping& pass)
{
    const uint8_t kind = shape.kind;
    const bool centred = !(kind == FunctionShape::THROTTLE && (m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION));
    const shapingstep::RatesInForce* rates = nullptr;
    if (kind == FunctionShape::GAIN) {
        const int16_t code = fn.code;
        SwitchItem* gainControls = gainControlsOf(fm, code);
        // Gains of the gyro and governor curves: a control's value times the setting's gain byte
        // (signed percent); one offset per curve point, the points past the three gains get none.
        float gains[9] = {};
        int16_t v = 0;
#pragma GCC unroll 3
        for (int k = 0; k < 3; k++) {
            if (k == 0 || m.planAfresh || !sameControlReading(gainControls[k], gainControls[k - 1]))
                v = gainControls[k].getValue();
            gains[k] = v * shaping.pointsOut[3 + k] / 400000.0f;
        }
        sideStep(pass, shaping, shape, x, dt, true, &fn.output, &fn.delayState, &fn.outputPercent, gains,
                 code != FUNC_GOVERNOR, curve, rates);
    } else {
        sideStep(pass, shaping, shape, x, dt, centred, &fn.output, &fn.delayState, &fn.outputPercent, nullptr,
                 false, curve, rates);
    }

    if (kind == FunctionShape::THROTTLE && m.modelType == MODEL_HELI)
        m.limitThrottle(&fm, &fn.output);

    // Aileron and rudder drive mirrored pairs of servos.
    if (kind == FunctionShape::MIRRORED) {
        if (shaping.flags & SPEC_SYM) {
            // The mirrored side shapes with the same reading of the dual-rate switch: since then only
            // the function's own values changed, which only a function source reads.
            if (m.planAfresh || shaping.drSwitch.sourceKind == SOURCE_FUNCTION)
                rates = nullptr;
            sideStep(pass, shaping, shape, static_cast<int16_t>(-x), dt, centred, &fn.mirroredOutput,
                     &fn.mirroredDelayState, nullptr, nullptr, false, curve, rates);
        } else {
            fn.mirroredOutput = static_cast<int16_t>(-fn.output);
        }
    } else {
        fn.mirroredOutput = fn.output;
    }

    // Last cycle's totals for the mixes' M-Link; S-Link adds to this cycle's. Both of last cycle's
    // moved as one word (the compiler would otherwise pack all four through vector registers).
    static_assert(offsetof(ModelFunction, negativeTotal) == offsetof(ModelFunction, positiveTotal) + 4
                      && offsetof(ModelFunction, previousPositiveTotal)
                          == offsetof(ModelFunction, positiveTotal) + 8
                      && offsetof(ModelFunction, previousNegativeTotal)
                          == offsetof(ModelFunction, previousPositiveTotal) + 4,
                  "the totals in pairs");
    uint64_t totals;
    std::memcpy(&totals, &fn.positiveTotal, sizeof totals);
    std::memcpy(&fn.previousPositiveTotal, &totals, sizeof totals);
    fn.positiveTotal = fn.output;
    fn.negativeTotal = fn.mirroredOutput;
}

// A setting without a place in the plan (a flight mode out of step with the functions shapes with
// the defaults): what follows from it made for this step alone, the curve from its points. Rare,
// so kept apart from the common step.
[[gnu::noinline, gnu::cold]] void shapeUnplanned(Model& m, FlightMode& fm, ModelFunction& fn,
                                                 FunctionSpec& shaping, short x, short dt, PassShaping& pass)
{
    FunctionShape shape;
    shape.build(shaping, fn.code, false);
    shape.makeSteps(dt);
    shape.ratesId = shapingstep::PassRates::NO_ID;
    shapeFunction(m, fm, fn, shaping, shape, nullptr, x, dt, pass);
}

[[gnu::noinline, gnu::cold]] void shapeWithDefaults(Model& m, FlightMode& fm, ModelFunction& fn, short x,
                                                    short dt, const PassShaping& pass)
{
    FunctionSpec defaults(fn.code);
    PassShaping own{pass.delaysRun, shapingstep::PassRates(false), false};
    shapeUnplanned(m, fm, fn, defaults, x, dt, own);
}

// The rates id for a shape made from setting f: that of another shape with f's rates key, else a
// new one. Another shape's image and id were made together, so its id stands for its image's key.
uint64_t ratesIdOf(CyclePlan& plan, const FunctionSpec& f)
{
    using shapingstep::PassRates;
    const PassRates::Key key
        = PassRates::keyAt(reinterpret_cast<const unsigned char*>(&f) + FunctionShape::FROM);
    for (const FunctionShape& other : plan.functionShapes) {
        if (other.ratesId != 0 && PassRates::keyAt(other.image) == key)
            return other.ratesId;
    }
    return ++plan.lastRatesId;
}

[[gnu::noinline]] void remakeShape(CyclePlan& plan, FunctionShape& shape, FunctionSpec& shaping, int16_t code,
                                   int16_t dt)
{
    shape.ratesId = ratesIdOf(plan, shaping);
    shape.build(shaping, code, true);
    shape.makeSteps(dt);
}

[[gnu::noinline]] void remakeSteps(CyclePlan& plan, int16_t dt)
{
    for (FunctionShape& shape : plan.functionShapes)
        shape.makeSteps(dt);
    plan.stepsDt = dt;
}

// Every shape's delay steps for cycles of dt ms, made again when dt changes: once a pass, as a
// shape made again in the pass makes them too.
inline void readySteps(CyclePlan& plan, int16_t dt)
{
    if (plan.stepsDt != dt)
        remakeSteps(plan, dt);
}

// A function's settings `shape` for setting `shaping` of a function with `code`, made again when
// they differ (every time with planAfresh), with the delays' steps of dt (readySteps).
[[gnu::always_inline]] inline void readyShape(Model& m, FunctionShape& shape, FunctionSpec& shaping,
                                              int16_t code, int16_t dt)
{
    if (m.planAfresh || !shape.matches(shaping, code))
        remakeShape(m.cyclePlan, shape, shaping, code, dt);
}

// Whether the automatic trim can do anything this step: a stick out past 10 % with the trim form
// open, an autotrim switch to read, or a trim's walk to clear. Otherwise it would only set an
// accumulator that is 0 already to 0.
inline bool autotrimActs(const Model& m, short x)
{
    if (((m.modelFlags & MODEL_TRIM_FORM_OPEN) && (x > 400 || x < -400)) || m.autotrimSwitch.isAssigned())
        return true;
    // The four accumulators the walk uses, tested as one word.
    uint64_t walks;
    static_assert(sizeof walks == 4 * sizeof m.trimAccumulators[0], "four accumulators");
    std::memcpy(&walks, m.trimAccumulators, sizeof walks);
    return walks != 0;
}

// The automatic trim can do nothing in a whole pass: the trim form closed, no autotrim switch and
// no walk to clear. Only the trim's own step changes those in a pass, and then it does not run.
bool autotrimIdle(const Model& m)
{
    return !(m.modelFlags & MODEL_TRIM_FORM_OPEN) && !autotrimActs(m, 0);
}

}  // namespace

namespace {

// Model::transformFunction, inline in the function stage of the transform, with fm the active
// flight mode (getActualFlightMode(false)) and trimIdle what autotrimIdle gave for the pass (false:
// the automatic trim's own tests decide).
// `shaping` is fm's setting at the function's index, null when fm has none there (it shapes with
// the defaults); `shape` the plan's shape of the index, null past them.
[[gnu::always_inline]] inline short functionStep(Model& m, FlightMode* fm, ModelFunction* fn,
                                                 FunctionSpec* shaping, FunctionShape* shape, short x,
                                                 short dt, bool trimIdle, PassShaping& pass)
{
    const int16_t code = fn->code;
    switch (pass.running ? 4 : m.runState) {
    case 0:
        fn->delayState = fn->mirroredDelayState = 0;
        fn->output = fn->mirroredOutput = 0;
        return 0;
    case 1:
        fn->delayState = x;
        fn->mirroredDelayState = static_cast<int16_t>(code == FUNC_AILERON || code == FUNC_RUDDER ? -x : x);
        fn->output = fn->mirroredOutput = 0;
        break;
    case 4:
        // After a throttle-idle alarm the throttle stays at idle until its stick has rested
        // there for ten cycles in a row.
        if (!pass.running && m.throttleStartCount > 0 && code == FUNC_THROTTLE) {
            bool idle;
            if (m.modelType == MODEL_AERO || m.modelType == MODEL_HELI || m.modelType == MODEL_COPTER
                || (m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION)) {
                idle = x >= -5999 && x < -2000;
                x = -4000;
            } else {
                idle = x >= -499 && x <= 499;
                x = 0;
            }
            if (idle)
                m.throttleStartCount--;
            else
                m.throttleStartCount = THROTTLE_START_CYCLES;
        }
        // The servo set-up form holds this function where it was.
        if (m.heldFunction == code)
            x = fn->delayState;
        break;
    default:
        break;
    }

    if (!fm)
        return 0;
    if (shaping) {
        if (shape) {
            readyShape(m, *shape, *shaping, code, dt);
            shapeFunction(m, *fm, *fn, *shaping, *shape, &shape->curve, x, dt, pass);
        } else {
            shapeUnplanned(m, *fm, *fn, *shaping, x, dt, pass);
        }
    } else {
        shapeWithDefaults(m, *fm, *fn, x, dt, pass);
    }

    // Automatic trim: while the trim form is open a held stick walks its trim.
    // The pass's idle test first: in most passes it decides alone.
    if (trimIdle)
        return fn->output;
    if (code != FUNC_THROTTLE && code != FUNC_COLLECTIVE && (fn->control.flags & SWITCH_FULL_RANGE)
        && m.runState == 4 && autotrimActs(m, x)) {
        int t = -1;
        for (int k = 0; k < 4 && t < 0; k++) {
            if (fm->trims[k].function == code)
                t = k;
        }
        if (t < 0)
            return fn->output;
        const bool enabled = !m.autotrimSwitch.isAssigned() || m.autotrimSwitch.getValue() > 0;
        if ((x > 400 || x < -400) && (m.modelFlags & MODEL_TRIM_FORM_OPEN) && enabled) {
            const int64_t b = int64_t(x) * x * dt / 80000;
            if (m.trimAccumulators[t] - b > 0) {
                m.trimAccumulators[t] = static_cast<int16_t>(m.trimAccumulators[t] - b);
            } else {
                m.trimAccumulators[t] = 8000;
                if ((x < 0) == ((fn->control.flags & SWITCH_REVERSED) != 0))
                    m.rawTrimUp(static_cast<short>(t));
                else
                    m.rawTrimDown(static_cast<short>(t));
            }
        } else {
            m.trimAccumulators[t] = 0;
        }
    }
    return fn->output;
}

}  // namespace

short Model::transformFunction(ModelFunction* fn, int index, short x, short dt)
{
    if (!fn)
        return 0;
    PassShaping alone{config.model.actualFlightMode == config.model.previousFlightMode,
                      shapingstep::PassRates(false), false};
    CyclePlan::FunctionShape* shape
        = index >= 0 && index < MAX_FUNCTIONS ? &cyclePlan.functionShapes[index] : nullptr;
    FlightMode* fm = getActualFlightMode(false);
    FunctionSpec* shaping
        = fm && index >= 0 && index < fm->functionSpecs.count ? &fm->functionSpecs.data[index] : nullptr;
    readySteps(cyclePlan, dt);
    return functionStep(*this, fm, fn, shaping, shape, x, dt, false, alone);
}

void CyclePlan::FunctionShape::build(FunctionSpec& f, int16_t code, bool withCurve)
{
    std::memcpy(image, reinterpret_cast<const unsigned char*>(&f) + FROM, BYTES);
    codeKey = keyOf(code);
    kind = hasGainControls(code)                      ? GAIN
        : code == FUNC_AILERON || code == FUNC_RUDDER ? MIRRORED
        : code == FUNC_THROTTLE                       ? THROTTLE
                                                      : PLAIN;
    fixedRates = !f.drSwitch.isAssigned();
    if (fixedRates) {
        rates.reading = shapingstep::readingOf(f.drSwitch, f.flags, false);
        shapingstep::takeRates(rates, f);
    }
    if (withCurve)
        curve.build(f.curveType, f.pointsIn, f.pointsOut, (f.flags & SPEC_SMOOTH_CURVE) != 0);
}

void CyclePlan::FunctionShape::makeSteps(int16_t dt)
{
    // The delays in the image: those of the setting it was made from.
    const uint8_t up = image[offsetof(FunctionSpec, delayPos) - FROM];
    const uint8_t down = image[offsetof(FunctionSpec, delayNeg) - FROM];
    rise = shapingstep::moveLimit(shapingstep::delayStep(dt, up));
    fall = shapingstep::moveLimit(shapingstep::delayStep(dt, down));
    slews = (up | down) != 0;
}
