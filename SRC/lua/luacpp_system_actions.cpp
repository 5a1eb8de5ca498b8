// The `system` functions that change something: settings, the application's forms, telemetry
// windows, controls and log columns, its saved values, messages, vibration and sounds, the vario,
// device requests, switch items and the CRC.
//
// Lua errors jump over C++ frames: every argument is read before the model access opens, and no
// Lua value is made while it is open, so an error never leaves the access held.

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <lauxlib.h>
#include <lua.h>

#include "audio/soundrecord.h"
#include "gui/formmanager.h"
#include "lua/luaengine.h"
#include "lua/luasystem.h"
#include "model/config.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"
#include "telemetry/devicestruct.h"

namespace Lua {

namespace {

constexpr int MAX_CONTROLS = 10;
constexpr int MAX_SAVED_ELEMENTS = 32;
constexpr int MAX_SAVED_TEXT = 63;
constexpr int REQUEST_BYTES = 30;
constexpr uint8_t REQUEST_RETRIES = 15;
constexpr int SYSTEM_SOUNDS = 12;
// A line in playNumber holds at most 44 label bytes, " = ", about 13 characters of %g and 4 unit
// bytes, which stays well inside its 96-byte buffer.
constexpr int NUMBER_LABEL_BYTES = 44;
constexpr int NUMBER_UNIT_BYTES = 4;
constexpr int LABEL_BYTES = 32;
// Gives 2147483 seconds; times 1000 that is 2147483000 ms, just below INT32_MAX.
constexpr int MAX_MESSAGE_SECONDS = INT32_MAX / 1000;

// luaL_error does not return, so the dereference is reached only with an app. Call it before
// opening the model access.
AppData& runningApp(lua_State* L)
{
    AppData* app = getCurrentApp();
    if (!app)
        luaL_error(L, "App not running!");
    return *app;
}

// One line of what would have sounded, on the standard output at once.
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void recordSound(SoundKind kind, const char* text, uint8_t volume, uint8_t vib)
{
    SoundRecordEntry e;
    e.kind = kind;
    if (text)
        std::snprintf(e.text, sizeof e.text, "%s", text);
    // Muting zeroes the volume but keeps the vibration code, so a muted sound is still recorded as
    // an entry.
    e.volume = AUDIO_mute ? 0 : volume;
    e.vib = vib;
    SoundRecord::add(e);
}

// Compares at the full width of lua_Integer before narrowing. With 64-bit integers, 2^32 + 5
// against a maximum of 16 gives 16; narrowing first would have given 5.
int clampInt(lua_Integer v, int min, int max)
{
    int x = v < min ? min : (v > max ? max : int(v));
    checkLimits(&x, min, max);
    return x;
}

// Resetting the field to NO_REF makes a second call harmless; without it the same registry slot
// could be freed twice, the second time under another owner.
void release(lua_State* L, int32_t& ref)
{
    if (ref != NO_REF)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    ref = NO_REF;
}

void assignLabel(String& label, const char* text)
{
    char cut[LABEL_BYTES];
    copyCut(cut, sizeof cut, text);
    label.assign(cut);
}

// ---- settings and messages ----------------------------------------------------------------

struct ClampedSetting {
    const char* name;
    int min;
    int max;
    // Receives a value already clamped to min..max, so the narrowing casts in the table below lose
    // nothing.
    void (*apply)(int);
};

// Looked up by setProperty with an exact, case-sensitive match. A new row needs a range that fits
// the type its lambda casts to.
const ClampedSetting CLAMPED[] = {
    {"Volume", 0, 16, [](int v) { config.setVolume(uint8_t(v)); }},
    {"VolumePlayback", 0, 100, [](int v) { config.setVolumeValue(VOLUME_PLAYBACK, uint8_t(v)); }},
    {"VolumeBeep", 0, 100, [](int v) { config.setVolumeValue(VOLUME_BEEP, uint8_t(v)); }},
    {"Backlight", 0, 1000, [](int v) { config.setBacklightVal(int16_t(v)); }},
    {"Color", 0, 22, [](int v) { config.setColorProfile(uint8_t(v)); }},
    {"BacklightMode", 0, 3, [](int v) { config.setBacklightMode(BacklightMode(v)); }},
    {"CpuLimit", 0, 1, [](int v) { config.setLuaLimit(uint8_t(v)); }},
};

// Double path mode is left as it is, whatever the script asks for. An unknown text changes nothing
// and raises no error.
void setWirelessMode(const char* text)
{
    if (config.trainerMode == TRAINER_DOUBLE_PATH)
        return;
    TrainerMode mode;
    if (!std::strcmp(text, "Teacher"))
        mode = TRAINER_TEACHER;
    else if (!std::strcmp(text, "Student"))
        mode = TRAINER_STUDENT;
    else if (!std::strcmp(text, "Default"))
        mode = TRAINER_OFF;
    else
        return;
    // The setter runs only on a real change, so a script may repeat the same request at every
    // step.
    if (config.trainerMode != mode)
        config.setTrainerMode(mode);
}

// ---- forms ----------------------------------------------------------------------------------

// Arguments from..4 of a registration: nil or a function; argument 4 must be given.
void checkCallbacks(lua_State* L, int last)
{
    for (int i = 4; i <= last; i++) {
        const int type = lua_type(L, i);
        const bool ok = type == LUA_TFUNCTION || type == LUA_TNIL || (type == LUA_TNONE && i > 4);
        if (!ok)
            luaL_argerror(L, i, "nil or function expected");
    }
}

// Nil or a missing argument leaves ref untouched, so the caller releases the old reference first;
// otherwise a dropped callback would stay registered. luaL_ref pops the pushed copy, which keeps
// the stack level.
void storeCallback(lua_State* L, int index, int32_t& ref)
{
    if (lua_type(L, index) != LUA_TFUNCTION)
        return;
    lua_pushvalue(L, index);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

void releaseForm(lua_State* L, AppForm& form)
{
    release(L, form.initRef);
    release(L, form.keyRef);
    release(L, form.printRef);
    release(L, form.closeRef);
}

void storeForm(lua_State* L, AppForm& form)
{
    storeCallback(L, 4, form.initRef);
    storeCallback(L, 5, form.keyRef);
    storeCallback(L, 6, form.printRef);
    storeCallback(L, 7, form.closeRef);
}

// Argument 1 as the index of a form or window record: 1 or 2, else 0 (the call does nothing).
int recordIndex(lua_State* L)
{
    // A non-integer raises an error, while an integer outside 1..2 gives 0, which callers treat as
    // a silent refusal.
    const lua_Integer index = luaL_checkinteger(L, 1);
    return index == 1 || index == 2 ? int(index) : 0;
}

// ---- controls -------------------------------------------------------------------------------

int controlArgument(lua_State* L)
{
    // Stricter than recordIndex: a number outside 1..10 raises an error. Callers rely on that when
    // they index luaCtrl with index - 1.
    const lua_Integer index = luaL_checkinteger(L, 1);
    if (index < 1 || index > MAX_CONTROLS)
        luaL_argerror(L, 1, "Index out of range");
    return int(index);
}

// The slot holds the 1-based index written by registerControl, so a record with slot 0 matches no
// valid index.
bool ownsControl(const LuaControl& c, const AppData& app, int index)
{
    return c.appId == app.appID && c.slot == index;
}

// ---- saved values ---------------------------------------------------------------------------

bool passesTextTest(lua_State* L, int index)
{
    size_t length = 0;
    // lua_tolstring turns a number into a string in place, so callers pass only values already
    // known to be strings.
    const char* text = lua_tolstring(L, index, &length);
    return checkString(text, length);
}

// The array at `index`: keys 1, 2, 3 ... in traversal order, at most 32 numbers or texts.
bool isSavableArray(lua_State* L, int index)
{
    // An empty table passes, since the loop never runs. The index must be absolute, because the
    // pushes below would shift a negative one.
    lua_Integer expected = 1;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // The key is no argument of the call: an error names the array's argument.
        if (!lua_isinteger(L, -2))
            luaL_argerror(
                L, index,
                lua_pushfstring(L, "keys 1, 2, 3 ... expected, got a %s key", luaL_typename(L, -2)));
        // A gap fails here: with keys 1 and 3, the second pass meets key 3 while 2 is expected. A
        // 33rd element fails on the count.
        const lua_Integer key = lua_tointeger(L, -2);
        const int type = lua_type(L, -1);
        const bool ok = key == expected && expected <= MAX_SAVED_ELEMENTS
            && (type == LUA_TNUMBER || (type == LUA_TSTRING && passesTextTest(L, -1)));
        // Only the value goes; lua_next needs the key on top to find the next entry. On an early
        // exit the key is popped too, so the stack is back at its entry level.
        lua_pop(L, 1);
        if (!ok) {
            lua_pop(L, 1);
            return false;
        }
        expected++;
    }
    return true;
}

// ---- devices --------------------------------------------------------------------------------

void pushDevice(lua_State* L, const Device& d)
{
    lua_createtable(L, 0, 10);
    // An id with its top bit set appears negative in Lua: 0x80000001 becomes -2147483647.
    // getDeviceInfo casts back to uint32_t, so a script can pass the number on unchanged.
    lua_pushinteger(L, lua_Integer(int32_t(d.id)));
    lua_setfield(L, -2, "id");
    char name[sizeof d.name];
    // The copy is ended by force, so a name that fills the whole field without a zero byte cannot
    // be read past its end.
    std::memcpy(name, d.name, sizeof name);
    name[sizeof name - 1] = 0;
    lua_pushstring(L, name);
    lua_setfield(L, -2, "name");
    const struct {
        const char* key;
        lua_Integer value;
    } numbers[] = {{"verH", d.verH},        {"verL", d.verL}, {"parent", lua_Integer(int32_t(d.parent))},
                   {"cntExt", d.cntExt},    {"hw", d.hw},     {"protocol", d.protocol},
                   {"features", d.features}};
    for (const auto& n : numbers) {
        lua_pushinteger(L, n.value);
        lua_setfield(L, -2, n.key);
    }
    lua_pushboolean(L, d.state == DEVICE_ACTIVE);
    lua_setfield(L, -2, "active");
}

// getDeviceInfo(id, bytes, callback): true when the request was queued.
int requestDevice(lua_State* L, uint32_t id)
{
    uint8_t bytes[REQUEST_BYTES];
    int count = 0;
    lua_pushnil(L);
    // Bytes are taken in traversal order and the keys are ignored. All of them are read before the
    // access opens, since a bad element raises an error.
    while (lua_next(L, 2)) {
        const lua_Integer value = luaL_checkinteger(L, lua_gettop(L));
        // Tested before the store, so a 31st byte raises an error instead of writing past the
        // buffer. The message counts elements from 1.
        if (count >= REQUEST_BYTES || value < 0 || value > 255)
            luaL_error(L, "Array not in limits %d, value %d", count + 1, int(value));
        bytes[count++] = uint8_t(value);
        lua_pop(L, 1);
    }
    AppData* app = getCurrentApp();
    // The callback is put in the registry now, as the answer arrives in a later step when this
    // call's stack is gone.
    int32_t ref = NO_REF;
    if (app && lua_type(L, 3) == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // The app goes in the upper half and the reference in the lower: app 3 with reference 5 gives
    // 12884901893. LuaZtBusTick splits it again. Without a callback the lower half is NO_REF, and
    // without an app the code is 0; both make the answer be dropped there.
    const uint64_t code = app ? (uint64_t(app->appID) << 32) + uint32_t(ref) : 0;
    Model::startEditing();
    // An empty table gives the length 255: refused with the other oversized payloads.
    const bool queued = config.model.getDeviceStruct()->addGeneralBufferCommand(
        count ? bytes[0] : 0, bytes + 1, uint8_t(count - 1), id, REQUEST_RETRIES, code);
    config.model.finishEditing(false);
    // A refused request gets no answer, so nothing later would free the callback reference. With
    // NO_REF this does nothing.
    if (!queued)
        release(L, ref);
    lua_pushboolean(L, queued);
    return 1;
}

// ---- switch items ---------------------------------------------------------------------------

enum ModeLetter : uint8_t {
    // The values are single bits, so modeLetters can combine them in any order and repeated
    // letters do no harm.
    MODE_P = 1,
    MODE_S = 2,
    MODE_C = 4,
    MODE_I = 8,
    MODE_E = 16,
};

// Case is ignored and unknown letters are skipped: "pS" gives MODE_P | MODE_S, and an empty text
// gives 0.
uint8_t modeLetters(const char* mode)
{
    uint8_t m = 0;
    for (; *mode; mode++) {
        switch (*mode) {
        case 'P':
        case 'p':
            m |= MODE_P;
            break;
        case 'S':
        case 's':
            m |= MODE_S;
            break;
        case 'C':
        case 'c':
            m |= MODE_C;
            break;
        case 'I':
        case 'i':
            m |= MODE_I;
            break;
        case 'E':
        case 'e':
            m |= MODE_E;
            break;
        default:
            break;
        }
    }
    return m;
}

// What a switch name stands for: a physical control (its index and id), or a derived source's
// kind, -1 when the name names nothing.
struct SwitchSource {
    int controlIndex = -1;
    int16_t controlId = 0;
    int kind = -1;
};

// Returns 0 for no number or one out of range, so min must be at least 1 for the result to be
// clear. Text after the digits is ignored: "4x" gives 4.
int numberAfter(const char* text, int min, int max)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && n >= min && n <= max ? int(n) : 0;
}

// Changes ASCII letters only and does not depend on the locale.
int upper(char c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Inside the model access.
SwitchSource classifySwitch(const char* name)
{
    SwitchSource s;
    // For an empty name this is 0, so no branch matches and name[1] is not read.
    const int first = upper(name[0]);
    int index = -1;
    if (first == 'C' && upper(name[1]) == 'H') {
        const int n = numberAfter(name + 2, 1, 8);
        // The source kinds are consecutive: CH1 gives SOURCE_PPM_FIRST, CH3 gives SOURCE_PPM_FIRST
        // + 2.
        if (n)
            s.kind = SOURCE_PPM_FIRST - 1 + n;
    } else if (first == 'L') {
        const int n = numberAfter(name + 1, 1, 24);
        // L1 to L24 become the kinds 0 to 23.
        if (n)
            s.kind = n - 1;
    } else if (first == 'P') {
        const int n = numberAfter(name + 1, 1, 10);
        if (n)
            index = controlIndexOfP(n);
    } else if (first == 'S') {
        const int letter = upper(name[1]);
        // SA to SL map to the indices 8 to 19 and SM to SP to 22 to 25; 20 and 21 are not
        // reachable through an S name.
        if (letter >= 'A' && letter <= 'L')
            index = 8 + (letter - 'A');
        else if (letter >= 'M' && letter <= 'P')
            index = 22 + (letter - 'M');
    }
    // An absent control counts as an unknown name, leaving both controlIndex and kind at -1. The
    // index is range-checked before it is used on the items.
    if (index >= 0 && index < CONTROL_COUNT && !config.control.items[index].isAbsent()) {
        s.controlIndex = index;
        s.controlId = config.control.items[index].id;
    }
    return s;
}

// Needs no model access, because classifySwitch has already copied the index and id out.
// createSwitch can therefore call it after the access is closed.
SwitchItem buildSwitch(const SwitchSource& s, uint8_t mode, int16_t threshold)
{
    const bool p = mode & MODE_P;
    const bool sw = mode & MODE_S;
    SwitchItem item(p, true);
    if (s.controlIndex >= 0) {
        // S wins over P: with both letters, or with neither, a physical control becomes a switch
        // with the threshold. Only P alone makes it proportional.
        if (p && !sw) {
            item.setProportionalFunc(int8_t(s.controlIndex), s.controlId);
        } else {
            item.setSwitchFunc(int8_t(s.controlIndex), s.controlId, threshold);
            // E has an effect only together with S; alone or with just P it is ignored.
            if (sw && (mode & MODE_E))
                item.flags |= SWITCH_THREE_STATE;
        }
    } else {
        // Also taken for a name that matched nothing; the kind is then -1 and an item is still
        // built.
        item.setSpecialFunc(int8_t(s.kind), threshold, -1);
        // The permission bit is read after setSpecialFunc, so the request for proportional is
        // granted only if the item allows it at that point.
        if (p && !sw && (item.flags & SWITCH_PROP_ALLOWED))
            item.flags |= SWITCH_PROPORTIONAL;
        if (sw && (mode & MODE_E))
            item.flags |= SWITCH_THREE_STATE;
    }
    if (mode & MODE_I)
        item.flags |= SWITCH_REVERSED;
    // C works the other way round from the other letters: it clears a flag instead of setting one.
    if (mode & MODE_C)
        item.flags &= uint8_t(~SWITCH_FULL_RANGE);
    return item;
}

// ---- deferred open --------------------------------------------------------------------------

const ScreenOpeners* screenOpeners = nullptr;

// Compares the whole string, case included, with each entry; the list must end with a null
// pointer. setProperty uses it for its mixed-case mode names too.
bool endsWith(const char* upperExt, const char* const* list)
{
    for (; *list; list++)
        if (!std::strcmp(upperExt, *list))
            return true;
    return false;
}

// The viewers read only inside the user-data folder.
bool insideUserData(const char* path)
{
    if (path[0] == '/' || path[0] == '\\')
        return false;
    for (const char* p = path; (p = std::strstr(p, "..")); p += 2) {
        // A ".." is refused only as a whole path part: "a/../b" fails, "notes..txt" passes.
        // Testing p == path first keeps p[-1] from being read before the start.
        const bool startsPart = p == path || p[-1] == '/' || p[-1] == '\\';
        const bool endsPart = p[2] == 0 || p[2] == '/' || p[2] == '\\';
        if (startsPart && endsPart)
            return false;
    }
    return true;
}

// Expects screenOpeners to be set, which checkExternalLink tests first. A null result means that
// no screen is opened.
Form* viewerFor(const char* path)
{
    static const char* const PICTURES[] = {"PNG", "JPG", "JPEG", nullptr};
    static const char* const TEXTS[] = {"HTM", "HTML", "TXT", nullptr};
    // The extension is decided on an upper-cased copy; the viewer gets the path as it was given,
    // since the host's file names are case-sensitive.
    char upperPath[EXT_PATH_BYTES];
    std::snprintf(upperPath, sizeof upperPath, "%s", path);
    _strupr(upperPath);
    if (isSoundFile(upperPath) || !insideUserData(path))
        return nullptr;
    const char* slash = std::strrchr(upperPath, '/');
    const char* dot = std::strrchr(upperPath, '.');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension and gets no
    // viewer.
    if (!dot || (slash && dot < slash))
        return nullptr;
    if (endsWith(dot + 1, PICTURES))
        return screenOpeners->imageViewer ? screenOpeners->imageViewer(path) : nullptr;
    if (endsWith(dot + 1, TEXTS))
        return screenOpeners->textViewer ? screenOpeners->textViewer(path) : nullptr;
    return nullptr;
}

}  // namespace

// Holds a single pending request: a second openExternal before the next checkExternalLink replaces
// the first.
char extPath[EXT_PATH_BYTES] = {};
uint8_t extRequest = 0;

bool checkString(const char* text, size_t length)
{
    if (!text || length > MAX_SAVED_TEXT)
        return false;
    // The cast to unsigned lets bytes from 128 up pass, as in UTF-8 text; a signed char would make
    // them negative. Zero bytes are refused, so an accepted text is also a complete C string.
    for (size_t i = 0; i < length; i++)
        if (uint8_t(text[i]) < 32)
            return false;
    return true;
}

// The second argument is read only after the name has matched, so an unknown name returns quietly
// whatever its value is.
int setProperty(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    for (const ClampedSetting& s : CLAMPED) {
        if (!std::strcmp(name, s.name)) {
            s.apply(clampInt(luaL_checkinteger(L, 2), s.min, s.max));
            return 0;
        }
    }
    if (!std::strcmp(name, "Power900High")) {
        // Only the low byte counts: 1 switches on, 256 does not.
        config.setBackupPower((luaL_checkinteger(L, 2) & 0xFF) != 0);
    } else if (!std::strcmp(name, "WirelessMode")) {
        setWirelessMode(luaL_checkstring(L, 2));
    } else if (!std::strcmp(name, "WirelessEnabled")) {
        config.setOnline(luaL_checkinteger(L, 2) != 0);
    } else if (!std::strcmp(name, "ZTParser")) {
        // Uses Lua truth, unlike the integer settings around it: the number 0 is true here, and
        // only false, nil or a missing argument switch off.
        setZTStream(lua_toboolean(L, 2));
    } else if (!std::strcmp(name, "AudioRedir")) {
        const char* mode = luaL_checkstring(L, 2);
        static const char* const MODES[] = {"Off", "Input", "Output", "Both", nullptr};
        if (endsWith(mode, MODES))
            say("Lua: Audio redir: %s\n", mode);
    }
    return 0;
}

int messageBox(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    // The clock holds a deadline at most 2^31 - 1 ms ahead: a message meant to stay longer stays
    // that long, where it would have gone at once or at some arbitrary time.
    const lua_Integer seconds = luaL_optinteger(L, 2, 3);
    StatusLine::setStatusMessage(text, clampInt(seconds, 0, MAX_MESSAGE_SECONDS));
    return 0;
}

int registerForm(lua_State* L)
{
    AppData& app = runningApp(L);
    const lua_Integer index = luaL_checkinteger(L, 1);
    const lua_Integer menu = luaL_checkinteger(L, 2);
    const char* label = luaL_checkstring(L, 3);
    // A nonzero menu fills one of the app's two own records; menu 0 asks for the single immediate
    // form, shared by all apps.
    if (menu != 0) {
        if (index != 1 && index != 2)
            return 0;
        // Checked before the old references are released, so a wrong argument leaves the earlier
        // registration working.
        checkCallbacks(L, 7);
        AppForm& form = app.forms[index - 1];
        releaseForm(L, form);
        form.index = uint8_t(index);
        form.menu = uint8_t(menu);
        assignLabel(form.label, label);
        storeForm(L, form);
    } else {
        // One immediate form at a time: while one is pending or still has an owner, a further
        // request returns nothing.
        if (immediateForm.index || immediateAppID)
            return 0;
        checkCallbacks(L, 7);
        // The references of an earlier immediate form go first: nothing is left in the registry.
        releaseForm(L, immediateForm);
        // The script's own index is not stored for an immediate form; it is only handed back as
        // the result.
        immediateForm.index = 1;  // pending
        immediateForm.menu = 0;
        assignLabel(immediateForm.label, label);
        immediateAppID = app.appID;
        storeForm(L, immediateForm);
    }
    lua_pushinteger(L, index);
    return 1;
}

int unregisterForm(lua_State* L)
{
    AppData& app = runningApp(L);
    const int index = recordIndex(L);
    if (!index)
        return 0;
    // The records belong to the running app, so no owner test is needed here, unlike for controls
    // and log columns.
    AppForm& form = app.forms[index - 1];
    releaseForm(L, form);
    form.label.clear();
    form.index = 0;
    form.menu = 0;
    return 0;
}

int registerTelemetry(lua_State* L)
{
    AppData& app = runningApp(L);
    const int index = recordIndex(L);
    const char* label = luaL_checkstring(L, 2);
    const lua_Integer size = luaL_checkinteger(L, 3);
    // Tested after the label and size are read, so wrong types raise an error even when the index
    // would be refused.
    if (!index)
        return 0;
    checkCallbacks(L, 4);
    AppTelemetry& window = app.telemetry[index - 1];
    release(L, window.printRef);
    assignLabel(window.label, label);
    window.size = uint8_t(size);
    window.index = uint8_t(index);
    storeCallback(L, 4, window.printRef);
    lua_pushinteger(L, index);
    return 1;
}

int unregisterTelemetry(lua_State* L)
{
    AppData& app = runningApp(L);
    const int index = recordIndex(L);
    if (!index)
        return 0;
    AppTelemetry& window = app.telemetry[index - 1];
    release(L, window.printRef);
    window.label.clear();
    window.index = 0;
    window.size = 0;
    return 0;
}

int registerControl(lua_State* L)
{
    AppData& app = runningApp(L);
    const int index = controlArgument(L);
    const char* label = luaL_checkstring(L, 2);
    const char* shortName = luaL_checkstring(L, 3);
    Model::startEditing();
    LuaControl& c = config.model.luaCtrl[index - 1];
    // Control records lie in the model, where several apps compete for them. An app may take a
    // vacant one or renew its own; one held by another app is left alone and the call returns
    // nothing.
    const bool vacant = c.appId == 0 && c.slot == 0;
    const bool taken = ownsControl(c, app, index) || vacant;
    if (taken) {
        c.appId = app.appID;
        c.slot = uint8_t(index);
        // setControl moves only controls that carry this flag.
        c.flags |= LUACTRL_ACTIVE;
        assignLabel(c.label, label);
        copyCut(c.shortName, sizeof c.shortName, shortName);
    }
    // The access is closed before the result is pushed; taken carries the outcome across.
    config.model.finishEditing(false);
    if (!taken)
        return 0;
    lua_pushinteger(L, index);
    return 1;
}

int setControl(lua_State* L)
{
    AppData& app = runningApp(L);
    const int index = controlArgument(L);
    const lua_Number number = luaL_checknumber(L, 2);
    // A transition cannot end before it starts: a time below 0 sets the value at once, as 0 does,
    // where it would leave a ramp standing and make a smoothing overshoot without end.
    const lua_Integer ms = luaL_checkinteger(L, 3);
    const int time = ms < 0 ? 0 : int(ms);
    // Any nonzero fourth argument counts as 1, and a missing one as 0.
    const uint8_t mode = luaL_optinteger(L, 4, 0) != 0 ? 1 : 0;
    // Targets are held to the full range: one beyond it would keep the control at its end long
    // after the next setting, and an infinite one would stop it for good. No number sets nothing.
    if (std::isnan(number))
        return 0;
    const float value = float(number < -1 ? -1 : (number > 1 ? 1 : number));
    Model::startEditing();
    LuaControl& c = config.model.luaCtrl[index - 1];
    const bool driven = ownsControl(c, app, index) && (c.flags & LUACTRL_ACTIVE);
    if (driven)
        c.setValue(value, time, mode);
    config.model.finishEditing(false);
    if (!driven)
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int unregisterControl(lua_State* L)
{
    AppData& app = runningApp(L);
    const int index = controlArgument(L);
    Model::startEditing();
    LuaControl& c = config.model.luaCtrl[index - 1];
    // A control of another app stays as it is, and the script gets no sign of it.
    if (ownsControl(c, app, index))
        c.clear();
    config.model.finishEditing(false);
    return 0;
}

int registerLogVariable(lua_State* L)
{
    AppData& app = runningApp(L);
    const char* name = luaL_checkstring(L, 1);
    const char* unit = luaL_checkstring(L, 2);
    Model::startEditing();
    // Columns cannot be added while telemetry is being saved. The state is copied out, so the
    // access is closed before the checks below that can raise an error.
    const bool logging = config.model.isTelemetrySaving();
    config.model.finishEditing(false);
    if (logging)
        return 0;
    if (lua_type(L, 3) != LUA_TFUNCTION)
        luaL_argerror(L, 3, "function expected");
    // A slot freed by unregisterLogVariable is reused before the list grows. With three columns
    // and the second freed, position is 1 and the script gets 2.
    int position = -1;
    for (int i = 0; i < luaLoggedData.count && position < 0; i++)
        if (luaLoggedData.data[i].appID == 0)
            position = i;
    // A full list is refused before the callback is registered, so there is no reference to give
    // back.
    if (position < 0 && luaLoggedData.count >= MAX_LOG_VARS)
        return 0;
    AppLogVar var;
    var.appID = app.appID;
    copyCut(var.name, sizeof var.name, name);
    copyCut(var.unit, sizeof var.unit, unit);
    lua_pushvalue(L, 3);
    var.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (position >= 0) {
        luaLoggedData.data[position] = var;
    } else if (luaLoggedData.append(var)) {
        luaL_unref(L, LUA_REGISTRYINDEX, var.ref);
        return 0;
    } else {
        position = luaLoggedData.count - 1;
    }
    lua_pushinteger(L, position + 1);
    return 1;
}

int unregisterLogVariable(lua_State* L)
{
    AppData& app = runningApp(L);
    const lua_Integer index = luaL_checkinteger(L, 1);
    if (index < 1 || index > luaLoggedData.count)
        return 0;
    AppLogVar& var = luaLoggedData.data[index - 1];
    if (var.appID != app.appID)
        return 0;
    int32_t ref = var.ref;
    // The slot is emptied in place, not removed, so the indices given out for later columns stay
    // valid. The reference is copied first, since the reset wipes it.
    var = AppLogVar();
    release(L, ref);
    return 0;
}

int pSave(lua_State* L)
{
    AppData& app = runningApp(L);
    const char* name = luaL_checkstring(L, 1);
    const int type = lua_type(L, 2);
    const bool accepted = type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE || type == LUA_TNIL
        || (type == LUA_TUSERDATA && luaL_testudata(L, 2, SWITCH_METATABLE));
    if (!accepted)
        return luaL_error(L, "Integer, string, array or SwitchItem expected!");
    // A wrong type raises an error, but an unsuitable text or array returns nothing. Refusing zero
    // bytes in the name matters below, where lua_setfield takes it as a C string.
    if (!passesTextTest(L, 1) || (type == LUA_TSTRING && !passesTextTest(L, 2))
        || (type == LUA_TTABLE && !isSavableArray(L, 2)))
        return 0;
    // The table is made at the first save and kept in the registry through savedRef; later saves
    // add to the same table. Saving nil removes the entry.
    if (app.savedRef == NO_REF) {
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, 2);
        lua_setfield(L, -2, name);
        app.savedRef = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, app.savedRef);
        luaL_checktype(L, -1, LUA_TTABLE);
        lua_pushvalue(L, 2);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
    lua_pushboolean(L, 1);
    return 1;
}

int pLoad(lua_State* L)
{
    AppData& app = runningApp(L);
    luaL_checkstring(L, 1);
    const bool hasDefault = lua_gettop(L) >= 2;
    if (app.savedRef != NO_REF && passesTextTest(L, 1)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, app.savedRef);
        if (lua_type(L, -1) == LUA_TTABLE) {
            lua_pushvalue(L, 1);
            lua_gettable(L, -2);
            // Returns the top value; Lua discards the table and the arguments beneath it. A
            // missing entry falls through to the default.
            if (!lua_isnil(L, -1))
                return 1;
        }
    }
    // Without a default the call returns no value at all; an explicit nil default returns one nil.
    if (!hasDefault)
        return 0;
    lua_pushvalue(L, 2);
    return 1;
}

int vibration(lua_State* L)
{
    const bool right = lua_toboolean(L, 1);
    const lua_Integer pattern = luaL_checkinteger(L, 2);
    // Any pattern outside 1..4 stops the vibration, whichever side was named.
    if (pattern < 1 || pattern > 4) {
        config.startVibration(0);
        say("Lua: Stop vibration\n");
        return 0;
    }
    // Codes 1 to 4 are the left side and 5 to 8 the right: right with pattern 3 gives 7. The
    // message names follow the same order, starting at code 1.
    const uint8_t code = uint8_t(right ? pattern + 4 : pattern);
    config.startVibration(code);
    say("Lua: Start vibration: %s\n", Locale::get(LocaleMessages(MSG_VIBRATION_FIRST + code - 1))->text);
    recordSound(SOUNDREC_NONE, nullptr, 0, code);
    return 0;
}

int playFile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const int mode = int(luaL_optinteger(L, 2, 3));
    say("Lua: Start playback: %s [mode %d]\n", path, mode);
    recordSound(SOUNDREC_FILE, path, AUDIO_playbackVolume, 0);
    return 0;
}

