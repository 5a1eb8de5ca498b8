#pragma once

// The Lua application engine as the rest of the firmware calls it: loading the model's
// applications, one step of each per tick, closing them around screens that must not run them,
// and the reload request an application or the host may raise.

#include "lua/luaappcfg.h"
#include "runtime/displayeditem.h"
#include "runtime/vector.h"

#include <cstdint>
#include <cstdio>

#include "runtime/stringcpp.h"

class DisplayAdapter;
class Frame;
class Json;
class Model;
class String;
struct JsonKeyValue;

namespace Lua {

enum AppFunctions : int32_t {
    APP_INIT = 0,
    APP_LOOP = 1,
    APP_CLOSE = 2,
};

// STAND-IN (Lua engine): init, isActive, loadApps, runStep, backupAppParams, close, the reload request,
// appendLuaLinks and the model file's loadFromJson record their calls; appendLuaLinks adds no row; loadApps
// answers loadResult and makes the engine active when that is 0, close makes it inactive; loadFromJson keeps
// nothing and answers 0; saveJson writes an empty array
void init();
bool isActive();
int loadApps(Vector<LuaAppCfg>* list, bool reload);
void runStep(AppFunctions function, int argument);
void backupAppParams(Vector<LuaAppCfg>* list);
void* close();  // never null
// The model file's "Lua-Props" objects and its member "Lua".
int loadFromJson(Model* model, Vector<JsonKeyValue*>* members);
void saveJson(Json& json, const Vector<LuaAppCfg>* list);
// The menus an application form can register for (the Lua constants of the same names).
enum AppMenu : int32_t {
    MENU_MAIN = 1,
    MENU_FINE = 2,
    MENU_ADVANCED = 3,
    MENU_TELEMETRY = 4,
    MENU_APPS = 5,
    MENU_SYSTEM = 6,
};
// Adds a menu row for every application form registered for the menu numbered `menu`.
void appendLuaLinks(Frame* frame, int menu);
bool isReloadRequest();
void clearReloadRequest();
void requestReload();  // any thread

// A telemetry window an application registered: its window index (1 or 2), its size code (0 single
// or double by the item, 1 single, 2 double, 3 full page over the panels, 4 full page) and its label.
struct TelemetryWindow {
    uint8_t window;
    uint8_t size;
    char label[32];
};

// STAND-IN (Lua engine): getTelemetry answers publishedValue (null: no application publishes a window),
// runPrintTelemetry records its call (argument the window) and draws nothing, checkLuaImmediateForm records
// its call and opens nothing The window `window` the running application `appId` registered, or null; the
// application drawing that window into the given viewport; and the form an application asked to show at once.
const TelemetryWindow* getTelemetry(uint32_t appId, uint8_t window);
void runPrintTelemetry(uint32_t appId, uint8_t window, DisplayAdapter* adapter);
extern const TelemetryWindow* publishedValue;  // what getTelemetry answers
void checkLuaImmediateForm();

// STAND-IN (Lua engine): publishZTStream records its call (argument the length) and keeps the packet in
// lastZTStream; no application receives it Hands one telemetry packet to the running applications.
void publishZTStream(const unsigned char* packet, unsigned char length);
extern unsigned char lastZTStream[256];  // the last packet handed on, lastZTStreamLength bytes of it
extern unsigned char lastZTStreamLength;

// STAND-IN (Lua engine): runSaveLogfileHeader and runSaveLogfile record their calls, write nothing and
// answer 0 The applications' header rows and value rows of the open telemetry log; non-zero when a write
// failed (runSaveLogfile: 3 when no Lua state exists).
int runSaveLogfileHeader(String& row, FILE** file);
int runSaveLogfile(String& row, FILE** file, unsigned int nowMs);
// STAND-IN (Lua engine): appendLuaTelemetry appends nothing and records its call (argument the label count)
// The values the running applications publish, appended to a picker's two parallel lists.
void appendLuaTelemetry(Vector<String*>& labels, Vector<TimerTelemList>& entries);

extern bool engineActive;  // what isActive answers
extern int loadResult;     // what loadApps answers

}  // namespace Lua
