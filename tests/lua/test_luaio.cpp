// The applications' function-style io library on real files in a temporary user-data folder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "cwdfiles.h"
#include "luatest.h"
#include "tempuserdir.h"

namespace test_luaio {

using luatest::LuaState;
using luatest::openDescriptors;

struct Case {
    const char* code;
    const char* result;  // the results through tostring, or "error: " and the message
};

class LuaIo : public ::testing::Test {
protected:
    void expectAll(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(lua.eval(c.code), c.result) << c.code;
    }

    TempUserDir dir;
    LuaState lua;
};

TEST_F(LuaIo, OpenModes)
{
    ASSERT_TRUE(cwdfiles::writeFile("a.txt", "abc"));
    expectAll({
        {"local f = io.open('a.txt', 'r') local s = io.read(f, 10) io.close(f) return s", "abc"},
        {"local f = io.open('a.txt', 'rb') local s = io.read(f, 10) io.close(f) return s", "abc"},
        {"local f = io.open('a.txt') local s = io.read(f, 10) io.close(f) return s", "abc"},
        {"return io.open('a.txt', 'rb+')", "error: test:1: bad argument #2 to 'open' (invalid mode)"},
        {"return io.open('a.txt', 'rw')", "error: test:1: bad argument #2 to 'open' (invalid mode)"},
        {"return io.open('a.txt', 'r+bb')", "error: test:1: bad argument #2 to 'open' (invalid mode)"},
        {"return io.open('a.txt', 'x')", "error: test:1: bad argument #2 to 'open' (invalid mode)"},
        {"return io.open('missing/b.txt', 'r')", "nil, missing/b.txt: No such file or directory, 2"},
        {"local f = io.open('b.txt', 'w') io.write(f, 'xy') io.close(f) "
         "f = io.open('b.txt', 'a+') io.write(f, 'z') io.seek(f, 'set') local s = io.read(f, 9) io.close(f) "
         "return s",
         "xyz"},
        {"local f = io.open('b.txt', 'r+') io.write(f, 'Q') io.close(f) return io.readall('b.txt')", "Qyz"},
    });
}

TEST_F(LuaIo, ReadReadlineAndReadall)
{
    ASSERT_TRUE(cwdfiles::writeFile("crlf.txt", "a\r\nb"));
    ASSERT_TRUE(cwdfiles::writeFile("long.txt", std::string(1300, 'L') + "\nend\n"));
    ASSERT_TRUE(cwdfiles::writeFile("empty.txt", ""));
    ASSERT_TRUE(cwdfiles::writeFile("ten.txt", "0123456789"));
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    expectAll({
        {"local f = io.open('crlf.txt') return io.readline(f) == 'a\\r', io.readline(f), select('#', "
         "io.readline(f))",
         "true, b, 0"},
        {"local f = io.open('long.txt') return #io.readline(f), io.readline(f), select('#', io.readline(f))",
         "1300, end, 0"},
        {"local f = io.open('ten.txt') return io.read(f, 0), io.read(f, 4), io.read(f, 100), io.read(f, 10)",
         ", 0123, 456789, "},
        {"local f = io.open('ten.txt') return io.read(f, 'x'), io.read(f, 2.5), io.read(f, 2147483647)",
         ", , 0123456789"},
        {"local f = io.open('ten.txt') return io.read(f, -1)",
         "error: test:1: bad argument #2 to 'read' (negative count)"},
        {"return io.readall('ten.txt')", "0123456789"},
        {"return select('#', io.readall('empty.txt')), select('#', io.readall('missing.txt'))", "0, 0"},
        // Only a regular file has a whole length: a folder or a FIFO gives nothing, at once.
        {"return select('#', io.readall('folder')), select('#', io.readall('fifo'))", "0, 0"},
    });
}

TEST_F(LuaIo, SeekAndWrite)
{
    ASSERT_TRUE(cwdfiles::writeFile("ten.txt", "0123456789"));
    expectAll({
        {"local f = io.open('ten.txt') return io.seek(f, 10), io.seek(f, 'set', 10), io.seek(f, 'end'), "
         "io.seek(f, 'set'), io.seek(f, 'cur', 3), io.read(f, 2)",
         "0, 10, 10, 0, 3, 34"},
        {"local f = io.open('ten.txt') return io.seek(f, 'set', -5)", "nil, Invalid argument, 22"},
        {"local f = io.open('ten.txt') return io.seek(f, 'top')",
         "error: test:1: bad argument #2 to 'seek' (invalid option 'top')"},
        {"local f = io.open('w.txt', 'w') local r = io.write(f, 1, 2.5, 'x') io.close(f) "
         "return r == f, io.readall('w.txt')",
         "true, 12.5x"},
        {"local f = io.open('w.txt', 'w') local r = io.write(f) io.close(f) return r == f", "true"},
        {"local f = io.open('w.txt', 'w') io.write(f, 1 / 3, -0, math.mininteger) io.close(f) "
         "return io.readall('w.txt')",
         "0.33333330-2147483648"},
        {"local f = io.open('w.txt', 'w') return io.write(f, 'a', {})",
         "error: test:1: bad argument #3 to 'write' (string expected, got table)"},
        // A write to a stream opened for reading fails; the failure is reported.
        {"local f = io.open('ten.txt', 'r') return io.write(f, 'abc')", "nil, Bad file descriptor, 9"},
    });
}

TEST_F(LuaIo, RemoveRenameAndMkdir)
{
    ASSERT_TRUE(cwdfiles::writeFile("a.txt", "abc"));
    expectAll({
        {"return io.rename('a.txt', 'b.txt'), io.readall('b.txt')", "true, abc"},
        {"return io.rename('a.txt', 'c.txt')", "nil, No such file or directory, 2"},
        {"return io.remove('b.txt'), io.remove('b.txt')", "true, nil, b.txt: No such file or directory, 2"},
        {"return io.mkdir('sub'), io.mkdir('sub')", "true, nil, File exists, 17"},
        {"return io.mkdir('x/y')", "nil, No such file or directory, 2"},
    });
    struct stat st;
    EXPECT_EQ(stat("sub", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A closed file raises on any use; an unclosed one is closed when collected.
TEST_F(LuaIo, ClosedFilesRaiseAndCollectedFilesClose)
{
    ASSERT_TRUE(cwdfiles::writeFile("a.txt", "abc"));
    expectAll({
        {"local f = io.open('a.txt') return io.close(f)", "true"},
        {"local f = io.open('a.txt') io.close(f) return io.read(f, 1)",
         "error: test:1: attempt to use a closed file"},
        {"local f = io.open('a.txt') io.close(f) return io.readline(f)",
         "error: test:1: attempt to use a closed file"},
        {"local f = io.open('a.txt') io.close(f) return io.seek(f, 1)",
         "error: test:1: attempt to use a closed file"},
        {"local f = io.open('a.txt') io.close(f) return io.write(f, 'x')",
         "error: test:1: attempt to use a closed file"},
        {"local f = io.open('a.txt') io.close(f) return io.close(f)",
         "error: test:1: attempt to use a closed file"},
        {"return io.close()", "error: test:1: bad argument #1 to 'close' (FILE* expected, got nil)"},
        {"return io.read('a.txt', 1)",
         "error: test:1: bad argument #1 to 'read' (FILE* expected, got string)"},
        {"return getmetatable(io.open('a.txt')).__index", "nil"},
    });
    const int before = openDescriptors();
    EXPECT_EQ(lua.eval("for i = 1, 1000 do local f = io.open('a.txt') collectgarbage() end return 'done'"),
              "done");
    EXPECT_EQ(openDescriptors(), before);
}

// Should a test still run after a while, calls `rescue` again and again until it ends, so that a
// call that blocks fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> rescue) : rescue(std::move(rescue)), watcher([this] { watch(); })
    {
    }
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Ends the watch; true when the watchdog had to step in.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
        }
        done.notify_all();
        if (watcher.joinable())
            watcher.join();
        return steppedIn;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> hold(lock);
        if (done.wait_for(hold, std::chrono::seconds(10), [&] { return finished; }))
            return;
        steppedIn = true;
        while (!done.wait_for(hold, std::chrono::milliseconds(50), [&] { return finished; }))
            rescue();
    }

    std::function<void()> rescue;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool steppedIn = false;
    std::thread watcher;  // last: it starts once the members above exist
};

// Opens and closes both ends of a FIFO: an open waiting for the other end returns and a read
// waiting for data sees the end of the file.
void unblockFifo(const char* path)
{
    close(open(path, O_RDWR | O_NONBLOCK));
}

// Opening a FIFO never waits for its other end: a writer without a reader fails at once, a reader
// without a writer reads nothing.
TEST_F(LuaIo, AFifoWithoutItsOtherEndNeverBlocks)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    Watchdog watchdog([] { unblockFifo("fifo"); });
    expectAll({
        {"return io.open('fifo', 'w')", "nil, fifo: No such device or address, 6"},
        {"return io.open('fifo', 'a')", "nil, fifo: No such device or address, 6"},
        {"local f = io.open('fifo', 'r') return io.read(f, 10), select('#', io.readline(f)), io.close(f)",
         ", 0, true"},
    });
    EXPECT_FALSE(watchdog.stop());
}

