#pragma once
// One telemetry value as the model's sensor list keeps it. Field order and
// widths are the firmware's; the record is not packed (no byte image of it is
// ever stored), so its 32-bit values stay aligned and safe to bind by reference.

#include <cstdint>

struct Telemetry {
    uint32_t id = 0;         // device id of the sender; low 16 bits are the sensor type
    uint8_t param = 0;       // 0 = the device's name entry, 1..255 its values
    uint8_t flags = 0x01;    // bit 0 logged, 1 has a value, 2 new value, 3 "Trig", 4 "Rep",
                             // 5 UTF-8 text, 6 label translated, 7 name edited by the user
    int32_t priority = 0;    // 0..2
    char label[45] = {};     // terminal-device character set unless flag bit 5
    char unit[5] = {};       // e.g. "m", "m/s", "kPa", "ml", "mlM", or a degree byte and 'C'
    uint8_t decimals = 0;    // decimal places of the integer values
    uint8_t dataType = 0;    // value type code of the carrying frame
    int32_t value = 0;       // latest value, scaled by 10^decimals
    int32_t shownValue = 0;  // value as the screens show it
    int32_t minValue = 0;    // smallest value since the last reset
    int32_t maxValue = 0;    // largest value since the last reset
    int32_t firstValue = 0;  // first value after the last reset
    uint8_t age = 255;       // 20 ms steps since the last value; 255 = no valid value
    uint8_t unitIndex = 0;   // chosen display unit: 0 = as sent, 1..4 the family's others

    static constexpr uint8_t TEXT_UTF8 = 0x20;  // flags: label and unit are UTF-8 already

    Telemetry() = default;
    Telemetry(unsigned int deviceId, unsigned char parameter) : id(deviceId), param(parameter) {}

    // The label and unit need no conversion from the terminal set (a VKM value's, say).
    bool textIsUtf8() const { return (flags & TEXT_UTF8) != 0; }

    // Forgets the values for a new flight (a GPS position, type 9, keeps them); age 255.
    void reset();
    // Stores one received value of a frame's value type with its decimal places.
    void setValue(unsigned char type, int v, unsigned char decimalPlaces);
    // The unit label to show: the chosen display unit of the family, Fahrenheit as the terminal
    // device writes it, or the unit as sent.
    const char* getConvertedUnit() const;

    // The sensor list's order: device id (unsigned), then parameter.
    bool operator<(const Telemetry& o) const { return id != o.id ? id < o.id : param < o.param; }
};
