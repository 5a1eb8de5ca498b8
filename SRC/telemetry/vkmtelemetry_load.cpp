// Reading ./Devices/TELEM.jsn into the decoder's tables: a JSON array of sections, each a "Lang"
// list, or the values ("Telem") or status texts ("Status") of the device kinds of one or more
// protocols. Only the sections for the decoder's current device are taken.

#include <cstring>

#include "runtime/ioc.h"
#include "runtime/json_fs.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"
#include "telemetry/devicesettings.h"
#include "telemetry/vkmtelemetry.h"

namespace {

const char TELEM_FILE[] = "./Devices/TELEM.jsn";
constexpr int32_t ADDRESS_LIMIT = 65535;
constexpr int32_t SIZE_LIMIT = 4;
constexpr int32_t LAST_BIT = 7;
constexpr int32_t VALUE_ADDRESS_LIMIT = 255;
constexpr size_t LANGUAGE_BYTES = 2;

// 1 when "Protocol" (an int, or an array of ints) holds the protocol, 0 when not, -1 when it is
// neither.
int protocolMatch(Vector<JsonKeyValue*>* section, uint8_t protocol)
{
    if (const int* v = Json::findInt("Protocol", section))
        return *v == protocol;
    Vector<JsonValue*>* list = Json::findArray("Protocol", section);
    if (!list)
        return -1;
    for (int i = 0; i < list->count; i++) {
        const int* v = Json::findInt(i, list);
        if (v && *v == protocol)
            return 1;
    }
    return 0;
}

bool inRange(const int* v, int32_t low, int32_t high)
{
    return v && *v >= low && *v <= high;
}

// One "Data" object of a "Telem" section as a table entry; false when it is malformed.
bool readValue(Vector<JsonKeyValue*>* item, VKMParam& p)
{
    const int* addr = item ? Json::findInt("addr", item) : nullptr;
    const int* size = item ? Json::findInt("size", item) : nullptr;
    const String* label = item ? Json::findString("label", item) : nullptr;
    const String* unit = item ? Json::findString("unit", item) : nullptr;
    if (!inRange(addr, 0, ADDRESS_LIMIT) || !inRange(size, 1, SIZE_LIMIT) || !label || !unit)
        return false;
    const int* decimals = Json::findInt("decimals", item);
    p.address = uint8_t(*addr);
    p.flags = uint8_t(*size);
    p.decimals = decimals ? uint8_t(*decimals) : 0;
    copyCut(p.label, sizeof p.label, label->text, label->length);
    copyCut(p.unit, sizeof p.unit, unit->text, unit->length);
    return true;
}

// One "Data" object of a "Status" section; false when it is malformed.
bool readStatus(Vector<JsonKeyValue*>* item, VKMStatus& s)
{
    const int* bit = item ? Json::findInt("bit", item) : nullptr;
    const String* label = item ? Json::findString("label", item) : nullptr;
    const String* file = item ? Json::findString("file", item) : nullptr;
    const int* meaning = item ? Json::findInt("meaning", item) : nullptr;
    if (!inRange(bit, 0, LAST_BIT) || !label || !file || file->length >= sizeof s.file || !meaning)
        return false;
    const int* valueAddress = Json::findInt("valueaddr", item);
    if (valueAddress && !inRange(valueAddress, 0, VALUE_ADDRESS_LIMIT))
        return false;
    s.bit = uint8_t(*bit);
    if (s.label.assign(*label) != 0)
        return false;
    std::memcpy(s.file, file->text, file->length);
    s.file[file->length] = 0;
    s.meaning = uint8_t(*meaning);
    s.valueAddress = valueAddress ? uint8_t(*valueAddress) : VKMStatus::NO_VALUE;
    return true;
}

}  // namespace

