// Device descriptions loaded from real files in a temporary user-data folder: the small fixture
// SERVO.jsn loaded whole and checked member by member, then one table of one-line changes to it
// (languages, device selection, titles, page-only reloads, sections and page items), and the
// device database.

#include "devicedesctest.h"
#include "model/config.h"
#include "runtime/json_fs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace test_devicesettings {

using namespace devicedesctest;

namespace {

// Writes `text` as ./Devices/SERVO.jsn (or as the given file beside the unchanged fixture) and
// loads `page` of the servo.
int load(DeviceSettings& s, const TempUserDir& dir, const std::string& text, uint8_t page,
         const char* file = nullptr)
{
    // With no file name, or an empty one, the changed text is the servo's own description. With a
    // name, SERVO.jsn keeps the plain fixture, so a test can tell which of the two files a page or
    // a parameter came from.
    if (file && file[0]) {
        dir.writeFile("Devices/SERVO.jsn", fixture("SERVO.jsn"));
        dir.writeFile(std::string("Devices/") + file + ".jsn", text);
    } else {
        dir.writeFile("Devices/SERVO.jsn", text);
    }
    // The last argument is the reload switch. False still loads everything into a fresh
    // DeviceSettings, but on one that already holds this device it reloads the page only, as
    // PageOnlyReloadKeepsTheParameters shows.
    Device d = servo();
    return s.loadAllSettings(&d, page, file, false);
}

// Joins the keys with commas so that a whole list compares as one string: keys Off and On give
// "Off,On", and a list without keys gives "".
std::string keysOf(const DevList& l)
{
    std::string out;
    for (unsigned i = 0; i < l.keys.count; i++)
        out += (i ? "," : "") + std::string(l.keys.data[i].text);
    return out;
}

}  // namespace

