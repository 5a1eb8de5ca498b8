/*
 * Draws the status bar: link boxes at the left, a configurable centre item, and log mark,
 * Bluetooth, lock and battery at the right, or a volume popup in place of everything but the link.
 * timerCallback samples statistics and volumes and advances tickState, from which printNewHeader
 * takes the popup's remaining time and the beat for renewing telemetry. describeShown adds to a
 * ShownState what such a print would show, without drawing, and printLeftOut does the bookkeeping
 * of a print that is left out. What the print methods draw from and what the describe methods add
 * must be kept in step.
 */
#include "forms/formheader.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/sensors.h"
#include "platform/lcd.h"
#include "runtime/bluetooth.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/system.h"
#include "runtime/telemetry_units.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int16_t HEADER_HEIGHT = 40;
constexpr int16_t TIMER_PERIOD = 100;
constexpr uint8_t POPUP_TICKS = 10;   // about one second
constexpr uint8_t REFRESH_TICKS = 4;  // the shown telemetry value is renewed every 400 ms
constexpr uint8_t FLAG_POPUP_ARMED = 0x01;
constexpr int CENTRE_X = 152;
constexpr int CENTRE_WIDTH = 130;         // room of the flight mode's name
constexpr int16_t POWER_CHARGING = 0x08;  // getPowerStatus: the battery charges
constexpr uint16_t LINK_LOST_MS = 1999;

// Positions in the bar, from its top left corner, left to right.
constexpr int LINK_Y = 5;  // both link boxes
constexpr int LINK_24_X = 10;
constexpr int LINK_900_X = 90;
constexpr int OFFLINE_X = 10;
constexpr int OFFLINE_Y = 3;
constexpr int CENTRE_Y = 5;             // the centre's text
constexpr int CENTRE_Y_ABOVE_MARK = 3;  // ... when the Lua mark sits below it
constexpr int MEMORY_FIRST_Y = 1;       // the memory item's two lines
constexpr int MEMORY_SECOND_Y = 13;
constexpr int CLOCK_MUTED_X = CENTRE_X + 5;  // the muted mark follows the clock
constexpr int LUA_APP_X = 186;               // a Lua application draws its own value here
constexpr int LUA_APP_WIDTH = 75;
constexpr int LUA_WAITING_X = 190;  // "..." until it publishes one
constexpr int LUA_MARK_X = 210;
constexpr int LUA_MARK_ABOVE_BOTTOM = 12;
constexpr int LOG_MARK_RIGHT = 322;  // the telemetry-log mark ends here
constexpr int BLUETOOTH_X = 327;
constexpr int LOCK_X = 352;
constexpr int ICON_SIZE = 25;               // padlock and Bluetooth
constexpr int BATTERY_PERCENT_RIGHT = 429;  // the percentage ends here
constexpr int BATTERY_X = 435;
constexpr int BATTERY_SIZE = 35;
constexpr int BATTERY_VOLTS_Y = 6;  // the voltage beside the memory item

// Parallel arrays: the same index picks the volume, its caption and its slot in lastVolumes. Entry
// 0 must stay the main volume, as printVolumePopup draws it on a scale of its own.
const VolumeControl VolumeIndexes[4] = {VOLUME_MAIN, VOLUME_BEEP, VOLUME_VARIO, VOLUME_PLAYBACK};
const LocaleMessages VolumeMsgs[4] = {MSG_VOLUME, MSG_BEEP_VOLUME, MSG_VARIO_VOLUME, MSG_PLAYBACK_VOLUME};

// Centre items of the system kind (ClockID 0, ClockType 2 or 3, ClockPar the kind).
enum CentreKind : int {
    // The values are those stored in the model's clockPar, so they cannot be renumbered.
    CENTRE_NONE = 0,
    CENTRE_LINK_QUALITY = 2,
    CENTRE_RX_VOLTAGE = 4,
    CENTRE_MEMORY = 6,
    CENTRE_MODEL_TIME = 10,
    CENTRE_CLOCK = 15,
};

// Text at (x, y) local to the adapter.
void text(DisplayAdapter* adapter, int x, int y, const char* s, Font_Enum font)
{
    // DisplayAdapter::string is given absolute coordinates, hence the origin is added here;
    // drawBitmap in image gets the local ones as they are.
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + x, o.y + y, s, font);
}

