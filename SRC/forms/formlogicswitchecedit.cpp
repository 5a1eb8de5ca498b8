/*
 * Shows one logical switch record as widgets and writes the widgets back into it. The widgets are
 * filled from the record once, in build. From then on each reported change goes through
 * selectedIndexChanged, which flips the button states directly in the record, copies the other
 * widgets over it with writeFields, and lets checkButtons derive pictures and visibility from the
 * result. The timer works the other way round: it only reads the record and shows its current
 * output. Each access to the record after construction takes the model's guard.
 */
#include "forms/formlogicswitchecedit.h"

#include "forms/finetuning.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model_logicswitch.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

const char* const LOGSW_CONDITION_NAMES[LOGSW_CONDITION_COUNT]
    = {"X<", "X>", "Lin", "|X|<", "|X|>", "X=", "X~"};
// Type 5 is the set/reset latch: "A" with an upwards arrow, "B" with a downwards one.
const char* const LOGSW_TYPE_NAMES[LOGSW_TYPE_COUNT]
    = {"...", "AND", "OR", "Multi", "XOR", "A\xF0\x9F\xA0\xAD B\xF0\x9F\xA0\xAF", "A>B", "A<B", "A=B"};

namespace {

constexpr uint8_t HELP_PAGE = 43;
constexpr short DIVIDER_PADDING = 5;
constexpr short GAP_SMALL = 8;
constexpr short GAP = 10;
constexpr short EDGE_GAP = 20;
constexpr short LABEL_LENGTH = 10;  // characters
constexpr size_t LABEL_BYTES = 31;  // the label's slot, terminator included
constexpr int PERCENT_LIMIT = 100;
// 12.5 seconds. The record keeps the time as int8_t, so the limit must not go above 127.
constexpr int EDGE_TIME_MAX = 125;  // tenths of a second
constexpr int EDGE_STEP = 1;        // the kind "delay"; 0 is "slow-down"
constexpr uint8_t UI_FONT_VALUE = 2;
// Children 1 to 11 of the form go with "Enabled"; child 0 is the title row.
constexpr int FIRST_HIDDEN = 1;
constexpr int VALUE_DIVISOR = 40;

Font_Enum font(uint8_t n)
{
    return Font::getFont(n);
}

// Both edge kinds share one byte, the rising edge in the low half and the falling edge in the high
// half: 0x10 means kind 0 upwards and kind 1 downwards.
int edgeKind(uint8_t types, bool up)
{
    return up ? types & 0x0F : types >> 4;
}

// The edge kind shows as its image, or as its number when the kind is not one of the two.
void showEdge(Buttonbox& button, int kind, const Image& ramp, const Image& step)
{
    // Caption and image exclude each other. The old caption is deleted here and its pointer
    // cleared, so a later call does not delete it twice.
    if (kind == 0 || kind == EDGE_STEP) {
        delete button.caption;
        button.caption = nullptr;
        button.image = kind == EDGE_STEP ? &step : &ramp;
        return;
    }
    // A kind of 5 found in the record appears as the text 5 instead of being passed off as one of
    // the two known kinds.
    String number;
    number.int2string(kind, 0, 0, 0, false);
    delete button.caption;
    button.caption = new String(number);
    button.image = nullptr;
}

// Decides whether an input gets a condition and a compare value: it has to be assigned and carry
// the proportional flag.
bool isProportionalInput(const SwitchItem& item)
{
    return item.isAssigned() && (item.flags & SWITCH_PROPORTIONAL) != 0;
}

}  // namespace

FormLogicSwitchEdit::FormLogicSwitchEdit(Model* model_, LogicSwitch* record_)
    : model(model_ ? model_ : &config.model), record(record_)
{
    setTitle(Locale::get(MSG_LOGICAL_SWITCHES));
    helpPage = HELP_PAGE;
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setPanelLook(*this);
    // Leaves before a widget exists, so all widget pointers stay null. The handlers that use them
    // therefore test the record first.
    if (!record) {
        removeForm();
        return;
    }
    {
        // The block releases the guard before checkButtons and timerCallback, which each take
        // their own.
        ModelAccessGuard access(model);
        build(*record);
    }
    // The buttons were built with provisional pictures and the output label is empty; these two
    // calls bring them in line with the record.
    checkButtons();
    timerCallback();
}

