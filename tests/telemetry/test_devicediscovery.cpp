// Discovery and presence polling through the device layer's public operations: identifications
// and their port entries, the scan, the presence rounds and the telemetry polls.

#include "debuglines.h"
#include "devicetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace test_devicediscovery {

using namespace devicetest;

namespace {

constexpr uint32_t HUB = 0x00B20001;    // a device with extension ports
constexpr uint32_t CHILD = 0x00B20002;  // a device on one of them
constexpr uint32_t OTHER = 0x00B20003;

// Runs updates of 20 ms, handing out one packet each like the link; the packets handed out.
std::vector<Bytes> run(DeviceStruct& d, int updates,
                       const std::function<void(const Bytes&)>& answer = nullptr)
{
    // An update that has nothing to send gives an empty packet and is left out, so positions in
    // the result count packets handed out, not updates run.
    std::vector<Bytes> out;
    for (int i = 0; i < updates; i++) {
        d.updateDevices(20);
        const Bytes p = next(d);
        if (p.empty())
            continue;
        out.push_back(p);
        // The answer is delivered before the next update runs, so a request answered here is
        // already settled and is not sent again.
        if (answer)
            answer(p);
    }
    return out;
}

// A presence poll is 8 bytes: sequence, 'P', count, four id bytes and the port. The count of 5
// covers the id and the port. The size is compared first, so an empty packet gives false before
// its bytes are indexed.
bool isPoll(const Bytes& p, uint32_t target, uint8_t port)
{
    return p.size() == 8 && p[1] == 'P' && p[2] == 5 && idOf(p) == target && p[7] == port;
}

// Answers a packet to the identification of `id` through the device layer.
void identifyAs(DeviceStruct& d, const Bytes& request, uint32_t id, uint8_t ports, const char* name = "Dev")
{
    // The request's first byte goes back as the answer's sequence byte, which is what pairs the
    // answer with its slot; the request must therefore not be empty. The hardware number is
    // nonzero, so the answer can make a known device active.
    receive(d, fullIdentification(request[0], id, 0x0105, ports, name));
}

// Gives one digit per list entry, in list order, so "1010" reads as active, port entry, active,
// port entry. State 0 is a port entry, 1 a device that answers and 2 one that is listed but not
// answering.
std::string states(const DeviceStruct& d)
{
    std::string s;
    for (uint16_t i = 0; i < d.devices.count; i++)
        s += char('0' + d.devices.data[i].state);
    return s;
}

}  // namespace

