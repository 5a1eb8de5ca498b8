/*
 * Parses translation sources and checks them against the built-in message table. read() goes
 * through a file line by line and lets a LineReader turn each entry line into an Entry, stopping
 * at the first one it cannot parse. check() then takes the filled Source and returns its faults as
 * text, an empty list when it found none. It walks the entries against expectedIds(), passes
 * accepted ones to entryFaults(), and ends with the rules that span several entries. Message
 * numbers count from 0 and ids from 1, so id N belongs to message N - 1.
 */
#include "langsource.h"

#include "runtime/messages.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace langsource {

// The names are matched byte for byte with the text of id 1, so a changed spelling here makes an
// existing source fail its check.
const Language TRANSLATED[9] = {
    {"cz", "Čeština"}, {"jp", "Japanese"},   {"de", "Deutsch"}, {"fr", "Français"}, {"it", "Italiano"},
    {"es", "Spanish"}, {"pt", "Portuguese"}, {"se", "Svenska"}, {"zh", "Chinese"},
};

const char* nameOf(const char* code)
{
    for (const Language& l : TRANSLATED)
        if (!std::strcmp(l.code, code))
            return l.name;
    // entryFaults() tests for this null before comparing, since a std::string must not be compared
    // with a null pointer.
    return nullptr;
}

namespace {

// Two message numbers no screen uses and no language file carries.
constexpr int UNUSED_A = 587;
// Both are message numbers, so the ids left out are 588 and 589.
constexpr int UNUSED_B = 588;

// ---- reading ---------------------------------------------------------------------------------

void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // The lead byte carries the upper 5 bits and the next byte the lower 6: U+010C gives 0xC0
        // | 4 and 0x80 | 0x0C, the bytes C4 8C.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // A lone low surrogate from an escape also lands here; in a translated text validUtf8()
        // refuses the three bytes it gives.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A small reader for the one-object-a-line form of the sources: string and integer members.
class LineReader {
public:
    // Keeps a reference to the line, which must therefore outlive the reader.
    explicit LineReader(const std::string& line) : s(line) {}

    bool entry(Entry& e, std::string& error)
    {
        if (!skip('{'))
            return fail("an entry begins with {", error);
        while (true) {
            std::string key;
            if (!string(key) || !skip(':'))
                return fail("a member name and a colon", error);
            if (!member(key, e, error))
                return false;
            // After a comma the loop wants another member name, so a comma right before the
            // closing brace is an error.
            if (skip(','))
                continue;
            if (skip('}'))
                break;
            return fail("a comma or } after a member", error);
        }
        // The comma between array elements is optional, so the last entry of a file needs no
        // special treatment.
        skip(',');
        blanks();
        return pos == s.size() || fail("nothing after the entry", error);
    }

private:
    const std::string& s;
    size_t pos = 0;

