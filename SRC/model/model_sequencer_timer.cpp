// The sequencer's run through its point lists and the timer's counting,
// laps and resets: the per-cycle steps and the point and time operations.

#include <cstdint>
#include <cstdlib>

#include "model/model.h"
#include "model/model_sequencer.h"
#include "model/model_timer.h"
#include "runtime/utils.h"

// ---- Sequencer -------------------------------------------------------------------

namespace {

void insertInto(SequencerCurve& c, unsigned short time, signed char value)
{
    if (c.count >= SEQ_MAX_POINTS || time > SEQ_MAX_TIME)
        return;
    unsigned at = 0;
    while (at < c.count && c.times[at] < time)
        at++;
    if (at < c.count && c.times[at] == time)
        return;
    for (unsigned j = c.count; j > at; j--) {
        c.times[j] = c.times[j - 1];
        c.values[j] = c.values[j - 1];
    }
    c.times[at] = time;
    c.values[at] = value;
    c.count++;
}

void deleteFrom(SequencerCurve& c, int index)
{
    if (c.count > SEQ_MAX_POINTS)
        c.count = SEQ_MAX_POINTS;
    if (index < 0 || index >= c.count)
        return;
    for (unsigned j = static_cast<unsigned>(index) + 1; j < c.count; j++) {
        c.times[j - 1] = c.times[j];
        c.values[j - 1] = c.values[j];
    }
    c.count--;
    c.times[c.count] = 0;
    c.values[c.count] = 0;
}

int nearestIn(const SequencerCurve& c, int time)
{
    int best = -1;
    long bestDistance = 0;
    for (unsigned i = 0; i < c.count && i < SEQ_MAX_POINTS; i++) {
        long d = std::labs(static_cast<long>(c.times[i]) - time);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// Both lists start at (0 ms, 0 %). The value at t ms, integer arithmetic in
// the firmware's order (multiply, then divide toward zero): the first segment that holds t.
[[gnu::always_inline]] inline int16_t interpolate(const SequencerCurve& c, int32_t t)
{
    const unsigned n = c.count < SEQ_MAX_POINTS ? c.count : SEQ_MAX_POINTS;
    if (n == 0)
        return 0;
    int32_t t0 = 0;
    int v0 = 0;
    for (unsigned i = 0; i < n; i++) {
        const int32_t t1 = c.times[i] * 100;
        const int v1 = c.values[i];
        if (t0 <= t && t <= t1) {
            if (t1 == t0)
                return static_cast<int16_t>(v1 * 40);
            return static_cast<int16_t>(v0 * 40 + int64_t(t - t0) * (v1 - v0) * 40 / (t1 - t0));
        }
        t0 = t1;
        v0 = v1;
    }
    // Beyond the last point the value rests there.
    return static_cast<int16_t>(v0 * 40);
}

}  // namespace

void Sequencer::insertPoint(unsigned short t, signed char v)
{
    insertInto(forward, t, v);
}

void Sequencer::insertPointBack(unsigned short t, signed char v)
{
    insertInto(back, t, v);
}

void Sequencer::deletePoint(int index)
{
    deleteFrom(forward, index);
}

void Sequencer::deletePointBack(int index)
{
    deleteFrom(back, index);
}

int Sequencer::getNearestTimeIndex(int t) const
{
    return nearestIn(forward, t);
}

int Sequencer::getNearestTimeIndexBack(int t) const
{
    return nearestIn(back, t);
}

namespace {

// Sequencer::interpolatePoints, inline in the sequencer's step, which takes it in every cycle of a
// run.
[[gnu::always_inline]] inline int16_t pointsValue(const Sequencer& q)
{
    const bool useBack = (q.flags & SEQ_ASYMM) && !(q.flags & SEQ_FORWARD);
    return interpolate(useBack ? q.back : q.forward, q.time);
}

}  // namespace

int16_t Sequencer::interpolatePoints() const
{
    return pointsValue(*this);
}

void Sequencer::run(int dt)
{
    // The switch first: the reading may be a call, and nothing of the step then waits across it.
    const bool on = sw.getValue() > 0;
    const bool asymm = flags & SEQ_ASYMM;
    const bool cycle = flags & SEQ_CYCLE;
    const bool finish = flags & SEQ_FINISH;
    const unsigned n = forward.count < SEQ_MAX_POINTS ? forward.count : SEQ_MAX_POINTS;
    const unsigned nb = back.count < SEQ_MAX_POINTS ? back.count : SEQ_MAX_POINTS;

    if (on && !(flags & SEQ_RUNNING))
        flags |= SEQ_ARMED;
    if (!on)
        flags &= ~SEQ_ARMED;
    const bool cyc = cycle && (flags & SEQ_ARMED);

    auto setFlag
        = [this](uint8_t bit, bool set) { flags = static_cast<uint8_t>(set ? flags | bit : flags & ~bit); };
    auto forwardBit = [this] { return (flags & SEQ_FORWARD) != 0; };
    auto rest = [this] {
        time = 0;
        value = 0;
        flags &= ~SEQ_RUNNING;
    };
    // Cycle turnaround at the end of the forward list: one cycle rests there,
    // because the cleared armed bit makes the next cycle run backward.
    auto turnAtEnd = [&] {
        setFlag(SEQ_FORWARD, cyc);
        if (!cyc && asymm)
            time = 0;
        flags &= ~SEQ_ARMED;
        flags |= SEQ_RUNNING;
    };
    // Cycle turnaround at the start: the next cycle runs forward again.
    auto turnAtStart = [&] {
        setFlag(SEQ_FORWARD, cyc);
        flags |= SEQ_RUNNING | SEQ_ARMED;
    };
    // Runs the time on toward `end`, a list's last point; true while short of it. At the end
    // the time stops there and the run is over.
    auto runToward = [&](int32_t end) {
        time += dt;
        const bool reached = time > end;
        if (reached) {
            time = end;
            flags &= ~SEQ_RUNNING;
        }
        value = pointsValue(*this);
        return !reached;
    };

    if (forwardBit() != on)
        flags |= SEQ_RUNNING;
    if (!finish) {
        bool direction = cycle ? cyc : on;
        if (direction != forwardBit() && asymm)
            time = 0;
        setFlag(SEQ_FORWARD, direction);
    }

    if (forwardBit()) {
        if (n == 0) {
            if (!asymm || nb == 0 || (on && !cycle)) {
                rest();
            } else {
                // To the return list.
                flags &= ~(SEQ_FORWARD | SEQ_ARMED);
                flags |= SEQ_RUNNING;
                time = 0;
            }
            return;
        }
        if (runToward(forward.times[n - 1] * 100))
            return;
        if (finish && !on) {
            flags &= ~SEQ_FORWARD;
            flags |= SEQ_RUNNING;
            if (asymm)
                time = 0;
        } else if (on && cycle) {
            turnAtEnd();
        }
        return;
    }

    if (!asymm) {
        if (n == 0) {
            rest();
            return;
        }
        // Back from the end of the list at most: a point deleted on the way back shortens it.
        const int32_t end = forward.times[n - 1] * 100;
        if (time > end)
            time = end;
        time -= dt;
        if (time > 0) {
            value = pointsValue(*this);
            return;
        }
        time = 0;
        value = pointsValue(*this);
        flags &= ~SEQ_RUNNING;
        if (on && (finish || cycle)) {
            if (finish)
                flags |= SEQ_FORWARD | SEQ_RUNNING;
            if (cycle)
                turnAtStart();
        }
        return;
    }

    if (nb == 0) {
        if (!on || n == 0) {
            rest();
        } else {
            flags |= SEQ_FORWARD | SEQ_RUNNING;
            if (cycle)
                flags |= SEQ_ARMED;
            time = 0;
        }
        return;
    }
    if (runToward(back.times[nb - 1] * 100))
        return;
    if (!on)
        return;
    if (finish) {
        flags |= SEQ_FORWARD | SEQ_RUNNING;
        if (!cycle) {
            time = 0;
        } else if (cyc) {
            flags |= SEQ_ARMED;
            time = 0;
        } else {
            turnAtStart();
        }
    } else if (cycle) {
        if (cyc)
            flags |= SEQ_FORWARD;
        flags |= SEQ_RUNNING | SEQ_ARMED;
    }
}

// ---- Timer -------------------------------------------------------------------------------

void Timer::restart()
{
    time = initTime;
    lapCount = -1;
    laps[0] = 0;
}

void Timer::setValues(const String& newLabel, int initial, int destination, TimerType timerType,
                      ReportType report, const SwitchItem& start, ResetType reset, VibrationReportType vib,
                      signed char binding, const SwitchItem& resetSw)
{
    label = newLabel;
    initTime = initial;
    destTime = destination;
    type = static_cast<uint8_t>((timerType & TIMER_TYPE_MASK) | (report & 0x0F) << TIMER_REPORT_SHIFT);
    startSwitch = start;
    resetSwitch = resetSw;
    flags = static_cast<uint8_t>((flags & 0x80) | (reset & TIMER_RESET_MASK)
                                 | ((vib << TIMER_VIB_SHIFT) & TIMER_VIB_MASK) | TIMER_SWITCH_WAS_ON);
    modeBinding = binding;
    restart();
}

void Timer::resetShort()
{
    if (getResetType() == RESET_SHORT)
        restart();
}

void Timer::resetLong()
{
    if (getResetType() == RESET_LONG)
        restart();
}

void Timer::count(int dt)
{
    flags |= TIMER_RUNNING;
    int64_t old = time;
    int64_t next;
    int64_t limit;
    if (destTime < initTime) {
        limit = -TIMER_LIMIT;
        next = old - dt;
        if (next < limit)
            next = limit;
    } else {
        limit = TIMER_LIMIT;
        next = old + dt;
        if (next > limit)
            next = limit;
    }
    bool passed = old / 1000 != next / 1000 || (old < 0 && next >= 0) || (old > 0 && next <= 0)
        || (next == limit && std::llabs(limit - old) > 999);
    if (passed && old != initTime)
        flags |= TIMER_SECOND_PASSED;
    time = static_cast<int32_t>(next);
}

void Timer::updateTime(int dt, bool frozen)
{
    const bool assigned = startSwitch.isAssigned();
    const bool on = assigned && startSwitch.getValue() > 0;
    const bool started = timerButtonState != 0;

    if (!on) {
        flags &= ~TIMER_SWITCH_WAS_ON;
        if (frozen)
            return;
        TimerType t = getType();
        if ((started && (flags & TIMER_RUNNING) && (t == TIMER_FREE_RUNNING || t == TIMER_LAPS))
            || (!assigned && started)) {
            count(dt);
            return;
        }
        flags &= ~TIMER_RUNNING;
        return;
    }

    if (!(flags & TIMER_SWITCH_WAS_ON)) {
        // Rising edge of the start switch.
        flags |= TIMER_SWITCH_WAS_ON;
        if (frozen)
            return;
        if (!started)
            timerButtonState = 1;
        if (getType() == TIMER_LAPS) {
            if (lapCount < 0) {
                lapCount = 0;  // the first start only opens the list
            } else if (lapCount < TIMER_MAX_LAPS) {
                int64_t d = std::llabs(static_cast<int64_t>(time) - initTime);
                laps[lapCount] = static_cast<uint16_t>(d > 3599999 ? 36000 : d / 100);
                lapCount++;
                time = initTime;
            }
        }
        count(dt);
        return;
    }

    if (frozen)
        return;
    if (started && (flags & TIMER_RUNNING))
        count(dt);
    else
        flags &= ~TIMER_RUNNING;
}

bool Timer::isReset()
{
    // Asked in every cycle; most timers have no reset switch.
    return resetSwitch.isOnRarely();
}

void Timer::checkReset()
{
    if (!isReset())
        return;
    restart();
    if (startSwitch.isAssigned() && startSwitch.getValue() <= 0)
        flags &= ~TIMER_RUNNING;
}

// ---- the model's steps -------------------------------------------------------------------

namespace {

constexpr uint64_t MODEL_TIME_MAX = 35999999999ull;  // 9999:59:59.999

}  // namespace

// Beside the timer's steps, so that they run inline in the loop.
[[gnu::flatten]] void Model::updateTimers(int dt)
{
    if (!modelEditing)
        return;
    if (runState == 4 && timerButtonState == 1) {
        const uint64_t t = modelTime + static_cast<uint64_t>(dt > 0 ? dt : 0);
        modelTime = t < MODEL_TIME_MAX ? t : MODEL_TIME_MAX;
    }
    if (!timers.count)
        return;
    const FlightMode* fm = getActualFlightMode(false);
    const bool frozen = runState != 4;
    // Inside the model access, every timer of the list (what getTimer gives). The steps change no
    // list: it is taken once.
    Timer* t = timers.data;
    for (unsigned n = timers.count; n; n--, t++) {
        bool runs = false;
        if (t->modeBinding == 0) {
            runs = true;
        } else if (t->modeBinding > 0) {
            runs = fm && t->modeBinding == fm->id;
        } else if (t->modeBinding == -1 && fm) {
            // Bound to the flight modes that show the timer on the main screen.
            for (unsigned k = 0; k < fm->displayedItems.count && !runs; k++) {
                const TimerTelemList& item = fm->displayedItems.data[k];
                runs = (item.flags & DISPLAYED_KIND_MASK) == DISPLAYED_TIMER && item.id == t->id;
            }
        }
        if (runs)
            t->updateTime(dt, frozen);
        t->checkReset();
    }
}

bool Timer::getTime(RTC_t* out, signed char lap) const
{
    if (!out)
        return false;
    bool lapRead = lap >= 0 && lap < lapCount && lap < TIMER_MAX_LAPS && getType() == TIMER_LAPS;
    int64_t ms = lapRead ? static_cast<int64_t>(laps[static_cast<int>(lap)]) * 100
                         : std::llabs(static_cast<int64_t>(time));
    int64_t hours = ms / 3600000;
    out->day = 0;
    out->hour = static_cast<uint8_t>(hours > 99 ? 99 : hours);
    out->minute = static_cast<uint8_t>(ms / 60000 % 60);
    out->second = static_cast<uint8_t>(ms / 1000 % 60);
    out->reservedWord = static_cast<uint16_t>(ms % 1000);
    return lapRead;
}