FormLogicSwitchEdit::~FormLogicSwitchEdit() = default;

void FormLogicSwitchEdit::listen(FormComponent* component)
{
    component->onChange(this, &FormLogicSwitchEdit::selectedIndexChanged);
}

void FormLogicSwitchEdit::build(const LogicSwitch& sw)
{
    // Has to stay the first child: checkButtons hides everything after it on a disabled switch,
    // and the button that enables the switch again sits in this row.
    buildTitleRow(sw);
    addComponent(new Spacer(1, GAP));
    addDivider();
    addComponent(new Spacer(1, GAP));
    buildInputRow(0, sw.input1, sw.conditions & 0x0F, sw.value1);
    buildInputRow(1, sw.input2, sw.conditions >> 4, sw.value2);
    addComponent(new Spacer(1, GAP_SMALL));
    buildConditionRow(sw);
    addComponent(new Spacer(1, GAP));
    addDivider();
    addComponent(new Spacer(1, GAP));

    // The label and the picture share this row, and timerCallback shows one of them at a time.
    // Neither is for input, so the row takes no focus.
    Row* row = new Row();
    row->disableFocus(true);
    valueLabel = new Label("", false, TEXT_PADDING, font(UI_FONT_VALUE));
    valueLabel->alignment = Label::ALIGN_CENTRE;
    valueLabel->focusFlags |= FOCUS_STRETCH;
    row->addComponent(valueLabel);
    valueImage = new Buttonbox(nullptr, nullptr, font(UI_FONT_REGULAR));
    valueImage->disableFocus(true);
    valueImage->focusFlags |= FOCUS_STRETCH;
    row->addComponent(valueImage);
    addComponent(row);
}

void FormLogicSwitchEdit::buildTitleRow(const LogicSwitch& sw)
{
    Row* row = new Row();
    String name("[");
    // The short name is copied as raw bytes at its full size; the extra zero byte ends the text
    // even when the name fills its field.
    char shortName[sizeof sw.shortName + 1] = {};
    std::memcpy(shortName, sw.shortName, sizeof sw.shortName);
    name.append(shortName);
    name.append("]");
    row->addComponent(new Label(name.text, false, TEXT_PADDING, font(UI_FONT_BOLD)));
    row->addComponent(new Label(Locale::get(MSG_LABEL)->text, false, TEXT_PADDING, font(UI_FONT_REGULAR)));
    labelBox = new Textbox(String(sw.label.text), LABEL_LENGTH, font(UI_FONT_REGULAR), false);
    labelBox->focusFlags |= FOCUS_STRETCH;
    listen(labelBox);
    row->addComponent(labelBox);
    row->addComponent(new Label(Locale::get(MSG_ENABLED)->text, false, TEXT_PADDING, font(UI_FONT_REGULAR)));
    enabledButton = new Buttonbox(nullptr, &Images::ConfirmSmall, font(UI_FONT_REGULAR));
    listen(enabledButton);
    row->addComponent(enabledButton);
    addComponent(row);
}

void FormLogicSwitchEdit::buildInputRow(int i, const SwitchItem& item, int condition, int16_t value)
{
    InputRow& input = inputs[i];
    Row* row = new Row();
    String caption(i == 0 ? "A) " : "B) ");
    caption.append(Locale::get(MSG_CONTROL)->text);
    caption.append(i == 0 ? " 1" : " 2");
    row->addComponent(new Label(caption.text, false, TEXT_PADDING, font(UI_FONT_BOLD)));
    // The box is handed a copy instead of the record's own item, so the record's input changes
    // only in writeFields.
    SwitchItem copy = item;
    input.source = new Inputbox(&copy, font(UI_FONT_REGULAR));
    input.source->focusFlags |= FOCUS_STRETCH;
    listen(input.source);
    row->addComponent(input.source);
    input.condition = input.conditionChoice.make(LOGSW_CONDITION_NAMES, LOGSW_CONDITION_COUNT, condition,
                                                 font(UI_FONT_REGULAR), true);
    listen(input.condition);
    row->addComponent(input.condition);
    // The record holds an absolute value and the box a percentage; writeFields converts back with
    // toAbsolute.
    input.compare = new Intbox32(-PERCENT_LIMIT, PERCENT_LIMIT, Model::toRelative(value), 1, 4,
                                 Locale::get(MSG_PERCENT), font(UI_FONT_REGULAR));
    listen(input.compare);
    row->addComponent(input.compare);
    addComponent(row);
}

