// Device settings files ("DevConfig"): the parameter values of a loaded description written to a
// file and read back, and the default values of a device type that the device database names.
//
// A file is one object of pairs [addr, value], or an array of such objects when the description
// has more than 128 parameters (one object per block of 128 in address order). The reader and
// the writer share the one JSON file handle, so the defaults are imported only after the
// database has been read to its end.

#include "telemetry/devicesettings.h"

#include "runtime/ioc.h"
#include "runtime/json_fs.h"
#include "runtime/safesave.h"
#include "runtime/utils.h"

namespace {

const char DATABASE_FILE[] = "./Devices/Devices.jsn";
const char DEFAULTS_FOLDER[] = "./Devices/";
const char FILE_TYPE[] = "DevConfig";
constexpr unsigned BLOCK = 128;  // parameters per object

// Reader errors of the import that are reported as "File corrupted".
constexpr JsonError IMPORT_BAD_DATA = 1;
// A database row without "HW", "Name" or "File" ends the read.
constexpr JsonError DATABASE_BAD_ROW = 2;

struct ExportJob {
    DeviceSettings* settings;
    const char* name;
    bool opened;  // the temporary file was made: a later failure is a failed write
};

template<class T> void writeIntArray(Json& json, const char* key, const Vector<T>& values)
{
    json.openObjectVar(key);
    json.openArray();
    for (unsigned i = 0; i < values.count; i++)
        json.addInt(values.data[i]);
    json.closeArray();
    json.closeObjectVar();
}

// One object: the parameters at positions [first, first + 128) that are both read and written.
void writeBlock(Json& json, DeviceSettings& s, const char* name, unsigned first)
{
    json.openObject();
    json.openObjectVar("Type");
    json.addString(FILE_TYPE);
    json.closeObjectVar();
    writeIntArray(json, "HW", s.compatibleHw);
    writeIntArray(json, "Protocol", s.compatibleProtocols);
    json.openObjectVar("Name");
    json.addString(name);
    json.closeObjectVar();
    json.openObjectVar("Data");
    json.openArray();
    for (unsigned i = first; i < s.params.count && i < first + BLOCK; i++) {
        const DevParam& p = s.params.data[i];
        if ((p.flags & (PARAM_READABLE | PARAM_WRITABLE)) != (PARAM_READABLE | PARAM_WRITABLE))
            continue;
        json.openArray();
        json.addInt(p.addr);
        json.addInt(p.currentValue());
        json.closeArray();
    }
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
}

JsonError writeSettings(Json& json, void* context)
{
    auto* job = static_cast<ExportJob*>(context);
    job->opened = true;
    DeviceSettings& s = *job->settings;
    const bool several = s.params.count > BLOCK;
    if (several)
        json.openArray();
    for (unsigned first = 0; first < s.params.count; first += BLOCK)
        writeBlock(json, s, job->name, first);
    if (several)
        json.closeArray();
    return json.error;
}

// Applies the pairs of "Data" in order until the first element that is not a pair.
JsonError importPairs(DeviceSettings& s, Vector<JsonValue*>* data)
{
    for (int i = 0; i < data->count; i++) {
        Vector<JsonValue*>* pair = Json::findArray(i, data);
        if (!pair)
            break;
        const int* addr = Json::findInt(0, pair);
        const int* value = Json::findInt(1, pair);
        if (!addr || !value)
            return IMPORT_BAD_DATA;
        // An address past 16 bits names no parameter (its low bits would name another one).
        if (*addr < 0 || *addr > 0xFFFF)
            continue;
        if (DevParam* p = s.getDeviceParamByAddr(static_cast<unsigned short>(*addr)))
            p->storeInt(*value);
    }
    return JSON_OK;
}

}  // namespace

// ---- export -----------------------------------------------------------------------------------

int DeviceSettings::exportDevice(const char* path, const char* name)
{
    if (compatibleHw.count == 0 || compatibleProtocols.count == 0)
        return 7;
    if (!path)
        return 5;
    if (params.count == 0) {
        const int r = saveFileSafely(path, "", 0);  // an empty file
        return r == 0 ? 0 : r == 5 ? 5 : 18;
    }
    ExportJob job{this, name ? name : "", false};
    const JsonError r = saveJsonSafely(path, writeSettings, &job);
    if (r == JSON_OK)
        return 0;
    return job.opened ? 18 : 5;
}

// ---- import -----------------------------------------------------------------------------------

bool DeviceSettings::parseImportCallback(JsonValue* value, JsonError* error, void* context)
{
    Vector<JsonKeyValue*>* object = value->getObject();
    if (!object)
        return true;  // a part of an object still to come
    const String* type = Json::findString("Type", object);
    if (!type || asciiCaseCompare(type->text, FILE_TYPE) != 0)
        return false;
    auto* s = static_cast<DeviceSettings*>(context);
    if (!s) {
        *error = JSON_ERR_FULL;
        return false;
    }
    const int checked = checkDevice(s, object, false);
    if (checked != 0) {
        *error = checked;
        return false;
    }
    Vector<JsonValue*>* data = Json::findArray("Data", object);
    *error = data ? importPairs(*s, data) : IMPORT_BAD_DATA;
    return false;
}

int DeviceSettings::importDevice(const char* path)
{
    Json json;
    const JsonError r = json.Parse(ReadChunk, parseImportCallback, path, this);
    switch (r) {
    case JSON_OK:
        return 0;
    case JSON_ERR_FULL:
        return 1;
    case JSON_ERR_STOPPED:
        return 2;
    case JSON_ERR_IO:
        return json.line <= 1 ? 5 : 19;
    default:
        return 6;
    }
}

// ---- default values ---------------------------------------------------------------------------

bool DeviceSettings::loadDefCallback(JsonValue* value, JsonError* error, void* context)
{
    Vector<JsonKeyValue*>* row = value->getObject();
    if (!row)
        return true;
    auto* s = static_cast<DeviceSettings*>(context);
    const int* hw = Json::findInt("HW", row);
    if (!s || !hw || !Json::findString("Name", row) || !Json::findString("File", row)) {
        *error = DATABASE_BAD_ROW;
        return false;
    }
    const int* protocol = Json::findInt("Protocol", row);
    const String* defaults = Json::findString("Defaults", row);
    if (defaults && uint32_t(*hw) == s->hw && (protocol ? uint32_t(*protocol) : 1u) == s->protocol) {
        s->defaultsPath.assign(DEFAULTS_FOLDER);
        s->defaultsPath.append(*defaults);  // a later matching row replaces an earlier one
    }
    return false;
}

int DeviceSettings::loadDeviceDefaults()
{
    defaultsPath.clear();
    errorLine = 0;
    Json json;
    const JsonError r = isUserDataPath(DATABASE_FILE)
        ? json.Parse(ReadChunk, loadDefCallback, DATABASE_FILE, this)
        : JSON_ERR_IO;
    if (r != JSON_OK) {
        errorLine = json.line;
        return json.line <= 1 ? 5 : 19;
    }
    // The file named by the database may not lead out of the user-data folder.
    if (defaultsPath.length == 0 || !isUserDataPath(defaultsPath.text)
        || importDevice(defaultsPath.text) != 0)
        return 0;
    for (unsigned i = 0; i < params.count; i++)
        params.data[i].flags |= PARAM_VALID;
    return 0;
}