void image(DisplayAdapter* adapter, const Image& img, int x, int y)
{
    adapter->drawBitmap(img.data, x, y, img.width, img.height, FONT_STD, img.bpp);
}

// A link quality as "  95%".
void appendPercent(String& s, int value)
{
    s.int2string(value, 0, 3, '.', false);
    s.append(*Locale::get(MSG_PERCENT));
}

// A receiver voltage (0.01 V) as "5.1V".
void appendVoltage(String& s, int value)
{
    // The last digit is cut, not rounded: 519 becomes 51 and reads 5.1V.
    s.int2string(value / 10, 1, 0, '.', false);
    s.append(*Locale::get(MSG_VOLT));
}

bool oddSecond()
{
    return Config::getTimestamp() % 2 == 1;
}

// A sensor value with its unit; a value that lost its data blinks its last value during odd
// seconds.
void appendSensorValue(String& s, Telemetry record, bool odd)
{
    const Model& model = config.model;
    // Age 0xFF marks lost data. With flag 0x02 set such a value appears in odd seconds and gives
    // way to the dash in even ones; without it the dash stays. describeCentre uses the same test
    // to decide whether the seconds matter.
    const bool shown = record.age != 0xFF || (odd && (record.flags & 0x02));
    if (!shown || model.runState != 4) {
        s.append(" - ");
        return;
    }
    // The record was passed by value, so converting it leaves the caller's copy as it was.
    ConvertTelemValues(&record);
    s.int2string(record.shownValue, record.decimals, 0, '.', false);
    if (model.clockType == 3)
        s.append(record.unit);
    else
        appendStringFromVandrel(s, record.unit);
}

void appendLinkQuality(String& s)
{
    // Without a signal the percentages are forced to 0, so the last ones received do not linger.
    const bool signal = config.hasSignal();
    if (config.trainerMode == TRAINER_DOUBLE_PATH) {
        s.append("R");
        appendPercent(s, signal ? txPercent1.load() : 0);
        appendPercent(s, signal ? txPercent2.load() : 0);
    } else {
        s.append("Rx: ");
        appendPercent(s, signal ? txPercent1.load() : 0);
    }
}

void appendReceiverVoltage(String& s)
{
    const bool signal = config.hasSignal();
    if (config.trainerMode == TRAINER_DOUBLE_PATH) {
        if (signal) {
            appendVoltage(s, rxVoltage1.load());
            s.append(" ");
            appendVoltage(s, rxVoltage2.load());
        } else {
            s.append("  -");
        }
        return;
    }
    s.append("Rx: ");
    if (signal)
        appendVoltage(s, rxVoltage1.load());
    else
        s.append("  -");
}

// Hours, then minutes up to 999 hours.
void appendModelTime(String& s, uint64_t ms)
{
    // 3,725,000 ms are 3725 s, which gives 1 hour and 62 % 60 = 2 minutes.
    const uint64_t secs = ms / 1000;
    const int16_t hours = int16_t(secs / 3600);
    s.append("M:");
    s.int2string(hours, 0, 2, '.', false);
    if (hours <= 999) {
        s.append(":");
        s.int2string(int((secs / 60) % 60), 0, 2, '.', true);
    }
}

// The time of day, once the clock has been set.
void appendClock(String& s)
{
    RTC_t now{};
    config.getDateTime(&now);
    // Leaves s empty for a clock that was not set, and printCentre then draws no text.
    if (timeOffset == 0)
        return;
    s.int2string(now.hour, 0, 2, '.', false);
    s.append(":");
    s.int2string(now.minute, 0, 2, '.', true);
    s.append(":");
    s.int2string(now.second, 0, 2, '.', true);
}

}  // namespace

FormHeader::FormHeader()
    : stats{}, lastVolumes{}, volumePopupIndex(0), tickState(0), headerFlags(0), batteryPhase(0), luaSeen(0)
{
    usableHeight = HEADER_HEIGHT;
    buttonsShown = 0;
}

FormHeader::~FormHeader() = default;

int16_t FormHeader::getTimeout()
{
    return TIMER_PERIOD;
}

