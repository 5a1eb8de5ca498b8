// The model's auxiliary inputs, run once per cycle after the timers: the radio modules, the
// start-logging switch, the attitude filter and the accelerometer axes, the app controls, and
// the device requests of the model's commands.

#include <cmath>
#include <cstring>

#include "model/attituderest.h"
#include "model/config.h"
#include "model/freesiximu.h"
#include "model/model.h"
#include "runtime/radiolink.h"
#include "telemetry/devicestruct.h"

namespace {

constexpr int32_t RUN_NORMAL = 4;

// Sets the modules' state where it differs from the wanted one: a cycle rarely changes it, and
// every change is an atomic read-modify-write.
[[gnu::always_inline]] inline void setModules(bool stop1, bool stop2, bool enabled900, bool second900)
{
    const uint16_t flags = ConfigFlags.load(std::memory_order_relaxed);
    if (stop1 != ((flags & CONFIG_TX1_STOPPED) != 0))
        stop1 ? config.stopTransmitting1() : config.startTransmitting1();
    if (stop2 != ((flags & CONFIG_TX2_STOPPED) != 0))
        stop2 ? config.stopTransmitting2() : config.startTransmitting2();
    const int wanted900 = (enabled900 ? CONFIG900_ENABLED : 0) | (second900 ? 0 : CONFIG900_NOT_SECOND);
    if ((ConfigFlags900 & (CONFIG900_ENABLED | CONFIG900_NOT_SECOND)) != wanted900)
        config.setEnabled900(enabled900, second900);
}

// The radio modules follow the receivers: a module whose receiver is not the model's stops, and
// the 900 MHz link transmits only while the 2.4 GHz paths are all in use by the model.
void updateRadioModules(Model& m)
{
    if (USB_Connected.load(std::memory_order_relaxed)) {
        setModules(true, true, false, false);
        return;
    }
    const bool diff900 = m.isReceiver900Different();
    const bool diff1 = m.isReceiver1Different();
    const bool diff2 = m.isReceiver2Different();
    const bool stop1 = diff1 || diff900;
    const bool stop2 = diff2 || diff900;
    const bool active = !stop1 && (!stop2 || !(m.modelFlags & MODEL_HF_DOUBLE));
    setModules(stop1, stop2, (m.radioFlags & RADIO_RX900) != 0, active);
}

// With logging On and the timers stopped, turning the start-logging switch on starts them.
void updateLoggingSwitch(Model& m)
{
    const bool on = m.loggingSwitch.isOn();
    if (config.loggingStatus == LOGGING_ON && timerButtonState == 0 && on && !m.loggingSwitchWasOn)
        timerButtonState = 1;
    m.loggingSwitchWasOn = on;
}

// The attitude filter's step; at rest it is skipped (attituderest.h).
AttitudeRest attitudeRest;

void updateAttitude(AccelerometerSetting& accel, short dt)
{
    imu.step(accel, dt);
}

}  // namespace

void Model::updateAuxiliary(short dt)
{
    if (runState != RUN_NORMAL) {
        loggingSwitchWasOn = loggingSwitch.isOn();
        setModules(true, true, false, false);
    } else {
        updateLoggingSwitch(*this);
        updateRadioModules(*this);
    }
    attitudeRest.run(accel, dt, planAfresh, updateAttitude);
    // The controls are rarely driven: a flag test each, the step out of line.
#pragma GCC unroll 10
    for (LuaControl& c : luaCtrl)
        if (c.flags & LUACTRL_ACTIVE)
            c.update(dt);
    if (commands.count != 0)
        updateDeviceRequests();
}

// ---- app controls --------------------------------------------------------------------------------

void LuaControl::setValue(float newTarget, int timeMs, uint8_t newMode)
{
    target = newTarget;
    transitionTime = timeMs;
    mode = newMode;
    if (timeMs == 0)
        value = newTarget;
}

[[gnu::noinline]] void LuaControl::update(int dt)
{
    if (!(flags & LUACTRL_ACTIVE))
        return;
    if (mode != 0) {
        const int span = transitionTime + dt;
        const float c = span > 0 ? static_cast<float>(dt) / static_cast<float>(span) : 1.0f;
        value = c * target + (1.0f - c) * value;
        return;
    }
    if (transitionTime <= 0)
        return;
    const float step = 2.0f * static_cast<float>(dt) / static_cast<float>(transitionTime);
    if (std::fabs(target - value) <= step)
        value = target;
    else
        value += target > value ? step : -step;
}

