#pragma once
// The voice-command set the configuration holds: the keyword and 15 commands, each with the
// user's label and three recorded templates; the sensitivity and volume kept in ./Config.jsn;
// the state of learning and the last match. Firmware thread only.
//
// Nothing matches a word to the templates: the templates, the waiting flag, the distances and
// the last match stay as they are made, and the forms show what they hold.

#include <cstddef>
#include <cstdint>

#include "audio/voicerecognition.h"
#include "runtime/json.h"

class VoiceRecognitionData {
public:
    static constexpr int COMMANDS = 16;                  // the keyword and V01..V15
    static constexpr int SAMPLES = 3;                    // templates per command
    static constexpr int LABEL_CHARS = 15;               // characters of a label
    static constexpr int LABEL_BYTES = LABEL_CHARS * 4;  // room for them in UTF-8

    // Sets command k's label to the first 15 characters of `text`; true when that changed it.
    bool setLabel(int k, const char* text, size_t length);

    // The command the last recognition gave, read by the voice-command switch sources and the
    // command screen's key 1; nothing recognises, so it stays 0, which no command matches.
    int32_t recognised = 0;
    char labels[COMMANDS][LABEL_BYTES + 1] = {};
    TimeSeries templates[COMMANDS][SAMPLES];
    float distances[COMMANDS][SAMPLES] = {};
    uint8_t loaded = 0;   // the settings were read from the file
    uint8_t waiting = 0;  // learning waits for the user's word
    uint8_t learning = 0;
    uint8_t learningCommand = 0;
    uint8_t learningSample = 0;
    float lastDistance = 0.0f;
    int32_t lastTemplate = 0;
    int32_t lastCommand = -1;  // none
    uint8_t voiceSens = 50;    // "VoiceSens"
    uint8_t voiceVol = 50;     // "VoiceVol"

    // Reads "VoiceSens", "VoiceVol" (each clamped 0..255, when present) and
    // the labels from "VoiceRec" up to the first element that is no string
    // (a label is cut at 15 characters); marks
    // the set loaded; 0.
    int load(Vector<JsonKeyValue*>* members);
    // Writes the three keys as members of the open object; the writer's result.
    JsonError save(Json& json) const;
    // Empties command k's three templates and deletes ./Voice/Samples/VC<k+1>-<1..3>.bin (a
    // missing file is no error); nothing for k outside 0..15.
    void reset(int k);
    // On for command k >= 0 (sample 0, not waiting); off for k < 0.
    void setLearning(bool on, int k);
    bool isWaiting() const { return learning && waiting; }
    // The template holds a recorded word.
    bool isFilled(int k, int sample) const;
};
