// The value forms every model-file section shares: switch texts and curves,
// read and written.

#include <algorithm>
#include <cstdio>
#include <random>

#include "test_modelfile_support.h"

namespace test_modelfile_encodings {

using namespace modelfile;

namespace {

struct SwitchCase {
    const char* text;
    bool proportionalSlot;  // the slot allows proportional use
    bool valid;
    int16_t id;
    int8_t kind;
    int16_t threshold;
    uint8_t flags;  // the whole flag byte after reading
    uint8_t controlIndex;
};

constexpr uint8_t FULL = SWITCH_FULL_RANGE;
constexpr uint8_t ALLOWED = SWITCH_PROP_ALLOWED;

const SwitchCase SWITCH_CASES[] = {
    // A physical control: the threshold always, bit 2 from the eighth number.
    {"0,1,0,0,0,4000,-1,0", false, true, 0, -1, 4000, SWITCH_REVERSED, NO_CONTROL_INDEX},
    {"5,0,0,0,0,-3000,-1,-1", false, true, 5, -1, -3000, SWITCH_THREE_STATE, 4},
    {"5,0,0,0,0,-3000,-1,0", false, true, 5, -1, -3000, 0, 4},
    {"9,0,0,0,1,0,-7,0", false, true, 9, -1, 0, FULL, 8},
    // Other kinds: bit 2 always; the threshold only with -1 as the eighth number.
    {"7,0,0,0,0,200,40,0", false, true, 7, 40, 0, SWITCH_THREE_STATE, NO_CONTROL_INDEX},
    {"3,0,0,0,0,1500,2,0", false, true, 3, 2, 0, SWITCH_THREE_STATE, NO_CONTROL_INDEX},
    {"3,0,0,0,0,1500,2,-1", false, true, 3, 2, 1500, SWITCH_THREE_STATE, NO_CONTROL_INDEX},
    {"1,0,0,0,1,0,200,-1", false, true, 1, 127, 0, SWITCH_THREE_STATE | FULL, NO_CONTROL_INDEX},
    // The proportional flag only where the slot allows it; field 4 is never taken.
    {"5,1,1,0,0,-2000,-1,-1", true, true, 5, -1, -2000,
     SWITCH_REVERSED | SWITCH_PROPORTIONAL | SWITCH_THREE_STATE | ALLOWED, 4},
    {"5,1,1,1,0,-2000,-1,-1", false, true, 5, -1, -2000, SWITCH_REVERSED | SWITCH_THREE_STATE, 4},
    // Blanks and other characters are skipped, a '-' after digits is ignored.
    {" 5 , 1 , 1 , 0 , 0 , -2000 , -1 , -1 ", true, true, 5, -1, -2000,
     SWITCH_REVERSED | SWITCH_PROPORTIONAL | SWITCH_THREE_STATE | ALLOWED, 4},
    {"x5y,0,0,0,1,4-0,-1,0", false, true, 5, -1, 40, FULL, 4},
    {"--6,0,0,0,1,4000,-1,0", false, true, -6, -1, 4000, FULL, NO_CONTROL_INDEX},
    // Long digit runs saturate instead of wrapping.
    {"99999999999999999,0,0,0,1,-99999999999,-1,0", false, true, 32767, -1, -32768, FULL, NO_CONTROL_INDEX},
    // Not eight numbers: unassigned.
    {"1,2,3", false, false, 0, -1, 4000, FULL, NO_CONTROL_INDEX},
    {"5,0,0,0,1,4000,-1", false, false, 0, -1, 4000, FULL, NO_CONTROL_INDEX},
    {"1,2,3,4,5,6,7,8,9", false, false, 0, -1, 4000, FULL, NO_CONTROL_INDEX},
    {"5,0,0,0,1,4000,-1,0,", true, false, 0, -1, 4000, FULL | ALLOWED, NO_CONTROL_INDEX},
    {"", false, false, 0, -1, 4000, FULL, NO_CONTROL_INDEX},
};

}  // namespace

TEST(ModelFileSwitch, DecodesTheEightNumberText)
{
    for (const SwitchCase& c : SWITCH_CASES) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // An assigned slot with its latch bit shows what the reset clears.
        SwitchItem item(c.proportionalSlot, false);
        item.setSwitchFunc(2, 3, 1000);
        item.flags |= SWITCH_LATCH | SWITCH_BIT5;
        String text(c.text);
        EXPECT_EQ(Model::loadSwitch(&text, item), c.valid);
        EXPECT_EQ(item.id, c.id);
        EXPECT_EQ(item.sourceKind, c.kind);
        EXPECT_EQ(item.threshold, c.threshold);
        EXPECT_EQ(item.flags, c.flags);
        EXPECT_EQ(item.controlIndex, c.controlIndex);
    }
}