Buttonbox* FormLogicSwitchEdit::edgeButton()
{
    // Both edges start with the same picture; showEdge puts in the right one for the direction and
    // kind.
    auto* button = new Buttonbox(nullptr, &Images::DelayRampUp, font(UI_FONT_REGULAR));
    listen(button);
    return button;
}

Intbox32* FormLogicSwitchEdit::timeBox(int8_t value)
{
    auto* box = new Intbox32(0, EDGE_TIME_MAX, value, 1, 3, Locale::get(MSG_SECONDS), font(UI_FONT_REGULAR));
    // The value counts tenths, so 15 reads as 1.5 seconds.
    box->setDecimals(1);
    listen(box);
    return box;
}

void FormLogicSwitchEdit::buildConditionRow(const LogicSwitch& sw)
{
    Row* row = new Row();
    auto* caption
        = new Label(Locale::get(MSG_LOGIC_CONDITION)->text, false, TEXT_PADDING, font(UI_FONT_BOLD));
    caption->focusFlags |= FOCUS_STRETCH;
    row->addComponent(caption);
    typeBox = typeChoice.make(LOGSW_TYPE_NAMES, LOGSW_TYPE_COUNT, sw.logicType, font(UI_FONT_REGULAR), true);
    listen(typeBox);
    row->addComponent(typeBox);
    row->addComponent(new Spacer(EDGE_GAP, 1), EDGE_GAP);
    upButton = edgeButton();
    row->addComponent(upButton);
    upTimeBox = timeBox(sw.upTime);
    row->addComponent(upTimeBox);
    row->addComponent(new Spacer(EDGE_GAP, 1), EDGE_GAP);
    downButton = edgeButton();
    row->addComponent(downButton);
    downTimeBox = timeBox(sw.downTime);
    row->addComponent(downTimeBox);
    addComponent(row);
}

void FormLogicSwitchEdit::addDivider()
{
    auto* divider = new Frame(-1, DIVIDER_PADDING, false, false);
    divider->frameStyle = Frame::STYLE_RECTANGLE | Frame::STYLE_BORDER_ROLE;
    divider->borderColor = COLOR_TEXT;
    addComponent(divider);
}

// ---- edits ---------------------------------------------------------------------------------------

void FormLogicSwitchEdit::selectedIndexChanged(FormComponent* sender)
{
    if (!record)
        return;
    {
        ModelAccessGuard access(model);
        LogicSwitch& sw = *record;
        // A button acts on a reported click only; the mark is cleared for the next one.
        if (sender == enabledButton && enabledButton->checked) {
            enabledButton->checked = 0;
            // Enabled is a flag of the record only, so the click flips it here and checkButtons
            // picks the tick or cross from it.
            sw.flags ^= LOGIC_ENABLED;
        }
        for (bool up : {true, false}) {
            Buttonbox* button = up ? upButton : downButton;
            if (sender != button || !button->checked)
                continue;
            button->checked = 0;
            // Kind 0 becomes 1 and every other kind becomes 0, so a click also brings an unknown
            // kind back to one of the two.
            const int kind = edgeKind(sw.delayTypes, up) == 0 ? EDGE_STEP : 0;
            // Only the half of the clicked edge is replaced: from 0x10, a click on the rising edge
            // gives 0x11, and one on the falling edge then gives 0x01.
            sw.delayTypes = uint8_t(up ? (sw.delayTypes & 0xF0) | kind : (sw.delayTypes & 0x0F) | kind << 4);
        }
        // Stores all fields whichever widget reported, so the sender matters only for the three
        // buttons above.
        writeFields(sw);
        access.markChanged();
    }
    // Called outside the guard's block, since a new input, condition or enabled flag can change
    // what has to be visible.
    checkButtons();
}

