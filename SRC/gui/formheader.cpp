/*
 * Draws the bar at the top of the screen: link icons on the left, an item in the centre chosen by
 * the model's clock settings, and lock, Bluetooth, log and battery marks on the right. The timer
 * callback takes the statistics, watches the volumes and counts ticks, and the drawing reads what
 * it left. They share tickState: its low four bits count ticks towards the next telemetry refresh
 * and are cleared by the drawing, its high four bits count down the volume popup. While that
 * countdown runs, the popup replaces everything right of the link icons. Current_Color is shared
 * by the drawing calls, so a section sets its colour again after a helper has changed it.
 */
#include "gui/formheader.h"

#include "gui/display.h"
#include "gui/driver_display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/sensors.h"
#include "runtime/bluetooth.h"
#include "runtime/devicesimulate.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"
#include "runtime/telemetry_units.h"

#include <algorithm>

namespace {

constexpr int16_t HEADER_HEIGHT = 40;
constexpr int16_t TIMER_PERIOD = 100;
// Kept in the high four bits of tickState, so it may not exceed 15.
constexpr uint8_t POPUP_TICKS = 10;   // about one second
// Compared with the low four bits of tickState, so it too has to stay within 15.
constexpr uint8_t REFRESH_TICKS = 4;  // the shown telemetry value is renewed every 400 ms
constexpr uint8_t FLAG_POPUP_ARMED = 0x01;
constexpr int CENTRE_X = 152;
constexpr int CENTRE_WIDTH = 130;         // room of the flight mode's name
constexpr int16_t POWER_CHARGING = 0x08;  // getPowerStatus: the battery charges
// The comparison is "greater than", so a timeout of 2000 is the first that counts as lost.
constexpr uint16_t LINK_LOST_MS = 1999;

// Both tables and lastVolumes share one index and must keep the same order. The main volume has to
// stay at 0, because the popup gives index 0 its own scale and the muted mark.
const VolumeControl VolumeIndexes[4] = {VOLUME_MAIN, VOLUME_BEEP, VOLUME_VARIO, VOLUME_PLAYBACK};
const LocaleMessages VolumeMsgs[4] = {MSG_VOLUME, MSG_BEEP_VOLUME, MSG_VARIO_VOLUME, MSG_PLAYBACK_VOLUME};

// Centre items of the system kind (ClockID 0, ClockType 2 or 3, ClockPar the kind).
enum CentreKind : int {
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
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + x, o.y + y, s, font);
}

// Passes x and y on as local coordinates, where text() has to add the adapter's origin itself.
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
    // The division drops the hundredths without rounding: 519 becomes 51 and is shown as 5.1.
    s.int2string(value / 10, 1, 0, '.', false);
    s.append(*Locale::get(MSG_VOLT));
}

bool oddSecond()
{
    return Config::getTimestamp() % 2 == 1;
}

}  // namespace

FormHeader::FormHeader()
    : stats{}, lastVolumes{}, volumePopupIndex(0), tickState(0), headerFlags(0), batteryPhase(0), luaSeen(0)
{
    // The drawing centres several marks by usableHeight, so it holds the bar's own height here.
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
    // Adds one to the low four bits alone: 0x2F becomes 0x20, with no carry into the popup
    // countdown.
    tickState = uint8_t((tickState & 0xF0) | ((tickState + 1) & 0x0F));
    config.getStats(&stats, false);
    for (int i = 0; i < 4; ++i) {
        const uint8_t v = uint8_t(config.getVolumeValue(VolumeIndexes[i]));
        if (v == lastVolumes[i])
            continue;
        // Stored even while popups are not armed, so that a volume read during start-up is not
        // taken for a change later on.
        lastVolumes[i] = v;
        // The flag is set after this loop, so the tick that first sees a nonzero runState opens no
        // popup yet. If several volumes change in one tick, the last in table order is shown; each
        // change restarts the countdown.
        if (headerFlags & FLAG_POPUP_ARMED) {
            volumePopupIndex = uint8_t(i);
            tickState = uint8_t((tickState & 0x0F) | (POPUP_TICKS << 4));
        }
    }
    // Volumes read during start-up open no popup; from the first run on every change does.
    if (config.model.runState != 0)
        headerFlags |= FLAG_POPUP_ARMED;
    // Counts down in the tick that set it as well, so 10 is already 9 when the popup is first
    // drawn. The test matters: subtracting 0x10 from 0x03 would wrap to 0xF3 and open a popup.
    if (tickState & 0xF0)
        tickState = uint8_t(tickState - 0x10);
    // A redraw is asked for on each tick, since the blinking marks, the popup's end and the
    // charging pulse depend on regular drawing.
    return true;
}

