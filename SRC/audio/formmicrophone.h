#pragma once

// "Microphone": the recording screen. The desktop records nothing, so the record, stop and play
// keys do nothing; the save key asks for a file name in ./Audio only once something was recorded.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class FormMicrophone : public Form {
public:
    static constexpr size_t BUFFER_BYTES = 882000;
    static constexpr int NAME_CHARS = 8;
    static constexpr int16_t TIMEOUT_MS = 20;

    FormMicrophone();
    ~FormMicrophone() override;

    static Form* instance(void*) { return new FormMicrophone(); }

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override { return true; }  // only the redraw
    int16_t getTimeout() override { return TIMEOUT_MS; }
    void printForm(DisplayAdapter* adapter) override;

    // Asks for the recording's name until one is accepted or the entry is cancelled; true with
    // `path` set to "./Audio/<name>.wav" when accepted.
    bool askFileName(String& path);

    uint8_t* buffer = nullptr;  // from the big-buffer heap; null when it was short
    uint32_t recordedBytes = 0;

private:
    bool nameAccepted(const String& name, String& path);
};
