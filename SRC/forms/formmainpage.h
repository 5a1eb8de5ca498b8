#pragma once

// The main screen: the transmitter's home, at the bottom of the form stack for as long as the
// transmitter runs. It shows the active flight mode's displayed items as tiles, six slots to a
// page, with the model panel and the logo below; its keys page, start and stop the timers, reset
// the flight and open the main menu and the trim pop-up; its 20 ms timer opens the forms the model
// state asks for; and F1 slides a small quick-settings menu over the tiles.
//
// formmainpage.cpp: state, keys, timer and the quick-settings menu.
// formmainpage_layout.cpp: the layout walk, the page drawing, the model panel and the logo.
// formmainpage_tiles.cpp: the tile painters.

#include "gui/form.h"
#include "gui/media.h"
#include "model/config.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Buttonbox;
class Intbox32;
class Label;
class Selectbox;
namespace Lua {
struct AppTelemetry;
}

// Bits of FormMainPage::pageFlags.
enum MainPageFlags : uint8_t {
    PAGE_TRIMS_SHOWN = 0x01,     // a trims tile was drawn on the shown page
    PAGE_LAP_AVAILABLE = 0x02,   // the lap a lap-timer tile showed exists
    PAGE_FIRST_TICK = 0x04,      // the first timer tick is still pending
    PAGE_USB_SEEN = 0x08,        // the USB state seen by the last tick
    PAGE_DATA_KEY_ARMED = 0x10,  // F5 offers the data analyzer
    PAGE_CLEAR_KEY_DOWN = 0x20,  // F5 reset the flight and is still held
};

class FormMainPage : public Form {
public:
    // How much of a page an item takes.
    enum TileSize : uint8_t { TILE_SINGLE, TILE_DOUBLE, TILE_BOX, TILE_FULL_PAGE };
    static constexpr int SLOTS = 6;
    static constexpr uint32_t TERMINAL_BOX_TILE = 7;  // fixed tile number of the terminal-device box
    static constexpr int16_t POWER_CHARGING = 0x08;   // getPowerStatus: the battery charges

    Model* model;
    uint8_t updatingWidgets;
    uint8_t terminalKeyMode;
    uint8_t preflightCountdown;
    Selectbox* colorProfileBox;
    Buttonbox* autoBacklightBox;
    Selectbox* telemetryModeBox;
    Buttonbox* muteIcon;
    Intbox32* volumeBox;
    Label* volumeSourceLabel;
    Selectbox* backlightTypeBox;
    Intbox32* intensityBox;
    String* telemetryModeTexts[3];
    String* backlightTypeTexts[4];
    Stats batteryStats;
    uint32_t refreshTicks;
    int16_t currentPage;
    int16_t lastPage;
    String text;
    String unitText;
    int8_t lapIndex;
    uint8_t pageFlags;
    uint8_t autotrimCountdown;
    uint8_t terminalModule;
    int8_t pageSwitchLatch;
    uint8_t quickMenuShown;
    const Lua::AppTelemetry* luaWindow;
    uint32_t luaWindowId;
    Media::MediaImage logo;
    int32_t logoResult;

    FormMainPage();
    ~FormMainPage() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;
    void describeShown(ShownState& state) override;

    // The quick-settings menu.
    void setValues();
    void setConfig(FormComponent* changed);
    void rebuildMenu();
    void checkButtons();
    void switchButtons();

    // The page layout (formmainpage_layout.cpp). The index of the item drawn in that slot of that
    // page, -1 for an empty or covered slot; the last page the items need.
    int getDisplayIndex(int page, int slot, int* unused);
    int getMaxTelemetryIndex();
    void displayPaging(DisplayAdapter* adapter);
    void displayLogo(DisplayAdapter* adapter);
    void checkLuaTelem(unsigned int appId, unsigned char window);

    // The tile painters (formmainpage_tiles.cpp), each into its tile's viewport.
    void printTimer(DisplayAdapter* adapter, const Timer& timer, bool doubleSize);
    void printTelemetry(DisplayAdapter* adapter, const Telemetry& value, const Telemetry& device,
                        int labelOrder, bool doubleSize);
    void printFlightMode(DisplayAdapter* adapter, bool doubleSize);
    void printAntenna(DisplayAdapter* adapter, bool second, bool doubleSize);
    void printRxVoltage(DisplayAdapter* adapter, bool doubleSize);
    void printUsername(DisplayAdapter* adapter, bool doubleSize);
    void printDebug(DisplayAdapter* adapter, bool doubleSize);
    void printVDBox(DisplayAdapter* adapter, bool doubleSize);
    void printTrim(DisplayAdapter* adapter, bool doubleSize);
    void printTxVoltage(DisplayAdapter* adapter, bool doubleSize);
    void printModelTime(DisplayAdapter* adapter, bool doubleSize);
    void printModelImage(DisplayAdapter* adapter, bool doubleSize);
    void printAntenna900(DisplayAdapter* adapter, bool doubleSize);
    void printVKMTelemetry(DisplayAdapter* adapter, uint8_t slot, bool doubleSize);

private:
    // Keys.
    void closeQuickMenu();
    void resetFlight(int repeat);
    void openMainMenu();
    void takeModelRequests(bool* selectModel, bool* newModel, bool* heli, uint32_t* receiverId);
    void resetMainScreen();
    void resetLap();
    // Timer steps.
    void releaseTerminalKeys();
    void updateTerminalKeys();
    void checkAutotrim();
    void updateVolumeRow();
    void checkPageSwitches();
    void checkPreflightAlarms();
    void showModal(Form* form, bool ignoreHeld);
    bool controlsOutOfPlace() const;

    // Layout.
    TileSize itemSize(const TimerTelemList& item);
    int walkLayout(int page, int slot, int* last);
    const TimerTelemList* displayedItem(int index);
    void takeSnapshot();
    void printSlot(DisplayAdapter* adapter, int slot, int index, bool refresh, bool* drawPanel,
                   bool* drawLogo);
    void printTile(DisplayAdapter* tile, const TimerTelemList& item, const Timer* timer,
                   const Telemetry* value, const Telemetry& device, int labelOrder);
    void printFixedTile(DisplayAdapter* tile, uint32_t number, uint8_t param, bool doubleSize);
    void printLuaWindow(DisplayAdapter* tile, const TimerTelemList& item);
    void printQuickMenu(DisplayAdapter* adapter);
    // What describeShown writes down (formmainpage_layout.cpp).
    bool describeItems(ShownState& state);
    void describeSlot(ShownState& state, const TimerTelemList& item);
    void describeFixedTile(ShownState& state, uint32_t number);
    void describePanel(ShownState& state);
    void printPanelBadge(DisplayAdapter* adapter, int w);
    void printTrainerLine(DisplayAdapter* adapter, int h);

    // Parts of the tiles (formmainpage_tiles.cpp).
    void printTelemetryHeading(DisplayAdapter* adapter, const Telemetry& value, const Telemetry& device,
                               int labelOrder);
    void printTimeValue(DisplayAdapter* adapter, const Telemetry& value, bool doubleSize);
    void printGpsValue(DisplayAdapter* adapter, const Telemetry& value, bool doubleSize);
};
