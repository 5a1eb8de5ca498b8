// Loading a device description: the database of device types, the choice of the description
// file, its language and page, and the two passes over the file. The sections' own contents are
// read in devicesections.cpp.

#include "telemetry/devicesettings.h"

#include <cstdio>
#include <cstring>

#include "model/config.h"
#include "runtime/ioc.h"
#include "runtime/json_fs.h"
#include "runtime/utils.h"
#include "telemetry/devicestruct.h"

namespace {

const char DEVICES_FOLDER[] = "./Devices";
const char DATABASE_FILE[] = "./Devices/Devices.jsn";

// The first two characters of `text` that fit, cut on a character boundary.
void copyCode(char out[3], const String& text)
{
    const size_t n = utf8CutLength(text.text, text.length, 2);
    std::memcpy(out, text.text, n);
    out[n] = 0;
}

// Whether an int, or an array of ints up to its first other element, holds `wanted`. -1 when
// the key is missing (or neither an int nor an array).
int keyHolds(const char* key, Vector<JsonKeyValue*>* section, int32_t wanted)
{
    if (const int* v = Json::findInt(key, section))
        return *v == wanted;
    Vector<JsonValue*>* list = Json::findArray(key, section);
    if (!list)
        return -1;
    for (int i = 0; i < list->count; i++) {
        const int* v = Json::findInt(i, list);
        if (!v)
            break;
        if (*v == wanted)
            return 1;
    }
    return 0;
}

template<class T> bool appendInts(const char* key, Vector<JsonKeyValue*>* section, Vector<T>& out)
{
    if (const int* v = Json::findInt(key, section)) {
        out.append(T(*v));
        return true;
    }
    Vector<JsonValue*>* list = Json::findArray(key, section);
    if (!list)
        return false;
    for (int i = 0; i < list->count; i++) {
        const int* v = Json::findInt(i, list);
        if (!v)
            break;
        out.append(T(*v));
    }
    return true;
}

}  // namespace

DevList& DevList::operator=(const DevList& o)
{
    if (this != &o) {
        id = o.id;
        keys = o.keys;
        values = o.values;
        listbox.clear();
    }
    return *this;
}

DeviceSettings::DeviceSettings() : title(TITLE_CAPACITY), language{}, pageLanguage{}
{
    reset();
}

void DeviceSettings::clearDescription()
{
    params.clear();
    params.flags &= ~VECTOR_SORTED;
    paramIndex.clear();
    paramIndex.flags &= ~VECTOR_SORTED;
    lists.clear();
    hiddenParams.clear();
    commands.clear();
    compatibleHw.clear();
    compatibleProtocols.clear();
}

void DeviceSettings::reset()
{
    hw = 0;
    protocol = 0;
    minVersion[0] = minVersion[1] = 0;
    version[0] = version[1] = 0;
    deviceId = 0;
    page = 0;
    errorLine = 0;
    title.clear();
    clearDescription();
    guiParams.clear();
    loadState = 0;
}

// ---- the device database --------------------------------------------------------------------

bool DeviceSettings::DatabaseCallback(JsonValue* value, JsonError* error, void* context)
{
    if (!context) {
        *error = JSON_ERR_FULL;
        return false;
    }
    Vector<JsonKeyValue*>* row = value->getObject();
    if (!row)
        return true;
    const int* hw = Json::findInt("HW", row);
    const String* name = Json::findString("Name", row);
    const String* file = Json::findString("File", row);
    if (!hw || !name || !file) {
        *error = 2;  // a row without its required keys ends the read
        return false;
    }
    if (file->length > DeviceDesc::FILE_LENGTH)
        return false;
    DeviceDesc d;
    if (name->length <= DeviceDesc::NAME_LENGTH)
        d.name.assign(*name);
    d.hw = uint16_t(*hw);
    const int* protocol = Json::findInt("Protocol", row);
    d.protocol = protocol ? uint8_t(*protocol) : 1;
    std::memcpy(d.file, file->text, file->length);
    static_cast<Vector<DeviceDesc>*>(context)->append(d);
    return false;
}

