#pragma once

// "Menu" of the device page editor: the device's name and id, "Export settings", "Import
// settings", "File Browser" for devices that have one, and a line with the configuration date
// and the device's firmware version. It only reports the choice; the page editor carries it out.

#include "gui/form.h"
#include "telemetry/devicestruct.h"

#include <cstdint>

class Model;

class FormDeviceOptions : public Form {
public:
    enum Choice : int32_t { CHOICE_NONE = 0, CHOICE_EXPORT = 1, CHOICE_IMPORT = 2, CHOICE_FILE_BROWSER = 3 };

    Model* model;
    Device device;  // a copy taken when the form was built; default when the id is not listed
    int32_t result = CHOICE_NONE;

    FormDeviceOptions(Model* model, uint32_t deviceId);
    ~FormDeviceOptions() override;

    long returnValue() override { return result; }
    bool buttonClicked(ButtonCode code, int repeat) override;

    // "<name> [<low 16 bits>:<high 16 bits>]", each number right-aligned in 5 characters.
    static void formatHeader(const Device& device, char* out, size_t size);
    // "<date> | Version  FW <H>.<L>, CFG <n>".
    static void formatVersionLine(const Device& device, char* out, size_t size);

private:
    FormComponent* exportRow = nullptr;
    FormComponent* importRow = nullptr;
    FormComponent* browserRow = nullptr;

    void buildMenu();
    FormComponent* addChoiceRow(LocaleMessages text);
};
