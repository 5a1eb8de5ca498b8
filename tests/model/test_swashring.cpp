// The swash ring leaves a cyclic vector inside the ring as it is, without the float form; outside
// it limits the vector to the ring. Either way it must give what the float form gives; the
// reference below is that form, kept as it stood.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "model/curvetable.h"
#include "model/cycleplan.h"

namespace test_swashring {

namespace {

struct Vector2 {
    int64_t nick, roll;
};

Vector2 referenceLimit(uint8_t ringValue, int64_t nick, int64_t roll)
{
    const float radius = 4000.0f * ringValue / 100;
    const float length = std::hypot(static_cast<float>(nick), static_cast<float>(roll));
    const float reach = length < radius ? length : radius;
    const float phi = std::atan2(static_cast<float>(roll), static_cast<float>(nick));
    return {roundToNearest(reach * std::cos(phi)), roundToNearest(reach * std::sin(phi))};
}

// Counts the vectors where the ring and the reference differ; the first one is reported.
int64_t mismatches(SwashRing& ring, uint8_t ringValue, int64_t nick, int64_t roll)
{
    int64_t n = nick, r = roll;
    ring.limit(ringValue, &n, &r);
    const Vector2 want = referenceLimit(ringValue, nick, roll);
    if (n == want.nick && r == want.roll)
        return 0;
    ADD_FAILURE() << "ring " << int(ringValue) << " at (" << nick << ", " << roll << "): (" << n << ", " << r
                  << ") instead of (" << want.nick << ", " << want.roll << ")";
    return 1;
}

}  // namespace

TEST(SwashRing, GivesTheFloatFormInsideOnAndOutsideTheRing)
{
    SwashRing ring;
    int64_t wrong = 0;
    // Every vector of a square reaching past ring 30, with that ring and with none; one object
    // throughout, so the remembered last vector is read too.
    for (const uint8_t ringValue : {0, 30}) {
        for (int64_t nick = -1250; nick <= 1250 && wrong < 5; nick++) {
            for (int64_t roll = -1250; roll <= 1250; roll++)
                wrong += mismatches(ring, ringValue, nick, roll);
        }
    }
    // The band around the ring's edge, where the exact and the float comparison can disagree,
    // for rings across the whole range.
    for (const uint8_t ringValue : {2, 3, 50, 80, 99, 100, 127, 200, 254, 255}) {
        const int64_t radius = 40 * int64_t(ringValue);
        for (int64_t nick = -radius - 2; nick <= radius + 2 && wrong < 5; nick++) {
            const int64_t rest = radius * radius - nick * nick;
            const int64_t edge = rest > 0 ? static_cast<int64_t>(std::sqrt(static_cast<double>(rest))) : 0;
            for (int64_t d = -3; d <= 3; d++) {
                wrong += mismatches(ring, ringValue, nick, edge + d);
                wrong += mismatches(ring, ringValue, nick, -edge - d);
            }
        }
    }
    // Random vectors over the whole reach of the servo inputs, for the largest ring.
    std::mt19937_64 random(73);
    std::uniform_int_distribution<int64_t> any(-70000, 70000), near(-10300, 10300);
    for (int i = 0; i < 400000 && wrong < 5; i++) {
        wrong += mismatches(ring, 255, near(random), near(random));
        wrong += mismatches(ring, static_cast<uint8_t>(random()), any(random), any(random));
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace test_swashring
