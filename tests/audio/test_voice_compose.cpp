// Composition of spoken values: the worked examples over the example rules, the cut fraction,
// the option filters, the Chinese zero and the bounds of the remainder loop.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/voice.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/telemetry.h"
#include "tempuserdir.h"
#include "voicerules.h"

namespace test_voice_compose {

namespace {

using Files = std::vector<std::string>;

class VoiceCompose : public ::testing::Test {
protected:
    TempUserDir dir;
    Voice voice;

    void SetUp() override { ASSERT_EQ(load(EXAMPLE_VOICE_RULES), 0); }

    int load(const std::string& rules)
    {
        dir.writeFile("rules.jsn", rules);
        return voice.setLocaleFile("./rules.jsn");
    }

    Files compose(const char* label, const char* unit, int32_t value, uint8_t decimals, int* result = nullptr)
    {
        Telemetry t;
        std::strncpy(t.label, label, sizeof t.label - 1);
        std::strncpy(t.unit, unit, sizeof t.unit - 1);
        t.value = value;
        t.decimals = decimals;
        Vector<Filestr> files(0, false);
        const int r = voice.processVoiceOutput(&t, files);
        if (result)
            *result = r;
        Files out;
        for (unsigned i = 0; i < files.count; i++)
            out.push_back(files.data[i].name);
        return out;
    }
};

// Rules whose numbers speak each digit position, for the cases the example rules do not reach.
std::string digitRules(const std::string& groups, const std::string& extra = "")
{
    std::string rules = R"([{"Type":0, "Groups":")" + groups + R"(", "Decimal-Mark":"dot.wav", "T":"T.wav",
                         "H":"H.wav", "U":"U.wav", "A":"A.wav", "B":"B.wav"},
                         {"Type":1, "From":0, "To":0, "File":"zero.wav", "Gender":"111"})";
    for (int d = 1; d <= 9; d++) {
        const std::string n = std::to_string(d);
        rules += R"(,{"Type":1, "From":)" + n + R"(, "To":)" + n + R"(, "Minus":)" + n + R"(, "File":")" + n
            + R"(.wav", "Gender":"111"})";
        rules += R"(,{"Type":1, "From":)" + n + R"(0, "To":)" + n + R"(9, "Minus":)" + n + R"(0, "File":")"
            + n + R"(0.wav", "Gender":"111"})";
        rules += R"(,{"Type":1, "From":)" + n + R"(00, "To":)" + n + R"(99, "Minus":)" + n + R"(00, "File":")"
            + n + R"(00.wav", "Gender":"111"})";
    }
    return rules + extra + "]";
}

}  // namespace

