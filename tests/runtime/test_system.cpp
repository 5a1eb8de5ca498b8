// Identification texts, memory status lines and the build predicates.

#include "runtime/sdram_allocator.h"
#include "runtime/stringcpp.h"
#include "runtime/system.h"
#include "runtime/telemetry_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace test_system {

// The ids pack two 16-bit numbers into one 32-bit value. The low half is printed first and each
// half is padded to five digits, so 0x00020001 reads 00001 and then 00002. A log row pads the time
// to nine digits and joins the halves without a colon, and both overloads must give the same row
// for 1 and 2.
TEST(SystemTexts, IdsAndLogRowHeaders)
{
    struct Case {
        const char* what;
        void (*append)(String&);
        const char* expected;
    };
    const Case cases[] = {
        {"name", [](String& s) { appendTxName(s); }, "ORVA TB-24 II"},
        {"id", [](String& s) { appendID(s, 0x00020001); }, "00001:00002"},
        {"id extremes", [](String& s) { appendID(s, 0xFFFF0000u); }, "00000:65535"},
        {"row of an id", [](String& s) { appendLogRowHeader(s, 1234, 0x00020001u); },
         "000001234;0000100002;"},
        {"row of two halves", [](String& s) { appendLogRowHeader(s, 1234, uint16_t(1), uint16_t(2)); },
         "000001234;0000100002;"},
        {"largest time", [](String& s) { appendLogRowHeader(s, 999999999u, uint16_t(65535), uint16_t(0)); },
         "999999999;6553500000;"},
    };
    for (const Case& c : cases) {
        // The leading "x" proves that the functions append: one that overwrote the string would
        // lose it.
        String s("x");
        c.append(s);
        EXPECT_STREQ(s.text, (std::string("x") + c.expected).c_str()) << c.what;
    }
}

TEST(SystemTexts, MemoryLines)
{
    // A fresh pool counts only its own overhead: 6,368 bytes, shown as 6.2KB.
    ASSERT_GT(init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap), 0);
    // The old text must vanish, because fillExtRam replaces the string instead of appending to it.
    String s("old text");
    fillExtRam(s, "Ext: ");
    EXPECT_STREQ(s.text, "Ext: 6.2KB / 6.2KB");

    // Taking and returning a large block raises the peak while current use falls back, which makes
    // the two figures of the line differ.
    void* block = tlsf_malloc(100000, sdram_heap);
    ASSERT_NE(block, nullptr);
    tlsf_free(block, sdram_heap);
    fillExtRam(s, "");
    // The peak is read from the allocator, so the test does not depend on how much the pool adds
    // to a 100000-byte request.
    String peak("6.2KB / ");
    appendFileSize(peak, static_cast<int64_t>(get_max_size(sdram_heap)));
    EXPECT_STREQ(s.text, peak.text);  // back to the overhead, the peak stays
    EXPECT_GT(get_max_size(sdram_heap), 100000u);

    fillIntRam(s, "Int: ");
    EXPECT_STREQ(s.text, "Int: N/A");
}

TEST(SystemPredicates, VariantAndRegion)
{
    // Being usable in static_assert also requires both predicates to be constant expressions.
    static_assert(isTBXX() && isRO24_V2(), "the 24-channel handheld, second generation");
    struct Case {
        const char* name;
        bool value, expected;
    };
    const Case cases[] = {
        {"isTBXX", isTBXX(), true},        {"isRO24_V2", isRO24_V2(), true},
        {"isTB24", isTB24(), false},       {"isTB14", isTB14(), false},
        {"isTB14_G2", isTB14_G2(), false}, {"isTA24", isTA24(), false},
        {"isTA14", isTA14(), false},       {"isTA14_G2", isTA14_G2(), false},
        {"isXX14G2", isXX14G2(), false},   {"isFCC", isFCC(), false},
        {"isJP", isJP(), false},           {"isAU", isAU(), false},
        {"isTW", isTW(), false},           {"shutDownWhenCharging", shutDownWhenCharging(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

}  // namespace test_system
