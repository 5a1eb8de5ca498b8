#pragma once

// The data of the Japanese and Chinese text entry forms, generated at build time by
// tools/gen_cjk_tables.py from Debian's unicode-data: the kana keys with their voiced and
// semi-voiced forms, and the pinyin index.

namespace CjkData {

constexpr int KANA_KEY_COUNT = 59;
constexpr int DAKUTEN_COUNT = 25;
constexpr int HANDAKUTEN_COUNT = 10;

// The kana keys in rows of ten; entry 49 is the placeholder "X".
extern const char* const hiraganaKeys[KANA_KEY_COUNT];
extern const char* const katakanaKeys[KANA_KEY_COUNT];
// Characters that take a mark, and at the same index what the mark makes of them.
extern const char* const hiraganaDakutenFrom[DAKUTEN_COUNT];
extern const char* const hiraganaDakutenTo[DAKUTEN_COUNT];
extern const char* const hiraganaHandakutenFrom[HANDAKUTEN_COUNT];
extern const char* const hiraganaHandakutenTo[HANDAKUTEN_COUNT];
extern const char* const katakanaDakutenFrom[DAKUTEN_COUNT];
extern const char* const katakanaDakutenTo[DAKUTEN_COUNT];
extern const char* const katakanaHandakutenFrom[HANDAKUTEN_COUNT];
extern const char* const katakanaHandakutenTo[HANDAKUTEN_COUNT];

}  // namespace CjkData

// One row of the pinyin index: a syllable in lower-case ASCII (u with diaeresis written v in
// "lv" and "nv") and the UTF-8 text of its candidate characters, most used first. A list may be
// longer than a String holds.
struct ZhIndexRow {
    const char* syllable;
    const char* candidates;
};

constexpr int ZH_INDEX_ROWS = 406;
// Grouped by first letter, a..z; ZH_index_leng gives the size of each group.
extern const ZhIndexRow ZH_index_full[ZH_INDEX_ROWS];
