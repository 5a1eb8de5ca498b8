/*
 * Drives the firmware's modal form loop from a test, on a clock that stands still until the loop
 * sleeps or the test moves it. A Harness restores the program-start state and installs that clock;
 * run() then hands a form to addForm, and each sleep of the loop moves the time, writes the
 * scripted keys, raises the turn-off request at the tick limit and calls onPause. Clock, script
 * and pause count are file-scope variables shared by the clock callbacks, so only one Harness may
 * live at a time. The image functions compare LCD frames with freshly drawn reference text.
 */
#include "formharness.h"

#include "firmwarestate.h"

#include "forms/txhelp.h"
#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "platform/lcd.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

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
// The clock callbacks are plain functions without a context argument, so they reach the harness's
// onPause hook through this pointer.
Harness* active = nullptr;

struct KeyEntry {
    uint32_t keys;
    uint32_t from;
    uint32_t to;
};
std::vector<KeyEntry> script;

// The end is exclusive: a key pressed at 100 for 40 ms is down at the ticks 100 and 120 and up at
// 140. Overlapping entries are ORed together, which makes key chords possible.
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
    // The complement is computed as an int, so the cast brings the mask back to 16 bits; the flags
    // other than turning-off keep their values.
    ConfigFlags.fetch_and(uint16_t(~CONFIG_TURNING_OFF));
}

uint32_t clockNow()
{
    return virtualNow;
}

int pauses = 0;
// Moves on whenever the manager may have published a frame: at every pause, and around a run.
uint64_t frameGeneration = 0;

// The order matters: the clock moves first, so the keys are those of the new time, and the hook
// runs last, so it sees both already updated and may still change the script or call stop().
void clockSleep(uint32_t ms)
{
    virtualNow += ms;
    ++pauses;
    ++frameGeneration;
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
    // The unsigned difference stays right across the counter's wrap: set at 0xFFFFFF00 and read at
    // 0x000002E8, it gives 256 + 744 = 1000 ms, one second.
    return calendarBase + (virtualNow - calendarOrigin) / 1000;
}

const FirmwareClock virtualCalendarClock{clockNow, clockSleep, clockCalendar};

uint32_t timestampAtOrigin = 0;

uint32_t virtualTimestamp()
{
    return timestampAtOrigin + (virtualNow - origin) / 1000;
}

// What the screens run under in the harness, beyond a program start: no receiver link answers,
// the system alarms are past their first call and the backlight is on.
void prepareFirmware()
{
    packetTimeout1.store(5000);
    packetTimeout2.store(5000);
    packetTimeout900.store(5000);
    USB_Connected.store(0);

    vkmSimulationCount = 0;
    Lua::close();
    Lua::clearReloadRequest();
    clearTurnOff();
    txPowerStatus = 0;
    txVoltage = 380;
    // The system alarms at rest: their first call made, nothing held, counting or vibrating.
    alarmFirstCall = false;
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
    // Recorded before the hook runs, so a key is logged even when the hook closes the form or
    // swallows the key.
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
    lcdhost::driver();
    script.clear();
    stopAfterPauses = -1;

    // Everything goes back to a program start, with the manager's clock settled on the virtual
    // one: the first tick sees 20 ms.
    firmwarestate::restore();
    // Must follow the restore, which puts the host's clock back.
    setFirmwareClock(&virtualClock);
    virtualNow = CLOCK_START;
    // The last tick is placed at CLOCK_START and the clock then moved by TICK_MS, so the first
    // tick measures 20 ms rather than a jump from the host's time. Harness time 0 is taken after
    // that step, which leaves 8192 - 20 = 8172 ms to the wrap.
    FormManager::instance(nullptr)->lastTickTime = virtualNow;
    FormManager::instance(nullptr)->tickStarted = 1;
    active = this;
    virtualNow += TICK_MS;
    m_origin = virtualNow;
    origin = m_origin;
    prepareFirmware();
    if (withHeader) {
        m_header = std::make_unique<TestHeader>();
        FormManager::instance(nullptr)->setHeader(m_header.get());
    }
    // Cleared last, so calls logged during the set-up don't show up in calls().
    StandInLog::clear();
}

