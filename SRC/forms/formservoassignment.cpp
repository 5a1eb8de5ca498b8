/*
 * Assigns a servo code to each output. From the model's type and geometry the code builds a list
 * of label texts with a parallel list of servo codes, and then one row per output whose box
 * chooses an entry of that list. The boxes point into the label list, so loadServoLabels has to
 * run before buildMenu and the rows must go before the labels do. A change in any row makes
 * writeAll store the codes of all outputs. Along the way channels24 records that use of the
 * outputs above 16 is already settled, so the multimode message is not repeated.
 */
#include "forms/formservoassignment.h"

#include "forms/setupform.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

// Indexed by output from zero, so the third output gets SERVO_PIT_FIRST + 1. addRow and writeAll
// both take the code from here, whatever was stored. The extern declaration in the header gives
// this const array external linkage; without it the table would be private to one source file.
const int16_t SpiritCodes[SPIRIT_OUTPUTS]
    = {SERVO_THR_FIRST, SERVO_PIT_FIRST, SERVO_PIT_FIRST + 1, SERVO_PIT_FIRST + 2, SERVO_YAW, SERVO_GYRO1};

namespace {

constexpr uint8_t HELP_PAGE = 62;
// Outputs from this one on need the transmitter's 24-channel multimode.
constexpr int FIRST_MULTIMODE_OUTPUT = 16;
// A label list longer than this fills outputs beyond 16 when assigned automatically.
constexpr int MULTIMODE_LABELS = 17;
constexpr short MULTIMODE_MESSAGE_MS = 10000;
// A numbered label has a blank before its number only when its text is shorter than this.
constexpr int NUMBER_BLANK_BELOW = 10;

// Per "Wing-Type" 0..6 and "Tail-Type" 0..5.
constexpr int8_t AILERONS_BY_WING[] = {1, 2, 2, 2, 4, 2, 4};
constexpr int8_t FLAPS_BY_WING[] = {0, 0, 1, 2, 2, 4, 4};
// Entry 4 belongs to TAIL_DELTA: no elevator and one rudder. addWing makes sure that such a model
// has at least two ailerons.
constexpr int8_t ELEVATORS_BY_TAIL[] = {1, 2, 2, 2, 0, 0};
constexpr int8_t RUDDERS_BY_TAIL[] = {1, 0, 1, 2, 1, 0};
constexpr int32_t TAIL_DELTA = 4;

int characters(const char* text)
{
    // Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10: a text of
    // three ASCII letters and one two-byte letter has five bytes and gives 4. The text must not be
    // null.
    int n = 0;
    for (const char* p = text; *p; p++)
        n += (static_cast<uint8_t>(*p) & 0xC0) != 0x80;
    return n;
}

// How many of `count` roles fit the codes first..last.
int fitting(int count, int first, int last)
{
    // Five roles on the codes 10..13 give 4; a negative count gives 0, so the callers' loops
    // simply don't run.
    return std::max(0, std::min(count, last - first + 1));
}

// A type outside the table, negative ones included, is treated as type 0. The table's size is part
// of its type, so the bound follows when entries are added.
template<size_t N> int byType(const int8_t (&table)[N], int32_t type)
{
    return type >= 0 && type < int32_t(N) ? table[type] : table[0];
}

}  // namespace

// step is built from *model, so model has to stay declared before step in the class: members are
// initialized in declaration order.
FormServoAssignment::FormServoAssignment(Model* edited)
    : model(edited ? edited : &config.model), step(*model), labels(0), codes(0), rows(0)
{
    setSoftKeys({NO_KEY, NO_KEY, textKey(MSG_AUTO)});
    step.setStepKeys(*this);
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_SERVO_ASSIGNMENT));
    setPanelLook(*this);
    setLayout(FRAME_LAYOUT_TWO_COLUMNS, -1, -1, -1, -1);
    loadServoLabels();
    buildMenu(false);
}

FormServoAssignment::~FormServoAssignment()
{
    // The boxes refer to the label texts, so they go before the texts are deleted.
    clearComponents();
    clearLabels();
}

// ---- the servo label list ----------------------------------------------------------------------

const char* FormServoAssignment::labelText(int i) const
{
    return i >= 0 && i < labels.count && labels.data[i] ? labels.data[i]->text : nullptr;
}

