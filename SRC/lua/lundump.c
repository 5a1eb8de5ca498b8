/*
** The runtime's reader of precompiled chunks (luaU_undump, behind lua_load for input that
** starts with the escape byte), for the 32-bit layout of lchunk.h.
**
** A chunk is outside input: every count is checked before it is used, arrays and long strings
** grow only as their bytes arrive, and anything the virtual machine would trust without
** looking (the last instruction, upvalue indexes, debug arrays indexed by instruction) is
** checked here. A bad chunk raises a syntax error; nothing is read past its end.
*/

#define lundump_c
#define LUA_CORE

#include <lprefix.h>

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <lua.h>

#include <ldebug.h>
#include <ldo.h>
#include <lfunc.h>
#include <lgc.h>
#include <lmem.h>
#include <lobject.h>
#include <lopcodes.h>
#include <lstring.h>
#include <lundump.h>
#include <lzio.h>

#include "lua/lchunk.h"

/* The compiler nests functions no deeper than its C-call limit; a deeper chunk is forged. */
#define MAX_NESTING LUAI_MAXCCALLS

/* First and largest steps of a growing array (elements) and long string (bytes). */
#define FIRST_STEP 64
#define TEXT_STEP 65536

typedef struct {
    lua_State* L;
    ZIO* in;
    const char* chunkName;
    int nesting;
} Reader;

/* "<chunk name>: <why> precompiled chunk" as a syntax error. */
static l_noret refuse(Reader* r, const char* why)
{
    luaO_pushfstring(r->L, "%s: %s precompiled chunk", r->chunkName, why);
    luaD_throw(r->L, LUA_ERRSYNTAX);
}

static void readBytes(Reader* r, void* to, size_t n)
{
    if (n > 0 && luaZ_read(r->in, to, n) != 0)
        refuse(r, "truncated");
}

static lu_byte readU8(Reader* r)
{
    lu_byte b;
    readBytes(r, &b, 1);
    return b;
}

/* Multi-byte numbers are little-endian, the host's order; the header's check values refuse a
   chunk written in the other. */
static int32_t readI32(Reader* r)
{
    int32_t v;
    readBytes(r, &v, 4);
    return v;
}

static int readCount(Reader* r)
{
    int32_t n = readI32(r);
    if (n < 0)
        refuse(r, "malformed");
    return (int)n;
}

/* The size of the next allocation of an array holding `have` of its `want` elements: at most
   twice what has been read, so a count past the input allocates about twice the input before
   the reading runs out. */
static int grownSize(int have, int want)
{
    int next = have < FIRST_STEP ? FIRST_STEP : (have > INT_MAX / 2 ? INT_MAX : have * 2);
    return next < want ? next : want;
}

/* A text longer than a short string: read into strings of growing capacity, each anchored on
   the stack while the next bytes are read; the last one has exactly `length` bytes. */
static TString* readLongText(Reader* r, size_t length)
{
    lua_State* L = r->L;
    size_t got = 0;
    size_t room = length < TEXT_STEP ? length : TEXT_STEP;
    TString* s = luaS_createlngstrobj(L, room);
    setsvalue2s(L, L->top, s);
    luaD_inctop(L);
    readBytes(r, getstr(s), room);
    got = room;
    while (got < length) {
        TString* bigger;
        room = (length - got <= got) ? length : got * 2;
        bigger = luaS_createlngstrobj(L, room);
        memcpy(getstr(bigger), getstr(s), got);
        s = bigger;
        setsvalue2s(L, L->top - 1, s);
        readBytes(r, getstr(s) + got, room - got);
        got = room;
    }
    L->top--;
    return s;
}

/* A string: byte 0 for none (NULL); else its length + 1 in one byte below 0xFF, or 0xFF and
   a u32; then its bytes. The string joins `owner`'s references for the collector. */
static TString* readString(Reader* r, Proto* owner)
{
    size_t stored = readU8(r);
    TString* s;
    if (stored == 0xFF) {
        ChunkSize wide;
        readBytes(r, &wide, sizeof wide);
        stored = wide;
    }
    if (stored == 0)
        return NULL;
    if (stored - 1 <= LUAI_MAXSHORTLEN) {
        char text[LUAI_MAXSHORTLEN];
        readBytes(r, text, stored - 1);
        s = luaS_newlstr(r->L, text, stored - 1);
    } else
        s = readLongText(r, stored - 1);
    luaC_objbarrier(r->L, owner, s);
    return s;
}

