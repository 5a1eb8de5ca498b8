// The servo telemetry decoder on bytes as the link hands them over and small description files:
// discovery tables, payload decoding, the status watch with its hold-off and silence score,
// the description file's sections and filters, and hostile packets, files and heaps.

#include "model/config.h"
#include "runtime/statusline.h"
#include "runtime/vector.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmtelemetry.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace test_vkmtelemetry {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t HUB = 0x00A10001;
constexpr uint32_t OTHER = 0x00B20002;

// Values at 0 (2 bytes, 1 decimal), 2 (1 byte, 1 decimal), 3 (3 bytes) and 6 (4 bytes); an "en"
// and a "de" description of protocol 1; the statuses of protocols 1 and 2; a "Gear" kind of
// protocols 2 and 3 without language.
const char TELEM[] = R"([
  {"Type": "Lang", "Data": ["de", "en"]},
  {"Type": "Telem", "Protocol": 1, "Lang": "en", "Name": "Servo X", "Data": [
    {"addr": 0, "size": 2, "decimals": 1, "label": "Voltage", "unit": "V"},
    {"addr": 2, "size": 1, "decimals": 1, "label": "Temperature", "unit": "C"},
    {"addr": 3, "size": 3, "label": "Reserved", "unit": ""},
    {"addr": 6, "size": 4, "label": "Runtime", "unit": "s"}]},
  {"Type": "Telem", "Protocol": 1, "Lang": "de", "Name": "Servo D", "Data": [
    {"addr": 0, "size": 1, "label": "Spannung", "unit": "V"}]},
  {"Type": "Status", "Protocol": [1, 2], "Lang": "en", "Data": [
    {"bit": 7, "label": "Overload", "file": "", "meaning": 5},
    {"bit": 0, "label": "Hot", "file": "hot.wav", "meaning": 6, "valueaddr": 2}]},
  {"Type": "Telem", "Protocol": [2, 3], "Name": "Gear", "Data": [
    {"addr": 0, "size": 2, "label": "Position", "unit": "%"}]}
])";

Bytes packet(uint32_t id, uint8_t pin, uint8_t protocol, uint8_t status, const Bytes& payload = {})
{
    Bytes p = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), pin, protocol, status};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// A decoder of its own over a folder with the description file; the status line and the
// device list start empty.
class Decoder : public ::testing::Test {
protected:
    TempUserDir folder;
    VKMTelemetry d;

    void SetUp() override
    {
        folder.writeFile("Devices/TELEM.jsn", TELEM);
        StatusLine::clearStatusMessage();
        deviceSettings.reset(true);
    }
    void TearDown() override
    {
        StatusLine::clearStatusMessage();
        deviceSettings.reset(true);
    }

    int feed(const Bytes& p, unsigned short elapsed = 20)
    {
        return d.updateBuffer(p.data(), uint8_t(p.size()), elapsed);
    }
    // Every entry as "label@address".
    std::vector<std::string> table()
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < d.paramCount(); i++)
            out.push_back(std::string(d.params->data[i].label) + "@"
                          + std::to_string(d.params->data[i].address));
        return out;
    }
    const VKMParam* entry(uint8_t address)
    {
        const int i = d.findParam(d.deviceId, d.pin, address);
        return i < 0 ? nullptr : &d.params->data[i];
    }
    static std::string status() { return StatusLine::statusMessage.text; }
};

}  // namespace

// ---- discovery ----------------------------------------------------------------------------------

