// The engine's state, its recovery points and instruction budget, and the life of the Lua state.

#include "lua/luaengine.h"

#include <atomic>
#include <cstring>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "lua/luaconsole.h"
#include "lua/luaforms.h"
#include "lua/luaoperation.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"
#include "runtime/stringcpp.h"
#include "telemetry/devicestruct.h"

namespace Lua {

lua_State* L = nullptr;
uint8_t luaState = 0;
int32_t instructionsPercent = 0;
RecoveryPoint* global_lj = nullptr;
DisplayAdapter* lcd = nullptr;
bool luaAppsInitialized = false;
bool GCDebugAllowed = false;
int usedData = 0;
uint32_t immediateAppID = 0;
bool stopped = false;
int nesting = 0;
int lastgc = 0;
uint32_t openings = 0;  // states opened so far: a step notices a restart under it

namespace {

constexpr int HOOK_COUNT = 200;

std::atomic<bool> LuaReloadRequest{false};

bool limitActive()
{
    return !config.debugMode && config.luaLimit;
}

// The count hook on the main thread, unless the debugger an application set with "Dbg" on
// already holds it.
void installHook(bool afterStop)
{
    if (!L)
        return;
    lua_Hook current = lua_gethook(L);
    if (config.debugMode && current && current != hook)
        return;
    if (afterStop)
        lua_sethook(L, hook, LUA_MASKLINE | LUA_MASKCOUNT, HOOK_COUNT);
    else
        lua_sethook(L, hook, LUA_MASKCOUNT, HOOK_COUNT);
}

// debug.sethook for applications: with "Dbg" off it leaves the engine's hook alone.
int guardedSethook(lua_State* L)
{
    if (!config.debugMode)
        return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// A message handler of xpcall: once the budget stopped the call it is not run, as it would run
// inside the hook, where no hook counts its instructions.
int guardedHandler(lua_State* L)
{
    if (stopped)
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int xpcallResults(lua_State* L, int, lua_KContext)
{
    return lua_gettop(L);
}

int guardedXpcall(lua_State* L)
{
    if (lua_gettop(L) >= 2) {
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, guardedHandler, 1);
        lua_replace(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, xpcallResults);
    return lua_gettop(L);
}

// The ways an application could step around the budget: removing the engine's hook, and a
// message handler that loops.
void guardBudget()
{
    if (lua_getglobal(L, "debug") == LUA_TTABLE) {
        lua_getfield(L, -1, "sethook");
        lua_pushcclosure(L, guardedSethook, 1);
        lua_setfield(L, -2, "sethook");
    }
    lua_pop(L, 1);
    lua_getglobal(L, "xpcall");
    lua_pushcclosure(L, guardedXpcall, 1);
    lua_setglobal(L, "xpcall");
}

int collectGarbage(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// A full collection in protected mode: a finaliser that raises or runs past the budget is
// reported and the engine stays.
void collectProtected()
{
    Operation op(false);
    lua_pushcfunction(L, collectGarbage);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        writeError("LUA: error in __gc(%s)\n", plainText(L, -1));
        lua_pop(L, 1);
    }
}

void setFileName(AppData& app, const char* path)
{
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    const char* dot = std::strrchr(base, '.');
    size_t n = dot ? size_t(dot - base) : std::strlen(base);
    if (n > sizeof app.fileName - 1)
        n = sizeof app.fileName - 1;
    std::memcpy(app.fileName, base, n);
    app.fileName[n] = 0;
}

// A fresh record: every reference none, no texts.
void resetRecord(AppData& app, uint8_t status, uint32_t id)
{
    app = AppData();
    app.status = status;
    app.appID = id;
}

// Called in protected mode with the chunk's table and the record: fills the references and texts.
int readAppTable(lua_State* L)
{
    auto* app = static_cast<AppData*>(lua_touserdata(L, 2));
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const char* key = lua_tostring(L, -2);
            int32_t* ref = nullptr;
            char* text = nullptr;
            size_t size = 0;
            if (!std::strcmp(key, "init"))
                ref = &app->initRef;
            else if (!std::strcmp(key, "loop"))
                ref = &app->loopRef;
            else if (!std::strcmp(key, "destroy"))
                ref = &app->destroyRef;
            else if (!std::strcmp(key, "name"))
                text = app->name, size = sizeof app->name;
            else if (!std::strcmp(key, "author"))
                text = app->author, size = sizeof app->author;
            else if (!std::strcmp(key, "version"))
                text = app->version, size = sizeof app->version;
            if (ref) {
                if (*ref != NO_REF)
                    luaL_unref(L, LUA_REGISTRYINDEX, *ref);
                lua_pushvalue(L, -1);
                *ref = luaL_ref(L, LUA_REGISTRYINDEX);
            } else if (text) {
                if (!lua_isstring(L, -1))
                    return luaL_error(L, "'%s' must be a string", key);
                lua_pushvalue(L, -1);
                size_t length = 0;
                const char* value = lua_tolstring(L, -1, &length);
                copyCut(text, size, value, length);
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    return 0;
}

void reportLoadError(AppData& app)
{
    writeError("Error in %s: ", app.fileName);
    writeError("%s\n", plainText(L, -1));
    app.status = APP_ERROR;
}

int loadBody(const char* path, AppData& app)
{
    if (luaL_loadfilex(L, path, "c") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        reportLoadError(app);
        return 0;
    }
    if (!lua_istable(L, -1)) {
        reportLoadError(app);
        return 0;
    }
    lua_pushcfunction(L, readAppTable);
    lua_insert(L, -2);
    lua_pushlightuserdata(L, &app);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK)
        reportLoadError(app);
    return 0;
}

bool isAppFile(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    char ext[4] = {};
    size_t n = std::strlen(dot + 1);
    if (n == 0 || n > 3)
        return false;
    for (size_t i = 0; i < n; i++)
        ext[i] = char(dot[1 + i] >= 'a' && dot[1 + i] <= 'z' ? dot[1 + i] - 32 : dot[1 + i]);
    return !std::strcmp(ext, "LUA") || !std::strcmp(ext, "LC") || !std::strcmp(ext, "LC2");
}

LuaAppCfg* listEntry(Vector<LuaAppCfg>* list, uint32_t id)
{
    for (unsigned i = 0; list && i < list->count; i++)
        if (uint32_t(list->data[i].appID) == id)
            return &list->data[i];
    return nullptr;
}

// Step 4 of loadApps: every listed application file in ./Apps; the last failure's code.
int loadListedFiles(Vector<LuaAppCfg>* list)
{
    DIR* dir = nullptr;
    if (openDir("./Apps", &dir)) {
        createDir("./Apps");
        return 0;
    }
    int result = 0;
    FileFolder entry;
    while (readDir("./Apps", &dir, &entry) == 0 && entry.name.length) {
        const char* name = entry.name.text;
        if (name[0] == '.' || (entry.attributes & (FILE_ATTR_FOLDER | 0x02 | FILE_ATTR_SYSTEM)))
            continue;
        if (!isAppFile(name))
            continue;
        const uint32_t id = uint32_t(getIdFromString(name));
        LuaAppCfg* cfg = listEntry(list, id);
        if (!cfg || getAppById(id))
            continue;
        // Room for any name the listing gives but the longest few (a String holds 254 bytes).
        String path(String::MAX_LENGTH + 1);
        path.append("./Apps/");
        if (path.append(name))
            continue;
        const int r = loadFileAppend(path.text, id);
        if (r == 0) {
            AppData* app = getAppById(id);
            app->savedRef = dynamicToLuaTable(cfg->params);
            std::printf("Loaded app: %s, Ver. %s\n", path.text, app->version);
            std::fflush(stdout);
        } else {
            // Its placeholder takes the values.
            result = r;
        }
    }
    closeDir(&dir);
    return result;
}

void appendPlaceholders(Vector<LuaAppCfg>* list)
{
    for (unsigned i = 0; list && i < list->count; i++) {
        LuaAppCfg& cfg = list->data[i];
        if (!getAppById(uint32_t(cfg.appID)) && luaScriptData.count < MAX_APPS) {
            // A placeholder keeps its values too: the file may come back.
            AppData placeholder;
            resetRecord(placeholder, APP_NOT_LOADED, uint32_t(cfg.appID));
            placeholder.savedRef = dynamicToLuaTable(cfg.params);
            luaScriptData.append(placeholder);
        }
        // The values moved into the engine; one that cannot take them (disabled by a fault)
        // leaves them in the list, which a save then writes back as they came.
        if (!L || luaState == DISABLED)
            continue;
        DynamicParam::destroyList(cfg.params);
        cfg.params = nullptr;
    }
}

void runFunctions(Operation& op, AppFunctions which, int value)
{
    for (int p = 0; p < luaScriptData.count; p++) {
        op.setCurrent(short(p));
        // A stop ends the call it stopped, not the others: the applications after it are still
        // called (an init or destroy missed is never made up), each within a budget of its own.
        if (stopped) {
            stopped = false;
            instructionsPercent = 0;
            installHook(false);
        }
        AppData& app = luaScriptData.data[p];
        const int32_t ref = *app.functionRef(which);
        if (ref != NO_REF && app.status == APP_RUNNING) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushinteger(L, value);
            callApp(app, 1, 0);
        }
        endAppTurn(luaScriptData.data[p]);
    }
}

// Steps 4 to 6 of runStep.
void runAppFunctions(AppFunctions which, int value)
{
    Operation op(true);
    underRecoveryPoint(3, [&] {
        runFunctions(op, which, value);
        return 0;
    });
}

}  // namespace

// --- shared by the operations ------------------------------------------------------------------

bool budgetStopped()
{
    return stopped;
}

Operation::Operation(bool pushScript)
    : savedLcd(lcd), savedBudget{instructionsPercent, stopped}, state(L), top(L ? lua_gettop(L) : 0),
      pushed(false)
{
    lcd = nullptr;
    instructionsPercent = 0;
    stopped = false;
    installHook(false);
    nesting++;
    if (pushScript)
        pushed = luaCurrentScript.append(-1) == 0;
}

Operation::~Operation()
{
    if (pushed)
        luaCurrentScript.removeLast();
    instructionsPercent = savedBudget.percent;
    stopped = savedBudget.stopped;
    if (L && L == state) {
        lua_settop(L, top);
        installHook(stopped);
    }
    lcd = savedLcd;
    nesting--;
}

void Operation::setCurrent(short position)
{
    if (pushed)
        luaCurrentScript.data[luaCurrentScript.count - 1] = position;
}

void recoverFromPanic()
{
    writeError("%s", "Lua disabled!\n");
    luaState = DISABLED;
}

const char* plainText(lua_State* L, int idx)
{
    // A number becomes its text in its own stack slot: an error value, never a table key.
    const int type = lua_type(L, idx);
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, idx) : "";
}

int callApp(AppData& app, int nargs, int nresults)
{
    if (lua_pcall(L, nargs, nresults, 0) == LUA_OK)
        return 0;
    if (stopped) {
        writeError("Error in %s: Script killed\n", app.fileName);
        app.status = APP_KILLED;
    } else {
        writeError("Error in %s: ", app.fileName);
        writeError("%s\n", plainText(L, -1));
        app.status = APP_ERROR;
    }
    lua_pop(L, 1);
    return 1;
}

void endAppTurn(AppData& app)
{
    if (app.status != APP_RUNNING) {
        freeApp(app);
        return;
    }
    const int32_t load = instructionsPercent > 255 ? 255 : instructionsPercent;
    if (load > app.cpuPeak)
        app.cpuPeak = uint8_t(load);
}

int positionOf(const AppData* app)
{
    return app ? int(app - luaScriptData.data) : -1;
}

// --- the hook, the panic handler, the allocator --------------------------------------------------

void hook(lua_State* L, lua_Debug* ar)
{
    if (stopped || ar->event == LUA_HOOKCOUNT)
        countBudgetStep(L);
}

void countBudgetStep(lua_State* L)
{
    // Only code the engine runs counts: the budget's hook is on this thread.
    if (lua_gethook(L) != hook)
        return;
    if (stopped) {
        // Whatever caught the stop, the call ends: every event raises it again, on every thread.
        lua_sethook(L, hook, LUA_MASKLINE | LUA_MASKCOUNT, HOOK_COUNT);
        luaL_error(L, "");
    }
    if (instructionsPercent > 100)
        return;
    if (++instructionsPercent != 100 || !limitActive())
        return;
    stopped = true;
    lua_sethook(L, hook, LUA_MASKLINE | LUA_MASKCOUNT, HOOK_COUNT);
    luaL_error(L, "");
}

int custom_lua_atpanic(lua_State* L)
{
    writeError("LUA: error in call(%s)\n", plainText(L, -1));
    if (global_lj)
        longjmp(global_lj->buffer, 1);
    return 0;
}

void* allocator(void*, void* ptr, size_t, size_t newSize)
{
    if (newSize == 0) {
        tlsf_free(ptr, sdram_heap);
        return nullptr;
    }
    return tlsf_realloc(ptr, newSize, sdram_heap);
}

// --- the life of the state -----------------------------------------------------------------------

int depth()
{
    return nesting;
}

void init()
{
    if (nesting > 0) {
        setReloadRequest();
        return;
    }
    close();
    if (luaState == DISABLED)
        return;
    L = lua_newstate(allocator, &usedData);
    openings++;
    if (!L) {
        writeError("%s", "Lua disabled!\n");
        luaState = DISABLED;
        return;
    }
    lua_atpanic(L, custom_lua_atpanic);
    underRecoveryPoint(3, [] {
        luaL_openlibs(L);
        guardBudget();
        return 0;
    });
}

void close()
{
    if (nesting > 0) {
        setReloadRequest();
        return;
    }
    formDisabled = true;
    runStep(APP_CLOSE, 0);
    closeOpenForm();
    if (!L)
        return;
    {
        // Finalisers run while the state closes: under a budget like any application code.
        Operation op(false);
        underRecoveryPoint(3, [] {
            lua_close(L);
            return 0;
        });
        L = nullptr;
    }
    // A screen asked for and not yet opened goes with its application.
    extRequest = 0;
    // The applications' device requests go with them.
    const bool access = Model::startEditingIf();
    config.model.getDeviceStruct()->resetWithCode();
    if (access)
        config.model.finishEditing(false);
    luaScriptData.clear();
    luaCurrentScript.clear();
    luaLoggedData.clear();
    resetImmediateForm();
    luaAppsInitialized = false;
}

bool isActive()
{
    return L != nullptr;
}

int load(const char* path, AppData& app)
{
    const uint32_t id = app.appID;
    resetRecord(app, APP_RUNNING, id);
    setFileName(app, path);
    if (luaState == DISABLED || !L)
        return 3;
    {
        Operation op(false);
        underRecoveryPoint(3, [&] { return loadBody(path, app); });
    }
    if (luaState == DISABLED)
        return 3;
    if (app.status == APP_RUNNING)
        return 0;
    freeApp(app);
    return app.status;
}

int loadFileAppend(const char* path, uint32_t appID)
{
    if (!L)
        init();
    if (luaScriptData.count >= MAX_APPS)
        return 1;
    AppData record;
    resetRecord(record, APP_NOT_LOADED, appID);
    if (luaState == DISABLED || load(path, record) != 0)
        return 5;
    luaState = 1;
    if (luaScriptData.append(record))
        return 1;
    luaScriptData.flags &= uint8_t(~VECTOR_SORTED);
    return 0;
}

int loadSingleFile(const char* path, uint32_t* id, uint8_t flags)
{
    if (id)
        *id = 0;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash)
        return 5;
    const uint32_t appID = uint32_t(getIdFromString(slash + 1));
    if (id)
        *id = appID;
    if (getAppById(appID) || !(flags & 1))
        return 0;
    int r = loadFileAppend(path, appID);
    // Records move when sorted: never under a running call that holds a position.
    if (nesting == 0)
        luaScriptData.sort();
    if (r == 0 && (flags & 2)) {
        AppData* app = getAppById(appID);
        if (!app || runLuaCb(appID, app->initRef, "i", 1) != 0)
            r = 5;
    }
    return r;
}

