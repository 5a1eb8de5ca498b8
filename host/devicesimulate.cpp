/*
 * Drives a serial link to radio equipment in one step per firmware tick. A step ages the link
 * time-outs, serves joystick and simulator, handles port errors and a newly chosen port, runs
 * received bytes through a state machine to the device layer, empties the test feed and then
 * sends. Sending offers a queued request to the simulated devices first and otherwise writes it
 * along with the channel values. Receive state is kept in members, so a frame may arrive spread
 * over several steps. Other threads reach the link through INSTANCE under instanceLock; the feed
 * queue has its own lock.
 */
#include "devicesimulate.h"

#include "sdljoystick.h"
#include "serialparameters.h"
#include "xsim.h"

#include "model/config.h"
#include "runtime/utils.h"
#include "telemetry/devicestruct.h"
#include "telemetry/ztlog.h"

#include <QDebug>

#include <cstring>

std::atomic<DeviceSimulate*> DeviceSimulate::INSTANCE{nullptr};
LinkCounters DeviceSimulate::counters;
std::shared_mutex DeviceSimulate::instanceLock;
std::mutex DeviceSimulate::lifetimeLock;
std::mutex DeviceSimulate::feedLock;
std::deque<DeviceSimulate::FeedItem> DeviceSimulate::feed;

namespace {

constexpr uint16_t CENTRE = 12000;
constexpr uint8_t CHANNELS_JOYSTICK = 24;
constexpr uint8_t CHANNELS_IDLE = 2;

// Stops at 65535 instead of wrapping: 65000 plus 1000 would otherwise become 464 and make a silent
// link look fresh. A negative dt counts as 0.
void age(std::atomic<uint16_t>& timeout, short dt)
{
    const int32_t t = int32_t(timeout.load(std::memory_order_relaxed)) + (dt > 0 ? dt : 0);
    timeout.store(static_cast<uint16_t>(t > 0xFFFF ? 0xFFFF : t), std::memory_order_relaxed);
}

// length counts the two checksum bytes, which must already have room at the end of the frame; the
// low byte goes first.
void putCrc(uint8_t* frame, size_t length)
{
    const uint16_t crc = getCrc16Init(frame, length - 2, 0);
    frame[length - 2] = static_cast<uint8_t>(crc & 0xFF);
    frame[length - 1] = static_cast<uint8_t>(crc >> 8);
}

// Low byte first, so 01 02 00 00 gives 513. The caller must have checked that four bytes are
// there.
uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The value of a model function for the simulator link, ±4000 as ±1.
float functionValue(Model& model, short code, short fallback)
{
    ModelFunction* f = model.getFunctionById(code);
    // A fallback of 0 means there is none, and a function missing from the model then reads as
    // neutral 0.
    if (!f && fallback)
        f = model.getFunctionById(fallback);
    return f ? f->output * 0.00025f : 0.0f;
}

}  // namespace

void LinkCounters::clear()
{
    // A new counter must be added to this list, or it keeps its old value. The stores are
    // separate, so a reader on another thread may see some counters cleared and others not yet.
    for (auto* c : {&framesWritten, &forwarded, &dropped, &crcErrors, &abandoned, &answeredLocally, &refused})
        c->store(0, std::memory_order_relaxed);
}

DeviceSimulate::DeviceSimulate(QObject* parent) : QObject(parent)
{
    std::lock_guard<std::mutex> lifetime(lifetimeLock);
    // A second object stays unbuilt with null members, which is why run and the destructor compare
    // INSTANCE with this before touching them.
    if (INSTANCE)
        return;
    parameters = new SerialParameters(this);
    port = new SafeSerialPort(parameters);
    joystick = new SDLJoystick();
    // Read once: a changed setting takes effect at the next start.
    simulator = new XSim(parameters->simAddress(), parameters->simPortRx(), parameters->simPortTx(),
                         parameters->simEnabled());
    linkHost = this;
    INSTANCE.store(this, std::memory_order_release);  // built whole before the window sees it
}

