// Free mixes at the ends of their settings through the cycle: a chain that only rises, swept
// with its stick from centre to full, never sends its servo back toward the other end. A wider
// value than a mix's 16-bit fields hold stops at the field's end instead of wrapping.

#include "cycletest.h"

namespace test_mixextremes {

namespace {

enum : int { IN_STICK = 0 };

constexpr uint8_t S_LINK_PLUS = 1 << 3;
constexpr uint8_t M_LINK_PLUS = 1 << 1;

// A mix at full intensity, always on, through a straight line from the origin.
FunctionMix fullMix(uint8_t extraBits)
{
    FunctionMix mix;
    mix.intensity = 100;
    mix.bits = MIX_DIRECTION | extraBits;
    return mix;
}

// A 3-point curve that rises steeply at its upper end: its last segment runs from 99 % to 100 %
// over the whole output range, so a master past 100 % reaches values far beyond 16 bits.
FunctionMix steepMix()
{
    FunctionMix mix = fullMix(0);
    mix.curveType = CURVE_3_POINT;
    const int8_t xs[3] = {-100, 99, 100};
    const int8_t ys[3] = {-125, -125, 125};
    for (int i = 0; i < 3; i++) {
        mix.pointsIn[i] = xs[i];
        mix.pointsOut[i] = ys[i];
    }
    return mix;
}

// Function `code` on the stick at 125 % rates on both sides.
void addStickFunction(Model& m, int16_t code)
{
    ModelFunction f = makeFunction(code);
    f.control = proportionalControl(IN_STICK);
    ASSERT_EQ(m.addFunction(f), 0);
    int8_t* rates = m.flightModes[0].functionSpecs.data[m.getFunctionIndexById(code)].dualRate;
    rates[0] = 125;
    rates[1] = 125;
}

void addMix(Model& m, const FunctionMix& mix, int16_t master, int16_t slave)
{
    ASSERT_EQ(m.addMix(mix, master, slave, true), 0);
}

class MixExtremes : public CycleTest {
protected:
    // The first servo's outputs with the stick from centre to full, a few cycles at each place
    // so that what one mix links into the next has come through.
    std::vector<short> sweep()
    {
        std::vector<short> values;
        for (int x = 0; x <= 4000; x += 10) {
            setHostPosition(IN_STICK, static_cast<int16_t>(x));
            for (int c = 0; c < 3; c++)
                cycle();
            values.push_back(out.data[0]);
        }
        return values;
    }
};

}  // namespace

TEST_F(MixExtremes, ARisingChainNeverSendsItsServoBack)
{
    struct Case {
        const char* name;
        void (*build)(Model&);
    };
    const Case cases[] = {
        // The mix's own result, far past 16 bits at the curve's steep end.
        {"result past 16 bits",
         [](Model& m) {
             addStickFunction(m, FUNC_USER_FIRST);
             addStickFunction(m, FUNC_USER_FIRST + 1);
             addMix(m, steepMix(), FUNC_USER_FIRST, FUNC_USER_FIRST + 1);
             m.servos.data[0].servoCode = SERVO_USER_FIRST + 1;
         }},
        // A 125 % share of a two-flap slave's servo in a result near the 16-bit end.
        {"share of a result near the end",
         [](Model& m) {
             m.wingType = 3;
             addStickFunction(m, FUNC_USER_FIRST);
             addStickFunction(m, FUNC_FLAP);
             FunctionMix mix = steepMix();
             mix.sOutput[0] = 125;
             addMix(m, mix, FUNC_USER_FIRST, FUNC_FLAP);
             m.servos.data[0].servoCode = SERVO_FLP_FIRST;
         }},
        // An aileron servo's share through a differential of 125 %, of a result near the end.
        {"differential of a share near the end",
         [](Model& m) {
             m.wingType = 1;
             addStickFunction(m, FUNC_USER_FIRST);
             addStickFunction(m, FUNC_AILERON);
             m.flightModes[0].aDiffPos[0] = 125;
             m.flightModes[0].aDiffNeg[0] = 125;
             FunctionMix mix = steepMix();
             mix.bits |= MIX_S_DIFF;
             addMix(m, mix, FUNC_USER_FIRST, FUNC_AILERON);
             m.servos.data[0].servoCode = SERVO_AIL_FIRST;
         }},
        // Three mixes shifted up by 125 % linked into the slave's total, which an M-Link mix
        // takes on: 5000 + 3 x 10000 at full stick.
        {"M-Link total past 16 bits",
         [](Model& m) {
             addStickFunction(m, FUNC_USER_FIRST);
             addStickFunction(m, FUNC_USER_FIRST + 1);
             addStickFunction(m, FUNC_USER_FIRST + 2);
             FunctionMix shifted = fullMix(S_LINK_PLUS);
             shifted.pointsOut[0] = 125;
             for (int i = 0; i < 3; i++)
                 addMix(m, shifted, FUNC_USER_FIRST, FUNC_USER_FIRST + 1);
             addMix(m, fullMix(M_LINK_PLUS), FUNC_USER_FIRST + 1, FUNC_USER_FIRST + 2);
             m.servos.data[0].servoCode = SERVO_USER_FIRST + 2;
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.build(m);
        m.runState = 4;
        const std::vector<short> values = sweep();
        int fallsAt = -1;  // the stick position where the servo first moves back
        for (size_t i = 1; i < values.size() && fallsAt < 0; i++) {
            if (values[i] < values[i - 1])
                fallsAt = static_cast<int>(i) * 10;
        }
        EXPECT_EQ(fallsAt, -1) << c.name;
        EXPECT_EQ(values.back(), 5000) << c.name;
    }
}

}  // namespace test_mixextremes
