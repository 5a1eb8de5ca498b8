// Hostile device descriptions and databases: cut at every byte, a wrong type in every key, deep
// nesting, huge arrays, long and broken texts, names that would leave ./Devices, links, a FIFO.
// Each gives a clear result code, never a crash, and nothing outside ./Devices is opened.

#include "devicedescription.h"
#include "devicedesctest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace test_devicedeschostile {

using namespace devicedesctest;

namespace {

int loadServo(const std::string& text, DeviceSettings& s, uint8_t page = 1)
{
    TempUserDir dir;
    dir.writeFile("Devices/SERVO.jsn", text);
    Device d = servo();
    return s.loadAllSettings(&d, page, nullptr, false);
}

// A failed load leaves nothing behind and says where it stopped.
void expectCleanFailure(const DeviceSettings& s, int code, int lines)
{
    EXPECT_EQ(s.hw, 0u);
    EXPECT_EQ(s.params.count + s.lists.count + s.hiddenParams.count + s.commands.count + s.guiParams.count,
              0);
    if (code == 19) {
        EXPECT_GT(s.errorLine, 1);
        EXPECT_LE(s.errorLine, lines);
    } else if (code == 5) {
        EXPECT_EQ(s.errorLine, 1);
    }
}

// The extent of the JSON value that starts at `at`: a string, an integer, or a bracketed value.
size_t valueEnd(const std::string& t, size_t at)
{
    if (t[at] == '"')
        return t.find('"', at + 1) + 1;
    if (t[at] == '[' || t[at] == '{') {
        int depth = 0;
        bool inString = false;
        for (size_t i = at; i < t.size(); i++) {
            if (t[i] == '"')
                inString = !inString;
            else if (!inString && (t[i] == '[' || t[i] == '{'))
                depth++;
            else if (!inString && (t[i] == ']' || t[i] == '}') && --depth == 0)
                return i + 1;
        }
        return t.size();
    }
    size_t i = at + 1;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        i++;
    return i;
}

}  // namespace

TEST(DeviceDescHostile, CutAtEveryByte)
{
    const std::string full = fixture("SERVO.jsn");
    const size_t complete = full.rfind(']') + 1;
    TempUserDir dir;
    OpenedFiles quiet;
    Device d = servo();
    for (size_t n = 0; n <= full.size(); n++) {
        const std::string cut = full.substr(0, n);
        dir.writeFile("Devices/SERVO.jsn", cut);
        DeviceSettings s;
        const int code = s.loadAllSettings(&d, 1, nullptr, false);
        if (n >= complete) {
            EXPECT_EQ(code, 0) << n;
            continue;
        }
        ASSERT_TRUE(code == 5 || code == 19) << n << ": " << code;
        expectCleanFailure(s, code, lineOf(cut + "\x01", "\x01"));
    }

    const std::string database = fixture("Devices.jsn");
    for (size_t n = 0; n < database.rfind(']'); n++) {
        dir.writeFile("Devices/Devices.jsn", database.substr(0, n));
        Vector<DeviceDesc> rows;
        DeviceSettings s;
        const int code = s.getDeviceDatabase(rows);
        ASSERT_TRUE(code == 5 || code == 19) << n << ": " << code;
        EXPECT_LE(rows.count, 3);
    }
}

// Every value of the fixture in turn replaced by one of another type: an int by a text, a text
// by an int, an array by an object and an object by an array.
TEST(DeviceDescHostile, WrongTypeInEveryKey)
{
    const std::string full = fixture("SERVO.jsn");
    OpenedFiles quiet;
    int changed = 0, refused = 0;
    for (size_t at = full.find("\": "); at != std::string::npos; at = full.find("\": ", at + 1)) {
        const size_t start = at + 3;
        const size_t end = valueEnd(full, start);
        const char first = full[start];
        const char* other = first == '"' ? "7" : first == '[' ? "{\"a\": 1}" : first == '{' ? "[1]" : "\"7\"";
        const std::string text = full.substr(0, start) + other + full.substr(end);
        DeviceSettings s;
        const int code = loadServo(text, s);
        changed++;
        ASSERT_TRUE(code == 0 || code == 6 || code == 19) << text.substr(start - 20, 60) << ": " << code;
        if (code != 0) {
            refused++;
            expectCleanFailure(s, code, lineOf(text + "\x01", "\x01"));
        }
    }
    EXPECT_GT(changed, 100);
    EXPECT_GT(refused, 10);
}

