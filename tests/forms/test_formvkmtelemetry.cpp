// The two "Servo Telemetry" screens through the form manager, on the harness's ticks (which feed
// the decoder the model's two sample servo reports every 25 ticks): the slot list with its
// devices, labels and live values, F3, the discovery screen's wait, its servo and value rows,
// the pick, Esc from a servo's values and from the list, and F1; frames checked.

#include "formharness.h"
#include "forms/formvkmtelemetry.h"
#include "forms/formvkmtelemetrymodel.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmtelemetry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace test_formvkmtelemetry {

using formharness::Harness;

namespace {

constexpr uint32_t HUB = 0x00E10001;
constexpr uint32_t SAMPLE = 0x44332211;  // the model's sample servos, pins 1 and 2, protocol 1

// The sample servos' values: 0x0198 at 0 (volts, two decimals), then two more.
const char TELEM[] = R"([
  {"Type": "Lang", "Data": ["en"]},
  {"Type": "Telem", "Protocol": 1, "Name": "Servo X", "Data": [
    {"addr": 0, "size": 2, "decimals": 2, "label": "Voltage", "unit": "V"},
    {"addr": 2, "size": 2, "label": "Current", "unit": "mA"},
    {"addr": 4, "size": 2, "label": "Temperature", "unit": "C"}]}
])";

VKMParam slotRecord(uint32_t id, uint8_t pin, const char* label, const char* unit, uint8_t decimals)
{
    VKMParam p;
    p.deviceId = id;
    p.pin = pin;
    p.protocol = 1;
    p.index = 1;
    p.flags = 2;
    p.decimals = decimals;
    std::strcpy(p.label, label);
    std::strcpy(p.unit, unit);
    return p;
}

FormVKMTelemetryModel* slotList()
{
    return dynamic_cast<FormVKMTelemetryModel*>(Harness::top());
}

FormVKMTelemetry* discovery()
{
    return dynamic_cast<FormVKMTelemetry*>(Harness::top());
}

std::string boxText(const Intbox32& box)
{
    int w = 0, r = 0;
    std::string text = box.getTextFormatted(w, r).text;
    return text.substr(text.find_first_not_of(' '));
}

// A row's label texts, '|' between them.
std::string rowText(Frame& list, int row)
{
    std::string out;
    auto* r = static_cast<Row*>(list.getComponent(row));
    for (int i = 0; i < r->childCount; i++)
        if (auto* label = dynamic_cast<Label*>(r->children[i]))
            out += (out.empty() ? "" : "|") + std::string(label->text.text);
    return out;
}

// The discovery screen's rows while it is on top; none otherwise.
std::vector<std::string> discoveryRows()
{
    std::vector<std::string> rows;
    if (FormVKMTelemetry* f = discovery())
        for (int r = 0; r < f->list->componentCount(); r++)
            rows.push_back(rowText(*f->list, r));
    return rows;
}

// Opens the discovery for slot 1 (Enter), then Enter on the first servo's row once both sample
// servos have reported; then the (key, time) presses `later` names.
void pressFromTheSlotList(Harness& h, std::initializer_list<std::pair<uint32_t, uint32_t>> later)
{
    h.press(KEY_ENTER, 100, 40);
    h.press(KEY_ENTER, 1600, 40);
    for (const auto& [key, at] : later)
        h.press(key, at, 40);
}

// A servo report embedded in the telemetry stream, as the model decodes it into its slots.
void feedKind6(uint8_t pin, uint16_t voltage)
{
    const uint8_t p[]
        = {6, 0, 'j', 9, 0x11, 0x22, 0x33, 0x44, pin, 1, 0, uint8_t(voltage), uint8_t(voltage >> 8)};
    config.model.parseTelemetry(p, sizeof p);
}

}  // namespace

