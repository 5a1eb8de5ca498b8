// The sound-file choice list the sound, alarm and flight-mode forms offer.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/audiomessage.h"
#include "audio/voice.h"
#include "runtime/vector.h"

namespace test_audiofiles {

namespace {

Filestr named(const char* text)
{
    Filestr f;
    std::strncpy(f.name, text, sizeof f.name - 1);
    return f;
}

TEST(AudioFiles, ListHoldsOnlyNoFileWithPointersIntoIt)
{
    // Both lists start with leftovers, so a fill that only appended would leave three names and
    // two pointers instead of one each.
    Vector<Filestr> names(500, false);
    Vector<const char*> pointers(500, false);
    names.append(named("old.wav"));
    names.append(named("older.wav"));
    static const char stale[] = "stale";
    pointers.append(stale);

    prepareAudioFiles(names, pointers);

    ASSERT_EQ(names.count, 1);
    EXPECT_STREQ(names.data[0].name, "...");
    EXPECT_TRUE(names.flags & VECTOR_SORTED);
    ASSERT_EQ(pointers.count, 1);
    // EXPECT_EQ on two char pointers compares addresses, not text: the entry must point into the
    // storage of names, so it holds only while that storage stays in place.
    EXPECT_EQ(pointers.data[0], names.data[0].name);

    // A second fill (a form opened again) still leaves one entry each.
    prepareAudioFiles(names, pointers);
    EXPECT_EQ(names.count, 1);
    EXPECT_EQ(pointers.count, 1);
    EXPECT_EQ(pointers.data[0], names.data[0].name);
}

TEST(AudioFiles, NamesOrderWithoutRegardToCase)
{
    Vector<Filestr> names(8, false);
    for (const char* n : {"beta.wav", "Alpha.wav", "GAMMA.wav", "alpha.mp3"})
        names.append(named(n));
    // By byte value the capitals would come first, "Alpha.wav" and then "GAMMA.wav"; without case
    // the two alphas tie up to the dot, and "mp3" goes before "wav".
    names.sort();
    EXPECT_STREQ(names.data[0].name, "alpha.mp3");
    EXPECT_STREQ(names.data[1].name, "Alpha.wav");
    EXPECT_STREQ(names.data[2].name, "beta.wav");
    EXPECT_STREQ(names.data[3].name, "GAMMA.wav");
    EXPECT_FALSE(named("ABC") < named("abc"));
    EXPECT_FALSE(named("abc") < named("ABC"));
}

}  // namespace

}  // namespace test_audiofiles