int VKMTelemetry::loadVKTelemetryProperties()
{
    loads++;
    if (!isUserDataPath(TELEM_FILE))
        return LOAD_FAILED;  // reached through a link: it may lie anywhere
    Json json;
    const int result = json.Parse(ReadChunk, LoadCallback, TELEM_FILE, this) == JSON_OK ? 0 : LOAD_FAILED;
    // The servo screen lists the table as it stands and maps its rows to entries by position: a
    // later lookup must not reorder entries it has already shown.
    if (params && !(params->flags & VECTOR_SORTED))
        params->sort();
    return result;
}

bool VKMTelemetry::LoadCallback(JsonValue* value, JsonError* error, void* decoder)
{
    Vector<JsonKeyValue*>* section = value->getObject();
    const String* type = section ? Json::findString("Type", section) : nullptr;
    if (!type)
        return true;  // a section's entry, kept until its section is complete
    auto* d = static_cast<VKMTelemetry*>(decoder);
    int r = 0;
    if (asciiCaseCompare(type->text, "Lang") == 0) {
        r = loadLanguages(d, section);
    } else if (asciiCaseCompare(type->text, "Telem") == 0) {
        r = checkDevice(d, section);
        if (r == 0)
            r = loadTelem(d, section);
    } else if (asciiCaseCompare(type->text, "Status") == 0) {
        r = checkDevice(d, section);
        if (r == 0)
            r = loadStatus(d, section);
    }
    if (r != 0 && r != NOT_THIS_DEVICE)
        *error = r;
    return false;
}

int VKMTelemetry::loadLanguages(VKMTelemetry* d, Vector<JsonKeyValue*>* section)
{
    Vector<JsonValue*>* codes = Json::findArray("Data", section);
    if (!codes)
        return SECTION_BAD;
    if (const String* chosen = chooseDeviceLanguage(codes))
        copyCut(d->language, LANGUAGE_BYTES + 1, chosen->text, chosen->length);
    return 0;
}

int VKMTelemetry::checkDevice(VKMTelemetry* d, Vector<JsonKeyValue*>* section)
{
    const int match = protocolMatch(section, d->protocol);
    if (match < 0)
        return SECTION_BAD;
    if (match == 0)
        return NOT_THIS_DEVICE;
    const String* lang = Json::findString("Lang", section);
    if (d->language[0] && lang && asciiCaseCompare(lang->text, d->language) != 0)
        return NOT_THIS_DEVICE;
    if (const String* name = Json::findString("Name", section)) {
        char cut[LABEL_BYTES + 1];
        copyCut(cut, sizeof cut, name->text, name->length);
        d->deviceName.assign(cut);
    }
    return 0;
}

int VKMTelemetry::loadTelem(VKMTelemetry* d, Vector<JsonKeyValue*>* section)
{
    if (d->discovery == VKM_DISCOVER_ONE && (d->deviceId != d->selectedId || d->pin != d->selectedPin))
        return 0;
    VKMParam entry;
    entry.deviceId = d->deviceId;
    entry.pin = d->pin;
    entry.address = VKM_NAME_ADDRESS;
    copyCut(entry.label, sizeof entry.label, d->deviceName.text, d->deviceName.length);
    d->findServoParamAndAppend(entry);
    if (d->discovery == VKM_DISCOVER_DEVICES)
        return 0;

    Vector<JsonValue*>* data = Json::findArray("Data", section);
    if (!data)
        return SECTION_BAD;
    for (int i = 0; i < data->count; i++) {
        VKMParam p;
        p.deviceId = d->deviceId;
        p.pin = d->pin;
        p.protocol = d->protocol;
        p.index = uint8_t(i + 1);
        if (!readValue(Json::findObject(i, data), p))
            return SECTION_BAD;
        d->findServoParamAndAppend(p);
    }
    return 0;
}

int VKMTelemetry::loadStatus(VKMTelemetry* d, Vector<JsonKeyValue*>* section)
{
    Vector<JsonValue*>* data = Json::findArray("Data", section);
    if (!data)
        return SECTION_BAD;
    for (int i = 0; i < data->count; i++) {
        VKMStatus s;
        if (!readStatus(Json::findObject(i, data), s))
            return SECTION_BAD;
        d->appendStatus(s);
    }
    return 0;
}
