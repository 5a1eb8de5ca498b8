/*
 * Edits six trims, one row each, on two pages: function, scope and values, or mode, step and
 * limits. Only the widgets of the page that was built exist; the other page's pointers are null,
 * and the code goes by these pointers when it shows or stores values. setValues fills the widgets
 * from the shown flight mode, and an edit stores the focused row, then copies its trim to the
 * flight modes that share it. F1 and F2 change the page at once, while moving past a row's end
 * only notes a page turn, which the next printForm carries out.
 */
#include "forms/formdigitaltrim.h"

#include "forms/formdigitaltrimsettings.h"
#include "forms/formglobalsingleselect.h"
#include "forms/formtrim.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 21;
constexpr short NUMBER_PADDING = 5;
constexpr short ROWS_PADDING = 5;
constexpr short TRIM_WIDTH = 77;
constexpr short VALUE_WIDTH = 96;
constexpr short STORED_WIDTH = 82;
constexpr short STEP_WIDTH = 77;
constexpr short LIMIT_NEG_WIDTH = 77;
constexpr short LIMIT_POS_WIDTH = 67;
constexpr short RATE_CAPTION_WIDTH = 144;
constexpr int VALUE_LIMIT = 100;
constexpr int STEP_MAX = 100;
constexpr int LIMIT_MAX = 150;
constexpr int LIMIT_START = 100;
constexpr int SWITCHED_TRIMS = 4;  // trims 5 and 6 (indexes 4, 5) have a switch
// Without common scope a choice is the trim's group plus one: group 0 is 1 (separate), group 1 is
// 2 (A) and group 2 is 3 (B).
enum ScopeChoice { SCOPE_COMMON = 0, SCOPE_SEPARATE = 1, SCOPE_GROUP_A = 2, SCOPE_GROUP_B = 3 };

const Image* const TRIM_ICONS[SWITCHED_TRIMS]
    = {&Images::Trim1, &Images::Trim2, &Images::Trim3, &Images::Trim4};

struct SpecialChoice {
    LocaleMessages text;
    int16_t code;
};
const SpecialChoice SPECIAL_FUNCTIONS[FormDigitalTrim::SPECIAL_CHOICES] = {
    {MSG_TRIM_CONTROL, FUNC_TRIM},
    {MSG_TRIM_RESET_ON, FUNC_TRIM_ZERO},
    {MSG_ROTARY, FUNC_TRIM_WRAP},
    {MSG_THREE_POS_SWITCH, FUNC_TRIM_SWITCH},
};

// Ordered by the stored mode number, because the list index is written to the trim as its mode.
const LocaleMessages MODE_TEXTS[FormDigitalTrim::MODES]
    = {MSG_TRIM_CENTERED, MSG_TRIM_LINEAR, MSG_TRIM_THRO_LOW, MSG_TRIM_THR_L50, MSG_TRIM_THRO_HIGH};

Label* caption(LocaleMessages text, Label::Alignment alignment, short padding)
{
    auto* label = new Label(Locale::get(text)->text, alignment == Label::ALIGN_RIGHT, padding,
                            Font::getFont(UI_FONT_BOLD));
    label->alignment = alignment;
    return label;
}

Intbox32* percentBox(int min, int max, int value, uint8_t digits, uint8_t font)
{
    auto* box = new Intbox32(min, max, value, 1, digits, const_cast<String*>(Locale::get(MSG_PERCENT)),
                             Font::getFont(font));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    return box;
}

// A function without a mode of its own: none, and the special trim functions.
bool takesNoMode(int16_t f)
{
    // Zero is the code of the list's first entry, the one for no function.
    return f <= 0 || f == FUNC_TRIM || f == FUNC_TRIM_ZERO || f == FUNC_TRIM_SWITCH || f == FUNC_TRIM_WRAP;
}

// A function whose trim the model mixes away by its geometry: a V-tail's rudder, a delta's
// elevator, and roll and elevator of a helicopter whose swash the transmitter mixes.
bool modeMixedAway(const Model& m, int16_t f)
{
    if (m.modelType == MODEL_AERO)
        return (m.tailType == 1 && f == FUNC_RUDDER) || (m.tailType == 4 && f == FUNC_ELEVATOR);
    if (m.modelType == MODEL_HELI)
        return m.swashType != 2 && m.heli != 1 && (f == FUNC_ROLL || f == FUNC_NICK);
    return false;
}

}  // namespace

