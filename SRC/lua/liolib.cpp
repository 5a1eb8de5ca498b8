// The applications' `io` library: plain functions taking a file as their first argument (files
// have no methods), binary mode always, and paths handed to the C library unchanged, relative to
// the user-data folder (the process's current folder).
//
// A file is a "FILE*" userdata holding one C stream. Closing it or collecting it closes the
// stream and leaves the userdata empty; any later use raises "attempt to use a closed file".
// No C++ object with a destructor lives across a call that may raise: a Lua error is a longjmp.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

namespace {

constexpr const char* IO_OUTPUT = "_IO_output";  // the registry key stock io keeps; never set here
constexpr size_t READLINE_STEP = 512;

FILE** newFile(lua_State* L)
{
    auto** file = static_cast<FILE**>(lua_newuserdata(L, sizeof(FILE*)));
    *file = nullptr;
    luaL_setmetatable(L, LUA_FILEHANDLE);
    return file;
}

FILE* openStream(lua_State* L, int arg)
{
    auto** file = static_cast<FILE**>(luaL_checkudata(L, arg, LUA_FILEHANDLE));
    if (!*file)
        luaL_error(L, "attempt to use a closed file");
    return *file;
}

int io_gc(lua_State* L)
{
    auto** file = static_cast<FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    if (*file) {
        std::fclose(*file);
        *file = nullptr;
    }
    return 0;
}

int io_close(lua_State* L)
{
    if (lua_isnone(L, 1))
        lua_getfield(L, LUA_REGISTRYINDEX, IO_OUTPUT);
    openStream(L, 1);
    auto** file = static_cast<FILE**>(lua_touserdata(L, 1));
    FILE* stream = *file;
    *file = nullptr;
    return luaL_fileresult(L, std::fclose(stream) == 0, nullptr);
}

// seek(f, n): to the absolute position n (an unsigned 32-bit number), answering the C library's
// 0 or -1. seek(f, whence, offset): the new position, or nil, message, number.
int io_seek(lua_State* L)
{
    static const int modes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    static const char* const names[] = {"set", "cur", "end", nullptr};
    FILE* f = openStream(L, 1);
    if (lua_gettop(L) == 2 && lua_isinteger(L, 2)) {
        const auto position = static_cast<uint32_t>(lua_tointeger(L, 2));
        lua_pushinteger(L, std::fseek(f, static_cast<long>(position), SEEK_SET));
        return 1;
    }
    const int mode = luaL_checkoption(L, 2, "cur", names);
    const lua_Integer offset = luaL_optinteger(L, 3, 0);
    if (std::fseek(f, static_cast<long>(offset), modes[mode]) != 0)
        return luaL_fileresult(L, 0, nullptr);
    lua_pushinteger(L, static_cast<lua_Integer>(std::ftell(f)));
    return 1;
}

// The given mode with "b" appended when it has none must be one of these.
bool validMode(const char* mode)
{
    static const char* const accepted[] = {"rb", "wb", "ab", "r+b", "w+b", "a+b"};
    for (const char* m : accepted)
        if (std::strcmp(mode, m) == 0)
            return true;
    return false;
}

// The open(2) flags of an accepted mode, as fopen takes them.
int openFlags(const char* mode)
{
    const int access = std::strchr(mode, '+') ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w')
        return access | O_CREAT | O_TRUNC;
    return mode[0] == 'a' ? access | O_CREAT | O_APPEND : access;
}

// fopen without its wait for a peer: a FIFO opened for writing with no reader fails at once, and
// reads of one with no writer, or no data yet, give what is there. The firmware thread never blocks.
FILE* openNonBlocking(const char* path, const char* mode)
{
    const int fd = open(path, openFlags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, mode);
    if (!stream) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return stream;
}

int io_open(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    size_t length = 0;
    const char* given = luaL_optlstring(L, 2, "r", &length);
    luaL_argcheck(L, length <= 3, 2, "invalid mode");
    FILE** file = newFile(L);
    char mode[5] = {};
    std::memcpy(mode, given, length);
    if (!std::strchr(mode, 'b'))
        mode[length] = 'b';
    luaL_argcheck(L, validMode(mode), 2, "invalid mode");
    *file = openNonBlocking(path, mode);
    return *file ? 1 : luaL_fileresult(L, 0, path);
}

// Up to count bytes in steps, so a large count allocates only what the file holds; "" at the
// end of the file.
int io_read(lua_State* L)
{
    FILE* f = openStream(L, 1);
    lua_Integer count = lua_isnumber(L, 2) ? lua_tointeger(L, 2) : 0;
    luaL_argcheck(L, count >= 0, 2, "negative count");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (count > 0) {
        const size_t want = count < LUAL_BUFFERSIZE ? static_cast<size_t>(count) : LUAL_BUFFERSIZE;
        char* p = luaL_prepbuffsize(&b, want);
        const size_t got = std::fread(p, 1, want, f);
        luaL_addsize(&b, got);
        count -= static_cast<lua_Integer>(got);
        if (got < want)
            break;
    }
    luaL_pushresult(&b);
    return 1;
}

// The next line without its LF (a CR stays); at the end of the file the text read so far, or
// nothing when there is none.
int io_readline(lua_State* L)
{
    FILE* f = openStream(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (;;) {
        char* p = luaL_prepbuffsize(&b, READLINE_STEP);
        size_t n = 0;
        int c = EOF;
        while (n < READLINE_STEP && (c = std::getc(f)) != EOF && c != '\n')
            p[n++] = static_cast<char>(c);
        luaL_addsize(&b, n);
        if (c == '\n' || (c == EOF && b.n != 0)) {
            luaL_pushresult(&b);
            return 1;
        }
        if (c == EOF)
            return 0;
    }
}

// Only a regular file has a whole length: anything else (a FIFO, a device) is refused before it
// could block. The stream is held in a file object meanwhile, so an error frees it.
int io_readall(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    FILE** file = newFile(L);
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return 0;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(*file = fdopen(fd, "rb"))) {
        close(fd);
        return 0;
    }
    long size = -1;
    if (std::fseek(*file, 0, SEEK_END) == 0)
        size = std::ftell(*file);
    if (size <= 0 || std::fseek(*file, 0, SEEK_SET) != 0) {
        std::fclose(*file);
        *file = nullptr;
        return 0;
    }
    luaL_Buffer b;
    char* p = luaL_buffinitsize(L, &b, static_cast<size_t>(size));
    luaL_addsize(&b, std::fread(p, 1, static_cast<size_t>(size), *file));
    std::fclose(*file);
    *file = nullptr;
    luaL_pushresult(&b);
    return 1;
}

// Numbers as "%d" or "%.7g", strings as their bytes; after a failed write no further string is
// written. The file, or nil, message and number.
int io_write(lua_State* L)
{
    FILE* f = openStream(L, 1);
    const int last = lua_gettop(L);
    bool written = true;
    for (int arg = 2; arg <= last; arg++) {
        if (lua_type(L, arg) == LUA_TNUMBER) {
            const int n = lua_isinteger(L, arg)
                ? std::fprintf(f, LUA_INTEGER_FMT, static_cast<LUAI_UACINT>(lua_tointeger(L, arg)))
                : std::fprintf(f, LUA_NUMBER_FMT, static_cast<LUAI_UACNUMBER>(lua_tonumber(L, arg)));
            written = written && n > 0;
        } else {
            size_t length = 0;
            const char* s = luaL_checklstring(L, arg, &length);
            written = written && std::fwrite(s, 1, length, f) == length;
        }
    }
    if (!written)
        return luaL_fileresult(L, 0, nullptr);
    lua_pushvalue(L, 1);
    return 1;
}

int io_remove(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    return luaL_fileresult(L, std::remove(path) == 0, path);
}

int io_rename(lua_State* L)
{
    const char* from = luaL_checkstring(L, 1);
    const char* to = luaL_checkstring(L, 2);
    return luaL_fileresult(L, std::rename(from, to) == 0, nullptr);
}

int io_mkdir(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    return luaL_fileresult(L, mkdir(path, 0777) == 0, nullptr);
}

const luaL_Reg iolib[] = {
    {"close", io_close},       {"seek", io_seek},       {"open", io_open},   {"read", io_read},
    {"readline", io_readline}, {"readall", io_readall}, {"write", io_write}, {"remove", io_remove},
    {"rename", io_rename},     {"mkdir", io_mkdir},     {nullptr, nullptr},
};

}  // namespace

int luaopen_io(lua_State* L)
{
    luaL_newmetatable(L, LUA_FILEHANDLE);
    lua_pushcfunction(L, io_gc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    luaL_newlib(L, iolib);  // checks the runtime version first
    return 1;
}