    static bool fail(const char* what, std::string& error)
    {
        error = std::string("expected ") + what;
        return false;
    }
    void blanks()
    {
        // read() opens the file in binary mode, so a line ending in CR LF still carries its CR
        // here.
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r'))
            ++pos;
    }
    bool skip(char c)
    {
        blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool member(const std::string& key, Entry& e, std::string& error)
    {
        if (key == "id")
            return integer(e.id) || fail("an integer id", error);
        std::string* target = key == "en" ? &e.en
            : key == "text"               ? &e.text
            : key == "keep"               ? &e.keep
            : key == "note"               ? &e.note
                                          : nullptr;
        if (!target) {
            error = "unknown member \"" + key + "\"";
            return false;
        }
        return string(*target) || fail("a quoted text", error);
    }
    bool integer(int& value)
    {
        blanks();
        const size_t start = pos;
        // At most six digits are taken, which keeps atoi within range. A seventh digit stays
        // unread and makes entry() fail where it wants a comma or a closing brace; a minus sign
        // fails at once because no digit is found.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 6)
            ++pos;
        if (pos == start)
            return false;
        value = std::atoi(s.substr(start, pos - start).c_str());
        return true;
    }
    bool hex4(unsigned& value)
    {
        if (pos + 4 > s.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[pos++];
            const int d = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'         ? c - 'a' + 10
                : c >= 'A' && c <= 'F'         ? c - 'A' + 10
                                               : -1;
            if (d < 0)
                return false;
            value = value * 16 + unsigned(d);
        }
        return true;
    }
    bool escape(std::string& out)
    {
        if (pos >= s.size())
            return false;
        const char c = s[pos++];
        const char* from = "\"\\/bfnrt";
        const char* to = "\"\\/\b\f\n\r\t";
        // from and to run in parallel, so the index found in one picks the character in the other.
        // strchr also finds the terminating zero of its list, hence the extra test of c for a NUL
        // byte after the backslash.
        if (const char* p = std::strchr(from, c); p && c) {
            out += to[p - from];
            return true;
        }
        unsigned cp = 0, low = 0;
        if (c != 'u' || !hex4(cp))
            return false;
        // Characters above U+FFFF are escaped as two halves of 10 bits each. D83D followed by DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high half without its low half is
        // refused.
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (s.compare(pos, 2, "\\u") != 0)
                return false;
            pos += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
        return true;
    }
    bool string(std::string& out)
    {
        if (!skip('"'))
            return false;
        // Clearing first means that a member given twice in an entry keeps its last value.
        out.clear();
        while (pos < s.size()) {
            const char c = s[pos++];
            if (c == '"')
                return true;
            // Raw control bytes are copied as they are; entryFaults() refuses them in the
            // translated text.
            if (c != '\\')
                out += c;
            else if (!escape(out))
                return false;
        }
        return false;
    }
};

// ---- the skeleton of a text --------------------------------------------------------------------

// Characters that, at either edge of a text, belong to its layout rather than its words.
const char* const EDGE_MARKS[] = {" ", "»", "«", ">", "-", "+", "±"};

// Compares bytes, because some marks take more than one in UTF-8, and hands back the matched
// length so that callers step over whole marks. len stays untouched when nothing matches, and i
// must not lie past the end of t.
bool isEdge(const std::string& t, size_t i, size_t* len)
{
    for (const char* m : EDGE_MARKS) {
        const size_t n = std::strlen(m);
        if (t.compare(i, n, m) == 0) {
            *len = n;
            return true;
        }
    }
    return false;
}

std::string leadingEdge(const std::string& t)
{
    size_t i = 0, n = 0;
    while (i < t.size() && isEdge(t, i, &n))
        i += n;
    return t.substr(0, i);
}

// Works backwards but stops at the leading edge, so no byte counts for both: "- ab >>" has the
// leading edge "- " and the trailing edge " >>". A text made of marks alone is all leading edge
// and gives an empty result here.
std::string trailingEdge(const std::string& t)
{
    const size_t lead = leadingEdge(t).size();
    size_t end = t.size();
    for (bool more = true; more && end > lead;) {
        more = false;
        for (const char* m : EDGE_MARKS) {
            const size_t n = std::strlen(m);
            if (end >= lead + n && t.compare(end - n, n, m) == 0) {
                end -= n;
                more = true;
                break;
            }
        }
    }
    return t.substr(end);
}

// Runs stay strings, so leading zeros count: "12:05" gives "12" and "05", which differs from "12"
// and "5".
std::vector<std::string> digitRuns(const std::string& t)
{
    std::vector<std::string> runs;
    for (size_t i = 0; i < t.size();) {
        if (t[i] >= '0' && t[i] <= '9') {
            size_t j = i;
            while (j < t.size() && t[j] >= '0' && t[j] <= '9')
                ++j;
            runs.push_back(t.substr(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    return runs;
}

// Steps past each match, so matches do not overlap: ">>>" holds ">>" once. what must not be empty,
// or the search would not advance.
int count(const std::string& t, const char* what)
{
    int n = 0;
    for (size_t p = t.find(what); p != std::string::npos; p = t.find(what, p + std::strlen(what)))
        ++n;
    return n;
}

std::string trimmed(const std::string& t)
{
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos)
        return "";
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// Labels padded with blanks so that their last word stands in a column (or ">>" at the edge).
bool isPadded(int message)
{
    // These are message numbers; the ids in a source are one higher.
    return (message >= 94 && message <= 97) || message == 251 || message == 402 || message == 463;
}

// Display column where the last word of a padded label begins.
int lastWordColumn(const std::string& t)
{
    // Trailing blanks are cut first so that rfind meets the blank before the last word. For "ab
    // cd  " that blank is at index 4 and the column is 5.
    const std::string s = t.substr(0, t.find_last_not_of(' ') + 1);
    const size_t blank = s.rfind(' ');
    return blank == std::string::npos ? 0 : displayColumns(s.substr(0, blank + 1));
}

// What a translation must keep of the English text; empty when it keeps it all.
std::string skeletonFault(int message, const std::string& en, const std::string& text)
{
    // The lists are compared in order, so a translation cannot swap two different numbers either.
    if (digitRuns(text) != digitRuns(en))
        return "the digits differ from the English";
    for (const char* mark : {"|", "»", "«", ">>"})
        if (count(text, mark) != count(en, mark))
            return std::string("the count of \"") + mark + "\" differs from the English";
    if (isPadded(message)) {
        // Measured in display columns rather than bytes, since accented letters take several bytes
        // and East Asian characters two columns.
        if (lastWordColumn(text) != lastWordColumn(en))
            return "the padded last word leaves its column";
        if ((en.size() >= 2 && en.compare(en.size() - 2, 2, ">>") == 0)
            && (text.size() < 2 || text.compare(text.size() - 2, 2, ">>") != 0))
            return "\">>\" leaves the right edge";
        // Padded labels skip the edge test below; the column test governs their blanks instead.
        return "";
    }
    if (leadingEdge(text) != leadingEdge(en) || trailingEdge(text) != trailingEdge(en))
        return "the blanks or markers at the edges differ from the English";
    return "";
}

// Messages meant to stay as in English without a stated reason.
const char* automaticKeep(int message)
{
    if (message >= 26 && message <= 35)
        return "unit";
    if (message >= 405 && message <= 430)
        return "sound-file name";
    if (message == 728 || message == 729)
        return "reserved name";
    return nullptr;
}

constexpr int HEMISPHERES = 376;  // read by byte index: the letters of N, E, S and W
constexpr int CALIB_KEY = 234;
constexpr int CALIB_HINT = 238;  // quotes the caption of the calibration key

// Needs an id that check() has accepted, because e.id - 1 indexes Messages without a test. The
// language name, empty messages and the hemisphere letters return early, as the skeleton and
// "keep" rules do not fit them.
std::vector<std::string> entryFaults(const Source& src, const Entry& e)
{
    std::vector<std::string> faults;
    const int m = e.id - 1;
    const std::string en = Messages[m];
    if (e.en != en)
        faults.push_back("\"en\" differs from the built-in English text \"" + en
                         + "\" (update it and the translation)");
    // Replaces the faults gathered so far with this one. It has to come before the character and
    // column counts, which rely on well-formed sequences.
    if (!validUtf8(e.text))
        return {"the text is not valid UTF-8"};
    // Read as unsigned: where char is signed, the bytes of non-ASCII letters would be negative and
    // pass for control bytes.
    for (unsigned char c : e.text)
        if (c < 0x20 || c == 0x7F) {
            faults.push_back("the text holds a control byte");
            break;
        }
    if (characters(e.text) > MAX_CHARACTERS)
        faults.push_back("the text is longer than 50 characters");
    if (int(e.text.size()) > MAX_BYTES)
        faults.push_back("the text is longer than 127 bytes");
    if (m == 0) {
        const char* name = nameOf(src.code.c_str());
        if (!name || e.text != name)
            faults.push_back("id 1 must hold the language's listed name");
        return faults;
    }
    if (en.empty()) {
        if (!e.text.empty())
            faults.push_back("an unused message stays empty");
        return faults;
    }
    if (m == HEMISPHERES) {
        bool letters = e.text.size() == 4;
        for (char c : e.text)
            letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        if (!letters)
            faults.push_back("message 376 holds four ASCII letters for N, E, S and W");
        return faults;
    }
    if (const std::string f = skeletonFault(m, en, e.text); !f.empty())
        faults.push_back(f);
    // With the next test this pins such messages fully: "keep" must be given, and once it is given
    // the text must equal the English.
    if (automaticKeep(m) && e.keep.empty())
        faults.push_back(std::string("a ") + automaticKeep(m) + " stays as in English, with \"keep\"");
    if (!e.keep.empty() && e.text != en)
        faults.push_back("\"keep\" given but the text differs from the English");
    if (e.keep.empty() && e.text == en)
        faults.push_back("the text equals the English without \"keep\"");
    return faults;
}

std::string listOf(const std::vector<int>& ids)
{
    std::string s;
    for (int id : ids)
        s += (s.empty() ? "" : ", ") + std::to_string(id);
    return s;
}

}  // namespace

// check() relies on the ascending order of this list.
std::vector<int> expectedIds()
{
    std::vector<int> ids;
    for (int m = 0; m < MESSAGE_COUNT; ++m)
        if (m != UNUSED_A && m != UNUSED_B)
            ids.push_back(m + 1);
    return ids;
}

bool validUtf8(const std::string& t)
{
    for (size_t i = 0; i < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        const int n = c < 0x80   ? 0
            : (c & 0xE0) == 0xC0 ? 1
            : (c & 0xF0) == 0xE0 ? 2
            : (c & 0xF8) == 0xF0 ? 3
                                 : -1;
        // n counts the bytes after the lead byte. A two-byte lead at the last index has i + 1
        // equal to the size and is refused, which keeps the loop below inside the string.
        if (n < 0 || i + size_t(n) >= t.size() + (n == 0 ? 1 : 0))
            return false;  // not a lead byte, or the sequence runs past the end
        unsigned cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(t[i + size_t(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point that needs each length. C0 80 decodes to 0, below 0x80, so this
        // overlong form is refused, as are surrogates and values above U+10FFFF.
        const unsigned least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += size_t(n) + 1;
    }
    return true;
}

int characters(const std::string& t)
{
    int n = 0;
    // Counts the bytes that are not continuation bytes, one per character in valid UTF-8: C4 8C
    // counts once.
    for (unsigned char c : t)
        n += (c & 0xC0) != 0x80;
    return n;
}

int displayColumns(const std::string& t)
{
    int columns = 0;
    for (size_t i = 0; i < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        // Here n is the whole length, lead byte included, unlike in validUtf8(). The input is not
        // validated, so the loop below also stops at the end of the string.
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + size_t(k) < t.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(t[i + size_t(k)]) & 0x3F);
        // East Asian wide and full-width ranges.
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F)
            || (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF)
            || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60)
            || (cp >= 0xFFE0 && cp <= 0xFFE6);
        columns += wide ? 2 : 1;
        i += size_t(n);
    }
    return columns;
}

// Adds one byte per text, so the texts "ab" and "" together take 4.
int bytesInBuffer(const Source& source)
{
    int total = 0;
    for (const Entry& e : source.entries)
        total += int(e.text.size()) + 1;
    return total;
}

bool read(const std::string& path, const std::string& code, Source& out, std::string& error)
{
    // Discards whatever out held. After a failure it keeps the entries parsed before the faulty
    // line.
    out = Source{code, path, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.size() > 4096) {
            error = path + ":" + std::to_string(number) + ": line too long";
            return false;
        }
        // Blank lines and lines that begin with an array bracket are passed over whole, so an
        // entry has to start on a line of its own.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '[' || line[first] == ']')
            continue;
        Entry e;
        e.line = number;
        std::string why;
        if (!LineReader(line).entry(e, why)) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        out.entries.push_back(e);
    }
    return true;
}

std::vector<std::string> check(const Source& source)
{
    std::vector<std::string> problems;
    auto report = [&](int id, const std::string& rule) {
        problems.push_back(source.path + ": id " + std::to_string(id) + ": " + rule);
    };
    const std::vector<int> ids = expectedIds();
    std::vector<int> missing;
    size_t next = 0;  // index into ids of the id expected next
    for (const Entry& e : source.entries) {
        if (e.id < 1 || e.id > MESSAGE_COUNT || e.id - 1 == UNUSED_A || e.id - 1 == UNUSED_B) {
            report(e.id, "not an id of the English file");
            continue;
        }
        if (next < ids.size() && ids[next] > e.id) {
            report(e.id, "out of order or given twice");
            continue;
        }
        // Ids jumped over are noted as missing: after id 1, an entry with id 3 puts 2 on the list
        // and next moves on to 4. Should 2 follow then, it is also reported as out of order.
        while (next < ids.size() && ids[next] < e.id)
            missing.push_back(ids[next++]);
        ++next;
        for (const std::string& f : entryFaults(source, e))
            report(e.id, f);
    }
    while (next < ids.size())
        missing.push_back(ids[next++]);
    if (!missing.empty())
        problems.push_back(source.path
                           + ": missing ids (add them with their translations): " + listOf(missing));
    if (bytesInBuffer(source) > BUFFER_BYTES)
        problems.push_back(source.path + ": the texts fill " + std::to_string(bytesInBuffer(source))
                           + " bytes, more than the language buffer's " + std::to_string(BUFFER_BYTES));
    // Runs after the walk because the two entries depend on each other. The caption is compared
    // without its outer blanks and must occur in the hint byte for byte; if either entry is
    // absent, nothing is reported here.
    for (const Entry& e : source.entries)
        if (e.id == CALIB_HINT + 1)
            for (const Entry& key : source.entries)
                if (key.id == CALIB_KEY + 1 && e.text.find(trimmed(key.text)) == std::string::npos)
                    report(e.id, "the hint must quote the calibration key's caption (id 235)");
    return problems;
}

}  // namespace langsource
