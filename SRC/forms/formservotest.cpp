/*
 * Lets the user pick outputs with toggle buttons and starts or stops their sweeps in the servos of
 * the current model, while a separate button switches the radio's power. The constructor builds
 * the rows, and setValues then picks up sweeps already running, so the screen can be left and
 * reopened during a test. Clicking an output changes only the selection; F3 applies it with the
 * speed shown through startTests, and F4 ends all sweeps through stopTests. The timer rewrites the
 * status line from the radio link's values.
 */
#include "forms/formservotest.h"

#include "forms/formreceiveroutput.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/telemetry_units.h"

#include <cstdio>

namespace {

constexpr uint8_t HELP_PAGE = 65;
constexpr int16_t GAP_HEIGHT = 12;
constexpr int STATUS_SECONDS = 1;
constexpr int16_t UNASSIGNED_CODE = 256;  // servo codes up to this carry no function
constexpr int OUTPUTS_WITHOUT_24CH = 16;
// The sweep's cycle, 0.1 s: 0.5 s .. 10 s, 1 s at first.
constexpr int SPEED_MIN = 5;
constexpr int SPEED_MAX = 100;
constexpr int SPEED_START = 10;

// Outputs the screen offers: all of them with the model's 24 channels on or on transmitters of
// at most 16, else the first 16.
int shownOutputs()
{
    // With 24 channels and the flag off this gives 16, with the flag on 24; a transmitter with 8
    // channels gives 8 either way.
    const int outputs = config.channelCount;
    if ((config.model.mixModeFlags & MIXMODE_24CH) || outputs <= OUTPUTS_WITHOUT_24CH)
        return outputs;
    return OUTPUTS_WITHOUT_24CH;
}

// An antenna's level 0..9, or "-" while nothing was received on it.
void appendLevel(String& line, int8_t raw)
{
    char text[8];
    if (raw == 0)
        std::snprintf(text, sizeof text, "-");
    else
        std::snprintf(text, sizeof text, "%u", unsigned(getSignalFromRaw(uint8_t(raw))));
    line.append(text);
}

void appendReceiver(String& line, const char* name, int8_t a, int8_t b, int quality)
{
    line.append(name);
    appendLevel(line, a);
    line.append(" / ");
    appendLevel(line, b);
    // Sixteen bytes hold any int: three leading characters, at most eleven for the number and the
    // terminator. The field width of three keeps the line from shifting between one and three
    // digits.
    char text[16];
    std::snprintf(text, sizeof text, " ( %3d", quality);
    line.append(text);
    line.append(Locale::get(MSG_PERCENT)->text);
    line.append(" )");
}

}  // namespace

FormServoTest::FormServoTest()
{
    setTitle(Locale::get(MSG_SERVO_RANGE_TEST));
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys(
        {NO_KEY, iconKey(Images::ServoDisplay), textKey(MSG_START), textKey(MSG_STOP), textKey(MSG_OK)});
    const Font_Enum font = Font::getFont(0);

    Row* range = new Row();
    range->addComponent(new Label(Locale::get(MSG_RANGE_TEST)->text, false, CAPTION_PADDING, font));
    powerButton = new Buttonbox(nullptr, &Images::RejectSmall, font);
    powerButton->alignment = Buttonbox::ALIGN_RIGHT;
    powerButton->focusFlags |= FOCUS_STRETCH;
    powerButton->onChange(this, &FormServoTest::powerCallback);
    range->addComponent(powerButton);
    addComponent(range);

    Row* status = new Row();
    statusLabel = new Label("", false, CAPTION_PADDING, font);
    status->addComponent(statusLabel);
    status->disableFocus(true);
    addComponent(status);
    addComponent(new Spacer(-1, GAP_HEIGHT));

    Row* speed = new Row();
    Label* speedCaption = new Label(Locale::get(MSG_SERVO_SPEED)->text, false, CAPTION_PADDING, font);
    speedCaption->focusFlags |= FOCUS_STRETCH;
    speed->addComponent(speedCaption);
    speedBox = new Intbox32(SPEED_MIN, SPEED_MAX, SPEED_START, 1, 4, Locale::get(MSG_SECONDS), font);
    // The box counts in tenths, so the starting value 10 reads 1.0 seconds, and the same 10 is
    // what startTests passes on.
    speedBox->setDecimals(1);
    speed->addComponent(speedBox);
    addComponent(speed);

    addComponent(new Label(Locale::get(MSG_SERVO_NO)->text, false, CAPTION_PADDING, Font::getFont(1)));
    const int n = shownOutputs();
    Row* row = nullptr;
    for (int k = 1; k <= n; ++k) {
        // A new row begins before buttons 1, 9 and 17, so 24 outputs fill three rows and 16 fill
        // two.
        if (!row || row->childCount == BUTTONS_PER_ROW) {
            row = new Row();
            addComponent(row);
        }
        char caption[12];
        std::snprintf(caption, sizeof caption, "%d", k);
        Buttonbox* button = new Buttonbox(new String(caption), &Images::RejectBig, font);
        button->toggle = 1;
        button->focusFlags |= FOCUS_STRETCH;
        button->onChange(this, &FormServoTest::changeCallback);
        row->addComponent(button);
        servoButtons.append(button);
    }
    // Has to follow the loop above, since it walks servoButtons and also sets speedBox.
    setValues();
    timerCallback();
}

