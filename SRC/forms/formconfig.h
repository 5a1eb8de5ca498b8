#pragma once

// The system configuration screen: one scrolling list of the transmitter-wide settings (language,
// user name, stick mode, sound profile, clock, units, transmit frequency, start-up question, menu
// navigation, screenshot switch, PPM functions, microphone, signal check, vibration). Every edit
// reaches the configuration at once; ./Config.jsn is written once, when the screen closes, and not
// at all while the model lock holds a code. F1 and F2 held together open the output-power screen.

#include "gui/form.h"
#include "gui/servicecombination.h"

#include <cstdint>

class Datebox;
class Inputbox;
class Label;
class Row;
class Selectbox;
class Textbox;
class Timebox;

class FormConfig : public Form {
public:
    FormConfig();
    ~FormConfig() override;

    static Form* instance(void*) { return new FormConfig(); }

    // The rows anew, in the current language, the focus kept on its index.
    void buildMenu();
    void printForm(DisplayAdapter* adapter) override;
    // Every 500 ms: the time row follows the clock.
    bool timerCallback() override;
    int16_t getTimeout() override { return 500; }
    bool buttonClicked(ButtonCode code, int repeat) override;

    void valueChangedCallback(FormComponent* sender);
    void timeChangedCallback(FormComponent* sender);

    // The rows' widgets, by row.
    Selectbox* languageBox = nullptr;
    Textbox* userNameBox = nullptr;
    Label* stickModeLabel = nullptr;
    Selectbox* soundBox = nullptr;
    Datebox* dateBox = nullptr;
    Timebox* timeBox = nullptr;
    Selectbox* distanceBox = nullptr;
    Selectbox* temperatureBox = nullptr;
    Selectbox* intervalBox = nullptr;
    Selectbox* fastStartBox = nullptr;
    Selectbox* reversedBox = nullptr;
    Selectbox* rolloverBox = nullptr;
    Inputbox* screenshotBox = nullptr;
    Selectbox* ppmBox = nullptr;
    Selectbox* jackBox = nullptr;  // null on variants without the phones jack function
    Selectbox* microphoneBox = nullptr;
    Selectbox* checkSignalBox = nullptr;
    Selectbox* vibrationLeftBox = nullptr;
    Selectbox* vibrationRightBox = nullptr;

private:
    void applyValues(FormComponent* sender);
    void applyVibration();
    void applyTime();
    void openStickMode();
    void setStickModeText();

    Row* addCaptionRow(LocaleMessages caption, bool stretch, FormComponent* widget);
    Selectbox* addChoice(LocaleMessages caption, bool stretch, String** options, int count, int index,
                         bool pickList);
    Selectbox* makeChoice(String** options, int count, int index, bool pickList);
    static int boxIndex(const Selectbox* box, int fallback);

    char startLanguage[4];  // the language shown when the screen was built, compared on close
    uint8_t rebuild = 0;    // the language changed: the next print rebuilds the rows
    ServiceCombination combination;

    // Option texts of the choice boxes, taken from the locale when the rows are built.
    String* soundOptions[4];
    String* distanceOptions[2];
    String* temperatureOptions[2];
    String* intervalOptions[2];
    String* ppmOptions[5];
    String* jackOptions[5];
    String* microphoneOptions[3];
    String* vibrationOptions[3];
};