int DeviceSettings::getDeviceDatabase(Vector<DeviceDesc>& rows)
{
    reset();
    if (!isUserDataPath(DATABASE_FILE))
        return fail(JSON_ERR_IO, 1);  // reached through a link: it may lie anywhere
    Json json;
    const int r = json.Parse(ReadChunk, DatabaseCallback, DATABASE_FILE, &rows);
    return r == JSON_OK ? 0 : fail(r, json.line);
}

// ---- a description ----------------------------------------------------------------------------

// A failed load leaves nothing half-loaded: 5 when the reader never got past line 1, else 19.
int DeviceSettings::fail(int code, int line)
{
    reset();
    if (code == 6)
        return 6;
    errorLine = line;
    return line <= 1 ? 5 : 19;
}

// Reads ./Devices/<name>.jsn: the reader's result and the line it reached. A name that could
// lead out of the folder, and a file reached through a link, are never opened.
int DeviceSettings::readDescription(const char* name, int* line)
{
    *line = 1;
    char path[64];
    if (!deviceNameUsableInPath(name)
        || std::snprintf(path, sizeof path, "%s/%s.jsn", DEVICES_FOLDER, name) >= int(sizeof path)
        || !isUserDataPath(path))
        return JSON_ERR_IO;
    Json json;
    const int r = json.Parse(ReadChunk, LoadCallback, path, this);
    *line = json.line;
    return r;
}

int DeviceSettings::loadAllSettings(Device* device, uint8_t pageNumber, const char* file, bool reload)
{
    title.clear();
    const bool full = !device || device->hw != hw || device->protocol != protocol || reload;
    if (full) {
        clearDescription();
        loadState = 0;
        if (reload)
            language[0] = pageLanguage[0] = 0;
    }
    guiParams.clear();
    loadState &= uint8_t(~LOAD_PAGE_FOUND);
    if (!device)
        return 2;
    hw = device->hw;
    protocol = device->protocol;
    deviceId = device->id;
    version[0] = device->verL;
    version[1] = device->verH;
    errorLine = 0;
    if (hw == 0 || protocol == 0)
        return 2;
    page = pageNumber;

    // The device's own name, copied: a load must not follow a list entry that changes. Neither
    // it nor the page's file may name anything outside ./Devices.
    char name[sizeof device->name + 1] = {};
    std::memcpy(name, device->name, sizeof device->name);
    const char* pageFile = file && file[0] ? file : name;
    if (!deviceNameUsableInPath(name) || !deviceNameUsableInPath(pageFile))
        return fail(JSON_ERR_IO, 1);
    int line = 1;
    int r = JSON_OK;
    if (full) {
        // A failure here is reported even when the page is still to be found: the second pass
        // skips the parameters and hidden rules, so it would hide a broken section of them.
        r = readDescription(name, &line);
        if (r != JSON_OK)
            return fail(r, line);
        // The page may be missing only in the chosen language: look again in the fallback.
        if (!(loadState & LOAD_PAGE_FOUND) && pageLanguage[0])
            std::memcpy(language, pageLanguage, sizeof language);
    }
    if (!(loadState & LOAD_PAGE_FOUND)) {
        loadState |= LOAD_PARAMS | LOAD_HIDDEN;
        r = readDescription(pageFile, &line);
        if (r == JSON_OK && !(loadState & LOAD_PAGE_FOUND))
            r = 6;
    }
    if (r != JSON_OK)
        return fail(r, line);

    params.sort();
    loadState |= LOAD_PARAMS | LOAD_LISTS | LOAD_HIDDEN | LOAD_COMMANDS;
    updateParamMapIndexes();
    if (full)
        loadDeviceDefaults();
    return 0;
}