FormDigitalTrim::FormDigitalTrim() : FineTuningForm(nullptr)
{
    ValuesUpdate update(*this);
    // Needed before buildMenu: each function Selectbox is given this list and its count.
    buildFunctionList();
    // The page arrows take their look from the page (setPageKeys).
    setSoftKeys({iconKey(Images::ButtonLeft, SOFTKEY_EMPTY), iconKey(Images::ButtonRight, SOFTKEY_EMPTY),
                 textKey(MSG_TRIM), iconKey(Images::Options), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_DIGITAL_TRIM));
    beginBuild();
    padding = 0;
    scrollable = 0;
    buildMenu();
    setPageKeys();
}

FormDigitalTrim::~FormDigitalTrim() = default;

void FormDigitalTrim::buildFunctionList()
{
    // Text, option pointer and code share one index, so a Selectbox index leads straight to the
    // code. The options point into functionTexts, which therefore has to live as long as the
    // boxes.
    auto add = [this](const char* text, int16_t code) {
        functionTexts[functionCount].assign(text);
        functionOptions[functionCount] = &functionTexts[functionCount];
        functionCodes[functionCount] = code;
        functionCount++;
    };
    add(Locale::get(MSG_ELLIPSIS)->text, 0);
    // Empty function slots are skipped, so a list index is not a function number: if only
    // functions 0 and 2 exist, they become entries 1 and 2.
    for (int i = 0; i < MAX_FUNCTIONS; i++)
        if (const ModelFunction* f = model->getFunction(i))
            add(f->label.text, f->code);
    for (const SpecialChoice& c : SPECIAL_FUNCTIONS)
        add(Locale::get(c.text)->text, c.code);
}

// ---- building ------------------------------------------------------------------------------------

void FormDigitalTrim::buildMenu()
{
    // The row index is taken from the old frame before it is cleared; the first build starts at
    // row 0.
    const int remembered = rows && rows->focusedIndex >= 0 ? rows->focusedIndex : 0;
    ValuesUpdate update(*this);
    clearComponents();
    rows = nullptr;
    lastReportingRow = nullptr;  // the rows it pointed to are gone
    // Sets the widget pointers back to null. addTrimRow then fills those of one page only, and the
    // tests on w.step, w.value and w.mode rely on the rest being null.
    for (TrimWidgets& w : trims) {
        w = TrimWidgets();
    }
    addHeader();
    rows = new Frame(-1, ROWS_PADDING, true, true);
    addComponent(rows);
    for (int t = 0; t < TRIMS; t++)
        addTrimRow(t);
    // Comes before the focus is placed, because it can hide mode boxes, which changes what there
    // is to focus in a row.
    setValues();
    focusAfterRebuild(remembered, flipPending);
}

void FormDigitalTrim::addHeader()
{
    Row* header = new Row();
    header->disableFocus(true);
    header->addComponent(caption(MSG_TRIM, Label::ALIGN_LEFT, TEXT_PADDING), TRIM_WIDTH);
    if (page == PAGE_FUNCTIONS) {
        Label* function = caption(MSG_FUNCTION, Label::ALIGN_RIGHT, TEXT_PADDING);
        function->focusFlags |= FOCUS_STRETCH;
        header->addComponent(function);
        header->addComponent(caption(MSG_VALUE, Label::ALIGN_RIGHT, NUMBER_PADDING), VALUE_WIDTH);
        header->addComponent(caption(MSG_STORED, Label::ALIGN_RIGHT, NUMBER_PADDING), STORED_WIDTH);
    } else {
        Label* mode = caption(MSG_MODE, Label::ALIGN_RIGHT, TEXT_PADDING);
        mode->focusFlags |= FOCUS_STRETCH;
        header->addComponent(mode);
        header->addComponent(caption(MSG_STEP, Label::ALIGN_RIGHT, TEXT_PADDING), STEP_WIDTH);
        // One heading stands over both limit boxes, so its width is the sum of theirs: 77 + 67 =
        // 144.
        header->addComponent(caption(MSG_RATE_RANGE, Label::ALIGN_CENTRE, TEXT_PADDING), RATE_CAPTION_WIDTH);
    }
    addComponent(header);
}

