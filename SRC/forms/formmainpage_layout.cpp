// The main screen's page: how the displayed items fall into pages and slots, the radio snapshot,
// the tile backgrounds and the dispatch to the tile painters, the model panel, the logo and the
// quick-settings panel over the tiles.

#include "forms/formmainpage.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/system.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t REFRESH_EVERY = 15;  // timer ticks between radio snapshots
// Geometry's constructor and the full-page Lua tile spell three of these gaps out as 30, so a new
// value here has to change both places too.
constexpr int GAP = 10;                 // between tiles, columns and rows
constexpr int RADIUS = 10;
constexpr int TEXT_INSET = 5;
constexpr int QUICK_MENU_WIDTH = 360;
// The highest packetTimeout2 at which the student still counts as linked: 1999 passes, 2000 does
// not. printTrainerLine and describePanel compare against the same limit, so the state turns
// exactly when the mark does.
constexpr uint16_t LINK_ALIVE_MS = 1999;
constexpr int LOGO_TOP_Y = 50;  // the logos of a flight mode without items
constexpr int LINE_LOGO_X = 242;
constexpr int LINE_LOGO_Y = 45;
const char LOGO_PATH[] = "./Img/logo225.bin";

// The page's sizes, all derived from the content area W x H.
struct Geometry {
    int w;
    int h;
    int column;  // C
    int row;     // R

    // Two columns share the width with one gap, and four rows share the height with three gaps. An
    // area of 790 x 430 gives columns of 390 and rows of 100; the divisions round down, so odd
    // sizes leave a few pixels over at the right or bottom.
    Geometry(int width, int height) : w(width), h(height), column((width - GAP) / 2), row((height - 30) / 4)
    {
    }
    int step() const { return row + GAP; }
    // Slots 0 and 1 are the upper two rows of the left column; slots 2 to 5 run down all four rows
    // of the right one. The lower left belongs to the model panel.
    int slotX(int slot) const { return slot < 2 ? 0 : column + GAP; }
    int slotY(int slot) const { return (slot < 2 ? slot : slot - 2) * step(); }
    int doubleHeight() const { return 2 * row + GAP; }
    // The top of the third row, equal to slotY(4). With rows of 100 it is 220, and a double height
    // of 210 from there ends at 430, the bottom of the area.
    int lowerY() const { return 2 * row + 2 * GAP; }  // the model panel and the logo
};

// Places the items one after the other: page and slot of the next free position.
struct LayoutWalk {
    int page = 0;
    int slot = 0;

    // The page and slot where an item of that size starts.
    void place(FormMainPage::TileSize size, int* atPage, int* atSlot)
    {
        // First moves on to a position where the size fits, leaving the skipped slots empty, then
        // reports that position and steps past the item. A single, a double and a single land in
        // slots 0, 2 and 4; slot 1 stays empty because the double could not start there.
        switch (size) {
        case FormMainPage::TILE_SINGLE:
            break;
        case FormMainPage::TILE_DOUBLE:
            // The left column has no third row; the right column's last slot has no second.
            if (slot == 1)
                slot = 2;
            else if (slot == 5)
                nextPage();
            break;
        case FormMainPage::TILE_BOX:
        case FormMainPage::TILE_FULL_PAGE:
            // Both sizes need the top of a page, so anything already placed on the current page
            // pushes them to the next one.
            if (slot != 0)
                nextPage();
            break;
        }
        *atPage = page;
        *atSlot = slot;
        // A box covers both columns of the upper two rows, which are slots 0 to 3, so the next
        // item starts in slot 4. A double started in slot 4 brings the count to 6 and closes the
        // page.
        slot += size == FormMainPage::TILE_SINGLE ? 1 : size == FormMainPage::TILE_DOUBLE ? 2 : 4;
        // A full-page item only advances the slot to 4, so it needs its own test to keep later
        // items off its page.
        if (size == FormMainPage::TILE_FULL_PAGE || slot >= FormMainPage::SLOTS)
            nextPage();
    }
    void nextPage()
    {
        ++page;
        slot = 0;
    }
};