// ---- device requests -----------------------------------------------------------------------------

namespace {

// The items of one write request: groups of [address u16][length u8][values] for one device.
class RequestPayload {
public:
    uint8_t length() const { return size; }
    bool empty() const { return size == 0; }

    // Adds the command's value to the open group or as a new group; false when it does not fit
    // or belongs to another device.
    bool add(const DeviceControlCommand& c, uint8_t index)
    {
        if ((!empty() && c.deviceId != device) || packedCount == MAX_PACKED)
            return false;
        if (!empty() && c.addr == nextAddr && size + c.size <= DeviceStruct::MAX_WRITE_ITEMS) {
            data[groupLength] = static_cast<uint8_t>(data[groupLength] + c.size);
        } else if (size + 3 + c.size <= DeviceStruct::MAX_WRITE_ITEMS) {
            data[size++] = static_cast<uint8_t>(c.addr & 0xFF);
            data[size++] = static_cast<uint8_t>(c.addr >> 8);
            groupLength = size;
            data[size++] = c.size;
        } else {
            return false;
        }
        putValue(c.getCommandValue(c.size), c.size);
        nextAddr = static_cast<uint16_t>(c.addr + c.size);
        device = c.deviceId;
        confirm = confirm || c.isNeededResponse();
        packed[packedCount++] = index;
        return true;
    }

    // Queues the request and starts an empty one. When the link refuses it, the request stays
    // as it is and its commands stay pending, so they go out in a later cycle.
    bool queue(DeviceStruct& link, Vector<DeviceControlCommand>& commands)
    {
        if (!link.addWriteBufferCommand(data, size, device, confirm ? 15 : 1, confirm ? 1 : 0, true))
            return false;
        for (uint8_t i = 0; i < packedCount; i++)
            commands.data[packed[i]].sendPending = false;
        *this = RequestPayload();
        return true;
    }

private:
    uint8_t data[DeviceStruct::MAX_WRITE_ITEMS] = {};
    uint8_t size = 0;
    uint8_t groupLength = 0;  // index of the open group's length byte
    uint16_t nextAddr = 0;
    uint32_t device = 0;
    bool confirm = false;
    static constexpr uint8_t MAX_PACKED = 24;  // the model's command list
    uint8_t packed[MAX_PACKED] = {};
    uint8_t packedCount = 0;

    // Sizes 1, 2 and 4 carry the value's low bytes, little-endian; others are zero bytes.
    void putValue(int value, uint8_t bytes)
    {
        uint8_t* at = data + size;
        size = static_cast<uint8_t>(size + bytes);
        const uint32_t v = static_cast<uint32_t>(value);
        switch (bytes) {
        case 4:
            at[3] = static_cast<uint8_t>(v >> 24);
            at[2] = static_cast<uint8_t>(v >> 16);
            [[fallthrough]];
        case 2:
            at[1] = static_cast<uint8_t>(v >> 8);
            [[fallthrough]];
        case 1:
            at[0] = static_cast<uint8_t>(v);
            break;
        default:
            std::memset(at, 0, bytes);
        }
    }
};

}  // namespace

void Model::updateDeviceRequests()
{
    const unsigned count = commands.count;
    if (count == 0)
        return;
    DeviceStruct& link = *getDeviceStruct();
    RequestPayload payload;
    // A position past the list (commands deleted since) starts the visit at the first one.
    unsigned index = deviceRequestState < count ? (deviceRequestState + 1u) % count : 0;
    uint8_t candidate = deviceRequestState;
    for (unsigned n = 0; n < count; n++, index = (index + 1) % count) {
        DeviceControlCommand& c = commands.data[index];
        c.updateCommandValue();
        if (!c.sendPending)
            continue;
        if (payload.add(c, static_cast<uint8_t>(index))) {
            candidate = static_cast<uint8_t>(index);
            continue;
        }
        if (payload.empty())
            continue;  // a value wider than a request can never be sent
        if (!payload.queue(link, commands))
            return;  // the link is full, and stays so in this cycle: the rest waits for the next
        deviceRequestState = candidate;
        if (payload.add(c, static_cast<uint8_t>(index)))
            candidate = static_cast<uint8_t>(index);
    }
    if (!payload.empty() && payload.queue(link, commands))
        deviceRequestState = 0;
}