TEST_F(VoiceCompose, WorkedExamplesOfTheExampleRules)
{
    struct Case {
        const char* label;
        const char* unit;
        int32_t value;
        uint8_t decimals;
        Files files;
    };
    const Case cases[] = {
        {"Height",
         "m",
         1234,
         0,
         {"height.wav", "1m.wav", "1000.wav", "2.wav", "100.wav", "4.wav", "and.wav", "30.wav",
          "meters.wav"}},
        {"Rx", "V", -5, 2, {"Rx.wav", "minus.wav", "0.wav", "comma.wav", "0.wav", "5.wav", "volt.wav"}},
        {"Temperature1", "%", 21, 0, {"1f.wav", "and.wav", "20.wav", "pause.wav"}},
        {"Height", "m", 30, 0, {"height.wav", "30.wav", "meters.wav"}},
        {"Height", "m", 1, 0, {"height.wav", "1m.wav", "meter.wav"}},
        // No m form covers 0.
        {"Height", "m", 0, 0, {"height.wav", "0.wav", "pause.wav"}},
        // One decimal and a one-digit fraction: no zero before it.
        {"Rx", "V", -5, 1, {"Rx.wav", "minus.wav", "0.wav", "comma.wav", "5.wav", "volt.wav"}},
        // 1.005: the third decimal is cut, so nothing follows the integer.
        {"Rx", "V", 1005, 3, {"Rx.wav", "1f.wav", "volt.wav"}},
        // 1.05: the zero of the fraction's tens comes first.
        {"Rx", "V", 105, 2, {"Rx.wav", "1f.wav", "comma.wav", "0.wav", "5.wav", "volt.wav"}},
        // Labels: the entry's case is ignored, a long label without one is not spoken.
        {"HEIGHT", "m", 4, 0, {"height.wav", "4.wav", "meters.wav"}},
        {"Altitude2", "m", 4, 0, {"4.wav", "meters.wav"}},
        {"", "m", 4, 0, {"4.wav", "meters.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.value));
        int result = -1;
        EXPECT_EQ(compose(c.label, c.unit, c.value, c.decimals, &result), c.files);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(VoiceCompose, NotLoadedAnswersTwoWithAnEmptyList)
{
    EXPECT_EQ(load(R"([{"Type":0}])"), 5);
    int result = 0;
    EXPECT_TRUE(compose("Height", "m", 1234, 0, &result).empty());
    EXPECT_EQ(result, 2);
}

TEST_F(VoiceCompose, DigitPositionsFollowTheGroupsText)
{
    struct Case {
        const char* groups;
        int32_t value;
        uint8_t decimals;
        Files files;
    };
    const Case cases[] = {
        {"321", 405, 0, {"400.wav", "5.wav"}},
        {"123", 405, 0, {"5.wav", "400.wav"}},
        {"11", 7, 0, {"7.wav", "7.wav"}},  // a position named twice is spoken twice
        {"M1", -7, 0, {"", "7.wav"}},      // an empty minus mark is still emitted
        {"HT21", 999, 0, {"H.wav", "90.wav", "9.wav"}},
        {"HT21", 1234, 0, {"H.wav", "T.wav"}},  // no form for 1234: no part at all
        {"HT21", 99, 0, {"90.wav", "9.wav"}},
        {"AUB", 1, 0, {"A.wav", "U.wav", "B.wav"}},
        {"1D21", 312, 2, {"3.wav", "dot.wav", "10.wav", "2.wav"}},
        {"1D21", 300, 2, {"3.wav"}},  // no fraction: no decimal mark, no fraction positions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups + std::string(" ") + std::to_string(c.value));
        ASSERT_EQ(load(digitRules(c.groups)), 0);
        EXPECT_EQ(compose("", "", c.value, c.decimals), c.files);
    }
}

TEST_F(VoiceCompose, OptionLettersFilterAndAttach)
{
    struct Case {
        const char* extra;  // entries before the digit forms
        int32_t value;
        uint8_t decimals;
        Files files;
    };
    const Case cases[] = {
        // R: leading part only; N: following parts only.
        {R"(,{"Type":1,"From":0,"To":9,"Minus":9,"File":"lead.wav","Opt":"R","Gender":"111"})",
         21,
         0,
         {"20.wav", "1.wav"}},
        {R"(,{"Type":1,"From":0,"To":9,"Minus":9,"File":"next.wav","Opt":"N","Gender":"111"})",
         21,
         0,
         {"20.wav", "next.wav"}},
        // C and F follow the value's fraction, Y and Z the part being looked up.
        {R"(,{"Type":1,"From":0,"To":9,"Minus":9,"File":"c.wav","Opt":"C","Gender":"111"})",
         32,
         1,
         {"3.wav", "dot.wav", "2.wav"}},
        {R"(,{"Type":1,"From":0,"To":9,"Minus":9,"File":"f.wav","Opt":"F","Gender":"111"})",
         32,
         1,
         {"f.wav", "dot.wav", "f.wav"}},
        {R"(,{"Type":1,"From":0,"To":9,"Minus":9,"File":"z.wav","Opt":"Z","Gender":"111"})",
         32,
         1,
         {"3.wav", "dot.wav", "z.wav"}},
        {R"(,{"Type":1,"From":0,"To":9,"Minus":9,"File":"y.wav","Opt":"Y","Gender":"111"})",
         32,
         1,
         {"y.wav", "dot.wav", "2.wav"}},
        // U attaches after the next form of the integer, and right after the form in the fraction;
        // T is ignored in the fraction.
        {R"(,{"Type":1,"From":19,"To":29,"Minus":20,"File":"tw.wav","Opt":"U","Gender":"111"})",
         2323,
         2,
         {"tw.wav", "3.wav", "U.wav", "dot.wav", "tw.wav", "U.wav", "3.wav"}},
        {R"(,{"Type":1,"From":19,"To":29,"Minus":20,"File":"tw.wav","Opt":"TU","Gender":"111"})",
         20,
         0,
         {"tw.wav", "T.wav"}},
        // A form the unit's gender does not share is never chosen, nor one without a gender.
        {R"(,{"Type":1,"From":1,"To":9,"Minus":1,"File":"m.wav","Gender":"100"},
           {"Type":1,"From":1,"To":9,"Minus":1,"File":"none.wav"})",
         3,
         0,
         {"3.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        ASSERT_EQ(load(digitRules("21D21", c.extra)), 0);
        EXPECT_EQ(compose("", "", c.value, c.decimals), c.files);
    }
}

TEST_F(VoiceCompose, UnitFormsFilterByFractionWithAFallback)
{
    // Units compare without regard to case; "kM" sorts before "km".
    const std::string units
        = R"(,{"Type":3,"From":0,"To":9,"File":"whole.wav","Unit":"kM","Opt":"C","Gender":"111"},
                                 {"Type":3,"From":0,"To":9,"File":"any.wav","Unit":"km","Opt":"VC","Gender":"111"},
                                 {"Type":3,"From":0,"To":9,"File":"point.wav","Unit":"D","Opt":"F"})";
    ASSERT_EQ(load(digitRules("1D1", units)), 0);
    EXPECT_EQ(compose("", "km", 2, 0), (Files{"2.wav", "whole.wav"}));
    EXPECT_EQ(compose("", "km", 25, 1), (Files{"2.wav", "point.wav", "5.wav", "any.wav"}));
    EXPECT_EQ(compose("", "km", 20, 1), (Files{"2.wav", "whole.wav"}));  // 2.0 has no fraction
}

TEST_F(VoiceCompose, TheRemainderLoopEndsAtAFormThatDoesNotReduceIt)
{
    // Minus 0 and a negative minus would match again for ever.
    for (const char* minus : {"0", "-3"}) {
        SCOPED_TRACE(minus);
        const std::string rules = std::string(R"([{"Type":0,"Groups":"21D21"},
            {"Type":1,"From":1,"To":99,"Minus":)")
            + minus + R"(,"File":"stuck.wav","Gender":"111"}])";
        ASSERT_EQ(load(rules), 0);
        EXPECT_EQ(compose("", "", 42, 0), (Files{"stuck.wav"}));
        EXPECT_EQ(compose("", "", 142, 2), (Files{"stuck.wav", "", "stuck.wav"}));
    }
}

TEST_F(VoiceCompose, TheSeventeenthPartIsDropped)
{
    // Every form takes one off: 40 needs forty parts, the table keeps sixteen, all in the tens.
    ASSERT_EQ(load(R"([{"Type":0,"Groups":"2"},
        {"Type":1,"From":1,"To":99,"Minus":1,"File":"one.wav","Gender":"111"}])"),
              0);
    EXPECT_EQ(compose("", "", 40, 0), Files(16, "one.wav"));
    EXPECT_EQ(voice.composition.count, 16u);
}

TEST_F(VoiceCompose, FractionDigitsAfterDecimalAddressAttachments)
{
    // '5' after 'D' addresses code 14, the T attachment, and emits the groups following it.
    const std::string extra = R"(,{"Type":1,"From":1000,"To":1999,"Minus":1000,"File":"k.wav","Opt":"TA",
                                   "Gender":"111"})";
    ASSERT_EQ(load(digitRules("D5", extra)), 0);
    EXPECT_EQ(compose("", "", 100012, 2), (Files{"dot.wav", "T.wav", "A.wav"}));
    EXPECT_EQ(compose("", "", 100000, 2), Files{});  // no fraction: digits after 'D' are silent
}

TEST_F(VoiceCompose, ChineseSpeaksTheZeroOfAnEmptyTensPosition)
{
    for (const char* f : {"en", "zh"})
        std::filesystem::create_directories(std::filesystem::path("Lang") / f);
    locale.getLanguages();
    struct Case {
        const char* language;
        int32_t value;
        Files files;
    };
    const Case cases[] = {
        {"zh", 105, {"100.wav", "zero.wav", "5.wav"}},
        {"zh", 100, {"100.wav", "zero.wav"}},
        {"zh", 5, {"5.wav"}},  // no higher position before it
        {"zh", 115, {"100.wav", "10.wav", "5.wav"}},
        {"en", 105, {"100.wav", "5.wav"}},
    };
    ASSERT_EQ(load(digitRules("321")), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + std::string(" ") + std::to_string(c.value));
        config.languageIndex = static_cast<int16_t>(locale.getIndexByCode(c.language));
        EXPECT_EQ(compose("", "", c.value, 0), c.files);
    }
    // Mask 7 takes the first form whose gender has one of the three bits: never "100" alone.
    ASSERT_EQ(load(R"([{"Type":0,"Groups":"321"},
        {"Type":1,"From":0,"To":0,"File":"male0.wav","Gender":"100"},
        {"Type":1,"From":0,"To":0,"File":"ling.wav","Gender":"001"},
        {"Type":1,"From":100,"To":199,"Minus":100,"File":"100.wav","Gender":"111"},
        {"Type":1,"From":5,"To":5,"Minus":5,"File":"5.wav","Gender":"111"}])"),
              0);
    config.languageIndex = static_cast<int16_t>(locale.getIndexByCode("zh"));
    EXPECT_EQ(compose("", "", 105, 0), (Files{"100.wav", "ling.wav", "5.wav"}));
    config.languageIndex = -1;
}