// Empties both lists together, so that an index always means the same entry in each.
void FormServoAssignment::clearLabels()
{
    for (int i = 0; i < labels.count; i++)
        delete labels.data[i];
    labels.clear();
    codes.clear();
}

void FormServoAssignment::addLabel(const char* text, short code)
{
    String* copy = new String();
    copy->append(text);
    // On a nonzero result the list has not taken the copy. The entry is then dropped and the list
    // stays shorter by one.
    if (labels.append(copy) != 0) {
        delete copy;
        return;
    }
    // Without its code the label is taken out again; otherwise every later label would stand
    // beside the wrong code.
    if (codes.append(code) != 0) {
        labels.removeLast();
        delete copy;
    }
}

void FormServoAssignment::addLabel(const String& text, short code)
{
    addLabel(text.text, code);
}

// "Gear" with number 1 becomes "Gear 1", while a base of ten or more characters gets its number
// without a blank. With numbered false the number is ignored.
void FormServoAssignment::addNumbered(const char* base, int number, bool numbered, short code)
{
    String text;
    text.append(base);
    if (numbered) {
        if (characters(base) < NUMBER_BLANK_BELOW)
            text.append(' ');
        text.int2string(number, 0, 0, 0, false);
    }
    addLabel(text, code);
}

// The returned text belongs to the model's function or to the locale, so the caller must not
// delete it. An existing function wins even when its label is empty.
const char* FormServoAssignment::baseText(int16_t code, LocaleMessages fallback) const
{
    if (ModelFunction* fn = model->getFunctionById(code))
        return fn->label.text;
    return Locale::get(fallback)->text;
}

void FormServoAssignment::loadServoLabels()
{
    // Held for the whole build, because the add methods read the model without taking access
    // themselves.
    ModelAccessGuard access(model);
    clearLabels();
    // Has to be entry 0 with code 0: findServoCodeIndex falls back to index 0, and writeAll then
    // stores 0 for such a row. The order of everything added after it also sets the automatic
    // assignment, where the first output takes entry 1, here motor 1 if there is one.
    addLabel(Locale::get(MSG_ELLIPSIS)->text, 0);
    addMotors();
    switch (model->modelType) {
    case MODEL_AERO:
        addAeroLabels();
        break;
    case MODEL_HELI:
        addHeliLabels();
        break;
    case MODEL_COPTER:
        addCopterLabels();
        break;
    default:
        break;
    }
    addCommonLabels();
}

void FormServoAssignment::addMotors()
{
    const int32_t type = model->modelType;
    const LocaleMessages fallback = type == MODEL_HELI ? MSG_THROTTLE
        : type == MODEL_COPTER                         ? MSG_COPTER_THROTTLE
                                                       : MSG_ENGINE;
    // Helicopter and copter motors carry the bare text, even when there are several; for other
    // types even a single motor gets a number.
    const bool numbered = type != MODEL_HELI && type != MODEL_COPTER;
    const char* base = baseText(FUNC_THROTTLE, fallback);
    const int motors = fitting(model->motorCount, SERVO_THR_FIRST, SERVO_THR_LAST);
    // k counts from 1, so motor 1 gets SERVO_THR_FIRST itself. fitting keeps the codes from
    // running past SERVO_THR_LAST.
    for (int k = 1; k <= motors; k++)
        addNumbered(base, k, numbered, short(SERVO_THR_FIRST - 1 + k));
}

void FormServoAssignment::addAeroLabels()
{
    addWing();
    addTail();
    addGyros((model->gyroFlags & GYRO_GYRO1) != 0);
}

// From one wing tip over the flaps to the other.
void FormServoAssignment::addWing()
{
    int ailerons = byType(AILERONS_BY_WING, model->wingType);
    const int flaps = byType(FLAPS_BY_WING, model->wingType);
    // Wing type 0 has one aileron in the table; a delta tail raises it to two.
    if (model->tailType == TAIL_DELTA && ailerons < 2)
        ailerons = 2;
    const char* aileron = baseText(FUNC_AILERON, MSG_AILERON);
    const char* flap = baseText(FUNC_FLAP, MSG_FLAP);
    // The flaps follow the first half of the ailerons, rounded up. Wing type 4 has four ailerons
    // and two flaps and gives ailerons 1 and 2, flaps 1 and 2, then ailerons 3 and 4. With a
    // single aileron the flaps come after it.
    const int flapsAfter = (ailerons + 1) / 2;
    for (int a = 1; a <= ailerons; a++) {
        addNumbered(aileron, a, ailerons > 1, short(SERVO_AIL_FIRST - 1 + a));
        if (a != flapsAfter)
            continue;
        for (int f = 1; f <= flaps; f++)
            addNumbered(flap, f, flaps > 1, short(SERVO_FLP_FIRST - 1 + f));
    }
}