int playNumber(lua_State* L)
{
    const double value = double(luaL_checknumber(L, 1));
    clampInt(luaL_checkinteger(L, 2), 0, 4);  // the decimals: nothing is composed here
    const char* unit = luaL_optstring(L, 3, "");
    const char* label = luaL_optstring(L, 4, "");
    char line[96];
    // Value 12.5 with label "Alt" and unit "m" gives "Alt = 12.5m". The precision limits cut a
    // long label or unit.
    std::snprintf(line, sizeof line, "%.*s = %g%.*s", NUMBER_LABEL_BYTES, label, value, NUMBER_UNIT_BYTES,
                  unit);
    say("Lua: Play number: \"%s\"\n", line);
    recordSound(SOUNDREC_VOICE, line, AUDIO_playbackVolume, 0);
    lua_pushboolean(L, 1);
    return 1;
}

int playBeep(lua_State* L)
{
    SoundRecordEntry e;
    e.kind = SOUNDREC_TONE;
    // Values out of range are clamped without an error: a frequency of 50 becomes 200. Each upper
    // limit fits in an int16_t.
    e.cnt = int16_t(clampInt(luaL_checkinteger(L, 1), 0, 10));
    e.freq = int16_t(clampInt(luaL_checkinteger(L, 2), 200, 10000));
    e.length = int16_t(clampInt(luaL_checkinteger(L, 3), 20, 10000));
    e.volume = AUDIO_mute ? 0 : AUDIO_beepVolume;
    say("Lua: Beep\n");
    SoundRecord::add(e);
    return 0;
}

