// The serial library in the engine's own state, against a pseudo-terminal peer: the lock rule of
// two applications, the bytes on the line for each kind of write argument, received bytes handed
// to the owner's callback at the start of a step, and a peer that hangs up.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "lua/luaengine.h"
#include "lua/luaserial.h"
#include "lua/serialportwrapper.h"
#include "luaengine_fixture.h"
#include "platform/hostserialport.h"
#include "ptypeer.h"

#include <unistd.h>

namespace test_luaserial {

namespace {

// An application that runs the text of its global job_<name> once per loop and keeps the
// results as text in out_<name> ("error: ..." when the job raised an error).
std::string jobApp(const std::string& name)
{
    return "return { name = '" + name
        + "', loop = function()\n"
          " local job = job_"
        + name + "; job_" + name
        + " = nil\n"
          " if not job then return end\n"
          " local r = table.pack(pcall(load(job, '=job')))\n"
          " local t = {}\n"
          " for i = 2, r.n do t[#t + 1] = tostring(r[i]) end\n"
          " out_"
        + name
        + " = (r[1] and '' or 'error: ') .. table.concat(t, ', ')\n"
          "end }";
}

// Bytes the program can read only a little after the peer sent them; bounded, not a fixed pause.
bool waitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class LuaSerial : public luaengine_fixture::EngineTest {
protected:
    PtyPeer peer;

    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(peer.ok());
        app("a.lua", jobApp("a"));
        app("b.lua", jobApp("b"));
        ASSERT_EQ(start(), 0);
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        serial.deInit();
        Lua::SerialAppID = 0;
        Lua::SerialRef = Lua::NO_REF;
    }

    // Runs `code` as application `name` in one engine step; its results as text.
    std::string as(const char* name, const std::string& code)
    {
        setGlobal(std::string("job_") + name, code);
        Lua::runStep(Lua::APP_LOOP, 0);
        return global((std::string("out_") + name).c_str());
    }
    static void setGlobal(const std::string& name, const std::string& text)
    {
        lua_pushlstring(Lua::L, text.data(), text.size());
        lua_setglobal(Lua::L, name.c_str());
    }
    std::string openPeer(const char* name = "a")
    {
        return as(name, "return serial.init('" + peer.path() + "', 115200)");
    }
    // Waits until the program can read everything sent, then runs one step.
    void stepOnceReadable(size_t n)
    {
        ASSERT_TRUE(waitUntil([&] { return peer.readableByProgram() >= n; }));
        Lua::runStep(Lua::APP_LOOP, 0);
    }
    LinkBytes peerReads(size_t n)
    {
        LinkBytes got;
        waitUntil([&] {
            const LinkBytes more = peer.drain();
            got.insert(got.end(), more.begin(), more.end());
            return got.size() >= n;
        });
        return got;
    }
};

}  // namespace

