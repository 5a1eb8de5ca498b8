/*
 * Shows one row per announceable value, with a repeat mark, a trigger mark and a priority, and
 * writes each change straight into the model. The fixed rows pack their settings into two bytes of
 * the voice configuration, while the other rows edit the flags and priority of a telemetry record.
 * buildMenu creates both kinds and keeps the boxes of the telemetry rows in vectors that share one
 * index with refs. selectedIndexChanged offers a changed box to changeFixed first and passes it to
 * changeValue only if no fixed row owns it.
 */
#include "audio/formvoicesensors.h"

#include "audio/soundformparts.h"
#include "gui/frame.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/telemetry.h"
#include "runtime/telemetry_units.h"

namespace {

constexpr uint8_t HELP_PAGE = 90;
constexpr short MARK_WIDTH = 101;
constexpr short PRIORITY_WIDTH = 115;
constexpr short HEADING_GAP = 8;

// These two are masks in the flags of a telemetry record; toggle leaves the other bits as they
// are.
constexpr uint8_t TELEMETRY_TRIGGER = 0x08;
constexpr uint8_t TELEMETRY_REPEAT = 0x10;
constexpr uint8_t DATA_TYPE_NONE = 0;
constexpr uint8_t DATA_TYPE_DATE_TIME = 5;
constexpr uint8_t DATA_TYPE_GPS = 9;

// Where the fixed rows keep their marks: option byte 1 for every Repeat and Trigger bit and the
// receiver voltage's priority, option byte 2 for the antennas' priorities.
struct FixedBits {
    LocaleMessages label;
    const char* suffix;
    // Masks within builtinMarks, whichever byte holds the priority.
    uint8_t repeat, trigger;
    bool secondByte;  // priority in option byte 2
    // Lowest bit of the two-bit priority field within its byte.
    int priorityShift;
};
// The fields must not overlap. In builtinMarks bits 0 and 1 are the receiver voltage's marks, bits
// 2 and 3 its priority, and bits 4 to 7 the antennas' marks. builtinPriorities uses bits 0 and 1
// for antenna 1, bits 2 and 3 for antenna 2. The position in this table is also the index into the
// fixedRepeat, fixedTrigger and fixedPriority arrays.
constexpr FixedBits FIXED[FormVoiceSensors::FIXED_ROWS] = {
    {MSG_VOLTAGE_RX, "", 0x02, 0x01, false, 2},
    {MSG_ANTENNA, " 1", 0x20, 0x10, true, 0},
    {MSG_ANTENNA, " 2", 0x80, 0x40, true, 2},
};

// Flips one bit and draws the mark from the result, so box and model agree. Flags 0x03 with bit
// 0x02 become 0x01 and the mark goes out. The box's own checked state is cleared because the image
// carries the mark.
void toggle(Buttonbox* box, uint8_t& flags, uint8_t bit)
{
    box->checked = 0;
    flags ^= bit;
    box->image = soundform::mark(flags & bit);
}

// Returns a reference, so changeFixed can write through it.
uint8_t& priorityByte(VoiceConfig& voice, const FixedBits& f)
{
    return f.secondByte ? voice.builtinPriorities : voice.builtinMarks;
}

}  // namespace

FormVoiceSensors::FormVoiceSensors(Model* edited) : model(edited)
{
    setTitle(Locale::get(MSG_SENSORS_VARIABLES));
    helpPage = HELP_PAGE;
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    soundform::setPanel(*this, true);  // the body scrolls under its header
    // The position is the stored value: 0 low, 1 medium, 2 high.
    priorities[0] = Locale::get(MSG_LOW);
    priorities[1] = Locale::get(MSG_MEDIUM);
    priorities[2] = Locale::get(MSG_HIGH);
    Row* header = soundform::headerRow();
    header->addComponent(soundform::caption(MSG_SENSOR, true, UI_FONT_BOLD));
    Label* repeat = soundform::caption(MSG_REPEAT, false, UI_FONT_BOLD);
    Label* trigger = soundform::caption(MSG_TRIGGER, false, UI_FONT_BOLD);
    repeat->alignment = trigger->alignment = Label::ALIGN_CENTRE;
    header->addComponent(repeat, MARK_WIDTH);
    header->addComponent(trigger, MARK_WIDTH);
    header->addComponent(soundform::caption(MSG_PRIORITY, false, UI_FONT_BOLD, true), PRIORITY_WIDTH);
    addComponent(header);
    // Must exist before buildMenu, which reads its focused row and fills it.
    body = new Frame(-1, LIST_PADDING, true, false);
    addComponent(body);
    buildMenu();
}