// Takes coordinates within the viewport and adds the origin itself, because string() expects it
// included. Adding the origin at the call as well would shift the text twice.
void drawText(DisplayAdapter* adapter, int x, int y, const char* s, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + x, o.y + y, s, font);
}

// Unlike drawText this adds no origin: drawBitmap gets its position relative to the viewport.
void drawImage(DisplayAdapter* adapter, const Image& img, int x, int y)
{
    adapter->drawBitmap(img.data, x, y, img.width, img.height, FONT_STD, img.bpp);
}

// A rounded panel over the whole viewport in the tile colour, its alpha limited by the model's
// opacity.
void tileBackground(DisplayAdapter* adapter, uint8_t opacity)
{
    const uint32_t colour = GetColor(COLOR_BAR);
    // The colour's top byte is its alpha, and the AND keeps the bits it shares with the opacity,
    // so the result exceeds neither: 0xFF with 0x80 gives 0x80, and an opacity of 0 gives 0. The
    // rectangle is drawn in Current_Color, so this must come first.
    Current_Color = withAlpha(colour, (colour >> 24) & opacity);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->filledRoundedRectangle(o.x, o.y, adapter->getWidth(), adapter->getHeight(), RADIUS);
}

const Image& modelTypeIcon(int32_t type, int32_t swashType)
{
    switch (type) {
    case MODEL_AERO:
        return Images::ModelAircraftSmall;
    case MODEL_HELI:
        // Swash type 1 has an icon of its own, used only if that image has a width; otherwise the
        // ordinary helicopter icon stands in.
        return swashType == 1 && Images::Spirit.width ? Images::Spirit : Images::ModelHeliSmall;
    case MODEL_COPTER:
        return Images::ModelCopterSmall;
    default:
        return isTBXX() ? Images::ModelGeneralSmallTB : Images::ModelGeneralSmall;
    }
}

}  // namespace

// ---- layout walk ---------------------------------------------------------------------------

const TimerTelemList* FormMainPage::displayedItem(int index)
{
    // Null marks the end of the list, which is what stops the walks. Callers hold the model access
    // while they use the pointer; printSlot copies the item before it gives the access back.
    return model->getDisplayedItem(short(index), flightModeIndex);
}

void FormMainPage::checkLuaTelem(unsigned int appId, unsigned char window)
{
    // Looked up each time: a reload frees the records a kept pointer would point into.
    luaWindow = Lua::getTelemetry(appId, window);
    luaWindowId = appId;
}

// Sizing a Lua item also sets luaWindow and luaWindowId, so a layout walk changes both members as
// it goes. The sizes chosen here have to agree with the viewports printSlot sets up, or tiles
// would overlap.
FormMainPage::TileSize FormMainPage::itemSize(const TimerTelemList& item)
{
    const uint8_t kind = item.flags & DISPLAYED_KIND_MASK;
    const bool doubleFlag = (item.flags & DISPLAYED_DBL_SIZE) != 0;
    if (kind == DISPLAYED_LUA) {
        checkLuaTelem(uint32_t(item.id), item.param);
        // A window that cannot be found still takes a single slot, so the item keeps a place where
        // printLuaWindow can draw its ellipsis.
        if (!luaWindow || luaWindow->size == 1)
            return TILE_SINGLE;
        // Size 0 leaves the choice to the item's own double-size flag; the other sizes override
        // that flag.
        if (luaWindow->size == 0)
            return doubleFlag ? TILE_DOUBLE : TILE_SINGLE;
        return luaWindow->size == 2 ? TILE_DOUBLE : TILE_FULL_PAGE;
    }
    if (kind == DISPLAYED_TILE && uint32_t(item.id) == TERMINAL_BOX_TILE)
        return TILE_BOX;
    return doubleFlag ? TILE_DOUBLE : TILE_SINGLE;
}