TEST_F(Decoder, DiscoveryListsEachReportingServoOnceOrderedByPinAndReadsTheFileOnlyForNewOnes)
{
    d.setDiscoveryState(VKM_DISCOVER_DEVICES);
    EXPECT_EQ(feed(packet(HUB, 2, 1, 0, {1, 2})), 0);
    EXPECT_EQ(feed(packet(HUB, 1, 1, 0, {1, 2})), 0);
    EXPECT_EQ(d.loads, 2u);
    for (int i = 0; i < 20; i++) {
        feed(packet(HUB, 1 + i % 2, 1, 0, {1, 2}));
        feed(packet(HUB, 1, 1, 0), 20);                 // no payload: only its identity
        feed(Bytes{0x01, 0x00, 0xA1, 0x00, 1, 1}, 20);  // short: not a report here
    }
    EXPECT_EQ(d.loads, 2u);
    // The "en" section's name (the language is "en"); the table holds no values.
    ASSERT_EQ(table(), (std::vector<std::string>{"Servo X@255", "Servo X@255"}));
    EXPECT_EQ(d.params->data[0].pin, 1);
    EXPECT_EQ(d.params->data[1].pin, 2);
    EXPECT_STREQ(d.language, "en");

    // A protocol no section describes: no entry, and the file is read for each of its packets.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(feed(packet(OTHER, 1, 9, 0, {1})), 0);
    EXPECT_EQ(d.loads, 7u);
    EXPECT_EQ(d.paramCount(), 2);

    // F1's reset empties the table and keeps the state; a new state starts empty too.
    d.reset();
    EXPECT_EQ(d.paramCount(), 0);
    EXPECT_EQ(d.discovery, VKM_DISCOVER_DEVICES);
    d.discoverDevice(HUB, 1);
    EXPECT_EQ(d.discovery, VKM_DISCOVER_ONE);
    EXPECT_EQ(d.selectedId, HUB);
    d.setDiscoveryState(VKM_DISCOVER_DEVICES);
    EXPECT_EQ(d.selectedId, 0u);
}

TEST_F(Decoder, ASelectedServoDecodesItsPayloadInAddressOrder)
{
    struct Case {
        const char* name;
        Bytes payload;
        int voltage, temperature, runtime;  // INT32_MIN: not decoded (stays 0 then)
        bool decoded;
    };
    const Bytes full = {0x2C, 0x01, 0xFF, 9, 9, 9, 0x10, 0x27, 0, 0, 0xEE};
    const Case cases[] = {
        {"every value; the 3-byte value reads 0; a byte past the described ones is left", full, 300, -1,
         10000, true},
        {"cut inside the last value: it is left", Bytes(full.begin(), full.begin() + 9), 300, -1, 0, true},
        {"cut inside the first value: nothing", Bytes(full.begin(), full.begin() + 1), 0, 0, 0, false},
        {"no payload", {}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.discoverDevice(HUB, 3);
        EXPECT_EQ(feed(packet(HUB, 3, 1, 0, c.payload)), 0);
        EXPECT_EQ(table(),
                  (std::vector<std::string>{"Servo X@255", "Voltage@0", "Temperature@2", "Reserved@3",
                                            "Runtime@6"}));
        EXPECT_EQ(entry(0)->getValue(), c.voltage);
        EXPECT_EQ(entry(2)->getValue(), c.temperature);
        EXPECT_EQ(entry(3)->getValue(), 0);
        EXPECT_EQ(entry(6)->getValue(), c.runtime);
        EXPECT_EQ(entry(6)->index, 4);
        EXPECT_EQ(entry(0)->decimals, 1);
        EXPECT_EQ(entry(0)->dataMarker, VKM_NO_DATA);
        EXPECT_EQ(d.updateValues(c.payload.data(), uint8_t(c.payload.size())), c.decoded);
    }
    // Another servo's packets decode nothing into the table and load nothing.
    const uint32_t loads = d.loads;
    EXPECT_EQ(feed(packet(HUB, 4, 1, 0, full)), 0);
    EXPECT_EQ(d.loads, loads);
    EXPECT_EQ(d.paramCount(), 5);
}

TEST_F(Decoder, ADescriptionWithoutAValueAtZeroReloadsEveryPacketWithoutGrowingTheTables)
{
    folder.writeFile("Devices/TELEM.jsn", R"([
      {"Type": "Telem", "Protocol": 4, "Name": "Odd", "Data": [
        {"addr": 2, "size": 1, "label": "B", "unit": ""}, {"addr": 4, "size": 2, "label": "C", "unit": ""}]},
      {"Type": "Status", "Protocol": 4, "Data": [{"bit": 1, "label": "Stall", "file": "", "meaning": 1}]}])");
    d.discoverDevice(HUB, 1);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(feed(packet(HUB, 1, 4, 0, {1, 2, 3, 4, 5, 6})), 0);
    EXPECT_EQ(d.loads, 1000u);
    EXPECT_EQ(table(), (std::vector<std::string>{"Odd@255", "B@2", "C@4"}));
    ASSERT_NE(d.statuses, nullptr);
    EXPECT_EQ(d.statuses->count, 1);
    EXPECT_EQ(entry(2)->getValue(), 0);  // decoding starts at 0, which is not described
}