static void readCode(Reader* r, Proto* f)
{
    int n = readCount(r);
    while (f->sizecode < n) {
        int had = f->sizecode;
        int size = grownSize(had, n);
        luaM_reallocvector(r->L, f->code, had, size, Instruction);
        f->sizecode = size;
        readBytes(r, f->code + had, (size_t)(size - had) * sizeof(Instruction));
    }
    /* the interpreter runs on without a bounds check: code must end in a return */
    if (n == 0 || GET_OPCODE(f->code[n - 1]) != OP_RETURN)
        refuse(r, "malformed");
}

static void readConstant(Reader* r, Proto* f, TValue* k)
{
    switch (readU8(r)) {
    case CHUNK_TBOOLEAN:
        setbvalue(k, readU8(r) != 0);
        break;
    case CHUNK_TNUMFLT: {
        lua_Number x;
        readBytes(r, &x, sizeof x);
        setfltvalue(k, x);
        break;
    }
    case CHUNK_TNUMINT:
        setivalue(k, readI32(r));
        break;
    case CHUNK_TSHRSTR:
    case CHUNK_TLNGSTR: {
        TString* s = readString(r, f);
        if (s == NULL)
            refuse(r, "malformed");
        setsvalue2n(r->L, k, s);
        break;
    }
    default: /* nil, and tags this runtime does not know: nil without a payload */
        setnilvalue(k);
        break;
    }
}

static void readConstants(Reader* r, Proto* f)
{
    int n = readCount(r);
    int i;
    for (i = 0; i < n; i++) {
        if (i == f->sizek) {
            int size = grownSize(i, n);
            int j;
            luaM_reallocvector(r->L, f->k, i, size, TValue);
            for (j = i; j < size; j++) /* the collector may look before they are read */
                setnilvalue(&f->k[j]);
            f->sizek = size;
        }
        readConstant(r, f, &f->k[i]);
    }
}

/* Each upvalue of a nested function names a register or an upvalue of its parent; the closure
   instruction takes the index as it stands. */
static void readUpvalues(Reader* r, Proto* f, const Proto* parent)
{
    int n = readCount(r);
    int i;
    if (n > MAXUPVAL)
        refuse(r, "malformed");
    f->upvalues = luaM_newvector(r->L, n, Upvaldesc);
    for (i = 0; i < n; i++)
        f->upvalues[i].name = NULL;
    f->sizeupvalues = n;
    for (i = 0; i < n; i++) {
        Upvaldesc* u = &f->upvalues[i];
        u->instack = readU8(r);
        u->idx = readU8(r);
        if (parent != NULL && u->idx >= (u->instack ? parent->maxstacksize : parent->sizeupvalues))
            refuse(r, "malformed");
    }
}

static void readFunction(Reader* r, Proto* f, TString* parentSource, const Proto* parent);

static void readNested(Reader* r, Proto* f)
{
    int n = readCount(r);
    int i;
    for (i = 0; i < n; i++) {
        if (i == f->sizep) {
            int size = grownSize(i, n);
            int j;
            luaM_reallocvector(r->L, f->p, i, size, Proto*);
            for (j = i; j < size; j++)
                f->p[j] = NULL;
            f->sizep = size;
        }
        f->p[i] = luaF_newproto(r->L);
        luaC_objbarrier(r->L, f, f->p[i]);
        readFunction(r, f->p[i], f->source, f);
    }
}

static void readLocals(Reader* r, Proto* f)
{
    int n = readCount(r);
    int i;
    for (i = 0; i < n; i++) {
        LocVar* v;
        if (i == f->sizelocvars) {
            int size = grownSize(i, n);
            int j;
            luaM_reallocvector(r->L, f->locvars, i, size, LocVar);
            for (j = i; j < size; j++)
                f->locvars[j].varname = NULL;
            f->sizelocvars = size;
        }
        v = &f->locvars[i];
        v->varname = readString(r, f);
        if (v->varname == NULL) /* the debug interface and error messages print it */
            refuse(r, "malformed");
        v->startpc = readI32(r);
        v->endpc = readI32(r);
    }
}

/* Line numbers, one per instruction, and upvalue names, one per upvalue: all or none (a
   stripped chunk), since the debug interface indexes them without a check. */
static void readDebug(Reader* r, Proto* f)
{
    int n = readCount(r);
    int i;
    if (n != 0 && n != f->sizecode)
        refuse(r, "malformed");
    f->lineinfo = luaM_newvector(r->L, n, int);
    f->sizelineinfo = n;
    readBytes(r, f->lineinfo, (size_t)n * sizeof(int));
    readLocals(r, f);
    n = readCount(r);
    if (n != 0 && n != f->sizeupvalues)
        refuse(r, "malformed");
    for (i = 0; i < n; i++)
        f->upvalues[i].name = readString(r, f);
}

