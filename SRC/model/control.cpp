#include "model/control.h"

#include <climits>
#include <cstring>

#include "model/config.h"
#include "model/model_save_load.h"
#include "runtime/hostcontrols.h"
#include "runtime/json_fs.h"
#include "runtime/radiolink.h"
#include "runtime/safesave.h"
#include "runtime/system.h"
#include "runtime/utils.h"

const ControlType DEFAULT_PROPORTIONAL_TYPES[8] = {
    CONTROL_PROPORTIONAL,      CONTROL_PROPORTIONAL,      CONTROL_PROPORTIONAL,  CONTROL_PROPORTIONAL,
    CONTROL_PROPORTIONAL_DEAD, CONTROL_PROPORTIONAL_DEAD, CONTROL_PROPORTIONAL2, CONTROL_PROPORTIONAL2,
};
const char* const CONTROLS_AUXILIARY_NAMES[6] = {"P9", "P10", "Sm", "Sn", "So", "Sp"};
const ControlType CONTROLS_AUXILIARY_TYPES[6] = {
    CONTROL_PROPORTIONAL_DEAD, CONTROL_PROPORTIONAL_DEAD, CONTROL_SWITCH2,
    CONTROL_SWITCH2,           CONTROL_SWITCH3,           CONTROL_SWITCH3,
};

const uint16_t TB24II_SWITCH_IDS[SWITCH_TABLE_SLOTS]
    = {9, 10, 11, 12, 0, 0, 13, 14, 15, 16, 19, 20, 0, 0, 23, 24, 25, 26};
const uint16_t TA16_24_SWITCH_IDS[SWITCH_TABLE_SLOTS]
    = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0, 0, 0, 0, 0};
const uint16_t TB16_24_SWITCH_IDS[SWITCH_TABLE_SLOTS]
    = {9, 10, 11, 12, 0, 0, 13, 14, 15, 16, 19, 20, 21, 22, 23, 24, 25, 26};
const uint16_t TB12_SWITCH_IDS[SWITCH_TABLE_SLOTS]
    = {9, 11, 10, 0, 0, 0, 0, 13, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0};

ControlItem* const controlItems = config.control.items;

int32_t inputTypes[12];
int16_t studentInputs[32];
int16_t PPMInputs[8];
uint16_t PPMInputsTimeout = 0;
int16_t accelInputs[3];
int16_t gyroInputs[3];

namespace {

constexpr const char* CALIB_FILE = "./Calib.jsn";
constexpr uint8_t CONTROL_DETECTED = 0x01;  // Control::flags: detectControls has run
constexpr int DEAD_BAND = 400;              // raw units each side of a type-7 centre

// Ids 1..8: the proportional controls; ids 3 and 4 carry the names P4 and P3.
const char* const PROPORTIONAL_NAMES[8] = {"P1", "P2", "P4", "P3", "P5", "P6", "P7", "P8"};

// Switch ids 9..20 (Sa..Sl) present on the running variant.
bool hasSwitch(int slot)
{
    if (isTBXX())
        return slot != 8 && slot != 9;  // Si and Sj are absent on the handheld line
    return slot < 8;                    // other variants stop at Sh
}

// The built-in type of an auxiliary control (index 20..25) on the running variant.
ControlType auxiliaryType(int index)
{
    return isTBXX() && index >= 22 ? CONTROLS_AUXILIARY_TYPES[index - 20] : CONTROL_ABSENT;
}

}  // namespace

ControlItem::ControlItem(ControlType t) : type(t)
{
    if (t == CONTROL_SWITCH2 || t == CONTROL_BUTTON)
        value = -4000;
}

