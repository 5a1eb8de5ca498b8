// The model file: the document's layout (its 31 members in writer order and
// the record Types the reader dispatches on), Model::load with the work after
// the parse, the consistency check, Model::save with its file name, and the
// value forms every section shares (switch texts, curves, flags).

#include "model/model_save_load.h"

#include <cstdio>
#include <cstring>

#include "lua/luaengine.h"
#include "model/config.h"
#include "runtime/ioc.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/safesave.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

namespace {

constexpr char MODEL_FOLDER[] = "./Model";
// The document is written here (with "." and the process id added)
// completely before it replaces the model file.
constexpr char TEMP_FILE[] = "./tmp";
constexpr size_t FILENAME_CHARS = sizeof(Model::filename) - 1;

// ---- the record Types ----------------------------------------------------------------

using SectionReader = int (*)(Model& model, JsonObject* object);

struct ModelFileType {
    JsonLiteral type;
    SectionReader read;
};

// Every Type the reader knows, "Global" first. Wrapper Types ("Servos", "Functions", ...)
// are not listed: their records are handled one by one as they complete,
// and the wrapper itself is released like any other unknown Type.
const ModelFileType TYPES[] = {
    {"Global", [](Model& m, JsonObject* o) { return m.loadGlobal(o); }},
    {"Type-Specific", [](Model& m, JsonObject* o) { return m.loadTypeSpecific(o); }},
    {"Common", [](Model& m, JsonObject* o) { return m.loadCommon(o); }},
    {"Controls", [](Model& m, JsonObject* o) { return m.loadControls(o); }},
    {"User-Menu", [](Model& m, JsonObject* o) { return m.loadUserMenu(o); }},
    {"Accel", [](Model& m, JsonObject* o) { return m.loadAccelerometer(o); }},
    {"Audioplay", [](Model& m, JsonObject* o) { return m.loadAudioSettings(o); }},
    {"VoiceRec", [](Model& m, JsonObject* o) { return m.loadVoiceRecSettings(o); }},
    {"Lua-Props", [](Model& m, JsonObject* o) { return Lua::loadFromJson(&m, o); }},
    {"Servo", [](Model& m, JsonObject* o) { return m.loadServo(o); }},
    {"Function", [](Model& m, JsonObject* o) { return m.loadFunction(o); }},
    {"Fl-Mode", [](Model& m, JsonObject* o) { return m.loadFlightMode(o); }},
    {"Function-Spec", [](Model& m, JsonObject* o) { return m.loadFunctionSpec(o); }},
    {"Mixes-Main", [](Model& m, JsonObject* o) { return m.loadMixesMain(o); }},
    {"Mix", [](Model& m, JsonObject* o) { return m.loadMix(o); }},
    {"SnapRoll", [](Model& m, JsonObject* o) { return m.loadSnapRoll(o); }},
    {"Seq", [](Model& m, JsonObject* o) { return m.loadSequence(o); }},
    {"Timer", [](Model& m, JsonObject* o) { return m.loadTimer(o); }},
    {"Log-Sw", [](Model& m, JsonObject* o) { return m.loadLogSwitch(o); }},
    {"Command", [](Model& m, JsonObject* o) { return m.loadCommand(o); }},
    {"Telem-Dx", [](Model& m, JsonObject* o) { return m.loadTelemetry(o); }},
    {"Telemetry", [](Model& m, JsonObject* o) { return m.loadDisplayedTelemetry(o); }},
    {"Tel-Ctrl", [](Model& m, JsonObject* o) { return m.loadTelemetryControl(o); }},
    {"VKMData", [](Model& m, JsonObject* o) { return m.loadVKMTelemetry(o); }},
    {"Lua-Ctrl", [](Model& m, JsonObject* o) { return m.loadLuaCtrl(o); }},
    {"Alarm", [](Model& m, JsonObject* o) { return m.loadAlarm(o); }},
    {"Event-Sounds", [](Model& m, JsonObject* o) { return m.loadEventSounds(o); }},
    {"CtrlSound", [](Model& m, JsonObject* o) { return m.loadSoundOfControl(o); }},
    {"Telem-Voice", [](Model& m, JsonObject* o) { return m.loadVoiceTelemetry(o); }},
    {"Voice", [](Model& m, JsonObject* o) { return m.loadVoice(o); }},
    {"Vario", [](Model& m, JsonObject* o) { return m.loadVario(o); }},
};

// An object without "Type" but with an integer "UnitIDX": an older
// "Telem-Dx" record.
const SectionReader UNIT_IDX_READER = [](Model& m, JsonObject* o) { return m.loadTelemetry(o); };

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The Type's entry (ASCII case ignored), or null. Only a name of the same
// length and first letter is compared whole (a text the reader read holds no
// NUL, so its length is its text's), first as the writer spells it.
const ModelFileType* findType(const String& type)
{
    const char first = asciiLower(type.text[0]);
    for (const ModelFileType& t : TYPES) {
        if (t.type.length == type.length && asciiLower(t.type.text[0]) == first
            && (std::memcmp(t.type.text, type.text, type.length) == 0
                || asciiCaseCompare(t.type.text, type.text) == 0))
            return &t;
    }
    return nullptr;
}

// ---- the document's members in writer order ---------------------------------------------

using SectionWriter = void (*)(Json& json, Model& model);

struct ModelFileMember {
    JsonLiteral name;
    SectionWriter write;  // writes the member's whole value
};

const ModelFileMember MEMBERS[] = {
    {"Global", [](Json& j, Model& m) { m.saveGlobal(j); }},
    {"Type-Specific", [](Json& j, Model& m) { m.saveTypeSpecific(j); }},
    {"Common", [](Json& j, Model& m) { m.saveCommon(j); }},
    {"Commands", [](Json& j, Model& m) { m.saveCommands(j); }},
    {"Servos", [](Json& j, Model& m) { m.saveServos(j); }},
    {"LogSwitch", [](Json& j, Model& m) { m.saveLogSwitches(j); }},
    {"Tel-Ctrl", [](Json& j, Model& m) { m.saveTelemetryControls(j); }},
    {"Event-Sounds", [](Json& j, Model& m) { m.saveEventSounds(j); }},
    {"Functions", [](Json& j, Model& m) { m.saveFunctions(j); }},
    {"Mixes-Main", [](Json& j, Model& m) { m.saveMixesMain(j); }},
    {"Timers", [](Json& j, Model& m) { m.saveTimers(j); }},
    {"Telem-Detect", [](Json& j, Model& m) { m.saveTelemDetect(j); }},
    {"Telem-Voice", [](Json& j, Model& m) { m.saveTelemVoice(j); }},
    {"VKMData", [](Json& j, Model& m) { m.saveVKMData(j); }},
    {"Alarms", [](Json& j, Model& m) { m.saveAlarms(j); }},
    {"CtrlSound", [](Json& j, Model& m) { m.saveCtrlSounds(j); }},
    {"Flight-Modes", [](Json& j, Model& m) { m.saveFlightModes(j); }},
    {"Function-Specs", [](Json& j, Model& m) { m.saveFunctionSpecs(j); }},
    {"Mixes-Values", [](Json& j, Model& m) { m.saveMixesValues(j); }},
    {"Displayed-Telemetry", [](Json& j, Model& m) { m.saveDisplayedTelemetry(j); }},
    {"SnapRolls", [](Json& j, Model& m) { m.saveSnapRolls(j); }},
    {"Accel", [](Json& j, Model& m) { m.saveAccelerometer(j); }},
    {"Audio", [](Json& j, Model& m) { m.saveAudioSettings(j); }},
    {"VoiceRec", [](Json& j, Model& m) { m.saveVoiceRecSettings(j); }},
    {"User-Menu", [](Json& j, Model& m) { m.saveUserMenu(j); }},
    {"Vario", [](Json& j, Model& m) { m.saveVario(j); }},
    {"Voice", [](Json& j, Model& m) { m.saveVoice(j); }},
    {"Sequence", [](Json& j, Model& m) { m.saveSequences(j); }},
    {"Lua", [](Json& j, Model& m) { Lua::saveJson(j, &m.lua); }},
    {"Lua-Ctrl", [](Json& j, Model& m) { m.saveLuaCtrls(j); }},
    {"Controls", [](Json& j, Model& m) { m.saveControls(j); }},
};
static_assert(sizeof MEMBERS / sizeof MEMBERS[0] == 31, "the model file has 31 members");

JsonError writeDocument(Json& json, void* context)
{
    Model& model = *static_cast<Model*>(context);
    json.openObject();
    for (const ModelFileMember& member : MEMBERS) {
        json.openObjectVar(member.name);
        member.write(json, model);
        json.closeObjectVar();
    }
    return json.closeObject();
}

// ---- file names ---------------------------------------------------------------------------

// Control bytes: Config.jsn stores them as '?', so the next start would look for another file.
bool isControlByte(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b < 32 || b == 127;
}

// A name that stays inside ./Model and that Config.jsn gives back as it is.
bool isPlainFileName(const char* name)
{
    for (const char* p = name; *p; p++)
        if (isControlByte(*p))
            return false;
    return name[0] != '\0' && std::strcmp(name, ".") != 0 && !std::strchr(name, '/')
        && !std::strstr(name, "..");
}

// Bytes that make no file name, or a path, on any of the systems the files travel to.
char fileNameByte(char c)
{
    if (isControlByte(c) || std::strchr("/\\:*?\"<>|.", c))
        return '_';
    return c;
}

// "0001" + the ASCII form of the name, cut to 8 characters, + ".jsn"; the
// number counts up while ./Model already holds a file of that name.
bool makeFilename(Model& model)
{
    String ascii("0001");
    String::toAscii(model.name, &ascii, 0);
    ascii.strip(8);
    char part[9] = {};
    for (int i = 4; i < ascii.length && i < 8; i++)
        part[i - 4] = fileNameByte(ascii.text[i]);

    for (int number = 1; number <= 9999; number++) {
        char candidate[32];  // at most 4 + 4 + 4 characters
        std::snprintf(candidate, sizeof candidate, "%04d%s.jsn", number, part);
        char path[64];
        std::snprintf(path, sizeof path, "%s/%s", MODEL_FOLDER, candidate);
        FileFolder existing;
        if (!fileInfo(path, &existing)) {
            copyString(model.filename, candidate, FILENAME_CHARS);
            return true;
        }
    }
    return false;
}

// ---- after the parse ------------------------------------------------------------------------

bool flightModeListsMatch(const Model& m)
{
    for (int i = 0; i < m.flightModeCount && i < MAX_FLIGHT_MODES; i++) {
        const FlightMode& fm = m.flightModes[i];
        if (fm.functionSpecs.count != m.functions.count || fm.mixValues.count != m.mixesMain.count)
            return false;
    }
    return true;
}

// init(true) keeps the description and the per-control records, which a
// model loaded from a file (or left by a rejected one) must not inherit. The
// alarms come from the file alone; a missing receiver alarm is put back after it.
void resetForLoad(Model& m)
{
    m.init(true);
    m.alarms.clear();
    m.desc.clear();
    m.controls.clear();
    m.controlDifferent = 0;
}

// Flight mode 1 "Default", with one setting per function and mix so that
// the model stays consistent (and can be saved).
void addDefaultFlightMode(Model& m)
{
    FlightMode fm;
    fm.id = 1;
    fm.label = *Locale::get(MSG_DEFAULT);
    for (unsigned i = 0; i < m.functions.count; i++)
        fm.functionSpecs.append(FunctionSpec(m.functions.data[i].code));
    for (unsigned i = 0; i < m.mixesMain.count; i++)
        fm.mixValues.append(FunctionMix());
    m.flightModes[0] = fm;
    m.flightModeCount = 1;
}

// The receiver-voltage alarm the receiver checks expect first in the list.
void insertReceiverAlarm(Model& m)
{
    for (unsigned i = 0; i < m.alarms.count; i++) {
        if (isRxVoltageAlarm(m.alarms.data[i]))
            return;
    }
    AlarmSound a;
    a.sensorId = 0;
    a.sensorParam = 1;
    a.threshold = 450;  // 4.50 V
    a.decimals = 2;
    a.settings = 2 | 1 << 3;  // SType 2, Repeat 1
    a.state = 0x04;           // not active; bit 2 as the file never stores it
    a.vibration = 0;
    if (m.alarms.append(a) != 0)
        return;
    for (unsigned i = m.alarms.count - 1; i > 0; i--)
        m.alarms.data[i] = m.alarms.data[i - 1];
    m.alarms.data[0] = a;
}

// What one load's parse carries: the model it fills and whether the file held a "Global"
// section, without which a document (a list, the configuration, the image list) is no model.
struct ModelParse {
    Model* model;
    bool global;
};

}  // namespace