TEST(FormVKMTelemetryModel, ListsTheSlotsWithDevicesLabelsAndLiveValues)
{
    Harness h;
    deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub", 0, 1, 0);
    VKMParam volts = slotRecord(HUB, 2, "Voltage", "V", 1);
    volts.value[0] = 123;
    volts.dataMarker = 0;
    config.model.setVKMTelemetryParam(0, volts);
    config.model.setVKMTelemetryParam(1, slotRecord(0x00990000, 1, "Temp", "C", 0));
    QImage frame;
    std::vector<bool> shown;
    std::string value;
    int32_t f3 = -1;
    playAndProbe(h, new FormVKMTelemetryModel(), "", [&] {
        FormVKMTelemetryModel* f = slotList();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->valueBoxes.count, VKM_SLOTS);
        for (unsigned i = 0; i < 3; i++)
            shown.push_back(f->valueBoxes.data[i]->isVisible());
        value = boxText(*f->valueBoxes.data[0]);
        EXPECT_EQ(rowText(*f->list, 0), "1)|Hub Pin 2|Voltage");
        EXPECT_EQ(rowText(*f->list, 1), "2)| ...  Pin 1|Temp");
        EXPECT_EQ(rowText(*f->list, 15), "16)||");
        f3 = f->softKey(Form::F3).type;
        frame = h.frame();
    });
    // Only a slot that received a value shows one.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(value, "12.3V");
    EXPECT_EQ(f3, SOFTKEY_ICON_ALT);  // the focused slot holds a servo
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_SERVO_TELEMETRY));
    EXPECT_TRUE(screentext::showsRow(frame, MSG_SENSOR, MSG_VALUE));
    EXPECT_TRUE(screentext::showsRow(frame, "Hub Pin 2", "Voltage", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(frame, "Voltage", "12.3V", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(frame, "2)", "Temp", screentext::FORM_BODY));
    h.saveFrame("vkm_slot_list");
}

TEST(FormVKMTelemetryModel, ShowsADeviceNameInUtf8)
{
    // The device reports its name in its own character set: a raw degree byte would end the row.
    Harness h;
    constexpr uint32_t DEGREE = 0x00E20001;
    deviceSettings.addDevice(DEGREE, 0, 0x0E2, 0, 0, 1, 0, "Srv\xB0", 0, 1, 0);
    config.model.setVKMTelemetryParam(0, slotRecord(DEGREE, 2, "Voltage", "V", 1));
    std::string row;
    QImage frame;
    playAndProbe(h, new FormVKMTelemetryModel(), "", [&] {
        ASSERT_NE(slotList(), nullptr);
        row = rowText(*slotList()->list, 0);
        frame = h.frame();
    });
    config.model.setVKMTelemetryParam(0, VKMParam());
    EXPECT_EQ(row, "1)|Srv\xC2\xB0 Pin 2|Voltage");
    EXPECT_TRUE(screentext::showsRow(frame, "Srv\xC2\xB0 Pin 2", "Voltage", screentext::FORM_BODY));
}

TEST(FormVKMTelemetryModel, F3ClearsTheFocusedSlotEvenAnEmptyOne)
{
    Harness h;
    config.model.setVKMTelemetryParam(0, slotRecord(HUB, 2, "Voltage", "V", 1));
    struct Probe {
        int32_t f3;
        uint32_t id0;
        uint8_t changed;
    };
    std::vector<Probe> probes;
    // F3 on slot 1; then on to the empty slot 3 (Up steps forward) and F3 there.
    const uint32_t end = schedule(h, "3   UU 3");
    const auto probe = [&] {
        FormVKMTelemetryModel* f = slotList();
        ASSERT_NE(f, nullptr);
        probes.push_back(
            {f->softKey(Form::F3).type, config.model.vkmData[0].deviceId, config.model.modelChanged});
        config.model.modelChanged = 0;
    };
    h.onPause = [&] {
        if (h.now() == 80 || h.now() == 300 || h.now() == end + 100)
            probe();
    };
    h.run(new FormVKMTelemetryModel(), ticksFor(end + 200));
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0].f3, SOFTKEY_ICON_ALT);
    EXPECT_EQ(probes[0].id0, HUB);
    EXPECT_EQ(probes[1].f3, SOFTKEY_IMAGE);  // cleared: greyed
    EXPECT_EQ(probes[1].id0, 0u);
    EXPECT_EQ(probes[1].changed, 1);
    EXPECT_EQ(probes[2].f3, SOFTKEY_IMAGE);
    EXPECT_EQ(probes[2].changed, 1);  // the greyed key acted too
}

