// Stored application functions called later (form, device and serial callbacks) and the
// applications' columns of the telemetry log.

#include <cstdarg>
#include <cstring>

#include <lauxlib.h>
#include <lua.h>

#include "lua/luaengine.h"
#include "lua/luaoperation.h"
#include "runtime/ioc.h"
#include "runtime/system.h"

namespace Lua {

namespace {

constexpr int LOG_FIRST_PARAMETER = 51;
constexpr uint16_t LOG_DEVICE_LOW = 12345;  // the fixed device the columns belong to
constexpr uint16_t LOG_DEVICE_HIGH = 57890;
constexpr int LOG_ENTRIES_PER_LINE = 5;

// Pushes the arguments the format names from the list; their number.
int pushArguments(const char* format, va_list* args)
{
    // With no format, the list holds one function that pushes the arguments itself and returns how
    // many it pushed; a null function means a call without arguments.
    if (!format) {
        auto pusher = va_arg(*args, ArgumentPusher);
        return pusher ? pusher(L) : 0;
    }
    // The count must equal the values pushed, because the caller hands it on as the call's
    // argument number. The format "Sib" takes four values from the list (bytes, length, integer,
    // flag) but returns 3.
    int n = 0;
    for (const char* f = format; *f; f++) {
        switch (*f) {
        case 'S': {
            const char* bytes = va_arg(*args, const char*);
            // The explicit length lets the bytes hold zeros; a length of zero or less pushes an
            // empty string.
            const int length = va_arg(*args, int);
            lua_pushlstring(L, bytes, length > 0 ? size_t(length) : 0);
            break;
        }
        case 'b':
            lua_pushboolean(L, va_arg(*args, int) != 0);
            break;
        case 'd':
        case 'i':
            lua_pushinteger(L, va_arg(*args, int));
            break;
        case 'f':
            lua_pushnumber(L, lua_Number(va_arg(*args, double)));
            break;
        case 's':
            lua_pushstring(L, va_arg(*args, const char*));
            break;
        default:
            // This continues the for loop and so skips the count: an unknown letter pushes nothing
            // and takes nothing from the list.
            continue;
        }
        n++;
    }
    return n;
}

// Runs one stored function as the given application's turn. The turn is closed even when the
// function is skipped, because it has no reference or the application is no longer running.
void callBack(Operation& op, AppData& app, int ref, const char* format, va_list* args)
{
    op.setCurrent(short(positionOf(&app)));
    if (ref != NO_REF && app.status == APP_RUNNING) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        const int n = pushArguments(format, args);
        callApp(app, n, 0);
    }
    endAppTurn(app);
}

// Called in protected mode with a value function's two results: whether the first is a number,
// its integer value and the decimals. A second result that is no number raises here, as the
// application's error.
int readLogResults(lua_State* L)
{
    // A string that reads as a number, such as "12", passes this test too.
    const bool number = lua_isnumber(L, 1);
    const lua_Integer value = number ? lua_tointegerx(L, 1, nullptr) : 0;
    // A missing or nil second result means no decimals.
    const lua_Integer decimals = luaL_optinteger(L, 2, 0);
    lua_pushboolean(L, number);
    lua_pushinteger(L, value);
    lua_pushinteger(L, decimals);
    return 3;
}

// Calls one value function; true with its value and decimals when it gave a number.
bool callValueFunction(AppData& app, const AppLogVar& var, int position, int32_t* value, int32_t* decimals)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, var.ref);
    lua_pushinteger(L, position + 1);
    if (callApp(app, 1, 2))
        return false;
    // The two results of the value function are on top of the stack; inserting the reader below
    // them turns them into its two arguments, so a conversion error is raised inside a protected
    // call.
    lua_pushcfunction(L, readLogResults);
    lua_insert(L, -3);
    if (callApp(app, 2, 3))
        return false;
    // The reader's results lie in order: the number flag at -3, the value at -2, the decimals at
    // -1. Popping all three leaves the stack as it was before the call.
    const bool number = lua_toboolean(L, -3);
    *value = int32_t(lua_tointeger(L, -2));
    *decimals = int32_t(lua_tointeger(L, -1));
    lua_pop(L, 3);
    return number;
}

// One line of the log in the writer's buffer.
struct LogLine {
    String& buffer;
    FILE** file;
    uint32_t time;
    // Entries now in the buffer; zero also means that the row header has not been written yet.
    int entries;
    // Set by the first failed write and never cleared, so one lost line marks the whole run as
    // failed.
    int failed;
};

// Does nothing for a line without entries, so it can be called at any time. The buffer is emptied
// even after a failed write, and the next entries start a new line.
void flushLine(LogLine& line)
{
    if (line.entries == 0)
        return;
    line.buffer.append('\n');
    if (writeFile(line.buffer.text, line.buffer.length, line.file))
        line.failed = 1;
    line.buffer.clear();
    line.entries = 0;
}