bool ControlItem::setValue(int16_t rawValue, bool check)
{
    if (isAbsent())
        return true;
    raw = rawValue;
    const int r = rawValue;
    int v = 0;
    switch (type) {
    case CONTROL_PROPORTIONAL:
    case CONTROL_PROPORTIONAL2: {
        // Each branch divides only by a span its own test has shown to be positive. The
        // calibration is read here, where it is used: the switches of the loop in getValues then
        // take no registers for it.
        const int lo = calMin, hi = calMax, mid = calCenter;
        if (r < lo)
            v = -4000;
        else if (r > hi)
            v = 4000;
        else if (r < mid)
            v = (r - mid) * 4000 / (mid - lo);
        else
            v = hi == mid ? 0 : (r - mid) * 4000 / (hi - mid);
        break;
    }
    case CONTROL_PROPORTIONAL_DEAD: {
        const int lo = calMin, hi = calMax, mid = calCenter;
        if (r < lo)
            v = -4000;
        else if (r > hi)
            v = 4000;
        else if (r < mid - DEAD_BAND)
            v = lo == mid ? 0 : (r - mid + DEAD_BAND) * 4000 / (mid - lo - DEAD_BAND);
        else if (r <= mid + DEAD_BAND)
            v = 0;
        else
            v = hi == mid ? 0 : (r - mid - DEAD_BAND) * 4000 / (hi - mid - DEAD_BAND);
        break;
    }
    case CONTROL_SWITCH2:
        if (r > 3000)
            flags |= CONTROL_STATE;
        else if (r < -3000)
            flags &= ~CONTROL_STATE;
        v = flags & CONTROL_STATE ? 4000 : -4000;
        break;
    case CONTROL_BUTTON:
        if (!(flags & CONTROL_TOGGLE)) {
            if (r > 3000)
                flags |= CONTROL_STATE;
            else if (r <= 2499)
                flags &= ~CONTROL_STATE;
            v = flags & CONTROL_STATE ? 4000 : -4000;
        } else {
            // A latching button flips once per press: the state bit is
            // "armed", cleared by the press and set again on release.
            v = value;
            if (flags & CONTROL_STATE) {
                if (r > 3000) {
                    flags &= ~CONTROL_STATE;
                    v = value > 0 ? -4000 : 4000;
                }
            } else if (r <= 2499) {
                flags |= CONTROL_STATE;
            }
        }
        break;
    case CONTROL_SWITCH3:
        v = r > 3000 ? 4000 : r < -3000 ? -4000 : 0;
        break;
    default:
        v = 0;
        break;
    }
    value = static_cast<int16_t>(v);

    if (!check || isInRequiredPosition())
        return true;
    switch (flags & CONTROL_REQUIRED_MASK) {
    case REQUIRED_HIGH:
        value = 4000;
        break;
    case REQUIRED_LOW:
        value = -4000;
        break;
    default:  // centre
        value = (type == CONTROL_PROPORTIONAL || type == CONTROL_PROPORTIONAL2 || type == CONTROL_SWITCH3
                 || type == CONTROL_PROPORTIONAL_DEAD)
            ? 0
            : -4000;
        break;
    }
    return type == CONTROL_BUTTON && (flags & CONTROL_TOGGLE);
}

bool ControlItem::isInRequiredPosition()
{
    const int required = flags & CONTROL_REQUIRED_MASK;
    bool in = true;
    if (required != REQUIRED_NONE && type != CONTROL_NONE) {
        const int v = value;
        if (required == REQUIRED_HIGH)
            in = v >= onThreshold;
        else if (required == REQUIRED_LOW)
            in = v <= offThreshold;
        else
            in = offThreshold < v && v < onThreshold;
    }
    violated = in ? 0 : 1;
    return in;
}

void ControlItem::setCalibrationData(int16_t min, int16_t max, int16_t center)
{
    if (isAbsent())
        return;
    calMin = min;
    calMax = max;
    calCenter = center;
}

void ControlItem::setRequiredPosition(ControlRequired pos, bool toggle)
{
    if (isAbsent())
        return;
    flags = (flags & ~(CONTROL_REQUIRED_MASK | CONTROL_TOGGLE)) | (pos & CONTROL_REQUIRED_MASK)
        | (toggle ? CONTROL_TOGGLE : 0);
}

void ControlItem::setSwitchOnOff(int16_t on, int16_t off)
{
    if (isAbsent())
        return;
    onThreshold = on;
    offThreshold = off;
}

void ControlItem::resetUserValues()
{
    if (isAbsent())
        return;
    onThreshold = 3000;
    offThreshold = -3000;
    flags = (flags & ~(CONTROL_REQUIRED_MASK | CONTROL_TOGGLE)) | CONTROL_STATE;
}

