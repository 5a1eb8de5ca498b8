// What the configuration page asks of a loaded description, as tables over one small
// description: lookups, parameter values, the names of expressions, visibility with show-if
// texts and hidden rules, read-only rules and the refresh timers with their read requests.

#include "model/config.h"
#include "runtime/expr.h"
#include "telemetry/devicesettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace test_devicequery {

namespace {

// Builds one small description in memory and checks the answers it gives about itself. The fixture
// appends parameters, commands and lists, sorts and indexes them, and the tests add GUI items and
// hiding rules on top. Most tests walk a table of cases and compare one answer per row.
// Expressions reach the description through a name callback, and show-if texts are evaluated with
// the same names. Two tests depend on state carried from step to step: the refresh timers advance
// from call to call, and the blinking check replaces the global timestamp source and must put it
// back.
constexpr uint8_t RW = PARAM_READABLE | PARAM_WRITABLE;

// Appends without sorting or indexing, so a caller that needs lookups by id refreshes both itself.
// The value goes in through the integer view; a float parameter gets its number afterwards through
// value.f.
void addParam(DeviceSettings& s, uint16_t id, uint16_t addr, uint8_t size, uint8_t flags, int32_t value = 0)
{
    DevParam p;
    p.paramId = id;
    p.addr = addr;
    p.size = size;
    p.flags = flags;
    p.value.i32 = value;
    s.params.append(p);
}

// Without a showIf text the item keeps the empty one it was built with, which leaves the decision
// to the hiding rules.
GuiParam item(int32_t type, uint16_t paramId = 0, uint8_t group = 0, const char* showIf = nullptr)
{
    GuiParam g;
    g.itemType = type;
    g.put16(0, paramId);  // the parameter (or command) id of every type that has one
    g.paramGroup = group;
    if (showIf)
        g.showIf.assign(showIf);
    return g;
}

// Conditions and targets share one list of terms: the HIDDEN_VALUE kinds say when the rule hits,
// HIDDEN_GROUP and HIDDEN_PARAM say what it then hides. A rule without a target would hide
// nothing.
void addRule(DeviceSettings& s, uint16_t controlling, std::initializer_list<DevHiddenRule> terms)
{
    DevHidden h;
    h.paramId = controlling;
    for (const DevHiddenRule& t : terms)
        h.rules.append(t);
    s.hiddenParams.append(h);
}

// Parameters 7 (never read), 10, 11 (float), 20..22, 30 and a chain at 16, 18, 20 with a gap
// before 24; firmware 1.5; one enabled and one disabled command; two lists.
struct Description {
    DeviceSettings s;

    Description()
    {
        // Low byte first: 1 * 256 + 5 = 261 = 0x0105, the number ver() gives back below.
        s.version[0] = 5;
        s.version[1] = 1;
        addParam(s, 7, 2, 2, RW);
        addParam(s, 10, 4, 1, RW | PARAM_VALID, 0);
        addParam(s, 11, 8, 4, RW | PARAM_VALID | PARAM_FLOAT);
        // Index 2 is the third parameter appended, number 11. It is written through f because
        // addParam stored an integer 0.
        s.params.data[2].value.f = 2.75f;
        addParam(s, 20, 12, 1, PARAM_READABLE | PARAM_VALID, 5);
        addParam(s, 21, 13, 1, RW);
        addParam(s, 22, 14, 1, RW);
        addParam(s, 40, 16, 2, RW);  // the chain: 16+2, 18+2, then 20 is missing
        addParam(s, 41, 18, 2, RW);
        addParam(s, 42, 24, 2, RW);
        // Highest address but not the highest id, so the order by address and the order by id
        // differ and a lookup by id can't lean on the position.
        addParam(s, 30, 40, 1, RW | PARAM_VALID, 3);
        // Sorting moves parameters, and the index stores their positions, so the index has to be
        // rebuilt after the sort. The other way round, entries could point at the wrong parameter.
        s.params.sort();
        s.updateParamMapIndexes();

        Command on;
        on.id = 44;
        on.flags = COMMAND_ENABLE_SWITCH;
        // Gets no enable flag, which makes 45 the disabled command of the read-only table.
        Command off;
        off.id = 45;
        s.commands.append(on);
        s.commands.append(off);

        DevList keyed;
        // An id of -1 is asked for as 0xFFFF, the same 16 bits.
        keyed.id = -1;
        for (const char* k : {"Off", "On"})
            keyed.keys.append(String(k));
        keyed.values.append(0);
        keyed.values.append(1);
        s.lists.append(keyed);
        DevList bare;
        bare.id = 2;
        for (const char* k : {"Low", "Mid", "High"})
            bare.keys.append(String(k));
        s.lists.append(bare);
        // Three keys but a single value. The counts don't match, so getListbox hands out the keys
        // and reports no values.
        DevList uneven = bare;
        uneven.id = 3;
        uneven.values.append(1);
        s.lists.append(uneven);
    }