DeviceSimulate::~DeviceSimulate()
{
    std::lock_guard<std::mutex> lifetime(lifetimeLock);
    // An object that lost the race for INSTANCE built nothing, so it has nothing to tear down and
    // must leave the live link registered.
    if (INSTANCE != this)
        return;
    {
        // Waits for a window reader still holding the parameters; later ones find no link.
        std::unique_lock<std::shared_mutex> lock(instanceLock);
        INSTANCE = nullptr;
    }
    linkHost = nullptr;
    if (port->isOpen())
        port->close();
    delete port;
    delete joystick;
    delete simulator;
}

LinkStatus DeviceSimulate::status()
{
    // Held to the end of the function, since the destructor needs this lock exclusively before it
    // can clear INSTANCE and free what is copied here.
    std::shared_lock<std::shared_mutex> lock(instanceLock);
    LinkStatus s;
    DeviceSimulate* link = INSTANCE.load(std::memory_order_acquire);
    if (!link)
        return s;
    s.exists = true;
    s.open = link->parameters->isOpen();
    s.portName = link->parameters->portName();
    s.error = link->parameters->errorString();
    if (XSim::status.enabled)
        s.simTarget = link->parameters->simAddress() + ':' + QString::number(link->parameters->simPortTx());
    std::lock_guard<std::mutex> joystickGuard(link->joystickLock);
    s.joystick = link->joystickName;
    s.joystickAxes = link->joystickAxes;
    return s;
}

void DeviceSimulate::publishJoystick()
{
    // The joystick is queried before the lock is taken, so the monitor's thread waits for no more
    // than the copy.
    const bool open = joystick->isOpen();
    const JoystickAxisMap axes = joystick->getCurrentAxes();
    std::lock_guard<std::mutex> lock(joystickLock);
    joystickName = open ? joystick->currentJoystick().name : QString();
    joystickAxes.clear();
    if (open)
        for (short v : axes)
            joystickAxes.push_back(v);
}

bool DeviceSimulate::choosePort(const QString& name)
{
    std::shared_lock<std::shared_mutex> lock(instanceLock);
    DeviceSimulate* link = INSTANCE.load(std::memory_order_acquire);
    if (!link)
        return false;
    // Just stores the name; the firmware thread notices the difference in its next run and does
    // the opening, so the port itself is not touched from the window's thread.
    if (name != link->parameters->portName())
        link->parameters->setPortName(name);
    return true;
}

void DeviceSimulate::run(short dt)
{
    if (INSTANCE != this)
        return;
    // Ageing comes before reading, so an answer received later in this step leaves its time-out at
    // 0.
    age(packetTimeout1, dt);
    age(packetTimeout2, dt);
    age(packetTimeout900, dt);
    if (joystick->isOpen())
        joystick->processEvent();
    else
        joystick->lookForDevice();
    publishJoystick();
    Model& model = config.model;
    // The second number is tried when the model lacks the first function; the fourth actuator has
    // no substitute.
    simulator->setActuators(functionValue(model, 1, 8), functionValue(model, 2, 9),
                            functionValue(model, 3, 11), functionValue(model, 4, 0));
    simulator->updateSim();
    checkPortError();
    // Read after checkPortError, which may just have emptied the stored name. Both names are then
    // empty, and the failed port is not reopened on each tick.
    const QString stored = parameters->portName();
    if (stored != portName)
        setSerialPort(stored);
    if (port->isOpen()) {
        port->waitForReadyRead(1);
        readResponse();
    }
    runFeed();
    transmit(dt);
    publishDevices(deviceSettings);
}

// A port error other than the time-out of an empty wait closes the link until the user picks a
// port again.
void DeviceSimulate::checkPortError()
{
    if (!port->isOpen() || !port->failed())
        return;
    const QString error = QString::fromUtf8(port->errorText());
    qDebug() << error;
    parameters->setErrorString(tr("<b>Serial port error:</b><br>%1").arg(error));
    setSerialPort(QString());
}

