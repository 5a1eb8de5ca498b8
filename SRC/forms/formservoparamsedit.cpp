/*
 * Builds a one-choice screen from two index-parallel lists, items and labels. The constructor
 * appends the fixed items, then the model's telemetry entries, and only then lets buildMenu create
 * the select box and setValues look up the stored choice. Each later change of the box runs
 * selectedIndexChanged, which writes the chosen entry's id, parameter and kind straight to the
 * model. The updating flag is true from construction until setValues ends, so filling the box
 * cannot write anything back.
 */
#include "forms/formservoparamsedit.h"

#include "forms/formservoparams.h"
#include "forms/setupform.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/telemetryselectbox.h"
#include "model/config.h"
#include "model/model.h"
#include "model/telemetrylists.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr short TOP_GAP = 8;
// Model sensors in the user's display units, device status values and Lua application values.
constexpr uint8_t CLOCK_SOURCES = TELLIST_SENSORS | TELLIST_VKM | TELLIST_LUA | TELLIST_DISPLAY_UNITS;
// The fixed items' numbers at the clock panel.
constexpr uint8_t ITEM_CLOCK = 0;
constexpr uint8_t ITEM_ANTENNA = 2;
constexpr uint8_t ITEM_RX_VOLTAGE = 4;
constexpr uint8_t ITEM_MODEL_TIME = 10;
// What a choice of no entry stores.
constexpr uint8_t NO_CHOICE_TYPE = DISPLAYED_TELEMETRY;

}  // namespace

FormServoParamsEdit::FormServoParamsEdit(FormServoParams* parent_) : parent(parent_)
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SERVO_SETUP));
    setPanelLook(*this);
    // The clock must go in first: setValues starts from index 0 and stays there when the stored
    // item matches no entry.
    appendFixed(MSG_DEFAULT_DISPLAY_CLOCK, ITEM_CLOCK);
    appendFixed(MSG_VOLTAGE_RX, ITEM_RX_VOLTAGE);
    appendFixed(MSG_ANTENNA, ITEM_ANTENNA);
    appendFixed(MSG_MODEL_TIME, ITEM_MODEL_TIME);
    appendTelemetry(model(), labels, items, CLOCK_SOURCES);
    buildMenu();
    setValues();
}

FormServoParamsEdit::~FormServoParamsEdit()
{
    for (unsigned i = 0; i < labels.count; ++i)
        delete labels.data[i];
}

Model* FormServoParamsEdit::model() const
{
    // Asked anew on each use rather than kept, so reading and writing follow the model the parent
    // is editing; without a parent it is the current one.
    return parent ? parent->editedModel() : &config.model;
}

void FormServoParamsEdit::appendFixed(uint16_t message, uint8_t par)
{
    TimerTelemList item;
    item.flags = DISPLAYED_TILE;
    item.id = 0;
    item.param = par;
    auto* label = new String(Locale::get(message)->text);
    // Both lists or neither, so they stay index-parallel.
    if (labels.append(label) != 0) {
        delete label;
        return;
    }
    if (items.append(item) != 0) {
        // Takes the label just appended off the list again before it is deleted; left in, it would
        // be deleted a second time by the destructor.
        labels.count--;
        delete label;
    }
}

void FormServoParamsEdit::buildMenu()
{
    addComponent(new Spacer(-1, TOP_GAP));
    Row* caption = new Row();
    caption->addComponent(new Label(Locale::get(MSG_CLOCK_PANEL_TELEMETRY)->text, false, TEXT_PADDING,
                                    Font::getFont(UI_FONT_BOLD)));
    caption->disableFocus(true);
    addComponent(caption);
    selectBox = new TelemetrySelectBox(items, labels, Font::getFont(UI_FONT_REGULAR), false);
    selectBox->onChange(this, &FormServoParamsEdit::selectedIndexChanged);
    Row* row = new Row();
    row->addComponent(selectBox);
    addComponent(row);
}

void FormServoParamsEdit::setValues()
{
    updating = true;
    Model* m = model();
    {
        ModelAccessGuard access(m);
        int chosen = 0;
        // The last entry that matches wins.
        for (unsigned i = 0; i < items.count; ++i) {
            const TimerTelemList& item = items.data[i];
            // The fixed items all carry id 0, so only the parameter tells them apart, for instance
            // 4 for the receiver voltage and 10 for the model time. The flags are masked here just
            // as they are when stored, so bits outside the kind cannot spoil a match.
            if (uint32_t(item.id) == m->clockId && item.param == m->clockPar
                && (item.flags & DISPLAYED_KIND_MASK) == m->clockType)
                chosen = int(i);
        }
        selectBox->setIndex(chosen);
    }
    updating = false;
}

void FormServoParamsEdit::selectedIndexChanged(FormComponent*)
{
    if (updating)
        return;
    Model* m = model();
    ModelAccessGuard access(m);
    const int i = selectBox->index;
    if (i >= 0 && i < int(items.count)) {
        const TimerTelemList& item = items.data[i];
        m->clockId = uint32_t(item.id);
        m->clockPar = item.param;
        m->clockType = uint8_t(item.flags & DISPLAYED_KIND_MASK);
    } else {
        m->clockType = NO_CHOICE_TYPE;
        m->clockId = 0;
        m->clockPar = 0;
    }
    access.markChanged();
}

bool FormServoParamsEdit::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    return closeOnKey5OrEsc(code);
}
