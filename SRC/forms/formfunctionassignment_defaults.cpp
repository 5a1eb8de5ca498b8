// The default function sets: which functions a model's type and options call for, with their
// labels and default controls, and the "Auto" reset that gives them their controls back.

#include "forms/formfunctionassignment.h"
#include "forms/setupform.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

// The label id that keeps a function's label.
constexpr LocaleMessages KEEP_LABEL = MESSAGE_COUNT;
// A numbered gyro label is the gyro text brought to this many characters, then the digit.
constexpr int GYRO_LABEL_CHARS = 9;
constexpr int16_t SWITCH_THRESHOLD = 4000;

// When a row applies.
enum Condition : uint8_t {
    ALWAYS,
    HAS_TAIL,       // "Tail-Type" is not 5
    HAS_MOTORS,     // "Motor-Count" above 0
    HAS_FLAPS,      // "Wing-Type" 2 or above
    HAS_AIRBRAKES,  // "Airbrake-Servos" above 0
    HAS_GEAR,       // "Gear-Servos" above 0
    HAS_GYRO1,
    HAS_GYRO2,
    HAS_GYRO3,
    HAS_GOVERNOR,
    HAS_GIMBAL,        // "Gimbal" not 0
    HAS_GIMBAL_3AXIS,  // "Gimbal" 2
};

// How a row's control is made, after the default control of `controlOf` (0: none).
enum ControlKind : uint8_t {
    PROPORTIONAL,
    AS_SWITCH,
};

// One function of a default set, in the order the set adds them.
struct DefaultRow {
    int16_t code;
    Condition condition;
    bool removedOtherwise;  // the code is deleted while the condition is false
    LocaleMessages label;
    const char* suffix;  // after the label's text, or null
    char gyroDigit;      // a numbered gyro label with this digit, or 0
    int16_t controlOf;   // the code whose default control it takes; 0 none
    ControlKind kind;
    bool threshold4000;
};

const DefaultRow AERO_ROWS[] = {
    {FUNC_AILERON, ALWAYS, false, MSG_AILERONS, nullptr, 0, FUNC_AILERON, PROPORTIONAL, false},
    {FUNC_ELEVATOR, HAS_TAIL, false, MSG_ELEVATOR, nullptr, 0, FUNC_ELEVATOR, PROPORTIONAL, false},
    {FUNC_RUDDER, HAS_TAIL, false, MSG_RUDDER, nullptr, 0, FUNC_RUDDER, PROPORTIONAL, false},
    {FUNC_THROTTLE, HAS_MOTORS, false, MSG_THROTTLE, nullptr, 0, FUNC_THROTTLE, PROPORTIONAL, false},
    {FUNC_FLAP, HAS_FLAPS, false, MSG_FLAPS, nullptr, 0, FUNC_FLAP, PROPORTIONAL, false},
    {FUNC_BRAKE, HAS_AIRBRAKES, false, MSG_AIRBRAKE, nullptr, 0, FUNC_BRAKE, PROPORTIONAL, false},
    {FUNC_GEAR, HAS_GEAR, false, MSG_GEAR, nullptr, 0, FUNC_GEAR, AS_SWITCH, true},
    {FUNC_GYRO1, HAS_GYRO1, true, MSG_GYRO_SENS, nullptr, 0, FUNC_GYRO1, PROPORTIONAL, true},
    {FUNC_GYRO2, HAS_GYRO2, true, MSG_GYRO_SENS, nullptr, '2', 0, PROPORTIONAL, true},
    {FUNC_GYRO3, HAS_GYRO3, true, MSG_GYRO_SENS, nullptr, '3', 0, PROPORTIONAL, true},
};

