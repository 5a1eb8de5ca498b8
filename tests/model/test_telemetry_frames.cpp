// Telemetry packets into the model: alarm letters, description, data and message frames (plain
// and scrambled), the VKM slots, the per-cycle VKM feed and hostile packets.

#include <gtest/gtest.h>

#include "audio/voice.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "gui/form.h"
#include "lua/luaengine.h"
#include "modeltest.h"
#include "runtime/bluetooth.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "telemetrytest.h"
#include "tempuserdir.h"

namespace test_telemetry_frames {

using namespace telemetrytest;

namespace {

// The id goes into the packet low byte first from byte 3 on, so bits 8 to 15 of the id land in
// byte 4. That byte decides whether the frame is scrambled: 0xA8 here, against 0x00 in the plain
// id.
constexpr uint32_t VARIO = 0x0000A821;  // scrambled: byte 4 is 0xA8
constexpr uint32_t PLAIN = 0x00120021;  // byte 4 is the plain marker

// Counts the packets passed on to Lua. SetUp clears the log, so the count starts at 0 in each test
// of the fixture.
uint32_t handedOn()
{
    return StandInLog::count("Lua::publishZTStream");
}

// A model with a vario described: name entry, climb (param 1) and altitude (param 2).
void describeVario(Model& m, uint32_t id = VARIO)
{
    // Parameter 0 holds the device's name, so one described vario takes three entries in the
    // sensor list.
    feed(m, description(id, 0, "Vario", ""));
    feed(m, description(id, 1, "Climb", "m/s"));
    feed(m, description(id, 2, "Altitude", "m"));
}

// INT32_MIN marks a missing sensor, but it can also be a decoded value. The decoding test
// therefore looks at the entry itself.
int32_t valueOf(Model& m, uint32_t id, uint8_t param)
{
    Telemetry* t = m.getTelemetryByIdPtr(id, param, nullptr);
    return t ? t->value : INT32_MIN;
}

// The guard is declared before the model, so it is constructed first and destroyed last.
class TelemetryFrames : public ::testing::Test {
protected:
    TelemetryGuard guard;
    Model m{8};

