/*
 * Builds semicolon-separated log text: the row methods put their fields behind the common prefix
 * and end in line(), which adds the line feed and returns the log so that calls chain. largeLog
 * makes a short-lived Log for each row and writes it straight to the file, so memory use does not
 * grow with the log.
 */
#include "loggen.h"

#include "runtime/stringcpp.h"
#include "runtime/system.h"

#include <cstdio>
#include <filesystem>

namespace loggen {

std::string prefix(uint32_t time, uint32_t id)
{
    String s(64);
    appendLogRowHeader(s, time, id);
    return s.text;
}

Log& Log::header(const std::string& modelName)
{
    return line("# " + modelName);
}

Log& Log::line(const std::string& raw)
{
    bytes += raw;
    bytes += '\n';
    return *this;
}

Log& Log::deviceName(uint32_t id, const std::string& name)
{
    // Parameter 0 carries the device's own name, with a blank where describe() puts the unit.
    return line(prefix(0, id) + "0;" + name + "; ");
}

Log& Log::describe(uint32_t id, uint32_t param, const std::string& label, const std::string& unit)
{
    return line(prefix(0, id) + std::to_string(param) + ";" + label + ";" + unit);
}

Log& Log::row(uint32_t time, uint32_t id, const std::vector<Group>& groups)
{
    std::string r = prefix(time, id);
    for (size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        // The cast writes -5 as 4294967291.
        r += std::to_string(g.param) + ";" + std::to_string(g.type) + ";" + std::to_string(g.decimals) + ";"
            + std::to_string(uint32_t(g.value));
        if (i + 1 < groups.size())
            r += ";";
    }
    return line(r);
}

Log& Log::alarm(uint32_t time, const std::string& text)
{
    return line(prefix(time, TX) + "15;16;00;" + text);
}

uint32_t largeLog(const std::string& path, uint32_t bytes, uint32_t periodMs, uint32_t firstMs)
{
    // With an error code nothing is thrown; a folder that could not be made shows up as a failed
    // fopen and a result of 0.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    Log head;
    head.header("Big").deviceName(TX, "Tx").deviceName(SENSOR, "GPS").describe(SENSOR, 1, "Altitude", "m");
    head.describe(SENSOR, 2, "Speed", "km/h");
    std::fputs(head.text().c_str(), f);
    uint32_t written = uint32_t(head.text().size());
    uint32_t rows = 0;
    for (uint32_t t = firstMs; written < bytes; t += periodMs, ++rows) {
        Log r;
        r.row(t, SENSOR, {{1, 1, 1, int32_t(rows % 1000)}, {2, 1, 0, int32_t(rows % 200)}});
        // Needs t to land exactly on a multiple of 60000: with the default times that is first at
        // row index 590 (1000 + 590 * 100).
        if (t % 60000 == 0)
            r.alarm(t, "Low battery");
        std::fputs(r.text().c_str(), f);
        written += uint32_t(r.text().size());
    }
    std::fclose(f);
    return rows;
}

}  // namespace loggen