void FormDigitalTrim::addTrimRow(int t)
{
    TrimWidgets& w = trims[t];
    w.row = new Row();
    // The row's report is what tells buttonClicked whether a key still moved something within the
    // row.
    w.row->onChange(this, &FormDigitalTrim::pageChanged);
    if (t < SWITCHED_TRIMS) {
        auto* icon = new Buttonbox(nullptr, TRIM_ICONS[t], Font::getFont(UI_FONT_REGULAR));
        icon->disableFocus(true);
        w.row->addComponent(icon, TRIM_WIDTH);
    } else {
        // Built on both pages. Trims at index 4 and 5 use trimControls 0 and 1, hence the
        // subtraction of SWITCHED_TRIMS wherever the box is read or filled.
        w.switchBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
        w.switchBox->onChange(this, &FormDigitalTrim::selectedIndexChanged);
        w.row->addComponent(w.switchBox, TRIM_WIDTH);
    }
    if (page == PAGE_FUNCTIONS)
        addFunctionWidgets(w);
    else
        addLimitWidgets(w);
    rows->addComponent(w.row);
}

void FormDigitalTrim::addFunctionWidgets(TrimWidgets& w)
{
    w.function = new Selectbox(functionOptions, functionCount, Font::getFont(UI_FONT_REGULAR), true);
    w.function->picker = 1;
    w.function->focusFlags |= FOCUS_STRETCH;
    w.function->onChange(this, &FormDigitalTrim::selectedIndexChanged);
    w.row->addComponent(w.function);
    w.scope = new Buttonbox(nullptr, &Images::Global, Font::getFont(UI_FONT_REGULAR));
    w.scope->onChange(this, &FormDigitalTrim::globalLocalIndexChanged);
    w.row->addComponent(w.scope);
    w.value = percentBox(-VALUE_LIMIT, VALUE_LIMIT, 0, 4, UI_FONT_BOLD);
    // For display only: refreshLiveValues keeps overwriting this box with the trim's current
    // value.
    w.value->disableFocus(true);
    w.row->addComponent(w.value, VALUE_WIDTH);
    w.stored = percentBox(-VALUE_LIMIT, VALUE_LIMIT, 0, 4, UI_FONT_REGULAR);
    w.stored->disableFocus(true);
    w.row->addComponent(w.stored, STORED_WIDTH);
}

void FormDigitalTrim::addLimitWidgets(TrimWidgets& w)
{
    // Fills the first MODES entries; the one behind them is left for showTrim, which uses it for a
    // stored mode outside the list.
    for (int m = 0; m < MODES; m++)
        w.modeOptions[m] = Locale::get(MODE_TEXTS[m])->text;
    w.mode = new Selectbox(w.modeOptions, MODES, Font::getFont(UI_FONT_REGULAR), true);
    w.mode->focusFlags |= FOCUS_STRETCH;
    w.row->addComponent(w.mode);
    // Takes the mode box's place while that is hidden. It stretches in the same way, so step and
    // limits stay under their headings.
    w.modeSpacer = new Spacer(1, 1);
    w.modeSpacer->focusFlags |= FOCUS_STRETCH;
    w.modeSpacer->setVisible(false);
    w.row->addComponent(w.modeSpacer);
    w.step = percentBox(1, STEP_MAX, 1, 3, UI_FONT_REGULAR);
    w.row->addComponent(w.step, STEP_WIDTH);
    w.limitNeg = percentBox(0, LIMIT_MAX, LIMIT_START, 3, UI_FONT_REGULAR);
    w.row->addComponent(w.limitNeg, LIMIT_NEG_WIDTH);
    w.limitPos = percentBox(0, LIMIT_MAX, LIMIT_START, 3, UI_FONT_REGULAR);
    w.row->addComponent(w.limitPos, LIMIT_POS_WIDTH);
    for (FormComponent* c :
         {static_cast<FormComponent*>(w.mode), static_cast<FormComponent*>(w.step),
          static_cast<FormComponent*>(w.limitNeg), static_cast<FormComponent*>(w.limitPos)}) {
        // One callback serves all four, since storeTrim reads the whole row whichever widget
        // changed.
        c->onChange(this, &FormDigitalTrim::selectedIndexChanged);
    }
}