// Adds one entry; a line that could not take it whole is written first, so every line is whole.
void appendEntry(LogLine& line, int position, int32_t decimals, int32_t value)
{
    // The longest entry is 36 characters (two signed numbers of 11, an unsigned one of 10 and four
    // fixed characters), so it fits.
    char entry[48];
    // Position 2 with one decimal and value 125 gives "53;1;1;125". Negative values are written as
    // unsigned 32-bit numbers: -1 becomes 4294967295.
    std::snprintf(entry, sizeof entry, "%d;1;%d;%u", LOG_FIRST_PARAMETER + position, int(decimals),
                  unsigned(uint32_t(value)));
    const unsigned room = line.buffer.capacity ? line.buffer.capacity - 1u : String::MAX_LENGTH;
    // The two added ones stand for the ';' before the entry and the newline that flushLine
    // appends.
    if (line.entries > 0 && line.buffer.length + 1 + std::strlen(entry) + 1 > room)
        flushLine(line);
    // Tested after the possible flush above, which sets the count back to zero, so each new line
    // begins with its own header.
    if (line.entries == 0)
        appendLogRowHeader(line.buffer, line.time, LOG_DEVICE_LOW, LOG_DEVICE_HIGH);
    else
        line.buffer.append(';');
    line.buffer.append(entry);
    if (++line.entries == LOG_ENTRIES_PER_LINE)
        flushLine(line);
}

void writeLogValues(Operation& op, LogLine& line)
{
    for (int p = 0; p < luaLoggedData.count; p++) {
        // A copy, because the application's function runs while the record is in use and might
        // change the list.
        const AppLogVar var = luaLoggedData.data[p];
        AppData* app = var.appID ? getAppById(var.appID) : nullptr;
        if (!app || budgetStopped())
            continue;
        op.setCurrent(short(positionOf(app)));
        int32_t value = 0;
        int32_t decimals = 0;
        if (var.ref != NO_REF && app->status == APP_RUNNING
            && callValueFunction(*app, var, p, &value, &decimals))
            appendEntry(line, p, decimals, value);
        endAppTurn(*app);
    }
    // Writes the incomplete last line: seven values give one line of five entries and one of two.
    flushLine(line);
}

}  // namespace

// Returns 1 when there is no engine or no such application, 3 when luaState is 255 afterwards,
// otherwise 0. A skipped or failed function also gives 0, since callBack reports no result.
int runLuaCb(uint32_t appID, int ref, const char* format, ...)
{
    if (luaScriptData.count == 0 || !L)
        return 1;
    AppData* app = getAppById(appID);
    if (!app)
        return 1;
    va_list args;
    va_start(args, format);
    {
        // The block ends the operation before luaState is tested and garbage is collected.
        Operation op(true);
        underRecoveryPoint(3, [&] {
            callBack(op, *app, ref, format, &args);
            return 0;
        });
    }
    va_end(args);
    if (luaState == 255)
        return 3;
    doGC();
    return 0;
}

// Writes one line per used variable, numbered by position exactly as appendEntry numbers its
// values, so free slots leave gaps in the numbering. The first failed write ends it with -1.
int runSaveLogfileHeader(String& buffer, FILE** file)
{
    for (int p = 0; p < luaLoggedData.count; p++) {
        AppLogVar& var = luaLoggedData.data[p];
        if (!var.appID || !getAppById(var.appID))
            continue;
        buffer.clear();
        appendLogRowHeader(buffer, 0, LOG_DEVICE_LOW, LOG_DEVICE_HIGH);
        buffer.int2string(LOG_FIRST_PARAMETER + p, 0, 0, '.', false);
        buffer.append(';');
        String name(var.name);
        appendLogAsciiField(buffer, name);
        buffer.append(';');
        if (var.unit[0]) {
            String unit(var.unit);
            appendLogAsciiField(buffer, unit);
        } else {
            buffer.append(' ');
        }
        buffer.append('\n');
        if (writeFile(buffer.text, buffer.length, file))
            return -1;
    }
    return 0;
}

// Returns 3 without an engine or when luaState is 255 afterwards, 4 when at least one line could
// not be written, otherwise 0. Before the applications are initialized it returns 0 and leaves the
// buffer and file untouched.
int runSaveLogfile(String& buffer, FILE** file, uint32_t time)
{
    if (!L)
        return 3;
    if (!luaAppsInitialized)
        return 0;
    buffer.clear();
    LogLine line{buffer, file, time, 0, 0};
    {
        Operation op(true);
        underRecoveryPoint(3, [&] {
            writeLogValues(op, line);
            return 0;
        });
    }
    if (luaState == 255)
        return 3;
    doGC();
    return line.failed ? 4 : 0;
}

Vector<AppLogVar>* getLoggedData()
{
    return &luaLoggedData;
}

}  // namespace Lua