// ---- the reader ---------------------------------------------------------------------------

bool Model::parseJsonCallback(JsonValue* value, int* result, void* user)
{
    auto* parse = static_cast<ModelParse*>(user);
    if (!value || value->kind != JSON_OBJECT || !parse)
        return true;
    JsonObject* object = value->getObject();
    const String* type = Json::findString("Type", object);
    if (!type && !Json::findInt("UnitIDX", object))
        return true;  // a part of the record or section that encloses it
    const ModelFileType* known = type ? findType(*type) : nullptr;
    if (known == &TYPES[0])  // "Global"
        parse->global = true;
    SectionReader read = type ? (known ? known->read : nullptr) : UNIT_IDX_READER;
    const int r = read ? read(*parse->model, object) : 0;
    if (r != 0 && result)
        *result = r;
    return false;
}

int Model::load(const char* name, bool fullPath)
{
    resetForLoad(*this);
    // A rejected file must not leave the transmitter's Sk and Sl retyped by its "Common".
    ControlItem& sk = config.control.items[ModelFile::CONTROL_SK];
    ControlItem& sl = config.control.items[ModelFile::CONTROL_SL];
    const int32_t skType = sk.type;
    const int32_t slType = sl.type;

    char path[300];
    int r = JSON_ERR_IO;
    if (name) {
        const int n = fullPath ? std::snprintf(path, sizeof path, "%s", name)
                               : std::snprintf(path, sizeof path, "%s/%s", MODEL_FOLDER, name);
        if (n > 0 && n < static_cast<int>(sizeof path)) {
            Json json;
            json.selectObjectsOnly = true;  // the records are objects; the rest is kept unseen
            ModelParse parse{this, false};
            r = json.Parse(ReadChunk, parseJsonCallback, path, &parse);
            if (r == JSON_OK && !parse.global)
                r = MODEL_LOAD_FAILED;
        }
    }

    if (r == JSON_OK) {
        if (!fullPath) {
            ModelFile::recordFilename(*this, name);
        } else {
            const char* last = nullptr;
            for (const char* p = name; *p; p++) {
                if (*p == '/' || *p == '\\')
                    last = p;
            }
            if (last)
                ModelFile::recordFilename(*this, last + 1);
            else if (std::strlen(name) > FILENAME_CHARS)
                ModelFile::recordFilename(*this, name);
        }
        if (flightModeCount > 0 && !flightModeListsMatch(*this))
            r = 1;
    }
    if (r != JSON_OK) {
        sk.type = skType;
        sl.type = slType;
        resetForLoad(*this);
    }

    if (flightModeCount == 0)
        addDefaultFlightMode(*this);
    insertReceiverAlarm(*this);
    sortFunctions();
    telemDetect.sort();

    if (r != JSON_OK)
        return MODEL_LOAD_FAILED;
    runState = 1;
    config.setColorProfile(colorP2);
    logFlags |= LOG_JUST_LOADED;
    return 0;
}

