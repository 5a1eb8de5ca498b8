#pragma once
// "File Transfer": follows one running file operation of its caller (DeviceFTP), stepping it
// from its own 20 ms timer and showing its progress; Esc, F1 or Menu ask "Really exit?", whose
// Yes cancels the transfer. The form closes itself once the operation has ended. The caller
// starts the operation, keeps owning the DeviceFTP and resets it after the form has closed.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class DeviceFTP;

class FormFileProgress : public Form {
public:
    static constexpr int16_t TIMER_PERIOD = 20;

    DeviceFTP* ftp;     // not owned
    String* fileName;   // not owned; may be null
    String* target;     // not owned; may be null
    bool question;      // "Really exit?" is asked
    uint32_t lastTick;  // txGetTime of the last step
    String titleText;

    // With a null DeviceFTP the form closes at once.
    FormFileProgress(DeviceFTP* ftp, String* fileName, String* target);
    ~FormFileProgress() override;

    int16_t getTimeout() override;
    long returnValue() override;
    bool timerCallback() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;
    void checkButtons();

    // The progress of `ftp` as both transfer screens draw it: the bar (or the wait image without a
    // total) and, `withCount`, the count right-aligned at the progress line. False when the
    // operation failed, was cancelled or its device is gone.
    static bool printProgress(DisplayAdapter* adapter, DeviceFTP& ftp, bool withCount);
    // The bar's filled width for a track of `track` pixels: done clamped to total, in 64 bits.
    static int barWidth(int track, uint32_t done, uint32_t total);
    // The text drawn right-aligned `RIGHT_MARGIN` px from the right edge at row y.
    static void printRight(DisplayAdapter* adapter, const char* text, int y, Font_Enum font);
    // "Really exit?" centred near the top.
    static void printQuestion(DisplayAdapter* adapter);

    static constexpr int RIGHT_MARGIN = 10;
    static constexpr int BAR_X = 10;
    static constexpr int BAR_Y = 80;
    static constexpr int BAR_HEIGHT = 30;
    static constexpr int FILL_INSET = 2;
    static constexpr int FILL_LESS = 32;  // the filled track is this much narrower than the form
    static constexpr int COUNT_Y = 125;
    static constexpr int NAME_Y = 55;
    static constexpr int QUESTION_Y = 30;

private:
    void toggleQuestion();
};
