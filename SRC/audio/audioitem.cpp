#include "audio/audioitem.h"

#include <cstring>

#include "runtime/standinlog.h"
#include "runtime/vector.h"

int loadTimeAudio(const char* path, Vector<AudioItem>& list)
{
    // The report types of the four lists, in their order.
    static const char* const FILES[] = {"./TimerB1.jsn", "./TimerB2.jsn", "./TimerV.jsn", "./TimerV2.jsn"};
    int report = 0;
    for (int i = 0; i < 4 && path; i++)
        if (std::strcmp(path, FILES[i]) == 0)
            report = i + 1;
    StandInLog::record("loadTimeAudio", report);
    list.clear();
    return 0;
}
