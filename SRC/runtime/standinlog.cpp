/*
 * Keeps calls in a ring indexed by a running total, so a new call overwrites the oldest and
 * readers count from the oldest kept.
 */
#include "runtime/standinlog.h"

#include <cstring>

namespace StandInLog {
namespace {

StandInCall calls[CAPACITY];
uint32_t total = 0;  // recorded since the last clear

uint32_t first()
{
    // After 16387 calls this gives 3, the slot at(0) reads.
    return total > CAPACITY ? total - CAPACITY : 0;
}

}  // namespace

void record(const char* name, int32_t arg)
{
    StandInCall& c = calls[total % CAPACITY];
    c.name = name;
    c.arg = arg;
    c.modelAccess = modelAccessOpen && modelAccessOpen() ? 1 : 0;
    ++total;
}

void clear()
{
    // Old entries stay in the array, hidden by the zero size.
    total = 0;
}

uint32_t size()
{
    return total - first();
}

StandInCall at(uint32_t i)
{
    if (i >= size())
        return StandInCall{nullptr, 0, 0};
    return calls[(first() + i) % CAPACITY];
}

uint32_t count(const char* name)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < size(); ++i)
        if (std::strcmp(at(i).name, name) == 0)
            ++n;
    return n;
}

}  // namespace StandInLog
