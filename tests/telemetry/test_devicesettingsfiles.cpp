// Device settings files over a temporary user-data folder: exports compared byte for byte, imports
// of good and hostile files with their result codes and what they leave in the parameters, and
// the default values that the device database names, applied by a full load.

#include "devicedesctest.h"
#include "filesizelimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace test_devicesettingsfiles {

using namespace devicedesctest;

namespace {

// Export takes a parameter only if it has both letters. PARAM_VALID is left out here so that a
// test can add a parameter that was never read.
constexpr uint8_t RW = PARAM_READABLE | PARAM_WRITABLE;

// Appends one parameter and neither sorts the table nor rebuilds its indexes, so callers do that
// once after their last call. The id is the address plus 1000, which keeps the two numbers apart:
// a lookup that mixed them up would miss.
void addParam(DeviceSettings& s, uint16_t addr, uint8_t size, uint8_t flags, int32_t value = 0)
{
    DevParam p;
    p.paramId = uint16_t(addr + 1000);
    p.addr = addr;
    p.size = size;
    p.flags = flags;
    // Writing through i32 fills all four bytes whatever the size. A 1-byte parameter given 0xFB
    // therefore reads back as -5 through i8, with zeros in the bytes above it.
    p.value.i32 = value;
    s.params.append(p);
}

// A description of hardware 260, protocol 1 (compatible with 260 and 261) and `count` parameters
// at addresses 0, 2, 4, ... of which every `rwEvery`th is R and W, holding its position.
void describe(DeviceSettings& s, int count, int rwEvery = 1)
{
    // Tests describe the same object several times, so what an earlier description left has to go
    // first.
    s.reset();
    s.hw = 260;
    s.protocol = 1;
    s.compatibleHw.append(260);
    s.compatibleHw.append(261);
    s.compatibleProtocols.append(1);
    // Position, address and value are tied together: entry i sits at address 2 * i and holds i.
    // With rwEvery 7, entries 0, 7, 14 and so on are R and W and the others are only readable, so
    // an export must skip them.
    for (int i = 0; i < count; i++)
        addParam(s, uint16_t(2 * i), 2,
                 uint8_t((i % rwEvery == 0 ? RW : uint8_t(PARAM_READABLE)) | PARAM_VALID), i);
    // Sorting moves entries, so the indexes are built after it; in the other order they would
    // point at the old positions.
    s.params.sort();
    s.updateParamMapIndexes();
}

// The expected file: one object per block of 128 parameters, an array around several.
std::string expectedExport(int count, int rwEvery, const char* name)
{
    std::string out;
    const bool several = count > 128;
    // Exactly 128 parameters still fit one plain object; 129 is the smallest count that needs the
    // array.
    if (several)
        out += "[";
    // Blocks are cut by position in the table, not by the number of exported pairs. 300 parameters
    // give blocks starting at 0, 128 and 256, the last with 44 entries, and with rwEvery 7 the
    // first block holds just 19 pairs.
    for (int first = 0; first < count; first += 128) {
        out += std::string(first ? "," : "")
            + "{\"Type\":\"DevConfig\",\"HW\":[260,261],\"Protocol\":[1],\"Name\":\"" + name
            + "\",\"Data\":[";
        // The comma depends on whether a pair was written in this block, not on i. With rwEvery 7
        // the block starting at 128 has its first pair at 133, and that one must have no comma
        // before it.
        bool any = false;
        for (int i = first; i < count && i < first + 128; i++) {
            if (i % rwEvery)
                continue;
            out += std::string(any ? "," : "") + "[" + std::to_string(2 * i) + "," + std::to_string(i) + "]";
            any = true;
        }
        out += "]}";
    }
    if (several)
        out += "]";
    return out;
}

// True for folders as well as files.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The small description the import tests write into: 1-byte at 16, 2-byte at 18, 4-byte at 20,
// a float at 24; only the first is valid.
void importTarget(DeviceSettings& s)
{
    s.reset();
    s.hw = 260;
    s.protocol = 1;
    std::strcpy(s.language, "en");
    // Four different bytes, so that a store wider than the parameter's one byte would show in the
    // bytes above it.
    addParam(s, 16, 1, RW | PARAM_VALID, 0x11223344);
    addParam(s, 18, 2, RW);
    addParam(s, 20, 4, RW);
    addParam(s, 24, 4, RW | PARAM_FLOAT);
    // The entries were added in address order, and the tests rely on it: index 0 is address 16, 1
    // is 18, 2 is 20 and 3 is 24.
    s.params.sort();
    s.updateParamMapIndexes();
}

// Raw bits instead of typed values: a float compares exactly, and a change in bytes beyond a
// parameter's size is noticed too.
struct Snapshot {
    uint32_t bits[4];
    uint8_t flags[4];
};

// Needs at least four parameters, as importTarget makes; the count is not checked.
Snapshot snapshot(const DeviceSettings& s)
{
    Snapshot out{};
    for (int i = 0; i < 4; i++) {
        std::memcpy(&out.bits[i], s.params.data[i].value.bytes, 4);
        out.flags[i] = s.params.data[i].flags;
    }
    return out;
}

}  // namespace

