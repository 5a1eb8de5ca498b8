#pragma once

// The audio player screen: a status line, a paged list of audio files with their navigation rows,
// and play, stop and volume keys. The desktop plays no audio, so the list stays empty, its
// navigation rows hidden, and only F1 (the options) and Esc act.

#include "gui/form.h"
#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Frame;
class Label;
class Row;

class FormAudioPlayer : public Form {
public:
    static constexpr uint16_t PAGE_SIZE = 20;
    static constexpr int16_t TIMER_MS = 200;

    FormAudioPlayer();
    ~FormAudioPlayer() override;

    static Form* instance(void*) { return new FormAudioPlayer(); }

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override { return true; }  // only the redraw
    int16_t getTimeout() override { return TIMER_MS; }

    Vector<FileFolder> entries{PAGE_SIZE, true};  // the page shown
    int32_t pageOffset = 0;
    Label* statusLabel = nullptr;
    Frame* list = nullptr;
    Row* upRow = nullptr;
    Row* backRow = nullptr;
    Row* nextRow = nullptr;

private:
    void setVolumeKeys();
    Row* addPageRow(LocaleMessages caption, const char* arrow, uint8_t padding);

    String path;
    String name;
};
