#!/usr/bin/env python3
"""Writes the data of the Japanese and Chinese text entry forms as a C++ source.

    gen_cjk_tables.py UNICODE_DIR OUTPUT.cpp

UNICODE_DIR holds the files of Debian's unicode-data package (/usr/share/unicode):
UnicodeData.txt, Unihan_Readings.txt.bz2 and Unihan_OtherMappings.txt.bz2. Our own input below
is only the keyboard layout: the kana key grid (as character names), the keys that take the
voicing marks, the 406 pinyin syllables in keyboard order and the few rows whose candidates
are fixed. Everything else is derived here:

- kana: each key's character is looked up by name in UnicodeData.txt; the voiced and semi-voiced
  forms are the characters whose canonical decomposition is the key + U+3099 / U+309A;
- pinyin rows: the GB 2312 characters (kGB0) whose reading without tone marks is the syllable
  (kXHC1983 readings, kMandarin where a character has none); u with diaeresis is written v in
  "lv" and "nv" and u in "lue" and "nue"; the most frequent first (kHanyuPinlu counts of the
  syllable's readings), then in GB 2312 order; at most 111 characters a row.

Any inconsistency stops the build with a message naming it.
"""

import bz2
import os
import sys

# ---- our input: the keyboard ----------------------------------------------------------------

# The 59 kana keys in rows of ten, by the character names of UnicodeData.txt without the
# script's prefix. "*" names are shared by both scripts and taken as they stand; "X" is the
# placeholder key, which is never shown.
KANA_GRID = [
    "A I U E O KA KI KU KE KO",
    "SA SI SU SE SO TA TI TU TE TO",
    "NA NI NU NE NO HA HI HU HE HO",
    "MA MI MU ME MO YA YU YO *KATAKANA-HIRAGANA_VOICED_SOUND_MARK "
    "*KATAKANA-HIRAGANA_SEMI-VOICED_SOUND_MARK",
    "RA RI RU RE RO WA WO N *KATAKANA-HIRAGANA_PROLONGED_SOUND_MARK X",
    "SMALL_A SMALL_I SMALL_U SMALL_E SMALL_O SMALL_YA SMALL_YU SMALL_YO SMALL_TU",
]
KANA_KEY_COUNT = 59
KANA_PLACEHOLDER = 49
# The keys whose character takes the voicing mark, and those that take the semi-voicing mark.
DAKUTEN_KEYS = "KA KI KU KE KO SA SI SU SE SO TA TI TU TE TO HA HI HU HE HO".split()
HANDAKUTEN_KEYS = "HA HI HU HE HO".split()
VOICED_MARK = 0x3099
SEMI_VOICED_MARK = 0x309A

