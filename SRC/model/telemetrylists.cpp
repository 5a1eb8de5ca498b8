/*
 * Fills the two lists source by source: appendTelemetry checks the model and the nesting, then
 * runs one step per chosen flag, adding after whatever the lists already hold. The helpers here
 * build a heap label per value and hand it to addEntry, which keeps index i of one list matched to
 * index i of the other, provided the lists came in step. Timers, sensors and slots are read
 * between startEditing and finishEditing; transmitter and Lua values are added before that.
 */
#include "model/telemetrylists.h"

#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"
#include "telemetry/devicestruct.h"

#include <cstring>

namespace {

// The transmitter's own values, in the order the lists show them.
struct TransmitterValue {
    int32_t id;
    LocaleMessages caption;
    const char* suffix;
};

const TransmitterValue TRANSMITTER_VALUES[] = {
    {1, MSG_FLIGHT_MODES, ""}, {4, MSG_VOLTAGE_RX, ""},      {9, MSG_TX_BATTERY, ""},
    {2, MSG_ANTENNA, ""},      {13, MSG_ANTENNA, " 900MHz"}, {5, MSG_USER_NAME, ""},
    {7, MSG_VANDREL, ""},      {10, MSG_MODEL_TIME, ""},     {8, MSG_TRIM, ""},
    {11, MSG_MODEL_IMAGE, ""},
};
constexpr int32_t MEMORY_VALUE_ID = 6;  // listed only with the debug setting on

// Sensor values of these frame data types are listed only on request.
constexpr uint8_t DATA_TYPE_5 = 5;
constexpr uint8_t DATA_TYPE_9 = 9;

// Appends at most `max` bytes of a fixed-size text field that may lack its terminator.
void appendField(String& s, const char* field, size_t max, bool fromTerminal)
{
    char text[64];
    // Leaves room for the terminator: a max of 64 or more is cut to 63 bytes, a smaller one is
    // used as it is.
    const size_t n = strnlen(field, max < sizeof text ? max : sizeof text - 1);
    std::memcpy(text, field, n);
    text[n] = 0;
    if (fromTerminal)
        appendStringFromVandrel(s, text);
    else
        s.append(text);
}

// Stores one entry in both lists or in neither; the label is owned by the lists afterwards or
// deleted.
void addEntry(Vector<String*>& labels, Vector<TimerTelemList>& entries, String* label, uint8_t kind,
              int32_t id, uint8_t param)
{
    TimerTelemList entry;
    // The kind takes the low four bits; the high four keep what the entry was constructed with.
    entry.flags = uint8_t((entry.flags & 0xF0) | (kind & 0x0F));
    entry.id = id;
    entry.param = param;
    if (labels.append(label) != 0) {
        delete label;
        return;
    }
    if (entries.append(entry) != 0) {
        // The label is already in the list, so it is taken out before the delete; otherwise the
        // lists would differ in length and one would hold a dangling pointer.
        labels.removeLast();
        delete label;
    }
}

void appendTransmitterValues(Vector<String*>& labels, Vector<TimerTelemList>& entries)
{
    for (const TransmitterValue& v : TRANSMITTER_VALUES) {
        // A copy of the message, since the suffix is appended to it and the lists will own it.
        String* label = new String(*Locale::get(v.caption));
        label->append(v.suffix);
        addEntry(labels, entries, label, DISPLAYED_TILE, v.id, 0);
    }
    if (config.debugMode)
        addEntry(labels, entries, new String(*Locale::get(MSG_MEMORY)), DISPLAYED_TILE, MEMORY_VALUE_ID, 0);
}

void appendTimers(Model* model, Vector<String*>& labels, Vector<TimerTelemList>& entries)
{
    // The first null timer ends the loop, so i needs no upper bound here.
    for (int i = 0; Timer* t = model->getTimer(i); ++i) {
        String* label = new String(*Locale::get(MSG_TIMER));
        label->append(": ");
        label->append(t->label.length ? t->label.text : Locale::get(MSG_ELLIPSIS)->text);
        addEntry(labels, entries, label, DISPLAYED_TIMER, t->id, 0);
    }
}

void appendSensors(Model* model, Vector<String*>& labels, Vector<TimerTelemList>& entries, uint8_t flags)
{
    const Telemetry* name = nullptr;  // the last device-name record passed
    for (int i = 0; const Telemetry* t = model->getTelemetry(i); ++i) {
        if (t->param == 0) {
            name = t;
            continue;
        }
        if ((t->dataType == DATA_TYPE_5 || t->dataType == DATA_TYPE_9) && !(flags & TELLIST_ALL_SENSORS))
            continue;
        String* label = new String();
        // The prefix depends on record order: a name record serves the values after it that share
        // its id. For records (id 7, param 0), (7, 1), (9, 1), the second is prefixed and the
        // third is not, because the last name passed still belongs to 7.
        if (name && name->id == t->id) {
            appendField(*label, name->label, sizeof name->label, !(name->flags & 0x20));
            label->append(": ");
        }
        appendField(*label, t->label, sizeof t->label, !(t->flags & 0x20));
        label->append(" [");
        appendField(*label, (flags & TELLIST_DISPLAY_UNITS) ? t->getConvertedUnit() : t->unit, sizeof t->unit,
                    true);
        label->append("]");
        addEntry(labels, entries, label, DISPLAYED_TELEMETRY, int32_t(t->id), t->param);
    }
}

void appendVKMSlots(Model* model, Vector<String*>& labels, Vector<TimerTelemList>& entries)
{
    for (uint8_t slot = 0; slot < VKM_SLOTS; ++slot) {
        const VKMParam* p = model->getVKMTelemetryParam(slot);
        // Slots with no device or no pin are left out, but the others keep their numbers: if slots
        // 0 and 1 are skipped, slot 2 is still stored with param 3.
        if (!p || p->deviceId == 0 || p->pin == 0)
            continue;
        String* label = new String();
        if (const Device* d = model->getDeviceStruct()->getDeviceById(p->deviceId)) {
            appendField(*label, d->name, sizeof d->name, true);
            label->append(' ');
        } else {
            label->append(" ... ");
        }
        label->append(*Locale::get(MSG_PIN));
        label->append(' ');
        label->int2string(p->pin, 0, 0, 0, false);
        label->append(": ");
        appendField(*label, p->label, sizeof p->label, false);  // UTF-8 already
        label->append(" [");
        appendField(*label, p->unit, sizeof p->unit, false);
        label->append("]");
        addEntry(labels, entries, label, DISPLAYED_TILE, int32_t(INNER_DEVICE_VKM), uint8_t(slot + 1));
    }
}

}  // namespace

int appendTelemetry(Model* model, Vector<String*>& labels, Vector<TimerTelemList>& entries, uint8_t flags)
{
    if (!model)
        return 1;
    // Tested before anything is appended, so a nested call leaves both lists untouched.
    if (modelEditing) {
        reportAccessError("appendTelemetry inside the access");
        return 1;
    }
    if (flags & TELLIST_EMPTY)
        addEntry(labels, entries, new String(*Locale::get(MSG_ELLIPSIS)), DISPLAYED_NONE, 0, 0);
    if (flags & TELLIST_TRANSMITTER)
        appendTransmitterValues(labels, entries);
    if (flags & TELLIST_LUA)
        Lua::appendLuaTelemetry(labels, entries);
    Model::startEditing();
    if (flags & TELLIST_TIMERS)
        appendTimers(model, labels, entries);
    if (flags & TELLIST_SENSORS)
        appendSensors(model, labels, entries, flags);
    if (flags & TELLIST_VKM)
        appendVKMSlots(model, labels, entries);
    // Reached on every path after startEditing; an early return added between the two would leave
    // the access open.
    model->finishEditing(false);
    return 0;
}