// Walks the items in order: the index of the one placed at (page, slot), or -1 once the walk has
// passed it; *last (when given) gets the page of the last item walked.
int FormMainPage::walkLayout(int page, int slot, int* last)
{
    // describeShown gets here with the access already open, while printForm does not. Only a walk
    // that took the access itself may finish it, or the caller would lose its own halfway through.
    const bool took = Model::startEditingIf();
    int found = -1;
    LayoutWalk walk;
    for (int i = 0;; ++i) {
        const TimerTelemList* item = displayedItem(i);
        if (!item)
            break;
        int atPage = 0;
        int atSlot = 0;
        walk.place(itemSize(*item), &atPage, &atSlot);
        if (last)
            *last = atPage;
        // Positions only move forward, so once an item lies on a later page nothing further can
        // match. A slot covered by a larger item, or skipped to make one fit, ends up here or at
        // the end of the list and yields -1.
        if (atPage > page)
            break;
        if (atPage == page && atSlot == slot) {
            found = i;
            break;
        }
    }
    if (took)
        model->finishEditing(false);
    return found;
}

int FormMainPage::getDisplayIndex(int page, int slot, int*)
{
    return walkLayout(page, slot, nullptr);
}

int FormMainPage::getMaxTelemetryIndex()
{
    int last = 0;
    // No item reaches page INT_MAX or slot -1, so the walk runs to the end of the list. The result
    // is the last item's own page, not the next free one: six singles give 0, although the walk
    // has already moved on to page 1. An empty list also gives 0.
    walkLayout(INT_MAX, -1, &last);
    return last;
}

// ---- the page ------------------------------------------------------------------------------

void FormMainPage::takeSnapshot()
{
    // The buffer holds the four antenna bytes at 0, the two receiver voltages at 4 and 6, two zero
    // bytes at 8 and the 900 MHz voltage at 10. Code that reads the snapshot depends on these
    // offsets. The voltages go through 16-bit locals so that each memcpy has exactly two bytes to
    // copy.
    const int8_t antennas[4] = {txAntenna1, txAntenna2, txAntenna3, txAntenna4};
    const int16_t voltage1 = rxVoltage1.load();
    const int16_t voltage2 = rxVoltage2.load();
    const int16_t voltage900 = int16_t(rxVoltage900);
    std::memcpy(txTelemetryBuffered, antennas, 4);
    std::memcpy(txTelemetryBuffered + 4, &voltage1, 2);
    std::memcpy(txTelemetryBuffered + 6, &voltage2, 2);
    // The 900 MHz antennas give no readings on the desktop.
    txTelemetryBuffered[8] = txTelemetryBuffered[9] = 0;
    std::memcpy(txTelemetryBuffered + 10, &voltage900, 2);
    config.getStats(&batteryStats, true);
}

void FormMainPage::printForm(DisplayAdapter* adapter)
{
    // At 15 the counter wraps to 0 and this draw takes a snapshot; at 14 the draw reuses the
    // buffered readings. A further draw while the counter still stands at 0 takes a new one.
    if (refreshTicks >= REFRESH_EVERY)
        refreshTicks = 0;
    const bool refresh = refreshTicks == 0;
    if (refresh)
        takeSnapshot();
    luaWindow = nullptr;
    // Cleared before the tiles are drawn, so the bits describe this page only and do not linger
    // from the page shown before.
    pageFlags &= uint8_t(~(PAGE_TRIMS_SHOWN | PAGE_LAP_AVAILABLE));

    const Geometry g(adapter->getWidth(), adapter->getHeight());
    bool drawPanel = true;
    bool drawLogo = true;
    // Each slot asks the layout walk which item starts there and may switch the panel or the logo
    // off, so both are drawn only after all six slots.
    for (int slot = 0; slot < SLOTS; ++slot)
        printSlot(adapter, slot, getDisplayIndex(currentPage, slot, nullptr), refresh, &drawPanel, &drawLogo);
    // Needed before displayPaging, which prints the page count and limits currentPage by it.
    lastPage = int16_t(getMaxTelemetryIndex());

    if (drawPanel) {
        Model::startEditing();
        const FlightMode* mode = model->getFlightMode(flightModeIndex);
        // A missing flight mode counts as one without items. The answer is taken out as a bool, so
        // the drawing below needs no model access.
        const bool noItems = !mode || mode->displayedItems.count == 0;
        model->finishEditing(false);
        if (noItems) {
            setColor(adapter, COLOR_TEXT);
            drawImage(adapter, Images::LogoTop, 0, LOGO_TOP_Y);
            printLogo(adapter, LINE_LOGO_X, LINE_LOGO_Y);
        }
        DisplayAdapter panel(adapter);
        panel.setDimensions(0, g.lowerY(), g.column, g.doubleHeight());
        displayPaging(&panel);
    }
    if (drawLogo) {
        DisplayAdapter logoArea(adapter);
        logoArea.setDimensions(g.column + GAP, g.lowerY(), g.column, g.doubleHeight());
        displayLogo(&logoArea);
    }
    // Drawn last, so the menu lies over the tiles, the panel and the logo.
    if (quickMenuShown)
        printQuickMenu(adapter);
}