int getIdFromString(const char* s)
{
    return s ? getCrc16Init(s, std::strlen(s), 0) : 0;
}

int loadApps(Vector<LuaAppCfg>* list, bool backup)
{
    if (nesting > 0) {
        setReloadRequest();
        return 0;
    }
    if (backup)
        backupAppParams(list);
    init();
    const int result = loadListedFiles(list);
    appendPlaceholders(list);
    luaScriptData.sort();
    return result;
}

int runStep(AppFunctions which, int value)
{
    if (!L)
        return 3;
    if (which != APP_INIT && !luaAppsInitialized)
        return 0;
    serialTimerTick(L);
    LuaZtBusTick(L);
    const uint32_t opened = openings;
    // A screen an application asked for opens at a step that runs applications on, never while
    // the engine closes: its loop would run the applications' loops inside the close.
    if (which != APP_CLOSE)
        checkExternalLink();
    // A screen opened there may have closed the engine, or closed and opened it again (model
    // selection, a new model, USB): the new state has run its own init, this step is over.
    if (!L)
        return 3;
    if (openings != opened)
        return 0;
    if (nesting == 0 && !(luaScriptData.flags & VECTOR_SORTED))
        luaScriptData.sort();
    runAppFunctions(which, value);
    if (luaState == DISABLED)
        return 3;
    doGC();
    luaAppsInitialized = true;
    return 0;
}

