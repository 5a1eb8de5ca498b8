// The timer announcement lists (defaults, clamps, rejects, the 80-item limit, the kept copy of a
// list that failed) and playing an item.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audiomessage.h"
#include "audio/soundrecord.h"
#include "model/config.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/statusline.h"
#include "tempuserdir.h"

namespace test_audiomessage {

namespace {

// The fixture writes the same file as "TimerB1.jsn", so the tests need the folder of TempUserDir
// to be the current one.
constexpr const char* LIST = "./TimerB1.jsn";

struct Item {
    int time, type, freq, length, cnt, vib;
    std::string file;

    bool operator==(const Item& o) const
    {
        return time == o.time && type == o.type && freq == o.freq && length == o.length && cnt == o.cnt
            && vib == o.vib && file == o.file;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Item;
// a failed comparison then prints the members.
void PrintTo(const Item& i, std::ostream* os)
{
    *os << "{" << i.time << "," << i.type << "," << i.freq << "," << i.length << "," << i.cnt << "," << i.vib
        << "," << i.file << "}";
}

Item tone(int time, int freq, int length, int cnt, int vib = 0)
{
    return {time, AUDIO_TONE, freq, length, cnt, vib, ""};
}

std::vector<Item> items(const Vector<AudioItem>& list)
{
    std::vector<Item> out;
    for (unsigned i = 0; i < list.count; i++) {
        const AudioItem& a = list.data[i];
        // The type decides which members are read, and a file item reports 0 for the tone members.
        // strnlen bounds the name in case it fills the array without a terminator.
        if (a.type == AUDIO_FILE)
            out.push_back(
                {a.time, a.type, 0, 0, 0, a.vib, std::string(a.file, strnlen(a.file, sizeof a.file))});
        else
            out.push_back({a.time, a.type, a.tone.freq, a.tone.length, a.tone.cnt, a.vib, ""});
    }
    return out;
}

// The file's objects member by member, in file order; missing members read as -1.
std::vector<Item> fileItems(const char* path)
{
    Json json;
    std::vector<Item> out;
    // A file that can't be parsed or isn't an array gives an empty result, which fails the
    // comparison with the sixteen defaults.
    if (json.Parse(ReadChunk, nullptr, path, nullptr) != JSON_OK || json.root.kind != JSON_ARRAY)
        return out;
    Vector<JsonValue*>* array = json.root.getArray();
    for (int i = 0; i < array->count; i++) {
        Vector<JsonKeyValue*>* o = Json::findObject(i, array);
        auto get = [o](const char* key) {
            // findInt gives null for a missing member; -1 keeps that apart from a stored 0, as
            // with the "Vib" the defaults leave out.
            const int* v = Json::findInt(key, o);
            return v ? *v : -1;
        };
        const String* file = Json::findString("File", o);
        out.push_back({get("Time"), get("Type"), get("Freq"), get("Length"), get("Cnt"), get("Vib"),
                       file ? std::string(file->text, file->length) : ""});
    }
    return out;
}

std::vector<Item> defaultsInFileOrder()
{
    std::vector<Item> d{{0, AUDIO_TONE, 5500, 1000, 1, -1, ""}};
    for (int t = -1; t >= -5; t--)
        d.push_back({t, AUDIO_TONE, 5500, 200, 1, -1, ""});
    for (int t = -6; t >= -10; t--)
        d.push_back({t, AUDIO_TONE, 4000, 200, 1, -1, ""});
    // cnt is 2 in the first pass only and t == -30 overrides it, so the counts are 2 at -20, 3 at
    // -30 and 1 at -40, -50 and -60.
    for (int t = -20, cnt = 2; t >= -60; t -= 10, cnt = 1)
        d.push_back({t, AUDIO_TONE, 4000, 200, t == -30 ? 3 : cnt, -1, ""});
    return d;
}

class TimerLists : public ::testing::Test {
protected:
    TempUserDir dir;
    Vector<AudioItem> list{MAX_TIMER_AUDIO_ITEMS, true};

    void load(const std::string& content)
    {
        dir.writeFile("TimerB1.jsn", content);
        // ASSERT_EQ in a helper returns from load() only; the calling test goes on after a
        // failure.
        ASSERT_EQ(loadTimeAudio(LIST, list), 0);
    }
    bool isDefault() const { return list.count == 16 && list.data[0].time == -60 && list.data[15].time == 0; }
};

}  // namespace

TEST_F(TimerLists, AMissingListIsMadeWithTheDefaults)
{
    ASSERT_EQ(loadTimeAudio(LIST, list), 0);
    EXPECT_EQ(fileItems(LIST), defaultsInFileOrder());  // 0 first, -60 last, no "Vib"
    ASSERT_TRUE(isDefault());                           // in memory from -60 to 0
    EXPECT_TRUE(list.flags & VECTOR_SORTED);
    EXPECT_EQ(items(list)[0], tone(-60, 4000, 200, 1));
    // -60 to -20 take indexes 0 to 4 and -10 to -1 take 5 to 14, so -2 is at 13.
    EXPECT_EQ(items(list)[13], tone(-2, 5500, 200, 1));
    EXPECT_EQ(dir.readFile("TimerB1.jsn.bak"), "");  // nothing to keep
}

TEST_F(TimerLists, ItemsAreClampedAndSortedByTime)
{
    // Too high: frequency 100000 becomes 8000, count 99 becomes 10 and time 40000 becomes 32767.
    // Too low: frequency 10 becomes 200, length 1 becomes 10 and vibration -4 becomes 0. Left out:
    // length reads as 100, count as 1 and vibration as 0. Keys match in any case, type 0 is
    // skipped without failing the list, and type 9 with a file loads as a file item.
    const std::string content = R"([
        {"Time": 5, "Type": 1, "Freq": 100000},
        {"time": 40000, "TYPE": 1, "Freq": 10, "Length": 1, "Cnt": 99, "Vib": -4},
        {"Time": 7, "Type": 0},
        {"Time": -3, "Type": 2, "File": "abcdefghij.wav", "Vib": 3, "Freq": 1},
        {"Time": 1, "Type": 9, "File": "x.wav", "Extra": [1, 2]}
    ])";
    load(content);
    EXPECT_EQ(items(list),
              (std::vector<Item>{{-3, AUDIO_FILE, 0, 0, 0, 3, "abcdefghij.wav"},
                                 {1, AUDIO_FILE, 0, 0, 0, 0, "x.wav"},
                                 tone(5, 8000, 100, 1),
                                 tone(32767, 200, 10, 10)}));
    // A list that loads is never written: the "Vib" of the file stays.
    EXPECT_EQ(dir.readFile("TimerB1.jsn"), content);
}

TEST_F(TimerLists, AMalformedListIsKeptAsideAndReplacedByTheDefaults)
{
    const std::string older = "older copy";
    const std::string cases[] = {
        R"([{"Type": 0}])",                                        // no "Time"
        R"([{"Time": 3}])",                                        // no "Type"
        R"([{"Time": 3, "Type": 2}])",                             // a file item without a file
        R"([{"Time": 3, "Type": 2, "File": 5}])",                  // a "File" of another type
        R"([{"Time": 3, "Type": 2, "File": "abcdefghijk.wav"}])",  // 15 bytes
        R"([{"Time": 3, "Type": "1"}])",
        "[{\"Time\": 3,",
        "",
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        // Written again for each case, because the pass before replaced it; without it the empty
        // content could not be told from a backup that was never made.
        dir.writeFile("TimerB1.jsn.bak", older);
        load(content);
        // From the second case on, list still holds the sixteen items of the case before, so the
        // count also shows that loading doesn't add to them.
        EXPECT_TRUE(isDefault());
        EXPECT_EQ(fileItems(LIST), defaultsInFileOrder());
        EXPECT_EQ(dir.readFile("TimerB1.jsn.bak"), content);  // replacing the older copy
    }
}

TEST_F(TimerLists, EightyItemsStopTheListWithoutAnError)
{
    std::string content = "[";
    for (int i = 0; i < 81; i++)
        content += (i ? "," : "") + std::string(R"({"Time":)") + std::to_string(-i) + R"(,"Type":1})";
    content += "]";
    load(content);
    ASSERT_EQ(list.count, 80u);
    // The limit cuts in file order, not by time: the times run from 0 down to -80, so the item
    // dropped is the one that would have sorted first.
    EXPECT_EQ(list.data[0].time, -79);  // the 81st (-80) is left out
    EXPECT_EQ(dir.readFile("TimerB1.jsn"), content);
}

TEST_F(TimerLists, WritingIntoAMissingFolderFails)
{
    loadDefaultTimeAudio(list);
    EXPECT_EQ(saveTimeAudio("./missing/TimerB1.jsn", list), 18);
    EXPECT_EQ(saveTimeAudio(LIST, list), 0);
    EXPECT_EQ(fileItems(LIST), defaultsInFileOrder());
    // A failed write of the defaults leaves them in memory.
    dir.writeFile("Dir/TimerV.jsn/inside", "");  // a folder where the file should be
    Vector<AudioItem> other{MAX_TIMER_AUDIO_ITEMS, true};
    // Loading returns 0 although the defaults could not be written, so a caller can't learn of the
    // failed write from this result.
    ASSERT_EQ(loadTimeAudio("./Dir/TimerV.jsn", other), 0);
    EXPECT_EQ(other.count, 16u);
    EXPECT_EQ(dir.readFile("Dir/TimerV.jsn.bak"), "");  // only a plain file is kept aside
}

TEST(PlayAudioItem, VibratesOnlyInModesZeroAndTwoAndAlwaysShowsOn)
{
    AudioItem item;
    item.type = AUDIO_FILE;
    std::snprintf(item.file, sizeof item.file, "%s", "alarm.wav");
    item.vib = 5;
    AUDIO_playbackVolume = 60;
    for (uint8_t mode = 0; mode < 4; mode++) {
        SCOPED_TRACE(int(mode));
        const bool vibrates = mode == 0 || mode == 2;
        StatusLine::clearStatusMessage();
        // The status text, the sound record and the vibration state outlive a call, so each pass
        // clears them; otherwise a result of the mode before could satisfy the checks.
        SoundRecord::clear();
        vibrationState2 = 0;
        playAudioItem(&item, mode, false);
        EXPECT_EQ(std::string(StatusLine::statusMessage.text, StatusLine::statusMessage.length), "On");
        EXPECT_EQ(vibrationState2 != 0, vibrates);
        ASSERT_EQ(SoundRecord::size(), 1u);
        char line[200];
        SoundRecord::format(SoundRecord::at(0), line, sizeof line);
        EXPECT_STREQ(line, vibrates ? "file alarm.wav vol 60 vib 5" : "file alarm.wav vol 60 vib 0");
    }
    playAudioItem(nullptr, 0, true);
    // The one record is from the last pass of the loop: a null item adds none.
    EXPECT_EQ(SoundRecord::size(), 1u);
}

}  // namespace test_audiomessage
