// The `serial` library of the applications: one host serial port for one application at a time,
// its received bytes handed to the owner's callback at the start of each engine step.

#include <lauxlib.h>
#include <lua.h>

#include "lua/luaengine.h"
#include "lua/lualibs.h"
#include "lua/luaserial.h"
#include "lua/serialportwrapper.h"
#include "platform/hostserialport.h"

namespace Lua {

// Id of the application that holds the port, 0 while nobody does. serial_init sets it,
// serial_deinit and luaopen_serial clear it, mayUse compares it and serialTimerTick hands it to
// runLuaCb.
int32_t SerialAppID = 0;
// Registry reference of the owner's onRead function. While it is NO_REF, received bytes are
// dropped instead of kept.
int32_t SerialRef = NO_REF;

namespace {

constexpr lua_Integer HANDLE = 1;  // the only serial handle
constexpr uint8_t OWNER_LUA = 1;

AppData& runningApp(lua_State* L)
{
    AppData* app = getCurrentApp();
    // luaL_error does not return, so the dereference below is reached only with an application
    // present.
    if (!app)
        luaL_error(L, "App not running!");
    return *app;
}

// The port is the library's and free or held by this application.
bool mayUse(const AppData& app)
{
    return serial.ownerKind == OWNER_LUA && (SerialAppID == 0 || uint32_t(SerialAppID) == app.appID);
}

// Reports a refusal as two results, false and the reason, so the script can carry on; wrong
// arguments raise an error instead.
int failure(lua_State* L, const char* why)
{
    lua_pushboolean(L, 0);
    lua_pushstring(L, why);
    return 2;
}

void checkHandle(lua_State* L, lua_Integer handle)
{
    luaL_argcheck(L, handle == HANDLE, 1, "Unknown serial");
}

// Releases the registry slot and resets the reference, so a second call in a row does nothing and
// cannot free a slot twice.
void forgetCallback(lua_State* L)
{
    if (SerialRef != NO_REF)
        luaL_unref(L, LUA_REGISTRYINDEX, SerialRef);
    SerialRef = NO_REF;
}

int serial_init(lua_State* L)
{
    AppData& app = runningApp(L);
    const char* port = luaL_checkstring(L, 1);
    const int32_t baud = int32_t(luaL_checknumber(L, 2));
    if (serial.configured)
        return failure(L, "Already configured");
    if (!serial.init(port, baud, OWNER_LUA))
        return failure(L, "Error opening: serial port");
    // The owner is recorded only after the port has opened, so a failed attempt leaves the library
    // without one.
    SerialAppID = int32_t(app.appID);
    lua_pushinteger(L, HANDLE);
    return 1;
}

int serial_deinit(lua_State* L)
{
    if (!mayUse(runningApp(L)))
        return failure(L, "Locked");
    checkHandle(L, lua_Integer(luaL_checknumber(L, 1)));
    serial.deInit();
    SerialAppID = 0;
    forgetCallback(L);
    lua_pushboolean(L, 1);
    return 1;
}

int serial_read(lua_State* L)
{
    if (!mayUse(runningApp(L)))
        return failure(L, "Locked");
    checkHandle(L, luaL_checkinteger(L, 1));
    // The earlier callback goes first, whatever the second argument is: passing nil, or nothing,
    // simply unregisters it.
    forgetCallback(L);
    if (lua_isfunction(L, 2)) {
        // luaL_ref pops the value it stores, so it gets a copy and the argument stays in place.
        lua_pushvalue(L, 2);
        SerialRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_pushboolean(L, 1);
    return 1;
}

// One argument of write: false when the port refused it (an empty string counts as refused).
bool writeArgument(lua_State* L, int i, lua_Integer& total)
{
    // The type is tested without conversion: the number 65 goes out as one byte, the string "65"
    // as two characters. A number with no exact integer value, such as 2.5, is sent as byte 0,
    // while 256 or -1 raises an error.
    if (lua_type(L, i) == LUA_TNUMBER) {
        int whole = 0;
        lua_Integer value = lua_tointegerx(L, i, &whole);
        if (!whole)
            value = 0;
        if (value < 0 || value > 255)
            luaL_error(L, "invalid number");
        const uint8_t byte = uint8_t(value);
        total += 1;
        return serial.write(&byte, 1);
    }
    size_t n = 0;
    const char* text = luaL_checklstring(L, i, &n);
    total += lua_Integer(n);
    return serial.write(reinterpret_cast<const uint8_t*>(text), uint32_t(n));
}

int serial_write(lua_State* L)
{
    if (!mayUse(runningApp(L)))
        return failure(L, "Locked");
    checkHandle(L, luaL_checkinteger(L, 1));
    lua_Integer total = 0;
    // Stops at the first refused argument; those before it have already been handed to the port.
    for (int i = 2; i <= lua_gettop(L); i++)
        if (!writeArgument(L, i, total))
            return failure(L, "Overflow");
    lua_pushinteger(L, total);
    return 1;
}

// Called by listPorts for a port name. The result table must be on top of the stack; once the name
// is pushed it sits at -2, and its length plus one is the next free index.
void appendName(const char* name, void* context)
{
    lua_State* L = static_cast<lua_State*>(context);
    lua_pushstring(L, name);
    lua_rawseti(L, -2, lua_Integer(luaL_len(L, -2)) + 1);
}

int serial_getPorts(lua_State* L)
{
    lua_newtable(L);
    HostSerialPort::listPorts(appendName, L);
    return 1;
}

int serial_setBaudrate(lua_State* L)
{
    if (!mayUse(runningApp(L)))
        return failure(L, "Locked");
    checkHandle(L, lua_Integer(luaL_checknumber(L, 1)));
    lua_pushboolean(L, serial.setBaudRate(int32_t(luaL_checkinteger(L, 2))));
    return 1;
}

}  // namespace

const luaL_Reg seriallib[] = {
    {"init", serial_init},   {"deinit", serial_deinit},     {"onRead", serial_read},
    {"write", serial_write}, {"getPorts", serial_getPorts}, {"setBaudrate", serial_setBaudrate},
    {nullptr, nullptr},
};

int rxCb(lua_State* L)
{
    const uint32_t n = serial.buf.getFull();
    luaL_Buffer b;
    char* room = luaL_buffinitsize(L, &b, n);
    // The string gets the length that read reports, not the size reserved for it.
    luaL_pushresultsize(&b, serial.buf.read(reinterpret_cast<uint8_t*>(room), n));
    return 1;
}

void serialTimerTick(lua_State*)
{
    if (!serial.configured)
        return;
    const int arrived = serial.update();
    // Without a callback the buffer is emptied on each tick, so a function registered later does
    // not receive old bytes.
    if (SerialRef == NO_REF) {
        serial.buf.clear();
        return;
    }
    if (arrived)
        runLuaCb(uint32_t(SerialAppID), SerialRef, nullptr, rxCb);
}

int luaopen_serial(lua_State* L)
{
    SerialAppID = 0;
    // Set directly, without luaL_unref: the old number belongs to the registry of the earlier
    // state and means nothing in this one.
    SerialRef = NO_REF;
    // A port the applications of the state before left open.
    serial.deInit();
    luaL_checkversion(L);
    luaL_newlib(L, seriallib);
    return 1;
}

}  // namespace Lua
