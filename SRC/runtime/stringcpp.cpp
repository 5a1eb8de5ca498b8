#include "runtime/stringcpp.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/vector.h"  // fwMalloc, fwRealloc, fwFree

namespace {

// What a String without storage points at, so that `text` is never null.
// Nothing writes to it: every writing path checks for owned storage first.
char emptyText[1] = {0};

constexpr unsigned MAX_STORAGE = 255;

bool isContinuation(char c)
{
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// float to int truncating toward zero, without the undefined conversion of
// values outside int's range.
int truncateToInt(float f)
{
    if (f != f)
        return 0;
    if (f >= 2147483648.0f)
        return INT_MAX;
    if (f <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(f);
}

// A float two units in the last place short of a decimal stands for that decimal: a log's 99998
// with one decimal, divided by ten, is 9999.7998, which truncated would show 9999.7. Only where
// two units are less than half the last decimal shown: a coarser float has no such digit to mend.
float nudgedToDecimal(float value, uint8_t decimals)
{
    const float away = value < 0 ? -HUGE_VALF : HUGE_VALF;
    const float nudged = std::nextafter(std::nextafter(value, away), away);
    float step = std::fabs(nudged - value);
    for (int i = 0; i < decimals && step < 1.0f; i++)
        step *= 10.0f;
    return step < 0.5f ? nudged : value;
}

}  // namespace

// Code points above 127 and their bytes in the terminal character set. The
// entries (including the odd ones: Ø to lower-case o, Þ ð þ to blanks) match
// what the terminal devices expect; do not "complete" the table.
const uint16_t string_utfIndexes[STRING_ASCII_COUNT] = {
    0x00AB, 0x00B0, 0x00B1, 0x00BB, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8,
    0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6,
    0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3,
    0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0,
    0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE,
    0x00FF, 0x0104, 0x0105, 0x0106, 0x0107, 0x010C, 0x010D, 0x010E, 0x010F, 0x0110, 0x0111, 0x0118, 0x0119,
    0x011A, 0x011B, 0x0139, 0x013D, 0x013E, 0x0141, 0x0142, 0x0143, 0x0144, 0x0147, 0x0148, 0x0150, 0x0151,
    0x0154, 0x0155, 0x0158, 0x0159, 0x015A, 0x015B, 0x015E, 0x015F, 0x0160, 0x0161, 0x0162, 0x0163, 0x0164,
    0x0165, 0x016E, 0x016F, 0x0170, 0x0171, 0x0179, 0x017A, 0x017B, 0x017C, 0x017D, 0x017E,
};

const uint8_t string_ascii[STRING_ASCII_COUNT] = {
    127, 176, '+', 126, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
    'N', 'O', 'O', 'O', 'O', 'O', 'x', 'o', 'U', 'U', 'U', 'U', 'Y', ' ', 'S', 'a', 'a', 'a', 'a', 'a',
    'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i', ' ', 'n', 'o', 'o', 'o', 'o', 'o', 'o', 'u',
    'u', 'u', 'u', 'y', ' ', 'y', 'A', 'a', 'C', 'c', 'C', 'c', 'D', 'd', 'D', 'd', 'E', 'e', 'E', 'e',
    'L', 'L', 'l', 'L', 'l', 'N', 'n', 'N', 'n', 'O', 'o', 'R', 'r', 'R', 'r', 'S', 's', 'S', 's', 'S',
    's', 'T', 't', 'T', 't', 'U', 'u', 'U', 'u', 'Z', 'z', 'Z', 'z', 'Z', 'z',
};

// --- construction ----------------------------------------------------------

String::String() : text(emptyText), length(0), capacity(0), flags(0), cursor(0)
{
    char* p = static_cast<char*>(fwMalloc(8));
    if (!p)
        return;
    p[0] = 0;
    text = p;
    capacity = 8;
}

String::String(const char* s) : text(emptyText), length(0), capacity(0), flags(0), cursor(0)
{
    size_t n = s ? strnlen(s, MAX_LENGTH) : 0;
    unsigned size = s ? static_cast<unsigned>(n) + 1 : 8;  // null: as String()
    char* p = static_cast<char*>(fwMalloc(size));
    if (!p)
        return;
    if (n)
        memcpy(p, s, n);
    p[n] = 0;
    text = p;
    length = static_cast<uint8_t>(n);
    capacity = static_cast<uint8_t>(size);
}

String::String(const String& o) : text(emptyText), length(0), capacity(0), flags(0), cursor(0)
{
    unsigned n = o.length > MAX_LENGTH ? MAX_LENGTH : o.length;
    char* p = static_cast<char*>(fwMalloc(n + 1));
    if (!p)
        return;
    memcpy(p, o.text, n);
    p[n] = 0;
    text = p;
    length = static_cast<uint8_t>(n);
    capacity = static_cast<uint8_t>(n + 1);
}

String::String(String&& o) noexcept
    : text(o.text), length(o.length), capacity(o.capacity), flags(o.flags), cursor(o.cursor)
{
    o.text = emptyText;
    o.length = 0;
    o.capacity = 0;
    o.flags = 0;
    o.cursor = 0;
}

String::String(int n) : text(emptyText), length(0), capacity(0), flags(STRING_FIXED), cursor(0)
{
    if (n <= 0)
        return;
    unsigned size = n > static_cast<int>(MAX_STORAGE) ? MAX_STORAGE : static_cast<unsigned>(n);
    char* p = static_cast<char*>(fwMalloc(size));
    if (!p)
        return;
    p[0] = 0;
    text = p;
    capacity = static_cast<uint8_t>(size);
}

void String::release()
{
    fwFree(text);
}

String& String::operator=(const String& o)
{
    assign(o);
    return *this;
}

String& String::operator=(const char* s)
{
    assign(s);
    return *this;
}

void String::replaceConstString(const char* s, bool releaseOld)
{
    if (capacity != 0 && releaseOld)
        fwFree(text);
    text = const_cast<char*>(s ? s : emptyText);  // borrowed: never written
    length = static_cast<uint8_t>(strlen(text));
    cursor = 0;
    capacity = 0;
    flags |= STRING_FIXED;
}

// --- storage ---------------------------------------------------------------

// Makes room for `bytes` bytes including the terminator, resizing to exactly
// that. A String without storage (refused earlier) gets a fresh buffer.
bool String::reserve(unsigned bytes)
{
    if (bytes <= capacity)
        return true;
    if ((flags & STRING_FIXED) || bytes > MAX_STORAGE)
        return false;
    char* p;
    if (capacity != 0) {
        p = static_cast<char*>(fwRealloc(text, bytes));
    } else {
        p = static_cast<char*>(fwMalloc(bytes));
        if (p) {
            memcpy(p, text, length);
            p[length] = 0;
        }
    }
    if (!p)
        return false;
    text = p;
    capacity = static_cast<uint8_t>(bytes);
    return true;
}

bool String::holds(const char* p) const
{
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(text);
    return writable() && a >= lo && a <= lo + length;
}

// --- content ---------------------------------------------------------------

void String::clear()
{
    cursor = 0;
    if (capacity == 0)
        return;
    length = 0;
    text[0] = 0;
}

int String::assign(const char* s)
{
    cursor = 0;
    if (!s) {
        clear();
        return 0;
    }
    size_t n = strlen(s);
    if (n < capacity) {
        memmove(text, s, n + 1);
        length = static_cast<uint8_t>(n);
        return 0;
    }
    // s cannot lie in our storage here: it would be shorter than capacity.
    if (n > MAX_LENGTH || !reserve(static_cast<unsigned>(n) + 1))
        return 1;
    memcpy(text, s, n + 1);
    length = static_cast<uint8_t>(n);
    return 0;
}

int String::assign(const String& o)
{
    cursor = 0;
    if (&o == this)
        return 0;
    unsigned n = o.length;
    if (n < capacity) {
        memmove(text, o.text, n);
        text[n] = 0;
        length = static_cast<uint8_t>(n);
        return 0;
    }
    if (n > MAX_LENGTH || !reserve(n + 1))
        return 1;
    memcpy(text, o.text, n);
    text[n] = 0;
    length = static_cast<uint8_t>(n);
    return 0;
}

int String::append(char c)
{
    if (length + 1u < capacity) {
        text[length++] = c;
        text[length] = 0;
        return 0;
    }
    if ((flags & STRING_FIXED) || length >= MAX_LENGTH)
        return 1;
    unsigned grown = length + 8u;
    if (grown > MAX_STORAGE)
        grown = MAX_STORAGE;
    if (!reserve(grown))
        return 1;
    text[length++] = c;
    text[length] = 0;
    return 0;
}

int String::appendBytes(const char* s, unsigned n)
{
    if (n == 0)
        return 0;
    if (length + n > MAX_LENGTH)
        return 1;
    if (length + n + 1 > capacity) {
        // The source may be this String's own text, which the resize moves.
        long offset = holds(s) ? static_cast<long>(s - text) : -1;
        if (!reserve(length + n + 1))
            return 1;
        if (offset >= 0)
            s = text + offset;
    }
    memmove(text + length, s, n);
    length = static_cast<uint8_t>(length + n);
    text[length] = 0;
    return 0;
}

int String::append(const char* s)
{
    if (!s)
        return 0;
    size_t n = strlen(s);
    if (n > MAX_LENGTH)
        return 1;
    return appendBytes(s, static_cast<unsigned>(n));
}

int String::append(const String& o)
{
    return appendBytes(o.text, o.length);
}

int String::find(char c) const
{
    const void* p = memchr(text, c, length);
    return p ? static_cast<int>(static_cast<const char*>(p) - text) : -1;
}

void String::deleteChar(int i)
{
    if (i < 0 || i >= length || !writable())
        return;
    memmove(text + i, text + i + 1, length - i);  // with the terminator
    length--;
}

uint16_t String::utfSize() const
{
    uint16_t n = 0;
    for (unsigned i = 0; i < length; i++)
        if (!isContinuation(text[i]))
            n++;
    return n;
}

// --- number formatting -----------------------------------------------------

int String::appendPadded(const char* digits, int chars, int width, bool zeroPad)
{
    for (int i = chars; i < width; i++)
        if (append(zeroPad ? '0' : ' '))
            return 1;
    return append(digits);
}

int String::appendDecimal(bool negative, unsigned value, uint8_t decimals, uint8_t widthIn, char separator,
                          bool zeroPad)
{
    constexpr int POSITIONS = 23;  // digits and separator; the sign goes in front
    char scratch[POSITIONS + 2];
    char* p = scratch + POSITIONS + 1;
    *p = 0;
    int width = widthIn > 21 ? 21 : widthIn;
    if (negative)
        zeroPad = false;

    int used = 0;
    for (int position = 1;; position++) {
        if (decimals != 0 && position == decimals + 1) {
            if (used == POSITIONS)
                return append(p);
            *--p = separator;
            used++;
            if (width > 0)
                width--;
        }
        // Every digit up to the units digit is written, then while any remain.
        if (position > decimals + 1 && value == 0)
            break;
        if (used == POSITIONS)
            return append(p);  // out of positions: as it stands, no sign or padding
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
        used++;
    }
    if (negative)
        *--p = '-';
    int chars = used - (decimals != 0 ? 1 : 0) + (negative ? 1 : 0);
    return appendPadded(p, chars, width, zeroPad);
}

int String::int2string(int value, uint8_t decimals, uint8_t width, char separator, bool zeroPad)
{
    bool negative = value < 0;
    // Unsigned negation: INT_MIN has no positive int.
    unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    return appendDecimal(negative, magnitude, decimals, width, separator, zeroPad);
}

int String::uint2string(unsigned value, uint8_t decimals, uint8_t width, char separator, bool zeroPad)
{
    return appendDecimal(false, value, decimals, width, separator, zeroPad);
}

int String::hex2string(unsigned value, uint8_t width, bool zeroPad)
{
    static const char digits[] = "0123456789ABCDEF";
    char scratch[12];
    char* p = scratch + sizeof scratch - 1;
    *p = 0;
    int chars = 0;
    do {
        *--p = digits[value & 15];
        value >>= 4;
        chars++;
    } while (value != 0);
    return appendPadded(p, chars, width > 21 ? 21 : width, zeroPad);
}

int String::appendf(float value, uint8_t decimals, char separator, uint8_t width, bool zeroPad)
{
    value = nudgedToDecimal(value, decimals);
    float wholePart;
    float fraction = std::modf(value, &wholePart);
    int whole = truncateToInt(wholePart);
    int wholeWidth = width - decimals - 1;
    if (wholeWidth < 0)
        wholeWidth = 0;

    // The fraction's digits, truncated, not rounded.
    for (int i = 0; i < decimals; i++)
        fraction *= 10.0f;
    const int digits = truncateToInt(std::fabs(fraction));
    // A value that prints as all zeros carries no sign; one with a digit keeps it (-0.1 with one
    // decimal is no zero, though its fraction is exactly the least one the decimals show).
    if (whole == 0 && value < 0 && digits != 0 && append('-'))
        return 1;
    int r = int2string(whole, 0, static_cast<uint8_t>(wholeWidth), separator, zeroPad);
    if (r != 0 || decimals == 0)
        return r;
    if (append(separator))
        return 1;
    return int2string(digits, 0, decimals, separator, true);
}

// --- UTF-8 -----------------------------------------------------------------

size_t utf8CutLength(const char* text, size_t length, size_t max)
{
    if (length <= max)
        return length;
    size_t n = max;
    while (n > 0 && isContinuation(text[n]))
        n--;
    return n;
}

size_t utf8TailStart(const char* text, size_t length, size_t max)
{
    if (length <= max)
        return 0;
    // A cut character leaves at most its three trailing bytes; more are no UTF-8 and stay.
    const size_t start = length - max;
    size_t n = start;
    while (n < length && n - start < 3 && isContinuation(text[n]))
        n++;
    return isContinuation(text[n]) ? start : n;
}

void copyCut(char* dst, size_t size, const char* text, size_t length)
{
    if (size == 0)
        return;
    const size_t n = text ? utf8CutLength(text, length, size - 1) : 0;
    if (n)
        std::memcpy(dst, text, n);
    dst[n] = '\0';
}

void copyCut(char* dst, size_t size, const char* text)
{
    copyCut(dst, size, text, text ? std::strlen(text) : 0);
}

size_t utf8CharsLength(const char* text, size_t length, size_t chars)
{
    size_t n = 0;
    for (size_t started = 0; n < length; n++) {
        if (!isContinuation(text[n]) && started++ == chars)
            break;
    }
    return n;
}

const char* String::utf8_decode(const char* p, int* codePoint)
{
    // The smallest value each sequence length may carry is one above these.
    static const int limits[4] = {255, 127, 2047, 65535};
    uint8_t first = static_cast<uint8_t>(*p);
    if (first == 0)
        return nullptr;
    if (first < 0x80) {
        if (codePoint)
            *codePoint = first;
        return p + 1;
    }
    if (first < 0xC0)
        return nullptr;  // a continuation byte cannot start a character

    int more = 0;
    uint8_t mask = 0x40;
    while (first & mask) {
        more++;
        mask >>= 1;
    }
    if (more > 3)
        return nullptr;
    int value = first & (mask - 1);
    for (int i = 1; i <= more; i++) {
        uint8_t c = static_cast<uint8_t>(p[i]);
        if ((c & 0xC0) != 0x80)
            return nullptr;  // also stops at the terminator
        value = (value << 6) | (c & 0x3F);
    }
    if (value <= limits[more] || value > 0x10FFFF)
        return nullptr;  // overlong, or past the last code point
    if (codePoint)
        *codePoint = value;
    return p + more + 1;
}

const char* String::utf8_at(const char* text, int index)
{
    if (!text || index < 0)
        return nullptr;
    for (; index > 0; --index) {
        text = utf8_decode(text, nullptr);
        if (!text)
            return nullptr;
    }
    return utf8_decode(text, nullptr) ? text : nullptr;
}

int String::utfGetChar()
{
    if (cursor >= length)
        return -1;
    int codePoint;
    const char* next = utf8_decode(text + cursor, &codePoint);
    if (!next)
        return -1;
    long position = next - text;
    if (position > 255)
        return -1;  // a borrowed text longer than the 8-bit cursor can follow
    cursor = static_cast<uint8_t>(position);
    return codePoint;
}

// Byte offset of character `index`, -1 when the text has no such character.
int String::charOffset(int index) const
{
    int chars = 0;
    for (int i = 0; i < length; i++) {
        if (isContinuation(text[i]))
            continue;
        if (chars == index)
            return i;
        chars++;
    }
    return -1;
}

int String::utfInsertAt(const char* s, int index)
{
    if (!s)
        return 1;
    size_t n = strlen(s);
    if (n == 0)
        return 1;
    if (length + n > MAX_LENGTH)
        return 0;
    char copy[MAX_STORAGE];
    if (holds(s)) {
        // Our own text is about to move under it.
        memcpy(copy, s, n);
        s = copy;
    }
    if (!reserve(static_cast<unsigned>(length + n + 1)))
        return 0;
    int pos = charOffset(index);
    if (pos < 0)
        pos = length;
    memmove(text + pos + n, text + pos, length - pos + 1);
    memcpy(text + pos, s, n);
    length = static_cast<uint8_t>(length + n);
    return 1;
}

int String::utfRemoveAt(int index, int count)
{
    if (length == 0 || !writable())
        return 0;  // nothing to remove, or a borrowed text that is never written
    if (count < 0)
        return 1;
    long long stop = static_cast<long long>(index) + count;
    int start = -1, end = length, last = 0, chars = 0;
    for (int i = 0; i < length; i++) {
        if (isContinuation(text[i]))
            continue;
        if (chars == index)
            start = i;
        if (count > 0 && chars == stop)
            end = i;
        last = i;
        chars++;
    }
    if (start >= 0) {
        memmove(text + start, text + end, length - end + 1);
        length = static_cast<uint8_t>(length - (end - start));
    } else {
        // Past the last character: the last character goes.
        length = static_cast<uint8_t>(last);
        text[last] = 0;
    }
    return 1;
}

void String::utfSubstringAt(String* out, int index, int count)
{
    if (!out)
        return;
    out->clear();
    if (out == this || count <= 0)
        return;
    int start = charOffset(index);
    if (start < 0)
        return;
    int chars = 0;
    for (int i = start; i < length; i++) {
        if (!isContinuation(text[i]) && chars++ == count)
            break;
        out->append(text[i]);
    }
}

void String::paddingTo(int n, bool cut, char pad)
{
    int chars = 0;
    for (int i = 0; i < length; i++) {
        if (isContinuation(text[i]))
            continue;
        if (cut && chars == n) {
            if (writable()) {
                length = static_cast<uint8_t>(i);
                text[i] = 0;
            }
            return;
        }
        chars++;
    }
    while (chars < n && append(pad) == 0)
        chars++;
}

void String::stripUtfChars()
{
    if (!writable())
        return;
    unsigned kept = 0;
    for (unsigned i = 0; i < length; i++)
        if (static_cast<uint8_t>(text[i]) < 0x80)
            text[kept++] = text[i];
    length = static_cast<uint8_t>(kept);
    text[kept] = 0;
}

void String::strip(int max)
{
    stripUtfChars();
    if (max >= 0 && length > max && writable()) {
        length = static_cast<uint8_t>(max);
        text[max] = 0;
    }
}

void String::stripLength(int max)
{
    strip(max);
}

// --- transliteration -------------------------------------------------------

namespace {

// The terminal byte for a code point, or -1 when it is dropped.
int transliterate(int codePoint, char replacement)
{
    if (codePoint < 128)
        return codePoint == '\n' ? '|' : codePoint;
    int low = 0, high = STRING_ASCII_COUNT - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (string_utfIndexes[mid] == codePoint)
            return string_ascii[mid];
        if (string_utfIndexes[mid] < codePoint)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return replacement != 0 ? static_cast<uint8_t>(replacement) : -1;
}

}  // namespace

void String::toAscii(String& src, String* dst, char replacement)
{
    if (!dst)
        return;
    src.cursor = 0;
    for (int c; (c = src.utfGetChar()) >= 0;) {
        int b = transliterate(c, replacement);
        if (b >= 0)
            dst->append(static_cast<char>(b));
    }
}

void String::toAscii(String& src, char* buf, char replacement, int maxChars)
{
    if (!buf)
        return;
    src.cursor = 0;
    int out = 0;
    for (int taken = 0; taken < maxChars; taken++) {
        int c = src.utfGetChar();
        if (c < 0)
            break;
        int b = transliterate(c, replacement);
        if (b >= 0)
            buf[out++] = static_cast<char>(b);
    }
    buf[out] = 0;
}
