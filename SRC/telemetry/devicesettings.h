#pragma once
// The description of one device type, loaded from ./Devices/<name>.jsn: its parameters with their
// addresses in the device's memory, its commands, value lists, hidden rules and the items of one
// configuration page, with the title, language and versions that go with them. The device
// database ./Devices/Devices.jsn lists the known device types.

#include <cstdint>

#include "gui/font.h"
#include "runtime/json.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"
#include "telemetry/command.h"

struct Device;

// One row of the device database.
struct DeviceDesc {
    static constexpr int NAME_LENGTH = 14;  // bytes; a longer "Name" is left empty
    static constexpr int FILE_LENGTH = 14;  // bytes; a longer "File" drops the row

    String name;
    uint16_t hw = 0;
    uint8_t protocol = 1;
    char file[FILE_LENGTH + 1] = {};
};

// DevParam::flags
enum : uint8_t {
    PARAM_READABLE = 0x01,
    PARAM_WRITABLE = 0x02,
    PARAM_C = 0x04,
    PARAM_MODIFIED = 0x08,  // to be written to the device
    PARAM_VALID = 0x10,     // the value is known
    PARAM_CHANGED = 0x20,   // the page has to show it again
    PARAM_READ_REQUESTED = 0x40,
    PARAM_FLOAT = 0x80,  // the 4-byte value is a float
};
// DevParam::kind
enum : uint8_t { PARAM_KIND_B = 0x01, PARAM_KIND_D = 0x02 };

// One parameter: a value in the device's memory.
struct DevParam {
    uint16_t paramId = 0;
    uint16_t addr = 0;
    uint8_t size = 1;  // bytes, 1..4
    union {
        int8_t i8;    // size 1
        int16_t i16;  // size 2
        int32_t i32;  // sizes 3 and 4
        float f;      // with PARAM_FLOAT
        uint8_t bytes[4];
    } value = {};
    uint8_t flags = 0;  // PARAM_*
    uint8_t kind = 0;   // PARAM_KIND_*
    uint8_t readAttempts = 0;

    bool operator<(const DevParam& o) const { return addr < o.addr; }

    // The value as rules, expressions and exports read it: 0 while not valid; by size the
    // signed 8-bit, 16-bit or 32-bit value, a float truncated toward zero.
    int32_t currentValue() const;
    // Stores an integer the way currentValue reads it back, by size first (a float of 3 or 4
    // bytes takes it as a float), and marks the value modified.
    void storeInt(int32_t v);
};

// One entry of the parameter index: a parameter id and its position in `params`.
struct DevParamIndex {
    uint16_t paramId = 0;
    uint16_t position = 0;

    bool operator<(const DevParamIndex& o) const { return paramId < o.paramId; }
};

// One value list: texts for enumerated values.
struct DevList {
    int16_t id = 0;
    Vector<String> keys;
    Vector<int16_t> values;   // empty, or one per key
    Vector<String*> listbox;  // the keys as pointers, rebuilt on demand

    DevList() = default;
    // A copy has its own keys; its pointer array is rebuilt when asked for.
    DevList(const DevList& o) : id(o.id), keys(o.keys), values(o.values) {}
    DevList(DevList&& o) noexcept = default;
    DevList& operator=(const DevList& o);
};

enum : int32_t {
    HIDDEN_VALUE = 1,      // hidden while the parameter holds this value
    HIDDEN_VALUE_NOT = 2,  // ... while it holds none of these
    HIDDEN_GROUP = 3,      // the rule hides this parameter group
    HIDDEN_PARAM = 4,      // the rule hides the items of this parameter
};

struct DevHiddenRule {
    int32_t kind = 0;  // HIDDEN_*
    int32_t value = 0;
};

// One hidden rule: which items to hide for which values of a parameter.
struct DevHidden {
    uint16_t paramId = 0;
    int32_t cond = 0;  // 0..3, kept only
    Vector<DevHiddenRule> rules;
};

