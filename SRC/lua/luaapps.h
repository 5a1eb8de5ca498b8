#pragma once
// The records the Lua engine keeps for loaded applications, their forms and telemetry windows,
// their log variables, and the console ring of printed text.

#include <cstdint>

#include "runtime/stringcpp.h"
#include "runtime/vector.h"

namespace Lua {

constexpr int32_t NO_REF = -2;  // registry reference meaning "none"
constexpr uint8_t MAX_APPS = 10;
constexpr uint8_t MAX_LOG_VARS = 24;
constexpr uint8_t CONSOLE_LINES = 11;
constexpr uint8_t CONSOLE_LINE_BYTES = 62;  // text area of 61 bytes, then the kind byte
constexpr uint8_t CONSOLE_LINE_TEXT = 59;   // bytes of text a line holds

// Application status.
enum : uint8_t {
    APP_RUNNING = 0,
    APP_NOT_LOADED = 1,  // listed in the model, no file or its file failed
    APP_ERROR = 2,
    APP_KILLED = 4,  // stopped by the instruction budget
};

// A form an application registered (index 1 or 2; 0 = none).
struct AppForm {
    uint8_t index = 0;
    uint8_t menu = 0;
    int32_t initRef = NO_REF;
    int32_t keyRef = NO_REF;
    int32_t printRef = NO_REF;
    int32_t closeRef = NO_REF;
    String label{32};
};

// A telemetry window an application registered (index 1 or 2; 0 = none).
struct AppTelemetry {
    uint8_t index = 0;
    uint8_t size = 0;
    int32_t printRef = NO_REF;
    String label{32};
};

// One loaded application. The fields keep the record's order; the forms' and windows' labels
// are Strings, so the record keeps their alignment rather than being packed.
struct AppData {
    uint8_t status = 0;
    char fileName[15] = {};
    int32_t initRef = NO_REF;  // initRef, loopRef, destroyRef in AppFunctions order
    int32_t loopRef = NO_REF;
    int32_t destroyRef = NO_REF;
    char name[24] = {};
    char author[16] = {};
    char version[8] = {};
    uint8_t cpuPeak = 0;
    uint32_t appID = 0;
    AppForm forms[2];
    AppTelemetry telemetry[2];
    int32_t savedRef = NO_REF;

    int32_t* functionRef(int which) { return which == 0 ? &initRef : which == 1 ? &loopRef : &destroyRef; }
    bool operator<(const AppData& o) const { return appID < o.appID; }
    bool operator<(uint32_t id) const { return appID < id; }
    bool operator==(uint32_t id) const { return appID == id; }
};

// One log variable: its position in luaLoggedData is its column (parameter 51 + position).
struct __attribute__((packed)) AppLogVar {
    uint32_t appID = 0;  // 0 = free slot
    int32_t ref = NO_REF;
    char name[45] = {};
    char unit[5] = {};
};
static_assert(sizeof(AppLogVar) == 58, "log variable record");

extern uint8_t lines[CONSOLE_LINES][CONSOLE_LINE_BYTES];
extern uint8_t currentLine;
extern uint8_t currentChar;
extern Vector<AppData> luaScriptData;
extern Vector<AppLogVar> luaLoggedData;
extern Vector<short> luaCurrentScript;
extern AppForm immediateForm;
extern uint32_t immediateAppID;

}  // namespace Lua