bool Model::checkIntegrity()
{
    const uint8_t failed = servos.flags | functions.flags | mixesMain.flags | logSwitches.flags | timers.flags
        | userMenu.flags | telemDetect.flags | telemControls.flags | telemVoice.flags | alarms.flags
        | eventSounds.flags | commands.flags;
    if (failed & VECTOR_ALLOC_FAILED)
        return false;
    for (int i = 0; i < flightModeCount && i < MAX_FLIGHT_MODES; i++) {
        const FlightMode& fm = flightModes[i];
        if ((fm.functionSpecs.flags | fm.mixValues.flags | fm.displayedItems.flags) & VECTOR_ALLOC_FAILED)
            return false;
    }
    return flightModeListsMatch(*this);
}

// ---- the writer -----------------------------------------------------------------------------

int Model::save(bool force)
{
    if (!modelChanged && !force)
        return 0;
    if (runState == 0)
        return 0;
    if (!checkIntegrity())
        return MODEL_SAVE_FAILED;

    createDir(MODEL_FOLDER);
    if (!isPlainFileName(filename) && !makeFilename(*this))
        return MODEL_SAVE_FAILED;
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", MODEL_FOLDER, filename);

    bool renameFailed = false;
    if (saveJsonThrough(path, TEMP_FILE, writeDocument, this, &renameFailed) != JSON_OK)
        return renameFailed ? MODEL_RENAME_FAILED : MODEL_SAVE_FAILED;
    // Only now is the new file in place: a failure above leaves the model modified.
    modelChanged = 0;
    return 0;
}