int playSystemSound(lua_State* L)
{
    const lua_Integer n = luaL_checkinteger(L, 1);
    if (n < 0 || n >= SYSTEM_SOUNDS)
        luaL_argerror(L, 1, "Not a system sound");
    const char* file = config.getSystemSound(SystemSounds(n));
    say("Lua: Start playback: %s\n", file ? file : "");
    // The file may be null: recordSound then leaves the text alone, and the printed line shows an
    // empty name.
    recordSound(SOUNDREC_FILE, file, AUDIO_playbackVolume, 0);
    return 0;
}

int isPlayback(lua_State* L)
{
    // The play functions here only print and record, so there is no running playback to report.
    lua_pushboolean(L, 0);
    return 1;
}

int stopPlayback(lua_State* L)
{
    if (lua_gettop(L) == 0) {
        say("Lua: Stop playback\n");
        return 0;
    }
    const bool background = luaL_checkinteger(L, 1) == 1;
    say(background ? "Lua: Stop playback background\n" : "Lua: Stop playback foreground\n");
    return 0;
}

int setVario(lua_State* L)
{
    double value = double(luaL_checknumber(L, 1));
    const bool flag = lua_toboolean(L, 2);
    const bool silent = lua_toboolean(L, 3);
    value = value < -1.0 ? -1.0 : (value > 1.0 ? 1.0 : value);
    // The range -1..1 becomes -100..100, so 0.256 gives 26. Silent replaces the tone whatever the
    // value is.
    const int16_t tone = silent ? VARIO_SILENT : int16_t(std::lround(value * 100.0));
    Model::startEditing();
    Vario* vario = config.model.getVario();
    // The tone is taken only while the vario is in Lua mode; otherwise the call has no effect and
    // reports nothing.
    if (vario->mode == VARIO_LUA) {
        vario->toneValue = tone;
        vario->luaFlag = flag ? 1 : 0;
    }
    config.model.finishEditing(false);
    return 0;
}