void FormMainPage::printSlot(DisplayAdapter* adapter, int slot, int index, bool refresh, bool* drawPanel,
                             bool* drawLogo)
{
    // The logo uses the right column's lower two rows, where slots 4 and 5 lie, so an item
    // starting in either takes its place.
    if (index >= 0 && slot >= 4)
        *drawLogo = false;

    // Copies of what the tile shows, taken inside one access; the drawing uses only the copies.
    Model::startEditing();
    const TimerTelemList* found = index >= 0 ? displayedItem(index) : nullptr;
    if (!found) {
        model->finishEditing(true);
        return;
    }
    const TimerTelemList item = *found;
    const uint8_t opacity = model->mpUiOpacity;
    const uint8_t kind = item.flags & DISPLAYED_KIND_MASK;
    Timer timer;
    const Timer* timerCopy = nullptr;
    Telemetry value;
    const Telemetry* valueCopy = nullptr;
    Telemetry device;
    int labelOrder = 0;
    if (kind == DISPLAYED_TIMER) {
        if (Timer* t = model->getTimerById(short(item.id))) {
            timer = *t;
            timerCopy = &timer;
        }
    } else if (kind == DISPLAYED_TELEMETRY) {
        const uint32_t id = uint32_t(item.id);
        if (Telemetry* record = model->getTelemetryByIdPtr(id, item.param, nullptr)) {
            // The top bar's item is refreshed by the header.
            if (refresh && !(id == model->clockId && item.param == model->clockPar))
                record->shownValue = record->value;
            value = *record;
            valueCopy = &value;
            // The record with parameter 0 under the same id describes the device, and it also
            // gives the label order. Without one, device stays as constructed and the order stays
            // 0.
            if (Telemetry* name = model->getTelemetryByIdPtr(id, 0, nullptr)) {
                device = *name;
                labelOrder = model->getSensorLabelOrder(name);
            }
        }
    }
    model->finishEditing(true);

    const Geometry g(adapter->getWidth(), adapter->getHeight());
    const bool doubleSize = (item.flags & DISPLAYED_DBL_SIZE) != 0;
    DisplayAdapter tile(adapter);
    const int x = g.slotX(slot);
    const int y = g.slotY(slot);
    // The same as asking for a column at least one pixel wide: a width of 12 gives (12 - 10) / 2 =
    // 1, while 11 gives 0 and there is nothing to fill.
    bool background = g.w > 11;
    if (kind == DISPLAYED_TILE && uint32_t(item.id) == TERMINAL_BOX_TILE) {
        tile.setDimensions(x, y, 2 * g.column + GAP, g.doubleHeight());
    } else if (kind == DISPLAYED_LUA) {
        // printLuaWindow reads the window from the member and not from a parameter, so it has to
        // be this item's window before printTile runs.
        checkLuaTelem(uint32_t(item.id), item.param);
        const int size = luaWindow ? luaWindow->size : 1;
        if (size <= 2) {
            const bool tall = size == 2 || (size == 0 && doubleSize);
            tile.setDimensions(x, y, g.column, tall ? g.doubleHeight() : g.row);
            // Adds the same test for the row height: 34 gives (34 - 30) / 4 = 1, while 33 gives 0.
            if (size == 1)
                background = g.h > 33 && g.w > 11;
        } else {
            // Covers the whole area: with rows of 100 it is 430 high. Size 3 leaves the panel and
            // the logo as they are, and they are then drawn over the window; a larger size removes
            // both.
            tile.setDimensions(0, 0, g.w, 4 * g.row + 30);
            background = false;
            if (size != 3)
                *drawPanel = *drawLogo = false;
        }
    } else {
        tile.setDimensions(x, y, g.column, doubleSize ? g.doubleHeight() : g.row);
    }
    if (background)
        tileBackground(&tile, opacity);
    printTile(&tile, item, timerCopy, valueCopy, device, labelOrder);
}

