#pragma once
// SwitchItem: a reference to a value source (a physical control or one of the
// model's derived values) and the way that value is read.

#include <cstdint>

#include "model/control.h"
#include "model/functioncodes.h"

enum : uint8_t {
    SWITCH_REVERSED = 0x01,        // the result is inverted
    SWITCH_PROPORTIONAL = 0x02,    // read as a proportional value, not as a switch
    SWITCH_THREE_STATE = 0x04,     // control: compared with the threshold; others: threshold valid
    SWITCH_PROP_ALLOWED = 0x08,    // this slot may hold a proportional assignment
    SWITCH_FULL_RANGE = 0x10,      // a proportional value keeps -4000..4000
    SWITCH_BIT5 = 0x20,            // set only by loadSwitch; nothing reads it
    SWITCH_VOICE_EXCLUDED = 0x40,  // voice commands are not offered for this slot
    SWITCH_LATCH = 0x80,           // run time: the last switch decision was on
};

// Source kinds: negative = a physical control; 0..127 the derived sources.
constexpr int8_t SOURCE_CONTROL = -1;
constexpr uint8_t NO_CONTROL_INDEX = 0xFF;
enum : int8_t {
    SOURCE_LOGIC_FIRST = 0,  // logical switch = kind
    SOURCE_LOGIC_LAST = 31,
    SOURCE_VOICE_FIRST = 32,  // voice command kind - 31
    SOURCE_VOICE_LAST = 47,
    SOURCE_TELEMETRY_FIRST = 48,  // telemetry control kind - 48
    SOURCE_TELEMETRY_LAST = 63,
    SOURCE_ACCEL_FIRST = 64,  // accelerometer axis kind - 64
    SOURCE_ACCEL_LAST = 71,
    SOURCE_TIMER = 76,            // id = timer id
    SOURCE_FUNCTION = 77,         // id = function code
    SOURCE_SERVO = 78,            // id = output index
    SOURCE_FLIGHT_MODE = 79,      // id = flight-mode id
    SOURCE_SEQUENCER_FIRST = 80,  // sequencer kind - 80
    SOURCE_SEQUENCER_LAST = 89,
    SOURCE_PPM_FIRST = 90,  // PPM input channel kind - 90
    SOURCE_PPM_LAST = 97,
    SOURCE_TRIM_FIRST = 106,  // trim kind - 106 of the active flight mode
    SOURCE_TRIM_LAST = 111,
    SOURCE_APP_FIRST = 116,  // app (Lua) control kind - 116
    SOURCE_APP_LAST = 125,
    SOURCE_MAX = 127,  // the constant maximum
};

// The function code whose source reads the model's butterfly value.
constexpr int16_t FUNCTION_BUTTERFLY = 31;

// Set by the model computation while a function takes its value from the
// student of a teacher link; switch sources then follow the emulated
// controls of the trainer entries.
extern bool TeacherActive;

// Labels of the derived sources.
extern const char* const VOICECMD_NAMES[16];  // "KEY", "V01".."V15"
extern const char* const ACCELR_NAMES[8];
extern const char* const TIMER_NAMES[10];            // "T01".."T10", by list position
extern const char* const FUNC_NAMES[FUNC_LAST + 1];  // by function code 0..42
extern const char* const CHANNEL_NAMES[24];          // "O1".."O24"
extern const char* const FM_NAMES[10];               // "FM0".."FM9", by list position
extern const char* const SEQUENCER_NAMES[10];
extern const char* const PPM_NAMES[8];
extern const char* const TRIM_NAMES[6];
extern const char* const LOG_MAX_NAME;

class ControlItem;

// Field order and widths are the firmware's; nothing reads the record as raw
// bytes, so it is not packed.
class SwitchItem {
public:
    int16_t id = 0;                           // control id, or the source's number by kind
    uint8_t controlIndex = NO_CONTROL_INDEX;  // index of the control in the control set
    uint8_t flags = SWITCH_FULL_RANGE;        // SWITCH_*
    int16_t threshold = 4000;                 // switch point, -4000..4000
    int8_t sourceKind = SOURCE_CONTROL;

    // Unassigned; bit 3 and bit 6 are fixed per slot by the two arguments.
    explicit SwitchItem(bool proportionalAllowed = false, bool voiceExcluded = false);

    // Unassigned again, keeping bits 3 and 6; full range set, the rest clear.
    void reset();