// Pitch, roll, elevator and yaw take the controls of the aeroplane sticks.
const DefaultRow HELI_ROWS[] = {
    {FUNC_THROTTLE, HAS_MOTORS, false, MSG_THROTTLE, nullptr, 0, FUNC_THROTTLE, PROPORTIONAL, false},
    {FUNC_COLLECTIVE, ALWAYS, false, MSG_PITCH, nullptr, 0, FUNC_THROTTLE, PROPORTIONAL, false},
    {FUNC_ROLL, ALWAYS, false, MSG_SWASH_ROLL, nullptr, 0, FUNC_AILERON, PROPORTIONAL, false},
    {FUNC_NICK, ALWAYS, false, MSG_SWASH_ELEVATOR, nullptr, 0, FUNC_ELEVATOR, PROPORTIONAL, false},
    {FUNC_YAW, ALWAYS, false, MSG_TAIL_YAW, nullptr, 0, FUNC_RUDDER, PROPORTIONAL, false},
    {FUNC_GYRO1, ALWAYS, false, MSG_GYRO_SENS, nullptr, 0, FUNC_GYRO1, PROPORTIONAL, true},
    {FUNC_GYRO2, HAS_GYRO2, true, MSG_GYRO_SENS, nullptr, '2', 0, PROPORTIONAL, true},
    {FUNC_GYRO3, HAS_GYRO3, true, MSG_GYRO_SENS, nullptr, '3', 0, PROPORTIONAL, true},
    {FUNC_GOVERNOR, HAS_GOVERNOR, true, MSG_GOVERNOR, nullptr, 0, FUNC_GOVERNOR, PROPORTIONAL, true},
};

const DefaultRow COPTER_ROWS[] = {
    {FUNC_THROTTLE, HAS_MOTORS, false, MSG_COPTER_THROTTLE, nullptr, 0, FUNC_THROTTLE, PROPORTIONAL, false},
    {FUNC_AILERON, ALWAYS, false, MSG_COPTER_ROLL, nullptr, 0, FUNC_AILERON, PROPORTIONAL, false},
    {FUNC_ELEVATOR, ALWAYS, false, MSG_COPTER_PITCH, nullptr, 0, FUNC_ELEVATOR, PROPORTIONAL, false},
    {FUNC_RUDDER, ALWAYS, false, MSG_COPTER_YAW, nullptr, 0, FUNC_RUDDER, PROPORTIONAL, false},
    {FUNC_GEAR, HAS_GEAR, false, MSG_GEAR, nullptr, 0, FUNC_GEAR, AS_SWITCH, true},
    {FUNC_GYRO1, HAS_GYRO1, true, MSG_GYRO_SENS, nullptr, 0, FUNC_GYRO1, PROPORTIONAL, true},
    {FUNC_GYRO2, HAS_GYRO2, true, MSG_GYRO_SENS, nullptr, '2', 0, PROPORTIONAL, true},
    {FUNC_GYRO3, HAS_GYRO3, true, MSG_GYRO_SENS, nullptr, '3', 0, PROPORTIONAL, true},
    {FUNC_MODE, ALWAYS, false, MSG_MODE, nullptr, 0, 0, PROPORTIONAL, false},
    {FUNC_GIMBAL_ROLL, HAS_GIMBAL, true, MSG_GIMBAL, " R", 0, 0, PROPORTIONAL, false},
    {FUNC_GIMBAL_PITCH, HAS_GIMBAL, true, MSG_GIMBAL, " P", 0, 0, PROPORTIONAL, false},
    {FUNC_GIMBAL_YAW, HAS_GIMBAL_3AXIS, true, MSG_GIMBAL, " Y", 0, 0, PROPORTIONAL, false},
};

const DefaultRow GENERAL_ROWS[] = {
    {FUNC_THROTTLE, HAS_MOTORS, false, MSG_ENGINE, nullptr, 0, FUNC_THROTTLE, PROPORTIONAL, false},
};

// The gyro 1 flag is one bit, named "Gyro1" for aeroplanes and "Gyro" for copters.
bool holds(const Model& m, Condition c)
{
    switch (c) {
    case ALWAYS:
        return true;
    case HAS_TAIL:
        return m.tailType != 5;
    case HAS_MOTORS:
        return m.motorCount > 0;
    case HAS_FLAPS:
        return m.wingType >= 2;
    case HAS_AIRBRAKES:
        return m.airbrakeServos > 0;
    case HAS_GEAR:
        return m.gearServos > 0;
    case HAS_GYRO1:
        return (m.gyroFlags & GYRO_GYRO1) != 0;
    case HAS_GYRO2:
        return (m.gyroFlags & GYRO_GYRO2) != 0;
    case HAS_GYRO3:
        return (m.gyroFlags & GYRO_GYRO3) != 0;
    case HAS_GOVERNOR:
        return (m.gyroFlags & GYRO_GOVERNOR) != 0;
    case HAS_GIMBAL:
        return m.gimbal != 0;
    case HAS_GIMBAL_3AXIS:
        return m.gimbal == 2;
    }
    return false;
}

