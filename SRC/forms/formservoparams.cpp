/*
 * Shows and edits the settings of one servo at a time, next to its live output. setValues copies
 * the servo at index from the model into the boxes, and any edit makes writeBack copy all the
 * boxes back. The updating flag keeps the first from setting off the second. A timer feeds the
 * live value and the balancer's marker, and moves an active travel edit to the side the output has
 * swung to. The soft keys have two meanings, depending on whether a balancer point is selected,
 * and checkButtons keeps their captions in step with that.
 */
#include "forms/formservoparams.h"

#include "forms/formreceiveroutput.h"
#include "forms/formservoparamsedit.h"
#include "forms/setupform.h"
#include "gui/balancebox.h"
#include "gui/formmanager.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/outputlabels.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cmath>

namespace {

constexpr uint8_t HELP_PAGE = 64;
constexpr int16_t TIMER_MS = 100;
constexpr short LIVE_WIDTH = 300;
constexpr short DELAY_GAP = 5;
constexpr unsigned char PLACES = 4;
constexpr int LIVE_LIMIT = 150;
constexpr int SUBTRIM_LIMIT = 200;
constexpr int TRAVEL_LIMIT = 150;
constexpr int DELAY_MAX = 100;  // tenths of a second
// 4000 units of servo output make 100 percent.
constexpr int UNITS_PER_PERCENT = 40;
constexpr int ROUND_UP_ABOVE = 20;
constexpr int SIDE_THRESHOLD = 10;  // percent beyond half the subtrim
constexpr int TRAVEL_ROWS = 5;

Label* textLabel(const char* text, bool right, uint8_t font)
{
    return new Label(text, right, TEXT_PADDING, Font::getFont(font));
}

// "(value%, " or "value%)" with one decimal of a value in tenths, at least four wide.
void appendTenths(String& out, int tenths)
{
    out.int2string(tenths, 1, 4, '.', false);
    out.append('%');
}

}  // namespace

FormServoParams::FormServoParams(Model* edited) : model(edited ? edited : &config.model)
{
    servoNumber.assign("(1)");
    setSoftKeys({textKey(&servoNumber), iconKey(Images::ButtonLeft, SOFTKEY_IMAGE),
                 iconKey(Images::ButtonRight), iconKey(Images::ServoDisplay), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_SERVO_SETUP));
    scrollable = 0;
    reverseOptions[0] = Locale::get(MSG_NO);
    reverseOptions[1] = Locale::get(MSG_YES);
    // The order matters: the selector in addList takes the array that buildLabels fills, and
    // setValues writes to the header and to all the boxes.
    addHeader();
    buildLabels();
    addList();
    setValues(0);
    // From here on an edit in a box counts as the user's and is written to the model.
    updating = false;
}

FormServoParams::~FormServoParams()
{
    // The selector refers to the label texts, so the components go first.
    clearComponents();
    for (String*& label : labels) {
        delete label;
        label = nullptr;
    }
    // No function stays frozen once the screen is gone.
    ModelAccessGuard access(model);
    model->heldFunction = 0;
}

int16_t FormServoParams::getTimeout()
{
    return TIMER_MS;
}

// Limited to OUTPUTS as well, because a servo's index is also used for the labels array, which has
// that size.
int FormServoParams::servoCount() const
{
    return model->servos.count < OUTPUTS ? model->servos.count : OUTPUTS;
}

bool FormServoParams::pointSelected() const
{
    // balance is the last box that addList creates, hence the null check.
    return balance && balance->selected >= 0;
}

// ---- building ------------------------------------------------------------------------------------