bool FormHeader::timerCallback()
{
    // The low four bits count ticks since the last telemetry refresh, the high four hold the ticks
    // the volume popup has left. The mask keeps the count from carrying into the popup: 0x3F
    // becomes 0x30, not 0x40.
    tickState = uint8_t((tickState & 0xF0) | ((tickState + 1) & 0x0F));
    config.getStats(&stats, false);
    for (int i = 0; i < 4; ++i) {
        const uint8_t v = uint8_t(config.getVolumeValue(VolumeIndexes[i]));
        if (v == lastVolumes[i])
            continue;
        // Stored even when no popup may open yet, so a start-up value is not taken for a change
        // later. If several volumes change in one tick, the last in the list is shown.
        lastVolumes[i] = v;
        if (headerFlags & FLAG_POPUP_ARMED) {
            volumePopupIndex = uint8_t(i);
            tickState = uint8_t((tickState & 0x0F) | (POPUP_TICKS << 4));
        }
    }
    // Volumes read during start-up open no popup; from the first run on every change does.
    if (config.model.runState != 0)
        headerFlags |= FLAG_POPUP_ARMED;
    // A popup just opened loses its first tick here: 10 becomes 9 in the same call, and it is gone
    // nine calls later.
    if (tickState & 0xF0)
        tickState = uint8_t(tickState - 0x10);
    return true;
}

void FormHeader::printForm(DisplayAdapter* adapter)
{
    printNewHeader(adapter);
}

void FormHeader::describeShown(ShownState& state)
{
    // The bar as the next print would draw it: a pending refresh shows the renewed value, not
    // that a refresh is due. The clock is read only for what follows it (a reading costs more
    // than the rest): the clock item and the marks that blink with the seconds.
    state.add(uint8_t(tickState & 0xF0));
    state.add(config.model.modelFlags);
    describeLink(state);
    // Mirrors printNewHeader, which returns after the popup; adding the covered centre and right
    // side would report changes nobody sees.
    if (tickState & 0xF0) {
        state.add(volumePopupIndex);
        state.addBytes(lastVolumes, sizeof lastVolumes);
        return;
    }
    describeCentre(state);
    describeRight(state);
}

void FormHeader::describeLink(ShownState& state)
{
    state.add(config.isOnline());
    state.add(config.hasSignal());
    state.add(txPercent1.load());
    state.add(txPercent2.load());
    // Just the crossing of the limit is added, because the icon changes there; the raw times could
    // differ at every call.
    state.add(packetTimeout1.load() > LINK_LOST_MS);
    state.add(packetTimeout2.load() > LINK_LOST_MS);
    state.add(packetTimeout900.load() > LINK_LOST_MS);
    state.add(config.model.radioFlags);
}

void FormHeader::describeCentre(ShownState& state)
{
    Model& model = config.model;
    state.add(model.clockType);
    state.add(model.clockId);
    state.add(model.clockPar);
    state.add(Lua::isActive());
    state.add(luaSeen);
    // Chosen without a refresh so the model's record is left alone; the value a due refresh would
    // bring is put into the local copy instead.
    CentreItem item = chooseCentre(false);
    if (item.renewed && (tickState & 0x0F) >= REFRESH_TICKS)
        item.record.shownValue = item.record.value;
    if (item.lua || item.kind == CENTRE_MEMORY) {
        // A Lua application draws its own value; the memory figures are not kept.
        state.addUnknown();
        return;
    }
    if (item.kind == CENTRE_NONE && !item.hasRecord()) {
        // The flight mode's name takes the centre when nothing else is chosen, and it counts only
        // then.
        const FlightMode* mode = model.getActualFlightMode(false);
        state.addText(mode ? mode->label.text : nullptr);
    }
    describeTelemetry(state, item.record);
    if (item.record.age == 0xFF && (item.record.flags & 0x02))
        state.add(oddSecond());
    state.add(model.runState);
    state.add(config.trainerMode);
    state.add(rxVoltage1.load());
    state.add(rxVoltage2.load());
    // Whole minutes, since appendModelTime shows nothing finer; in milliseconds a still bar would
    // look changed all the time.
    state.add(uint64_t(model.modelTime / 60000));
    state.add(config.getVolumeValue(VOLUME_MAIN));
    state.add(timeOffset != 0);
    if (item.kind == CENTRE_CLOCK && timeOffset != 0) {
        RTC_t now{};
        config.getDateTime(&now);
        state.add(now.hour);
        state.add(now.minute);
        state.add(now.second);
    }
}