TEST_F(Decoder, SectionsApplyByProtocolListAndLanguageOnceOneIsChosen)
{
    struct Case {
        const char* name;
        const char* lang;  // the "Lang" section's list, or null for none
        uint8_t protocol;
        const char* device;
    };
    const Case cases[] = {
        {"'en' chosen: the 'de' section is skipped", R"(["de", "en"])", 1, "Servo X"},
        {"no code is the UI's: the first one", R"(["de", "fr"])", 1, "Servo D"},
        {"no language chosen: every section applies, the first name entry stays", nullptr, 1, "Servo X"},
        {"a protocol list", R"(["en"])", 3, "Gear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = TELEM;
        const std::string lang = R"({"Type": "Lang", "Data": ["de", "en"]},)";
        text.replace(text.find(lang), lang.size(),
                     c.lang ? std::string(R"({"Type": "Lang", "Data": )") + c.lang + "}," : "");
        folder.writeFile("Devices/TELEM.jsn", text);
        d.discoverDevice(HUB, 1);
        EXPECT_EQ(feed(packet(HUB, 1, c.protocol, 0, {1, 0})), 0);
        ASSERT_GT(d.paramCount(), 0);
        EXPECT_STREQ(d.params->data[0].label, c.device);
    }
}

// ---- the status watch ---------------------------------------------------------------------------

TEST_F(Decoder, ShortPacketsEveryTickReportTheDeviceDisconnectedAfterAboutThreeSeconds)
{
    deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub", 0, 1, 0);
    const Bytes silent = Bytes{0x01, 0x00, 0xA1, 0x00, 3, 1};
    int ticks = 0;
    while (status().empty() && ticks < 1000) {
        feed(silent);
        ticks++;
    }
    // Three times the 20 ms since the last short packet less 20 ms: 40 a tick past 6000.
    EXPECT_EQ(ticks, 151);
    EXPECT_EQ(status(), "Device disconnected\nHub - Pin 3");
    EXPECT_EQ(StatusLine::messageClass, 0);

    // The score builds up again during the 4000 ms hold-off: the next message ends it.
    StatusLine::clearStatusMessage();
    ticks = 0;
    while (status().empty() && ticks < 1000) {
        feed(silent);
        ticks++;
    }
    EXPECT_EQ(ticks, 200);

    // Full reports only drain the score. After a pause the first short packet weighs the 500 ms
    // it counts at most: 1480, then 40 a tick.
    StatusLine::clearStatusMessage();
    for (int i = 0; i < 200; i++)
        feed(packet(HUB, 3, 1, 0, {1, 2}));
    EXPECT_EQ(d.silenceScore, 0);
    ticks = 0;
    while (status().empty() && ticks < 1000) {
        feed(silent);
        ticks++;
    }
    EXPECT_EQ(ticks, 115);
    // An unlisted device: no name.
    StatusLine::clearStatusMessage();
    d.reset();
    for (int i = 0; i < 151; i++)
        feed(Bytes{9, 9, 9, 9, 2});
    EXPECT_EQ(status(), "Device disconnected\nPin 2");
}

TEST_F(Decoder, AStatusByteReportsItsBitsOneAtATimeAfterEachHoldOff)
{
    deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub", 0, 1, 0);
    const Bytes report = packet(HUB, 1, 1, 0x81, {0x2C, 0x01, 0xFF});
    EXPECT_EQ(feed(report), 0);
    EXPECT_EQ(status(), "Overload\nHub - Pin 1");
    EXPECT_EQ(StatusLine::messageClass, 5);  // no file: its meaning is announced
    EXPECT_EQ(d.loads, 1u);

    // 4000 ms of hold-off, then bit 0 with the value it quotes: 0xFF as one unsigned byte.
    StatusLine::clearStatusMessage();
    for (int t = 20; t < 4000; t += 20)
        feed(report);
    EXPECT_EQ(status(), "");
    feed(report);
    EXPECT_EQ(status(), "Hot, 25.5C\nHub - Pin 1");
    EXPECT_EQ(StatusLine::messageClass, 0);  // a file: no voice class
    EXPECT_EQ(entry(2)->getValue(), -1);

    // Bit 0 was the last: once the hold-off ends, the next report starts a new cycle.
    StatusLine::clearStatusMessage();
    for (int t = 0; t < 4000; t += 20)
        feed(report);
    EXPECT_EQ(status(), "Overload\nHub - Pin 1");
    EXPECT_EQ(d.loads, 2u);
}

TEST_F(Decoder, AStatusNamesTheDeviceInUtf8)
{
    // The device's name is in its own character set: raw, a degree byte would end the line there.
    deviceSettings.addDevice(HUB, 0, 0x0E1, 0, 0, 1, 0, "Hub\xB0", 0, 1, 0);
    feed(packet(HUB, 1, 1, 0x80, {0x2C, 0x01, 0xFF}));
    EXPECT_EQ(status(), "Overload\nHub\xC2\xB0 - Pin 1");
}

TEST_F(Decoder, AStatusWithoutTextsKeepsTheCycleOpenUntilReset)
{
    const Bytes report = packet(OTHER, 1, 3, 0x04, {1, 2});  // "Gear": values, no statuses
    for (int i = 0; i < 500; i++)
        EXPECT_EQ(feed(report), 0);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(d.loads, 1u);
    EXPECT_EQ(d.statusCursor, 7);
    d.reset();
    feed(report);
    EXPECT_EQ(d.loads, 2u);

    // A status byte of 0 starts nothing.
    d.reset();
    for (int i = 0; i < 10; i++)
        feed(packet(OTHER, 1, 1, 0, {1}));
    EXPECT_EQ(d.loads, 2u);
    EXPECT_EQ(d.statusCursor, -1);
}

// ---- hostile input ------------------------------------------------------------------------------

TEST_F(Decoder, PacketsOfAnyLengthAreSafeInEveryState)
{
    Bytes buffer(255);
    for (size_t i = 0; i < buffer.size(); i++)
        buffer[i] = uint8_t(i * 37 + 11);
    buffer[5] = 1;  // protocol 1: described
    for (VKMDiscovery state : {VKM_STATUS_WATCH, VKM_DISCOVER_DEVICES, VKM_DISCOVER_ONE, VKM_DISCOVER_ALL}) {
        SCOPED_TRACE(int(state));
        d.setDiscoveryState(state);
        d.selectedId = uint32_t(buffer[0] | buffer[1] << 8 | buffer[2] << 16 | uint32_t(buffer[3]) << 24);
        d.selectedPin = buffer[4];
        const uint32_t loads = d.loads;
        for (int length = 0; length <= 255; length++) {
            const int r = d.updateBuffer(buffer.data(), uint8_t(length), 20);
            EXPECT_TRUE(r == 0 || r == VKMTelemetry::LOAD_FAILED);
            if (length < 7 && state != VKM_STATUS_WATCH) {
                EXPECT_EQ(d.loads, loads);
            }
        }
        EXPECT_LE(d.paramCount(), 5);
    }
    // A report that is cut to the link's buffer decodes within it.
    d.discoverDevice(HUB, 1);
    Bytes big = packet(HUB, 1, 1, 0, Bytes(200, 0x11));
    d.updateBuffer(big.data(), 255, 20);
    EXPECT_EQ(entry(6)->getValue(), 0x11111111);
}

TEST_F(Decoder, BrokenDescriptionFilesFailWithTheirCodeAndKeepWhatCameBefore)
{
    struct Case {
        const char* name;
        const char* value;  // the Voltage value object; the Temperature one follows it
        int result;
        size_t entries;  // name entry and values appended
    };
    const Case cases[] = {
        {"well formed", R"({"addr": 0, "size": 2, "label": "V", "unit": "V"})", 0, 3},
        {"addr 65536", R"({"addr": 65536, "size": 2, "label": "V", "unit": "V"})", 19, 1},
        {"addr 65280: its low byte", R"({"addr": 65280, "size": 2, "label": "V", "unit": "V"})", 0, 3},
        {"size 0", R"({"addr": 0, "size": 0, "label": "V", "unit": "V"})", 19, 1},
        {"size 5", R"({"addr": 0, "size": 5, "label": "V", "unit": "V"})", 19, 1},
        {"a mistyped size", R"({"addr": 0, "size": "2", "label": "V", "unit": "V"})", 19, 1},
        {"a mistyped label", R"({"addr": 0, "size": 2, "label": 7, "unit": "V"})", 19, 1},
        {"no unit", R"({"addr": 0, "size": 2, "label": "V"})", 19, 1},
        {"not an object", R"(12)", 19, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeFile("Devices/TELEM.jsn",
                         std::string(R"([{"Type": "Telem", "Protocol": 1, "Data": [)") + c.value
                             + R"(, {"addr": 2, "size": 1, "label": "T", "unit": "C"}]}])");
        d.discoverDevice(HUB, 1);
        EXPECT_EQ(feed(packet(HUB, 1, 1, 0, {1, 2, 3})), c.result);
        EXPECT_EQ(d.paramCount(), c.entries);
    }
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"a mistyped protocol", R"([{"Type": "Telem", "Protocol": "1", "Data": []}])"},
        {"a language list that is not one", R"([{"Type": "Lang", "Data": "en"}])"},
        {"a status bit 8",
         R"([{"Type": "Status", "Protocol": 1, "Data": [{"bit": 8, "label": "x", "file": "", "meaning": 1}]}])"},
        {"a status file name of 15 bytes",
         R"([{"Type": "Status", "Protocol": 1, "Data": [{"bit": 1, "label": "x", "file": "123456789012345", "meaning": 1}]}])"},
        {"a value address 256",
         R"([{"Type": "Status", "Protocol": 1, "Data": [{"bit": 1, "label": "x", "file": "", "meaning": 1, "valueaddr": 256}]}])"},
        {"nesting past 64", nullptr},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        folder.writeFile("Devices/TELEM.jsn", f.text ? f.text : std::string(70, '[') + std::string(70, ']'));
        d.setDiscoveryState(VKM_STATUS_WATCH);
        EXPECT_EQ(feed(packet(HUB, 1, 1, 0x02, {1})), 19);
    }
    // No file at all.
    std::remove("Devices/TELEM.jsn");
    d.setDiscoveryState(VKM_DISCOVER_DEVICES);
    EXPECT_EQ(feed(packet(HUB, 1, 1, 0, {1})), 19);
}