TEST(DeviceDiscovery, AddDeviceUpdatesFillsAndAppendsAsItsThreePassesSay)
{
    struct Step {
        uint32_t id;
        uint16_t hw;
        uint32_t parent;
        uint8_t port;
        const char* name;
        // The expected return value: 0 when the call is accepted, even if it changes nothing, and
        // 6 when a port entry lacks its parent or its port.
        int result;
        const char* after;  // per entry: id's low byte in hex and state
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const auto list = [](const DeviceStruct& d) {
        std::string s;
        for (uint16_t i = 0; i < d.devices.count; i++) {
            // Sixteen bytes hold the longest possible entry: a space, two hex digits, a colon, ten
            // digits of a 32-bit state and the NUL make 15.
            char e[16];
            std::snprintf(e, sizeof e, "%s%02X:%u", i ? " " : "", unsigned(d.devices.data[i].id & 0xFF),
                          unsigned(d.devices.data[i].state));
            s += e;
        }
        return s;
    };
    // Each case starts from an empty list and runs its steps on the same object, so a row reads as
    // a history. A hardware number of 0 means the caller knows only the id. Id 0 asks for a port
    // entry, which stands for a port whose device is not known yet.
    const Case cases[] = {
        {"a receiver registered by id, then identified",
         {{0x11, 0, 0, 0, nullptr, 0, "11:2"}, {0x11, 0x0501, 0, 0, "Rx", 0, "11:1"}}},
        {"an identification without hw changes nothing but the handle",
         {{0x11, 0x0501, 0, 0, "Rx", 0, "11:2"}, {0x11, 0, 0, 0, nullptr, 0, "11:2"}}},
        {"a port entry without parent or port is refused",
         {{0, 0, 0, 1, nullptr, 6, ""}, {0, 0, 0x11, 0, nullptr, 6, ""}}},
        {"a port entry appears once",
         {{0x11, 0, 0, 0, nullptr, 0, "11:2"},
          {0, 0, 0x11, 2, nullptr, 0, "11:2 00:0"},
          {0, 0, 0x11, 2, nullptr, 0, "11:2 00:0"}}},
        {"the device on the port takes its entry",
         {{0, 0, 0x11, 2, nullptr, 0, "00:0"}, {0x22, 0x0700, 0x11, 2, "Servo", 0, "22:1"}}},
        {"a device without hw takes the entry's id only",
         {{0, 0, 0x11, 2, nullptr, 0, "00:0"}, {0x22, 0, 0x11, 2, nullptr, 0, "22:0"}}},
        {"another device on the port takes it over",
         {{0x22, 0x0700, 0x11, 2, "Servo", 0, "22:2"},
          {0x33, 0x0700, 0x11, 2, "Gyro", 0, "33:1"},
          {0, 0, 0x11, 2, nullptr, 0, "33:1"}}},
        {"another device without hw leaves it",
         {{0x22, 0x0700, 0x11, 2, "Servo", 0, "22:2"}, {0x33, 0, 0x11, 2, nullptr, 0, "22:2"}}},
        {"a known device moves onto a port",
         {{0x22, 0, 0, 0, nullptr, 0, "22:2"}, {0x22, 0, 0x11, 3, nullptr, 0, "22:2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            // Only id, hardware number, parent, port and name vary. The handle is 7 throughout and
            // the version and feature arguments are 0, since the text compared below shows just id
            // and state.
            EXPECT_EQ(d.addDevice(s.id, 7, s.hw, s.parent, s.port, 1, 0, s.name, 0, 0, 0), s.result);
            EXPECT_EQ(list(d), s.after);
        }
    }
    // The mover keeps its new place; a new entry is due for a poll at once.
    Quiet d;
    d.addDevice(0x22, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);
    // The second call has no hardware number, yet it still rewrites handle, parent and port of the
    // entry found by id. Only the state needs a hardware number to change.
    d.addDevice(0x22, 9, 0, 0x11, 3, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(d.devices.data[0].parent, 0x11u);
    EXPECT_EQ(d.devices.data[0].port, 3);
    EXPECT_EQ(d.devices.data[0].handle, 9u);
    EXPECT_EQ(d.devices.data[0].presenceCount, 4000);
    EXPECT_EQ(d.devices.data[0].presenceLimit, 4000);
}

TEST(DeviceDiscovery, ASeventeenthDeviceIsRefusedAndEachAddedOneIsReported)
{
    Quiet d;
    DebugLines lines;
    DebugLines::clear();
    // The ids run from 0x101 to 0x110 and all differ; a repeated one would update its entry
    // instead of filling another of the sixteen places.
    for (uint32_t id = 1; id <= 16; id++)
        ASSERT_EQ(d.addDevice(0x100 + id, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(d.addDevice(0x999, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0), 1);
    // This port entry has both parent and port, so it passes the check that returns 6; the 1 comes
    // from the full list alone.
    EXPECT_EQ(d.addDevice(0, 0, 0, 0x101, 1, 0, 0, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(d.devices.count, 16);
    const QStringList added = lines.starting("Device added: ");
    // Eighteen calls were made and sixteen lines appeared, so a refused call reports nothing.
    ASSERT_EQ(added.size(), 16);
    // The list has to be emptied here, or the two calls below would be refused with 1 as well. The
    // recorded lines are cleared too, so the comparison sees just the new ones.
    d.reset(true);
    DebugLines::clear();
    // The arguments 4 and 2 are the low and high version bytes, printed high first as 2.4. The
    // hardware number 0x0105 is printed in decimal, 256 + 5 = 261.
    d.addDevice(HUB, 0, 0x0105, 0, 0, 0, 3, "Hub", 4, 2, 5);
    d.addDevice(0, 0, 0, HUB, 2, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(lines.starting("Device added: ").join("|").toStdString(),
              "Device added: 00B20001, Num Ext: 3, HW: 261,FW:2.4, Features:5, Parent:[00000000,0]|"
              "Device added: 00000000, Num Ext: 0, HW: 0,FW:0.0, Features:0, Parent:[00B20001,2]");
}

TEST(DeviceDiscovery, AnIdentificationReadsOnlyWhatItsCountAndLengthGive)
{
    struct Case {
        const char* name;
        Bytes record;
        bool listed;
        const char* listedName;
        uint8_t verL, verH, features;
    };
    // Twelve letters fill the name field of the record and leave no room for a NUL, so the stored
    // name must get its terminator from the receiver.
    const Bytes name12 = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
    // Eleven fixed bytes come before the name, so a full name ends at byte 22, the versions are
    // bytes 23 and 24 and the features byte 25. A field is taken only if both the count and the
    // received length reach it: 25 bytes with count 23 still have versions but no features.
    const Case cases[] = {
        {"the full record", identification(1, 23, OTHER, 0x0105, 0, name12, {1, 2, 5}), true, "ABCDEFGHIJKL",
         1, 2, 5},
        {"count 22: versions, no features", identification(1, 22, OTHER, 0x0105, 0, name12, {1, 2, 5}), true,
         "ABCDEFGHIJKL", 1, 2, 0},
        {"count 21: neither", identification(1, 21, OTHER, 0x0105, 0, name12, {1, 2, 5}), true,
         "ABCDEFGHIJKL", 0, 0, 0},
        {"count 23 over 25 bytes: features past the end read 0",
         identification(1, 23, OTHER, 0x0105, 0, name12, {1, 2}), true, "ABCDEFGHIJKL", 1, 2, 0},
        {"count 22 over 23 bytes: versions past the end read 0",
         identification(1, 22, OTHER, 0x0105, 0, name12), true, "ABCDEFGHIJKL", 0, 0, 0},
        {"twelve bytes: a one-letter name", identification(1, 8, OTHER, 0x0105, 0, {'Q'}), true, "Q", 0, 0,
         0},
        {"a name without its end", identification(1, 8, OTHER, 0x0105, 0, {'N', 'O'}), true, "NO", 0, 0, 0},
        {"eleven bytes: ignored", identification(1, 8, OTHER, 0x0105, 0, {}), false, "", 0, 0, 0},
        {"a count as long as the packet: ignored", identification(1, 12, OTHER, 0x0105, 0, {'Q'}), false, "",
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        // The scan is queued with sequence byte 1, the same as in every record above, so each
        // record counts as its answer. It is never handed out; an answer frees the slot all the
        // same.
        ASSERT_TRUE(d.addBuffer(plain(1, '@').data(), 3, 2));
        // An exact copy, so a read past the record is seen.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.record.size()]);
        std::memcpy(exact.get(), c.record.data(), c.record.size());
        d.receivePacket(exact.get(), uint8_t(c.record.size()));
        EXPECT_EQ(d.queuedCount(), 0);  // the scan's slot is freed either way
        ASSERT_EQ(d.devices.count, c.listed ? 1 : 0);
        if (!c.listed)
            continue;
        const Device& dev = d.devices.data[0];
        EXPECT_EQ(dev.id, OTHER);
        EXPECT_EQ(dev.hw, 0x0105);
        EXPECT_EQ(dev.state, 2u);  // new: not answering until its presence poll is answered
        EXPECT_STREQ(dev.name, c.listedName);
        EXPECT_EQ(dev.verL, c.verL);
        EXPECT_EQ(dev.verH, c.verH);
        EXPECT_EQ(dev.features, c.features);
    }
}

TEST(DeviceDiscovery, WithNoDeviceTheScanStaysQueuedAndEverySecondUpdateAsksForTelemetry)
{
    struct Case {
        const char* name;
        uint32_t activeId;  // 0: the list stays empty
        bool scans;
    };
    // Some ids belong to entries that are not devices on the line, and these do not stop the scan
    // even when active. The last two rows mark the edge: 0xFFFF still scans, 0x10000 does not.
    const Case cases[] = {
        {"an empty list", 0, true},
        {"only the satellite receiver active", 0xFF00FF00, true},
        {"only the file receiver active", 0x11111111, true},
        {"only the 900 MHz receiver active", 0x99009900, true},
        {"only a hand-added device active", 0xFFFF, true},
        {"a device on the line active", 0x10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceStruct d;
        if (c.activeId) {
            // The first call lists the device in state 2 and the second, finding it by id with a
            // nonzero hardware number, makes it active. With one call the scan would go on because
            // no device is active, and the row would prove nothing.
            d.addDevice(c.activeId, 0, 0x0105, 0, 0, 0, 0, "Rx", 0, 0, 0);
            d.addDevice(c.activeId, 0, 0x0105, 0, 0, 0, 0, "Rx", 0, 0, 0);  // identified: active
            ASSERT_EQ(d.getDeviceState(c.activeId), 1u);
        }
        // A telemetry poll can sit in its slot over several updates and be seen more than once.
        // Collecting sequence bytes in a set counts each request once: 12 updates with one poll
        // every second update give 6.
        std::set<uint8_t> telemetryPolls;  // by sequence byte
        for (int i = 0; i < 12; i++) {
            d.updateDevices(20);
            int scans = 0;
            // The slots are searched instead of the packets handed out, because the claim is that
            // exactly one scan is waiting after each update, not that one is sent each time.
            for (const RequestSlot& s : d.requestSlots) {
                scans += s.state == SLOT_QUEUED && s.packet[1] == '@';
                if (s.state == SLOT_QUEUED && s.packet[1] == ':')
                    telemetryPolls.insert(s.packet[0]);
            }
            EXPECT_EQ(scans, c.scans ? 1 : 0) << "update " << i;
            next(d);
        }
        EXPECT_EQ(telemetryPolls.size(), 6u);
    }
}

TEST(DeviceDiscovery, TheScanUsesASequenceByteEvenWhenRefusedAndAFullRingSkipsTelemetry)
{
    DeviceStruct d;
    for (int i = 0; i < 9; i++)
        ASSERT_TRUE(d.addGeneralBufferCommand('Q', nullptr, 0, 0, 15, 0));
    // Taken after the nine commands are queued, so the differences below measure only what the
    // updates use up.
    const uint8_t sequence = d.sequence;
    d.updateDevices(20);  // a scan, refused; more than four queued: no telemetry poll
    // The cast keeps the difference right across the wrap: going from 255 to 0 gives -255, which
    // is 1 in eight bits.
    EXPECT_EQ(uint8_t(d.sequence - sequence), 1);
    EXPECT_EQ(d.packetCounter, 0);  // the telemetry turn did not pass
    d.autoPoll = false;
    // Thirty updates make 600 ms, longer than one 500 ms round. The poll time still reads 20
    // afterwards, the share of the single update made while polling was on.
    for (int i = 0; i < 30; i++)
        d.updateDevices(20);  // only the ageing runs
    EXPECT_EQ(uint8_t(d.sequence - sequence), 1);
    EXPECT_EQ(d.pollTime, 20);
}

TEST(DeviceDiscovery, ADeviceWithPortsGetsItsEntriesAndTheirProbesFindTheChild)
{
    DeviceStruct d;
    // The scan finds the hub.
    std::vector<Bytes> out = run(d, 1);
    ASSERT_EQ(out[0][1], '@');
    identifyAs(d, out[0], HUB, 3, "Hub");
    // The hub is in state 2 because a scan answer only lists it; its own presence poll has yet to
    // be answered. The three zeros are the entries made for its ports.
    EXPECT_EQ(states(d), "2000");
    for (uint8_t p = 1; p <= 3; p++) {
        EXPECT_EQ(d.devices.data[p].id, 0u);
        EXPECT_EQ(d.devices.data[p].parent, HUB);
        EXPECT_EQ(d.devices.data[p].port, p);
    }
    // The next rounds poll the hub itself, then probe its ports one a round, limit 3.
    std::vector<Bytes> polls;  // each poll once, with its transmissions counted
    // Keyed by sequence byte, which a request keeps when it is repeated. A first sighting is a new
    // poll and goes into the list above; later ones only raise the count.
    std::map<uint8_t, int> sent;
    // A hundred updates of 20 ms cover four rounds of 500 ms: the hub, then ports 1, 2 and 3.
    // Ports 1 and 3 get no answer. The hub answers with its three ports again, which must not add
    // their entries a second time.
    run(d, 4 * 25, [&](const Bytes& p) {
        if (p[1] != 'P')
            return;
        if (sent[p[0]]++ == 0)
            polls.push_back(p);
        if (isPoll(p, HUB, 0))
            identifyAs(d, p, HUB, 3, "Hub");
        else if (isPoll(p, HUB, 2))
            identifyAs(d, p, CHILD, 0, "Child");
    });
    ASSERT_GE(polls.size(), 4u);
    EXPECT_TRUE(isPoll(polls[0], HUB, 0));
    EXPECT_TRUE(isPoll(polls[1], HUB, 1));
    EXPECT_TRUE(isPoll(polls[2], HUB, 2));
    // Port 1 is silent: its probe goes out three times and changes nothing.
    EXPECT_EQ(sent[polls[1][0]], 3);
    EXPECT_EQ(sent[polls[0][0]], 1);
    EXPECT_EQ(states(d), "1010");
    EXPECT_EQ(d.devices.count, 4);
    const Device& child = d.devices.data[2];
    EXPECT_EQ(child.id, CHILD);
    EXPECT_EQ(child.parent, HUB);
    EXPECT_EQ(child.port, 2);
    EXPECT_STREQ(child.name, "Child");
    // Later another device answers on port 2: it takes the entry over.
    d.addBuffer(addressed(200, 'P', HUB, {2}).data(), 8, 3);
    identifyAs(d, addressed(200, 'P', HUB, {2}), OTHER, 0, "Other");
    EXPECT_EQ(d.devices.count, 4);
    EXPECT_EQ(d.devices.data[2].id, OTHER);
    EXPECT_STREQ(d.devices.data[2].name, "Other");
}

// Byte 7 of a read or write is payload, not a port: an identification that answers one of them
// must not put its device on a port of the request's target.
TEST(DeviceDiscovery, OnlyAProbeOfAPortPlacesTheDeviceThatAnswersItOnThatPort)
{
    const uint8_t readItems[] = {0x02, 0x00, 0x01};  // address 2: byte 7 reads 2
    // These items do not start with a 2; in a write, byte 7 holds the mode, and the case below
    // passes mode 2 to get the same value there.
    const uint8_t writeItems[] = {0x10, 0x00, 0x01, 0x07};
    const uint8_t fileName[] = {0x02, 'f'};
    struct Case {
        const char* name;
        std::function<bool(DeviceStruct&)> queue;
        bool onPort;  // the answering device takes the hub's port 2
    };
    const Case cases[] = {
        {"a probe of port 2",
         [](DeviceStruct& d) { return d.addBuffer(addressed(90, 'P', HUB, {2}).data(), 8, 3); }, true},
        {"a read", [&](DeviceStruct& d) { return d.addReadBufferCommand(readItems, 3, HUB, 15); }, false},
        {"a write of mode 2",
         [&](DeviceStruct& d) { return d.addWriteBufferCommand(writeItems, 4, HUB, 15, 2, false); }, false},
        {"a file request",
         [&](DeviceStruct& d) { return d.addGeneralBufferCommand('b', fileName, 2, HUB, 15, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet d;
        // Every case starts from the same list: the hub, then its ports 1 to 3, with the child
        // having taken the entry of port 2 at index 2.
        ASSERT_TRUE(d.addBuffer(plain(1, '@').data(), 3, 2));
        identifyAs(d, next(d), HUB, 3, "Hub");
        ASSERT_TRUE(d.addBuffer(addressed(2, 'P', HUB, {2}).data(), 8, 3));
        identifyAs(d, next(d), CHILD, 0, "Child");
        ASSERT_EQ(d.devices.data[2].id, CHILD);

        ASSERT_TRUE(c.queue(d));
        const Bytes request = next(d);
        // Proves that the case tests something: each request carries a 2 in byte 7, so only its
        // type can tell a port from payload. The size is checked first because a shorter packet
        // has no byte 7.
        ASSERT_EQ(request.size() >= 8 ? request[7] : 0, 2);
        identifyAs(d, request, OTHER, 0, "Other");

        const Device* other = d.getDeviceById(OTHER);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->parent, c.onPort ? HUB : 0u);
        EXPECT_EQ(other->port, c.onPort ? 2 : 0);
        EXPECT_EQ(d.getDeviceById(CHILD) != nullptr, !c.onPort);
        // A probe lets the device replace the child, leaving four entries. After the other
        // requests it is appended as a fifth, with no parent, and the child stays.
        EXPECT_EQ(d.devices.count, c.onPort ? 4 : 5);
    }
}

TEST(DeviceDiscovery, PortEntriesStopAtTheFirstRefusal)
{
    Quiet d;
    for (uint32_t id = 1; id <= 14; id++)
        d.addDevice(0x100 + id, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);
    ASSERT_TRUE(d.addBuffer(plain(1, '@').data(), 3, 2));
    // Fourteen devices leave two places. The hub takes the fifteenth and its port 1 the last; port
    // 2 is refused, and the other ports it announces get no entry either.
    receive(d, fullIdentification(1, HUB, 0x0105, 255, "Hub"));
    ASSERT_EQ(d.devices.count, 16);
    EXPECT_EQ(d.devices.data[14].id, HUB);
    EXPECT_EQ(d.devices.data[15].port, 1);
}

TEST(DeviceDiscovery, OnePresencePollARoundFromTheDevicePolledLastEveryFourSeconds)
{
    DeviceStruct d;
    d.addDevice(0x10001, 0, 0x0105, 0, 0, 0, 0, "A", 0, 0, 0);
    d.addDevice(0x10002, 0, 0x0105, 0, 0, 0, 0, "B", 0, 0, 0);
    // Both are due at once: the first goes in the first round, the second 500 ms later.
    std::vector<std::pair<int, uint32_t>> polls;  // update number, target
    int update = 0;
    for (; update < 600; update++) {
        d.updateDevices(20);
        const Bytes p = next(d);
        // Each poll is answered before the next update and so is not repeated, which makes every
        // 'P' packet here a new poll. Scans and telemetry polls share the ring and are passed
        // over.
        if (!p.empty() && p[1] == 'P') {
            polls.push_back({update, idOf(p)});
            identifyAs(d, p, idOf(p), 0);  // answered at once
        }
    }
    ASSERT_GE(polls.size(), 4u);
    EXPECT_EQ(polls[0].second, 0x10001u);
    EXPECT_EQ(polls[1].second, 0x10002u);
    // A round is 500 ms, or 25 updates of 20 ms. Both devices are due from the start, so this gap
    // shows that a round polls one device and leaves the other for the next.
    EXPECT_EQ(polls[1].first - polls[0].first, 25);  // one round
    EXPECT_EQ(polls[2].second, 0x10001u);
    EXPECT_EQ(polls[2].first - polls[0].first, 200);  // 4 s
    EXPECT_EQ(polls[3].first - polls[1].first, 200);
    EXPECT_EQ(states(d), "11");
    // The index stays on the device polled last. In 600 updates each device gets three polls, the
    // second device's 25 updates after the first's, so the last one belongs to index 1.
    EXPECT_EQ(d.pollIndex, 1);
    // The count never passes the limit.
    EXPECT_LE(d.devices.data[0].presenceCount, 4000);
}

TEST(DeviceDiscovery, ADeviceThatStopsAnsweringIsLostAfterFifteenPollsAndPolledAgainLater)
{
    DeviceStruct d;
    d.addDevice(OTHER, 0, 0x0105, 0, 0, 0, 0, "Dev", 0, 0, 0);
    d.addDevice(OTHER, 0, 0x0105, 0, 0, 0, 0, "Dev", 0, 0, 0);  // active, presence count 0
    ASSERT_EQ(states(d), "1");
    DebugLines lines;
    DebugLines::clear();
    int polls = 0;
    int lostAt = -1;
    int againAt = -1;
    for (int update = 0; update < 600 && againAt < 0; update++) {
        d.updateDevices(20);
        const Bytes p = next(d);
        // Every transmission counts, repeats included. The packet is counted before the state is
        // looked at, so one handed out in the update that loses the device is still among the
        // fifteen.
        if (isPoll(p, OTHER, 0) && lostAt < 0)
            polls++;
        if (lostAt < 0 && d.getDeviceState(OTHER) == 2)
            lostAt = update;
        else if (lostAt >= 0 && isPoll(p, OTHER, 0))
            againAt = update;
    }
    EXPECT_EQ(polls, 15);
    ASSERT_GE(lostAt, 0);
    EXPECT_EQ(lines.starting("Device disconnected: ").size(), 1);
    // Polled again about 4 s after it was last polled (within the round it became due in).
    EXPECT_GE(againAt - lostAt, 150);
    EXPECT_LE(againAt - lostAt, 230);
}

TEST(DeviceDiscovery, APresencePollWaitsWhileARequestToTheDeviceIsPending)
{
    DeviceStruct d;
    d.addDevice(OTHER, 0, 0x0105, 0, 0, 0, 0, "Dev", 0, 0, 0);
    // The read is never handed out or answered, so it stays pending through all thirty updates.
    // These make 600 ms, enough for a presence round to come up and find the device due.
    ASSERT_TRUE(d.addReadBufferCommand(nullptr, 0, OTHER, 255));
    for (int i = 0; i < 30; i++)
        d.updateDevices(20);
    for (const RequestSlot& s : d.requestSlots)
        EXPECT_FALSE(s.state == SLOT_QUEUED && s.packet[1] == 'P');
    EXPECT_EQ(d.devices.data[0].presenceCount, 4000);  // due again at once
}

}  // namespace test_devicediscovery
