#pragma once

// "Alarms" for Morse letters: whether telemetry devices' alarm letters are announced at all, and
// for each letter A to Z (shown with its Morse code) its sound file and whether it is announced.
// Opened from the alarm list; every edit is written into the model at once.

#include "audio/audiomessage.h"
#include "gui/form.h"

#include <cstdint>

class Buttonbox;
class FileSelectbox;
class Row;

constexpr int MORSE_LETTER_COUNT = 26;

// The Morse code of each letter A to Z, dots and dashes.
extern const char* const MorseCodes[MORSE_LETTER_COUNT];

class FormAlarmMorse : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 6;
    static constexpr int16_t PERIOD_MS = 100;
    static constexpr int FIRST_LETTER_ROW = 3;

    FormAlarmMorse();
    ~FormAlarmMorse() override;

    void buildMenu();
    void setValues();
    void boxIndexChanged(FormComponent* sender);
    void selectedIndexChanged(FormComponent* sender);
    void frameIndexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return PERIOD_MS; }

    // For tests.
    Buttonbox* enableButton() const { return enable; }
    Buttonbox* letterButton(int i) const { return buttons[i]; }
    FileSelectbox* letterFile(int i) const { return files[i]; }

private:
    SoundFileList fileList;
    uint8_t guard = 0;
    Buttonbox* enable = nullptr;
    Buttonbox* buttons[MORSE_LETTER_COUNT] = {};
    FileSelectbox* files[MORSE_LETTER_COUNT] = {};

    void showLetters(bool shown);
    void checkPlayKey();
};
