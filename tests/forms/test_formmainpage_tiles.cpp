// The main screen's tiles as drawn: every kind in the single (225 x 86) and the double (225 x 182)
// slot of a model built here, with the clock and the radio globals set by the test. Texts are
// compared with renderings of the expected strings at the positions the tile layout gives them.

#include "mainpagetest.h"

#include "gui/font.h"
#include "gui/image.h"
#include "model/sensors.h"
#include "runtime/globals.h"
#include "runtime/radiolink.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmparam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test_formmainpage_tiles {

using namespace mainpagetest;
using formharness::Harness;

namespace {

// A double is two singles and the gap between them: 2 * 86 + 10 = 182.
constexpr int W = 225;
constexpr int H_SINGLE = 86;
constexpr int H_DOUBLE = 182;

// The helpers below take the UI font's number, so the expected positions can be written with the
// same small numbers as the cases.
Font_Enum ui(int i)
{
    return Font::getFont(uint8_t(i));
}
int asc(int f)
{
    // Used to put two fonts on one baseline: a text in font 2 beside one in font 5 starts asc(5) -
    // asc(2) lower.
    return Font::getFontAscend(ui(f));
}
int height(int f)
{
    return Font::getFontHeight(ui(f));
}
int width(int f, const char* s)
{
    return Font::getTextWidth(ui(f), s);
}

// Clocks of a known parity: seconds with bits 0 and 1 as named.
uint32_t secondEven()
{
    // A multiple of 4, so bits 0 and 1 are both clear.
    return 86400;
}
uint32_t secondOdd()
{
    // Bit 0 is set and bit 1 is clear.
    return 86401;
}
uint32_t secondBit1()
{
    // Bit 1 is set and bit 0 is clear. Even seconds therefore come in both states of bit 1, which
    // keeps the blinking of stale values apart from the alternation of headings.
    return 86402;
}

// A text expected in the tile at local (x, y), in UI font f and colour role `role`.
struct Text {
    // Local to the tile; the test adds AREA_X and AREA_Y, since the item under test sits in slot
    // 0.
    int x;
    int y;
    std::string text;
    int font;
    ColorRole role = COLOR_TEXT;
};
// Right-aligned: the text ends at x.
Text right(int x, int y, const std::string& s, int f)
{
    // The width is measured in the same font the text is drawn in, so changed font data moves the
    // expected position along. The role keeps its default.
    return {x - width(f, s.c_str()), y, s, f};
}

// One tile to draw and the texts to look for. The list need not be complete: several cases leave
// out the heading or the tenths, and what is left out is not checked.
struct TileCase {
    const char* name;
    // Written without the double flag, which the test adds to a copy when doubleSize is set.
    Item item;
    bool doubleSize;
    std::function<void()> setup;                    // after the fixture, before drawing
    // A function rather than a list, because the positions depend on font measures and on the
    // tile's height.
    std::function<std::vector<Text>(int h)> texts;  // what the tile shows, by its height
};

// The last two values pick what is shown: timer 1 here, and entry 1 of the sensor in the tile
// below.
const Item TIMER_TILE{DISPLAYED_TIMER, 1, 0};
const Item SENSOR_TILE{DISPLAYED_TELEMETRY, int32_t(SENSOR), 1};
Item fixed(int number, uint8_t param = 0)
{
    return Item{DISPLAYED_TILE, number, param};
}

// The value and unit of a number tile as the layout places them.
std::vector<Text> numberTile(int h, bool dbl, const std::string& value, const std::string& unit)
{
    // In a single tile the value stands on the bottom margin in font 5. It ends where the unit
    // begins, and the unit in font 2 is lowered by the difference of the ascents so that both
    // share a baseline.
    if (!dbl) {
        const int top = h - 5 - height(5);
        return {right(W - 5 - width(2, unit.c_str()), top, value, 5),
                right(W - 5, top + asc(5) - asc(2), unit, 2)};
    }
    // In a double tile the value starts below the heading in font 4 and uses the full width, with
    // the unit on a line of its own beneath it. The height plays no part here.
    const int top = asc(0) + 5;
    return {right(W - 5, top, value, 4), right(W - 5, top + asc(4), unit, 2)};
}

std::vector<Text> join(std::vector<Text> a, const std::vector<Text>& b)
{
    // `a` is taken by value, so the caller's list is left as it was.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cases start with an even clock, no link and an empty flight mode name, and a setup changes
// only what its case is about.
const TileCase tileCases[] = {
    {"count-down past zero shows a minus", TIMER_TILE, false,
     [] {
         // The time is in milliseconds: -5000 gives "-0:00:05" with the tenths ".0".
         addTimer(makeTimer(-5000, 1));
         // A global outside the model; the test sets it back to 0 after the case. In the
         // single-tile cases where it stays 0, the time is expected with a leading blank.
         timerButtonState = 1;
     },
     [](int h) {
         const int top = h - 5 - height(5);
         // The tenths end at the right margin in the small font, and the main part ends where they
         // begin.
         return std::vector<Text>{{5, 5, "T: Flight", 0},
                                  right(W - 5, top + asc(5) - asc(2), ".0", 2),
                                  right(W - 5 - width(2, ".0"), top, "-0:00:05", 5)};
     }},
    {"stopped timer keeps a blank in a single tile", TIMER_TILE, false,
     [] { addTimer(makeTimer(3723400, 1)); },
     [](int h) {
         const int top = h - 5 - height(5);
         // 3723400 ms are 1 h, 2 min and 3.4 s. The tenths are used only to find where the time
         // ends; the blank takes the place of a sign.
         return std::vector<Text>{right(W - 5 - width(2, ".4"), top, " 1:02:03", 5)};
     }},
    {"double timer: hours in UI font 4, tenths below", TIMER_TILE, true,
     [] { addTimer(makeTimer(3723400, 1)); },
     [](int) {
         // `a` is the baseline of the hours. The time is placed one ascent above it, and the
         // tenths start right on it, on the line below.
         const int a = asc(0) + asc(4) + 5;
         return std::vector<Text>{right(W - 5, a - asc(4), "1:02:03", 4), right(W - 5, a, ".4", 5)};
     }},
    {"stopped lap timer shows the first stored lap", TIMER_TILE, false,
     [] {
         // The running time of 90 s would read 0:01:30, so the expected 0:00:12 with .5 can only
         // come from the stored lap.
         Timer t = makeTimer(90000, TIMER_LAPS);
         t.laps[0] = 125;  // 12.5 s
         t.lapCount = 1;
         addTimer(t);
     },
     [](int h) {
         const int top = h - 5 - height(5);
         // The "1" at the lower left is the lap's number counted from one, for index 0.
         return std::vector<Text>{right(W - 5 - width(2, ".5"), top, " 0:00:12", 5),
                                  {5, h - 5 - height(1), "1", 1}};
     }},
    {"a date value", SENSOR_TILE, false, [] { addSensor(24 | (7 << 8) | (17 << 16), 1, 5, ""); },
     [](int h) { return std::vector<Text>{right(W - 5, h - 5 - height(5), "2024/07/17", 5)}; }},
    {"a time value without hours", SENSOR_TILE, false, [] { addSensor(9 | (5 << 8), 0, 5, ""); },
     [](int h) { return std::vector<Text>{right(W - 5, h - 5 - height(5), "05:09", 5)}; }},
    {"a GPS position", SENSOR_TILE, false, [] { addSensor((49 << 16) | 12345, 0, 9, ""); },
     [](int h) {
         // The upper 16 bits hold the degrees, 49, and the lower ones thousandths of a minute:
         // 12345 gives 12.345. The literal is split because a hex escape takes in every hex digit
         // that follows, and "12" would become part of it.
         return std::vector<Text>{right(W - 5, h - 5 - height(5),
                                        "49\xC2\xB0"
                                        "12.345'N",
                                        5)};
     }},
    {"a GPS position in a double tile", SENSOR_TILE, true, [] { addSensor((49 << 16) | 12345, 2, 9, ""); },
     [](int) {
         // The double tile spreads the position over two lines: the hemisphere at the left and the
         // degrees at the right on the first, the minutes on the second. The second argument of
         // addSensor is 2 here instead of 0, which turns N into S.
         const int top = asc(0) + 5;
         return std::vector<Text>{
             {5, top, "S", 4}, right(W - 5, top, "49\xC2\xB0", 4), right(W - 5, top + asc(4), "12.345'", 4)};
     }},
    {"a number with its unit and heading", SENSOR_TILE, false, [] { addSensor(512, 2, 1, "V"); },
     [](int h) {
         // 512 with two decimals reads 5.12. The heading joins the device and the value label with
         // a colon.
         return join({{5, 5, "Rx: Volt", 0}}, numberTile(h, false, "5.12", "V"));
     }},
    {"a degree unit goes in brackets", SENSOR_TILE, false, [] { addSensor(215, 1, 1, "\xB0"); },
     [](int h) { return numberTile(h, false, "21.5", "[\xC2\xB0]"); }},
    {"a double number with its extremes ending together", SENSOR_TILE, true,
     [] { addSensor(512, 2, 1, "V"); },
     [](int h) {
         // The maximum stands above the minimum. The wider one, "15.12V", starts at the margin,
         // and "4.12V" is shifted right by the difference in width so that both end at the same x.
         const int wMax = width(1, "15.12V");
         return join(numberTile(h, true, "5.12", "V"),
                     {{5, h - 5 - 2 * height(1), "15.12V", 1},
                      {5 + wMax - width(1, "4.12V"), h - 5 - height(1), "4.12V", 1}});
     }},
    {"a stale value shows '-' in even seconds", SENSOR_TILE, false,
     [] {
         addSensor(512, 2, 1, "V");
         // An age of 255 makes the value stale. It is set after addSensor, which fills the entry.
         config.model.telemDetect.data[1].age = 255;
         Config::setTimestampSource(secondEven);
     },
     [](int h) { return std::vector<Text>{right(W - 5, h - 5 - height(5), "-", 5)}; }},
    {"... and the last value in odd seconds", SENSOR_TILE, false,
     [] {
         // The same stale value as in the case before; only the clock differs.
         addSensor(512, 2, 1, "V");
         config.model.telemDetect.data[1].age = 255;
         Config::setTimestampSource(secondOdd);
     },
     [](int h) { return numberTile(h, false, "5.12", "V"); }},
    {"a long heading shows the device part while bit 1 is clear", SENSOR_TILE, false,
     [] {
         addSensor(512, 2, 1, "V", "Value label that is long enough to alternate");
         // Bit 1 of the seconds picks the part of the heading, so each part stays for two seconds
         // at a time.
         Config::setTimestampSource(secondEven);
     },
     [](int) {
         return std::vector<Text>{{5, 5, "Rx", 0}};
     }},
    {"... and the value label while it is set", SENSOR_TILE, false,
     [] {
         addSensor(512, 2, 1, "V", "Value label that is long enough to alternate");
         Config::setTimestampSource(secondBit1);
     },
     // Only its start fits the tile.
     [](int) {
         return std::vector<Text>{{5, 5, "Value label", 0}};
     }},
    // Narrow enough in the small font, too wide in the heading's own.
    {"a heading wider than the tile shows the device part while bit 1 is clear", SENSOR_TILE, false,
     [] {
         // These two checks guard the case itself. Were the font data to change so that the
         // heading fits in font 0, or no longer fits in font 3, the case would stop testing the
         // difference between the two widths.
         EXPECT_LT(width(3, "Rx: Motor Temperature"), W - 9);
         EXPECT_GE(width(0, "Rx: Motor Temperature"), W - 9);
         addSensor(512, 2, 1, "V", "Motor Temperature");
         Config::setTimestampSource(secondEven);
     },
     [](int) {
         return std::vector<Text>{{5, 5, "Rx", 0}};
     }},
    {"... and the whole value label while it is set", SENSOR_TILE, false,
     [] {
         addSensor(512, 2, 1, "V", "Motor Temperature");
         // The same heading with bit 1 set. Without "Rx: " in front, the label is expected whole.
         Config::setTimestampSource(secondBit1);
     },
     [](int) {
         return std::vector<Text>{{5, 5, "Motor Temperature", 0}};
     }},
    {"model time in hours, minutes and seconds", fixed(10), false,
     [] { config.model.modelTime = uint64_t(3725) * 1000 + 999; },
     [](int h) {
         // The model time is 3725 s and 999 ms: 1 h, 2 min and 5 s. The milliseconds are cut off,
         // since rounding would give 1:02:06.
         return std::vector<Text>{{5, 5, "Model Time", 0}, right(W - 5, h - 5 - height(5), "1:02:05", 5)};
     }},
    {"the user name", fixed(5), true, [] { config.userName.assign("Pilot"); },
     [](int) {
         return std::vector<Text>{{5, 5, "User Name", 0}, right(W - 5, asc(0) + 5, "Pilot", 5)};
     }},
    {"receiver voltage without a link", fixed(4), true, [] {},
     [](int h) {
         // The dash ends where the value would, leaving room for the unit. The extremes come from
         // setSnapshotDefaults, 480 and 520 in hundredths of a volt, and are shown without a link
         // too.
         const int unitX = W - 5 - width(2, "V");
         return std::vector<Text>{right(unitX, asc(0) + 5, "-", 4),
                                  {5, h - 5 - height(1), " 4.80V ...  5.20V", 1}};
     }},
    {"receiver voltage with a link", fixed(4), false,
     [] {
         config.model.runState = 4;
         // The defaults set this to 5000, which counts as no link; 0 is a packet just received.
         packetTimeout1.store(0);
         rxVoltage1.store(512);
     },
     [](int h) {
         const int unitX = W - 5 - width(2, "V");
         const int top = h - 5 - height(5);
         return std::vector<Text>{right(unitX, top, "5.12", 5), {unitX, top + asc(5) - asc(2), "V", 2}};
     }},
    {"two receivers share the line", fixed(4), false,
     [] {
         // Two values need both the double path trainer mode and the flag in the model. The
         // trainer mode is not part of the model, so the test sets it back after the case.
         config.trainerMode = TRAINER_DOUBLE_PATH;
         config.model.runState = 4;
         config.model.modelFlags |= MODEL_HF_DOUBLE;
         packetTimeout1.store(0);
         packetTimeout2.store(0);
         rxVoltage1.store(512);
         rxVoltage2.store(498);
     },
     [](int h) {
         const int top = h - 5 - height(5);
         // The first receiver starts at the left margin, and the second ends just before the unit
         // that both share.
         return std::vector<Text>{{5, top, "5.12", 5}, right(W - 5 - width(2, "V"), top, "4.98", 5)};
     }},
    {"the transmitter battery", fixed(9), true, [] {},
     [](int) {
         // The voltage stands at fixed coordinates here, ending at 160 and starting at 40 from the
         // top, with the unit 5 pixels further on the same baseline.
         return std::vector<Text>{
             {5, 5, "Tx Battery ", 0}, right(160, 40, "3.80", 5), {165, 40 + asc(5) - asc(2), "V", 2}};
     }},
    {"antennas without a link", fixed(2), false, [] {},
     [](int h) {
         const int top = h - 5 - height(5);
         // Leaves room for the percent sign. The percentage is padded to three characters, so zero
         // is expected as "  0".
         const int x = W - 5 - width(2, "%");
         return std::vector<Text>{{5, 5, "Antenna 2.4GHz", 0},
                                  {5, top + asc(5) - asc(1), "A1 ", 1},
                                  {5 + width(1, "A1 "), top, "-", 5},
                                  right(x, top, "  0", 5)};
     }},
    {"the 900 MHz antennas in a double tile", fixed(13), true, [] {},
     [](int h) {
         return std::vector<Text>{{5, 5, "Antenna 900MHz", 0}, {5, h - 5 - height(0), "Tandem 900MHz", 0}};
     }},
    {"the flight mode's name", fixed(1), false, [] { config.model.flightModes[0].label.assign("Cruise"); },
     [](int h) {
         return std::vector<Text>{{5, 5, "Mode", 0}, right(W - 5, h - 5 - height(5), "Cruise", 5)};
     }},
    {"a VKM slot's value", fixed(14, 1), false,
     [] {
         // Tile parameter 1 shows entry 0, so the parameter counts from one.
         VKMParam& p = config.model.vkmData[0];
         p.deviceId = 0x4321;
         p.pin = 3;
         std::strcpy(p.label, "Temp");
         p.unit[0] = 'C';
         p.decimals = 1;
         p.flags = 2;
         p.value[0] = 215;
         p.dataMarker = 0;
     },
     [](int h) {
         // No device with this id is set up here, so the name part is empty and the heading begins
         // with the blank that would follow it.
         return join({{5, 5, " Pin 3: Temp", 0}}, numberTile(h, false, "21.5", "C"));
     }},
    {"two receivers' extremes in a double tile", fixed(4), true,
     [] {
         // There is no link, so a dash stands for the values, but the extremes of both receivers
         // are listed. Those of the first come from the defaults, those of the second are set
         // here.
         config.trainerMode = TRAINER_DOUBLE_PATH;
         rxVoltage2MIN = 470;
         rxVoltage2MAX = 510;
     },
     [](int h) {
         return std::vector<Text>{{5, asc(0) + 5, "-", 5},
                                  {5, h - 5 - 2 * height(1), "Rx1   4.80V ...  5.20V", 1},
                                  {5, h - 5 - height(1), "Rx2   4.70V ...  5.10V", 1}};
     }},
    {"antennas of two receivers with a link", fixed(3), true,
     [] {
         config.trainerMode = TRAINER_DOUBLE_PATH;
         config.model.modelFlags |= MODEL_HF_DOUBLE;
         packetTimeout1.store(0);
         packetTimeout2.store(0);
         txPercent1.store(95);
         txPercent2.store(7);
     },
     [](int h) {
         const int top = asc(0) + 5;
         const int x = W - 5 - width(2, "%");
         // The two percentages stand on lines one font height apart, both ending before the
         // percent sign. The antenna label of the second line is moved down to the baseline of the
         // large font.
         return std::vector<Text>{right(x, top, " 95", 5),
                                  {5, top + height(5) + asc(5) - asc(1), "A3 ", 1},
                                  right(x, top + height(5), "  7", 5),
                                  {5, h - 5 - height(0), "Tandem 2.4GHz", 0}};
     }},
    {"the memory tile", fixed(6), false, [] {},
     [](int) {
         return std::vector<Text>{{8, 8, "Memory", 3, COLOR_FOCUS_TEXT}, {8, 41, "Int: N/A", 3}};
     }},
};

void setSnapshotDefaults()
{
    // These values are globals, so a case that changes them would affect the next one. The test
    // calls this before each setup, which may then override them.
    rxVoltage1MIN = 480;
    rxVoltage1MAX = 520;
    // Large enough to count as no link for either receiver and for the 900 MHz side.
    packetTimeout1.store(5000);
    packetTimeout2.store(5000);
    packetTimeout900.store(5000);
    config.model.runState = 4;
}

uint32_t tileBackgroundAt(const QImage& frame, int x, int y, int h)
{
    // Two pixels in from the left edge lies outside the text margin of 5, and half the height
    // keeps clear of heading and bottom line.
    return frame.pixel(AREA_X + x + 2, AREA_Y + y + h / 2) & 0xFFFFFF;
}

}  // namespace

TEST(MainScreenTiles, EveryKindDrawsItsTextsWhereTheLayoutPutsThem)
{
    for (const TileCase& c : tileCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Config::setTimestampSource(secondEven);
        setSnapshotDefaults();
        config.model.flightModes[0].label.assign("");
        // The table is constant and the double flag is added per case, hence the copy.
        Item item = c.item;
        if (c.doubleSize)
            item.flags |= DISPLAYED_DBL_SIZE;
        f.add({item});
        c.setup();
        FormMainPage page;
        const QImage frame = draw(page);
        std::string file = std::string("tile_") + c.name;
        // The case names contain blanks, quotes and punctuation that do not belong in a file name.
        // The cast is needed because isalnum is undefined for negative char values.
        for (char& ch : file)
            if (!isalnum(uint8_t(ch)))
                ch = '_';
        keepForReview(frame, file);
        const int h = c.doubleSize ? H_DOUBLE : H_SINGLE;
        const uint32_t tile = tileBackgroundAt(frame, 0, 0, h);
        // The expected texts are built only now, with the height of the tile that was drawn.
        for (const Text& t : c.texts(h)) {
            SCOPED_TRACE(t.text);
            EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + t.x, AREA_Y + t.y, t.text.c_str(), ui(t.font),
                                           GetColor(t.role), tile),
                      0);
        }
        // Undoes the two globals that some setups change and setSnapshotDefaults does not cover.
        config.trainerMode = TRAINER_OFF;
        timerButtonState = 0;
    }
}