void FormHeader::printLeftOut()
{
    // What a print leaves behind, so the refreshes keep their 400 ms beat on a still screen.
    const bool refresh = takeRefreshTick();
    // As in a print, the tick is used up during a popup too, but the record is left alone then.
    if (refresh && !(tickState & 0xF0))
        chooseCentre(true);
}

void FormHeader::describeRight(ShownState& state)
{
    // A charging battery's fill pulses a step with every print.
    if (stats.percent <= 99 && (config.getPowerStatus() & POWER_CHARGING)) {
        state.addUnknown();
        return;
    }
    state.add(ESP32_IsReady());
    state.add(stats.voltage);
    state.add(stats.percent);
    state.add(config.getWarningVoltage());
    const bool saving = config.model.isTelemetrySaving();
    state.add(saving);
    state.add(config.loggingStatus);
    // A low battery and the recording mark blink.
    if (saving || stats.voltage <= config.getWarningVoltage())
        state.add(oddSecond());
}

void FormHeader::printNewHeader(DisplayAdapter* adapter)
{
    // The blinking marks follow the clock's seconds; one reading serves the whole bar.
    const bool odd = oddSecond();

    setColor(adapter, COLOR_BACKGROUND);
    // Taken before the popup can end the print, so the count restarts either way.
    const bool refresh = takeRefreshTick();
    printLink(adapter);
    setColor(adapter, COLOR_TEXT);
    if (tickState & 0xF0) {
        printVolumePopup(adapter);
        return;
    }

    CentreItem centre = chooseCentre(refresh);
    if (centre.kind == CENTRE_NONE && !centre.hasRecord())
        printFlightModeName(adapter);
    const int y = printLuaMark(adapter);
    // printLuaMark may leave its faint colour in Current_Color.
    setColor(adapter, COLOR_TEXT);
    printCentre(adapter, centre, y, odd);
    printLockAndBluetooth(adapter);
    // At or below the warning voltage the battery is drawn in odd seconds only, which makes it
    // blink.
    if (stats.voltage > config.getWarningVoltage() || odd)
        printBattery(adapter, centre.kind == CENTRE_MEMORY);
    printLogMark(adapter, odd);
}

bool FormHeader::takeRefreshTick()
{
    // The test is for at least four ticks, because prints need not come with each tick. Clearing
    // the count keeps the popup bits.
    if ((tickState & 0x0F) < REFRESH_TICKS)
        return false;
    tickState &= 0xF0;
    return true;
}

void FormHeader::printLink(DisplayAdapter* adapter)
{
    if (config.isOnline()) {
        const int level = config.hasSignal() ? std::max<int>(txPercent1.load(), txPercent2.load()) : 0;
        printSignalIcon24(LINK_24_X, LINK_Y, level, adapter);
        printSignalIcon09(LINK_900_X, LINK_Y, adapter);
    } else {
        setColor(adapter, COLOR_FOCUS);
        image(adapter, Images::OfflineSmall, OFFLINE_X, OFFLINE_Y);
    }
}

// Turns the model's centre setting into an item that the print and describe methods can use after
// editing has finished: the telemetry record is copied out. Between startEditing and finishEditing
// there must be no early return. Settings that match no branch, or a sensor that is not found,
// leave the item as constructed.
FormHeader::CentreItem FormHeader::chooseCentre(bool refresh)
{
    Model& model = config.model;
    CentreItem item;
    Model::startEditing();
    const bool valueItem = model.clockType == 2 || model.clockType == 3;
    if (model.clockId != 0 && valueItem) {
        // Id 14 is answered by getInnerTelemetry with a record of its own, so renewed stays unset
        // for it.
        if (model.clockId == 14) {
            item.record = model.getInnerTelemetry(14, model.clockPar);
        } else if (Telemetry* p = model.getTelemetryByIdPtr(model.clockId, model.clockPar, nullptr)) {
            // Written to the model's own record, so the shown value lasts until the next refresh
            // and the number does not flicker with incoming data.
            if (refresh)
                p->shownValue = p->value;
            item.record = *p;
            item.renewed = true;
        }
    } else if (model.clockType == 4 && !(model.clockId == 0 && model.clockPar == 0)) {
        item.lua = true;
        // For a Lua item kind carries the application's output number instead of a CentreKind.
        item.kind = model.clockPar;
    } else if (model.clockId == 0 && valueItem) {
        switch (model.clockPar) {
        case CENTRE_LINK_QUALITY:
        case CENTRE_RX_VOLTAGE:
        case CENTRE_MEMORY:
        case CENTRE_MODEL_TIME:
        case CENTRE_CLOCK:
            item.kind = model.clockPar;
            break;
        default:
            break;
        }
    }
    model.finishEditing(false);
    return item;
}