void freeApp(AppData& app)
{
    if (!L)
        return;
    underRecoveryPoint(3, [&] {
        auto release = [](int32_t& ref) {
            if (ref != NO_REF)
                luaL_unref(L, LUA_REGISTRYINDEX, ref);
            ref = NO_REF;
        };
        release(app.initRef);
        release(app.loopRef);
        release(app.destroyRef);
        for (AppForm& form : app.forms) {
            release(form.initRef);
            release(form.keyRef);
            release(form.printRef);
            release(form.closeRef);
        }
        for (AppTelemetry& window : app.telemetry)
            release(window.printRef);
        return 0;
    });
    collectProtected();
}

AppData* getApp(int i)
{
    if (i < 0 || i >= luaScriptData.count)
        return nullptr;
    return &luaScriptData.data[i];
}

// A plain search: sorting here would move records under a running call.
AppData* getAppById(uint32_t id)
{
    for (unsigned i = 0; i < luaScriptData.count; i++)
        if (luaScriptData.data[i].appID == id)
            return &luaScriptData.data[i];
    return nullptr;
}

AppData* getCurrentApp()
{
    if (luaCurrentScript.count == 0)
        return nullptr;
    return getApp(luaCurrentScript.data[luaCurrentScript.count - 1]);
}

int getMemUsed()
{
    if (!L)
        return 0;
    return lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

void doGC()
{
    if (!L)
        return;
    collectProtected();
    if (!GCDebugAllowed)
        return;
    const int used = getMemUsed();
    if (used == lastgc)
        return;
    lastgc = used;
    char line[32];
    std::snprintf(line, sizeof line, "GC Use: %dB\n", used);
    writeHostText(line);
}

void setGCDebug(bool on)
{
    GCDebugAllowed = on;
}

bool getGCDebug()
{
    return GCDebugAllowed;
}

void clearStack()
{
    if (L)
        lua_settop(L, 0);
}

void setReloadRequest()
{
    LuaReloadRequest.store(true);
}

void clearReloadRequest()
{
    LuaReloadRequest.store(false);
}

bool isReloadRequest()
{
    return LuaReloadRequest.load();
}

void setZTStream(int)
{
}

}  // namespace Lua
