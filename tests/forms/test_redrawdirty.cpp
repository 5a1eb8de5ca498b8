// Redraws left out by the form manager draw nothing new: the same scripted runs over the main
// screen with the real status bar, once redrawing everything and once leaving out the redraws of
// an unchanged screen, publish the same frame after every tick, byte for byte.

#include "mainpagetest.h"
#include "redrawtest.h"

#include "forms/formheader.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "runtime/globals.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_redrawdirty {

using namespace mainpagetest;
using formharness::Harness;
using redrawtest::firstDifference;
using redrawtest::frameHash;

namespace {

constexpr int TICKS = 400;       // 8 s
constexpr int STILL_FROM = 340;  // the last key is at tick 330

Telemetry& sensorValue()
{
    return config.model.telemDetect.data[1];
}

// What the outside world does while the screen stands, tick by tick: a running timer, a sensor
// value that changes and then goes stale, the link's quality and a receiver voltage.
void worldStep(int tick)
{
    Model& m = config.model;
    if (tick >= 60 && tick < 200)
        m.timers.data[0].time += 20;
    if (tick % 37 == 0)
        sensorValue().value += 7;
    sensorValue().age = tick >= 250 ? 255 : 0;
    if (tick == 90)
        txPercent1.store(55);
    if (tick == 130)
        rxVoltage1.store(480);
    if (tick == 300)
        m.modelTime += 61000;
    // A USB host asks its question over the unchanged screen; Esc answers it below.
    if (tick == 320)
        USB_Connected.store(1);
}

// The keys: pages, the quick-settings menu with its focus, the main menu and back.
void pressKeys(Harness& h)
{
    tap(h, 1000, {KEY_4});                        // timers run (their tile's look)
    tap(h, 1600, {KEY_3, KEY_2});                 // to the second page and back
    tap(h, 2400, {KEY_1, KEY_DOWN, KEY_DOWN});    // the quick-settings menu, focus moving
    tap(h, 3400, {KEY_ENTER, KEY_ESC, KEY_1});    // an editing cursor, then the menu closes
    tap(h, 4200, {KEY_MENU, KEY_DOWN, KEY_ESC});  // the main menu over the page, and back
    tap(h, 6000, {KEY_4});                        // timers stop
    tap(h, 6600, {KEY_ESC});                      // closes the USB question
}

struct Scene {
    const char* name;
    uint8_t clockType;
    uint32_t clockId;
    uint8_t clockPar;
    bool sensorTile;  // on the first page, else the transmitter's battery
    bool luaWindow;   // a Lua application's window first
};

// One run; after every tick the hash of the published frame and the redraws drawn so far.
struct Played {
    std::vector<size_t> frames;
    std::vector<uint32_t> drawn;
    uint32_t leftOut = 0;
    size_t luaPrints = 0;  // calls of the Lua window's print callback

    // Redraws drawn in the still stretch at the end, after the last key.
    uint32_t drawnWhileStill() const { return drawn.back() - drawn[STILL_FROM]; }
};

Played play(const Scene& scene, bool everything, const std::vector<size_t>* reference)
{
    Fixture f;
    Played run;
    f.h.timestampsFollowTheClock(86400 * 365);
    f.h.setCalendar(86400 * 365);
    const int64_t offset = timeOffset;
    timeOffset = 1;
    Model& m = config.model;
    m.runState = 4;
    addTimer(makeTimer(3723400, 0));
    addSensor(512, 2, 0, "V");
    m.clockType = scene.clockType;
    m.clockId = scene.clockId;
    m.clockPar = scene.clockPar;
    // The first page; the second shows the sensor in a double tile and the model's time.
    const Item sensorOrBattery
        = scene.sensorTile ? Item{DISPLAYED_TELEMETRY, int32_t(SENSOR), 1} : Item{DISPLAYED_TILE, 9, 0};
    if (scene.luaWindow) {
        f.luaSize(1);
        f.add({LUA});
    }
    f.add({{DISPLAYED_TIMER, 1, 0},
           sensorOrBattery,
           {DISPLAYED_TILE, 1, 0},
           {DISPLAYED_TILE, 4, 0},
           {DISPLAYED_TILE, 5, 0},
           {DISPLAYED_TILE, 2, 0},
           {DISPLAYED_TELEMETRY | DISPLAYED_DBL_SIZE, int32_t(SENSOR), 1},
           {DISPLAYED_TILE, 10, 0}});

    FormHeader header;
    FormManager& manager = f.h.manager();
    manager.setHeader(&header);
    manager.redrawEverything = everything ? 1 : 0;
    const uint32_t leftOutBefore = manager.redrawsLeftOut;
    pressKeys(f.h);
    int tick = 0;
    f.h.onPause = [&] {
        const QImage frame = f.h.frame();
        run.frames.push_back(frameHash(frame));
        run.drawn.push_back(manager.redrawsDrawn);
        const size_t at = run.frames.size() - 1;
        if (reference && at < reference->size() && (*reference)[at] != run.frames[at] && !everything)
            keepForReview(frame, std::string("redrawdirty_") + scene.name + "_" + std::to_string(at));
        worldStep(++tick);
    };
    f.h.run(new FormMainPage(), TICKS);
    run.leftOut = manager.redrawsLeftOut - leftOutBefore;
    const std::string prints = luawindow::prints();
    run.luaPrints = size_t(std::count(prints.begin(), prints.end(), ';'));

    f.h.onPause = nullptr;
    f.h.closeAll();
    manager.redrawEverything = 0;
    manager.setHeader(f.h.header());
    USB_Connected.store(0);
    txPercent1.store(0);
    rxVoltage1.store(0);
    timeOffset = offset;
    return run;
}

}  // namespace

TEST(RedrawDirty, LeftOutRedrawsChangeNoFrame)
{
    const Scene scenes[] = {
        {"clock", 2, 0, 15, true, false},       // the time of day in the bar
        {"sensor", 2, SENSOR, 1, true, false},  // the sensor's value in the bar, renewed every 400 ms
        {"flightmode", 2, 0, 0, false, false},  // the flight mode's name
    };

    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const Played everything = play(scene, true, nullptr);
        const Played dirty = play(scene, false, &everything.frames);
        ASSERT_GE(everything.frames.size(), size_t(TICKS - 1));
        EXPECT_EQ(firstDifference(everything.frames, dirty.frames), -1);
        EXPECT_EQ(everything.leftOut, 0u);
        // A still screen costs far fewer redraws.
        EXPECT_LT(dirty.drawnWhileStill() * 3, everything.drawnWhileStill())
            << dirty.drawnWhileStill() << " of " << everything.drawnWhileStill();
    }
}

// A Lua application's window draws itself through its print callback, which must keep running at
// every redraw: such a page is never left out.
TEST(RedrawDirty, LuaWindowKeepsItsPrintRate)
{
    const Scene scene{"lua", 2, 0, 15, false, true};
    const Played everything = play(scene, true, nullptr);
    const Played dirty = play(scene, false, &everything.frames);
    EXPECT_EQ(firstDifference(everything.frames, dirty.frames), -1);
    EXPECT_GT(everything.luaPrints, size_t(TICKS / 4));
    EXPECT_EQ(dirty.luaPrints, everything.luaPrints);
}

}  // namespace test_redrawdirty
