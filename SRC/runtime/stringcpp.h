#pragma once
// String: the firmware's text type. A small, byte-packed holder of
// NUL-terminated UTF-8 text of at most 254 bytes on the C heap, or a borrowed
// constant text (capacity 0) that is never written nor released.

#include <cstddef>
#include <cstdint>

enum : uint8_t {
    STRING_FIXED = 0x01,  // flags bit 0: the storage is never resized
};

// How many bytes of `text` (`length` bytes long) fit in `max` bytes without cutting a UTF-8
// character in two: `length` when it fits, else `max` less a partial character's bytes.
size_t utf8CutLength(const char* text, size_t length, size_t max);
// Where the last `max` bytes of `text` (`length` bytes long) begin, moved on past a character cut
// there: 0 when it fits. Text that is not UTF-8 there (more trailing bytes than a character has)
// is kept from the plain cut.
size_t utf8TailStart(const char* text, size_t length, size_t max);
// Copies as much of `text` (`length` bytes) as `size` bytes hold with the NUL, never a character
// in part: a part character shows as a broken glyph, and the model file's reader drops it.
// Nothing for a size of 0; an empty text for none.
void copyCut(char* dst, size_t size, const char* text, size_t length);
void copyCut(char* dst, size_t size, const char* text);  // a NUL-terminated text
// How many bytes of `text` (`length` bytes long) its first `chars` UTF-8 characters take.
size_t utf8CharsLength(const char* text, size_t length, size_t chars);

// Transliteration into the terminal device's 8-bit character set: a sorted
// table of code points and, at the same index, the byte each becomes.
constexpr int STRING_ASCII_COUNT = 115;
extern const uint16_t string_utfIndexes[STRING_ASCII_COUNT];
extern const uint8_t string_ascii[STRING_ASCII_COUNT];

class String {
public:
    // Fields in this order and of these widths. Only String's own operations
    // change them, except `cursor`, which readers rewind to 0 themselves.
    char* text;        // never null; capacity 0: borrowed, or a static ""
    uint8_t length;    // bytes before the terminator
    uint8_t capacity;  // bytes of storage including the terminator; 0 = not owned
    uint8_t flags;     // STRING_FIXED; the other bits are kept as they are
    uint8_t cursor;    // byte offset of the next character for utfGetChar

    static constexpr int MAX_LENGTH = 254;

    String();                     // empty, owned 8-byte buffer
    String(const char* s);        // exact-size copy, cut at 254 bytes; null = String()
    String(const String& o);      // exact-size owned copy, never fixed
    String(String&& o) noexcept;  // takes over o's storage and state; o becomes ""
    explicit String(int n);       // empty, fixed, capacity min(n, 255)
    // Borrows `borrowed` (`n` bytes before its terminator) without copying, as
    // replaceConstString does, fixed like String(0): never written nor released.
    struct Borrow {};
    String(Borrow, const char* borrowed, uint8_t n)
        : text(const_cast<char*>(borrowed)), length(n), capacity(0), flags(STRING_FIXED), cursor(0)
    {
    }
    // Inline: most Strings a parse frees own nothing.
    ~String()
    {
        if (capacity != 0)
            release();
    }

    // Assignment keeps this String's storage rules (fixed, borrowed): it is
    // assign(), so a refused assignment leaves the text as it was.
    String& operator=(const String& o);
    String& operator=(const char* s);

    // Borrow `s` without copying; with releaseOld an owned buffer is freed first.
    void replaceConstString(const char* s, bool releaseOld);

    void clear();

    // 0 done, 1 refused (the text is unchanged).
    int assign(const char* s);
    int assign(const String& o);
    int append(char c);
    int append(const char* s);
    int append(const String& o);

    int find(char c) const;    // byte index or -1
    void deleteChar(int i);    // removes the byte at i
    uint16_t utfSize() const;  // number of UTF-8 characters

    // Number formatting: each appends and gives the result of its last append
    // (0 done, 1 refused; what was appended before a refusal stays).
    int int2string(int value, uint8_t decimals, uint8_t width, char separator, bool zeroPad);
    int uint2string(unsigned value, uint8_t decimals, uint8_t width, char separator, bool zeroPad);
    int hex2string(unsigned value, uint8_t width, bool zeroPad);
    int appendf(float value, uint8_t decimals, char separator, uint8_t width, bool zeroPad);

    // Decodes one UTF-8 sequence at p: the pointer past it, or null at a NUL
    // byte or an invalid (overlong, too long, past U+10FFFF) sequence.
    static const char* utf8_decode(const char* p, int* codePoint);
    // The start of character `index` of a NUL-terminated UTF-8 text of any length; null when the
    // text ends (or turns invalid) before it.
    static const char* utf8_at(const char* text, int index);
    int utfGetChar();  // next code point at the cursor, -1 at the end or when invalid

    // Character-indexed editing.
    int utfInsertAt(const char* s, int index);  // 1 done, 0 refused
    int utfRemoveAt(int index, int count);      // 0 only when there was nothing to remove
    void utfSubstringAt(String* out, int index, int count);
    void paddingTo(int n, bool cut, char pad);
    void stripUtfChars();
    void strip(int max);
    void stripLength(int max);

    // Transliteration of src (read through its cursor) into the terminal set.
    static void toAscii(String& src, String* dst, char replacement);
    static void toAscii(String& src, char* buf, char replacement, int maxChars);

private:
    void release();  // frees the owned storage
    int appendBytes(const char* s, unsigned n);
    int appendDecimal(bool negative, unsigned magnitude, uint8_t decimals, uint8_t width, char separator,
                      bool zeroPad);
    int appendPadded(const char* digits, int chars, int width, bool zeroPad);
    bool reserve(unsigned bytes);
    int charOffset(int index) const;
    bool holds(const char* p) const;
    bool writable() const { return capacity != 0; }
};
