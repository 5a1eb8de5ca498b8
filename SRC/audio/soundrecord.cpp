/*
 * Keeps the latest entries in a fixed ring guarded by one mutex. A running count gives both the
 * next slot to write and the number kept, so add, size and at read it under the lock. The
 * formatter works on the caller's entry and needs no lock.
 */
#include "audio/soundrecord.h"

#include <cstdio>
#include <mutex>

namespace SoundRecord {

namespace {
std::mutex lock;
SoundRecordEntry entries[CAPACITY];
uint32_t added = 0;  // entries added since the last clear
}  // namespace

void add(const SoundRecordEntry& entry)
{
    std::lock_guard<std::mutex> hold(lock);
    entries[added % CAPACITY] = entry;
    added++;
}

void clear()
{
    std::lock_guard<std::mutex> hold(lock);
    // The array keeps its old contents; they are out of reach because at checks the count.
    added = 0;
}

uint32_t size()
{
    std::lock_guard<std::mutex> hold(lock);
    return added < CAPACITY ? added : CAPACITY;
}

SoundRecordEntry at(uint32_t i)
{
    std::lock_guard<std::mutex> hold(lock);
    const uint32_t kept = added < CAPACITY ? added : CAPACITY;
    if (i >= kept)
        return SoundRecordEntry();
    // After 300 adds 256 are kept, so i = 0 reads slot 44, the oldest.
    return entries[(added - kept + i) % CAPACITY];
}

void format(const SoundRecordEntry& e, char* out, unsigned size)
{
    if (!out || size == 0)
        return;
    if (e.kind == SOUNDREC_TONE)
        std::snprintf(out, size, "tone %d %d %d vol %u vib %u", e.freq, e.length, e.cnt, unsigned(e.volume),
                      unsigned(e.vib));
    else if (e.kind == SOUNDREC_NONE)
        std::snprintf(out, size, "none vol %u vib %u", unsigned(e.volume), unsigned(e.vib));
    else
        std::snprintf(out, size, "%s %s vol %u vib %u", e.kind == SOUNDREC_FILE ? "file" : "voice", e.text,
                      unsigned(e.volume), unsigned(e.vib));
}

}  // namespace SoundRecord