// Elevator 1, the rudders, elevator 2.
void FormServoAssignment::addTail()
{
    // Tail type 3 gives elevator 1, rudders 1 and 2, then elevator 2; type 5 gives nothing.
    const int elevators = byType(ELEVATORS_BY_TAIL, model->tailType);
    const int rudders = byType(RUDDERS_BY_TAIL, model->tailType);
    const char* elevator = baseText(FUNC_ELEVATOR, MSG_ELEVATOR);
    const char* rudder = baseText(FUNC_RUDDER, MSG_RUDDER);
    if (elevators >= 1)
        addNumbered(elevator, 1, elevators > 1, SERVO_ELE_FIRST);
    for (int r = 1; r <= rudders; r++)
        addNumbered(rudder, r, rudders > 1, short(SERVO_RUD_FIRST - 1 + r));
    if (elevators >= 2)
        addNumbered(elevator, 2, true, SERVO_ELE_FIRST + 1);
}

void FormServoAssignment::addFunctionOr(int16_t function, LocaleMessages fallback, const char* suffix,
                                        short code)
{
    // A function's own label is used as it is. The suffix is added only to the fallback message,
    // where it tells entries with the same message apart.
    if (ModelFunction* fn = model->getFunctionById(function)) {
        addLabel(fn->label, code);
        return;
    }
    String text;
    text.append(Locale::get(fallback)->text);
    if (suffix)
        text.append(suffix);
    addLabel(text, code);
}

void FormServoAssignment::addGyros(bool gyro1)
{
    if (gyro1)
        addFunctionOr(FUNC_GYRO1, MSG_GYRO_SENS, nullptr, SERVO_GYRO1);
    if (model->gyroFlags & GYRO_GYRO2)
        addFunctionOr(FUNC_GYRO2, MSG_GYRO_SENS, "2", SERVO_GYRO2);
    if (model->gyroFlags & GYRO_GYRO3)
        addFunctionOr(FUNC_GYRO3, MSG_GYRO_SENS, "3", SERVO_GYRO3);
}

void FormServoAssignment::addHeliLabels()
{
    static const char* const THREE_SERVOS[] = {" (1F)", " (2L)", " (3R)"};
    static const char* const FOUR_SERVOS[] = {" (1F)", " (2L)", " (3B)", " (4R)"};
    // Swash types 0 and 1 list the swash servos one by one, three for type 0 and four for type 1.
    // All other types, and a model with heli 1, list roll, nick and collective instead, on the
    // same codes from SERVO_PIT_FIRST on.
    const bool separate = model->heli == 1 || (model->swashType != 0 && model->swashType != 1);
    if (separate) {
        addFunctionOr(FUNC_ROLL, MSG_SWASH_ROLL, nullptr, SERVO_PIT_FIRST);
        addFunctionOr(FUNC_NICK, MSG_SWASH_ELEVATOR, nullptr, SERVO_PIT_FIRST + 1);
        addFunctionOr(FUNC_COLLECTIVE, MSG_COLLECTIVE, nullptr, SERVO_PIT_FIRST + 2);
    } else {
        const char* const* suffixes = model->swashType == 0 ? THREE_SERVOS : FOUR_SERVOS;
        const int servos = model->swashType == 0 ? 3 : 4;
        for (int s = 0; s < servos; s++) {
            String text;
            text.append(Locale::get(MSG_SWASH)->text);
            text.append(suffixes[s]);
            addLabel(text, short(SERVO_PIT_FIRST + s));
        }
    }
    addFunctionOr(FUNC_YAW, MSG_TAIL_YAW, nullptr, SERVO_YAW);
    addGyros(true);  // a helicopter always has gyro 1
    if (model->gyroFlags & GYRO_GOVERNOR)
        addFunctionOr(FUNC_GOVERNOR, MSG_GOVERNOR, nullptr, SERVO_GOVERNOR);
}

