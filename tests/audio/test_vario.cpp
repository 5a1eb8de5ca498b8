// The vario tone value: run state and mode, received letters with their age, a telemetry sensor
// through dead zones and ranges, the smoothing, and the value written by Lua.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/vario.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/telemetry.h"

namespace test_vario {

namespace {

constexpr uint32_t SENSOR = 0x00120021;

class VarioTone : public ::testing::Test {
protected:
    Model& m = config.model;
    Vario& v = config.model.vario;

    void SetUp() override
    {
        m.runState = 4;
        v.reset();
        v.settings[0].enabled = 1;
        varioAlarm = 0;
        varioAlarmTimeout = 0;
    }
    void TearDown() override
    {
        m.telemDetect.clear();
        varioAlarm = 0;
        varioAlarmTimeout = 0;
    }

    void sensor(int32_t value, uint8_t decimals, const char* unit)
    {
        m.telemDetect.clear();
        Telemetry t(SENSOR, 1);
        t.value = value;
        t.decimals = decimals;
        std::strncpy(t.unit, unit, sizeof t.unit);
        t.age = 0;
        ASSERT_EQ(m.telemDetect.append(t), 0);
        v.mode = VARIO_SENSOR;
        v.settings[0].sensorId = SENSOR;
        v.settings[0].sensorParam = 1;
    }

    struct Reading {
        int16_t value;
        bool noValue;
        bool flag;
    };
    Reading read(bool peek, short ms = 20)
    {
        Reading r{0, false, false};
        r.value = v.getAlarmValue(&r.flag, peek, &r.noValue, ms, nullptr);
        return r;
    }
};

}  // namespace

TEST_F(VarioTone, SilentWhenOffBeforeNormalRunOrWithTheSetDisabled)
{
    v.mode = VARIO_LUA;
    v.toneValue = 40;
    EXPECT_EQ(read(false).value, 40);
    m.runState = 3;
    Reading r = read(true);
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(r.noValue);
    m.runState = 4;
    v.mode = VARIO_OFF;
    EXPECT_TRUE(read(true).noValue);
    v.mode = VARIO_LUA;
    v.settings[0].enabled = 0;
    r = read(false);
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(r.noValue);
    EXPECT_EQ(read(true).value, 40);  // the form's view ignores the enabled flag
}

TEST_F(VarioTone, LuaValueAndSilence)
{
    v.mode = VARIO_LUA;
    v.toneValue = VARIO_SILENT;
    Reading r = read(false);
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(r.noValue);
    v.toneValue = 50;
    v.luaFlag = 1;
    r = read(false);
    EXPECT_EQ(r.value, 50);
    EXPECT_FALSE(r.noValue);
    EXPECT_TRUE(r.flag);
    bool noDeadZone = false;
    bool noValue = true;
    v.getAlarmValue(nullptr, false, &noValue, 20, &noDeadZone);
    EXPECT_TRUE(noDeadZone);
}

TEST_F(VarioTone, LettersGlideTowardTheirValueAndAgeOut)
{
    v.mode = VARIO_LETTERS;
    varioAlarm = 'H';
    std::vector<int> values;
    for (int i = 0; i < 3; i++)
        values.push_back(read(false).value);
    EXPECT_EQ(values, (std::vector<int>{12, 23, 32}));
    EXPECT_EQ(read(true).value, 32);  // peek neither ages nor smooths
    EXPECT_EQ(varioAlarmTimeout, 30);

    // With 20 ms cycles the letter goes on the 21st call after it arrived.
    varioAlarm = 'E';
    varioAlarmTimeout = 0;
    for (int i = 0; i < 20; i++)
        read(false);
    EXPECT_EQ(varioAlarm, 'E');
    EXPECT_EQ(varioAlarmTimeout, 200);
    read(false);
    EXPECT_EQ(varioAlarm, 0);

    // An age near the top saturates rather than making the letter young again.
    varioAlarm = 'S';
    varioAlarmTimeout = 190;
    read(false, 200);
    EXPECT_EQ(varioAlarmTimeout, 255);
    read(false);
    EXPECT_EQ(varioAlarm, 0);

    for (const auto& [letter, target] : {std::pair{0x40, -100},
                                         {'O', -75},
                                         {'M', -50},
                                         {'T', -25},
                                         {'E', 25},
                                         {'I', 50},
                                         {'S', 75},
                                         {'H', 100},
                                         {'A', 0},
                                         {'?', 0},
                                         {'U', 0}})
        EXPECT_EQ(Vario::letterTarget(uint8_t(letter)), target) << char(letter);
}

TEST_F(VarioTone, AVerticalSpeedSensorIsUsedUnsmoothed)
{
    sensor(150, 2, "m/s");  // 1.50 m/s
    v.settings[0].decimals = 1;
    v.settings[0].maximum = 50;  // 5.0 m/s
    Reading r = read(true);
    EXPECT_EQ(r.value, 30);
    EXPECT_FALSE(r.noValue);
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(v.toneValue, 30);  // stored also by a peek

    sensor(15, 1, "m/s");  // one decimal: the unit is not looked at
    v.toneValue = 0;
    r = read(false);
    EXPECT_EQ(r.value, 7);  // a quarter of the way to 30
    EXPECT_FALSE(r.flag);
    EXPECT_EQ(read(true).value, 7);
}

TEST_F(VarioTone, WithoutASensorTheValueGlidesToZero)
{
    v.mode = VARIO_SENSOR;
    v.toneValue = 80;
    Reading r = read(false);
    EXPECT_EQ(r.value, 60);
    EXPECT_TRUE(r.noValue);
    EXPECT_EQ(read(false).value, 45);
    sensor(5, 0, "m");
    m.telemDetect.data[0].age = 255;  // nothing received yet
    r = read(false);
    EXPECT_EQ(r.value, 33);
    EXPECT_TRUE(r.noValue);
}

TEST(VarioTarget, DeadZonesRangesAndLimits)
{
    VarioSettings s;
    s.centre = 10;
    s.maximum = 30010;
    s.minimum = -90;
    s.deadZonePos = 5;
    s.deadZoneNeg = -2;
    struct Case {
        int64_t x;
        int32_t target;
    };
    const Case cases[] = {
        {10, 0},
        {15, 0},  // at centre plus the dead zone
        {16, 1},  // just past it: never rounded to silence
        {600, 1},
        {3015, 10},
        {1000000, 100},
        {8, 0},  // at centre plus the negative dead zone
        {7, -1},
        {-40, -48},
        {-5000, -100},
        {INT64_C(1) << 40, 100},
        {-(INT64_C(1) << 40), -100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vario::sensorTarget(s, c.x), c.target) << c.x;
    s.maximum = s.centre;
    s.minimum = s.centre;
    EXPECT_EQ(Vario::sensorTarget(s, 1000), 0);
    EXPECT_EQ(Vario::sensorTarget(s, -1000), 0);
}

TEST(VarioSettingsSwitch, AnUnassignedSwitchChoosesTheFirstSet)
{
    Vario v;
    EXPECT_EQ(v.getCurrentSettingsIndex(), 0);
}

}  // namespace test_vario