void FormDigitalTrim::focusAfterRebuild(int remembered, bool flipped)
{
    // An index outside the trims falls back to the first row.
    Row* row = trims[remembered >= 0 && remembered < TRIMS ? remembered : 0].row;
    row->setFocus();
    rows->jumpScroll();
    if (!flipped)
        return;
    // Continue on the same row: its last widget after a backward turn, else its first.
    const int n = row->componentCount();
    for (int i = 0; i < n; i++) {
        // After KEY_DOWN the search runs from the row's end: with five components it tries 4, 3, 2
        // and so on, and stops at the first that can be selected.
        FormComponent* c = row->getComponent(flipDown ? n - 1 - i : i);
        if (c->isSelectable()) {
            c->setFocus();
            return;
        }
    }
}

// ---- values ----------------------------------------------------------------------------------------

void FormDigitalTrim::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    FlightMode* mode = shownFlightMode();
    if (!mode)
        return;
    for (int t = 0; t < TRIMS; t++)
        showTrim(t, *mode);
    checkModeVisibility(mode);
}

void FormDigitalTrim::showTrim(int t, const FlightMode& mode)
{
    TrimWidgets& w = trims[t];
    const TrimParams& trim = mode.trims[t];
    // The step box stands for the whole limits page, as the value box below does for the functions
    // page.
    if (w.step) {
        w.step->setValue(trim.step, true);
        w.limitNeg->setValue(trim.maxNeg, true);
        w.limitPos->setValue(trim.maxPos, true);
        const uint8_t m = trim.getMode();
        int count = MODES;
        // A stored mode outside the list is offered as an extra entry showing its number. With
        // five modes and a stored 7, the list has six entries and index 5 reads "7"; storeTrim
        // does not write that index, so the 7 survives an edit of the step.
        if (m >= MODES) {
            w.modeBeyond.assign("");
            w.modeBeyond.int2string(m, 0, 0, 0, false);
            w.modeOptions[MODES] = w.modeBeyond.text;
            count = MODES + 1;
        }
        w.mode->count = int16_t(count);
        w.mode->setIndex(m >= MODES ? MODES : m);
        w.mode->savedIndex = w.mode->index;
    }
    if (w.value) {
        w.value->setValue(trim.getRawValue(), true);
        w.stored->setValue(trim.stored, true);
        showTrimScope(w, model->gTrims[t], trim.getGroup());
        // A code the list does not offer shows no choice and stays stored as it is.
        int found = -1;
        for (int i = 0; i < functionCount && found < 0; i++)
            if (functionCodes[i] == trim.function)
                found = i;
        w.function->setIndex(found);
        w.function->savedIndex = w.function->index;
    }
    if (w.switchBox)
        w.switchBox->item = mode.trimControls[t - SWITCHED_TRIMS];
}

void FormDigitalTrim::showTrimScope(TrimWidgets& w, bool common, uint8_t group)
{
    // The caption is owned here: the old String is deleted before a new one is set, and deleting a
    // null caption does nothing.
    delete w.scope->caption;
    w.scope->caption = nullptr;
    static const Image* const GROUP_IMAGES[GROUPS] = {&Images::Single, &Images::FM_A, &Images::FM_B};
    // Common scope comes before the group, so a group number left in the trim is not shown then.
    if (common) {
        w.scope->image = &Images::Global;
    } else if (group < GROUPS) {
        w.scope->image = GROUP_IMAGES[group];
    } else {
        // A group this screen does not define shows its number.
        auto* number = new String();
        number->int2string(group, 0, 0, 0, false);
        w.scope->caption = number;
        w.scope->image = nullptr;
    }
}

void FormDigitalTrim::checkModeVisibility(FlightMode* mode)
{
    // By the widgets built: a page turned past a row's end is built on the next print, and a
    // flight-mode change may show its values before that.
    if (!trims[0].mode || !mode)
        return;
    // Collected for all rows before any widget is touched, because an earlier trim can hide a
    // later one: if trims 0 and 2 have the same function, only trim 0 may offer the mode.
    bool hidden[TRIMS] = {};
    for (int t = 0; t < TRIMS; t++) {
        const int16_t f = mode->trims[t].function;
        if (takesNoMode(f)) {
            hidden[t] = true;
            continue;
        }
        if (modeMixedAway(*model, f))
            hidden[t] = true;
        // Only the first trim of a function offers a mode.
        for (int later = t + 1; later < TRIMS; later++)
            if (mode->trims[later].function == f)
                hidden[later] = true;
    }
    for (int t = 0; t < TRIMS; t++) {
        // The mode box and its spacer change places, so exactly one of the two is visible.
        trims[t].mode->setVisible(!hidden[t]);
        trims[t].modeSpacer->setVisible(hidden[t]);
    }
}

