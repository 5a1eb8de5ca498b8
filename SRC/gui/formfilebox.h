#pragma once

// The full-screen picker of a file field, in pages of 20 names between a Back and a Next row
// (each hidden where there is no page to go to). Entry 0 of the list stands for "no file" and is
// shown as "None"; "Clr" selects it and keeps the picker open. The return value is 1 when a file
// was picked.

#include "gui/form.h"
#include "runtime/messages.h"

#include <cstdint>

class FileSelectbox;
class Label;

class FormFilebox : public Form {
public:
    static constexpr int PAGE = 20;
    static constexpr int16_t TIMER_PERIOD = 100;

    int16_t first;  // index of the first name shown, a multiple of PAGE
    FileSelectbox* box;
    Label* nameLabels[PAGE];
    Label* extraLabels[PAGE];
    int64_t result;
    uint8_t focusSelection;  // the next page build focuses the selected name

    explicit FormFilebox(FileSelectbox* box);
    ~FormFilebox() override;

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    long returnValue() override;

private:
    int16_t boxCount() const;
    void addPageRow(LocaleMessages caption, const char* arrow);
    void addFileRow(int i);
    void showPage(int16_t newFirst, int focusRow);
    void enterRow(int row);
};