bool DeviceSettings::LoadCallback(JsonValue* value, JsonError* error, void* context)
{
    Vector<JsonKeyValue*>* section = value->getObject();
    const String* type = section ? Json::findString("Type", section) : nullptr;
    if (!type)
        return true;  // a section's entry, kept until its section is complete
    auto* s = static_cast<DeviceSettings*>(context);
    if (!s) {
        *error = JSON_ERR_FULL;
        return false;
    }
    static const struct {
        const char* type;
        int (*load)(DeviceSettings*, Vector<JsonKeyValue*>*);
    } loaders[] = {
        {"Params", loadParams}, {"Lang", loadLanguages}, {"Page", loadPage},
        {"Lists", loadLists},   {"Hidden", loadHidden},  {"Commands", loadCommands},
    };
    for (const auto& l : loaders) {
        if (asciiCaseCompare(type->text, l.type) == 0) {
            *error = l.load(s, section);
            break;
        }
    }
    return false;
}

int DeviceSettings::checkDevice(DeviceSettings* s, Vector<JsonKeyValue*>* section, bool pageSection)
{
    const int hwMatch = keyHolds("HW", section, int32_t(s->hw));
    const int protocolMatch = keyHolds("Protocol", section, int32_t(s->protocol));
    if (hwMatch < 0 || protocolMatch < 0)
        return JSON_ERR_SYNTAX;
    if (hwMatch == 0 || protocolMatch == 0)
        return 6;

    const int* pageId = Json::findInt("pageId", section);
    const String* lang = Json::findString("Lang", section);
    if (s->language[0] && lang) {
        if (pageSection && pageId && *pageId == 1 && std::strcmp(s->language, s->pageLanguage) != 0)
            copyCode(s->pageLanguage, *lang);
        if (asciiCaseCompare(lang->text, s->language) != 0)
            return 6;
    }

    const String* type = Json::findString("Type", section);
    const String* name = Json::findString("Name", section);
    if (name && type
        && (asciiCaseCompare(type->text, "Params") == 0
            || (asciiCaseCompare(type->text, "Page") == 0 && pageId && *pageId == s->page))) {
        if (s->title.assign(*name) != 0)
            s->title.clear();  // too long for the title
    }
    return 0;
}

int DeviceSettings::getCompatibleDevices(DeviceSettings* s, Vector<JsonKeyValue*>* section)
{
    s->compatibleHw.clear();
    s->compatibleProtocols.clear();
    const bool hw = appendInts("HW", section, s->compatibleHw);
    const bool protocols = appendInts("Protocol", section, s->compatibleProtocols);
    return hw && protocols ? 0 : JSON_ERR_SYNTAX;
}

const String* chooseDeviceLanguage(Vector<JsonValue*>* codes)
{
    const String* chosen = nullptr;
    for (int i = 0; codes && i < codes->count; i++) {
        const String* code = Json::findString(i, codes);
        if (!code)
            continue;
        if (asciiCaseCompare(code->text, config.language) == 0)
            return code;
        if (!chosen)
            chosen = code;
    }
    return chosen;
}

int DeviceSettings::loadLanguages(DeviceSettings* s, Vector<JsonKeyValue*>* section)
{
    Vector<JsonValue*>* codes = Json::findArray("Data", section);
    if (!codes)
        return JSON_ERR_SYNTAX;
    if (!s->language[0]) {
        if (const String* chosen = chooseDeviceLanguage(codes))
            copyCode(s->language, *chosen);
    }
    Vector<JsonValue*>* versions = Json::findArray("Version", section);
    for (int i = 0; versions && i < versions->count; i++) {
        Vector<JsonValue*>* row = Json::findArray(i, versions);
        const int* protocol = Json::findInt(0, row);
        const int* major = Json::findInt(1, row);
        const int* minor = Json::findInt(2, row);
        if (protocol && major && minor && uint32_t(*protocol) == s->protocol) {
            s->minVersion[0] = uint8_t(*minor);
            s->minVersion[1] = uint8_t(*major);
            break;
        }
    }
    return 0;
}

void DeviceSettings::updateParamMapIndexes()
{
    paramIndex.clear();
    for (unsigned i = 0; i < params.count; i++) {
        DevParamIndex entry;
        entry.paramId = params.data[i].paramId;
        entry.position = uint16_t(i);
        paramIndex.append(entry);
    }
    paramIndex.sort();
}