/* The interpreter trusts every operand: a register within the frame, a constant, upvalue or
   nested function that exists, a jump into the code, and the instruction an operation takes
   along after it (a compare's jump, an extra argument). Code the compiler made always passes. */
typedef struct CodeCheck {
    const Proto* f;
    int pc;
} CodeCheck;

static int regOk(const CodeCheck* c, int reg)
{
    return reg >= 0 && reg < c->f->maxstacksize;
}

static int rkOk(const CodeCheck* c, int x)
{
    return ISK(x) ? INDEXK(x) < c->f->sizek : regOk(c, x);
}

static int upvalOk(const CodeCheck* c, int index)
{
    return index < c->f->sizeupvalues;
}

static int targetOk(const CodeCheck* c, int from, int offset)
{
    long target = (long)from + 1 + offset;
    return target >= 0 && target < c->f->sizecode;
}

/* The instruction after pc has opcode op. */
static int nextIs(const CodeCheck* c, OpCode op)
{
    return c->pc + 1 < c->f->sizecode && GET_OPCODE(c->f->code[c->pc + 1]) == op;
}

static int instructionOk(const CodeCheck* c, Instruction i)
{
    const int a = GETARG_A(i), b = GETARG_B(i), cc = GETARG_C(i);
    switch (GET_OPCODE(i)) {
    case OP_MOVE:
    case OP_UNM:
    case OP_BNOT:
    case OP_NOT:
    case OP_LEN:
        return regOk(c, a) && regOk(c, b);
    case OP_LOADK:
        return regOk(c, a) && GETARG_Bx(i) < c->f->sizek;
    case OP_LOADKX:
        return regOk(c, a) && nextIs(c, OP_EXTRAARG) && GETARG_Ax(c->f->code[c->pc + 1]) < c->f->sizek;
    case OP_LOADBOOL:
        return regOk(c, a) && (cc == 0 || c->pc + 2 < c->f->sizecode);
    case OP_LOADNIL:
        return regOk(c, a + b);
    case OP_GETUPVAL:
        return regOk(c, a) && upvalOk(c, b);
    case OP_GETTABUP:
        return regOk(c, a) && upvalOk(c, b) && rkOk(c, cc);
    case OP_GETTABLE:
        return regOk(c, a) && regOk(c, b) && rkOk(c, cc);
    case OP_SETTABUP:
        return upvalOk(c, a) && rkOk(c, b) && rkOk(c, cc);
    case OP_SETUPVAL:
        return regOk(c, a) && upvalOk(c, b);
    case OP_NEWTABLE:
        return regOk(c, a);
    case OP_SELF:
        return regOk(c, a + 1) && regOk(c, b) && rkOk(c, cc);
    case OP_SETTABLE:
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_MOD:
    case OP_POW:
    case OP_DIV:
    case OP_IDIV:
    case OP_BAND:
    case OP_BOR:
    case OP_BXOR:
    case OP_SHL:
    case OP_SHR:
        return regOk(c, a) && rkOk(c, b) && rkOk(c, cc);
    case OP_CONCAT:
        /* two values at least: one alone is joined with the register below B, the frame's
           function when B is 0 */
        return regOk(c, a) && b < cc && regOk(c, b) && regOk(c, cc);
    case OP_JMP:
        /* A > 0 closes the upvalues from register A - 1 up */
        return a <= c->f->maxstacksize && targetOk(c, c->pc, GETARG_sBx(i));
    case OP_EQ:
    case OP_LT:
    case OP_LE:
        return rkOk(c, b) && rkOk(c, cc) && nextIs(c, OP_JMP);
    case OP_TEST:
        return regOk(c, a) && nextIs(c, OP_JMP);
    case OP_TESTSET:
        return regOk(c, a) && regOk(c, b) && nextIs(c, OP_JMP);
    case OP_CALL:
    case OP_TAILCALL:
        return regOk(c, a) && (b == 0 || regOk(c, a + b - 1)) && (cc < 2 || regOk(c, a + cc - 2));
    case OP_RETURN:
        /* B 1 returns nothing (A is the first free register then, which may be past the last) */
        return b == 1 || (b == 0 ? a <= c->f->maxstacksize : regOk(c, a + b - 2));
    case OP_FORLOOP:
    case OP_FORPREP:
        return regOk(c, a + 3) && targetOk(c, c->pc, GETARG_sBx(i));
    case OP_TFORCALL:
        return regOk(c, a + 2 + (cc > 0 ? cc : 1)) && nextIs(c, OP_TFORLOOP);
    case OP_TFORLOOP:
        return regOk(c, a + 1) && targetOk(c, c->pc, GETARG_sBx(i));
    case OP_SETLIST:
        return regOk(c, a) && (b == 0 || regOk(c, a + b)) && (cc != 0 || nextIs(c, OP_EXTRAARG));
    case OP_CLOSURE:
        return regOk(c, a) && GETARG_Bx(i) < c->f->sizep;
    case OP_VARARG:
        return regOk(c, a) && (b < 2 || regOk(c, a + b - 2));
    case OP_EXTRAARG: /* the argument of the instruction before; run on its own it does nothing */
        return 1;
    default:
        return 0;
    }
}

