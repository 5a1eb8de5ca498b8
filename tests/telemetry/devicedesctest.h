#pragma once
// What the tests of device descriptions share: the fixture files, the device they describe, and a
// record of every file the firmware opens.

#include "runtime/ioc.h"
#include "telemetry/devicesettings.h"
#include "telemetry/devicestruct.h"
#include "tempuserdir.h"
#include "testpaths.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace devicedesctest {

// A fixture of tests/telemetry/fixtures/devices as it is in the source tree.
inline std::string fixture(const char* name)
{
    std::ifstream in(std::string(testpaths::sourceDir()) + "/tests/telemetry/fixtures/devices/" + name,
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The device SERVO.jsn describes: hardware 259, protocol 1, firmware 1.5.
inline Device servo(const char* name = "SERVO", uint16_t hw = 259, uint8_t protocol = 1)
{
    Device d;
    d.id = 0x12345678;
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.hw = hw;
    d.protocol = protocol;
    d.verL = 5;
    d.verH = 1;
    d.state = DEVICE_ACTIVE;
    return d;
}

// `text` with its first `from` replaced by `to`; unchanged for an empty `from`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The 1-based line of the first `marker` in `text`, 0 when absent.
inline int lineOf(const std::string& text, const std::string& marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return 0;
    int line = 1;
    for (size_t i = 0; i < at; i++)
        line += text[i] == '\n';
    return line;
}

// Every file the firmware opens while the object lives ("Opened file (read): <path>" lines).
class OpenedFiles {
public:
    OpenedFiles()
    {
        lines().clear();
        setFileLogSink([](const char* line) {
            if (std::strncmp(line, "Opened", 6) == 0)
                lines().push_back(line);
        });
    }
    ~OpenedFiles() { setFileLogSink(nullptr); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> opened;
        return opened;
    }
};

}  // namespace devicedesctest