void FormServoParams::addHeader()
{
    Row* row = new Row();
    header = textLabel("", false, UI_FONT_REGULAR);
    header->focusFlags |= FormComponent::FOCUS_STRETCH;
    row->addComponent(header);
    live = new Intbox32(-LIVE_LIMIT, LIVE_LIMIT, 0, 1, PLACES, Locale::get(MSG_PERCENT),
                        Font::getFont(UI_FONT_REGULAR));
    // Together with the disabled focus this makes the box a pure display; timerCallback is what
    // fills it.
    live->flags |= Intbox32::FLAG_NO_ARROW;
    live->padding = TEXT_PADDING;
    live->disableFocus(true);
    row->addComponent(live, LIVE_WIDTH);
    row->disableFocus(true);
    addComponent(row);

    Frame* separator = new Frame(-1, 0, false, false);
    separator->fixedHeight = 1;
    separator->frameStyle = STYLE_RECTANGLE | STYLE_FILL_ROLE;
    separator->fillColor = COLOR_EDIT;
    addComponent(separator);
}

void FormServoParams::buildLabels()
{
    ModelAccessGuard access(model);
    // Every entry gets a text, even past the model's servos, since the selector always lists
    // OUTPUTS of them. Such outputs are labelled with code 0, and setValues refuses to show them.
    for (int output = 0; output < OUTPUTS; ++output) {
        labels[output] = new String();
        const short code = output < model->servos.count ? model->servos.data[output].servoCode : 0;
        setServoLabel(model, code, output, labels[output]);
    }
}

// Adds the finished row to the list and hands the box back through out. The row is returned as
// well, so that alignTravelLabels can set its column width.
Row* FormServoParams::createIntbox(Intbox32** out, LocaleMessages label, short min, short max, short value)
{
    Row* row = new Row();
    row->addComponent(textLabel(Locale::get(label)->text, false, UI_FONT_REGULAR));
    Intbox32* box
        = new Intbox32(min, max, value, 1, PLACES, Locale::get(MSG_PERCENT), Font::getFont(UI_FONT_REGULAR));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    box->onChange(this, &FormServoParams::changedCallback);
    row->addComponent(box);
    list->addComponent(row);
    *out = box;
    return row;
}

Intbox32* FormServoParams::delayBox()
{
    Intbox32* box
        = new Intbox32(0, DELAY_MAX, 0, 1, PLACES, Locale::get(MSG_SECONDS), Font::getFont(UI_FONT_REGULAR));
    // Values are tenths, so 25 is shown as 2.5 and the limit of 100 means 10 seconds.
    box->setDecimals(1);
    box->flags |= Intbox32::FLAG_NO_ARROW;
    box->onChange(this, &FormServoParams::changedCallback);
    return box;
}

// The travel boxes line up: every label as wide as the widest.
void FormServoParams::alignTravelLabels(Row* const* rows, int count)
{
    int16_t widest = 0;
    for (int i = 0; i < count; ++i) {
        // Child 0 is the caption, which createIntbox adds before the box.
        const int16_t w = rows[i]->children[0]->componentWidth();
        widest = w > widest ? w : widest;
    }
    for (int i = 0; i < count; ++i)
        rows[i]->columnWidths[0] = widest;
}

