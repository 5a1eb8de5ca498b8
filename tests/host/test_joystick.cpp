// The joystick through SDL's virtual devices: which device is chosen, what its axes put into the
// channel frames, and what happens when it is unplugged. Devices are found by name, since the
// machine may have joysticks of its own.

#include "devicesimulate.h"
#include "lcdhost.h"
#include "sdljoystick.h"
#include "virtualjoystick.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace test_joystick {

namespace {

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override { lcdhost::driver(); }
    void TearDown() override
    {
        if (SDL_WasInit(SDL_INIT_JOYSTICK))
            SDL_Quit();
    }
};

constexpr int UNKNOWN = -2;

QString chosenName(const SDLJoystick& j)
{
    return j.isOpen() ? j.currentJoystick().name : QString("(none)");
}

TEST_F(JoystickTest, ChoosesThePrefixThenTheRememberedThenTheFirst)
{
    struct Case {
        std::vector<const char*> devices;
        int remembered;      // index into devices, -1 none, UNKNOWN a GUID no device has
        const char* chosen;  // null: the first device SDL lists
    };
    const Case cases[] = {
        {{"Gamepad A", "orvaStick"}, -1, "orvaStick"},      // prefix in any case
        {{"Gamepad A", "ORVA 1", "Orva 2"}, -1, "ORVA 1"},  // only the first such device
        {{"Gamepad A", "ORVA stick"}, 0, "ORVA stick"},     // the prefix beats the remembered one
        {{"Gamepad A", "Gamepad B"}, 1, "Gamepad B"},       // the remembered one beats the first
        {{"Gamepad A"}, -1, nullptr},
        {{"Orv"}, -1, nullptr},  // a short name is no prefix
        {{"Gamepad A", "Gamepad B"}, UNKNOWN, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<VirtualJoystick>> sticks;
        for (const char* name : c.devices) {
            sticks.push_back(std::make_unique<VirtualJoystick>(name, 2));
            ASSERT_TRUE(sticks.back()->attached()) << SDL_GetError();
        }
        auto joystick = std::make_unique<SDLJoystick>();
        if (c.remembered >= 0)
            joystick->setJoystick(sticks[c.remembered]->guid());
        if (c.remembered == UNKNOWN) {
            joystick->setJoystick("not a listed GUID");
            EXPECT_FALSE(joystick->isOpen());
        }
        joystick->chooseDevice();
        const QString expected
            = c.chosen ? QString(c.chosen) : QString::fromUtf8(SDL_JoystickNameForIndex(0));
        EXPECT_EQ(chosenName(*joystick), expected) << c.devices.front();
        sticks.clear();
        joystick.reset();  // SDL goes down with it
    }
}

TEST_F(JoystickTest, AxesFillTheChannelsAndAnUnpluggedStickFallsBackToTwo)
{
    auto stick = std::make_unique<VirtualJoystick>("ORVA test stick", 2, 10, 1);
    ASSERT_TRUE(stick->attached()) << SDL_GetError();
    DeviceSimulate link;
    link.run(20);  // chooses and opens
    SDLJoystick* joystick = link.getJoystick();
    ASSERT_TRUE(joystick->isOpen());
    EXPECT_EQ(joystick->currentJoystick().buttonsCount, 10);
    EXPECT_EQ(joystick->currentJoystick().hatsCount, 1);
    stick->setAxis(0, -32768);
    stick->setAxis(1, 16384);
    link.run(20);  // reads
    EXPECT_EQ(joystick->getCurrentAxes().keys(), (QList<uchar>{0, 1}));

    uint8_t frame[DeviceSimulate::TX_MAX] = {};
    ASSERT_EQ(link.addPPM(frame, 5), 5 + 49);
    EXPECT_EQ(frame[5], 48);
    auto channel = [&](int i) { return frame[6 + 2 * i] | frame[7 + 2 * i] << 8; };
    EXPECT_EQ(channel(0), 12000 - 4000);  // -32768 * 4000 / 32767 truncated toward zero
    EXPECT_EQ(channel(1), 12000 + 16384 * 4000 / 32767);
    for (int i = 2; i < 24; i++)
        EXPECT_EQ(channel(i), 12000) << i;

    stick->unplug();
    link.run(20);  // the read finds it gone
    EXPECT_FALSE(joystick->isOpen());
    EXPECT_EQ(link.addPPM(frame, 5), 5 + 5);
    EXPECT_EQ(frame[5], 4);

    stick = std::make_unique<VirtualJoystick>("ORVA test stick", 2);
    link.run(20);  // plugged in again: chosen again
    EXPECT_TRUE(joystick->isOpen());
    EXPECT_EQ(joystick->currentJoystick().name, "ORVA test stick");
    stick.reset();
}

// A stick unplugged and plugged in again many times, with looks in between that find nothing, is
// read every time it is back (a look that brings the joystick layer up again must not leave it
// counted as down).
TEST_F(JoystickTest, AStickPluggedInAgainAndAgainIsReadEveryTime)
{
    SDLJoystick joystick;
    auto stick = std::make_unique<VirtualJoystick>("Gamepad plugged again", 1);
    ASSERT_TRUE(stick->attached()) << SDL_GetError();
    joystick.setJoystick(stick->guid());
    ASSERT_TRUE(joystick.isOpen());
    // Three inits a round reach every count of SDL's 8-bit reference counter within 256 rounds.
    for (int round = 0; round < 256; round++) {
        stick->unplug();
        joystick.processEvent();
        ASSERT_FALSE(joystick.isOpen()) << "round " << round;
        joystick.scan();  // nothing there
        stick = std::make_unique<VirtualJoystick>("Gamepad plugged again", 1);
        joystick.scan();  // the remembered stick is current again
        ASSERT_TRUE(joystick.isOpen()) << "round " << round;
        const int16_t position = int16_t(round * 100 + 1);
        stick->setAxis(0, position);
        joystick.processEvent();
        ASSERT_EQ(joystick.getCurrentAxes().value(0), position) << "round " << round;
    }
}

}  // namespace

}  // namespace test_joystick
