#pragma once
// The device layer of the radio link: the devices seen on the link, the ring of requests to them
// with the matching of their answers, and the buffer of the unsolicited VKM stream. One object,
// `deviceSettings`, lives on the firmware thread for the program's life; forms and Lua reach it
// inside the model access.

#include <cstdint>

#include "runtime/vector.h"

class String;

constexpr uint16_t MAX_DEVICES = 16;

// The type letter of a device-link packet (byte 1).
enum DeviceCommand : uint8_t {
    DEVICE_TELEMETRY = ':',  // telemetry poll and its frame
    DEVICE_IDENTIFY = '@',   // identification scan and record
    DEVICE_PRESENCE = 'P',   // presence poll [id][port]
    DEVICE_WRITE = 'T',      // write [id][mode][items]
    DEVICE_READ = 'W',       // read [id][items]
    DEVICE_FILE_LIST = 'a',  // file transfer, 'a'..'h'
    DEVICE_FILE_READ = 'b',
    DEVICE_FILE_WRITE = 'c',
    DEVICE_FILE_DATA = 'd',
    DEVICE_FILE_ACK = 'e',
    DEVICE_FILE_ERROR = 'f',
    DEVICE_FILE_DELETE = 'g',
    DEVICE_FILE_PROGRESS = 'h',
    DEVICE_VKM_STREAM = 'j',  // unsolicited servo status, sequence byte 0
};

// One entry of the device list; its readers copy it.
struct Device {
    uint32_t id = 0;  // 0 only in a port entry whose device has not identified itself
    char name[13] = {};
    uint8_t cntExt = 0;  // extension ports
    uint16_t hw = 0;
    uint8_t protocol = 0;
    uint32_t handle = 0;
    uint32_t parent = 0;           // the device on whose extension port this one hangs; 0 on the link
    uint8_t port = 0;              // that port, 1-based
    int16_t presenceCount = 0;     // ms counted towards the next presence poll
    int16_t presenceLimit = 4000;  // ms between presence polls
    uint8_t verL = 0;
    uint8_t verH = 0;
    uint8_t features = 0;  // bit 0 file browser, bit 2 file transfer
    uint32_t state = 0;    // 0 port entry, 1 active, 2 known but not answering
};

enum : uint32_t { DEVICE_PORT_ENTRY = 0, DEVICE_ACTIVE = 1, DEVICE_NOT_ANSWERING = 2 };

// Appends the device's name as the screens show it: in UTF-8, from the devices' character set, and
// ending within its 13 bytes also where it fills them.
void appendDeviceName(String& out, const Device& device);

// One slot of the request ring (and the VKM buffer).
struct RequestSlot {
    static constexpr uint8_t PACKET_MAX = 30;
    uint8_t packet[PACKET_MAX] = {};  // the request; once answered, the answer
    uint8_t length = 0;               // 0: empty
    uint8_t sent = 0;                 // queued: transmissions so far; answered or timed out: age in updates
    uint8_t retryLimit = 15;          // transmissions allowed; 0 = exactly once, no answer awaited
    uint32_t state = 0;               // SLOT_*
    uint64_t code = 0;                // a Lua request: callback reference low, application id high
};

enum : uint32_t { SLOT_FREE = 0, SLOT_QUEUED = 1, SLOT_ANSWERED = 2, SLOT_TIMED_OUT = 3 };

class DeviceStruct {
public:
    static constexpr uint8_t SLOTS = 10;
    static constexpr uint8_t MAX_PAYLOAD = 23;       // addGeneralBufferCommand
    static constexpr uint8_t MAX_WRITE_ITEMS = 22;   // addWriteBufferCommand
    static constexpr uint8_t RESPONSE_MAX = 27;      // getResponse's payload
    static constexpr uint8_t ANSWER_LIFETIME = 250;  // updateDevices calls an answer is kept
    static constexpr int16_t PRESENCE_LIMIT = 4000;
    static constexpr int16_t POLL_ROUND = 500;

    Vector<Device> devices{MAX_DEVICES, true};  // fixed: a 17th device is refused
    RequestSlot requestSlots[SLOTS];            // the ring ("slots" is a Qt keyword)
    uint8_t head = 0;                           // the slot getBufferNext serves next
    uint8_t sequence = 0;                       // taken by every request built, wrapping
    uint8_t pollIndex = 0;
    int16_t pollTime = 0;       // ms towards the next presence round
    bool autoPoll = true;       // scan, presence and telemetry polls
    bool codeAnswers = false;   // a coded request was answered or timed out
    uint8_t packetCounter = 0;  // a telemetry poll every second update; never reset
    RequestSlot vkmBuffer;      // the last VKM payload, state 2 while it waits