    // Dereferences the lookup unchecked, so it may be called just with ids the constructor added.
    DevParam& param(uint16_t id) { return *s.getParamById(id); }
};

// Set before each visibility question and handed out by fixedTimestamp, so the blinking doesn't
// depend on the real clock.
uint32_t fixedSecond = 0;
uint32_t fixedTimestamp()
{
    return fixedSecond;
}

}  // namespace

// Covers the edges of every lookup: the first entry, one before it, one past the end, and ids or
// addresses that nothing has.
TEST(DeviceQuery, LookupsFindOnlyWhatIsThere)
{
    Description d;
    DeviceSettings& s = d.s;
    s.guiParams.append(item(ITEM_INT, 10));
    EXPECT_EQ(s.getGuiParam(0), &s.guiParams.data[0]);
    EXPECT_EQ(s.getGuiParam(-1), nullptr);
    EXPECT_EQ(s.getGuiParam(1), nullptr);
    EXPECT_EQ(s.getDeviceParam(0)->addr, 2);
    EXPECT_EQ(s.getDeviceParam(-1), nullptr);
    EXPECT_EQ(s.getDeviceParam(s.params.count), nullptr);
    EXPECT_EQ(s.getDeviceParamByAddr(18)->paramId, 41);
    // Address 19 lies inside parameter 41, which covers 18 and 19, yet a lookup matches start
    // addresses and finds nothing.
    EXPECT_EQ(s.getDeviceParamByAddr(19), nullptr);
    EXPECT_EQ(s.getParamById(30)->addr, 40);
    EXPECT_EQ(s.getParamById(31), nullptr);
    // An index entry whose position no longer holds its id yields nothing.
    s.paramIndex.data[0].position = 3;
    // Position 3 holds parameter 20, not the id of the changed entry. Comparing the ids turns a
    // stale index into a null result instead of the wrong parameter.
    EXPECT_EQ(s.getParamById(s.paramIndex.data[0].paramId), nullptr);

    EXPECT_EQ(s.getCommandById(44), &s.commands.data[0]);
    EXPECT_EQ(s.getCommandById(44 + 256), nullptr);  // ids are 8-bit: never found above 255
    EXPECT_EQ(s.getCommandById(46), nullptr);

    DeviceSettings empty;
    EXPECT_EQ(empty.getDeviceParamByAddr(2), nullptr);
    EXPECT_EQ(empty.getParamById(7), nullptr);
    // Lookups sort a vector first when its mark is clear.
    addParam(empty, 1, 9, 1, 0);
    // Address 3 is appended after address 9, so the vector is out of order when the lookup
    // arrives.
    addParam(empty, 2, 3, 1, 0);
    EXPECT_EQ(empty.getDeviceParamByAddr(3)->paramId, 2);

    GuiParam g;
    EXPECT_EQ(g.getWidth(), -1);
    g.width = 120;
    EXPECT_EQ(g.getWidth(), 120);
}

