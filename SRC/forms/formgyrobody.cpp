/*
 * Runs the tuning screen that a GyroKind table describes. The constructor looks up the table's
 * functions in the model, builds a block for each one found and lets timerCallback load the boxes.
 * From then on timerCallback follows the controls and the active flight mode and reloads through
 * setValues when either changes, while an edit goes the other way, from selectedIndexChanged
 * through writeBlock into the flight modes. While updating is set the change handlers return at
 * once, so values the form loads are not written back as edits.
 */
#include "forms/formgyrobody.h"

#include "gui/buttonbox.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/inputviewbox.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

namespace {

constexpr int POSITION_LOW = -1500;  // at or below stays the middle position
constexpr int POSITION_HIGH = 1500;
constexpr short CAPTION_WIDTH = 120;
constexpr short BAR_WIDTH = 25;
constexpr short BAR_RANGE = 4000;
constexpr short TUNING_SPACER = 15;
constexpr short VALUE_GAP = 50;
constexpr short VALUE_GAP_COLUMN = 85;
constexpr int OUTPUT_X = 107;
constexpr int OUTPUT_Y = 48;
constexpr int BLOCK_HEIGHT = 67;
constexpr int LINE_X = 160;
constexpr uint8_t OUTPUT_FONT = 3;

Intbox32* percentBox(int min, int max)
{
    return new Intbox32(min, max, 0, 1, 4, Locale::get(MSG_PERCENT), Font::getFont(UI_FONT_REGULAR));
}

// Every value of one function in one flight mode, for the copy to the others when it goes global.
class GyroScope : public ScopeGroup {
public:
    GyroScope(GyroSettingsForm& form, int j) : form(form), j(j) {}
    bool isCommon(Model&) const override { return form.isGlobal(j); }
    void setCommon(Model&, bool common) override { form.setGlobal(j, common); }
    // Copies the six output points and the three tuning controls of function j. A source flight
    // mode whose list is too short is read as a default-constructed FunctionSpec, so the target
    // does not keep its own points.
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        const int index = form.blocks[j].functionIndex;
        if (index < 0)
            return;
        const FunctionSpec* source
            = unsigned(index) < from.functionSpecs.count ? &from.functionSpecs.data[index] : nullptr;
        const FunctionSpec blank;
        if (!source)
            source = &blank;
        if (FunctionSpec* target = form.specFor(to, j))
            for (int b = 0; b < 2 * GyroSettingsForm::POSITIONS; b++)
                target->pointsOut[b] = source->pointsOut[b];
        const SwitchItem* controls = form.kind.controls(const_cast<FlightMode&>(from), j);
        SwitchItem* targets = form.kind.controls(to, j);
        for (int p = 0; p < GyroSettingsForm::POSITIONS; p++)
            targets[p] = controls[p];
    }

private:
    GyroSettingsForm& form;
    int j;
};

}  // namespace

uint8_t GyroSettingsForm::positionOf(int value)
{
    // Both limits belong to the middle: -1501 gives 0, -1500 and 1500 give 1, and 1501 gives 2.
    if (value < POSITION_LOW)
        return 0;
    return value > POSITION_HIGH ? 2 : 1;
}

GyroSettingsForm::GyroSettingsForm(const GyroKind& kind_) : FineTuningForm(nullptr), kind(kind_)
{
    updating = true;
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = kind.helpPage;
    setTitle(Locale::get(kind.title));
    beginBuild();
    {
        ModelAccessGuard access(model);
        for (int j = 0; j < kind.count; j++) {
            Block& b = blocks[j];
            b.functionIndex = model->getFunctionIndexById(kind.codes[j]);
            const ModelFunction* f = model->getFunction(b.functionIndex);
            b.present = f != nullptr;
            if (!f)
                continue;
            b.functionLabel = new String("[");
            b.functionLabel->append(f->label.text);
            b.functionLabel->append("]");
        }
    }
    buildMenu();
    // The positions are still NO_POSITION here, which positionOf never returns, so a function that
    // is present counts as moved and setValues runs once.
    timerCallback();
    updating = false;
}

GyroSettingsForm::~GyroSettingsForm()
{
    for (Block& b : blocks) {
        delete b.functionLabel;
        b.functionLabel = nullptr;
    }
}

void GyroSettingsForm::buildMenu()
{
    // Stays set on return: the new boxes hold no values yet, and the constructor clears it after
    // the first load.
    updating = true;
    bool first = true;
    for (int j = 0; j < kind.count; j++) {
        if (!blocks[j].present)
            continue;
        addBlock(j, first);
        first = false;
    }
}