void FormHeader::printFlightModeName(DisplayAdapter* adapter)
{
    const FlightMode* mode = config.model.getActualFlightMode(false);
    if (!mode)
        return;
    const int vh = adapter->getHeight();
    const Font_Enum font = Font::getFont(1);
    DisplayAdapter name(adapter);
    name.setDimensions(CENTRE_X, 0, CENTRE_WIDTH, vh);
    text(&name, 0, (vh - Font::getFontHeight(font)) / 2, mode->label.text, font);
}

int FormHeader::printLuaMark(DisplayAdapter* adapter)
{
    if (Lua::isActive()) {
        // Nothing here resets it, so the mark can tell a stopped engine from one that has not run.
        luaSeen = 1;
        return CENTRE_Y;
    }
    if (!luaSeen)
        return CENTRE_Y;
    // A faint mark once the engine has stopped after running; the centre moves up for it.
    Current_Color = withAlpha(GetColor(COLOR_TEXT), 0x66);
    text(adapter, LUA_MARK_X, usableHeight - LUA_MARK_ABOVE_BOTTOM, "Lua: x", Font::getFont(3));
    return CENTRE_Y_ABOVE_MARK;
}

void FormHeader::printCentre(DisplayAdapter* adapter, const CentreItem& item, int y, bool odd)
{
    const Font_Enum font = Font::getFont(1);
    // Stays empty for items that draw themselves, Lua and memory. The chain asks for lua first
    // because kind is then an output number: output 6 must not print the memory.
    String centre;
    if (item.lua)
        printLuaValue(adapter, item.kind, y);
    else if (item.kind == CENTRE_NONE && item.hasRecord())
        appendSensorValue(centre, item.record, odd);
    else if (item.kind == CENTRE_LINK_QUALITY)
        appendLinkQuality(centre);
    else if (item.kind == CENTRE_RX_VOLTAGE)
        appendReceiverVoltage(centre);
    else if (item.kind == CENTRE_MEMORY)
        printMemory(adapter, y);
    else if (item.kind == CENTRE_MODEL_TIME)
        appendModelTime(centre, config.model.modelTime);
    else if (item.kind == CENTRE_CLOCK)
        appendClock(centre);

    if (centre.length)
        text(adapter, CENTRE_X, y, centre.text, font);
    if (item.kind == CENTRE_CLOCK && config.getVolumeValue(VOLUME_MAIN) == 0) {
        // With the clock not set the width is 0 and the muted mark stands at x 157.
        const int width = centre.length ? Font::getTextWidth(font, centre.text) : 0;
        image(adapter, Images::ReproOff, CLOCK_MUTED_X + width,
              (adapter->getHeight() - Images::ReproOff.height) / 2);
    }
}

void FormHeader::printLuaValue(DisplayAdapter* adapter, int output, int y)
{
    const uint32_t app = config.model.clockId;
    if (!Lua::getTelemetry(app, uint8_t(output))) {
        text(adapter, LUA_WAITING_X, y, "...", Font::getFont(1));
        return;
    }
    setColor(adapter, COLOR_TEXT);
    DisplayAdapter area(adapter);
    area.setDimensions(LUA_APP_X, 0, LUA_APP_WIDTH, adapter->getClipHeight());
    Lua::runPrintTelemetry(app, uint8_t(output), &area);
}

// The external and internal memory in two small lines; the first only when there is one.
void FormHeader::printMemory(DisplayAdapter* adapter, int y)
{
    const Font_Enum font = Font::getFont(3);
    String line;
    fillExtRam(line, "E: ");
    // Without external memory the internal line stays at the height the caller gave; otherwise it
    // moves down to 13.
    int row = y;
    if (line.length) {
        text(adapter, CENTRE_X, MEMORY_FIRST_Y, line.text, font);
        row = MEMORY_SECOND_Y;
    }
    fillIntRam(line, "I: ");
    text(adapter, CENTRE_X, row, line.text, font);
}

