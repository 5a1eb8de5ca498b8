/*
 * Builds the display names of servo outputs and converts switch assignments from one transmitter
 * layout to the reference layout. For names, setServoLabel has baseText pick a text by ranges of
 * the output code, preferring the model's own function names to the localized messages, and then
 * adds the output number. For switches, the layouts' tables are matched by slot: getConvertedId
 * finds the id in the same slot of the reference table, and polarityDiffers compares the reversal
 * bits of two ids. ConvertSwitch then rewrites an assignment in place for a new id given by its
 * caller, keeping its direction.
 */
#include "model/outputlabels.h"

#include "model/config.h"
#include "model/control.h"
#include "model/model.h"
#include "model/model_switches.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr int SWITCH_SLOTS = 18;     // positions of a layout's switch table
constexpr int NUMBERED_BELOW = 10;   // shorter names get a blank before their number
constexpr int GYRO_NAME_CHARS = 10;  // the gyro name's width before the gyro number

// The name of function f when the model has it, else the message.
const char* functionOr(Model* model, short f, LocaleMessages message)
{
    const ModelFunction* fn = model->getFunctionById(f);
    return fn ? fn->label.text : Locale::get(message)->text;
}

void appendNumber(String& s, int n)
{
    s.int2string(n, 0, 0, 0, false);
}

// A name followed by its number: with a blank between them only for a short name.
void numbered(String& s, const char* name, int n)
{
    s.append(name);
    // The length is that of the whole string, so s must be empty on entry for the rule to apply to
    // the name alone. A size of 9 still gets the blank, 10 does not.
    if (s.utfSize() < NUMBERED_BELOW)
        s.append(' ');
    appendNumber(s, n);
}

// A message, a blank and a number.
void wordAndNumber(String& s, LocaleMessages message, int n)
{
    s.append(*Locale::get(message));
    s.append(' ');
    appendNumber(s, n);
}

// Outputs 281-284 of a helicopter: the swash roles, or "Swash" and its number.
void swashText(Model* model, short code, String& s)
{
    // Here 281..284 become numbers 1..4. Otherwise the first three codes name roles, and 284 adds
    // no text.
    if (model->swashType != 2 && model->heli != 1) {
        wordAndNumber(s, MSG_SWASH, code - 280);
        return;
    }
    if (code == 281)
        s.append(functionOr(model, 8, MSG_SWASH_ROLL));
    else if (code == 282)
        s.append(functionOr(model, 9, MSG_SWASH_ELEVATOR));
    else if (code == 283)
        s.append(functionOr(model, 10, MSG_COLLECTIVE));
}

// Outputs 305-310: the second and third gyro, the gimbal axes and the mode.
void accessoryText(Model* model, short code, String& s)
{
    if (code == 305 || code == 306) {
        // Codes 305 and 306 map to functions 33 and 34; the gimbal axes 307..309 below map to
        // 38..40.
        if (const ModelFunction* fn = model->getFunctionById(short(code - 272))) {
            s.append(fn->label);
            return;
        }
        s.append(*Locale::get(MSG_GYRO_SENS));
        // The padding puts the gyro number in the same column whatever the length of the localized
        // name.
        s.paddingTo(GYRO_NAME_CHARS, true, ' ');
        s.append(code == 305 ? '2' : '3');
    } else if (code >= 307 && code <= 309) {
        static const char* const AXES[] = {" R", " P", " Y"};
        if (const ModelFunction* fn = model->getFunctionById(short(code - 269))) {
            s.append(fn->label);
            return;
        }
        s.append(*Locale::get(MSG_GIMBAL));
        s.append(AXES[code - 307]);
    } else if (code == 310) {
        s.append(functionOr(model, 37, MSG_MODE));
    }
}

// Outputs 257-280: the wing, tail, throttle, gear and airbrake servos.
void mainSurfaceText(Model* model, short code, String& s)
{
    // The branches test only upper bounds, so they must stay in ascending order. Each subtracts
    // the code just below its range to count from 1: 267 is elevator 1 and 270 is elevator 4. A
    // copter gets the plain axis name for a whole range, and setServoLabel's output number tells
    // those outputs apart.
    const bool copter = model->modelType == MODEL_COPTER;
    const bool heli = model->modelType == MODEL_HELI;
    if (code <= 260) {
        if (copter)
            s.append(functionOr(model, 1, MSG_COPTER_ROLL));
        else
            wordAndNumber(s, MSG_AILERON, code - 256);
    } else if (code <= 264) {
        wordAndNumber(s, MSG_FLAP, code - 260);
    } else if (code <= 266) {
        if (copter)
            s.append(functionOr(model, 3, MSG_COPTER_YAW));
        else
            numbered(s, functionOr(model, 3, MSG_RUDDER), code - 264);
    } else if (code <= 270) {
        if (copter)
            s.append(functionOr(model, 2, MSG_COPTER_PITCH));
        else
            numbered(s, functionOr(model, 2, MSG_ELEVATOR), code - 266);
    } else if (code <= 274) {
        if (copter || heli)
            s.append(functionOr(model, 4, copter ? MSG_COPTER_THROTTLE : MSG_THROTTLE));
        else
            numbered(s, functionOr(model, 4, MSG_ENGINE), code - 270);
    } else if (code <= 278) {
        numbered(s, functionOr(model, 7, MSG_GEAR), code - 274);
    } else {
        numbered(s, functionOr(model, 5, MSG_AIRBRAKE), code - 278);
    }
}