TEST_F(LuaSerial, EveryCallBeforeInitIsLockedAndTheOwnersWritesReachThePeerByteForByte)
{
    for (const char* call : {"serial.write(1, 65)", "serial.deinit(1)", "serial.onRead(1, print)",
                             "serial.setBaudrate(1, 9600)"})
        EXPECT_EQ(as("a", std::string("return ") + call), "false, Locked") << call;
    EXPECT_EQ(openPeer(), "1");
    EXPECT_EQ(serial.portName, peer.path());

    struct Case {
        const char* call;
        const char* result;
        LinkBytes line;
    };
    const Case cases[] = {
        {"serial.write(1)", "0", {}},
        {"serial.write(1, 65, 'BC', 10)", "4", {65, 66, 67, 10}},
        {"serial.write(1, 0, 255, 2.5, '\\0\\255')", "5", {0, 255, 0, 0, 255}},  // 2.5 is no integer: 0
        {"serial.write(1, 65, '', 66)", "false, Overflow", {65}},
        {"serial.write(1, 256)", "error: job:1: invalid number", {}},
        {"serial.write(1, -1)", "error: job:1: invalid number", {}},
        {"serial.write(1, {})", "error: job:1: bad argument #2 to 'write' (string expected, got table)", {}},
        {"serial.write(2, 1)", "error: job:1: bad argument #1 to 'write' (Unknown serial)", {}},
        {"serial.deinit(2)", "error: job:1: bad argument #1 to 'deinit' (Unknown serial)", {}},
        {"serial.setBaudrate(1, 9600)", "true", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(as("a", std::string("return ") + c.call), c.result);
        EXPECT_EQ(c.line.empty() ? peer.drain() : peerReads(c.line.size()), c.line);
    }
}

TEST_F(LuaSerial, OneAppHoldsThePortTheOtherIsLockedUntilItIsClosed)
{
    ASSERT_EQ(openPeer("a"), "1");
    EXPECT_EQ(openPeer("a"), "false, Already configured");
    EXPECT_EQ(openPeer("b"), "false, Already configured");
    for (const char* call : {"serial.write(1, 65)", "serial.deinit(1)", "serial.onRead(1, print)",
                             "serial.setBaudrate(1, 9600)"})
        EXPECT_EQ(as("b", std::string("return ") + call), "false, Locked") << call;
    EXPECT_TRUE(peer.drain().empty());
    EXPECT_EQ(as("a", "return serial.deinit(1)"), "true");
    EXPECT_EQ(serial.portName, std::string());
    EXPECT_EQ(as("a", "return serial.write(1, 65)"), "false, Locked");
    EXPECT_EQ(openPeer("b"), "1");
    EXPECT_EQ(Lua::SerialAppID, int32_t(Lua::getIdFromString("b.lua")));
    // Outside an application's call there is no caller to check.
    EXPECT_TRUE(luaL_dostring(Lua::L, "serial.write(1, 65)"));
    EXPECT_NE(std::string(lua_tostring(Lua::L, -1)).find("App not running!"), std::string::npos);
    lua_pop(Lua::L, 1);
}

TEST_F(LuaSerial, EveryByteValueArrivesInOneCallbackAndWithoutACallbackTheStepDropsThem)
{
    ASSERT_EQ(openPeer(), "1");
    LinkBytes all(256);
    for (int i = 0; i < 256; i++)
        all[size_t(i)] = uint8_t(i);
    // No callback: the step takes the bytes and drops them.
    peer.send(all);
    stepOnceReadable(0);
    ASSERT_TRUE(waitUntil([&] {
        Lua::runStep(Lua::APP_LOOP, 0);
        return peer.readableByProgram() == 0;
    }));
    EXPECT_EQ(serial.buf.getFull(), 0u);

    ASSERT_EQ(as("a",
                 "calls = 0; got = ''"
                 " return serial.onRead(1, function(s) calls = calls + 1; got = got .. s end)"),
              "true");
    peer.send(all);
    stepOnceReadable(all.size());
    EXPECT_EQ(global("calls"), "1");
    lua_getglobal(Lua::L, "got");
    size_t n = 0;
    const char* got = lua_tolstring(Lua::L, -1, &n);
    EXPECT_EQ(LinkBytes(got, got + n), all);
    lua_pop(Lua::L, 1);
    EXPECT_EQ(serial.buf.getFull(), 0u);

    // A callback that closes the port and fails: the step after it touches nothing.
    ASSERT_EQ(as("a", "return serial.onRead(1, function(s) serial.deinit(1) error('boom') end)"), "true");
    peer.send({1, 2, 3});
    stepOnceReadable(3);
    EXPECT_EQ(serial.configured, 0);
    EXPECT_EQ(serial.buf.data, nullptr);
    EXPECT_EQ(Lua::SerialRef, Lua::NO_REF);
    Lua::runStep(Lua::APP_LOOP, 0);
}

TEST_F(LuaSerial, AFloodIsCutAtTheBufferAndTheNextStepDeliversOnlyWhatCameAfter)
{
    ASSERT_EQ(openPeer(), "1");
    ASSERT_EQ(as("a", "got = {}; return serial.onRead(1, function(s) got[#got + 1] = s end)"), "true");
    // The flood outruns the engine: the port is polled several times before the next step hands
    // anything on (a pseudo-terminal passes at most 4 KiB a read).
    LinkBytes flood(12000);
    for (size_t i = 0; i < flood.size(); i++)
        flood[i] = uint8_t(i * 7);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        peer.send(flood);
        sent = true;
    });
    const bool drained = waitUntil([&] {
        serial.update();
        return sent && peer.readableByProgram() == 0
            && serial.buf.getFull() == SerialPortWrapper::BUFFER_BYTES - 1;
    });
    sender.join();
    ASSERT_TRUE(drained);
    serial.update();
    EXPECT_EQ(serial.buf.getFull(), SerialPortWrapper::BUFFER_BYTES - 1);
    peer.send({'l', 'o', 's', 't'});  // no room for these either
    stepOnceReadable(4);
    peer.send({'e', 'n', 'd'});
    stepOnceReadable(3);
    ASSERT_EQ(luaL_dostring(Lua::L, "return #got, got[1], got[2]"), LUA_OK);
    EXPECT_EQ(lua_tointeger(Lua::L, 1), 2);
    size_t n = 0;
    const char* first = lua_tolstring(Lua::L, 2, &n);
    EXPECT_EQ(LinkBytes(first, first + n), LinkBytes(flood.begin(), flood.begin() + 9999));
    EXPECT_STREQ(lua_tostring(Lua::L, 3), "end");
    lua_settop(Lua::L, 0);
}

