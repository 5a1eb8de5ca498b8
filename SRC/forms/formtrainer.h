#pragma once

// "Wireless Modes/Trainer": the transmitter's trainer role (Default, Student, Teacher, Teacher
// with the PPM input, Double Path), the trainer switch, pairing of the model's primary, secondary
// and 900 MHz receivers, the 900 MHz backup, the Double Path alarm, the 24-channel multimode, the
// trainer setting of every model function and four emulated controls. F1 switches transmission
// off, blocks single radio modules or switches transmission back on.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Inputbox;
class Intbox32;
class Label;
class Model;
class Selectbox;

class FormTrainer : public Form {
public:
    static constexpr int MODE_COUNT = 5;
    static constexpr int EMULATED_CONTROLS = 4;
    // The blocking choice's entries 1..4 (index - 1): modules blocked, 255 = transmission off.
    static const uint8_t BlockingTable[4];

    FormTrainer();
    ~FormTrainer() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return 100; }
    void printForm(DisplayAdapter* adapter) override;

    void modeChangeCallback(FormComponent* sender);
    void selectedIndexChanged(FormComponent* sender);
    void buttonIndexChanged(FormComponent* sender);
    static Form* instance(void*) { return new FormTrainer(); }

    // The TrainerMode of the chosen entry; 0 when none is chosen.
    int chosenMode() const;
    // Transmission on and no module blocked.
    static bool transmitting();

    // Widgets, read by the tests.
    Selectbox* modeChoice = nullptr;
    Inputbox* trainerSwitchBox = nullptr;
    Buttonbox* pairPrimary = nullptr;
    Buttonbox* pairSecondary = nullptr;
    Buttonbox* enable900 = nullptr;
    Buttonbox* pair900 = nullptr;
    Selectbox* alarmChoice = nullptr;
    Buttonbox* channels24 = nullptr;
    Selectbox* blockingChoice = nullptr;  // owned, shown through the full-screen picker only
    Vector<Intbox32*> percentBoxes{24};
    Vector<Intbox32*> channelBoxes{28};
    Vector<Buttonbox*> enableButtons{28};
    Vector<Intbox32*> inputBars{28};
    Vector<Label*> modeTexts{24};
    Inputbox* emulatedFields[EMULATED_CONTROLS] = {};
    bool contentShown = true;

private:
    Model* model;
    const char* modeNames[MODE_COUNT] = {};
    int32_t modeValues[MODE_COUNT] = {};
    const char* blockingTexts[5] = {};
    const char* alarmTexts[4] = {};
    int functionCount = 0;
    int emulatedHeaderRow = 0;
    uint16_t pairingPause = 0;
    uint16_t teacherCountdown = 0;
    uint8_t updating = 1;

    void buildRows();
    void addFunctionRow(int index);
    void addEmulatedRow(int k);
    FormComponent* row(int index) { return getComponent(index); }
    int indexOfMode(int32_t value) const;
    void applyVisibility(int v);
    void apply(FormComponent* changed);
    void applyFunctions(FormComponent* changed);
    void applyEmulated(FormComponent* changed);
    void showContent(bool shown);
    void setOnlineImage();
    void refreshPairingImages();
    void updateBars();
    void printOffline(DisplayAdapter* adapter);
    void pressF1();
    static bool confirmedDisable();
};