void FormServoAssignment::addCopterLabels()
{
    addFunctionOr(FUNC_AILERON, MSG_COPTER_ROLL, nullptr, SERVO_AIL_FIRST);
    addFunctionOr(FUNC_ELEVATOR, MSG_COPTER_PITCH, nullptr, SERVO_ELE_FIRST);
    addFunctionOr(FUNC_RUDDER, MSG_COPTER_YAW, nullptr, SERVO_RUD_FIRST);
    addFunctionOr(FUNC_MODE, MSG_MODE, nullptr, SERVO_MODE);
    addGyros((model->gyroFlags & GYRO_GYRO1) != 0);
    // Any nonzero gimbal setting adds roll and pitch; only 2 adds yaw as well.
    if (model->gimbal != 0) {
        addFunctionOr(FUNC_GIMBAL_ROLL, MSG_GIMBAL, " R", SERVO_GIMBAL_ROLL);
        addFunctionOr(FUNC_GIMBAL_PITCH, MSG_GIMBAL, " P", SERVO_GIMBAL_PITCH);
    }
    if (model->gimbal == 2)
        addFunctionOr(FUNC_GIMBAL_YAW, MSG_GIMBAL, " Y", SERVO_GIMBAL_YAW);
}

// Gear and airbrake servos, then the user functions in list order.
void FormServoAssignment::addCommonLabels()
{
    // Gear and airbrake entries are numbered even when there is just one.
    const char* gear = baseText(FUNC_GEAR, MSG_GEAR);
    const int gears = fitting(model->gearServos, SERVO_GEA_FIRST, SERVO_GEA_LAST);
    for (int k = 1; k <= gears; k++)
        addNumbered(gear, k, true, short(SERVO_GEA_FIRST - 1 + k));
    const char* airbrake = baseText(FUNC_BRAKE, MSG_AIRBRAKE);
    const int airbrakes = fitting(model->airbrakeServos, SERVO_BRK_FIRST, SERVO_BRK_LAST);
    for (int k = 1; k <= airbrakes; k++)
        addNumbered(airbrake, k, true, short(SERVO_BRK_FIRST - 1 + k));
    for (int i = 0; i < model->functions.count; i++) {
        const ModelFunction& fn = model->functions.data[i];
        // Keeps the distance from the first user code: FUNC_USER_FIRST + 2 becomes
        // SERVO_USER_FIRST + 2. As these entries come last, adding a user function does not shift
        // the others in the automatic assignment.
        if (fn.code >= FUNC_USER_FIRST && fn.code <= FUNC_USER_LAST)
            addLabel(fn.label, short(SERVO_USER_FIRST + (fn.code - FUNC_USER_FIRST)));
    }
}

// A code the current list does not offer, for instance after a change of geometry, is shown as
// "..." and turns into 0 at the next writeAll.
int FormServoAssignment::findServoCodeIndex(short code) const
{
    for (int i = 0; i < codes.count; i++) {
        if (codes.data[i] == code)
            return i;
    }
    return 0;
}

// ---- rows --------------------------------------------------------------------------------------

bool FormServoAssignment::isSpiritOutput(int output) const
{
    return model->modelType == MODEL_HELI && model->heli == 1 && output < SPIRIT_OUTPUTS;
}

void FormServoAssignment::addRow(int output, bool autoAssign)
{
    String number;
    number.int2string(output + 1, 0, 2, 0, false);
    Row* row = new Row();
    row->addComponent(new Label(number.text, false, 0, Font::getFont(UI_FONT_REGULAR)), -1);
    ModelServo* servo = model->getServo(output);
    Selectbox* choice;
    // A fixed output gets a box with a single option, pointing straight at its entry in the label
    // list, so nothing else can be chosen. Its code is put into the model while the row is being
    // built.
    if (isSpiritOutput(output)) {
        if (servo)
            servo->servoCode = SpiritCodes[output];
        const int entry = findServoCodeIndex(SpiritCodes[output]);
        choice = new Selectbox(&labels.data[entry], 1, Font::getFont(UI_FONT_BOLD), true);
        choice->setIndex(0);
    } else {
        const int16_t code = servo ? servo->servoCode : 0;
        choice = new Selectbox(labels.data, labels.count, Font::getFont(UI_FONT_REGULAR), true);
        choice->picker = 1;
        choice->setIndex(0);
        // In the wizard a negative code counts as not yet assigned and gets the automatic entry
        // too. Output index 0 takes entry 1, the first one after "...".
        if ((step.isWizard() && code < 0) || autoAssign) {
            choice->setIndex(output + 1);  // past the list the row stays on "..."
        } else {
            // A high output that is already assigned shows that multimode needs no new
            // announcement.
            const int entry = findServoCodeIndex(code);
            choice->setIndex(entry);
            if (output >= FIRST_MULTIMODE_OUTPUT && entry != 0)
                channels24 = true;
        }
    }
    // Connected only after the index is set, so filling a row can't start writeAll while later
    // rows are still absent.
    choice->onChange(this, &FormServoAssignment::changedCallback);
    row->addComponent(choice, -1);
    if (addComponent(row) == 0)
        rows.append(choice);
    else
        rows.append(nullptr);  // keeps the list parallel to the outputs
}