TEST(MainScreenTiles, LapIndexIsRaisedToTheFirstLapAndMarksTheLapAvailable)
{
    Fixture f;
    Timer t = makeTimer(90000, TIMER_LAPS);
    t.laps[0] = 125;
    t.lapCount = 1;
    addTimer(t);
    f.add({TIMER_TILE});
    FormMainPage page;
    // Below the first lap; drawing the tile raises it to 0 and so changes the page's state.
    page.lapIndex = -1;
    draw(page);
    EXPECT_EQ(page.lapIndex, 0);
    EXPECT_TRUE(page.pageFlags & PAGE_LAP_AVAILABLE);
    // One past the last lap: the current time and "-".
    page.lapIndex = 1;
    // Index 1 equals the lap count, so no stored lap belongs to it. The draw has to clear the flag
    // that the first one set.
    const QImage frame = draw(page);
    EXPECT_FALSE(page.pageFlags & PAGE_LAP_AVAILABLE);
    const uint32_t tile = tileBackgroundAt(frame, 0, 0, H_SINGLE);
    EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + 5, AREA_Y + H_SINGLE - 5 - height(1), "-", ui(1),
                                   GetColor(COLOR_TEXT), tile),
              0);
}

TEST(MainScreenTiles, ResetTimerShowsTheStopMarkInsteadOfTheLap)
{
    Fixture f;
    constexpr int SA = 8;
    config.control.items[SA].type = CONTROL_SWITCH3;
    setHostPosition(SA, 4000);
    // Takes over the position set above. Without it the reset switch, defined at 4000, would not
    // read as on when the page is drawn.
    config.control.getValues(false);
    Timer t = makeTimer(90000, TIMER_LAPS);
    t.resetSwitch = controlSwitch(SA, 4000);
    addTimer(t);
    f.add({TIMER_TILE});
    FormMainPage page;
    const QImage frame = draw(page);
    keepForReview(frame, "tile_timer_reset");
    const int y = H_SINGLE - 5 - height(1);
    // Counts the pixels that are not in the focus colour. Fewer than 14 * 14 = 196 means at least
    // one pixel has it.
    const int marked = Harness::differing(frame, AREA_X + 5, AREA_Y + y, 14, 14, rgb(GetColor(COLOR_FOCUS)));
    EXPECT_LT(marked, 14 * 14);  // some of the mark in the focus colour
    config.control.items[SA].type = CONTROL_NONE;
}