Control::Control()
{
    for (int i = 0; i < CONTROL_COUNT; i++) {
        ControlType t;
        const char* name;
        char switchName[3] = {'S', 0, 0};
        if (i < 8) {
            t = DEFAULT_PROPORTIONAL_TYPES[i];
            name = PROPORTIONAL_NAMES[i];
        } else if (i < 20) {
            t = hasSwitch(i - 8) ? CONTROL_NONE : CONTROL_ABSENT;
            switchName[1] = static_cast<char>('a' + i - 8);
            name = switchName;
        } else {
            t = auxiliaryType(i);
            name = CONTROLS_AUXILIARY_NAMES[i - 20];
        }
        items[i] = ControlItem(t);
        items[i].id = static_cast<int16_t>(i + 1);
        std::strncpy(items[i].name, name, sizeof items[i].name - 1);
    }
}

ControlItem* Control::getItemById(int16_t id, int* index)
{
    if (id > 0) {
        for (int i = 0; i < CONTROL_COUNT; i++) {
            if (items[i].id == id) {
                if (index)
                    *index = i;
                return &items[i];
            }
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

ControlType Control::setControlType(int index, ControlType t)
{
    if (index < 0 || index >= CONTROL_COUNT)
        return CONTROL_NONE;
    ControlItem& item = items[index];
    if (t != CONTROL_HW_DEFAULT) {
        if (!item.isAbsent())
            item.type = t;
        return t;
    }
    if (index >= 8 && index <= 17) {
        t = static_cast<ControlType>(inputTypes[index - 8]);
    } else if (index >= 20) {
        // Its own type, which the configuration's "keep the default" leaves it at every start.
        t = item.isAbsent() ? CONTROL_NONE : auxiliaryType(index);
    } else if (index >= 18) {
        t = CONTROL_NONE;
    } else {
        if (item.isAbsent())
            return CONTROL_ABSENT;
        t = DEFAULT_PROPORTIONAL_TYPES[index];
        if (isRO24_V2() && (index == 6 || index == 7) && inputTypes[index + 2] != 0)
            t = static_cast<ControlType>(inputTypes[index + 2]);
    }
    if (!item.isAbsent())
        item.type = t;
    return t;
}

static_assert(HOST_POSITION_COUNT <= CONTROL_COUNT && HOST_POSITION_COUNT > 6,
              "every host input has its control, the motion sensors read the first seven");

namespace {

// Control::getValues' conversions, with the check fixed so that each form has its own copy: one
// reading of the window's positions into raw; the controls past them read 0. Each position stands
// alone, so relaxed loads do. The window's controls follow the types (which a conversion leaves
// as they are), also while the boot and later forms change them; each type stands alone, so
// relaxed stores do.
template<bool check> [[gnu::always_inline]] inline bool convertHost(ControlItem* items, int16_t* raw, int i)
{
    raw[i] = hostPositions[i].load(std::memory_order_relaxed);
    const bool in = items[i].setValue(raw[i], check);
    hostControlTypes[i].store(items[i].type, std::memory_order_relaxed);
    return in;
}

// The pre-flight check's form (rarely run).
bool convertChecked(ControlItem* items, int16_t* raw)
{
    bool all = true;
    for (int i = 0; i < HOST_POSITION_COUNT; i++)
        all = convertHost<true>(items, raw, i) && all;
    for (int i = HOST_POSITION_COUNT; i < CONTROL_COUNT; i++)
        all = items[i].setValue(0, true) && all;
    return all;
}

// The cycle's form, unrolled: with the index fixed in each copy the loop's counting and
// addressing go, about four instructions a control.
[[gnu::always_inline]] inline void convertInCycle(ControlItem* items, int16_t* raw)
{
#pragma GCC unroll 20
    for (int i = 0; i < HOST_POSITION_COUNT; i++)
        convertHost<false>(items, raw, i);
#pragma GCC unroll 6
    for (int i = HOST_POSITION_COUNT; i < CONTROL_COUNT; i++)
        items[i].setValue(0, false);
}

}  // namespace

// Every control's conversion inline: the loop is the cycle's first step.
[[gnu::flatten]] bool Control::getValues(bool check)
{
    int16_t raw[HOST_POSITION_COUNT];
    bool all = true;
    if (check)
        all = convertChecked(items, raw);
    else
        convertInCycle(items, raw);
    accelInputs[0] = raw[0];
    accelInputs[1] = raw[1];
    accelInputs[2] = -2000;
    gyroInputs[0] = raw[2];
    gyroInputs[1] = raw[3];
    gyroInputs[2] = raw[6];
    return !all;
}

void Control::detectControls()
{
    if (flags & CONTROL_DETECTED)
        return;
    flags |= CONTROL_DETECTED;
    for (int32_t& t : inputTypes)
        t = CONTROL_SWITCH3;
    if (isRO24_V2())
        inputTypes[8] = inputTypes[9] = CONTROL_PROPORTIONAL2;
    for (int i = 8; i < 20; i++) {
        if (!items[i].isAbsent())
            items[i].type = inputTypes[i - 8];
    }
    if (isRO24_V2()) {
        for (int i = 6; i < 8; i++) {
            if (!items[i].isAbsent())
                items[i].type = inputTypes[i + 2];
        }
    }
}

int16_t Control::getPPMInput(uint8_t ch)
{
    if (ch > 7 || PPMInputsTimeout > 49)
        return 0;
    return PPMInputs[ch];
}

int16_t Control::getStudentInput(uint8_t ch)
{
    if (config.trainerMode == TRAINER_TEACHER_PPM)
        return getPPMInput(ch);
    if (ch > 31 || packetTimeout2.load(std::memory_order_relaxed) > 1999)
        return 0;
    return studentInputs[ch];
}

namespace {

// One calibration object: applied to its control and dropped; anything that
// is not an object stays with the enclosing array.
bool calibrationCallback(JsonValue* value, JsonError*, void* user)
{
    if (value->kind != JSON_OBJECT)
        return true;
    Control* control = static_cast<Control*>(user);
    Vector<JsonKeyValue*>* members = value->getObject();
    const int* id = Json::findInt("control-Id", members);
    const int* min = Json::findInt("Min", members);
    const int* max = Json::findInt("Max", members);
    const int* center = Json::findInt("Center", members);
    if (!id || *id <= 0 || *id > INT16_MAX || !min || !max || !center)
        return false;
    if (ControlItem* item = control->getItemById(static_cast<int16_t>(*id)))
        item->setCalibrationData(saturate16(*min), saturate16(*max), saturate16(*center));
    return false;
}

JsonError writeCalibration(Json& json, void* context)
{
    const Control* control = static_cast<const Control*>(context);
    JsonError r = json.openArray();
    for (int i = 0; i < CONTROL_COUNT && r == JSON_OK; i++) {
        const ControlItem& item = control->items[i];
        json.openObject();
        ModelFile::writeInt(json, "control-Id", item.id);
        ModelFile::writeInt(json, "Min", item.calMin);
        ModelFile::writeInt(json, "Max", item.calMax);
        ModelFile::writeInt(json, "Center", item.calCenter);
        r = json.closeObject();
    }
    if (r == JSON_OK)
        r = json.closeArray();
    return r;
}

}  // namespace

int Control::load()
{
    Json json;
    if (json.Parse(ReadChunk, calibrationCallback, CALIB_FILE, this) != JSON_OK)
        return CALIB_LOAD_FAILED;
    return 0;
}

int Control::save()
{
    return saveJsonSafely(CALIB_FILE, writeCalibration, this) == JSON_OK ? 0 : CALIB_SAVE_FAILED;
}

const uint16_t* Control::getSwitchTable(uint16_t hardwareId, uint32_t* mask)
{
    uint32_t m = 0;
    const uint16_t* table = nullptr;
    switch (hardwareId) {
    case 3867:
        table = TB24II_SWITCH_IDS;
        break;
    case 652:
    case 673:
    case 674:
    case 677:
    case 678:
    case 3857:
    case 3859:
    case 3861:
    case 3863:
    case 3866:
        table = TA16_24_SWITCH_IDS;
        break;
    case 653:
    case 675:
    case 676:
    case 679:
    case 3858:
    case 3860:
    case 3862:
    case 3864:
        table = TB16_24_SWITCH_IDS;
        m = 0x2C00;
        break;
    case 680:
    case 3865:
        table = TB12_SWITCH_IDS;
        break;
    default:
        break;
    }
    if (mask)
        *mask = m;
    return table;
}
