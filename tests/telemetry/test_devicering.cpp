// The device layer's request ring through its public operations: taking slots, handing packets
// out with their retries, the devices that stop answering, matching answers and handing them over.

#include "debuglines.h"
#include "devicetest.h"
#include "lua/luaengine.h"
#include "model/config.h"

#include <gtest/gtest.h>

#include <string>

namespace test_devicering {

using namespace devicetest;

namespace {

// Drives the request ring from both ends: requests are queued, handed out packet by packet,
// answered with hand-built packets and then collected. A request takes a free slot and, when built
// by the ring, the next sequence byte; an answer finds its slot again by that byte. What follows
// depends on the request: the answer is kept for collection, passed on as telemetry or just
// consumed, and an unanswered request expires after its retry limit. Requests with a code have
// their own collection call and report a time-out instead of losing the device. The tests read
// slots directly, so they rely on slots being filled in order after the head.
constexpr uint32_t ID = 0x00A10001;

// Queues `n` unaddressed requests; false when one was refused.
bool queueFillers(DeviceStruct& d, int n, uint8_t retryLimit = 15)
{
    // Stops at the first refusal; the fillers queued before it stay in the ring.
    for (int i = 0; i < n; i++)
        if (!d.addGeneralBufferCommand('Q', nullptr, 0, 0, retryLimit, 0))
            return false;
    return true;
}

}  // namespace

// The ring has ten slots, and the search for a free one starts after the head and does not come
// back to it. Nine requests therefore fit, whether the head slot is free or still waiting.
TEST(DeviceRing, NineRequestsFillTheRingAroundHeadAndTheTenthIsRefused)
{
    // Head on its free first slot: slots 1..9 take the nine.
    Quiet d;
    ASSERT_TRUE(queueFillers(d, 9));
    const uint8_t sequence = d.sequence;
    EXPECT_FALSE(d.addGeneralBufferCommand('Q', nullptr, 0, 0, 15, 0));
    // Sequence bytes must follow the requests really queued, so a refusal leaves the counter
    // alone.
    EXPECT_EQ(d.sequence, sequence);  // a refused request takes no sequence byte
    EXPECT_EQ(d.requestSlots[0].state, SLOT_FREE);
    EXPECT_EQ(d.requestSlots[1].packet[0], 0);

    // Head moved on to slot 4, which still waits: the nine others are taken from slot 5 on,
    // wrapping, and slot 4 keeps its request.
    Quiet e;
    ASSERT_TRUE(queueFillers(e, 4, 0));  // limit 0: each frees its slot as it goes out
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(next(e).empty());
    // Slots 1 to 3 were sent and freed, so the head now rests on the fourth filler, which is still
    // waiting.
    ASSERT_EQ(e.head, 4);
    ASSERT_TRUE(queueFillers(e, 9));
    EXPECT_FALSE(e.addGeneralBufferCommand('Q', nullptr, 0, 0, 15, 0));
    EXPECT_EQ(e.queuedCount(), 10);
    EXPECT_EQ(e.requestSlots[4].packet[0], 3);   // the fourth filler
    EXPECT_EQ(e.requestSlots[5].packet[0], 4);   // the first of the nine
    // The nine take slots 5 to 9 and then 0 to 3 with sequence bytes 4 to 12, so slot 3 gets 12.
    EXPECT_EQ(e.requestSlots[3].packet[0], 12);  // the last, after the wrap
}

// A packet holds 3 to 30 bytes. Three header bytes and four id bytes leave 23 for a payload, and
// the mode byte of a write leaves 22 for its items. The payload limit is the same for an
// unaddressed request, although it has no id to carry.
TEST(DeviceRing, QueueingRefusesWhatDoesNotFit)
{
    Quiet d;
    const Bytes big(31, 'x');
    struct Case {
        const char* name;
        bool queued;
        bool (*queue)(DeviceStruct&, const Bytes&);
    };
    const Case cases[] = {
        {"a packet of one byte", false,
         [](DeviceStruct& s, const Bytes& b) { return s.addBuffer(b.data(), 1, 1); }},
        {"a packet of 31 bytes", false,
         [](DeviceStruct& s, const Bytes& b) { return s.addBuffer(b.data(), 31, 1); }},
        {"a packet of 30 bytes", true,
         [](DeviceStruct& s, const Bytes& b) { return s.addBuffer(b.data(), 30, 1); }},
        {"a payload of 24 bytes", false,
         [](DeviceStruct& s, const Bytes& b) {
             return s.addGeneralBufferCommand('W', b.data(), 24, 0, 1, 0);
         }},
        {"a payload of 23 bytes to a device", true,
         [](DeviceStruct& s, const Bytes& b) {
             return s.addGeneralBufferCommand('W', b.data(), 23, 7, 1, 0);
         }},
        {"items of 23 bytes", false,
         [](DeviceStruct& s, const Bytes& b) {
             return s.addWriteBufferCommand(b.data(), 23, 8, 1, 0, true);
         }},
        {"items of 22 bytes", true,
         [](DeviceStruct& s, const Bytes& b) {
             return s.addWriteBufferCommand(b.data(), 22, 8, 1, 0, true);
         }},
        {"a null payload with a length", false,
         [](DeviceStruct& s, const Bytes&) { return s.addGeneralBufferCommand('W', nullptr, 2, 0, 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one ring, so each compares with the count just before it; a refused
        // request must not occupy a slot.
        const uint8_t queued = d.queuedCount();
        EXPECT_EQ(c.queue(d, big), c.queued);
        EXPECT_EQ(d.queuedCount(), queued + (c.queued ? 1 : 0));
    }
    // Built requests are whole packets: 30 bytes with the count byte 27.
    ASSERT_EQ(d.queuedCount(), 3);
    // Slot 1 holds the raw packet of 30 bytes, slot 2 the first built one. Its count byte leaves
    // out the three header bytes: 30 - 3 = 27.
    EXPECT_EQ(d.requestSlots[2].length, 30);
    EXPECT_EQ(d.requestSlots[2].packet[2], 27);
    EXPECT_EQ(d.requestSlots[3].length, 30);
    // Sequence byte 1, because addBuffer takes a finished packet and uses none. Then come the
    // letter, the count, id 8 with its low byte first, and mode 0.
    EXPECT_EQ(Bytes(d.requestSlots[3].packet, d.requestSlots[3].packet + 8),
              Bytes({1, 'T', 27, 8, 0, 0, 0, 0}));
}

TEST(DeviceRing, ARequestToADeviceWaitsForTheOnePendingUnlessForced)
{
    Quiet d;
    // A 16-bit address 10, a size of 1 and the value 5. A read sends the first three bytes, a
    // write all four.
    const uint8_t items[4] = {10, 0, 1, 5};
    ASSERT_TRUE(d.addReadBufferCommand(items, 3, ID, 15));
    EXPECT_TRUE(d.isPending(ID));
    EXPECT_FALSE(d.addReadBufferCommand(items, 3, ID, 15));
    EXPECT_FALSE(d.addGeneralBufferCommand('a', nullptr, 0, ID, 15, 0));
    EXPECT_FALSE(d.addWriteBufferCommand(items, 4, ID, 1, 0, false));
    EXPECT_TRUE(d.addWriteBufferCommand(items, 4, ID, 1, 0, true));
    EXPECT_TRUE(d.addReadBufferCommand(items, 3, ID + 1, 15));          // another device
    EXPECT_TRUE(d.addGeneralBufferCommand('Q', nullptr, 0, 0, 15, 0));  // unaddressed
    EXPECT_EQ(d.queuedCount(), 4);
    // Once answered it is no longer pending.
    d.reset(false);
    ASSERT_TRUE(d.addReadBufferCommand(items, 3, ID, 15));
    receive(d, addressed(uint8_t(d.sequence - 1), 'W', ID, {0, 10, 0, 1, 42}));
    // The answer has not been collected yet, but an answered slot no longer blocks its device.
    EXPECT_FALSE(d.isPending(ID));
    EXPECT_TRUE(d.addWriteBufferCommand(items, 4, ID, 1, 0, false));
}

TEST(DeviceRing, RequestsGoOutRoundRobinAsOftenAsTheirLimitAndLimitZeroOnce)
{
    Quiet d;
    ASSERT_TRUE(d.addBuffer(plain(1, 'Q').data(), 3, 2));
    ASSERT_TRUE(d.addBuffer(plain(2, 'Q').data(), 3, 0));
    ASSERT_TRUE(d.addBuffer(plain(3, 'Q').data(), 3, 1));
    std::string order;
    for (int i = 0; i < 8; i++) {
        // The first packet byte serves as a label: each packet is queued with its own digit as
        // sequence byte, and a dash stands for a call that had nothing to send.
        const Bytes p = next(d);
        order += p.empty() ? '-' : char('0' + p[0]);
    }
    // 1 twice, 2 once (freed as it went), 3 once; an expired request makes way in the same call.
    EXPECT_EQ(order, "1231----");
    EXPECT_EQ(d.queuedCount(), 0);
    // Preset to 9 so that the 0 below proves the length is written even when there is no packet.
    uint8_t n = 9;
    EXPECT_EQ(d.getBufferNext(&n), nullptr);
    EXPECT_EQ(n, 0);
}

// Whether a device is lost depends on the expired request: it must be addressed, have a limit
// above 0 and be of a kind that expects an answer. A write counts when its mode byte asks for one.
// For entries on a port, an expired presence poll takes an active one to 2 and one already at 2 to
// 0.
TEST(DeviceRing, OnlyExpiredRequestsThatShouldHaveBeenAnsweredMarkTheirDeviceLost)
{
    struct Case {
        const char* name;
        Bytes request;
        uint8_t limit;
        uint32_t stateBefore;
        uint32_t parent;
        uint32_t stateAfter;  // 99: unchanged and no line
    };
    const Bytes probe0 = addressed(1, 'P', ID, {0});
    const Case cases[] = {
        {"presence poll, active", probe0, 15, 1, 0, 2},
        {"presence poll, not answering", probe0, 15, 2, 0, 2},
        {"presence poll, not answering on a port", probe0, 3, 2, 0x99, 0},
        {"presence poll, active on a port", probe0, 3, 1, 0x99, 2},
        {"presence poll, port entry with an id", probe0, 3, 0, 0x99, 0},
        {"probe of an extension port", addressed(1, 'P', ID, {2}), 3, 1, 0, 99},
        {"write without an answer", addressed(1, 'T', ID, {0, 1, 0, 1, 5}), 1, 1, 0, 99},
        {"write with acknowledgement", addressed(1, 'T', ID, {1, 1, 0, 1, 5}), 1, 1, 0, 2},
        {"write with an answer", addressed(1, 'T', ID, {2}), 1, 1, 0, 2},
        {"write without its mode byte", addressed(1, 'T', ID), 1, 1, 0, 99},
        {"read", addressed(1, 'W', ID, {1, 0, 2}), 1, 1, 0, 2},
        {"file list", addressed(1, 'a', ID, {0}), 1, 1, 0, 2},
        {"a letter of a Lua request", addressed(1, 'V', ID), 1, 1, 0, 2},
        {"scan", addressed(1, '@', ID), 1, 1, 0, 99},
        {"telemetry poll", addressed(1, ':', ID), 1, 1, 0, 99},
        {"limit 0: sent once, never lost", addressed(1, 'W', ID), 0, 1, 0, 99},
        {"an unaddressed read", plain(1, 'W', {1, 0, 2}), 1, 1, 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        ASSERT_EQ(d.addDevice(ID, 0, 5, c.parent, c.parent ? 1 : 0, 0, 0, "Dev", 0, 0, 0), 0);
        d.devices.data[0].state = c.stateBefore;
        // An arbitrary mark: losing the device sets the limit to 4000, so an untouched 1234 shows
        // that nothing happened.
        d.devices.data[0].presenceLimit = 1234;
        ASSERT_TRUE(d.addBuffer(c.request.data(), uint8_t(c.request.size()), c.limit));
        DebugLines lines;
        // Drops whatever the setup printed, so the count below covers the hand-out loop alone.
        DebugLines::clear();
        // The largest limit in the table is 15, so 15 sends and one more call to expire fit into
        // 20.
        for (int i = 0; i < 20; i++)
            next(d);
        EXPECT_EQ(d.queuedCount(), 0);
        const bool lost = c.stateAfter != 99;
        EXPECT_EQ(d.devices.data[0].state, lost ? c.stateAfter : c.stateBefore);
        EXPECT_EQ(d.devices.data[0].presenceLimit, lost ? 4000 : 1234);
        EXPECT_EQ(lines.starting("Device disconnected: ").size(), lost ? 1 : 0);
        if (lost) {
            EXPECT_EQ(lines.starting("Device disconnected: ")[0].toStdString(),
                      "Device disconnected: 00A10001");
        }
    }
}

// A request with a code outlives its retries: it turns into a timed-out slot that is reported once
// with length 0. An answer that comes before that report replaces the time-out.
TEST(DeviceRing, AnUnansweredLuaRequestTimesOutOnceAndALateAnswerStillArrives)
{
    Quiet d;
    const uint64_t code = 0x0000ABCD00000011ULL;
    const uint8_t payload[2] = {1, 2};
    ASSERT_TRUE(d.addGeneralBufferCommand('V', payload, 2, ID, 2, code));
    const uint8_t sequence = uint8_t(d.sequence - 1);
    uint64_t got = 0;
    uint8_t out[30];
    uint8_t n = 99;
    EXPECT_FALSE(d.getResponseWithCode(&got, out, &n));  // nothing yet
    DebugLines lines;
    DebugLines::clear();
    // Three header bytes, four id bytes and two of payload.
    EXPECT_EQ(next(d).size(), 9u);
    EXPECT_EQ(next(d).size(), 9u);
    EXPECT_TRUE(next(d).empty());  // expired: timed out, not lost
    EXPECT_TRUE(lines.starting("Device disconnected").isEmpty());
    EXPECT_EQ(d.requestSlots[1].state, SLOT_TIMED_OUT);
    EXPECT_EQ(d.requestSlots[1].retryLimit, 255);
    // Tells that something with a code is waiting to be collected; it is false again once a fetch
    // has found nothing.
    EXPECT_TRUE(d.codeAnswers);
    ASSERT_TRUE(d.getResponseWithCode(&got, out, &n));
    EXPECT_EQ(got, code);
    // Length 0 is how the collector tells a time-out from an answer, which has at least its
    // header.
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(d.getResponseWithCode(&got, out, &n));  // reported once
    EXPECT_FALSE(d.codeAnswers);

    // Again, and this time the answer comes after the time-out, whatever its letter.
    ASSERT_TRUE(d.addGeneralBufferCommand('V', payload, 2, ID, 1, code + 1));
    const uint8_t second = uint8_t(d.sequence - 1);
    next(d);
    // With a limit of 1 the first call sends the packet and this one expires it.
    next(d);
    ASSERT_EQ(d.requestSlots[2].state, SLOT_TIMED_OUT);
    const Bytes answer = {second, 'W', 1, 0x42};
    // False although the answer was taken: receive returns true for stored VKM stream packets, not
    // for answers to requests.
    EXPECT_FALSE(receive(d, answer));
    ASSERT_TRUE(d.getResponseWithCode(&got, out, &n));
    EXPECT_EQ(got, code + 1);
    // A request with a code gets the whole packet back, header included, unlike getResponse, which
    // strips it.
    EXPECT_EQ(Bytes(out, out + n), answer);
    EXPECT_NE(sequence, second);
}

TEST(DeviceRing, ResetWithCodeFreesOnlyLuaRequestsAndResetKeepsSequenceAndVkmData)
{
    Quiet d;
    ASSERT_TRUE(d.addGeneralBufferCommand('V', nullptr, 0, 0, 5, 7));
    ASSERT_TRUE(d.addGeneralBufferCommand('Q', nullptr, 0, 0, 5, 0));
    ASSERT_TRUE(receive(d, {0, 'j', 1, 9}));
    // Set by hand, since nothing has been answered, to show that resetWithCode clears it.
    d.codeAnswers = true;
    d.resetWithCode();
    EXPECT_EQ(d.queuedCount(), 1);
    EXPECT_EQ(d.requestSlots[2].code, 0u);
    EXPECT_FALSE(d.codeAnswers);
    // Moves the head off slot 0. Together with the odd values set below, this makes every field
    // differ from what reset must restore.
    next(d);
    d.pollIndex = 3;
    d.pollTime = 200;
    d.autoPoll = false;
    d.reset(false);
    EXPECT_EQ(d.queuedCount(), 0);
    EXPECT_EQ(d.head, 0);
    EXPECT_EQ(d.pollIndex, 0);
    EXPECT_EQ(d.pollTime, 0);
    EXPECT_TRUE(d.autoPoll);
    // Two built requests used the bytes 0 and 1. Carrying on from 2 keeps a late answer to one of
    // them from matching the next request.
    EXPECT_EQ(d.sequence, 2);
    // The request was queued with a limit of 5; reset puts 15 into the freed slot.
    EXPECT_EQ(d.requestSlots[2].retryLimit, 15);
    EXPECT_EQ(d.vkmBuffer.state, SLOT_ANSWERED);
}

// The mode byte of a write decides what becomes of its answer: mode 1 frees the slot, modes 2 and
// 6 keep the values. A read keeps its values too, but an answer that ends before its mode byte is
// dropped.
TEST(DeviceRing, WritesAreAnsweredByTheirModeAndReadsKeepTheirValues)
{
    struct Case {
        const char* name;
        Bytes items;  // mode byte first for a write
        char type;
        Bytes answerPayload;  // after the id
        bool kept;
        Bytes value;  // what getResponse hands over after the mode byte
        uint8_t mode;
    };
    const Case cases[] = {
        {"write, acknowledgement only", {1, 10, 0, 1, 5}, 'T', {0, 10, 0, 1, 5}, false, {}, 0},
        {"write with an answer", {2, 10, 0, 1, 5}, 'T', {0, 10, 0, 1, 6}, true, {10, 0, 1, 6}, 0},
        {"write, the device's mode", {6, 10, 0, 1, 5}, 'T', {4, 10, 0, 1, 6}, true, {10, 0, 1, 6}, 4},
        {"read", {10, 0, 2}, 'W', {0, 10, 0, 2, 0x34, 0x12}, true, {10, 0, 2, 0x34, 0x12}, 0},
        {"an echo without a mode byte", {10, 0, 2}, 'W', {}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        ASSERT_EQ(d.addDevice(ID, 0, 5, 0, 0, 0, 0, "Dev", 0, 0, 0), 0);
        // A non-zero count, so that the 0 below shows the answer reset it.
        d.devices.data[0].presenceCount = 3000;
        const bool queued = c.type == 'T'
            ? d.addWriteBufferCommand(c.items.data() + 1, uint8_t(c.items.size() - 1), ID, 15, c.items[0],
                                      false)
            : d.addReadBufferCommand(c.items.data(), uint8_t(c.items.size()), ID, 15);
        ASSERT_TRUE(queued);
        const Bytes request = next(d);
        // A device answering with the write itself: the count byte may differ, the rest must not.
        Bytes answer = addressed(request[0], uint8_t(c.type), ID, c.answerPayload);
        receive(d, answer);
        EXPECT_EQ(d.devices.data[0].presenceCount, 0);  // it answered
        EXPECT_EQ(d.queuedCount(), 0);
        uint8_t out[27];
        uint8_t n = 0;
        uint8_t mode = 99;
        // Asked before the right device, to show that a fetch for another id neither gets the
        // answer nor uses it up.
        EXPECT_FALSE(d.getResponse(uint8_t(c.type), ID + 1, out, &n, &mode));  // another device
        ASSERT_EQ(d.getResponse(uint8_t(c.type), ID, out, &n, &mode), c.kept);
        if (c.kept) {
            EXPECT_EQ(Bytes(out, out + n), c.value);
            // The mode comes from the answer, not from the request: the write sent with 6 reports
            // 4.
            EXPECT_EQ(mode, c.mode);
        }
        EXPECT_FALSE(d.getResponse(uint8_t(c.type), ID, out, &n, &mode));  // taken once
    }
}

TEST(DeviceRing, AnAcknowledgedWriteGoesOutOnEveryVisitUntilItsEcho)
{
    Quiet d;
    const uint8_t items[4] = {10, 0, 1, 5};
    ASSERT_TRUE(d.addWriteBufferCommand(items, 4, ID, 15, 1, true));
    ASSERT_TRUE(d.addGeneralBufferCommand('Q', nullptr, 0, 0, 15, 0));
    const Bytes write = next(d);
    EXPECT_EQ(write[1], 'T');
    EXPECT_EQ(next(d)[1], 'Q');
    // Byte for byte the same packet, sequence byte included, so an echo of either sending matches
    // the slot.
    EXPECT_EQ(next(d), write);  // again
    Bytes echo = write;
    // Byte 7 follows three header bytes and four id bytes: it is the mode, which the device sends
    // back as 0. The match must not depend on it.
    echo[7] = 0;
    receive(d, echo);
    EXPECT_EQ(next(d)[1], 'Q');
    // The write's slot is free, so the round comes straight back to the other request.
    EXPECT_EQ(next(d)[1], 'Q');  // only the other one is left
    uint8_t out[27];
    uint8_t n = 0;
    EXPECT_FALSE(d.getResponse('T', ID, out, &n, nullptr));
}

// A read needs an answer with its own letter, its own device id and a full header of seven bytes.
// If one of these fails, the request is given up rather than sent again, and nothing can be
// collected.
TEST(DeviceRing, AMismatchedReadOrWriteAnswerDropsTheRequest)
{
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t id;
        // 0 leaves the answer whole; 6 cuts it one byte short of the header with its id.
        size_t cut;  // answer bytes kept: a short answer
    };
    const Case cases[] = {
        {"another letter", 'T', ID, 0},
        {"another device", 'W', ID + 1, 0},
        {"shorter than its header", 'W', ID, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        const uint8_t items[3] = {10, 0, 2};
        ASSERT_TRUE(d.addReadBufferCommand(items, 3, ID, 15));
        const Bytes request = next(d);
        Bytes answer = addressed(request[0], c.type, c.id, {0, 10, 0, 2, 1, 2});
        if (c.cut)
            answer.resize(c.cut);
        receive(d, answer);
        EXPECT_EQ(d.queuedCount(), 0);
        // The slot is already free here but still shows the count byte of the answer.
        EXPECT_EQ(d.requestSlots[1].packet[2], answer[2]);  // the count byte was copied first
        uint8_t out[27];
        uint8_t n = 0;
        EXPECT_FALSE(d.getResponse('W', ID, out, &n, nullptr));
        EXPECT_FALSE(d.getResponse('T', ID, out, &n, nullptr));
    }
}

// For a request that is neither a read nor a write, the letter of the answer decides: d, e, f, g
// and h are kept for collection, the others in the table just free the slot.
TEST(DeviceRing, EachAnswerLetterIsKeptOrConsumed)
{
    struct Case {
        const char* name;
        Bytes answer;  // sequence byte set to the request's
        bool kept;
        uint32_t collectId;
        Bytes payload;
    };
    const Case cases[] = {
        {"a data block, unaddressed", plain(0, 'd', {1, 'A', 'B'}), true, 0, {1, 'A', 'B'}},
        {"an acknowledgement", plain(0, 'e', {3}), true, 0, {3}},
        {"an error", plain(0, 'f'), true, 0, {}},
        {"a delete answer of a device", addressed(0, 'g', ID, {0}), true, ID, {0}},
        {"a progress answer of a device", addressed(0, 'h', ID, {1}), true, ID, {1}},
        {"a list request's letter", plain(0, 'a', {1}), false, 0, {}},
        {"a letter of its own", plain(0, 'Z', {1}), false, 0, {}},
        {"a presence poll's letter", addressed(0, 'P', ID, {0}), false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        ASSERT_TRUE(d.addGeneralBufferCommand('b', nullptr, 0, ID, 15, 0));
        Bytes answer = c.answer;
        // The table leaves the sequence byte at 0; the real one comes from the packet just sent,
        // as nothing else ties an answer to its request.
        answer[0] = next(d)[0];
        EXPECT_FALSE(receive(d, answer));
        EXPECT_EQ(d.queuedCount(), 0);
        uint8_t out[27];
        uint8_t n = 99;
        uint8_t mode = 99;
        // The id used to collect comes from the answer, not the request: d, e and f carry none and
        // are fetched with 0, g and h with the device's id.
        ASSERT_EQ(d.getResponse(answer[1], c.collectId, out, &n, &mode), c.kept);
        if (c.kept) {
            EXPECT_EQ(Bytes(out, out + n), c.payload);
            EXPECT_EQ(mode, 0);
        }
    }
}

TEST(DeviceRing, AnswersThatMatchNothingChangeNothing)
{
    Quiet d;
    ASSERT_TRUE(d.addGeneralBufferCommand('W', nullptr, 0, ID, 15, 0));
    const uint8_t sequence = next(d)[0];
    struct Case {
        const char* name;
        Bytes answer;
    };
    // Three of these carry the right sequence byte and fail by length alone, as an answer needs 3
    // to 30 bytes.
    const Case cases[] = {
        {"another sequence byte", addressed(uint8_t(sequence + 1), 'd', ID)},
        {"two bytes", {sequence, 'd'}},
        {"thirty-one bytes", Bytes(31, sequence)},
        {"one byte", {sequence}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(receive(d, c.answer));
        EXPECT_EQ(d.requestSlots[1].state, SLOT_QUEUED);
    }
    EXPECT_FALSE(d.receivePacket(nullptr, 5));
    // Answered once; a second answer to it is ignored.
    receive(d, plain(sequence, 'd', {1}));
    // The slot is no longer waiting, so the payload of the first answer must survive this one.
    receive(d, plain(sequence, 'd', {2}));
    uint8_t out[27];
    uint8_t n = 0;
    ASSERT_TRUE(d.getResponse('d', 0, out, &n, nullptr));
    EXPECT_EQ(Bytes(out, out + n), Bytes({1}));
}

// The frame is a kind byte 2 followed by the payload, cut to the smaller of the count byte and the
// bytes received. A count of 30 with three bytes present gives three, a count of 2 gives two. A
// packet of five bytes passes on nothing, though its slot is freed.
TEST(DeviceRing, TelemetryAnswersGoToTheModelCutToTheBytesReceived)
{
    struct Case {
        const char* name;
        Bytes answer;  // after the sequence byte and ':'
        Bytes frame;   // what the model gets, kind byte first; empty: nothing
        bool presenceReset;
    };
    const Case cases[] = {
        {"five bytes: only frees the slot", {2, 1, 0x99}, {}, false},
        {"a vario frame", {3, 1, 0x99, 0x42}, {2, 1, 0x99, 0x42}, false},
        {"a count past the bytes received", {30, 1, 0x99, 0x43}, {2, 1, 0x99, 0x43}, false},
        {"a count short of them", {2, 1, 0x99, 0x44}, {2, 1, 0x99}, false},
        {"the sender's id inside",
         {6, 1, 0x99, 0x01, 0x00, 0xA1, 0x00},
         {2, 1, 0x99, 0x01, 0x00, 0xA1, 0x00},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        ASSERT_EQ(d.addDevice(ID, 0, 5, 0, 0, 0, 0, "Dev", 0, 0, 0), 0);
        d.devices.data[0].presenceCount = 3000;
        d.devices.data[0].state = DEVICE_ACTIVE;
        ASSERT_TRUE(d.addBuffer(plain(40, ':').data(), 3, 1));
        // The recorded frame is static and outlives each case; without this, a case that passes
        // nothing on would show the previous frame.
        Lua::lastZTStreamLength = 0;
        Bytes answer = {40, ':'};
        answer.insert(answer.end(), c.answer.begin(), c.answer.end());
        receive(d, answer);
        EXPECT_EQ(d.queuedCount(), 0);
        EXPECT_EQ(Bytes(Lua::lastZTStream, Lua::lastZTStream + Lua::lastZTStreamLength), c.frame);
        EXPECT_EQ(d.devices.data[0].presenceCount, c.presenceReset ? 0 : 3000);
    }
}

TEST(DeviceRing, VkmStreamPacketsAreStoredWhateverTheRingHolds)
{
    Quiet d;
    // Gives the waiting read the sequence byte 0, the one stream packets carry, so a mix-up of the
    // two would free its slot.
    d.sequence = 0;
    ASSERT_TRUE(d.addGeneralBufferCommand('W', nullptr, 0, ID, 15, 0));  // sequence byte 0
    struct Case {
        const char* name;
        Bytes packet;
        bool stored;
    };
    const Case cases[] = {
        {"a VKM packet", {0, 'j', 3, 7, 8, 9}, true},
        {"its count past the bytes received", {0, 'j', 4, 7, 8, 9}, false},
        {"an empty payload", {0, 'j', 0}, true},
        {"two bytes", {0, 'j'}, false},
        {"another sequence byte: an answer", {1, 'j', 1, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is kept apart from the ring and holds one packet; freeing it first makes a
        // later hit prove that this packet was stored.
        d.vkmBuffer.state = SLOT_FREE;
        EXPECT_EQ(receive(d, c.packet), c.stored);
        EXPECT_EQ(d.requestSlots[1].state, SLOT_QUEUED);  // the read with sequence 0 stays
        uint8_t out[30];
        uint8_t n = 99;
        uint8_t spare = 99;
        ASSERT_EQ(d.getVKMTelemetry(out, &n, &spare), c.stored);
        if (c.stored) {
            EXPECT_EQ(Bytes(out, out + n), Bytes(c.packet.begin() + 3, c.packet.end()));
            EXPECT_EQ(spare, 0);
        }
        EXPECT_FALSE(d.getVKMTelemetry(out, &n, &spare));  // taken
    }
}

TEST(DeviceRing, SequenceBytesWrapAndUncollectedAnswersLive250Updates)
{
    Quiet d;
    // The next request takes 255 and the one after it 0, so both sides of the wrap are answered
    // below.
    d.sequence = 255;
    ASSERT_TRUE(d.addGeneralBufferCommand('b', nullptr, 0, 0, 15, 0));
    ASSERT_TRUE(d.addGeneralBufferCommand('b', nullptr, 0, 0, 15, 0));
    EXPECT_EQ(d.requestSlots[1].packet[0], 255);
    EXPECT_EQ(d.requestSlots[2].packet[0], 0);
    EXPECT_EQ(d.sequence, 1);
    receive(d, plain(255, 'd', {1}));
    receive(d, plain(0, 'd', {2}));
    // Both answers age together. One is collected after 250 calls to show it is still there, the
    // other is left for the next call to discard.
    for (int i = 0; i < 250; i++)
        d.updateDevices(20);
    uint8_t out[27];
    uint8_t n = 0;
    ASSERT_TRUE(d.getResponse('d', 0, out, &n, nullptr));  // survived 250 calls
    d.updateDevices(20);
    EXPECT_FALSE(d.getResponse('d', 0, out, &n, nullptr));  // the 251st took the other
    EXPECT_EQ(d.requestSlots[2].state, SLOT_FREE);
    // Dropping an old answer sets the limit to 0, while reset leaves 15 in a slot.
    EXPECT_EQ(d.requestSlots[2].retryLimit, 0);
}

}  // namespace test_devicering