TEST(MainScreenTiles, AVkmHeadingShowsTheDeviceNameInUtf8AndWhole)
{
    // A degree byte in the name, raw, would end the drawn heading right there.
    Fixture f;
    setSnapshotDefaults();
    // The device list is global, so it is emptied before the device is added and again after
    // drawing.
    deviceSettings.reset(true);
    // The name holds the degree sign as the single byte B0, while the drawn text is UTF-8 and
    // needs the two bytes C2 B0.
    deviceSettings.addDevice(0x4321, 0, 9, 0, 0, 1, 0, "Srv\xB0", 1, 1, 0);
    VKMParam& p = config.model.vkmData[0];
    // The same id as the device above, which is how the heading finds the name.
    p.deviceId = 0x4321;
    p.pin = 3;
    std::strcpy(p.label, "Temp");
    f.add({fixed(14, 1)});
    FormMainPage page;
    const QImage frame = draw(page);
    keepForReview(frame, "tile_vkm_device_name");
    deviceSettings.reset(true);
    const uint32_t tile = tileBackgroundAt(frame, 0, 0, H_SINGLE);
    // The text after the degree sign is the point of this check: it shows that the heading did not
    // stop at that byte.
    EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + 5, AREA_Y + 5, "Srv\xC2\xB0 Pin 3: Temp", ui(0),
                                   GetColor(COLOR_TEXT), tile),
              0);
}

