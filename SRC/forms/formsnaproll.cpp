/*
 * Edits the snap-roll record of the shown flight mode. buildMenu creates the widgets and setValues
 * fills them; after that an edit of any field runs selectedIndexChanged, which gathers the
 * complete record with fromWidgets and passes it to writeEdit. One index k stands for the same
 * direction in the box arrays, the record's arrays and the header pictures, so their orders must
 * stay equal. The global button changes the record's scope through SnapRollScope, and the timer
 * shows the active direction on soft key 1.
 */
#include "forms/formsnaproll.h"

#include "gui/buttonbox.h"
#include "gui/frame.h"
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

constexpr uint8_t HELP_PAGE = 67;
constexpr short FIELD_WIDTH = 77;
constexpr short MODE_GAP = 10;
constexpr short SECTION_GAP = 5;
constexpr int AMOUNT_LIMIT = 125;  // percent
constexpr int DELAY_MAX = 100;     // tenths of a second
// Positions in modeRow, counted from 0 in the order buildMenu adds them: mode caption, mode box,
// gap, switch caption, switch box, global button. A component inserted before the switch caption
// shifts both numbers, and showMasterSwitch would then hide the wrong ones.
constexpr int MASTER_CAPTION = 3;  // components of the mode row shown in mode "Master" only
constexpr int MASTER_SWITCH = 4;

// Indexed by the model's snapRollState as well as by column, so reordering the pictures alone
// would make both the header and soft key 1 point the wrong way.
const Image* const DIRECTION_IMAGES[FormSnapRoll::DIRECTIONS]
    = {&Images::TopRight, &Images::DownRight, &Images::TopLeft, &Images::DownLeft};

Label* caption(const char* text, uint8_t font)
{
    return new Label(text, false, TEXT_PADDING, Font::getFont(font));
}

Label* stretchedCaption(const char* text)
{
    Label* label = caption(text, UI_FONT_REGULAR);
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

// Takes up the width left over in the header row, so the pictures stand above the fixed-width
// fields of the rows below, whose captions stretch in the same way.
Spacer* stretchedSpacer()
{
    auto* spacer = new Spacer(-1, 1);
    spacer->focusFlags |= FormComponent::FOCUS_STRETCH;
    return spacer;
}

Buttonbox* imageButton(const Image& image)
{
    auto* button = new Buttonbox(nullptr, &image, Font::getFont(UI_FONT_REGULAR));
    button->disableFocus(true);
    return button;
}

// The snap-roll block of every flight mode under one scope flag, "G-SnapR".
class SnapRollScope : public ScopeGroup {
public:
    bool isCommon(Model& model) const override { return (model.alarmFlags & ALARM_G_SNAPR) != 0; }
    void setCommon(Model& model, bool common) override
    {
        // Touches only its own bit, as the other bits of alarmFlags do not belong to this screen.
        // The arithmetic is done in int, hence the cast back.
        model.alarmFlags
            = uint8_t(common ? model.alarmFlags | ALARM_G_SNAPR : model.alarmFlags & ~ALARM_G_SNAPR);
    }
    void copyValues(const FlightMode& from, FlightMode& to) override { to.snapRoll = from.snapRoll; }
};

}  // namespace

bool FormSnapRoll::offersSnapRoll(const Model& model)
{
    return model.modelType == MODEL_AERO
        && (model.tailType == 0 || model.tailType == 2 || model.tailType == 3);
}

FormSnapRoll::FormSnapRoll() : FineTuningForm(nullptr)
{
    // Stays in force until the constructor returns, covering both the building and the first
    // filling; setValues has its own for later calls.
    ValuesUpdate update(*this);
    setSoftKeys({iconKey(Images::Dec), servoDisplayKey(), NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_SNAP_ROLL));
    beginBuild();
    buildMenu();
    // Comes after buildMenu, so a form refused here has its widgets but was never filled from the
    // model.
    if (!offersSnapRoll(*model)) {
        removeForm();
        return;
    }
    setValues();
}

FormSnapRoll::~FormSnapRoll()
{
    // The option strings belong to this form, not to modeBox, which is only given the array.
    for (String*& option : modeOptions) {
        delete option;
        option = nullptr;
    }
}