void FormServoParams::addList()
{
    list = new Frame(-1, LIST_PADDING, true, false);
    addComponent(list);

    Row* servoRow = new Row();
    servoRow->addComponent(textLabel(Locale::get(MSG_SERVO_NO)->text, false, UI_FONT_BOLD));
    selector = new Selectbox(labels, OUTPUTS, Font::getFont(UI_FONT_BOLD), true);
    selector->onChange(this, &FormServoParams::selectedIndexChanged);
    servoRow->addComponent(selector);
    list->addComponent(servoRow);

    // moveEdit finds these rows by their position in the list through the ROW_ constants, so
    // adding or reordering a row here means changing the constants too.
    Row* travel[TRAVEL_ROWS];
    travel[0] = createIntbox(&subtrim, MSG_SUBTRIM, -SUBTRIM_LIMIT, SUBTRIM_LIMIT, 0);
    travel[1] = createIntbox(&maxPositive, MSG_MAX_POSITIVE, 0, TRAVEL_LIMIT, 0);
    // Negative travel is held as a negative number: the range runs from -150 to 0.
    travel[2] = createIntbox(&maxNegative, MSG_MAX_NEGATIVE, -TRAVEL_LIMIT, 0, 0);
    travel[3] = createIntbox(&maxPositiveLimit, MSG_MAX_POSITIVE_LIMIT, 0, TRAVEL_LIMIT, 0);
    travel[4] = createIntbox(&maxNegativeLimit, MSG_MAX_NEGATIVE_LIMIT, -TRAVEL_LIMIT, 0, 0);
    alignTravelLabels(travel, TRAVEL_ROWS);

    Row* reverseRow = new Row();
    reverseRow->addComponent(textLabel(Locale::get(MSG_SERVO_REVERSE)->text, false, UI_FONT_REGULAR));
    // Index 0 is no and 1 is yes, the order of reverseOptions; setValues and writeBack rely on it.
    reverse = new Selectbox(reverseOptions, 2, Font::getFont(UI_FONT_REGULAR), true);
    reverse->onChange(this, &FormServoParams::changedCallback);
    reverseRow->addComponent(reverse);
    list->addComponent(reverseRow);

    list->addComponent(new Spacer(1, DELAY_GAP));

    Row* delays = new Row();
    Label* delayLabel = textLabel(Locale::get(MSG_DELAY_POS_NEG)->text, false, UI_FONT_REGULAR);
    delayLabel->focusFlags |= FormComponent::FOCUS_STRETCH;
    delays->addComponent(delayLabel);
    delayPositive = delayBox();
    delayNegative = delayBox();
    delays->addComponent(delayPositive);
    delays->addComponent(delayNegative);
    list->addComponent(delays);

    Row* heading = new Row();
    heading->addComponent(textLabel(Locale::get(MSG_SERVO_BALANCER)->text, false, UI_FONT_BOLD));
    readout = textLabel("", true, UI_FONT_REGULAR);
    readout->focusFlags |= FormComponent::FOCUS_STRETCH;
    heading->addComponent(readout);
    heading->disableFocus(true);
    list->addComponent(heading);

    balance = new Balancebox(Font::getFont(UI_FONT_REGULAR));
    balance->onChange(this, &FormServoParams::changedCallback);
    list->addComponent(balance);
}

// ---- showing and writing ---------------------------------------------------------------------------

void FormServoParams::setValues(int shown)
{
    {
        ModelAccessGuard access(model);
        // An index out of range changes nothing. Stepping back from the first servo or on from the
        // last therefore needs no check in the key handler.
        if (shown < 0 || shown >= servoCount())
            return;
        // Set only after the range check, so the early return can't leave the callbacks muted.
        updating = true;
        index = shown;
        servoNumber.assign("(");
        servoNumber.int2string(shown + 1, 0, 0, 0, false);
        servoNumber.append(')');
        const ModelServo& s = model->servos.data[shown];
        delayNegative->setValue(s.delayNegative, true);
        delayPositive->setValue(s.delayPositive, true);
        balance->setValues(s.curve);
        maxNegative->setValue(s.maxNegative, true);
        maxNegativeLimit->setValue(s.maxNegativeLimit, true);
        maxPositive->setValue(s.maxPositive, true);
        maxPositiveLimit->setValue(s.maxPositiveLimit, true);
        subtrim->setValue(s.middle, true);
        reverse->setIndex((s.flags & SERVO_REVERSED) ? 1 : 0);
        updating = false;
    }
    selector->setIndex(shown);
    // The header repeats the label of the servo now shown.
    header->text.assign(*labels[shown]);
    checkButtons();
}

