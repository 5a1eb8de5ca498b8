#include "gui/formmanager.h"

#include "audio/playaudio.h"
#include "forms/txhelp.h"
#include "gui/driver_display.h"
#include "gui/firmware_clock.h"
#include "gui/form.h"
#include "gui/formpower.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model_services_standin.h"
#include "runtime/devicesimulate.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/system.h"

#include <algorithm>
#include <climits>

namespace {

constexpr LocaleMessages MSG_RELEASE_BUTTON = 468;  // "Release button"
constexpr LocaleMessages MSG_RECEIVER_FIRST = 684;  // "Turn off the receiver first."

constexpr uint32_t FIRST_REPEAT_MS = 800;
constexpr uint32_t NEXT_REPEAT_MS = 100;
constexpr int32_t REPEAT_CARRY_MAX = 80;
constexpr uint16_t HELP_TIMEOUT_MAX = 32000;
constexpr int16_t REDRAW_PERIOD = 40;
constexpr int32_t TICK_BACKLIGHT_STEP = 20;  // the backlight countdown counts ticks, not time
constexpr uint32_t DECODED_KEYS = 0x00FFFFFF;

// Adds dt to an elapsed counter, holding it at the top instead of wrapping: a form without a
// timer must not leave a negative count behind for the form below it.
void addElapsed(int16_t& counter, short dt)
{
    counter = int16_t(std::min<int32_t>(int32_t(counter) + dt, INT16_MAX));
}

bool receiverLinkAlive()
{
    return packetTimeout1.load() < 1000 || packetTimeout2.load() < 1000 || packetTimeout900.load() < 1000;
}

}  // namespace

FormManager::FormManager()
    : returnValue(0), rootAdapter(nullptr), headerElapsed(0), headerPeriod(0), formElapsed(0), formPeriod(0),
      redrawElapsed(0), closeRequested(0), returnHome(0), helpArmed(0), ignoreHeldKey(1), keyConsumed(0),
      screenshotLatch(0), keyMask(0xFFFFFFFFu), formsOpened(0)
{
}

FormManager* FormManager::instance(Display*)
{
    static FormManager manager;
    return &manager;
}

Form* FormManager::topForm() const
{
    return formVec.count ? formVec.data[formVec.count - 1] : nullptr;
}

void FormManager::restoreFocus(Form* form)
{
    if (FormComponent* focused = form->getFocusedComponent())
        focused->setFocus();
}

ResultCode FormManager::addForm(Form* form, bool ignoreHeld)
{
    if (!form)
        return 7;
    const int16_t previousPeriod = formPeriod;
    formPeriod = form->getTimeout();
    returnValue = 0;
    ignoreHeldKey = ignoreHeld ? 1 : 0;
    if (formVec.append(form) != 0) {
        // Every caller hands over a new form and forgets it, so a refused one is ours to free;
        // the form below keeps its timer.
        delete form;
        formPeriod = previousPeriod;
        return 1;
    }
    form->openSerial = ++formsOpened;
    // A new form takes its first selectable row; a form shown again keeps its focus.
    if (form->focusedIndex < 0)
        form->focusNext();
    else
        restoreFocus(form);
    run();
    return 0;
}

int FormManager::run()
{
    formElapsed = 0;
    if (!returnHome && !closeRequested)
        redraw();
    for (;;) {
        tick(false);

        if (returnHome) {
            const ResultCode r = removeAllForms();
            if (r != 0 || returnHome)
                return r;
        }
        if (closeRequested) {
            removeForm();
            return 0;
        }

        // The power-off form opens on the bottom form, once the power key has unwound the stack.
        const bool charging = shutDownWhenCharging() && (config.getPowerStatus() & 0x04);
        if ((charging || powerFormBtnPressed) && !powerFormDisabled) {
            powerFormDisabled = 1;
            short delay = 0;
            if (receiverLinkAlive()) {
                Form::setStatusMessage(Locale::get(MSG_RECEIVER_FIRST), 3);
                delay = 2000;
            }
            addForm(new FormPower(delay, charging), true);
            powerFormDisabled = 0;
            powerFormBtnPressed = 0;
        }

        if ((keyMask & DECODED_KEYS) != DECODED_KEYS && Config::getTimestamp() % 4 == 0)
            Form::setStatusMessage(Locale::get(MSG_RELEASE_BUTTON), 1);

        if (config.isTurningOff())
            return 0;
        txSleep(20);
    }
}

void FormManager::runModelCycle(short dt, Vector<short>* outputs)
{
    Model& model = config.model;

    VibrationReportType vibration = VIB_ALL;
    Model::startEditing();
    AudioItem* sound = model.getActualTimerSound(&vibration);
    if (model.runState == 3)
        model.runState = 4;
    model.finishEditing(false);
    if (sound)
        playAudioItem(sound, vibration, false);

    Model::startEditing();
    model.updateValues();
    if (DeviceSimulate::INSTANCE)
        DeviceSimulate::INSTANCE->run(dt);
    model.updateSwitches(dt);
    model.updateSequencer(dt);
    model.updateTimers(dt);
    model.updateAuxiliary(dt);
    if (outputs) {
        model.transform(*outputs, dt);
    } else {
        Vector<short> temporary;  // capacity 8, grows to one value per channel
        model.transform(temporary, dt);
    }
    model.finishEditing(false);
}

