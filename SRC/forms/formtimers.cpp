/*
 * Lists the model's timers, one row each, and opens the dialogs that add to, change or shorten the
 * list. A row's index is also its timer's index in the model, so the rows are rebuilt after each
 * of these operations instead of being patched. buildMenu does that and restores the focus, and
 * checkButtons then matches the soft keys to the focused row and the number of timers.
 */
#include "forms/formtimers.h"

#include "forms/formtimeroptions.h"
#include "forms/formtimersedit.h"
#include "forms/setupform.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model_timer.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 79;
constexpr short NUMBER_WIDTH = 29;
constexpr short KIND_WIDTH = 192;
constexpr int MAX_TIMERS = 10;

// The name of a timer kind; a kind the list does not know shows as its number.
String kindText(int kind)
{
    // Indexed by the kind value, so the order is fixed by the model. The bound in the test below
    // must grow with this list.
    static constexpr LocaleMessages KINDS[] = {MSG_STANDARD, MSG_FREE_RUNNING, MSG_LAPS};
    String text;
    if (kind >= 0 && kind < 3)
        text.assign(Locale::get(KINDS[kind])->text);
    else
        text.int2string(kind, 0, 0, 0, false);
    text.append(" >>");
    return text;
}

}  // namespace

FormTimers::FormTimers() : model(&config.model)
{
    setTitle(Locale::get(MSG_TIMERS));
    helpPage = HELP_PAGE;
    // The first four take their look from the focused row (checkButtons).
    setSoftKeys({iconKey(Images::Options, SOFTKEY_EMPTY), iconKey(Images::Add, SOFTKEY_EMPTY),
                 iconKey(Images::Delete, SOFTKEY_EMPTY), textKey(MSG_EDIT, SOFTKEY_EMPTY), textKey(MSG_OK)});
    // The form listens to itself, so that a change of the focused row updates the look of the soft
    // keys.
    onChange(this, &FormTimers::selectedIndexChanged);
    setPanelLook(*this);
    buildMenu();
}

FormTimers::~FormTimers() = default;

// Takes a guard of its own. buildMenu closes its guard block before it reaches this through
// checkButtons.
int FormTimers::timerCount()
{
    ModelAccessGuard access(model);
    return int(model->timers.count);
}

void FormTimers::buildMenu()
{
    // Has to be read before the rows are cleared. A negative index, as when no row had the focus,
    // becomes row 0 below.
    const int remembered = focusedIndex;
    clearComponents();
    {
        ModelAccessGuard access(model);
        // getTimer ends the loop by returning null past the last timer. The mask strips the other
        // bits of the type, which would otherwise make the kind look unknown.
        for (int i = 0; const Timer* timer = model->getTimer(i); i++)
            addRow(i, timer->label.text, timer->type & TIMER_TYPE_MASK);
        access.markChanged();
    }
    if (componentCount() > 0)
        focusRowOrAbove(*this, remembered < 0 ? 0 : remembered);
    jumpScroll();
    checkButtons();
}

void FormTimers::addRow(int index, const char* label, int kind)
{
    Row* row = new Row();
    String number;
    number.int2string(index + 1, 0, 2, 0, false);
    row->addComponent(new Label(number.text, true, 0, Font::getFont(UI_FONT_BOLD)), NUMBER_WIDTH);
    // A timer without a label shows an ellipsis, so its row is not left blank.
    auto* name = new Label(*label ? label : Locale::get(MSG_ELLIPSIS)->text, false, TEXT_PADDING,
                           Font::getFont(UI_FONT_REGULAR));
    name->focusFlags |= FOCUS_STRETCH;
    row->addComponent(name);
    auto* link = new LinkSmall(kindText(kind), false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    row->addComponent(link, KIND_WIDTH);
    addComponent(row);
}

// Sets only the look. buttonClicked tests the focus again before deleting or editing, and add
// depends on the result of addTimer.
void FormTimers::checkButtons()
{
    const bool focused = focusedIndex >= 0 && focusedIndex < componentCount();
    softKey(F1).type = SOFTKEY_ICON_ALT;
    softKey(F2).type = timerCount() < MAX_TIMERS ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;  // Add
    softKey(F3).type = focused ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;                    // Delete
    softKey(F4).type = focused ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;                     // Edit
}

void FormTimers::selectedIndexChanged(FormComponent*)
{
    checkButtons();
}

void FormTimers::add()
{
    int result;
    {
        ModelAccessGuard access(model);
        Timer timer;
        result = model->addTimer(timer);
        access.markChanged();
    }
    // A result other than 0 means no timer was added, so the list and the focus stay as they are.
    if (result != 0)
        return;
    buildMenu();
    // buildMenu has put the focus back on the earlier row, so it is moved to the last one here,
    // and scrolling and soft keys are brought up to date again.
    focusRowOrAbove(*this, componentCount() - 1);
    jumpScroll();
    checkButtons();
}

void FormTimers::remove()
{
    // Read before the question opens, so the answer applies to the row that was focused when the
    // key was pressed.
    const int row = focusedIndex;
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_DELETE), nullptr, nullptr, 0, false, 0), true);
    if (manager->returnValue != 1)
        return;
    {
        ModelAccessGuard access(model);
        model->deleteTimer(row);
        access.markChanged();
    }
    buildMenu();
}

void FormTimers::edit()
{
    FormManager::instance()->addForm(new FormTimersEdit(model, focusedIndex), true);
    // The label or the kind may have changed, and the rows hold only texts made when they were
    // built.
    buildMenu();
}

bool FormTimers::buttonClicked(ButtonCode code, int repeat)
{
    // The focused widget comes first; Enter edits the timer only if nothing there used it. Delete
    // and Edit return true even without a focused row, so the key goes no further.
    if (Form::buttonClicked(code, repeat))
        return true;
    const bool focused = focusedIndex >= 0 && focusedIndex < componentCount();
    switch (code) {
    case KEY_1:
        FormManager::instance()->addForm(new FormTimerOptions(), true);
        buildMenu();
        return true;
    case KEY_2:
        add();
        return true;
    case KEY_3:
        if (focused)
            remove();
        return true;
    case KEY_4:
    case KEY_ENTER:
        if (focused)
            edit();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
