// The HTML layer's heap string, vector, path joining and text transform.
#include "forms/htmlpath.h"
#include "forms/htmlviewer.h"
#include "forms/string2.h"
#include "forms/vectordef.h"
#include "lcdhost.h"
#include "runtime/sdram_allocator.h"

#include <gtest/gtest.h>

#include <string>

namespace test_string2 {

namespace {

// The shared heap, and its use checked back at the start when the test ends.
class HeapTest : public ::testing::Test {
protected:
    // The heap must exist before its use is read, so the baseline leaves out whatever ensureHeap()
    // itself takes.
    void SetUp() override
    {
        lcdhost::ensureHeap();
        m_used = get_used_size(sdram_heap);
    }
    // Runs after the test body's locals are destroyed, so every String2 and VectorLong has already
    // given its buffer back and a difference here is a leak.
    void TearDown() override
    {
        // Disarms a failure the test armed but did not use up, which would otherwise hit an
        // allocation of the next test.
        html_failAfter(-1);
        EXPECT_EQ(get_used_size(sdram_heap), m_used);
    }
    size_t m_used = 0;
};

using String2Test = HeapTest;
using VectorLongTest = HeapTest;
using HtmlPathTest = HeapTest;

// Capacity counts the terminator: two characters need 3 bytes and room for 9 gives 10. Without
// text or room nothing is allocated and text stays null.
TEST_F(String2Test, ConstructsAndGrowsAsSpecified)
{
    String2 empty("", 0, 0);
    EXPECT_EQ(empty.text, nullptr);
    EXPECT_EQ(empty.capacity, 0u);
    empty.append("ab", 2);
    EXPECT_STREQ(empty.c_str(), "ab");
    EXPECT_EQ(empty.length, 2u);
    EXPECT_EQ(empty.capacity, 3u);

    String2 reserved(nullptr, 0, 9);
    EXPECT_EQ(reserved.capacity, 10u);
    reserved.append("0123456789a", 11);  // needs 12 of 10: max(12, 10 + 5)
    EXPECT_EQ(reserved.capacity, 15u);
    EXPECT_STREQ(reserved.c_str(), "0123456789a");

    // The room asked for wins when it exceeds the text: 20 + 1 bytes, while length still follows
    // the three characters.
    String2 big("abc", 3, 20);
    EXPECT_EQ(big.capacity, 21u);
    EXPECT_EQ(big.length, 3u);
}

// borrow() only points at the caller's array. The first append has to move to a heap buffer, as
// writing in place would run past the array's five bytes.
TEST_F(String2Test, CopiesABorrowedTextOnFirstAppend)
{
    const char text[] = "page";
    String2 s;
    s.borrow(text);
    EXPECT_EQ(s.text, text);
    s.append(".htm");
    EXPECT_NE(s.text, text);
    EXPECT_STREQ(s.c_str(), "page.htm");
    EXPECT_STREQ(text, "page");
    s.clear();
    EXPECT_EQ(s.length, 0u);
    EXPECT_STREQ(s.c_str(), "");
}

TEST_F(String2Test, LatchRefusesAppendsAfterAFailure)
{
    String2 s("abc");
    // The next allocation fails. The append needs 3 + 9 + 1 = 13 bytes, and on failure the old
    // text has to survive whole.
    html_failAfter(0);
    s.append("defghijkl");
    EXPECT_EQ(s.error, uint32_t(String2::ERROR_MEMORY));
    EXPECT_STREQ(s.c_str(), "abc");
    s.append("x");  // the heap is fine again, but the latch holds
    EXPECT_STREQ(s.c_str(), "abc");

    String2 none("abc", 3, 0);
    // Armed again so that the constructor's own allocation fails: it reports through error and
    // leaves text null.
    html_failAfter(0);
    String2 failed("xyz", 3, 0);
    EXPECT_EQ(failed.text, nullptr);
    EXPECT_EQ(failed.error, uint32_t(String2::ERROR_MEMORY));

    String2 over("a");
    // 1 + (npos - 1) + 1 wraps to 0, which would pass a plain capacity check. The overflow has to
    // be caught before the source is read, since "b" is far shorter than the count says.
    over.append("b", String2::npos - 1);  // length + n + 1 overflows
    EXPECT_EQ(over.error, uint32_t(String2::ERROR_OVERFLOW));
    EXPECT_STREQ(over.c_str(), "a");
}

// Equal pointers prove that the buffer was handed over, not copied. The source must end up without
// it, or both destructors would free the same block.
TEST_F(String2Test, MovesTakeTheBuffer)
{
    String2 a("text");
    const char* buffer = a.text;
    String2 b(std::move(a));
    EXPECT_EQ(b.text, buffer);
    EXPECT_EQ(a.text, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    String2 c("old");
    c = std::move(b);
    EXPECT_EQ(c.text, buffer);
    EXPECT_EQ(b.length, 0u);
}

// The source lies inside the buffer that the append may replace, so the old block has to stay
// readable until "cde" is copied.
TEST_F(String2Test, AppendsItsOwnText)
{
    String2 s("abcdef");
    s.append(s.text + 2, 3);
    EXPECT_STREQ(s.c_str(), "abcdefcde");
}

TEST_F(String2Test, EraseAndSubstrClampToTheText)
{
    struct Case {
        uint64_t position, count;
        const char* erased;
        const char* sub;
    };
    const Case cases[] = {
        {2, 100, "ab", "cdef"}, {0, 0, "abcdef", ""}, {6, 3, "abcdef", ""},
        {9, 3, "abcdef", ""},   {1, 2, "adef", "bc"}, {0, String2::npos, "", "abcdef"},
    };
    for (const Case& c : cases) {
        String2 s("abcdef");
        // Taken before erase() changes s. Both clamp alike: position 2 with count 100 covers the
        // four characters left, and position 9 is past the end and covers none.
        String2 sub = s.substr(c.position, c.count);
        s.erase(c.position, c.count);
        EXPECT_STREQ(s.c_str(), c.erased) << c.position << "," << c.count;
        EXPECT_STREQ(sub.c_str(), c.sub) << c.position << "," << c.count;
    }
}

TEST_F(String2Test, FindsAsSpecified)
{
    const uint64_t npos = String2::npos;
    String2 path("a/b/c");
    String2 blanks("   ");
    EXPECT_EQ(path.find_last_of("/", 3), 1u);  // position 3 itself is not examined
    EXPECT_EQ(path.find_last_of("/"), 3u);
    // The end position is exclusive, so only index 0, the "a", is examined and the slash at 1 is
    // not found.
    EXPECT_EQ(path.find_last_of("/", 1), npos);
    EXPECT_EQ(path.find_last_not_of("c"), 3u);
    EXPECT_EQ(blanks.find_first_not_of(" "), npos);
    EXPECT_EQ(blanks.find_first_not_of(" ", 7), npos);
    EXPECT_EQ(path.find_first_of("bc", 0), 2u);
    EXPECT_EQ(path.find_first_of("/", 4), npos);
    EXPECT_EQ(path.find('/', 2), 3u);
    EXPECT_EQ(path.find('/', 5), npos);
    EXPECT_EQ(path.find("b/c"), 2u);
    // From index 3 only "/c" is left, too short for a three-character match.
    EXPECT_EQ(path.find("b/c", 3), npos);
    EXPECT_EQ(path.find(nullptr), npos);
    String2 none;
    EXPECT_EQ(none.find('a'), npos);
    EXPECT_EQ(none.find_last_of("a"), npos);
}

bool lessInt(int a, int b)
{
    return a < b;
}

TEST_F(VectorLongTest, GrowsByHalfAndFlagsFailures)
{
    VectorLong<int> v;
    // The first append takes four places; each growth then adds half the capacity, rounded up: 4 +
    // 2, 6 + 3, 9 + 5.
    const uint64_t expected[] = {4, 4, 4, 4, 6, 6, 9, 9, 9, 14};
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(v.append(i));
        EXPECT_EQ(v.capacity(), expected[i]) << i;
    }
    // Four more elements fit into the 14 places, so the armed failure is met only by the append of
    // 14.
    html_failAfter(0);
    for (int i = 10; i < 15; ++i)
        v.append(i);
    EXPECT_TRUE(v.flags() & VectorLong<int>::ALLOC_FAILED);
    EXPECT_EQ(v.count(), 14u);  // the 15th did not fit and was not added
}

TEST_F(VectorLongTest, FixedVectorsNeverGrow)
{
    VectorLong<int> fixed(2);
    EXPECT_TRUE(fixed.append(1));
    EXPECT_TRUE(fixed.append(2));
    EXPECT_FALSE(fixed.append(3));
    EXPECT_EQ(fixed.count(), 2u);
    // operator[] returns a reference and so must yield some element; a write through this one
    // would change element 0.
    EXPECT_EQ(fixed[5], 1);  // past the end: the first element
    EXPECT_TRUE(fixed.flags() & VectorLong<int>::PAST_END);
    EXPECT_EQ(fixed.count(), 2u);

    // Without a fixed size, indexing past the end extends the vector instead: [3] makes four
    // elements, the skipped ones zero.
    VectorLong<int> growing;
    growing[3] = 7;
    EXPECT_EQ(growing.count(), 4u);
    EXPECT_EQ(growing[0], 0);
    EXPECT_EQ(growing[3], 7);
}

TEST_F(VectorLongTest, SortsAndBisects)
{
    VectorLong<int> v;
    // 2003 is prime and does not divide 7919, so the 2000 values are distinct, scrambled and
    // within 0 to 2002.
    for (int i = 0; i < 2000; ++i)
        v.append((i * 7919) % 2003);
    v.sort(lessInt);
    EXPECT_TRUE(v.isSorted());
    for (uint64_t i = 1; i < v.count(); ++i)
        ASSERT_LE(v.data()[i - 1], v.data()[i]);
    // The key comes first, and a negative result means it lies before the element. find() bisects,
    // so this order must agree with lessInt.
    const auto cmp = [](int key, int e) { return key < e ? -1 : key > e ? 1 : 0; };
    EXPECT_EQ(v.data()[v.find(1000, cmp)], 1000);
    EXPECT_EQ(v.find(2002 + 5, cmp), uint64_t(-1));
    v.remove(0);
    EXPECT_EQ(v.count(), 1999u);
}

// Dot segments are resolved and a query or fragment is cut off. Each ".." drops one folder:
// "View/a/" can lose two and still give "x.htm", while "View/" has none left for the second and is
// refused.
TEST_F(HtmlPathTest, JoinsInsideTheFolderOnly)
{
    struct Case {
        const char* base;
        const char* ref;
        const char* joined;  // null: refused
    };
    const Case cases[] = {
        {"Help/en/", "page.htm", "Help/en/page.htm"},
        {"./Help/en/", "../de/x.htm", "Help/de/x.htm"},
        {"Help/en/", "./a/./b.htm#part", "Help/en/a/b.htm"},
        {"", "index.htm?x=1", "index.htm"},
        {"View/", "../../etc/passwd", nullptr},
        {"", "../outside.htm", nullptr},
        {"View/", "/etc/passwd", nullptr},
        {"View/", "http://example.org/x.htm", nullptr},
        {"View/", "file:x.htm", nullptr},
        {"View/", "#top", nullptr},
        {"View/", "", nullptr},
        {"View/", nullptr, nullptr},
        {"../", "x.htm", nullptr},
        {"View/a/", "../../x.htm", "x.htm"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so the empty text expected after a refusal cannot be left over from
        // an earlier join.
        String2 out;
        const bool ok = htmlJoinPath(c.base, c.ref, out);
        // Streaming a null char pointer is undefined, hence the substitute for the null reference.
        EXPECT_EQ(ok, c.joined != nullptr) << c.base << " + " << (c.ref ? c.ref : "(null)");
        EXPECT_STREQ(out.c_str(), c.joined ? c.joined : "") << c.base;
    }
}

TEST(HtmlTransformText, ChangesOneAndTwoByteCharactersOnly)
{
    struct Case {
        int transform;
        const char* in;
        const char* out;
    };
    // U+013F to U+0140 crosses a lead byte (C4 BF to C5 80), so both bytes must be rewritten.
    // Capitals sit on even code points in one range (U+0100) and on odd ones in others (U+0139,
    // U+017D), so no single parity rule fits.
    const Case cases[] = {
        {3, "\xC3\x80\xC3\x89", "\xC3\xA0\xC3\xA9"},                            // U+00C0 U+00C9 lower
        {3, "\xC4\xBF", "\xC5\x80"},                                            // U+013F -> U+0140
        {2, "abc\xC3\xA0\xC3\xB7", "ABC\xC3\x80\xC3\xB7"},                      // U+00F7 is no letter
        {1, "\xC4\x81\xC4\xBA\xC5\xBE", "\xC4\x80\xC4\xB9\xC5\xBD"},            // odd and even ranges
        {2, "\xE2\x82\xAC\xF0\x9F\x98\x80z", "\xE2\x82\xAC\xF0\x9F\x98\x80Z"},  // 3 and 4 bytes kept
        {3, "\xCE\xA3", "\xCE\xA3"},                                            // Greek: not in the ranges
        {0, "AbC", "AbC"},
        {3, "A\xC3", "a\xC3"},  // a lead byte at the end stays
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        htmlTransformText(text, c.transform);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace

}  // namespace test_string2
