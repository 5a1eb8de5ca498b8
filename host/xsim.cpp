#include "xsim.h"

#include <QDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include "platform/firmware_clock.h"

XSimStatus XSim::status;

namespace {

enum { AILERON, ELEVATOR, RUDDER, THROTTLE };

constexpr int32_t SET_FLIGHT_CONTROLS = 11;
constexpr int32_t SET_THROTTLE = 25;

// Little-endian writers (the simulator's byte order).
void putInt(QByteArray& out, int32_t v)
{
    for (int i = 0; i < 4; i++)
        out.append(char(uint32_t(v) >> (8 * i) & 0xFF));
}

void putFloat(QByteArray& out, float v)
{
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    putInt(out, int32_t(bits));
}

QByteArray dataPacket(int32_t set, const float (&values)[8])
{
    QByteArray out("DATA0", 5);
    putInt(out, set);
    for (float v : values)
        putFloat(out, v);
    return out;
}

// A datagram socket of the address's family that never blocks; -1 when none could be made.
int datagramSocket(int family)
{
    return socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

uint16_t portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)
                                         : 0;
}

// Whether the address is one of this machine's: only a local address can be bound.
bool isLocalAddress(const sockaddr_storage& address)
{
    sockaddr_storage any = address;
    socklen_t length = sizeof(sockaddr_in6);
    if (any.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in&>(any).sin_port = 0;
        length = sizeof(sockaddr_in);
    } else {
        reinterpret_cast<sockaddr_in6&>(any).sin6_port = 0;
    }
    const int probe = datagramSocket(any.ss_family);
    if (probe < 0)
        return false;
    const bool local = bind(probe, reinterpret_cast<const sockaddr*>(&any), length) == 0;
    close(probe);
    return local;
}

}  // namespace

void XSimStatus::clear()
{
    enabled = false;
    linkUp = false;
    bindFailed = false;
    for (auto* c : {&sent, &received, &bad, &foreign, &sendErrors})
        c->store(0, std::memory_order_relaxed);
}

XSim::XSim(const QString& address, int receivePort, int sendPort, bool enabled)
    : sendIntervalStart(txGetTime()), linkWatchStart(sendIntervalStart), enabled(enabled), address(address),
      sendPort(sendPort), receivePort(receivePort)
{
    status.clear();
    status.enabled = enabled;
}

XSim::~XSim()
{
    if (receiveSocket >= 0)
        close(receiveSocket);
    if (sendSocket >= 0)
        close(sendSocket);
}

