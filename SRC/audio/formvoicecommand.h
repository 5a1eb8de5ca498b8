#pragma once

// "Voice Commands": the model's voice-command mode, its push-to-talk switch and which of the 15
// commands it enables, beside the global command set's labels. Links lead to the learning
// screen of the keyword and of each command; F1 and F2 open the distance table and its graph
// page. Mode, switch and enabled bits go into the model at once, labels into the configuration;
// both are marked changed, so the next save writes them.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class LinkSmall;
class Model;
class Row;
class Selectbox;
class Textbox;

class FormVoiceCommand : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 20;
    static constexpr int COMMAND_ROWS = 15;
    static constexpr int ROWS_ABOVE_COMMANDS = 5;  // mode, switch, keyword link, spacer, header
    static constexpr int KEYWORD_LINK_INDEX = 2;

    FormVoiceCommand();
    ~FormVoiceCommand() override;

    static Form* instance(void*) { return new FormVoiceCommand(); }

    void buildMenu();
    // The widgets from the model and the command set; the callbacks do nothing meanwhile.
    void setValues();
    // Soft keys 3 and 4 highlighted on the keyword link or a command row; key 1 the command
    // recognised last.
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void selectedIndexChanged(FormComponent* component);
    void btnClicked(FormComponent* component);
    void linkClicked(FormComponent* component);

    // The command under the focus: 0 on the keyword link, 1..15 on a command row, -1 elsewhere.
    int focusedCommand();

    Model* model;
    String key1Text;
    String* modeTexts[3] = {};
    Selectbox* modeBox = nullptr;
    Row* pttRow = nullptr;
    Inputbox* pttBox = nullptr;
    LinkSmall* keywordLink = nullptr;
    int rowsAbove = ROWS_ABOVE_COMMANDS;
    Vector<Textbox*> labelBoxes;
    Vector<Buttonbox*> enableBoxes;
    Vector<LinkSmall*> learnLinks;
    bool loading = true;

private:
    void addCommandRow(int n);
    void showByMode(uint8_t mode);
    void storeLabel(int n);
    void openSettings(int k);
    void askReset(int k);
};