TEST(DeviceSettingsFiles, ExportWritesBlocksOf128ByteForByte)
{
    TempUserDir dir;
    struct Case {
        int count, rwEvery;
    };
    // The counts sit around the block limit: 128 is one full object, and 129 adds a second block
    // with the single pair [256,128]. The cases with 10 and 7 leave gaps, so skipped parameters
    // and their commas are covered as well.
    const Case cases[] = {{2, 1}, {100, 10}, {128, 1}, {129, 1}, {300, 1}, {300, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        DeviceSettings s;
        describe(s, c.count, c.rwEvery);
        ASSERT_EQ(s.exportDevice("Set.jsn", "Rx"), 0);
        EXPECT_EQ(dir.readFile("Set.jsn"), expectedExport(c.count, c.rwEvery, "Rx"));
        // And back: every exported value lands where it came from.
        for (unsigned i = 0; i < s.params.count; i++)
            s.params.data[i].value.i32 = -1;
        ASSERT_EQ(s.importDevice("Set.jsn"), 0);
        for (unsigned i = 0; i < s.params.count; i++) {
            const DevParam& p = s.params.data[i];
            // Parameters that were not exported are absent from the file, so the import must leave
            // them at the -1 set above and without the modified mark.
            const bool exported = i % c.rwEvery == 0;
            EXPECT_EQ(p.value.i16, exported ? int16_t(i) : -1) << i;
            EXPECT_EQ((p.flags & PARAM_MODIFIED) != 0, exported) << i;
        }
    }
}

// A value goes out and comes back as the parameter reads it: by size first, so the F letter of a
// 1- or 2-byte parameter changes nothing, and only a 4-byte one holds a float.
TEST(DeviceSettingsFiles, AFloatLetterOnASmallParameterRoundTripsItsInteger)
{
    TempUserDir dir;
    DeviceSettings s;
    describe(s, 0);
    addParam(s, 16, 1, RW | PARAM_VALID | PARAM_FLOAT, 0xFB);  // -5 in its byte
    addParam(s, 18, 2, RW | PARAM_VALID | PARAM_FLOAT, 300);
    addParam(s, 20, 4, RW | PARAM_VALID | PARAM_FLOAT);
    // addParam stores an integer, so the float is set afterwards through its own member. Index 2
    // is the third parameter added.
    s.params.data[2].value.f = -7.0f;
    s.updateParamMapIndexes();
    ASSERT_EQ(s.exportDevice("Set.jsn", "x"), 0);
    for (unsigned i = 0; i < s.params.count; i++)
        s.params.data[i].value.i32 = 0x55555555;
    ASSERT_EQ(s.importDevice("Set.jsn"), 0);
    EXPECT_EQ(s.params.data[0].value.i8, -5);
    EXPECT_EQ(s.params.data[1].value.i16, 300);
    EXPECT_EQ(s.params.data[2].value.f, -7.0f);
    // currentValue must pick the same member as export and import do: i8, i16 and, only for the
    // 4-byte parameter, the float, which gives -7 as an integer.
    for (unsigned i = 0; i < s.params.count; i++)
        EXPECT_EQ(s.params.data[i].currentValue(), i == 0 ? -5 : i == 1 ? 300 : -7) << i;
}

TEST(DeviceSettingsFiles, ExportValuesAndEdges)
{
    TempUserDir dir;
    DeviceSettings s;
    describe(s, 0);
    addParam(s, 16, 1, RW | PARAM_VALID, 0xFB);          // -5 in its byte
    addParam(s, 18, 2, RW, 77);                          // never read: 0
    addParam(s, 20, 4, RW | PARAM_VALID | PARAM_FLOAT);  // 2.75: 2
    s.params.data[2].value.f = 2.75f;
    addParam(s, 24, 4, RW | PARAM_VALID | PARAM_FLOAT);
    // Pairs with 2.75 above to pin the rounding: the fraction is cut towards zero, so -2.75 goes
    // out as -2 and not as -3.
    s.params.data[3].value.f = -2.75f;
    addParam(s, 28, 4, PARAM_WRITABLE | PARAM_VALID, 9);  // not readable: left out
    s.params.sort();
    ASSERT_EQ(s.exportDevice("Set.jsn", "Servo 1"), 0);
    EXPECT_EQ(dir.readFile("Set.jsn"),
              "{\"Type\":\"DevConfig\",\"HW\":[260,261],\"Protocol\":[1],\"Name\":\"Servo "
              "1\",\"Data\":[[16,-5],[18,0],[20,2],[24,-2]]}");

    // No parameters: an empty file.
    describe(s, 0);
    ASSERT_EQ(s.exportDevice("Empty.jsn", "x"), 0);
    // Checked apart from the content, because an empty text alone does not prove that a file was
    // made.
    EXPECT_TRUE(exists(dir.path() + "/Empty.jsn"));
    EXPECT_EQ(dir.readFile("Empty.jsn"), "");

    // No compatible hardware or protocol: 7, nothing written, an older file untouched.
    dir.writeFile("Old.jsn", "old");
    // Each round describes the device afresh and empties just one of the two lists, so either one
    // missing is enough for the refusal.
    for (bool hw : {true, false}) {
        describe(s, 3);
        if (hw)
            s.compatibleHw.clear();
        else
            s.compatibleProtocols.clear();
        EXPECT_EQ(s.exportDevice("Old.jsn", "x"), 7);
        EXPECT_EQ(s.exportDevice("New.jsn", "x"), 7);
        EXPECT_EQ(dir.readFile("Old.jsn"), "old");
        EXPECT_FALSE(exists(dir.path() + "/New.jsn"));
    }
}

TEST(DeviceSettingsFiles, FailedExportKeepsTheOldFile)
{
    TempUserDir dir;
    DeviceSettings s;
    describe(s, 300);
    dir.writeFile("Export/Set.jsn", "older");

    // A folder where the temporary file goes: the file cannot be made.
    const std::string temp = tempFileName(dir.path() + "/Export/Set.jsn.tmp");
    // A folder cannot be opened for writing, so the export fails before it has written a byte.
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    EXPECT_EQ(s.exportDevice("Export/Set.jsn", "Rx"), 5);
    EXPECT_EQ(dir.readFile("Export/Set.jsn"), "older");
    // The folder has to go before the next step, which must get as far as writing and then checks
    // that nothing is left under this name.
    ASSERT_EQ(rmdir(temp.c_str()), 0);

    // A write that fails half-way: 18, and no temporary file is left.
    {
        // 300 parameters need far more than 100 bytes, so the file opens and a later write fails.
        // The inner block ends the limit before the last export, which must succeed.
        FileSizeLimit limit(100);
        EXPECT_EQ(s.exportDevice("Export/Set.jsn", "Rx"), 18);
    }
    EXPECT_EQ(dir.readFile("Export/Set.jsn"), "older");
    EXPECT_FALSE(exists(temp));

    // A missing folder.
    EXPECT_EQ(s.exportDevice("Nowhere/Set.jsn", "Rx"), 5);
    // The same object and path work once the obstacles are gone, so the failures above left
    // nothing that blocks a later export.
    ASSERT_EQ(s.exportDevice("Export/Set.jsn", "Rx"), 0);
    EXPECT_EQ(dir.readFile("Export/Set.jsn"), expectedExport(300, 1, "Rx"));
}

TEST(DeviceSettingsFiles, ImportStoresBySizeAndMarksModified)
{
    TempUserDir dir;
    DeviceSettings s;
    importTarget(s);
    // The type matches in any letter case, and one fitting number in the HW list is enough.
    // Address 99 does not exist and is passed over. 65552 is 65536 + 16, so cut to 16 bits it
    // would hit address 16 and leave 9 there instead of 44.
    dir.writeFile("In.jsn",
                  "{\"Type\": \"devconfig\", \"HW\": [7, 260], \"Protocol\": [1], \"Name\": \"x\", "
                  "\"Data\": [[16, 300], [18, -1], [20, 70000], [24, 2], [99, 5], [65552, 9]]}");
    ASSERT_EQ(s.importDevice("In.jsn"), 0);
    const DevParam* p = s.params.data;
    EXPECT_EQ(p[0].value.i8, 44);          // the low 8 bits of 300
    EXPECT_EQ(p[0].value.bytes[1], 0x33);  // the other bytes stay
    EXPECT_EQ(p[1].value.i16, -1);
    EXPECT_EQ(p[2].value.i32, 70000);
    EXPECT_EQ(p[3].value.f, 2.0f);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(p[i].flags & PARAM_MODIFIED) << i;
        EXPECT_EQ((p[i].flags & PARAM_VALID) != 0, i == 0) << i;  // validity is left alone
    }
}

