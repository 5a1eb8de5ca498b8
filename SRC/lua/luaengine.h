#pragma once

// The Lua application engine as the rest of the firmware calls it: loading the model's
// applications, one step of each per tick, closing them around screens that must not run them,
// and the reload request an application or the host may raise.

#include "luaappcfg.h"
#include "vector.h"

#include <cstdint>

namespace Lua {

enum AppFunctions : int32_t {
    APP_INIT = 0,
    APP_LOOP = 1,
    APP_CLOSE = 2,
};

// STAND-IN (Lua engine): init, isActive, loadApps, runStep, backupAppParams, close and the reload request record their calls; loadApps answers loadResult and makes the engine active when that is 0, close makes it inactive
void init();
bool isActive();
int loadApps(Vector<LuaAppCfg>* list, bool reload);
void runStep(AppFunctions function, int argument);
void backupAppParams(Vector<LuaAppCfg>* list);
void* close();  // never null
bool isReloadRequest();
void clearReloadRequest();
void requestReload();  // any thread

extern bool engineActive;  // what isActive answers
extern int loadResult;     // what loadApps answers

}  // namespace Lua
