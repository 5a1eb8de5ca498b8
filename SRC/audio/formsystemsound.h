#pragma once

// "System Sound": the file played for each system event, and the warning thresholds of the
// transmitter voltage, the signal and the inactivity alarm. Everything lives in the system
// configuration, which is saved when the screen closes.

#include "audio/audiomessage.h"
#include "gui/form.h"
#include "model/config.h"

#include <cstdint>

class FileSelectbox;
class Frame;
class Intbox32;

class FormSystemSound : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 100;
    static constexpr int ROW_COUNT = 10;
    // The slot of each row, top to bottom; slots 4 and 8 have no row.
    static constexpr SystemSounds SoundsTable[ROW_COUNT]
        = {SOUND_STARTUP, SOUND_RECEIVER_BOUND,  SOUND_LOW_TX_VOLTAGE, SOUND_LOW_SIGNAL, SOUND_TELEMETRY_LOSS,
           SOUND_BACKUP,  SOUND_RECEIVER_REBOOT, SOUND_RANGE_TEST,     SOUND_AUTOTRIM,   SOUND_INACTIVITY};

    FormSystemSound();
    ~FormSystemSound() override;

    static Form* instance(void*) { return new FormSystemSound(); }

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every 100 ms: the play key's look, and a redraw.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void selectedIndexChanged(FormComponent* component);
    void frameIndexChanged(FormComponent* component);

    Frame* list = nullptr;
    FileSelectbox* fileBoxes[SYSTEM_SOUND_COUNT] = {};  // by slot; null for the slots without a row
    Intbox32* voltageBox = nullptr;
    Intbox32* signalBox = nullptr;
    Intbox32* inactivityBox = nullptr;

private:
    // The slot has a number box in the value column; the others a spacer.
    static bool hasValue(SystemSounds slot);
    FormComponent* valueColumn(SystemSounds slot);
    // The focused row's file box; null when no row has the focus.
    FileSelectbox* focusedFileBox();
    void setPlayKey();

    SoundFileList sounds;
};