    // A slot that allows proportional use is read proportionally by default.
    void setProportionalWhenAllowed()
    {
        if (flags & SWITCH_PROP_ALLOWED)
            flags |= SWITCH_PROPORTIONAL;
    }

    bool isAssigned() const { return id > 0 || sourceKind >= 0; }
    // isAssigned with each test expected false, for a slot asked in every cycle that mostly stays
    // unassigned: its rest is then the straight path.
    bool isAssignedRarely() const
    {
        return __builtin_expect(id > 0, 0) || __builtin_expect(sourceKind >= 0, 0);
    }
    // Assigned and reading above 0.
    bool isOn() { return isAssigned() && getValue() > 0; }
    // isOn through isAssignedRarely.
    bool isOnRarely() { return isAssignedRarely() && getValue() > 0; }

    // Stores a switch parsed from a file; the control index of a physical
    // control is looked up by its id.
    void loadSwitch(int16_t id, int8_t kind, bool reverse, bool proportional, bool fullRange, bool bit5,
                    int16_t threshold, bool thresholdValid);
    // A physical control read proportionally (only where the slot allows it).
    void setProportionalFunc(int8_t controlIndex, int16_t id);
    // A physical control read as a switch at the given position.
    void setSwitchFunc(int8_t controlIndex, int16_t id, int16_t threshold);
    // A derived source.
    void setSpecialFunc(int8_t kind, int16_t threshold, int16_t id);

    // The item of the assigned physical control, else null.
    ControlItem* getAssignedControl() const;

    // The source's value -4000..4000 (above 0 = on); 0 when unassigned or of
    // an unknown kind. Takes the model access when nobody holds it. The
    // commonest readings of a physical control outside a trainer link, over the
    // full range and at a switch position, are inline: the cycle reads some forty
    // sources.
    int16_t getValue()
    {
        if (sourceKind < 0 && !TeacherActive) {
            const unsigned index = fullRangeIndex();
            if (index < CONTROL_COUNT)
                return controlItems[index].value;
            const unsigned position = positionIndex();
            if (position < CONTROL_COUNT)
                return positionValue(position);
            return readControl();
        }
        return readOther();
    }
    // The reading rules of derived sources: the threshold with its latch (and
    // a window of +-99 with `hysteresis`), and the proportional reading.
    int16_t applyBinarySwitch(int16_t value, bool hysteresis);
    int16_t applyPropAndCenter(int16_t value, bool hysteresis);

    // The 2..3 character label of the source, "??" when unknown. Points into
    // a fixed table or a record of the model.
    const char* getLabel() const;

private:
    // The flags byte and the control index as one value, masked to `mask` and the index, less
    // `wanted`: below 26 only when those flags are as wanted and the index names a control (0x80
    // and up would be negative as the firmware's signed index: no control either), and then the
    // index. One test of the flags and the index together.
    unsigned indexIfFlags(unsigned mask, unsigned wanted) const
    {
        return ((static_cast<unsigned>(flags) << 8 | controlIndex) & (mask << 8 | 0xFF)) - (wanted << 8);
    }
    // Proportional over the full range and not reversed: the control's index, else 26 or more.
    unsigned fullRangeIndex() const
    {
        constexpr unsigned FULL = SWITCH_PROPORTIONAL | SWITCH_FULL_RANGE;
        return indexIfFlags(FULL | SWITCH_REVERSED, FULL);
    }
    // Read as a switch at a position (not proportional, the threshold naming the position): the
    // control's index, else 26 or more.
    unsigned positionIndex() const { return indexIfFlags(SWITCH_PROPORTIONAL | SWITCH_THREE_STATE, 0); }
    // 4000 while the control at that index is at the position, else -4000 (reversed: negated).
    int16_t positionValue(unsigned position)
    {
        const int v = controlItems[position].getValue(false) == threshold ? 4000 : -4000;
        return static_cast<int16_t>((flags & SWITCH_REVERSED) ? -v : v);
    }
    // The reading of a physical control not read at a switch position (positionIndex), which its
    // callers take first.
    int16_t readControl();
    // The trainer entry's reading of this source while a teacher follows the student; false
    // when no entry carries it.
    bool readStudent(int16_t* value) const;
    // getValue of a derived source.
    int16_t getSourceValue();
    // getValue but for a physical control outside a trainer link.
    int16_t readOther();
    // readOther but for a logical switch read inside the model access outside a trainer link.
    int16_t readOtherKinds();
};
