#pragma once

// Playing a timer or alarm sound item. The desktop has no sound output: an item is shown and
// vibrated, not heard.

#include <cstdint>

struct AudioItem;

// STAND-IN (sound): playAudioItem records its call (the argument is the vibration mode) and plays nothing
void playAudioItem(const AudioItem* item, uint8_t vibration, bool wait);