void FormHeader::printForm(DisplayAdapter* adapter)
{
    printNewHeader(adapter);
}

void FormHeader::printNewHeader(DisplayAdapter* adapter)
{
    const int vh = adapter->getHeight();
    Model& model = config.model;
    // The blinking marks follow the clock's seconds; one reading serves the whole bar.
    const bool odd = oddSecond();

    setColor(adapter, COLOR_BACKGROUND);
    bool refresh = false;
    // The drawing clears the count rather than the timer, so a due refresh waits for the next
    // draw, and further draws before four more ticks leave the value alone. It is also used up
    // while the popup is shown, which returns before the telemetry is read.
    if ((tickState & 0x0F) >= REFRESH_TICKS) {
        tickState &= 0xF0;
        refresh = true;
    }

    // The radio link.
    if (config.isOnline()) {
        // The better of the two receivers decides: 40 and 72 give 72. Without a signal the level
        // is 0, whatever the percentages still hold.
        const int level = config.hasSignal() ? std::max<int>(txPercent1.load(), txPercent2.load()) : 0;
        printSignalIcon24(10, 5, level, adapter);
        printSignalIcon09(90, 5, adapter);
    } else {
        setColor(adapter, COLOR_FOCUS);
        image(adapter, Images::OfflineSmall, 10, 3);
    }

    setColor(adapter, COLOR_TEXT);
    // Leaves before the centre item and the marks on the right, because the popup takes the bar
    // from CENTRE_X to its right edge.
    if (tickState & 0xF0) {
        printVolumePopup(adapter);
        return;
    }

    // The centre item, decided in one model access; the record is a copy.
    Telemetry record;
    int kind = CENTRE_NONE;
    bool lua = false;
    // The pointer to the model's telemetry entry is used only up to finishEditing; the later
    // drawing works on the copy.
    Model::startEditing();
    // Types 2 and 3 choose the same item and differ further down only in how the unit is appended.
    const bool valueItem = model.clockType == 2 || model.clockType == 3;
    if (model.clockId != 0 && valueItem) {
        if (model.clockId == 14) {
            record = model.getInnerTelemetry(14, model.clockPar);
        } else if (Telemetry* p = model.getTelemetryByIdPtr(model.clockId, model.clockPar, nullptr)) {
            // Written to the model's own entry, because record is a local that is gone by the next
            // draw. Between refreshes the digits stand still even if value changes faster.
            if (refresh)
                p->shownValue = p->value;
            record = *p;
        }
    } else if (model.clockType == 4 && !(model.clockId == 0 && model.clockPar == 0)) {
        lua = true;
        kind = model.clockPar;
    } else if (model.clockId == 0 && valueItem) {
        // Only the listed kinds pass; any other clockPar leaves CENTRE_NONE, and the flight mode's
        // name is shown. A new kind needs a case here as well as a branch in the drawing below.
        switch (model.clockPar) {
        case CENTRE_LINK_QUALITY:
        case CENTRE_RX_VOLTAGE:
        case CENTRE_MEMORY:
        case CENTRE_MODEL_TIME:
        case CENTRE_CLOCK:
            kind = model.clockPar;
            break;
        default:
            break;
        }
    }
    model.finishEditing(false);
    FlightMode* mode = model.getActualFlightMode(false);

    // Id and param both zero stand for "no record".
    const bool hasRecord = record.id != 0 || record.param != 0;
    const Font_Enum font1 = Font::getFont(1);
    const Font_Enum font3 = Font::getFont(3);
    if (kind == CENTRE_NONE && !hasRecord && mode) {
        // A child adapter gives the name an area of its own, 130 wide, so text() gets coordinates
        // relative to CENTRE_X.
        DisplayAdapter name(adapter);
        name.setDimensions(CENTRE_X, 0, CENTRE_WIDTH, vh);
        text(&name, 0, (vh - Font::getFontHeight(font1)) / 2, mode->label.text, font1);
    }

    // The Lua state: a faint mark once the engine has stopped after running.
    int y = 5;
    // luaSeen stays set once the engine has been active, so a radio on which it never ran shows no
    // mark.
    if (Lua::isActive()) {
        luaSeen = 1;
    } else if (luaSeen) {
        Current_Color = withAlpha(GetColor(COLOR_TEXT), 0x66);
        text(adapter, 210, usableHeight - 12, "Lua: x", font3);
        // Lifts the centre text by two pixels to make room for the mark beneath it.
        y = 3;
    }

    setColor(adapter, COLOR_TEXT);
    String centre;
    if (lua) {
        if (Lua::getTelemetry(model.clockId, uint8_t(kind))) {
            setColor(adapter, COLOR_TEXT);
            // The app draws through an adapter of its own, 75 wide from x = 186, rather than
            // through the one for the whole bar.
            DisplayAdapter app(adapter);
            app.setDimensions(186, 0, 75, adapter->getClipHeight());
            Lua::runPrintTelemetry(model.clockId, uint8_t(kind), &app);
        } else {
            text(adapter, 190, y, "...", font1);
        }
    } else if (kind == CENTRE_NONE && hasRecord) {
        // A value that lost its data blinks its last value during odd seconds.
        const bool shown = record.age != 0xFF || (odd && (record.flags & 0x02));
        if (shown && model.runState == 4) {
            // Works on the local copy, so drawing again and again does not convert the model's own
            // entry repeatedly.
            ConvertTelemValues(&record);
            centre.int2string(record.shownValue, record.decimals, 0, '.', false);
            if (model.clockType == 3)
                centre.append(record.unit);
            else
                appendStringFromVandrel(centre, record.unit);
        } else {
            centre.append(" - ");
        }
    } else if (kind == CENTRE_LINK_QUALITY) {
        // Read once, so that both percentages of a double path agree on whether there is a signal.
        const bool signal = config.hasSignal();
        if (config.trainerMode == TRAINER_DOUBLE_PATH) {
            centre.append("R");
            appendPercent(centre, signal ? txPercent1.load() : 0);
            appendPercent(centre, signal ? txPercent2.load() : 0);
        } else {
            centre.append("Rx: ");
            appendPercent(centre, signal ? txPercent1.load() : 0);
        }
    } else if (kind == CENTRE_RX_VOLTAGE) {
        const bool signal = config.hasSignal();
        if (config.trainerMode == TRAINER_DOUBLE_PATH) {
            // Without a signal a dash is shown instead of the stored voltages.
            if (signal) {
                appendVoltage(centre, rxVoltage1.load());
                centre.append(" ");
                appendVoltage(centre, rxVoltage2.load());
            } else {
                centre.append("  -");
            }
        } else {
            centre.append("Rx: ");
            if (signal)
                appendVoltage(centre, rxVoltage1.load());
            else
                centre.append("  -");
        }
    } else if (kind == CENTRE_MEMORY) {
        String line;
        fillExtRam(line, "E: ");
        int row = y;
        // With external memory to report, the two lines share the bar at y = 1 and 13; otherwise
        // the internal one stands alone at the usual height. Both are drawn here and centre stays
        // empty.
        if (line.length) {
            text(adapter, CENTRE_X, 1, line.text, font3);
            row = 13;
        }
        fillIntRam(line, "I: ");
        text(adapter, CENTRE_X, row, line.text, font3);
    } else if (kind == CENTRE_MODEL_TIME) {
        // modelTime is in milliseconds: 5025000 gives 5025 seconds, so hour 1 and minute (5025 /
        // 60) % 60 = 23.
        const uint64_t secs = model.modelTime / 1000;
        const int16_t hours = int16_t(secs / 3600);
        centre.append("M:");
        centre.int2string(hours, 0, 2, '.', false);
        // From 1000 hours on the minutes are dropped, which keeps the text short.
        if (hours <= 999) {
            centre.append(":");
            centre.int2string(int((secs / 60) % 60), 0, 2, '.', true);
        }
    } else if (kind == CENTRE_CLOCK) {
        RTC_t now{};
        config.getDateTime(&now);
        // While timeOffset is 0 no time is written, and centre stays empty.
        if (timeOffset != 0) {
            centre.int2string(now.hour, 0, 2, '.', false);
            centre.append(":");
            centre.int2string(now.minute, 0, 2, '.', true);
            centre.append(":");
            centre.int2string(now.second, 0, 2, '.', true);
        }
    }
    // Empty when the item drew itself, as a Lua app, the memory lines and the flight mode's name
    // do.
    if (centre.length)
        text(adapter, CENTRE_X, y, centre.text, font1);
    if (kind == CENTRE_CLOCK && config.getVolumeValue(VOLUME_MAIN) == 0) {
        // The muted mark follows the time: a text 90 wide puts it at 157 + 90 = 247, and with no
        // text it starts at 157.
        const int width = centre.length ? Font::getTextWidth(font1, centre.text) : 0;
        image(adapter, Images::ReproOff, 157 + width, (vh - Images::ReproOff.height) / 2);
    }

    // Throttle padlock and Bluetooth.
    setColor(adapter, COLOR_HEADER_ICON);
    const bool locked = model.modelFlags & MODEL_THROTTLE_LOCK;
    VectorIcon(locked ? VectorIcon::id_lock_locked : VectorIcon::id_lock_unlocked)
        .draw(adapter, 352, (vh - 25) / 2, 25, false);
    if (ESP32_IsReady())
        VectorIcon(VectorIcon::id_bt_rune).draw(adapter, 327, (vh - 25) / 2, 25, false);

    // The battery; a low one blinks once a second.
    if (stats.voltage > config.getWarningVoltage() || odd) {
        setColor(adapter, COLOR_TEXT);
        String battery;
        // The memory display swaps the icon and percentage for a small voltage at the right edge:
        // 742 / 10 = 74 is shown as 7.4V.
        if (kind == CENTRE_MEMORY) {
            battery.int2string(stats.voltage / 10, 1, 0, '.', false);
            battery.append("V");
            text(adapter, adapter->getClipWidth() - Font::getTextWidth(font3, battery.text), 6, battery.text,
                 font3);
        } else {
            printBatteryIcon(435, (usableHeight - 35) / 2, 35, adapter);
            // Needed again because the icon changes Current_Color and may leave it translucent
            // while charging.
            setColor(adapter, COLOR_TEXT);
            battery.int2string(stats.percent, 0, 0, '.', false);
            battery.append("%");
            // Right-aligned to x = 429, six pixels before the icon, so a longer number grows to
            // the left.
            text(adapter, 429 - Font::getTextWidth(font1, battery.text),
                 (usableHeight - Font::getFontHeight(font1)) / 2, battery.text, font1);
        }
    }

    // The telemetry-log mark.
    setColor(adapter, COLOR_HEADER_ICON);
    // Puts the right edge of the Rec image at 322, five pixels before the Bluetooth mark. The
    // other two images start at the same x.
    const int logX = 322 - Images::Rec.width;
    // Saving blinks in the alert colour, a nonzero loggingStatus gives a steady mark in the icon
    // colour set above, and anything else a steady one in the alert colour.
    if (model.isTelemetrySaving()) {
        if (odd) {
            setColor(adapter, COLOR_ALERT);
            image(adapter, Images::Rec, logX, (usableHeight - Images::Rec.height) / 2);
        }
    } else if (config.loggingStatus != 0) {
        image(adapter, Images::StopSmall, logX, (usableHeight - Images::StopSmall.height) / 2);
    } else {
        setColor(adapter, COLOR_ALERT);
        image(adapter, Images::RejectSmall, logX, (usableHeight - Images::RejectSmall.height) / 2);
    }
}

