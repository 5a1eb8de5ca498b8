#pragma once

// "New Model": the model's name and one of four model types, and the driver of the new-model
// wizard. F5 shows the steps one after another, each modally on one working model: image
// settings, basic properties, function assignment, servo assignment and, for a helicopter whose
// swash the transmitter mixes, swash mix. "Create and activate model?" answered Yes makes the
// working model the current one, saves everything, shows its servo set-up and returns to the
// main screen. Leaving the steps keeps the working model with its edits for the next F5.
// Opened from the model menu and by the start-up form when the configured model cannot be loaded.

#include "gui/form.h"
#include "runtime/messages.h"

#include <cstdint>
#include <memory>

class Buttonbox;
class FormComponent;
class Model;
class Textbox;
struct Image;

class FormModelType : public Form {
public:
    static constexpr uint8_t HELP_PAGE = 52;
    static constexpr int16_t TIMER_MS = 40;
    static constexpr short NAME_LENGTH = 20;  // characters
    static constexpr int TYPE_COUNT = 4;      // Aero, Heli, General, X-Copter: model types 1..4

    // The steps of the wizard, in their order; CREATE and LEAVE end it.
    enum Step : int8_t {
        STEP_IMAGES = 0,
        STEP_BASIC_PROPERTIES,
        STEP_FUNCTIONS,
        STEP_SERVOS,
        STEP_SWASH_MIX,
        STEP_CONFIRM,
        STEP_CREATE,
        STEP_LEAVE,
    };

    Textbox* nameBox = nullptr;
    Buttonbox* aeroButton = nullptr;
    Buttonbox* heliButton = nullptr;
    Buttonbox* generalButton = nullptr;
    Buttonbox* copterButton = nullptr;
    std::unique_ptr<Model> workModel;  // null until the first tick, and after the creation
    bool started = false;              // the first tick has run
    bool locked = false;               // left locked by the passphrase: the form only closes

    FormModelType();
    ~FormModelType() override;

    static Form* instance(void*) { return new FormModelType(); }

    void buildMenu();
    // F5 active only with a name and a type.
    void checkButtons();
    void selectedIndexChanged(FormComponent* sender);
    // The click handler of type button N: that button checked.
    template<int N> void buttonboxClicked();

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }

    // The type button of index 0..3, and the model type (1..4) of the checked one, 0 for none.
    Buttonbox* typeButton(int index) const;
    int32_t checkedType() const;

    // Whether the swash-mix step is shown for this model: a helicopter whose swash neither the
    // servos' mechanics nor an external flybarless unit mix.
    static bool swashNeedsMixing(const Model& m);

private:
    void saveCurrentModelFirst();
    Buttonbox* addTypeButton(LocaleMessages caption, const Image& picture);
    void runWizard();
    // Shows step `step` modally on the working model; the step it leads to.
    Step runStep(Step step);
    void createModel();
    void leaveSteps();
};
