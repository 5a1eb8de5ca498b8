#include "gui/formmanager.h"

#include "gui/form.h"
#include "gui/formservices.h"
#include "gui/theme.h"
#include "platform/firmware_clock.h"
#include "platform/lcd.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"
#include "runtime/utils.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t FIRST_REPEAT_MS = 800;
constexpr uint32_t NEXT_REPEAT_MS = 100;
constexpr int32_t REPEAT_CARRY_MAX = 80;
constexpr uint16_t HELP_TIMEOUT_MAX = 32000;
constexpr int16_t REDRAW_PERIOD = 40;
constexpr int32_t TICK_BACKLIGHT_STEP = 20;  // the backlight countdown counts ticks, not time

// Adds dt to an elapsed counter, holding it at the top instead of wrapping: a form without a
// timer must not leave a negative count behind for the form below it.
void addElapsed(int16_t& counter, short dt)
{
    counter = saturate16(int32_t(counter) + dt);
}

// Once the transmitter turns off every loop returns and leaves its form on the stack, where its
// caller may already have freed what it shows (a question shows its caller's text): such forms
// are neither timed nor drawn any more.
bool turningOff()
{
    return firmwareTurningOff && firmwareTurningOff();
}

}  // namespace

FormServices* formServices = nullptr;

FormManager::FormManager()
    : returnValue(0), rootAdapter(nullptr), headerElapsed(0), headerPeriod(0), formElapsed(0), formPeriod(0),
      redrawElapsed(0), closeRequested(0), returnHome(0), helpArmed(0), ignoreHeldKey(1), keyConsumed(0),
      keyMask(0xFFFFFFFFu), formsOpened(0), lastTickTime(0), tickStarted(0), screenDirty(1),
      redrawEverything(0), redrawsDrawn(0), redrawsLeftOut(0), rootPrints(0)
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
    // Each open form holds a run loop on the thread's stack: past MAX_OPEN_FORMS (far deeper than
    // any path through the screens) an opener that never stops, such as an application asking
    // for a screen in every step, is refused before the stack runs out.
    if (formVec.count >= MAX_OPEN_FORMS || formVec.append(form) != 0) {
        // Every caller hands over a new form and forgets it, so a refused one is ours to free;
        // the form below keeps its timer.
        delete form;
        formPeriod = previousPeriod;
        return 1;
    }
    form->openSerial = ++formsOpened;
    screenDirty = 1;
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
    if (!returnHome && !closeRequested && !turningOff())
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

        // The power-off form and the held-key reminder; the transmitter may be turning off.
        if (formServices && formServices->afterTick())
            return 0;
        txSleep(20);
    }
}

bool FormManager::tick(bool noRedraw)
{
    // The elapsed time, 1..200 ms; a step of the clock backwards counts as a slow cycle.
    const uint32_t now = txGetTime();
    if (!tickStarted) {
        lastTickTime = now;
        tickStarted = 1;
    }
    const uint32_t diff = now - lastTickTime;
    const short dt = short(diff <= 1 ? 1 : (diff > 199 ? 200 : diff));
    lastTickTime = now;

    // The periodic checks and the backlight settings, then the backlight's countdown.
    if (formServices)
        formServices->beginTick(dt);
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
        // Without forms only the keys are decoded.
        if (buttonPressed(txReadButtons(), &repeat, dt) != KEY_NONE) {
            screenDirty = 1;
            keyConsumed = 0;
            if (formServices)
                formServices->keyDecoded(false);
        }
    } else {
        // The system's and the model's cycle, and a requested Lua reload.
        if (formServices)
            formServices->runCycle(dt);

        // Then the keys.
        const ButtonCode key = buttonPressed(txReadButtons(), &repeat, dt);
        if (key != KEY_NONE)
            handleKey(key, repeat, result);
    }
    if (turningOff())
        return result;

    // The header's and the top form's timers.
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

    // The redraw, once REDRAW_PERIOD has passed or when a handler or a scrolling frame asks.
    addElapsed(redrawElapsed, dt);
    if (!closeRequested && !returnHome && !noRedraw && (redrawElapsed >= REDRAW_PERIOD || result)
        && !turningOff()) {
        if (screenUnchanged())
            leaveOutRedraw();
        else
            redraw();
        redrawElapsed = 0;
    }
    return result;
}

