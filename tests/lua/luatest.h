#pragma once
// A Lua state with the program's library set for the tests of the Lua runtime, and the helpers
// that run code in it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <string>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "runtime/hostcontrols.h"
#include "runtime/sdram_allocator.h"

namespace luatest {

// The engine's allocation: every block from the TLSF heap, as an application state gets it.
inline void* heapAllocator(void*, void* block, size_t, size_t size)
{
    if (size == 0) {
        tlsf_free(block, sdram_heap);
        return nullptr;
    }
    return tlsf_realloc(block, size, sdram_heap);
}

// Opened with luaL_openlibs; on the TLSF heap unless `onProcessHeap`.
class LuaState {
public:
    explicit LuaState(bool onProcessHeap = false)
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        L = onProcessHeap ? luaL_newstate() : lua_newstate(heapAllocator, nullptr);
        luaL_openlibs(L);
    }
    ~LuaState() { lua_close(L); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Runs `code` (text or a chunk) under `name`; "" when it ran, else the error message. Its
    // results stay on the stack.
    std::string run(const std::string& code, const char* name = "=test")
    {
        lua_settop(L, 0);
        if (luaL_loadbuffer(L, code.data(), code.size(), name) != LUA_OK
            || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object)";
            lua_settop(L, 0);
            return message;
        }
        return "";
    }

    // The results of `code`, each through tostring and joined by ", "; an error gives
    // "error: " and its message.
    std::string eval(const std::string& code)
    {
        std::string error = run(code);
        if (!error.empty())
            return "error: " + error;
        std::string text;
        for (int i = 1; i <= lua_gettop(L); i++) {
            if (i > 1)
                text += ", ";
            text += luaL_tolstring(L, i, nullptr);
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return text;
    }

    lua_State* L = nullptr;
};

// Open descriptors of this process.
inline int openDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            n++;
        closedir(d);
    }
    return n;
}

// A TCP listener on a free port of 127.0.0.1 for a test's peer, and *port its port (0 when none
// could be made).
inline int listenOnLoopback(int* port)
{
    *port = 0;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(listener, 1) == 0
        && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        *port = ntohs(address.sin_port);
    return listener;
}

// The next connection to `listener`, waited for at most `ms`; -1 when none came.
inline int acceptWithin(int listener, int ms)
{
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, ms) != 1)
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// The desktop's request to end the program (as SIGTERM raises it), withdrawn at the end of the
// test whichever way it ends.
struct QuitRequest {
    void raise() { hostQuitRequest.store(true); }
    ~QuitRequest() { hostQuitRequest.store(false); }
};

}  // namespace luatest
