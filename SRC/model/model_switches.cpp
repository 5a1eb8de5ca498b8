// SwitchItem: storing a source reference and turning it into one value on the
// -4000..4000 scale, and the labels the screens show for it.

#include "model/model_switches.h"

#include <cmath>

#include "model/config.h"
#include "runtime/utils.h"

// Turns an item's stored kind, id, threshold and flags into a value each time it is read. While
// TeacherActive is set, a matching student input goes first; otherwise physical controls are read
// directly and model sources go through logicValue or getSourceValue. Most raw values then pass
// through propAndCenter, which keeps them proportional or lets binarySwitch decide between 4000
// and -4000. That decision is remembered in a latch bit of the item's own flags, so a reading can
// change the item. Reversal is applied after the decision, so the latch holds the unreversed
// state.
bool TeacherActive = false;

// Indexed by the source kind minus 31, so kind 32, the first after the logical switches, would
// give V01.
const char* const VOICECMD_NAMES[16] = {"KEY", "V01", "V02", "V03", "V04", "V05", "V06", "V07",
                                        "V08", "V09", "V10", "V11", "V12", "V13", "V14", "V15"};
const char* const ACCELR_NAMES[8] = {"GX", "GY", "GZ", "G/L", "G/R", "GXL", "GXR", "GHi"};
const char* const TIMER_NAMES[10] = {"T01", "T02", "T03", "T04", "T05", "T06", "T07", "T08", "T09", "T10"};
// Indexed directly by function id, so the order is fixed by the ids: id 1 gives "Ail". Entry 0
// also serves as the label for ids outside the table.
const char* const FUNC_NAMES[FUNC_LAST + 1] = {
    "...", "Ail", "Ele", "Rud", "Thr", "Brk", "Flp", "Gea", "Rol", "Ele", "Pit", "Yaw", "Gy1", "Gov", "U1",
    "U2",  "U3",  "U4",  "U5",  "U6",  "U7",  "U8",  "U9",  "U10", "U11", "U12", "U13", "U14", "U15", "U16",
    "",    "But", "Snp", "Gy2", "Gy3", "Trm", "TrZ", "Mod", "Rol", "Pit", "Yaw", "TrS", "TrR",
};
const char* const CHANNEL_NAMES[24]
    = {"O1",  "O2",  "O3",  "O4",  "O5",  "O6",  "O7",  "O8",  "O9",  "O10", "O11", "O12",
       "O13", "O14", "O15", "O16", "O17", "O18", "O19", "O20", "O21", "O22", "O23", "O24"};
