// The header bar drawn into the LCD's draw layer as the form manager draws it (a 480 x 40
// viewport at the top), checked at the pixels and texts its layout fixes: the centre item of each
// kind, the volume popup, the battery, the link boxes and the offline mark, the Lua mark.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formheader.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "luawindow.h"  // 75 pixels wide: 52 units
#include "model/config.h"
#include "platform/driver_display.h"
#include "runtime/bluetooth.h"
#include "runtime/radiolink.h"
#include "testcomponents.h"

#include <functional>
#include <string>

namespace test_header {

using formharness::Harness;
using testgui::rgb;

namespace {

// The id that addSensor gives its records and that the sensor cases put into clockId. The record
// is then told apart by its parameter number, so one id serves several records.
constexpr uint32_t SENSOR = 0x00A40001;

// Taken from the theme at the time of the call and passed through rgb, the form in which masked
// frame pixels are compared below.
uint32_t background()
{
    return rgb(GetColor(COLOR_BACKGROUND));
}

// Draws the header as the manager's redraw does and gives the draw layer.
QImage draw(FormHeader& header)
{
    // The whole layer is cleared first because drawn() counts any pixel that differs from the
    // background, so remains of an earlier frame would be counted as header output.
    LCD_Clear(GetColor(COLOR_BACKGROUND));
    DisplayAdapter root(nullptr);
    root.setDimensions(0, 0, header.usableWidth, header.usableHeight);
    // The header draws into a child of the root that has the same size, so header coordinates are
    // also frame coordinates and the tests can use them unchanged.
    DisplayAdapter area(&root);
    area.setDimensions(0, 0, header.usableWidth, header.usableHeight);
    // The drawing colour is global state. It is set here so that a colour left by an earlier draw
    // cannot reach the header.
    Current_Color = GetColor(COLOR_TEXT);
    header.printForm(&area);
    return lcdhost::drawLayer();
}

// The header blinks on the configuration's seconds; these are an odd and an even one.
uint32_t oddSecond()
{
    return 86401;
}

uint32_t evenSecond()
{
    return 86400;
}

// Draws in a second of the wanted parity.
QImage drawInSecond(FormHeader& header, bool odd)
{
    // The source stays set after this returns, so a later plain draw() in the same test still sees
    // the parity chosen last.
    Config::setTimestampSource(odd ? oddSecond : evenSecond);
    return draw(header);
}

// Compares the text at (x, y) with the frame, 0 meaning that it stands exactly there. A colour of
// 0 selects the theme's text colour, so 0 itself cannot be asked for as a colour.
int mismatch(const QImage& frame, int x, int y, const char* text, int uiFont, uint32_t colour = 0)
{
    return Harness::textMismatch(frame, x, y, text, Font::getFont(uint8_t(uiFont)),
                                 colour ? colour : GetColor(COLOR_TEXT), background());
}

// Pixels in the rectangle that differ from the background.
int drawn(const QImage& frame, int x, int y, int w, int h)
{
    return Harness::differing(frame, x, y, w, h, background());
}

// The header over the harness's environment, with the model and link state each test needs.
struct HeaderFixture {
    // Declared before the header, so it is built first and destroyed last, and the header lives
    // within the harness's environment.
    Harness h{false};
    FormHeader header;