TEST(MainScreenTiles, WideDoubleValueLosesItsLastDecimalOnlyWithTwoDecimals)
{
    // The shortest value of the form 9..9.99 that reaches the double tile's limit.
    std::string full = "9.99";
    while (width(4, full.c_str()) < W - 10)
        full.insert(0, "9");
    // Size minus the point and two decimals. For "999.99" this is 6 - 3 = 3, and the loop makes
    // raw 999. Up to seven digits the value built below fits an int32_t: 9999999 * 100 + 99 is
    // 999999999.
    const int digits = int(full.size()) - 3;
    int32_t raw = 0;
    for (int i = 0; i < digits; ++i)
        raw = raw * 10 + 9;
    for (uint8_t decimals : {2, 1}) {
        SCOPED_TRACE(int(decimals));
        Fixture f;
        setSnapshotDefaults();
        // With raw 999, two decimals give 99999 for 999.99 and one decimal gives 9999 for 999.9.
        addSensor(decimals == 2 ? raw * 100 + 99 : raw * 10 + 9, decimals, 1, "");
        f.add({{DISPLAYED_TELEMETRY | DISPLAYED_DBL_SIZE, int32_t(SENSOR), 1}});
        FormMainPage page;
        const QImage frame = draw(page);
        keepForReview(frame, "tile_wide_value_" + std::to_string(decimals));
        const uint32_t tile = tileBackgroundAt(frame, 0, 0, H_DOUBLE);
        // The shortened text keeps the full text's left edge (which lies past the tile's), so
        // the room of its dropped digit stays empty; one decimal is drawn whole, to the edge.
        const int dropped = width(4, full.c_str()) - width(4, full.substr(0, full.size() - 1).c_str());
        // Looks only at the room of the last digit, 3 pixels in from either side so that the edges
        // of neighbouring glyphs do not count.
        const int inked = Harness::differing(frame, AREA_X + W - 5 - dropped + 3, AREA_Y + asc(0) + 5,
                                             dropped - 6, height(4), tile);
        EXPECT_EQ(inked == 0, decimals == 2) << inked;
    }
}