int getDeviceInfo(lua_State* L)
{
    const uint32_t id = uint32_t(luaL_checkinteger(L, 1));
    // A table as second argument turns the lookup into a request, whose answer comes later through
    // LuaZtBusTick.
    if (lua_type(L, 2) == LUA_TTABLE)
        return requestDevice(L, id);
    Device copy;
    Model::startEditing();
    const Device* d = config.model.getDeviceStruct()->getDeviceById(id);
    // The record is copied while the access is open, because building the Lua table can raise an
    // error and must wait. Afterwards d is only compared with null, not read.
    if (d)
        copy = *d;
    config.model.finishEditing(false);
    if (!d)
        return 0;
    pushDevice(L, copy);
    return 1;
}

int openExternal(lua_State* L)
{
    size_t length = 0;
    const char* path = luaL_checklstring(L, 1, &length);
    // A path without room for its closing zero is ignored, not cut, as a cut path would name
    // another file. The copy below includes the zero that Lua keeps after each string.
    if (length >= size_t(EXT_PATH_BYTES))
        return 0;
    std::memcpy(extPath, path, length + 1);
    extRequest = 1;
    return 0;
}

int createSwitch(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const uint8_t mode = modeLetters(luaL_checkstring(L, 2));
    double activeOn = double(luaL_optnumber(L, 3, 0));
    activeOn = activeOn < -1.0 ? -1.0 : (activeOn > 1.0 ? 1.0 : activeOn);
    Model::startEditing();
    const SwitchSource source = classifySwitch(name);
    config.model.finishEditing(false);
    // The threshold scale is 4000 for 1.0, so 0.5 gives 2000; the clamp above keeps the result
    // inside int16_t.
    const SwitchItem item = buildSwitch(source, mode, int16_t(activeOn * 4000.0));
    // Lua owns the memory, so the item is constructed in place. The allocation can raise an error,
    // which is why it comes after the access is closed.
    new (lua_newuserdata(L, sizeof(SwitchItem))) SwitchItem(item);
    luaL_setmetatable(L, SWITCH_METATABLE);
    return 1;
}

