#pragma once

// "Free Mixes": every free mix of the current model a row with its master and slave function,
// its intensity in the shown flight mode and the scope button that makes its settings common to
// all flight modes or separate per flight mode. F1 copies the focused mix, F2 adds one
// (FormMixerAdd), F3 deletes the focused one after a question, F4 opens its settings
// (FormMixerSetting). Edits are written at once; a copy, an add and a delete rebuild the rows.

#include "forms/finetuning.h"
#include "model/model_mix.h"
#include "runtime/vector.h"

#include <cstdint>

class Buttonbox;
class Frame;
class Intbox32;
class Selectbox;
class String;

// The scope of one free mix: the common flag of its connection; becoming common copies the whole
// record of the shown flight mode (switch, delays, outputs, links, curve) into every other one.
class FreeMixScope : public ScopeGroup {
public:
    explicit FreeMixScope(int index) : index(unsigned(index)) {}
    bool isCommon(Model& model) const override;
    void setCommon(Model& model, bool common) override;
    void copyValues(const FlightMode& from, FlightMode& to) override;

private:
    unsigned index;
};

class FormMixer : public FineTuningForm {
public:
    static constexpr uint8_t HELP_PAGE = 30;
    static constexpr short INTENSITY_LIMIT = 100;

    Frame* list = nullptr;  // the rows, owned by the form as its child
    // Index-parallel to the rows; the widgets belong to their rows.
    Vector<Selectbox*> masterBoxes{MAX_MIXES};
    Vector<Selectbox*> slaveBoxes{MAX_MIXES};
    Vector<Intbox32*> intensityBoxes{MAX_MIXES};
    Vector<Buttonbox*> scopeButtons{MAX_MIXES};
    // The choices of the master and slave selectors, index-parallel: "..." (code 0), the model's
    // functions, and last "Butterfly" (code 31) when the model has one. The names point at the
    // functions' labels and at message texts (not owned). Slaves are offered the list without its
    // last `butterflyCount` entries.
    Vector<String*> names;
    Vector<short> codes;
    int butterflyCount = 0;

    FormMixer();
    ~FormMixer() override;

    void buildMenu();
    void setValues() override;
    Intbox32* createIntbox(short limit);
    void checkButtons();

    void selectedIndexChanged(FormComponent* list);
    void changedCallback(FormComponent* sender);
    void globalLocalChanged(FormComponent* button);

    bool buttonClicked(ButtonCode code, int repeat) override;

    // The source lists of `model`: entry 0 "...", its functions, "Butterfly" for an aero model
    // with a wing type; the butterfly count (0 or 1).
    static int buildSources(Model& model, Vector<String*>& names, Vector<short>& codes);
    // The first entry of `codes` holding `code`; -1 when none does.
    static int indexOfCode(const Vector<short>& codes, int code);

    static Form* instance(void*) { return new FormMixer(); }

private:
    void addHeader();
    void addRow();
    int rowCount() const { return int(masterBoxes.count); }
    int focusedRow() const;
    bool isFull();
    void focusRow(int row);
    void copy();
    void add();
    void remove();
    void edit();
};