TEST(ModelFileSwitch, KeepsTheSlotsOwnBits)
{
    SwitchItem item(true, true);
    String text("4,0,0,0,1,4000,-1,-1");
    ASSERT_TRUE(Model::loadSwitch(&text, item));
    EXPECT_EQ(item.flags & (SWITCH_PROP_ALLOWED | SWITCH_VOICE_EXCLUDED),
              SWITCH_PROP_ALLOWED | SWITCH_VOICE_EXCLUDED);
    String bad("4,0");
    EXPECT_FALSE(Model::loadSwitch(&bad, item));
    EXPECT_EQ(item.flags, SWITCH_PROP_ALLOWED | SWITCH_VOICE_EXCLUDED | SWITCH_FULL_RANGE);
    EXPECT_FALSE(Model::loadSwitch(nullptr, item));
}

namespace {

// The switch text's reader as it was, byte by byte with a comma put after the
// text's end: the oracle for the one the loader uses.
bool byteLoopSwitch(const String* text, SwitchItem& item)
{
    item.reset();
    constexpr int64_t SATURATED = INT32_MAX;
    int32_t numbers[8];
    int count = 0;
    int64_t value = 0;
    bool negative = false;
    bool digits = false;
    for (unsigned i = 0; i <= text->length; i++) {
        const char c = i < text->length ? text->text[i] : ',';
        if (c >= '0' && c <= '9') {
            digits = true;
            value = value * 10 + (c - '0');
            if (value > SATURATED)
                value = SATURATED;
        } else if (c == '-') {
            if (!digits)
                negative = true;
        } else if (c == ',') {
            if (count == 8)
                return false;
            numbers[count++] = static_cast<int32_t>(negative ? -value : value);
            value = 0;
            negative = false;
            digits = false;
        }
    }
    if (count < 8)
        return false;
    const int8_t kind = static_cast<int8_t>(numbers[6] < 0         ? SOURCE_CONTROL
                                                : numbers[6] > 127 ? 127
                                                                   : numbers[6]);
    item.loadSwitch(saturate16(numbers[0]), kind, numbers[1] != 0, numbers[2] != 0, numbers[4] != 0, false,
                    saturate16(numbers[5]), numbers[7] == -1);
    return true;
}

// Texts of the switch's own bytes and others: numbers of 0..13 digits (past
// the saturation), signs before and inside them, blanks, letters, NUL and
// high bytes, seven to nine commas and stray ones.
std::string randomSwitchText(std::mt19937& random)
{
    static const char* const pieces[] = {",", "-", "--", " ", "x", "\x80", "\xff", "/", ":", "9"};
    std::string text;
    const int numbers = 6 + static_cast<int>(random() % 5);
    for (int n = 0; n < numbers; n++) {
        if (n > 0)
            text += ',';
        const int parts = static_cast<int>(random() % 4);
        for (int k = 0; k < parts; k++) {
            if (random() % 2) {
                const int digits = static_cast<int>(random() % 14);
                for (int d = 0; d < digits; d++)
                    text += static_cast<char>('0' + random() % 10);
            } else {
                text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
            }
        }
        if (random() % 16 == 0)
            text += std::string(1, '\0');
    }
    return text;
}

}  // namespace

TEST(ModelFileSwitch, DecodesEveryTextAsTheByteLoopDid)
{
    std::mt19937 random(1216);
    for (int i = 0; i < 20000; i++) {
        const std::string bytes = randomSwitchText(random);
        String text(0);
        text.text = const_cast<char*>(bytes.c_str());  // borrowed, with any NUL inside it
        text.length = static_cast<uint8_t>(std::min<size_t>(bytes.size(), 254));
        for (bool proportionalSlot : {false, true}) {
            SwitchItem expected(proportionalSlot, false);
            SwitchItem actual(proportionalSlot, false);
            ASSERT_EQ(byteLoopSwitch(&text, expected), Model::loadSwitch(&text, actual)) << bytes;
            ASSERT_EQ(expected.id, actual.id) << bytes;
            ASSERT_EQ(expected.sourceKind, actual.sourceKind) << bytes;
            ASSERT_EQ(expected.threshold, actual.threshold) << bytes;
            ASSERT_EQ(expected.flags, actual.flags) << bytes;
            ASSERT_EQ(expected.controlIndex, actual.controlIndex) << bytes;
        }
    }
}

