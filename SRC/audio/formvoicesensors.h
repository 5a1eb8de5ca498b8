#pragma once

// "Sensors & Variables": for the receiver voltage, the two antenna signals and every telemetry
// value of the model, whether it takes part in the periodic announcements ("Repeat"), in the
// switch-triggered ones ("Trigger"), and at which priority. Every edit goes into the model at once.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Frame;
class Model;
class Selectbox;
class String;

class FormVoiceSensors : public Form {
public:
    // The three fixed rows: receiver voltage, antenna 1, antenna 2.
    static constexpr int FIXED_ROWS = 3;

    // The telemetry value a row edits, looked up again at every edit.
    struct ValueRef {
        uint32_t id;
        uint8_t param;
    };

    explicit FormVoiceSensors(Model* model);
    ~FormVoiceSensors() override;

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;

    void selectedIndexChanged(FormComponent* component);

    Model* model;
    String* priorities[3];
    Buttonbox* fixedRepeat[FIXED_ROWS] = {};
    Buttonbox* fixedTrigger[FIXED_ROWS] = {};
    Selectbox* fixedPriority[FIXED_ROWS] = {};
    Frame* body = nullptr;
    Vector<Buttonbox*> triggerBoxes;
    Vector<Buttonbox*> repeatBoxes;
    Vector<Selectbox*> priorityBoxes;
    Vector<ValueRef> refs;
    int telemetryCount = 0;
    bool building = true;

private:
    void addFixedRow(int n);
    void addValueRow(const String& label, bool repeat, bool trigger, int32_t priority);
    void addHeading(const String& label);
    Selectbox* priorityBox(int index);
    bool changeFixed(FormComponent* component);
    void changeValue(FormComponent* component);
};
