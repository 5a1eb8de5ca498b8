// The simulated devices' answers, byte by byte, as the device layer receives them.

#include "devicesimulate.h"
#include "lcdhost.h"
#include "ptypeer.h"
#include "settingshome.h"

#include "telemetry/devicestruct.h"

#include <gtest/gtest.h>

namespace test_devicesimulate_answers {

namespace {

// A name field is 12 bytes wide, zero-filled at the end and cut at 12 without a terminator: "Servo
// unit" gives its 10 letters and two zeros.
LinkBytes name12(const char* s)
{
    LinkBytes n(12, 0);
    for (size_t i = 0; s[i] && i < 12; i++)
        n[i] = static_cast<uint8_t>(s[i]);
    return n;
}

// Joins header, name and tail in order, so that an expected packet can be written field by field.
LinkBytes cat(std::initializer_list<LinkBytes> parts)
{
    LinkBytes out;
    for (const LinkBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length byte counts the four id bytes, sent low byte first, and the payload, but not the
// three header bytes: a one-byte payload gives 5 in a packet of 8.
LinkBytes request(uint8_t seq, uint8_t type, uint32_t id, const LinkBytes& payload)
{
    LinkBytes r = {seq,
                   type,
                   static_cast<uint8_t>(4 + payload.size()),
                   uint8_t(id),
                   uint8_t(id >> 8),
                   uint8_t(id >> 16),
                   uint8_t(id >> 24)};
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}

// The device list and the transfer state outlive a test, so both are put back before and after;
// otherwise a listing left open by one test would change what the next one is answered.
class SimulatedDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();
        deviceSettings.reset(true);
        DeviceSimulate::ftpOperation = 0;
    }
    void TearDown() override
    {
        deviceSettings.reset(true);
        DeviceSimulate::ftpOperation = 0;
    }

    // The answer to r, or an empty one when the simulation let it go to the line.
    LinkBytes ask(const LinkBytes& r)
    {
        // The answer's length comes back through n, and only those bytes are copied out of the
        // buffer.
        uint8_t answer[DeviceSimulate::PACKET_MAX];
        uint8_t n = 0;
        if (!DeviceSimulate::localAnswer(r.data(), uint8_t(r.size()), answer, &n))
            return {};
        return LinkBytes(answer, answer + n);
    }

    // Members are built in this order and destroyed in reverse, so the settings home is there for
    // the link's whole life.
    SettingsHome home;
    DeviceSimulate link;
};

}  // namespace

TEST_F(SimulatedDevices, IdentifyTheThreeReceiversAndListedDevices)
{
    // The values given here come back in the fifth case's answer: hardware 0x0501 as 01 05, then 2
    // and 3, the padded name, and 7, 1, 4 at the end.
    deviceSettings.addDevice(0x1234, 0, 0x0501, 0, 0, 2, 3, "Servo unit", 7, 1, 4);
    struct Case {
        LinkBytes req;
        LinkBytes answer;
    } cases[] = {
        {request(1, 'P', 0xFF00FF00, {0}),
         cat({{1, '@', 0x08, 0x00, 0xFF, 0x00, 0xFF, 0x75, 0x06, 1, 4}, name12("NOLK ZT"), {1, 1}})},
        {request(2, 'P', 0xFF00FF00, {1}), {}},  // an extension port: to the line
        {request(3, 'P', 0x11111111, {0}),
         cat({{3, '@', 0x17, 0x11, 0x11, 0x11, 0x11, 0xA1, 0x06, 1, 6}, name12("K5 ZT"), {1, 1, 5}})},
        {request(4, 'P', 0x99009900, {0}),
         cat({{4, '@', 0x08, 0x00, 0x99, 0x00, 0x99, 0xA1, 0x06, 1, 6}, name12("QOV3")})},
        {request(5, 'P', 0x1234, {0}),
         cat({{5, '@', 0x17, 0x34, 0x12, 0, 0, 0x01, 0x05, 2, 3}, name12("Servo unit"), {7, 1, 4}})},
        {request(6, 'P', 0x4321, {0}), {}},     // not listed
        {request(7, 'W', 0x12345678, {}), {}},  // not simulated
        {request(8, 'Q', 0x11111111, {}), {}},  // unknown type
    };
    // The sequence byte doubles as the case number in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.req), c.answer) << "request " << int(c.req[0]);
    // Eleven bytes up to the name and 12 of name make 23; the tails after it add 2, 3 and 0.
    EXPECT_EQ(cases[0].answer.size(), 25u);
    EXPECT_EQ(cases[2].answer.size(), 26u);
    EXPECT_EQ(cases[3].answer.size(), 23u);
}

TEST_F(SimulatedDevices, ListTheFilesToTheEnd)
{
    // Starting the listing already brings the first entry; after that an 'e' packet naming the
    // block just received asks for the next.
    const LinkBytes first = ask(request(1, 'a', 0x11111111, {}));
    // The length 18 is the block number, a four-byte value and the 13 letters of the name; the
    // closing zero is sent but not counted.
    EXPECT_EQ(first,
              cat({{1, 'd', 18, 1, 100, 0, 0, 0},
                   LinkBytes({'F', 'i', 'l', 'e', 'n', 'a', 'm', 'e', '1', '.', 't', 'x', 't', 0})}));
    EXPECT_EQ(DeviceSimulate::ftpOperation, 3);
    const LinkBytes second = ask({2, 'e', 1, 1});
    EXPECT_EQ(second,
              cat({{2, 'd', 14, 2, 0xE8, 0x03, 0, 0},
                   LinkBytes({'F', 'i', 'l', 'e', '2', '.', 'b', 'i', 'n', 0})}));
    // A block with nothing but its number ends the list and clears the transfer state.
    EXPECT_EQ(ask({3, 'e', 1, 2}), LinkBytes({3, 'd', 1, 3}));
    EXPECT_EQ(DeviceSimulate::ftpOperation, 0);
    EXPECT_EQ(ask({4, 'e', 1, 3}), LinkBytes());  // nothing is being listed any more
}

TEST_F(SimulatedDevices, ReadAFileOfTwoHundredBlocks)
{
    LinkBytes block(24, 'A');
    block[0] = 1, block[1] = 'd', block[2] = 0x1F, block[3] = 1;
    EXPECT_EQ(ask(request(1, 'b', 0x11111111, {})), block);
    // Acknowledging block k brings block k + 1, so the loop ends having received block 200, which
    // still fits the one-byte number.
    for (uint8_t k = 1; k < 200; k++) {
        const LinkBytes a = ask({k, 'e', 1, k});
        ASSERT_EQ(a.size(), 24u);
        EXPECT_EQ(a[3], k + 1);
    }
    // 0xC9 is 201, the number after the last full block, sent without data as the end mark.
    EXPECT_EQ(ask({9, 'e', 1, 200}), LinkBytes({9, 'd', 1, 0xC9}));
    EXPECT_EQ(DeviceSimulate::ftpOperation, 0);
}

TEST_F(SimulatedDevices, WriteAFileAndEndIt)
{
    EXPECT_EQ(ask(request(1, 'c', 0x11111111, {})), LinkBytes({1, 'e', 1, 1}));
    EXPECT_EQ(DeviceSimulate::ftpOperation, 2);
    // The acknowledgement repeats the block number it was sent, here 7, although 1 was the last
    // one named.
    EXPECT_EQ(ask({2, 'd', 5, 7, 0, 0, 0, 0}), LinkBytes({2, 'e', 1, 7}));  // any device while writing
    const LinkBytes end = request(3, 'h', 0x11111111, {9});
    // The closing answer repeats the id and puts 0 where the request had 9.
    EXPECT_EQ(ask(end), LinkBytes({3, 'h', 5, 0x11, 0x11, 0x11, 0x11, 0}));
    EXPECT_EQ(DeviceSimulate::ftpOperation, 0);
    EXPECT_EQ(ask({4, 'd', 5, 8, 0, 0, 0, 0}), LinkBytes());  // no longer writing: to the line
}

TEST_F(SimulatedDevices, ATransferWithARealDeviceEndsTheSimulatedOne)
{
    ask(request(1, 'a', 0x11111111, {}));
    ASSERT_EQ(DeviceSimulate::ftpOperation, 3);
    // An 'e' packet carries no device id, so with the old state kept, the simulation would answer
    // acknowledgements meant for the real device.
    EXPECT_EQ(ask(request(2, 'b', 0x12345678, {})), LinkBytes());
    EXPECT_EQ(DeviceSimulate::ftpOperation, 0);
}

TEST_F(SimulatedDevices, ReadsAnswerZerosWithinThePacketLimitAndWritesEchoStatusZero)
{
    // The length 14 is the id (4), a zero status (1), and two items of address, count and zeros (3
    // + 2 and 3 + 1).
    EXPECT_EQ(ask(request(1, 'W', 0x99009900, {0x10, 0x00, 2, 0x20, 0x00, 1})),
              LinkBytes({1, 'W', 14, 0x00, 0x99, 0x00, 0x99, 0, 0x10, 0x00, 2, 0, 0, 0x20, 0x00, 1, 0}));
    EXPECT_EQ(ask(request(2, 'W', 0xFF00FF00, {})), LinkBytes({2, 'W', 5, 0x00, 0xFF, 0x00, 0xFF, 0}));
    // Items that would pass 30 bytes are left out; the length byte matches what was kept.
    const LinkBytes big = ask(request(3, 'W', 0x11111111, {1, 0, 10, 2, 0, 10, 3, 0, 4}));
    // The first item makes 3 + 5 + 13 = 21 bytes and the second would make 34. The third would fit
    // at 28 but is dropped too, so filling stops at the first item that does not fit.
    ASSERT_EQ(big.size(), 21u);
    EXPECT_EQ(big[2], 18);
    // The write comes back whole except for its first payload byte, which becomes 0; with 0x04 in
    // that byte, as in the next request, there is no answer.
    EXPECT_EQ(ask(request(4, 'T', 0x11111111, {0x01, 5, 0, 1, 9})),
              request(4, 'T', 0x11111111, {0x00, 5, 0, 1, 9}));
    EXPECT_EQ(ask(request(5, 'T', 0x11111111, {0x04, 5, 0, 1, 9})), LinkBytes());
    EXPECT_EQ(ask(request(6, 'X', 0x11111111, {0x33})), request(6, 'X', 0x11111111, {0x00}));
    // A single byte is too short to hold a type or length and gets no answer.
    EXPECT_EQ(ask({7}), LinkBytes());
}

}  // namespace test_devicesimulate_answers
