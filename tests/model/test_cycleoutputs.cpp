// The function stage's values in the output vector: where the servo stage empties the vector again,
// the transform leaves out the puts that would take their places in order and sets their marks
// alone. The puts as they were are kept here as the reference.

#include <gtest/gtest.h>

#include "model/cycleoutputs.h"

namespace test_cycleoutputs {

namespace {

// The transform's puts before the shortcut.
void referencePut(Vector<short>& out, unsigned i, short value)
{
    if (i == out.count && i < out.capacity && !(out.flags & VECTOR_FIXED)
        && (out.limit == 0 || i < out.limit)) {
        out.data[i] = value;
        out.count = static_cast<uint16_t>(i + 1);
        out.flags = static_cast<uint8_t>((out.flags | VECTOR_PAST_END) & ~VECTOR_SORTED);
        return;
    }
    short& slot = out[i];
    if (i < out.count)
        slot = value;
    else
        out.flags |= VECTOR_ALLOC_FAILED;
}

void referenceEmpty(Vector<short>& out)
{
    out.clear();
    out.flags &= ~VECTOR_SORTED;
}

// A vector with the given limit and storage kind, grown by `filled` elements and carrying `marks`
// (with the bits the vector leaves alone).
void prepare(Vector<short>& v, unsigned filled, uint8_t marks)
{
    for (unsigned i = 0; i < filled; i++)
        v.append(static_cast<short>(i));
    v.flags = static_cast<uint8_t>((v.flags & VECTOR_FIXED) | marks);
}

}  // namespace

// Every count of values up to past the storage, onto vectors with and without a limit, of fixed
// and growing storage, grown or not, with every mark set or not: the marks, the count and the
// storage come out as the puts left them, once the servo stage empties the vector.
TEST(CycleOutputs, ValuesLeftOutLeaveWhatTheirPutsLeft)
{
    const uint16_t limits[] = {0, 1, 5, 8, 12, 40};
    const unsigned fills[] = {0, 3, 8, 9, 20, 40};
    const uint8_t markSets[] = {0,
                                VECTOR_SORTED,
                                VECTOR_PAST_END,
                                VECTOR_ALLOC_FAILED,
                                VECTOR_SORTED | VECTOR_PAST_END | VECTOR_ALLOC_FAILED,
                                0xF0 | VECTOR_SORTED};
    int leftOut = 0, put = 0;
    for (uint16_t limit : limits) {
        for (bool fixed : {false, true}) {
            for (unsigned filled : fills) {
                for (uint8_t marks : markSets) {
                    for (unsigned n = 0; n <= 45; n++) {
                        Vector<short> before(limit, fixed), after(limit, fixed);
                        prepare(before, filled, marks);
                        prepare(after, filled, marks);

                        referenceEmpty(before);
                        for (unsigned i = 0; i < n; i++)
                            referencePut(before, i, static_cast<short>(7 * i - 100));
                        referenceEmpty(before);

                        cycleoutputs::emptyOutputs(after);
                        if (cycleoutputs::takesInPlace(after, n)) {
                            cycleoutputs::putsInPlace(after, n);
                            leftOut++;
                        } else {
                            for (unsigned i = 0; i < n; i++)
                                cycleoutputs::putOutput(after, i, static_cast<short>(7 * i - 100));
                            put++;
                        }
                        cycleoutputs::emptyOutputs(after);

                        SCOPED_TRACE(testing::Message()
                                     << "limit " << limit << " fixed " << fixed << " filled " << filled
                                     << " marks " << int(marks) << " n " << n);
                        ASSERT_EQ(after.flags, before.flags);
                        ASSERT_EQ(after.count, before.count);
                        ASSERT_EQ(after.capacity, before.capacity);
                        ASSERT_EQ(after.limit, before.limit);
                    }
                }
            }
        }
    }
    // Both ways were taken.
    EXPECT_GT(leftOut, 0);
    EXPECT_GT(put, 0);
}

}  // namespace test_cycleoutputs
