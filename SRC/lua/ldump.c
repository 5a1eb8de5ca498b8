/*
** The runtime's writer of precompiled chunks (luaU_dump, behind lua_dump and string.dump), in
** the 32-bit layout of lchunk.h that its reader (lundump.c) takes.
*/

#define ldump_c
#define LUA_CORE

#include <lprefix.h>

#include <stddef.h>
#include <stdint.h>

#include <lua.h>

#include <lobject.h>
#include <lstate.h>
#include <lundump.h>

#include "lua/lchunk.h"

typedef struct {
    lua_State* L;
    lua_Writer write;
    void* data;
    int strip;
    int status; /* the writer's first non-zero result; nothing is written after it */
} Writer;

static void put(Writer* w, const void* bytes, size_t n)
{
    if (w->status != 0 || n == 0)
        return;
    lua_unlock(w->L);
    w->status = w->write(w->L, bytes, n, w->data);
    lua_lock(w->L);
}

static void putU8(Writer* w, int value)
{
    lu_byte b = (lu_byte)value;
    put(w, &b, 1);
}

/* Multi-byte numbers in the host's order, little-endian here; the header's check values tell
   a reader. */
static void putI32(Writer* w, int32_t value)
{
    put(w, &value, 4);
}

/* None as byte 0; else the length + 1 in one byte below 0xFF, or 0xFF and a u32; then the
   bytes without a terminator. A text too long for a u32 fails the dump. */
static void putString(Writer* w, const TString* s)
{
    size_t stored;
    if (s == NULL) {
        putU8(w, 0);
        return;
    }
    stored = tsslen(s) + 1;
    if (stored < 0xFF)
        putU8(w, (int)stored);
    else if (stored <= (ChunkSize)-1) {
        ChunkSize wide = (ChunkSize)stored;
        putU8(w, 0xFF);
        put(w, &wide, sizeof wide);
    } else {
        if (w->status == 0)
            w->status = 1; /* any non-zero status fails the dump */
        return;
    }
    put(w, getstr(s), stored - 1);
}

/* The runtime's type codes become the chunk's tags. */
static void putConstant(Writer* w, const TValue* k)
{
    switch (ttype(k)) {
    case LUA_TBOOLEAN:
        putU8(w, CHUNK_TBOOLEAN);
        putU8(w, bvalue(k));
        break;
    case LUA_TNUMFLT: {
        lua_Number x = fltvalue(k);
        putU8(w, CHUNK_TNUMFLT);
        put(w, &x, sizeof x);
        break;
    }
    case LUA_TNUMINT:
        putU8(w, CHUNK_TNUMINT);
        putI32(w, ivalue(k));
        break;
    case LUA_TSHRSTR:
        putU8(w, CHUNK_TSHRSTR);
        putString(w, tsvalue(k));
        break;
    case LUA_TLNGSTR:
        putU8(w, CHUNK_TLNGSTR);
        putString(w, tsvalue(k));
        break;
    default: /* the compiler makes no other constant than nil */
        putU8(w, CHUNK_TNIL);
        break;
    }
}

static void putFunction(Writer* w, const Proto* f, const TString* parentSource)
{
    int i;
    int lines = w->strip ? 0 : f->sizelineinfo;
    int locals = w->strip ? 0 : f->sizelocvars;
    int upvalueNames = w->strip ? 0 : f->sizeupvalues;
    putString(w, (w->strip || f->source == parentSource) ? NULL : f->source);
    putI32(w, f->linedefined);
    putI32(w, f->lastlinedefined);
    putU8(w, f->numparams);
    putU8(w, f->is_vararg);
    putU8(w, f->maxstacksize);
    putI32(w, f->sizecode);
    put(w, f->code, (size_t)f->sizecode * sizeof(Instruction));
    putI32(w, f->sizek);
    for (i = 0; i < f->sizek; i++)
        putConstant(w, &f->k[i]);
    putI32(w, f->sizeupvalues);
    for (i = 0; i < f->sizeupvalues; i++) {
        putU8(w, f->upvalues[i].instack);
        putU8(w, f->upvalues[i].idx);
    }
    putI32(w, f->sizep);
    for (i = 0; i < f->sizep; i++)
        putFunction(w, f->p[i], f->source);
    putI32(w, lines);
    put(w, f->lineinfo, (size_t)lines * sizeof(int));
    putI32(w, locals);
    for (i = 0; i < locals; i++) {
        putString(w, f->locvars[i].varname);
        putI32(w, f->locvars[i].startpc);
        putI32(w, f->locvars[i].endpc);
    }
    putI32(w, upvalueNames);
    for (i = 0; i < upvalueNames; i++)
        putString(w, f->upvalues[i].name);
}

/* Signature, version, format, check bytes, the five sizes, then 0x5678 and 370.5 in this
   runtime's integer and float. */
static void putHeader(Writer* w)
{
    const lua_Integer checkInteger = LUAC_INT;
    const lua_Number checkFloat = LUAC_NUM;
    put(w, LUA_SIGNATURE, sizeof(LUA_SIGNATURE) - 1);
    putU8(w, LUAC_VERSION);
    putU8(w, LUAC_FORMAT);
    put(w, LUAC_DATA, sizeof(LUAC_DATA) - 1);
    putU8(w, sizeof(int));
    putU8(w, sizeof(ChunkSize));
    putU8(w, sizeof(Instruction));
    putU8(w, sizeof(lua_Integer));
    putU8(w, sizeof(lua_Number));
    put(w, &checkInteger, sizeof checkInteger);
    put(w, &checkFloat, sizeof checkFloat);
}

int luaU_dump(lua_State* L, const Proto* f, lua_Writer w, void* data, int strip)
{
    Writer out;
    out.L = L;
    out.write = w;
    out.data = data;
    out.strip = strip;
    out.status = 0;
    putHeader(&out);
    putU8(&out, f->sizeupvalues);
    putFunction(&out, f, NULL);
    return out.status;
}