void FormHeader::printVolumePopup(DisplayAdapter* adapter)
{
    DisplayAdapter bar(adapter);
    bar.setDimensions(CENTRE_X, 0, adapter->getClipWidth() - CENTRE_X, adapter->getClipHeight());
    // Nested in bar, so the dimensions set further down count from CENTRE_X, not from the header's
    // left edge.
    DisplayAdapter a(&bar);

    // The mask keeps the index inside the four-entry tables.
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
    a.setDimensions(x, (a.getHeight() - height) / 2, a.getWidth() - x - 10, height);
    // Read after setDimensions, since the rectangles below take absolute coordinates and have to
    // start at the bar's new corner.
    const DisplayAdapter::PositionOffset o = a.origin();
    setColor(&a, COLOR_BAR);
    a.filledRoundedRectangle(o.x, o.y, a.getWidth(), a.getHeight(), a.getHeight() / 2);
    setColor(&a, COLOR_FOCUS);
    // The main volume runs to 16, the others to 100. With a bar 202 wide, main volume 8 fills 200
    // * 8 / 16 = 100 pixels. Multiplying first matters, as 8 / 16 alone is 0 in integers. The 2
    // leaves a one-pixel rim on both sides.
    const int fill = (a.getWidth() - 2) * lastVolumes[index] / (mainVolume ? 16 : 100);
    if (fill > 0)
        a.filledRoundedRectangle(o.x + 1, o.y + 1, fill, a.getHeight() - 2, (a.getHeight() - 2) / 2);
}