bool FormManager::tick(bool noRedraw)
{
    // 1. Elapsed time, 1..200 ms; a step of the clock backwards counts as a slow cycle.
    static uint32_t lastTime = 0;
    static bool started = false;
    const uint32_t now = txGetTime();
    if (!started) {
        lastTime = now;
        started = true;
    }
    const uint32_t diff = now - lastTime;
    const short dt = short(diff <= 1 ? 1 : (diff > 199 ? 200 : diff));
    lastTime = now;

    // 2. Periodic checks.
    checkReceiverBind(&config.model, dt);
    checkScreenshot();
    checkDeviceCommand(&config.model);

    // 3.-5. Backlight.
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
    if (displayTimeout >= 0) {
        displayTimeout -= TICK_BACKLIGHT_STEP;
        if (displayTimeout <= 0) {
            Display::backlightDisable(true);
            displayTimeout = -1;
        }
    }

    bool result = false;
    int repeat = 0;
    if (!topForm()) {
        // 6. Without forms only the keys are decoded.
        if (buttonPressed(txReadButtons(), &repeat, dt) != KEY_NONE) {
            keyConsumed = 0;
            config.resetInactivity();
        }
    } else {
        // 7. Services of the system and of the current model, outside the model access.
        Model& model = config.model;
        config.checkSystemAlarms(dt);
        config.updateVolumes();
        ModelServices::updateEventSounds(model, dt);
        ModelServices::updateAlarmSounds(model, dt);
        ModelServices::updateVoiceOutput(model, dt);
        ModelServices::updateAudioPlayer(model, dt);
        ModelServices::checkSaveTelemetry(model, dt);
        model.checkTrims(dt);
        Lua::runStep(Lua::APP_LOOP, 0);

        // 8.-9. Timer sound and the model cycle.
        runModelCycle(dt);

        // 10. Lua reload.
        if (Lua::isReloadRequest()) {
            Lua::clearReloadRequest();
            if (Lua::isActive()) {
                Form::disableLuaBackup();
                Form::enableLuaLoad(0);
            }
        }

        // 11. Keys.
        const ButtonCode key = buttonPressed(txReadButtons(), &repeat, dt);
        if (key != KEY_NONE)
            handleKey(key, repeat, result);
    }

    // 12. Timers.
    addElapsed(headerElapsed, dt);
    if (headerPeriod > 0 && headerElapsed >= headerPeriod) {
        headerElapsed = 0;
        if (header) {
            result |= header->timerCallback();
            headerPeriod = header->getTimeout();
        }
    }
    addElapsed(formElapsed, dt);
    if (formPeriod > 0 && formElapsed >= formPeriod && topForm()) {
        result |= topForm()->timerCallback();
        // The callback may have run nested forms; the period is the form's that is on top now.
        if (Form* top = topForm())
            formPeriod = top->getTimeout();
        formElapsed = 0;
    }
    if (Form* top = topForm())
        if (top->scrollFrame)
            result |= top->scrollFrame->scrollPosition != top->scrollFrame->scrollTarget;

    // 13. Redraw.
    addElapsed(redrawElapsed, dt);
    if (!closeRequested && !returnHome && !noRedraw && (redrawElapsed >= REDRAW_PERIOD || result)) {
        redraw();
        redrawElapsed = 0;
    }
    return result;
}

void FormManager::handleKey(ButtonCode key, int repeat, bool& result)
{
    keyConsumed = 0;
    config.resetInactivity();
    displayTimeout = config.backlightMode == 1 ? 10000 : (config.backlightMode == 2 ? 60000 : -1);
    Display::backlightEnable();

    Form* top = topForm();
    if (key == KEY_UP || key == KEY_DOWN) {
        // The rotary accelerates while held: repeat n makes n steps.
        if (!keyConsumed)
            for (int i = 1; i <= repeat; ++i)
                result |= top->buttonClicked(key, i);
        return;
    }

    result = Form::buttonClickedDefault(key, repeat);
    if (!keyConsumed) {
        const bool used = top->buttonClicked(key, repeat);
        result |= used;
        if (used)
            return;
    }

    // MENU: a short press the form did not use opens the help page on release; held to the first
    // repeat it returns to the main screen.
    const bool cjk = Locale::isChineseActive() || Locale::isJapaneseActive();
    if (!cjk && helpArmed && key == KEY_RELEASED) {
        TxHelp::RunHelp(top->helpPage);
        helpArmed = 0;
    } else if (key == KEY_MENU && repeat == 1) {
        helpArmed = 1;
    } else if (key == KEY_MENU) {
        helpArmed = 0;
        if (formVec.count > 1 && !powerFormDisabled)
            returnHome = 1;
    } else {
        helpArmed = 0;
    }
}