FormVoiceSensors::~FormVoiceSensors() = default;

Selectbox* FormVoiceSensors::priorityBox(int index)
{
    Selectbox* box = new Selectbox(priorities, 3, Font::getFont(UI_FONT_REGULAR), true);
    // A two-bit field can hold 3, which has no text; that or any other value out of range is shown
    // as entry 0. The stored value stays until the user changes the box.
    box->setIndex(index >= 0 && index < 3 ? index : 0);
    box->onChange(this, &FormVoiceSensors::selectedIndexChanged);
    return box;
}

// Expects to be called within buildMenu's editing bracket, since it reads the voice configuration.
void FormVoiceSensors::addFixedRow(int n)
{
    const FixedBits& f = FIXED[n];
    VoiceConfig& voice = *model->getVoiceConfig();
    String label(Locale::get(f.label)->text);
    label.append(f.suffix);
    Row* row = new Row();
    row->addComponent(soundform::caption(label.text, true));
    fixedRepeat[n] = soundform::checkBox(voice.builtinMarks & f.repeat);
    fixedTrigger[n] = soundform::checkBox(voice.builtinMarks & f.trigger);
    // For the receiver voltage, a builtinMarks of 0x0B gives (0x0B >> 2) & 3 = 2, high, with both
    // marks set.
    fixedPriority[n] = priorityBox((priorityByte(voice, f) >> f.priorityShift) & 3);
    for (Buttonbox* box : {fixedRepeat[n], fixedTrigger[n]}) {
        box->onChange(this, &FormVoiceSensors::selectedIndexChanged);
        row->addComponent(box, MARK_WIDTH);
    }
    row->addComponent(fixedPriority[n], PRIORITY_WIDTH);
    body->addComponent(row);
}

// Heading rows go into the body only, not into the box vectors, so a row's position in the body is
// not its index in refs.
void FormVoiceSensors::addHeading(const String& label)
{
    body->addComponent(new Spacer(-1, HEADING_GAP));
    Row* row = soundform::headerRow();
    row->addComponent(soundform::caption(label.text, true, UI_FONT_BOLD));
    body->addComponent(row);
}

void FormVoiceSensors::addValueRow(const String& label, bool repeat, bool trigger, int32_t priority)
{
    Row* row = new Row();
    row->addComponent(soundform::caption(label.text, true));
    Buttonbox* repeatBox = soundform::checkBox(repeat);
    Buttonbox* triggerBox = soundform::checkBox(trigger);
    for (Buttonbox* box : {repeatBox, triggerBox}) {
        box->onChange(this, &FormVoiceSensors::selectedIndexChanged);
        row->addComponent(box, MARK_WIDTH);
    }
    Selectbox* prio = priorityBox(int(priority));
    row->addComponent(prio, PRIORITY_WIDTH);
    // The three appends belong together with the one to refs in buildMenu: changeValue uses one
    // index for all four vectors.
    repeatBoxes.append(repeatBox);
    triggerBoxes.append(triggerBox);
    priorityBoxes.append(prio);
    body->addComponent(row);
}

