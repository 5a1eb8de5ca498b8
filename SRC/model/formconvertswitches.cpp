#include "model/formconvertswitches.h"

#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/outputlabels.h"
#include "model/switchitemtext.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

namespace {

constexpr int16_t HEADER_CONTROL_WIDTH = 185;
constexpr int16_t HEADER_FUNCTION_WIDTH = 190;
constexpr int16_t ROW_NAME_WIDTH = 45;
constexpr int16_t ROW_ARROW_WIDTH = 30;
constexpr int USES_MARGIN = 5;
constexpr int STICK_COUNT = 4;
// The trim position of sticks 1..4.
constexpr int STICK_TRIM[STICK_COUNT] = {0, 1, 3, 2};
// Trim flag bits the trims keep when one is reset: all but group and mode.
constexpr uint8_t TRIM_KEPT_BITS = uint8_t(~(TRIM_GROUP_MASK | TRIM_MODE_MASK));

// The control set's index at list position p: the third and fourth controls swap places.
int controlAt(int p)
{
    return p == 2 ? 3 : p == 3 ? 2 : p;
}

bool usesControl(const SwitchItem* s, int16_t id)
{
    return s && s->sourceKind < 0 && s->id == id;
}

bool isStick(int id)
{
    return id >= 1 && id <= STICK_COUNT;
}

void resetTrim(TrimParams& t)
{
    const uint8_t kept = uint8_t(t.modeGroup & TRIM_KEPT_BITS);
    t = TrimParams();
    t.modeGroup = kept;
}

// Low and high exchanged; centre and none stay.
uint8_t mirroredPosition(uint8_t position)
{
    if (position == REQUIRED_LOW)
        return REQUIRED_HIGH;
    return position == REQUIRED_HIGH ? uint8_t(REQUIRED_LOW) : position;
}

}  // namespace

FormConvertSwitches::FormConvertSwitches(Model* model_)
    : model(model_ ? model_ : &config.model), controls(&config.control), canClose(model_ ? 0 : 1)
{
    setTitle(Locale::get(MSG_CONTROLS_ASSIGNMENT) /* "Controls assignment" */);
    if (canClose) {
        setSoftKeys({textKey(MSG_ESC), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
        changed = 1;  // rearranging the current model always asks
    } else {
        softKey(F5) = iconKey(Images::ConfirmBig);
    }
    scrollable = 0;
    padding = 0;

    header = new Row();
    header->addComponent(new Label(Locale::get(MSG_CONTROL)->text, false, USES_MARGIN, Font::getFont(1)),
                         HEADER_CONTROL_WIDTH);
    header->addComponent(new Label(Locale::get(MSG_FUNCTION)->text, false, USES_MARGIN, Font::getFont(1)),
                         HEADER_FUNCTION_WIDTH);
    header->disableFocus(true);
    addComponent(header);
    list = new Frame(LEFT_PANE_WIDTH, 0, true, false);
    addComponent(list);
    scrollFrame = list;

    Model::startEditing();
    uses = model->buildSwitches(0);
    model->finishEditing(false);
    buildChoices();
    buildMenu2();
}

FormConvertSwitches::~FormConvertSwitches()
{
    delete uses;  // the entries free their own texts
}

// "..." and every present control in list order, with the required positions set now.
void FormConvertSwitches::buildChoices()
{
    choiceNames[0] = Locale::get(MSG_ELLIPSIS);
    choiceIds[0] = 0;
    choiceCount = 1;
    for (int p = 0; p < CONTROL_COUNT; p++) {
        const ControlItem& c = controls->items[controlAt(p)];
        if (c.isAbsent())
            continue;
        String& name = choiceNameTexts[choiceCount - 1];
        name.assign(c.name);
        choiceNames[choiceCount] = &name;
        choiceIds[choiceCount] = uint16_t(c.id);
        choiceCount++;
        const uint8_t position = c.flags & CONTROL_REQUIRED_MASK;
        if (position != REQUIRED_NONE)
            required[requiredCount++] = {c.id, position};
    }
}

bool FormConvertSwitches::controlUsed(int16_t id) const
{
    for (unsigned i = 0; uses && i < uses->count; i++)
        if (usesControl(uses->data[i].item, id))
            return true;
    return false;
}

bool FormConvertSwitches::hasRequiredPosition(int16_t id) const
{
    for (int i = 0; i < requiredCount; i++)
        if (required[i].controlId == id)
            return true;
    return false;
}

void FormConvertSwitches::addRow(const ControlItem& control)
{
    Row* row = new Row();
    row->addComponent(new Label(control.name, false, USES_MARGIN, Font::getFont(1)), ROW_NAME_WIDTH);
    row->addComponent(new Label(">>", false, USES_MARGIN, Font::getFont(3)), ROW_ARROW_WIDTH);
    KeyValueSelectbox* choice = new KeyValueSelectbox(choiceNames, choiceCount, Font::getFont(0), false);
    choice->keys = choiceIds;
    choice->setValue(getConvertedId(control.id, uint16_t(model->transmitterDifferent)));
    if (choice->index < 0)
        choice->setIndex(0);  // a control this transmitter lacks: shown as what applies, "..."
    choice->savedIndex = choice->index;
    choice->onChange(this, &FormConvertSwitches::selectedIndexChanged);
    row->addComponent(choice);
    if (list->addComponent(row) == 0)
        rows[rowTotal++] = {control.id, choice};
}

void FormConvertSwitches::buildMenu2()
{
    const int focused = list->focusedIndex;
    list->clearComponents();
    rowTotal = 0;
    for (int p = 0; p < CONTROL_COUNT; p++) {
        // A control this transmitter lacks gets its row too: the model's uses of it move only
        // through one.
        const ControlItem& c = controls->items[controlAt(p)];
        if (c.id <= 0)
            continue;
        if (controlUsed(c.id) || hasRequiredPosition(c.id))
            addRow(c);
    }
    if (focused < 0 || !list->setFocus(true, focused))
        list->focusFront(0);
    list->jumpScroll();
}

void FormConvertSwitches::selectedIndexChanged(FormComponent*)
{
    changed = 1;
}

int16_t FormConvertSwitches::chosenFor(int16_t controlId) const
{
    for (int r = 0; r < rowTotal; r++)
        if (rows[r].controlId == controlId)
            return int16_t(rows[r].choice->selectedValue());
    return controlId;
}

// --- keys --------------------------------------------------------------------------------------

bool FormConvertSwitches::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code == KEY_1 || code == KEY_ESC) {
        if (canClose)
            removeForm();
        return true;
    }
    if (code != KEY_5)
        return false;
    if (confirmApply()) {
        apply();
        applied = 1;
    }
    removeForm();
    return true;
}

