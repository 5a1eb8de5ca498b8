/*
 * Shows four rows of picture and text and answers the index of the one picked. The constructor
 * builds the rows and puts the focus on the stored choice; from then on the focus is the
 * selection, and buttonClicked writes choice just before it closes the dialog. PICTURES and the
 * texts in buildMenu run parallel to the rows, so a new option needs an entry in both and a larger
 * CHOICES.
 */
#include "forms/formglobalsingleselect.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

namespace {

const Image* const PICTURES[FormGlobalSingleSelect::CHOICES]
    = {&Images::Global, &Images::Single, &Images::FM_A, &Images::FM_B};
const char* const GROUP_LETTERS[2] = {" A", " B"};

}  // namespace

FormGlobalSingleSelect::FormGlobalSingleSelect(int choice_) : initialChoice(choice_), choice(choice_)
{
    setSoftKeys({textKey(MSG_ESC), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SELECT_OPTION));
    setPanelLook(*this);
    buildMenu();
}

void FormGlobalSingleSelect::buildMenu()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    for (int i = 0; i < 2; i++) {
        groupTexts[i].assign(Locale::get(MSG_FLIGHT_MODE_GROUP)->text);
        groupTexts[i].append(GROUP_LETTERS[i]);
    }
    // Taken after both appends, because these are pointers into the groupTexts strings.
    const char* texts[CHOICES] = {Locale::get(MSG_GLOBAL)->text, Locale::get(MSG_SEPARATE)->text,
                                  groupTexts[0].text, groupTexts[1].text};
    const int16_t height = int16_t(Font::getFontHeight(font) * 3 / 2);
    for (int i = 0; i < CHOICES; i++) {
        Row* row = new Row();
        row->fixedHeight = height;
        auto* picture = new Buttonbox(nullptr, PICTURES[i], font);
        picture->disableFocus(true);
        row->addComponent(picture);
        auto* text = new Label(texts[i], false, TEXT_PADDING, font);
        text->alignment = Label::ALIGN_LEFT;
        row->addComponent(text);
        addComponent(row);
    }
    focusChoice();
}

void FormGlobalSingleSelect::focusChoice()
{
    // From the stored choice (limited to the rows) down to the first row that takes the focus.
    for (int n = std::clamp(choice, 0, CHOICES - 1); n >= 0; n--)
        if (setFocus(true, n))
            return;
}

bool FormGlobalSingleSelect::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_ESC:
        // Puts back the opening value even when it matches no row.
        choice = initialChoice;
        break;
    case KEY_5:
    case KEY_ENTER:
        // Rows are added in choice order, so the focused row's index is the answer.
        choice = focusedIndex;
        break;
    default:
        return false;
    }
    removeForm();
    return true;
}
