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

// One saved value of an application, an element of a singly linked list. Each element is one
// block of the TLSF heap: the record, then a switch's bytes, the name and a string's text, each
// text NUL-terminated; `name` and `value` point into the block.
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

    // New elements; null when the heap is exhausted (fromArray then frees nothing: the caller
    // still owns `first`).
    static DynamicParam* fromInt(uint32_t appID, const char* name, int value)
    {
        DynamicParam* e = make(PARAM_INTEGER, appID, name, nullptr, nullptr);
        if (e)
            e->value.integer = value;
        return e;
    }
    static DynamicParam* fromString(uint32_t appID, const char* name, const char* text)
    {
        return make(PARAM_STRING, appID, name, text ? text : "", nullptr);
    }
    static DynamicParam* fromString(uint32_t appID, const char* text)
    {
        return fromString(appID, nullptr, text);
    }
    static DynamicParam* fromSwitch(uint32_t appID, const char* name, const SwitchItem* item)
    {
        return item ? make(PARAM_SWITCH, appID, name, nullptr, item) : nullptr;
    }
    static DynamicParam* fromArray(uint32_t appID, const char* name, DynamicParam* first)
    {
        DynamicParam* e = make(PARAM_ARRAY, appID, name, nullptr, nullptr);
        if (e)
            e->value.child = first;
        return e;
    }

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

    // A deep copy. When the heap refuses, the copy ends at the element that did not fit.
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
    static DynamicParam* make(uint8_t type, uint32_t appID, const char* name, const char* text,
                              const SwitchItem* sw)
    {
        size_t nameBytes = name ? std::strlen(name) + 1 : 0;
        size_t textBytes = text ? std::strlen(text) + 1 : 0;
        size_t switchBytes = sw ? sizeof(SwitchItem) : 0;
        auto* e = static_cast<DynamicParam*>(
            sdram_malloc(sizeof(DynamicParam) + switchBytes + nameBytes + textBytes));
        if (!e)
            return nullptr;
        e->type = type;
        e->appID = appID;
        e->next = nullptr;
        e->value.child = nullptr;
        char* p = reinterpret_cast<char*>(e + 1);
        if (switchBytes) {
            e->value.sw = new (p) SwitchItem(*sw);
            p += switchBytes;
        }
        e->name = nullptr;
        if (nameBytes) {
            e->name = p;
            std::memcpy(p, name, nameBytes);
            p += nameBytes;
        }
        if (textBytes) {
            e->value.text = p;
            std::memcpy(p, text, textBytes);
        }
        return e;
    }

    static DynamicParam* copyElement(const DynamicParam* src)
    {
        switch (src->type) {
        case PARAM_INTEGER:
            return fromInt(src->appID, src->name, src->value.integer);
        case PARAM_STRING:
            return fromString(src->appID, src->name, src->value.text);
        case PARAM_SWITCH:
            return fromSwitch(src->appID, src->name, src->value.sw);
        default: {
            DynamicParam* children = copyList(src->value.child);
            DynamicParam* e = fromArray(src->appID, src->name, children);
            if (!e)
                destroyList(children);
            return e;
        }
        }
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
