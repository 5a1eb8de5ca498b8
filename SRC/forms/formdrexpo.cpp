/*
 * Shows a read-only table with one row per model function and refreshes its numbers in place. The
 * constructor adds a fixed header and a list frame, which buildMenu fills through addRow. Each
 * row's boxes also go into parallel vectors, and setValues writes the shown flight mode's numbers
 * through them. One index therefore serves as row, vector position and function number, so addRow
 * has to append to every vector. The timer repeats setValues, and the key handler passes the
 * focused row on to the editor.
 */
#include "forms/formdrexpo.h"

#include "forms/formdrexpoedit.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 23;
// Spans the two rate boxes below it: 2 * 67 = 134.
constexpr short HEADER_WIDTH = 134;
constexpr short SCOPE_WIDTH = 43;
constexpr short BOX_WIDTH = 67;
constexpr short EXPO_NEG_WIDTH = 72;
constexpr short RATE_RANGE = 125;
constexpr short EXPO_RANGE = 100;

}  // namespace

// The list must exist before buildMenu, which clears and fills it, and before showEditKey, which
// reads its focused index.
FormDrExpo::FormDrExpo() : FineTuningForm(nullptr)
{
    ValuesUpdate update(*this);
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, textKey(MSG_EDIT), textKey(MSG_OK)});
    setTitle(Locale::get(MSG_DUAL_RATE_EXPO));
    helpPage = HELP_PAGE;
    addHeader();
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormDrExpo::rowFocused);
    addComponent(list);
    beginBuild();
    padding = 0;
    scrollable = 0;
    buildMenu();
    showEditKey();
}

// Boxes placed in a row belong to the component tree; the ones left out of a row have no parent
// and are deleted here.
FormDrExpo::~FormDrExpo()
{
    for (unsigned i = 0; i < unshown.count; i++)
        delete unshown.data[i];
}

void FormDrExpo::addHeader()
{
    Row* header = new Row();
    header->disableFocus(true);
    auto* name = new Label(Locale::get(MSG_FUNCTION)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    name->focusFlags |= FOCUS_STRETCH;
    header->addComponent(name);
    for (LocaleMessages text : {MSG_DUAL_RATE_HEADER, MSG_EXPONENTIAL})
        header->addComponent(
            new Label(Locale::get(text)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)),
            HEADER_WIDTH);
    header->addComponent(new Spacer(SCOPE_WIDTH, 1), SCOPE_WIDTH);
    addComponent(header);
}

Intbox32* FormDrExpo::createIntbox(short range)
{
    auto* box = new Intbox32(-range, range, 0, 1, 4, nullptr, Font::getFont(UI_FONT_REGULAR));
    box->setToAppend(Locale::get(MSG_PERCENT));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    box->disableFocus(true);
    return box;
}

// Rebuilds all rows. The vectors hold plain pointers to boxes inside the rows, so they are emptied
// before clearComponents drops those rows. The focused index is saved first and put back once the
// new rows exist.
void FormDrExpo::buildMenu()
{
    rateNegBoxes.clear();
    ratePosBoxes.clear();
    expoNegBoxes.clear();
    expoPosBoxes.clear();
    scopeIcons.clear();
    for (unsigned i = 0; i < unshown.count; i++)
        delete unshown.data[i];
    unshown.clear();
    const int remembered = list->focusedIndex;
    list->clearComponents();
    {
        ModelAccessGuard access;
        // A null result marks the end of the functions, so no count is needed.
        for (int i = 0; const ModelFunction* f = model->getFunction(i); i++)
            addRow(*f);
    }
    setValues();
    if (remembered >= 0)
        list->setFocus(true, remembered);
}

void FormDrExpo::addRow(const ModelFunction& f)
{
    Row* row = new Row();
    auto* name = new Label(f.label.text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    name->focusFlags |= FOCUS_STRETCH;
    row->addComponent(name);
    Intbox32* rateNeg = createIntbox(RATE_RANGE);
    Intbox32* ratePos = createIntbox(RATE_RANGE);
    Intbox32* expoNeg = createIntbox(EXPO_RANGE);
    Intbox32* expoPos = createIntbox(EXPO_RANGE);
    row->addComponent(rateNeg, BOX_WIDTH);
    row->addComponent(ratePos, BOX_WIDTH);
    // A motor that turns one way has no negative throttle half. A spacer of the same width takes
    // the box's place, which keeps the positive expo in its column, while the box itself still
    // goes into expoNegBoxes so that the indexes stay aligned.
    const bool oneSided = f.code == FUNC_THROTTLE && (model->modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
    if (oneSided) {
        row->addComponent(new Spacer(EXPO_NEG_WIDTH, 1), EXPO_NEG_WIDTH);
        unshown.append(expoNeg);
    } else {
        row->addComponent(expoNeg, EXPO_NEG_WIDTH);
    }
    row->addComponent(expoPos, BOX_WIDTH);
    auto* scope = new Buttonbox(nullptr, &Images::Global, Font::getFont(UI_FONT_REGULAR));
    scope->disableFocus(true);
    row->addComponent(scope, SCOPE_WIDTH);
    list->addComponent(row);
    rateNegBoxes.append(rateNeg);
    ratePosBoxes.append(ratePos);
    expoNegBoxes.append(expoNeg);
    expoPosBoxes.append(expoPos);
    scopeIcons.append(scope);
}

void FormDrExpo::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    FlightMode* mode = shownFlightMode();
    if (!mode)
        return;
    const unsigned rows = rateNegBoxes.count;
    // Bounded by both counts, as the rows and the flight mode's specs are separate lists.
    for (unsigned i = 0; i < rows && i < mode->functionSpecs.count; i++) {
        int8_t dn = 0, dp = 0, en = 0, ep = 0;
        mode->functionSpecs[i].getRawDrExpo(&dn, &dp, &en, &ep);
        rateNegBoxes.data[i]->setValue(dn, true);
        ratePosBoxes.data[i]->setValue(dp, true);
        expoNegBoxes.data[i]->setValue(en, true);
        expoPosBoxes.data[i]->setValue(ep, true);
        const ModelFunction* f = model->getFunction(int(i));
        showScope(scopeIcons.data[i], f && (f->flags & FUNCTION_G_DR));
    }
}

void FormDrExpo::showEditKey()
{
    softKey(F4).type = list->focusedIndex >= 0 ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;
}

// The base form sees the key first. With no valid row focused the key is reported as not handled.
bool FormDrExpo::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_4:
    case KEY_ENTER: {
        const int row = list->focusedIndex;
        if (row < 0 || row >= int(rateNegBoxes.count))
            return false;
        FormManager::instance()->addForm(new FormDrExpoEdit(model, row), true);
        setValues();
        return true;
    }
    default:
        return closeOnKey5OrEsc(code);
    }
}

// The active flight mode is taken before the reload, so that the values shown belong to it.
bool FormDrExpo::timerCallback()
{
    flightModeIndex = int16_t(model->actualFlightMode);
    showEditKey();
    setValues();
    return true;
}