TEST(DeviceDescHostile, DeepNestingIsAReaderError)
{
    const std::string full = fixture("SERVO.jsn");
    struct Row {
        int depth;
        int code;
    };
    // The page object sits at depth 2; the reader takes 64 levels.
    const Row rows[] = {{62, 0}, {63, 19}, {100000, 19}};
    for (const Row& r : rows) {
        const std::string deep = std::string(r.depth, '[') + std::string(r.depth, ']');
        const std::string text = replaced(full, R"("Name": "Setup")", R"("Name": "Setup", "x": )" + deep);
        DeviceSettings s;
        EXPECT_EQ(loadServo(text, s), r.code) << r.depth;
        if (r.code == 19) {
            EXPECT_EQ(s.errorLine, lineOf(text, "\"x\": ")) << r.depth;
        }
    }
}

TEST(DeviceDescHostile, HugeArrays)
{
    // 10,000 parameters, list keys, hardware ids and hidden terms load whole.
    std::string text = devicedescription::large(10000, 20, 2);
    std::string hw = "[";
    for (int i = 0; i < 10000; i++)
        hw += std::to_string(1000 + i) + ", ";
    text = replaced(text, "\"HW\": [258, 259]", "\"HW\": " + hw + "259]");
    std::string keys, values;
    for (int i = 0; i < 10000; i++) {
        keys += (i ? ", \"k" : "\"k") + std::to_string(i) + "\"";
        values += (i ? ", " : "") + std::to_string(i);
    }
    text = replaced(text, "{\"id\": 1, ", "{\"id\": 1, \"keys\": [" + keys + "]}, {\"id\": 9, ");
    text = replaced(text, "\"values\": [0], \"paramGroup\": [1]",
                    "\"values\": [" + values + "], \"paramGroup\": [1]");
    DeviceSettings s;
    ASSERT_EQ(loadServo(text, s), 0);
    EXPECT_EQ(s.params.count, 10000);
    EXPECT_EQ(s.compatibleHw.count, 10001);
    EXPECT_EQ(s.lists.data[0].keys.count, 10000);
    EXPECT_EQ(s.hiddenParams.data[0].rules.count, 10001);
    for (unsigned i = 1; i < s.params.count; i++)
        ASSERT_LE(s.params.data[i - 1].addr, s.params.data[i].addr);
    EXPECT_EQ(s.paramIndex.count, 10000);

    // Past the 16-bit count of a container: a reader error at the line it reached.
    std::string many = "[\n{\"Type\": \"Lang\", \"Data\": [\n";
    for (int i = 0; i < 70000; i++)
        many += "7,";
    many += "7]}\n]\n";
    DeviceSettings big;
    EXPECT_EQ(loadServo(many, big), 19);
    EXPECT_EQ(big.errorLine, 3);
}

