#include "audio/voice.h"

#include <cstdio>
#include <cstring>

#include "runtime/standinlog.h"
#include "runtime/telemetry.h"

int Voice::setLocale(const char* code)
{
    static bool logged = false;
    if (!logged) {
        logged = true;
        std::fprintf(stderr, "Voice: no voice announcements yet; language \"%s\" noted only\n",
                     code ? code : "");
    }
    std::memset(lastCode, 0, sizeof lastCode);
    if (code)
        std::strncpy(lastCode, code, sizeof lastCode - 1);
    return result;
}

void Voice::translateLabel(char*) const
{
    StandInLog::record("Voice::translateLabel");
}

int Voice::processVoiceMessage(int messageClass, int, AudioItem*) const
{
    StandInLog::record("Voice::processVoiceMessage", messageClass);
    return messageResult;
}

void Voice::processVoiceOutput(Telemetry* value, Vector<Filestr>&) const
{
    StandInLog::record("Voice::processVoiceOutput", value ? value->value : 0);
}
