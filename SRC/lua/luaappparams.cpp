// The applications' saved values in their three forms: the saved table of a running application,
// the model's list while the engine is closed, and the model file's "Lua-Props" records.

#include <cstdint>

#include <lauxlib.h>
#include <lua.h>

#include "lua/luaengine.h"
#include "lua/luaoperation.h"
#include "model/model.h"
#include "runtime/json.h"

namespace Lua {

namespace {

constexpr char SWITCH_METATABLE[] = "SwitchItem";
constexpr char PROPS_TYPE[] = "Lua-Props";
// The reader keeps at most 65535 items of one array (its lists count them in 16 bits). A record
// writes no more into "data", nor an array value more elements, so that the model loads again.
constexpr int MAX_WRITTEN_ITEMS = UINT16_MAX;
constexpr int MAX_WRITTEN_VALUES = MAX_WRITTEN_ITEMS / 3;

// The list appDataToDynamic is building: in memory, so a panic's jump cannot lose it.
DynamicParam* building = nullptr;

// Appends to a list through its tail pointer.
void append(DynamicParam**& tail, DynamicParam* e)
{
    *tail = e;
    tail = &e->next;
}

int32_t integerOf(lua_State* L, int idx)
{
    // A number without an exact integer value is 0.
    return int32_t(lua_tointegerx(L, idx, nullptr));
}

// The array at the stack top as unnamed integers and strings in key order; other values are
// skipped, an element the heap refuses ends the list.
DynamicParam* arrayToList(uint32_t appID)
{
    DynamicParam* head = nullptr;
    DynamicParam** tail = &head;
    const lua_Integer n = lua_Integer(lua_rawlen(L, -1));
    for (lua_Integer i = 1; i <= n; i++) {
        const int type = lua_rawgeti(L, -1, i);
        DynamicParam* e = nullptr;
        if (type == LUA_TNUMBER)
            e = DynamicParam::fromInt(appID, nullptr, integerOf(L, -1));
        else if (type == LUA_TSTRING)
            e = DynamicParam::fromString(appID, lua_tostring(L, -1));
        lua_pop(L, 1);
        if (type != LUA_TNUMBER && type != LUA_TSTRING)
            continue;
        if (!e)
            break;
        append(tail, e);
    }
    return head;
}

// The saved value at the stack top (named `key`) as an element; null when its type is not saved
// or the heap refuses.
DynamicParam* valueToElement(uint32_t appID, const char* key)
{
    switch (lua_type(L, -1)) {
    case LUA_TNUMBER:
        return DynamicParam::fromInt(appID, key, integerOf(L, -1));
    case LUA_TSTRING:
        return DynamicParam::fromString(appID, key, lua_tostring(L, -1));
    case LUA_TTABLE: {
        DynamicParam* children = arrayToList(appID);
        DynamicParam* e = DynamicParam::fromArray(appID, key, children);
        if (!e)
            DynamicParam::destroyList(children);
        return e;
    }
    case LUA_TUSERDATA: {
        auto* item = static_cast<SwitchItem*>(luaL_testudata(L, -1, SWITCH_METATABLE));
        return item ? DynamicParam::fromSwitch(appID, key, item) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Pushes a new table holding the list's elements; allocation errors raise (a panic outside a
// protected call, caught by the caller's recovery point).
void pushList(const DynamicParam* list)
{
    lua_newtable(L);
    for (const DynamicParam* e = list; e; e = e->next) {
        if (!e->name)
            continue;
        switch (e->type) {
        case PARAM_INTEGER:
            lua_pushinteger(L, e->value.integer);
            break;
        case PARAM_STRING:
            lua_pushstring(L, e->value.text);
            break;
        case PARAM_SWITCH: {
            void* bytes = lua_newuserdata(L, sizeof(SwitchItem));
            std::memcpy(bytes, e->value.sw, sizeof(SwitchItem));
            luaL_setmetatable(L, SWITCH_METATABLE);
            break;
        }
        case PARAM_ARRAY: {
            lua_newtable(L);
            lua_Integer i = 1;
            for (const DynamicParam* c = e->value.child; c; c = c->next) {
                if (c->type == PARAM_INTEGER)
                    lua_pushinteger(L, c->value.integer);
                else if (c->type == PARAM_STRING)
                    lua_pushstring(L, c->value.text);
                else
                    continue;
                lua_rawseti(L, -2, i++);
            }
            break;
        }
        default:
            continue;
        }
        lua_setfield(L, -2, e->name);
    }
}

// The triplets of a list into the open "data" array.
void writeList(Json& json, const DynamicParam* list)
{
    int values = 0;
    for (const DynamicParam* e = list; e && values < MAX_WRITTEN_VALUES; e = e->next) {
        if (!e->name || e->type > PARAM_ARRAY)
            continue;
        values++;
        json.addString(e->name);
        json.addInt(e->type);
        switch (e->type) {
        case PARAM_INTEGER:
            json.addInt(e->value.integer);
            break;
        case PARAM_STRING:
            json.addString(e->value.text);
            break;
        case PARAM_SWITCH:
            Model::saveSwitch(json, *e->value.sw);
            break;
        default:
            json.openArray();
            int items = 0;
            for (const DynamicParam* c = e->value.child; c && items < MAX_WRITTEN_ITEMS; c = c->next) {
                if (c->type == PARAM_INTEGER)
                    json.addInt(c->value.integer);
                else if (c->type == PARAM_STRING)
                    json.addString(c->value.text);
                else
                    continue;
                items++;
            }
            json.closeArray();
            break;
        }
    }
}

// One "Lua-Props" object; writeData fills its "data" array.
template<class WriteData> void writeRecord(Json& json, uint32_t appID, WriteData writeData)
{
    json.openObject();
    json.openObjectVar("Type");
    json.addString(PROPS_TYPE);
    json.closeObjectVar();
    json.openObjectVar("appID");
    json.addInt(int(appID));
    json.closeObjectVar();
    json.openObjectVar("data");
    json.openArray();
    writeData();
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
}

// Calls visit(key) for every entry of the application's saved table with a string key, its value
// at the stack top; 0 when the engine failed during the walk. Failed applications and
// placeholders keep their table: their values outlive the failure.
template<class Visit> int walkSaved(const AppData& app, Visit visit)
{
    if (app.savedRef == NO_REF || !L || luaState == DISABLED)
        return 0;
    const int top = lua_gettop(L);
    const int ok = underRecoveryPoint(0, [&] {
        if (lua_rawgeti(L, LUA_REGISTRYINDEX, app.savedRef) != LUA_TTABLE)
            return 1;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // Only string keys: lua_tostring on a number key would confuse lua_next.
            if (lua_type(L, -2) == LUA_TSTRING)
                visit(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        return 1;
    });
    if (ok)
        lua_settop(L, top);
    return ok;
}

// The array at the stack top: its integers and strings in key order.
void writeArray(Json& json)
{
    json.openArray();
    const lua_Integer n = lua_Integer(lua_rawlen(L, -1));
    int items = 0;
    for (lua_Integer i = 1; i <= n && items < MAX_WRITTEN_ITEMS; i++) {
        const int type = lua_rawgeti(L, -1, i);
        if (type == LUA_TNUMBER)
            json.addInt(integerOf(L, -1));
        else if (type == LUA_TSTRING)
            json.addString(lua_tostring(L, -1));
        if (type == LUA_TNUMBER || type == LUA_TSTRING)
            items++;
        lua_pop(L, 1);
    }
    json.closeArray();
}

// The saved value at the stack top as the triplet `key`, kind, value; false, and nothing written,
// for a type that is not saved.
bool writeValue(Json& json, const char* key)
{
    const int type = lua_type(L, -1);
    const auto* item = type == LUA_TUSERDATA
        ? static_cast<const SwitchItem*>(luaL_testudata(L, -1, SWITCH_METATABLE))
        : nullptr;
    if (type != LUA_TNUMBER && type != LUA_TSTRING && type != LUA_TTABLE && !item)
        return false;
    json.addString(key);
    if (type == LUA_TNUMBER) {
        json.addInt(PARAM_INTEGER);
        json.addInt(integerOf(L, -1));
    } else if (type == LUA_TSTRING) {
        json.addInt(PARAM_STRING);
        json.addString(lua_tostring(L, -1));
    } else if (type == LUA_TTABLE) {
        json.addInt(PARAM_ARRAY);
        writeArray(json);
    } else {
        json.addInt(PARAM_SWITCH);
        Model::saveSwitch(json, *item);
    }
    return true;
}

// A "data" array's child elements for kind 3: integers and strings up to the first other element.
DynamicParam* jsonArrayToList(uint32_t appID, Vector<JsonValue*>* elements)
{
    DynamicParam* head = nullptr;
    DynamicParam** tail = &head;
    for (unsigned i = 0; i < elements->count; i++) {
        const JsonValue* v = elements->data[i];
        DynamicParam* e = nullptr;
        if (v->kind == JSON_INT)
            e = DynamicParam::fromInt(appID, nullptr, v->number);
        else if (v->kind == JSON_STRING)
            e = DynamicParam::fromString(appID, static_cast<String*>(v->payload)->text);
        else
            break;
        if (!e)
            break;
        append(tail, e);
    }
    return head;
}

// One triplet's value of the given kind; null when it does not fit the kind (the triplet is
// skipped).
DynamicParam* jsonToElement(uint32_t appID, const char* name, int kind, JsonValue* value)
{
    switch (kind) {
    case PARAM_INTEGER:
        return value->kind == JSON_INT ? DynamicParam::fromInt(appID, name, value->number) : nullptr;
    case PARAM_STRING:
        return value->kind == JSON_STRING
            ? DynamicParam::fromString(appID, name, static_cast<String*>(value->payload)->text)
            : nullptr;
    case PARAM_SWITCH: {
        // Made as an app's switches are; whether it may be proportional comes with the text.
        SwitchItem item(false, true);
        if (value->kind != JSON_STRING
            || !Model::loadSwitch(static_cast<String*>(value->payload), item, true))
            return nullptr;
        return DynamicParam::fromSwitch(appID, name, &item);
    }
    case PARAM_ARRAY: {
        if (value->kind != JSON_ARRAY)
            return nullptr;
        DynamicParam* children = jsonArrayToList(appID, value->getArray());
        DynamicParam* e = DynamicParam::fromArray(appID, name, children);
        if (!e)
            DynamicParam::destroyList(children);
        return e;
    }
    default:
        return nullptr;
    }
}

}  // namespace

DynamicParam* appDataToDynamic(AppData& app)
{
    building = nullptr;
    DynamicParam** tail = &building;
    const int ok = walkSaved(app, [&](const char* key) {
        if (DynamicParam* e = valueToElement(app.appID, key))
            append(tail, e);
    });
    DynamicParam* head = building;
    building = nullptr;
    if (!ok) {
        DynamicParam::destroyList(head);
        return nullptr;
    }
    return head;
}

int dynamicToLuaTable(const DynamicParam* list)
{
    if (!L)
        return 0;
    if (luaState == DISABLED)
        return NO_REF;
    const int top = lua_gettop(L);
    const int ref = underRecoveryPoint(NO_REF, [&] {
        pushList(list);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    });
    if (ref != NO_REF)
        lua_settop(L, top);
    return ref;
}

void saveAppData(Json& json, AppData& app)
{
    // Straight from the table: a copy would need heap room, and a full heap would drop values.
    int values = 0;
    walkSaved(app, [&](const char* key) {
        if (values < MAX_WRITTEN_VALUES && writeValue(json, key))
            values++;
    });
}

void backupAppParams(Vector<LuaAppCfg>* list)
{
    if (!L || !list)
        return;
    for (unsigned i = 0; i < list->count; i++) {
        LuaAppCfg& entry = list->data[i];
        DynamicParam::destroyList(entry.params);
        entry.params = nullptr;
        if (AppData* app = getAppById(uint32_t(entry.appID)))
            entry.params = appDataToDynamic(*app);
    }
}

int saveJson(Json& json, const Vector<LuaAppCfg>* list)
{
    json.openArray();
    // A disabled engine gives no values: the list still holds them as they were loaded.
    if (L && luaState != DISABLED) {
        // Ascending ids without sorting the records: a save may run inside an application's call.
        uint32_t last = 0;
        for (int written = 0; written < luaScriptData.count; written++) {
            AppData* next = nullptr;
            for (int i = 0; i < luaScriptData.count; i++) {
                AppData& app = luaScriptData.data[i];
                if ((written == 0 || app.appID > last) && (!next || app.appID < next->appID))
                    next = &app;
            }
            if (!next)
                break;
            last = next->appID;
            writeRecord(json, next->appID, [&] { saveAppData(json, *next); });
        }
    } else {
        for (unsigned i = 0; list && i < list->count; i++)
            writeRecord(json, uint32_t(list->data[i].appID), [&] { writeList(json, list->data[i].params); });
    }
    return json.closeArray();
}

int loadFromJson(Model* model, Vector<JsonKeyValue*>* members)
{
    int* appID = Json::findInt("appID", members);
    Vector<JsonValue*>* data = Json::findArray("data", members);
    if (!appID || !data)
        return 1;
    DynamicParam* head = nullptr;
    DynamicParam** tail = &head;
    for (unsigned i = 0; i < data->count && data->data[i]->kind == JSON_STRING; i += 3) {
        int* kind = Json::findInt(int(i + 1), data);
        if (!kind) {
            DynamicParam::destroyList(head);
            return 1;
        }
        if (i + 2 >= data->count)
            break;
        const char* name = static_cast<String*>(data->data[i]->payload)->text;
        if (DynamicParam* e = jsonToElement(uint32_t(*appID), name, *kind, data->data[i + 2]))
            append(tail, e);
    }
    LuaAppCfg entry;
    entry.appID = *appID;
    entry.params = head;
    if (!model || model->lua.count >= MAX_APPS || model->lua.append(entry))
        DynamicParam::destroyList(head);
    return 0;
}

}  // namespace Lua
