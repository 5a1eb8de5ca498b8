/*
 * Lists the functions of one model as editable rows and writes edits straight back into that model
 * under a ModelAccessGuard. The constructor fills in missing default functions, then buildMenu
 * sorts the model's functions and makes the rows, so a row's position doubles as the function's
 * index until the next rebuild. Widget edits arrive in changedCallback, while the key handlers
 * add, delete or reset functions and then call buildMenu again to restore that match. Dialogs are
 * opened with the model access closed, and a function is found again by its code afterwards, not
 * by a kept pointer.
 */
#include "forms/formfunctionassignment.h"

#include "forms/setupform.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formyesno.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/formconvertswitches.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 48;
constexpr short HEADER_PADDING = 10;
constexpr short CONTROL_WIDTH = 101;
constexpr short TRIM_WIDTH = 86;
constexpr short TRIM_MAX_WIDTH = 106;
constexpr short LABEL_CHARS = 15;
constexpr short NUMBER_GAP = 4;
constexpr uint8_t LABEL_PADDING = 6;  // a text box's own is 10
constexpr int TRIM_MAX_LIMIT = 100;
constexpr int TRIM_MAX_DEFAULT = 50;
constexpr uint8_t TRIM_MAX_DIGITS = 4;

Label* headerLabel(LocaleMessages text, bool rightAlign)
{
    return new Label(Locale::get(text)->text, rightAlign, HEADER_PADDING, Font::getFont(UI_FONT_BOLD));
}

// Both ends of the range count as user functions; deleteFocusedFunction picks its question by
// this.
bool isUserFunction(int16_t code)
{
    return code >= FUNC_USER_FIRST && code <= FUNC_USER_LAST;
}

}  // namespace

// The member model is set first because step is built from it, so the null argument has already
// been replaced by config.model at that point.
FormFunctionAssignment::FormFunctionAssignment(Model* edited)
    : model(edited ? edited : &config.model), step(*model), labels(MAX_FUNCTIONS), controls(MAX_FUNCTIONS),
      trimControls(MAX_FUNCTIONS), trimMaxes(MAX_FUNCTIONS)
{
    // F1 gets no options icon in the wizard, because there buttonClicked treats KEY_1 as the step
    // back.
    setSoftKeys({step.isWizard() ? NO_KEY : iconKey(Images::Options), textKey(MSG_AUTO), iconKey(Images::Add),
                 iconKey(Images::Delete)});
    step.setStepKeys(*this);
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_FUNCTIONS_ASSIGNMENT));
    padding = 0;
    scrollable = 0;
    setPanelLook(*this);

    addHeaderRow();
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormFunctionAssignment::indexChangedCallback);
    addComponent(list);

    // This has to run before buildMenu so that functions it adds get rows. It changes the model as
    // soon as the form opens, and takes its own model access.
    assignDefault(model);
    buildMenu();
    // buildMenu falls back to the last row when it has no focus to restore; a newly opened form
    // starts at the first one.
    if (list->componentCount() > 0)
        list->setFocus(true, 0);
    checkButtons();
}

FormFunctionAssignment::~FormFunctionAssignment() = default;

// ---- rows --------------------------------------------------------------------------------------

void FormFunctionAssignment::addHeaderRow()
{
    // The header sits in the form and not in the list, so clearRows leaves it alone and list index
    // 0 is the first function. Its widths must match those in addFunctionRow or the columns drift
    // apart; the stretched function heading spans both number and label.
    Row* row = new Row();
    Label* function = headerLabel(MSG_FUNCTION, true);
    function->focusFlags |= FOCUS_STRETCH;
    row->addComponent(function, -1);
    row->addComponent(headerLabel(MSG_CONTROL, true), CONTROL_WIDTH);
    row->addComponent(headerLabel(MSG_TRIM, false), TRIM_WIDTH);
    row->addComponent(headerLabel(MSG_TRIM_MAX, false), TRIM_MAX_WIDTH);
    row->disableFocus(true);
    addComponent(row);
}

