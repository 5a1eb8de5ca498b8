#pragma once

// A sequencer: a switch-started run through a forward and a return list of points.

#include <cstdint>

#include "model/model_record.h"
#include "model/model_switches.h"

struct SequencerCurve {
    uint8_t count = 0;        // points in use, 0..16
    uint16_t times[16] = {};  // 0.1 s, ascending, at most 9999
    int8_t values[16] = {};   // percent
};

enum : uint8_t {
    SEQ_ASYMM = 0x01,          // the way back uses the return list
    SEQ_CYCLE = 0x02,          // repeats while the switch is on
    SEQ_FINISH = 0x04,         // a started run always completes
    SEQ_FORWARD = 0x08,        // run time: running direction
    SEQ_RUNNING = 0x10,        // run time: a run is in progress
    SEQ_SWITCH_MEMORY = 0x20,  // run time: the switch reading kept during a run
    SEQ_ARMED = 0x40,          // run time: the switch was seen on while at rest
    SEQ_STORED_FLAGS = SEQ_ASYMM | SEQ_CYCLE | SEQ_FINISH,
};

constexpr uint8_t SEQ_MAX_POINTS = 16;
constexpr uint16_t SEQ_MAX_TIME = 9999;  // 0.1 s

class Sequencer {
public:
    SwitchItem sw{false, true};  // "Switch"
    FixedString<31> label;       // "Label"
    uint8_t override = 0;        // "Override": 1-based output, 0 none
    uint8_t flags = 0;           // bit 0 "Asymm", 1 "Cycle", 2 "Finish", 3-6 run time
    SequencerCurve forward;      // "Points"
    SequencerCurve back;         // "PointsB"
    int32_t time = 0;            // run time, ms
    int16_t value = 0;           // run time, -5000..5000

    // Label emptied, switch reset, settings and run-time state cleared.
    void clear();

    // One step of dt ms; without a switch the sequencer rests at 0 (most of a model's ten).
    void update(int dt)
    {
        if (sw.isAssignedRarely()) {
            run(dt);
        } else {
            time = 0;
            value = 0;
        }
    }
    // Points of the forward / return list, kept ascending by time; a full
    // list, a time above 9999 or one already present is ignored.
    void insertPoint(unsigned short time, signed char value);
    void insertPointBack(unsigned short time, signed char value);
    void deletePoint(int index);
    void deletePointBack(int index);
    // The point nearest to time (0.1 s), the lower one on a tie; -1 when empty.
    int getNearestTimeIndex(int time) const;
    int getNearestTimeIndexBack(int time) const;
    // The value of the active list at the current time.
    int16_t interpolatePoints() const;

    // (model_cycle_support.cpp) Proportional: the current value. As a
    // switch: in cycle mode on while a run is in progress; otherwise the end
    // the last run reached.
    int16_t getValue(bool proportional);

private:
    // (model_sequencer_timer.cpp) update with a switch.
    void run(int dt);
};