    DeviceStruct() { reset(false); }

    // Empties the ring (and with clearDevices the list); switches autoPoll on. The sequence
    // and the VKM buffer stay.
    void reset(bool clearDevices);
    // Frees the slots of Lua requests.
    void resetWithCode();

    // Queueing: false when refused (no free slot, too long, a request to the device pending).
    // A complete packet of 2..30 bytes as it is; a second '@' scan is refused while one waits.
    bool addBuffer(const uint8_t* packet, uint8_t length, uint8_t retryLimit);
    // [sequence][type][count][id unless 0][payload of at most 23 bytes].
    bool addGeneralBufferCommand(uint8_t type, const uint8_t* payload, uint8_t payloadLength,
                                 uint32_t deviceId, uint8_t retryLimit, uint64_t code);
    bool addReadBufferCommand(const uint8_t* payload, uint8_t payloadLength, uint32_t deviceId,
                              uint8_t retryLimit);
    // [sequence]['T'][count][id][mode][items of at most 22 bytes]; `force` queues it even while
    // a request to the device is pending.
    bool addWriteBufferCommand(const uint8_t* items, uint8_t itemsLength, uint32_t deviceId,
                               uint8_t retryLimit, uint8_t mode, bool force);

    // The next packet to transmit (valid until the next ring operation) and its length; null
    // and 0 when none. Expired requests are dropped here, marking their device lost.
    const uint8_t* getBufferNext(uint8_t* outLength);
    // Matches one received packet to its request; true only for a VKM stream packet.
    bool receivePacket(const uint8_t* packet, uint8_t length);
    // The payload of the first kept answer of `type` (and device) into out (27 bytes), and for
    // 'T'/'W' the mode byte; frees its slot.
    bool getResponse(uint8_t type, uint32_t deviceId, uint8_t* out, uint8_t* outLength, uint8_t* outMode);
    // The first answered or timed-out coded request: the whole answer (30 bytes; length 0 for a
    // time-out) and its code; frees its slot.
    bool getResponseWithCode(uint64_t* outCode, uint8_t* out, uint8_t* outLength);
    // The waiting VKM payload (30 bytes), its length and a spare byte 0; marks it taken.
    bool getVKMTelemetry(uint8_t* out, uint8_t* outLength, uint8_t* outSpare);

    // The entry with that id; null for 0 or when absent.
    Device* getDeviceById(uint32_t id);
    uint32_t getDeviceState(uint32_t id);

    // Adds or updates an entry: 0 added, updated or present, 1 the list is full, 6 a port entry
    // without parent or port. name (at most 12 characters taken) may be null.
    int addDevice(uint32_t id, uint32_t handle, uint16_t hw, uint32_t parent, uint8_t port, uint8_t protocol,
                  uint8_t cntExt, const char* name, uint8_t verL, uint8_t verH, uint8_t features);
    // One step of the automatic traffic; elapsedMs since the last call (1..200).
    void updateDevices(int16_t elapsedMs);

    // Whether a request to the device waits in the ring.
    bool isPending(uint32_t deviceId) const;
    // Queued slots.
    uint8_t queuedCount() const;

private:
    int takeSlot() const;
    bool queue(const uint8_t* packet, uint8_t length, uint8_t retryLimit, uint64_t code);
    bool expire(RequestSlot& slot);
    void markLost(uint32_t deviceId);
    void ageAnswers();
    bool queuePresencePoll(uint32_t target, uint8_t port, uint8_t retryLimit);
    bool pollPresence(Device& d);
    void presenceRound();
    bool scanNeeded() const;
    void queueAutomatic(uint8_t type, uint8_t retryLimit);
    void answerTelemetry(const uint8_t* p, uint8_t length);
    void answerReadWrite(RequestSlot& slot, const uint8_t* p, uint8_t length);
    void processIdentification(const uint8_t* p, uint8_t length, const uint8_t* request,
                               uint8_t requestLength);
    bool takeResponse(RequestSlot& slot, uint8_t type, uint32_t deviceId, uint8_t* out, uint8_t* outLength,
                      uint8_t* outMode);
};

extern DeviceStruct deviceSettings;

// Whether a device name can stand in a file name ("./Devices/<name>.jsn"): 1..12 characters,
// no path separator, no control character and not "." or "..". Other names are listed and shown
// as they are, they just never reach a path.
bool deviceNameUsableInPath(const char* name);

// The device list as the link step last published it, for the desktop side (any thread): the
// firmware thread publishes after every step under a lock; a reader copies at most `capacity`
// entries and gets their number.
void publishDevices(const DeviceStruct& link);
int readPublishedDevices(Device* out, int capacity);