// Adds a caption row that takes no focus and, below it, the row of editable boxes; a thin rule
// separates it from a block above.
void GyroSettingsForm::addBlock(int j, bool first)
{
    Block& b = blocks[j];
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    if (!first) {
        auto* line = new Frame(-1, LIST_PADDING, true, false);
        line->fixedHeight = 1;
        line->frameStyle = Frame::STYLE_RECTANGLE;
        line->borderColor = RULE_COLOUR;
        addComponent(line);
    }
    Row* head = new Row();
    b.positionLabel = new Label(Locale::get(MSG_POSITION)->text, false, TEXT_PADDING, font);
    head->addComponent(b.positionLabel, CAPTION_WIDTH);
    b.bar = new InputViewbox(BAR_RANGE, 0);
    head->addComponent(b.bar, BAR_WIDTH);
    if (kind.tuningSpacer)
        head->addComponent(new Spacer(TUNING_SPACER, 1), TUNING_SPACER);
    head->addComponent(new Label(Locale::get(MSG_TUNING)->text, false, kind.tuningPadding, font));
    head->addComponent(new Label(b.functionLabel->text, true, 0, Font::getFont(UI_FONT_BOLD)), CAPTION_WIDTH);
    head->disableFocus(true);
    addComponent(head);

    Row* values = new Row();
    b.valueBox = percentBox(kind.valueMin, kind.valueMax);
    b.valueBox->onChange(this, &GyroSettingsForm::selectedIndexChanged);
    values->addComponent(b.valueBox);
    values->addComponent(new Spacer(VALUE_GAP, 1), VALUE_GAP_COLUMN);
    b.controlBox = new Inputbox(nullptr, font);
    b.controlBox->onChange(this, &GyroSettingsForm::selectedIndexChanged);
    values->addComponent(b.controlBox);
    auto* gap = new Spacer(1, 1);
    gap->focusFlags |= FormComponent::FOCUS_STRETCH;
    values->addComponent(gap);
    b.rangeBox = percentBox(kind.rangeMin, kind.rangeMax);
    b.rangeBox->onChange(this, &GyroSettingsForm::selectedIndexChanged);
    values->addComponent(b.rangeBox);
    b.globalButton = new Buttonbox(nullptr, &Images::Global, font);
    b.globalButton->onChange(this, &GyroSettingsForm::globalLocalChanged);
    values->addComponent(b.globalButton);
    addComponent(values);
}

bool GyroSettingsForm::isGlobal(int j) const
{
    return (model->*kind.globalField[j] & kind.globalBit[j]) != 0;
}

void GyroSettingsForm::setGlobal(int j, bool global)
{
    // Several functions may keep their flag in the same model byte, as the first two gyros do in
    // gyroFlags, so the other bits must come through unchanged.
    uint8_t& field = model->*kind.globalField[j];
    field = uint8_t(global ? field | kind.globalBit[j] : field & ~kind.globalBit[j]);
}

// The index must not be negative; copyValues and selectedIndexChanged test that before they come
// here.
FunctionSpec* GyroSettingsForm::specFor(FlightMode& mode, int j)
{
    const int index = blocks[j].functionIndex;
    Vector<FunctionSpec>& specs = mode.functionSpecs;
    // Index-parallel to the functions: a missing entry gets its function's code, so that the file
    // keeps it.
    while (specs.count <= unsigned(index)) {
        // With two entries and index 4, the entries 2, 3 and 4 are appended, with the codes of
        // those functions.
        const ModelFunction* f = model->getFunction(int(specs.count));
        if (specs.append(FunctionSpec(f ? f->code : 0)) != 0)
            break;
    }
    return index >= 0 && unsigned(index) < specs.count ? &specs.data[index] : nullptr;
}

bool GyroSettingsForm::timerCallback()
{
    bool moved = false;
    for (int j = 0; j < kind.count; j++) {
        Block& b = blocks[j];
        if (!b.present)
            continue;
        int value = 0;
        {
            ModelAccessGuard access(model);
            if (ModelFunction* f = model->getFunction(b.functionIndex))
                value = f->control.getValue();
        }
        const uint8_t p = positionOf(value);
        if (p != b.position) {
            b.position = p;
            moved = true;
        }
        b.bar->value = int16_t(value);
    }
    const int active = int(model->actualFlightMode);
    // The boxes are reloaded only when the flight mode or a position has changed; flightModeIndex
    // is stored first, so the next tick finds no difference.
    if (active != flightModeIndex) {
        flightModeIndex = int16_t(active);
        setValues();
    } else if (moved) {
        setValues();
    }
    return true;
}