void FormServoAssignment::buildMenu(bool autoAssign)
{
    bool announce = false;
    {
        ModelAccessGuard access(model);
        // The list is emptied before the rows are destroyed, because the rows own the boxes it
        // points to.
        rows.clear();
        clearComponents();
        // Has to precede the loop, since addRow may still raise it to true.
        channels24 = (model->mixModeFlags & MIXMODE_24CH) != 0;
        for (int i = 0; i < config.channelCount; i++)
            addRow(i, autoAssign);
        // 18 entries are "..." and 17 positions, so the last of them lands on output 17. In the
        // wizard the flag is then set at once.
        if (step.isWizard() && labels.count > MULTIMODE_LABELS && !channels24) {
            model->mixModeFlags |= MIXMODE_24CH;
            announce = true;
        }
    }
    // The dialog waits until the model access above has been released.
    if (announce) {
        showMultimodeMessage();
        channels24 = true;
    }
    setFocus(true, 0);
}

void FormServoAssignment::showMultimodeMessage()
{
    FormManager::instance()->addForm(new FormYesNo(Locale::get(MSG_INFO), nullptr,
                                                   Locale::get(MSG_MULTIMODE_24CH_ACTIVE),
                                                   MULTIMODE_MESSAGE_MS, true, 0),
                                     true);
}

void FormServoAssignment::changedCallback(FormComponent*)
{
    writeAll();
}

void FormServoAssignment::writeAll()
{
    bool highOutputUsed = false;
    {
        ModelAccessGuard access(model);
        // Runs over the model's servos and not over the rows: a servo without a row, or whose row
        // could not be added, gets code 0.
        for (int i = 0; i < model->servos.count; i++) {
            int16_t code = 0;
            if (isSpiritOutput(i)) {
                code = SpiritCodes[i];
            } else if (i < rows.count && rows.data[i]) {
                const int entry = rows.data[i]->index;
                // An index outside the list, negative included, also counts as unassigned.
                code = entry >= 0 && entry < codes.count ? codes.data[entry] : 0;
            }
            model->servos.data[i].servoCode = code;
            if (i >= FIRST_MULTIMODE_OUTPUT && code > 0)
                highOutputUsed = true;
        }
        access.markChanged();
    }
    // The message appears just the first time an output above 16 comes into use on this form.
    if (!highOutputUsed || channels24)
        return;
    // Shown between two separate accesses to the model, so none is held while the dialog is open.
    showMultimodeMessage();
    {
        ModelAccessGuard access(model);
        model->mixModeFlags |= MIXMODE_24CH;
        // Inside the wizard the transmitter follows once the new model becomes the current one.
        if (!step.isWizard())
            config.set24ChanEnabled();
        access.markChanged();
    }
    channels24 = true;
}

// ---- keys --------------------------------------------------------------------------------------

bool FormServoAssignment::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    // Back exists only in the wizard; elsewhere the key is reported as unhandled.
    case KEY_1:
        if (!step.isWizard())
            return false;
        step.markBack();
        removeForm();
        return true;
    case KEY_3: {
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormYesNo(Locale::get(MSG_ASSIGN_AUTOMATICALLY), nullptr, nullptr, 0, false, 0),
                         true);
        // buildMenu only presets the boxes, and their callbacks are not connected at that point,
        // so writeAll has to store the result.
        if (manager->returnValue != 0) {
            buildMenu(true);
            writeAll();
        }
        return true;
    }
    case KEY_5:
        // Rows preset by buildMenu may never have been touched, so no callback has stored them
        // yet.
        writeAll();
        step.markNext();
        removeForm();
        return true;
    // Leaves without marking a direction for the wizard. Changes made in the rows have already
    // been written by changedCallback and stay.
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}
