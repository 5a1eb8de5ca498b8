#pragma once
// What the desktop window and the firmware hand each other across their two threads: the raw
// positions of the on-screen controls, the switch types the window's switches follow, the
// terminal-device key byte and the file-open hand-off. Every value is atomic, so neither side
// takes a lock and the firmware never reads a widget.

#include <atomic>
#include <cstdint>

// Host inputs: 0..7 the sliders of P1..P8, 8..17 the switches Sa..Sj, 18 and 19 the sliders
// Sk and Sl. The window writes a position on every change; all are 0 until it exists.
constexpr int HOST_POSITION_COUNT = 20;
constexpr int HOST_SWITCH_COUNT = 10;
constexpr int HOST_FIRST_SWITCH = 8;
extern std::atomic<int16_t> hostPositions[HOST_POSITION_COUNT];

// The raw position of host input n; 0 for any n outside the table.
int16_t getHostPosition(int n);
void setHostPosition(int n, int16_t value);
// Positions and types back to the state before the window existed (all 0).
void resetHostPositions();

// ControlType of host input n (same numbering as the positions) as the firmware last published
// it: the firmware publishes with every read of the positions, and the window's tick mirrors
// the types in its switch widgets and sliders. 0 (none) until the firmware publishes.
extern std::atomic<int32_t> hostControlTypes[HOST_POSITION_COUNT];

// The channel outputs the tick's last model cycle kept, published by the firmware thread after
// each cycle for the desktop side to read. The one value here under a lock: a channel set must be
// read whole, from one cycle.
constexpr int PUBLISHED_OUTPUTS_MAX = 24;
void publishOutputs(const int16_t* values, int count);
// Copies the published outputs (at most `capacity`) and answers how many were copied; 0 before
// the first cycle.
int readPublishedOutputs(int16_t* values, int capacity);

// Terminal-device key byte: bit 0 key mode, bits 1..2 module, bits 4..7 the four terminal
// keys (active low). The window shows it in its status bar.
extern std::atomic<uint8_t> VDButtons;

// File-open hand-off: the firmware sets the flag; the window shows its open dialog, stores the
// chosen path in fileName (platform/hostfiles.h; empty when cancelled), clears the key mask and
// then clears the flag with release order.
extern std::atomic<bool> fileOpenRequest;

// The transmitter is turning off. The turn-off state is the configuration's, which sits above the
// runtime; the firmware's globals point this at it. Null counts as not turning off.
extern bool (*firmwareTurningOff)();

// The firmware's side of the hand-off: raises the request and waits in 1 ms steps until the
// window has answered, the transmitter is turning off (the window may be gone by then) or the
// desktop asked the program to end. True when the window answered; fileName then holds its
// answer. False otherwise, with the request withdrawn.
bool hostRequestFileName();

// The desktop asked the program to end (SIGTERM, SIGINT or SIGHUP: a logout, a shutdown, `kill`,
// Ctrl+C in a terminal or its closing). The firmware answers as at a power-off with its saves;
// the window then ends the program. Set from a signal handler, so only ever stored, never
// cleared while the program runs.
extern std::atomic<bool> hostQuitRequest;
inline bool hostQuitRequested()
{
    return hostQuitRequest.load(std::memory_order_relaxed);
}
// The ResultCode of that power-off's saves: when they failed, the window says so as it ends the
// program, with a failure code. Stored before the firmware's thread ends, read after it has.
extern std::atomic<int> hostQuitSaveResult;

// Desktop work on firmware state the screens read (the language a desktop tool switches): the
// window posts it, and the firmware thread runs it between two ticks, so that no screen is drawn
// meanwhile. One task at a time; the task runs under a lock, so runHostTask may also be called by
// the window itself once no firmware thread will (then the task runs there).
using HostTask = void (*)(void* context);
// False when another task is still pending (nothing posted).
bool postHostTask(HostTask task, void* context);
// Runs the pending task, if any; the firmware calls it at the start of every tick.
void runHostTask();
// True while a posted task has not run yet.
bool hostTaskPending();
// Withdraws the pending task posted with `context` (any pending task for null): its poster is
// going away.
void cancelHostTask(void* context);