void FormLogicSwitchEdit::writeFields(LogicSwitch& sw)
{
    // The box limits characters but the slot limits bytes: ten characters of four UTF-8 bytes
    // would need 40, so the text is cut to fit.
    char label[LABEL_BYTES];
    copyCut(label, sizeof label, labelBox->text.text);
    sw.label.assign(label);
    const int32_t cond1 = inputs[0].conditionChoice.value(*inputs[0].condition);
    const int32_t cond2 = inputs[1].conditionChoice.value(*inputs[1].condition);
    // Input A takes the low half and input B the high half: conditions 1 and 4 are stored as 0x41.
    sw.conditions = uint8_t((cond1 & 0x0F) | (cond2 & 0x0F) << 4);
    sw.value1 = Model::toAbsolute(short(inputs[0].compare->value));
    sw.value2 = Model::toAbsolute(short(inputs[1].compare->value));
    sw.logicType = typeChoice.value(*typeBox);
    sw.input1 = inputs[0].source->item;
    sw.input2 = inputs[1].source->item;
    sw.upTime = int8_t(upTimeBox->value);
    sw.downTime = int8_t(downTimeBox->value);
}

void FormLogicSwitchEdit::checkButtons()
{
    if (!record)
        return;
    ModelAccessGuard access(model);
    const LogicSwitch& sw = *record;
    const bool enabled = (sw.flags & LOGIC_ENABLED) != 0;
    enabledButton->image = enabled ? &Images::ConfirmSmall : &Images::RejectSmall;
    // Whole rows are switched first; the condition and compare widgets inside them are then set
    // one by one below.
    for (int i = FIRST_HIDDEN; i < componentCount(); i++)
        getComponent(i)->setVisible(enabled);
    showEdge(*upButton, edgeKind(sw.delayTypes, true), Images::DelayRampUp, Images::DelayStepUp);
    showEdge(*downButton, edgeKind(sw.delayTypes, false), Images::DelayRampDown, Images::DelayStepDown);
    const SwitchItem* items[2] = {&sw.input1, &sw.input2};
    const int conditions[2] = {sw.conditions & 0x0F, sw.conditions >> 4};
    for (int i = 0; i < 2; i++) {
        const bool proportional = enabled && isProportionalInput(*items[i]);
        inputs[i].condition->setVisible(proportional);
        // A linear condition uses no compare value, so its box is hidden while the condition
        // itself stays open to change.
        inputs[i].compare->setVisible(proportional && conditions[i] != LOGSW_LINEAR);
    }
}

// ---- live output ---------------------------------------------------------------------------------

bool FormLogicSwitchEdit::timerCallback()
{
    if (!record)
        return false;
    bool enabled;
    int16_t output;
    bool proportional;
    {
        // The three values are copied out under one guard, so they belong together, and the
        // widgets are changed after it is released.
        ModelAccessGuard access(model);
        enabled = (record->flags & LOGIC_ENABLED) != 0;
        output = record->output;
        proportional = record->isProportionalView();
    }
    if (!enabled)
        return false;
    // A proportional output appears as a percentage and a switched output of 0 as the digit; other
    // switched outputs use the picture.
    const bool showLabel = proportional || output == 0;
    valueLabel->setVisible(showLabel);
    valueImage->setVisible(!showLabel);
    valueLabel->text.assign("");
    if (proportional) {
        // An output of 2000 shows as 50 and -4000 as -100. The division drops the remainder, so 39
        // shows as 0.
        valueLabel->text.int2string(output / VALUE_DIVISOR, 0, 4, 0, false);
        valueLabel->text.append(Locale::get(MSG_PERCENT)->text);
    } else if (output == 0) {
        valueLabel->text.assign("0");
    } else {
        // Only the sign counts here: a positive output gives the tick, a negative one the cross.
        valueImage->image = output > 0 ? &Images::ConfirmBig : &Images::RejectBig;
    }
    return true;
}

bool FormLogicSwitchEdit::buttonClicked(ButtonCode code, int repeat)
{
    // The base form sees the key first, and only one it leaves unhandled can close the editor.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