void FormHeader::printLockAndBluetooth(DisplayAdapter* adapter)
{
    const int y = (adapter->getHeight() - ICON_SIZE) / 2;
    setColor(adapter, COLOR_HEADER_ICON);
    const bool locked = config.model.modelFlags & MODEL_THROTTLE_LOCK;
    VectorIcon(locked ? VectorIcon::id_lock_locked : VectorIcon::id_lock_unlocked)
        .draw(adapter, LOCK_X, y, ICON_SIZE, false);
    if (ESP32_IsReady())
        VectorIcon(VectorIcon::id_bt_rune).draw(adapter, BLUETOOTH_X, y, ICON_SIZE, false);
}

// The battery icon with its percentage, or only the voltage beside the memory item.
void FormHeader::printBattery(DisplayAdapter* adapter, bool voltsOnly)
{
    setColor(adapter, COLOR_TEXT);
    String battery;
    if (voltsOnly) {
        const Font_Enum font = Font::getFont(3);
        // A voltage of 741 becomes 74 and, with one decimal, reads 7.4V.
        battery.int2string(stats.voltage / 10, 1, 0, '.', false);
        battery.append("V");
        text(adapter, adapter->getClipWidth() - Font::getTextWidth(font, battery.text), BATTERY_VOLTS_Y,
             battery.text, font);
        return;
    }
    const Font_Enum font = Font::getFont(1);
    printBatteryIcon(BATTERY_X, (usableHeight - BATTERY_SIZE) / 2, BATTERY_SIZE, adapter);
    // The icon has changed the colour, and while charging its transparency too.
    setColor(adapter, COLOR_TEXT);
    battery.int2string(stats.percent, 0, 0, '.', false);
    battery.append("%");
    text(adapter, BATTERY_PERCENT_RIGHT - Font::getTextWidth(font, battery.text),
         (usableHeight - Font::getFontHeight(font)) / 2, battery.text, font);
}

// Recording (blinking), stopped, or switched off.
void FormHeader::printLogMark(DisplayAdapter* adapter, bool odd)
{
    setColor(adapter, COLOR_HEADER_ICON);
    // The width of Rec fixes x for the three marks, so they share a left edge.
    const int x = LOG_MARK_RIGHT - Images::Rec.width;
    auto centred = [this](const Image& img) { return (usableHeight - img.height) / 2; };
    if (config.model.isTelemetrySaving()) {
        // Even seconds leave the place empty, which makes the mark blink.
        if (odd) {
            setColor(adapter, COLOR_ALERT);
            image(adapter, Images::Rec, x, centred(Images::Rec));
        }
    } else if (config.loggingStatus != 0) {
        image(adapter, Images::StopSmall, x, centred(Images::StopSmall));
    } else {
        setColor(adapter, COLOR_ALERT);
        image(adapter, Images::RejectSmall, x, centred(Images::RejectSmall));
    }
}

void FormHeader::printVolumePopup(DisplayAdapter* adapter)
{
    DisplayAdapter bar(adapter);
    bar.setDimensions(CENTRE_X, 0, adapter->getClipWidth() - CENTRE_X, adapter->getClipHeight());
    DisplayAdapter a(&bar);

    // The mask keeps the index within the four entries of the tables.
    const uint8_t index = volumePopupIndex & 0x03;
    const Font_Enum font = Font::getFont(1);
    const char* label = Locale::get(VolumeMsgs[index])->text;
    text(&a, 0, 5, label, font);
    const int w = Font::getTextWidth(font, label) + 4;
    const bool mainVolume = index == 0;
    if (mainVolume && lastVolumes[0] == 0)
        image(&a, Images::ReproOff, w, (a.getClipHeight() - Images::ReproOff.height) / 2);

    // The bar keeps the muted mark's room for every volume.
    const int x = w + 4 + Images::ReproOff.width;
    const int height = 30;
    // Shrinks the area to the bar itself: right of the caption with 10 pixels left over, centred
    // in height. The sizes in the arguments are still those from before the call, and the origin
    // has to be read after it.
    a.setDimensions(x, (a.getHeight() - height) / 2, a.getWidth() - x - 10, height);
    const DisplayAdapter::PositionOffset o = a.origin();
    setColor(&a, COLOR_BAR);
    a.filledRoundedRectangle(o.x, o.y, a.getWidth(), a.getHeight(), a.getHeight() / 2);
    setColor(&a, COLOR_FOCUS);
    // The main volume runs to 16, the others to 100. In a bar 202 wide a main volume of 8 fills
    // 200 * 8 / 16 = 100 pixels; 0 draws nothing.
    const int fill = (a.getWidth() - 2) * lastVolumes[index] / (mainVolume ? 16 : 100);
    if (fill > 0)
        a.filledRoundedRectangle(o.x + 1, o.y + 1, fill, a.getHeight() - 2, (a.getHeight() - 2) / 2);
}

