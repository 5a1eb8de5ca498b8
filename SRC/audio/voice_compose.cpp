// Composition of one spoken value: the value is decomposed greedily into the
// number forms of the rules, each spoken form is remembered under the position
// it stands for, and the rules' "Groups" text then emits the positions in the
// language's order.

#include <cstring>

#include "audio/voice.h"
#include "model/sensors.h"
#include "runtime/localecpp.h"
#include "runtime/telemetry.h"
#include "runtime/utils.h"

namespace {

constexpr int MAX_PARTS = 16;  // the group table's size: no value has more parts
constexpr uint8_t ANY_OF_THREE_GENDERS = 7;

int digitsOf(int64_t v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        n++;
    }
    return n;
}

bool hasOption(const char* opt, char letter)
{
    return std::memchr(opt, letter, std::strlen(opt)) != nullptr;
}

// The option letters R, N, C, F, Y and Z that rule a form out for this lookup.
bool passesFilters(const char* opt, const Voice::NumberQuery& q)
{
    for (const char* p = opt; *p; p++) {
        switch (*p) {
        case 'R':
            if (q.following)
                return false;
            break;
        case 'N':
            if (!q.following)
                return false;
            break;
        case 'C':
            if (q.fractionPresent)
                return false;
            break;
        case 'F':
            if (!q.fractionPresent)
                return false;
            break;
        case 'Y':
            if (q.fractionLookup)
                return false;
            break;
        case 'Z':
            if (!q.fractionLookup)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool isAttachment(int32_t code)
{
    return code == 12 || (code >= GROUP_T && code <= GROUP_B);
}

void appendName(Vector<Filestr>& files, const char* name)
{
    Filestr f;
    copyString(f.name, name, sizeof f.name - 1);
    files.append(f);  // a full list drops the name
}

}  // namespace

// What one composition works on.
struct Voice::Composition {
    Vector<Filestr>& files;
    int64_t integerPart = 0;
    // The decimals as a whole number: 1.5 at one decimal and 1.05 at two both give 5, and
    // `decimals` tells them apart.
    int64_t fraction = 0;
    uint8_t decimals = 0;
    bool negative = false;
    uint8_t gender = 4;  // of the unit form, 4 without one
    bool highGroupExists = false;

    explicit Composition(Vector<Filestr>& out) : files(out) {}
};

// The first match wins, so the order of the rules decides where ranges overlap. Genders are
// compared as masks: a query of 4 accepts a form marked 4 or 7, not one marked 3.
int Voice::findInNumbers(const NumberQuery& q) const
{
    for (unsigned i = 0; i < numbers.count; i++) {
        const VoiceNumber& n = numbers.data[i];
        if (q.value >= n.from && q.value <= n.to && passesFilters(n.opt, q) && (n.gender & q.gender) != 0)
            return int(i);
    }
    return -1;
}

// An entry that fits in name, range and fraction options is returned at once. One ruled out only
// by C or F is remembered if it also has V, the last such entry counting, and serves when nothing
// better turns up.
int Voice::findUnit(int64_t integerPart, const char* unit, bool fraction) const
{
    int fallback = -1;
    for (unsigned i = 0; i < units.count; i++) {
        const VoiceUnit& u = units.data[i];
        if (asciiCaseCompare(u.unit, unit, sizeof u.unit) != 0 || integerPart < u.from || integerPart > u.to)
            continue;
        const bool ruledOut = (hasOption(u.opt, 'C') && fraction) || (hasOption(u.opt, 'F') && !fraction);
        if (!ruledOut)
            return int(i);
        if (hasOption(u.opt, 'V'))
            fallback = int(i);
    }
    return fallback;
}

int Voice::findGroup(int32_t groupCode) const
{
    for (unsigned i = 0; i < composition.count; i++) {
        if (composition.data[i].code == groupCode)
            return int(i);
    }
    return -1;
}

void Voice::addGroup(int32_t groupCode, const char* file)
{
    VoiceGroup g;
    g.code = groupCode;
    g.file = file;
    composition.append(g);  // past sixteen parts the rest is dropped
}

// Attachments follow their form directly in the list, because addGroupFile takes only those right
// behind a position's files. U is handled here for fractions only; composeInteger places it in
// whole numbers.
void Voice::addAttachments(const VoiceNumber& form, bool fraction)
{
    for (const char* p = form.opt; *p; p++) {
        switch (*p) {
        case 'T':
            if (!fraction)
                addGroup(GROUP_T, tFile);
            break;
        case 'H':
            if (!fraction)
                addGroup(GROUP_H, hFile);
            break;
        case 'A':
            addGroup(GROUP_A, aFile);
            break;
        case 'B':
            addGroup(GROUP_B, bFile);
            break;
        case 'U':
            if (fraction)
                addGroup(GROUP_U, uFile);
            break;
        default:
            break;
        }
    }
}

// Works greedily: a form is filed under the remainder's digit count plus one, then its `minus` is
// taken off. Where a rule takes 20 from 21, the 20 gets code 3 and the remaining 1 gets code 2. If
// no form fits, the rest stays unspoken.
void Voice::composeInteger(Composition& c)
{
    const bool fractionPresent = c.fraction > 0;
    if (c.integerPart == 0) {
        const int k = findInNumbers({0, false, fractionPresent, false, c.gender});
        if (k >= 0)
            addGroup(GROUP_UNITS, numbers.data[k].file);
        return;
    }
    int64_t rest = c.integerPart;
    bool previousU = false;
    // A form that does not reduce the remainder would match again for ever.
    for (int part = 0; rest > 0 && part < MAX_PARTS; part++) {
        // Only the first part has `following` false, so R forms serve the first part and N forms
        // the later ones.
        const int k = findInNumbers({rest, part > 0, fractionPresent, false, c.gender});
        if (k < 0)
            break;
        const VoiceNumber& form = numbers.data[k];
        addGroup(digitsOf(rest) + 1, form.file);
        // U takes effect one part late: if the 20 of 21 carries it, its file is added behind the
        // 1.
        if (previousU)
            addGroup(GROUP_U, uFile);
        addAttachments(form, false);
        previousU = hasOption(form.opt, 'U');
        if (form.minus <= 0)
            break;
        rest -= form.minus;
    }
}

void Voice::composeFraction(Composition& c)
{
    const int zero = findInNumbers({0, false, true, true, c.gender});
    // A leading zero would be lost in the whole-number fraction: 1.05 has two spoken decimals but
    // a fraction of 5, one digit, so zero is added. 1.50 has 50 and needs none.
    const int spoken = c.decimals < 2 ? c.decimals : 2;
    if (zero >= 0 && spoken > digitsOf(c.fraction))
        addGroup(GROUP_FRACTION_ZERO, numbers.data[zero].file);
    int64_t rest = c.fraction;
    for (int part = 0; rest > 0 && part < MAX_PARTS; part++) {
        const int k = findInNumbers({rest, true, true, true, c.gender});
        if (k < 0)
            break;
        const VoiceNumber& form = numbers.data[k];
        // One and two digits give codes 10 and 11, clear of codes 2 to 7 that whole numbers of up
        // to six digits use.
        addGroup(digitsOf(rest) + 9, form.file);
        addAttachments(form, true);
        if (form.minus <= 0)
            break;
        rest -= form.minus;
    }
}

void Voice::addGroupFile(Composition& c, int32_t groupCode)
{
    int k = findGroup(groupCode);
    if (groupCode > GROUP_TENS && k >= 0) {
        // Noted for the tens check below, so the Groups text has to name higher positions before
        // the tens for it to work.
        c.highGroupExists = true;
    } else if (groupCode == GROUP_TENS && k < 0 && Locale::isChineseActive()) {
        // An empty tens position after a higher one is spoken as zero (105).
        if (c.highGroupExists) {
            const int zero = findInNumbers({0, false, false, false, ANY_OF_THREE_GENDERS});
            if (zero >= 0)
                appendName(c.files, numbers.data[zero].file);
        }
        return;
    } else if (k < 0) {
        return;
    }
    const int n = int(composition.count);
    // Several parts can share a code, as taking `minus` off need not shorten the remainder: 75
    // less 60 leaves 15, still two digits. Then come the attachments directly behind them.
    for (; k < n && composition.data[k].code == groupCode; k++)
        appendName(c.files, composition.data[k].file);
    for (; k < n && isAttachment(composition.data[k].code); k++)
        appendName(c.files, composition.data[k].file);
}

void Voice::walkGroups(Composition& c)
{
    bool afterDecimal = false;
    c.highGroupExists = false;
    for (int i = 0; i < groups.length; i++) {
        const char ch = groups.text[i];
        if (ch >= '1' && ch <= '6') {
            // The offsets match the compose methods: '1' is 49, so it asks for code 2 before the D
            // and code 10 after it, both the one-digit position.
            if (!afterDecimal)
                addGroupFile(c, ch - 47);
            else if (c.fraction != 0)
                addGroupFile(c, ch - 39);
        } else if (ch == 'D') {
            afterDecimal = true;
            if (c.fraction != 0) {
                const int u = findUnit(c.integerPart, "D", c.fraction > 0);
                appendName(c.files, u >= 0 ? units.data[u].file : decimalMark);
            }
        } else if (ch == 'M') {
            if (c.negative)
                appendName(c.files, minusMark);
        } else if (ch == 'H') {
            if (c.integerPart > 99)
                appendName(c.files, hFile);
        } else if (ch == 'T') {
            if (c.integerPart > 999)
                appendName(c.files, tFile);
        } else if (ch == 'A' || ch == 'B' || ch == 'U') {
            appendName(c.files, ch == 'A' ? aFile : ch == 'B' ? bFile : uFile);
        }
    }
}

// Builds the list in spoken order: label, number, unit. Both lists are cleared before the checks,
// so a return of 2 leaves nothing from an earlier value.
int Voice::processVoiceOutput(Telemetry* value, Vector<Filestr>& files)
{
    composition.clear();
    files.clear();
    if (!loaded || !value)
        return 2;
    Telemetry t = *value;
    ConvertTelemValues(&t);

    Composition c(files);
    c.decimals = t.decimals;
    // Taken from the full value, as the integer part can lose the sign: -5 at two decimals is
    // -0.05 with integer part 0.
    c.negative = t.value < 0;
    const int64_t v = t.value;
    if (t.decimals > 0) {
        int64_t scale = 1;
        for (int i = 0; i < t.decimals && scale <= INT32_MAX; i++)
            scale *= 10;
        c.integerPart = v / scale;
        c.fraction = v % scale;
        // 12345 at three decimals gives 12 and 345, cut to 34. 1.004 is cut to 0 and then counts
        // as having no fraction.
        for (int i = 2; i < t.decimals; i++)
            c.fraction /= 10;  // at most two decimals are spoken; the rest is cut
    } else {
        c.integerPart = v;
    }
    // Division truncates towards zero, so both parts carry the sign: -105 at two decimals gives -1
    // and -5, turned into 1 and 5.
    if (v < 0) {
        c.integerPart = -c.integerPart;
        c.fraction = -c.fraction;
    }

    const int label = labels.count ? findLabel(t.label, 0) : -1;
    const size_t labelLength = strnlen(t.label, VOICE_LABEL - 1);
    if (label >= 0) {
        appendName(files, labels.data[label].file);
    } else if (labelLength >= 1 && labelLength <= 8) {
        char name[VOICE_NAME];
        std::memcpy(name, t.label, labelLength);
        std::memcpy(name + labelLength, ".wav", 5);
        appendName(files, name);
    }

    // Looked up before the number because its gender selects the number forms, although its file
    // goes last.
    const int unit = findUnit(c.integerPart, t.unit, c.fraction > 0);
    c.gender = unit >= 0 ? units.data[unit].gender : 4;
    composeInteger(c);
    if (c.fraction > 0)
        composeFraction(c);
    walkGroups(c);
    if (unit >= 0)
        appendName(files, units.data[unit].file);
    else if (silence[0])
        appendName(files, silence);
    return 0;
}
