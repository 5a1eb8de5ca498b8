#pragma once

// The Lua application engine: one Lua state for the model's applications, loaded from ./Apps,
// called once per tick under an instruction budget, each failure kept to its own application.
// Everything here runs on the firmware thread, except the reload request.

#include "lua/luaappcfg.h"
#include "lua/luaapps.h"
#include "runtime/displayeditem.h"
#include "runtime/vector.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "runtime/stringcpp.h"

class DisplayAdapter;
class Form;
class Frame;
class Json;
class Model;
class String;
struct JsonKeyValue;
struct lua_State;
struct lua_Debug;

namespace Lua {

enum AppFunctions : int32_t {
    APP_INIT = 0,
    APP_LOOP = 1,
    APP_CLOSE = 2,
};

// A point the panic handler jumps back to; operations chain them through global_lj.
struct RecoveryPoint {
    RecoveryPoint* previous;
    jmp_buf buffer;
};

extern lua_State* L;                 // null while the engine is closed
extern uint8_t luaState;             // 255: disabled until the program restarts
extern int32_t instructionsPercent;  // 200-instruction steps of the running operation, 0..101
extern RecoveryPoint* global_lj;
extern DisplayAdapter* lcd;  // drawing target of a running print function
extern bool luaAppsInitialized;
extern bool GCDebugAllowed;
extern int usedData;  // the allocator's user value, unused

// Lifecycle.
void init();
void close();
bool isActive();
int loadApps(Vector<LuaAppCfg>* list, bool backup);
int loadFileAppend(const char* path, uint32_t appID);
int load(const char* path, AppData& app);
int loadSingleFile(const char* path, uint32_t* id, uint8_t flags);
int getIdFromString(const char* s);
int runStep(AppFunctions which, int value);
void freeApp(AppData& app);
// Engine operations running now (an application's modal form runs ticks inside a call). A reload,
// init and close wait for depth 0: they would pull the state from under the running code.
int depth();

// The loaded applications, in ascending appID once sorted.
AppData* getApp(int i);
AppData* getAppById(uint32_t id);
AppData* getCurrentApp();

int getMemUsed();
void doGC();
void setGCDebug(bool on);
bool getGCDebug();
void clearStack();

// The reload request: set by the host's "Reload Lua" on the GUI thread, served by the tick.
void setReloadRequest();
void clearReloadRequest();
bool isReloadRequest();

// An empty hook: system.setProperty("ZTParser", flag) passes its flag here.
void setZTStream(int on);
// STAND-IN (Lua engine): publishZTStream records its call (argument the length) and keeps the packet in
// lastZTStream; no application receives it Hands one telemetry packet to the running applications.
void publishZTStream(const unsigned char* packet, unsigned char length);
extern unsigned char lastZTStream[256];  // the last packet handed on, lastZTStreamLength bytes of it
extern unsigned char lastZTStreamLength;

void hook(lua_State* L, lua_Debug* ar);
int custom_lua_atpanic(lua_State* L);
void* allocator(void* ud, void* ptr, size_t oldSize, size_t newSize);

// Calls the function `ref` of application `appID`; format letters S (pointer, int length),
// b (int), d and i (int), f (double), s (text). A null format: the first argument is a
// pusher int(*)(lua_State*) that pushes the arguments and answers their number.
// 0 done, 1 no such application, 3 engine disabled.
using ArgumentPusher = int (*)(lua_State*);
int runLuaCb(uint32_t appID, int ref, const char* format, ...);

// The applications' columns of the telemetry log: 0, or -1 when a header write fails;
// runSaveLogfile: 3 with no state or disabled, 4 when a data write failed.
int runSaveLogfileHeader(String& buffer, FILE** file);
int runSaveLogfile(String& buffer, FILE** file, uint32_t time);
Vector<AppLogVar>* getLoggedData();

// The console ring: age 0 the oldest line, 10 the one being written; null outside 0..10.
const char* getTextLine(int age);
bool isErrorLine(int age);
void clearTextLines();
// Printed text (error false) or error text to the ring; normal text also to the standard
// output and the host's log pane.
void writestring(const char* text, bool error);
// Engine messages: a format with one %s, written as error output everywhere.
void writeError(const char* format, const char* argument);

// Saved values (luaappparams.cpp). appDataToDynamic: a list built from the application's saved
// table, null when it has none or the engine failed; dynamicToLuaTable: the registry reference of a
// new table built from the list, NO_REF when the engine failed.
DynamicParam* appDataToDynamic(AppData& app);
int dynamicToLuaTable(const DynamicParam* list);
// Writes the triplets of the application's saved table into the open "data" array.
void saveAppData(Json& json, AppData& app);
// Replaces every entry's values by a copy of its loaded application's saved table.
void backupAppParams(Vector<LuaAppCfg>* list);
// The model file's "Lua-Props" objects (0, or 1 when the object is rejected) and its member
// "Lua" (the writer's result of the closing bracket).
int loadFromJson(Model* model, Vector<JsonKeyValue*>* members);
int saveJson(Json& json, const Vector<LuaAppCfg>* list);

// Hands what the serial port received to the read callback of the application that opened it
// (luacpp_serial.cpp); without a callback the bytes are dropped.
void serialTimerTick(lua_State* L);
// The per-step services of the system library: answers of the applications' device requests go to
// their callbacks; a pending openExternal opens its screen or file (only at nesting depth 0).
void LuaZtBusTick(lua_State* L);
void checkExternalLink();

// The screens openExternal opens. The engine cannot name the forms: the firmware's top hands
// them over at start-up. byName gives the factory of a screen name such as ":vario" (null for
// none); the viewers open a picture and an HTML or text file.
using ScreenFactory = Form* (*)(void*);
using FileViewer = Form* (*)(const char* path);
struct ScreenOpeners {
    ScreenFactory (*byName)(const char* name);
    FileViewer imageViewer;
    FileViewer textViewer;
};
void setScreenOpeners(const ScreenOpeners* openers);
constexpr int EXT_PATH_BYTES = 257;
extern char extPath[EXT_PATH_BYTES];  // the one pending openExternal path
extern uint8_t extRequest;            // set while it waits

// The menus an application form can register for (the Lua constants of the same names).
enum AppMenu : int32_t {
    MENU_MAIN = 1,
    MENU_FINE = 2,
    MENU_ADVANCED = 3,
    MENU_TELEMETRY = 4,
    MENU_APPS = 5,
    MENU_SYSTEM = 6,
};
// Adds a menu row for every application form registered for the menu numbered `menu` (none for 0).
void appendLuaLinks(Frame* frame, int menu);

// Window 1 or 2 that application `appId` registered, or null; the application drawing it into
// the area (1 when the application is not loaded, 3 when Lua got disabled, else 0).
AppTelemetry* getTelemetry(uint32_t appId, uint8_t window);
int runPrintTelemetry(uint32_t appId, uint8_t window, DisplayAdapter* area);
// The main screen's check for a form an application asked to show at once.
void checkLuaImmediateForm();

// The registered windows of the loaded applications, appended to a picker's two parallel lists.
void appendLuaTelemetry(Vector<String*>& labels, Vector<TimerTelemList>& entries);

}  // namespace Lua
