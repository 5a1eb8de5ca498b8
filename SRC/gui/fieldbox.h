#pragma once

// The base of the fields edited in place sub-field by sub-field (Timebox, Datebox): Enter walks
// forward, Esc walks back, the rotary keys change the edited sub-field at once and the Menu key
// does nothing while editing. Each field says where Enter and Esc lead and how a sub-field
// steps; the keys, the edit state and the height are kept here once.

#include "gui/bformcomponent.h"
#include "gui/font.h"

#include <cstdint>

// Draws the sub-fields of a field from the right edge leftwards: each with its highlight while
// edited, and the separators between them.
class FieldPrinter {
public:
    FieldPrinter(DisplayAdapter* adapter, Font_Enum font, int padding, bool selected, bool editing);
    // A field's text; highlighted when `edited`.
    void field(const char* text, bool edited);
    void separator(const char* text);

private:
    DisplayAdapter* adapter;
    Font_Enum font;
    int x;
    int height;
    uint32_t colour;
    bool editing;
};

class FieldBox : public FormComponent {
public:
    Font_Enum font;
    uint8_t position;  // the sub-field edited; back at 0 when editing ends

    int16_t componentHeight() const override;
    bool buttonClicked(ButtonCode code, int repeat) override;

protected:
    explicit FieldBox(Font_Enum font);

    // Enter: start editing, move to the next sub-field, or end after the last one.
    virtual void enter() = 0;
    // Esc while editing: back one sub-field, or end before the first one.
    virtual void escape() = 0;
    // A rotary step of the edited sub-field; the field clamps and reports the change.
    virtual void step(int delta) = 0;

    // Takes the focus into editing at sub-field `first`.
    void beginEditing(uint8_t first);
    // Leaves editing (back at sub-field 0).
    void endEditing();
    // Leaves editing through Enter past the last sub-field; the held Enter is then ignored, so
    // it does not start editing again.
    void endEditingByEnter();
};
