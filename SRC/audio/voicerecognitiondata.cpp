#include "audio/voicerecognitiondata.h"

#include <cstring>

#include "runtime/stringcpp.h"
#include "runtime/utils.h"

int VoiceRecognitionData::load(Vector<JsonKeyValue*>* members)
{
    if (const int* v = Json::findInt("VoiceSens", members)) {
        int sens = *v;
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
        if (!label)
            break;
        const size_t n = utf8CutLength(label->text, label->length, LABEL_MAX);
        std::memcpy(labels[i], label->text, n);
        std::memset(labels[i] + n, 0, sizeof labels[i] - n);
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
