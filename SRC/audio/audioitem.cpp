/*
 * Fills the choice lists of sound files with sorted names and parallel pointers, and turns a timer
 * list's path into a report number while leaving that list empty.
 */
#include "audio/audioitem.h"

#include <cstring>

#include "audio/voice.h"
#include "runtime/standinlog.h"
#include "runtime/utils.h"
#include "runtime/vector.h"

int loadTimeAudio(const char* path, Vector<AudioItem>& list)
{
    // The report types of the four lists, in their order.
    static const char* const FILES[] = {"./TimerB1.jsn", "./TimerB2.jsn", "./TimerV.jsn", "./TimerV2.jsn"};
    int report = 0;
    // A null path never reaches strcmp and reports 0; "./TimerV.jsn" matches at i = 2 and reports
    // 3.
    for (int i = 0; i < 4 && path; i++)
        if (std::strcmp(path, FILES[i]) == 0)
            report = i + 1;
    StandInLog::record("loadTimeAudio", report);
    list.clear();
    return 0;
}

bool Filestr::operator<(const Filestr& o) const
{
    return asciiCaseCompare(name, o.name, sizeof name) < 0;
}

bool Filestr::operator==(const Filestr& o) const
{
    return asciiCaseCompare(name, o.name, sizeof name) == 0;
}

void prepareAudioFiles(Vector<Filestr>& names, Vector<const char*>& pointers)
{
    names.clear();
    if (pointers.data)
        pointers.clear();
    Filestr none;
    copyString(none.name, "...", sizeof none.name - 1);
    names.append(none);
    names.sort();
    // Pointers are taken after the sort because they refer into the storage of names; changing
    // names later can leave them stale.
    for (unsigned i = 0; i < names.count; i++)
        pointers.append(names.data[i].name);
}

int SoundFileList::indexOf(const char* name)
{
    Filestr key;
    copyString(key.name, name, sizeof key.name - 1);
    const int found = names.find(key);
    // A result of 0 can mean a match or a miss.
    return found < 0 ? 0 : found;
}