TEST_F(VoiceCompose, TranslateLabelUsesTranslationEntriesOnly)
{
    ASSERT_EQ(load(R"([{"Type":0,"Groups":"1"},
        {"Type":2,"Label":"Speed","File":"speed.wav"},
        {"Type":4,"Label":"HEIGHT","Trans":"Hoehe"}])"),
              0);
    char label[45] = "height";
    EXPECT_EQ(voice.translateLabel(label), 1);
    EXPECT_STREQ(label, "Hoehe");
    std::strcpy(label, "speed");
    EXPECT_EQ(voice.translateLabel(label), 0);
    EXPECT_STREQ(label, "speed");
    Voice empty;
    EXPECT_EQ(empty.translateLabel(label), 0);
}

TEST_F(VoiceCompose, TheShippedEnglishRulesSpeakTheBuiltInAnnouncements)
{
    ASSERT_EQ(voice.setLocaleFile(englishRules().c_str()), 0) << voice.errorLine;
    struct Case {
        const char* label;
        const char* unit;
        int32_t value;
        uint8_t decimals;
        Files files;
    };
    const Case cases[] = {
        {"U Rx", "V", 480, 2, {"rxvoltage.wav", "4.wav", "point.wav", "8.wav", "volts.wav"}},
        {"T", "s", 105, 2, {"timer.wav", "1.wav", "point.wav", "0.wav", "5.wav", "seconds.wav"}},
        {"T", "min", 1, 0, {"timer.wav", "1.wav", "minute.wav"}},
        {"Q", "%", 15, 0, {"quality.wav", "15.wav", "percent.wav"}},
        {"Height",
         "m",
         -1234,
         1,
         {"Height.wav", "minus.wav", "1.wav", "hundred.wav", "20.wav", "3.wav", "point.wav", "4.wav",
          "meters.wav"}},
        {"Alt",
         "m",
         9999,
         0,
         {"Alt.wav", "9.wav", "thousand.wav", "9.wav", "hundred.wav", "90.wav", "9.wav", "meters.wav"}},
        {"A1", "", 0, 0, {"signal1.wav", "0.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.value));
        EXPECT_EQ(compose(c.label, c.unit, c.value, c.decimals), c.files);
    }
}

// Values past four digits (an rpm, a capacity in mAh) keep their number, up to the six digits
// the digit positions reach.
TEST_F(VoiceCompose, TheShippedEnglishRulesSpeakValuesUpToSixDigits)
{
    ASSERT_EQ(voice.setLocaleFile(englishRules().c_str()), 0) << voice.errorLine;
    struct Case {
        int32_t value;
        Files number;
    };
    const Case cases[] = {
        {10000, {"10.wav", "thousand.wav"}},
        {12345, {"12.wav", "thousand.wav", "3.wav", "hundred.wav", "40.wav", "5.wav"}},
        {20015, {"20.wav", "thousand.wav", "15.wav"}},
        {32767, {"30.wav", "2.wav", "thousand.wav", "7.wav", "hundred.wav", "60.wav", "7.wav"}},
        {-32768, {"minus.wav", "30.wav", "2.wav", "thousand.wav", "7.wav", "hundred.wav", "60.wav", "8.wav"}},
        {65535, {"60.wav", "5.wav", "thousand.wav", "5.wav", "hundred.wav", "30.wav", "5.wav"}},
        {100000, {"1.wav", "hundred.wav", "thousand.wav"}},
        {100005, {"1.wav", "hundred.wav", "thousand.wav", "5.wav"}},
        {150000, {"1.wav", "hundred.wav", "50.wav", "thousand.wav"}},
        {999999,
         {"9.wav", "hundred.wav", "90.wav", "9.wav", "thousand.wav", "9.wav", "hundred.wav", "90.wav",
          "9.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Files expected = {"RPM.wav"};
        expected.insert(expected.end(), c.number.begin(), c.number.end());
        expected.push_back("rpm.wav");
        EXPECT_EQ(compose("RPM", "rpm", c.value, 0), expected);
    }
}

// A value shown in another unit of its family is spoken in that unit, by the unit text the
// conversion gives it.
TEST_F(VoiceCompose, TheShippedEnglishRulesNameTheConvertedUnits)
{
    ASSERT_EQ(voice.setLocaleFile(englishRules().c_str()), 0) << voice.errorLine;
    struct Case {
        const char* unit;
        uint8_t unitIndex;
        int32_t value;
        const char* spokenUnit;
    };
    const Case cases[] = {
        {"m", 1, 1000, "kilometer.wav"}, {"m", 2, 100, "feet.wav"}, {"m", 3, 1000, "yards.wav"},
        {"m", 4, 1609, "mile.wav"},      {"m/s", 2, 10, "fps.wav"}, {"m/s", 3, 10, "mph.wav"},
        {"m/s", 4, 10, "knots.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.unitIndex));
        Telemetry t;
        std::strncpy(t.unit, c.unit, sizeof t.unit - 1);
        t.unitIndex = c.unitIndex;
        t.value = c.value;
        Vector<Filestr> files(0, false);
        ASSERT_EQ(voice.processVoiceOutput(&t, files), 0);
        ASSERT_GT(files.count, 1u);
        EXPECT_STREQ(files.data[files.count - 1].name, c.spokenUnit);
    }
}

}  // namespace test_voice_compose
