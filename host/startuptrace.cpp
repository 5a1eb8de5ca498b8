/*
 * Times the program's start and prints one report to standard error. traceStartupStep() collects
 * named moments in a fixed array; traceFirstFrame() puts an event filter on the LCD widget, which
 * prints them at the first paint event after a frame has been counted, together with figures from
 * /proc and the system clocks. The array and its count have no lock, so the steps must be noted on
 * the thread that delivers the widget's events.
 */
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
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool tracing()
{
    // The environment is read once, at the first call; a value other than exactly "1" leaves
    // tracing off.
    static const bool on = [] {
        const char* value = std::getenv("ORVA_STARTUP_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}

struct Step {
    // Only the pointer is kept, so the text must live until the report is printed, as a string
    // literal does.
    const char* name;
    double monotonicMs;
    double cpuMs;
};
constexpr int MAX_STEPS = 8;
Step steps[MAX_STEPS];
int stepCount = 0;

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
    // The closing parenthesis ends field 2 and each blank starts the next field: the first blank
    // leads to field 3, the twentieth to field 22, the start time.
    int field = 2;
    for (const char* c = p + 1; *c; c++) {
        if (*c != ' ')
            continue;
        if (++field == 22) {
            start = std::strtoull(c + 1, nullptr, 10);
            break;
        }
    }
    // Ticks to milliseconds: at 100 ticks a second, 12345 ticks are 123450 ms.
    return double(start) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

int mappedObjects()
{
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f)
        return -1;
    // A library is usually mapped in several pieces, each with its own line; the set counts its
    // path once.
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

// Page faults so far: on a busy machine they move far less than the times.
long minorFaults()
{
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : -1;
}

void printSteps()
{
    std::string line = "startup: steps (monotonic ms, CPU ms):";
    char one[128];
    for (int i = 0; i < stepCount; i++) {
        // snprintf cuts an entry that would not fit the buffer.
        std::snprintf(one, sizeof one, "%s %s %.3f %.1f", i == 0 ? "" : ",", steps[i].name,
                      steps[i].monotonicMs, steps[i].cpuMs);
        line += one;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

long residentKb()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    // statm counts pages: with 4096-byte pages, 5000 resident pages give 20000 kB.
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

class FirstFrameWatch : public QObject {
public:
    // The widget is the parent as well as the target, so Qt deletes the filter along with it.
    explicit FirstFrameWatch(DisplayDriver* lcd) : QObject(lcd), lcd(lcd) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Paints before the first counted frame are passed over, and done limits the report to
        // one, as the filter stays installed.
        if (watched == lcd && event->type() == QEvent::Paint && lcd->frameCount() > 0 && !done) {
            done = true;
            // These readings come before the report's own file reads and printing, which would add
            // to them.
            const double now = clockMs(CLOCK_MONOTONIC);
            const double cpu = clockMs(CLOCK_PROCESS_CPUTIME_ID);
            const long faults = minorFaults();
            const double start = processStartMs();
            printSteps();
            std::fprintf(stderr,
                         "startup: first LCD frame %.1f ms after process start (monotonic %.3f ms), "
                         "CPU %.1f ms, %d shared objects, RSS %ld kB, %ld page faults\n",
                         start < 0 ? -1.0 : clockMs(CLOCK_BOOTTIME) - start, now, cpu, mappedObjects(),
                         residentKb(), faults);
        }
        // Passed on, so the widget still paints.
        return QObject::eventFilter(watched, event);
    }

private:
    DisplayDriver* lcd;
    bool done = false;
};

}  // namespace

void traceFirstFrame(DisplayDriver* lcd)
{
    if (tracing())
        lcd->installEventFilter(new FirstFrameWatch(lcd));
}

void traceStartupStep(const char* name)
{
    // Steps beyond the eighth are dropped.
    if (tracing() && stepCount < MAX_STEPS)
        steps[stepCount++] = {name, clockMs(CLOCK_MONOTONIC), clockMs(CLOCK_PROCESS_CPUTIME_ID)};
}