static void checkCode(Reader* r, const Proto* f)
{
    CodeCheck c;
    c.f = f;
    for (c.pc = 0; c.pc < f->sizecode; c.pc++) {
        if (!instructionOk(&c, f->code[c.pc]))
            refuse(r, "malformed");
    }
}

static void readFunction(Reader* r, Proto* f, TString* parentSource, const Proto* parent)
{
    if (++r->nesting > MAX_NESTING)
        refuse(r, "malformed");
    f->source = readString(r, f);
    if (f->source == NULL) /* stripped, or the same as the enclosing function's */
        f->source = parentSource;
    f->linedefined = readI32(r);
    f->lastlinedefined = readI32(r);
    f->numparams = readU8(r);
    f->is_vararg = readU8(r);
    f->maxstacksize = readU8(r);
    if (f->numparams > f->maxstacksize) /* parameters live in the frame */
        refuse(r, "malformed");
    readCode(r, f);
    readConstants(r, f);
    readUpvalues(r, f, parent);
    readNested(r, f);
    checkCode(r, f);
    readDebug(r, f);
    r->nesting--;
}

/* The header after the escape byte, checked in order; the first difference is the error. */
static void checkHeader(Reader* r)
{
    static const struct {
        size_t size;
        const char* name;
    } sizes[] = {
        {sizeof(int), "int"},
        {sizeof(ChunkSize), "int"},
        {sizeof(Instruction), "Instruction"},
        {sizeof(lua_Integer), "lua_Integer"},
        {sizeof(lua_Number), "lua_Number"},
    };
    char got[sizeof(LUAC_DATA)];
    lua_Number check;
    size_t i;
    readBytes(r, got, 3);
    if (memcmp(got, LUA_SIGNATURE + 1, 3) != 0)
        refuse(r, "not a");
    if (readU8(r) != LUAC_VERSION)
        refuse(r, "version mismatch in");
    if (readU8(r) != LUAC_FORMAT)
        refuse(r, "format mismatch in");
    readBytes(r, got, sizeof(LUAC_DATA) - 1);
    if (memcmp(got, LUAC_DATA, sizeof(LUAC_DATA) - 1) != 0)
        refuse(r, "corrupted");
    for (i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
        if (readU8(r) != sizes[i].size)
            refuse(r, luaO_pushfstring(r->L, "%s size mismatch in", sizes[i].name));
    }
    if (readI32(r) != LUAC_INT)
        refuse(r, "endianness mismatch in");
    readBytes(r, &check, sizeof check);
    if (check != LUAC_NUM)
        refuse(r, "float format mismatch in");
}

LClosure* luaU_undump(lua_State* L, ZIO* Z, const char* name)
{
    Reader r;
    LClosure* cl;
    r.L = L;
    r.in = Z;
    r.nesting = 0;
    if (*name == '@' || *name == '=')
        r.chunkName = name + 1;
    else if (*name == LUA_SIGNATURE[0])
        r.chunkName = "binary string";
    else
        r.chunkName = name;
    checkHeader(&r);
    cl = luaF_newLclosure(L, readU8(&r));
    setclLvalue(L, L->top, cl); /* anchored while the prototype is read */
    luaD_inctop(L);
    cl->p = luaF_newproto(L);
    luaC_objbarrier(L, cl, cl->p);
    readFunction(&r, cl->p, NULL, NULL);
    /* the loader fills the closure's upvalues, and the code reads as many as it declares */
    if (cl->nupvalues != cl->p->sizeupvalues)
        refuse(&r, "malformed");
    return cl;
}
