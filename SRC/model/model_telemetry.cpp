// The model's sensor list: one record per described telemetry value, its lookups, the records
// made from the VKM slots, and the state of its telemetry log.

#include "model/config.h"
#include "model/model.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"

#include <cstring>

namespace {

constexpr uint8_t FLAG_LOGGED = 0x01;
constexpr uint8_t FLAG_HAS_VALUE = 0x02;
constexpr uint8_t FLAG_NEW_VALUE = 0x04;
constexpr uint8_t FLAG_UTF8 = Telemetry::TEXT_UTF8;
constexpr uint8_t TYPE_TIME = 5;
constexpr uint8_t TYPE_GPS = 9;

// The terminal device's degree sign followed by 'F'.
const char unitFahrenheit[] = "\xDF"
                              "F";

// min and max carried to another number of decimal places, truncating toward zero.
int32_t rescale(int32_t v, uint8_t from, uint8_t to)
{
    int64_t x = v;
    for (; from < to; ++from)
        x = saturate32(x * 10);
    for (; from > to; --from)
        x /= 10;
    return static_cast<int32_t>(x);
}

// A record of VKM slot i as the telemetry lists show it.
Telemetry vkmRecord(const VKMParam& slot, uint8_t i)
{
    Telemetry t(INNER_DEVICE_VKM, static_cast<uint8_t>(i + 1));
    t.flags = FLAG_LOGGED | FLAG_UTF8 | (slot.dataMarker != 0xFF ? FLAG_HAS_VALUE : 0);
    std::memcpy(t.label, slot.label, sizeof t.label);
    t.label[sizeof t.label - 1] = 0;
    std::memcpy(t.unit, slot.unit, sizeof t.unit);
    t.unit[sizeof t.unit - 1] = 0;
    t.decimals = slot.decimals;
    t.value = t.shownValue = slot.getValue();
    t.age = slot.dataMarker;
    return t;
}

}  // namespace

void Telemetry::reset()
{
    flags &= ~(FLAG_HAS_VALUE | FLAG_NEW_VALUE);
    if (dataType != TYPE_GPS)
        value = shownValue = minValue = maxValue = firstValue = 0;
    age = 255;
}

void Telemetry::setValue(unsigned char type, int v, unsigned char decimalPlaces)
{
    age = 0;
    flags |= FLAG_NEW_VALUE;
    if (!(flags & FLAG_HAS_VALUE)) {
        value = shownValue = minValue = maxValue = firstValue = v;
        decimals = decimalPlaces;
        dataType = type;
        flags |= FLAG_HAS_VALUE;
        return;
    }
    value = v;
    if (type != TYPE_TIME && type != TYPE_GPS && decimalPlaces != decimals) {
        minValue = rescale(minValue, decimals, decimalPlaces);
        maxValue = rescale(maxValue, decimals, decimalPlaces);
    }
    // The screens copy value into shownValue when they draw; a change of scale cannot wait.
    if (decimalPlaces != decimals || type != dataType)
        shownValue = v;
    decimals = decimalPlaces;
    dataType = type;
    if (v < minValue)
        minValue = v;
    if (v > maxValue)
        maxValue = v;
}

const char* Telemetry::getConvertedUnit() const
{
    TelemetryFamily family;
    if (getTelemetryFamily(unit, &family))
        return unitIndex < family.count ? family.labels[unitIndex] : unit;
    if (strnlen(unit, sizeof unit) == 2 && unit[1] == 'C' && config.temperatureFahrenheit)
        return unitFahrenheit;
    return unit;
}

Telemetry* Model::getTelemetry(int i)
{
    if (i < 0 || i >= telemDetect.count)
        return nullptr;
    return &telemDetect.data[i];
}

int Model::findTelemetry(uint32_t deviceId, uint8_t param)
{
    if (!(telemDetect.flags & VECTOR_SORTED))
        telemDetect.sort();
    const Telemetry key(deviceId, param);
    int low = 0;
    int high = int(telemDetect.count) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const Telemetry& t = telemDetect.data[mid];
        if (t < key)
            low = mid + 1;
        else if (key < t)
            high = mid - 1;
        else
            return mid;
    }
    return -1;
}

Telemetry* Model::getTelemetryByIdPtr(uint32_t deviceId, uint8_t param, int* index)
{
    const int i = findTelemetry(deviceId, param);
    if (index)
        *index = i;
    return i < 0 ? nullptr : &telemDetect.data[i];
}

Telemetry Model::getTelemetryById(uint32_t deviceId, uint8_t param)
{
    if (deviceId <= INNER_DEVICE_LAST)
        return getInnerTelemetry(deviceId, param);
    const int i = findTelemetry(deviceId, param);
    return i < 0 ? Telemetry() : telemDetect.data[i];
}

Telemetry Model::getInnerTelemetry(uint32_t deviceId, uint8_t param)
{
    if (deviceId != INNER_DEVICE_VKM || param < 1 || param > VKM_SLOTS)
        return Telemetry();
    return vkmRecord(vkmData[param - 1], static_cast<uint8_t>(param - 1));
}

void Model::getTelemetryAll(Vector<Telemetry>& out)
{
    // The Vector's assignment empties `out`, takes a buffer of the list's capacity when it must
    // grow (not when growth is disabled or the heap refuses), then the limit and sorted flag.
    out = telemDetect;
    for (uint8_t i = 0; i < VKM_SLOTS; i++) {
        const VKMParam& slot = vkmData[i];
        if (slot.deviceId != 0 && slot.pin != 0)
            out.append(vkmRecord(slot, i));
    }
}

int Model::getSensorLabelOrder(const Telemetry* entry)
{
    if (!entry || entry->param != 0)
        return 0;
    int before = 0;
    bool shared = false;
    bool reached = false;
    for (unsigned i = 0; i < telemDetect.count; i++) {
        const Telemetry& t = telemDetect.data[i];
        if (t.param != 0)
            continue;
        if (t.id == entry->id) {
            if (shared)
                return before + 1;
            reached = true;
            continue;
        }
        if (strncmp(t.label, entry->label, sizeof t.label) == 0) {
            shared = true;
            if (!reached)
                ++before;
        }
    }
    return shared ? before + 1 : 0;
}

TelemetryControl* Model::getTelemetryControl(int index)
{
    if (index < 0 || index >= telemControls.count)
        return nullptr;
    return &telemControls.data[index];
}

void Model::resetTelemetry()
{
    for (unsigned i = 0; i < telemDetect.count; i++)
        telemDetect.data[i].reset();
}