void baseText(Model* model, short code, String& s)
{
    if (code <= 256)
        s.append(*Locale::get(MSG_ELLIPSIS));
    else if (code <= 280)
        mainSurfaceText(model, code, s);
    else if (code <= 284) {
        // On other model types, codes 281..284 add nothing, and the label is left with just its
        // output number.
        if (model->modelType == MODEL_HELI)
            swashText(model, code, s);
    } else if (code == 285)
        s.append(functionOr(model, 11, MSG_TAIL_YAW));
    else if (code == 286)
        s.append(functionOr(model, 13, MSG_GOVERNOR));
    else if (code == 287)
        s.append(functionOr(model, 12, MSG_GYRO_SENS));
    else if (code <= 303) {
        // Codes 288..303 stand for functions 14..29. There is no fallback message, so a function
        // the model lacks adds no name.
        if (const ModelFunction* fn = model->getFunctionById(short(code - 274)))
            s.append(fn->label);
    } else
        accessoryText(model, code, s);
}

// Position of id in a switch table, or -1.
int slotOf(const uint16_t* table, int id)
{
    for (int i = 0; i < SWITCH_SLOTS; ++i)
        if (table[i] == id)
            return i;
    return -1;
}

bool maskBit(uint32_t mask, int id)
{
    // The range check comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. Ids outside 0..31 count as not reversed.
    return id >= 0 && id < 32 && ((mask >> id) & 1u);
}

}  // namespace

void setServoLabel(Model* model, short code, int output, String* out)
{
    if (!model || !out)
        return;
    // The label is built in its own string so that the length test in numbered sees only the name,
    // not text already in out. The result is appended, and output counts from 0: output 2 shows as
    // (3).
    String s;
    baseText(model, code, s);
    s.append(" (");
    appendNumber(s, output + 1);
    s.append(")");
    out->append(s);
}

short getConvertedId(short id, unsigned short layout)
{
    if (id <= 0)
        return id;
    const uint16_t* from = Control::getSwitchTable(layout, nullptr);
    const uint16_t* to = Control::getSwitchTable(REFERENCE_LAYOUT, nullptr);
    if (!from || !to || from == to)
        return id;
    // An id found in slot 4 of its own table becomes the id in slot 4 of the reference table. An
    // id without a slot is returned unchanged.
    const int slot = slotOf(from, id);
    return slot >= 0 ? short(to[slot]) : id;
}

bool polarityDiffers(unsigned short layout, short fromId, short toId)
{
    uint32_t toMask = 0;
    const uint16_t* to = Control::getSwitchTable(REFERENCE_LAYOUT, &toMask);
    if (!to)
        return false;
    uint32_t fromMask = 0;
    const uint16_t* from = layout ? Control::getSwitchTable(layout, &fromMask) : nullptr;
    // Layout 0 or one without a table is read as the reference layout itself, table and mask
    // together. The answer can still be true then, if the two ids have different reversal bits.
    if (!from) {
        from = to;
        fromMask = toMask;
    }
    // The mask is indexed by the id, not by the slot; the slot search only confirms that the id
    // belongs to the layout.
    const bool reversedFrom = slotOf(from, fromId) >= 0 && maskBit(fromMask, fromId);
    const bool reversedTo = slotOf(to, toId) >= 0 && maskBit(toMask, toId);
    return reversedFrom != reversedTo;
}

int ConvertSwitch(SwitchItem& s, unsigned short layout, short newId)
{
    if (!Control::getSwitchTable(REFERENCE_LAYOUT, nullptr) || s.sourceKind >= 0)
        return 1;  // no reference layout, or not an assignment of a transmitter control
    const bool proportional = (s.flags & SWITCH_PROPORTIONAL) != 0;
    if (newId == 0) {
        if (proportional)
            s.setProportionalFunc(int8_t(NO_CONTROL_INDEX), 0);
        else
            s.setSwitchFunc(int8_t(NO_CONTROL_INDEX), 0, s.threshold);
        return 1;
    }
    // This has to be read while s still holds the old id, before the setters below assign the new
    // one.
    const bool flip = polarityDiffers(layout, s.id, newId);
    int index = -1;
    const bool known = config.control.getItemById(newId, &index) != nullptr;
    const int8_t controlIndex = int8_t(known ? index : NO_CONTROL_INDEX);
    const int16_t id = known ? newId : 0;
    if (proportional) {
        // Direction is kept in two ways: a proportional control toggles its reversed flag, while a
        // switch negates its threshold, so 25 becomes -25.
        if (flip)
            s.flags ^= SWITCH_REVERSED;
        s.setProportionalFunc(controlIndex, id);
    } else {
        s.setSwitchFunc(controlIndex, id, flip ? int16_t(-s.threshold) : s.threshold);
    }
    return 1;
}
