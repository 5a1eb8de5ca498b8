#pragma once

// The status bar across the top of every screen, 480 x 40: the radio link (signal strength and
// receiver marks, or the offline mark), a centre item chosen per model (a telemetry value, a
// system value, a Lua application's output or the active flight mode's name), the Lua state, the
// telemetry-log mark, the Bluetooth mark, the throttle padlock and the transmitter battery. A
// change of one of the four volumes replaces the centre and the right part for about a second by
// a volume bar. The firmware thread makes one and installs it with FormManager::setHeader; the
// manager runs its timer and draws it above the top form.

#include "gui/form.h"
#include "model/config.h"

#include <cstdint>

class FormHeader : public Form {
public:
    Stats stats;               // transmitter battery, refreshed every timer tick
    uint8_t lastVolumes[4];    // last seen value of each volume
    uint8_t volumePopupIndex;  // the volume the popup shows (0 main, 1 beep, 2 vario, 3 playback)
    // Low 4 bits: timer ticks since the last telemetry refresh; high 4 bits: ticks the volume
    // popup still stands.
    uint8_t tickState;
    uint8_t headerFlags;   // bit 0: volume changes open the popup (armed once a model runs)
    uint8_t batteryPhase;  // phase of the charging pulse of the battery fill
    uint8_t luaSeen;       // the Lua engine was active at some print

    FormHeader();
    ~FormHeader() override;

    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;
    void describeShown(ShownState& state) override;
    void printLeftOut() override;

    void printNewHeader(DisplayAdapter* adapter);
    void printBatteryIcon(int x, int y, int size, DisplayAdapter* adapter);
    // The 2.4 GHz link box: signal level 0..100 and the marks of links 1 and 2.
    static void printSignalIcon24(int x, int y, int level, DisplayAdapter* adapter);
    // The 900 MHz link box.
    static void printSignalIcon09(int x, int y, DisplayAdapter* adapter);

private:
    // What the centre of the bar shows, decided in one model access.
    struct CentreItem {
        Telemetry record;      // a copy of the sensor record shown, or an empty one
        int kind = 0;          // the system value (CentreKind), or the Lua application's output
        bool lua = false;      // a Lua application's output
        bool renewed = false;  // the record is the model's own, renewed by a refresh
        bool hasRecord() const { return record.id != 0 || record.param != 0; }
    };

    // The bar's parts, left to right. printNewHeader draws them in this order.
    bool takeRefreshTick();  // true every fourth timer tick: the sensor value is renewed
    void printLink(DisplayAdapter* adapter);
    CentreItem chooseCentre(bool refresh);
    void printFlightModeName(DisplayAdapter* adapter);
    int printLuaMark(DisplayAdapter* adapter);  // gives the centre text's row
    void printCentre(DisplayAdapter* adapter, const CentreItem& item, int y, bool odd);
    void printLuaValue(DisplayAdapter* adapter, int output, int y);
    void printMemory(DisplayAdapter* adapter, int y);
    void printLockAndBluetooth(DisplayAdapter* adapter);
    void printBattery(DisplayAdapter* adapter, bool voltsOnly);
    void printLogMark(DisplayAdapter* adapter, bool odd);
    void printVolumePopup(DisplayAdapter* adapter);

    // What describeShown writes down, part by part as the bar draws.
    void describeLink(ShownState& state);
    void describeCentre(ShownState& state);
    void describeRight(ShownState& state);
};