void FormHeader::printBatteryIcon(int x, int y, int size, DisplayAdapter* adapter)
{
    // The icon leaves Current_Color at the battery role.
    VectorIcon(VectorIcon::id_battery).draw(adapter, x, y, size, false);
    if (stats.percent <= 99 && (config.getPowerStatus() & POWER_CHARGING)) {
        // The phase moves by 3 per draw and wraps at 256, so one pulse takes about 85 draws. It is
        // folded into a rise and a fall: 60 stays 60, and 200 becomes 255 - 200 = 55.
        batteryPhase = uint8_t(batteryPhase + 3);
        const int a = batteryPhase > 125 ? 255 - batteryPhase : batteryPhase;
        // Opaque up to a = 25, then fading: a = 60 gives 305 - 120 = 185. The largest a is 129, at
        // phase 126, which gives 47, so the value never turns negative before the cast.
        Current_Color = withAlpha(Current_Color, uint32_t(std::min(305 - 2 * a, 255)));
    } else {
        // Makes the next charge start its pulse from full opacity.
        batteryPhase = 0;
    }
    // The full bar is 23 pixels wide: 50 percent gives 11, and below 5 percent the result is 0 and
    // no bar is drawn.
    const int fill = stats.percent * 23 / 100;
    if (fill >= 1)
        adapter->drawBitmap(nullptr, x + 5, y + (size - 7) / 2, fill, 7, FONT_STD, 0);
}