int crc(lua_State* L)
{
    size_t length = 0;
    const char* data = luaL_checklstring(L, 1, &length);
    const lua_Integer init = luaL_optinteger(L, 2, 0);
    const char* kind = luaL_optstring(L, 3, "crc16");
    // An unknown kind returns nothing and raises no error.
    if (std::strcmp(kind, "crc16") != 0)
        return 0;
    lua_pushinteger(L, getCrc16Init(data, length, uint16_t(init & 0xFFFF)));
    return 1;
}

// ---- per-step services ----------------------------------------------------------------------

void LuaZtBusTick(lua_State* L)
{
    if (!L)
        return;
    // Empties the queue in one step. The access is opened anew for each answer and closed before
    // the callback, which may itself call functions that open it.
    for (;;) {
        uint64_t code = 0;
        uint8_t answer[REQUEST_BYTES + 2] = {};
        uint8_t n = 0;
        Model::startEditing();
        const bool waiting = config.model.getDeviceStruct()->getResponseWithCode(&code, answer, &n);
        config.model.finishEditing(false);
        if (!waiting)
            return;
        // The third byte gives the number of bytes after the three leading ones: with answer[2] =
        // 5, an n of 20 is cut to 8. A shorter answer keeps its own n.
        if (n > 2 && n > answer[2] + 3)
            n = uint8_t(answer[2] + 3);
        const uint32_t appID = uint32_t(code >> 32);
        const int32_t ref = int32_t(uint32_t(code));
        // Requests sent without an app or a callback end here; their answers are taken from the
        // queue and dropped.
        if (code == 0 || ref == NO_REF)
            continue;
        if (n > 0)
            runLuaCb(appID, ref, "S", answer, int(n));
        else
            runLuaCb(appID, ref, "");
        // Delivered once: the reference goes, in the state that took it (a close waits for the
        // outermost operation, so the state is still this one).
        if (Lua::L == L)
            luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
}

void setScreenOpeners(const ScreenOpeners* openers)
{
    // Only the pointer is kept, so the caller's structure must outlive its use here. Null turns
    // opening off.
    screenOpeners = openers;
}

void checkExternalLink()
{
    // A screen opened inside a running call would run under it: the request waits for a step at
    // the outermost level.
    if (!extRequest || depth() > 0)
        return;
    // Cleared before anything is opened, so a request is tried once, even when it fails, and a new
    // one made meanwhile is kept.
    extRequest = 0;
    if (!screenOpeners)
        return;
    char path[EXT_PATH_BYTES];
    // Works on a copy, so a new request that overwrites extPath cannot change the path in use.
    std::memcpy(path, extPath, sizeof path);
    path[sizeof path - 1] = 0;
    Form* form = nullptr;
    // A leading colon selects a screen by its name; any other text is taken as a file path and
    // goes through the checks in viewerFor.
    if (path[0] == ':') {
        const ScreenFactory factory = screenOpeners->byName ? screenOpeners->byName(path) : nullptr;
        if (!factory)
            return;
        form = factory(nullptr);
    } else {
        form = viewerFor(path);
    }
    if (form && FormManager::instance()->addForm(form, true) == 1)
        writeError("openExternal: %s not opened, too many screens open\n", path);
}

}  // namespace Lua
