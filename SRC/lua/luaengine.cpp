#include "lua/luaengine.h"

#include <cstring>

#include "runtime/json.h"
#include "runtime/standinlog.h"

#include <atomic>

namespace Lua {

bool engineActive = false;
int loadResult = 0;

namespace {

std::atomic<bool> reloadRequest{false};
int closedState;  // what close hands back

}  // namespace

void init()
{
    StandInLog::record("Lua::init");
}

bool isActive()
{
    return engineActive;
}

int loadApps(Vector<LuaAppCfg>* list, bool)
{
    StandInLog::record("Lua::loadApps", list ? list->count : -1);
    if (loadResult == 0)
        engineActive = true;
    return loadResult;
}

void runStep(AppFunctions function, int argument)
{
    static const char* const names[] = {"Lua::runStep(init)", "Lua::runStep(loop)", "Lua::runStep(close)"};
    StandInLog::record(function >= APP_INIT && function <= APP_CLOSE ? names[function] : "Lua::runStep",
                       argument);
}

void backupAppParams(Vector<LuaAppCfg>* list)
{
    StandInLog::record("Lua::backupAppParams", list ? list->count : -1);
}

void* close()
{
    StandInLog::record("Lua::close");
    engineActive = false;
    return &closedState;
}

int loadFromJson(Model*, Vector<JsonKeyValue*>* members)
{
    StandInLog::record("Lua::loadFromJson", members ? members->count : -1);
    return 0;
}

void saveJson(Json& json, const Vector<LuaAppCfg>*)
{
    json.openArray();
    json.closeArray();
}

bool isReloadRequest()
{
    return reloadRequest.load();
}

void clearReloadRequest()
{
    StandInLog::record("Lua::clearReloadRequest");
    reloadRequest.store(false);
}

void requestReload()
{
    reloadRequest.store(true);
}

const int32_t* publishedValue = nullptr;

const int32_t* getTelemetry(uint32_t, uint8_t)
{
    return publishedValue;
}

unsigned char lastZTStream[256] = {};
unsigned char lastZTStreamLength = 0;

void publishZTStream(const unsigned char* packet, unsigned char length)
{
    StandInLog::record("Lua::publishZTStream", length);
    lastZTStreamLength = packet ? length : 0;
    if (packet)
        std::memcpy(lastZTStream, packet, length);
}

void runPrintTelemetry(uint32_t, uint8_t param, DisplayAdapter*)
{
    StandInLog::record("Lua::runPrintTelemetry", param);
}

int runSaveLogfileHeader(String&, FILE**)
{
    StandInLog::record("Lua::runSaveLogfileHeader");
    return 0;
}

int runSaveLogfile(String&, FILE**, unsigned int nowMs)
{
    StandInLog::record("Lua::runSaveLogfile", static_cast<int>(nowMs));
    return 0;
}

}  // namespace Lua
