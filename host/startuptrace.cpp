#include "startuptrace.h"

#include "platform/driver_display.h"

#include <QEvent>
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <unistd.h>

namespace {

double clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The process's start on the boot clock (kernel ticks, so 10 ms steps); -1 when unknown.
double processStartMs()
{
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return -1;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // The name in parentheses may hold blanks; the fields after it are plain.
    const char* p = std::strrchr(text, ')');
    if (!p)
        return -1;
    unsigned long long start = 0;
    int field = 2;
    for (const char* c = p + 1; *c; c++) {
        if (*c != ' ')
            continue;
        if (++field == 22) {
            start = std::strtoull(c + 1, nullptr, 10);
            break;
        }
    }
    return double(start) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

int mappedObjects()
{
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f)
        return -1;
    std::set<std::string> names;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        const char* path = std::strchr(line, '/');
        if (path && std::strstr(path, ".so"))
            names.insert(path);
    }
    std::fclose(f);
    return int(names.size());
}

long residentKb()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(DisplayDriver* lcd) : QObject(lcd), lcd(lcd) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == lcd && event->type() == QEvent::Paint && lcd->frameCount() > 0 && !done) {
            done = true;
            const double start = processStartMs();
            std::fprintf(stderr,
                         "startup: first LCD frame %.1f ms after process start (monotonic %.3f ms), "
                         "CPU %.1f ms, %d shared objects, RSS %ld kB\n",
                         start < 0 ? -1.0 : clockMs(CLOCK_BOOTTIME) - start, clockMs(CLOCK_MONOTONIC),
                         clockMs(CLOCK_PROCESS_CPUTIME_ID), mappedObjects(), residentKb());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DisplayDriver* lcd;
    bool done = false;
};

}  // namespace

void traceFirstFrame(DisplayDriver* lcd)
{
    const char* on = std::getenv("ORVA_STARTUP_TRACE");
    if (!on || std::strcmp(on, "1") != 0)
        return;
    lcd->installEventFilter(new FirstFrameWatch(lcd));
}
