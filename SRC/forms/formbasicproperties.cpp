/*
 * Edits the basic build of a model. The constructor makes widgets just for the model's type, and
 * the reading helpers take a missing widget as 0. A change to a widget ends in updateModel, which
 * writes back the whole set for that type, not the one value that changed. For a helicopter,
 * checkButtons also decides which rows are visible. Outside the wizard, leaving the screen runs
 * checkChanged, which completes the function assignment and, after a change to more than the
 * names, opens the two assignment screens.
 */
#include "forms/formbasicproperties.h"

#include "forms/formfunctionassignment.h"
#include "forms/formservoassignment.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/canvas.h"
#include "gui/formmanager.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

namespace {

constexpr uint8_t HELP_AERO = 9;
constexpr uint8_t HELP_HELI = 10;
constexpr uint8_t HELP_COPTER = 11;
constexpr uint8_t HELP_GENERAL = 12;
constexpr short SECTION_GAP = 5;
constexpr short TAIL_LABEL_WIDTH = 100;
constexpr short AERO_LABEL_WIDTH = 200;
constexpr short NO_WIDTH = -1;
constexpr short NAME_LENGTH = 20;
constexpr short LABEL_LENGTH = 32;
constexpr short WING_PREVIEW_HEIGHT = 53;
constexpr short TAIL_PREVIEW_HEIGHT = 40;
constexpr short SWASH_PREVIEW_WIDTH = 310;
constexpr short SWASH_PREVIEW_HEIGHT = 80;
constexpr short ANGLE_GAP = 10;
constexpr int STATUS_SECONDS = 3;
constexpr int MAX_MOTORS = 4;
constexpr int MAX_AIRBRAKES = 2;
constexpr int MAX_GEARS = 4;
constexpr int ANGLE_MIN = 30;
constexpr int ANGLE_MAX = 150;
constexpr int ROTATION_LIMIT = 90;
constexpr int LEVER_MAX = 125;
// Indexed like gyros[], so that bit and choice box belong together. The helicopter methods name
// their two bits directly, as they leave out the first gyro.
constexpr uint8_t GYRO_BITS[3] = {GYRO_GYRO1, GYRO_GYRO2, GYRO_GYRO3};

// Changes one bit and keeps the others, which matters because the gyro and governor bits share a
// byte. With flags 0x05, switching on 0x02 gives 0x07 and switching off 0x04 gives 0x01.
void setBit(uint8_t& flags, uint8_t bit, bool on)
{
    flags = uint8_t(on ? flags | bit : flags & ~bit);
}

// A box that was not built counts as "no", like a box on its first option.
bool chosen(const Selectbox* box)
{
    return box && box->index != 0;
}

int indexOf(const Selectbox* box)
{
    return box ? box->index : 0;
}

// A missing number box reads as 0, which is then what gets stored.
int32_t valueOf(const Intbox32* box)
{
    return box ? box->value : 0;
}

// Replaces the first ASCII digit `from` or its full-width form by `to` (same byte lengths).
void replaceDigit(String& text, char from, char to)
{
    // In UTF-8 the full-width digits are EF BC 90 to EF BC 99, so the first two bytes are common
    // to them and the third carries the digit: '4' is 0x94.
    static const char FULL_WIDTH_LEAD[] = "\xEF\xBC";
    const uint8_t fullFrom = uint8_t(0x90 + (from - '0'));
    for (int i = 0; i < text.length; ++i) {
        char* p = text.text + i;
        if (*p == from) {
            *p = to;
            // Stops at the first match. A text without the digit stays as it is, so repeating a
            // call that has already taken effect does no harm as long as the digit occurs once.
            return;
        }
        // The length test keeps the three-byte comparison inside the text. The cast is needed
        // because a plain char may be signed, and 0x94 would then compare as a negative number.
        if (i + 2 < text.length && p[0] == FULL_WIDTH_LEAD[0] && p[1] == FULL_WIDTH_LEAD[1]
            && uint8_t(p[2]) == fullFrom) {
            p[2] = char(0x90 + (to - '0'));
            return;
        }
    }
}

}  // namespace

