/*
 * Exercises the String class and its UTF-8 helpers, from construction and ownership to number
 * formatting and transliteration. A String holds at most 254 bytes plus a terminator, and its
 * capacity counts that terminator. It may own a growing buffer, own a fixed one that refuses what
 * doesn't fit, or borrow a read-only text with capacity 0. Appending, assigning and formatting
 * return 0 on success and 1 on refusal, while utfInsertAt and utfRemoveAt return 1 on success and
 * 0 otherwise. Methods with utf in their name count characters; find, deleteChar and length count
 * bytes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/stringcpp.h"
#include "runtime/vector.h"

namespace test_string {

namespace {

// The cast would turn a negative n into a huge size, so n must be 0 or more.
std::string repeat(char c, int n)
{
    return std::string(static_cast<size_t>(n), c);
}

// Makes the C heap refuse the n-th next allocation for the test's duration.
struct RefuseAllocation {
    // Counting starts here, so what a test allocates before this object doesn't count; 1 refuses
    // the very next request.
    explicit RefuseAllocation(int n) { fwRefuseAllocation(n); }
    // Disarms on scope exit as well, so a failed ASSERT that leaves the test early doesn't make a
    // later test run out of memory.
    ~RefuseAllocation() { fwRefuseAllocation(0); }
};

// Built-in texts are read-only; a String borrowing one must never write it.
const char kBorrowed[] = "borrowed \xC3\xA9";

}  // namespace

// --- construction and ownership ---------------------------------------------

TEST(String, ConstructorsSetLengthCapacityAndFixedFlag)
{
    const std::string longText = repeat('x', 300);
    struct Case {
        const char* name;
        // The braces build each String in place. A copy would lose the fixed flag and the spare
        // capacity, as the last row shows.
        String s;
        const char* text;
        int capacity;
        bool fixed;
    };
    // Holds 3 bytes in a buffer of 20, so that the copy's capacity of 4 shows it is sized by the
    // text and not by the source's buffer.
    String fixedSource(20);
    fixedSource.append("abc");
    const Case cases[] = {
        {"default", String(), "", 8, false},
        {"from text: exact size", String("hello"), "hello", 6, false},
        {"from null", String(static_cast<const char*>(nullptr)), "", 8, false},
        {"from empty text", String(""), "", 1, false},
        {"fixed 60", String(60), "", 60, true},
        {"fixed capped at 255", String(1000), "", 255, true},
        {"copy of fixed is owned, exact, not fixed", String(fixedSource), "abc", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.s.text, c.text);
        EXPECT_EQ(c.s.length, strlen(c.text));
        EXPECT_EQ(c.s.capacity, c.capacity);
        EXPECT_EQ((c.s.flags & STRING_FIXED) != 0, c.fixed);
        EXPECT_EQ(c.s.cursor, 0);
    }

    // 300 bytes are cut to 254 without an error, which with the terminator gives the largest
    // capacity, 255.
    String cut(longText.c_str());
    EXPECT_EQ(cut.length, 254);
    EXPECT_EQ(cut.capacity, 255);
    EXPECT_EQ(std::string(cut.text), repeat('x', 254));
}

// After a refused allocation, text still points at an empty string, so callers may read it without
// a null check; capacity 0 tells that there is no storage.
TEST(String, RefusedAllocationLeavesEmptyNonNullText)
{
    {
        RefuseAllocation refuse(1);
        String s;
        ASSERT_NE(s.text, nullptr);
        EXPECT_STREQ(s.text, "");
        EXPECT_EQ(s.capacity, 0);
        EXPECT_EQ(s.length, 0);
        fwRefuseAllocation(0);
        // Not fixed: once the heap gives memory again it works normally.
        EXPECT_EQ(s.append("abc"), 0);
        EXPECT_STREQ(s.text, "abc");
    }
    {
        // The constructor uses up the refusal, so the append below fails for another reason: a
        // fixed String without storage does not allocate later.
        RefuseAllocation refuse(1);
        String s(32);
        EXPECT_STREQ(s.text, "");
        EXPECT_EQ(s.capacity, 0);
        EXPECT_EQ(s.append('a'), 1);
        EXPECT_STREQ(s.text, "");
    }
    {
        // Built before the refusal is armed, so that it is the copy that runs out of memory.
        String source("abc");
        RefuseAllocation refuse(1);
        String copy(source);
        EXPECT_STREQ(copy.text, "");
        EXPECT_EQ(copy.capacity, 0);
    }
}

TEST(String, RefusedResizeKeepsOldText)
{
    String s("abc");
    RefuseAllocation refuse(1);
    // Eight characters need 9 bytes and the buffer has 4, so a resize is required. When it is
    // refused, the old buffer and text must still be there.
    EXPECT_EQ(s.append("defgh"), 1);
    EXPECT_STREQ(s.text, "abc");
    EXPECT_EQ(s.capacity, 4);
    // A refusal is spent on one allocation and has to be armed again before each call.
    fwRefuseAllocation(1);
    EXPECT_EQ(s.append('d'), 1);
    fwRefuseAllocation(1);
    EXPECT_EQ(s.assign("a much longer text"), 1);
    fwRefuseAllocation(1);
    // Here 0 is the failure, the reverse of append and assign.
    EXPECT_EQ(s.utfInsertAt("xyz", 0), 0);
    fwRefuseAllocation(1);
    EXPECT_EQ(s.int2string(12345, 0, 0, '.', false), 1);
    EXPECT_STREQ(s.text, "abc");
}

TEST(String, CopyAssignmentCopiesTextWithoutSharingStorage)
{
    String a("first");
    String b("a second, longer text");
    a = b;
    EXPECT_STREQ(a.text, "a second, longer text");
    // Two Strings sharing one buffer would both release it; clearing b below also shows that a
    // doesn't depend on it.
    EXPECT_NE(a.text, b.text);
    b.clear();
    EXPECT_STREQ(a.text, "a second, longer text");

    String borrowed;
    borrowed.replaceConstString(kBorrowed, true);
    String owned("x");
    owned = borrowed;  // an owned copy of a borrowed text
    EXPECT_STREQ(owned.text, kBorrowed);
    EXPECT_NE(owned.text, kBorrowed);

    String& same = a;
    // Source and target are one object, so releasing the old buffer before copying would destroy
    // the text being copied.
    a = same;  // self-assignment
    EXPECT_STREQ(a.text, "a second, longer text");

    // Assignment keeps the target's rules: a fixed String refuses what does not fit.
    String fixed(4);
    // Capacity 4 leaves room for 3 bytes. "ab" fits; the two longer texts are refused whole, not
    // cut, and "ab" stays.
    fixed = "ab";
    fixed = a;
    fixed = "toolong";
    EXPECT_STREQ(fixed.text, "ab");
    EXPECT_EQ(fixed.capacity, 4);
}

TEST(String, BorrowedTextIsNeverWrittenNorReleased)
{
    String s("owned");
    s.replaceConstString(kBorrowed, true);  // the owned buffer is released
    EXPECT_EQ(s.text, kBorrowed);
    EXPECT_EQ(s.length, strlen(kBorrowed));
    // Capacity 0 together with the fixed flag marks a text that the String may neither write nor
    // release.
    EXPECT_EQ(s.capacity, 0);
    EXPECT_TRUE(s.flags & STRING_FIXED);

    // Every writing operation leaves the read-only text alone.
    s.clear();
    EXPECT_EQ(s.length, strlen(kBorrowed));
    EXPECT_EQ(s.append('x'), 1);
    EXPECT_EQ(s.append("x"), 1);
    EXPECT_EQ(s.assign("x"), 1);
    EXPECT_EQ(s.int2string(1, 0, 0, '.', false), 1);
    // For the two utf calls 0 means that nothing was changed, where the calls above answer 1.
    EXPECT_EQ(s.utfInsertAt("x", 0), 0);
    EXPECT_EQ(s.utfRemoveAt(0, 1), 0);
    s.deleteChar(0);
    s.paddingTo(2, true, ' ');
    s.stripUtfChars();
    s.strip(3);
    EXPECT_EQ(s.text, kBorrowed);
    EXPECT_STREQ(s.text, kBorrowed);

    // Reading works: the cursor and copies.
    EXPECT_EQ(s.utfSize(), 10);
    String copy(s);
    EXPECT_STREQ(copy.text, kBorrowed);
    EXPECT_EQ(copy.capacity, strlen(kBorrowed) + 1);

    // Null is replaced by an empty text, so the text pointer doesn't become null.
    s.replaceConstString(nullptr, true);
    EXPECT_STREQ(s.text, "");
}

TEST(String, MoveTakesOverStorage)
{
    String fixed(16);
    fixed.append("abc");
    // Noted before the move, because afterwards the source no longer points at this buffer.
    const char* storage = fixed.text;
    String moved(std::move(fixed));
    EXPECT_EQ(moved.text, storage);
    EXPECT_EQ(moved.capacity, 16);
    EXPECT_TRUE(moved.flags & STRING_FIXED);
    // The source is left empty with capacity 0, so only one of the two Strings releases the
    // buffer.
    EXPECT_STREQ(fixed.text, "");
    EXPECT_EQ(fixed.capacity, 0);
}

// --- appending and assigning -------------------------------------------------

TEST(String, AppendCharGrowsEightBytesAtATimeUpTo254)
{
    String s;
    // Capacity 8 holds seven characters and the terminator, so the eighth append is the first that
    // has to grow the buffer, to 15.
    int expected[] = {8, 8, 8, 8, 8, 8, 8, 15, 15};  // capacity after each append
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(s.append('a'), 0);
        EXPECT_EQ(s.capacity, expected[i]) << "after " << i + 1;
    }
    while (s.length < 254)
        ASSERT_EQ(s.append('a'), 0);
    EXPECT_EQ(s.capacity, 255);
    // At 254 bytes the String is full. The refused character must not overwrite the terminator in
    // the last byte, index 254.
    EXPECT_EQ(s.append('b'), 1);
    EXPECT_EQ(s.length, 254);
    EXPECT_EQ(s.text[254], 0);
}

TEST(String, AppendToFullFixedStringIsRefused)
{
    // Room for seven characters, as one of the 8 bytes is the terminator. Both forms of append
    // must refuse the eighth instead of growing.
    String s(8);
    EXPECT_EQ(s.append("1234567"), 0);
    EXPECT_EQ(s.append('8'), 1);
    EXPECT_EQ(s.append("8"), 1);
    EXPECT_STREQ(s.text, "1234567");
    EXPECT_EQ(s.capacity, 8);
}

TEST(String, AppendTextResizesToExactLength)
{
    struct Case {
        const char* start;
        const char* added;
        int result;
        const char* text;
        int capacity;
    };
    const std::string s250 = repeat('y', 250);
    // A text append leaves no spare room: 3 + 4 characters give capacity 8. From 250 bytes, four
    // more reach the limit of 254, while five are refused and leave the capacity at 251. Adding
    // null or an empty text succeeds and changes nothing.
    const Case cases[] = {
        {"abc", "defg", 0, "abcdefg", 8},
        {"abc", "", 0, "abc", 4},
        {"abc", nullptr, 0, "abc", 4},
        {"", "", 0, "", 1},
        {s250.c_str(), "1234", 0, nullptr, 255},
        {s250.c_str(), "12345", 1, nullptr, 251},  // would pass 254 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start).substr(0, 10) + "+" + (c.added ? c.added : "null"));
        String s(c.start);
        EXPECT_EQ(s.append(c.added), c.result);
        // The long rows carry null here, so for them only the result and the capacity are
        // compared.
        if (c.text) {
            EXPECT_STREQ(s.text, c.text);
        }
        EXPECT_EQ(s.capacity, c.capacity);
    }

    String s("abc");
    String other("12");
    EXPECT_EQ(s.append(other), 0);
    // The source lies in the buffer that the resize may move, so a pointer taken before the resize
    // would be stale.
    EXPECT_EQ(s.append(s), 0);  // its own text, moved by the resize
    EXPECT_STREQ(s.text, "abc12abc12");
    // Offset 8 of "abc12abc12" is its last "12", so a source in the middle of the own buffer has
    // to work as well.
    EXPECT_EQ(s.append(s.text + 8), 0);
    EXPECT_STREQ(s.text, "abc12abc1212");
}

TEST(String, AssignCopiesInPlaceOrResizesExactly)
{
    String s("0123456789");
    // Moved off the start so that the reset to 0 by assign can be seen.
    s.cursor = 3;
    EXPECT_EQ(s.assign("abc"), 0);
    EXPECT_STREQ(s.text, "abc");
    EXPECT_EQ(s.capacity, 11);  // in place, storage kept
    EXPECT_EQ(s.cursor, 0);
    EXPECT_EQ(s.assign("0123456789abcdef"), 0);
    // 16 characters don't fit in 11 bytes, so the buffer is resized to the text plus its
    // terminator.
    EXPECT_EQ(s.capacity, 17);
    // Source and target overlap in one buffer, and the text has to move down to the start intact.
    EXPECT_EQ(s.assign(s.text + 10), 0);  // a tail of its own text
    EXPECT_STREQ(s.text, "abcdef");
    EXPECT_EQ(s.assign(static_cast<const char*>(nullptr)), 0);
    EXPECT_STREQ(s.text, "");
    // Unlike the constructor, assign refuses a text over 254 bytes instead of cutting it.
    EXPECT_EQ(s.assign(repeat('z', 255).c_str()), 1);
    EXPECT_EQ(s.assign(repeat('z', 254).c_str()), 0);
    EXPECT_EQ(s.length, 254);

    String fixed(6);
    EXPECT_EQ(fixed.assign("12345"), 0);
    EXPECT_EQ(fixed.assign("123456"), 1);
    EXPECT_STREQ(fixed.text, "12345");
    String source("abcdefgh");
    EXPECT_EQ(fixed.assign(source), 1);
    EXPECT_EQ(s.assign(source), 0);
    EXPECT_STREQ(s.text, "abcdefgh");
}

TEST(String, FindDeleteCharAndUtfSize)
{
    // Byte offsets are a 0, é 1, b 3, € 4 and c 7, so 8 bytes for 5 characters. The literal is
    // split because b and c would otherwise be read as further hex digits of the escapes.
    String s("a\xC3\xA9"
             "b\xE2\x82\xAC"
             "c");  // a é b € c
    EXPECT_EQ(s.find('a'), 0);
    EXPECT_EQ(s.find('b'), 3);
    EXPECT_EQ(s.find('c'), 7);
    EXPECT_EQ(s.find('z'), -1);
    EXPECT_EQ(String("").find('a'), -1);
    EXPECT_EQ(s.utfSize(), 5);

    // Both -1 and 8, one past the last byte, are out of range and must leave the text as it is.
    s.deleteChar(-1);
    s.deleteChar(8);
    EXPECT_EQ(s.length, 8);
    s.deleteChar(0);  // byte-based
    EXPECT_STREQ(s.text,
                 "\xC3\xA9"
                 "b\xE2\x82\xAC"
                 "c");
    // With the first byte gone, the c has moved from offset 7 to 6.
    s.deleteChar(6);
    EXPECT_STREQ(s.text,
                 "\xC3\xA9"
                 "b\xE2\x82\xAC");
}

// --- number formatting --------------------------------------------------------

TEST(String, Int2StringFormatsDecimalsWidthsAndPadding)
{
    struct Case {
        int value;
        int decimals;
        int width;
        char separator;
        bool zeroPad;
        const char* text;
    };
    // The value is an integer with its last digits shown as decimals: 1234 with two decimals is
    // 12,34. The width covers digits, separator and sign, so width 6 adds one pad character to
    // those five. INT_MIN has no positive counterpart in int, so its rows catch a plain negation.
    const Case cases[] = {
        {-5, 2, 0, '.', true, "-0.05"},
        {5, 0, 3, '.', true, "005"},
        {-5, 0, 3, '.', true, " -5"},  // no zero padding for negatives
        {0, 0, 0, '.', false, "0"},
        {1, 0, 2, '.', true, "01"},
        {5, 2, 0, '.', false, "0.05"},
        {7, 3, 0, ',', false, "0,007"},
        {1234, 2, 6, ',', false, " 12,34"},  // the separator counts in the width
        {1234, 2, 6, ',', true, "012,34"},
        {-1, 1, 5, '.', true, " -0.1"},
        {-1234, 2, 0, '.', false, "-12.34"},
        {123456, 0, 2, '.', false, "123456"},              // never cut
        {42, 0, 30, '.', false, "                   42"},  // width capped at 21
        {42, 0, 30, '.', true, "000000000000000000042"},
        {INT_MIN, 0, 0, '.', false, "-2147483648"},
        {INT_MIN, 2, 0, '.', false, "-21474836.48"},
        {INT_MAX, 0, 12, '.', true, "002147483647"},
        {5, 21, 0, '.', false, "0.000000000000000000005"},
        {-5, 21, 0, '.', false, "-0.000000000000000000005"},
        // Out of digit positions: the scratch as it stands, no sign or padding.
        {-5, 22, 30, '.', false, ".0000000000000000000005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " decimals " + std::to_string(c.decimals) + " width "
                     + std::to_string(c.width));
        // Starting with "=" shows that the number is appended and doesn't replace the text.
        String s("=");
        EXPECT_EQ(s.int2string(c.value, c.decimals, c.width, c.separator, c.zeroPad), 0);
        EXPECT_EQ(std::string(s.text), std::string("=") + c.text);
    }
}

TEST(String, Uint2StringAndHex2String)
{
    struct Case {
        bool hex;
        unsigned value;
        int decimals;
        int width;
        bool zeroPad;
        const char* text;
    };
    // Values above INT_MAX must not come out negative. 12345 with two decimals is "123.45", six
    // characters, so width 8 adds two zeros. A width smaller than the number, as with 0xDEADBEEF,
    // cuts nothing. The decimals column has no effect in the hex rows.
    const Case cases[] = {
        {false, 4294967295u, 0, 0, false, "4294967295"},
        {false, 12345u, 2, 8, true, "00123.45"},
        {false, 7u, 1, 4, false, " 0.7"},
        {false, 0x80000000u, 0, 0, false, "2147483648"},
        {true, 0x1F, 0, 4, true, "001F"},
        {true, 0xAB, 0, 4, false, "  AB"},
        {true, 0, 0, 0, false, "0"},
        {true, 0xDEADBEEF, 0, 2, true, "DEADBEEF"},
        {true, 1, 0, 40, true, "000000000000000000001"},  // width capped at 21
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String s;
        int r = c.hex ? s.hex2string(c.value, c.width, c.zeroPad)
                      : s.uint2string(c.value, c.decimals, c.width, '.', c.zeroPad);
        EXPECT_EQ(r, 0);
        EXPECT_STREQ(s.text, c.text);
    }
}

TEST(String, FormatterStopsAtFirstRefusal)
{
    String s(4);  // room for 3 bytes
    // Width 6 asks for five blanks before the 5. Three fit and the fourth is refused, which ends
    // the call, so a failed format can leave part of its padding behind.
    EXPECT_EQ(s.int2string(5, 0, 6, '.', false), 1);
    EXPECT_STREQ(s.text, "   ");  // the padding that fitted stays, no number

    String t(4);
    t.append("ab");
    // The digits, in contrast to padding, go in as one piece: "123" doesn't fit beside "ab", so
    // none of it appears. The single F below still does.
    EXPECT_EQ(t.int2string(123, 0, 0, '.', false), 1);
    EXPECT_STREQ(t.text, "ab");
    EXPECT_EQ(t.hex2string(0xF, 0, false), 0);
    EXPECT_STREQ(t.text, "abF");
}

TEST(String, AppendfTruncatesAndDropsSignOfZero)
{
    struct Case {
        float value;
        int decimals;
        char separator;
        int width;
        bool zeroPad;
        const char* text;
    };
    // Digits beyond the decimals are dropped, and a value that shows as zero loses its minus. With
    // zero padding and a whole part of 0, the minus comes on top of the width: -0.1 at width 5
    // gives six characters. With a larger whole part blanks are used and the minus counts: -12.5
    // at width 7 gives seven.
    const Case cases[] = {
        {-0.05f, 1, '.', 0, false, "0.0"},    {-1.5f, 1, '.', 0, false, "-1.5"},
        {2.25f, 1, '.', 0, false, "2.2"},  // truncated, not rounded
        {-0.5f, 1, '.', 0, false, "-0.5"},    {3.75f, 2, ',', 0, false, "3,75"},
        {-0.1f, 1, '.', 0, false, "-0.1"},    {-0.1f, 1, '.', 5, true, "-000.1"},  // least fraction shown
        {0.25f, 3, '.', 0, false, "0.250"},   {1.5f, 0, '.', 0, false, "1"},
        {-2.5f, 0, '.', 0, false, "-2"},      {-0.5f, 0, '.', 0, false, "0"},
        {12.5f, 1, '.', 7, true, "00012.5"},  // separator place taken from the width
        {12.5f, 0, '.', 4, false, " 12"},     // ... even without decimals
        {-12.5f, 1, '.', 7, true, "  -12.5"}, {-0.25f, 1, '.', 6, true, "-0000.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String s;
        EXPECT_EQ(s.appendf(c.value, c.decimals, c.separator, c.width, c.zeroPad), 0);
        EXPECT_STREQ(s.text, c.text);
    }

    // Out-of-range input gives a bounded text, never undefined conversions.
    String big;
    // Converting a float beyond the range of int is undefined in C++, so the whole part stops at
    // the largest int and the decimals read 0; not-a-number reads as zero.
    EXPECT_EQ(big.appendf(1e20f, 1, '.', 0, false), 0);
    EXPECT_STREQ(big.text, "2147483647.0");
    String nan;
    EXPECT_EQ(nan.appendf(std::nanf(""), 2, '.', 0, false), 0);
    EXPECT_STREQ(nan.text, "0.00");
}

// A logged value is its integer divided by ten per decimal, in floats; shown with those decimals it
// must read as the log wrote it, not one less in the last digit.
TEST(String, AppendfShowsALoggedValueWithItsOwnDigits)
{
    for (int decimals = 1; decimals <= 3; decimals++) {
        // A step of 7 runs through all ten last digits without trying each value. Raw 9 with one
        // decimal shows the difficulty: 0.9 as a float lies slightly below 0.9, and cutting it off
        // exactly would show 0.8.
        for (int raw = -100000; raw <= 100000; raw += 7) {
            float value = static_cast<float>(raw);
            for (int i = 0; i < decimals; i++)
                value /= 10.0f;
            String want;
            // The integer formatter gives the reference text, as it works from raw without going
            // through a float.
            want.int2string(raw, static_cast<uint8_t>(decimals), 0, '.', false);
            String shown;
            shown.appendf(value, static_cast<uint8_t>(decimals), '.', 0, false);
            ASSERT_STREQ(shown.text, want.text) << raw << " with " << decimals << " decimals";
        }
    }
    // Floats too coarse for their decimals keep the digits they hold.
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // From 8388608 upwards a float has no fraction bits left, and just below that it resolves only
    // halves. Whatever makes the logged values read right must not push these up to the next
    // number.
    const Case coarse[]
        = {{10000000.0f, 0, "10000000"}, {16777215.0f, 1, "16777215.0"}, {-8388607.5f, 0, "-8388607"}};
    for (const Case& c : coarse) {
        String shown;
        shown.appendf(c.value, static_cast<uint8_t>(c.decimals), '.', 0, false);
        EXPECT_STREQ(shown.text, c.text);
    }
}

// --- UTF-8 ---------------------------------------------------------------------

TEST(String, Utf8DecodeAcceptsValidAndRejectsOverlongOrTooLong)
{
    struct Case {
        const char* bytes;
        int codePoint;  // -1: invalid
        int size;
    };
    // The valid rows include the smallest and largest code points of the encoded lengths; the
    // overlong rows spell a code point in more bytes than it needs. The row cut short also shows
    // that the terminator counts as a wrong continuation byte, so decoding stops there.
    const Case cases[] = {
        {"A", 'A', 1},
        {"\x7F", 0x7F, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xC3\xA9", 0xE9, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xED\xA0\x80", 0xD800, 3},  // surrogates are not rejected
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"", -1, 0},
        {"\x80", -1, 0},  // continuation byte first
        {"\xBF", -1, 0},
        {"\xC0\x80", -1, 0},              // overlong NUL
        {"\xC1\xBF", -1, 0},              // overlong 0x7F
        {"\xE0\x9F\xBF", -1, 0},          // overlong 0x7FF
        {"\xF0\x8F\xBF\xBF", -1, 0},      // overlong 0xFFFF
        {"\xF4\x90\x80\x80", -1, 0},      // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", -1, 0},  // five bytes
        {"\xFF\xBF\xBF\xBF\xBF\xBF\xBF", -1, 0},
        {"\xC3"
         "A",
         -1, 0},              // not a continuation byte
        {"\xE2\x82", -1, 0},  // cut short by the terminator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        // No code point is negative, so an output left unset would be noticed.
        int cp = -7;
        const char* next = String::utf8_decode(c.bytes, &cp);
        if (c.codePoint < 0) {
            EXPECT_EQ(next, nullptr);
        } else {
            EXPECT_EQ(next, c.bytes + c.size);
            EXPECT_EQ(cp, c.codePoint);
            // The output pointer is optional; with null the call only steps over the character.
            EXPECT_EQ(String::utf8_decode(c.bytes, nullptr), c.bytes + c.size);
        }
    }
}

TEST(String, Utf8CutLengthNeverSplitsACharacter)
{
    // "a", "é", "€" and U+1F600 take 1, 2, 3 and 4 bytes: characters start at 0, 1, 3 and 6.
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // Leaves out the terminator that sizeof counts, which gives 10 bytes.
    const size_t length = sizeof text - 1;
    struct Case {
        size_t max, expected;
    };
    // A limit inside a character falls back to where that character starts: 4 and 5 lie within the
    // €, which begins at 3, so both give 3. Limits of 10 and more keep the whole text.
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {10, 10}, {11, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8CutLength(text, length, c.max), c.expected) << "max " << c.max;

    // Only continuation bytes: nothing whole fits.
    EXPECT_EQ(utf8CutLength("\x80\x80\x80", 3, 2), 0u);
    // A length that fits is kept as it is, whatever the bytes.
    EXPECT_EQ(utf8CutLength("\xC3", 1, 1), 1u);
}

TEST(String, UtfGetCharStepsAndStopsAtInvalidSequence)
{
    String s("a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(s.utfGetChar(), 'a');
    EXPECT_EQ(s.utfGetChar(), 0xE9);
    EXPECT_EQ(s.cursor, 3);
    EXPECT_EQ(s.utfGetChar(), 0x20AC);
    // The end of the text and an invalid sequence both give -1; only the cursor tells them apart,
    // standing at length, here 6, when the text is used up.
    EXPECT_EQ(s.utfGetChar(), -1);
    EXPECT_EQ(s.cursor, 6);

    String bad("x\xC0\x80y");
    EXPECT_EQ(bad.utfGetChar(), 'x');
    EXPECT_EQ(bad.utfGetChar(), -1);
    EXPECT_EQ(bad.cursor, 1);
    // The cursor doesn't step over bad bytes, so a loop that reads characters has to stop at -1 or
    // it would not end.
    EXPECT_EQ(bad.utfGetChar(), -1);  // stays put
}

TEST(String, Utf8AtFindsACharacterOfATextLongerThanAString)
{
    // 100 three-byte characters: 300 bytes, more than a String holds.
    std::string long3;
    for (int i = 0; i < 100; ++i)
        long3 += "\xE4\xB8\x80";
    // Makes the last character differ from the 99 before it, so that landing on a wrong one shows
    // in the decoded value.
    long3.back() = '\x81';  // the last one is U+4E01
    struct Case {
        const char* text;
        int index;
        long offset;  // -1: none
    };
    // Index 99 is at byte 99 * 3 = 297, beyond the 254 bytes of a String. A negative index, one
    // past the end, and one that meets an invalid sequence give null.
    const Case cases[] = {
        {"a\xC3\xA9z", 0, 0},
        {"a\xC3\xA9z", 1, 1},
        {"a\xC3\xA9z", 2, 3},
        {"a\xC3\xA9z", 3, -1},
        {"", 0, -1},
        {"a\xC3\xA9z", -1, -1},
        {"x\xC0\x80y", 1, -1},
        {long3.c_str(), 99, 297},
        {long3.c_str(), 100, -1},
    };
    for (const Case& c : cases) {
        const char* p = String::utf8_at(c.text, c.index);
        EXPECT_EQ(p ? p - c.text : -1, c.offset) << c.index;
    }
    int cp = 0;
    String::utf8_decode(String::utf8_at(long3.c_str(), 99), &cp);
    EXPECT_EQ(cp, 0x4E01);
    EXPECT_EQ(String::utf8_at(nullptr, 0), nullptr);
}

TEST(String, UtfInsertAtCharacterIndex)
{
    struct Case {
        const char* start;
        const char* inserted;
        int index;
        int result;
        const char* text;
    };
    const std::string s252 = repeat('q', 252);
    // The index counts characters: in "aéb" index 2 is byte 3, behind both bytes of é. An index
    // past the end appends. 252 bytes plus two reach the limit of 254, while three more are
    // refused and leave the text unchanged.
    const Case cases[] = {
        {"a\xC3\xA9"
         "b",
         "X", 0, 1,
         "Xa\xC3\xA9"
         "b"},
        {"a\xC3\xA9"
         "b",
         "X", 2, 1,
         "a\xC3\xA9"
         "Xb"},
        {"a\xC3\xA9"
         "b",
         "\xE2\x82\xAC", 1, 1,
         "a\xE2\x82\xAC\xC3\xA9"
         "b"},
        {"a\xC3\xA9"
         "b",
         "X", 3, 1,
         "a\xC3\xA9"
         "bX"},
        {"a\xC3\xA9"
         "b",
         "X", 99, 1,
         "a\xC3\xA9"
         "bX"},
        {"", "XY", 0, 1, "XY"},
        {"abc", "", 1, 1, "abc"},
        {s252.c_str(), "12", 0, 1, nullptr},
        {s252.c_str(), "123", 0, 0, s252.c_str()},  // would pass 254 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start).substr(0, 8) + " <- " + c.inserted);
        String s(c.start);
        EXPECT_EQ(s.utfInsertAt(c.inserted, c.index), c.result);
        if (c.text) {
            EXPECT_STREQ(s.text, c.text);
        }
        EXPECT_EQ(s.length, strlen(s.text));
    }

    // Six bytes take "adebc" and its terminator exactly, so one more character is refused.
    String fixed(6);
    fixed.append("abc");
    EXPECT_EQ(fixed.utfInsertAt("de", 1), 1);
    EXPECT_STREQ(fixed.text, "adebc");
    EXPECT_EQ(fixed.utfInsertAt("f", 0), 0);
    EXPECT_STREQ(fixed.text, "adebc");

    String self("abc");
    // The inserted text is the String's own, and making room at index 1 shifts part of it; the
    // result must still be a + abc + bc.
    EXPECT_EQ(self.utfInsertAt(self.text, 1), 1);
    EXPECT_STREQ(self.text, "aabcbc");
}

TEST(String, UtfRemoveAtCharacterIndex)
{
    struct Case {
        const char* start;
        int index;
        int count;
        int result;
        const char* text;
    };
    const char* text = "a\xC3\xA9"
                       "bc";  // a é b c
    // Index and count are in characters, so removing é or € takes out two or three bytes. An index
    // past the end is pulled back to the last character rather than refused. Only the empty text
    // gives 0; a negative count gives 1 although nothing is removed.
    const Case cases[] = {
        {text, 1, 1, 1, "abc"},
        {text, 0, 2, 1, "bc"},
        {text, 2, 5, 1, "a\xC3\xA9"},
        {text, 1, 0, 1, "a"},  // count 0: everything from index on
        {text, 3, 1, 1,
         "a\xC3\xA9"
         "b"},
        {text, 4, 1, 1,
         "a\xC3\xA9"
         "b"},  // past the end: the last character goes
        {text, 40, 3, 1,
         "a\xC3\xA9"
         "b"},
        {"ab\xE2\x82\xAC", 9, 1, 1, "ab"},
        {text, 1, -1, 1, text},  // negative count removes nothing
        {"", 0, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "," + std::to_string(c.count));
        String s(c.start);
        EXPECT_EQ(s.utfRemoveAt(c.index, c.count), c.result);
        EXPECT_STREQ(s.text, c.text);
        EXPECT_EQ(s.length, strlen(c.text));
    }
}

TEST(String, UtfSubstringAtCopiesCharacters)
{
    struct Case {
        int index;
        int count;
        const char* text;
    };
    // The characters are a 0, é 1, b 2, € 3 and c 4. A count that runs past the end stops there,
    // as in 3, 10, and an index at the end gives an empty text.
    const Case cases[] = {
        {1, 2,
         "\xC3\xA9"
         "b"},
        {3, 10,
         "\xE2\x82\xAC"
         "c"},
        {0, 1, "a"},
        {4, 1, "c"},
        {5, 1, ""},
        {1, 0, ""},
    };
    String s("a\xC3\xA9"
             "b\xE2\x82\xAC"
             "c");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "," + std::to_string(c.count));
        // The old content must be gone even when nothing is copied.
        String out("old");
        s.utfSubstringAt(&out, c.index, c.count);
        EXPECT_STREQ(out.text, c.text);
    }
    s.utfSubstringAt(nullptr, 0, 1);
}

TEST(String, PaddingToPadsOrCutsByCharacters)
{
    struct Case {
        const char* start;
        int n;
        bool cut;
        char pad;
        const char* text;
    };
    const char* three = "\xC3\xA9\xC3\xA0\xC3\xBC";  // é à ü
    // Lengths are in characters, so cutting the three accented letters to 2 keeps 4 bytes. Without
    // cut a longer text stays whole. With cut, 0 empties the text, but a negative length leaves it
    // alone.
    const Case cases[] = {
        {three, 2, true, ' ', "\xC3\xA9\xC3\xA0"},
        {three, 3, true, ' ', three},
        {three, 0, true, ' ', ""},
        {three, 2, false, ' ', three},
        {"ab", 5, false, '.', "ab..."},
        {"ab", 5, true, '.', "ab..."},
        {"ab", 0, false, '.', "ab"},
        {"ab", -3, true, '.', "ab"},
        {"Gyro sens.", 9, true, ' ', "Gyro sens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + std::to_string(c.n));
        String s(c.start);
        s.paddingTo(c.n, c.cut, c.pad);
        EXPECT_STREQ(s.text, c.text);
    }
}

TEST(String, StripRemovesNonAsciiBytesThenCuts)
{
    struct Case {
        int max;  // INT_MIN: stripUtfChars
        const char* text;
    };
    // Non-ASCII bytes go first and the cut comes after: "a b!" is left, and 2 keeps "a ". The cut
    // taken first would end inside the é. A maximum of -1 cuts nothing.
    const Case cases[] = {
        {INT_MIN, "a b!"}, {-1, "a b!"}, {2, "a "}, {0, ""}, {10, "a b!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        String s("a\xC3\xA9 b\xE2\x82\xAC!");
        // A second copy, as strip and stripLength have to give the same result.
        String t(s);
        if (c.max == INT_MIN) {
            s.stripUtfChars();
            t.stripUtfChars();
        } else {
            s.strip(c.max);
            t.stripLength(c.max);
        }
        EXPECT_STREQ(s.text, c.text);
        EXPECT_STREQ(t.text, c.text);
    }
}

// --- transliteration -----------------------------------------------------------

TEST(String, TransliterationTableIsSortedAndHasItsOddEntries)
{
    // Strictly rising order also rules out a character listed twice.
    for (int i = 1; i < STRING_ASCII_COUNT; i++)
        ASSERT_LT(string_utfIndexes[i - 1], string_utfIndexes[i]) << i;
    EXPECT_EQ(string_utfIndexes[0], 0x00AB);
    EXPECT_EQ(string_utfIndexes[STRING_ASCII_COUNT - 1], 0x017E);
}

TEST(String, ToAsciiTransliteratesIntoTerminalSet)
{
    struct Case {
        const char* utf8;
        char replacement;
        const char* ascii;
    };
    // A replacement of 0 drops characters that aren't in the table; otherwise it stands in for
    // each of them. Some listed characters turn into a blank, such as Þ, ð and þ, and a newline
    // becomes '|'.
    const Case cases[] = {
        {"\xC5\xBD\xC5\xA5\xC4\x8D\xC3\xBD\xC5\xAF\xC5\x88\n", 0, "Ztcyun|"},  // Žťčýůň
        {"\xC2\xAB"
         "x\xC2\xBB\xC2\xB0\xC2\xB1",
         0, "\x7Fx\x7E\xB0+"},                                                       // « x » ° ±
        {"\xC3\x98\xC3\x9E\xC3\x9F\xC3\x97\xC3\xB0\xC3\xBE\xC3\xBF", 0, "o Sx  y"},  // Ø Þ ß × ð þ ÿ
        {"\xC4\xB9\xC4\xBD\xC4\xBE\xC5\x81\xC5\x90\xC5\xB1", 0, "LLlLOu"},           // Ĺ Ľ ľ Ł Ő ű
        {"a\xC4\xBA"
         "b",
         0, "ab"},  // ĺ is not in the table: dropped
        {"a\xC4\xBA"
         "b",
         '?', "a?b"},
        {"\xC3\x90\xC3\xB7\xE2\x82\xAC", '?', "???"},  // Ð ÷ €
        {"ok\xC0\x80tail", '?', "ok"},                 // stops at an invalid sequence
        {"", '?', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
        String src(c.utf8);
        src.cursor = 2;  // toAscii reads from the start regardless
        // The String form appends to what is already there, whereas the buffer form below writes
        // from the start of the buffer.
        String dst("> ");
        String::toAscii(src, &dst, c.replacement);
        EXPECT_EQ(std::string(dst.text), std::string("> ") + c.ascii);

        char buf[32];
        // Filled with a non-zero byte, so the comparison only works out if toAscii writes the
        // terminator itself.
        memset(buf, 'Z', sizeof buf);
        String::toAscii(src, buf, c.replacement, 30);
        EXPECT_EQ(std::string(buf), c.ascii);
    }
    String src("a");
    String::toAscii(src, static_cast<String*>(nullptr), '?');
    String::toAscii(src, static_cast<char*>(nullptr), '?', 4);
}

TEST(String, ToAsciiBufferCountsSourceCharacters)
{
    struct Case {
        const char* utf8;
        char replacement;
        int maxChars;
        const char* ascii;
    };
    // The limit counts characters read, not written: "€ab" with 2 reads € and a, and gives "a".
    // With 0 or a negative limit the buffer still gets its terminator.
    const Case cases[] = {
        {"\xC5\xBD"
         "abcd",
         0, 3, "Zab"},
        {"\xE2\x82\xAC"
         "ab",
         0, 2, "a"},  // a dropped character still counts
        {"abc", 0, 0, ""},
        {"abc", 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascii);
        String src(c.utf8);
        char buf[8];
        memset(buf, 'Z', sizeof buf);
        String::toAscii(src, buf, c.replacement, c.maxChars);
        EXPECT_STREQ(buf, c.ascii);
    }
}

}  // namespace test_string