ButtonCode FormManager::buttonPressed(uint32_t keys, int* repeat, short elapsed)
{
    static uint32_t state = 0;
    static int32_t counterHold = 0;
    static uint8_t firstPressed = 1;
    static uint32_t button = 0;
    static int32_t count = 0;

    keys &= keyMask;
    if (!keys) {
        helpTimeout = uint16_t(std::min<int32_t>(int32_t(helpTimeout) + elapsed, HELP_TIMEOUT_MAX));
        ignoreHeldKey = 0;
        counterHold = 0;
        firstPressed = 1;
        button = 0;
        count = 0;
        const ButtonCode released = state ? KEY_RELEASED : KEY_NONE;
        state = 0;
        return released;
    }

    helpTimeout = 0;
    if (ignoreHeldKey) {
        // state stays, so the release still reports KEY_RELEASED.
        counterHold = 0;
        firstPressed = 1;
        button = 0;
        count = 0;
        return KEY_NONE;
    }

    if (keys == state) {
        // Held: reported again after 800 ms, then every 100 ms. The counter is tested before the
        // tick's time is added, so each step lands one tick later.
        const int32_t period = firstPressed ? FIRST_REPEAT_MS : NEXT_REPEAT_MS;
        if (counterHold < period) {
            counterHold += elapsed;
            return KEY_NONE;
        }
        firstPressed = 0;
        counterHold = std::min(counterHold - period, REPEAT_CARRY_MAX);
        ++count;
        if (repeat)
            *repeat = count;
        return ButtonCode(button);
    }

    // A new combination: its lowest newly pressed key. The held time carries over.
    firstPressed = 1;
    uint32_t fresh = keys & ~state;
    if (!fresh)
        fresh = keys;
    state = keys;
    button = fresh & (0u - fresh);
    count = 1;
    if (repeat)
        *repeat = 1;
    return ButtonCode(button);
}

void FormManager::redraw()
{
    rootAdapter.resetDimensions();
    LCD_Clear(GetColor(COLOR_BACKGROUND));

    int y = 0;
    if (header) {
        Current_Color = GetColor(COLOR_TEXT);
        rootAdapter.setDimensions(0, 0, header->usableWidth, header->usableHeight);
        DisplayAdapter headerArea(&rootAdapter);
        headerArea.setDimensions(0, 0, header->usableWidth, header->usableHeight);
        header->printForm(&headerArea);
        y = header->usableHeight;
    }

    Form* top = topForm();
    if (!top) {
        LCD_SwitchLayer();
        return;
    }
    const int width = DisplayDriver::WIDTH;
    const int height = DisplayDriver::HEIGHT - y;
    rootAdapter.setDimensions(0, y, width, height);

    Model& model = config.model;
    if (top->backgroundImage && model.imgBg && model.imgBgPath.length) {
        Current_Color = GetColor(COLOR_BACKGROUND);
        const Media::MediaImage* picture = GetBgImage(model.imgBgPath);
        if (!picture->isEmpty()) {
            DisplayAdapter view(&rootAdapter);
            view.setDimensions((width - picture->width) / 2, (height - picture->height) / 2, picture->width,
                               picture->height);
            const int opacity = std::clamp(255 - (255 * model.imgBgT) / 100, 0, 255);
            DisplayAdapter::useFixedBg = 1;
            view.drawBitmap(picture->pixels, 0, 0, picture->width, picture->height, uint8_t(opacity),
                            picture->bpp);
            DisplayAdapter::useFixedBg = 0;
        }
    }

    DisplayAdapter formArea(&rootAdapter);
    top->doPrintSequence(&formArea);
    LCD_SwitchLayer();
}

ResultCode FormManager::removeForm()
{
    closeRequested = 0;
    ignoreHeldKey = 1;
    Form* top = topForm();
    if (!top)
        return 4;
    returnValue = top->returnValue();
    formVec.removeLast();
    delete top;
    if (Form* below = topForm()) {
        formPeriod = below->getTimeout();
        restoreFocus(below);
    }
    return 0;
}

ResultCode FormManager::removeAllForms()
{
    ignoreHeldKey = 1;
    if (formVec.count <= 1 && !closeRequested) {
        returnHome = 0;  // the main screen is reached
        return 0;
    }
    closeRequested = 0;
    if (Form* top = topForm()) {
        formVec.removeLast();
        delete top;
    }
    if (formVec.count == 1)
        formPeriod = formVec.data[0]->getTimeout();
    return 0;
}

int FormManager::setHeader(Form* form)
{
    header = form;
    headerPeriod = form ? form->getTimeout() : 0;
    return 0;
}

Form* FormManager::getHeader()
{
    return header;
}

// setReceiverDifferentTimeout and the periodic checks: formmanager_checks.cpp.