TEST(DeviceSettings, LoadsTheFixtureWhole)
{
    TempUserDir dir;
    dir.writeFile("Devices/Devices.jsn", fixture("Devices.jsn"));  // its defaults file is missing
    DeviceSettings s;
    // ASSERT rather than EXPECT, because the checks below index into the vectors and mean nothing
    // after a failed load.
    ASSERT_EQ(load(s, dir, fixture("SERVO.jsn"), 1), 0);

    EXPECT_EQ(s.hw, 259u);
    EXPECT_EQ(s.protocol, 1u);
    // The row's first number is matched with the device's protocol, and the other two are stored
    // in reverse: the 3 goes to index 0 and the 2 to index 1.
    EXPECT_EQ(s.minVersion[0], 3);  // the protocol's row [1, 2, 3]
    EXPECT_EQ(s.minVersion[1], 2);
    EXPECT_EQ(s.version[0], 5);
    EXPECT_EQ(s.version[1], 1);
    EXPECT_EQ(s.deviceId, 0x12345678u);
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(s.errorLine, 0);
    EXPECT_STREQ(s.title.text, "Setup");  // the page's name comes after the parameters'
    // Compared as a whole, so a stray extra state bit fails the test as surely as one that was not
    // set.
    EXPECT_EQ(s.loadState, LOAD_PARAMS | LOAD_PAGE_FOUND | LOAD_LISTS | LOAD_HIDDEN | LOAD_COMMANDS);
    EXPECT_STREQ(s.language, "en");
    EXPECT_STREQ(s.pageLanguage, "en");

    // Parameters in address order; the one with id 0 is left out; "load" marked 11.
    ASSERT_EQ(s.params.count, 3);
    // The expected parameters, one per position in s.params. The order is by address (16, 32, 40)
    // and not by id, which is why id 11 comes before id 10.
    struct P {
        uint16_t id, addr;
        uint8_t size, flags, kind;
    };
    const P params[] = {
        {11, 16, 2, PARAM_READABLE | PARAM_WRITABLE | PARAM_FLOAT | PARAM_READ_REQUESTED,
         PARAM_KIND_B | PARAM_KIND_D},
        {10, 32, 1, PARAM_READABLE | PARAM_WRITABLE, 0},
        {12, 40, 4, 0, 0},
    };
    for (int i = 0; i < 3; i++) {
        const DevParam& p = s.params.data[i];
        EXPECT_EQ(p.paramId, params[i].id) << i;
        EXPECT_EQ(p.addr, params[i].addr) << i;
        EXPECT_EQ(p.size, params[i].size) << i;
        EXPECT_EQ(p.flags, params[i].flags) << i;
        EXPECT_EQ(p.kind, params[i].kind) << i;
        // Loading a description brings no values: each parameter starts at zero with no read
        // attempts counted.
        EXPECT_EQ(p.value.i32, 0) << i;
        EXPECT_EQ(p.readAttempts, 0) << i;
    }
    ASSERT_EQ(s.paramIndex.count, 3);
    // The index is sorted by id and gives the position in the address-ordered s.params. Id 10 has
    // address 32, the second lowest, so its entry holds position 1, while id 11 at address 16
    // holds position 0.
    EXPECT_TRUE(s.paramIndex.flags & VECTOR_SORTED);
    const uint16_t ids[] = {10, 11, 12}, positions[] = {1, 0, 2};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(s.paramIndex.data[i].paramId, ids[i]);
        EXPECT_EQ(s.paramIndex.data[i].position, positions[i]);
    }
    // The whole hardware list of the accepted parameters section is kept, 258 included, not just
    // the entry that equals the device's 259.
    ASSERT_EQ(s.compatibleHw.count, 2);
    EXPECT_EQ(s.compatibleHw.data[0], 258);
    EXPECT_EQ(s.compatibleHw.data[1], 259);
    ASSERT_EQ(s.compatibleProtocols.count, 1);
    EXPECT_EQ(s.compatibleProtocols.data[0], 1);

    ASSERT_EQ(s.lists.count, 2);
    EXPECT_EQ(s.lists.data[0].id, 1);
    EXPECT_EQ(keysOf(s.lists.data[0]), "Off,On");
    // The two lists cover both allowed forms: list 1 has one value per key, and list 2 has keys
    // alone, which leaves its values empty instead of filled with defaults.
    ASSERT_EQ(s.lists.data[0].values.count, 2);
    EXPECT_EQ(s.lists.data[0].values.data[1], 1);
    EXPECT_EQ(keysOf(s.lists.data[1]), "Low,Mid,High");
    EXPECT_EQ(s.lists.data[1].values.count, 0);

    ASSERT_EQ(s.hiddenParams.count, 1);
    const DevHidden& h = s.hiddenParams.data[0];
    EXPECT_EQ(h.paramId, 10);
    EXPECT_EQ(h.cond, 3);
    // The different kinds of condition end up in one flat vector, told apart by kind. An array
    // gives one rule per element, so the order here is part of what is checked.
    const DevHiddenRule rules[] = {{HIDDEN_VALUE, 0},
                                   {HIDDEN_VALUE_NOT, 1},
                                   {HIDDEN_VALUE_NOT, 2},
                                   {HIDDEN_GROUP, 2},
                                   {HIDDEN_PARAM, 20}};  // "params" ends at "x"
    ASSERT_EQ(h.rules.count, 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(h.rules.data[i].kind, rules[i].kind) << i;
        EXPECT_EQ(h.rules.data[i].value, rules[i].value) << i;
    }

    ASSERT_EQ(s.commands.count, 1);
    const Command& c = s.commands.data[0];
    EXPECT_EQ(c.deviceId, 0x12345678u);
    EXPECT_EQ(c.addr, 100);
    // A command from the Commands section keeps the low 8 bits of its id, so 300 becomes 44. The
    // command item on page 2 keeps the full 300.
    EXPECT_EQ(c.id, 300 & 0xFF);
    EXPECT_EQ(c.size, 2);
    EXPECT_EQ(c.flags, COMMAND_ENABLE_SWITCH | COMMAND_CONFIRM);
    EXPECT_EQ(c.interval, 255);
    EXPECT_EQ(c.value, -5);
    EXPECT_STREQ(c.text.text, "Reset");

    // The page's "load" item takes no place among these four. Its only trace is
    // PARAM_READ_REQUESTED on parameter 11 above.
    ASSERT_EQ(s.guiParams.count, 4);
    const GuiParam& label = s.guiParams.data[0];
    EXPECT_EQ(label.itemType, ITEM_LABEL);
    EXPECT_STREQ(label.text.text, "Hello");
    EXPECT_EQ(label.showIf.length, 0);
    EXPECT_EQ(label.align(), 1);
    EXPECT_EQ(label.dynamic(), 0);
    EXPECT_EQ(label.font, Font::getFont(4));
    EXPECT_EQ(label.width, 255);
    EXPECT_EQ(label.paramGroup, 0);
    // The refresh time keeps its low 16 bits, so 70000 wraps to 4464 and is not held at 65535.
    EXPECT_EQ(label.refresh, 70000 - 65536);
    EXPECT_EQ(label.refreshTimer, 0);
    EXPECT_EQ(label.readOnly, 0);  // "rd-only" 2 is not 1
    EXPECT_EQ(label.meaning, MEANING_NONE);
    const GuiParam& number = s.guiParams.data[1];
    EXPECT_EQ(number.itemType, ITEM_INT);
    EXPECT_EQ(number.paramId(), 10);
    EXPECT_EQ(number.minimum(), -100);
    EXPECT_EQ(number.maximum(), 100);
    EXPECT_EQ(number.decimals(), 10);
    EXPECT_EQ(number.flags(), 1);
    EXPECT_EQ(number.readOnly, 1);
    EXPECT_STREQ(number.showIf.text, "p(10) == 1");
    const GuiParam& link = s.guiParams.data[2];
    EXPECT_EQ(link.itemType, ITEM_LINK);
    EXPECT_EQ(link.page(), 2);
    // The wizard number has seven bits: 130 & 0x7F is 2. A link that names no wizard gets 127, as
    // a row of the next test checks.
    EXPECT_EQ(link.wizard(), 130 & 0x7F);
    // Bit 0 of a link's flags comes from "align", which this link does not set.
    EXPECT_EQ(link.flags() & 1, 0);
    EXPECT_STREQ(link.file(), "OTHER");
    const GuiParam& list = s.guiParams.data[3];
    EXPECT_EQ(list.itemType, ITEM_LIST);
    EXPECT_EQ(list.paramId(), 11);
    EXPECT_EQ(list.listId(), 2);
    // For a list, bit 0 stands for "dispAll" and bit 1 for "confirm". Only the first is set here.
    EXPECT_EQ(list.flags(), 1);
    EXPECT_EQ(list.meaning, MEANING_FS_VALUE);
}

