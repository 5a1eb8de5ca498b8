/*
 * Runs the file, line and folder functions on real temporary folders and compares their result
 * numbers, the files left on disk and the logged lines with what is expected. Relative paths
 * resolve in the current TempUserDir, so a test makes one before it touches files. Most calls give
 * 0 for success and 1, 2, 5 or 6 for a kind of failure, while fileInfo gives 1 when it finds
 * something. The log sink, entry remover, time zone and current folder belong to the whole
 * process, so a test that changes one puts it back.
 */
#include "runtime/ioc.h"

#include "filesizelimit.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace test_files {

namespace {

// The sink is a plain function that gets just the line, so it has no object to store into and the
// lines collect here.
std::vector<std::string> logged;
void captureLog(const char* line)
{
    logged.push_back(line);
}

// Captures the file API's diagnostic lines for one test.
struct LogCapture {
    LogCapture()
    {
        // Cleared before the sink goes in, so a list compared in full holds the lines of this test
        // alone.
        logged.clear();
        setFileLogSink(captureLog);
    }
    // Sets the sink back to null, so later tests do not go on adding to the shared list.
    ~LogCapture() { setFileLogSink(nullptr); }
};

bool exists(const std::string& path)
{
    // lstat looks at the link itself, so a link whose target is missing still exists here. The
    // tests on deleting links depend on that.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path)
{
    // stat follows links, so a link that leads to a folder also counts as a folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 2020-02-29 23:30 UTC: already 1 March in time zones east of UTC.
constexpr time_t LEAP_DAY_LATE = 1583019000;
// A FAT date packs the years since 1980 from bit 9 up, the month from bit 5 and the day in the low
// five bits: 40 * 512 + 2 * 32 + 29 = 20573.
constexpr uint16_t LEAP_DAY_FAT = 20573;  // (40 << 9) | (2 << 5) | 29

// Sets access and modification time alike. The assertion ends this helper but not the calling
// test, which goes on with the failure recorded.
void setModified(const std::string& path, time_t t)
{
    struct utimbuf times = {t, t};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Runs the body with the local time zone 14 hours east of UTC, so a date
// taken from local time instead of UTC shows.
class FarEastTimeZone {
public:
    FarEastTimeZone()
    {
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (tz)
            saved = tz;
        // The sign in a POSIX TZ value is reversed: "UTC-14" is 14 hours ahead of UTC. 23:30 on 29
        // February becomes 13:30 on 1 March. The old value was copied first because setenv may
        // invalidate the pointer that getenv gave.
        setenv("TZ", "UTC-14", 1);
        tzset();
    }
    ~FarEastTimeZone()
    {
        // An unset TZ and an empty one mean different zones to the C library, so hadTz remembers
        // which it was instead of testing the saved text for emptiness.
        if (hadTz)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadTz;
    std::string saved;
};

// --- files ---------------------------------------------------------------------

TEST(FileApi, WritesReadsAndSeeksAFile)
{
    TempUserDir dir;
    LogCapture log;
    FILE* f = nullptr;
    ASSERT_EQ(openFileWrite("a.bin", &f), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(writeFile("hello, ", 7, &f), 0);
    EXPECT_EQ(writeFile("world", 5, &f), 0);
    EXPECT_EQ(closeFile(&f), 0);
    // Closing sets the caller's pointer to null, which is why the handle is passed by address and
    // why the second close below finds nothing to do.
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(closeFile(&f), 0);  // a second close does nothing
    EXPECT_EQ(dir.readFile("a.bin"), "hello, world");

    ASSERT_EQ(openFileRead("a.bin", &f), 0);
    EXPECT_EQ(fSize(&f), 12u);
    char buf[32] = {};
    int count = -1;
    EXPECT_EQ(readFile(buf, 5, &f, &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(fTell(&f), 5u);
    EXPECT_EQ(fSize(&f), 12u);
    EXPECT_EQ(fTell(&f), 5u);  // fSize keeps the position
    EXPECT_EQ(isEOF(&f), 0);

    EXPECT_EQ(fSeek(7, &f), 0);
    // From position 7 of 12 only 5 bytes are left, so a request for 32 succeeds with a count of 5.
    // The count, not the result, tells how much of the buffer is valid.
    EXPECT_EQ(readFile(buf, 32, &f, &count), 0);  // the end of the file ends a read
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(isEOF(&f), 1);
    EXPECT_EQ(closeFile(&f), 0);

    // Three closes ran but two are logged: the one on the null handle writes no line. Reads,
    // writes and seeks leave no line either.
    const std::vector<std::string> expected
        = {"Opened file (write): a.bin", "File closed", "Opened file (read): a.bin", "File closed"};
    EXPECT_EQ(logged, expected);
}

TEST(FileApi, OpenWriteTruncates)
{
    TempUserDir dir;
    dir.writeFile("t.txt", "a long old text");
    FILE* f = nullptr;
    ASSERT_EQ(openFileWrite("t.txt", &f), 0);
    EXPECT_EQ(writeFile("new", 3, &f), 0);
    EXPECT_EQ(closeFile(&f), 0);
    EXPECT_EQ(dir.readFile("t.txt"), "new");
}

TEST(FileApi, ResultCodes)
{
    TempUserDir dir;
    dir.writeFile("file.txt", "x");
    ASSERT_EQ(mkdir("folder", 0777), 0);
    FILE* f = nullptr;
    struct Case {
        const char* what;
        int result;
        int expected;
    };
    // The calls run while this table is being built, from top to bottom, and share one handle. The
    // opens must fail and leave f null, because the write and seek rows further down rely on a
    // null handle.
    const Case cases[] = {
        {"read a missing file", openFileRead("missing.txt", &f), 5},
        {"read a folder", openFileRead("folder", &f), 5},
        {"write into a missing folder", openFileWrite("nowhere/x.txt", &f), 5},
        {"open without a handle", openFileRead("file.txt", nullptr), 1},
        {"open without a path", openFileWrite(nullptr, &f), 1},
        {"move a missing file", moveFile("missing.txt", "other.txt"), 2},
        {"move into a missing folder", moveFile("file.txt", "nowhere/file.txt"), 2},
        {"delete a missing file", unlinkFile("missing.txt"), 2},
        {"delete a folder as a file", unlinkFile("folder"), 2},
        {"write to a null handle", writeFile("x", 1, &f), 1},
        {"seek a null handle", fSeek(0, &f), 1},
        {"chmod", fileChmod("file.txt", 7), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(isFolder("folder"));
    EXPECT_EQ(dir.readFile("file.txt"), "x");
}

// Runs `call` in a child process that an alarm ends after 10 s: the result it
// gave, or -1 when it hung.
int resultUnlessItHangs(const std::function<int()>& call)
{
    // The call runs in a copy of the process, so a handle it opens or a variable it sets never
    // reaches the parent. Only the exit status comes back.
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        // _exit leaves without running exit handlers or flushing output buffers copied from the
        // parent. The status carries eight bits, so the call's result must lie between 0 and 255.
        _exit(call());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -2;
    // The alarm's signal kills a hanging child, so it did not exit by itself and gives -1. The -2
    // above means the fork or the wait failed, which matches no expected result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FIFO or a device at a file's name is no file: the open gives 5 at once
// instead of waiting for the other end for ever.
TEST(FileApi, OnlyRegularFilesOpenAndNothingWaits)
{
    TempUserDir dir;
    ASSERT_EQ(mkfifo("pipe.jsn", 0666), 0);
    FILE* f = nullptr;
    EXPECT_EQ(resultUnlessItHangs([&f] { return openFileRead("pipe.jsn", &f); }), 5);
    EXPECT_EQ(resultUnlessItHangs([&f] { return openFileWrite("pipe.jsn", &f); }), 5);
    // With a writer at the other end, the open would not wait, but a read would.
    const int other = open("pipe.jsn", O_RDWR);
    // Opened for reading and writing, this descriptor is both ends of the FIFO on Linux and does
    // not wait for a partner. The two opens below therefore run without the child process.
    ASSERT_GE(other, 0);
    EXPECT_EQ(openFileRead("pipe.jsn", &f), 5);
    EXPECT_EQ(openFileWrite("pipe.jsn", &f), 5);
    close(other);
    EXPECT_EQ(f, nullptr);
    if (exists("/dev/zero")) {
        EXPECT_EQ(openFileRead("/dev/zero", &f), 5);
    }
}

TEST(FileApi, ReadFromAWriteOnlyStreamIsAShortRead)
{
    TempUserDir dir;
    FILE* f = nullptr;
    ASSERT_EQ(openFileWrite("w.bin", &f), 0);
    char buf[8];
    int count = -1;
    // The stream was opened for writing, so no byte can be read: the result is 6. The count starts
    // at -1 to show that it is set to 0 on failure too.
    EXPECT_EQ(readFile(buf, 8, &f, &count), 6);
    EXPECT_EQ(count, 0);
    closeFile(&f);
}

TEST(FileApi, SeekOnAPipeIsRefused)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    // A pipe has no position, so the seek fails with 6. The position reads as 0 and not as the -1
    // of the C library's ftell, which would be a huge number once unsigned.
    EXPECT_EQ(fSeek(4, &f), 6);
    EXPECT_EQ(fTell(&f), 0u);
    // Closing the stream also closes fds[0], so just the writing end is left to close by hand.
    EXPECT_EQ(closeFile(&f), 0);
    close(fds[1]);
}

TEST(FileApi, MoveFileReplacesAnExistingTarget)
{
    TempUserDir dir;
    dir.writeFile("tmp", "new contents");
    dir.writeFile("Config.jsn", "old");
    EXPECT_EQ(moveFile("tmp", "Config.jsn"), 0);
    EXPECT_EQ(dir.readFile("Config.jsn"), "new contents");
    EXPECT_FALSE(exists("tmp"));
    EXPECT_EQ(unlinkFile("Config.jsn"), 0);
    EXPECT_FALSE(exists("Config.jsn"));
}

// Bytes that never reach the disk must not be reported as written: either the
// write or the close (which flushes) says so.
TEST(FileApi, WriteCutShortIsReported)
{
    TempUserDir dir;
    // 10 bytes fit in the stream's buffer, so the write succeeds and the failure comes with the
    // flush in the close. 100000 bytes are more than a usual buffer holds, so the write itself can
    // already fail.
    for (size_t bytes : {size_t(10), size_t(100000)}) {
        FILE* f = nullptr;
        ASSERT_EQ(openFileWrite("cut.bin", &f), 0);
        std::string data(bytes, 'x');
        int written, closed;
        {
            // The limit must cover the close as well as the write, since the close flushes what is
            // still buffered. The block ends before the checks so that they run without the limit.
            FileSizeLimit full(4);
            written = writeFile(data.data(), int(data.size()), &f);
            closed = closeFile(&f);
        }
        EXPECT_TRUE(written != 0 || closed != 0) << bytes;
        if (bytes == 10) {
            EXPECT_EQ(closed, 2);  // still buffered at the write: only the close can tell
        }
        // The handle is null even after a failed close: fclose gives up the stream whatever it
        // returns, so it must not be used again.
        EXPECT_EQ(f, nullptr);
    }
}

TEST(FileApi, FileInfoGivesSizeUtcDateAndFolderBit)
{
    TempUserDir dir;
    FarEastTimeZone tz;
    dir.writeFile("data.bin", std::string(1234, 'd'));
    ASSERT_EQ(mkdir("Model", 0777), 0);
    // The times are set after the file and folder are made, because making them stamps the current
    // time. Read as local time, the date would be 1 March, 20577 instead of 20573.
    setModified("data.bin", LEAP_DAY_LATE);
    setModified("Model", LEAP_DAY_LATE);

    FileFolder info;
    info.name.assign("kept");
    ASSERT_EQ(fileInfo("data.bin", &info), 1);
    EXPECT_EQ(info.size, 1234u);
    EXPECT_EQ(info.date, LEAP_DAY_FAT);
    EXPECT_EQ(info.attributes, 0);
    EXPECT_STREQ(info.name.text, "kept");  // the name is not touched

    // The same record is used again, so the folder bit must replace the 0 left by the file before
    // it.
    ASSERT_EQ(fileInfo("Model", &info), 1);
    EXPECT_EQ(info.attributes, FILE_ATTR_FOLDER);
    EXPECT_EQ(info.date, LEAP_DAY_FAT);

    // Here 0 means nothing was found and 1 means success, the reverse of the functions that open,
    // move or delete.
    EXPECT_EQ(fileInfo("missing", &info), 0);
    EXPECT_EQ(fileInfo(nullptr, &info), 0);
}

TEST(FileApi, FatDatesPackAndUnpack)
{
    struct Case {
        uint16_t year;
        uint8_t month, day;
        uint16_t fat;
        uint16_t backYear;  // the year read back (clamped into the field)
    };
    // The year field holds 0 to 127, counted from 1980. 1970 is held at 0 and 2200 at 127 while
    // month and day stay: 15 June 1970 packs to 6 * 32 + 15 = 207 and reads back as 15 June 1980.
    const Case cases[] = {
        {2020, 2, 29, 20573, 2020},
        {1980, 1, 1, (1 << 5) | 1, 1980},
        {2107, 12, 31, (127 << 9) | (12 << 5) | 31, 2107},
        {1970, 6, 15, (6 << 5) | 15, 1980},               // before the field's range
        {2200, 6, 15, (127 << 9) | (6 << 5) | 15, 2107},  // past it: no wrap to 1988
    };
    for (const Case& c : cases) {
        EXPECT_EQ(createFATDate(c.year, c.month, c.day), c.fat) << c.year;
        uint16_t y = 0;
        uint8_t m = 0, d = 0;
        getDate(c.fat, &y, &m, &d);
        EXPECT_EQ(y, c.backYear);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(FileApi, ExtensionsAndSoundFiles)
{
    struct Case {
        const char* name;
        const char* ext;
        bool sound;
    };
    // The extension is what follows the last dot, so "x.WAV.txt" gives "txt" and is no sound.
    // Without a dot the result is an empty text, not null. Case counts: "WAV" and "MP3" are
    // sounds, "wav" and "Mp3" are not.
    const Case cases[] = {
        {"beep.WAV", "WAV", true},  {"a.b.MP3", "MP3", true},    {"beep.wav", "wav", false},
        {"beep.Mp3", "Mp3", false}, {"README", "", false},       {"trailing.", "", false},
        {"WAV", "", false},         {"x.WAV.txt", "txt", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(getExt(c.name), c.ext) << c.name;
        EXPECT_EQ(isSoundFile(c.name), c.sound) << c.name;
    }
    EXPECT_STREQ(getExt(nullptr), "");
    EXPECT_FALSE(isSoundFile(nullptr));
}

// --- lines ---------------------------------------------------------------------

struct LineCase {
    const char* what;
    std::string content;
    bool trim;
    std::vector<std::string> lines;       // readLineBuffered: every line before 5
    std::vector<std::string> unbuffered;  // readLine: every line up to the one at the end
};

// The width includes the newline, so count * width is the exact size in bytes. The letter changes
// from line to line, so a lost, doubled or swapped line shows in the comparison.
std::string repeatLines(int count, int width)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::string(size_t(width - 1), char('a' + i % 26)) + "\n";
    return s;
}

// Text after the last newline is left out, so this suits only contents that end in one: "a\nb"
// would give just "a".
std::vector<std::string> linesOf(const std::string& content)
{
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t nl; (nl = content.find('\n', start)) != std::string::npos; start = nl + 1)
        v.push_back(content.substr(start, nl - start));
    return v;
}

// Takes the list by value and adds to the copy. It supplies the extra empty line that readLine
// gives after a final newline.
std::vector<std::string> withEnd(std::vector<std::string> v, const std::string& last)
{
    v.push_back(last);
    return v;
}

// 16 lines of 16 bytes end exactly where a 128-byte chunk ends, the place where a reader could
// give one line too many or too few.
const std::string FILE_256 = repeatLines(16, 16);      // 256 bytes ending in '\n'
const std::string FILE_LAST_40 = repeatLines(8, 16) +  // one full chunk, then
    "first line\nsecond one\nthe third line!!!\n";     // 40 bytes
// Longer than a String holds and spread over three chunks of 128 bytes. The first 254 bytes are
// kept and the other 46 dropped; they must not come back as a line of their own.
const std::string LONG_LINE(300, 'L');

// The two lists differ at the end. readLine hands out the last line together with its end flag, so
// an empty file gives one empty line; readLineBuffered gives no line at the end, just 5. The table
// copies the constants above, so they must stay defined before it.
const LineCase LINE_CASES[] = {
    {"CR LF gives an empty line", "a\r\nb", false, {"a", "", "b"}, {"a", "", "b"}},
    {"lone CR ends a line", "a\rb\n", false, {"a", "b"}, {"a", "b", ""}},
    {"trim strips blanks at both ends", " \t x y \x0b\x0c\n", true, {"x y"}, {"x y", ""}},
    {"trim leaves other control bytes", "\x01 a\n", true, {"\x01 a"}, {"\x01 a", ""}},
    {"without trim blanks stay", " a \n", false, {" a "}, {" a ", ""}},
    {"a line of blanks trims to empty", "   \t\nz", true, {"", "z"}, {"", "z"}},
    {"empty file", "", false, {}, {""}},
    {"no final newline", "one\ntwo", false, {"one", "two"}, {"one", "two"}},
    {"256 bytes ending in a newline", FILE_256, false, linesOf(FILE_256), withEnd(linesOf(FILE_256), "")},
    {"a last chunk of 40 bytes with three lines", FILE_LAST_40, false, linesOf(FILE_LAST_40),
     withEnd(linesOf(FILE_LAST_40), "")},
    {"a line across chunks is cut at 254 bytes",
     LONG_LINE + "\nnext\n",
     false,
     {LONG_LINE.substr(0, 254), "next"},
     {LONG_LINE.substr(0, 254), "next", ""}},
};

TEST(ReadLine, FollowsTheLineRules)
{
    for (const LineCase& c : LINE_CASES) {
        TempUserDir dir;
        dir.writeFile("lines.txt", c.content);
        FILE* f = nullptr;
        ASSERT_EQ(openFileRead("lines.txt", &f), 0);
        std::vector<std::string> got;
        String line;
        bool atEnd = false;
        // The guard turns a reader that never reports the end into a failed check instead of an
        // endless loop.
        for (int guard = 0; !atEnd && guard < 100; ++guard) {
            ASSERT_EQ(readLine(&line, &f, &atEnd, c.trim), 0) << c.what;
            // Added even when atEnd has just been set, because the last line arrives in the same
            // call as the flag.
            got.push_back(line.text);
        }
        EXPECT_TRUE(atEnd) << c.what;
        EXPECT_EQ(got, c.unbuffered) << c.what;
        closeFile(&f);
    }
}

TEST(ReadLineBuffered, FollowsTheLineRulesAndStopsWithoutAnExtraLine)
{
    for (const LineCase& c : LINE_CASES) {
        TempUserDir dir;
        dir.writeFile("lines.txt", c.content);
        FILE* f = nullptr;
        ASSERT_EQ(openFileRead("lines.txt", &f), 0);
        // A new buffer for each file: bytes left over from the one before would be read as part of
        // this one.
        Buffer128 buf;
        std::vector<std::string> got;
        String line;
        int r = 0;
        // The call that gives 5 brings no line, so nothing is added for it. Should the guard run
        // out first, r is still 0 and the check below fails.
        for (int guard = 0; guard < 100 && (r = readLineBuffered(&line, &f, &buf, c.trim)) == 0; ++guard)
            got.push_back(line.text);
        EXPECT_EQ(r, 5) << c.what;
        EXPECT_EQ(got, c.lines) << c.what;
        EXPECT_EQ(readLineBuffered(&line, &f, &buf, c.trim), 5) << c.what;  // and stays there
        closeFile(&f);
    }
}

TEST(ReadLineBuffered, RefillsFromTheNewPositionAfterASeek)
{
    TempUserDir dir;
    dir.writeFile("log.txt", "0,first\n1,second\n2,third\n");
    FILE* f = nullptr;
    ASSERT_EQ(openFileRead("log.txt", &f), 0);
    Buffer128 buf;
    String line;
    ASSERT_EQ(readLineBuffered(&line, &f, &buf, false), 0);
    EXPECT_STREQ(line.text, "0,first");
    // "0,first" and "1,second" with their newlines take 8 + 9 = 17 bytes, so 17 is the start of
    // the third line.
    ASSERT_EQ(fSeek(17, &f), 0);
    // The seek moves the file but not the buffer. The whole file is 25 bytes, so the first read
    // can have fetched it all, and without emptying the buffer the next line would be "1,second".
    // The end mark is cleared too, or it could stop the refill.
    buf.position = buf.length = 0;
    buf.eof = 0;
    ASSERT_EQ(readLineBuffered(&line, &f, &buf, false), 0);
    EXPECT_STREQ(line.text, "2,third");
    EXPECT_EQ(readLineBuffered(&line, &f, &buf, false), 5);
    closeFile(&f);
}

TEST(LineReaders, RejectNullArguments)
{
    TempUserDir dir;
    dir.writeFile("x.txt", "x\n");
    FILE* f = nullptr;
    // A handle can be missing in two ways, as a null address or as the address of a null pointer.
    // Both must give 1.
    FILE* none = nullptr;
    ASSERT_EQ(openFileRead("x.txt", &f), 0);
    String line;
    Buffer128 buf;
    bool atEnd = true;
    EXPECT_EQ(readLine(nullptr, &f, &atEnd, false), 1);
    EXPECT_EQ(readLine(&line, nullptr, &atEnd, false), 1);
    EXPECT_EQ(readLine(&line, &none, &atEnd, false), 1);
    EXPECT_EQ(readLineBuffered(nullptr, &f, &buf, false), 1);
    EXPECT_EQ(readLineBuffered(&line, &none, &buf, false), 1);
    EXPECT_EQ(readLineBuffered(&line, &f, nullptr, false), 1);
    // A buffer left in a state no reader makes is taken as empty, not read past.
    buf.position = 500;
    buf.length = 20000;
    // The refused calls above took nothing from the file, so its first line is still there to
    // read.
    ASSERT_EQ(readLineBuffered(&line, &f, &buf, false), 0);
    EXPECT_STREQ(line.text, "x");
    closeFile(&f);
}

TEST(LineReaders, LeaveABorrowedLineUnwritten)
{
    TempUserDir dir;
    dir.writeFile("x.txt", "abc\n");
    FILE* f = nullptr;
    ASSERT_EQ(openFileRead("x.txt", &f), 0);
    static const char constant[] = "fixed text ";
    String line;
    // From here the line points at the constant array instead of its own storage, and writing
    // through it would change a constant. The blank at the end of the text would also show a trim
    // done in place.
    line.replaceConstString(constant, true);
    bool atEnd = false;
    // The line is read and dropped although it cannot be stored, so the result is 0 and the
    // buffered read below finds the file at its end.
    EXPECT_EQ(readLine(&line, &f, &atEnd, true), 0);
    Buffer128 buf;
    EXPECT_EQ(readLineBuffered(&line, &f, &buf, true), 5);
    EXPECT_STREQ(line.text, "fixed text ");
    closeFile(&f);
}

// --- folders -------------------------------------------------------------------

TEST(Folders, CreateDirRecursiveMakesEveryFolderAlongThePath)
{
    struct Case {
        const char* path;
        bool isFileName;
        std::vector<std::string> folders;  // must exist afterwards
        std::vector<std::string> absent;   // must not
        int result = 0;
    };
    // 2 + 120 + 1 + 120 + 1 + 60 = 304 bytes. The cut at 255 falls 11 bytes into the last name, so
    // the folders of a's and b's are whole.
    const std::string deep
        = "d/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(60, 'c');
    // 252 + 1 + 3 = 256 bytes, so the cut takes just the x. "..x" is a valid name but ".." is not,
    // so the check has to look at the path after the cut.
    const std::string cutAtDots = std::string(252, 'e') + "/..x";  // cut to ".." at 255 bytes
    const Case cases[] = {
        {"./Log/day1/", false, {"Log", "Log/day1"}, {}},
        {"Model/x.jsn", true, {"Model"}, {"Model/x.jsn"}},
        {".hidden/x", false, {".hidden", ".hidden/x"}, {"hidden"}},
        {"a..b/c../..d", false, {"a..b", "a..b/c..", "a..b/c../..d"}, {}},
        {"plain", true, {}, {"plain"}},
        {"", false, {}, {}},
        // Cut at 255 bytes: the folders that fit are made, nothing past them.
        {deep.c_str(),
         false,
         {"d/" + std::string(120, 'a'), "d/" + std::string(120, 'a') + "/" + std::string(120, 'b')},
         {}},
        // Refused: nothing is made, also not the folders before the bad component.
        {"/Apps/game/", false, {}, {"Apps"}, 5},
        {"../up/a", false, {}, {"up", "../up"}, 5},
        {"Log/../../orva-escaped", false, {}, {"Log", "../orva-escaped"}, 5},
        {"Log/./day1", false, {}, {"Log"}, 5},
        {".", false, {}, {}, 5},
        {cutAtDots.c_str(), false, {}, {std::string(252, 'e')}, 5},
    };
    // A new folder for each path, so that what one case made cannot satisfy or spoil the next.
    for (const Case& c : cases) {
        TempUserDir dir;
        EXPECT_EQ(createDirRecursive(c.path, c.isFileName), c.result) << c.path;
        for (const std::string& f : c.folders)
            EXPECT_TRUE(isFolder(f)) << c.path << ": " << f;
        for (const std::string& f : c.absent)
            EXPECT_FALSE(exists(f)) << c.path << ": " << f;
    }
    EXPECT_EQ(createDirRecursive(nullptr, false), 0);
}

TEST(Folders, CreateDirMakesOneFolder)
{
    TempUserDir dir;
    EXPECT_EQ(createDir("Apps"), 0);
    EXPECT_EQ(createDir("Apps"), 0);  // already there
    EXPECT_EQ(createDir("a/b"), 0);   // the parent is missing: nothing made
    // createDir gave 0 for the new folder, the existing one and the one without a parent, so 0
    // alone does not tell that a folder is there. A path that breaks the rules gives 5.
    EXPECT_TRUE(isFolder("Apps"));
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ(createDir("./Apps/.."), 5);
}

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole tree around the user-data folder: every entry (links not
// followed) with a file's contents or a link's target.
std::vector<std::string> treeOf(const std::string& top)
{
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    // By default this iterator lists links to folders but does not enter them, so the linked
    // folder's files appear once, under their real path.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top)) {
        std::string line = e.path().string();
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise be listed with the file's contents and not its target.
        if (e.is_symlink())
            line += " -> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            line += ": " + contentsOf(e.path());
        entries.push_back(line);
    }
    // Folders are walked in no fixed order, so two lists can be compared only once sorted.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Whichever way a path tries to leave the user-data folder ("..", ".", an
// absolute path, a link among its folders), no entry that creates, replaces
// or deletes reaches outside it: 5, and nothing changed anywhere.
TEST(Folders, CreatingAndDeletingStayInsideTheUserDataFolder)
{
    TempUserDir outer;  // holds the user-data folder and, beside it, a folder a link leads to
    const std::string keep = outer.path() + "/keep";
    // The user-data folder lies inside the watched one, so a path that climbs out with ".." still
    // lands where treeOf sees the change.
    const std::string user = outer.path() + "/user";
    struct Case {
        const char* what;
        std::function<int()> call;
    };
    FILE* f = nullptr;
    // The calls are stored, not run, because each needs the tree that the loop builds anew. They
    // take their relative paths from the folder that is current when they run.
    const Case cases[] = {
        {"unlinkDir ..", [] { return unlinkDir(".."); }},
        {"unlinkDir sub/..", [] { return unlinkDir("sub/.."); }},
        {"unlinkDir .", [] { return unlinkDir("."); }},
        {"unlinkDir ./", [] { return unlinkDir("./"); }},
        {"unlinkDir through a link", [] { return unlinkDir("link/inner"); }},
        {"unlinkDir of a link with a slash", [] { return unlinkDir("link/"); }},
        {"unlinkDir absolute", [&keep] { return unlinkDir(keep.c_str()); }},
        {"createDirRecursive ../../x", [] { return createDirRecursive("../../x", false); }},
        {"createDirRecursive through a link", [] { return createDirRecursive("link/made/", false); }},
        {"createDir ..", [] { return createDir("../made"); }},
        {"createDir absolute", [&keep] { return createDir((keep + "/made").c_str()); }},
        {"openFileWrite ..", [&f] { return openFileWrite("../f.txt", &f); }},
        {"openFileWrite absolute", [&f, &keep] { return openFileWrite((keep + "/f.txt").c_str(), &f); }},
        {"openFileWrite through a link", [&f] { return openFileWrite("link/precious.txt", &f); }},
        {"openFileWriteNew through a link", [&f] { return openFileWriteNew("link/precious.txt", &f); }},
        {"unlinkFile through a link", [] { return unlinkFile("link/precious.txt"); }},
        {"unlinkFile ..", [] { return unlinkFile("sub/../../keep/precious.txt"); }},
        {"moveFile out of a link", [] { return moveFile("link/precious.txt", "stolen.txt"); }},
        {"moveFile into a link", [] { return moveFile("Config.jsn", "link/Config.jsn"); }},
        {"moveFile ..", [] { return moveFile("Config.jsn", "../Config.jsn"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are made again for each case, so damage done by one call is not carried into
        // the next comparison.
        std::filesystem::remove_all(keep);
        std::filesystem::remove_all(user);
        outer.writeFile("keep/precious.txt", "mine");
        outer.writeFile("keep/inner/x.txt", "x");
        outer.writeFile("user/Config.jsn", "{}");
        outer.writeFile("user/sub/a.txt", "a");
        ASSERT_EQ(symlink(keep.c_str(), (user + "/link").c_str()), 0);
        std::filesystem::current_path(user);
        const std::vector<std::string> before = treeOf(outer.path());

        // A refused path gives 5 from the deleting and moving functions as well, which give 2 when
        // the path is allowed but the action fails.
        EXPECT_EQ(c.call(), 5);
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(treeOf(outer.path()), before);
        // The next round deletes the user folder, so it must not remain the current one.
        std::filesystem::current_path(outer.path());
    }
}

// Paths a settings file names are read only inside the folder, never through a link.
TEST(Folders, UserDataPathsAreRelativeWithoutDotDotOrLinks)
{
    TempUserDir dir;
    dir.writeFile("Img/a.png", "a");
    dir.writeFile("outside/b.png", "b");
    // Both links lead to places inside the folder and are refused all the same: a link in the path
    // is enough, wherever it goes. A missing file such as "Img/none.png" is accepted, so a true
    // answer does not mean that the file exists.
    ASSERT_EQ(symlink("a.png", "Img/link.png"), 0);
    ASSERT_EQ(symlink("outside", "Way"), 0);
    struct Case {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"Img/a.png", true},   {"./Img/a.png", true},  {"Img/none.png", true},  {"a..b.png", true},
        {"", false},           {"/etc/passwd", false}, {"../x.png", false},     {"Img/../Img/a.png", false},
        {"./../x.png", false}, {".", false},           {"Img/link.png", false}, {"Way/b.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUserDataPath(c.path), c.inside) << c.path;
    EXPECT_FALSE(isUserDataPath(nullptr));
}

// Names that only look like "." or "..": whole components count.
TEST(Folders, NamesWithDotsInsideAreFine)
{
    TempUserDir dir;
    ASSERT_EQ(createDirRecursive("a..b/..c/x.jsn", true), 0);
    FILE* f = nullptr;
    ASSERT_EQ(openFileWrite("./a..b/..c/x.jsn", &f), 0);
    closeFile(&f);
    EXPECT_EQ(moveFile("a..b/..c/x.jsn", "a..b/..c/y..jsn"), 0);
    EXPECT_EQ(unlinkFile("a..b/..c/y..jsn"), 0);
    EXPECT_EQ(unlinkDir("./a..b"), 0);
    EXPECT_FALSE(exists("a..b"));
}

TEST(Folders, ReadDirListsEveryEntryWithItsDetails)
{
    TempUserDir dir;
    FarEastTimeZone tz;
    dir.writeFile("Apps/game.lua", std::string(42, 'g'));
    ASSERT_EQ(mkdir("Apps/lib", 0777), 0);
    setModified("Apps/game.lua", LEAP_DAY_LATE);

    // readDir gets the path again beside the handle, so both spellings, with and without the slash
    // at the end, must give the same names and details.
    for (const char* path : {"Apps", "./Apps/"}) {
        DIR* d = nullptr;
        ASSERT_EQ(openDir(path, &d), 0) << path;
        FileFolder entry;
        std::vector<std::string> names;
        int r;
        while ((r = readDir(path, &d, &entry)) == 0) {
            names.push_back(entry.name.text);
            if (names.back() == "game.lua") {
                EXPECT_EQ(entry.size, 42u);
                EXPECT_EQ(entry.date, LEAP_DAY_FAT);
                EXPECT_EQ(entry.attributes, 0);
            } else {
                // Here the entry is ".", ".." or "lib". The folder itself and its parent are
                // listed too, so a caller that walks a tree has to skip them.
                EXPECT_EQ(entry.attributes, FILE_ATTR_FOLDER) << names.back();
            }
        }
        EXPECT_EQ(r, 5);
        EXPECT_STREQ(entry.name.text, "");  // the end leaves an empty name
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".", "..", "game.lua", "lib"})) << path;
        EXPECT_EQ(closeDir(&d), 0);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(closeDir(&d), 0);
    }
}

TEST(Folders, OpenDirOfTheEmptyPathListsTheCurrentFolder)
{
    TempUserDir dir;
    dir.writeFile("Config.jsn", "{}");
    DIR* d = nullptr;
    ASSERT_EQ(openDir("", &d), 0);
    FileFolder entry;
    bool found = false;
    // A size of 2 is the length of "{}", so the details are also right when the path is empty.
    while (readDir("", &d, &entry, 0) == 0)
        found |= std::string(entry.name.text) == "Config.jsn" && entry.size == 2;
    EXPECT_TRUE(found);
    closeDir(&d);
    EXPECT_EQ(openDir("missing", &d), 5);
    EXPECT_EQ(d, nullptr);
}

TEST(Folders, ReadDirListsABrokenLinkAndGoesOn)
{
    TempUserDir dir;
    dir.writeFile("Apps/a.lua", "a");
    dir.writeFile("Apps/z.lua", "z");
    // The target does not exist, so following this link for its details fails. The entry must
    // still be listed and the reading go on to the others.
    ASSERT_EQ(symlink("nowhere", "Apps/dangling"), 0);
    DIR* d = nullptr;
    ASSERT_EQ(openDir("Apps", &d), 0);
    FileFolder entry;
    std::vector<std::string> names;
    int r;
    while ((r = readDir("Apps", &d, &entry)) == 0) {
        names.push_back(entry.name.text);
        if (names.back() == "dangling") {
            EXPECT_EQ(entry.attributes, FILE_ATTR_SYSTEM);  // a link: never a plain file
        }
    }
    EXPECT_EQ(r, 5);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.lua", "dangling", "z.lua"}));
    closeDir(&d);
}

TEST(Folders, UnlinkDirResults)
{
    TempUserDir dir;
    ASSERT_EQ(mkdir("empty", 0777), 0);
    EXPECT_EQ(unlinkDir("missing"), 5);
    EXPECT_EQ(unlinkDir("empty"), 0);
    EXPECT_FALSE(exists("empty"));
    EXPECT_EQ(unlinkDir(nullptr), 1);
    // The empty path names no folder: the user-data folder is never emptied by it.
    dir.writeFile("Config.jsn", "{}");
    // Null is a missing argument and gives 1, while an empty text is a path that is refused with
    // 5.
    EXPECT_EQ(unlinkDir(""), 5);
    EXPECT_TRUE(exists("Config.jsn"));
    EXPECT_EQ(unlinkDir("Config.jsn"), 5);  // a file is no folder
    EXPECT_TRUE(exists("Config.jsn"));
}

TEST(Folders, UnlinkDirRemovesATreeWithLongPaths)
{
    TempUserDir dir;
    // Entry paths well past 136 bytes.
    std::string path = "Log";
    // Each level adds a slash and 40 letters: 3 + 6 * 41 = 249 bytes for the deepest folder, and
    // 259 with its file's name.
    for (int level = 0; level < 6; ++level) {
        path += "/" + std::string(40, char('a' + level));
        dir.writeFile(path + "/file" + std::to_string(level) + ".log", "x");
    }
    dir.writeFile("Log/top.log", "x");
    ASSERT_GT(path.size(), 200u);
    EXPECT_EQ(unlinkDir("Log"), 0);
    EXPECT_FALSE(exists("Log"));
}

TEST(Folders, UnlinkDirRemovesLinksButNeverTheirTargets)
{
    // Declared outside the inner block so that it outlives the folder holding the links and its
    // file can be read at the end.
    TempUserDir outside;  // stands for a folder outside the user data
    outside.writeFile("keep/precious.txt", "mine");
    const std::string target = outside.path() + "/keep";
    {
        TempUserDir dir;
        dir.writeFile("Apps/a.lua", "x");
        ASSERT_EQ(symlink(target.c_str(), "Apps/link"), 0);
        ASSERT_EQ(symlink((target + "/precious.txt").c_str(), "Apps/filelink"), 0);
        ASSERT_EQ(symlink(target.c_str(), "toplink"), 0);

        EXPECT_EQ(unlinkDir("toplink"), 5);  // a link is no folder to empty
        // Apps holds a link to a folder and one to a file. Both go as entries, without their
        // targets being entered or opened for deletion.
        EXPECT_EQ(unlinkDir("Apps"), 0);
        EXPECT_FALSE(exists("Apps"));
        EXPECT_TRUE(exists("toplink"));
    }
    EXPECT_EQ(outside.readFile("keep/precious.txt"), "mine");
}

TEST(Folders, UnlinkDirRefusesToEmptyTheCurrentFolder)
{
    TempUserDir dir;
    dir.writeFile("sub/a.txt", "x");
    EXPECT_EQ(unlinkDir("."), 5);
    EXPECT_EQ(dir.readFile("sub/a.txt"), "x");
}

// The entry name the refusing remover below will not remove.
const char* refusedEntry = nullptr;

// Takes the arguments of unlinkat, so it can stand in for it. The name is that of the entry inside
// dirFd, not a path, and is compared as such. Other entries are really removed.
int refuseOneEntry(int dirFd, const char* name, int flags)
{
    if (refusedEntry && std::string(name) == refusedEntry) {
        errno = EACCES;
        return -1;
    }
    return unlinkat(dirFd, name, flags);
}

TEST(Folders, UnlinkDirStopsAtAnEntryItCannotRemove)
{
    struct Case {
        const char* refused;
        const char* kept;  // what is still there after the refusal
        const char* gone;  // what went before it
    };
    // A folder is emptied before it is removed itself. Refusing "a.txt" therefore keeps
    // everything, while refusing "inner" comes after its file has already gone.
    const Case cases[] = {
        {"a.txt", "locked/inner/a.txt", nullptr},
        {"inner", "locked/inner", "locked/inner/a.txt"},  // emptied, then refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        TempUserDir dir;
        dir.writeFile("locked/inner/a.txt", "x");
        refusedEntry = c.refused;
        setEntryRemover(refuseOneEntry);
        EXPECT_EQ(unlinkDir("locked"), 2);
        // Put back before the checks, since the remover is shared by the process and would go on
        // refusing this name in later tests.
        setEntryRemover(nullptr);
        EXPECT_TRUE(exists(c.kept));
        if (c.gone) {
            EXPECT_FALSE(exists(c.gone));
        }
    }

    // The same through a folder's permissions, which bind everyone but root.
    if (geteuid() != 0) {
        TempUserDir dir;
        dir.writeFile("locked/inner/a.txt", "x");
        // Removing an entry needs write permission on the folder that holds it, so 0555 on "inner"
        // protects the file whatever the file's own mode. Root is not held back by this, hence the
        // condition above.
        ASSERT_EQ(chmod("locked/inner", 0555), 0);
        EXPECT_EQ(unlinkDir("locked"), 2);
        EXPECT_TRUE(exists("locked/inner/a.txt"));
        // Write permission is given back so that the temporary folder can be cleared away
        // afterwards.
        chmod("locked/inner", 0755);
    }
}

}  // namespace

}  // namespace test_files
