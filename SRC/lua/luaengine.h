#pragma once

// The Lua application engine as the rest of the firmware calls it: loading the model's
// applications, one step of each per tick, closing them around screens that must not run them,
// and the reload request an application or the host may raise.

#include "lua/luaappcfg.h"
#include "runtime/vector.h"

#include <cstdint>
#include <cstdio>

#include "runtime/stringcpp.h"

class DisplayAdapter;
class Json;
class Model;
struct JsonKeyValue;

namespace Lua {

enum AppFunctions : int32_t {
    APP_INIT = 0,
    APP_LOOP = 1,
    APP_CLOSE = 2,
};

// STAND-IN (Lua engine): init, isActive, loadApps, runStep, backupAppParams, close, the reload request and
// the model file's loadFromJson record their calls; loadApps answers loadResult and makes the engine active
// when that is 0, close makes it inactive; loadFromJson keeps nothing and answers 0; saveJson writes an empty
// array
void init();
bool isActive();
int loadApps(Vector<LuaAppCfg>* list, bool reload);
void runStep(AppFunctions function, int argument);
void backupAppParams(Vector<LuaAppCfg>* list);
void* close();  // never null
// The model file's "Lua-Props" objects and its member "Lua".
int loadFromJson(Model* model, Vector<JsonKeyValue*>* members);
void saveJson(Json& json, const Vector<LuaAppCfg>* list);
bool isReloadRequest();
void clearReloadRequest();
void requestReload();  // any thread

// STAND-IN (Lua engine): getTelemetry answers publishedValue (null: no application publishes a value),
// runPrintTelemetry records its call (argument the parameter) and draws nothing The value application appId
// publishes as its parameter param, or null; and the application drawing that value into the given viewport.
const int32_t* getTelemetry(uint32_t appId, uint8_t param);
void runPrintTelemetry(uint32_t appId, uint8_t param, DisplayAdapter* adapter);
extern const int32_t* publishedValue;  // what getTelemetry answers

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

extern bool engineActive;  // what isActive answers
extern int loadResult;     // what loadApps answers

}  // namespace Lua