TEST(FormVKMTelemetryModel, ShowsValuesAtTheLimitsOfTheirWidthUnchanged)
{
    Harness h;
    struct Case {
        uint8_t width, decimals;
        uint32_t raw;
        const char* shown;
    };
    const Case cases[] = {
        {1, 0, 0x80, "-128s"},
        {2, 0, 0x7FFF, "32767s"},
        {2, 0, 0x8000, "-32768s"},
        {2, 1, 0x8001, "-3276.7s"},
        {4, 0, 100000, "100000s"},
        {4, 2, 0x7FFFFFFF, "21474836.47s"},
        {4, 0, 0x80000000, "-2147483648s"},
    };
    uint8_t slot = 0;
    for (const Case& c : cases) {
        VKMParam p = slotRecord(HUB, uint8_t(slot + 1), "Runtime", "s", c.decimals);
        p.flags = c.width;
        for (int i = 0; i < 4; i++)
            p.value[i] = uint8_t(c.raw >> (8 * i));
        p.dataMarker = 0;
        config.model.setVKMTelemetryParam(slot++, p);
    }
    std::vector<std::string> shown;
    playAndProbe(h, new FormVKMTelemetryModel(), "", [&] {
        FormVKMTelemetryModel* f = slotList();
        ASSERT_NE(f, nullptr);
        for (unsigned i = 0; i < slot; i++)
            shown.push_back(boxText(*f->valueBoxes.data[i]));
    });
    ASSERT_EQ(shown.size(), std::size(cases));
    for (unsigned i = 0; i < shown.size(); i++)
        EXPECT_EQ(shown[i], cases[i].shown) << "slot " << i + 1;
}

