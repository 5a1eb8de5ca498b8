// The generated data of the Japanese and Chinese text entry forms against the keyboards as the
// forms lay them out: the kana grid with its marked forms, and the pinyin index.

#include "gui/font.h"
#include "gui/formtextboxjp.h"
#include "gui/formtextboxzh.h"
#include "lcdhost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test_formtextbox_tables {

namespace {

// Splits on whitespace, so "a ai an" gives three entries and a run of blanks counts as one
// separator. The expected tables below can therefore be written as plain text, one word per key or
// row.
std::vector<std::string> words(const char* text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Copies the text of the first count entries, so that two tables compare by content and not by
// address. The table must hold at least count entries. The vectors compared later also differ when
// their lengths differ, which checks the count as well.
std::vector<std::string> texts(const String* table, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(table[i].text);
    return out;
}

// The code points of a UTF-8 text; a decoding failure gives -1 as the last entry.
std::vector<int> codePoints(const char* text)
{
    std::vector<int> out;
    while (*text) {
        int cp = 0;
        // The decoder returns the position behind the character, or null when it cannot decode.
        // The null test has to come before the loop condition reads through text again.
        text = String::utf8_decode(text, &cp);
        if (!text) {
            out.push_back(-1);
            break;
        }
        out.push_back(cp);
    }
    return out;
}

// The pieces join into one literal, so each line but the last ends in a blank; without it "bo" and
// "bu" would merge into one word. The order is not strictly alphabetical: "lue" stands after "lv",
// and "nue" before "nuan". Sorting the list would break the row by row comparison.
const char* const SYLLABLES = "a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo "
                              "bu ca cai can cang cao ce cen "
                              "ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan "
                              "chuang chui chun chuo ci cong "
                              "cou cu cuan cui cun cuo da dai dan dang dao de dei deng di dia dian diao die "
                              "ding diu dong dou du duan dui "
                              "dun duo e ei en er fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge "
                              "gei gen geng gong gou gu gua "
                              "guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu "
                              "hua huai huan huang hui hun huo "
                              "ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang "
                              "kao ke ken keng kong kou ku "
                              "kua kuai kuan kuang kui kun kuo la lai lan lang lao le lei leng li lia lian "
                              "liang liao lie lin ling liu lo "
                              "long lou lu luan lun luo lv lue ma mai man mang mao me mei men meng mi mian "
                              "miao mie min ming miu mo mou "
                              "mu na nai nan nang nao ne nei nen neng ng ni nian niang niao nie nin ning niu "
                              "nong nou nu nv nue nuan nuo o "
                              "ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu qi "
                              "qia qian qiang qiao qie qin qing "
                              "qiong qiu qu quan que qui qun ran rang rao re ren reng ri rong rou ru ruan "
                              "rui run ruo sa sai san sang sao "
                              "se sen seng sha shai shan shang shao she shei shen sheng shi shou shu shua "
                              "shuai shuan shuang shui shun "
                              "shuo si song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao "
                              "tie ting tong tou tu tuan "
                              "tui tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin "
                              "xing xiong xiu xu xuan xue "
                              "xun ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun za zai zan "
                              "zang zao ze zei zen zeng zha zhai "
                              "zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang "
                              "zhui zhun zhuo zi zong zou zu "
                              "zuan zui zun zuo";

}  // namespace

// Compares the index in two ways: each row against the list above, and the number of rows per
// first letter against ZH_index_leng. The letter a has five rows (a, ai, an, ang, ao), while i, u
// and v begin no syllable and must have a length of 0.
TEST(TextEntryTables, PinyinSyllablesStandInKeyboardOrderGroupedByLetter)
{
    const std::vector<std::string> expected = words(SYLLABLES);
    // Stops the test on a different size, because the loop below uses the row number to index
    // expected.
    ASSERT_EQ(expected.size(), size_t(ZH_INDEX_ROWS));
    int perLetter[26] = {};
    for (int i = 0; i < ZH_INDEX_ROWS; ++i) {
        EXPECT_EQ(ZH_index_full[i].syllable, expected[size_t(i)]) << "row " << i;
        // The first letter picks the counter: 'a' counts in entry 0, 'z' in entry 25.
        ++perLetter[ZH_index_full[i].syllable[0] - 'a'];
    }
    int sum = 0;
    for (int letter = 0; letter < 26; ++letter) {
        EXPECT_EQ(perLetter[letter], ZH_index_leng[letter]) << char('a' + letter);
        sum += ZH_index_leng[letter];
    }
    EXPECT_EQ(sum, ZH_INDEX_ROWS);
    // The empty row must hold empty strings, not null pointers: EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(ZH_index_empty.syllable, "");
    EXPECT_STREQ(ZH_index_empty.candidates, "");
}

TEST(TextEntryTables, EveryPinyinRowOffersOneTo111DifferentCharacters)
{
    for (const ZhIndexRow& row : ZH_index_full) {
        SCOPED_TRACE(row.syllable);
        const std::vector<int> cps = codePoints(row.candidates);
        // Only the last entry needs a look, since codePoints stops at the first failure and puts
        // -1 there. The test for an empty list comes first because back() needs an element; an
        // empty row passes here and fails on the lower bound below.
        ASSERT_FALSE(!cps.empty() && cps.back() < 0) << "not UTF-8";
        EXPECT_GE(cps.size(), 1u);
        EXPECT_LE(cps.size(), 111u);
        // A set keeps one copy of each code point, so it is smaller than the list as soon as a
        // character occurs twice.
        EXPECT_EQ(std::set<int>(cps.begin(), cps.end()).size(), cps.size()) << "a character repeats";
    }
}

// Compares whole strings, so the order of the candidates counts as well as their choice.
TEST(TextEntryTables, FixedPinyinRowsAreTakenAsTheyStand)
{
    const struct {
        const char* syllable;
        const char* candidates;
    } fixed[] = {
        {"a", "啊阿呵吖嗄腌锕"}, {"ang", "昂肮盎仰"}, {"de", "的地得德底锝"}, {"ei", "诶"},  {"ng", "嗯"},
        {"nv", "女钕恧衄"},      {"lue", "略掠锊"},   {"o", "哦喔噢"},        {"qui", "鼽"},
    };
    for (const auto& f : fixed) {
        const ZhIndexRow* row = nullptr;
        for (const ZhIndexRow& r : ZH_index_full)
            if (!std::strcmp(r.syllable, f.syllable))
                row = &r;
        // Must stop the test when no row matched, since the next line reads through row.
        ASSERT_NE(row, nullptr) << f.syllable;
        EXPECT_STREQ(row->candidates, f.candidates) << f.syllable;
    }
}

TEST(TextEntryTables, EveryCandidateHasAGlyphInTheEmbeddedChineseFace)
{
    lcdhost::ensureHeap();
    // Constructed before the error code is read and kept alive through the glyph loop below.
    // Nothing else uses the object itself.
    const Font start(FONT_CJK_STD);
    ASSERT_EQ(Font::s_ftiniterror, 0);
    // Many candidates can share a character; the set asks for each glyph once. It is also sorted,
    // so the first missing entry reported is the lowest code point.
    std::set<int> all;
    for (const ZhIndexRow& row : ZH_index_full)
        for (int cp : codePoints(row.candidates))
            all.insert(cp);
    std::vector<int> missing;
    for (int cp : all) {
        const GlyphBitmap g = Font::getUtfChar(uint32_t(cp), Font::FACE_CJK_REGULAR, 12);
        // A glyph without data, or with a width or height of 0, counts as missing. Collecting them
        // all lets one failure report the total.
        if (!g.data || !g.width || !g.height)
            missing.push_back(cp);
    }
    // Both counts are streamed before std::hex, so they read as decimal and only the code point as
    // hexadecimal.
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << all.size() << ", first U+" << std::hex
                                 << (missing.empty() ? 0 : missing[0]);
}

// The position in these lists is the key index the form uses: あ is 0, the marks ゛ and ゜ are 38 and
// 39, X is 49 and っ is 58. Moving an entry shifts the keys selected in the Japanese form's tests.
TEST(TextEntryTables, KanaKeysAndMarksFollowTheKeyboard)
{
    const std::vector<std::string> hiragana
        = words("あ い う え お か き く け こ さ し す せ そ た ち つ て と "
                "な に ぬ ね の は ひ ふ へ ほ ま み む め も や ゆ よ ゛ ゜ "
                "ら り る れ ろ わ を ん ー X ぁ ぃ ぅ ぇ ぉ ゃ ゅ ょ っ");
    const std::vector<std::string> katakana
        = words("ア イ ウ エ オ カ キ ク ケ コ サ シ ス セ ソ タ チ ツ テ ト "
                "ナ ニ ヌ ネ ノ ハ ヒ フ ヘ ホ マ ミ ム メ モ ヤ ユ ヨ ゛ ゜ "
                "ラ リ ル レ ロ ワ ヲ ン ー X ァ ィ ゥ ェ ォ ャ ュ ョ ッ");
    EXPECT_EQ(texts(HiraganaChars, CjkData::KANA_KEY_COUNT), hiragana);
    EXPECT_EQ(texts(KatakanaChars, CjkData::KANA_KEY_COUNT), katakana);

    // Each Str table pairs with its Repl table by position: か at 0 becomes が at 0, and ぱ at 20
    // becomes ば at 20. The 25 voiced pairs are five rows of five, the last for characters that
    // already carry ゜. The 10 others turn both は and ば into ぱ, so the five results appear twice.
    const struct {
        const char* name;
        const String* table;
        int count;
        const char* expected;
    } marks[] = {
        {"HiraganaDakutenStr", HiraganaDakutenStr, 25,
         "か き く け こ さ し す せ そ た ち つ て と は ひ ふ へ ほ ぱ ぴ ぷ ぺ ぽ"},
        {"HiraganaDakutenRepl", HiraganaDakutenRepl, 25,
         "が ぎ ぐ げ ご ざ じ ず ぜ ぞ だ ぢ づ で ど ば び ぶ べ ぼ ば び ぶ べ ぼ"},
        {"HiraganaHandakutenStr", HiraganaHandakutenStr, 10, "は ひ ふ へ ほ ば び ぶ べ ぼ"},
        {"HiraganaHandakutenRepl", HiraganaHandakutenRepl, 10, "ぱ ぴ ぷ ぺ ぽ ぱ ぴ ぷ ぺ ぽ"},
        {"KatakanaDakutenStr", KatakanaDakutenStr, 25,
         "カ キ ク ケ コ サ シ ス セ ソ タ チ ツ テ ト ハ ヒ フ ヘ ホ パ ピ プ ペ ポ"},
        {"KatakanaDakutenRepl", KatakanaDakutenRepl, 25,
         "ガ ギ グ ゲ ゴ ザ ジ ズ ゼ ゾ ダ ヂ ヅ デ ド バ ビ ブ ベ ボ バ ビ ブ ベ ボ"},
        {"KatakanaHandakutenStr", KatakanaHandakutenStr, 10, "ハ ヒ フ ヘ ホ バ ビ ブ ベ ボ"},
        {"KatakanaHandakutenRepl", KatakanaHandakutenRepl, 10, "パ ピ プ ペ ポ パ ピ プ ペ ポ"},
    };
    for (const auto& m : marks)
        EXPECT_EQ(texts(m.table, m.count), words(m.expected)) << m.name;
    // The skipped index has to be the position of X in the lists above: four full rows of ten,
    // then nine keys from ら to ー. Both kana keyboards share it.
    EXPECT_EQ(HiraganaSkips[0], 49);
    EXPECT_EQ(KatakanaSkips[0], 49);
}

}  // namespace test_formtextbox_tables