TEST(MainScreenTiles, TrimMarkersOnlyInDoubleTilesMirroredForAReversedControl)
{
    for (bool dbl : {false, true}) {
        SCOPED_TRACE(dbl);
        Fixture f;
        Model& m = config.model;
        FlightMode& fm = m.flightModes[0];
        // The trim names function 1, and the function with code 1 below names the control. The
        // reversed flag of that control is what mirrors the marker.
        fm.trims[2].function = 1;
        fm.trims[2].value = 100;
        ModelFunction fn;
        fn.code = 1;
        fn.control = controlSwitch(0, 4000);
        fn.control.flags |= SWITCH_REVERSED;
        m.functions.clear();
        m.functions.append(fn);
        // The list is sorted again after the append, before the page looks up the function.
        m.functions.sort();
        f.add({{uint8_t(DISPLAYED_TILE | (dbl ? DISPLAYED_DBL_SIZE : 0)), 8, 0}});
        FormMainPage page;
        const QImage frame = draw(page);
        keepForReview(frame, dbl ? "tile_trims_double" : "tile_trims_single");
        EXPECT_TRUE(page.pageFlags & PAGE_TRIMS_SHOWN);
        const int h = dbl ? H_DOUBLE : H_SINGLE;
        const uint32_t tile = tileBackgroundAt(frame, 0, 0, h);
        // Repeats the tile's geometry in whole numbers. If the width decides in the double tile,
        // m9 is 215 / 2 = 107, e is 96 + 1 with the lowest bit cleared, so 96, l is 95 and the
        // centre cl is 35 / 3 + 47 = 58.
        const int m9 = std::min((W - 10) / 2, h - asc(0) - 10);
        const int e = ((m9 * 9) / 10 + 1) & ~1;
        const int l = e - 1;
        const int cl = (W - 2 * l) / 3 + l / 2;
        const int font = dbl ? 2 : 0;
        const std::string value = dbl ? "100%" : "100";
        EXPECT_EQ(Harness::inkMismatch(frame, AREA_X + cl - width(font, value.c_str()) / 2,
                                       AREA_Y + h - 16 - height(font), value.c_str(), ui(font),
                                       GetColor(COLOR_TEXT), tile),
                  0);
        // The marker of +100 mirrored: (E - 4) / 2 left of the centre, 3 x 9 at y H - 15.
        const int markX = cl - 1 - (e - 4) / 2;
        const int marked
            = Harness::differing(frame, AREA_X + markX, AREA_Y + h - 15, 3, 9, rgb(GetColor(COLOR_TEXT)));
        // Zero differing pixels means the whole 3 x 9 block has the text colour. The double tile
        // must have it and the single one must not.
        EXPECT_EQ(marked == 0, dbl);
        m.functions.clear();
        fm.trims[2] = TrimParams();
    }
}