TEST_F(Decoder, AFileCutAtEveryByteNeverBreaksTheTables)
{
    const std::string text = TELEM;
    for (size_t cut = 0; cut <= text.size(); cut++) {
        folder.writeFile("Devices/TELEM.jsn", text.substr(0, cut));
        d.discoverDevice(HUB, 1);
        const int r = feed(packet(HUB, 1, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        ASSERT_TRUE(r == 0 || r == 19) << cut;
        EXPECT_LE(d.paramCount(), 5) << cut;
        if (cut == text.size()) {
            EXPECT_EQ(r, 0);
        }
    }
}

TEST_F(Decoder, LongTextsAreCutOnACharacterBoundary)
{
    const std::string label = std::string(43, 'a') + "\xC3\xA9" + "tail";  // é across byte 44
    folder.writeFile("Devices/TELEM.jsn",
                     R"([{"Type": "Telem", "Protocol": 1, "Name": ")" + label
                         + R"(", "Data": [{"addr": 0, "size": 1, "label": ")" + label
                         + "\", \"unit\": \"m\xC2\xB3xy\"}]}]");
    d.discoverDevice(HUB, 1);
    EXPECT_EQ(feed(packet(HUB, 1, 1, 0, {1})), 0);
    ASSERT_EQ(d.paramCount(), 2);
    EXPECT_EQ(std::string(d.params->data[0].label), std::string(43, 'a'));
    EXPECT_EQ(std::string(d.params->data[1].label), std::string(43, 'a'));
    EXPECT_EQ(std::string(d.params->data[1].unit), "m\xC2\xB3x");
}

TEST_F(Decoder, ARefusingHeapDropsAppendsAndNothingBreaks)
{
    // Many values: the table grows many times while the heap refuses once at each point in turn.
    std::string text = R"([{"Type": "Telem", "Protocol": 1, "Name": "Big", "Data": [)";
    for (int i = 0; i < 40; i++)
        text += std::string(i ? "," : "") + R"({"addr": )" + std::to_string(i)
            + R"(, "size": 1, "label": "v", "unit": ""})";
    text += "]}]";
    folder.writeFile("Devices/TELEM.jsn", text);
    for (int refuse = 1; refuse < 120; refuse++) {
        d.discoverDevice(HUB, 1);
        fwRefuseAllocation(refuse);
        const int r = feed(packet(HUB, 1, 1, 0, Bytes(23, 5)));
        fwRefuseAllocation(0);
        ASSERT_TRUE(r == 0 || r == 19) << refuse;
        EXPECT_LE(d.paramCount(), 41) << refuse;
        // Another load adds what was dropped.
        EXPECT_EQ(d.loadVKTelemetryProperties(), 0);
        EXPECT_EQ(d.paramCount(), 41) << refuse;
    }
}

}  // namespace test_vkmtelemetry