void FormHeader::printSignalIcon24(int x, int y, int level, DisplayAdapter* adapter)
{
    adapter->resetDimensions();
    // Shapes need this origin added, while the vector icons are given local coordinates.
    const DisplayAdapter::PositionOffset o = adapter->origin();
    Current_Color = 0xBB680771u;
    adapter->filledRoundedRectangle(o.x + x, o.y + y, 70, 30, 15);

    // The limits are exclusive: 67 is full, 66 medium, 33 low, and only 0 or less shows no bars.
    const VectorIcon::IconId signal = level > 66 ? VectorIcon::id_signal_full
        : level > 33                             ? VectorIcon::id_signal_medium
        : level > 0                              ? VectorIcon::id_signal_low
                                                 : VectorIcon::id_signal_none;
    VectorIcon(signal).draw(adapter, x + 5, y + 4, 22, false);

    auto linkIcon = [](uint16_t timeout) {
        return timeout > LINK_LOST_MS ? VectorIcon::id_tx_module_cross : VectorIcon::id_tx_module_check;
    };
    VectorIcon(linkIcon(packetTimeout1.load())).draw(adapter, x + 32, y + 8, 14, false);
    const bool dual = config.model.modelFlags & MODEL_HF_DOUBLE;
    // The second link's timeout counts only when the model uses two modules; otherwise its icon is
    // the inactive one.
    VectorIcon(dual ? linkIcon(packetTimeout2.load()) : VectorIcon::id_tx_module_inactive)
        .draw(adapter, x + 50, y + 8, 14, false);
    adapter->resetDimensions();
}

void FormHeader::printSignalIcon09(int x, int y, DisplayAdapter* adapter)
{
    const bool used = config.model.radioFlags & RADIO_RX900;
    VectorIcon::IconId symbol = VectorIcon::id_tx_module_inactive;
    // Starting values for a model that does not use this link: a nearly transparent box and a
    // half-transparent letter. The branch below makes both opaque.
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