TEST(DeviceSettingsFiles, HostileImportsGiveTheirCodes)
{
    TempUserDir dir;
    // Ends in a comma so that a case can go straight on with its Data or another key.
    const std::string head = "{\"Type\": \"DevConfig\", \"HW\": [260], \"Protocol\": [1], \"Name\": \"x\", ";
    std::string many = head + "\"Data\": [";
    // The addresses run through 16 to 19, and 16 and 18 exist in the target. Had even the first
    // pairs been stored before the refusal, the snapshots would differ.
    for (int i = 0; i < 100000; i++)
        many += (i ? ",[" : "[") + std::to_string(16 + i % 4) + ",1]";
    many += "]}";
    struct Case {
        const char* what;
        std::string text;
        int result;
        bool firstPairApplied;  // [18, 5] before the fault stays
    };
    // Losing its last three characters, this text ends right after the 5, so the pair itself looks
    // whole but its brackets are open.
    const std::string good = head + "\"Data\": [[18, 5]]}";
    // What stays behind depends on when the fault is met. A string or a short pair is met while
    // the pairs are being stored, so [18, 5] before it remains; a fraction or a cut text is
    // refused before anything is stored. The negative address is -65518, which cut to 16 bits is
    // 18, so a careless conversion would replace the 5 by 3.
    const Case cases[] = {
        {"another device type",
         "{\"Type\": \"DevConfig\", \"HW\": [259], \"Protocol\": [1], \"Data\": [[18, 5]]}", 2, false},
        {"another protocol", "{\"Type\": \"DevConfig\", \"HW\": 260, \"Protocol\": [2], \"Data\": [[18, 5]]}",
         2, false},
        {"another language",
         "{\"Type\": \"DevConfig\", \"HW\": 260, \"Protocol\": 1, \"Lang\": \"de\", \"Data\": []}", 2, false},
        {"no HW", "{\"Type\": \"DevConfig\", \"Protocol\": [1], \"Data\": [[18, 5]]}", 6, false},
        {"no Data", head + "\"Other\": 1}", 6, false},
        {"a string value", head + "\"Data\": [[18, 5], [16, \"7\"], [20, 1]]}", 6, true},
        {"a nested array", head + "\"Data\": [[18, 5], [[16, 1], 2]]}", 6, true},
        {"a pair cut short", head + "\"Data\": [[18, 5], [16]]}", 6, true},
        {"a float", head + "\"Data\": [[18, 5], [16, 2.5]]}", 6, false},
        {"cut short", good.substr(0, good.size() - 3), 6, false},
        {"not JSON", "DevConfig", 6, false},
        {"empty", "", 6, false},
        {"a second object of another device",
         "[" + good + ", {\"Type\": \"DevConfig\", \"HW\": 1, \"Protocol\": 1, \"Data\": []}]", 2, true},
        {"100,000 pairs", many, 1, false},
        {"a non-array element ends the list", head + "\"Data\": [[18, 5], 7, [16, 1]]}", 0, true},
        {"an object without Type is ignored", "[{\"HW\": 1, \"Data\": [[18, 9]]}, " + good + "]", 0, true},
        {"negative address", head + "\"Data\": [[18, 5], [-65518, 3]]}", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSettings s;
        importTarget(s);
        dir.writeFile("In.jsn", c.text);
        const Snapshot before = snapshot(s);
        EXPECT_EQ(s.importDevice("In.jsn"), c.result);
        const Snapshot after = snapshot(s);
        for (int i = 0; i < 4; i++) {
            // Index 1 is the parameter at address 18, the one that [18, 5] writes. It may gain the
            // modified mark and nothing else.
            if (i == 1 && c.firstPairApplied) {
                EXPECT_EQ(s.params.data[1].value.i16, 5);
                EXPECT_EQ(after.flags[1], before.flags[1] | PARAM_MODIFIED);
                continue;
            }
            EXPECT_EQ(after.bits[i], before.bits[i]) << i;
            EXPECT_EQ(after.flags[i], before.flags[i]) << i;
        }
    }
    DeviceSettings s;
    importTarget(s);
    EXPECT_EQ(s.importDevice("Missing.jsn"), 5);
}

TEST(DeviceSettingsFiles, DefaultsOfTheDatabaseApplyOnAFullLoad)
{
    // The two files give address 32 different values, 7 and 9, so the value found afterwards tells
    // which file was applied; 0 means neither.
    const std::string defaults
        = "{\"Type\": \"DevConfig\", \"HW\": [258, 259], \"Protocol\": [1], \"Data\": [[32, 7]]}";
    const std::string later
        = "{\"Type\": \"DevConfig\", \"HW\": [259], \"Protocol\": [1], \"Data\": [[32, 9]]}";
    struct Case {
        const char* what;
        std::string database;  // empty: none
        int result;
        int32_t value32;  // the value of the parameter at address 32 afterwards
        bool allValid;
    };
    // Left without its closing brace so that the cases can add keys.
    const std::string row = "{\"Name\": \"Servo\", \"HW\": 259, \"File\": \"SERVO\"";
    // The last fitting row that names defaults wins, and a fitting row without them does not undo
    // an earlier one. Hardware 258 is listed in DEF.jsn, but the row must fit the device, which is
    // 259, so that case applies nothing.
    const Case cases[] = {
        {"a matching row", "[" + row + ", \"Defaults\": \"DEF.jsn\"}]", 0, 7, true},
        {"the later of two rows",
         "[" + row + ", \"Defaults\": \"DEF.jsn\"},\n" + row + ", \"Defaults\": \"LATER.jsn\"}]", 0, 9, true},
        {"a later row without defaults", "[" + row + ", \"Defaults\": \"DEF.jsn\"}, " + row + "}]", 0, 7,
         true},
        {"no defaults", "[" + row + "}]", 0, 0, false},
        {"another protocol", "[" + row + ", \"Protocol\": 2, \"Defaults\": \"DEF.jsn\"}]", 0, 0, false},
        {"another hardware", "[{\"Name\": \"S\", \"HW\": 258, \"File\": \"S\", \"Defaults\": \"DEF.jsn\"}]",
         0, 0, false},
        {"a missing defaults file", "[" + row + ", \"Defaults\": \"NONE.jsn\"}]", 0, 0, false},
        {"defaults outside the folder", "[" + row + ", \"Defaults\": \"../DEF.jsn\"}]", 0, 0, false},
        {"no database", "", 5, 0, false},
        {"a row without File", "[" + row + ", \"Defaults\": \"DEF.jsn\"},\n{\"Name\": \"X\", \"HW\": 1}]", 19,
         0, false},
        {"a row without Name on line 1", "[{\"HW\": 259, \"File\": \"SERVO\", \"Defaults\": \"DEF.jsn\"}]", 5,
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempUserDir dir;
        dir.writeFile("Devices/SERVO.jsn", fixture("SERVO.jsn"));
        dir.writeFile("Devices/DEF.jsn", defaults);
        dir.writeFile("Devices/LATER.jsn", later);
        // A real file one folder up, so that the name with ".." is refused for leading outside and
        // not because nothing is there. Were it read, the value would be 9.
        dir.writeFile("DEF.jsn", later);
        if (!c.database.empty())
            dir.writeFile("Devices/Devices.jsn", c.database);
        DeviceSettings s;
        Device d = servo();
        ASSERT_EQ(s.loadAllSettings(&d, 1, nullptr, false), 0);  // the load succeeds whatever the defaults
        const DevParam* p = s.getDeviceParamByAddr(32);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value.i8, c.value32);
        EXPECT_EQ((p->flags & PARAM_MODIFIED) != 0, c.value32 != 0);
        // Applied defaults make the whole table valid, not just address 32; without them no
        // parameter is valid after the load.
        for (unsigned i = 0; i < s.params.count; i++)
            EXPECT_EQ((s.params.data[i].flags & PARAM_VALID) != 0, c.allValid) << i;
        // Called directly because the full load above returns 0 in each case and hides this code.
        // It comes after the value checks, so applying the defaults a second time cannot influence
        // them.
        EXPECT_EQ(s.loadDeviceDefaults(), c.result);
        // The line goes with the code: 0 on success, 1 with code 5 and 2 with code 19, whose
        // faulty row stands on the second line.
        EXPECT_EQ(s.errorLine, c.result == 0 ? 0 : c.result == 5 ? 1 : 2);
    }
}

TEST(DeviceSettingsFiles, APageReloadAppliesNoDefaults)
{
    TempUserDir dir;
    dir.writeFile("Devices/SERVO.jsn", fixture("SERVO.jsn"));
    dir.writeFile("Devices/Devices.jsn",
                  "[{\"Name\": \"Servo\", \"HW\": 259, \"File\": \"SERVO\", \"Defaults\": \"D.jsn\"}]");
    dir.writeFile("Devices/D.jsn",
                  "{\"Type\": \"DevConfig\", \"HW\": [259], \"Protocol\": [1], \"Data\": [[32, 7]]}");
    DeviceSettings s;
    Device d = servo();
    ASSERT_EQ(s.loadAllSettings(&d, 1, nullptr, false), 0);
    // Differs from the default 7, so the next load shows whether it put the default back.
    s.getDeviceParamByAddr(32)->value.i8 = 3;  // as read from the device
    ASSERT_EQ(s.loadAllSettings(&d, 2, nullptr, false), 0);
    EXPECT_EQ(s.getDeviceParamByAddr(32)->value.i8, 3);
    // The same call with true as its last argument is a full load again, and the default replaces
    // the 3.
    ASSERT_EQ(s.loadAllSettings(&d, 2, nullptr, true), 0);
    EXPECT_EQ(s.getDeviceParamByAddr(32)->value.i8, 7);
}

}  // namespace test_devicesettingsfiles
