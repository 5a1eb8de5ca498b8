/*
 * Shows live radio-link figures and lets the RF output power be changed. The timer turns the
 * shared packet counters into label texts, while printForm reads the two intensities afresh at
 * each paint. The select box and F3 both write the power straight to the configuration, with no OK
 * step in between.
 */
#include "forms/formoutputpower.h"

#include "gui/display.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"

#include <cstdio>

const char* const powerOptions[POWER_OPTION_COUNT]
    = {"Low Power", "Medium Power", "High Power", "High Power 2.4&900"};

namespace {

constexpr int16_t INTENSITY_SPACE = 50;  // room for the line printForm draws
constexpr int INTENSITY_X = 10;
constexpr int INTENSITY_Y = 10;

}  // namespace

FormOutputPower::FormOutputPower() : resetCaption("RST")
{
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys({NO_KEY, NO_KEY, textKey(&resetCaption), NO_KEY, textKey(MSG_OK)});
    const Font_Enum font = Font::getFont(0);

    addComponent(new Spacer(-1, INTENSITY_SPACE));
    powerRow = new Row();
    powerRow->addComponent(new Label("RF:", false, CAPTION_PADDING, font));
    powerBox = new Selectbox(powerOptions, POWER_OPTION_COUNT, font, true);
    powerBox->focusFlags |= FOCUS_STRETCH;
    // The stored power is selected before the change handler is attached, so filling the box
    // cannot write the setting back.
    powerBox->setIndex(config.outputPower);
    powerBox->onChange(this, &FormOutputPower::selectedIndexChanged);
    powerRow->addComponent(powerBox);
    powerRow->setVisible(false);
    addComponent(powerRow);
    ppmLabel = new Label("", false, CAPTION_PADDING, font);
    addComponent(ppmLabel);
    studentLabel = new Label("", false, CAPTION_PADDING, font);
    addComponent(studentLabel);

    // Drops what was counted before the form opened, which would otherwise inflate the first
    // reading.
    PPMInputsAccepted = 0;
    studentInputsAccepted = 0;
}

FormOutputPower::~FormOutputPower() = default;

bool FormOutputPower::timerCallback()
{
    // Reading and zeroing in one step loses no packet that arrives in between. The count is a rate
    // per second only because the tick is 1000 ms: 50 packets since the last tick show as "50/s".
    ppmCount = PPMInputsAccepted.exchange(0);
    studentCount = studentInputsAccepted.exchange(0);
    char text[48];
    std::snprintf(text, sizeof text, "Packets from RF student: %u/s", unsigned(studentCount));
    studentLabel->text.assign(text);
    std::snprintf(text, sizeof text, "Packets from PPM input: %u/s", unsigned(ppmCount));
    ppmLabel->text.assign(text);
    return true;
}

void FormOutputPower::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    char text[24];
    std::snprintf(text, sizeof text, "RX: %2d, %2d", int(txRecvIntensity.load()),
                  int(rxRecvIntensity.load()));
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    adapter->string(o.x + INTENSITY_X, o.y + INTENSITY_Y, text, Font::getFont(0));
}

void FormOutputPower::selectedIndexChanged(FormComponent*)
{
    const int index = powerBox->index;
    if (index >= 0 && index < POWER_OPTION_COUNT)
        config.setOutputPower(RF_Power(index));
}

bool FormOutputPower::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    const ServiceCombination::Step step = combination.step();
    if (step == ServiceCombination::REACHED) {
        powerRow->setVisible(true);
        setFocus(true, indexOfChild(powerRow));
    }
    // While the combination is held its keys end here, so a key pressed with it neither resets the
    // power nor closes the form.
    if (step != ServiceCombination::NOT_HELD)
        return true;
    switch (code) {
    case KEY_3:
        // The box follows the configuration even while hidden, so the row shows the power in force
        // when it is revealed later.
        powerBox->setIndex(RF_POWER_1);
        config.setOutputPower(RF_POWER_1);
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