    // Puts the shared configuration into a known state. Id 0, parameter 0 and type 2 make the
    // flight mode the centre item, so a test that changes nothing gets "Cruise" there.
    HeaderFixture()
    {
        Model& m = config.model;
        m.clockId = 0;
        m.clockPar = 0;
        m.clockType = 2;
        m.telemDetect.clear();
        m.modelTime = 0;
        m.flightModes[0].label.assign("Cruise");
        config.setOnline(true);
        config.trainerMode = TRAINER_OFF;
        config.setVolumeValue(VOLUME_MAIN, 10);
        for (VolumeControl v : {VOLUME_BEEP, VOLUME_VARIO, VOLUME_PLAYBACK})
            config.setVolumeValue(v, 100);
        timeOffset = 0;
        // This tick comes after the volumes are set, so the header has met them before the test
        // starts and a later change stands out against them.
        header.timerCallback();
    }
    // Parameter 2 is the one the sensor tests select through clockPar.
    void addSensor(int32_t value, uint8_t age, uint8_t flags) { addSensor(2, value, age, flags); }
    // With one decimal, a value of 123 is shown as "12.3V". Value and shown value start equal, so
    // the first draw needs no renewal by the timer. A test that wants them apart changes the
    // record afterwards.
    void addSensor(uint8_t param, int32_t value, uint8_t age, uint8_t flags)
    {
        Telemetry t(SENSOR, param);
        std::strcpy(t.unit, "V");
        t.decimals = 1;
        t.value = value;
        t.shownValue = value;
        t.age = age;
        t.flags = flags;
        config.model.telemDetect.append(t);
    }
};

}  // namespace

TEST(HeaderCentre, ShowsTheItemTheModelChooses)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        const char* text;
        int x, y, font;
    };
    const int middle = -1;  // vertically centred in the bar
    // The three fields together choose the centre item. With id 0 the parameter selects one of the
    // built-in items, otherwise the id names a sensor or a Lua application.
    auto item = [](uint32_t id, uint8_t par, uint8_t type) {
        config.model.clockId = id;
        config.model.clockPar = par;
        config.model.clockType = type;
    };
    // A running model and a packet timeout that has not run out make up a link here. The case
    // "receiver voltage without a link" skips this call and gets a dash for the number.
    auto linked = [] {
        config.model.runState = 4;
        packetTimeout1.store(100);
    };
    const Case cases[] = {
        {"flight mode", [&] { item(0, 0, 2); }, "Cruise", 152, middle, 1},
        {"sensor value",
         [&] {
             item(SENSOR, 2, 3);
             config.model.runState = 4;
         },
         "12.3V", 152, 5, 1},
        {"sensor without data",
         [&] {
             // Parameter 9 finds the record without a value, which gives the dash. The next case
             // asks for parameter 7, which no record has, and falls back to the flight mode.
             item(SENSOR, 9, 3);
             config.model.runState = 4;
         },
         " - ", 152, 5, 1},
        {"sensor not listed",
         [&] {
             item(SENSOR, 7, 3);
             config.model.runState = 4;
         },
         "Cruise", 152, middle, 1},
        {"sensor before the model runs", [&] { item(SENSOR, 2, 3); }, " - ", 152, 5, 1},
        {"link quality",
         [&] {
             item(0, 2, 2);
             linked();
             txPercent1.store(87);
         },
         "Rx:  87%", 152, 5, 1},
        {"link quality, double path",
         [&] {
             // The same item as before, but the double path adds the second percentage and the
             // label shrinks from "Rx:" to "R".
             item(0, 2, 2);
             linked();
             config.trainerMode = TRAINER_DOUBLE_PATH;
             txPercent1.store(87);
             txPercent2.store(45);
         },
         "R 87% 45%", 152, 5, 1},
        {"receiver voltage",
         [&] {
             // The voltage is in hundredths and shown with one decimal, so 512 gives 5.1.
             item(0, 4, 3);
             linked();
             rxVoltage1.store(512);
         },
         "Rx: 5.1V", 152, 5, 1},
        {"receiver voltage without a link", [&] { item(0, 4, 3); }, "Rx:   -", 152, 5, 1},
        {"model time",
         [&] {
             // 2 h 5 min 59 s in milliseconds. The 59 seconds are dropped, not rounded up, so the
             // text is 2:05.
             item(0, 10, 2);
             config.model.modelTime = (2 * 3600 + 5 * 60 + 59) * 1000ull;
         },
         "M: 2:05", 152, 5, 1},
        {"model time of 1000 hours",
         [&] {
             // 1000 hours plus 61 seconds. With four digits of hours the minutes are left out.
             item(0, 10, 2);
             config.model.modelTime = 3600000ull * 1000 + 61000;
         },
         "M:1000", 152, 5, 1},
        {"Lua application publishing nothing", [&] { item(77, 1, 4); }, "...", 190, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case resets the clock item, trainer mode and sensor list, which
        // the case before may have changed. It has to come before setup(), since its constructor
        // would overwrite the case's settings.
        HeaderFixture f;
        f.addSensor(123, 0, 0x02);
        f.addSensor(9, 0, 0xFF, 0x00);  // never had a value
        c.setup();
        const int errorsBefore = modelAccessErrors;
        const QImage frame = draw(f.header);
        testgui::saveFrame(std::string("header_") + c.name);
        // The marker -1 becomes the y that centres font 1 in the 40-pixel bar. Other cases give
        // their y directly.
        const int y = c.y >= 0 ? c.y : (40 - Font::getFontHeight(Font::getFont(1))) / 2;
        EXPECT_EQ(mismatch(frame, c.x, y, c.text, c.font), 0);
        EXPECT_EQ(modelAccessErrors, errorsBefore);  // one access, never nested
    }
}