Intbox32* FormSnapRoll::createIntbox(short min, short max, short value, String* unit, Row* row, short)
{
    auto* box = new Intbox32(min, max, value, 1, 4, unit, Font::getFont(UI_FONT_REGULAR));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    // All twenty number fields share this callback with the mode box and the switches. It need not
    // know the sender, because it rereads every widget.
    box->onChange(this, &FormSnapRoll::selectedIndexChanged);
    row->addComponent(box, FIELD_WIDTH);
    return box;
}

void FormSnapRoll::buildMenu()
{
    modeOptions[0] = new String(Locale::get(MSG_MASTER)->text);
    modeOptions[1] = new String(Locale::get(MSG_SINGLE)->text);
    modeRow = new Row();
    modeRow->addComponent(caption(Locale::get(MSG_MODE)->text, UI_FONT_BOLD));
    modeBox = new Selectbox(modeOptions, 2, Font::getFont(UI_FONT_REGULAR), true);
    modeBox->onChange(this, &FormSnapRoll::selectedIndexChanged);
    modeRow->addComponent(modeBox);
    modeRow->addComponent(new Spacer(MODE_GAP, 1), MODE_GAP);
    modeRow->addComponent(caption(Locale::get(MSG_SWITCH)->text, UI_FONT_REGULAR));
    masterSwitchBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    masterSwitchBox->focusFlags |= FormComponent::FOCUS_STRETCH;
    masterSwitchBox->onChange(this, &FormSnapRoll::selectedIndexChanged);
    modeRow->addComponent(masterSwitchBox);
    globalButton = new Buttonbox(nullptr, &Images::Global, Font::getFont(UI_FONT_REGULAR));
    globalButton->alignment = Buttonbox::ALIGN_RIGHT;
    globalButton->onChange(this, &FormSnapRoll::globalLocalChanged);
    modeRow->addComponent(globalButton);
    addComponent(modeRow);

    addComponent(new Spacer(-1, SECTION_GAP));
    // A frame one pixel high and without padding serves as the dividing line.
    auto* separator = new Frame(-1, 0, false, false);
    separator->fixedHeight = 1;
    separator->padding = 0;
    separator->frameStyle = Frame::STYLE_RECTANGLE;
    separator->borderColor = GetColor(COLOR_TEXT);
    addComponent(separator);

    Row* header = new Row();
    header->addComponent(stretchedSpacer());
    for (const Image* image : DIRECTION_IMAGES)
        header->addComponent(imageButton(*image), FIELD_WIDTH);
    header->disableFocus(true);
    addComponent(header);

    // A default record supplies the amounts the boxes start with; they stay visible only if
    // setValues finds no flight mode.
    const SnapRoll defaults;
    addAmountRow(FUNC_AILERON, MSG_AILERONS, ailBoxes, defaults.aileron);
    addAmountRow(FUNC_ELEVATOR, MSG_ELEVATOR, elevBoxes, defaults.elevator);
    addAmountRow(FUNC_RUDDER, MSG_RUDDER, rudBoxes, defaults.rudder);

    Row* switches = new Row();
    switches->addComponent(stretchedCaption(Locale::get(MSG_SWITCH)->text));
    for (Inputbox*& box : switchBoxes) {
        box = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
        box->onChange(this, &FormSnapRoll::selectedIndexChanged);
        switches->addComponent(box, FIELD_WIDTH);
    }
    addComponent(switches);

    addDelayRow(Images::Inc, delayPBoxes);
    addDelayRow(Images::Dec, delayNBoxes);
}

void FormSnapRoll::addAmountRow(short code, LocaleMessages fallback, Intbox32** boxes, const int8_t* defaults)
{
    String name;
    {
        // The label belongs to the model, so it is taken into the local String while access is
        // held, and the row is built afterwards. A missing function or an empty label falls back
        // to the translated name.
        ModelAccessGuard access(model);
        const ModelFunction* function = model->getFunctionById(code);
        name = function && function->label.length ? function->label.text : Locale::get(fallback)->text;
    }
    Row* row = new Row();
    row->addComponent(stretchedCaption(name.text));
    for (int k = 0; k < DIRECTIONS; k++)
        boxes[k] = createIntbox(-AMOUNT_LIMIT, AMOUNT_LIMIT, defaults[k], Locale::get(MSG_PERCENT), row, 0);
    addComponent(row);
}

