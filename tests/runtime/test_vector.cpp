/*
 * Checks Vector's storage, growth, indexing, copying, sorting and lookup, with small helpers that
 * make allocation fail, count live elements and reproduce the sort independently. The tests drive
 * a Vector through its methods and then read count, capacity, limit, flags and data directly, so
 * they pin its internal state as well as its answers. The instance counter is static and shared
 * between tests, so a test that relies on it sets it to zero first and lets its Vectors go out of
 * scope before the final check. A refusal of memory is armed right before the step that should
 * fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/stringcpp.h"
#include "runtime/vector.h"

namespace test_vector {

namespace {

// Scope guard around fwRefuseAllocation. The destructor resets it with 0 even when an ASSERT
// leaves the test early, so an unused refusal cannot spill into the next test.
struct RefuseAllocation {
    explicit RefuseAllocation(int n) { fwRefuseAllocation(n); }
    ~RefuseAllocation() { fwRefuseAllocation(0); }
};

// Counts live instances so that every construction is matched by a
// destruction; a default-constructed one has value -1.
struct Tracked {
    static int live;
    int value = -1;
    Tracked() { live++; }
    explicit Tracked(int v) : value(v) { live++; }
    Tracked(const Tracked& o) : value(o.value) { live++; }
    // Assignment writes into an instance that is already counted, so live must not change here.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { live--; }
};
int Tracked::live = 0;

// A record sorted by key; tag tells equal keys apart.
struct Keyed {
    int key = 0;
    int tag = 0;
    bool operator<(const Keyed& o) const { return key < o.key; }
    bool operator==(int k) const { return key == k; }
    bool operator<(int k) const { return key < k; }
};

// Pseudo-random keys with many repeats, so the gap sequence shows in the order
// that equal keys end up in.
std::vector<Keyed> makeKeyed(int n, int distinct, uint32_t seed)
{
    std::vector<Keyed> v;
    for (int i = 0; i < n; i++) {
        // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same keys on every
        // run. The tag stored below is the record's original position.
        seed = seed * 1103515245u + 12345u;
        v.push_back({static_cast<int>((seed >> 16) % distinct), i});
    }
    return v;
}

// The gapped insertion sort with an explicit gap list, as the order oracle.
std::vector<int> shellSortTags(std::vector<Keyed> v, const std::vector<unsigned>& gaps)
{
    // A record moves only past strictly greater keys, so equal keys keep their order within one
    // chain of stride h, while separate chains can carry them past each other. A gap not below the
    // size compares nothing.
    for (unsigned h : gaps) {
        for (size_t j = h; j < v.size(); j++) {
            Keyed aside = v[j];
            size_t p = j;
            while (p >= h && aside < v[p - h]) {
                v[p] = v[p - h];
                p -= h;
            }
            v[p] = aside;
        }
    }
    std::vector<int> tags;
    for (const Keyed& k : v)
        tags.push_back(k.tag);
    return tags;
}

std::vector<int> tagsOf(const Vector<Keyed>& v)
{
    std::vector<int> tags;
    for (unsigned i = 0; i < v.count; i++)
        tags.push_back(v.data[i].tag);
    return tags;
}

Vector<Keyed> toVector(const std::vector<Keyed>& items)
{
    Vector<Keyed> v;
    for (const Keyed& k : items)
        v.append(k);
    return v;
}

}  // namespace

TEST(Vector, ConstructionObtainsStorageForLimitOrEight)
{
    struct Case {
        uint16_t limit;
        bool fixed;
        int capacity;
    };
    // A growable Vector starts with the smaller of 8 and its limit, and limit 0 sets no bound: 12
    // gives 8, 4 gives 4. A fixed one gets its whole limit at once, so fixed with limit 0 has no
    // storage and data stays null.
    const Case cases[] = {
        {0, false, 8}, {12, false, 8}, {4, false, 4}, {10, true, 10}, {760, true, 760}, {0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + (c.fixed ? " fixed" : ""));
        Vector<int> v(c.limit, c.fixed);
        EXPECT_EQ(v.count, 0);
        EXPECT_EQ(v.capacity, c.capacity);
        EXPECT_EQ(v.limit, c.limit);
        EXPECT_EQ(v.data != nullptr, c.capacity != 0);
        EXPECT_EQ(v.flags, c.fixed ? VECTOR_FIXED : 0);
    }
    Vector<int> plain;
    EXPECT_EQ(plain.capacity, 8);
    EXPECT_EQ(plain.limit, 0);
}

TEST(Vector, RefusedStorageAnswersIndexWithDefaultElement)
{
    RefuseAllocation refuse(1);
    Vector<String> v(16, true);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.capacity, 0);
    EXPECT_TRUE(v.flags & VECTOR_ALLOC_FAILED);
    // With no storage there is no element 0 to fall back on, yet the index operator must still
    // hand out a usable String. The append below reports failure as 1; success is 0.
    String& s = v[3];
    ASSERT_NE(s.text, nullptr);
    EXPECT_STREQ(s.text, "");
    EXPECT_EQ(v.append(String("x")), 1);
    EXPECT_EQ(v.count, 0);
}

TEST(Vector, AppendGrowsByEightUpToTheLimit)
{
    struct Case {
        uint16_t limit;
        bool fixed;
        int appends;
        int stored;    // appends that succeed
        int capacity;  // at the end
    };
    // Growth goes in steps of 8, cut off at the limit. With limit 12 the ninth append takes
    // capacity from 8 to 12 instead of 16, and the thirteenth is turned away.
    const Case cases[] = {
        {0, false, 8, 8, 8},     {0, false, 9, 9, 16}, {0, false, 17, 17, 24}, {12, false, 9, 9, 12},
        {12, false, 13, 12, 12}, {3, true, 4, 3, 3},   {0, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.appends) + " into limit " + std::to_string(c.limit));
        Vector<int> v(c.limit, c.fixed);
        int stored = 0;
        for (int i = 0; i < c.appends; i++)
            if (v.append(i * 10) == 0)
                stored++;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(v.count, c.stored);
        EXPECT_EQ(v.capacity, c.capacity);
        for (int i = 0; i < v.count; i++)
            EXPECT_EQ(v.data[i], i * 10);
        // Reaching the limit is not an allocation failure, so a full Vector rejects appends with
        // this flag still clear.
        EXPECT_FALSE(v.flags & VECTOR_ALLOC_FAILED);
    }
}

TEST(Vector, RefusedGrowthKeepsElements)
{
    Vector<String> v;
    for (int i = 0; i < 8; i++)
        v.append(String(std::to_string(i).c_str()));
    // Built before the refusal is armed, so that constructing it cannot use up the one refusal
    // meant for the growth past 8.
    String eight("8");
    RefuseAllocation refuse(1);
    EXPECT_EQ(v.append(eight), 1);
    EXPECT_TRUE(v.flags & VECTOR_ALLOC_FAILED);
    EXPECT_EQ(v.count, 8);
    EXPECT_EQ(v.capacity, 8);
    EXPECT_STREQ(v.data[7].text, "7");
    EXPECT_EQ(v.append(eight), 0);  // the heap gives memory again
    EXPECT_STREQ(v.data[8].text, "8");
}

TEST(Vector, GrowingMovesOwnedElementsIntact)
{
    Vector<String> v;
    for (int i = 0; i < 40; i++) {
        String s("item ");
        s.int2string(i, 0, 0, '.', false);
        ASSERT_EQ(v.append(s), 0);
    }
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(std::string(v.data[i].text), "item " + std::to_string(i));

    // Appending one of its own elements while the storage has to move.
    Vector<String> w;
    // Eight elements fill the first storage, so the next append has to move it. w[3] refers into
    // the old storage, and its value must be taken before that storage is released.
    for (int i = 0; i < 8; i++)
        w.append(String("same"));
    ASSERT_EQ(w.append(w[3]), 0);
    EXPECT_STREQ(w.data[8].text, "same");
}

TEST(Vector, IndexPastEndExtendsWithDefaultElements)
{
    Tracked::live = 0;
    {
        Vector<Tracked> v;
        v.append(Tracked(7));
        // Index 5 with one element stored creates elements 1 to 5. They fit the initial capacity
        // of 8, so no storage moves.
        Tracked& e = v[5];
        EXPECT_EQ(v.count, 6);
        EXPECT_EQ(v.capacity, 8);
        EXPECT_EQ(&e, &v.data[5]);
        for (int i = 1; i < 6; i++)
            EXPECT_EQ(v.data[i].value, -1);
        EXPECT_EQ(v.data[0].value, 7);
        EXPECT_TRUE(v.flags & VECTOR_PAST_END);

        v[20].value = 20;
        EXPECT_EQ(v.capacity, 21);  // exactly index + 1
        EXPECT_EQ(v.count, 21);
        // Live instances equal count: moving the first six elements to larger storage left no old
        // copies alive, and the fifteen new ones were constructed once each.
        EXPECT_EQ(Tracked::live, 21);
    }
    EXPECT_EQ(Tracked::live, 0);

    Vector<int> sorted;
    sorted.append(1);
    sorted.sort();
    // Extending puts elements behind the sorted ones without regard to order, so the mark has to
    // go, or a later find would bisect unsorted data.
    sorted[3] = 5;
    EXPECT_FALSE(sorted.flags & VECTOR_SORTED);
}

TEST(Vector, IndexThatMayNotGrowGivesElementZero)
{
    Vector<int> limited(12);
    limited.append(42);
    // Index 12 would need 13 elements, one more than the limit, so it answers with element 0 and
    // adds nothing. Index 11 is the last one that may still extend.
    EXPECT_EQ(&limited[12], &limited.data[0]);
    EXPECT_EQ(limited.count, 1);
    limited[11] = 11;
    EXPECT_EQ(limited.count, 12);
    EXPECT_EQ(limited.capacity, 12);

    // The message table: an unknown number answers with message 0.
    Vector<int> table(760, true);
    for (int i = 0; i < 760; i++)
        table.append(i + 1000);
    EXPECT_EQ(table[760], 1000);
    EXPECT_EQ(table[5000], 1000);
    EXPECT_EQ(table.count, 760);
    EXPECT_TRUE(table.flags & VECTOR_PAST_END);

    // Index 3 lies inside the capacity of 5 but past the two stored elements, which tells a check
    // against count from one against capacity.
    Vector<int> partly(5, true);
    partly.append(3);
    partly.append(4);
    EXPECT_EQ(&partly[3], &partly.data[0]);  // fixed: nothing is created
    EXPECT_EQ(partly.count, 2);

    Vector<int> huge;
    huge.append(9);
    // This index needs a capacity of 70001, above the 16-bit maximum of 65535. Cut to 16 bits it
    // would become 4465, far too small for the element asked for.
    EXPECT_EQ(huge[70000], 9);  // past what a 16-bit capacity can hold
    EXPECT_EQ(huge.count, 1);

    Vector<int> refused;
    refused.append(8);
    // Index 30 needs room for 31 elements. When that request is refused, the old storage and its
    // element must survive, because element 0 is the answer.
    RefuseAllocation refuse(1);
    EXPECT_EQ(refused[30], 8);
    EXPECT_TRUE(refused.flags & VECTOR_ALLOC_FAILED);
    EXPECT_EQ(refused.count, 1);
}

TEST(Vector, EmptyFixedVectorGivesFreshDefaultElement)
{
    Vector<String> empty(10, true);
    String& a = empty[3];
    ASSERT_NE(a.text, nullptr);
    EXPECT_STREQ(a.text, "");
    a.append("scribbled");
    EXPECT_STREQ(empty[4].text, "");  // nothing carried over
    EXPECT_EQ(empty.count, 0);
    EXPECT_STREQ(empty.get(0).text, "");
    const Vector<String>& view = empty;
    EXPECT_STREQ(view[1].text, "");
}

TEST(Vector, GetNeverGrows)
{
    Vector<int> v;
    v.append(5);
    v.append(6);
    // Both get and the const index operator answer an index past the end with element 0, here 5,
    // and leave count and the past-end flag alone, unlike the non-const index operator.
    EXPECT_EQ(v.get(1), 6);
    EXPECT_EQ(v.get(2), 5);
    EXPECT_EQ(v.get(100), 5);
    EXPECT_EQ(v.count, 2);
    EXPECT_FALSE(v.flags & VECTOR_PAST_END);
    const Vector<int>& view = v;
    EXPECT_EQ(view[7], 5);
}

TEST(Vector, RemoveLastAndClearDestroyElements)
{
    Tracked::live = 0;
    {
        Vector<Tracked> v;
        for (int i = 0; i < 10; i++)
            v.append(Tracked(i));
        v.removeLast();
        EXPECT_EQ(v.count, 9);
        EXPECT_EQ(Tracked::live, 9);
        // Clearing destroys the nine elements but keeps the 16 slots that the ninth append had
        // obtained. The removeLast after it must not take count below zero.
        v.clear();
        EXPECT_EQ(v.count, 0);
        EXPECT_EQ(v.capacity, 16);
        v.removeLast();
        EXPECT_EQ(v.count, 0);
        v.append(Tracked(1));
    }
    EXPECT_EQ(Tracked::live, 0);

    Vector<Tracked*> pointers;  // pointer Vectors: the owner deletes the object
    Tracked* t = new Tracked(3);
    pointers.append(t);
    pointers.removeLast();
    EXPECT_EQ(t->value, 3);
    delete t;
}

TEST(Vector, CopyConstructionIsDeepAndKeepsShape)
{
    Vector<String> source(20);
    source.append(String("b"));
    source.append(String("a"));
    Vector<String> copy(source);
    EXPECT_EQ(copy.count, 2);
    EXPECT_EQ(copy.capacity, source.capacity);
    EXPECT_EQ(copy.limit, 20);
    // Distinct text pointers show that each String has its own characters, so the change to source
    // below cannot reach the copy.
    EXPECT_NE(copy.data[0].text, source.data[0].text);
    source.data[0].assign("changed");
    EXPECT_STREQ(copy.data[0].text, "b");

    Vector<int> fixed(4, true);
    fixed.append(2);
    fixed.append(1);
    fixed.sort();
    Vector<int> fixedCopy(fixed);
    // The elements arrive in the same order, so the sorted mark stays true for the copy.
    EXPECT_EQ(fixedCopy.flags & (VECTOR_FIXED | VECTOR_SORTED), VECTOR_FIXED | VECTOR_SORTED);
    EXPECT_EQ(fixedCopy.capacity, 4);

    RefuseAllocation refuse(1);
    Vector<String> refused(source);
    EXPECT_EQ(refused.count, 0);
    EXPECT_EQ(refused.capacity, 0);
    EXPECT_TRUE(refused.flags & VECTOR_ALLOC_FAILED);
}

TEST(Vector, AssignmentReplacesElementsByTheListRules)
{
    Tracked::live = 0;
    {
        Vector<Tracked> source(30);
        for (int i = 0; i < 10; i++)
            source.append(Tracked(i));
        Vector<Tracked> roomy;
        for (int i = 0; i < 16; i++)
            roomy.append(Tracked(100 + i));
        // Ten elements fit into these 16 slots, so the address must not change although the limit
        // is taken over from source. The six surplus elements have to be destroyed, which the live
        // total further down confirms.
        Tracked* storage = roomy.data;
        roomy = source;  // fits: its own storage is kept
        EXPECT_EQ(roomy.data, storage);
        EXPECT_EQ(roomy.count, 10);
        EXPECT_EQ(roomy.capacity, 16);
        EXPECT_EQ(roomy.limit, 30);
        EXPECT_EQ(roomy.data[9].value, 9);

        Vector<Tracked> small;
        small.append(Tracked(1));
        small = source;  // too small: new storage of the source's capacity
        EXPECT_EQ(small.capacity, source.capacity);
        EXPECT_EQ(small.count, 10);

        Vector<Tracked> fixed(4, true);
        // This element is dropped even though the ten new ones do not fit into 4 slots: the target
        // ends up empty, not holding its old content or part of the new.
        fixed.append(Tracked(1));
        fixed = source;  // a fixed target that cannot hold it stays empty
        EXPECT_EQ(fixed.count, 0);
        EXPECT_EQ(fixed.capacity, 4);

        Vector<Tracked> refused;
        refused.append(Tracked(1));
        {
            RefuseAllocation refuse(1);
            refused = source;
        }
        EXPECT_EQ(refused.count, 0);
        EXPECT_TRUE(refused.flags & VECTOR_ALLOC_FAILED);

        Vector<Tracked>& same = small;
        small = same;  // self-assignment
        EXPECT_EQ(small.count, 10);
        // Three Vectors of ten elements each; fixed and refused hold none.
        EXPECT_EQ(Tracked::live, 30);  // source, roomy, small
    }
    EXPECT_EQ(Tracked::live, 0);

    Vector<int> sortedSource;
    sortedSource.append(2);
    sortedSource.append(1);
    sortedSource.sort();
    Vector<int> target;
    target = sortedSource;
    EXPECT_TRUE(target.flags & VECTOR_SORTED);
}

TEST(Vector, SortOrdersAnySize)
{
    // The sizes lie around the points where a further gap comes into use, such as 57 and 58 for
    // gap 57 or 131 and 133 for gap 132. Sizes 0 and 1 have no pair to compare.
    for (int n : {0, 1, 2, 23, 57, 58, 131, 133, 702, 1500}) {
        SCOPED_TRACE(n);
        Vector<Keyed> v = toVector(makeKeyed(n, 1000, 7));
        v.sort();
        EXPECT_TRUE(v.flags & VECTOR_SORTED);
        EXPECT_EQ(v.count, n);
        for (int i = 1; i < n; i++)
            ASSERT_LE(v.data[i - 1].key, v.data[i].key) << i;
    }
}

TEST(Vector, SortUsesGapSequenceFromItsStartRule)
{
    // Equal keys end in an order that depends on every gap used, so the
    // arrangement tells which gaps ran.
    struct Case {
        int count;
        std::vector<unsigned> gaps;       // what the rule gives
        std::vector<unsigned> otherGaps;  // a plausible wrong sequence
    };
    // In each row the first gap is the largest one below count: 57 elements start at gap 23, 58 at
    // gap 57.
    const Case cases[] = {
        {40, {23, 10, 4, 1}, {10, 4, 1}},
        {57, {23, 10, 4, 1}, {10, 4, 1}},
        {58, {57, 23, 10, 4, 1}, {23, 10, 4, 1}},
        {300, {132, 57, 23, 10, 4, 1}, {23, 10, 4, 1}},
        {800, {701, 301, 132, 57, 23, 10, 4, 1}, {301, 132, 57, 23, 10, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Only four distinct keys, so ties are plentiful. The ASSERT_NE below guards the test
        // itself: if both gap lists gave the same tags, a match would prove nothing.
        std::vector<Keyed> items = makeKeyed(c.count, 4, 3);
        Vector<Keyed> v = toVector(items);
        v.sort();
        std::vector<int> expected = shellSortTags(items, c.gaps);
        ASSERT_NE(expected, shellSortTags(items, c.otherGaps)) << "input does not tell them apart";
        EXPECT_EQ(tagsOf(v), expected);
    }
}

TEST(Vector, FindSortsWhenNeededAndBisects)
{
    Vector<short> empty;
    EXPECT_EQ(empty.find(3), -1);
    EXPECT_FALSE(empty.flags & VECTOR_SORTED);  // nothing sorted

    Vector<short> v;
    for (short x : {50, 10, 40, 20, 30})
        v.append(x);
    // Sorted, the values are 10 20 30 40 50, so 40 is at index 3. The misses cover a gap between
    // values, below the first and above the last.
    EXPECT_EQ(v.find(40), 3);
    EXPECT_TRUE(v.flags & VECTOR_SORTED);
    EXPECT_EQ(v.find(35), -1);
    EXPECT_EQ(v.find(5), -1);
    EXPECT_EQ(v.find(55), -1);

    // An append clears the sorted mark; the next find sorts again.
    v.append(15);
    EXPECT_FALSE(v.flags & VECTOR_SORTED);
    // The order is now 10 15 20 30 40 50, so 50 has moved from index 4 to 5. An index from an
    // earlier find does not survive an append.
    EXPECT_EQ(v.find(15), 1);
    EXPECT_EQ(v.find(50), 5);

    // A record found by a key of another type.
    Vector<Keyed> records;
    for (int k : {7, 3, 9, 1})
        records.append(Keyed{k, k * 100});
    // Sorting compares two Keyed records, while the search uses the overloads taking an int, so no
    // record has to be built for the key.
    int i = records.find(9);
    ASSERT_GE(i, 0);
    EXPECT_EQ(records.data[i].tag, 900);
    EXPECT_EQ(records.find(4), -1);

    Vector<int> many;
    // Keys go in descending, so sorting has to reverse them, and key k * 3 then lands at index k.
    // The final miss, 1, falls between 0 and 3.
    for (int k = 999; k >= 0; k--)
        many.append(k * 3);
    for (int k = 0; k < 1000; k++)
        ASSERT_EQ(many.find(k * 3), k);
    EXPECT_EQ(many.find(1), -1);
}

}  // namespace test_vector
