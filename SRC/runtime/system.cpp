/*
 * Builds short texts by appending to a String the caller owns: identifiers, log row pieces and
 * memory status lines. The row header taking one id splits it and hands the halves to the other
 * form. A field for the terminal set is converted first and then passes through the same byte
 * filter as plain text.
 */
#include "runtime/system.h"

#include "runtime/sdram_allocator.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry_units.h"

void appendTxName(String& s)
{
    s.append("ORVA TB-24 II");
}

// TRANSMITTER_ID comes out as 12345:57890.
void appendID(String& s, uint32_t id)
{
    s.uint2string(id & 0xFFFFu, 0, 5, '.', true);
    s.append(':');
    s.uint2string(id >> 16, 0, 5, '.', true);
}

void appendLogRowHeader(String& s, uint32_t time, uint16_t a, uint16_t b)
{
    s.uint2string(time, 0, 9, '.', true);
    s.append(';');
    s.uint2string(a, 0, 5, '.', true);
    s.uint2string(b, 0, 5, '.', true);
    s.append(';');
}

void appendLogRowHeader(String& s, uint32_t time, uint32_t id)
{
    appendLogRowHeader(s, time, static_cast<uint16_t>(id & 0xFFFFu), static_cast<uint16_t>(id >> 16));
}

void appendLogField(String& s, const char* text, size_t maxBytes)
{
    for (size_t i = 0; i < maxBytes && text[i]; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        s.append(c == ';' ? '_' : c < 32 || c == 127 ? '?' : static_cast<char>(c));
    }
}

void appendLogAsciiField(String& s, String& text)
{
    // Conversion starts at text's cursor, so a caller that wants the whole text rewinds it first.
    char ascii[64];
    String::toAscii(text, ascii, '?', sizeof ascii - 1);
    appendLogField(s, ascii, sizeof ascii);
}

void fillExtRam(String& s, const char* label)
{
    s.clear();
    s.append(label);
    appendFileSize(s, static_cast<int64_t>(get_used_size(sdram_heap)));
    s.append(" / ");
    appendFileSize(s, static_cast<int64_t>(get_max_size(sdram_heap)));
}

void fillIntRam(String& s, const char* label)
{
    s.clear();
    s.append(label);
    s.append("N/A");
}