// A timer or telemetry record that no longer exists arrives as null, which leaves just the
// background in the slot.
void FormMainPage::printTile(DisplayAdapter* tile, const TimerTelemList& item, const Timer* timer,
                             const Telemetry* value, const Telemetry& device, int labelOrder)
{
    const bool doubleSize = (item.flags & DISPLAYED_DBL_SIZE) != 0;
    switch (item.flags & DISPLAYED_KIND_MASK) {
    case DISPLAYED_TIMER:
        if (timer)
            printTimer(tile, *timer, doubleSize);
        break;
    case DISPLAYED_TELEMETRY:
        if (value)
            printTelemetry(tile, *value, device, labelOrder, doubleSize);
        break;
    case DISPLAYED_TILE:
        printFixedTile(tile, uint32_t(item.id), item.param, doubleSize);
        break;
    case DISPLAYED_LUA:
        printLuaWindow(tile, item);
        break;
    default:
        break;
    }
}

// The number is the item's id. A number added here also needs a case in describeFixedTile, or its
// changes would be missing from the shown state.
void FormMainPage::printFixedTile(DisplayAdapter* tile, uint32_t number, uint8_t param, bool doubleSize)
{
    switch (number) {
    case 1:
        return printFlightMode(tile, doubleSize);
    case 2:
    case 3:
        return printAntenna(tile, number == 3, doubleSize);
    case 4:
        return printRxVoltage(tile, doubleSize);
    case 5:
        return printUsername(tile, doubleSize);
    case 6:
        return printDebug(tile, doubleSize);
    case TERMINAL_BOX_TILE:
        return printVDBox(tile, doubleSize);
    case 8:
        return printTrim(tile, doubleSize);
    case 9:
        return printTxVoltage(tile, doubleSize);
    case 10:
        return printModelTime(tile, doubleSize);
    case 11:
        return printModelImage(tile, doubleSize);
    case 13:
        return printAntenna900(tile, doubleSize);
    case 14:
        return printVKMTelemetry(tile, param, doubleSize);
    default:
        return;  // the background alone
    }
}

void FormMainPage::printLuaWindow(DisplayAdapter* tile, const TimerTelemList& item)
{
    const Font_Enum font = Font::getFont(0);
    setColor(tile, COLOR_TEXT);
    if (!luaWindow) {
        drawText(tile, TEXT_INSET, TEXT_INSET, Locale::get(MSG_ELLIPSIS)->text, font);
        return;
    }
    drawText(tile, TEXT_INSET, TEXT_INSET, luaWindow->label.text, font);
    DisplayAdapter content(tile);
    // The application gets its own viewport that starts below the label line, so its coordinates
    // begin under the heading.
    content.setDimensions(1, Font::getFontHeight(font) + 6, tile->getWidth(), tile->getHeight());
    Lua::runPrintTelemetry(uint32_t(item.id), item.param, &content);
}

void FormMainPage::printQuickMenu(DisplayAdapter* adapter)
{
    adapter->resetDimensions();
    // A negative fixedHeight means the menu is as tall as its components. It stands on the bottom
    // edge: 200 high in an area of 430 starts at 230.
    const int height = fixedHeight >= 0 ? fixedHeight : getComponentsHeight();
    DisplayAdapter panel(adapter);
    panel.setDimensions(0, adapter->getHeight() - height, QUICK_MENU_WIDTH, height);
    // Named with its class on purpose: a plain printForm call would reach this class's override,
    // which calls printQuickMenu again without end.
    Form::printForm(&panel);
}

