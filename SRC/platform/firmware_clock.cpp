#include "platform/firmware_clock.h"

#include <QDateTime>
#include <QThread>

namespace {

// 2000-01-01 00:00:00 in seconds since 1970-01-01.
constexpr int64_t EPOCH_2000 = 946684800;

uint32_t hostNow()
{
    return uint32_t(QDateTime::currentMSecsSinceEpoch());
}

void hostSleep(uint32_t ms)
{
    QThread::msleep(ms);
}

const FirmwareClock hostClock{hostNow, hostSleep, nullptr};
const FirmwareClock* current = &hostClock;

}  // namespace

uint32_t txGetTime()
{
    return current->now();
}

void txSleep(uint32_t ms)
{
    current->sleep(ms);
}

uint64_t txGetLocalTime()
{
    if (current->localTime)
        return current->localTime();
    // The local wall-clock time read as if it were UTC: the seconds the firmware's calendar counts.
    const QDateTime now = QDateTime::currentDateTime();
    const int64_t local = now.toSecsSinceEpoch() + now.offsetFromUtc();
    return local > EPOCH_2000 ? uint64_t(local - EPOCH_2000) : 0;
}

uint32_t txReadButtons()
{
    return buttonStates.load(std::memory_order_relaxed);
}

void setFirmwareClock(const FirmwareClock* clock)
{
    current = clock ? clock : &hostClock;
}
