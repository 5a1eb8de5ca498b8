#pragma once

// The firmware's view of time and of the key word: the millisecond clock, the pause of every
// pass of a modal loop, the calendar behind the real-time clock and the form manager's one read
// of the keys per tick. The program runs on the host's clock (QDateTime, QThread::msleep); tests
// install a virtual clock instead.

#include <atomic>
#include <cstdint>

// Key bits (ButtonCode) of the keys held now. Written by the host window's thread, read once
// per tick by the firmware thread through txReadButtons.
extern std::atomic<uint32_t> buttonStates;

// Milliseconds, the low 32 bits of the host clock; it wraps, so compare with txTimeReached.
uint32_t txGetTime();
// The pause of a modal loop pass (20 ms).
void txSleep(uint32_t ms);
// The pauses begun so far (it wraps). Each pass of a modal loop reads the keys and the controls,
// then pauses: once two more pauses have begun after a caller wrote a key or a position and then
// read this count, the firmware has read what it wrote.
uint32_t txPauseCount();
// The host's local date and time as the real-time clock counts it: seconds since 2000-01-01
// 00:00:00 (calendarSeconds); an installed clock's calendar when it has one.
uint64_t txGetLocalTime();
// The real-time clock's count of a local wall-clock time given in seconds since 1970-01-01
// 00:00:00. The clock has no date before 2000: an earlier time counts as its time of day on
// 2000-01-01, so that the seconds still move.
uint64_t calendarSeconds(int64_t localSince1970);
// The key word as the tick sees it: one load of buttonStates.
uint32_t txReadButtons();

// True once the clock has reached `deadline`, also across the wrap of the 32-bit counter
// (deadlines lie less than 24 days ahead).
inline bool txTimeReached(uint32_t now, uint32_t deadline)
{
    return int32_t(deadline - now) <= 0;
}

// A replacement clock; install it before the firmware thread starts. Null restores the host's.
struct FirmwareClock {
    uint32_t (*now)();
    void (*sleep)(uint32_t ms);
    uint64_t (*localTime)() = nullptr;  // null: the host's calendar
};
void setFirmwareClock(const FirmwareClock* clock);
