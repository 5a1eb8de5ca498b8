#pragma once
// The flight-simulator link: the model's aileron, elevator, rudder and throttle go to X-Plane 10 as
// "DATA" packets over UDP, and the simulator's own "DATA" packets are taken in and checked. Built
// from the "Serial" settings once per run and stepped by the serial link on the firmware thread,
// which has no event loop: the receive socket is polled without waiting. Plain sockets of the
// system rather than a network library: the link needs two datagram sockets, and a library would
// be loaded with every start of the program, link or no link.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <sys/socket.h>

// What the window's monitor shows of the link (written on the firmware thread).
struct XSimStatus {
    std::atomic<bool> enabled{false};
    std::atomic<bool> linkUp{false};
    std::atomic<bool> bindFailed{false};
    std::atomic<uint32_t> sent{0};      // datagrams sent
    std::atomic<uint32_t> received{0};  // datagrams taken from the receive port
    std::atomic<uint32_t> bad{0};       // received datagrams not "DATA" or of a bad length
    std::atomic<uint32_t> foreign{0};   // datagrams from another sender than the simulator, dropped
    std::atomic<uint32_t> sendErrors{0};
    void clear();
};

class XSim : public QObject {
public:
    // A flight-controls or throttle packet: "DATA0", the data set and eight floats.
    static constexpr int PACKET_SIZE = 41;
    static constexpr int RECORD_SIZE = 36;        // a received record: set index and eight values
    static constexpr qint64 MAX_DATAGRAM = 8192;  // longer datagrams are cut (and then fail the check)
    // Datagrams taken in one step; more wait in the socket for the next steps, so a peer that
    // keeps sending cannot hold the firmware tick.
    static constexpr int MAX_DATAGRAMS_PER_STEP = 32;
    static constexpr uint32_t SEND_INTERVAL_MS = 50;
    static constexpr uint32_t LINK_TIMEOUT_MS = 8000;
    static constexpr float UNCHANGED = -999.0f;  // leaves a simulator quantity as it is

    XSim(const QString& address, int receivePort, int sendPort, bool enabled);
    ~XSim() override;

    void setActuators(float aileron, float elevator, float rudder, float throttle);
    void updateSim();
    void setupUdpPorts(const QString& address, int receivePort, int sendPort);
    bool setupProcess();
    void transmitUpdate();
    void receiveUpdate();
    void processUpdate(const QByteArray& datagram);

    // The two packets as transmitUpdate sends them.
    QByteArray controlsPacket() const;
    QByteArray throttlePacket() const;

    bool isLinkUp() const { return linkUp; }
    QString target() const;
    const float* actuators() const { return actuator; }

    // The running link's figures for the monitor; reset when a link is made.
    static XSimStatus status;

private:
    void send(const QByteArray& packet);
    // The simulator's address and a port as a socket address; false when the address is no
    // numeric IPv4 or IPv6 address or the port is outside 0..65535.
    bool socketAddress(int port, sockaddr_storage& out, socklen_t& length) const;
    // Whether a datagram's sender is the simulator's host (an IPv4 address also in its IPv6 form).
    bool fromSimulator(const sockaddr_storage& sender) const;
    // Whether a datagram came from this link's own send socket (the two ports set alike).
    bool fromOwnSocket(const sockaddr_storage& sender) const;

    int receiveSocket = -1;
    int sendSocket = -1;
    bool madeSockets = false;
    uint32_t sendIntervalStart;  // firmware clock (ms), restarted with every pair sent
    uint32_t linkWatchStart;     // restarted whenever datagrams are waiting
    bool linkUp = false;
    float actuator[4] = {};  // aileron, elevator, rudder, throttle
    bool enabled;
    QString address;
    int sendPort;
    int receivePort;
};