// Stores every box, not just the one that changed, so all of them must belong to the servo at
// index. The caller has to have checked that index.
void FormServoParams::writeBack()
{
    ModelAccessGuard access(model);
    access.markChanged();
    ModelServo& s = model->servos.data[index];
    s.delayNegative = int16_t(delayNegative->value);
    s.delayPositive = int16_t(delayPositive->value);
    // The balancer delivers its points into a plain array, from which they are copied one by one
    // into the model's curve.
    signed char curve[Balancebox::POINTS];
    balance->getValues(curve);
    for (int i = 0; i < Balancebox::POINTS; ++i)
        s.curve[i] = curve[i];
    s.maxNegative = int16_t(maxNegative->value);
    s.maxPositive = int16_t(maxPositive->value);
    s.maxPositiveLimit = int16_t(maxPositiveLimit->value);
    s.maxNegativeLimit = int16_t(maxNegativeLimit->value);
    s.middle = int16_t(subtrim->value);
    // Only the reverse bit changes; the servo's other flags are kept.
    s.flags = uint8_t(reverse->index == 1 ? s.flags | SERVO_REVERSED : s.flags & ~SERVO_REVERSED);
}

void FormServoParams::changedCallback(FormComponent*)
{
    // Ignores changes made while setValues is loading, and an index without a servo behind it,
    // which writeBack would use unchecked.
    if (updating || index < 0 || index >= servoCount())
        return;
    writeBack();
}

void FormServoParams::selectedIndexChanged(FormComponent*)
{
    if (updating || index < 0 || index >= servoCount())
        return;
    // index still names the previous servo here. Nothing needs saving before the switch, as each
    // edit was written when it was made.
    setValues(selector->index);
}

// ---- soft keys -------------------------------------------------------------------------------------

void FormServoParams::checkButtons()
{
    // With a point selected the keys act on the balancer: edit, automatic, clear and hold. The
    // automatic and hold keys change their look while active.
    if (pointSelected()) {
        setSoftKeys({iconKey(Images::Options),
                     textKey(MSG_AUTO, balance->follow ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT), textKey(MSG_CLEAR),
                     iconKey(Images::ServoHold, model->heldFunction ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE),
                     textKey(MSG_OK)});
    } else {
        // Without a point the keys page through the servos. An arrow is highlighted only if there
        // is a servo in its direction.
        setSoftKeys(
            {textKey(&servoNumber), iconKey(Images::ButtonLeft, index > 0 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE),
             iconKey(Images::ButtonRight, index + 1 < servoCount() ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE),
             iconKey(Images::ServoDisplay), textKey(MSG_OK)});
    }
}

// ---- the live output -------------------------------------------------------------------------------

// Truncated, plus one when the remainder is above 20: C++'s remainder takes the dividend's sign,
// so negative values are never rounded up.
int FormServoParams::outputPercent(int value)
{
    // 4030 gives 100 with remainder 30, so 101; 4020 has remainder 20 and stays 100; -4030 gives
    // -100.
    return value / UNITS_PER_PERCENT + (value % UNITS_PER_PERCENT > ROUND_UP_ABOVE ? 1 : 0);
}

bool FormServoParams::moveEdit(Intbox32* from, int fromRow, int toRow)
{
    FormComponent* row = list->getComponent(fromRow);
    // Acts only if the box itself or the row around it has the focus; otherwise the user is busy
    // elsewhere and nothing moves.
    if (!from->hasFocus() && !(row && row->hasFocus()))
        return false;
    // What was typed stays: it becomes the value an Esc would go back to.
    from->reference = from->value;
    // Editing ends on the old box before the focus leaves it, so it is not left in edit mode.
    from->focusFlags &= uint8_t(~FormComponent::FOCUS_EDITING);
    return list->setFocus(true, toRow);
}

