/*
 * Records a request to play an item, ignoring null items and the wait flag.
 */
#include "audio/playaudio.h"

#include "runtime/standinlog.h"

void playAudioItem(const AudioItem* item, uint8_t vibration, bool)
{
    if (item)
        StandInLog::record("playAudioItem", vibration);
}