// Flag 0x02 together with age 0xFF stands for a value that was lost. Unlike the record with flags
// 0, which shows a steady dash, it alternates between the last value and the dash.
TEST(HeaderCentre, LostSensorValueBlinksDuringOddSeconds)
{
    HeaderFixture f;
    f.addSensor(123, 0xFF, 0x02);  // had a value once, none now
    config.model.clockId = SENSOR;
    config.model.clockPar = 2;
    config.model.clockType = 3;
    config.model.runState = 4;
    EXPECT_EQ(mismatch(drawInSecond(f.header, true), 152, 5, "12.3V", 1), 0);
    EXPECT_EQ(mismatch(drawInSecond(f.header, false), 152, 5, " - ", 1), 0);
}

TEST(HeaderCentre, SensorValueIsRenewedEveryFourthTimerTick)
{
    HeaderFixture f;
    f.addSensor(123, 0, 0x02);
    config.model.clockId = SENSOR;
    config.model.clockPar = 2;
    config.model.clockType = 3;
    Telemetry& record = config.model.telemDetect.data[0];
    // The fixture's constructor has already run one timer tick. Resetting the state makes the
    // count below start at zero.
    f.header.tickState = 0;
    record.value = 456;
    for (int tick = 1; tick <= 4; ++tick) {
        f.header.timerCallback();
        draw(f.header);
        // Ticks 1 to 3 keep the old 123 on show, and the fourth takes over 456.
        EXPECT_EQ(record.shownValue, tick < 4 ? 123 : 456) << tick;
    }
}

TEST(HeaderCentre, LuaApplicationDrawsItsOwnValue)
{
    HeaderFixture f;
    luawindow::start(2, 1, "Rpm");
    config.model.clockId = luawindow::id();
    config.model.clockPar = 2;
    config.model.clockType = 4;
    draw(f.header);
    // The application draws into the header's slot, its size in application units.
    EXPECT_EQ(luawindow::prints(), "52x" + std::to_string(Lua::unitsFromPixels(f.header.usableHeight)) + ";");
    luawindow::stop();
}

TEST(HeaderCentre, StoppedLuaEngineLeavesAFaintMark)
{
    HeaderFixture f;
    // The text colour with its alpha replaced by 0x66, which is 102 of 255 or 40 %.
    const uint32_t faint = (GetColor(COLOR_TEXT) & 0xFFFFFF) | 0x66000000u;
    // An empty flight mode name keeps the centre free, so any pixel found in the rectangle below
    // must belong to the mark.
    config.model.flightModes[0].label.assign("");
    QImage frame = draw(f.header);
    EXPECT_EQ(drawn(frame, 205, 26, 50, 14), 0);  // never active: no mark
    Lua::init();
    frame = draw(f.header);
    EXPECT_EQ(drawn(frame, 205, 26, 50, 14), 0);
    // The mark needs an engine that was active and then closed. The two draws before this one
    // cover never started and still running.
    Lua::close();
    frame = draw(f.header);
    EXPECT_EQ(mismatch(frame, 210, 28, "Lua: x", 3, faint), 0);
}

