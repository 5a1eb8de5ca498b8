#pragma once
// Shared by the main-screen tests: the harness over a model built in the test, items added to the
// first flight mode, and the page drawn into the manager's content area.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formmainpage.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "luawindow.h"
#include "platform/lcd.h"
#include "runtime/hostcontrols.h"
#include "runtime/radiolink.h"
#include "testcomponents.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace mainpagetest {

// The content area the form manager gives a form with the header and the soft keys.
constexpr int AREA_X = 10;
constexpr int AREA_Y = 50;
constexpr int AREA_W = 460;
constexpr int AREA_H = 375;

struct Item {
    uint8_t flags;
    int32_t id;
    uint8_t param;
};
constexpr Item SINGLE{DISPLAYED_TIMER, 1, 0};
constexpr Item DOUBLE{DISPLAYED_TIMER | DISPLAYED_DBL_SIZE, 1, 0};
constexpr Item BOX{DISPLAYED_TILE, 7, 0};
constexpr Item TRIMS{DISPLAYED_TILE, 8, 0};
inline const Item LUA{DISPLAYED_LUA, int32_t(luawindow::id()), 1};
inline const Item LUA_DOUBLE{DISPLAYED_LUA | DISPLAYED_DBL_SIZE, int32_t(luawindow::id()), 1};

struct Fixture {
    formharness::Harness h;
    // The settings the quick-settings menu changes.
    const uint8_t volume = config.soundVolume;
    const bool soundOn = config.soundEnabled;
    const uint8_t profile = config.colorProfile;
    const int32_t logging = config.loggingStatus;
    const int32_t backlightMode = config.backlightMode;
    const bool backlightAuto = config.backlightAuto;
    const int16_t intensity = config.backlightIntensity;
    const SwitchItem volumeSwitch = config.mainVolumeSwitch;

    Fixture()
    {
        timerButtonState = 0;
        VDButtons.store(0xF0);
        // A plain model with one flight mode and no items, whatever earlier tests left.
        Model& m = config.model;
        m.flightModeCount = std::max<uint8_t>(m.flightModeCount, 1);
        m.actualFlightMode = 0;
        m.flightModes[0].displayedItems.count = 0;
        m.img.assign("");
        m.name.assign("");
        m.modelType = MODEL_AERO;
        m.mpUiOpacity = 217;
        m.creationFlags = 0;
        m.transmitterDifferent = 0;
        m.receiverId1 = 0;
        m.logFlags &= uint8_t(~LOG_JUST_LOADED);
        m.modelFlags &= uint8_t(~(MODEL_HF_DOUBLE | MODEL_PREFLIGHT_VIOLATED));
        for (SwitchItem* sw : {&m.autotrimSwitch, &m.menuLeftSwitch, &m.menuRightSwitch})
            *sw = SwitchItem();
        for (SwitchItem* sw : {&m.throttleCutSwitch, &m.throttleIdleSwitch, &m.trainerSwitch})
            *sw = SwitchItem(false, true);
        config.trainerMode = TRAINER_OFF;
        config.lockCode = 255;
    }
    ~Fixture()
    {
        h.closeAll();
        timerButtonState = 0;
        luawindow::stop();
        VDButtons.store(0);
        config.model.flightModes[0].displayedItems.count = 0;
        config.soundVolume = volume;
        config.soundEnabled = soundOn;
        config.colorProfile = profile;
        SetColorProfile(profile);
        config.loggingStatus = logging;
        config.backlightMode = backlightMode;
        config.backlightAuto = backlightAuto;
        config.backlightIntensity = intensity;
        config.mainVolumeSwitch = volumeSwitch;
        config.dirty = false;
    }

    void add(std::initializer_list<Item> items)
    {
        for (const Item& i : items) {
            TimerTelemList t;
            t.flags = i.flags;
            t.id = i.id;
            t.param = i.param;
            config.model.flightModes[0].displayedItems.append(t);
        }
    }
    // Every Lua window item reads as a window of this size (255: no window).
    void luaSize(uint8_t size) { luawindow::start(1, size, "App"); }
};

// The sensor of the value tiles: a device with one value.
constexpr uint32_t SENSOR = 0x00A40001;

// The model's only timer, "Flight", id 1.
inline Timer makeTimer(int32_t ms, uint8_t type)
{
    Timer t;
    t.id = 1;
    t.label.assign("Flight");
    t.type = type;
    t.time = ms;
    return t;
}

inline void addTimer(const Timer& t)
{
    config.model.timers.clear();
    config.model.timers.append(t);
}

// A sensor value (with its device's name entry "Rx") of data type `type`.
inline void addSensor(int32_t value, uint8_t decimals, uint8_t type, const char* unit,
                      const char* label = "Volt")
{
    Model& m = config.model;
    m.telemDetect.clear();
    Telemetry device(SENSOR, 0);
    std::strncpy(device.label, "Rx", sizeof device.label - 1);
    m.telemDetect.append(device);
    Telemetry t(SENSOR, 1);
    // The record starts zeroed, so a label of the full width keeps its terminator.
    std::memcpy(t.label, label, std::min(sizeof t.label - 1, std::strlen(label)));
    std::memcpy(t.unit, unit, std::min(sizeof t.unit, std::strlen(unit)));
    t.decimals = decimals;
    t.dataType = type;
    t.value = t.shownValue = value;
    t.minValue = value - 100;
    t.maxValue = value + 1000;
    t.age = 0;
    t.flags |= 0x02;
    m.telemDetect.append(t);
}

// The page as the manager draws it into its content area, on a cleared screen.
inline QImage draw(FormMainPage& page)
{
    return formharness::Harness::printInto(page, AREA_X, AREA_Y, AREA_W, AREA_H);
}

// Into the folder ORVA_TEST_FRAMES names, when it names one.
inline void keepForReview(const QImage& frame, const std::string& name)
{
    const QByteArray folder = qgetenv("ORVA_TEST_FRAMES");
    if (!folder.isEmpty())
        frame.save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) + ".png", "PNG");
}

using testgui::rgb;

}  // namespace mainpagetest
