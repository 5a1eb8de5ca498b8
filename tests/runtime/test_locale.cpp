/*
 * Checks how language files under a temporary user directory become the message texts and the
 * language list of a Locale. The helpers write JSON files below Lang, a test then calls
 * setLocaleFromFile or getLanguages, and the outcome is read back from messages, names, codes and
 * bufferUsed. A text is either borrowed from the built-in Messages table or stored in the global
 * LocaleBuffer pool, so several checks compare pointers to tell the two apart. A recording voice
 * hook shows whether a load reached the voice and with which code. A result of 0 means success;
 * the failing loads here give 5.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/config.h"
#include "runtime/localecpp.h"
#include "tempuserdir.h"

namespace test_locale {

namespace {

// The text goes between the quotes unescaped, so a quote or backslash in it would change the JSON.
std::string entry(int id, const std::string& text)
{
    return "{\"id\":" + std::to_string(id) + ",\"text\":\"" + text + "\"}";
}

// Entries are joined as raw text, which lets a test slip in bare numbers, nested arrays or objects
// with missing keys.
std::string file(const std::vector<std::string>& entries)
{
    std::string s = "[\n";
    for (size_t i = 0; i < entries.size(); ++i)
        s += (i ? ",\n" : "") + entries[i];
    return s + "\n]\n";
}

// Built from length rather than up to the terminator, so a wrong length field makes a comparison
// fail.
std::string text(const String& s)
{
    return std::string(s.text, s.length);
}

bool inPool(const String& s)
{
    return s.text >= LocaleBuffer && s.text < LocaleBuffer + LOCALE_BUFFER_SIZE;
}

// What the locale's voice hook was last given ("--": not called), and what it answers.
std::string voiceCode = "--";
int voiceAnswer = 0;

// Null is recorded as "", so a call with null still differs from no call at all, which leaves
// "--".
int recordVoice(const char* code)
{
    voiceCode = code ? code : "";
    return voiceAnswer;
}

class LocaleFiles : public ::testing::Test {
protected:
    TempUserDir dir;
    Locale loc;

    LocaleFiles()
    {
        Locale::voiceLanguage = recordVoice;  // put back with the firmware state
        // Both variables outlive a single test, so they are reset here; otherwise a code recorded
        // by an earlier test could satisfy a later check.
        voiceCode = "--";
        voiceAnswer = 0;
    }

    void lang(const std::string& folder, const std::string& content)
    {
        dir.writeFile("Lang/" + folder + "/lang.jsn", content);
    }
    void folder(const std::string& name)
    {
        std::filesystem::create_directories(std::filesystem::path(dir.path()) / "Lang" / name);
    }
    // Copies the texts out, so the result stays valid when getLanguages rebuilds the list.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < loc.names.count; ++i)
            out.push_back(text(*loc.names.get(i)));
        return out;
    }
    // Reads through getCodeByIndex instead of the vector, so the accessor is exercised for each
    // valid index too.
    std::vector<std::string> codes()
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < loc.codes.count; ++i)
            out.push_back(loc.getCodeByIndex(static_cast<int>(i)));
        return out;
    }
};

}  // namespace

TEST(Locale, StartsWithBorrowedEnglishTexts)
{
    Locale loc;
    ASSERT_EQ(loc.messages.count, MESSAGE_COUNT);
    for (unsigned i = 0; i < MESSAGE_COUNT; ++i) {
        const String& m = loc.messages.get(i);
        // Compares addresses, not characters: an equal copy of the English text would fail here.
        ASSERT_EQ(m.text, Messages[i]) << "message " << i << " is not borrowed";
        ASSERT_EQ(m.capacity, 0) << "message " << i;
    }
    // The list is in the order no, yes, while the table has "Yes" at 8 and "No" at 9. It points at
    // the message objects themselves, so a loaded language shows through it.
    EXPECT_EQ(loc.noYes[0], &loc.messages.get(9));
    EXPECT_EQ(loc.noYes[1], &loc.messages.get(8));
    EXPECT_EQ(loc.codes.count, 0);
    EXPECT_EQ(loc.names.count, 0);
    EXPECT_EQ(loc.bufferUsed, 0);
    EXPECT_EQ(loc.languageChanged, 0);
}

TEST(Locale, GetGivesMessageZeroPastTheTable)
{
    EXPECT_EQ(text(*Locale::get(8)), "Yes");
    // 760 is the first number past the table and 0xFFFFFFFF is what -1 becomes as unsigned; both
    // must give the very same object as message 0.
    EXPECT_EQ(Locale::get(760), Locale::get(0));
    EXPECT_EQ(Locale::get(0xFFFFFFFFu), Locale::get(0));
    EXPECT_STREQ(Locale::getDefault(8), "Yes");
    EXPECT_STREQ(Locale::getDefault(760), "English");
}

// An id in the file is one more than the message number, so id 1 sets message 0 and id 760 sets
// message 759. Entries that don't qualify are skipped without failing the load.
TEST_F(LocaleFiles, LoadsValidEntriesAndDropsTheOthers)
{
    // One character over the limit of 50. Together with twoByte50, which has 100 bytes but is
    // taken, it shows that the limit counts characters and not bytes.
    const std::string chars51(51, 'x');
    std::string twoByte50;
    for (int i = 0; i < 50; ++i)
        twoByte50 += "\xC3\xA9";  // e acute: 50 characters, 100 bytes
    lang("de",
         file({
             entry(1, "Deutsch"),
             entry(9, "Ja"),       // message 8
             entry(10, "Nein"),    // message 9
             entry(0, "zero"),     // no message -1
             entry(761, "past"),   // no message 760
             entry(3, chars51),    // too long: message 2 stays "Tx"
             entry(4, twoByte50),  // 50 characters: taken
             "{\"id\":5}",         // no text
             "{\"text\":\"no id\"}",
             "{\"id\":\"6\",\"text\":\"id of another kind\"}",
             "42",
             "[" + entry(7, "nested") + "]",
             entry(760, "Last"),
         }));
    EXPECT_EQ(loc.setLocaleFromFile("de"), 0);

    struct Case {
        int message;
        std::string expect;
    };
    // Messages 4 and 5 keep their English texts because their entries lack a text or have a string
    // as id. Message 6 shows that an entry inside a nested array is still taken, and 758 that the
    // neighbour of the last message is untouched.
    const Case cases[] = {
        {0, "Deutsch"},  {8, "Ja"},      {9, "Nein"},   {2, "Tx"},     {3, twoByte50},
        {4, "Charging"}, {5, "Voltage"}, {6, "nested"}, {759, "Last"}, {758, "Japanese Language"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(loc.messages.get(c.message)), c.expect) << "message " << c.message;
    EXPECT_TRUE(inPool(loc.messages.get(0)));
    EXPECT_EQ(loc.messages.get(2).text, Messages[2]);
    // The yes/no list shows the new language.
    EXPECT_EQ(text(*loc.noYes[0]), "Nein");
    EXPECT_EQ(text(*loc.noYes[1]), "Ja");
    // Each stored text costs its bytes plus a terminator: "Deutsch" 8, "Ja" 3, "Nein" 5, the
    // two-byte text 101, "nested" 7, "Last" 5, in sum 129. Dropped entries use no pool space.
    EXPECT_EQ(loc.bufferUsed, 8 + 3 + 5 + 101 + 7 + 5);
    EXPECT_EQ(voiceCode, "de");
}

// A load first puts the English texts back and empties the pool. Without that, "Deutsch" and "Ja"
// would remain under the French file, and bufferUsed would be 15 instead of the 4 bytes of "Non".
TEST_F(LocaleFiles, SecondLanguageStartsFromEnglish)
{
    lang("de", file({entry(1, "Deutsch"), entry(9, "Ja")}));
    lang("fr", file({entry(10, "Non")}));
    ASSERT_EQ(loc.setLocaleFromFile("de"), 0);
    ASSERT_EQ(loc.setLocaleFromFile("fr"), 0);
    EXPECT_EQ(loc.messages.get(0).text, Messages[0]);
    EXPECT_EQ(loc.messages.get(8).text, Messages[8]);
    EXPECT_EQ(text(loc.messages.get(9)), "Non");
    EXPECT_EQ(loc.bufferUsed, 4);
}

TEST_F(LocaleFiles, FailedLoadKeepsWhatWasSetAndTheRestIsEnglish)
{
    // 42 three-byte characters and one more byte: 127 bytes, 43 characters.
    std::string big;
    for (int i = 0; i < 42; ++i)
        big += "\xE2\x82\xAC";
    big += "a";
    std::vector<std::string> many;
    // 150 entries are more than the pool can take, so the load has to fail at the 145th, after 144
    // texts have been stored.
    for (int id = 1; id <= 150; ++id)
        many.push_back(entry(id, big));

    struct Case {
        const char* name;
        const char* code;
        std::string content;  // "" = no file
        int set;              // messages 0 .. set-1 come from the file
        unsigned used;
        std::string lastSet;  // the text of message set-1
    };
    // In the lexical error case the '@' comes after two complete entries, so "A" and "B" stay, at
    // two bytes each, and the third entry is not reached.
    const Case cases[] = {
        // 144 texts of 128 bytes fill the 18,432-byte pool exactly.
        {"full pool", "pl", file(many), 144, 18432, big},
        {"lexical error", "lx", "[" + entry(1, "A") + "," + entry(2, "B") + ", @ " + entry(3, "C") + "]", 2,
         4, "B"},
        {"missing file", "xy", "", 0, 0, ""},
    };
    lang("gd", file({entry(760, "Good")}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.empty())
            lang(c.code, c.content);
        // Loading "gd" before each case sets message 759 and the voice code. The failed load must
        // then clear "Good" from message 759 but leave the voice at "gd".
        ASSERT_EQ(loc.setLocaleFromFile("gd"), 0);
        EXPECT_EQ(loc.setLocaleFromFile(c.code), 5);
        for (int i = 0; i < c.set; ++i)
            ASSERT_TRUE(inPool(loc.messages.get(i))) << "message " << i;
        // With nothing set, set - 1 would be -1, which is no message number.
        if (c.set > 0) {
            EXPECT_EQ(text(loc.messages.get(c.set - 1)), c.lastSet);
        }
        for (unsigned i = c.set; i < MESSAGE_COUNT; ++i)
            ASSERT_EQ(loc.messages.get(i).text, Messages[i]) << "message " << i;
        EXPECT_EQ(loc.bufferUsed, c.used);
        EXPECT_EQ(voiceCode, "gd");  // no voice switch after a failure
    }
}

// A code that is not two letters falls back to the "en" file instead of becoming part of a path.
// The planted files read "ESCAPED", so a code used as a path would show up in message 0.
TEST_F(LocaleFiles, OnlyLetterCodesNameAFolderInsideLang)
{
    lang("en", file({entry(1, "EN-FILE")}));
    const std::string escaped = file({entry(1, "ESCAPED")});
    dir.writeFile("x/lang.jsn", escaped);     // ./Lang/../x
    dir.writeFile("Lang/lang.jsn", escaped);  // ./Lang/en/..
    lang("abcd", escaped);
    lang("1x", escaped);

    struct Case {
        const char* code;
        int result;
        const char* message0;
    };
    const Case cases[] = {
        {"../x", 0, "EN-FILE"},
        {"en/..", 0, "EN-FILE"},
        {"abcd", 0, "EN-FILE"},
        {"1x", 0, "EN-FILE"},
        {"e", 0, "EN-FILE"},
        {"", 0, "EN-FILE"},
        {nullptr, 0, "EN-FILE"},
        // Letters without a folder: a missing file.
        {"xy", 5, "English"},
        {"EN", 5, "English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code ? c.code : "(null)");
        // Cleared for each case, so that a code left by the previous one can't pass for a new
        // call.
        voiceCode = "--";
        EXPECT_EQ(loc.setLocaleFromFile(c.code), c.result);
        EXPECT_EQ(text(loc.messages.get(0)), c.message0);
        if (c.result == 0) {  // the voice gets the code as given
            EXPECT_EQ(voiceCode, c.code ? c.code : "");
        }
    }
}

// Names and codes are parallel lists, ordered by folder name without regard to case: "Fr" stands
// between "es" and "it". A name comes from the entry with id 1, wherever it stands in the file,
// and otherwise from the folder.
TEST_F(LocaleFiles, LanguageListFromFolders)
{
    lang("de", file({entry(2, "A2"), entry(1, "Deutsch")}));
    lang("en", file({"7", entry(1, "English")}));
    lang("cz",
         file({entry(1,
                     "\xC4\x8C"
                     "e\xC5\xA1tina")}));
    lang("jp", file({entry(1, "ABCDEFGHIJKLMNO")}));   // 15 bytes: taken
    lang("es", file({entry(1, "ABCDEFGHIJKLMNOP")}));  // 16 bytes: the folder name
    lang("it", "[" + entry(1, "Italiano") + ", @");    // broken after the name: found first
    lang("pt", "[{\"id\":1,");                         // broken: the folder name
    folder("Fr");                                      // no file
    dir.writeFile("Lang/zz", "a plain file");

    for (int round = 0; round < 2; ++round) {  // a rebuild gives the same lists
        Vector<String*>* list = loc.getLanguages();
        EXPECT_EQ(list, &loc.names);
        EXPECT_EQ(names(),
                  (std::vector<std::string>{"\xC4\x8C"
                                            "e\xC5\xA1tina",
                                            "Deutsch", "English", "es", "Fr", "Italiano", "ABCDEFGHIJKLMNO",
                                            "pt"}));
        EXPECT_EQ(codes(), (std::vector<std::string>{"cz", "de", "en", "es", "Fr", "it", "jp", "pt"}));
    }
    EXPECT_EQ(loc.getCodeByIndex(-1), nullptr);
    EXPECT_EQ(loc.getCodeByIndex(8), nullptr);
    // Lookup by code needs the exact text: "Fr" is at 4, but neither "fr" nor the prefix "d"
    // matches.
    EXPECT_EQ(loc.getIndexByCode("Fr"), 4);
    EXPECT_EQ(loc.getIndexByCode("fr"), -1);
    EXPECT_EQ(loc.getIndexByCode("d"), -1);
    EXPECT_EQ(loc.getIndexByCode(nullptr), -1);
}

TEST_F(LocaleFiles, ListsTheFirstTenFolders)
{
    // Twelve folders in mixed order. Sorting comes before the cut to ten, so "ak", though first
    // here, drops out together with "aj". The code of "abcde" is cut to three characters while its
    // name stays whole.
    const char* folders[] = {"ak", "aa", "ab", "AC", "abcde", "ad", "ae", "af", "ag", "ah", "ai", "aj"};
    for (const char* f : folders)
        folder(f);
    loc.getLanguages();
    EXPECT_EQ(names(),
              (std::vector<std::string>{"aa", "ab", "abcde", "AC", "ad", "ae", "af", "ag", "ah", "ai"}));
    EXPECT_EQ(codes(),
              (std::vector<std::string>{"aa", "ab", "abc", "AC", "ad", "ae", "af", "ag", "ah", "ai"}));
}

TEST_F(LocaleFiles, EleventhNamedFolderIsNotListed)
{
    // Makes "la" to "lk", eleven folders with a name in each file; the tenth, "lj", must be the
    // last one listed.
    for (char c = 'a'; c <= 'k'; ++c)
        lang(std::string("l") + c, file({entry(1, std::string("Name-") + c)}));
    loc.getLanguages();
    ASSERT_EQ(loc.names.count, 10);
    EXPECT_EQ(names().back(), "Name-j");
    EXPECT_EQ(codes().back(), "lj");
}

TEST_F(LocaleFiles, ALanguageWithoutVoiceRulesIsStillLoaded)
{
    lang("de", file({entry(1, "Deutsch")}));
    voiceAnswer = 5;  // no voice rules for the language
    EXPECT_EQ(loc.setLocaleFromFile("de"), 0);
    EXPECT_EQ(text(loc.messages.get(0)), "Deutsch");
    // Reset after the first load, so that the "de" seen below can only come from the setLocale
    // call.
    voiceCode = "--";
    EXPECT_EQ(loc.setLocale("de", false), 0);  // the voice follows whatever switchVoice says
    EXPECT_EQ(voiceCode, "de");
    Locale::voiceLanguage = nullptr;  // no voice at all
    EXPECT_EQ(loc.setLocale("de", true), 0);
}

// Uses the global locale and config, since the two static queries take no Locale and depend on
// config.languageIndex as an index into the listed codes.
TEST(Locale, ChineseAndJapaneseFollowTheConfiguredIndex)
{
    {
        TempUserDir dir;
        for (const char* f : {"cz", "de", "en", "jp", "zh"})
            std::filesystem::create_directories(std::filesystem::path("Lang") / f);

        config.languageIndex = -1;  // nothing chosen, nothing listed
        EXPECT_FALSE(Locale::isChineseActive());
        EXPECT_FALSE(Locale::isJapaneseActive());

        locale.getLanguages();
        struct Case {
            const char* code;
            bool chinese, japanese;
        };
        const Case cases[] = {{"en", false, false}, {"zh", true, false}, {"jp", false, true}};
        for (const Case& c : cases) {
            config.languageIndex = static_cast<int16_t>(locale.getIndexByCode(c.code));
            // An unlisted code gives -1, and with that the English case would pass without testing
            // anything.
            ASSERT_GE(config.languageIndex, 0);
            EXPECT_EQ(Locale::isChineseActive(), c.chinese) << c.code;
            EXPECT_EQ(Locale::isJapaneseActive(), c.japanese) << c.code;
        }

        // Put the global state back as it was at start.
        config.languageIndex = -1;
        std::filesystem::remove_all("Lang");
        // Scanning again after the folders are gone empties the global list, so later tests don't
        // see these languages.
        locale.getLanguages();
    }
    EXPECT_EQ(locale.codes.count, 0);
}

}  // namespace test_locale