// The gyro text cut or filled with blanks to nine characters, then the digit. The text is
// padded as a copy: the message table's own text is never written.
void setNumberedGyroLabel(ModelFunction& fn, char digit)
{
    String text;
    text.append(Locale::get(MSG_GYRO_SENS)->text);
    text.paddingTo(GYRO_LABEL_CHARS, true, ' ');
    text.append(digit);
    fn.label.assign(text.text);
}

void applyRow(ModelFunction& fn, const DefaultRow& row)
{
    FormFunctionAssignment::setFunction(fn, row.controlOf,
                                        row.suffix || row.gyroDigit ? KEEP_LABEL : row.label);
    fn.code = row.code;
    if (row.gyroDigit) {
        setNumberedGyroLabel(fn, row.gyroDigit);
    } else if (row.suffix) {
        String text;
        text.append(Locale::get(row.label)->text);
        text.append(row.suffix);
        fn.label.assign(text.text);
    }
    if (row.kind == AS_SWITCH)
        fn.control.flags &= static_cast<uint8_t>(~(SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED));
    if (row.threshold4000)
        fn.control.threshold = SWITCH_THRESHOLD;
}

template<size_t N> void addRows(Model& m, const DefaultRow (&rows)[N])
{
    for (const DefaultRow& row : rows) {
        if (!holds(m, row.condition)) {
            if (row.removedOtherwise)
                m.deleteFunction(row.code);
            continue;
        }
        if (m.hasFunction(row.code))
            continue;
        ModelFunction fn;
        applyRow(fn, row);
        m.addFunction(fn);  // a full list refuses it; the next row is tried
    }
}

Model& modelOrCurrent(Model* model)
{
    return model ? *model : config.model;
}

// The model's own record gets the default control of `controlOf`, keeping its code and label.
void reDefault(Model& m, int16_t code, int16_t controlOf)
{
    ModelFunction* fn = m.getFunctionById(code);
    if (!fn)
        return;
    FormFunctionAssignment::setFunction(*fn, controlOf, KEEP_LABEL);
    fn->code = code;
}

void reDefault(Model& m, int16_t code)
{
    reDefault(m, code, code);
}

// Re-defaulted while `kept`, deleted otherwise.
void reDefaultOrRemove(Model& m, int16_t code, bool kept)
{
    if (kept)
        reDefault(m, code);
    else
        m.deleteFunction(code);
}

void setThreshold(Model& m, int16_t code)
{
    if (ModelFunction* fn = m.getFunctionById(code))
        fn->control.threshold = SWITCH_THRESHOLD;
}

// Unassigned, read proportionally where the slot allows it, full range.
void setNoControl(Model& m, int16_t code)
{
    reDefault(m, code, FUNC_NONE);
}

void reAssignAero(Model& m)
{
    reDefault(m, FUNC_AILERON);
    reDefaultOrRemove(m, FUNC_ELEVATOR, m.tailType != 5);
    reDefaultOrRemove(m, FUNC_RUDDER, m.tailType != 5);
    reDefaultOrRemove(m, FUNC_THROTTLE, m.motorCount != 0);
    reDefaultOrRemove(m, FUNC_FLAP, m.wingType != 0 && m.wingType != 1);
    reDefaultOrRemove(m, FUNC_BRAKE, m.airbrakeServos != 0);
    FormFunctionAssignment::reAssignDefaultGearGyro(&m, m.gearServos > 0, holds(m, HAS_GYRO1),
                                                    holds(m, HAS_GYRO2), holds(m, HAS_GYRO3));
}

void reAssignHeli(Model& m)
{
    reDefault(m, FUNC_THROTTLE);
    reDefault(m, FUNC_COLLECTIVE, FUNC_THROTTLE);
    reDefault(m, FUNC_ROLL, FUNC_AILERON);
    reDefault(m, FUNC_NICK, FUNC_ELEVATOR);
    reDefault(m, FUNC_YAW, FUNC_RUDDER);
    FormFunctionAssignment::reAssignDefaultGearGyro(&m, false, true, holds(m, HAS_GYRO2),
                                                    holds(m, HAS_GYRO3));
    reDefaultOrRemove(m, FUNC_GOVERNOR, holds(m, HAS_GOVERNOR));
    setThreshold(m, FUNC_GOVERNOR);
}

