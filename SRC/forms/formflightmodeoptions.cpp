/*
 * Builds the options page for the flight mode at one index of a model and writes edits straight
 * into that model. The constructor looks the flight mode up and lets build create the controls; if
 * there is none, only title and soft keys are set. Sound and switch changes arrive through
 * selectedIndexChanged, while Enter on an action row goes from buttonClicked through focusedAction
 * to runAction, which asks first and then changes the model. The writes to the model happen under
 * a ModelAccessGuard that is marked as changed.
 */
#include "forms/formflightmodeoptions.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/canvas.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

namespace {

constexpr uint8_t HELP_PAGE = 27;
constexpr short LINE_ABOVE = 5;
constexpr short LINE_BELOW = 8;
constexpr uint32_t LINE_COLOUR = 0xFF000000;  // opaque black

// The values double as slots in actions, so they must stay 0 to 2, in step with that array's size
// and the loop in focusedAction.
enum Action { ACTION_DEFAULT = 0, ACTION_DELETE = 1, ACTION_RESET = 2 };

void printSeparator(void*, DisplayAdapter* adapter)
{
    Current_Color = LINE_COLOUR;
    adapter->filledRectangle(0, 0, adapter->getWidth(), 1);
}

}  // namespace

// A null model selects the one in config. sounds.prepare() has to run before build, which reads
// the list's pointers and count.
FormFlightModeOptions::FormFlightModeOptions(Model* model_, int index_)
    : model(model_ ? model_ : &config.model), index(int16_t(index_))
{
    setTitle(Locale::get(MSG_FLIGHT_MODES));
    helpPage = HELP_PAGE;
    setPanelLook(*this);
    setSoftKeys({textKey(MSG_BACK), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    sounds.prepare();
    if (const FlightMode* mode = model->getFlightMode(index))
        build(*mode);
}

FormFlightModeOptions::~FormFlightModeOptions() = default;

void FormFlightModeOptions::build(const FlightMode& mode)
{
    addComponent(new Label(mode.label.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    addComponent(new Spacer(1, NAME_GAP));
    addComponent(new Label(Locale::get(MSG_ANNOUNCE_FLIGHT_MODE)->text, false, TEXT_PADDING,
                           Font::getFont(UI_FONT_BOLD)));

    Row* row = new Row();
    auto* icon = new Buttonbox(nullptr, &Images::ReproOn, Font::getFont(UI_FONT_REGULAR));
    icon->disableFocus(true);
    row->addComponent(icon);
    soundBox = new FileSelectbox(sounds.pointers.data, sounds.pointers.count, Font::getFont(UI_FONT_REGULAR));
    // An empty sound list has no entry to select, so the lookup is skipped. The index is set
    // before onChange is attached, so showing the stored sound cannot call the handler and write
    // it back.
    if (sounds.pointers.count > 0)
        soundBox->setIndex(sounds.indexOf(mode.audio));
    soundBox->focusFlags |= FOCUS_STRETCH;
    soundBox->onChange(this, &FormFlightModeOptions::selectedIndexChanged);
    row->addComponent(soundBox);
    row->addComponent(
        new Label(Locale::get(MSG_SWITCH)->text, true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    switchBox = new Inputbox(&model->fmAnnounceSwitch, Font::getFont(UI_FONT_REGULAR));
    switchBox->onChange(this, &FormFlightModeOptions::selectedIndexChanged);
    row->addComponent(switchBox);
    addComponent(row);

    addComponent(new Spacer(1, LINE_ABOVE));
    addComponent(new Canvas(Canvas::Painter(nullptr, printSeparator), 1));
    addComponent(new Spacer(1, LINE_BELOW));
    // Index 0 is the default flight mode. Its first two rows are still created and stored, only
    // hidden, so reset is slot 2 for every flight mode.
    addAction(ACTION_DEFAULT, MSG_SET_DEFAULT_FLIGHT_MODE, index != 0);
    addAction(ACTION_DELETE, MSG_DELETE_FLIGHT_MODE, index != 0);
    addAction(ACTION_RESET, MSG_RESET_FLIGHT_MODES, true);
}

// Each caption stands in a row of its own: only a row draws the focus bar.
void FormFlightModeOptions::addAction(int slot, LocaleMessages text, bool shown)
{
    Row* row = new Row();
    row->addComponent(
        new Label(Locale::get(text)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)));
    row->setVisible(shown);
    actions[slot] = row;
    addComponent(row);
}

// Finds the action by comparing the focused component with the stored row pointers. Slots are null
// when build did not run, so a null focus is ruled out first; otherwise it would match slot 0.
int FormFlightModeOptions::focusedAction()
{
    FormComponent* focused = getFocusedComponent();
    for (int i = 0; i < 3; i++)
        if (focused && focused == actions[i])
            return i;
    return -1;
}

// The flight mode is looked up again on each change. If there is none at this index the sound is
// skipped, but the switch is still stored, because it belongs to the model.
void FormFlightModeOptions::selectedIndexChanged(FormComponent* sender)
{
    ModelAccessGuard access;
    // Each box stores its own value only: a changed switch must not rewrite an unset sound as the
    // list's "..." entry.
    FlightMode* mode = model->getFlightMode(index);
    if (mode && sender == soundBox) {
        const char* name = soundBox->name(soundBox->index);
        copyCut(mode->audio, sizeof mode->audio, name ? name : "");
    }
    if (sender == switchBox)
        model->fmAnnounceSwitch = switchBox->item;
    access.markChanged();
}

bool FormFlightModeOptions::confirmed(LocaleMessages question, const String* line)
{
    FormManager* manager = FormManager::instance();
    // The answer is read from the manager in the very next statement, so this depends on addForm
    // returning only after the question has been closed.
    manager->addForm(new FormYesNo(Locale::get(question), const_cast<String*>(line), nullptr, 0, false, 0),
                     true);
    return manager->returnValue == 1;
}

// A refused question returns early and leaves the form open. A completed action closes it, because
// index may then stand for another flight mode or for none. Each guard is opened after the answer,
// so it is not held while the question waits for the user.
void FormFlightModeOptions::runAction(int action)
{
    switch (action) {
    case ACTION_DEFAULT:
        if (!confirmed(MSG_APPLY_CHANGES, Locale::get(MSG_SET_DEFAULT_FLIGHT_MODE)))
            return;
        {
            ModelAccessGuard access;
            model->swapFlightModes(0, index);
            access.markChanged();
        }
        break;
    case ACTION_DELETE:
        if (!confirmed(MSG_REALLY_DELETE, nullptr))
            return;
        {
            ModelAccessGuard access;
            model->deleteFlightMode(index);
            access.markChanged();
        }
        break;
    case ACTION_RESET:
        if (!confirmed(MSG_APPLY_CHANGES, Locale::get(MSG_RESET_FLIGHT_MODES)))
            return;
        {
            ModelAccessGuard access;
            model->resetFlightModes();
            access.markChanged();
        }
        break;
    default:
        return;
    }
    removeForm();
}

// Enter on an action row has to be tested before Form::buttonClicked, which would otherwise get
// the key first. The keys handled below are those the base form did not consume.
bool FormFlightModeOptions::buttonClicked(ButtonCode code, int repeat)
{
    // Enter on an action row runs its action; the row holds nothing to edit.
    if (code == KEY_ENTER && focusedAction() >= 0) {
        // Hidden rows take no focus, so the first two are only reached for another flight mode.
        runAction(focusedAction());
        return true;
    }
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_ESC:
        removeForm();
        return true;
    case KEY_5:
        // With an action row focused the key is consumed but neither closes the form nor runs the
        // action; that takes Enter.
        if (focusedAction() < 0)
            removeForm();
        return true;
    default:
        return false;
    }
}