// Must be called in model order and inside the model access, as buildMenu does, because it reads
// fn and appends to the index-parallel vectors.
void FormFunctionAssignment::addFunctionRow(int number, ModelFunction& fn)
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    String numberText;
    numberText.int2string(number, 0, 2, 0, false);
    Row* row = new Row();
    // The number, then a gap: a label as wide as its box ("Gyro sens2") starts clear of it. The
    // gap comes out of the label box's own margins, so the label keeps its room.
    const short numberWidth = short(Font::getTextWidth(font, numberText.text) + NUMBER_GAP);
    row->addComponent(new Label(numberText.text, false, 0, font), numberWidth);

    Textbox* label = new Textbox(fn.label, LABEL_CHARS, font, false);
    label->focusFlags |= FOCUS_STRETCH;
    label->padding = LABEL_PADDING;
    Inputbox* control = new Inputbox(&fn.control, font);
    Inputbox* trimControl = new Inputbox(&fn.trimControl, font);
    Intbox32* trimMax
        = new Intbox32(-TRIM_MAX_LIMIT, TRIM_MAX_LIMIT, TRIM_MAX_DEFAULT, 1, TRIM_MAX_DIGITS, nullptr, font);
    trimMax->setToAppend(Locale::get(MSG_PERCENT)->text);
    trimMax->flags |= Intbox32::FLAG_NO_ARROW;
    // The value is set before the callbacks are attached below, so filling the row cannot write
    // back into the model.
    trimMax->setValue(fn.trimMax, true);
    // The limit has no meaning without a trim control, so its box stays hidden until one is
    // assigned; changedCallback keeps this up to date.
    trimMax->setVisible(fn.trimControl.isAssigned());
    for (FormComponent* c :
         {static_cast<FormComponent*>(label), static_cast<FormComponent*>(control),
          static_cast<FormComponent*>(trimControl), static_cast<FormComponent*>(trimMax)}) {
        c->onChange(this, &FormFunctionAssignment::changedCallback);
    }
    row->addComponent(label, -1);
    row->addComponent(control, CONTROL_WIDTH);
    row->addComponent(trimControl, TRIM_WIDTH);
    row->addComponent(trimMax, TRIM_MAX_WIDTH);
    list->addComponent(row);

    // These four appends keep the vectors in step with the list: entry n of each belongs to row n.
    labels.append(label);
    controls.append(control);
    trimControls.append(trimControl);
    trimMaxes.append(trimMax);
}

// The vectors merely point at widgets of the rows, so they must be emptied together with the list.
void FormFunctionAssignment::clearRows()
{
    list->clearComponents();
    labels.clear();
    controls.clear();
    trimControls.clear();
    trimMaxes.clear();
}

void FormFunctionAssignment::buildMenu()
{
    // Read before clearRows, since emptying the list can lose the focused index.
    const int remembered = list->focusedIndex;
    clearRows();
    {
        ModelAccessGuard access(model);
        // Sorting comes before the rows are made; changedCallback and deleteFocusedFunction pass
        // the row number to getFunction and rely on the same order.
        model->sortFunctions();
        for (int i = 0; i < model->functions.count; i++)
            addFunctionRow(i + 1, model->functions.data[i]);
    }
    const int count = list->componentCount();
    // If the old row number is gone, the last row takes the focus. With five rows and index 4
    // focused, a deletion leaves four rows, so the focus goes to index 3.
    if (remembered < 0 || !list->setFocus(true, remembered)) {
        if (count > 0)
            list->setFocus(true, count - 1);
    }
    checkButtons();
}

// Gives -1 when the list is empty or its focus index names no row, so callers need a single test.
int FormFunctionAssignment::focusedRow() const
{
    const int row = list->focusedIndex;
    return row >= 0 && row < list->componentCount() ? row : -1;
}

