#include "xsim.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <cstring>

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
    delete receiveSocket;
    delete sendSocket;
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
    if (!receiveSocket || !sendSocket) {
        if (!receiveSocket)
            receiveSocket = new QUdpSocket();
        if (!sendSocket)
            sendSocket = new QUdpSocket();
        setupUdpPorts(address, receivePort, sendPort);
        setupProcess();
    }
    if (receiveSocket->waitForReadyRead(0) || receiveSocket->hasPendingDatagrams())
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
    // A failed bind leaves a link that sends but never hears; the monitor shows it.
    const bool bound = receiveSocket->bind(QHostAddress(address), quint16(receivePort));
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
    if (sendSocket->writeDatagram(packet, QHostAddress(address), quint16(sendPort)) == packet.size()) {
        status.sent++;
        return;
    }
    status.sendErrors++;
    qDebug().noquote() << "Error sending UDP packet to XPlane: " + sendSocket->errorString() + "\n";
}

void XSim::transmitUpdate()
{
    send(controlsPacket());
    send(throttlePacket());
    // Datagram sockets write at once; flush whatever the socket still holds.
    while (sendSocket->bytesToWrite() > 0 && sendSocket->waitForBytesWritten(0)) {
    }
}

void XSim::receiveUpdate()
{
    const QHostAddress peer(address);
    while (receiveSocket->hasPendingDatagrams()) {
        const QNetworkDatagram d = receiveSocket->receiveDatagram(MAX_DATAGRAM);
        // Only the simulator's host counts: another sender neither feeds nor keeps up the link.
        if (!d.senderAddress().isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) {
            status.foreign++;
            continue;
        }
        linkWatchStart = txGetTime();
        linkUp = true;
        status.linkUp = true;
        status.received++;
        processUpdate(d.data());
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
