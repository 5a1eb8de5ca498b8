#pragma once

// The options of one flight mode, opened from the flight-mode list: the sound that announces the
// flight mode and the model's announcement switch ("FM-Annonc", one for the whole model), then
// three actions, each confirmed first: make the flight mode the default one, delete it (both
// hidden for the default flight mode itself) and reset all flight modes.

#include "forms/finetuning.h"
#include "gui/form.h"

class FileSelectbox;
class Inputbox;
class Label;
class Model;

class FormFlightModeOptions : public Form {
public:
    FormFlightModeOptions(Model* model, int index);
    ~FormFlightModeOptions() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    // Change handler of the sound box and the switch box.
    void selectedIndexChanged(FormComponent* sender);

private:
    Model* model;
    int16_t index;
    SoundFileList sounds;
    FileSelectbox* soundBox = nullptr;
    Inputbox* switchBox = nullptr;
    FormComponent* actions[3] = {};  // default, delete, reset; null when not built

    void build(const FlightMode& mode);
    void addAction(int slot, LocaleMessages text, bool shown);
    // The action row with the focus: 0 default, 1 delete, 2 reset; -1 none.
    int focusedAction();
    // Asks `question` (with `line`, may be null); true on Yes.
    static bool confirmed(LocaleMessages question, const String* line);
    void runAction(int action);
};
