#pragma once

// The read-only Info screen: product, firmware version, memory-card figures, the receiver
// identifiers of the current model for each radio module with their bands and a wait icon that
// blinks while the module's receiver is silent, and the identification of the inner processors.
// F1 and F2 held together add the build date and the bootloader line.

#include "gui/form.h"
#include "gui/servicecombination.h"

#include <cstdint>

class Buttonbox;
class Label;
class Model;

class FormInfo : public Form {
public:
    enum Module : uint8_t { MODULE_TXP = 0, MODULE_TXS = 1, MODULE_TXB = 2, MODULE_COUNT = 3 };

    FormInfo();

    static Form* instance(void*) { return new FormInfo(); }

    void buildMenu(bool withBuildDetails);
    // Every 500 ms: the identifier lines and the wait icons.
    bool timerCallback() override;
    int16_t getTimeout() override { return 500; }
    bool buttonClicked(ButtonCode code, int repeat) override;

    Model* model;  // the current model, read for the receiver identifiers
    Label* idLabels[MODULE_COUNT] = {};
    Buttonbox* waitIcons[MODULE_COUNT] = {};

private:
    void addModuleRow(Module module, const char* band);
    void addProcessorRows();
    void updateModules();

    ServiceCombination combination;
};
