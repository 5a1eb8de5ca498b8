// The preloaded remote-debugger module: an application started under it, driven by a scripted
// debugger on a local socket.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "cwdfiles.h"
#include "luaengine_fixture.h"
#include "luatest.h"
#include "tempuserdir.h"

namespace test_mobdebug {

using luatest::LuaState;

constexpr int WAIT_MS = 10000;  // a generous bound: a failing run ends instead of hanging

// The number after the last space of a status line; 0 when there is none.
size_t trailingNumber(const std::string& status)
{
    return std::strtoul(status.c_str() + status.find_last_of(' ') + 1, nullptr, 10);
}

// The debugger's end: listens on a free port of 127.0.0.1, takes one connection and talks lines.
class ScriptedDebugger {
public:
    ScriptedDebugger() { listener = luatest::listenOnLoopback(&port); }
    ~ScriptedDebugger()
    {
        if (connection >= 0)
            close(connection);
        close(listener);
    }

    bool accept()
    {
        const int next = luatest::acceptWithin(listener, WAIT_MS);
        if (next < 0)
            return false;
        connection = next;
        closed = false;
        return true;
    }
    void send(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::send(connection, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // The next line without its end; "(closed)" when the application closed the connection,
    // "(timeout)" when nothing came.
    std::string line()
    {
        std::string text;
        char c = 0;
        while (read(&c) == 1 && c != '\n')
            text += c;
        return c == '\n' ? text : text + (closed ? "(closed)" : "(timeout)");
    }
    // Closes the connection: a wait of the application on it ends.
    void hangUp()
    {
        if (connection >= 0)
            close(connection);
        connection = -1;
    }
    std::string bytes(size_t n)
    {
        std::string text;
        char c = 0;
        while (text.size() < n && read(&c) == 1)
            text += c;
        return text;
    }
    // The reply to `command`: its status line, and its payload after a newline when it has one.
    std::string ask(const std::string& command)
    {
        send(command);
        std::string status = line();
        const size_t space = status.find_last_of(' ');
        if (status.compare(0, 6, "200 OK") == 0 && space > 5 && space + 1 < status.size()) {
            const size_t n = trailingNumber(status);
            return n ? status + "\n" + bytes(n) : status;
        }
        if (status.compare(0, 3, "401") == 0)
            return status.substr(0, space) + "\n" + bytes(trailingNumber(status));
        return status;
    }

    int port = 0;

private:
    ssize_t read(char* c)
    {
        pollfd p{connection, POLLIN, 0};
        if (poll(&p, 1, WAIT_MS) != 1)
            return 0;
        const ssize_t n = recv(connection, c, 1, 0);
        closed = closed || n == 0;
        return n;
    }

    int listener = -1;
    int connection = -1;
    bool closed = false;
};

const char* APP = R"(local md = require('mobdebug')
assert(md.start('127.0.0.1', PORT))
local a = 1
local b = a + 1
local function twice(x)
  return x * 2
end
local c = twice(b)
result = c + a
)";

// APP as ./app.lua, connecting to the debugger on `port`.
bool writeApp(int port)
{
    std::string app = APP;
    app.replace(app.find("PORT"), 4, std::to_string(port));
    return cwdfiles::writeFile("app.lua", app);
}

TEST(MobDebug, ScriptedDebuggerSetsABreakpointStepsExecutesAndEnds)
{
    TempUserDir dir;
    ScriptedDebugger debugger;
    ASSERT_NE(debugger.port, 0);
    ASSERT_TRUE(writeApp(debugger.port));

    LuaState lua;
    std::string error;
    std::thread application([&] {
        if (luaL_loadfilex(lua.L, "app.lua", "c") != LUA_OK || lua_pcall(lua.L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(lua.L, -1);
    });
    const bool connected = debugger.accept();
    if (connected) {
        // Stopped before line 3; the debugger sets a breakpoint and runs to it.
        EXPECT_EQ(debugger.ask("SETB app.lua 8"), "200 OK");
        EXPECT_EQ(debugger.ask("RUN"), "200 OK");
        EXPECT_EQ(debugger.line(), "202 Paused app.lua 8");
        EXPECT_EQ(debugger.ask("EXEC b"), "200 OK 1\n2");
        EXPECT_EQ(debugger.ask("EXEC b * 10, 'text'"), "200 OK 10\n20, \"text\"");
        // Into the function, a local changed there, and over its return.
        EXPECT_EQ(debugger.ask("STEP"), "200 OK");
        EXPECT_EQ(debugger.line(), "202 Paused app.lua 6");
        EXPECT_EQ(debugger.ask("EXEC x"), "200 OK 1\n2");
        EXPECT_EQ(debugger.ask("EXEC x = 5"), "200 OK 0");
        const std::string bad = debugger.ask("EXEC nosuch(");
        EXPECT_EQ(bad.substr(0, bad.find('\n')), "401 Error in Expression");
        EXPECT_NE(bad.find("(exec)"), std::string::npos) << bad;
        EXPECT_EQ(debugger.ask("NOSUCH"), "400 Bad Request");
        EXPECT_EQ(debugger.ask("OVER"), "200 OK");
        EXPECT_EQ(debugger.line(), "202 Paused app.lua 9");
        EXPECT_EQ(debugger.ask("EXEC c, a"), "200 OK 5\n10, 1");
        // Done: the application runs on undebugged and closes the connection.
        EXPECT_EQ(debugger.ask("DONE"), "200 OK");
        EXPECT_EQ(debugger.line(), "(closed)");
    }
    application.join();
    ASSERT_TRUE(connected);
    EXPECT_EQ(error, "");
    EXPECT_EQ(lua.eval("return result, (debug.gethook())"), "11, nil") << "x was 5 when twice returned";
}

// The program is closed while the application stands at a stop whose debugger never answers:
// the stop ends, and the application runs on undebugged.
TEST(MobDebug, SwitchOffEndsAStopTheDebuggerNeverAnswers)
{
    TempUserDir dir;
    ScriptedDebugger debugger;
    ASSERT_NE(debugger.port, 0);
    ASSERT_TRUE(writeApp(debugger.port));

    luatest::QuitRequest quit;
    LuaState lua;
    auto application = std::async(std::launch::async, [&] {
        return luaL_loadfilex(lua.L, "app.lua", "c") != LUA_OK || lua_pcall(lua.L, 0, 0, 0) != LUA_OK
            ? std::string(lua_tostring(lua.L, -1))
            : std::string();
    });
    ASSERT_TRUE(debugger.accept());
    EXPECT_EQ(debugger.ask("SETB app.lua 9"), "200 OK");  // stopped, and waiting for the next command
    quit.raise();
    const bool ended = application.wait_for(std::chrono::milliseconds(WAIT_MS)) == std::future_status::ready;
    EXPECT_EQ(debugger.line(), "(closed)");
    debugger.hangUp();  // a stop that the switch-off left waiting ends now
    EXPECT_TRUE(ended);
    EXPECT_EQ(application.get(), "");
    EXPECT_EQ(lua.eval("return result, (debug.gethook())"), "5, nil");
}

// loop(): the debugger sends the program, runs it to a breakpoint and gets its error back.
TEST(MobDebug, LoopRunsTheProgramTheDebuggerSends)
{
    ScriptedDebugger debugger;
    ASSERT_NE(debugger.port, 0);
    LuaState lua;
    std::string result;
    std::thread application([&] {
        result
            = lua.eval("return require('mobdebug').loop('127.0.0.1', " + std::to_string(debugger.port) + ")");
    });
    const bool connected = debugger.accept();
    if (connected) {
        const std::string program = "local n = 1\nn = n + 1\nlocal m = n * 3\nerror('boom ' .. m)\n";
        EXPECT_EQ(debugger.ask("SETB prog.lua 3"), "200 OK");
        EXPECT_EQ(debugger.ask("RUN"), "400 Bad Request") << "nothing loaded yet";
        // The program's last byte, its line end, is the one ask() ends the command with.
        EXPECT_EQ(debugger.ask("LOAD " + std::to_string(program.size()) + " prog.lua\n"
                               + program.substr(0, program.size() - 1)),
                  "200 OK 0");
        EXPECT_EQ(debugger.ask("RUN"), "200 OK");
        EXPECT_EQ(debugger.line(), "202 Paused prog.lua 3");
        EXPECT_EQ(debugger.ask("EXEC n"), "200 OK 1\n2");
        const std::string failure = debugger.ask("RUN");
        EXPECT_EQ(failure, "200 OK");
        const std::string error = debugger.line();
        EXPECT_EQ(error.substr(0, error.find_last_of(' ')), "401 Error in Execution");
        const std::string trace = debugger.bytes(trailingNumber(error));
        EXPECT_EQ(trace.substr(0, trace.find('\n')), "prog.lua:4: boom 6");
        EXPECT_EQ(debugger.ask("DONE"), "200 OK");
        EXPECT_EQ(debugger.line(), "(closed)");
    }
    application.join();
    ASSERT_TRUE(connected);
    EXPECT_EQ(result, "true");
}

// Without a debugger listening, start() answers at once.
TEST(MobDebug, StartWithoutADebuggerAnswersNilAndAMessage)
{
    int port = 0;
    {
        ScriptedDebugger closedAgain;  // a port that was free a moment ago and is closed now
        port = closedAgain.port;
    }
    LuaState lua;
    const std::string code = "return require('mobdebug').start('127.0.0.1', " + std::to_string(port) + ")";
    EXPECT_EQ(lua.eval(code),
              "nil, Could not connect to 127.0.0.1:" + std::to_string(port) + ": connection refused");
    EXPECT_EQ(lua.eval("return (debug.gethook())"), "nil");
}

// An application of the engine that starts the debugger in its init: with the debug switch on
// the debugger stops it in its loop; with it off the engine keeps its hook, so start() says it
// cannot debug and hangs up rather than leave the debugger waiting for stops that never come.
class MobDebugEngine : public luaengine_fixture::EngineTest {};

TEST_F(MobDebugEngine, StartDebugsWithTheDebugSwitchOnAndSaysNoWithItOff)
{
    for (const uint8_t debugSwitch : {1, 0}) {
        SCOPED_TRACE(debugSwitch);
        config.debugMode = debugSwitch;
        ScriptedDebugger debugger;
        ASSERT_NE(debugger.port, 0);
        const std::string address = "'127.0.0.1', " + std::to_string(debugger.port);
        app("dbg.lua",
            "local md = require('mobdebug')\n"
            "local function text(...) local t = table.pack(...) for i = 1, t.n do t[i] = tostring(t[i]) end"
            " return table.concat(t, ' ') end\n"
            "return { init = function()\n"
            "    started = text(md.start("
                + address
                + "))\n"
                  "    if started ~= 'true' then served = text(md.loop("
                + address
                + ")) end\n"
                  "  end,\n"
                  "  loop = function()\n"
                  "    looped = 'yes'\n"
                  "  end }\n");
        auto engine = std::async(std::launch::async, [this] {
            start();
            Lua::runStep(Lua::APP_LOOP, 0);
        });
        ASSERT_TRUE(debugger.accept());
        if (debugSwitch) {
            EXPECT_EQ(debugger.ask("SETB Apps/dbg.lua 8"), "200 OK");
            EXPECT_EQ(debugger.ask("RUN"), "200 OK");
            EXPECT_EQ(debugger.line(), "202 Paused Apps/dbg.lua 8");
            EXPECT_EQ(debugger.ask("DONE"), "200 OK");
            EXPECT_EQ(debugger.line(), "(closed)");
        } else {
            // start(), then loop(): each hangs up at once.
            EXPECT_EQ(debugger.line(), "(closed)");
            debugger.hangUp();
            EXPECT_TRUE(debugger.accept());
            EXPECT_EQ(debugger.line(), "(closed)");
        }
        debugger.hangUp();
        engine.get();
        const std::string refused = "nil Cannot debug: \"Dbg\" is off in Config.jsn";
        EXPECT_EQ(global("started"), debugSwitch ? "true" : refused);
        EXPECT_EQ(global("served"), debugSwitch ? "nil" : refused);
        EXPECT_EQ(global("looped"), "yes");
        Lua::close();
    }
}

}  // namespace test_mobdebug