FormServoTest::~FormServoTest()
{
    // Leaving always ends the range test; the sweeps go on until F4 or the model stops them.
    if (config.isLowPower())
        setStatusMessage(Locale::get(MSG_END_OF_RANGE_TEST), STATUS_SECONDS);
    // Called whether or not the power was reduced; only the message depends on that, so isLowPower
    // has to be asked before this line.
    config.setHighPower();
}

void FormServoTest::setValues()
{
    Model::startEditing();
    for (unsigned i = 0; i < servoButtons.count; ++i) {
        const ModelServo* servo = config.model.getServo(int(i));
        if (!servo)
            continue;
        Buttonbox* button = servoButtons.data[i];
        // Tested before the running flag, so an unassigned output stays unselected even if it is
        // sweeping, and the next F3 stops it.
        if (servo->servoCode <= UNASSIGNED_CODE) {
            button->checked = 0;
            button->disableFocus(true);
            button->font = Font_Enum(Font::getFont(0) | FONT_GRAYED);
        } else if (servo->flags & SERVO_TEST_RUNNING) {
            button->checked = 1;
            button->image = &Images::ConfirmBig;
            // One box serves all outputs, so the last running one decides: with output 2 at 10 and
            // output 5 at 30 it shows 3.0 seconds, and the next F3 gives that cycle to both.
            speedBox->setValue(servo->testCycle, true);
            setRunning(true);
        }
    }
    config.model.finishEditing(false);
}

void FormServoTest::changeCallback(FormComponent* component)
{
    Buttonbox* button = static_cast<Buttonbox*>(component);
    // Only the picture changes here; the servo is left alone until startTests reads the checked
    // state.
    button->image = button->checked ? &Images::ConfirmBig : &Images::RejectBig;
}

void FormServoTest::powerCallback(FormComponent* component)
{
    Buttonbox* button = static_cast<Buttonbox*>(component);
    // The button is used as a plain push button: its checked state is dropped, and the branch and
    // picture follow the radio's actual power state instead.
    button->checked = 0;
    if (config.isLowPower()) {
        button->image = &Images::RejectSmall;
        config.setHighPower();
        setStatusMessage(Locale::get(MSG_END_OF_RANGE_TEST), STATUS_SECONDS);
    } else {
        button->image = &Images::ConfirmSmall;
        config.setLowPower();
        setStatusMessage(Locale::get(MSG_RANGE_TEST), STATUS_SECONDS);
    }
}

void FormServoTest::setRunning(bool on)
{
    running = on;
    // Only the look of F3 changes. The key keeps working during a test, which is how a changed
    // selection or speed is applied.
    softKey(F3).type = on ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT;
}

// Selected outputs (again) with the speed shown; every other output stops.
void FormServoTest::startTests()
{
    Model::startEditing();
    // Runs until the model has no further servo, not until the buttons end. With 16 buttons and 24
    // servos, outputs 17 to 24 have no button and are therefore stopped.
    for (int i = 0;; ++i) {
        ModelServo* servo = config.model.getServo(i);
        if (!servo)
            break;
        if (unsigned(i) < servoButtons.count && servoButtons.data[i]->checked)
            servo->startServoTest(int16_t(speedBox->value));
        else
            servo->stopServoTest();
    }
    config.model.finishEditing(false);
    setRunning(true);
}

void FormServoTest::stopTests()
{
    Model::startEditing();
    for (int i = 0; ModelServo* servo = config.model.getServo(i); ++i)
        servo->stopServoTest();
    config.model.finishEditing(false);
    setRunning(false);
}

bool FormServoTest::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_2:
        FormManager::instance()->addForm(new FormReceiverOutput(), true);
        return true;
    case KEY_3:
        startTests();
        return true;
    case KEY_4:
        stopTests();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}

bool FormServoTest::timerCallback()
{
    String line;
    // Relaxed loads are enough because the percentage is only displayed and nothing else is
    // ordered by it; it may stem from a slightly different moment than the antenna levels beside
    // it.
    appendReceiver(line, "Rx1: ", txAntenna1, txAntenna2, txPercent1.load(std::memory_order_relaxed));
    if (config.trainerMode == TRAINER_DOUBLE_PATH)
        appendReceiver(line, "    Rx2: ", txAntenna3, txAntenna4, txPercent2.load(std::memory_order_relaxed));
    statusLabel->text.assign(line);
    return true;
}
