#pragma once

// Telemetry logs for tests and benchmarks, written row by row with the writers' own row prefix
// (appendLogRowHeader): a '#' header, description rows, data rows of groups and alarm rows. The
// text builds up in memory for small logs; largeLog streams a log of a given size to a file.

#include <cstdint>
#include <string>
#include <vector>

namespace loggen {

constexpr uint32_t TX = (57890u << 16) | 12345u;  // the transmitter's identifier
constexpr uint32_t SENSOR = 0x00A40011u;          // a sensor device used by the generated logs

// One value group of a data row.
struct Group {
    uint32_t param;
    uint32_t type;
    uint32_t decimals;
    int32_t value;  // written in its unsigned 32-bit form, as the writers do
};

// The row prefix "TTTTTTTTT;LLLLLHHHHH;" as the writers make it.
std::string prefix(uint32_t time, uint32_t id);

class Log {
public:
    Log& header(const std::string& modelName);
    Log& line(const std::string& raw);  // a line as given, with a line feed
    Log& deviceName(uint32_t id, const std::string& name);
    Log& describe(uint32_t id, uint32_t param, const std::string& label, const std::string& unit);
    Log& row(uint32_t time, uint32_t id, const std::vector<Group>& groups);
    Log& alarm(uint32_t time, const std::string& text);
    const std::string& text() const { return bytes; }

private:
    std::string bytes;
};

// A flight log of one sensor device (SENSOR, parameters 1 "Altitude" m and 2 "Speed" km/h) and the
// transmitter: rows every `periodMs` from time `firstMs` carrying both values (altitude i % 1000 in
// decimetres, speed i % 200), an alarm "Low battery" every 60 s. The times wrap past 2^32 ms as the
// clock's do. Written to `path` until it holds at least `bytes` bytes; the number of data rows.
uint32_t largeLog(const std::string& path, uint32_t bytes, uint32_t periodMs = 100, uint32_t firstMs = 1000);

}  // namespace loggen