TEST_F(LuaSerial, APeerThatHangsUpFailsTheWriteWithoutBlockingAndDeinitStillCloses)
{
    ASSERT_EQ(openPeer(), "1");
    ASSERT_EQ(as("a", "return serial.onRead(1, print)"), "true");
    peer.hangUp();
    for (int i = 0; i < 3; i++)
        Lua::runStep(Lua::APP_LOOP, 0);
    EXPECT_EQ(as("a", "return serial.write(1, 'after')"), "false, Overflow");
    EXPECT_EQ(as("a", "return serial.deinit(1)"), "true");
    EXPECT_EQ(serial.port, nullptr);
}

TEST_F(LuaSerial, PortNamesUpTo63CharactersOpenLongerOnesAndMissingOrBusyPortsAreRefused)
{
    const std::string link = "/tmp/" + std::string(58, 'p');  // 63 characters
    ASSERT_EQ(::symlink(peer.path().c_str(), link.c_str()), 0);
    EXPECT_EQ(as("a", "return serial.init('" + link + "', 9600)"), "1");
    EXPECT_EQ(as("a", "return serial.deinit(1)"), "true");
    ::unlink(link.c_str());

    const std::string longer = "/dev/" + std::string(59, 'p');  // 64 characters
    EXPECT_EQ(as("a", "return serial.init('" + longer + "', 9600)"), "false, Error opening: serial port");
    EXPECT_EQ(as("a", "return serial.init('/dev/ttyNoSuchPort7', 9600)"),
              "false, Error opening: serial port");
    EXPECT_EQ(serial.configured, 0);

    // The radio link holds the port: refused, and the link's port stays open.
    HostSerialPort link2;
    link2.setPortName(peer.path().c_str());
    ASSERT_TRUE(link2.open());
    EXPECT_EQ(openPeer(), "false, Error opening: serial port");
    EXPECT_TRUE(link2.isOpen());
    const uint8_t byte = 'k';
    EXPECT_TRUE(link2.write(&byte, 1) && (link2.waitForBytesWritten(0), true));
    EXPECT_EQ(peerReads(1), LinkBytes{'k'});
}

TEST_F(LuaSerial, ANewStateClosesThePortTheOldOneLeftOpen)
{
    ASSERT_EQ(openPeer(), "1");
    ASSERT_EQ(as("a", "return serial.onRead(1, print)"), "true");
    ASSERT_EQ(start(), 0);  // the model's applications again: a new state
    EXPECT_EQ(serial.configured, 0);
    EXPECT_EQ(serial.port, nullptr);
    EXPECT_EQ(Lua::SerialRef, Lua::NO_REF);
    EXPECT_EQ(openPeer(), "1");
    EXPECT_EQ(as("a", "local t = serial.getPorts() return type(t), #t >= 0"), "table, true");
}

}  // namespace test_luaserial
