// The voice rules tables: loading, failures and their line, gender masks, sort orders, labels,
// and the language folder a code may name.

#include <gtest/gtest.h>

#include <string>

#include "audio/voice.h"
#include "tempuserdir.h"

namespace test_voice {

namespace {

// The smallest general entry that loads: without "Groups" the load fails, as the first failure
// case shows.
const char* const GENERAL = R"({"Type":0,"Groups":"21"})";

// Builds a number entry whose range is the single value given: 10 yields From 10, To 10 and the
// file n10.wav. Extra members are appended as they are, so they must begin with their own comma.
std::string number(int from, const std::string& members = "")
{
    return R"({"Type":1,"From":)" + std::to_string(from) + R"(,"To":)" + std::to_string(from)
        + R"(,"File":"n)" + std::to_string(from) + R"(.wav")" + members + "}";
}

std::string rules(const std::vector<std::string>& entries)
{
    std::string s = "[\n";
    for (size_t i = 0; i < entries.size(); i++)
        s += (i ? ",\n" : "") + entries[i];
    return s + "\n]\n";
}

class VoiceTables : public ::testing::Test {
protected:
    TempUserDir dir;
    Voice voice;

    // Returns 0 on success and 5 on failure. One Voice serves all loads of a test, so these also
    // check that a load clears the state left by the one before.
    int load(const std::string& content)
    {
        dir.writeFile("rules.jsn", content);
        return voice.setLocaleFile("./rules.jsn");
    }
};

}  // namespace

TEST_F(VoiceTables, FailedLoadsLeaveTheVoiceUnloadedWithTheirLine)
{
    struct Case {
        const char* what;
        std::string content;
        int line;
    };
    const Case cases[] = {
        {"no Groups",
         "[\n"
         R"({"Type":0,"Minus-Mark":"m.wav"})"
         "\n]",
         2},
        {"type 5", rules({GENERAL, R"({"Type":5})"}), 3},
        {"type -1", rules({GENERAL, R"({"Type":-1})"}), 3},
        {"number without File", rules({GENERAL, R"({"Type":1,"From":1})"}), 3},
        {"file of 15 bytes", rules({GENERAL, R"({"Type":1,"File":"abcdefghijk.wav"})"}), 3},
        {"unit of 5 bytes", rules({GENERAL, R"({"Type":3,"File":"u.wav","Unit":"mAhXY"})"}), 3},
        {"label without File", rules({GENERAL, R"({"Type":2,"Label":"Height"})"}), 3},
        {"translation without Trans", rules({GENERAL, R"({"Type":4,"Label":"Height"})"}), 3},
        {"label of 45 bytes",
         rules({GENERAL, R"({"Type":2,"File":"a.wav","Label":")" + std::string(45, 'x') + "\"}"}), 3},
        {"syntax", "[\n{\"Type\":0,\n\"Groups\" \"21\"}]", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.content), 5);
        EXPECT_EQ(voice.loaded, 0);
        EXPECT_EQ(voice.errorLine, c.line);
    }
    EXPECT_EQ(voice.setLocaleFile("./missing.jsn"), 5);
    EXPECT_EQ(voice.errorLine, 1);
}

// The table takes 128 numbers. The error line is 1 for the bracket, 1 for the general entry and
// 128 for the numbers that fit, plus 1 for the entry in question: 131. Dropping that last entry
// makes the same rules load.
TEST_F(VoiceTables, TheEntryPastAFullTableFailsTheLoadAtItsLine)
{
    std::vector<std::string> entries{GENERAL};
    for (int i = 0; i < 129; i++)
        entries.push_back(number(i, R"(,"Gender":"1")"));
    EXPECT_EQ(load(rules(entries)), 5);
    EXPECT_EQ(voice.errorLine, 131);       // "[", the general entry, 128 numbers, then the 129th
    EXPECT_EQ(voice.numbers.count, 128u);  // kept, but unusable
    entries.pop_back();
    EXPECT_EQ(load(rules(entries)), 0);
    EXPECT_EQ(voice.errorLine, 0);
}

// The masks follow mask = (mask | bit) << 1 for each character, with anything but "1" counting as
// 0. "010" gives 0, 2, 4 and "1x1" gives 2, 4, 10. In "10000000" the bit is pushed out of the
// eight bits, which leaves 0.
TEST_F(VoiceTables, GenderStringsShiftInOneBitACharacter)
{
    struct Case {
        const char* gender;  // null: no "Gender" key
        uint8_t mask;
    };
    const Case cases[] = {{"010", 4},      {"1", 2},          {"100", 8},  {"001", 2},  {"111", 14},
                          {"10000000", 0}, {"01000000", 128}, {"1x1", 10}, {nullptr, 0}};
    std::vector<std::string> entries{GENERAL};
    for (int i = 0; i < int(std::size(cases)); i++)
        entries.push_back(
            number(i, cases[i].gender ? std::string(R"(,"Gender":")") + cases[i].gender + "\"" : ""));
    ASSERT_EQ(load(rules(entries)), 0);
    // The numbers are sorted by "From", which here is the case index, so entry i of the table
    // belongs to case i.
    for (int i = 0; i < int(std::size(cases)); i++)
        EXPECT_EQ(voice.numbers.data[i].gender, cases[i].mask)
            << (cases[i].gender ? cases[i].gender : "none");
}