namespace {

// The switch text as the formatted print wrote it before, but with -1 last for every source other
// than a control, which always reads back three-state.
std::string printedSwitch(const SwitchItem& item, bool unassignedBySlot)
{
    char text[64];
    const int allowed = (item.flags & SWITCH_PROP_ALLOWED) ? 1 : 0;
    if (unassignedBySlot && !item.isAssigned()) {
        std::snprintf(text, sizeof text, "\"0,0,0,%d,1,4000,-1,0\"", allowed);
    } else {
        std::snprintf(text, sizeof text, "\"%d,%d,%d,%d,%d,%d,%d,%d\"", item.id,
                      (item.flags & SWITCH_REVERSED) ? 1 : 0, (item.flags & SWITCH_PROPORTIONAL) ? 1 : 0,
                      allowed, (item.flags & SWITCH_FULL_RANGE) ? 1 : 0, item.threshold, item.sourceKind,
                      (item.flags & SWITCH_THREE_STATE) || item.sourceKind != SOURCE_CONTROL ? -1 : 0);
    }
    return text;
}

}  // namespace

TEST(ModelFileSwitch, WritesTheTextAFormattedPrintWrote)
{
    const int16_t ids[] = {INT16_MIN, -10, -1, 0, 1, 9, 10, 99, 100, 12345, INT16_MAX};
    const int16_t thresholds[] = {INT16_MIN, -4000, -1, 0, 7, 4000, INT16_MAX};
    const int8_t kinds[] = {INT8_MIN, -1, 0, 1, 40, INT8_MAX};
    const uint8_t flagSets[] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF};
    for (int16_t id : ids)
        for (int16_t threshold : thresholds)
            for (int8_t kind : kinds)
                for (uint8_t flags : flagSets)
                    for (bool bySlot : {false, true}) {
                        SwitchItem item;
                        item.id = id;
                        item.threshold = threshold;
                        item.sourceKind = kind;
                        item.flags = flags;
                        const std::string written
                            = writeJson([&](Json& j) { Model::saveSwitch(j, item, bySlot); });
                        ASSERT_EQ(printedSwitch(item, bySlot), written)
                            << id << " " << threshold << " " << int(kind) << " " << int(flags) << " "
                            << bySlot;
                    }
}