void FormSnapRoll::addDelayRow(const Image& image, Intbox32** boxes)
{
    Row* row = new Row();
    row->addComponent(stretchedCaption(Locale::get(MSG_DELAY)->text));
    // Both delay rows have the same caption, so this picture is all that tells them apart: Inc for
    // delayPos, Dec for delayNeg.
    row->addComponent(imageButton(image));
    for (int k = 0; k < DIRECTIONS; k++) {
        boxes[k] = createIntbox(0, DELAY_MAX, 0, Locale::get(MSG_SECONDS), row, 0);
        // The value counts tenths of a second: 25 reads 2.5, and the limit of 100 reads 10.0.
        boxes[k]->setDecimals(1);
    }
    addComponent(row);
}

void FormSnapRoll::showMasterSwitch(bool shown)
{
    // Hiding leaves the switch box's item alone, and fromWidgets still stores it, so the master
    // switch survives a change to "Single" and back.
    modeRow->getComponent(MASTER_CAPTION)->setVisible(shown);
    modeRow->getComponent(MASTER_SWITCH)->setVisible(shown);
}

void FormSnapRoll::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    const FlightMode* mode = shownFlightMode();
    if (!mode)
        return;
    const SnapRoll& s = mode->snapRoll;
    masterSwitchBox->item = s.masterSwitch;
    // Only bit 0 of the stored mode counts, 0 for "Master" and 1 for "Single". A stored 3 shows as
    // "Single" and becomes 1 with the next edit.
    showMasterSwitch((s.mode & 1) == 0);
    showScope(globalButton, model->alarmFlags & ALARM_G_SNAPR);
    modeBox->setIndex(s.mode & 1);
    for (int k = 0; k < DIRECTIONS; k++) {
        ailBoxes[k]->setValue(s.aileron[k], true);
        elevBoxes[k]->setValue(s.elevator[k], true);
        rudBoxes[k]->setValue(s.rudder[k], true);
        delayPBoxes[k]->setValue(s.delayPos[k], true);
        delayNBoxes[k]->setValue(s.delayNeg[k], true);
        switchBoxes[k]->item = s.directionSwitches[k];
    }
}

SnapRoll FormSnapRoll::fromWidgets() const
{
    SnapRoll s;
    s.mode = modeBox->index != 0 ? 1 : 0;
    s.masterSwitch = masterSwitchBox->item;
    for (int k = 0; k < DIRECTIONS; k++) {
        // The narrowing loses nothing: amounts are limited to -125..125, which fits int8_t, and
        // delays to 0..100, which fits uint8_t.
        s.aileron[k] = int8_t(ailBoxes[k]->value);
        s.elevator[k] = int8_t(elevBoxes[k]->value);
        s.rudder[k] = int8_t(rudBoxes[k]->value);
        s.delayPos[k] = uint8_t(delayPBoxes[k]->value);
        s.delayNeg[k] = uint8_t(delayNBoxes[k]->value);
        s.directionSwitches[k] = switchBoxes[k]->item;
    }
    return s;
}

void FormSnapRoll::selectedIndexChanged(FormComponent*)
{
    if (!acceptsEdits())
        return;
    // The whole record as shown, whichever field changed.
    const SnapRoll s = fromWidgets();
    // Follows the new mode at once, since the edit does not go through setValues here.
    showMasterSwitch(s.mode == 0);
    // The flag passes on whether the record is common to the flight modes. The lambda assigns the
    // record without altering s, so it can serve several modes, but it holds s by reference and
    // must not outlive this call.
    writeEdit(model->alarmFlags & ALARM_G_SNAPR, [&s](FlightMode& mode) { mode.snapRoll = s; });
}

void FormSnapRoll::globalLocalChanged(FormComponent* component)
{
    if (!component)
        return;
    SnapRollScope scope;
    changeScope(static_cast<Buttonbox*>(component), scope);
}

bool FormSnapRoll::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    // Soft key 1 only shows the snap direction.
    return handleCommonKey(code);
}

bool FormSnapRoll::timerCallback()
{
    FineTuningForm::timerCallback();
    {
        ModelAccessGuard access(model);
        const int direction = model->snapRollState;
        // A picture appears only while snapRollValue is nonzero and the direction is 0 to 3: state
        // 2 gives the top left one. A zero value or a state such as 4 or -1 gives Dec, the key's
        // initial picture, instead of reading outside the table.
        const Image* image = model->snapRollValue != 0 && direction >= 0 && direction < DIRECTIONS
            ? DIRECTION_IMAGES[direction]
            : &Images::Dec;
        softKey(F1) = iconKey(*image);
    }
    return true;
}