void FormHeader::printBatteryIcon(int x, int y, int size, DisplayAdapter* adapter)
{
    // The icon leaves Current_Color at the battery role.
    VectorIcon(VectorIcon::id_battery).draw(adapter, x, y, size, false);
    if (stats.percent <= 99 && (config.getPowerStatus() & POWER_CHARGING)) {
        batteryPhase = uint8_t(batteryPhase + 3);
        // Folds the phase, which wraps as a byte, into a rise and fall that peaks at 129 for phase
        // 126. The opacity is 255 while the result is 25 or less, 55 at 125 and 47 at 129, so it
        // cannot drop below zero.
        const int a = batteryPhase > 125 ? 255 - batteryPhase : batteryPhase;
        Current_Color = withAlpha(Current_Color, uint32_t(std::min(305 - 2 * a, 255)));
    } else {
        // Reset so the next charge starts fully opaque.
        batteryPhase = 0;
    }
    // Full charge is 23 pixels; 50 % gives 11, and 4 % gives 0, for which nothing is drawn.
    const int fill = stats.percent * 23 / 100;
    if (fill >= 1)
        adapter->drawBitmap(nullptr, x + 5, y + (size - 7) / 2, fill, 7, FONT_STD, 0);
}

void FormHeader::printSignalIcon24(int x, int y, int level, DisplayAdapter* adapter)
{
    adapter->resetDimensions();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    Current_Color = 0xBB680771u;
    adapter->filledRoundedRectangle(o.x + x, o.y + y, 70, 30, 15);

    // 67 and up is full, 34 to 66 medium, 1 to 33 low and 0 none; printLink passes 0 when there is
    // no signal.
    const VectorIcon::IconId signal = level > 66 ? VectorIcon::id_signal_full
        : level > 33                             ? VectorIcon::id_signal_medium
        : level > 0                              ? VectorIcon::id_signal_low
                                                 : VectorIcon::id_signal_none;
    VectorIcon(signal).draw(adapter, x + 5, y + 4, 22, false);

    auto linkIcon = [](uint16_t timeout) {
        return timeout > LINK_LOST_MS ? VectorIcon::id_tx_module_cross : VectorIcon::id_tx_module_check;
    };
    VectorIcon(linkIcon(packetTimeout1.load())).draw(adapter, x + 32, y + 8, 14, false);
    // The second link's timeout counts only in dual mode; otherwise its icon is inactive whatever
    // packetTimeout2 holds.
    const bool dual = config.model.modelFlags & MODEL_HF_DOUBLE;
    VectorIcon(dual ? linkIcon(packetTimeout2.load()) : VectorIcon::id_tx_module_inactive)
        .draw(adapter, x + 50, y + 8, 14, false);
    adapter->resetDimensions();
}

void FormHeader::printSignalIcon09(int x, int y, DisplayAdapter* adapter)
{
    // Starts from the unused look, an inactive icon with a fainter box and letter, and replaces
    // all three when the model uses this link, so the timeout is judged only then.
    const bool used = config.model.radioFlags & RADIO_RX900;
    VectorIcon::IconId symbol = VectorIcon::id_tx_module_inactive;
    uint32_t box = 0x20242624u;
    uint32_t letter = 0x80FFFFFFu;
    if (used) {
        symbol = packetTimeout900.load() > LINK_LOST_MS ? VectorIcon::id_tx_module_cross
                                                        : VectorIcon::id_tx_module_check;
        box = 0xFF242624u;
        letter = 0xFFFFFFFFu;
    }
    const DisplayAdapter::PositionOffset o = adapter->origin();
    Current_Color = box;
    adapter->filledRoundedRectangle(o.x + x, o.y + y, 52, 30, 15);
    VectorIcon(symbol).draw(adapter, x + 32, y + 8, 14, false);
    Current_Color = letter;
    const Font_Enum font = Font::getFont(1);
    adapter->string(o.x + x + 12, o.y + y + (30 - Font::getFontHeight(font)) / 2, "B", font);
}
