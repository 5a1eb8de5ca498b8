// The sounds of device messages from msg.jsn: the exact entry, the class default, clamps,
// malformed entries and a file read anew for every message.

#include <gtest/gtest.h>

#include <string>

#include "audio/voice.h"
#include "tempuserdir.h"

namespace test_voicemessage {

namespace {

class VoiceMessage : public ::testing::Test {
protected:
    TempUserDir dir;
    Voice voice;

    void SetUp() override
    {
        dir.writeFile("Voice/xx/numbers.jsn", R"([{"Type":0,"Groups":"21"}])");
        ASSERT_EQ(voice.setLocale("xx"), 0);
    }
    void messages(const std::string& entries) { dir.writeFile("Voice/xx/msg.jsn", "[" + entries + "]"); }
};

// An item no lookup would produce, to see whether it was touched.
AudioItem untouched()
{
    AudioItem item;
    item.type = AUDIO_TONE;
    item.tone.freq = 1234;
    return item;
}

}  // namespace

TEST_F(VoiceMessage, TheExactEntryWinsOverTheClassDefault)
{
    messages(R"({"Class":5,"ID":0,"Type":1,"Freq":1000},
                {"Class":5,"ID":7,"Type":2,"File":"warn.wav","Vib":3},
                {"Class":5,"ID":9,"Type":0},
                {"Class":6,"ID":1,"Type":1,"Freq":50,"Cnt":0,"Length":9000,"Vib":12},
                {"Class":7,"ID":1,"Type":1,"Freq":900},
                {"Class":7,"ID":0,"Type":1,"Freq":700,"Cnt":3},
                {"Class":7,"ID":0,"Type":1,"Length":20})");
    struct Case {
        int cls, id;
        int type;
        int freq, length, cnt, vib;
        const char* file;
    };
    const Case cases[] = {
        {5, 7, AUDIO_FILE, 0, 0, 0, 3, "warn.wav"},
        {5, 8, AUDIO_TONE, 1000, 100, 1, 0, nullptr},  // the class default with its defaults
        {5, 9, AUDIO_TONE, 1000, 100, 1, 0, nullptr},  // an exact entry without sound does not win
        {5, 0, AUDIO_TONE, 1000, 100, 1, 0, nullptr},  // ID 0 asked for: an exact match
        {6, 1, AUDIO_TONE, 200, 8000, 1, 8, nullptr},  // clamped
        {7, 1, AUDIO_TONE, 900, 100, 1, 0, nullptr},   // the first exact entry stops the search
        {7, 2, AUDIO_TONE, 700, 20, 3, 0, nullptr},    // class defaults overwrite field by field
        {6, 7, AUDIO_TONE, 1234, 100, 1, 0, nullptr},  // nothing found: untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cls) + "/" + std::to_string(c.id));
        AudioItem item = untouched();
        ASSERT_EQ(voice.processVoiceMessage(c.cls, c.id, &item), 0);
        // Copies: the packed item's fields cannot be bound by reference.
        EXPECT_EQ(int(item.type), c.type);
        EXPECT_EQ(int(item.vib), c.vib);
        if (c.file) {
            EXPECT_STREQ(item.file, c.file);
        } else {
            EXPECT_EQ(int(item.tone.freq), c.freq);
            EXPECT_EQ(int(item.tone.length), c.length);
            EXPECT_EQ(int(item.tone.cnt), c.cnt);
        }
    }
}

TEST_F(VoiceMessage, MalformedEntriesFailOnlyWhereTheyAreExamined)
{
    const std::string longFile = R"("File":"abcdefghijk.wav")";  // 15 bytes
    struct Case {
        std::string entries;
        int result;
    };
    const Case cases[] = {
        {R"({"Class":5,"ID":7,"Type":2,)" + longFile + "}", 5},
        {R"({"Class":5,"ID":0,"Type":2,)" + longFile + "}", 5},
        {R"({"Class":5,"ID":7,"Type":3})", 5},  // clamped to a file without one
        {R"({"Class":5,"Type":1})", 5},
        {R"({"ID":7,"Type":1})", 5},
        {R"({"Class":5,"ID":7})", 5},
        {R"({"Class":5,"ID":8,"Type":2,)" + longFile + R"(},{"Class":6,"ID":7,"Type":2,)" + longFile + "}",
         0},
        // Past the exact entry nothing is read.
        {R"({"Class":5,"ID":7,"Type":1},{"Class":5})", 0},
        {R"({"Class":5,"ID":7,"Type":1},@)", 0},
        {R"({"Class":5,"ID":7,"Type":1}, 3, "text")", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        messages(c.entries);
        AudioItem item;
        EXPECT_EQ(voice.processVoiceMessage(5, 7, &item), c.result);
    }
}

TEST_F(VoiceMessage, TheFileIsReadForEveryMessage)
{
    AudioItem item;
    EXPECT_EQ(voice.processVoiceMessage(5, 7, &item), 5);  // no msg.jsn
    messages(R"({"Class":5,"ID":7,"Type":2,"File":"one.wav"})");
    ASSERT_EQ(voice.processVoiceMessage(5, 7, &item), 0);
    EXPECT_STREQ(item.file, "one.wav");
    messages(R"({"Class":5,"ID":7,"Type":2,"File":"two.wav"})");
    ASSERT_EQ(voice.processVoiceMessage(5, 7, &item), 0);
    EXPECT_STREQ(item.file, "two.wav");

    voice.loaded = 0;
    EXPECT_EQ(voice.processVoiceMessage(5, 7, &item), 2);
}

}  // namespace test_voicemessage
