#include "platform/firmware_clock.h"

#include <QDateTime>
#include <QThread>

namespace {

uint32_t hostNow()
{
    return uint32_t(QDateTime::currentMSecsSinceEpoch());
}

void hostSleep(uint32_t ms)
{
    QThread::msleep(ms);
}

const FirmwareClock hostClock{hostNow, hostSleep};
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

uint32_t txReadButtons()
{
    return buttonStates.load(std::memory_order_relaxed);
}

void setFirmwareClock(const FirmwareClock* clock)
{
    current = clock ? clock : &hostClock;
}