// Definitions outside the class, which C++ before C++17 requires for static constexpr arrays whose
// address is used, as fillOptions does when it passes them as pointers.
constexpr LocaleMessages FormBasicProperties::WING_TYPES[];
constexpr LocaleMessages FormBasicProperties::TAIL_TYPES[];
constexpr LocaleMessages FormBasicProperties::MOTOR_TYPES[];
constexpr LocaleMessages FormBasicProperties::SWASH_TYPES[];
constexpr LocaleMessages FormBasicProperties::FLYBARLESS_SYSTEMS[];
constexpr LocaleMessages FormBasicProperties::SERVO_POSITIONS[];
constexpr LocaleMessages FormBasicProperties::GIMBAL_MODES[];
constexpr LocaleMessages FormBasicProperties::YES_NO[];

// Null selects the model in config. step is initialised from *model, so model has to be declared
// before it in the class: members are initialised in the order of their declaration, not of this
// list.
FormBasicProperties::FormBasicProperties(Model* edited) : model(edited ? edited : &config.model), step(*model)
{
    step.setStepKeys(*this);
    setTitle(Locale::get(MSG_BASIC_PROPERTIES));
    padding = 0;
    // Comes before the sections, because the choice boxes are built from these option arrays.
    fillOptions();
    {
        // Held while the sections copy the model's values into their widgets, and released before
        // checkButtons, which works on widgets alone.
        ModelAccessGuard access(model);
        if (!isWizard())
            addNameSection();
        switch (model->modelType) {
        case MODEL_AERO:
            helpPage = HELP_AERO;
            addAeroSections();
            break;
        case MODEL_HELI:
            helpPage = HELP_HELI;
            addHeliSections();
            break;
        case MODEL_COPTER:
            helpPage = HELP_COPTER;
            addCopterSections();
            break;
        case MODEL_GENERAL:
            helpPage = HELP_GENERAL;
            addGeneralSection();
            break;
        default:  // an unknown type gets no type section and no help
            helpPage = 0;
            break;
        }
    }
    // A swash box exists just for helicopters. Their rows are all built first and the unsuitable
    // ones hidden here.
    if (swash)
        checkButtons();
}

// The rows own the widgets; the option texts belong to the message table.
FormBasicProperties::~FormBasicProperties() = default;

// ---- building ------------------------------------------------------------------------------------

void FormBasicProperties::fillOptions()
{
    // The counts passed below must match both the message table and the option array, as nothing
    // is checked here.
    auto fill = [](String** out, const LocaleMessages* ids, int count) {
        for (int i = 0; i < count; ++i)
            out[i] = Locale::get(ids[i]);
    };
    fill(wingOptions, WING_TYPES, WING_TYPE_COUNT);
    fill(tailOptions, TAIL_TYPES, TAIL_TYPE_COUNT);
    fill(motorOptions, MOTOR_TYPES, 2);
    fill(swashOptions, SWASH_TYPES, 3);
    fill(flybarlessOptions, FLYBARLESS_SYSTEMS, 2);
    fill(positionOptions, SERVO_POSITIONS, 2);
    fill(gimbalOptions, GIMBAL_MODES, 3);
    fill(yesNoOptions, YES_NO, 2);
}

Frame* FormBasicProperties::addSection()
{
    Frame* section = new Frame(-1, SECTION_PADDING, false, false);
    section->frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    section->fillColor = COLOR_PANEL;
    addComponent(section);
    return section;
}

Row* FormBasicProperties::addRow(Frame* section, LocaleMessages label, short labelWidth,
                                 FormComponent* widget)
{
    Row* row = new Row();
    row->addComponent(
        new Label(Locale::get(label)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)), labelWidth);
    row->addComponent(widget);
    section->addComponent(row);
    return row;
}