TEST(DeviceQuery, ListboxGivesKeysAndOnlyMatchingValues)
{
    Description d;
    struct Case {
        unsigned short id;
        int count;  // -1: no list (count untouched)
        bool values;
    };
    const Case cases[] = {{0xFFFF, 2, true}, {2, 3, false}, {3, 3, false}, {9, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        int count = -1;
        // Starts as a non-null pointer, so the null expected for lists without matching values,
        // and for the missing list 9, proves that getListbox wrote it.
        short* values = reinterpret_cast<short*>(&count);  // must be overwritten
        String** keys = d.s.getListbox(c.id, &count, &values);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(values != nullptr, c.values);
        if (c.count < 0) {
            EXPECT_EQ(keys, nullptr);
            continue;
        }
        ASSERT_NE(keys, nullptr);
        EXPECT_STREQ(keys[c.count - 1]->text, c.id == 0xFFFF ? "On" : "High");
        if (c.values) {
            EXPECT_EQ(values[1], 1);
        }
    }
    EXPECT_NE(d.s.getListbox(2, nullptr, nullptr), nullptr);  // both outputs optional
}

// The size picks how many low bits count and whether they are sign-extended; the float flag
// switches to a conversion that is clamped to the int32 range. Without the valid flag the result
// is 0 whatever is stored.
TEST(DeviceQuery, CurrentValueBySizeValidityAndFloat)
{
    struct Case {
        uint8_t size, flags;
        uint32_t bits;
        float f;
        int32_t expected;
    };
    const Case cases[] = {
        {1, RW, 0xFF, 0, 0},                  // not valid
        {1, PARAM_VALID, 0xFFFF80FF, 0, -1},  // the low byte, signed
        {2, PARAM_VALID, 0x1234FFFE, 0, -2},  // the low 16 bits, signed
        {3, PARAM_VALID, 0x00ABCDEF, 0, 0x00ABCDEF},
        {4, PARAM_VALID, 0x80000000, 0, INT32_MIN},
        {4, PARAM_VALID | PARAM_FLOAT, 0, 2.75f, 2},  // truncated toward zero
        {4, PARAM_VALID | PARAM_FLOAT, 0, -2.75f, -2},
        {4, PARAM_VALID | PARAM_FLOAT, 0, 1e20f, INT32_MAX},  // no undefined conversion
        {4, PARAM_VALID | PARAM_FLOAT, 0, -1e20f, INT32_MIN},
        {4, PARAM_FLOAT, 0, 2.75f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DevParam p;
        p.size = c.size;
        p.flags = c.flags;
        // The members of value share storage, so just the one that fits the flag is filled. For
        // size 1, the bits 0xFFFF80FF leave 0xFF as the low byte, which reads as -1.
        if (c.flags & PARAM_FLOAT)
            p.value.f = c.f;
        else
            std::memcpy(p.value.bytes, &c.bits, 4);
        EXPECT_EQ(p.currentValue(), c.expected);
    }
}

// Runs every text twice: through Expr, where the error flag is visible, and through parseExpr,
// which turns an error into 0.
TEST(DeviceQuery, ExpressionNames)
{
    Description d;
    struct Case {
        const char* text;
        int value;
        bool error;
    };
    // p(65543) is 65536 + 7; cutting the id to 16 bits would find parameter 7, so it must fail
    // instead. in() needs a value and at least one candidate: p(30) is 3, which is not among 1, 4
    // and 7, hence 0.
    const Case cases[] = {
        {"p(7)", 0, false},  // never read: 0 without error
        {"p(10) + 1", 1, false}, {"p(11)", 2, false},          {"p(30) == 3", 1, false},
        {"p(999)", 0, true},     {"p(7, 1)", 0, true},         {"p()", 0, true},
        {"p(65543)", 0, true},  // 7 in its low bits
        {"P(7)", 0, true},      // names are exact
        {"ver()", 261, false},   {"ver(1, 2, 3)", 261, false}, {"ver() >= 0x0105", 1, false},
        {"in(3)", 0, true},      {"in(3, 1, 2, 3)", 1, false}, {"in(p(30), 1, 4, 7)", 0, false},
        {"min()", 0, true},      {"min(4, -5, 2)", -5, false}, {"max(-5, 2)", 2, false},
        {"max(-7)", -7, false},  {"nope(1)", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String text(c.text);
        Expr e(DeviceSettings::ExprParseId, &d.s);
        const int v = e.parseString(&text);
        EXPECT_EQ(e.error, c.error);
        // After an error the number returned by parseString carries no meaning here and is not
        // compared.
        if (!c.error) {
            EXPECT_EQ(v, c.value);
        }
        String again(c.text);
        EXPECT_EQ(d.s.parseExpr(again), c.error ? 0 : c.value);
    }
    String empty;
    EXPECT_EQ(d.s.parseExpr(empty), 0);
    // Without a description every name fails.
    String text("ver()");
    // ver() is valid with a description, so the error can come from nothing but the null one.
    Expr orphan(DeviceSettings::ExprParseId, nullptr);
    orphan.parseString(&text);
    EXPECT_TRUE(orphan.error);
}

TEST(DeviceQuery, VisibilityByShowIfAndHiddenRules)
{
    Description d;
    DeviceSettings& s = d.s;
    // Group 2 hidden while parameter 10 holds 0 (or is unread); parameter 20's item hidden while
    // parameter 30 holds neither 1 nor 2; with a missing controlling parameter "values" never
    // hits and "valuesNot" always misses.
    addRule(s, 10, {{HIDDEN_VALUE, 0}, {HIDDEN_GROUP, 0x102}});
    // Both conditions must hold together: 3 differs from 1 and from 2 and hides the item, while 2
    // fails the second condition and leaves it visible.
    addRule(s, 30, {{HIDDEN_VALUE_NOT, 1}, {HIDDEN_VALUE_NOT, 2}, {HIDDEN_PARAM, 20}});
    // Targets are cut to the width of what they name: 0x10015 keeps its low 16 bits, 0x15 = 21,
    // just as group 0x102 above keeps 2.
    addRule(s, 99, {{HIDDEN_VALUE_NOT, 1}, {HIDDEN_PARAM, 0x10015}});
    addRule(s, 98, {{HIDDEN_VALUE, 0}, {HIDDEN_PARAM, 22}});
    addRule(s, 10, {{HIDDEN_VALUE, 0}, {HIDDEN_GROUP, 0}, {HIDDEN_PARAM, 0}});  // applies to nothing

    struct Case {
        const char* what;
        GuiParam item;
        int32_t p10, p30;
        bool valid10;
        bool visible;
    };
    const Case cases[] = {
        {"group 2 while p10 is 0", item(ITEM_LABEL, 0, 2), 0, 3, true, false},
        {"group 2 while p10 is unread", item(ITEM_LABEL, 0, 2), 1, 3, false, false},
        {"group 2 while p10 is 1", item(ITEM_LABEL, 0, 2), 1, 1, true, true},
        {"group 3", item(ITEM_LABEL, 0, 3), 0, 3, true, true},
        {"group 0 never applies", item(ITEM_LABEL, 0, 0), 0, 1, true, true},
        {"param 20 while p30 is 3", item(ITEM_INT, 20), 1, 3, true, false},
        {"param 20 while p30 is 2", item(ITEM_INT, 20), 1, 2, true, true},
        {"param 20 of a label is no parameter", item(ITEM_LABEL, 20), 1, 3, true, true},
        {"missing controller, valuesNot", item(ITEM_LIST, 21), 1, 1, true, false},
        {"missing controller, values", item(ITEM_TEXT, 22), 1, 1, true, true},
        {"hidden type", item(ITEM_HIDDEN, 40), 1, 1, true, false},
        {"show-if decides alone", item(ITEM_INT, 20, 2, "1"), 0, 3, true, true},
        {"show-if false", item(ITEM_LABEL, 0, 3, "p(30) == 4"), 1, 1, true, false},
        {"show-if reads p", item(ITEM_LABEL, 0, 3, "p(30) == 2"), 1, 2, true, true},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one description, so both controlling values and the valid flag are set
        // anew each time. The unread case stores 1 but still counts as 0, which hides group 2.
        DevParam& p10 = d.param(10);
        p10.value.i8 = int8_t(c.p10);
        p10.flags = c.valid10 ? uint8_t(p10.flags | PARAM_VALID) : uint8_t(p10.flags & ~PARAM_VALID);
        d.param(30).value.i8 = int8_t(c.p30);
        EXPECT_EQ(s.isGuiItemVisible(&c.item), c.visible);
    }
    EXPECT_FALSE(s.isGuiItemVisible(nullptr));
}

// A show-if text that fails to parse neither shows nor hides its item for good: it is visible in
// odd seconds and hidden in even ones.
TEST(DeviceQuery, FaultyShowIfBlinksWithTheSecond)
{
    Description d;
    Config::setTimestampSource(fixedTimestamp);
    for (const char* text : {"p(999) == 0", "in(1)", "1 +"}) {
        SCOPED_TRACE(text);
        GuiParam g = item(ITEM_LABEL, 0, 0, text);
        // Ends by jumping back to 7, which shows that the current second alone decides, not the
        // order of the calls.
        for (uint32_t second : {100u, 101u, 102u, 7u}) {
            fixedSecond = second;
            EXPECT_EQ(d.s.isGuiItemVisible(&g), (second & 1) != 0) << second;
        }
    }
    // The source is global and would otherwise stay in force for later tests. The checks above are
    // non-fatal, so a failure in them still reaches this line.
    Config::setTimestampSource(nullptr);
}

// The item's own flag wins first. Then the type decides: some types stay usable whatever their
// parameter allows, value types need a writable parameter, an input needs an enabled command, and
// the rest are read-only.
TEST(DeviceQuery, ReadOnlyByTypeParameterAndCommand)
{
    Description d;
    struct Case {
        const char* what;
        int32_t type;
        uint16_t id;
        bool readOnlyFlag;
        bool readOnly;
    };
    const Case cases[] = {
        {"flag on a list", ITEM_LIST, 10, true, true},
        {"openRow", ITEM_OPEN_ROW, 0, false, false},
        {"link", ITEM_LINK, 0, false, false},
        {"list without W", ITEM_LIST, 20, false, false},
        {"command", ITEM_COMMAND, 45, false, false},
        {"int with W", ITEM_INT, 10, false, false},
        {"int without W", ITEM_INT, 20, false, true},
        {"int of a missing parameter", ITEM_INT, 99, false, true},
        {"channel with W", ITEM_CHANNEL, 21, false, false},
        {"button without W", ITEM_BUTTON, 20, false, true},
        {"time", ITEM_TIME, 22, false, false},
        {"date", ITEM_DATE, 20, false, true},
        {"text", ITEM_TEXT, 40, false, false},
        {"input, enabled command", ITEM_INPUT, 44, false, false},
        {"input, disabled command", ITEM_INPUT, 45, false, true},
        {"input, missing command", ITEM_INPUT, 46, false, true},
        {"label", ITEM_LABEL, 0, false, true},
        {"hidden", ITEM_HIDDEN, 10, false, true},
        {"bitmap", ITEM_BITMAP, 0, false, true},
        {"chart", ITEM_CHART, 10, false, true},
        {"unknown type", 15, 10, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiParam g = item(c.type, c.id);
        g.readOnly = c.readOnlyFlag;
        EXPECT_EQ(d.s.isGuiItemReadOnly(&g), c.readOnly);
    }
}

TEST(DeviceQuery, RefreshTimersMarkTheirParameters)
{
    Description d;
    DeviceSettings& s = d.s;
    // Items keep the order in which they are added; index 0 (parameter 10) and index 5 (parameter
    // 22) are used below.
    auto add = [&](GuiParam g, int16_t refresh) {
        g.refresh = refresh;
        s.guiParams.append(g);
    };
    add(item(ITEM_INT, 10), 100);  // due on every fifth call of 20 ms
    GuiParam text = item(ITEM_TEXT, 40);
    // Byte 2 follows the 16-bit parameter id. The walk adds each size to its address: 16 + 2 = 18,
    // 18 + 2 = 20, where nothing starts, so it stops after two of the five and parameter 42 stays
    // unmarked.
    text.put8(2, 5);  // five values: 16, 18, then a gap before 24
    add(text, 60);
    add(item(ITEM_LABEL), 40);  // due, marks nothing
    add(item(ITEM_HIDDEN, 21), 20);
    GuiParam chart = item(ITEM_CHART, 42);  // no values: marks none
    add(chart, 20);
    add(item(ITEM_INT, 22), 0);
    s.guiParams.data[5].refreshTimer = 500;  // a period of 0 resets the timer

    auto requested = [&](uint16_t id) { return (d.param(id).flags & PARAM_READ_REQUESTED) != 0; };
    // Marks stay set until someone clears them. Without this, the mark from call 3 would still be
    // seen in call 4.
    auto clearRequests = [&] {
        for (unsigned i = 0; i < s.params.count; i++)
            s.params.data[i].flags &= uint8_t(~PARAM_READ_REQUESTED);
    };
    for (int call = 1; call <= 10; call++) {
        SCOPED_TRACE(call);
        clearRequests();
        EXPECT_TRUE(s.refreshGuiParams(20));  // the hidden item is due every time
        EXPECT_EQ(requested(10), call % 5 == 0);
        EXPECT_EQ(requested(40), call % 3 == 0);
        EXPECT_EQ(requested(41), call % 3 == 0);
        EXPECT_FALSE(requested(42));
        EXPECT_TRUE(requested(21));
        EXPECT_FALSE(requested(22));
        EXPECT_EQ(s.guiParams.data[5].refreshTimer, 0);
        // The timer grows by 20 per call and restarts on reaching its period: 80 after call 4, 0
        // after call 5.
        EXPECT_EQ(s.guiParams.data[0].refreshTimer, (call % 5) * 20);
    }

    // Only a label due: still true; nothing due: false.
    DeviceSettings page;
    GuiParam label = item(ITEM_LABEL);
    label.refresh = 40;
    page.guiParams.append(label);
    EXPECT_FALSE(page.refreshGuiParams(20));
    EXPECT_TRUE(page.refreshGuiParams(20));
    // The due call before this one set the timer back to 0, so 39 stays just short of 40.
    EXPECT_FALSE(page.refreshGuiParams(39));
    EXPECT_TRUE(page.refreshGuiParams(30000));  // one call past the period
}

}  // namespace test_devicequery