void FormDigitalTrim::refreshLiveValues()
{
    ModelAccessGuard access;
    const FlightMode* mode = shownFlightMode();
    if (!mode)
        return;
    // Touches the live value alone, so boxes the user is working in are not overwritten. On the
    // limits page there is no value box and nothing happens.
    for (int t = 0; t < TRIMS; t++)
        if (trims[t].value)
            trims[t].value->setValue(mode->trims[t].getRawValue(), true);
}

// ---- edits -----------------------------------------------------------------------------------------

int FormDigitalTrim::focusedTrim() const
{
    // Without a focused row this answers trim 0.
    return rows && rows->focusedIndex >= 0 ? rows->focusedIndex : 0;
}

void FormDigitalTrim::selectedIndexChanged(FormComponent*)
{
    if (!acceptsEdits())
        return;
    // The trim is found by the focused row, not by the component that reported the change.
    const int t = focusedTrim();
    if (t >= TRIMS)
        return;
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    FlightMode* shown = shownFlightMode();
    if (!shown)
        return;
    // Storing must come first, because copyTrim passes on the record as it then stands in the
    // shown mode. The visibility check follows, since a new function can show or hide the mode in
    // other rows too.
    storeTrim(t, *shown);
    copyTrim(t, *shown, model->gTrims[t]);
    checkModeVisibility(shown);
    access.markChanged();
}

// Only the widgets of the page shown; the others leave their fields as they are.
void FormDigitalTrim::storeTrim(int t, FlightMode& mode)
{
    TrimWidgets& w = trims[t];
    TrimParams& trim = mode.trims[t];
    if (w.step) {
        // The boxes allow 1..100 for the step and 0..150 for the limits, so the casts to int8_t
        // and uint8_t lose nothing.
        trim.step = int8_t(w.step->value);
        trim.maxNeg = uint8_t(w.limitNeg->value);
        trim.maxPos = uint8_t(w.limitPos->value);
        // The extra choice of a stored mode beyond the defined ones keeps it.
        if (w.mode->index >= 0 && w.mode->index < MODES)
            trim.setMode(uint8_t(w.mode->index));
    }
    // An index of -1, shown for a code the list does not offer, fails this test and leaves the
    // stored code alone.
    if (w.function && w.function->index >= 0 && w.function->index < functionCount)
        trim.function = functionCodes[w.function->index];
    if (w.switchBox)
        mode.trimControls[t - SWITCHED_TRIMS] = w.switchBox->item;
}

// Trim t's record (and a switched trim's switch) from `from` into every other flight mode when
// `everyMode`, else into those whose trim t is in the same group A or B as `from`'s.
void FormDigitalTrim::copyTrim(int t, const FlightMode& from, bool everyMode)
{
    const uint8_t group = from.trims[t].getGroup();
    // Group 0 means separate, and numbers above 2 are not defined here, so neither is passed on
    // unless the trim is common.
    if (!everyMode && group != 1 && group != 2)
        return;
    for (int i = 0; i < model->flightModeCount; i++) {
        FlightMode* to = model->getFlightMode(i);
        if (!to || to == &from || (!everyMode && to->trims[t].getGroup() != group))
            continue;
        // The whole record is assigned, with function, step, limits and stored value. If modes 0
        // and 2 have the trim in group A and mode 1 has it separate, an edit in mode 0 reaches
        // mode 2 and leaves mode 1 alone.
        to->trims[t] = from.trims[t];
        if (t >= SWITCHED_TRIMS)
            to->trimControls[t - SWITCHED_TRIMS] = from.trimControls[t - SWITCHED_TRIMS];
    }
}

void FormDigitalTrim::globalLocalIndexChanged(FormComponent* button)
{
    if (!button || !acceptsEdits())
        return;
    // The box serves as a push button, so its checked state is cleared; showTrimScope sets the
    // look that tells the scope.
    static_cast<Buttonbox*>(button)->checked = 0;
    const int t = focusedTrim();
    if (t >= TRIMS)
        return;
    int current;
    {
        // The guard lives in this block only, so access to the model has ended before the dialog
        // opens and waits for the user.
        ModelAccessGuard access;
        const FlightMode* shown = shownFlightMode();
        if (!shown)
            return;
        current = model->gTrims[t] ? SCOPE_COMMON : shown->trims[t].getGroup() + 1;
    }
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormGlobalSingleSelect(current), true);
    // The answer is read from the manager after the dialog, and applyScope looks up the shown mode
    // again instead of keeping a pointer across it.
    applyScope(t, int(manager->returnValue));
}

