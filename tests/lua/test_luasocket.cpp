// LuaSocket's waits as applications meet them, against a local peer: a wait that nothing else
// would end ends when the transmitter switches off, and timeouts keep their meaning.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "luatest.h"

namespace test_luasocket {

using luatest::LuaState;
using luatest::QuitRequest;

constexpr int WAIT_MS = 10000;  // a generous bound: a failing run ends instead of hanging

// A peer on a free port of 127.0.0.1 that takes one connection and sends only what it is told.
class Peer {
public:
    Peer() : listener(luatest::listenOnLoopback(&port)) {}
    ~Peer()
    {
        hangUp();
        close(listener);
    }
    bool accept()
    {
        connection = luatest::acceptWithin(listener, WAIT_MS);
        return connection >= 0;
    }
    bool send(const std::string& text)
    {
        return ::send(connection, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    void hangUp()
    {
        if (connection >= 0)
            close(connection);
        connection = -1;
    }

    int port = 0;

private:
    int listener;
    int connection = -1;
};

TEST(LuaSocket, SwitchOffEndsWaitsThatNothingElseWouldEnd)
{
    struct Case {
        const char* wait;  // run after `s` connected to the peer, which sent "abc"
        bool quit;
        const char* result;
    };
    const Case cases[] = {
        // The partial line comes back with the message.
        {"return s:receive('*l')", true, "nil, interrupted, abc"},
        // An application that retries is not held a slice each time.
        {"s:receive(3) for i = 1, 500 do s:receive(1) end return s:receive(1)", true, "nil, interrupted, "},
        {"s:receive(3) return socket.select({s}, nil)", true, "select failed"},
        {"socket.sleep(60) return 'slept'", true, "slept"},
        // Without the switch-off a timeout longer than a slice still ends as a timeout.
        {"s:settimeout(0.35) return s:receive('*l')", false, "nil, timeout, abc"},
        {"s:receive(3) return select(3, socket.select({s}, nil, 0.35))", false, "timeout"},
        // A look without waiting still looks.
        {"s:receive(3) return select(3, socket.select({s}, nil, 0))", true, "timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        Peer peer;
        ASSERT_NE(peer.port, 0);
        QuitRequest quit;
        LuaState lua;
        const std::string code = "socket = require('socket') s = assert(socket.connect('127.0.0.1', "
            + std::to_string(peer.port) + ")) " + c.wait;
        auto app = std::async(std::launch::async, [&] { return lua.eval(code); });
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(peer.send("abc"));
        if (c.quit)
            quit.raise();
        const bool ended = app.wait_for(std::chrono::milliseconds(WAIT_MS)) == std::future_status::ready;
        peer.hangUp();  // a wait that the switch-off left running ends now
        EXPECT_TRUE(ended);
        const std::string result = app.get();
        EXPECT_NE(result.find(c.result), std::string::npos) << result;
    }
}

}  // namespace test_luasocket