void reAssignCopter(Model& m)
{
    for (int16_t code : {FUNC_THROTTLE, FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER})
        reDefault(m, code);
    FormFunctionAssignment::reAssignDefaultGearGyro(&m, m.gearServos > 0, holds(m, HAS_GYRO1),
                                                    holds(m, HAS_GYRO2), holds(m, HAS_GYRO3));
    for (int16_t code : {FUNC_MODE, FUNC_GIMBAL_ROLL, FUNC_GIMBAL_PITCH, FUNC_GIMBAL_YAW})
        setNoControl(m, code);
}

void reAssignGeneral(Model& m)
{
    reDefaultOrRemove(m, FUNC_THROTTLE, m.motorCount != 0);
}

// Every flight mode's six trims back to their defaults, each bound to the function of its stick;
// a throttle trim stops at the low end unless a general model's motor runs both ways.
void resetTrims(Model& m)
{
    const bool twoWayMotor = m.modelType == MODEL_GENERAL && !(m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
    for (int t = 0; t < 6; t++) {
        const ModelFunction* fn = m.getFunction(m.getFunctionIndexByTrimIndex(t));
        for (int mode = 0; mode < MAX_FLIGHT_MODES; mode++) {
            FlightMode* fm = m.getFlightMode(mode);
            if (!fm)
                break;
            TrimParams& trim = fm->trims[t];
            trim = TrimParams();
            if (!fn)
                continue;
            trim.function = fn->code;
            if (fn->code == FUNC_THROTTLE && !twoWayMotor)
                trim.setMode(TRIM_THRO_LOW);
        }
    }
}

}  // namespace

void FormFunctionAssignment::setFunction(ModelFunction& fn, short code, LocaleMessages label)
{
    const int index = code > 0 ? config.getStickIndex(code) : -1;
    fn.code = code;
    if (index >= 0 && index < CONTROL_COUNT)
        fn.control.setProportionalFunc(static_cast<int8_t>(index), config.control.items[index].id);
    else
        fn.control.setProportionalFunc(static_cast<int8_t>(NO_CONTROL_INDEX), 0);
    fn.control.flags |= SWITCH_FULL_RANGE;
    if (label < MESSAGE_COUNT)
        fn.label.assign(Locale::get(label)->text);
}

void FormFunctionAssignment::assignDefault(Model* model)
{
    Model& m = modelOrCurrent(model);
    ModelAccessGuard access(&m);
    access.markChanged();
    switch (m.modelType) {
    case MODEL_AERO:
        addRows(m, AERO_ROWS);
        break;
    case MODEL_HELI:
        addRows(m, HELI_ROWS);
        break;
    case MODEL_COPTER:
        addRows(m, COPTER_ROWS);
        break;
    default:
        addRows(m, GENERAL_ROWS);
        break;
    }
}

void FormFunctionAssignment::reAssignDefault(Model* model)
{
    Model& m = modelOrCurrent(model);
    {
        ModelAccessGuard access(&m);
        access.markChanged();
        switch (m.modelType) {
        case MODEL_AERO:
            reAssignAero(m);
            break;
        case MODEL_HELI:
            reAssignHeli(m);
            break;
        case MODEL_COPTER:
            reAssignCopter(m);
            break;
        default:
            reAssignGeneral(m);
            break;
        }
    }
    ModelAccessGuard access(&m);
    access.markChanged();
    resetTrims(m);
}

void FormFunctionAssignment::reAssignDefaultGearGyro(Model* model, bool gear, bool gyro1, bool gyro2,
                                                     bool gyro3)
{
    Model& m = modelOrCurrent(model);
    reDefaultOrRemove(m, FUNC_GEAR, gear);
    setThreshold(m, FUNC_GEAR);
    reDefaultOrRemove(m, FUNC_GYRO1, gyro1);
    setThreshold(m, FUNC_GYRO1);
    if (gyro2)
        setNoControl(m, FUNC_GYRO2);
    else
        m.deleteFunction(FUNC_GYRO2);
    setThreshold(m, FUNC_GYRO2);
    reDefaultOrRemove(m, FUNC_GYRO3, gyro3);
    setThreshold(m, FUNC_GYRO3);
}
