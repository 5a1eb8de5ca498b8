#pragma once

// "Swash Mix": how strongly roll, elevator and collective pitch move a helicopter's swash plate,
// the swash ring (the limit on the combined cyclic deflection) and its size, with a live picture
// of the cyclic stick inside the ring. A model-menu entry for the current model and a step of the
// new-model wizard; a model that is not a helicopter closes it at once, untouched.

#include "forms/wizardstep.h"
#include "gui/form.h"

class Model;
class Intbox32;
class Buttonbox;
class Row;
class FormComponent;
class DisplayAdapter;

class FormSwashMix : public Form {
public:
    // The picture: a square of this size, its left edge this far from the form's right edge.
    static constexpr int PICTURE_SIZE = 101;
    static constexpr int PICTURE_RIGHT = 111;
    static constexpr int PICTURE_TOP = 20;
    static constexpr int PICTURE_SPACE = 121;  // taken from the widgets' width
    static constexpr int DOT_RADIUS = 5;

    // A null model means the current one.
    explicit FormSwashMix(Model* model);
    ~FormSwashMix() override;

    static Form* instance(void*) { return new FormSwashMix(nullptr); }

    // Change callback of the four number boxes: writes them into a helicopter.
    void selectedIndexChanged(FormComponent* sender);
    // The ring button: toggles the ring, acting only on a click.
    void enabledIndexChanged(FormComponent* sender);
    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override { return step.result(); }
    void printForm(DisplayAdapter* adapter) override;

    // Where the dot goes in the picture for the roll and elevator outputs (-4000..4000); ring is
    // the ring size in percent, 0 without the ring; missing: a function is missing.
    static void dotPosition(int roll, int elevator, int ring, bool missing, int& x, int& y);

    // For tests.
    bool isWizard() const { return step.isWizard(); }
    Intbox32* mixBox(int i) const { return i >= 0 && i < 3 ? mixes[i] : nullptr; }
    Intbox32* ringValueBox() const { return ringValue; }
    Buttonbox* ringButtonOf() const { return ringButton; }
    Row* ringValueRowOf() const { return ringRow; }

private:
    Model* model;
    WizardStep step;
    Intbox32* mixes[3] = {};  // roll, elevator, collective
    Intbox32* ringValue = nullptr;
    Buttonbox* ringButton = nullptr;
    Row* ringRow = nullptr;

    Intbox32* addMixRow(int16_t function, LocaleMessages fallback, int value);
    void printPicture(DisplayAdapter* adapter);
};