// The file loader neither: a FIFO without a writer loads as an empty chunk.
TEST_F(LuaIo, LoadingAFifoNeverBlocks)
{
    ASSERT_EQ(mkfifo("mod.lua", 0644), 0);
    Watchdog watchdog([] { unblockFifo("mod.lua"); });
    expectAll({
        {"return type(loadfile('mod.lua'))", "function"},
        {"return select('#', dofile('mod.lua'))", "0"},
        {"return require('mod')", "true"},
    });
    EXPECT_FALSE(watchdog.stop());
}

// Standard input taken over by a pipe that nobody writes, as a terminal the emulator was started
// from that gives no line; should a call still read it after a while, the pipe is ended so that
// the test fails instead of hanging.
class SilentStdin {
public:
    SilentStdin()
    {
        if (pipe(ends) != 0)
            return;
        saved = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        clearerr(stdin);
        watchdog = std::make_unique<Watchdog>([this] {
            if (ends[1] >= 0)
                close(ends[1]);
            ends[1] = -1;
        });
    }
    ~SilentStdin() { stop(); }
    SilentStdin(const SilentStdin&) = delete;
    SilentStdin& operator=(const SilentStdin&) = delete;

    bool ready() const { return saved >= 0; }
    // Gives the process its input back; true when a call blocked on the pipe until it was ended.
    bool stop()
    {
        const bool blocked = watchdog && watchdog->stop();
        if (saved >= 0) {
            dup2(saved, STDIN_FILENO);
            close(saved);
            saved = -1;
            clearerr(stdin);
        }
        for (int& fd : ends) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        return blocked;
    }

private:
    int ends[2] = {-1, -1};
    int saved = -1;
    std::unique_ptr<Watchdog> watchdog;
};

// The transmitter has no console: loading without a file name fails at once and debug.debug
// returns, whatever the process's standard input is.
TEST_F(LuaIo, NothingWaitsForAConsole)
{
    SilentStdin input;
    ASSERT_TRUE(input.ready());
    expectAll({
        {"return loadfile()", "nil, cannot read stdin: there is no console"},
        {"return pcall(dofile)", "false, cannot read stdin: there is no console"},
        {"return select('#', debug.debug())", "0"},
    });
    EXPECT_FALSE(input.stop());
}

// Paths go to the C library unchanged: ".." leaves the current folder as for any program.
TEST_F(LuaIo, ParentPathsBehaveAsInTheCLibrary)
{
    ASSERT_EQ(mkdir("apps", 0755), 0);
    ASSERT_EQ(chdir("apps"), 0);
    EXPECT_EQ(lua.eval("local f = io.open('../up.txt', 'w') io.write(f, 'up') return io.close(f)"), "true");
    EXPECT_EQ(lua.eval("return io.readall('../up.txt')"), "up");
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(cwdfiles::readFile("up.txt"), "up");
}

}  // namespace test_luaio