void DeviceSimulate::setSerialPort(const QString& name)
{
    if (port->isOpen())
        port->close();
    port->setPortName(name.toUtf8().constData());
    portName = name;
    // Stored and active name are kept equal here; otherwise run would see a difference and set the
    // port again on the next step.
    parameters->setPortName(name);
    if (!name.isEmpty()) {
        qInfo().noquote() << "Set Port:" << name;
        openSerial();
    }
}

void DeviceSimulate::openSerial()
{
    if (!port->isOpen() && !port->open()) {
        // The port as the host names it: a device path below /dev without that folder.
        const QString shown = portName.startsWith(QLatin1String("/dev/")) ? portName.mid(5) : portName;
        parameters->setErrorString(
            tr("Unable to open serial port %1.\nError: %2").arg(shown, QString::fromUtf8(port->errorText())));
        // Calls back into setSerialPort, but an empty name does not reach openSerial, so the
        // recursion ends there. Both names are left empty until a port is chosen again.
        setSerialPort(QString());
        return;
    }
    deviceSettings.reset(false);
    // The chain stops at the first setting that is refused, and the ones after it are not tried.
    const bool ok = port->setBaudRate(125000) && port->setOneStopBit() && port->setEightDataBits()
        && port->setNoParity() && port->setNoFlowControl() && port->setBreakOff();
    if (!ok)
        parameters->setErrorString(
            tr("Unable to set serial port parameters!\nError: %1").arg(QString::fromUtf8(port->errorText())));
}

// ---- transmit -------------------------------------------------------------------------------

uchar DeviceSimulate::addPPM(uchar* out, uchar position)
{
    const bool stick = joystick->isOpen();
    const JoystickAxisMap axes = joystick->getCurrentAxes();
    auto axis = axes.cbegin();  // the first axes in ascending number
    const uint8_t channels = stick ? CHANNELS_JOYSTICK : CHANNELS_IDLE;
    // The count is in bytes, two per channel: 48 with a joystick, 4 without.
    out[position++] = static_cast<uchar>(channels * 2);
    for (uint8_t i = 0; i < channels; i++) {
        int32_t v = CENTRE;
        // Channels beyond the joystick's last axis stay at the centre. An axis at 32767 gives
        // 16000 and one at -32768 gives 8000; the 32-bit product is needed because 32767 * 4000
        // overflows 16 bits.
        if (stick && axis != axes.cend())
            v += int32_t(*axis++) * 4000 / 32767;  // C++ division truncates toward zero
        out[position++] = static_cast<uchar>(v & 0xFF);
        out[position++] = static_cast<uchar>(v >> 8);
    }
    return position;
}

// A channel frame of `kind`, carrying packet bytes 1..n-1 when packet is given; its length.
size_t DeviceSimulate::channelFrame(uint8_t* out, uint8_t kind, const uint8_t* packet, uint8_t n)
{
    out[0] = 0x3E;
    out[1] = kind;
    // The packet is split: its first byte sits in the header, the rest follows the channel block.
    out[3] = packet ? packet[0] : 0x00;
    out[4] = 0x31;
    size_t pos = addPPM(out, 5);
    if (packet && n > 1) {
        std::memcpy(out + pos, packet + 1, n - 1u);
        pos += n - 1u;
    }
    const size_t length = pos + 2;
    // Known only now, as the channel block varies in size, and it must be set before putCrc
    // because the checksum covers it. With 24 channels and a 30-byte packet it is 5 + 49 + 29 + 2
    // = 85, which fits the byte.
    out[2] = static_cast<uint8_t>(length);
    putCrc(out, length);
    return length;
}

