// Model services the switch sources and the configuration need: the active
// flight mode, a trim's raw value, the pairing requests, the sequencer and
// timer readings as sources, and the stand-ins of the sensor-list reset and
// the accelerometer axes.

#include <cstdlib>

#include "model/config.h"
#include "model/model.h"
#include "runtime/utils.h"

void Model::selectFlightMode()
{
    // Flight mode 1 is the default and has no switch of its own.
    actualFlightMode = 0;
    for (int i = 1; i < flightModeCount && i < MAX_FLIGHT_MODES; i++) {
        SwitchItem& sw = flightModes[i].sw;
        if (sw.isOn()) {
            actualFlightMode = i;
            break;
        }
    }
}

int Model::getTrim(int index, bool, short* code)
{
    if (code)
        *code = 0;
    FlightMode* fm = getActualFlightMode(false);
    if (!fm || index < 0 || index > 5)
        return 0;
    const TrimParams& trim = fm->trims[index];
    if (trim.function <= 0)
        return 0;
    if (code)
        *code = trim.function;
    return trim.value;
}

void Model::startPairing()
{
    alarmFlags |= ALARM_PAIRING_RX1;
    config.setPairingTX1();
    if (modelFlags & MODEL_HF_DOUBLE) {
        alarmFlags |= ALARM_PAIRING_RX2;
        config.setPairingTX2();
    }
}

void Model::checkRCSwitchStatus()
{
    if ((alarmFlags & ALARM_RCSWITCH_ENABLED) && rcSwitchId != 0)
        config.setDiscoveryTX3(true);
}

int16_t Sequencer::getValue(bool proportional)
{
    if (proportional)
        return value;
    if (flags & SEQ_CYCLE)
        return (flags & SEQ_RUNNING) ? 4000 : -4000;
    // The switch reading changes only when a run completes.
    if (!(flags & SEQ_RUNNING)) {
        if (flags & SEQ_FORWARD)
            flags |= SEQ_SWITCH_MEMORY;
        else
            flags &= ~SEQ_SWITCH_MEMORY;
    }
    return (flags & SEQ_SWITCH_MEMORY) ? 4000 : -4000;
}

int16_t Timer::getPropControlTime() const
{
    const int64_t initial = initTime, destination = destTime, t = time;
    if (initial == destination) {
        return clamp4000((t - destination) / 100 * 4);
    }
    if (destination > initial) {
        if (t < initial)
            return 4000;
        if (t > 2 * destination - initial)
            return -4000;
    } else {
        if (t > initial)
            return 4000;
        if (t < 2 * destination - initial)
            return -4000;
    }
    // The span is halved until the product below fits 32 bits, as the
    // firmware computes it.
    int64_t d = destination - initial;
    int64_t s = 1;
    while (std::llabs(d) > 536870) {
        d /= 2;
        s *= 2;
    }
    return static_cast<int16_t>((destination - t) / s * 4000 / d);
}