# The syllables of the pinyin keyboard, in its order (grouped by first letter).
SYLLABLES = """
a ai an ang ao
ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai
chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo
da dai dan dang dao de dei deng di dia dian diao die ding diu dong dou du duan dui dun duo
e ei en er
fa fan fang fei fen feng fo fou fu
ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo
ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo
ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun
ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo
la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu luan lun luo
lv lue
ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu
na nai nan nang nao ne nei nen neng ng ni nian niang niao nie nin ning niu nong nou nu nv nue nuan
nuo
o ou
pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu
qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qui qun
ran rang rao re ren reng ri rong rou ru ruan rui run ruo
sa sai san sang sao se sen seng sha shai shan shang shao she shei shen sheng shi shou shu shua
shuai shuan shuang shui shun shuo si song sou su suan sui sun suo
ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo
wa wai wan wang wei wen weng wo wu
xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun
ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun
za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu
zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split()
SYLLABLE_COUNT = 406
MAX_SYLLABLE = 6

# Rows whose candidates are fixed by the keyboard as it is, whatever the readings say.
FIXED_ROWS = {
    "a": "啊阿呵吖嗄腌锕",
    "ang": "昂肮盎仰",
    "de": "的地得德底锝",
    "ei": "诶",
    "ng": "嗯",
    "nv": "女钕恧衄",
    "lue": "略掠锊",
    "o": "哦喔噢",
    "qui": "鼽",
}
MAX_CANDIDATES = 111


def fail(message):
    sys.exit("gen_cjk_tables: " + message)


# ---- UnicodeData.txt --------------------------------------------------------------------------


def read_unicode_data(path):
    """Code points by name, and canonical decompositions by code point."""
    names, decompositions = {}, {}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 6:
                continue
            cp = int(fields[0], 16)
            names[fields[1]] = cp
            decomposition = fields[5]
            if decomposition and not decomposition.startswith("<"):
                decompositions[cp] = [int(x, 16) for x in decomposition.split()]
    return names, decompositions


def kana_character(names, script, key):
    if key == "X":
        return "X"
    name = key[1:] if key.startswith("*") else script + " LETTER " + key
    name = name.replace("_", " ")
    if name not in names:
        fail("no character named " + name)
    return chr(names[name])


def kana_tables(names, decompositions, script):
    keys = [k for row in KANA_GRID for k in row.split()]
    if len(keys) != KANA_KEY_COUNT or keys[KANA_PLACEHOLDER] != "X":
        fail("the kana grid must have %d keys with the placeholder at %d" % (KANA_KEY_COUNT, KANA_PLACEHOLDER))
    chars = [kana_character(names, script, k) for k in keys]
    composed = {tuple(v): chr(cp) for cp, v in decompositions.items()}

    def marked(key, mark):
        base = ord(kana_character(names, script, key))
        if (base, mark) not in composed:
            fail("%s %s has no form with U+%04X" % (script, key, mark))
        return composed[(base, mark)]

    # The voicing mark also turns a semi-voiced form into the voiced one, and the other way round.
    semi = [marked(k, SEMI_VOICED_MARK) for k in HANDAKUTEN_KEYS]
    voiced_h = [marked(k, VOICED_MARK) for k in HANDAKUTEN_KEYS]
    dakuten_from = [kana_character(names, script, k) for k in DAKUTEN_KEYS] + semi
    dakuten_to = [marked(k, VOICED_MARK) for k in DAKUTEN_KEYS] + voiced_h
    handakuten_from = [kana_character(names, script, k) for k in HANDAKUTEN_KEYS] + voiced_h
    handakuten_to = semi + semi
    return chars, dakuten_from, dakuten_to, handakuten_from, handakuten_to


# ---- Unihan ---------------------------------------------------------------------------------


def unihan(path, wanted):
    """{code point: {field: value}} for the fields in `wanted`."""
    out = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            if field in wanted:
                out.setdefault(int(cp[2:], 16), {})[field] = value
    return out


class Toneless:
    """Pinyin without tone marks, through the decompositions of UnicodeData.txt. Other marks stay,
    so that a reading such as e with circumflex matches no syllable."""

    DIAERESIS = 0x0308
    TONE_MARKS = {0x0300, 0x0301, 0x0304, 0x030C}  # grave, acute, macron, caron

    def __init__(self, decompositions):
        self.decompositions = decompositions

    def decompose(self, cp):
        if cp not in self.decompositions:
            return [cp]
        return [c for part in self.decompositions[cp] for c in self.decompose(part)]

    def __call__(self, reading):
        out = []
        for cp in (c for ch in reading for c in self.decompose(ord(ch))):
            if cp == self.DIAERESIS and out and out[-1] == "u":
                out[-1] = "v"
            elif cp not in self.TONE_MARKS:
                out.append(chr(cp))
        syllable = "".join(out).lower()
        # After l and n the diaeresis is written only where u alone would mean another syllable.
        return {"lve": "lue", "nve": "nue"}.get(syllable, syllable)


def readings(entry, toneless):
    if "kXHC1983" in entry:
        texts = [item.rsplit(":", 1)[-1] for item in entry["kXHC1983"].split()]
    elif "kMandarin" in entry:
        texts = entry["kMandarin"].split()
    else:
        return set()
    return {toneless(t) for t in texts}


def frequencies(entry, toneless):
    counts = {}
    for item in entry.get("kHanyuPinlu", "").split():
        reading, _, count = item.partition("(")
        syllable = toneless(reading)
        counts[syllable] = counts.get(syllable, 0) + int(count.rstrip(")") or 0)
    return counts


def pinyin_rows(unicode_dir, toneless):
    check_syllables()
    data = unihan(os.path.join(unicode_dir, "Unihan_Readings.txt.bz2"), {"kXHC1983", "kMandarin", "kHanyuPinlu"})
    gb2312 = unihan(os.path.join(unicode_dir, "Unihan_OtherMappings.txt.bz2"), {"kGB0"})
    known = set(SYLLABLES)
    found = {s: [] for s in SYLLABLES}
    for cp, mapping in gb2312.items():
        entry = data.get(cp, {})
        counts = frequencies(entry, toneless)
        for syllable in readings(entry, toneless) & known:
            found[syllable].append((-counts.get(syllable, 0), int(mapping["kGB0"]), chr(cp)))
    rows = []
    for syllable in SYLLABLES:
        if syllable in FIXED_ROWS:
            text = FIXED_ROWS[syllable]
        else:
            text = "".join(c for _, _, c in sorted(found[syllable])[:MAX_CANDIDATES])
        check_row(syllable, text)
        rows.append((syllable, text))
    return rows


def check_syllables():
    if len(SYLLABLES) != SYLLABLE_COUNT or len(set(SYLLABLES)) != SYLLABLE_COUNT:
        fail("expected %d different syllables, have %d" % (SYLLABLE_COUNT, len(set(SYLLABLES))))
    for s in SYLLABLES:
        if not (1 <= len(s) <= MAX_SYLLABLE and s.isascii() and s.isalpha() and s.islower()):
            fail("bad syllable " + s)
    firsts = [s[0] for s in SYLLABLES]
    if firsts != sorted(firsts):
        fail("syllables are not grouped by first letter in alphabetical order")


def check_row(syllable, text):
    if not 1 <= len(text) <= MAX_CANDIDATES:
        fail("row %s has %d candidates" % (syllable, len(text)))
    if len(set(text)) != len(text):
        fail("row %s repeats a candidate" % syllable)


# ---- output ---------------------------------------------------------------------------------


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def array(name, items):
    body = ", ".join(literal(i) for i in items)
    return "const char* const %s[%d] = {%s};\n" % (name, len(items), body)


def write(path, hiragana, katakana, rows):
    parts = [
        "// Generated by tools/gen_cjk_tables.py from Debian's unicode-data. Do not edit.\n\n",
        '#include "gui/formtextbox_cjkdata.h"\n\nnamespace CjkData {\n\n',
    ]
    for script, tables in (("hiragana", hiragana), ("katakana", katakana)):
        for suffix, items in zip(("Keys", "DakutenFrom", "DakutenTo", "HandakutenFrom", "HandakutenTo"), tables):
            parts.append(array(script + suffix, items))
    parts.append("\n}  // namespace CjkData\n\n")
    parts.append("const ZhIndexRow ZH_index_full[%d] = {\n" % len(rows))
    for syllable, text in rows:
        parts.append("    {%s, %s},\n" % (literal(syllable), literal(text)))
    parts.append("};\n")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("".join(parts))
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    unicode_dir, output = sys.argv[1], sys.argv[2]
    names, decompositions = read_unicode_data(os.path.join(unicode_dir, "UnicodeData.txt"))
    hiragana = kana_tables(names, decompositions, "HIRAGANA")
    katakana = kana_tables(names, decompositions, "KATAKANA")
    rows = pinyin_rows(unicode_dir, Toneless(decompositions))
    write(output, hiragana, katakana, rows)


if __name__ == "__main__":
    main()
