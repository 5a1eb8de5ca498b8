#pragma once
// The transmitter's 26 physical controls (sticks, sliders, knobs, switches,
// buttons) with their calibration and switch settings.

#include <cstdint>

enum ControlType : int32_t {
    CONTROL_ABSENT = -1,
    CONTROL_NONE = 0,
    CONTROL_PROPORTIONAL = 1,
    CONTROL_PROPORTIONAL2 = 2,
    CONTROL_SWITCH2 = 3,            // two-position switch
    CONTROL_SWITCH3 = 4,            // three-position switch
    CONTROL_BUTTON = 5,             // momentary
    CONTROL_PROPORTIONAL_DEAD = 7,  // proportional with a centre dead band
    CONTROL_HW_DEFAULT = 8,         // only for Control::setControlType
};

enum ControlRequired : uint8_t {
    REQUIRED_NONE = 0,
    REQUIRED_LOW = 1,
    REQUIRED_HIGH = 2,
    REQUIRED_CENTRE = 3,
};

enum : uint8_t {
    CONTROL_REQUIRED_MASK = 0x07,  // bits 0-2: the ControlRequired position
    CONTROL_TOGGLE = 0x08,         // a button latches
    CONTROL_STATE = 0x10,          // switch state (on / armed)
};

constexpr int CONTROL_COUNT = 26;

extern const ControlType DEFAULT_PROPORTIONAL_TYPES[8];
extern const char* const CONTROLS_AUXILIARY_NAMES[6];
extern const ControlType CONTROLS_AUXILIARY_TYPES[6];

// Hardware input type per switch slot, found by Control::detectControls.
extern int32_t inputTypes[12];
// Channel values received from a student transmitter and from the PPM input.
// The radio link refreshes them; PPMInputsTimeout counts the PPM input's age
// in link cycles (packetTimeout2, in ms, is the student link's).
extern int16_t studentInputs[32];
extern int16_t PPMInputs[8];
extern uint16_t PPMInputsTimeout;
// The transmitter's accelerometer and gyro, taken from the host positions by
// Control::getValues.
extern int16_t accelInputs[3];
extern int16_t gyroInputs[3];

// Switch ids by slot of the transmitter layouts, for moving switch
// assignments between them (0 = no switch in that slot).
constexpr int SWITCH_TABLE_SLOTS = 18;
extern const uint16_t TB24II_SWITCH_IDS[SWITCH_TABLE_SLOTS];
extern const uint16_t TA16_24_SWITCH_IDS[SWITCH_TABLE_SLOTS];
extern const uint16_t TB16_24_SWITCH_IDS[SWITCH_TABLE_SLOTS];
extern const uint16_t TB12_SWITCH_IDS[SWITCH_TABLE_SLOTS];

// Result codes of the calibration file.
constexpr int CALIB_LOAD_FAILED = 19;
constexpr int CALIB_SAVE_FAILED = 18;

// Field order and widths are the firmware's; not packed (nothing reads the
// record as raw bytes).
class ControlItem {
public:
    int16_t id = 0;                 // 1..26
    int32_t type = CONTROL_NONE;    // ControlType
    uint8_t flags = CONTROL_STATE;  // CONTROL_REQUIRED_MASK, CONTROL_TOGGLE, CONTROL_STATE
    char name[4] = {};              // "P1", "Sa", "P10", ...
    int16_t onThreshold = 3000;
    int16_t offThreshold = -3000;
    int16_t switchValue = -4000;  // last quantised switch value
    int16_t raw = 0;              // last raw input
    int16_t value = 0;            // calibrated value -4000..4000
    uint8_t violated = 0;         // off its required position
    int16_t calMin = -4000;
    int16_t calMax = 4000;
    int16_t calCenter = 0;

    explicit ControlItem(ControlType t = CONTROL_NONE);

    // Stores a raw position and converts it by type; false when `check` is
    // set and the control is off its required position (it then reads that
    // position), except for a latching button.
    bool setValue(int16_t raw, bool check);
    // The calibrated value, or (false) the position quantised to 4000, 0 or
    // -4000 by the switch thresholds with a hysteresis of 100. Inline: every
    // switch on a control reads it.
    int16_t getValue(bool calibrated)
    {
        if (calibrated)
            return value;
        const int v = value;
        int16_t s;
        if (v > onThreshold + 100)
            s = 4000;
        else if (v < offThreshold - 100)
            s = -4000;
        else if (v >= onThreshold - 100 || v <= offThreshold + 100)
            s = switchValue;  // inside the hysteresis band of a threshold
        else
            s = 0;
        switchValue = s;
        return s;
    }
    // Also updates `violated`.
    bool isInRequiredPosition();

    bool isAbsent() const { return type == CONTROL_ABSENT; }
    bool isProportionalType() const
    {
        return type == CONTROL_PROPORTIONAL || type == CONTROL_PROPORTIONAL2
            || type == CONTROL_PROPORTIONAL_DEAD;
    }

    // The setters ignore an absent item.
    void setCalibrationData(int16_t min, int16_t max, int16_t center);
    void setRequiredPosition(ControlRequired pos, bool toggle);
    void setSwitchOnOff(int16_t on, int16_t off);
    // Thresholds 3000 / -3000, no required position, no toggle, state set.
    void resetUserValues();
};

class Control {
public:
    ControlItem items[CONTROL_COUNT];
    uint8_t flags = 0;  // bit 0: detectControls has run

    Control();

    // Reads all 26 host positions (and the accelerometer and gyro) and
    // publishes the types of the window's controls; true when some control
    // is off its required position (checked with `check`).
    bool getValues(bool check);
    // Once: the hardware types of the switch slots and of P7, P8.
    void detectControls();

    // The item with that id and its index, or null and -1 (also for id <= 0).
    ControlItem* getItemById(int16_t id, int* index = nullptr);
    // Stores a type (8 = the hardware default) unless the item is absent;
    // gives the type the item takes, -1 for an absent item, 0 past index 25.
    ControlType setControlType(int index, ControlType t);

    // Channel inputs; 0 for a channel out of range or a silent link.
    static int16_t getPPMInput(uint8_t ch);
    static int16_t getStudentInput(uint8_t ch);
    // Inline: the attitude filter reads them several times in every cycle.
    static int16_t getAccelInput(uint8_t axis) { return axis > 2 ? 0 : accelInputs[axis]; }
    static int16_t getGyroInput(uint8_t axis)  // -59..59 read 0
    {
        if (axis > 2)
            return 0;
        const int16_t v = gyroInputs[axis];
        return v >= -59 && v <= 59 ? 0 : v;
    }

    // ./Calib.jsn: 0, or CALIB_LOAD_FAILED / CALIB_SAVE_FAILED. A failed
    // save keeps the old file.
    int load();
    int save();

    // The switch layout of a transmitter by hardware id, null for an unknown
    // id; *mask gets the layout's mask (0 for most).
    static const uint16_t* getSwitchTable(uint16_t hardwareId, uint32_t* mask);
};

// The items of config.control, for the switch readings inline in headers below the configuration.
extern ControlItem* const controlItems;