const char* const FM_NAMES[10] = {"FM0", "FM1", "FM2", "FM3", "FM4", "FM5", "FM6", "FM7", "FM8", "FM9"};
const char* const SEQUENCER_NAMES[10] = {"Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7", "Q8", "Q9", "Q10"};
const char* const PPM_NAMES[8] = {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
const char* const TRIM_NAMES[6] = {"Tr1", "Tr2", "Tr3", "Tr4", "Tr5", "Tr6"};
const char* const LOG_MAX_NAME = "MAX";

namespace {

const char* const UNKNOWN_LABEL = "??";

bool inRange(int kind, int first, int last)
{
    return kind >= first && kind <= last;
}

// Holds the model access for one evaluation when nobody else does.
class ModelAccess {
public:
    // Takes the access only if modelEditing is clear. The short circuit matters: a caller that
    // already holds the access keeps it, because taken stays false and the destructor then leaves
    // it alone.
    ModelAccess() : taken(!modelEditing && Model::startEditingIf()) {}
    ~ModelAccess()
    {
        if (taken)
            config.model.finishEditing(false);
    }
    // A copy would carry the same taken flag and finish the editing a second time.
    ModelAccess(const ModelAccess&) = delete;
    ModelAccess& operator=(const ModelAccess&) = delete;

private:
    bool taken;
};

// Returns the position of the timer in the model's list, or -1 if no timer has this id. The
// position, not the id, selects the timer and its label.
int timerIndexById(const Model& model, int16_t id)
{
    for (unsigned i = 0; i < model.timers.count; i++) {
        if (model.timers.data[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Searches no further than MAX_FLIGHT_MODES even if the stored count is larger. A mode with id 7
// in third place gives 2, and getLabel then shows FM2.
int flightModeIndexById(const Model& model, int16_t id)
{
    for (int i = 0; i < model.flightModeCount && i < MAX_FLIGHT_MODES; i++) {
        if (model.flightModes[i].id == id)
            return i;
    }
    return -1;
}

// SwitchItem::applyBinarySwitch, inline where a derived source is read in the cycle.
[[gnu::always_inline]] inline int16_t binarySwitch(SwitchItem& sw, int16_t value, bool hysteresis)
{
    // At the top of the scale the difference below can't exceed 0, which would never switch on.
    // Reaching 4000 therefore counts as on by itself.
    if (sw.threshold == 4000 && value >= 4000) {
        sw.flags |= SWITCH_LATCH;
        return 4000;
    }
    // The mirror case: with the threshold at -4000 the value can't get below the band, so full
    // deflection switches off directly instead of keeping the latch.
    if (sw.threshold == -4000 && value <= -4000) {
        sw.flags &= ~SWITCH_LATCH;
        return -4000;
    }
    const int d = value - sw.threshold;
    // Within 99 of the threshold the last decision stands, so a jittering input doesn't flip the
    // switch. With threshold 0, a value of 50 keeps the state, 100 switches on and -100 switches
    // off. Without hysteresis, a value equal to the threshold is off.
    if (hysteresis && d >= -99 && d <= 99)
        return (sw.flags & SWITCH_LATCH) ? 4000 : -4000;
    if (d <= 0) {
        sw.flags &= ~SWITCH_LATCH;
        return -4000;
    }
    sw.flags |= SWITCH_LATCH;
    return 4000;
}

// SwitchItem::applyPropAndCenter, inline likewise.
[[gnu::always_inline]] inline int16_t propAndCenter(SwitchItem& sw, int16_t value, bool hysteresis)
{
    // The hysteresis argument matters only on this path; proportional readings leave the latch
    // untouched.
    if (!(sw.flags & SWITCH_PROPORTIONAL))
        return binarySwitch(sw, value, hysteresis);
    if (sw.flags & SWITCH_FULL_RANGE)
        return value;
    // Maps -4000..4000 to 0..4000. A value of 2000 gives 3000; reversed it gives -1000 here, which
    // the caller negates to 1000. Callers must therefore negate whenever SWITCH_REVERSED is set.
    const int c = (value + 4000) / 2;
    // Reversed, the final negation of getValue turns this into 4000 - c.
    return static_cast<int16_t>((sw.flags & SWITCH_REVERSED) ? c - 4000 : c);
}

// getValue of a logical switch (a source kind 0..31).
[[gnu::always_inline]] inline int16_t logicValue(SwitchItem& sw)
{
    // Model::getLogicSwitch's lookup, without its call: the kind is 0..31 here.
    const Vector<LogicSwitch>& list = config.model.logSwitches;
    // The kind itself is the list index. An index past the end of the list reads as 0, neither on
    // nor off, and leaves the latch alone.
    const unsigned i = static_cast<unsigned>(sw.sourceKind);
    if (i >= list.count)
        return 0;
    const LogicSwitch* ls = &list.data[i];
    // At 0 a logical switch rests (disabled, or one input unassigned and off): read it without
    // the band, which around a switch point of 0 would keep the last decision for good.
    const int v = propAndCenter(sw, ls->output, ls->output != 0);
    return static_cast<int16_t>((sw.flags & SWITCH_REVERSED) ? -v : v);
}

}  // namespace

SwitchItem::SwitchItem(bool proportionalAllowed, bool voiceExcluded)
{
    // The two permission bits are set here and kept by reset, loadSwitch and the setters, so they
    // belong to the item's place of use and not to the assigned source.
    flags = SWITCH_FULL_RANGE | (proportionalAllowed ? SWITCH_PROP_ALLOWED : 0)
        | (voiceExcluded ? SWITCH_VOICE_EXCLUDED : 0);
}

void SwitchItem::reset()
{
    id = 0;
    controlIndex = NO_CONTROL_INDEX;
    threshold = 4000;
    sourceKind = SOURCE_CONTROL;
    // Drops the latch along with the assignment, so a newly assigned source doesn't inherit the
    // old decision.
    flags = (flags & (SWITCH_PROP_ALLOWED | SWITCH_VOICE_EXCLUDED)) | SWITCH_FULL_RANGE;
}

void SwitchItem::loadSwitch(int16_t newId, int8_t kind, bool reverse, bool proportional, bool fullRange,
                            bool bit5, int16_t newThreshold, bool thresholdValid)
{
    id = newId;
    sourceKind = kind;
    // The latch is carried over, so loading doesn't by itself change the state that a value inside
    // the hysteresis band will report.
    uint8_t f = flags & (SWITCH_PROP_ALLOWED | SWITCH_VOICE_EXCLUDED | SWITCH_LATCH);
    if (reverse)
        f |= SWITCH_REVERSED;
    // A stored proportional setting is dropped where the item doesn't allow it; the item then
    // reads as a switch.
    if (proportional && (flags & SWITCH_PROP_ALLOWED))
        f |= SWITCH_PROPORTIONAL;
    if (fullRange)
        f |= SWITCH_FULL_RANGE;
    if (bit5)
        f |= SWITCH_BIT5;
    // Negative kinds are physical controls. The id is resolved to an index once here, so that
    // later readings need no search; an id that isn't found leaves NO_CONTROL_INDEX.
    if (kind < 0) {
        int index = -1;
        config.control.getItemById(newId, &index);
        controlIndex = index >= 0 ? static_cast<uint8_t>(index) : NO_CONTROL_INDEX;
        if (thresholdValid)
            f |= SWITCH_THREE_STATE;
        threshold = newThreshold;
    } else {
        controlIndex = NO_CONTROL_INDEX;
        f |= SWITCH_THREE_STATE;
        // Sources other than controls fall back to the middle of the scale when no valid threshold
        // was stored.
        threshold = thresholdValid ? newThreshold : 0;
    }
    flags = f;
}

void SwitchItem::setProportionalFunc(int8_t index, int16_t newId)
{
    // Without permission the call changes nothing, and the previous assignment stays.
    if (!(flags & SWITCH_PROP_ALLOWED))
        return;
    id = newId;
    controlIndex = static_cast<uint8_t>(index);
    sourceKind = SOURCE_CONTROL;
    // SWITCH_FULL_RANGE keeps its earlier setting, so the choice between -4000..4000 and 0..4000
    // survives a new control.
    flags = (flags | SWITCH_PROPORTIONAL) & ~SWITCH_THREE_STATE;
    threshold = 0;
}

void SwitchItem::setSwitchFunc(int8_t index, int16_t newId, int16_t newThreshold)
{
    id = newId;
    controlIndex = static_cast<uint8_t>(index);
    sourceKind = SOURCE_CONTROL;
    flags &= ~SWITCH_PROPORTIONAL;
    threshold = newThreshold;
}

// The source is named by kind and, for kinds that need one, by id. The proportional, range and
// reverse flags stay as they were.
void SwitchItem::setSpecialFunc(int8_t kind, int16_t newThreshold, int16_t newId)
{
    id = newId;
    controlIndex = NO_CONTROL_INDEX;
    sourceKind = kind;
    flags |= SWITCH_THREE_STATE;
    threshold = newThreshold;
}

ControlItem* SwitchItem::getAssignedControl() const
{
    // Read as signed, so that stored indices of 128 and above become negative and fail the range
    // test along with the unassigned ones.
    const int8_t index = static_cast<int8_t>(controlIndex);
    if (sourceKind >= 0 || id <= 0 || index < 0 || index >= CONTROL_COUNT)
        return nullptr;
    return &config.control.items[index];
}

int16_t SwitchItem::applyBinarySwitch(int16_t value, bool hysteresis)
{
    return binarySwitch(*this, value, hysteresis);
}

int16_t SwitchItem::applyPropAndCenter(int16_t value, bool hysteresis)
{
    return propAndCenter(*this, value, hysteresis);
}

// Reads the control through its stored index, without touching the model. An index out of range
// gives 0, which is not negated.
[[gnu::noinline]] int16_t SwitchItem::readControl()
{
    const bool reversed = (flags & SWITCH_REVERSED) != 0;
    if (controlIndex >= CONTROL_COUNT)
        return 0;
    ControlItem& item = config.control.items[controlIndex];
    int v;
    if (flags & SWITCH_PROPORTIONAL) {
        v = item.value;
        if (!(flags & SWITCH_FULL_RANGE)) {
            const int half = (v + 4000) / 2;
            // Reversal of the half range mirrors it within 0..4000 instead of negating it: a
            // control at 2000 gives 3000, or 1000 when reversed.
            return static_cast<int16_t>(reversed ? 4000 - half : half);
        }
    } else {
        v = binarySwitch(*this, item.value, true);  // compared with the threshold
    }
    return static_cast<int16_t>(reversed ? -v : v);
}

// Kept out of getValue, so that the commonest reading needs no frame.
[[gnu::noinline]] int16_t SwitchItem::readOther()
{
    // A logical switch inside the model access (the cycle's inputs of the next one) goes first and
    // without the other kinds' tests; outside a trainer link, as every kind here.
    if (!TeacherActive && static_cast<uint8_t>(sourceKind) <= SOURCE_LOGIC_LAST && modelEditing)
        return logicValue(*this);
    return readOtherKinds();
}

// readOther but for a logical switch in the cycle; out of line, so that the logical switch's
// reading needs no frame.
[[gnu::noinline]] int16_t SwitchItem::readOtherKinds()
{
    // A teacher follows the student on the emulated controls.
    int16_t student;
    // Has to come before the local readings, since a matching trainer switch replaces them. If
    // none matches, the reading goes on as usual.
    if (TeacherActive && readStudent(&student))
        return student;
    // A physical control is read without the model.
    if (sourceKind < 0) {
        const unsigned position = positionIndex();
        return position < CONTROL_COUNT ? positionValue(position) : readControl();
    }
    // With modelEditing set the access is already held, so the ModelAccess in getSourceValue can
    // be skipped.
    if (sourceKind <= SOURCE_LOGIC_LAST && modelEditing)
        return logicValue(*this);
    return getSourceValue();
}

// Uses the first enabled trainer switch whose source has the same id and kind as this item. The
// threshold and flags are this item's own, and the latch is neither read nor changed. On false,
// *value is left unwritten.
bool SwitchItem::readStudent(int16_t* value) const
{
    for (const TrainerSwitch& t : config.model.trSwitches) {
        if (!t.enable || !t.sw.isAssigned() || t.channel <= 0 || t.sw.id != id
            || t.sw.sourceKind != sourceKind)
            continue;
        // Trainer channels are numbered from 1, with 0 or less meaning none; the input is numbered
        // from 0.
        const int s = Control::getStudentInput(static_cast<uint8_t>(t.channel - 1));
        int v;
        if (flags & SWITCH_PROPORTIONAL)
            v = (flags & SWITCH_FULL_RANGE) ? s : (s + 4000) / 2;
        else if (sourceKind < 0)
            v = std::abs(threshold - s) <= 1332 ? 4000 : -4000;
        else
            v = s > threshold ? 4000 : -4000;
        *value = static_cast<int16_t>((flags & SWITCH_REVERSED) ? -v : v);
        return true;
    }
    return false;
}

int16_t SwitchItem::getSourceValue()
{
    const bool reversed = (flags & SWITCH_REVERSED) != 0;
    const bool proportional = (flags & SWITCH_PROPORTIONAL) != 0;
    const bool fullRange = (flags & SWITCH_FULL_RANGE) != 0;
    Model& model = config.model;
    // Lives until the function returns, so the early returns below also give the access back.
    ModelAccess access;
    const int kind = sourceKind;
    int v = 0;
    if (inRange(kind, SOURCE_LOGIC_FIRST, SOURCE_LOGIC_LAST)) {
        // Already reversed by logicValue; going on to the final negation would undo it.
        return logicValue(*this);
    } else if (inRange(kind, SOURCE_VOICE_FIRST, SOURCE_VOICE_LAST)) {
        // On while the recognised command is this one. The threshold and the proportional flag
        // play no part.
        v = config.voiceRecognition.recognised == kind - 31 ? 4000 : -4000;
    } else if (inRange(kind, SOURCE_TELEMETRY_FIRST, SOURCE_TELEMETRY_LAST)) {
        const int i = kind - SOURCE_TELEMETRY_FIRST;
        // A missing telemetry control returns a plain 0, bypassing threshold and reversal; a
        // missing sequencer or servo does the same.
        if (i >= model.telemControls.count)
            return 0;
        v = applyPropAndCenter(model.telemControls.data[i].output, false);
    } else if (inRange(kind, SOURCE_ACCEL_FIRST, SOURCE_ACCEL_LAST)) {
        const int axis = kind - SOURCE_ACCEL_FIRST;
        v = model.accel.getAxis(static_cast<uint8_t>(axis), true);
        // Just the first three axes are compared with the threshold or scaled. The others are
        // taken as getAxis delivers them and only reversed.
        if (axis <= 2)
            v = applyPropAndCenter(static_cast<int16_t>(v), true);
    } else if (inRange(kind, SOURCE_SEQUENCER_FIRST, SOURCE_SEQUENCER_LAST)) {
        Sequencer* q = model.getSequencer(kind - SOURCE_SEQUENCER_FIRST);
        if (!q)
            return 0;
        v = applyPropAndCenter(clamp4000(q->getValue(true)), false);
    } else if (inRange(kind, SOURCE_TRIM_FIRST, SOURCE_TRIM_LAST)) {
        // A trim of 50 becomes 2000 and one of 100 reaches 4000; the clamp holds anything beyond
        // that.
        v = applyPropAndCenter(clamp4000(model.getTrim(kind - SOURCE_TRIM_FIRST, false, nullptr) * 40),
                               false);
    } else if (inRange(kind, SOURCE_PPM_FIRST, SOURCE_PPM_LAST)) {
        v = applyPropAndCenter(clamp4000(Control::getPPMInput(static_cast<uint8_t>(kind - SOURCE_PPM_FIRST))),
                               true);
    } else if (inRange(kind, SOURCE_APP_FIRST, SOURCE_APP_LAST)) {
        const float x = model.luaCtrl[kind - SOURCE_APP_FIRST].value;
        const float scaled = 4000.0f * x;
        // A value outside the float range of a long (or NaN) reads as the nearer end.
        const long r = std::isnan(scaled) ? 0
            : scaled > 4000.0f            ? 4000
            : scaled < -4000.0f           ? -4000
                                          : lroundf(scaled);
        // The script value is taken as -1..1, so 0.5 becomes 2000.
        v = applyPropAndCenter(clamp4000(static_cast<int>(r)), false);
    } else if (kind == SOURCE_FUNCTION) {
        int f = 0;
        // Butterfly has its own value in the model and must be tested before the lookup by id. An
        // unknown function leaves 0, which still goes through the threshold.
        if (id == FUNCTION_BUTTERFLY) {
            f = model.airbrakeValue;
        } else if (const ModelFunction* fn = model.getFunctionById(id)) {
            f = fn->output;
        }
        v = applyPropAndCenter(clamp4000(f), true);
    } else if (kind == SOURCE_FLIGHT_MODE) {
        const FlightMode* fm = model.getActualFlightMode(false);
        // Compares ids, so the item follows its flight mode when the list is reordered. With no
        // actual mode it is off.
        v = fm && fm->id == id ? 4000 : -4000;
    } else if (kind == SOURCE_SERVO) {
        const ModelServo* servo = model.getServo(id);
        if (!servo)
            return 0;
        v = applyPropAndCenter(clamp4000(servo->getLastValue()), true);
    } else if (kind == SOURCE_TIMER) {
        const int i = timerIndexById(model, id);
        // A deleted timer counts as 0 and is still compared or scaled, unlike the missing sources
        // that return at once.
        const int t = i >= 0 ? model.timers.data[i].getPropControlTime() : 0;
        v = applyPropAndCenter(clamp4000(t), false);
    } else if (kind == SOURCE_MAX) {
        // The half-range maximum is handled here because its reverse is 0, not the -4000 that the
        // final negation would give.
        if (proportional && !fullRange)
            return static_cast<int16_t>(reversed ? 0 : 4000);
        v = 4000;
    } else {
        return 0;
    }
    return static_cast<int16_t>(reversed ? -v : v);
}

// Returns a pointer into the constant tables, the control list or the model; the caller doesn't
// own it. Sources that can't be resolved mostly show the unknown label.
const char* SwitchItem::getLabel() const
{
    ModelAccess access;
    const Model& model = config.model;
    const int kind = sourceKind;
    if (kind < 0) {
        const int8_t index = static_cast<int8_t>(controlIndex);
        if (index < 0 || index >= CONTROL_COUNT)
            return UNKNOWN_LABEL;
        return config.control.items[index].name;
    }
    if (inRange(kind, SOURCE_LOGIC_FIRST, SOURCE_LOGIC_LAST))
        return kind < model.logSwitches.count ? model.logSwitches.data[kind].shortName : UNKNOWN_LABEL;
    // The upper bound leaves out the last voice kind, though getSourceValue still evaluates it.
    if (inRange(kind, SOURCE_VOICE_FIRST, SOURCE_VOICE_LAST - 1))
        return VOICECMD_NAMES[kind - 31];
    if (inRange(kind, SOURCE_TELEMETRY_FIRST, SOURCE_TELEMETRY_LAST)) {
        const int i = kind - SOURCE_TELEMETRY_FIRST;
        return i < model.telemControls.count ? model.telemControls.data[i].shortName : UNKNOWN_LABEL;
    }
    if (inRange(kind, SOURCE_ACCEL_FIRST, SOURCE_ACCEL_LAST))
        return ACCELR_NAMES[kind - SOURCE_ACCEL_FIRST];
    if (kind == SOURCE_TIMER) {
        const int i = timerIndexById(model, id);
        // The timer list may be longer than the ten names, so the position is checked against the
        // table too.
        return i >= 0 && i < 10 ? TIMER_NAMES[i] : UNKNOWN_LABEL;
    }
    if (kind == SOURCE_FUNCTION)
        return id >= 0 && id <= FUNC_LAST ? FUNC_NAMES[id] : FUNC_NAMES[0];
    // Servo ids count from 0 and the labels from 1: id 0 shows O1.
    if (kind == SOURCE_SERVO)
        return id >= 0 && id < 24 ? CHANNEL_NAMES[id] : UNKNOWN_LABEL;
    if (kind == SOURCE_FLIGHT_MODE) {
        const int i = flightModeIndexById(model, id);
        return i >= 0 ? FM_NAMES[i] : UNKNOWN_LABEL;
    }
    if (inRange(kind, SOURCE_SEQUENCER_FIRST, SOURCE_SEQUENCER_LAST))
        return SEQUENCER_NAMES[kind - SOURCE_SEQUENCER_FIRST];
    if (inRange(kind, SOURCE_PPM_FIRST, SOURCE_PPM_LAST))
        return PPM_NAMES[kind - SOURCE_PPM_FIRST];
    if (inRange(kind, SOURCE_TRIM_FIRST, SOURCE_TRIM_LAST))
        return TRIM_NAMES[kind - SOURCE_TRIM_FIRST];
    if (inRange(kind, SOURCE_APP_FIRST, SOURCE_APP_LAST))
        return model.luaCtrl[kind - SOURCE_APP_FIRST].shortName;
    if (kind == SOURCE_MAX)
        return LOG_MAX_NAME;
    return UNKNOWN_LABEL;
}
