#pragma once
// The saved values of a model's Lua applications while the engine is closed:
// one entry per application, each with a list of values on the TLSF heap.

#include <cstdint>
#include <cstring>
#include <new>

#include "model/model_switches.h"
#include "runtime/sdram_allocator.h"
#include "runtime/vector.h"

namespace Lua {

enum : uint8_t {
    PARAM_INTEGER = 0,
    PARAM_STRING = 1,
    PARAM_SWITCH = 2,
    PARAM_ARRAY = 3,
};

// STAND-IN (Lua engine): LuaAppCfg and its DynamicParam list are the records
// with the list's release and copy; no application saves values into them yet.
struct DynamicParam {
    uint8_t type;  // PARAM_*
    char* name;    // null for an element of an array
    uint32_t appID;
    union {
        int32_t integer;
        char* text;
        SwitchItem* sw;
        DynamicParam* child;  // first element of an array's list
    } value;
    DynamicParam* next;

    // Frees a list, the child list of every array element first.
    static void destroyList(DynamicParam* list)
    {
        while (list) {
            DynamicParam* next = list->next;
            if (list->type == PARAM_ARRAY)
                destroyList(list->value.child);
            sdram_free(list);
            list = next;
        }
    }

    // A deep copy in blocks of its own (record, switch, name, text in one
    // block, as the engine lays them out). When the heap refuses, the copy
    // ends at the element that did not fit.
    static DynamicParam* copyList(const DynamicParam* list)
    {
        DynamicParam* head = nullptr;
        DynamicParam** tail = &head;
        for (; list; list = list->next) {
            DynamicParam* e = copyElement(list);
            if (!e)
                break;
            *tail = e;
            tail = &e->next;
        }
        return head;
    }

private:
    static DynamicParam* copyElement(const DynamicParam* src)
    {
        size_t nameBytes = src->name ? std::strlen(src->name) + 1 : 0;
        size_t textBytes
            = src->type == PARAM_STRING && src->value.text ? std::strlen(src->value.text) + 1 : 0;
        size_t switchBytes = src->type == PARAM_SWITCH && src->value.sw ? sizeof(SwitchItem) : 0;
        auto* e = static_cast<DynamicParam*>(
            sdram_malloc(sizeof(DynamicParam) + switchBytes + nameBytes + textBytes));
        if (!e)
            return nullptr;
        e->type = src->type;
        e->appID = src->appID;
        e->next = nullptr;
        e->value = src->value;
        char* p = reinterpret_cast<char*>(e + 1);
        if (switchBytes) {
            e->value.sw = new (p) SwitchItem(*src->value.sw);
            p += switchBytes;
        }
        e->name = nullptr;
        if (nameBytes) {
            e->name = p;
            std::memcpy(p, src->name, nameBytes);
            p += nameBytes;
        }
        if (src->type == PARAM_STRING)
            e->value.text = nullptr;
        if (textBytes) {
            e->value.text = p;
            std::memcpy(p, src->value.text, textBytes);
        }
        if (src->type == PARAM_ARRAY)
            e->value.child = copyList(src->value.child);
        return e;
    }
};

}  // namespace Lua

// One application of the model's list.
struct LuaAppCfg {
    int32_t appID = 0;
    uint8_t flag = 0;                     // reserved, always 0
    Lua::DynamicParam* params = nullptr;  // owned by the model holding the entry
};

// A model's list of applications. It owns each entry's saved values: a copy copies them, and
// clear and the destructor release them.
class LuaAppList : public Vector<LuaAppCfg> {
public:
    explicit LuaAppList(uint16_t limit, bool fixed = false) : Vector<LuaAppCfg>(limit, fixed) {}
    LuaAppList(const LuaAppList& o) : Vector<LuaAppCfg>(o) { copyValues(o); }
    LuaAppList& operator=(const LuaAppList& o)
    {
        if (this == &o)
            return *this;
        releaseValues();
        Vector<LuaAppCfg>::operator=(o);
        copyValues(o);
        return *this;
    }
    ~LuaAppList() { releaseValues(); }

    void clear()
    {
        releaseValues();
        Vector<LuaAppCfg>::clear();
    }

private:
    void releaseValues()
    {
        for (unsigned i = 0; i < count; i++) {
            Lua::DynamicParam::destroyList(data[i].params);
            data[i].params = nullptr;
        }
    }
    // After the entries were copied (as many as fitted): each gets its own list.
    void copyValues(const LuaAppList& o)
    {
        for (unsigned i = 0; i < count; i++)
            data[i].params = Lua::DynamicParam::copyList(o.data[i].params);
    }
};
