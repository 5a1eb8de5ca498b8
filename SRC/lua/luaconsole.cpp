// Where printed text and engine errors go: the standard streams, the host window's log pane
// and the console ring the console form draws.

#include "lua/luaconsole.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "lua/luaapps.h"
#include "lua/luaengine.h"
#include "platform/hostlog.h"

namespace Lua {

uint8_t lines[CONSOLE_LINES][CONSOLE_LINE_BYTES];
uint8_t currentLine = 0;
uint8_t currentChar = 0;

namespace {

// Index 61. Text takes at most indexes 0 to 58 and its terminator 59, so it never reaches the kind
// byte.
constexpr int KIND_BYTE = CONSOLE_LINE_BYTES - 1;

// The ring as other threads may read it, copied after every change.
std::mutex publishedLock;
uint8_t published[CONSOLE_LINES][CONSOLE_LINE_BYTES];
uint8_t publishedLine = 0;

// Copies the ring and its position under one lock, so a reader never sees lines paired with a
// position from another moment.
void publish()
{
    std::lock_guard<std::mutex> hold(publishedLock);
    std::memcpy(published, lines, sizeof lines);
    publishedLine = currentLine;
}

// The new line gets its kind here but keeps its old text until toRing writes over it and
// terminates it.
void endLine(bool error)
{
    lines[currentLine][currentChar] = 0;
    currentLine = uint8_t((currentLine + 1) % CONSOLE_LINES);
    lines[currentLine][KIND_BYTE] = error;
    currentChar = 0;
}

void toRing(const char* text, bool error)
{
    // An empty current line is reused for the other kind; one that already has text is left, and
    // the next line is taken.
    if (lines[currentLine][KIND_BYTE] != error) {
        // Normal and error text never share a line.
        if (currentChar > 0)
            currentLine = uint8_t((currentLine + 1) % CONSOLE_LINES);
        currentChar = 0;
        lines[currentLine][KIND_BYTE] = error;
    }
    for (const char* p = text; *p; p++) {
        if (*p == '\n') {
            endLine(error);
            continue;
        }
        // The line breaks only when a 60th byte arrives, so 59 bytes followed by a newline fill
        // one line and add no empty one.
        if (currentChar >= CONSOLE_LINE_TEXT)
            endLine(error);
        lines[currentLine][currentChar++] = uint8_t(*p);
    }
    // Cuts off what an older, longer text left in this reused line.
    lines[currentLine][currentChar] = 0;
    publish();
}

}  // namespace

void writeHostText(const char* text)
{
    std::fputs(text, stdout);
    if (std::strchr(text, '\n'))
        std::fflush(stdout);
    hostAppendLog(text);
}

void writestring(const char* text, bool error)
{
    if (!text)
        return;
    // Error text goes to the ring alone here; writeError has already sent it to the standard error
    // and the log pane.
    if (!error)
        writeHostText(text);
    toRing(text, error);
}

void writeError(const char* format, const char* argument)
{
    // The format may use no argument but this one string, and it is expanded several times below.
    std::fprintf(stderr, format, argument);
    std::fflush(stderr);
    // The standard error and the log pane get the whole text, the console its first 127 bytes.
    const int length = std::snprintf(nullptr, 0, format, argument);
    if (length < 0)
        return;
    char small[128];
    // Strictly less, because the terminator needs a byte: 127 characters fit, 128 take the heap
    // copy.
    if (size_t(length) < sizeof small) {
        std::snprintf(small, sizeof small, format, argument);
        hostAppendLog(small);
    } else {
        std::unique_ptr<char[]> whole(new char[size_t(length) + 1]);
        std::snprintf(whole.get(), size_t(length) + 1, format, argument);
        hostAppendLog(whole.get());
        std::memcpy(small, whole.get(), sizeof small - 1);
        small[sizeof small - 1] = 0;
    }
    writestring(small, true);
}

const char* getTextLine(int age)
{
    if (age < 0 || age >= CONSOLE_LINES)
        return nullptr;
    // Age 0 is the oldest line, the one after the current, and age 10 the current one: with
    // currentLine 3, age 10 gives (10 + 3 + 1) % 11 = 3.
    return reinterpret_cast<const char*>(lines[(age + currentLine + 1) % CONSOLE_LINES]);
}

bool isErrorLine(int age)
{
    const char* text = getTextLine(age);
    // The kind byte is read through the text pointer, which works because it points to the start
    // of a whole line record.
    return text && text[KIND_BYTE] != 0;
}

void clearTextLines()
{
    std::memset(lines, 0, sizeof lines);
    currentLine = 0;
    currentChar = 0;
    publish();
}

int copyConsole(char* out, size_t size)
{
    std::lock_guard<std::mutex> hold(publishedLock);
    size_t used = 0;
    for (int age = 0; age < CONSOLE_LINES; age++) {
        const uint8_t* line = published[(age + publishedLine + 1) % CONSOLE_LINES];
        const int n = std::snprintf(out + used, size - used, "%d\t%s\n", line[KIND_BYTE] ? 1 : 0,
                                    reinterpret_cast<const char*>(line));
        // A line that does not fit whole ends the copy and is left out of the returned number.
        if (n < 0 || size_t(n) >= size - used)
            return int(used);
        used += size_t(n);
    }
    return int(used);
}

}  // namespace Lua