// Page item types.
enum : int32_t {
    ITEM_OPEN_ROW = 1,
    ITEM_LABEL = 2,
    ITEM_LINK = 3,
    ITEM_LIST = 4,
    ITEM_INT = 5,
    ITEM_CHANNEL = 6,
    ITEM_COMMAND = 7,
    ITEM_BUTTON = 8,
    ITEM_TIME = 9,
    ITEM_DATE = 10,
    ITEM_INPUT = 11,
    ITEM_HIDDEN = 12,
    ITEM_BITMAP = 13,
    ITEM_CHART = 14,
    ITEM_TEXT = 16,
};

enum : int32_t { MEANING_NONE = 0, MEANING_CHANNEL = 1, MEANING_FS_VALUE = 2, MEANING_RESET = 3 };

// One item of a configuration page. The fields of its type are packed into `data`; the
// accessors read them for the types that have them and give 0 for the others.
struct GuiParam {
    static constexpr int DATA_SIZE = 12;
    static constexpr int LINK_FILE_LENGTH = 7;

    String text;
    String showIf;  // a visibility expression, empty when none
    uint8_t paramGroup = 0;
    uint8_t width = 0;  // 0: the widget's natural width
    uint8_t height = 0;
    Font_Enum font = FONT_STD;
    int32_t meaning = MEANING_NONE;
    int16_t refresh = 0;       // ms, 0 none
    int16_t refreshTimer = 0;  // ms since the last refresh
    int32_t itemType = 0;      // ITEM_*
    uint8_t readOnly = 0;
    uint8_t data[DATA_SIZE] = {};

    GuiParam() = default;
    // A copy starts its own refresh period.
    GuiParam(const GuiParam& o);
    GuiParam(GuiParam&& o) noexcept = default;
    GuiParam& operator=(const GuiParam& o) = default;

    uint16_t paramId() const;    // list, int, channel, button, time, date, hidden, chart, text
    uint16_t commandId() const;  // command, input
    int16_t listId() const;      // list
    uint16_t valueId() const;    // channel
    int32_t minimum() const;     // int, chart
    int32_t maximum() const;     // int, chart
    uint8_t decimals() const;    // int, time, chart
    uint8_t flags() const;       // link, list, int, command, time, date: bit 0 align (list:
                                 // dispAll, int: icon), list bit 1 confirm
    uint8_t wizard() const;      // link, command: 7 bits, 127 none
    uint8_t page() const;        // link, command
    const char* file() const;    // link: a description file, "" for the device's own
    int32_t value() const;       // command
    uint8_t items() const;       // openRow
    uint8_t align() const;       // label (a flag), bitmap (its value)
    uint8_t dynamic() const;     // label
    uint8_t ext() const;         // bitmap
    uint8_t prop() const;        // channel
    uint8_t bitNo() const;       // button
    uint8_t hour() const;        // time
    uint8_t values() const;      // chart, text: consecutive parameters

    // Packing, for the loader.
    void put8(int offset, uint32_t v) { data[offset] = uint8_t(v); }
    void put16(int offset, uint32_t v);
    void put32(int offset, int32_t v);
    uint16_t get16(int offset) const;
    int32_t get32(int offset) const;

    // The widget's width, -1 for its natural width.
    int getWidth() const { return width ? width : -1; }
};

enum : uint8_t {
    LOAD_PARAMS = 0x01,
    LOAD_PAGE_FOUND = 0x02,
    LOAD_LISTS = 0x04,
    LOAD_HIDDEN = 0x08,
    LOAD_COMMANDS = 0x10,
};

// The code of a description's "Data" language list that matches the UI language, else its first
// code; null when the list holds no code.
const String* chooseDeviceLanguage(Vector<JsonValue*>* codes);

class DeviceSettings {
public:
    static constexpr int TITLE_CAPACITY = 50;

    uint32_t hw;
    uint32_t protocol;
    uint8_t minVersion[2];  // minor, major: recommended for this protocol
    uint8_t version[2];     // minor, major: the device's own
    uint32_t deviceId;
    uint8_t page;
    int32_t errorLine;  // where the last load failed, 0 otherwise
    String title;
    uint8_t loadState;  // LOAD_*
    char language[3];
    char pageLanguage[3];
    Vector<DevParam> params;           // sorted by address after a load
    Vector<DevParamIndex> paramIndex;  // sorted by id
    Vector<DevList> lists;
    Vector<DevHidden> hiddenParams;
    Vector<Command> commands;
    Vector<GuiParam> guiParams;  // the loaded page's items in file order
    Vector<uint16_t> compatibleHw;
    Vector<uint8_t> compatibleProtocols;
    String defaultsPath;