bool XSim::socketAddress(int port, sockaddr_storage& out, socklen_t& length) const
{
    out = {};
    // A hand-edited settings file may hold any int: one past 16 bits would wrap to another port.
    if (port < 0 || port > 65535)
        return false;
    const QByteArray text = address.trimmed().toLatin1();
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

bool XSim::fromSimulator(const sockaddr_storage& sender) const
{
    sockaddr_storage peer;
    socklen_t length = 0;
    if (!socketAddress(0, peer, length))
        return false;
    const auto* peer4 = reinterpret_cast<const sockaddr_in*>(&peer);
    const auto* peer6 = reinterpret_cast<const sockaddr_in6*>(&peer);
    if (sender.ss_family == AF_INET) {
        const auto& from = reinterpret_cast<const sockaddr_in&>(sender).sin_addr;
        return peer.ss_family == AF_INET && from.s_addr == peer4->sin_addr.s_addr;
    }
    if (sender.ss_family != AF_INET6)
        return false;
    const auto& from = reinterpret_cast<const sockaddr_in6&>(sender).sin6_addr;
    if (peer.ss_family == AF_INET6)
        return std::memcmp(&from, &peer6->sin6_addr, sizeof from) == 0;
    // An IPv4 sender seen through an IPv6 socket (::ffff:a.b.c.d).
    return IN6_IS_ADDR_V4MAPPED(&from) && std::memcmp(from.s6_addr + 12, &peer4->sin_addr, 4) == 0;
}

// With the receive port set to the send port, the link's own packets come back to it; taken for
// the simulator's, they showed the link up with no simulator running.
bool XSim::fromOwnSocket(const sockaddr_storage& sender) const
{
    sockaddr_storage own{};
    socklen_t length = sizeof own;
    if (sendSocket < 0 || getsockname(sendSocket, reinterpret_cast<sockaddr*>(&own), &length) != 0)
        return false;
    // The same port on another host is that host's.
    return portOf(sender) == portOf(own) && isLocalAddress(sender);
}

QString XSim::target() const
{
    return address + ':' + QString::number(sendPort);
}

void XSim::setActuators(float aileron, float elevator, float rudder, float throttle)
{
    actuator[AILERON] = aileron;
    actuator[ELEVATOR] = elevator;
    actuator[RUDDER] = rudder;
    actuator[THROTTLE] = throttle;
}

void XSim::updateSim()
{
    if (!enabled)
        return;
    if (!madeSockets) {
        madeSockets = true;
        setupUdpPorts(address, receivePort, sendPort);
        setupProcess();
    }
    receiveUpdate();
    const uint32_t now = txGetTime();
    if (now - linkWatchStart >= LINK_TIMEOUT_MS) {
        linkUp = false;
        status.linkUp = false;
    }
    if (now - sendIntervalStart >= SEND_INTERVAL_MS) {
        transmitUpdate();
        sendIntervalStart = now;
    }
}

void XSim::setupUdpPorts(const QString& address, int receivePort, int)
{
    this->address = address;
    sockaddr_storage local;
    socklen_t length = 0;
    const bool known = socketAddress(receivePort, local, length);
    if (!known)
        qDebug().noquote() << "Not an IP address and port for X-Plane: " + address + " UDP port "
                + QString::number(receivePort);
    const int family = known ? local.ss_family : AF_INET;
    if (sendSocket < 0)
        sendSocket = datagramSocket(family);
    if (receiveSocket < 0)
        receiveSocket = datagramSocket(family);
    // A failed bind leaves a link that sends but never hears; the monitor shows it.
    const bool bound = known && receiveSocket >= 0
        && bind(receiveSocket, reinterpret_cast<const sockaddr*>(&local), length) == 0;
    status.bindFailed = !bound;
}

bool XSim::setupProcess()
{
    qDebug().noquote() << "Please start X-Plane 10 manually, and make sure it is setup to output its "
                          "data to host "
            + address + " UDP port " + QString::number(receivePort);
    return true;
}

QByteArray XSim::controlsPacket() const
{
    const float rudder = actuator[RUDDER];
    const float values[8]
        = {actuator[ELEVATOR], actuator[AILERON], rudder, UNCHANGED, rudder, UNCHANGED, UNCHANGED, UNCHANGED};
    return dataPacket(SET_FLIGHT_CONTROLS, values);
}

QByteArray XSim::throttlePacket() const
{
    const float t = actuator[THROTTLE] < 0 ? 0.0f : actuator[THROTTLE];
    const float values[8] = {t, t, t, t, UNCHANGED, UNCHANGED, UNCHANGED, UNCHANGED};
    return dataPacket(SET_THROTTLE, values);
}

void XSim::send(const QByteArray& packet)
{
    sockaddr_storage target;
    socklen_t length = 0;
    const bool known = socketAddress(sendPort, target, length);
    const ssize_t sent = known && sendSocket >= 0
        ? sendto(sendSocket, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&target), length)
        : -1;
    if (sent == packet.size()) {
        status.sent++;
        return;
    }
    status.sendErrors++;
    qDebug().noquote() << "Error sending UDP packet to XPlane: "
            + QString::fromLocal8Bit(known ? std::strerror(errno) : "no IP address and port") + "\n";
}

void XSim::transmitUpdate()
{
    // Datagram sockets write at once: nothing stays behind to flush.
    send(controlsPacket());
    send(throttlePacket());
}

void XSim::receiveUpdate()
{
    if (receiveSocket < 0 || status.bindFailed)
        return;
    QByteArray datagram(int(MAX_DATAGRAM), Qt::Uninitialized);
    for (int taken = 0; taken < MAX_DATAGRAMS_PER_STEP; taken++) {
        sockaddr_storage sender{};
        socklen_t senderLength = sizeof sender;
        // A longer datagram is cut to the buffer (and then fails the check).
        const ssize_t n = recvfrom(receiveSocket, datagram.data(), size_t(datagram.size()), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (n < 0)
            return;  // nothing more waiting (or the socket failed; the link watch shows it)
        // Only the simulator counts: another sender neither feeds nor keeps up the link.
        if (!fromSimulator(sender) || fromOwnSocket(sender)) {
            status.foreign++;
            continue;
        }
        linkWatchStart = txGetTime();
        linkUp = true;
        status.linkUp = true;
        status.received++;
        processUpdate(datagram.left(int(n)));
    }
}

void XSim::processUpdate(const QByteArray& datagram)
{
    if (!datagram.startsWith("DATA")) {
        status.bad++;
        return;
    }
    const QByteArray records = datagram.mid(5);
    if (records.size() % RECORD_SIZE != 0) {
        status.bad++;
        qDebug().noquote() << "incorrect length of UDP packet: " + records.toHex(' ');
        return;
    }
    // The records' contents are not used; the simulator's own state stays its own.
}