TEST(MainScreenTiles, TerminalBoxShowsSixteenCellsOfTheFirstModule)
{
    Fixture f;
    // Copies exactly 16 characters without a terminating zero, one for each cell.
    std::memcpy(vandrelText1, "ABCDEFGHIJKLMNOP", 16);
    f.add({BOX});
    FormMainPage page;
    const QImage frame = draw(page);
    keepForReview(frame, "tile_terminal_box");
    // The box is two tiles and the gap wide: 2 * 225 + 10 = 460.
    const int bw = 460;
    const int bh = 182;
    // Sixteen cells of 26 make 416, so the row starts at (460 - 416) / 2 = 22. Two rows of 44 make
    // 88 and start at 47.
    const int ox = (bw - 416) / 2;
    const int oy = (bh - 88) / 2;
    const uint32_t tile = tileBackgroundAt(frame, 0, 0, bh);
    const int top = oy + (44 - height(5)) / 2;
    // The first, a middle and the last cell, holding A, H and P. An error in the cell width would
    // add up and show most at cell 15.
    for (int cell : {0, 7, 15}) {
        const char glyph[2] = {char('A' + cell), 0};
        // The glyph is centred in its cell by its own width, so narrow and wide letters start at
        // different offsets.
        const int x = ox + 26 * cell + (26 - Font::getFontWidth(ui(5), glyph[0])) / 2;
        EXPECT_EQ(
            Harness::inkMismatch(frame, AREA_X + x, AREA_Y + top, glyph, ui(5), GetColor(COLOR_TEXT), tile),
            0)
            << cell;
    }
    EXPECT_EQ(
        Harness::inkMismatch(frame, AREA_X + 5, AREA_Y + 5, "Vandrel", ui(0), GetColor(COLOR_TEXT), tile), 0);
}

}  // namespace test_formmainpage_tiles
