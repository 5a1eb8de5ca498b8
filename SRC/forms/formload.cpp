/*
 * Carries the start-up from the first timer tick to the model's Lua applications as one straight
 * sequence, in which a form's answer or a load's result code decides the next step. A failed load
 * does not end the start-up: it shows a message and opens the form where the user can supply what
 * could not be read, be it configuration, calibration or model. Only a model that is already
 * running or cannot be loaded ends the sequence early.
 */
#include "forms/formload.h"

#include "forms/formconfig.h"
#include "forms/forminputs.h"
#include "forms/formmodeltype.h"
#include "forms/formselectmodel.h"
#include "forms/formstartup.h"
#include "forms/formviolatedinputs.h"
#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/saveall.h"
#include "platform/firmware_clock.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
#include "runtime/safesave.h"
#include "runtime/system.h"

#include <memory>

namespace {

constexpr int16_t TIMER_PERIOD = 20;
constexpr int SD_CARD_SECONDS = 65535;  // stands until another message replaces it
constexpr int CONFIG_READ_FAILED = 5;
// Keys that still allow a fast start: the rotary and the power key.
constexpr uint32_t FAST_START_KEYS = 0xFFF8FF;
constexpr int16_t POWER_STATUS_NO_FAST_START = 0x40;

// Opens a form modally and gives its answer.
long openModal(Form* form)
{
    FormManager* manager = FormManager::instance();
    manager->addForm(form, true);
    return long(manager->returnValue);
}

void showResult(int code)
{
    Form::setStatusMessage(Locale::get(resultMessage(code)), 3);
}

// The power-on form; answer 0 marks the transmitter as switching off, yet the start-up goes on.
long askStartup()
{
    const long answer = openModal(new FormStartup());
    if (answer == 0)
        TurnOff();
    return answer;
}

}  // namespace

bool FormLoad::configurationTried = false;

FormLoad::FormLoad()
{
    configurationTried = false;
    // Lowered again by the destructor, and earlier by initSystem before it opens the
    // configuration, calibration or model type form.
    powerFormDisabled = 1;
}

FormLoad::~FormLoad()
{
    powerFormDisabled = 0;
}

int16_t FormLoad::getTimeout()
{
    return TIMER_PERIOD;
}

bool FormLoad::timerCallback()
{
    // Comes back only after the whole start-up, its modal forms included, so the sound marks the
    // end of the boot.
    initSystem();
    config.playSystemSound(SOUND_STARTUP);
    config.setStartCaught();
    removeForm();
    return false;
}

void FormLoad::printForm(DisplayAdapter* adapter)
{
    Current_Color = GetColor(COLOR_TEXT);
    printLogos(adapter);
}

void FormLoad::printLogos(DisplayAdapter* adapter)
{
    const Image& logo = Images::LogoTop;
    adapter->drawBitmap(logo.data, 0, 50, logo.width, logo.height, FONT_STD, logo.bpp);
    printLogo(adapter, 242, 45);
}

void FormLoad::initSystem()
{
    config.seedrnd(Config::getTimestamp());
    removeStaleTempFiles();  // before anything is saved

    long startup = 0;
    int calibration = 0;
    const int first = config.load();
    // A failed first load is tried once more, and the second call runs only then. The message
    // below still goes by the first code.
    const bool read = first == 0 || config.load() == 0;
    // Set after a failed read too: what counts is that the file has been tried.
    configurationTried = true;
    if (!read) {
        // No configuration was read: the constructor's defaults stay in use.
        if (first == CONFIG_READ_FAILED)
            Form::setStatusMessage(Locale::get(MSG_SD_CARD_ERROR), SD_CARD_SECONDS);
        else
            showResult(first);
        startup = askStartup();
        powerFormDisabled = 0;
        openModal(new FormConfig());
        calibration = config.control.load();
    } else {
        // The mask leaves out bits 8 to 10, so a key state of 0x100 still allows a fast start
        // while 0x800 brings up the power-on form. A fast start leaves the answer at 0, which also
        // skips the model selection below.
        const bool fastStart = config.getFastStartup() && (buttonStates.load() & FAST_START_KEYS) == 0
            && !(config.getPowerStatus() & POWER_STATUS_NO_FAST_START);
        if (!fastStart)
            startup = askStartup();
        calibration = config.control.load();
    }

    if (calibration != 0) {
        showResult(calibration);
        powerFormDisabled = 0;
        openModal(new FormInputs());
    }

    if (startup == 2)
        openModal(new FormSelectModel(false));

    // A model chosen on the way is in use already.
    if (config.model.runState != 0)
        return;

    const int result = loadCurrentModel();
    if (result != 0) {
        showResult(result);
        powerFormDisabled = 0;
        openModal(new FormModelType());
        // Without a loaded model neither the input check nor the Lua start below is run.
        return;
    }

    if (config.model.controlDifferent != 0)
        openModal(new FormViolatedInputs());

    if (Lua::loadApps(&config.model.lua, false) != 0)
        Form::setStatusMessage(Locale::get(MSG_LUA_LOAD_ERROR), 3);
    // Runs even when loading reported an error, which only leaves a message.
    Lua::runStep(Lua::APP_INIT, 1);
}