TEST(DeviceDescHostile, LongAndBrokenTexts)
{
    const std::string full = fixture("SERVO.jsn");
    struct Row {
        const char* what;
        const char* from;
        std::string to;
        int code;
        const char* language;  // after a successful load
        uint8_t page = 1;      // page 2 has no language: the chosen one stays
    };
    const Row rows[] = {
        {"a title past the reader's 127 bytes", R"("Name": "Setup")",
         "\"Name\": \"" + std::string(300, 'x') + "\"", 19, nullptr},
        {"an item text past 254 bytes", R"("text": "Hello")", "\"text\": \"" + std::string(255, 'y') + "\"",
         19, nullptr},
        {"a language of multi-byte characters", R"(["en", "de"])", "[\"\xC3\xA4\xC3\xB6\"]", 0, "\xC3\xA4",
         2},
        {"a language cut inside a character", R"(["en", "de"])", "[\"a\xC3\xA4\"]", 0, "a", 2},
        {"a broken sequence as the language", R"(["en", "de"])", "[\"\xC3\"]", 0, "\xC3", 2},
        {"broken texts everywhere", R"("text": "Hello")",
         "\"text\": \"\xFF\xFE\xC3\", \"show-if\": \"\xC3(\"", 0, "en"},
        {"a broken page language", R"("Lang": "de")", "\"Lang\": \"\xE2\x82\"", 0, "en"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string text = replaced(full, r.from, r.to);
        ASSERT_NE(text, full);
        DeviceSettings s;
        const int code = loadServo(text, s, r.page);
        EXPECT_EQ(code, r.code);
        if (code == 0)
            EXPECT_STREQ(s.language, r.language);
        else
            expectCleanFailure(s, code, lineOf(text + "\x01", "\x01"));
    }
}

// Names that would leave ./Devices are never opened, and neither is a description reached through
// a link or a FIFO: each is "could not be read", 5.
TEST(DeviceDescHostile, NothingOutsideDevicesIsOpened)
{
    TempUserDir dir;
    const std::string text = fixture("SERVO.jsn");
    for (const char* planted : {"Devices/SERVO.jsn", "Devices/x.jsn", "Devices/...jsn", "Devices/a\\b.jsn",
                                "outside.jsn", "Devices/sub/y.jsn"})
        dir.writeFile(planted, text);
    ASSERT_EQ(symlink("../outside.jsn", "Devices/LINK.jsn"), 0);
    ASSERT_EQ(mkfifo("Devices/FIFO.jsn", 0600), 0);
    struct Row {
        const char* name;
        const char* file;
    };
    const Row rows[] = {
        {"..", nullptr},
        {"../Devices/x", nullptr},
        {"a\\b", nullptr},
        {"sub/y", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"LINK", nullptr},
        {"FIFO", nullptr},
        {"SERVO", ".."},
        {"SERVO", "../outside"},
        {"SERVO", "a\\b"},
        {"SERVO", "LINK"},
        {"SERVO", "FIFO"},
        {"SERVO", "sub/y"},
        {"SERVO", "ABCDEFGHIJKLM"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " / " + (r.file ? r.file : "-"));
        Device d = servo(r.name);
        DeviceSettings s;
        OpenedFiles opened;
        // Page 4 is in no file: with a page file the device's own file is read first.
        const int code = s.loadAllSettings(&d, r.file ? 4 : 1, r.file, false);
        EXPECT_EQ(code, 5);
        for (const std::string& line : OpenedFiles::lines())
            EXPECT_EQ(line, "Opened file (read): ./Devices/SERVO.jsn");
        EXPECT_EQ(s.params.count, 0);
    }

    // The database and the folder itself reached through links.
    ASSERT_EQ(symlink("../outside.jsn", "Devices/Devices.jsn"), 0);
    Vector<DeviceDesc> rows2;
    DeviceSettings s;
    {
        OpenedFiles opened;
        EXPECT_EQ(s.getDeviceDatabase(rows2), 5);
        EXPECT_TRUE(OpenedFiles::lines().empty());
    }
    ASSERT_EQ(rename("Devices", "Elsewhere"), 0);
    ASSERT_EQ(symlink("Elsewhere", "Devices"), 0);
    Device d = servo();
    OpenedFiles opened;
    EXPECT_EQ(s.loadAllSettings(&d, 1, nullptr, false), 5);
    EXPECT_TRUE(OpenedFiles::lines().empty());
}

}  // namespace test_devicedeschostile
