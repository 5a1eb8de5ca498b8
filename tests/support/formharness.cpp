#include "formharness.h"

#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"

#include <algorithm>
#include <cstdlib>

namespace formharness {

namespace {

// The virtual clock starts a few seconds before the 32-bit millisecond counter wraps, so every
// run also crosses the wrap.
constexpr uint32_t CLOCK_START = 0xFFFFE000u;
uint32_t virtualNow = CLOCK_START;
uint32_t origin = 0;
int stopAfterPauses = -1;  // the pause at which the turn-off request is raised; -1 = none
Harness* active = nullptr;

struct KeyEntry {
    uint32_t keys;
    uint32_t from;
    uint32_t to;
};
std::vector<KeyEntry> script;

uint32_t heldAt(uint32_t t)
{
    uint32_t keys = 0;
    for (const KeyEntry& e : script)
        if (t >= e.from && t < e.to)
            keys |= e.keys;
    return keys;
}

void applyKeys()
{
    buttonStates.store(heldAt(virtualNow - origin));
}

void clearTurnOff()
{
    ConfigFlags.fetch_and(uint16_t(~CONFIG_TURNING_OFF));
}

uint32_t clockNow()
{
    return virtualNow;
}

int pauses = 0;

void clockSleep(uint32_t ms)
{
    virtualNow += ms;
    ++pauses;
    applyKeys();
    if (stopAfterPauses >= 0 && pauses >= stopAfterPauses)
        config.setTurnOff();
    if (active && active->onPause)
        active->onPause();
}

const FirmwareClock virtualClock{clockNow, clockSleep};

// The calendar a test sets: its seconds follow the virtual clock.
uint64_t calendarBase = 0;
uint32_t calendarOrigin = 0;

uint64_t clockCalendar()
{
    return calendarBase + (virtualNow - calendarOrigin) / 1000;
}

const FirmwareClock virtualCalendarClock{clockNow, clockSleep, clockCalendar};

// Back to the state of a freshly started firmware, as far as the tests rely on it.
void resetFirmwareState()
{
    FormManager& m = *FormManager::instance(nullptr);
    while (formVec.count) {
        Form* f = formVec.data[formVec.count - 1];
        formVec.removeLast();
        delete f;
    }
    m.setHeader(nullptr);
    m.returnValue = 0;
    m.headerElapsed = 0;
    m.headerPeriod = 0;
    m.formElapsed = 0;
    m.formPeriod = 0;
    m.redrawElapsed = 0;
    m.closeRequested = 0;
    m.returnHome = 0;
    m.helpArmed = 0;
    m.keyConsumed = 0;
    m.screenshotLatch = 0;
    m.keyMask = 0xFFFFFFFFu;
    // One keyless decode clears the key decoder's remembered state.
    int repeat = 0;
    m.buttonPressed(0, &repeat, 0);
    m.ignoreHeldKey = 1;

    buttonStates.store(0);
    // No telemetry log stays open into the next test.
    closeFile(&telemFile);
    telemOpened = 0;
    telemWriteFailed = 0;
    voltageTimeout = 0;
    txAlmTimeout = 0;
    telemetryBuffer.clear();
    helpTimeout = 0;
    displayTimeout = 10000;
    powerFormDisabled = 0;
    powerFormBtnPressed = 0;
    powerFormRequest = 0;
    rejectTimeout = 0;
    displayMemory = 0;
    Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
    Form::helpDisplayed = 0;
    // No receiver link answers.
    packetTimeout1.store(5000);
    packetTimeout2.store(5000);
    packetTimeout900.store(5000);
    USB_Connected.store(0);

    vkmSimulationCount = 0;
    Lua::engineActive = false;
    Lua::loadResult = 0;
    Lua::clearReloadRequest();
    clearTurnOff();
    txPowerStatus = 0;
    txVoltage = 380;
    // The system alarms at rest: their first call made, nothing held, counting or vibrating.
    alarmFirstCall = false;
    alarmTimersRunning = false;
    lowSignalTmr = 0;
    lowTxVoltageCounter = 0;
    config.alarmHoldTimer = 0;
    config.alarmSlot = 0;
    config.startVibration(0);

    config.backlightMode = 0;
    config.backlightAuto = false;
    config.backlightIntensity = 1000;
    config.reversedNavigation = false;
    config.languageIndex = -1;
    Model& model = config.model;
    model.runState = 0;
    model.imgBg = 0;
    model.actualFlightMode = 0;
    for (FlightMode& mode : model.flightModes) {
        for (TrimParams& t : mode.trims) {
            t.value = 0;
            t.function = 0;
        }
        for (SwitchItem& s : mode.trimControls)
            s.reset();
    }
    Display::backlightEnable();
}

}  // namespace

TestHeader::TestHeader()
{
    usableHeight = 40;
    buttonsShown = 0;
}

bool TestHeader::timerCallback()
{
    ++timerCalls;
    return false;
}

void TestHeader::printForm(DisplayAdapter* adapter)
{
    DisplayAdapter::PositionOffset o{0, 0};
    adapter->getPositionOffset(o);
    Current_Color = GetColor(COLOR_BAR);
    adapter->filledRectangle(o.x, o.y, usableWidth, usableHeight);
    Current_Color = GetColor(COLOR_BAR_TEXT);
    adapter->string(o.x + 10, o.y + 8, "Orva", Font::getFont(1));
}

ProbeForm::ProbeForm(int16_t timerPeriod) : period(timerPeriod)
{
}

ProbeForm::~ProbeForm()
{
    if (name)
        StandInLog::record(name);
    if (deleted)
        *deleted = true;
}

bool ProbeForm::buttonClicked(ButtonCode code, int repeat)
{
    keys.push_back(Key{code, repeat, virtualNow - origin});
    if (onKey)
        return onKey(code, repeat);
    return Form::buttonClicked(code, repeat);
}

bool ProbeForm::timerCallback()
{
    timerAt.push_back(virtualNow - origin);
    return onTimer ? onTimer() : false;
}

void ProbeForm::printForm(DisplayAdapter* adapter)
{
    printAt.push_back(virtualNow - origin);
    Form::printForm(adapter);
}

std::vector<ButtonCode> ProbeForm::codes() const
{
    std::vector<ButtonCode> out;
    for (const Key& k : keys)
        out.push_back(k.code);
    return out;
}

Harness::Harness(bool withHeader)
{
    lcdhost::ensureHeap();
    lcdhost::driver();
    static const Font first(FONT_STD);  // starts FreeType, as the window does before the firmware
    (void)first;
    CurrentProfile = &COLOR_PROFILES[0];
    setFirmwareClock(&virtualClock);
    active = this;
    script.clear();
    stopAfterPauses = -1;
    resetFirmwareState();

    // Settles the manager's clock on the virtual one: the first tick after this one sees 20 ms.
    virtualNow = CLOCK_START;
    FormManager::instance(nullptr)->tick(true);
    virtualNow += TICK_MS;
    m_origin = virtualNow;
    origin = m_origin;
    resetFirmwareState();
    if (withHeader) {
        m_header = std::make_unique<TestHeader>();
        FormManager::instance(nullptr)->setHeader(m_header.get());
    }
    StandInLog::clear();
}

Harness::~Harness()
{
    closeAll();
    resetFirmwareState();
    script.clear();
    setFirmwareClock(nullptr);
    active = nullptr;
}

FormManager& Harness::manager()
{
    return *FormManager::instance(nullptr);
}

uint32_t Harness::now() const
{
    return virtualNow - m_origin;
}

void Harness::advance(int32_t ms)
{
    virtualNow += uint32_t(ms);
}

void Harness::setCalendar(uint64_t secondsSince2000)
{
    calendarBase = secondsSince2000;
    calendarOrigin = virtualNow;
    setFirmwareClock(&virtualCalendarClock);
}

void Harness::press(uint32_t keys, uint32_t at, uint32_t hold)
{
    script.push_back(KeyEntry{keys, at, at + hold});
    applyKeys();
}

void Harness::pressNext(uint32_t keys, uint32_t hold)
{
    press(keys, now(), hold);
}

void Harness::clearKeys()
{
    script.clear();
    applyKeys();
}

int Harness::run(Form* form, int maxTicks)
{
    clearTurnOff();
    applyKeys();
    pauses = 0;
    // The loop ticks once more after the pause that raises the request.
    stopAfterPauses = std::max(0, maxTicks - 1);
    if (stopAfterPauses == 0)
        config.setTurnOff();
    const int result = manager().addForm(form, true);
    stopAfterPauses = -1;
    clearTurnOff();
    return result;
}

void Harness::stop()
{
    config.setTurnOff();
}

void Harness::closeAll()
{
    while (formVec.count) {
        Form* f = formVec.data[formVec.count - 1];
        formVec.removeLast();
        delete f;
    }
}

QImage Harness::frame() const
{
    return lcdhost::shownLayer();
}

uint32_t Harness::pixel(int x, int y) const
{
    const QImage f = frame();
    if (x < 0 || y < 0 || x >= f.width() || y >= f.height())
        return 0xFFFFFFFFu;
    return f.pixel(x, y) & 0xFFFFFFu;
}

bool Harness::saveFrame(const std::string& name) const
{
    const char* folder = std::getenv("ORVA_TEST_FRAMES");
    if (!folder || !*folder)
        return true;
    return lcdhost::saveShownLayer(std::string(folder) + "/" + name + ".png");
}

int Harness::textMismatch(const QImage& frame, int x, int y, const char* text, Font_Enum font,
                          uint32_t colour, uint32_t background, int rows)
{
    return compareText(frame, x, y, text, font, colour, background, rows, false);
}

int Harness::inkMismatch(const QImage& frame, int x, int y, const char* text, Font_Enum font, uint32_t colour,
                         uint32_t background)
{
    return compareText(frame, x, y, text, font, colour, background, -1, true);
}

int Harness::compareText(const QImage& frame, int x, int y, const char* text, Font_Enum font, uint32_t colour,
                         uint32_t background, int rows, bool inkOnly)
{
    // The reference is drawn into the draw layer, which the next redraw clears anyway.
    const uint32_t bgWord
        = 0xFF000000u | ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
    LCD_Clear(bgWord);
    Current_Color = colour;
    DisplayAdapter root(nullptr);
    root.string(x, y, text, font);
    const QImage reference = lcdhost::drawLayer();
    const int w = Font::getFontWidth(font, text, 255);
    const int h = Font::getFontHeight(font);
    int drawn = 0;
    int mismatches = 0;
    const int bottom = rows >= 0 ? y + rows : y + h + 2;
    for (int py = std::max(0, y - 2); py < std::min(480, bottom); ++py) {
        for (int px = std::max(0, x - 2); px < std::min(480, x + w + 2); ++px) {
            const uint32_t r = reference.pixel(px, py) & 0xFFFFFFu;
            if (r != background)
                ++drawn;
            else if (inkOnly)
                continue;
            if (r != (frame.pixel(px, py) & 0xFFFFFFu))
                ++mismatches;
        }
    }
    return drawn ? mismatches : -1;
}

std::vector<std::string> Harness::calls(bool withArgs, bool markAccess) const
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < StandInLog::size(); ++i) {
        const StandInCall c = StandInLog::at(i);
        std::string s = markAccess && c.modelAccess ? "@" : "";
        s += c.name;
        if (withArgs)
            s += "(" + std::to_string(c.arg) + ")";
        out.push_back(s);
    }
    return out;
}

void Harness::clearCalls()
{
    StandInLog::clear();
}

}  // namespace formharness