void FormServoParams::followSide(int previous, int current)
{
    // The sides are judged around half the subtrim. With a subtrim of 40 the centre is 20: going
    // from 28 to 32 means from 8 to 12, which passes the threshold of 10 and moves an edit from
    // the negative to the positive box.
    const int half = subtrim->value / 2;
    const int before = previous - half;
    const int now = current - half;
    bool moved = false;
    // Reacts to the crossing, not to the position. While the output stays on one side the user can
    // still go to the other side's box, and the band from -10 to 10 keeps a small wobble from
    // switching back and forth.
    if (before <= SIDE_THRESHOLD && now > SIDE_THRESHOLD) {
        // The second call runs only if the first moved nothing, so at most one edit changes sides.
        moved = moveEdit(maxNegative, ROW_MAX_NEGATIVE, ROW_MAX_POSITIVE)
            || moveEdit(maxNegativeLimit, ROW_MAX_NEGATIVE_LIMIT, ROW_MAX_POSITIVE_LIMIT);
    } else if (before >= -SIDE_THRESHOLD && now < -SIDE_THRESHOLD) {
        moved = moveEdit(maxPositive, ROW_MAX_POSITIVE, ROW_MAX_NEGATIVE)
            || moveEdit(maxPositiveLimit, ROW_MAX_POSITIVE_LIMIT, ROW_MAX_NEGATIVE_LIMIT);
    }
    if (moved)
        buttonClicked(KEY_ENTER, 0);  // the newly focused box is in edit mode at once
}

void FormServoParams::updateReadout()
{
    // Emptied first, so the text disappears when no point is selected.
    readout->text.assign("");
    if (!pointSelected())
        return;
    readout->text.append('(');
    // The points are kept in tenths of a percent, as the servo stage takes them.
    appendTenths(readout->text, int(std::lround(balance->points[balance->selected])));
    // The first number is the selected point, the second the marker; 125 and 100 read "(12.5%,
    // 10.0%)".
    readout->text.append(", ");
    appendTenths(readout->text, balance->markerValue);
    readout->text.append(')');
}

bool FormServoParams::timerCallback()
{
    if (index >= 0 && index < servoCount()) {
        const ModelServo& s = model->servos.data[index];
        // Read before the box is overwritten, because followSide needs two successive values to
        // recognize a crossing.
        const int previous = live->value;
        live->setValue(outputPercent(s.getLastValue()), true);
        followSide(previous, live->value);
        if (balance) {
            // Must come before updateReadout, which prints the balancer's marker value.
            balance->setPoint(s.getLastValueNoCurve());
            updateReadout();
        }
    }
    // Repeated on each tick, so the keys soon follow a change of the selected point, of
    // balance->follow or of heldFunction, wherever it was made.
    checkButtons();
    return true;
}

// ---- keys ------------------------------------------------------------------------------------------

void FormServoParams::toggleHold()
{
    ModelAccessGuard access(model);  // not a change of the model's settings
    // 0 means that nothing is held. A first press holds the function behind the current servo; the
    // next one releases whatever is held, even if another servo is shown by then.
    model->heldFunction
        = model->heldFunction ? 0 : Model::convertServoToFunction(model->servos.data[index].servoCode);
}

bool FormServoParams::buttonClicked(ButtonCode code, int repeat)
{
    // A focused box gets its chance at the key first. followSide counts on this when it sends
    // Enter to open the box that has just received the focus.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        // Without a selected point the key does nothing but still counts as handled.
        if (pointSelected())
            FormManager::instance()->addForm(new FormServoParamsEdit(this), false);
        return true;
    case KEY_2:
        setValues(index - 1);
        break;
    case KEY_3:
    // Enter arrives here only if the base form did not use it, and then pages forward like key 3.
    case KEY_ENTER:
        setValues(index + 1);
        break;
    case KEY_4:
        if (pointSelected())
            toggleHold();
        else
            FormManager::instance()->addForm(new FormReceiverOutput(), false);
        break;
    default:
        return closeOnKey5OrEsc(code);
    }
    // Reached by the paging, hold and output keys, so that the captions are right at once and
    // don't wait for the next tick.
    checkButtons();
    return true;
}