// ---- what the page shows ------------------------------------------------------------------

// Everything printForm reads, in one model access. The quick-settings menu (its focus and editing
// cursor) and the tiles that animate or draw through a Lua application leave the state unknown.
void FormMainPage::describeShown(ShownState& state)
{
    if (quickMenuShown) {
        state.addUnknown();
        return;
    }
    // The snapshot is taken while printing, so new readings cannot show in the buffer beforehand.
    // This value turns true when one is due and so changes the state by itself.
    state.add(refreshTicks >= REFRESH_EVERY);
    state.addBytes(txTelemetryBuffered, sizeof txTelemetryBuffered);
    // The casts give the list a single element type, which the loop over a braced list needs.
    for (int field : {int(batteryStats.voltage), int(batteryStats.percent), int(batteryStats.capacity),
                      int(batteryStats.current)})
        state.add(field);
    state.add(currentPage);
    state.add(lastPage);
    state.add(lapIndex);
    state.add(pageFlags);
    state.add(timerButtonState);
    state.add(flightModeIndex);
    state.add(logoResult);
    state.add(logo.pixels);

    // One access spans the items, the slots and the panel, so they all describe the same state of
    // the model. Every path below runs on to finishEditing, including the one where describeItems
    // gives up.
    Model::startEditing();
    if (describeItems(state)) {
        for (int slot = 0; slot < SLOTS && state.isKnown(); ++slot) {
            const int index = getDisplayIndex(currentPage, slot, nullptr);
            state.add(index);
            if (const TimerTelemList* item = index >= 0 ? displayedItem(index) : nullptr)
                describeSlot(state, *item);
        }
        describePanel(state);
    }
    model->finishEditing(false);
}

// The flight mode's items decide the pages; a Lua window's size moves the ones after it.
bool FormMainPage::describeItems(ShownState& state)
{
    for (int i = 0;; ++i) {
        const TimerTelemList* item = displayedItem(i);
        if (!item)
            return true;
        // A Lua item on any page ends the description, even when that page is not the one shown.
        if ((item->flags & DISPLAYED_KIND_MASK) == DISPLAYED_LUA) {
            state.addUnknown();
            return false;
        }
        state.add(item->flags);
        state.add(item->id);
        state.add(item->param);
    }
}

void FormMainPage::describeSlot(ShownState& state, const TimerTelemList& item)
{
    state.add(model->mpUiOpacity);
    state.add(model->runState);
    switch (item.flags & DISPLAYED_KIND_MASK) {
    case DISPLAYED_TIMER:
        if (Timer* t = model->getTimerById(short(item.id))) {
            // The time as shown, to the tenth, and what decides the sign, the stop mark and the lap.
            state.addText(t->label.text);
            // The sign is added separately because the tenths lose it: -50 and 50 both divide down
            // to 0.
            state.add(t->time < 0);
            // Widened to 64 bits before the absolute value is taken, since the lowest 32-bit
            // number has no positive counterpart. A time of 1234 is added as 12, so changes within
            // the same hundred leave the state alone.
            state.add(std::llabs(int64_t(t->time)) / 100);
            state.add(t->isReset());
            state.add(t->type);
            state.add(t->lapCount);
            state.addBytes(t->laps, sizeof t->laps);
        } else {
            // Stands for a missing record, so the state also changes when the record disappears or
            // comes back.
            state.add(-1);
        }
        return;
    case DISPLAYED_TELEMETRY:
        if (Telemetry* record = model->getTelemetryByIdPtr(uint32_t(item.id), item.param, nullptr)) {
            describeTelemetry(state, *record);
            // Stale values blink and a long heading takes turns with the seconds.
            state.add(Config::getTimestamp() & 3);
            // These two decide whether printSlot refreshes the record or leaves that to the
            // header.
            state.add(model->clockId);
            state.add(model->clockPar);
            if (Telemetry* name = model->getTelemetryByIdPtr(uint32_t(item.id), 0, nullptr)) {
                describeTelemetry(state, *name);
                state.add(model->getSensorLabelOrder(name));
            }
        } else {
            state.add(-1);
        }
        return;
    case DISPLAYED_TILE:
        describeFixedTile(state, uint32_t(item.id));
        return;
    default:
        return;
    }
}