void FormManager::handleKey(ButtonCode key, int repeat, bool& result)
{
    keyConsumed = 0;
    screenDirty = 1;
    if (formServices)
        formServices->keyDecoded(true);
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
        if (formServices)
            formServices->openHelp(top->helpPage);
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
    KeyRepeat& k = keyRepeat;
    keys &= keyMask;
    if (!keys) {
        helpTimeout = uint16_t(std::min<int32_t>(int32_t(helpTimeout) + elapsed, HELP_TIMEOUT_MAX));
        ignoreHeldKey = 0;
        const ButtonCode released = k.held ? KEY_RELEASED : KEY_NONE;
        k = KeyRepeat();
        return released;
    }

    helpTimeout = 0;
    if (ignoreHeldKey) {
        // The held combination stays, so the release still reports KEY_RELEASED.
        const uint32_t held = k.held;
        k = KeyRepeat();
        k.held = held;
        return KEY_NONE;
    }

    if (keys == k.held) {
        // Held: reported again after 800 ms, then every 100 ms. The counter is tested before the
        // tick's time is added, so each step lands one tick later.
        const int32_t period = k.firstRepeat ? FIRST_REPEAT_MS : NEXT_REPEAT_MS;
        if (k.heldMs < period) {
            k.heldMs += elapsed;
            return KEY_NONE;
        }
        k.firstRepeat = 0;
        k.heldMs = std::min(k.heldMs - period, REPEAT_CARRY_MAX);
        ++k.count;
        if (repeat)
            *repeat = k.count;
        return ButtonCode(k.button);
    }

    // A new combination: its lowest newly pressed key. The held time carries over.
    k.firstRepeat = 1;
    uint32_t fresh = keys & ~k.held;
    if (!fresh)
        fresh = keys;
    k.held = keys;
    k.button = fresh & (0u - fresh);
    k.count = 1;
    if (repeat)
        *repeat = 1;
    return ButtonCode(k.button);
}

void FormManager::redraw()
{
    // The roots count their prints towards the focus's roll-over; a left-out redraw counts as many.
    const int counted = FormComponent::ticksFromLastRollup;
    FormComponent::ticksFromLastRollup = 0;
    ++FormComponent::framesDrawn;
    drawScreen();
    rootPrints = FormComponent::ticksFromLastRollup;
    countRootPrints(counted);
    ++redrawsDrawn;
    screenDirty = 0;
    // What a print leaves behind (a refreshed value, a reset counter) is what the next redraw
    // would start from, so the state is written down after the drawing.
    lastShown.clear();
    describeScreen(lastShown);
}

void FormManager::leaveOutRedraw()
{
    ++redrawsLeftOut;
    countRootPrints(FormComponent::ticksFromLastRollup);
    if (header)
        header->printLeftOut();
    if (Form* top = topForm())
        top->printLeftOut();
}

void FormManager::countRootPrints(int before)
{
    FormComponent::ticksFromLastRollup
        = uint8_t(std::min(before + rootPrints, int(FormComponent::ROLLUP_TICKS)));
}

bool FormManager::screenUnchanged()
{
    if (redrawEverything || screenDirty || !lastShown.isKnown())
        return false;
    currentShown.clear();
    describeScreen(currentShown);
    return currentShown.sameAs(lastShown);
}

void FormManager::describeScreen(ShownState& state)
{
    Form* top = topForm();
    state.add(header);
    state.add(top);
    state.add(top ? top->openSerial : 0u);
    state.add(CurrentProfile);
    if (CurrentProfile)
        state.addBytes(CurrentProfile->colors, sizeof CurrentProfile->colors);
    if (header)
        header->describeShown(state);
    if (!top)
        return;
    if (top->backgroundImage && formServices) {
        int transparency = 0;
        const String* path = formServices->backgroundPicture(&transparency);
        state.addText(path ? path->text : nullptr);
        state.add(transparency);
    }
    top->describeFrame(state);
    top->describeShown(state);
}

void FormManager::drawScreen()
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
    const int width = LCD_WIDTH;
    const int height = LCD_HEIGHT - y;
    rootAdapter.setDimensions(0, y, width, height);

    int transparency = 0;
    const String* picturePath
        = top->backgroundImage && formServices ? formServices->backgroundPicture(&transparency) : nullptr;
    if (picturePath) {
        Current_Color = GetColor(COLOR_BACKGROUND);
        const Media::MediaImage* picture = GetBgImage(*picturePath);
        if (!picture->isEmpty()) {
            DisplayAdapter view(&rootAdapter);
            view.setDimensions((width - picture->width) / 2, (height - picture->height) / 2, picture->width,
                               picture->height);
            const int opacity = std::clamp(255 - (255 * transparency) / 100, 0, 255);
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
    screenDirty = 1;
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
        screenDirty = 1;
    }
    if (formVec.count == 1)
        formPeriod = formVec.data[0]->getTimeout();
    return 0;
}

int FormManager::setHeader(Form* form)
{
    header = form;
    screenDirty = 1;
    headerPeriod = form ? form->getTimeout() : 0;
    return 0;
}

Form* FormManager::getHeader()
{
    return header;
}

void FormManager::setReceiverDifferentTimeout(short ms)
{
    rejectTimeout = std::max(rejectTimeout, int16_t(ms));
}