    void SetUp() override
    {
        // A model in pairing drops every packet and one with logging off ignores data frames, so
        // both are settled before a test feeds anything.
        stopPairing(m);
        config.loggingStatus = LOGGING_ON;
        StandInLog::clear();
    }
};

}  // namespace

// The frames are built scrambled, as they come over the link. Unscrambling must change the body,
// and scrambling the result again must give back the very same bytes.
TEST(TelemetryScrambling, RoundTripsEveryFrameTypeAndLeavesPlainFramesAlone)
{
    const Bytes frames[] = {
        description(VARIO, 1, "Climb", "m/s"),
        data(VARIO, {0x10, 0x85, 0x21, 0x34, 0x12}),
        message(VARIO, 3, 5, "Low voltage"),
        frame(3, VARIO, {1, 2, 3}),
    };
    for (const Bytes& wire : frames) {
        Bytes clear = wire;
        unscrambleTelemetry(clear.data(), static_cast<uint8_t>(clear.size()));
        // The first eight bytes (kind, byte 1 and the six that feed the key) stay readable.
        EXPECT_TRUE(std::equal(wire.begin(), wire.begin() + 8, clear.begin()));
        EXPECT_NE(wire, clear);
        EXPECT_EQ(scramble(clear), wire);
    }
    // Sent in the clear, the frame is taken as it is.
    const Bytes plain = description(PLAIN, 1, "Climb", "m/s");
    EXPECT_EQ(plain[4], TELEMETRY_PLAIN_MARKER);
    // The label starts at offset 10, after eight leading bytes, the parameter and the byte with
    // the two lengths.
    EXPECT_EQ(plain[10], 'C');
}

// The letter is the byte at offset 3, so a packet of three bytes has none to store. Handing on
// does not depend on whether anything was stored.
TEST_F(TelemetryFrames, AlarmPacketsStoreTheirLetterAndAreHandedOn)
{
    struct Case {
        Bytes packet;
        int morse;
        uint8_t vario;
    };
    const Case cases[] = {
        {{2, 0x00, 0x23}, 0, 0},  // too short: nothing stored, still handed on
        {{2, 0x00, 0x23, 0x41}, 0x41, 0},
        {{2, 0x10, 0x24, 0x42, 0x99}, 0, 0x42},
        {{7, 0x0F, 0x23, 0x41}, 0, 0},  // another kind is only handed on
    };
    for (const Case& c : cases) {
        morseAlarm = 0;
        varioAlarm = 0;
        // The 9 shows whether the timeout was touched: a vario letter sets it to 0, and the other
        // packets must leave it.
        varioAlarmTimeout = 9;
        const uint32_t before = handedOn();
        feed(m, c.packet);
        EXPECT_EQ(morseAlarm, c.morse);
        EXPECT_EQ(varioAlarm, c.vario);
        EXPECT_EQ(varioAlarmTimeout, c.vario ? 0 : 9);
        EXPECT_EQ(handedOn(), before + 1);
    }
    // Fewer than two bytes go nowhere.
    const uint8_t one = 2;
    m.parseTelemetry(&one, 1);
    m.parseTelemetry(nullptr, 5);
    // One for each case above; the two calls just made add nothing here or to the Bluetooth
    // blocks.
    EXPECT_EQ(handedOn(), 4u);
    EXPECT_EQ(ESP_BLE_sentBlocks(), 4u);
}

TEST_F(TelemetryFrames, DescriptionsBuildTheSortedListWithDisplayUnits)
{
    config.distanceFeet = 1;
    describeVario(m);
    feed(m, description(0xA300, 1, "Speed", "kPa"));
    // The degree sign is the single byte 0xB0. The literal is split because C is a hex digit and
    // would otherwise become part of the escape.
    feed(m,
         description(PLAIN, 1, "Temp",
                     "\xB0"
                     "C"));
    // Three entries of the vario, plus Speed and Temp from two other devices.
    ASSERT_EQ(m.telemDetect.count, 5);
    EXPECT_TRUE(sortedAndBounded(m));
    const Telemetry* climb = m.getTelemetryByIdPtr(VARIO, 1, nullptr);
    ASSERT_NE(climb, nullptr);
    EXPECT_STREQ(climb->label, "Climb");
    EXPECT_STREQ(climb->unit, "m/s");
    // The unit text stays "m/s" as received; only the index for the display follows the feet
    // setting.
    EXPECT_EQ(climb->unitIndex, 2);  // feet per second
    // 255 means described but without a value so far; a data item sets the age to 0.
    EXPECT_EQ(climb->age, 255);
    EXPECT_EQ(climb->flags, 0x01);
    EXPECT_EQ(m.getTelemetryByIdPtr(0xA300, 1, nullptr)->unitIndex, 0);
    EXPECT_STREQ(m.getTelemetryByIdPtr(PLAIN, 1, nullptr)->unit,
                 "\xB0"
                 "C");
    EXPECT_EQ(handedOn(), 5u);
}

// Lua must get the clear bytes, whatever came over the link. Packets that were not scrambled
// arrive there unchanged.
TEST_F(TelemetryFrames, TheUnscrambledCopyIsHandedOn)
{
    struct Case {
        Bytes packet;
        bool scrambled;
    };
    const Case cases[] = {
        {description(VARIO, 1, "Climb", "m/s"), true},
        {data(VARIO, {0x10, 0x05}), true},
        {description(PLAIN, 1, "Climb", "m/s"), false},
        {{2, 0x00, 0x23, 0x41}, false},
    };
    for (const Case& c : cases) {
        feed(m, c.packet);
        Bytes clear = c.packet;
        if (c.scrambled)
            unscrambleTelemetry(clear.data(), static_cast<uint8_t>(clear.size()));
        // The length is settled first, because the next line reads that many bytes from the
        // recorded stream.
        ASSERT_EQ(Lua::lastZTStreamLength, clear.size());
        EXPECT_EQ(Bytes(Lua::lastZTStream, Lua::lastZTStream + clear.size()), clear);
    }
}

TEST_F(TelemetryFrames, BadDescriptionsAreDroppedButHandedOn)
{
    struct Case {
        const char* name;
        Bytes packet;
    };
    // One byte carries both lengths, the label's in the upper five bits and the unit's in the
    // lower three. So 31 << 3 announces 31 label bytes where two follow, and 2 << 3 | 4 announces
    // four unit bytes where one follows. The embedded zero needs the explicit length 5, or the
    // string would end after "Cl".
    const Case cases[] = {
        {"label byte 0x7F",
         description(VARIO, 1,
                     "Cl\x7F"
                     "mb",
                     "m")},
        {"label byte 31", description(VARIO, 1, "Cl\x1Fmb", "m")},
        {"zero in the label", description(VARIO, 1, std::string("Cl\0mb", 5), "m")},
        {"unit byte 0xB1",
         description(VARIO, 1, "Climb",
                     "\xB1"
                     "C")},
        {"label past the end", frame(0, VARIO, {1, 31 << 3, 'A', 'B'})},
        {"unit past the end", frame(0, VARIO, {1, 2 << 3 | 4, 'A', 'B', 'm'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = handedOn();
        feed(m, c.packet);
        EXPECT_EQ(m.telemDetect.count, 0);
        EXPECT_EQ(handedOn(), before + 1);
    }
    // A unit of more than four announced bytes keeps four; an empty label is fine.
    feed(m, description(VARIO, 1, "", "abcdef"));
    ASSERT_EQ(m.telemDetect.count, 1);
    EXPECT_STREQ(m.telemDetect.data[0].unit, "abcd");
}

// Unlike a description with bad contents, a frame whose length field does not match its size is
// not even handed on.
TEST_F(TelemetryFrames, ALengthFieldThatDisagreesDropsThePacketUnhandled)
{
    Bytes p = description(VARIO, 1, "Climb", "m");
    p.push_back(0);
    feed(m, p);
    // The packet was one byte too long above; taking two away leaves it one byte short.
    p.resize(p.size() - 2);
    feed(m, p);
    EXPECT_EQ(m.telemDetect.count, 0);
    EXPECT_EQ(handedOn(), 0u);
}

TEST_F(TelemetryFrames, AChangedLabelRemovesTheWholeDeviceUntilDescribedAgain)
{
    describeVario(m);
    feed(m, description(0xA300, 1, "GPS speed", "m/s"));
    // Present: the name entry never changes, the same label changes nothing.
    feed(m, description(VARIO, 0, "Other name", ""));
    feed(m, description(VARIO, 1, "Climb", "km"));
    // Three vario entries and the GPS speed. The new unit "km" is no reason to drop anything, as
    // only the label is compared.
    EXPECT_EQ(m.telemDetect.count, 4);

    // Parameter 2 was "Altitude". The new label removes all three vario entries and is not itself
    // added; the other device keeps its entry.
    feed(m, description(VARIO, 2, "Height", "m"));
    ASSERT_EQ(m.telemDetect.count, 1);
    EXPECT_EQ(m.telemDetect.data[0].id, 0xA300u);
    describeVario(m);
    EXPECT_EQ(m.telemDetect.count, 4);

    // A translated label is compared with the frame's label translated.
    VoiceLabel climb;
    // With translation set, "Climb" is to be shown as "Steigen".
    climb.translation = 1;
    std::strcpy(climb.label, "Climb");
    std::strcpy(climb.file, "Steigen");
    globalVoice.labels.append(climb);
    Telemetry* stored = m.getTelemetryByIdPtr(VARIO, 1, nullptr);
    // Bit 0x40 marks the stored label as a translated one. If "Climb" from the frame were compared
    // with "Steigen" directly, the device would be removed.
    stored->flags |= 0x40;
    std::strcpy(stored->label, "Steigen");
    feed(m, description(VARIO, 1, "Climb", "m/s"));
    EXPECT_EQ(m.telemDetect.count, 4);
}

// The ids rise by one, so the 80 that fit are offsets 0 to 79. The list must refuse the rest
// without growing and without pushing out an earlier sensor.
TEST_F(TelemetryFrames, The81stSensorIsNotAdded)
{
    for (uint32_t i = 0; i < 90; i++)
        feed(m, description(0x0100A000u + i, 1, "S", ""));
    EXPECT_EQ(m.telemDetect.count, MAX_SENSORS);
    EXPECT_EQ(m.telemDetect.capacity, MAX_SENSORS);
    EXPECT_TRUE(sortedAndBounded(m));
    EXPECT_NE(m.getTelemetryByIdPtr(0x0100A000u + 79, 1, nullptr), nullptr);
    EXPECT_EQ(m.getTelemetryByIdPtr(0x0100A000u + 80, 1, nullptr), nullptr);
    // Values for a sensor that did not fit are ignored.
    feed(m, data(0x0100A000u + 85, {0x10, 0x05}));
    EXPECT_EQ(m.telemDetect.count, MAX_SENSORS);
}

// An item's first byte holds the parameter in its high nibble and the type in its low one; a high
// nibble of 0 means the parameter follows in a byte of its own. Values come low byte first. The
// highest byte has the sign in bit 7 and the decimals in bits 5 and 6.
TEST_F(TelemetryFrames, DataItemsDecodeEveryValueType)
{
    struct Case {
        const char* name;
        Bytes items;
        uint8_t param;
        int32_t value;
        uint8_t decimals;
        uint8_t type;
    };
    // In 0x85 the low five bits are 5 and the sign bit is set, giving 5 - 32 = -27. In 0x3234 bit
    // 13 is one decimal and the low 13 bits are 0x1234. The five-byte types take the value from
    // their first four bytes, so 0x80000000 reads as INT32_MIN although the fifth byte, 0x40, has
    // no sign bit. Types 2 and 3 give 0 whatever their bytes are.
    const Case cases[] = {
        {"type 0 negative", {0x10, 0x85}, 1, -27, 0, 0},
        {"type 0 decimals", {0x10, 0x65}, 1, 5, 3, 0},
        {"type 1", {0x11, 0x34, 0x32}, 1, 0x1234, 1, 1},
        {"type 1 negative", {0x11, 0x01, 0x80}, 1, -8191, 0, 1},
        {"type 2 is no value", {0x12, 0xFF, 0xFF}, 1, 0, 0, 2},
        {"type 3 is no value", {0x13, 0x12, 0x34}, 1, 0, 0, 3},
        {"type 4", {0x14, 0x01, 0x00, 0x40}, 1, 1, 2, 4},
        {"type 4 negative", {0x24, 0xFF, 0xFF, 0x9F}, 2, -1, 0, 4},
        {"type 8", {0x18, 0x10, 0x27, 0x00, 0x20}, 1, 10000, 1, 8},
        {"type 11 negative", {0x1B, 0xFE, 0xFF, 0xFF, 0xFF}, 1, -2, 3, 11},
        {"type 12", {0x1C, 0x00, 0x00, 0x00, 0x80, 0x40}, 1, INT32_MIN, 2, 12},
        {"type 15", {0x1F, 0xFF, 0xFF, 0xFF, 0x7F, 0x9F}, 1, INT32_MAX, 0, 15},
        {"parameter byte", {0x01, 0x20, 0x34, 0x12}, 32, 0x1234, 0, 1},
        {"parameter byte 0", {0x00, 0x00, 0x05}, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so that no value left by an earlier one can pass the checks.
        Model model(8);
        stopPairing(model);
        // The sensor must be described first, because data for an unknown one is ignored.
        feed(model, description(VARIO, c.param, "X", ""));
        feed(model, data(VARIO, c.items));
        const Telemetry* t = model.getTelemetryByIdPtr(VARIO, c.param, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->value, c.value);
        EXPECT_EQ(t->decimals, c.decimals);
        EXPECT_EQ(t->dataType, c.type);
        // The age drops to 0 for types without a value too: the item still counts as received.
        EXPECT_EQ(t->age, 0);
    }
}

TEST_F(TelemetryFrames, AtMostFifteenItemsAndNothingPastTheFrame)
{
    for (uint8_t p = 1; p <= 15; p++)
        feed(m, description(VARIO, p, "X", ""));
    // Twenty one-byte items: parameters 1..15, then 1..5 again with 30.
    Bytes twenty;
    // The second byte is a type 0 value, which has five bits and a sign, so 30 still fits. Items
    // 16 to 20 address parameters 1 to 5 again; if they were walked, those would read 30 and not
    // their own number.
    for (uint8_t i = 0; i < 20; i++) {
        twenty.push_back(static_cast<uint8_t>((i % 15 + 1) << 4));
        twenty.push_back(i < 15 ? i + 1 : 30);
    }
    feed(m, data(VARIO, twenty));
    for (uint8_t p = 1; p <= 15; p++)
        EXPECT_EQ(valueOf(m, VARIO, p), p) << int(p);

    // The walk ends at an item whose value would pass the end: the one before it counts.
    feed(m, data(VARIO, {0x10, 0x07, 0x28, 0x01}));
    EXPECT_EQ(valueOf(m, VARIO, 1), 7);
    EXPECT_EQ(valueOf(m, VARIO, 2), 2);
    // The walk stops at offset L - 6, the body's end: the frame's last byte starts no item.
    feed(m, data(VARIO, {0x10, 0x09}));
    EXPECT_EQ(valueOf(m, VARIO, 1), 9);
    EXPECT_EQ(valueOf(m, VARIO, 2), 2);
}

// Only data frames are held back: descriptions still extend the list while logging is off, here
// from three entries to four.
TEST_F(TelemetryFrames, DataFramesWaitWhileLoggingIsOff)
{
    describeVario(m);
    config.loggingStatus = LOGGING_OFF;
    feed(m, data(VARIO, {0x10, 0x05}));
    EXPECT_EQ(m.getTelemetryByIdPtr(VARIO, 1, nullptr)->age, 255);
    feed(m, description(VARIO, 3, "Volt", "V"));
    EXPECT_EQ(m.telemDetect.count, 4);
    // Receiving is enough for values to be stored again; it need not be LOGGING_ON.
    config.loggingStatus = LOGGING_RECEIVE;
    feed(m, data(VARIO, {0x10, 0x05}));
    EXPECT_EQ(valueOf(m, VARIO, 1), 5);
}

TEST_F(TelemetryFrames, MessagesShowAsTextNeverAsAFormat)
{
    struct Case {
        const char* name;
        Bytes packet;
        const char* device;  // null: unknown on the link
        const char* shown;
    };
    // The text is cut to 17 characters, and a device name with its colon comes on top of that.
    // Percent signs in the name or the text must come out as they are, since both arrive over the
    // link. The degree byte 0xB0 turns into its two UTF-8 bytes.
    const Case cases[] = {
        {"unknown device", message(VARIO, 4, 2, "Low voltage"), nullptr, "Low voltage"},
        {"cut at 17", message(VARIO, 4, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"), nullptr, "ABCDEFGHIJKLMNOPQ"},
        {"named", message(VARIO, 4, 2, "Low voltage"), "MUI-30", "MUI-30: Low voltage"},
        {"longest", message(VARIO, 4, 2, "0123456789abcdefgh"), "VeryLongName",
         "VeryLongName: 0123456789abcdefg"},
        {"percent signs", message(VARIO, 4, 2, "%s%n%x"), "%s%d", "%s%d: %s%n%x"},
        {"degree byte", message(VARIO, 4, 2, "20\xB0"), nullptr, "20\xC2\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device list is emptied first, so a name added for one case does not prefix the next
        // message.
        deviceSettings.reset(true);
        if (c.device)
            deviceSettings.addDevice(VARIO, 1, 0, 0, 0, 0, 0, c.device, 0, 0, 0);
        StatusLine::clearStatusMessage();
        feed(m, c.packet);
        EXPECT_EQ(text(StatusLine::statusMessage), c.shown);
        EXPECT_EQ(StatusLine::messageClass, 2);
        EXPECT_EQ(StatusLine::messageType, 4);
    }
    // A text announced past the frame's end shows nothing and is still handed on.
    StatusLine::clearStatusMessage();
    const uint32_t before = handedOn();
    // The second byte has the class in its upper three bits and the text length in the lower five:
    // nine bytes are announced and two follow.
    feed(m, frame(2, VARIO, {4, 2 << 5 | 9, 'A', 'B'}));
    EXPECT_EQ(StatusLine::statusMessage.length, 0);
    EXPECT_EQ(handedOn(), before + 1);
}

TEST_F(TelemetryFrames, PairingDropsEveryPacket)
{
    // Either receiver's pairing bit alone must be enough. stopPairing clears it before the next
    // pass, so the two are tested apart.
    const uint8_t bits[] = {ALARM_PAIRING_RX1, ALARM_PAIRING_RX2};
    for (uint8_t bit : bits) {
        m.alarmFlags |= bit;
        describeVario(m);
        feed(m, {2, 0, 0x23, 0x41});
        stopPairing(m);
    }
    // The 900 pairing is a radio flag and not an alarm flag, and blocks descriptions all the same.
    m.radioFlags |= RADIO_PAIRING900;
    describeVario(m);
    EXPECT_EQ(m.telemDetect.count, 0);
    EXPECT_EQ(morseAlarm, 0);
    EXPECT_EQ(handedOn(), 0u);
}

TEST_F(TelemetryFrames, VkmPayloadsFillEveryMatchingSlot)
{
    // The width of the value in bytes is passed in the slot's flags.
    auto vkm = [](uint8_t pin, uint8_t address, uint8_t size) {
        VKMParam p;
        p.deviceId = 0x44332211;
        p.pin = pin;
        p.protocol = 1;
        p.address = address;
        p.flags = size;
        return p;
    };
    m.setVKMTelemetryParam(0, vkm(2, 0, 2));  // value 0xFF38 = -200
    m.setVKMTelemetryParam(1, vkm(2, 0, 1));  // same bytes, one of them: 0x38
    m.setVKMTelemetryParam(2, vkm(2, 2, 4));  // 4 bytes at 2
    m.setVKMTelemetryParam(3, vkm(2, 4, 3));  // a width it cannot read
    m.setVKMTelemetryParam(4, vkm(3, 0, 2));  // another pin
    m.setVKMTelemetryParam(5, vkm(2, 6, 2));  // past the payload
    m.vkmData[3].value[0] = 9;
    m.vkmData[3].dataMarker = 0xFF;
    // Four bytes of device id, low byte first, then pin, protocol and one more byte; the values
    // start at offset 7, and a slot's address counts from there. Slot 0 reads 0x38, 0xFF as 0xFF38
    // = -200, slot 2 reads the four bytes from offset 9.
    const uint8_t payload[] = {0x11, 0x22, 0x33, 0x44, 2, 1, 0, 0x38, 0xFF, 0x01, 0x02, 0x03, 0x84, 0x05};
    // Payload length 14 = 7 + 6 + 2 - 1: slot 5 misses its last byte.
    m.parseVKMTelPacket(payload, sizeof payload);

    EXPECT_EQ(m.vkmData[0].getValue(), -200);
    EXPECT_EQ(m.vkmData[0].dataMarker, 0);
    // The fresh bit shares the flags field with the width, so setting it must leave the width
    // intact.
    EXPECT_TRUE(m.vkmData[0].flags & VKM_FRESH);
    // The first value sets both extremes; otherwise a maximum of 0 would stand above -200.
    EXPECT_EQ(m.vkmData[0].minimum, -200);
    EXPECT_EQ(m.vkmData[0].maximum, -200);
    EXPECT_EQ(m.vkmData[1].getValue(), 0x38);
    EXPECT_EQ(m.vkmData[2].getValue(), static_cast<int32_t>(0x84030201u));
    EXPECT_EQ(m.vkmData[2].minimum, 0);  // four bytes keep no extremes
    EXPECT_EQ(m.vkmData[3].getValue(), 0);
    EXPECT_EQ(m.vkmData[3].dataMarker, 0xFF);
    EXPECT_EQ(m.vkmData[4].dataMarker, 0xFF);
    EXPECT_EQ(m.vkmData[5].dataMarker, 0xFF);

    // Extremes follow the value once they are set.
    const uint8_t higher[] = {0x11, 0x22, 0x33, 0x44, 2, 1, 0, 0x10, 0x00};
    m.parseVKMTelPacket(higher, sizeof higher);
    EXPECT_EQ(m.vkmData[0].minimum, -200);
    EXPECT_EQ(m.vkmData[0].maximum, 16);
    EXPECT_EQ(m.vkmData[2].getValue(), static_cast<int32_t>(0x84030201u));  // not in this payload

    // The slot finder compares device id, pin and address; the accessors stop at 15.
    EXPECT_EQ(m.findVKMTelemetryParam(vkm(2, 2, 1)), &m.vkmData[2]);
    EXPECT_EQ(m.findVKMTelemetryParam(vkm(7, 2, 4)), nullptr);
    EXPECT_EQ(m.getVKMTelemetryParam(15), &m.vkmData[15]);
    // The slots run from 0 to 15; index 16 gives null, and setting it is refused.
    EXPECT_EQ(m.getVKMTelemetryParam(16), nullptr);
    EXPECT_FALSE(m.setVKMTelemetryParam(16, vkm(1, 1, 1)));
    EXPECT_EQ(m.getVKMTelemetry(), &vkmtelemetrydb);
}

// Whether or not the link accepts the packet as VKM data, it is handed on to Lua. The slot reads
// one byte at address 0, which is the 0x2A at the end of the payload.
TEST_F(TelemetryFrames, DeviceLinkPacketsReachTheSlotsOnlyWhenTheLinkTakesThemAsVkmData)
{
    VKMParam p;
    p.deviceId = 0x44332211;
    p.pin = 2;
    p.protocol = 1;
    p.flags = 1;
    struct Case {
        const char* name;
        Bytes packet;   // kind, sequence, type, length B, then the payload
        int32_t value;  // -1: the slot stays without data
    };
    const Bytes payload = {0x11, 0x22, 0x33, 0x44, 2, 1, 0, 0x2A};
    // The count is given apart from the bytes, so a packet can announce more than it holds. cut
    // takes bytes off the payload's end.
    const auto packet = [&payload](uint8_t sequence, uint8_t count, size_t cut) {
        Bytes b = {6, sequence, 'j', count};
        b.insert(b.end(), payload.begin(), payload.end() - long(cut));
        return b;
    };
    // The last case has an honest count of 7, but that covers just the bytes before the value, so
    // the slot has nothing to read.
    const Case cases[] = {
        {"a VKM packet", packet(0, 8, 0), 0x2A},
        {"a sequence byte other than 0: an answer, not VKM data", packet(5, 8, 0), -1},
        {"a count past the bytes received: ignored", packet(0, 30, 0), -1},
        {"the value cut off", packet(0, 7, 1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the slot first brings its marker back to 0xFF, which is how a slot without data
        // is recognised below.
        m.vkmData[0].reset();
        m.setVKMTelemetryParam(0, p);
        const uint32_t before = handedOn();
        feed(m, c.packet);
        EXPECT_EQ(handedOn(), before + 1);
        if (c.value < 0) {
            EXPECT_EQ(m.vkmData[0].dataMarker, 0xFF);
        } else {
            EXPECT_EQ(m.vkmData[0].getValue(), c.value);
        }
    }
}

TEST_F(TelemetryFrames, TheVkmFeedTakesTheLinksBufferAndTwoSimulatedRecords)
{
    // In device discovery the decoder latches every full packet's device and pin; without a
    // description file each one makes it try the file again.
    TempUserDir folder;
    vkmtelemetrydb.setDiscoveryState(VKM_DISCOVER_DEVICES);
    // A buffer without the leading kind byte: sequence, type, a count of 9, then the payload. The
    // bytes not listed are zero and fill the payload up to those nine.
    const uint8_t vkm[12] = {0, 'j', 9, 0x55, 0x66, 0, 0, 7, 1};
    ASSERT_TRUE(deviceSettings.receivePacket(vkm, sizeof vkm));
    m.checkVKMTelemetry(20);
    // The feed was called with no access open, so it must have closed the one it used.
    EXPECT_FALSE(modelEditing);
    EXPECT_EQ(vkmtelemetrydb.deviceId, 0x6655u);
    EXPECT_EQ(vkmtelemetrydb.pin, 7);
    EXPECT_EQ(vkmtelemetrydb.loads, 1u);
    // A failed update shows its result code's text.
    EXPECT_EQ(text(StatusLine::statusMessage), text(*Locale::get(313 + 19)));
    // Called 50 times: the pending buffer once, the simulated records (pins 1, then 2) at counts
    // 25 and 0, nothing in between.
    std::vector<uint8_t> pins;
    for (int i = 1; i < 50; i++) {
        m.checkVKMTelemetry(20);
        // loads goes up by one with each record decoded. It was 1 after the pending buffer, so a
        // count other than pins.size() + 1 means this call brought a new record, whose pin is
        // noted.
        if (vkmtelemetrydb.loads != pins.size() + 1)
            pins.push_back(vkmtelemetrydb.pin);
    }
    EXPECT_EQ(pins, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(vkmtelemetrydb.deviceId, 0x44332211u);
    // The counter has wrapped: 50 calls, with the one before the loop, make a full round.
    EXPECT_EQ(vkmSimulationCount, 0);

    // Inside an open access the feed keeps it open.
    Model::startEditing();
    // An access opened by the caller belongs to the caller; closing it here would end the edit
    // halfway.
    m.checkVKMTelemetry(20);
    EXPECT_TRUE(modelEditing);
    m.finishEditing(false);
}

TEST_F(TelemetryFrames, RandomAndMutatedFramesNeverReadPastThePacket)
{
    // The seed is fixed, so a failing packet number can be reproduced.
    std::mt19937 random(20261214);
    std::vector<Bytes> valid;
    for (uint32_t d = 0; d < 12; d++) {
        // Every third id carries the plain marker in byte 4 and the others 0xA8, so both the clear
        // and the scrambled path are exercised.
        const uint32_t id = d % 3 == 0 ? (0x00120000u | d) : (0xA800u + d) | (d << 24);
        valid.push_back(description(id, static_cast<uint8_t>(d % 4), "Sensor" + std::to_string(d), "m"));
        valid.push_back(data(id, {0x10, 0x05, 0x21, 0x01, 0x80, 0x01, 0x07, 0x1C, 1, 2, 3, 4, 5}));
        valid.push_back(message(id, 1, 2, "Message %s"));
    }
    // One slot is assigned so that VKM packets have somewhere to store a value.
    VKMParam p;
    p.deviceId = 0x44332211;
    p.pin = 2;
    p.protocol = 1;
    p.address = 3;
    p.flags = 4;
    m.setVKMTelemetryParam(0, p);
    for (int i = 0; i < 6000; i++) {
        Bytes packet;
        // Shape 0 is random bytes, 1 and 2 are valid frames with changed bytes, and 3 is such a
        // frame also cut short, possibly to nothing.
        const int shape = random() % 4;
        if (shape == 0) {
            packet.resize(random() % 64);
            for (uint8_t& b : packet)
                b = static_cast<uint8_t>(random());
            if (!packet.empty())
                packet[0] = (random() % 2) ? 2 : 6;
        } else {
            packet = valid[random() % valid.size()];
            // One to three bytes are overwritten, before any cutting, while the packet is sure not
            // to be empty and the modulo has a nonzero divisor.
            const int edits = 1 + random() % 3;
            for (int e = 0; e < edits; e++)
                packet[random() % packet.size()] = static_cast<uint8_t>(random());
            if (shape == 3)
                packet.resize(random() % (packet.size() + 1));
            // Frames keep a consistent length field half of the time, so bodies get walked.
            if (packet.size() >= 3 && random() % 2)
                packet[2] = static_cast<uint8_t>((packet[2] & 0xC0) | ((packet.size() - 3) & 0x3F));
        }
        // An exact-size heap copy: the address checker reports any read past it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[packet.empty() ? 1 : packet.size()]);
        if (!packet.empty())
            std::memcpy(exact.get(), packet.data(), packet.size());
        m.parseTelemetry(packet.empty() ? nullptr : exact.get(), static_cast<uint8_t>(packet.size()));
        // Whatever was fed, the sensor list must stay sorted and within its limit after each
        // packet, not just at the end.
        ASSERT_TRUE(sortedAndBounded(m)) << "packet " << i;
    }
    // Shows that some descriptions did get through; if all packets had been refused, the checks
    // above would have passed without testing much.
    EXPECT_GT(m.telemDetect.count, 0);
}

}  // namespace test_telemetry_frames