TEST_F(VoiceTables, GeneralNamesOptionsAndOrders)
{
    ASSERT_EQ(
        load(rules({
            R"({"Type":0,"Minus-Mark":"abcdefghij.wav","Decimal-Mark":"abcdefghijk.wav","Groups":"4321","T":"t.wav"})",
            R"({"Type":0,"Groups":"21","H":"h.wav"})",  // overwrites only what it gives
            number(30, R"(,"Opt":"RNCF")"),
            number(10, R"(,"Opt":"TU")"),
            R"({"Type":3,"From":5,"File":"b.wav","Unit":"m"})",
            R"({"Type":3,"From":1,"File":"c.wav","Unit":"m"})",
            R"({"Type":3,"From":9,"File":"a.wav","Unit":"V"})",
            R"({"Type":4,"Label":"alpha","Trans":"Alfa"})",
            R"({"Type":2,"Label":"Speed","File":"s.wav"})",
            R"({"Type":2,"Label":"height","File":"h.wav"})",
            R"({"File":"no type"})",  // ignored
            R"(["not an object"])",
        })),
        0);
    EXPECT_STREQ(voice.minusMark, "abcdefghij.wav");  // 14 bytes
    EXPECT_STREQ(voice.decimalMark, "");              // 15 bytes: ignored
    EXPECT_STREQ(voice.tFile, "t.wav");
    EXPECT_STREQ(voice.hFile, "h.wav");
    // Compared by text and length; the second general entry replaced "4321", while the minus mark
    // and the T file it does not mention were kept.
    EXPECT_EQ(std::string(voice.groups.text, voice.groups.length), "21");
    ASSERT_EQ(voice.numbers.count, 2u);
    EXPECT_EQ(voice.numbers.data[0].from, 10);
    EXPECT_STREQ(voice.numbers.data[0].opt, "TU");
    // The four letters "RNCF" are dropped without failing the load, and the entry itself stays in
    // the table.
    EXPECT_STREQ(voice.numbers.data[1].opt, "");  // longer than three letters
    ASSERT_EQ(voice.units.count, 3u);
    // Units sort by name first and by "From" second: the two "m" entries follow as 1 and 5, in
    // reverse of their order in the rules.
    EXPECT_STREQ(voice.units.data[0].file, "a.wav");  // "V" sorts before "m"
    EXPECT_STREQ(voice.units.data[1].file, "c.wav");
    EXPECT_STREQ(voice.units.data[2].file, "b.wav");
    // Label entries first (case ignored), then the translations.
    EXPECT_STREQ(voice.getLabel(0), "height");
    EXPECT_STREQ(voice.getLabel(1), "Speed");
    EXPECT_STREQ(voice.getLabel(2), "alpha");
    EXPECT_EQ(voice.getLabel(3), nullptr);
    EXPECT_EQ(voice.getLabel(-1), nullptr);
    EXPECT_TRUE(voice.labels.flags & VECTOR_SORTED);

    // A second language keeps nothing of the first.
    ASSERT_EQ(load(rules({GENERAL})), 0);
    EXPECT_STREQ(voice.minusMark, "");
    EXPECT_STREQ(voice.tFile, "");
    // The counts are unsigned, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(voice.numbers.count + voice.units.count + voice.labels.count, 0u);
}

// A valid rules file lies directly above the Voice folder, so "..", "../" and "en/.." would load
// if the code were simply pasted into the path. They must fail like the unknown "de". As "de"
// follows a successful load, it also shows that the loaded flag is taken back.
TEST_F(VoiceTables, LanguageCodesNameOnlyAFolderOfVoice)
{
    dir.writeFile("Voice/en/numbers.jsn", rules({GENERAL}));
    dir.writeFile("Voice/pt-BR/numbers.jsn", rules({GENERAL}));
    dir.writeFile("numbers.jsn", rules({GENERAL}));  // ./Voice/.. holds one too
    struct Case {
        const char* code;
        int result;
    };
    const Case cases[] = {{"en", 0},    {"pt-BR", 0}, {"de", 5},    {"..", 5},       {"../", 5},
                          {"en/..", 5}, {"", 5},      {nullptr, 5}, {"abcdefgh", 5}, {"a b", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code ? c.code : "(null)");
        EXPECT_EQ(voice.setLocale(c.code), c.result);
        EXPECT_EQ(voice.loaded, c.result == 0 ? 1 : 0);
    }
}

}  // namespace test_voice
