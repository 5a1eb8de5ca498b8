#pragma once

// The template distances of the command set: two pages of eight commands with the last
// distance of each of their three templates ("..." for a template without a recorded word),
// and a graph page that shows the noise level only.

#include "gui/form.h"

#include <cstdint>

class VoiceRecognitionData;

class FormVoiceRecognitionTest : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 40;
    static constexpr int ROWS_PER_PAGE = 8;

    explicit FormVoiceRecognitionTest(bool graph);
    ~FormVoiceRecognitionTest() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override { return true; }
    int16_t getTimeout() override { return TIMEOUT_MS; }
    void printForm(DisplayAdapter* adapter) override;

    uint8_t page = 0;
    uint8_t graph;
    VoiceRecognitionData* data;

private:
    void setKeyKinds();
    void printRow(DisplayAdapter* adapter, int command, int y);
};