void FormFunctionAssignment::checkButtons()
{
    bool canAdd;
    {
        ModelAccessGuard access(model);
        // Adding needs both room in the function list and an unused user code.
        canAdd = model->functions.count < MAX_FUNCTIONS && model->findFreeUserFunction() >= 0;
    }
    // This sets how the keys look; addUserFunction and deleteFocusedFunction repeat the checks
    // themselves.
    softKey(F3).type = canAdd ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;  // add
    softKey(F4).type = focusedRow() >= 0 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

void FormFunctionAssignment::indexChangedCallback(FormComponent*)
{
    checkButtons();
}

// Copies all four values of the focused row, whichever widget reported the change, so the sender
// is not needed. A row without vector entries yet, or without a function in the model, is ignored.
void FormFunctionAssignment::changedCallback(FormComponent*)
{
    const int row = focusedRow();
    if (row < 0 || row >= labels.count)
        return;
    bool trimAssigned = false;
    {
        ModelAccessGuard access(model);
        ModelFunction* fn = model->getFunction(row);
        if (!fn)
            return;
        fn->control = controls.data[row]->item;
        fn->trimControl = trimControls.data[row]->item;
        // The box limits of -100 to 100 fit into int8_t, so the cast loses nothing.
        fn->trimMax = static_cast<int8_t>(trimMaxes.data[row]->value);
        fn->label.assign(labels.data[row]->text);
        trimAssigned = fn->trimControl.isAssigned();
        access.markChanged();
    }
    // Done from a local copy after the model access has closed.
    trimMaxes.data[row]->setVisible(trimAssigned);
}

// ---- keys --------------------------------------------------------------------------------------

bool FormFunctionAssignment::buttonClicked(ButtonCode code, int repeat)
{
    // The base form gets the key first; the cases below see just what it leaves unhandled.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        if (step.isWizard()) {
            step.markBack();
            removeForm();
        } else {
            openControlsAssignment();
        }
        return true;
    case KEY_ESC:
        // Escape leaves with the back result both inside and outside the wizard.
        step.markBack();
        removeForm();
        return true;
    case KEY_2:
        autoAssign();
        return true;
    case KEY_3:
        addUserFunction();
        return true;
    case KEY_4:
        deleteFocusedFunction();
        return true;
    case KEY_5:
        step.markNext();
        removeForm();
        return true;
    default:
        return false;
    }
}

void FormFunctionAssignment::openControlsAssignment()
{
    FormManager::instance()->addForm(new FormConvertSwitches(nullptr), true);
    // The controls may have been changed in the other form, so the rows are made anew from the
    // model.
    buildMenu();
}

void FormFunctionAssignment::autoAssign()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_ASSIGN_AUTOMATICALLY),
                                   Locale::get(MSG_DIGITAL_TRIMS_RESET), nullptr, 0, false, 0),
                     true);
    // A zero result means the question was declined, and the model stays untouched.
    if (manager->returnValue == 0)
        return;
    reAssignDefault(model);
    buildMenu();
}

void FormFunctionAssignment::addUserFunction()
{
    String label;
    // Kept beyond the first access block, as the code is what identifies the new function after
    // the text entry.
    int16_t code;
    {
        ModelAccessGuard access(model);
        code = static_cast<int16_t>(model->findFreeUserFunction());
        // A negative code means that no user function is free.
        if (code < 0 || model->functions.count >= MAX_FUNCTIONS)
            return;
        ModelFunction fn;
        fn.code = code;
        fn.control.setProportionalWhenAllowed();
        if (model->addFunction(fn) != 0)
            return;
        access.markChanged();
    }
    // The text entry is modal: it edits a copy while the model access is closed.
    FormManager::instance()->addForm(newTextEntryForm(&label, LABEL_CHARS, false, false), true);
    {
        ModelAccessGuard access(model);
        // The lookup is repeated because the model was open to changes during the entry. The
        // entry's result is not tested: the function stays, with whatever text the copy holds.
        if (ModelFunction* added = model->getFunctionById(code)) {
            added->label.assign(label.text);
            access.markChanged();
        }
    }
    buildMenu();
    const int count = list->componentCount();
    if (count > 0)
        list->setFocus(true, count - 1);
    checkButtons();
}

void FormFunctionAssignment::deleteFocusedFunction()
{
    const int row = focusedRow();
    if (row < 0)
        return;
    // The question shows this copy, since the model access is closed while the dialog is open.
    String label;
    int16_t code = 0;
    {
        ModelAccessGuard access(model);
        ModelFunction* fn = model->getFunction(row);
        if (!fn)
            return;
        label.append(fn->label.text);
        code = fn->code;
    }
    FormManager* manager = FormManager::instance();
    // A user function is gone for good once deleted. Another one is created again by assignDefault
    // below, with its default control and label, if the model's type and options call for it,
    // hence the different question.
    const LocaleMessages question = isUserFunction(code) ? MSG_REALLY_DELETE : MSG_ASSIGN_AUTOMATICALLY;
    manager->addForm(new FormYesNo(Locale::get(question), &label, nullptr, 0, false, 0), true);
    if (manager->returnValue == 0)
        return;
    {
        ModelAccessGuard access(model);
        if (code >= 1 && code <= FUNC_LAST)
            model->deleteFunction(code);
        access.markChanged();
    }
    // Runs after the block above because it opens its own model access, and before buildMenu so
    // that a restored function gets its row.
    assignDefault(model);
    buildMenu();
}