// ---- switch texts ---------------------------------------------------------------------------

bool Model::loadSwitch(String* text, SwitchItem& item, bool slotFromText)
{
    item.reset();
    if (!text)
        return false;

    // Numbers end at a comma and at the text's end; other bytes are skipped,
    // and a '-' counts only before the number's first digit.
    constexpr int64_t SATURATED = INT32_MAX;
    int32_t numbers[8];
    int count = 0;
    const char* p = text->text;
    const char* const end = p + text->length;
    for (;;) {
        int64_t value = 0;
        bool negative = false;
        bool digits = false;
        for (; p < end && *p != ','; p++) {
            const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (digit < 10) {
                digits = true;
                value = value * 10 + digit;
                if (value > SATURATED)
                    value = SATURATED;
            } else if (*p == '-' && !digits) {
                negative = true;
            }
        }
        if (count == 8)
            return false;  // a ninth number
        numbers[count++] = static_cast<int32_t>(negative ? -value : value);
        if (p == end)
            break;
        p++;  // the comma
    }
    if (count < 8)
        return false;

    if (slotFromText)
        item.flags = static_cast<uint8_t>((item.flags & ~SWITCH_PROP_ALLOWED)
                                          | (numbers[3] != 0 ? SWITCH_PROP_ALLOWED : 0));
    const int8_t kind = static_cast<int8_t>(numbers[6] < 0         ? SOURCE_CONTROL
                                                : numbers[6] > 127 ? 127
                                                                   : numbers[6]);
    item.loadSwitch(saturate16(numbers[0]), kind, numbers[1] != 0, numbers[2] != 0, numbers[4] != 0, false,
                    saturate16(numbers[5]), numbers[7] == -1);
    return true;
}