void FormMainPage::describeFixedTile(ShownState& state, uint32_t number)
{
    switch (number) {
    case 1: {
        const FlightMode* mode = model->getFlightMode(flightModeIndex);
        state.addText(mode ? mode->label.text : nullptr);
        return;
    }
    case 2:
    case 3:
    case 4:
    case 13:
        // The antennas and voltages come from the snapshot; the link from now.
        state.add(config.hasSignal());
        state.add(config.hasSignal900());
        state.add(config.trainerMode);
        state.add(txPercent1.load());
        state.add(txPercent2.load());
        for (uint16_t v : {rxVoltage1MIN, rxVoltage1MAX, rxVoltage2MIN, rxVoltage2MAX})
            state.add(v);
        return;
    case 5:
        state.addText(config.userName.text);
        return;
    case 9: {
        // The charging mark blinks.
        const int16_t power = config.getPowerStatus();
        state.add(power);
        // The timestamp goes in only while charging; at other times the state holds still until
        // the power status changes.
        if (power & POWER_CHARGING)
            state.add(Config::getTimestamp() & 1);
        return;
    }
    case 10:
        // Only whole thousands count: 61000 and 61999 both add 61.
        state.add(model->modelTime / 1000);
        return;
    case 6:                  // the debug values
    case TERMINAL_BOX_TILE:  // the terminal device's screen
    case 8:                  // the trims
    case 11:                 // the model's picture
    case 14:                 // a terminal device's value
        state.addUnknown();
        return;
    default:
        return;  // the background alone
    }
}

// The model panel below the tiles, or the logos of a flight mode without items.
void FormMainPage::describePanel(ShownState& state)
{
    const FlightMode* mode = model->getFlightMode(flightModeIndex);
    // A missing mode adds -1 and an empty one 0, although printForm draws the same logos for both.
    state.add(mode ? mode->displayedItems.count : -1);
    state.addText(model->name.text);
    state.addText(model->img.text);
    state.add(model->modelType);
    state.add(model->swashType);
    state.add(model->throttleCutSwitch.isOn());
    state.add(model->throttleIdleSwitch.isOn());
    state.add(config.trainerMode);
    state.add(model->trainerSwitch.isOn());
    // Adds the outcome of the comparison and not the timeout, which would alter the state with
    // every change of the counter.
    state.add(packetTimeout2.load() <= LINK_ALIVE_MS);
}

// ---- model panel and logo ------------------------------------------------------------------

void FormMainPage::displayPaging(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const Font_Enum big = Font::getFont(2);
    tileBackground(adapter, model->mpUiOpacity);

    setColor(adapter, COLOR_TEXT);
    drawText(adapter, TEXT_INSET, TEXT_INSET, model->name.text, big | FONT_XOR);

    // A model without a picture name skips the lookup. If there is no picture to show, the model
    // type's icon takes over, set against the right edge instead of centred.
    const Media::MediaImage* picture = model->img.length ? GetModelImage(model->img, 2) : nullptr;
    if (picture && !picture->isEmpty()) {
        adapter->drawBitmap(picture->pixels, (w - picture->width) / 2, (h - picture->height) / 2,
                            picture->width, picture->height, uint8_t(255), picture->bpp);
    } else {
        const Image& icon = modelTypeIcon(model->modelType, model->swashType);
        setColor(adapter, COLOR_TEXT);
        drawImage(adapter, icon, w - icon.width - TEXT_INSET, (h - icon.height) / 2);
    }

    printPanelBadge(adapter, w);
    printTrainerLine(adapter, h);

    // The limit keeps the first number from passing the second. Pages count from 0 inside and from
    // 1 on screen, so page 0 with a last page of 2 reads "1/3".
    currentPage = std::min(currentPage, lastPage);
    text.assign("");
    text.int2string(currentPage + 1, 0, 0, '.', false);
    text.append("/");
    text.int2string(lastPage + 1, 0, 0, '.', false);
    setColor(adapter, COLOR_TEXT);
    const int width = Font::getTextWidth(big, text.text);
    drawText(adapter, w - TEXT_INSET - width, h - TEXT_INSET - Font::getFontHeight(big), text.text, big);
}