// "Apply changes?" when anything changed; outside every model access.
bool FormConvertSwitches::confirmApply()
{
    if (!changed)
        return true;
    FormManager* manager = FormManager::instance();
    FormYesNo* question
        = new FormYesNo(Locale::get(MSG_APPLY_CHANGES) /* "Apply changes?" */, nullptr, nullptr, 0, false, 0);
    question->setTitle(Locale::get(MSG_CONTROLS_ASSIGNMENT));
    manager->addForm(question, true);
    return manager->returnValue == 1;
}

void FormConvertSwitches::apply()
{
    Model::startEditing();
    moveTrims();
    moveUses();
    moveRequiredPositions();
    storeRequiredPositions();
    model->clearTransmitterDifferent();
    model->finishEditing(true);
}

// A stick's trims go where the stick goes, in every flight mode. A trim position another stick's
// trim moved into keeps that trim; the others left behind are reset.
void FormConvertSwitches::moveTrims()
{
    for (int m = 0; m < model->flightModeCount; m++) {
        TrimParams* trims = model->flightModes[m].trims;
        TrimParams before[STICK_COUNT];
        bool movedIn[STICK_COUNT] = {};
        for (int i = 0; i < STICK_COUNT; i++)
            before[i] = trims[i];
        for (int r = 0; r < rowTotal; r++) {
            const int from = rows[r].controlId;
            const int to = rows[r].choice->selectedValue();
            if (!isStick(from) || !isStick(to) || from == to)
                continue;
            for (int i = 0; i < STICK_COUNT; i++) {
                const ModelFunction* fn = model->getFunctionById(before[i].function);
                if (!fn || !usesControl(&fn->control, int16_t(from)))
                    continue;
                const int target = STICK_TRIM[to - 1];
                trims[target] = before[i];
                movedIn[target] = true;
                if (!movedIn[i])
                    resetTrim(trims[i]);
            }
        }
    }
}

// Every use to the control its row chose; derived sources stay as they are.
void FormConvertSwitches::moveUses()
{
    const uint16_t layout = uint16_t(model->transmitterDifferent);
    for (unsigned i = 0; uses && i < uses->count; i++) {
        SwitchItem* item = uses->data[i].item;
        if (!item || item->sourceKind >= 0)
            continue;
        ConvertSwitch(*item, layout, chosenFor(item->id));
    }
}