TEST(ModelFileSwitch, WritesEightNumbersAndReadsThemBack)
{
    struct Case {
        const char* name;
        SwitchItem item;
        const char* text;
    };
    SwitchItem control(true, false);
    control.setSwitchFunc(4, 5, -2000);
    control.flags |= SWITCH_REVERSED | SWITCH_THREE_STATE;
    SwitchItem proportional(true, true);
    proportional.setProportionalFunc(0, 1);
    SwitchItem logic(false, false);
    logic.setSpecialFunc(3, 1200, 0);
    SwitchItem unassignedReversed(false, true);
    unassignedReversed.flags |= SWITCH_REVERSED;
    const Case cases[] = {
        {"unassigned, proportional slot", SwitchItem(true, false), "\"0,0,0,1,1,4000,-1,0\""},
        {"unassigned, switch slot", SwitchItem(false, true), "\"0,0,0,0,1,4000,-1,0\""},
        {"unassigned by its id and kind", unassignedReversed, "\"0,0,0,0,1,4000,-1,0\""},
        {"control as a switch", control, "\"5,1,0,1,1,-2000,-1,-1\""},
        {"control read proportionally", proportional, "\"1,0,1,1,1,0,-1,0\""},
        {"logical switch", logic, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = writeJson([&](Json& j) { Model::saveSwitch(j, c.item); });
        if (c.text) {
            EXPECT_EQ(written, c.text);
        }
        ASSERT_GE(written.size(), 2u);
        String text(written.substr(1, written.size() - 2).c_str());
        SwitchItem back(c.item.flags & SWITCH_PROP_ALLOWED, c.item.flags & SWITCH_VOICE_EXCLUDED);
        ASSERT_TRUE(Model::loadSwitch(&text, back));
        if (c.item.isAssigned()) {
            EXPECT_EQ(back.id, c.item.id);
            EXPECT_EQ(back.sourceKind, c.item.sourceKind);
            EXPECT_EQ(back.threshold, c.item.threshold);
            EXPECT_EQ(back.flags, c.item.flags & ~SWITCH_LATCH);
            EXPECT_EQ(back.controlIndex, c.item.controlIndex);
        } else {
            EXPECT_FALSE(back.isAssigned());
        }
    }
}

namespace {

struct Curve {
    int32_t type = 7;
    int8_t in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    int8_t out[9] = {-1, -2, -3, -4, -5, -6, -7, -8, -9};
};

}  // namespace

TEST(ModelFileCurve, ReadsTypeAndPointsAsTheFileSays)
{
    struct Case {
        const char* name;
        const char* json;
        int32_t type;
        int8_t in[9];
        int8_t out[9];
    };
    const Case cases[] = {
        {"type clamped high, points clamped",
         R"({"Curve-Type":20,"Points-In":[-200,200,0],"Points-Out":[5,6]})",
         12,
         {-125, 125, 0, 4, 5, 6, 7, 8, 9},
         {5, 6, -3, -4, -5, -6, -7, -8, -9}},
        {"type clamped low",
         R"({"Curve-Type":-3})",
         0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {-1, -2, -3, -4, -5, -6, -7, -8, -9}},
        {"no type: 0, points kept",
         R"({"Points-In":[0],"Points-Out":[0]})",
         0,
         {0, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, -2, -3, -4, -5, -6, -7, -8, -9}},
        {"a type of another kind counts as absent",
         R"({"Curve-Type":"3"})",
         0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {-1, -2, -3, -4, -5, -6, -7, -8, -9}},
        {"only one array: points kept",
         R"({"Curve-Type":4,"Points-In":[9,9,9]})",
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {-1, -2, -3, -4, -5, -6, -7, -8, -9}},
        {"at most nine points",
         R"({"Curve-Type":11,"Points-In":[10,11,12,13,14,15,16,17,18,19,20],"Points-Out":[]})",
         11,
         {10, 11, 12, 13, 14, 15, 16, 17, 18},
         {-1, -2, -3, -4, -5, -6, -7, -8, -9}},
        {"reading stops at a non-integer",
         R"({"Curve-Type":2,"Points-In":[30,"x",31],"Points-Out":[40,[1],41]})",
         2,
         {30, 2, 3, 4, 5, 6, 7, 8, 9},
         {40, -2, -3, -4, -5, -6, -7, -8, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDoc doc(c.json);
        ASSERT_EQ(doc.result, JSON_OK);
        Curve curve;
        loadCurve(&curve.type, curve.in, curve.out, doc.object());
        EXPECT_EQ(curve.type, c.type);
        EXPECT_EQ(0, std::memcmp(curve.in, c.in, 9));
        EXPECT_EQ(0, std::memcmp(curve.out, c.out, 9));
    }
}

TEST(ModelFileCurve, WritesThePointsItsTypeUses)
{
    struct Case {
        int32_t type;
        const char* json;
    };
    const Case cases[] = {
        {0, R"({"Curve-Type":0,"Points-In":[1],"Points-Out":[-1]})"},
        {4, R"({"Curve-Type":4,"Points-In":[1,2,3],"Points-Out":[-1,-2,-3]})"},
        {9, R"({"Curve-Type":9,"Points-In":[1,2,3,4,5],"Points-Out":[-1,-2,-3,-4,-5]})"},
        {12,
         R"({"Curve-Type":12,"Points-In":[1,2,3,4,5,6,7,8,9],"Points-Out":[-1,-2,-3,-4,-5,-6,-7,-8,-9]})"},
        {13, R"({"Curve-Type":13,"Points-In":[],"Points-Out":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Curve curve;
        const std::string written = writeJson([&](Json& j) {
            j.openObject();
            saveCurve(j, c.type, curve.in, curve.out);
            j.closeObject();
        });
        EXPECT_EQ(written, c.json);
    }
}

}  // namespace test_modelfile_encodings