Harness::~Harness()
{
    closeAll();
    script.clear();
    active = nullptr;
    // Members are destroyed after this body, so the TestHeader still exists while the manager's
    // state is put back.
    firmwarestate::restore();  // also the host's clock again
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
    // A negative step works through unsigned wrap-around: -20 becomes 0xFFFFFFEC, and adding it
    // takes 20 away. The key word is left as it was until the next pause or script change.
    virtualNow += uint32_t(ms);
    ++frameGeneration;
}

void Harness::timestampsFollowTheClock(uint32_t seconds)
{
    timestampAtOrigin = seconds;
    Config::setTimestampSource(virtualTimestamp);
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
    // Written at once, so a press that covers the present moment is already down when the next
    // tick reads the keys.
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

int helpPageAsked()
{
    const std::string shown = Form::statusMessage.text;
    const std::string error = std::string(Locale::get(MSG_ERROR_OPENING_FILE)->text) + "\n";
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    if (shown.rfind(error, 0) != 0)
        return 0;
    // Starts at 1 because 0 is the answer for no page; pages without a file name are skipped.
    for (int page = 1; page < TxHelp::PAGE_COUNT; ++page)
        if (TxHelp::HTML_FILES[page][0] && shown.substr(error.size()) == TxHelp::HTML_FILES[page])
            return page;
    return 0;
}

int Harness::run(Form* form, int maxTicks)
{
    // A request left over from before is dropped here, so a stop() made ahead of run() has no
    // effect.
    clearTurnOff();
    applyKeys();
    pauses = 0;
    // The loop ticks once more after the pause that raises the request.
    stopAfterPauses = std::max(0, maxTicks - 1);
    // With maxTicks 10 the ninth pause raises the request and the tenth tick is the last. With 1
    // there is no pause to wait for, so the request is raised before the loop starts.
    if (stopAfterPauses == 0)
        config.setTurnOff();
    ++frameGeneration;
    const int result = manager().addForm(form, true);
    ++frameGeneration;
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
    ++frameGeneration;
    while (formVec.count) {
        Form* f = formVec.data[formVec.count - 1];
        // Taken off the list before the delete, so the destructor never runs while the list still
        // holds the form.
        formVec.removeLast();
        delete f;
    }
}

Form* Harness::top()
{
    return formVec.count ? formVec.data[formVec.count - 1] : nullptr;
}

uint32_t Harness::topSerial()
{
    const Form* f = top();
    return f ? f->openSerial : 0;
}

Form* Harness::openForm(uint32_t serial)
{
    for (int i = 0; i < formVec.count; ++i)
        if (formVec.data[i]->openSerial == serial)
            return formVec.data[i];
    return nullptr;
}

QImage Harness::printInto(Form& form, int x, int y, int w, int h)
{
    LCD_Clear(GetColor(COLOR_BACKGROUND));
    DisplayAdapter root(nullptr);
    DisplayAdapter area(&root);
    area.setDimensions(x, y, w, h);
    form.printForm(&area);
    return lcdhost::drawLayer();
}

QImage Harness::frame() const
{
    m_frame = lcdhost::shownLayer();
    m_frameGeneration = frameGeneration;
    return m_frame;
}

uint32_t Harness::pixel(int x, int y) const
{
    if (m_frame.isNull() || m_frameGeneration != frameGeneration)
        frame();
    // Outside the frame the answer has its top byte set, which no masked 24-bit colour can equal.
    if (x < 0 || y < 0 || x >= m_frame.width() || y >= m_frame.height())
        return 0xFFFFFFFFu;
    return m_frame.pixel(x, y) & 0xFFFFFFu;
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

int Harness::matching(const QImage& frame, int x, int y, int w, int h, uint32_t colour)
{
    const QRect r = QRect(x, y, w, h).intersected(frame.rect());
    int n = 0;
    for (int py = r.top(); py <= r.bottom(); ++py)
        for (int px = r.left(); px <= r.right(); ++px)
            n += (frame.pixel(px, py) & 0xFFFFFF) == colour;
    return n;
}

int Harness::differing(const QImage& frame, int x, int y, int w, int h, uint32_t colour)
{
    // Starting from the full w * h makes the part outside the frame count as differing: a 10 x 10
    // box with four columns outside gives at least 40.
    return w * h - matching(frame, x, y, w, h, colour);
}

int Harness::closeTo(const QImage& frame, int x, int y, int w, int h, uint32_t colour)
{
    const QRect r = QRect(x, y, w, h).intersected(frame.rect());
    int n = 0;
    for (int py = r.top(); py <= r.bottom(); ++py)
        for (int px = r.left(); px <= r.right(); ++px) {
            const QRgb p = frame.pixel(px, py);
            // Adds 1 when the summed distance is below 60: against 0xFF0000, the pixel 0xF01414 is
            // 15 + 20 + 20 = 55 away and counts.
            n += std::abs(qRed(p) - int(colour >> 16 & 0xFF)) + std::abs(qGreen(p) - int(colour >> 8 & 0xFF))
                    + std::abs(qBlue(p) - int(colour & 0xFF))
                < 60;
        }
    return n;
}

QImage Harness::drawText(int x, int y, const char* text, Font_Enum font, uint32_t colour, uint32_t background)
{
    // The background comes as 0xRRGGBB but the LCD keeps red in the low byte, hence the
    // conversion; the alpha byte makes it opaque.
    LCD_Clear(0xFF000000u | testgui::rgb(background));
    Current_Color = colour;
    DisplayAdapter root(nullptr);
    root.string(x, y, text, font);
    return lcdhost::drawLayer();
}

int Harness::compareText(const QImage& frame, int x, int y, const char* text, Font_Enum font, uint32_t colour,
                         uint32_t background, int rows, bool inkOnly)
{
    const QImage reference = drawText(x, y, text, font, colour, background);
    const int w = Font::getFontWidth(font, text, 255);
    const int h = Font::getFontHeight(font);
    int drawn = 0;
    int mismatches = 0;
    // The box has a margin of two pixels: y = 100 with a font height of 20 covers rows 98 to 121,
    // while rows = 15 ends it after 114.
    const int bottom = rows >= 0 ? y + rows : y + h + 2;
    for (int py = std::max(0, y - 2); py < std::min(480, bottom); ++py) {
        for (int px = std::max(0, x - 2); px < std::min(480, x + w + 2); ++px) {
            const uint32_t r = reference.pixel(px, py) & 0xFFFFFFu;
            // The background must have a zero top byte, or every pixel would pass for ink.
            if (r != background)
                ++drawn;
            else if (inkOnly)
                continue;
            if (r != (frame.pixel(px, py) & 0xFFFFFFu))
                ++mismatches;
        }
    }
    // Text that draws nothing gives -1, so it can't pass as a perfect match of 0.
    return drawn ? mismatches : -1;
}

int Harness::softKeyTextMismatch(const QImage& frame, int slot, const char* text, bool highlighted)
{
    constexpr int FIRST_X = 10, PITCH = 93, CENTRE = 44, TOP = 40 + 395, HEIGHT = 40;
    const Font_Enum font = Font::getFont(2);
    // Slot 2 is centred at 10 + 186 + 44 = 240, the middle of the screen; a text 30 wide then
    // starts at 225.
    const int x = FIRST_X + slot * PITCH + CENTRE - Font::getFontWidth(font, text, 10) / 2;
    const int y = TOP + (HEIGHT - Font::getFontHeight(font)) / 2;
    const uint32_t colour = GetColor(highlighted ? COLOR_KEY_ALT_TEXT : COLOR_KEY_TEXT);
    const uint32_t background = testgui::rgb(GetColor(highlighted ? COLOR_KEY_ALT : COLOR_PANEL));
    return textMismatch(frame, x, y, text, font, colour, background);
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
