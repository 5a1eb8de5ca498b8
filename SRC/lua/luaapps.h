#pragma once
// The records the Lua engine keeps for loaded applications, their forms, their
// log variables and the console lines.

#include <cstdint>

#include "runtime/stringcpp.h"
#include "runtime/vector.h"

namespace Lua {

constexpr int32_t NO_REF = -2;  // registry reference meaning "none"
constexpr uint8_t MAX_APPS = 10;
constexpr uint8_t MAX_LOG_VARS = 24;
constexpr uint8_t CONSOLE_LINES = 11;

// STAND-IN (Lua engine): AppForm holds only its registration fields, label
// and callback references; no form is ever registered yet.
struct AppForm {
    uint8_t index = 0;
    uint8_t menu = 0;
    int32_t initRef = NO_REF;
    int32_t keyRef = NO_REF;
    int32_t printRef = NO_REF;
    int32_t closeRef = NO_REF;
    String label{32};
};

// STAND-IN (Lua engine): AppData holds only an application's status and id;
// no application is ever loaded yet.
struct AppData {
    uint8_t status = 0;
    uint32_t appID = 0;
};

// STAND-IN (Lua engine): AppLogVar holds only its fields; no log variable is
// ever registered yet.
struct AppLogVar {
    uint32_t appID = 0;
    int32_t ref = NO_REF;
    char name[45] = {};
    char unit[5] = {};
};

// STAND-IN (Lua engine): ConsoleLine is a leading text pointer and two flag
// bytes; nothing is printed to the console yet.
struct ConsoleLine {
    const char* text = nullptr;
    uint8_t kind = 0;
    uint8_t flags = 0;
};

extern ConsoleLine lines[CONSOLE_LINES];
extern Vector<AppData> luaScriptData;
extern Vector<AppLogVar> luaLoggedData;
extern Vector<short> luaCurrentScript;
extern AppForm immediateForm;

}  // namespace Lua