namespace {

// The numbers as "%d,%d,..." gives them; a model holds hundreds of switches,
// and the formatted print was a sixth of a save.
void joinNumbers(const int (&numbers)[8], char (&text)[96])
{
    char* out = text;
    for (int i = 0; i < 8; i++) {
        if (i > 0)
            *out++ = ',';
        char number[12];
        const int first = jsonIntText(numbers[i], number);
        const size_t n = sizeof number - 1 - static_cast<size_t>(first);
        std::memcpy(out, number + first, n);
        out += n;
    }
    *out = '\0';
}

// The last number: -1 for a three-state switch. A source other than a control always reads back
// as one and keeps its switch point only with -1, so it is written so whatever the picker left.
int threeStateMark(const SwitchItem& item)
{
    return (item.flags & SWITCH_THREE_STATE) || item.sourceKind != SOURCE_CONTROL ? -1 : 0;
}

}  // namespace

void Model::saveSwitch(Json& json, const SwitchItem& item, bool unassignedBySlot)
{
    const int allowed = (item.flags & SWITCH_PROP_ALLOWED) ? 1 : 0;
    int numbers[8] = {0, 0, 0, allowed, 1, 4000, -1, 0};
    if (!unassignedBySlot || item.isAssigned()) {
        const int assigned[8] = {item.id,
                                 (item.flags & SWITCH_REVERSED) ? 1 : 0,
                                 (item.flags & SWITCH_PROPORTIONAL) ? 1 : 0,
                                 allowed,
                                 (item.flags & SWITCH_FULL_RANGE) ? 1 : 0,
                                 item.threshold,
                                 item.sourceKind,
                                 threeStateMark(item)};
        std::memcpy(numbers, assigned, sizeof numbers);
    }
    char text[96];  // eight numbers of at most 11 characters, with their commas
    joinNumbers(numbers, text);
    json.addString(text);
}

// ---- curves ---------------------------------------------------------------------------------

int curvePointCount(int32_t type)
{
    static const int8_t points[13] = {1, 1, 3, 3, 3, 4, 4, 4, 3, 5, 7, 9, 9};
    return type >= 0 && type <= 12 ? points[type] : 0;
}