    DeviceSettings();

    // Empties the description; language, pageLanguage and defaultsPath stay.
    void reset();

    // Result codes of the loads: 0 loaded, 2 the device has no hardware id or protocol, 5 the
    // file could not be read (or its name may not stand in a path), 6 no such page, 19 any other
    // failure (errorLine tells where). After 5, 6 and 19 the object is reset.
    int getDeviceDatabase(Vector<DeviceDesc>& rows);
    static bool DatabaseCallback(JsonValue* value, JsonError* error, void* context);
    // Loads the description of `device` and page `page` of it, from `file` (a description's
    // base name in ./Devices) when given; `reload` forces a full load.
    int loadAllSettings(Device* device, uint8_t page, const char* file, bool reload);
    static bool LoadCallback(JsonValue* value, JsonError* error, void* context);

    // Whether a section applies to the loaded device: 0 yes, 6 no, 4 "HW" or "Protocol" missing.
    static int checkDevice(DeviceSettings* s, Vector<JsonKeyValue*>* section, bool pageSection);
    static int getCompatibleDevices(DeviceSettings* s, Vector<JsonKeyValue*>* section);
    static int loadLanguages(DeviceSettings* s, Vector<JsonKeyValue*>* section);
    // The sections' loaders: 0, or the JSON error that ends the load.
    static int loadParams(DeviceSettings* s, Vector<JsonKeyValue*>* section);
    static int loadCommands(DeviceSettings* s, Vector<JsonKeyValue*>* section);
    static int loadLists(DeviceSettings* s, Vector<JsonKeyValue*>* section);
    static int loadHidden(DeviceSettings* s, Vector<JsonKeyValue*>* section);
    static int loadPage(DeviceSettings* s, Vector<JsonKeyValue*>* section);

    // Rebuilds paramIndex from params.
    void updateParamMapIndexes();

    // Lookups (devicesettings_query.cpp); null for anything not found. A vector whose sorted
    // mark is clear is sorted first.
    GuiParam* getGuiParam(int index);
    DevParam* getDeviceParam(int index);
    DevParam* getDeviceParamByAddr(unsigned short addr);
    DevParam* getParamById(unsigned short id);
    Command* getCommandById(unsigned short id);  // by the command's 8-bit id
    // The keys of list `listId` (a signed 16-bit id) as a rebuilt pointer array, their number in
    // *count, and in *values the list's values when there is one per key (else null).
    String** getListbox(unsigned short listId, int* count, short** values);

    // The page's rules: refresh timers (true when an item's period ran out; due items mark their
    // parameters to be read), visibility and read-only.
    bool refreshGuiParams(int elapsedMs);
    bool isGuiItemVisible(GuiParam* item);
    bool isGuiItemReadOnly(GuiParam* item);
    // The names a description's expressions may call (context: the DeviceSettings): p(id),
    // ver(), min(...), max(...), in(x, ...).
    static int ExprParseId(const char* name, int argc, int* args, bool* ok, void* context);
    // The value of an expression text, 0 when empty or when it fails.
    int parseExpr(String& text);

    // Settings files "DevConfig" (devicesettings_files.cpp). Export: 0; 7 no compatible hardware
    // or protocol; 5 the file cannot be made; 18 writing it failed (an older file stays).
    int exportDevice(const char* path, const char* name);
    // Import: 0; 1 out of memory; 2 another device type; 5 unreadable; 19 a read failure after
    // line 1; 6 any other fault. Pairs read before a fault stay applied.
    int importDevice(const char* path);
    static bool parseImportCallback(JsonValue* value, JsonError* error, void* context);
    // Applies the default values of the device type after a full load: 0, 5 or 19.
    int loadDeviceDefaults();
    static bool loadDefCallback(JsonValue* value, JsonError* error, void* context);

private:
    bool isHiddenByRules(const GuiParam& item);
    void markChain(const GuiParam& item);
    void clearDescription();
    int readDescription(const char* name, int* line);
    int fail(int code, int line);
};