void FormDigitalTrim::applyScope(int t, int choice)
{
    // Only the four defined choices; a stored group beyond B answered back changes nothing.
    if (choice < SCOPE_COMMON || choice > SCOPE_GROUP_B)
        return;
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    FlightMode* shown = shownFlightMode();
    if (!shown)
        return;
    const bool common = choice == SCOPE_COMMON;
    model->gTrims[t] = common ? 1 : 0;
    // Choice 2 becomes group 1 and choice 3 group 2, while common and separate give 0. It must be
    // set before copyTrim, which picks the other modes by this group: joining group A writes this
    // mode's trim over those already in A.
    shown->trims[t].setGroup(choice >= SCOPE_GROUP_A ? uint8_t(choice - 1) : 0);
    showTrimScope(trims[t], common, shown->trims[t].getGroup());
    // A separate trim leaves the other flight modes as they are.
    if (choice != SCOPE_SEPARATE)
        copyTrim(t, *shown, common);
    access.markChanged();
}

// ---- keys and pages --------------------------------------------------------------------------------

void FormDigitalTrim::pageChanged(FormComponent* row)
{
    // Reports raised while the form fills or rebuilds its widgets are ignored, or they would look
    // like a move made by a key.
    if (updating)
        return;
    lastReportingRow = static_cast<Row*>(row);
    rowReported = true;
}

void FormDigitalTrim::setPageKeys()
{
    // The key of the page shown gets the plain look and the other one the highlighted type.
    softKey(F1).type = page == PAGE_FUNCTIONS ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    softKey(F2).type = page == PAGE_FUNCTIONS ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

void FormDigitalTrim::goToPage(int newPage)
{
    // Pressing the key of the page already shown builds nothing, so the focused widget stays as it
    // is.
    if (page == newPage)
        return;
    page = int8_t(newPage);
    buildMenu();
    setPageKeys();
}

bool FormDigitalTrim::buttonClicked(ButtonCode code, int repeat)
{
    // Cleared before the key is passed on. If it is still false afterwards, no row reported a
    // change, which for up or down means the focus was already at the row's end.
    rowReported = false;
    const bool handled = Form::buttonClicked(code, repeat);
    FormComponent* focused = getFocusedComponent();
    // The focused widget must also sit in the row that reported last and must not be in editing,
    // where up and down belong to the widget.
    if (!rowReported && lastReportingRow && focused && focused->parent == lastReportingRow
        && !focused->isEditing() && (code == KEY_UP || code == KEY_DOWN)) {
        // Past the end of a row: the same row of the other page, rebuilt on the next print.
        page = page == PAGE_FUNCTIONS ? PAGE_LIMITS : PAGE_FUNCTIONS;
        flipDown = code == KEY_DOWN;
        // From here to the next print `page` already names the new page while the old page's
        // widgets are still in place.
        flipPending = true;
        return true;
    }
    if (handled)
        return true;
    switch (code) {
    case KEY_1:
        goToPage(PAGE_FUNCTIONS);
        return true;
    case KEY_2:
        goToPage(PAGE_LIMITS);
        return true;
    case KEY_3:
        FormManager::instance()->addForm(new FormTrim(model), true);
        return true;
    case KEY_4:
        if (rows && rows->focusedIndex >= 0) {
            FormManager::instance()->addForm(new FormDigitalTrimSettings(model, rows->focusedIndex), true);
            // The settings form works on the same model, so the widgets are filled again after it.
            setValues();
        }
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}

void FormDigitalTrim::printForm(DisplayAdapter* adapter)
{
    if (flipPending) {
        buildMenu();
        // Cleared only after buildMenu, which reads the flag to decide whether the focus goes to a
        // widget at the row's end or start.
        flipPending = false;
        setPageKeys();
    }
    // Fetched before drawing, so that each print shows the trims' current values.
    refreshLiveValues();
    Form::printForm(adapter);
}

bool FormDigitalTrim::timerCallback()
{
    FineTuningForm::timerCallback();
    refreshLiveValues();
    return true;
}
