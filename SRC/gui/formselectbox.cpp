/*
 * Builds one row per option of a Selectbox when constructed, then lets the key handler either
 * write the focused row's index back into the box or close without touching it; rows and options
 * share the same numbering.
 */
#include "gui/formselectbox.h"

#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

FormSelectbox::FormSelectbox(Selectbox* box_) : result(0), box(box_)
{
    init();
    if (!box)
        return;
    for (int i = 0; i < box->count; ++i) {
        const char* text = box->optionText(i);
        Row* row = new Row();
        row->addComponent(new Label(text ? text : "", false, 10, Font::getFont(i == box->index ? 1 : 0)));
        addComponent(row);
    }
    if (box->index >= 0)
        setFocus(true, box->index);
}

FormSelectbox::~FormSelectbox() = default;

void FormSelectbox::init()
{
    result = 0;
    setSoftKeys({textKey(MSG_ESC), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SELECT_OPTION));
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);  // the colour at build time, not the role
}

long FormSelectbox::returnValue()
{
    return result;
}

bool FormSelectbox::buttonClicked(ButtonCode code, int repeat)
{
    // The base class handles the key first, and its answer is dropped so that the confirm and
    // leave keys below are checked in any case.
    Form::buttonClicked(code, repeat);
    if (code == KEY_5 || code == KEY_ENTER) {
        // A null box or a focus outside 0..count-1 only closes the form, with result still 0.
        if (box && focusedIndex >= 0 && focusedIndex < box->count && focusedIndex != box->index) {
            result = 1;
            box->setIndex(focusedIndex);
        }
        removeForm();
        return true;
    }
    if (code == KEY_1 || code == KEY_ESC) {
        removeForm();
        return true;
    }
    return false;
}