TEST(HeaderVolume, PopupOnlyOnceAModelRunsThenForAboutASecond)
{
    HeaderFixture f;
    auto popupShown = [&] { return mismatch(draw(f.header), 152, 5, "Beep Volume", 1) == 0; };

    // Start-up: the volumes settle without a popup.
    config.setVolumeValue(VOLUME_BEEP, 40);
    f.header.timerCallback();
    EXPECT_FALSE(popupShown());

    // A model runs: from the next timer tick on every change shows the popup.
    config.model.runState = 1;
    f.header.timerCallback();
    config.setVolumeValue(VOLUME_BEEP, 60);
    int ticks = 0;
    // The first tick notices the change and starts the popup. Each pass then draws once and ticks
    // once, until the label no longer matches.
    for (f.header.timerCallback(); popupShown(); f.header.timerCallback())
        ++ticks;
    EXPECT_EQ(ticks, 9);  // set to 10, one tick already counted in the same callback
    // The configuration outlives the test and the fixture's constructor body does not set
    // runState, so it is put back here.
    config.model.runState = 0;
}

TEST(HeaderVolume, BarFillsSixteenStepsForTheMainVolumeAndPercentForTheOthers)
{
    struct Case {
        const char* name;
        VolumeControl volume;
        uint8_t value;
        const char* label;
        // Main volume 8 of 16 and a percentage of 50 would both be 500. The bar has to use the
        // right full scale for each volume.
        int fillPermille;  // of the bar's inner width
    };
    const Case cases[] = {
        {"main, 8 of 16", VOLUME_MAIN, 8, "Volume", 500},
        {"main, muted", VOLUME_MAIN, 0, "Volume", 0},
        {"vario, 25 %", VOLUME_VARIO, 25, "Vario Volume", 250},
        {"playback, 100 %", VOLUME_PLAYBACK, 100, "Playback Volume", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderFixture f;
        config.model.runState = 1;
        f.header.timerCallback();
        // A popup needs a change. Playback already stands at 100 after the fixture, so setting 100
        // again would show nothing. Going to a neighbouring value first, here 99, with a tick in
        // between, makes the second setting a change in each case.
        config.setVolumeValue(c.volume, uint8_t(c.value == 100 ? 99 : c.value + 1));
        f.header.timerCallback();
        config.setVolumeValue(c.volume, c.value);
        f.header.timerCallback();
        const QImage frame = draw(f.header);
        testgui::saveFrame(std::string("header_volume_") + c.name);
        EXPECT_EQ(mismatch(frame, 152, 5, c.label, 1), 0);

        // The bar starts after the label, 4 pixels and the muted mark's 12.
        const Font_Enum font = Font::getFont(1);
        // The width already includes a gap of 4 pixels, so the muted mark's box starts at 152 + w.
        const int w = Font::getFontWidth(font, c.label, 255) + 4;
        const int x = 152 + w + 4 + 12;
        // The centre area runs from 152 over 328 pixels to the right edge at 480. Taking off 10
        // makes the bar end at 470 whatever the label's width.
        const int width = 328 - (w + 4 + 12) - 10;
        // The 2 pixels are the bar's border, one on each side, and do not take part in the
        // filling.
        const int fill = (width - 2) * c.fillPermille / 1000;
        const uint32_t bar = rgb(GetColor(COLOR_BAR));
        const uint32_t focus = rgb(GetColor(COLOR_FOCUS));
        // The filled and the empty part are each sampled in their middle, away from the edges and
        // rounding. A part of 30 pixels or less is skipped, as at 0 and 100 %, where one of them
        // has no width.
        if (fill > 30) {
            EXPECT_EQ(frame.pixel(x + 1 + fill / 2, 20) & 0xFFFFFF, focus);
        }
        if (width - 2 - fill > 30) {
            EXPECT_EQ(frame.pixel(x + 1 + fill + (width - 2 - fill) / 2, 20) & 0xFFFFFF, bar);
        }
        // The muted mark in front of the bar.
        const int muted = Harness::matching(frame, 152 + w, 12, 12, 16, rgb(GetColor(COLOR_TEXT)));
        if (c.volume == VOLUME_MAIN && c.value == 0) {
            EXPECT_GT(muted, 10);
        } else {
            EXPECT_EQ(muted, 0);
        }
        config.model.runState = 0;
    }
}

TEST(HeaderVolume, MutedMainVolumeMarksTheClock)
{
    HeaderFixture f;
    // With id 0, parameter 15 makes the clock the centre item.
    config.model.clockPar = 15;
    const QImage loud = draw(f.header);
    config.setVolumeValue(VOLUME_MAIN, 0);
    f.header.timerCallback();  // no model runs: no popup
    const QImage muted = draw(f.header);
    // Without a time offset no clock is drawn; the mark sits at 157.
    EXPECT_EQ(drawn(loud, 152, 0, 40, 40), 0);
    EXPECT_GT(Harness::matching(muted, 157, 12, 12, 16, rgb(GetColor(COLOR_TEXT))), 10);
}

TEST(HeaderBattery, LowBatteryBlinksOncePerSecond)
{
    struct Case {
        const char* name;
        uint16_t voltage;
        bool shownEven;
    };
    for (const Case c : {Case{"healthy", 390, true}, Case{"low", 320, false}}) {
        SCOPED_TRACE(c.name);
        HeaderFixture f;
        // The cast keeps the top bit set in a signed 16-bit value. The voltage is set next and the
        // tick follows both, so that the header can take in the readings before it draws.
        txPowerStatus = int16_t(0x8000);  // a battery reading is present
        txVoltage = c.voltage;
        f.header.timerCallback();
        const uint32_t battery = rgb(GetColor(COLOR_BATTERY));
        const QImage odd = drawInSecond(f.header, true);
        const QImage even = drawInSecond(f.header, false);
        EXPECT_GT(Harness::matching(odd, 435, 2, 40, 36, battery), 30);
        // Both batteries show in the odd second. In the even one the healthy battery at 390 stays
        // and the low one at 320 disappears.
        EXPECT_EQ(Harness::matching(even, 435, 2, 40, 36, battery) > 30, c.shownEven);
        // The percentage comes from the header itself, so this checks where and how it is printed,
        // not how it is calculated from the voltage.
        const std::string percent = std::to_string(f.header.stats.percent) + "%";
        const Font_Enum font = Font::getFont(1);
        // The text is right-aligned and ends at 429, so its start moves left as the number gets
        // wider.
        const int x = 429 - Font::getFontWidth(font, percent.c_str(), 255);
        EXPECT_EQ(mismatch(odd, x, (40 - Font::getFontHeight(font)) / 2, percent.c_str(), 1), 0);
    }
}

TEST(HeaderLink, OfflineMarkReplacesTheLinkBoxes)
{
    HeaderFixture f;
    // The box colour is translucent with alpha 0xBB, so the expected pixel is its blend with the
    // background.
    const uint32_t box = testgui::blend(0xBB680771u, background());
    const QImage online = draw(f.header);
    testgui::saveFrame("header_online");
    EXPECT_EQ(online.pixel(12, 20) & 0xFFFFFF, box);           // left end of the 2.4 GHz box
    EXPECT_NE(online.pixel(100, 8) & 0xFFFFFF, background());  // the 900 MHz box

    config.setOnline(false);
    const QImage offline = draw(f.header);
    testgui::saveFrame("header_offline");
    EXPECT_GT(Harness::matching(offline, 10, 3, 30, 22, rgb(GetColor(COLOR_FOCUS))), 20);
    // These columns, 45 to 144, hold the 900 MHz box while online and end before the centre item
    // at 152, so they must be empty now.
    EXPECT_EQ(drawn(offline, 45, 0, 100, 40), 0);
}

TEST(HeaderBluetooth, MarkShowsWhileTheModuleIsOn)
{
    HeaderFixture f;
    // The module's state is shared between tests, so it is reset before the first draw and again
    // at the end.
    ESP32_Reset();
    const int y = (40 - 25) / 2;  // the 25-pixel icon, centred
    EXPECT_EQ(drawn(draw(f.header), 327, y, 25, 25), 0);
    ESP32_PowerEnable(true);
    const QImage on = draw(f.header);
    testgui::saveFrame("header_bluetooth_on");
    EXPECT_GT(drawn(on, 327, y, 25, 25), 20);
    ESP32_PowerEnable(false);
    // No timer tick lies between switching and drawing, so the mark has to follow the module's
    // state at the draw itself.
    EXPECT_EQ(drawn(draw(f.header), 327, y, 25, 25), 0);
    ESP32_Reset();
}

}  // namespace test_header
