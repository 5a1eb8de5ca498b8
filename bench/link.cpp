// The serial link's costs per tick: a step without a port and without a joystick (the link looks
// for one every tick), the receive machine on a long stream of device frames, the local answers
// of the simulated devices, one tick of the device layer with a full list and ring, and the
// flight-simulator link sending a pair.

#include "devicesimulate.h"
#include "xsim.h"

#include "platform/firmware_clock.h"

#include "runtime/utils.h"
#include "telemetry/devicestruct.h"

#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The link's settings store goes to a temporary configuration home, never the user's; its
// diagnostic lines are not what is measured.
const bool settingsAway = [] {
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return true;
}();

std::vector<uint8_t> frame(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f = {0x3B, 0x01, static_cast<uint8_t>(payload.size() + 5)};
    f.insert(f.end(), payload.begin(), payload.end());
    const uint16_t crc = getCrc16Init(f.data(), f.size(), 0);
    f.push_back(static_cast<uint8_t>(crc & 0xFF));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    return f;
}

void StepWithoutPort(benchmark::State& state)
{
    DeviceSimulate link;
    for (auto _ : state)
        link.run(20);
}
BENCHMARK(StepWithoutPort);

void ReceiveStream(benchmark::State& state)
{
    DeviceSimulate link;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 1000; i++) {
        const auto f = frame({uint8_t(i), 'e', 1, uint8_t(i >> 8), 0, 0});
        stream.insert(stream.end(), f.begin(), f.end());
        stream.push_back(0x00);  // noise between frames
    }
    for (auto _ : state)
        link.receiveBytes(stream.data(), stream.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(ReceiveStream);

void Simulate(benchmark::State& state)
{
    DeviceSimulate link;
    const uint8_t read[] = {1, 'W', 10, 0x11, 0x11, 0x11, 0x11, 0x10, 0x00, 2, 0x20, 0x00, 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(link.simulate(read, sizeof read));
}
BENCHMARK(Simulate);

// The answer a device on the line gives to a handed-out request: its identification to a
// presence poll, an echo of anything else (which keeps a coded request's answer).
uint8_t answerTo(const uint8_t* request, uint8_t n, uint8_t* answer)
{
    if (n >= 8 && request[1] == 'P') {
        const uint8_t record[26] = {request[0], '@', 23, request[3], request[4], request[5], request[6], 0x01,
                                    0x05,       1,   0,  'S',        'e',        'r',        'v',        'o'};
        std::memcpy(answer, record, sizeof record);
        return sizeof record;
    }
    std::memcpy(answer, request, n);
    return n;
}

// One tick of the device layer as the link runs it, with 16 active devices polled for presence,
// a ring kept full of coded requests, and the answers matched and collected.
void DeviceLayerTick(benchmark::State& state)
{
    DeviceStruct devices;
    for (uint32_t i = 0; i < MAX_DEVICES; i++)
        devices.addDevice(0x00A10000 + i, 0, 0x0105, 0, 0, 1, 0, "Servo", 1, 2, 0);
    const uint8_t payload[4] = {0x10, 0x00, 0x02, 0x20};
    uint8_t answer[RequestSlot::PACKET_MAX];
    uint8_t out[RequestSlot::PACKET_MAX];
    uint64_t code = 0;
    uint8_t length = 0;
    uint64_t calls = 0;
    for (auto _ : state) {
        while (devices.addGeneralBufferCommand('W', payload, sizeof payload, 0, 15, ++calls)) {
        }
        devices.updateDevices(20);
        uint8_t n = 0;
        const uint8_t* request = devices.getBufferNext(&n);
        if (request)
            devices.receivePacket(answer, answerTo(request, n, answer));
        benchmark::DoNotOptimize(devices.getResponseWithCode(&code, out, &length));
    }
}
BENCHMARK(DeviceLayerTick);

uint32_t simulatorNow = 0;

// Every step 50 ms after the last, so each sends the controls and throttle pair to a loopback peer.
void SimulatorPair(benchmark::State& state)
{
    static const FirmwareClock stepped{[] { return simulatorNow; }, [](uint32_t) {}};
    setFirmwareClock(&stepped);
    QUdpSocket peer;
    QUdpSocket receivePort;
    if (!peer.bind(QHostAddress::LocalHost, 0) || !receivePort.bind(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no loopback port");
        setFirmwareClock(nullptr);
        return;
    }
    const int rx = receivePort.localPort();
    receivePort.close();
    {
        XSim sim(QHostAddress(QHostAddress::LocalHost).toString(), rx, peer.localPort(), true);
        float v = 0;
        for (auto _ : state) {
            simulatorNow += 50;
            v = v > 1 ? -1 : v + 0.01f;
            sim.setActuators(v, -v, v, v);
            sim.updateSim();
        }
    }
    setFirmwareClock(nullptr);
}
BENCHMARK(SimulatorPair);

}  // namespace