// "Off" while the throttle cut holds, "Idle" while the idle switch does.
void FormMainPage::printPanelBadge(DisplayAdapter* adapter, int w)
{
    Model::startEditing();
    const bool cut = model->throttleCutSwitch.isOn();
    // The throttle cut wins when both switches are on, so at most one badge shows.
    const bool idle = !cut && model->throttleIdleSwitch.isOn();
    model->finishEditing(false);
    if (!cut && !idle)
        return;
    const Font_Enum big = Font::getFont(2);
    const char* badge = Locale::get(cut ? 7 /* "Off" */ : 344 /* "Idle" */)->text;
    const int t = Font::getTextWidth(big, badge);
    setColor(adapter, COLOR_EDIT);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // The badge ends at the panel's right edge with 5 pixels on either side of the text: in a
    // panel 390 wide, a text of 40 gives a box from 340 to 390 and starts at 345.
    adapter->filledRoundedRectangle(o.x + w - GAP - t, o.y, t + GAP, Font::getFontHeight(big) + 5, RADIUS);
    setColor(adapter, COLOR_FOCUS_TEXT);
    drawText(adapter, w - TEXT_INSET - t, TEXT_INSET, badge, big | FONT_REVERSED);
}

// Modes not tested for below leave the line empty.
void FormMainPage::printTrainerLine(DisplayAdapter* adapter, int h)
{
    const Font_Enum font = Font::getFont(1);
    const int y = h - TEXT_INSET - Font::getFontHeight(font);
    const int mode = config.trainerMode;
    setColor(adapter, COLOR_TEXT);
    if (mode == TRAINER_STUDENT) {
        drawText(adapter, TEXT_INSET, y, Locale::get(241 /* "Student" */)->text, font);
    } else if (mode == TRAINER_DOUBLE_PATH) {
        drawText(adapter, TEXT_INSET, y, Locale::get(435 /* "Double Path" */)->text, font);
    } else if (mode == TRAINER_TEACHER || mode == TRAINER_TEACHER_PPM) {
        const char* teacher = Locale::get(240 /* "Teacher" */)->text;
        drawText(adapter, TEXT_INSET, y, teacher, font);
        Model::startEditing();
        const bool switchOn = model->trainerSwitch.isOn();
        model->finishEditing(false);
        // The wireless teacher also needs the student's packets.
        const bool linked = switchOn && (mode != TRAINER_TEACHER || packetTimeout2.load() <= LINK_ALIVE_MS);
        // The colour and the mark come from the same flag, so they agree: focus colour with the
        // tick, alert colour with the cross.
        setColor(adapter, linked ? COLOR_FOCUS : COLOR_ALERT);
        drawImage(adapter, linked ? Images::ConfirmSmall : Images::RejectSmall,
                  Font::getTextWidth(font, teacher) + GAP, y + GAP);
    }
}

void FormMainPage::displayLogo(DisplayAdapter* adapter)
{
    // A failed load leaves its result here, so later draws skip the logo instead of trying the
    // file again each time.
    if (logoResult != 0)
        return;
    // Loaded at the first draw that needs it and kept in the member, so later draws reuse the
    // pixels.
    if (logo.isEmpty()) {
        logoResult = Media::MediaImage::createPngFromFileAlpha(&logo, LOGO_PATH);
        if (logoResult != 0 || logo.isEmpty())
            return;
    }
    adapter->drawBitmap(logo.pixels, (adapter->getClipWidth() - logo.width) / 2,
                        (adapter->getClipHeight() - logo.height) / 2, logo.width, logo.height, uint8_t(255),
                        logo.bpp);
}
