/*
 * Holds the state two threads exchange and the calls that guard it. Single values are relaxed
 * atomics, since no other data depends on their order, while a set of outputs and a posted task
 * with its context go under a mutex because their parts must match. The file request is a flag
 * that one side raises and then polls until the other clears it.
 */
#include "runtime/hostcontrols.h"

#include "platform/firmware_clock.h"

#include <algorithm>
#include <mutex>

std::atomic<int16_t> hostPositions[HOST_POSITION_COUNT] = {};
std::atomic<int32_t> hostControlTypes[HOST_POSITION_COUNT] = {};
// Bits 4..7 set means no terminal key is down at the start, as those bits are active low.
std::atomic<uint8_t> VDButtons{0xF0};
std::atomic<bool> fileOpenRequest{false};
std::atomic<bool> hostQuitRequest{false};
std::atomic<int> hostQuitSaveResult{0};

namespace {
struct PublishedOutputs {
    std::mutex lock;
    int16_t values[PUBLISHED_OUTPUTS_MAX] = {};
    int count = 0;
};
PublishedOutputs publishedOutputs;

struct PendingHostTask {
    std::mutex lock;
    HostTask task = nullptr;
    void* context = nullptr;
};
PendingHostTask pendingHostTask;
}  // namespace

void publishOutputs(const int16_t* values, int count)
{
    // A negative count publishes an empty set, and one above 24 is cut to 24, so the copy stays
    // inside the array.
    count = std::clamp(count, 0, PUBLISHED_OUTPUTS_MAX);
    std::lock_guard<std::mutex> hold(publishedOutputs.lock);
    std::copy(values, values + count, publishedOutputs.values);
    publishedOutputs.count = count;
}

int readPublishedOutputs(int16_t* values, int capacity)
{
    std::lock_guard<std::mutex> hold(publishedOutputs.lock);
    // With 16 values published, a capacity of 8 copies 8 and a negative capacity copies none.
    const int count = std::min(std::max(capacity, 0), publishedOutputs.count);
    std::copy(publishedOutputs.values, publishedOutputs.values + count, values);
    return count;
}

int16_t getHostPosition(int n)
{
    if (n < 0 || n >= HOST_POSITION_COUNT)
        return 0;
    return hostPositions[n].load(std::memory_order_relaxed);
}

void setHostPosition(int n, int16_t value)
{
    if (n >= 0 && n < HOST_POSITION_COUNT)
        hostPositions[n].store(value, std::memory_order_relaxed);
}

void resetHostPositions()
{
    for (auto& position : hostPositions)
        position.store(0, std::memory_order_relaxed);
    for (auto& type : hostControlTypes)
        type.store(0, std::memory_order_relaxed);
}

bool hostRequestFileName()
{
    fileOpenRequest.store(true, std::memory_order_release);
    for (;;) {
        // Acquire: the window wrote fileName before it cleared the flag.
        if (!fileOpenRequest.load(std::memory_order_acquire))
            return true;
        // Tested after the flag, so an answer that has already come still counts during a
        // turn-off.
        if ((firmwareTurningOff && firmwareTurningOff()) || hostQuitRequested()) {
            // The window may already have stopped ticking; nobody will answer.
            fileOpenRequest.store(false, std::memory_order_relaxed);
            return false;
        }
        txSleep(1);
    }
}

bool postHostTask(HostTask task, void* context)
{
    std::lock_guard<std::mutex> hold(pendingHostTask.lock);
    if (pendingHostTask.task)
        return false;
    pendingHostTask.task = task;
    pendingHostTask.context = context;
    return true;
}

void runHostTask()
{
    // Held while the task runs: the poster sees it pending until its work is done.
    std::lock_guard<std::mutex> hold(pendingHostTask.lock);
    if (!pendingHostTask.task)
        return;
    // The mutex is not recursive, so a task must not post, cancel or query tasks itself.
    pendingHostTask.task(pendingHostTask.context);
    pendingHostTask.task = nullptr;
    pendingHostTask.context = nullptr;
}

bool hostTaskPending()
{
    std::lock_guard<std::mutex> hold(pendingHostTask.lock);
    return pendingHostTask.task != nullptr;
}

// Waits for the lock while a task runs, so once this returns the task is no longer using its
// context.
void cancelHostTask(void* context)
{
    std::lock_guard<std::mutex> hold(pendingHostTask.lock);
    if (context && pendingHostTask.context != context)
        return;
    pendingHostTask.task = nullptr;
    pendingHostTask.context = nullptr;
}
