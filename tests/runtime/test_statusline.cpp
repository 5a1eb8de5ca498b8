// The status line: the message text with its expiry, the voice announcement that goes with it,
// and the cut of a text longer than the line.

#include "platform/firmware_clock.h"
#include "runtime/statusline.h"

#include <gtest/gtest.h>

#include <string>

namespace test_statusline {

namespace {

constexpr uint32_t NOW = 50000;

uint32_t fixedNow()
{
    return NOW;
}

void noSleep(uint32_t)
{
}

const FirmwareClock fixedClock{fixedNow, noSleep};

// A clock that stands still, and an empty line before and after each test.
class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setFirmwareClock(&fixedClock);
        StatusLine::clearStatusMessage();
    }
    void TearDown() override
    {
        StatusLine::clearStatusMessage();
        setFirmwareClock(nullptr);
    }
};

}  // namespace

TEST_F(StatusLineTest, TextAndVoiceAnnouncement)
{
    using namespace StatusLine;
    setStatusMessage("Saved", 2);
    EXPECT_STREQ(statusMessage.text, "Saved");
    EXPECT_EQ(messageNew, 1);
    EXPECT_EQ(messageTimeout, NOW + 2000);

    // The same class and type do not raise the announcement again while it stands.
    setStatusMessage("Alarm", 3, 7, 2);
    EXPECT_EQ(messageVoiceWaiting, 1);
    uint8_t cls = 0, type = 0;
    getNewVoiceMessage(&cls, &type);
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(messageVoiceWaiting, 0);
    setStatusMessage("Alarm", 3, 7, 2);
    EXPECT_EQ(messageVoiceWaiting, 0);
    cls = type = 99;
    getNewVoiceMessage(&cls, &type);  // nothing waiting: untouched
    EXPECT_EQ(cls, 99);
    setStatusMessage("Alarm", 3, 8, 2);
    EXPECT_EQ(messageVoiceWaiting, 1);
    // A plain message clears the announcement.
    setStatusMessage("Plain", 2);
    EXPECT_EQ(messageVoiceWaiting, 0);
    EXPECT_EQ(messageClass, 0);
    EXPECT_EQ(messageType, 0);

    // Empty and null texts clear the line.
    setStatusMessage("", 2);
    EXPECT_EQ(statusMessage.length, 0);
    EXPECT_EQ(messageNew, 0);
    setStatusMessage("Again", 2);
    setStatusMessage(static_cast<String*>(nullptr), 5);
    EXPECT_EQ(statusMessage.length, 0);
    EXPECT_EQ(messageTimeout, NOW);  // as with 0 seconds
    setStatusMessage("Again", 2);
    setStatusMessage(static_cast<String*>(nullptr), 1, 1, 5);
    EXPECT_EQ(statusMessage.length, 0);
}

TEST_F(StatusLineTest, LongMessageIsCutAtACharacterBoundary)
{
    using namespace StatusLine;
    std::string text(58, 'a');
    text += "\xC3\xA9\xC3\xA9";  // two two-byte characters from byte 58 on
    setStatusMessage(text.c_str(), 1);
    EXPECT_EQ(std::string(statusMessage.text), std::string(58, 'a'));
    const std::string exact(59, 'b');
    setStatusMessage(exact.c_str(), 1);
    EXPECT_EQ(std::string(statusMessage.text), exact);
    setStatusMessage(std::string(200, 'c').c_str(), 1);
    EXPECT_EQ(statusMessage.length, 59);
}

TEST_F(StatusLineTest, ClearForgetsTheAnnouncement)
{
    using namespace StatusLine;
    setStatusMessage("Alarm", 3, 7, 2);
    clearStatusMessage();
    EXPECT_EQ(statusMessage.length, 0);
    EXPECT_EQ(messageNew, 0);
    EXPECT_EQ(messageTimeout, 0u);
    EXPECT_EQ(messageVoiceWaiting, 0);
    // The same announcement set again is new after a clear.
    setStatusMessage("Alarm", 3, 7, 2);
    EXPECT_EQ(messageVoiceWaiting, 1);
}

}  // namespace test_statusline