// A right-aligned choice showing `index`; a stored index outside the options shows the first one.
Selectbox* FormBasicProperties::choice(String** options, int count, int index)
{
    Selectbox* box = new Selectbox(options, count, Font::getFont(UI_FONT_REGULAR), true);
    box->setIndex(0);
    // Zero and negative indexes keep the first option set above.
    if (index > 0)
        box->setIndex(index);
    return box;
}

// A number box holding `value` clamped into its range; no callback yet, so building writes nothing.
Intbox32* FormBasicProperties::number(int min, int max, int value, unsigned char places, String* unit)
{
    Intbox32* box = new Intbox32(min, max, min, 1, places, unit, Font::getFont(UI_FONT_REGULAR));
    box->setValue(value, true);
    return box;
}

Selectbox* FormBasicProperties::yesNo(bool on)
{
    return choice(yesNoOptions, 2, on ? 1 : 0);
}

// Call this after the widget has its starting value; a callback during building would write
// half-built boxes back to the model.
void FormBasicProperties::attach(FormComponent* widget)
{
    widget->onChange(this, &FormBasicProperties::updateModel);
}

void FormBasicProperties::addNameSection()
{
    Frame* section = addSection();
    Row* first = new Row();
    first->addComponent(
        new Label(Locale::get(MSG_NAME_COLON)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    // The box is given a String of its own, so typing leaves the model alone until writeNames
    // copies the text back.
    name = new Textbox(String(model->name.text), NAME_LENGTH, Font::getFont(UI_FONT_BOLD), false);
    first->addComponent(name);
    section->addComponent(first);
    desc = new Textbox(String(model->desc.text), LABEL_LENGTH, Font::getFont(UI_FONT_REGULAR), false);
    addRow(section, MSG_LABEL, NO_WIDTH, desc);
    attach(name);
    attach(desc);
}

// Takes the gyro counted from 0 and shows it counted from 1, so index 1 is labelled 2. The box
// goes into gyros[gyro], where the write methods look for it, and is attached here, so callers
// must not attach it again.
Row* FormBasicProperties::addGyroRow(Frame* section, int gyro, bool on)
{
    // A copy, because the number is added to it and the text in the message table is shared.
    String text(*Locale::get(MSG_USE_GYRO));
    text.append(' ');
    text.int2string(gyro + 1, 0, 0, 0, false);
    gyros[gyro] = yesNo(on);
    Row* row = new Row();
    row->addComponent(new Label(text.text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)),
                      model->modelType == MODEL_AERO ? AERO_LABEL_WIDTH : NO_WIDTH);
    row->addComponent(gyros[gyro]);
    section->addComponent(row);
    attach(gyros[gyro]);
    return row;
}

void FormBasicProperties::addAeroSections()
{
    addComponent(new Spacer(1, SECTION_GAP));
    Frame* shape = addSection();
    wing = choice(wingOptions, WING_TYPE_COUNT, model->wingType);
    addRow(shape, MSG_WING_TYPE, NO_WIDTH, wing);
    // The preview is painted by a member function of this form, so the canvas must not outlive the
    // form.
    shape->addComponent(new Canvas(
        Canvas::Painter::fromMember<FormBasicProperties, &FormBasicProperties::printAeroWing>(this),
        WING_PREVIEW_HEIGHT));
    tail = choice(tailOptions, TAIL_TYPE_COUNT, model->tailType);
    addRow(shape, MSG_TAIL_TYPE, TAIL_LABEL_WIDTH, tail);
    shape->addComponent(new Canvas(
        Canvas::Painter::fromMember<FormBasicProperties, &FormBasicProperties::printAeroTail>(this),
        TAIL_PREVIEW_HEIGHT));

    addComponent(new Spacer(1, SECTION_GAP));
    Frame* drive = addSection();
    motors = number(0, MAX_MOTORS, model->motorCount, 1, nullptr);
    addRow(drive, MSG_ENGINE_COUNT, AERO_LABEL_WIDTH, motors);
    airbrakes = number(0, MAX_AIRBRAKES, model->airbrakeServos, 1, nullptr);
    addRow(drive, MSG_AIRBRAKE_SERVOS, AERO_LABEL_WIDTH, airbrakes);
    gears = number(0, MAX_GEARS, model->gearServos, 1, nullptr);
    addRow(drive, MSG_GEAR_SERVOS, AERO_LABEL_WIDTH, gears);
    for (int g = 0; g < 3; ++g)
        addGyroRow(drive, g, (model->gyroFlags & GYRO_BITS[g]) != 0);
    // Attached last, when the boxes hold their values. The casts give the list one element type,
    // without which the loop would not compile. The gyro boxes are missing here because addGyroRow
    // attaches them.
    for (FormComponent* w : {static_cast<FormComponent*>(wing), static_cast<FormComponent*>(tail),
                             static_cast<FormComponent*>(motors), static_cast<FormComponent*>(airbrakes),
                             static_cast<FormComponent*>(gears)})
        attach(w);
}

void FormBasicProperties::addHeliSections()
{
    addComponent(new Spacer(1, SECTION_GAP));
    Frame* plate = addSection();
    flybarless = choice(flybarlessOptions, 2, model->heli);
    addRow(plate, MSG_HELI_FLYBARLESS, NO_WIDTH, flybarless);
    swash = choice(swashOptions, 3, model->swashType);
    swashRow = addRow(plate, MSG_SWASH_TYPE, NO_WIDTH, swash);
    Canvas* preview
        = new Canvas(Canvas::Painter::fromMember<FormBasicProperties, &FormBasicProperties::printHeli>(this),
                     SWASH_PREVIEW_HEIGHT);
    preview->fixedWidth = SWASH_PREVIEW_WIDTH;
    plate->addComponent(preview);
    // The single bit becomes an index: 1 with the servo at the rear, 0 otherwise. writeHeli turns
    // it back.
    position = choice(positionOptions, 2, (model->mixModeFlags & MIXMODE_SERVO_REAR) ? 1 : 0);
    positionRow = addRow(plate, MSG_SINGLE_SERVO_POSITION, NO_WIDTH, position);

    // The row holds two numbers, the servo angle and the rotation. The label and box of the angle
    // are kept in members because a plate with four servos hides them and leaves the rotation
    // visible.
    angleRow = new Row();
    angleLabel
        = new Label(Locale::get(MSG_SWASH_ANGLE)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    angleRow->addComponent(angleLabel);
    angle = number(ANGLE_MIN, ANGLE_MAX, model->servoAngle, 4, Locale::get(MSG_DEGREES));
    angleRow->addComponent(angle);
    angleRow->addComponent(new Spacer(ANGLE_GAP, 1));
    angleRow->addComponent(new Label(Locale::get(MSG_SWASH_ROTATION)->text, false, TEXT_PADDING,
                                     Font::getFont(UI_FONT_REGULAR)));
    rotation = number(-ROTATION_LIMIT, ROTATION_LIMIT, model->servoRotation, 4, Locale::get(MSG_DEGREES));
    angleRow->addComponent(rotation);
    plate->addComponent(angleRow);

    // Kept in a member so that the gap can disappear together with the lever section.
    leverSpacer = new Spacer(1, SECTION_GAP);
    addComponent(leverSpacer);
    leverSection = addSection();
    leverLabel
        = new Label(Locale::get(MSG_LEVER_LENGTHS)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    leverSection->addComponent(leverLabel);
    leverRow = new Row();
    // Builds all the levers; checkButtons hides the last one unless the plate has four servos.
    for (int i = 0; i < LEVERS; ++i) {
        levers[i] = number(0, LEVER_MAX, model->leverLengths[i], 4, Locale::get(MSG_PERCENT));
        leverRow->addComponent(levers[i]);
        attach(levers[i]);
    }
    leverSection->addComponent(leverRow);

    addComponent(new Spacer(1, SECTION_GAP));
    Frame* extras = addSection();
    governor = yesNo((model->gyroFlags & GYRO_GOVERNOR) != 0);
    addRow(extras, MSG_GOVERNOR, NO_WIDTH, governor);
    // The helicopter offers just the second and third gyro. Their rows are kept because they are
    // hidden when an external unit does the mixing.
    gyroRows[1] = addGyroRow(extras, 1, (model->gyroFlags & GYRO_GYRO2) != 0);
    gyroRows[2] = addGyroRow(extras, 2, (model->gyroFlags & GYRO_GYRO3) != 0);

    for (FormComponent* w : {static_cast<FormComponent*>(position), static_cast<FormComponent*>(angle),
                             static_cast<FormComponent*>(rotation), static_cast<FormComponent*>(governor)})
        attach(w);
    // These two decide which rows are visible, so they go through selectedIndexChanged, which
    // calls updateModel itself. The boxes above write directly.
    for (Selectbox* box : {flybarless, swash}) {
        box->onChange(this, &FormBasicProperties::selectedIndexChanged);
    }
}

void FormBasicProperties::addCopterSections()
{
    addComponent(new Spacer(1, SECTION_GAP));
    Frame* camera = addSection();
    gimbal = choice(gimbalOptions, 3, model->gimbal);
    addRow(camera, MSG_CAMERA_GIMBAL, NO_WIDTH, gimbal);
    Buttonbox* picture = new Buttonbox(nullptr, &Images::ModelCopter, Font::getFont(UI_FONT_REGULAR));
    // A picture with nothing to choose, so the focus skips it.
    picture->disableFocus(true);
    camera->addComponent(picture);

    addComponent(new Spacer(1, SECTION_GAP));
    Frame* tuning = addSection();
    tuning->addComponent(
        new Label(Locale::get(MSG_TUNING)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    for (int g = 0; g < 3; ++g)
        addGyroRow(tuning, g, (model->gyroFlags & GYRO_BITS[g]) != 0);
    gears = number(0, MAX_GEARS, model->gearServos, 1, nullptr);
    addRow(tuning, MSG_GEAR_SERVOS, NO_WIDTH, gears);
    attach(gimbal);
    attach(gears);
}

void FormBasicProperties::addGeneralSection()
{
    addComponent(new Spacer(1, SECTION_GAP));
    Frame* drive = addSection();
    motors = number(0, MAX_MOTORS, model->motorCount, 1, nullptr);
    addRow(drive, MSG_ENGINE_COUNT, NO_WIDTH, motors);
    // The flag runs against the index: a set flag is option 0, a clear one option 1. writeGeneral
    // has to use the same reversal.
    motorType = choice(motorOptions, 2, (model->modelFlags & MODEL_MOTOR_SINGLE_DIRECTION) ? 0 : 1);
    addRow(drive, MSG_MOTOR_TYPE, NO_WIDTH, motorType);
    attach(motors);
    attach(motorType);
}

// ---- the helicopter rows ---------------------------------------------------------------------------

int FormBasicProperties::flybarlessIndex() const
{
    return indexOf(flybarless);
}

// The swash type that counts for display. With an external unit it is mechanical whatever the box
// says, because checkButtons runs before writeHeli has had a chance to reset that box.
int FormBasicProperties::ruledSwashIndex() const
{
    return flybarlessIndex() != 0 ? SWASH_MECHANICAL : indexOf(swash);
}

void FormBasicProperties::checkButtons()
{
    // Null for other model types, and again once checkChanged has cleared the rows.
    if (!swash)
        return;
    // With transmitter mixing, three servos show levers 1 to 3, the position and both angles; four
    // servos add the last lever but leave just the rotation in the angle row. A mechanical plate
    // shows none of these. With an external unit the swash and gyro rows go too.
    const bool transmitterMixes = flybarlessIndex() == 0;
    const int s = ruledSwashIndex();
    swashRow->setVisible(transmitterMixes);
    gyroRows[1]->setVisible(transmitterMixes);
    gyroRows[2]->setVisible(transmitterMixes);
    const bool leversShown = transmitterMixes && s != SWASH_MECHANICAL;
    // The section's panel goes with its rows, so no empty panel is left behind.
    leverSpacer->setVisible(leversShown);
    leverSection->setVisible(leversShown);
    leverLabel->setVisible(leversShown);
    leverRow->setVisible(leversShown);
    levers[3]->setVisible(transmitterMixes && s == SWASH_FOUR_SERVOS);
    positionRow->setVisible(s == SWASH_THREE_SERVOS);
    angleRow->setVisible(s == SWASH_THREE_SERVOS || s == SWASH_FOUR_SERVOS);
    angleLabel->setVisible(s == SWASH_THREE_SERVOS);
    angle->setVisible(s == SWASH_THREE_SERVOS);
    retitleLevers(s);
}

// The heading names servos 1-3 or 1-4, in whichever digits the language writes.
void FormBasicProperties::retitleLevers(int swashIndex)
{
    // A three-servo plate turns "1-4" into "1-3", a four-servo plate turns it back. A mechanical
    // plate needs neither, since the heading is hidden.
    if (swashIndex == SWASH_THREE_SERVOS)
        replaceDigit(leverLabel->text, '4', '3');
    else if (swashIndex == SWASH_FOUR_SERVOS)
        replaceDigit(leverLabel->text, '3', '4');
}

// ---- writing ---------------------------------------------------------------------------------------

void FormBasicProperties::selectedIndexChanged(FormComponent* sender)
{
    // The rows are arranged from the new choice first and the model is written afterwards.
    if (model->modelType == MODEL_HELI)
        checkButtons();
    updateModel(sender);
}

void FormBasicProperties::updateModel(FormComponent* sender)
{
    {
        // One guard spans the type's values, the names and the change mark, so the model is not
        // released with an edit half written.
        ModelAccessGuard access(model);
        switch (model->modelType) {
        case MODEL_AERO:
            writeAero();
            break;
        case MODEL_HELI:
            writeHeli();
            break;
        case MODEL_COPTER:
            writeCopter();
            break;
        case MODEL_GENERAL:
            writeGeneral();
            break;
        // An unknown type has no section to read from; outside the wizard its names are still
        // written.
        default:
            break;
        }
        if (!isWizard())
            writeNames();
        access.markChanged();
    }
    // A new name or label does not affect the servo layout, so it does not bring up the assignment
    // screens on leaving.
    if (sender != name && sender != desc)
        changed = true;
}

void FormBasicProperties::writeAero()
{
    model->wingType = indexOf(wing);
    model->tailType = indexOf(tail);
    // The boxes hold values already clamped, so an edit elsewhere on the screen also corrects a
    // stored count outside the range: 6 motors show as 4, and choosing another tail stores that 4.
    model->motorCount = int8_t(valueOf(motors));
    model->gearServos = int8_t(valueOf(gears));
    model->airbrakeServos = int8_t(valueOf(airbrakes));
    for (int g = 0; g < 3; ++g)
        setBit(model->gyroFlags, GYRO_BITS[g], chosen(gyros[g]));
}

void FormBasicProperties::writeHeli()
{
    model->heli = uint8_t(flybarlessIndex());
    if (model->heli == FLYBARLESS_SPIRIT) {
        // The external unit mixes the swash itself: set without callbacks, and as the value an
        // edit of the box starts from, so that the box keeps showing what the model holds.
        gyros[1]->setIndex(0);
        gyros[2]->setIndex(0);
        swash->setIndex(SWASH_MECHANICAL);
    }
    // Read after the block above, so a swash just forced to mechanical is what gets stored.
    model->swashType = indexOf(swash);
    setBit(model->mixModeFlags, MIXMODE_SERVO_REAR, chosen(position));
    // The screen has no boxes for these on a helicopter. Fixed counts replace whatever the model
    // held before.
    model->motorCount = 1;
    model->gearServos = 0;
    model->airbrakeServos = 0;
    // Hidden levers are written too: their boxes still hold the loaded values, so switching
    // between three and four servos does not lose the last one.
    for (int i = 0; i < LEVERS; ++i)
        model->leverLengths[i] = int8_t(valueOf(levers[i]));
    model->servoAngle = uint8_t(valueOf(angle));
    model->servoRotation = int8_t(valueOf(rotation));
    setBit(model->gyroFlags, GYRO_GOVERNOR, chosen(governor));
    // Taken from the boxes, which an external unit has just set to "no". The bit of the first gyro
    // is left as stored, having no box here.
    setBit(model->gyroFlags, GYRO_GYRO2, chosen(gyros[1]));
    setBit(model->gyroFlags, GYRO_GYRO3, chosen(gyros[2]));
}

void FormBasicProperties::writeCopter()
{
    // One motor and no airbrakes are stored for a copter; just gear, gimbal and gyros come from
    // boxes.
    model->motorCount = 1;
    model->airbrakeServos = 0;
    model->gearServos = int8_t(valueOf(gears));
    model->gimbal = uint8_t(indexOf(gimbal));
    for (int g = 0; g < 3; ++g)
        setBit(model->gyroFlags, GYRO_BITS[g], chosen(gyros[g]));
}

void FormBasicProperties::writeGeneral()
{
    model->motorCount = int8_t(valueOf(motors));
    // Option 0 sets the flag, the reverse of the reading in addGeneralSection.
    setBit(model->modelFlags, MODEL_MOTOR_SINGLE_DIRECTION, indexOf(motorType) == 0);
    model->gearServos = 0;
    model->airbrakeServos = 0;
}

void FormBasicProperties::writeNames()
{
    // The boxes count characters, the model's slots bytes: wide characters may not fit, and a
    // text refused whole would leave the old one.
    char text[String::MAX_LENGTH + 1];
    if (name) {
        // A name of 20 characters can take 60 bytes when each needs three, so it is cut to the
        // slot's capacity before it is assigned.
        copyCut(text, model->name.capacity, name->text.text);
        model->name.assign(text);
    }
    if (desc) {
        copyCut(text, model->desc.capacity, desc->text.text);
        model->desc.assign(text);
    }
}

// ---- leaving ---------------------------------------------------------------------------------------

void FormBasicProperties::checkChanged(FormManager* manager)
{
    // Runs even when nothing was edited; just the message and the two screens below depend on a
    // change.
    FormFunctionAssignment::assignDefault(model);
    if (!changed || !manager)
        return;
    setStatusMessage(Locale::get(MSG_CHECK_ASSIGNMENT), STATUS_SECONDS);
    // The rows are dropped before the follow-up screens open. The widget pointers do not clear
    // themselves, and checkButtons relies on swash being null to do nothing afterwards.
    clearComponents();
    // The previews and the helicopter rows went with the rows.
    swash = nullptr;
    manager->addForm(new FormFunctionAssignment(model), false);
    manager->addForm(new FormServoAssignment(model), false);
}

bool FormBasicProperties::buttonClicked(ButtonCode code, int repeat)
{
    // The focused widget has the first say, so a key it uses does not leave the screen.
    if (Form::buttonClicked(code, repeat))
        return true;
    bool forward = false;
    // Decides whether the key leaves at all and, through forward, in which direction; other keys
    // are reported as unused.
    if (!step.leavesBy(code, forward))
        return false;
    // Outside the wizard Esc keeps the edits like F5, so both complete the model.
    if (!isWizard())
        checkChanged(FormManager::instance());
    // Comes last, so that checkChanged still works on an open form and its follow-up screens are
    // already added when this one leaves.
    step.leave(forward);
    return true;
}