void GyroSettingsForm::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    for (int j = 0; j < kind.count; j++) {
        Block& b = blocks[j];
        if (!b.present)
            continue;
        // Positions count from 0 inside and from 1 on the screen. The captions are set before the
        // flight mode is asked for, so they are right even when there is none.
        String text(Locale::get(MSG_POSITION)->text);
        text.append(" ");
        text.int2string(b.position + 1, 0, 0, 0, false);
        b.positionLabel->text = text;
    }
    FlightMode* mode = shownFlightMode();
    if (!mode)
        return;
    for (int j = 0; j < kind.count; j++) {
        Block& b = blocks[j];
        if (!b.present || b.position >= POSITIONS)
            continue;
        b.controlBox->item = kind.controls(*mode, j)[b.position];
        // Finds the setting by function code, not by index. For position 2 the value is byte 2 and
        // the range byte 5; a governor byte of 40 is shown as 40 / 2 + 50 = 70.
        for (unsigned i = 0; i < mode->functionSpecs.count; i++) {
            const FunctionSpec& s = mode->functionSpecs.data[i];
            if (s.functionId != kind.codes[j])
                continue;
            b.valueBox->setValue(kind.value.shown(s.pointsOut[b.position]), true);
            b.rangeBox->setValue(kind.range.shown(s.pointsOut[POSITIONS + b.position]), true);
            showScope(b.globalButton, isGlobal(j));
            break;
        }
    }
}

// A byte that the box already shows stays as it is: one the box cannot show exactly (odd under a
// scale of 2, or past the box's limits) would otherwise change with every edit of another box.
void GyroSettingsForm::writeBox(int8_t& stored, const Intbox32& box, const GyroScale& scale)
{
    // A governor byte of 41 shows as 70, so a box at 70 leaves it at 41; a box at 71 stores 2 *
    // (71 - 50) = 42.
    if (std::clamp<int>(scale.shown(stored), box.min, box.max) != box.value)
        stored = int8_t(scale.stored(box.value));
}

// Writes only the bytes of the position now selected, so the other two positions keep theirs. The
// control is stored even when specFor finds no room for the setting.
void GyroSettingsForm::writeBlock(FlightMode& mode, int j)
{
    const Block& b = blocks[j];
    if (FunctionSpec* s = specFor(mode, j)) {
        writeBox(s->pointsOut[b.position], *b.valueBox, kind.value);
        writeBox(s->pointsOut[POSITIONS + b.position], *b.rangeBox, kind.range);
    }
    kind.controls(mode, j)[b.position] = b.controlBox->item;
}

// The sender is not looked at: one edited box leads to a write of all usable blocks, and writeBox
// keeps the untouched values from drifting. A global function goes to each flight mode, another
// one just to the shown mode.
void GyroSettingsForm::selectedIndexChanged(FormComponent*)
{
    if (updating)
        return;
    ModelAccessGuard access(model);
    for (int j = 0; j < kind.count; j++) {
        const Block& b = blocks[j];
        if (!b.present || b.position >= POSITIONS || b.functionIndex < 0)
            continue;
        if (isGlobal(j)) {
            for (int m = 0; m < model->flightModeCount; m++)
                writeBlock(*model->getFlightMode(m), j);
        } else if (FlightMode* mode = shownFlightMode()) {
            writeBlock(*mode, j);
        }
    }
    access.markChanged();
}

// The component is tested for null only; the button pressed is found by its checked state.
// changeScope of the base class then works on that function through GyroScope.
void GyroSettingsForm::globalLocalChanged(FormComponent* component)
{
    if (updating || !component)
        return;
    for (int j = 0; j < kind.count; j++) {
        Buttonbox* button = blocks[j].globalButton;
        if (!button || !button->checked)
            continue;
        GyroScope scope(*this, j);
        changeScope(button, scope);
    }
}

void GyroSettingsForm::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    // The outputs are copied under the guard and drawn after it is released, so drawing does not
    // hold the model.
    int outputs[GyroKind::MAX_FUNCTIONS] = {};
    {
        ModelAccessGuard access(model);
        for (int j = 0; j < kind.count; j++)
            if (const ModelFunction* f
                = blocks[j].present ? model->getFunction(blocks[j].functionIndex) : nullptr)
                outputs[j] = f->outputPercent;
    }
    const DisplayAdapter::PositionOffset at = adapter->origin();
    const Font_Enum font = Font::getFont(OUTPUT_FONT) | FONT_XOR;
    setColor(adapter, COLOR_TEXT);
    // Counts drawn blocks, not table entries: a model with just the third gyro has its output at y
    // 48, beside the first block, and a second block's is at 48 + 67 = 115.
    int k = 0;
    for (int j = 0; j < kind.count; j++) {
        if (!blocks[j].present)
            continue;
        String text("(");
        text.int2string(kind.value.shown(outputs[j]), 0, 4, 0, false);
        text.append(")");
        adapter->string(at.x + OUTPUT_X, at.y + OUTPUT_Y + BLOCK_HEIGHT * k, text.text, font);
        k++;
    }
    adapter->drawLine(LINE_X, 0, LINE_X, adapter->getHeight() - 1, 1, false);
}

bool GyroSettingsForm::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    return closeOnKey5OrEsc(code);
}
