#include "app/firmwareservices.h"

#include "forms/formimagedata.h"
#include "forms/formload.h"
#include "forms/formpower.h"
#include "forms/menutables.h"
#include "forms/pageviewer.h"
#include "forms/txhelp.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "lua/formluadebug.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/saveall.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/statusline.h"
#include "runtime/system.h"

namespace {

constexpr uint32_t DECODED_KEYS = 0x00FFFFFF;

// The screens and viewers the applications' openExternal opens.
const Lua::ScreenOpeners screenOpeners = {
    menuAppFactory,
    [](const char* path) -> Form* { return new FormImageData(path); },
    openPageViewer,
};

bool receiverLinkAlive()
{
    return packetTimeout1.load() < 1000 || packetTimeout2.load() < 1000 || packetTimeout900.load() < 1000;
}

}  // namespace

FirmwareServices::FirmwareServices()
{
    if (!formServices)
        formServices = this;
    Lua::setScreenOpeners(&screenOpeners);
    Lua::setMenuReset(TResetMenu);
}

FirmwareServices::~FirmwareServices()
{
    if (formServices == this)
        formServices = nullptr;
    Lua::setScreenOpeners(nullptr);
    Lua::setMenuReset(nullptr);
}

void FirmwareServices::beginTick(short dt)
{
    // Desktop work on the screens' state runs here, before anything of this tick reads it.
    runHostTask();
    checks.checkReceiverBind(&config.model, dt);
    checks.checkScreenshot();
    checks.checkDeviceCommand(&config.model);
    updateBacklight();
}

void FirmwareServices::updateBacklight()
{
    // A weak battery caps the brightness.
    const uint16_t voltage = txVoltage;
    if (voltage < 340 && Display::getMaxBacklight() > 300)
        Display::setMaxBacklight(300);
    else if (voltage > 350 && Display::getMaxBacklight() <= 999)
        Display::setMaxBacklight(1000);
    if (config.backlightMode == 0) {
        Display::setBacklight(0);
        config.setLED(0);
    } else if (!config.backlightAuto) {
        config.setLED(config.backlightIntensity);
        Display::setBacklight(config.backlightIntensity);
    }
}

void FirmwareServices::runCycle(short dt)
{
    // Services of the system and of the current model, outside the model access.
    Model& model = config.model;
    config.checkSystemAlarms(dt);
    config.updateVolumes();
    model.updateEventSounds(dt);
    model.updateAlarmSounds(dt);
    model.updateVoiceOutput(dt);
    model.updateAudioPlayer(dt);
    model.checkSaveTelemetry(dt);
    model.checkTrims(dt);
    Lua::runStep(Lua::APP_LOOP, 0);

    // Timer sound and the model cycle.
    model.runCycle(dt, outputs);
    publishOutputs(outputs.data, int(outputs.count));

    // Lua reload, never under a running application call (its modal form ticks here too).
    if (Lua::isReloadRequest() && Lua::depth() == 0) {
        Lua::clearReloadRequest();
        if (Lua::isActive()) {
            disableLuaBackup();
            enableLuaLoad(0);
        }
    }
}

void FirmwareServices::keyDecoded(bool formShown)
{
    config.resetInactivity();
    if (formShown)
        displayTimeout = config.backlightMode == 1 ? 10000 : (config.backlightMode == 2 ? 60000 : -1);
}

bool FirmwareServices::afterTick()
{
    FormManager* manager = FormManager::instance();
    // The desktop ends the program: switch off with the saves a power-off makes, no question;
    // before the boot has read the configuration there is nothing of the user's to save.
    if (hostQuitRequested() && !config.isTurningOff()) {
        // No screen is left to show a failed save: the window reports it as it ends the program.
        if (FormLoad::configurationTried)
            hostQuitSaveResult.store(saveAllAndTurnOff(), std::memory_order_relaxed);
        else
            TurnOff();
    }
    // The power-off form opens on the bottom form, once the power key has unwound the stack.
    const bool charging = shutDownWhenCharging() && (config.getPowerStatus() & 0x04);
    if ((charging || powerFormBtnPressed) && !powerFormDisabled) {
        powerFormDisabled = 1;
        short delay = 0;
        if (receiverLinkAlive()) {
            StatusLine::setStatusMessage(Locale::get(MSG_RECEIVER_OFF_FIRST), 3);
            delay = 2000;
        }
        manager->addForm(new FormPower(delay, charging), true);
        powerFormDisabled = 0;
        powerFormBtnPressed = 0;
    }

    if ((manager->keyMask & DECODED_KEYS) != DECODED_KEYS && Config::getTimestamp() % 4 == 0)
        StatusLine::setStatusMessage(Locale::get(MSG_RELEASE_BUTTON), 1);

    return config.isTurningOff();
}

void FirmwareServices::openHelp(uint8_t page)
{
    TxHelp::RunHelp(page);
}

void FirmwareServices::moveTrim(int trim, bool up)
{
    FormManager* manager = FormManager::instance();
    // The transmitter serves a USB host: trims stay as they are.
    if (USB_Connected.load()) {
        manager->ignoreHeldKey = 1;
        return;
    }
    Model& model = config.model;
    const int before = model.getTrim(trim, false, nullptr);
    const int after = up ? model.trimUp(short(trim)) : model.trimDown(short(trim));
    short chained = 0;
    const bool moved = moveChainedTrim(short(trim), up, &chained);
    // A held trim key steps until the trim reaches an end or the centre, then waits for a new press.
    const bool stop = after != before ? (after == 100 || after == 0 || after == -100) : !moved;
    if (stop)
        manager->ignoreHeldKey = 1;
}

bool FirmwareServices::reversedNavigation()
{
    return config.reversedNavigation;
}

bool FirmwareServices::rolloverNavigation()
{
    return config.rolloverNavigation;
}

const String* FirmwareServices::backgroundPicture(int* transparency)
{
    const Model& model = config.model;
    if (!model.imgBg || !model.imgBgPath.length)
        return nullptr;
    if (transparency)
        *transparency = model.imgBgT;
    return &model.imgBgPath;
}

bool FirmwareServices::disableLuaBackup()
{
    if (!Lua::isActive())
        return false;
    Lua::backupAppParams(&config.model.lua);
    Lua::close();
    return true;
}

void FirmwareServices::enableLuaLoad(int argument)
{
    if (Lua::isActive())
        return;
    if (Lua::loadApps(&config.model.lua, false) != 0)
        StatusLine::setStatusMessage(Locale::get(MSG_LUA_LOAD_ERROR), 3);
    Lua::runStep(Lua::APP_INIT, argument);
}
