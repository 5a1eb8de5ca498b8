#include "platform/firmware_clock.h"

#include <atomic>

#include <QDateTime>
#include <QThread>

namespace {

// 2000-01-01 00:00:00 in seconds since 1970-01-01.
constexpr int64_t EPOCH_2000 = 946684800;
constexpr int64_t SECONDS_PER_DAY = 86400;

uint32_t hostNow()
{
    return uint32_t(QDateTime::currentMSecsSinceEpoch());
}

void hostSleep(uint32_t ms)
{
    QThread::msleep(ms);
}

// The zone's offset from UTC at utc (seconds since 1970). Looking it up re-reads the zone file, and
// the firmware asks for the local time several times a tick; offsets change only on whole minutes,
// so one lookup per minute gives the same answers. A clock set back looks again.
int64_t zoneOffset(int64_t utc)
{
    static std::atomic<int64_t> validFrom{1};
    static std::atomic<int64_t> validTo{0};
    static std::atomic<int64_t> offset{0};
    if (utc >= validFrom.load(std::memory_order_acquire) && utc < validTo.load(std::memory_order_acquire))
        return offset.load(std::memory_order_relaxed);
    const int64_t minute = utc - ((utc % 60) + 60) % 60;
    offset.store(QDateTime::fromSecsSinceEpoch(utc).offsetFromUtc(), std::memory_order_relaxed);
    validFrom.store(minute, std::memory_order_release);
    validTo.store(minute + 60, std::memory_order_release);
    return offset.load(std::memory_order_relaxed);
}

const FirmwareClock hostClock{hostNow, hostSleep, nullptr};
const FirmwareClock* current = &hostClock;

std::atomic<uint32_t> pauses{0};

}  // namespace

uint32_t txGetTime()
{
    return current->now();
}

void txSleep(uint32_t ms)
{
    // Counted before the pause, and fenced: the next pass's reads of the keys and the controls then
    // see what the window wrote before it read the count that this step raised.
    pauses.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    current->sleep(ms);
}

uint32_t txPauseCount()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return pauses.load(std::memory_order_relaxed);
}

uint64_t txGetLocalTime()
{
    if (current->localTime)
        return current->localTime();
    // The local wall-clock time read as if it were UTC: the seconds the firmware's calendar counts.
    const int64_t utc = QDateTime::currentSecsSinceEpoch();
    return calendarSeconds(utc + zoneOffset(utc));
}

uint64_t calendarSeconds(int64_t localSince1970)
{
    if (localSince1970 >= EPOCH_2000)
        return uint64_t(localSince1970 - EPOCH_2000);
    // A clock that stood still would name every log alike and stop what counts whole seconds.
    return uint64_t((localSince1970 % SECONDS_PER_DAY + SECONDS_PER_DAY) % SECONDS_PER_DAY);
}

uint32_t txReadButtons()
{
    return buttonStates.load(std::memory_order_relaxed);
}

void setFirmwareClock(const FirmwareClock* clock)
{
    current = clock ? clock : &hostClock;
}
