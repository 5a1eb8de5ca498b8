// The serial link's costs per tick: a step without a port and without a joystick (the link looks
// for one every tick), the receive machine on a long stream of device frames, the local answers
// of the simulated devices, and the flight-simulator link sending a pair.

#include "devicesimulate.h"
#include "xsim.h"

#include "platform/firmware_clock.h"

#include "runtime/utils.h"
#include "telemetry/devicestruct.h"

#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        link.receiveBytes(stream.data(), stream.size());
        deviceSettings.clearReceived();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(ReceiveStream);

void Simulate(benchmark::State& state)
{
    DeviceSimulate link;
    const uint8_t read[] = {1, 'W', 10, 0x11, 0x11, 0x11, 0x11, 0x10, 0x00, 2, 0x20, 0x00, 1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(link.simulate(read, sizeof read));
        deviceSettings.clearReceived();
    }
}
BENCHMARK(Simulate);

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