// Each row changes one line of the fixture (or the call) and checks what the load made of it.
TEST(DeviceSettings, OneLineChangesOfTheFixture)
{
    // One case: `from` is replaced by `to` in the fixture, then `page` is loaded. An empty `from`
    // leaves the text as it is, for rows that vary only the page.
    struct Row {
        const char* what;
        const char* from;
        const char* to;
        uint8_t page;
        // The expected result of loadAllSettings: 0 for a successful load, 6 when the page is not
        // found, 19 when the description is malformed.
        int code;
        // May be nullptr when the code and the error line say enough. An ASSERT inside a check
        // leaves only that lambda, so the loop still goes on to the next row.
        std::function<void(const DeviceSettings&)> check;
        // This is often not the changed line. Each broken parameter row expects the line with
        // address 50, whether parameter 10 or 12 was changed, and most broken page items expect
        // the line of the "load" item. The error line tells how far reading had come, not which
        // entry is wrong.
        const char* errorAt = nullptr;  // the text on the line errorLine names
        const char* file = nullptr;     // the changed text goes to this file, SERVO.jsn stays
    };
    const Row rows[] = {
        // Languages and the page fallback
        {"page 1 only in German", R"("Lang": "en", "pageId": 1)", R"("Lang": "en", "pageId": 3)", 1, 0,
         [](const DeviceSettings& s) {
             // Page 1 in English has become page 3, so the first pass finds no page and a second
             // one looks for page 1 in German.
             EXPECT_STREQ(s.language, "de");
             EXPECT_STREQ(s.title.text, "Einstellung");
             ASSERT_EQ(s.guiParams.count, 1);
             EXPECT_STREQ(s.guiParams.data[0].text.text, "Hallo");
             EXPECT_EQ(s.params.count, 3);  // the first pass's
             // Two lists from each pass make 4, and one command from each makes 2. Parameters and
             // hidden rules are skipped the second time, so their counts stay at 3 and 1.
             EXPECT_EQ(s.lists.count, 4);   // lists and commands come again in the second pass
             EXPECT_EQ(s.commands.count, 2);
             EXPECT_EQ(s.hiddenParams.count, 1);
         }},
        {"no English at all", R"(["en", "de"])", R"(["it", "de"])", 1, 0,
         [](const DeviceSettings& s) {  // the first offered language, then German as the fallback
             EXPECT_STREQ(s.language, "de");
             EXPECT_STREQ(s.title.text, "Einstellung");
         }},
        {"no languages offered", R"(["en", "de"])", "[]", 1, 0,
         [](const DeviceSettings& s) {  // every section of the page in the file order
             EXPECT_STREQ(s.language, "");
             // With no language to choose by, both versions of page 1 are taken: four English
             // items and one German one. The title is that of the German section, which is read
             // last.
             EXPECT_EQ(s.guiParams.count, 5);
             EXPECT_STREQ(s.title.text, "Einstellung");
         }},
        {"a non-text language first", R"(["en", "de"])", R"([7, "de", "en"])", 1, 0,
         [](const DeviceSettings& s) { EXPECT_STREQ(s.language, "en"); }},
        {"a page before the languages", "", "", 9, 0,
         [](const DeviceSettings& s) {  // used whatever its language; the parameters' name wins
             EXPECT_EQ(s.guiParams.count, 1);
             // A later name overwrites an earlier one. This page stands before the parameters
             // section, so "Servo" replaces the page's own name, the reverse of page 1, where
             // "Setup" comes later.
             EXPECT_STREQ(s.title.text, "Servo");
             EXPECT_STREQ(s.language, "en");
         }},
        {"the version row of another protocol", "[1, 2, 3]", "[3, 2, 3]", 1, 0,
         [](const DeviceSettings& s) {
             // The row now starts with 3 while the device has protocol 1, so no row applies and
             // both numbers stay 0. That is not an error.
             EXPECT_EQ(s.minVersion[0], 0);
             EXPECT_EQ(s.minVersion[1], 0);
         }},
        {"a short version row", "[1, 2, 3]", "[1, 2]", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.minVersion[1], 0); }},
        {"languages without Data", R"("Type": "Lang", "Data")", R"("Type": "Lang", "Codes")", 1, 19, nullptr,
         R"("Type": "Lang")"},
        // Device selection
        {"parameters for other hardware", "[258, 259]", "[258, 260]", 1, 0,
         [](const DeviceSettings& s) {
             // 259 is not in [258, 260], so the section is passed over without an error and its
             // hardware list is not kept either. The page has its own section and still loads.
             EXPECT_EQ(s.params.count, 0);
             EXPECT_EQ(s.compatibleHw.count, 0);
             EXPECT_STREQ(s.title.text, "Setup");
         }},
        {"a hardware list that stops at a text", "[258, 259]", R"([258, "x", 259])", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.params.count, 0); }},
        {"a section without Protocol", R"("HW": 259, "Protocol": [1],)", R"("HW": 259,)", 1, 19, nullptr,
         R"({"id": 2, "keys")"},
        // A broken parameters or hidden section is reported, although the second pass skips them
        {"a section without HW", R"("Type": "Hidden", "HW": 259,)", R"("Type": "Hidden",)", 1, 19, nullptr,
         R"("params": [20)"},
        {"HW as a text", R"("Type": "Commands", "HW": 259,)", R"("Type": "Commands", "HW": "259",)", 1, 19,
         nullptr, R"("text": "Reset")"},
        // Titles
        {"a page without a name", R"("Name": "Setup", )", "", 1, 0,
         [](const DeviceSettings& s) { EXPECT_STREQ(s.title.text, "Servo"); }},
        {"a 49-character name", R"("Name": "Setup")",
         R"("Name": "1234567890123456789012345678901234567890123456789")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.title.length, 49); }},
        {"a 50-character name", R"("Name": "Setup")",
         R"("Name": "12345678901234567890123456789012345678901234567890")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.title.length, 0); }},
        // Missing pages and files
        {"no such page", "", "", 5, 6,
         [](const DeviceSettings& s) {
             // A page that is not found has no line to blame, so errorLine stays 0. The
             // description is reset all the same, although the parameters themselves were well
             // formed.
             EXPECT_EQ(s.errorLine, 0);
             EXPECT_EQ(s.hw, 0u);
             EXPECT_EQ(s.params.count, 0);
         }},
        {"a page found only in another file", R"("pageId": 2, "Name": "More")",
         R"("pageId": 4, "Name": "Elsewhere")", 4, 0,
         [](const DeviceSettings& s) {
             // Page 4 exists only in OTHER.jsn. The page comes from the named file, while the
             // parameters still come from the one that carries the device's name.
             EXPECT_STREQ(s.title.text, "Elsewhere");
             EXPECT_EQ(s.params.count, 3);  // from the device's own file
             EXPECT_EQ(s.guiParams.count, 2);
         },
         nullptr, "OTHER"},
        // Parameters
        {"size 0", R"("size": 1, "spec": "rw")", R"("size": 0, "spec": "rw")", 1, 19, nullptr,
         R"("addr": 50)"},
        {"size 5", R"("size": 1, "spec": "rw")", R"("size": 5, "spec": "rw")", 1, 19, nullptr,
         R"("addr": 50)"},
        {"an address past 16 bits", R"("addr": 32,)", R"("addr": 65536,)", 1, 19, nullptr, R"("addr": 50)"},
        {"a negative id", R"("paramId": 12,)", R"("paramId": -12,)", 1, 19, nullptr, R"("addr": 50)"},
        {"no spec", R"(, "spec": "xyz")", "", 1, 19, nullptr, R"("addr": 50)"},
        {"the largest id and address", R"("paramId": 12, "addr": 40)", R"("paramId": 65535, "addr": 65535)",
         1, 0,
         [](const DeviceSettings& s) {
             // 65535 is the largest value a 16-bit id or address can hold. The row above with
             // address 65536 shows that one more is refused rather than wrapped to 0.
             EXPECT_EQ(s.params.data[2].paramId, 65535);
             EXPECT_EQ(s.params.data[2].addr, 65535);
         }},
        {"an entry that is not an object ends the entries", R"({"paramId": 12,)", R"(7, {"paramId": 12,)", 1,
         0, [](const DeviceSettings& s) { EXPECT_EQ(s.params.count, 2); }},
        // Lists
        {"three keys and two values", R"("High"]})", R"("High"], "values": [1, 2]})", 1, 19, nullptr,
         R"("High"])"},
        {"keys and an empty value list", R"("High"]})", R"("High"], "values": []})", 1, 19, nullptr,
         R"("High"])"},
        {"keys that stop at a number", R"(["Low", "Mid", "High"])", R"(["Low", 5, "High"])", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(keysOf(s.lists.data[1]), "Low"); }},
        {"a list without keys", R"({"id": 2, "keys": ["Low", "Mid", "High"]})", R"({"id": 2})", 1, 19,
         nullptr, R"({"id": 2})"},
        // Commands
        {"a 39-byte command text", R"("text": "Reset")",
         R"("text": "123456789012345678901234567890123456789")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.commands.data[0].text.length, 39); }},
        {"a 40-byte command text", R"("text": "Reset")",
         R"("text": "1234567890123456789012345678901234567890")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.commands.data[0].text.length, 0); }},
        {"a negative command address", R"("addr": 100)", R"("addr": -1)", 1, 19, nullptr, R"("addr": -1)"},
        // Hidden rules
        {"a hidden rule without its parameter", R"({"paramId": 10, "cond")", R"({"cond")", 1, 19, nullptr,
         R"("cond": 7)"},
        // Page items
        {"a link to page 300", R"("page": 2, "file")", R"("page": 300, "file")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.guiParams.data[2].page(), 255); }},
        {"a link to page -1", R"("page": 2, "file")", R"("page": -1, "file")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_EQ(s.guiParams.data[2].page(), 255); }},
        {"a link file of seven characters", R"("file": "OTHER")", R"("file": "SEVENCH")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_STREQ(s.guiParams.data[2].file(), "SEVENCH"); }},
        {"a link file of eight characters", R"("file": "OTHER")", R"("file": "EIGHTCHR")", 1, 0,
         [](const DeviceSettings& s) { EXPECT_STREQ(s.guiParams.data[2].file(), ""); }},
        {"a link without a wizard", R"(, "wizard": 130)", R"(, "align": 1)", 1, 0,
         [](const DeviceSettings& s) {
             // 127, all seven bits set, means that no wizard was given. The replacement text also
             // sets "align", which shows up as bit 0 of the flags.
             EXPECT_EQ(s.guiParams.data[2].wizard(), 127);
             EXPECT_EQ(s.guiParams.data[2].flags() & 1, 1);
         }},
        {"a link without a page", R"("page": 2, )", "", 1, 19, nullptr, R"("itemType": "load")"},
        {"a channel list needs no list", R"("listId": 2, "dispAll": 1, "meaning": "fs-val")",
         R"("meaning": "Channel", "confirm": 1)", 1, 0,
         [](const DeviceSettings& s) {
             // The meaning is matched without regard to case, and a channel list may go without
             // "listId", which then reads 0. Flags of 2 are "confirm" without "dispAll".
             EXPECT_EQ(s.guiParams.data[3].meaning, MEANING_CHANNEL);
             EXPECT_EQ(s.guiParams.data[3].listId(), 0);
             EXPECT_EQ(s.guiParams.data[3].flags(), 2);
         }},
        {"another list does", R"("listId": 2, "dispAll": 1, "meaning": "fs-val")", R"("meaning": "reset")", 1,
         19, nullptr, R"("itemType": "load")"},
        {"an unknown item type", R"("itemType": "Label")", R"("itemType": "slider")", 1, 19, nullptr,
         R"("itemType": "load")"},
        {"an item without a type", R"("itemType": "Label", )", "", 1, 19, nullptr, R"("itemType": "load")"},
        {"an int without its maximum", R"(, "max": 100)", "", 1, 19, nullptr, R"("itemType": "load")"},
        {"load of a single id", R"("paramId": [11, 999])", R"("paramId": 12)", 1, 0,
         [](const DeviceSettings& s) {
             // Parameter 12 has no flags from its own spec, so the load item adds PARAM_READABLE
             // as well as the request. Parameter 11, no longer named by the item, loses its
             // request mark.
             EXPECT_EQ(s.params.data[2].flags, PARAM_READABLE | PARAM_READ_REQUESTED);
             EXPECT_EQ(s.params.data[0].flags, PARAM_READABLE | PARAM_WRITABLE | PARAM_FLOAT);
         }},
        {"load of a missing id only", R"("paramId": [11, 999])", R"("paramId": [999])", 1, 0,
         [](const DeviceSettings& s) {
             // An id that no parameter has is ignored: the load succeeds, nothing is marked and
             // the page keeps its four items.
             EXPECT_EQ(s.params.data[0].flags, PARAM_READABLE | PARAM_WRITABLE | PARAM_FLOAT);
             EXPECT_EQ(s.guiParams.count, 4);
         }},
        {"page 2's command and channel", "", "", 2, 0,
         [](const DeviceSettings& s) {
             EXPECT_STREQ(s.title.text, "More");
             ASSERT_EQ(s.guiParams.count, 2);
             const GuiParam& command = s.guiParams.data[0];
             EXPECT_EQ(command.commandId(), 300);
             EXPECT_EQ(command.value(), 7);
             EXPECT_EQ(command.wizard(), 127);
             EXPECT_EQ(command.page(), 0);
             const GuiParam& channel = s.guiParams.data[1];
             EXPECT_EQ(channel.paramId(), 12);
             // The channel item gives only its paramId, so value id 0 and prop 1 are the defaults.
             EXPECT_EQ(channel.valueId(), 0);
             EXPECT_EQ(channel.prop(), 1);
         }},
        {"every other item type", R"({"itemType": "channel", "paramId": 12})",
         R"({"itemType": "openRow", "items": 9}, {"itemType": "button", "paramId": 3}, {"itemType": "TIME", "paramId": 4, "hour": 0, "decimals": -2, "align": 1}, {"itemType": "date", "paramId": 5, "align": 1}, {"itemType": "input", "commandId": 6}, {"itemType": "hidden", "paramId": 7}, {"itemType": "bitmap", "align": 2, "ext": 3}, {"itemType": "chart", "paramId": 8, "values": 4, "min": -70000, "max": 9, "decimals": 3}, {"itemType": "text", "paramId": 9, "values": 2})",
         2, 0,
         [](const DeviceSettings& s) {
             // The nine items put in place of the channel follow the page's command item, which
             // makes ten. `g` therefore starts at index 1, past the command.
             ASSERT_EQ(s.guiParams.count, 10);
             const GuiParam* g = &s.guiParams.data[1];
             // The text asks for 9 items in the row and the count is held at 4.
             EXPECT_EQ(g[0].items(), 4);
             EXPECT_EQ(g[1].paramId(), 3);
             // 255 means that the button names no bit.
             EXPECT_EQ(g[1].bitNo(), 255);
             // Written "TIME" in the text, so item types are matched without regard to case.
             EXPECT_EQ(g[2].itemType, ITEM_TIME);
             EXPECT_EQ(g[2].hour(), 0);
             // Negative decimals are raised to 0 instead of wrapping to a large unsigned number.
             EXPECT_EQ(g[2].decimals(), 0);
             EXPECT_EQ(g[2].flags(), 1);
             EXPECT_EQ(g[3].paramId(), 5);
             EXPECT_EQ(g[3].flags(), 1);
             EXPECT_EQ(g[4].commandId(), 6);
             EXPECT_EQ(g[5].paramId(), 7);
             EXPECT_EQ(g[6].align(), 2);
             EXPECT_EQ(g[6].ext(), 3);
             EXPECT_EQ(g[7].paramId(), 8);
             EXPECT_EQ(g[7].values(), 4);
             // Chart limits wrap to 16 bits, so -70000 becomes -4464. Compare a link's page, where
             // 300 and -1 both become 255.
             EXPECT_EQ(g[7].minimum(), int16_t(-70000));
             EXPECT_EQ(g[7].maximum(), 9);
             EXPECT_EQ(g[7].decimals(), 3);
             EXPECT_EQ(g[8].paramId(), 9);
             EXPECT_EQ(g[8].values(), 2);
         }},
    };
    const std::string base = fixture("SERVO.jsn");
    // Without the fixture no row could mean anything, so the test stops here.
    ASSERT_FALSE(base.empty());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string text = replaced(base, r.from, r.to);
        // An unchanged text means that `from` no longer occurs in the fixture. Without this guard
        // such a row would quietly test the plain fixture, so change the rows along with
        // SERVO.jsn.
        ASSERT_TRUE(r.from[0] == 0 || text != base);
        // Both the folder and the description are new for each row. A file left by an earlier row
        // could supply a page, and a description already loaded for the servo would get a
        // page-only reload that keeps the old parameters.
        TempUserDir dir;
        DeviceSettings s;
        EXPECT_EQ(load(s, dir, text, r.page, r.file), r.code);
        if (r.errorAt) {
            // The line is looked up in the changed text, so the numbers follow the fixture when
            // lines are added to it.
            EXPECT_EQ(s.errorLine, lineOf(text, r.errorAt));
            EXPECT_EQ(s.hw, 0u);  // reset: nothing half-loaded
            EXPECT_EQ(s.params.count + s.lists.count + s.commands.count + s.guiParams.count, 0);
        }
        if (r.check)
            r.check(s);
    }
}

// Covers the system language and the ways a load ends early: no usable identity gives 2 and no
// file for the device's name gives 5.
TEST(DeviceSettings, ThePageOfAGermanSystemAndTheDeviceWithoutIdentity)
{
    TempUserDir dir;
    dir.writeFile("Devices/SERVO.jsn", fixture("SERVO.jsn"));
    // Three bytes take in the terminating zero. The upper-case "DE" has to select the pages marked
    // "de".
    std::memcpy(config.language, "DE", 3);
    DeviceSettings s;
    Device d = servo();
    EXPECT_EQ(s.loadAllSettings(&d, 1, nullptr, false), 0);
    // The configuration is shared by the whole program, so the language must be put back before
    // the next test loads anything. The load above uses EXPECT so that this line is reached even
    // if it fails.
    std::memcpy(config.language, "en", 3);
    EXPECT_STREQ(s.language, "de");
    EXPECT_STREQ(s.title.text, "Einstellung");

    // Hardware id or protocol 0: 2, and nothing is read.
    for (Device bad : {servo("SERVO", 0, 1), servo("SERVO", 259, 0)}) {
        // Created before the call so that it records every file the load opens. An empty record
        // proves that the identity is checked before any file is touched.
        OpenedFiles opened;
        DeviceSettings fresh;
        EXPECT_EQ(fresh.loadAllSettings(&bad, 1, nullptr, false), 2);
        EXPECT_TRUE(OpenedFiles::lines().empty());
        EXPECT_EQ(fresh.params.count, 0);
    }
    DeviceSettings none;
    EXPECT_EQ(none.loadAllSettings(nullptr, 1, nullptr, false), 2);

    // No description for the device's name: 5.
    Device other = servo("NOFILE");
    // `s` still holds the German load from above, so this also shows that a failed load clears
    // what was there. Here errorLine is 1, unlike the 0 of a page that is not found.
    EXPECT_EQ(s.loadAllSettings(&other, 1, nullptr, false), 5);
    EXPECT_EQ(s.errorLine, 1);
    EXPECT_EQ(s.params.count, 0);
}

// A page-only reload reads the languages and the pages again and keeps the parameters with
// their values; a reload, or another device type, loads everything again.
TEST(DeviceSettings, PageOnlyReloadKeepsTheParameters)
{
    TempUserDir dir;
    DeviceSettings s;
    ASSERT_EQ(load(s, dir, fixture("SERVO.jsn"), 1), 0);
    // Index 1 is parameter 10, second by address. The value and PARAM_VALID stand in for a value
    // read from the device, which a page change must not lose.
    s.params.data[1].value.i8 = 42;
    s.params.data[1].flags |= PARAM_VALID;

    // The file changes behind the description's back: only the page sections are read again.
    dir.writeFile("Devices/SERVO.jsn",
                  replaced(replaced(fixture("SERVO.jsn"), R"("Name": "More")", R"("Name": "More2")"),
                           R"({"paramId": 10, "addr": 32)", R"({"paramId": 10, "addr": 33)"));
    Device d = servo();
    // Started after the first load, so the count below belongs to the page-only reload alone.
    OpenedFiles opened;
    ASSERT_EQ(s.loadAllSettings(&d, 2, nullptr, false), 0);
    EXPECT_EQ(OpenedFiles::lines().size(), 1u);  // one pass
    EXPECT_STREQ(s.title.text, "More2");
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(s.guiParams.count, 2);
    EXPECT_EQ(s.params.count, 3);
    // The file now says 33. The old 32 proves that the parameters section was not taken again,
    // while the title "More2" proves that the page was.
    EXPECT_EQ(s.params.data[1].addr, 32);
    EXPECT_EQ(s.params.data[1].value.i8, 42);
    EXPECT_TRUE(s.params.data[1].flags & PARAM_VALID);
    // Still 2 and 1: a page-only reload does not append the lists and commands again, as the
    // second pass of a full load does.
    EXPECT_EQ(s.lists.count, 2);
    EXPECT_EQ(s.commands.count, 1);
    EXPECT_EQ(s.loadState & LOAD_PAGE_FOUND, LOAD_PAGE_FOUND);

    // A missing page in a page-only reload resets the description.
    EXPECT_EQ(s.loadAllSettings(&d, 7, nullptr, false), 6);
    EXPECT_EQ(s.params.count, 0);

    // reload: the parameters come again from the file.
    ASSERT_EQ(s.loadAllSettings(&d, 1, nullptr, true), 0);
    // Now the changed address arrives, and the value set by hand is gone with the old parameters.
    EXPECT_EQ(s.params.data[1].addr, 33);
    EXPECT_EQ(s.params.data[1].value.i8, 0);
}

// Tests the list of known devices. A row that is merely too long is dropped or loses its name and
// reading goes on, while a malformed row ends the read with 19 and the rows before it stay in the
// vector.
TEST(DeviceSettings, DeviceDatabaseRows)
{
    struct Row {
        const char* what;
        const char* from;
        const char* to;
        int code;
        // Rows are separated by spaces. "Inner/1/1/IN" comes from a row that gives no protocol, so
        // the second 1 is the default.
        const char* rows;  // name/hw/protocol/file of each row read
    };
    const Row rows[] = {
        {"the fixture", "", "", 0, "Servo/259/1/SERVO Receiver/16/2/RX Gyro/300/1/GYRO"},
        {"a 14-byte file", R"("File": "RX")", R"("File": "RX345678901234")", 0,
         "Servo/259/1/SERVO Receiver/16/2/RX345678901234 Gyro/300/1/GYRO"},
        {"a 15-byte file drops the row", R"("File": "RX")", R"("File": "RX3456789012345")", 0,
         "Servo/259/1/SERVO Gyro/300/1/GYRO"},
        {"a 15-byte name is left empty", R"("Name": "Receiver")", R"("Name": "Receiver1234567")", 0,
         "Servo/259/1/SERVO /16/2/RX Gyro/300/1/GYRO"},
        {"a row without HW ends the read", R"("HW": 16, )", "", 19, "Servo/259/1/SERVO"},
        {"a row without a name", R"("Name": "Gyro", )", "", 19, "Servo/259/1/SERVO Receiver/16/2/RX"},
        {"a file that is a number", R"("File": "GYRO")", R"("File": 5)", 19,
         "Servo/259/1/SERVO Receiver/16/2/RX"},
        {"rows in a nested object are rows too", R"("Defaults": "SERVO_DEF.jsn")",
         R"("More": {"Name": "Inner", "HW": 1, "File": "IN"})", 0,
         "Inner/1/1/IN Servo/259/1/SERVO Receiver/16/2/RX Gyro/300/1/GYRO"},
    };
    const std::string base = fixture("Devices.jsn");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempUserDir dir;
        dir.writeFile("Devices/Devices.jsn", replaced(base, r.from, r.to));
        Vector<DeviceDesc> found;
        DeviceSettings s;
        EXPECT_EQ(s.getDeviceDatabase(found), r.code);
        std::string listed;
        for (unsigned i = 0; i < found.count; i++) {
            const DeviceDesc& d = found.data[i];
            listed += (i ? " " : "") + std::string(d.name.text) + "/" + std::to_string(d.hw) + "/"
                + std::to_string(d.protocol) + "/" + d.file;
        }
        EXPECT_EQ(listed, r.rows);
        // Must hold both ways: a malformed row reports a line beyond the first, and a successful
        // read reports none such.
        EXPECT_EQ(s.errorLine > 1, r.code == 19);
    }
    // A folder without Devices.jsn gives 5, the same code as a device without a description file,
    // and leaves the vector empty.
    TempUserDir empty;
    Vector<DeviceDesc> none;
    DeviceSettings s;
    EXPECT_EQ(s.getDeviceDatabase(none), 5);
    EXPECT_EQ(none.count, 0);
}

}  // namespace test_devicesettings