void FormVoiceSensors::buildMenu()
{
    building = true;
    // Read before the body is emptied, so the focus can be put back after the rebuild.
    const int remembered = body->focusedIndex;
    body->clearComponents();
    // All four vectors are emptied along with the body; a leftover entry would shift the shared
    // index and pair boxes with the wrong record.
    triggerBoxes.clear();
    repeatBoxes.clear();
    priorityBoxes.clear();
    refs.clear();
    Model::startEditing();
    for (int n = 0; n < FIXED_ROWS; ++n)
        addFixedRow(n);
    telemetryCount = int(model->telemDetect.count);
    for (int i = 0; i < telemetryCount; ++i) {
        const Telemetry* t = model->getTelemetry(i);
        // Left out are null records, GPS values, date-time values with nonzero decimals, and
        // records without both data type and parameter. A date-time value with zero decimals
        // stays.
        if (!t || t->dataType == DATA_TYPE_GPS || (t->dataType == DATA_TYPE_DATE_TIME && t->decimals != 0)
            || (t->dataType == DATA_TYPE_NONE && t->param == 0))
            continue;
        String label;
        loadStringFromVandrel(label, t->label);
        // Parameter 0 marks a heading for the values that follow it, not a value to announce.
        if (t->param == 0) {
            addHeading(label);
            continue;
        }
        // Id and parameter are kept instead of the pointer t, which is used only within this
        // bracket.
        refs.append(ValueRef{t->id, t->param});
        addValueRow(label, t->flags & TELEMETRY_REPEAT, t->flags & TELEMETRY_TRIGGER, t->priority);
    }
    model->finishEditing(false);
    building = false;
    soundform::focusRowOrAbove(*body, remembered < 0 ? 0 : remembered);
}

// Returns true if the box belongs to a fixed row, which tells the caller not to search the
// telemetry rows.
bool FormVoiceSensors::changeFixed(FormComponent* component)
{
    for (int n = 0; n < FIXED_ROWS; ++n) {
        const FixedBits& f = FIXED[n];
        VoiceConfig& voice = *model->getVoiceConfig();
        if (component == fixedRepeat[n]) {
            toggle(fixedRepeat[n], voice.builtinMarks, f.repeat);
        } else if (component == fixedTrigger[n]) {
            toggle(fixedTrigger[n], voice.builtinMarks, f.trigger);
        } else if (component == fixedPriority[n]) {
            // Clears the two priority bits, then inserts the new ones, leaving the rest of the
            // byte alone. For antenna 2 with shift 2, a byte of 0x05 and choice 2 give 0x01 | 0x08
            // = 0x09.
            uint8_t& byte = priorityByte(voice, f);
            byte = uint8_t((byte & ~(3 << f.priorityShift))
                           | ((fixedPriority[n]->index & 3) << f.priorityShift));
        } else {
            continue;
        }
        return true;
    }
    return false;
}

// A value row edits its telemetry record, found again by its reference; a record that has gone
// meanwhile changes nothing.
void FormVoiceSensors::changeValue(FormComponent* component)
{
    for (uint16_t j = 0; j < refs.count; ++j) {
        Buttonbox* repeatBox = repeatBoxes.data[j];
        Buttonbox* triggerBox = triggerBoxes.data[j];
        Selectbox* prio = priorityBoxes.data[j];
        if (component != repeatBox && component != triggerBox && component != prio)
            continue;
        Telemetry* t = model->getTelemetryByIdPtr(refs.data[j].id, refs.data[j].param, nullptr);
        // Leaves before toggle runs, so the mark on the screen does not change either.
        if (!t)
            return;
        if (component == repeatBox)
            toggle(repeatBox, t->flags, TELEMETRY_REPEAT);
        else if (component == triggerBox)
            toggle(triggerBox, t->flags, TELEMETRY_TRIGGER);
        else
            t->priority = prio->index;
        return;
    }
}

void FormVoiceSensors::selectedIndexChanged(FormComponent* component)
{
    if (building || !component)
        return;
    Model::startEditing();
    // Both functions write to the model and rely on the bracket opened here.
    if (!changeFixed(component))
        changeValue(component);
    model->finishEditing(true);
}

bool FormVoiceSensors::buttonClicked(ButtonCode code, int repeat)
{
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