// The bytes of one tick for the request packet (null: none); 0 when nothing is to go out.
size_t DeviceSimulate::buildFrames(const uint8_t* packet, uint8_t n, uint8_t* out)
{
    if (!packet || n == 0)
        return channelFrame(out, 0x01, nullptr, 0);
    // These two types travel in a frame of their own directly behind a channel frame of kind 3. At
    // most 56 + 35 = 91 bytes result, within TX_MAX.
    if (n >= 2 && (packet[1] == '@' || packet[1] == ':')) {
        const size_t first = channelFrame(out, 0x03, nullptr, 0);
        uint8_t* req = out + first;
        req[0] = 0x3D;
        req[1] = 0x01;
        req[2] = static_cast<uint8_t>(n + 5);
        std::memcpy(req + 3, packet, n);
        putCrc(req, n + 5u);
        return first + n + 5u;
    }
    // A single byte has no type or content behind it, so a plain channel frame goes out instead.
    return n <= 1 ? channelFrame(out, 0x01, nullptr, 0) : channelFrame(out, 0x01, packet, n);
}

void DeviceSimulate::transmit(short dt)
{
    deviceSettings.updateDevices(dt);
    uchar n = 0;
    const uchar* next = deviceSettings.getBufferNext(&n);
    // A copy: a local answer goes through the device layer, which may reuse the packet's slot.
    uint8_t packet[PACKET_MAX];
    const uint8_t* request = nullptr;
    // Refused before the copy, which would overrun the local buffer. request stays null, so this
    // tick still sends its channel frame.
    if (next && n > PACKET_MAX) {
        counters.refused.fetch_add(1, std::memory_order_relaxed);
    } else if (next && n > 0) {
        std::memcpy(packet, next, n);
        request = packet;
        // An answered request ends the tick here; neither it nor a channel frame is written.
        if (simulate(packet, n)) {
            counters.answeredLocally.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    uint8_t out[TX_MAX];
    const size_t length = buildFrames(request, request ? n : 0, out);
    if (!port->isOpen() || length == 0)
        return;
    if (port->write(out, length)) {
        counters.framesWritten.fetch_add(1, std::memory_order_relaxed);
        port->waitForBytesWritten(1);
    }
}

// ---- receive --------------------------------------------------------------------------------

void DeviceSimulate::readResponse()
{
    if (port->bytesAvailable() <= 0)
        return;
    // The lambda captures nothing and gets this object through the context pointer.
    port->readAll([](const uint8_t* bytes, size_t n,
                     void* link) { static_cast<DeviceSimulate*>(link)->receiveBytes(bytes, n); },
                  this);
}

void DeviceSimulate::receiveBytes(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        receiveByte(bytes[i]);
}

void DeviceSimulate::receiveByte(uint8_t b)
{
    switch (rxState) {
    case WAITING:
        if (b < 0x3B || b > 0x3E)
            return;  // outside a frame
        // 0x3B and 0x3C mark frames for the device layer. 0x3D and 0x3E, the start bytes this link
        // writes itself, are still read to their end so that their content is not mistaken for a
        // new start.
        rxForward = b <= 0x3C;
        frame[0] = b;
        frameLength = 1;
        rxState = KIND;
        return;
    case KIND:
        frame[frameLength++] = b;
        // The kind gives the number of header bytes: one for 1 and 3, two for 2. Other kinds leave
        // the frame length unknown, so the frame is given up.
        headerCount = b == 3 ? 1 : b;
        remaining = 0;
        headerCounter = 0;
        if (headerCount != 1 && headerCount != 2) {
            counters.abandoned.fetch_add(1, std::memory_order_relaxed);
            rxState = WAITING;
        } else {
            rxState = HEADER;
        }
        return;
    case HEADER:
        frame[frameLength++] = b;
        // The first header byte is the length of the whole frame; a second one is just stored.
        if (headerCounter == 0)
            remaining = b;
        if (++headerCounter < headerCount)
            return;
        if (remaining > 7) {
            // Takes off the start, kind and header bytes already stored: length 12 with one header
            // byte leaves 9. The check for more than 7 keeps this at 4 or above, so the countdown
            // in BODY cannot start at 0 and wrap.
            remaining = static_cast<uint16_t>(remaining - 2 - headerCount);
            rxState = BODY;
        } else {
            counters.abandoned.fetch_add(1, std::memory_order_relaxed);
            rxState = WAITING;
        }
        return;
    case BODY:
        frame[frameLength++] = b;
        if (--remaining == 0)
            endFrame();
        return;
    }
}

void DeviceSimulate::endFrame()
{
    rxState = WAITING;
    // The sum runs over the stored checksum too, so an intact frame comes out as 0.
    if (getCrc16Init(frame, frameLength, 0) != 0) {
        counters.crcErrors.fetch_add(1, std::memory_order_relaxed);
        printbuffer("CRC Error: ", frame, frameLength);
        return;
    }
    if (!rxForward) {
        counters.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    counters.forwarded.fetch_add(1, std::memory_order_relaxed);
    // Start, kind and length in front and the checksum behind are cut off. The shortest frame, 8
    // bytes, leaves a 3-byte packet, so deliver may read packet[1].
    deliver(frame + 3, static_cast<uint8_t>(frameLength - 5));
}

void DeviceSimulate::deliver(const uint8_t* packet, uint8_t length)
{
    // The id of the sending device: bytes 3..6, in a telemetry answer the sender inside its frame.
    const bool telemetry = length >= 9 && packet[1] == ':';
    // Packets too short to hold an id give 0, which matches neither of the other links and so
    // counts for link 1.
    const uint32_t id = telemetry ? readU32(packet + 5) : (length >= 7 ? readU32(packet + 3) : 0);
    const Model& model = config.model;
    if (id && id == model.receiverId2)
        packetTimeout2.store(0, std::memory_order_relaxed);
    else if (id && id == model.rxId900)
        packetTimeout900.store(0, std::memory_order_relaxed);
    else
        packetTimeout1.store(0, std::memory_order_relaxed);  // the line's equipment is link 1's module
    deviceSettings.receivePacket(packet, length);
}

// ---- the test feed ----------------------------------------------------------------------------

void DeviceSimulate::runFeed()
{
    // Taken one at a time, so the lock is never held while the firmware parses.
    for (;;) {
        FeedItem item;
        {
            std::lock_guard<std::mutex> lock(feedLock);
            if (feed.empty())
                break;
            item = feed.front();
            feed.pop_front();
        }
        if (item.request) {
            // Queued before transmit runs in the same step, so it can go out on this tick if its
            // turn comes.
            deviceSettings.addBuffer(item.bytes, item.length, 1);
            continue;
        }
        // Receiver 1's link answered.
        packetTimeout1.store(0, std::memory_order_relaxed);
        if (item.length == 0)
            rxIdentifier1 = item.receiver;
        else
            config.model.parseTelemetry(item.bytes, item.length);
    }
}

bool DeviceSimulate::push(const FeedItem& item)
{
    std::lock_guard<std::mutex> lock(feedLock);
    // A full queue refuses the new item and keeps the older ones, whose order matters to the
    // parser.
    if (feed.size() >= FEED_CAPACITY)
        return false;
    feed.push_back(item);
    return true;
}

bool DeviceSimulate::feedPacket(const uint8_t* packet, unsigned length)
{
    FeedItem item;
    // Length 0 must be refused here because runFeed takes such an item for a receiver report.
    if (!packet || length == 0 || length > sizeof item.bytes)
        return false;
    item.length = static_cast<uint8_t>(length);
    std::memcpy(item.bytes, packet, length);
    return push(item);
}

bool DeviceSimulate::feedRequest(const uint8_t* packet, unsigned length)
{
    FeedItem item;
    if (!packet || length < 2 || length > PACKET_MAX)
        return false;
    item.request = true;
    item.length = static_cast<uint8_t>(length);
    std::memcpy(item.bytes, packet, length);
    return push(item);
}

bool DeviceSimulate::feedReceiver(uint32_t id)
{
    FeedItem item;
    // length keeps its default of 0, which marks the item as a report.
    item.receiver = id;
    return push(item);
}

size_t DeviceSimulate::pendingFeed()
{
    std::lock_guard<std::mutex> lock(feedLock);
    // Other threads may add or take items as soon as the lock is released, so the number is a
    // snapshot.
    return feed.size();
}

void DeviceSimulate::clearFeed()
{
    std::lock_guard<std::mutex> lock(feedLock);
    feed.clear();
}