TEST(FormVKMTelemetry, WaitsListsTheServosShowsOnesValuesLiveAndPicksOne)
{
    Harness h;
    h.folder().writeFile("Devices/TELEM.jsn", TELEM);
    struct Shot {
        uint32_t at;
        QImage frame;
        std::vector<std::string> rows;
    };
    std::vector<Shot> shots;
    // Enter opens the discovery for slot 1; the sample servos report every 500 ms. Enter on the
    // first servo's row, then on to its first value and pick it; the slot list shows it.
    pressFromTheSlotList(h, {{KEY_UP, 3000}, {KEY_ENTER, 3200}});
    const uint32_t shotsAt[] = {300, 1500, 2900, 3600};
    h.onPause = [&] {
        if (h.now() >= 3400 && h.now() % 100 == 0)
            feedKind6(1, 0x0222);  // the model decodes its slot
        for (uint32_t t : shotsAt) {
            if (h.now() != t)
                continue;
            shots.push_back({t, h.frame(), discoveryRows()});
        }
    };
    h.run(new FormVKMTelemetryModel(), ticksFor(3800));
    ASSERT_EQ(shots.size(), 4u);

    // Nothing reports yet: the wait picture and "Loading...".
    EXPECT_TRUE(shots[0].rows.empty());
    EXPECT_TRUE(screentext::showsTitle(shots[0].frame, MSG_SERVO_TELEMETRY));
    EXPECT_TRUE(screentext::showsText(shots[0].frame, MSG_LOADING, screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(shots[0].frame, MSG_SENSOR, MSG_LOGGING));

    // Both sample servos, by pin, under the description's name.
    EXPECT_EQ(shots[1].rows, (std::vector<std::string>{" ... : 1|Servo X  >>", " ... : 2|Servo X  >>"}));
    EXPECT_TRUE(screentext::showsRow(shots[1].frame, " ... : 1", "Servo X  >>", screentext::FORM_BODY));
    EXPECT_FALSE(screentext::showsText(shots[1].frame, MSG_LOADING, screentext::FORM_BODY));

    // The first servo's values, decoded from its report: 0x0198, 0x0602, 0x0600.
    EXPECT_EQ(shots[2].rows,
              (std::vector<std::string>{" ... : 1|Servo X", "1)|Voltage|4.08|V", "2)|Current|1538|mA",
                                        "3)|Temperature|1536|C"}));
    EXPECT_TRUE(screentext::showsRow(shots[2].frame, "Voltage", "4.08", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(shots[2].frame, "Current", "1538", screentext::FORM_BODY));

    // Picked: the screen closed and slot 1 holds the value, which the model decodes live.
    const VKMParam& slot = config.model.vkmData[0];
    EXPECT_EQ(slot.deviceId, SAMPLE);
    EXPECT_EQ(slot.pin, 1);
    EXPECT_EQ(slot.address, 0);
    EXPECT_STREQ(slot.label, "Voltage");
    EXPECT_EQ(slot.decimals, 2);
    EXPECT_EQ(slot.getValue(), 0x0222);
    EXPECT_EQ(vkmtelemetrydb.discovery, VKM_STATUS_WATCH);
    EXPECT_TRUE(screentext::showsTitle(shots[3].frame, MSG_SERVO_TELEMETRY));
    EXPECT_TRUE(screentext::showsRow(shots[3].frame, " ...  Pin 1", "Voltage", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(shots[3].frame, "Voltage", "5.46V", screentext::FORM_BODY));
    h.saveFrame("vkm_picked");
}

// A servo that reports without values joins the list between two reports of the others; Enter on
// the row the screen shows picks that row's servo, whatever order the list is kept in.
TEST(FormVKMTelemetry, EnterPicksTheServoOfTheRowShownAfterAServoWithoutValuesJoined)
{
    Harness h;
    h.folder().writeFile("Devices/TELEM.jsn", TELEM);
    deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub", 0, 1, 0);
    std::vector<std::string> before;
    uint32_t selectedId = 0;
    uint8_t selectedPin = 0;
    pressFromTheSlotList(h, {});
    h.onPause = [&] {
        if (h.now() == 1100) {
            const uint8_t p[] = {6, 0, 'j', 7, 0x01, 0x00, 0xE1, 0x00, 1, 1, 0};  // no values
            config.model.parseTelemetry(p, sizeof p);
        }
        if (h.now() == 1580)
            before = discoveryRows();
        if (h.now() == 1700) {
            selectedId = vkmtelemetrydb.selectedId;
            selectedPin = vkmtelemetrydb.selectedPin;
        }
    };
    h.run(new FormVKMTelemetryModel(), ticksFor(1800));
    ASSERT_EQ(before.size(), 3u);
    // The focused first row names the servo that Enter chose.
    const std::string chosen = selectedId == HUB ? "Hub: " : selectedId == SAMPLE ? " ... : " : "?: ";
    EXPECT_EQ(before[0], chosen + std::to_string(selectedPin) + "|Servo X  >>");
}

// Enter within a timer period after a servo joined the list, before the rows show it: it opens
// the servo of the focused row or, while the rows are behind the list, none.
TEST(FormVKMTelemetry, EnterRightAfterAServoJoinedOpensNoServoButTheOneShown)
{
    int opened = 0;  // presses that came after the rows had caught up
    for (uint32_t inject = 1400; inject < 1560; inject += 20) {
        for (uint32_t delay : {20u, 40u}) {
            Harness h;
            h.folder().writeFile("Devices/TELEM.jsn", TELEM);
            deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub", 0, 1, 0);
            std::vector<std::string> shown;
            uint32_t selectedId = 0;
            uint8_t selectedPin = 0;
            h.press(KEY_ENTER, 100, 40);
            h.press(KEY_ENTER, inject + delay, 20);
            h.onPause = [&] {
                if (h.now() == inject) {
                    const uint8_t p[] = {6, 0, 'j', 9, 0x01, 0x00, 0xE1, 0x00, 1, 1, 0, 5, 5};
                    config.model.parseTelemetry(p, sizeof p);
                }
                if (h.now() == inject + delay)
                    shown = discoveryRows();
                if (h.now() == inject + delay + 100) {
                    selectedId = vkmtelemetrydb.selectedId;
                    selectedPin = vkmtelemetrydb.selectedPin;
                }
            };
            h.run(new FormVKMTelemetryModel(), ticksFor(inject + delay + 200));
            ASSERT_FALSE(shown.empty()) << inject << "+" << delay;
            if (selectedId == 0)
                continue;
            opened++;
            const std::string name = selectedId == HUB ? "Hub: " : selectedId == SAMPLE ? " ... : " : "?: ";
            EXPECT_EQ(shown[0], name + std::to_string(selectedPin) + "|Servo X  >>")
                << inject << "+" << delay;
        }
    }
    EXPECT_GT(opened, 0);
}

TEST(FormVKMTelemetry, EscLeavesTheServoThenTheScreenF1RefillsAndAHeldValueStaysPicked)
{
    Harness h;
    h.folder().writeFile("Devices/TELEM.jsn", TELEM);
    // Slot 2 already holds the first servo's current, under an old label.
    config.model.setVKMTelemetryParam(1, slotRecord(SAMPLE, 1, "Old", "A", 0));
    config.model.vkmData[1].address = 2;
    struct Shot {
        uint32_t at;
        uint32_t top;
        uint8_t state;
        uint8_t changed;
        std::vector<std::string> rows;
    };
    std::vector<Shot> shots;
    // Discovery for slot 1; Enter on servo 1; pick its current (held by slot 2); Esc; F1; Esc.
    pressFromTheSlotList(
        h,
        {{KEY_UP, 3000}, {KEY_UP, 3100}, {KEY_ENTER, 3200}, {KEY_ESC, 3400}, {KEY_1, 4000}, {KEY_ESC, 5400}});
    const uint32_t shotsAt[] = {2900, 3300, 3900, 4100, 5300, 5600};
    h.onPause = [&] {
        for (uint32_t t : shotsAt) {
            if (h.now() != t)
                continue;
            shots.push_back({t, Harness::topSerial(), vkmtelemetrydb.discovery, config.model.modelChanged,
                             discoveryRows()});
            config.model.modelChanged = 0;
        }
    };
    h.run(new FormVKMTelemetryModel(), ticksFor(5800));
    ASSERT_EQ(shots.size(), 6u);
    // The held slot follows the description when the values are listed: a change of the model.
    EXPECT_EQ(shots[0].state, VKM_DISCOVER_ONE);
    EXPECT_EQ(shots[0].changed, 1);
    EXPECT_STREQ(config.model.vkmData[1].label, "Current");
    // Picking what a slot holds leaves the screen open and only marks the model changed.
    EXPECT_EQ(shots[1].top, shots[0].top);
    EXPECT_EQ(shots[1].changed, 1);
    EXPECT_EQ(config.model.vkmData[0].deviceId, 0u);
    // Esc: back to the servos, "  >>" again.
    EXPECT_EQ(shots[2].state, VKM_DISCOVER_DEVICES);
    ASSERT_FALSE(shots[2].rows.empty());
    EXPECT_EQ(shots[2].rows[0], " ... : 1|Servo X  >>");
    // F1 empties the list and keeps the state; the reports fill it again.
    EXPECT_TRUE(shots[3].rows.empty());
    EXPECT_EQ(shots[3].state, VKM_DISCOVER_DEVICES);
    EXPECT_EQ(shots[4].rows.size(), 2u);
    // The second Esc closes the screen: the slot list again, the decoder back to its status watch.
    EXPECT_NE(shots[5].top, shots[0].top);
    EXPECT_EQ(shots[5].state, VKM_STATUS_WATCH);
}

}  // namespace test_formvkmtelemetry
