#pragma once

// The host's serial link, run on the firmware thread once per tick: it writes one channel frame
// per tick (with the device layer's next request in or behind it), reads the device frames the
// equipment sends and answers the simulated devices locally. Registered as the firmware's link
// (runtime/radiolink.h) while it exists.

#include "runtime/radiolink.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <vector>

class SerialParameters;
class SafeSerialPort;
class SDLJoystick;
class XSim;

// What the link did since it was made; read by the window's monitor from its own thread.
struct LinkCounters {
    std::atomic<uint32_t> framesWritten{0};    // writes of a frame (pair) to the port
    std::atomic<uint32_t> forwarded{0};        // device packets handed to the device layer
    std::atomic<uint32_t> dropped{0};          // correct 0x3D/0x3E frames, not forwarded
    std::atomic<uint32_t> crcErrors{0};        // received frames with a bad checksum
    std::atomic<uint32_t> abandoned{0};        // frames given up on a bad kind or length
    std::atomic<uint32_t> answeredLocally{0};  // requests the simulated devices answered
    std::atomic<uint32_t> refused{0};          // queued packets over 30 bytes, not sent
    void clear();
};

// The link's shared status as the window sees it, copied while the link cannot go away.
struct LinkStatus {
    bool exists = false;  // a link is built (the firmware thread runs)
    bool open = false;
    QString portName;
    QString error;
    QString simTarget;  // the flight simulator's address and send port; empty while the link is off
    QString joystick;   // the open joystick's name; empty while none is open
    std::vector<int16_t> joystickAxes;  // its axis positions in axis order
};

class DeviceSimulate : public QObject, public LinkHost {
    Q_OBJECT

public:
    // The link, for the window's chooser and monitor on the GUI thread (hence atomic).
    static std::atomic<DeviceSimulate*> INSTANCE;

    // Only the first link made is built (the link is a singleton); the port opens on the first
    // step when a name is stored.
    explicit DeviceSimulate(QObject* parent = nullptr);
    ~DeviceSimulate() override;
    DeviceSimulate(const DeviceSimulate&) = delete;
    DeviceSimulate& operator=(const DeviceSimulate&) = delete;

    // One step, inside the model access: joystick, simulator link, port errors and choice, the
    // received bytes, then one channel frame. dt is the tick's elapsed milliseconds.
    void run(short dt) override;

    void setSerialPort(const QString& name);
    void openSerial();
    // Feeds every byte waiting on the port to the receive machine.
    void readResponse();
    // The channel block (count byte and values) at position; the position after it.
    uchar addPPM(uchar* frame, uchar position);
    // The local answer of a simulated device, handed to the device layer; true when it was
    // answered (and must not go out).
    bool simulate(const uchar* packet, uchar length);
    // The answer a simulated device gives to a request (into out, 30 bytes) without handing it
    // on; false when none of them answers it.
    static bool localAnswer(const uint8_t* packet, uint8_t length, uint8_t* out, uint8_t* outLength);
    // Feeds received bytes to the receive machine (what readResponse does with the port's).
    void receiveBytes(const uint8_t* bytes, size_t count);

    // The window's way to the link (GUI thread): the status, and a port the user chose, stored
    // when it differs from the stored one (false without a link). Both hold the link alive for
    // the copy, so the firmware thread's end cannot free the parameters under them.
    static LinkStatus status();
    static bool choosePort(const QString& name);

    // The link's own thread (and tests that own the link) only.
    SerialParameters* getParameters() const { return parameters; }
    SDLJoystick* getJoystick() const { return joystick; }
    XSim* getSimulator() const { return simulator; }

    // The file-transfer state of the simulated receiver: 0 none, 1 reading, 2 writing, 3 listing.
    static uint8_t ftpOperation;
    static LinkCounters counters;

    // The test feed, any thread, also before the link exists (the queue belongs to the class, so
    // the window's thread never touches the firmware thread's link object): a telemetry packet
    // (kind byte first, 1..255 bytes) or a report of receiver 1's id. False when the packet is
    // empty or too long, or the queue is full.
    static bool feedPacket(const uint8_t* packet, unsigned length);
    static bool feedReceiver(uint32_t id);
    // A request for the device layer's queue (2..30 bytes, sequence byte first), queued on the
    // next step as if a firmware requester had queued it.
    static bool feedRequest(const uint8_t* packet, unsigned length);
    static size_t pendingFeed();
    static void clearFeed();

    static constexpr size_t FEED_CAPACITY = 256;
    static constexpr unsigned PACKET_MAX = 30;  // the device layer's packet limit
    static constexpr unsigned TX_MAX = 96;      // a 56-byte channel frame and a 35-byte request frame

private:
    enum RxState : uint8_t { WAITING, KIND, HEADER, BODY };

    void transmit(short dt);
    size_t buildFrames(const uint8_t* packet, uint8_t n, uint8_t* out);
    size_t channelFrame(uint8_t* out, uint8_t kind, const uint8_t* packet, uint8_t n);
    void receiveByte(uint8_t b);
    void endFrame();
    // Hands a device packet to the device layer and restarts its link's time-out.
    void deliver(const uint8_t* packet, uint8_t length);
    void checkPortError();
    // Copies the joystick's name and axes for the window's monitor.
    void publishJoystick();
    void runFeed();

    SerialParameters* parameters = nullptr;
    SafeSerialPort* port = nullptr;
    SDLJoystick* joystick = nullptr;
    XSim* simulator = nullptr;
    // The name given to the port (the port itself reports a path under /dev by its short name).
    QString portName;
    // The joystick as the monitor sees it, written each step under its lock.
    mutable std::mutex joystickLock;
    QString joystickName;
    std::vector<int16_t> joystickAxes;

    uint8_t rxState = WAITING;
    bool rxForward = false;
    uint8_t frame[256] = {};  // the frame being received; its length byte bounds it
    uint16_t frameLength = 0;
    uint16_t remaining = 0;
    uint16_t headerCount = 0;
    uint16_t headerCounter = 0;

    struct FeedItem {
        uint32_t receiver = 0;  // a receiver report when length is 0
        bool request = false;   // a request for the device layer, not telemetry
        uint8_t length = 0;
        uint8_t bytes[255] = {};
    };
    static bool push(const FeedItem& item);

    // Held shared by the window while it reads or writes the parameters, exclusively by the
    // destructor while it clears INSTANCE.
    static std::shared_mutex instanceLock;
    // Held through the whole constructor and destructor of the one link: the link a firmware
    // thread builds is torn down whole (the global link host, port, joystick, simulator) before
    // the next firmware thread can build its own, even when two windows overlap.
    static std::mutex lifetimeLock;
    static std::mutex feedLock;
    static std::deque<FeedItem> feed;
};
