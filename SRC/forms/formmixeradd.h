#pragma once

// The dialog that adds a free mix to the current model: master ("From"), slave ("To"), the
// intensity ("Master Value") and, for a throttle master, the throttle asymmetric choice. The mix
// is created as soon as a slave is chosen and changed in place by every later edit. F1 removes
// the mix it created and closes; F5 and Esc keep it; "Advanced" keeps it and asks for its
// settings. returnValue: 0 nothing added, 1 added, 2 added and its settings wanted.

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Intbox32;
class Label;
class LinkSmall;
class Model;
class Row;
class Selectbox;
class String;

class FormMixerAdd : public Form {
public:
    // updateMix results besides addMix's.
    static constexpr int NO_SLAVE = 7;

    Model* model;
    Vector<String*>& names;  // the list screen's source lists, not owned
    Vector<short>& codes;
    int butterflyCount;
    int created = -1;  // index of the mix this dialog created; -1 while none
    bool throttleAsymmetric = true;
    long result = 0;

    Selectbox* masterBox = nullptr;
    Row* asymmetricRow = nullptr;
    Label* asymmetricLabel = nullptr;
    Buttonbox* asymmetricToggle = nullptr;
    Selectbox* slaveBox = nullptr;
    Intbox32* valueBox = nullptr;
    LinkSmall* advanced = nullptr;

    FormMixerAdd(Vector<String*>& names, Vector<short>& codes, int butterflyCount);
    ~FormMixerAdd() override;

    void buildMenu();
    // Creates or updates the mix from the widgets: 0 done, NO_SLAVE when no mix exists yet and no
    // slave is chosen, else Model::addMix's refusal.
    int updateMix();

    void selectedIndexChanged(FormComponent* slave);
    void valueboxIndexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override { return result; }

    // "Direction" of a mix with this master: both directions (0) for aileron and rudder masters.
    static uint8_t directionFor(int master);

private:
    int codeAt(const Selectbox* box) const;
    void removeCreated();
};