namespace {

void readCurvePoints(JsonArray* elements, int8_t* points)
{
    for (int i = 0; i < 9; i++) {
        const int* v = Json::findInt(i, elements);
        if (!v)
            return;
        int p = *v;
        checkLimits(&p, -125, 125);
        points[i] = static_cast<int8_t>(p);
    }
}

void writeCurvePoints(Json& json, JsonLiteral key, const int8_t* points, int n)
{
    json.openObjectVar(key);
    json.openArray();
    for (int i = 0; i < n; i++)
        json.addInt(points[i]);
    json.closeArray();
    json.closeObjectVar();
}

}  // namespace

void loadCurve(int32_t* type, int8_t* in, int8_t* out, JsonObject* object)
{
    if (!type || !in || !out)
        return;
    int t = 0;
    ModelFile::readInt(object, "Curve-Type", 0, 12, &t);
    *type = t;
    JsonArray* pointsIn = Json::findArray("Points-In", object);
    JsonArray* pointsOut = Json::findArray("Points-Out", object);
    if (pointsIn && pointsOut) {
        readCurvePoints(pointsIn, in);
        readCurvePoints(pointsOut, out);
    }
}

void saveCurve(Json& json, int32_t type, const int8_t* in, const int8_t* out)
{
    const int n = curvePointCount(type);
    ModelFile::writeInt(json, "Curve-Type", type);
    writeCurvePoints(json, "Points-In", in, n);
    writeCurvePoints(json, "Points-Out", out, n);
}

// ---- value forms ----------------------------------------------------------------------------

namespace ModelFile {

void recordFilename(Model& model, const char* name)
{
    // The last 14 bytes of a longer name, without the part of a character cut there.
    const char* tail = name + utf8TailStart(name, std::strlen(name), FILENAME_CHARS);
    copyString(model.filename, tail, FILENAME_CHARS);
}

bool claimFilename(Model& model, const char* loadedPath)
{
    char own[64];
    std::snprintf(own, sizeof own, "%s/%s", MODEL_FOLDER, model.filename);
    FileFolder existing;
    if (!isPlainFileName(model.filename) || !fileInfo(own, &existing) || isSameFile(own, loadedPath))
        return true;
    if (makeFilename(model))
        return true;
    model.filename[0] = '\0';  // the save then fails rather than overwrite another model
    return false;
}

bool readInt(JsonObject* o, const char* key, int min, int max, int* out)
{
    const int* v = Json::findInt(key, o);
    if (!v)
        return false;
    int x = *v;
    checkLimits(&x, min, max);
    *out = x;
    return true;
}

bool readFlag(JsonObject* o, const char* key, uint8_t& bits, uint8_t mask)
{
    const int* v = Json::findInt(key, o);
    if (!v)
        return false;
    bits = static_cast<uint8_t>(*v != 0 ? bits | mask : bits & ~mask);
    return true;
}

bool readSwitch(JsonObject* o, const char* key, SwitchItem& item)
{
    String* text = Json::findString(key, o);
    if (!text)
        return false;
    Model::loadSwitch(text, item);
    return true;
}

bool readString(JsonObject* o, const char* key, String& s)
{
    const String* text = Json::findString(key, o);
    if (!text)
        return false;
    s.assign(*text);
    return true;
}

int readIntArray(JsonObject* o, const char* key, int min, int max, int n, int* out)
{
    JsonArray* elements = Json::findArray(key, o);
    int i = 0;
    for (; elements && i < n; i++) {
        const int* v = Json::findInt(i, elements);
        if (!v)
            break;
        out[i] = *v;
        checkLimits(&out[i], min, max);
    }
    return i;
}

void beginSection(Json& json, JsonLiteral type)
{
    json.openObject();
    json.addStringMember(JsonLiteral("Type"), type);
}

void writeInt(Json& json, JsonLiteral key, int value)
{
    json.addIntMember(key, value);
}

void writeFlag(Json& json, JsonLiteral key, bool on)
{
    writeInt(json, key, on ? 1 : 0);
}

void writeString(Json& json, JsonLiteral key, const char* text)
{
    json.addStringMember(key, text);
}

void writeSwitch(Json& json, JsonLiteral key, const SwitchItem& item, bool unassignedBySlot)
{
    json.openObjectVar(key);
    Model::saveSwitch(json, item, unassignedBySlot);
    json.closeObjectVar();
}

}  // namespace ModelFile
