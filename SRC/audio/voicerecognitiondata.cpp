/*
 * Moves the voice commands' settings between memory, the parsed configuration and the sample
 * files. load and save use the same three keys, and loaded labels pass through setLabel, which
 * cuts them to the fixed room. Templates stay out of that exchange: reset empties them and deletes
 * their files.
 */
#include "audio/voicerecognitiondata.h"

#include <cstdio>
#include <cstring>

#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

bool VoiceRecognitionData::setLabel(int k, const char* text, size_t length)
{
    // A stray continuation byte counts with the character before it: the room still bounds it.
    const size_t n = utf8CutLength(text, utf8CharsLength(text, length, LABEL_CHARS), LABEL_BYTES);
    char* label = labels[k];
    if (std::strlen(label) == n && std::memcmp(label, text, n) == 0)
        return false;
    std::memcpy(label, text, n);
    // Zeroing the tail also ends the string: n is at most 60 and the array holds 61 bytes, so at
    // least one zero remains.
    std::memset(label + n, 0, sizeof labels[k] - n);
    return true;
}

int VoiceRecognitionData::load(Vector<JsonKeyValue*>* members)
{
    if (const int* v = Json::findInt("VoiceSens", members)) {
        int sens = *v;
        // Clamping comes before the narrowing: 300 is stored as 255, where a bare cast would give
        // 44.
        checkLimits(&sens, 0, 255);
        voiceSens = static_cast<uint8_t>(sens);
    }
    if (const int* v = Json::findInt("VoiceVol", members)) {
        int vol = *v;
        checkLimits(&vol, 0, 255);
        voiceVol = static_cast<uint8_t>(vol);
    }
    Vector<JsonValue*>* list = Json::findArray("VoiceRec", members);
    for (int i = 0; i < COMMANDS; i++) {
        const String* label = Json::findString(i, list);
        // Ending here leaves this label and the later ones with the text they already had.
        if (!label)
            break;
        setLabel(i, label->text, label->length);
    }
    loaded = 1;
    return 0;
}

JsonError VoiceRecognitionData::save(Json& json) const
{
    json.openObjectVar("VoiceSens");
    json.addInt(voiceSens);
    json.closeObjectVar();
    json.openObjectVar("VoiceVol");
    json.addInt(voiceVol);
    json.closeObjectVar();
    json.openObjectVar("VoiceRec");
    json.openArray();
    for (const auto& label : labels)
        json.addString(label);
    json.closeArray();
    return json.closeObjectVar();
}

void VoiceRecognitionData::reset(int k)
{
    if (k < 0 || k >= COMMANDS)
        return;
    for (int s = 0; s < SAMPLES; ++s) {
        templates[k][s].destroy();
        char path[48];
        // File numbers count from 1: k = 0, s = 2 gives VC01-3.bin.
        std::snprintf(path, sizeof path, "./Voice/Samples/VC%02d-%d.bin", k + 1, s + 1);
        unlinkFile(path);
    }
}

void VoiceRecognitionData::setLearning(bool on, int k)
{
    learning = on && k >= 0;
    learningCommand = uint8_t(k >= 0 && k < COMMANDS ? k : 0);
    learningSample = 0;
    waiting = 0;
}

bool VoiceRecognitionData::isFilled(int k, int sample) const
{
    const TimeSeries& t = templates[k][sample];
    return t.data && t.length != 0;
}