// The required positions go with their controls, mirrored where the two are mounted the other way
// round; a control set to "..." loses its position.
void FormConvertSwitches::moveRequiredPositions()
{
    for (ControlItem& c : controls->items)
        c.setRequiredPosition(REQUIRED_NONE, (c.flags & CONTROL_TOGGLE) != 0);
    const uint16_t layout = uint16_t(model->transmitterDifferent);
    for (int i = 0; i < requiredCount; i++) {
        const RequiredPosition& r = required[i];
        const int16_t target = chosenFor(r.controlId);
        ControlItem* c = controls->getItemById(target);
        if (!c)
            continue;
        const uint8_t position
            = polarityDiffers(layout, r.controlId, target) ? mirroredPosition(r.position) : r.position;
        c->setRequiredPosition(ControlRequired(position), (c->flags & CONTROL_TOGGLE) != 0);
    }
}

// The model's per-control records follow, so the next save keeps the moved positions. A model
// without records saves the transmitter's settings; one that has records only writes those, so a
// position moved onto a control without a record gets one.
void FormConvertSwitches::storeRequiredPositions()
{
    const unsigned held = model->controls.count;
    for (unsigned i = 0; i < held; i++) {
        ControlSuplement& s = model->controls.data[i];
        const ControlItem* c = controls->getItemById(s.controlId);
        const uint8_t position = c ? uint8_t(c->flags & CONTROL_REQUIRED_MASK) : uint8_t(REQUIRED_NONE);
        s.flags = uint8_t((s.flags & ~CONTROLSUP_REQ_POS) | position);
    }
    for (int i = 0; held > 0 && i < CONTROL_COUNT; i++) {
        const ControlItem& c = controls->items[i];
        if (!c.isAbsent() && (c.flags & CONTROL_REQUIRED_MASK) != REQUIRED_NONE && !hasRecord(c.id))
            model->controls.append(Model::transmitterControlRecord(i));
    }
}

bool FormConvertSwitches::hasRecord(int16_t controlId) const
{
    for (unsigned i = 0; i < model->controls.count; i++)
        if (model->controls.data[i].controlId == controlId)
            return true;
    return false;
}

// --- drawing -----------------------------------------------------------------------------------

int16_t FormConvertSwitches::headerHeight() const
{
    return header->layoutHeight();
}

void FormConvertSwitches::printForm(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    fillArea(adapter, COLOR_BAR, PANEL_RADIUS);

    const int top = headerHeight();
    DisplayAdapter headerArea(adapter);
    headerArea.setDimensions(0, 0, w, top);
    headerArea.drawComponent(*header, false);

    DisplayAdapter listArea(adapter);
    listArea.setDimensions(0, top, LEFT_PANE_WIDTH, h - top);
    listArea.drawComponent(*list, false);

    DisplayAdapter usesArea(adapter);
    usesArea.setDimensions(LEFT_PANE_WIDTH, top, w - LEFT_PANE_WIDTH, h - top);
    printUses(&usesArea);
}

// The uses of the focused row's control, each text once (case aside), then its required position.
void FormConvertSwitches::printUses(DisplayAdapter* adapter)
{
    const int row = list->focusedIndex;
    if (row < 0 || row >= rowTotal || !uses)
        return;
    const int16_t id = rows[row].controlId;
    const Font_Enum font = Font::getFont(0);
    const int lineHeight = Font::getFontHeight(font);
    const int bottom = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_BAR_TEXT);
    int y = USES_MARGIN;
    auto line = [&](const char* text) {
        if (y + lineHeight > bottom)
            return false;
        adapter->string(o.x + USES_MARGIN, o.y + y, text, font);
        y += lineHeight;
        return true;
    };
    for (unsigned i = 0; i < uses->count; i++) {
        const SwitchItemText& use = uses->data[i];
        if (!usesControl(use.item, id) || !use.text)
            continue;
        bool repeated = false;
        for (unsigned k = 0; k < i && !repeated; k++) {
            const SwitchItemText& earlier = uses->data[k];
            repeated = usesControl(earlier.item, id) && earlier.text
                && asciiCaseCompare(earlier.text->text, use.text->text) == 0;
        }
        if (!repeated && !line(use.text->text))
            return;
    }
    for (int i = 0; i < requiredCount; i++)
        if (required[i].controlId == id
            && !line(Locale::get(MSG_REQUIRED_PREFLIGHT_POSITION)->text /* "Required pre-fl. pos." */))
            return;
}
