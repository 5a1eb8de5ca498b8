#pragma once

// Identification texts, memory status and the predicates that say which transmitter variant
// and radio region the firmware is built for.

#include <cstddef>
#include <cstdint>

class String;

// Appends the product name.
void appendTxName(String& s);
// Appends the low 16 bits of id as 5 digits, ':', and the high 16 bits as 5 digits.
void appendID(String& s, uint32_t id);
// Appends "TTTTTTTTT;AAAAABBBBB;": the time as 9 digits, then a and b as 5 digits each.
void appendLogRowHeader(String& s, uint32_t time, uint16_t a, uint16_t b);
// The same with the low and then the high 16 bits of id.
void appendLogRowHeader(String& s, uint32_t time, uint32_t id);
// Appends at most maxBytes of text as one field of a log row: ';' becomes '_' and a control byte
// '?', so that the text can neither split its field nor end its row.
void appendLogField(String& s, const char* text, size_t maxBytes);
// Appends text converted into the terminal character set ('?' for what it lacks) as such a field.
void appendLogAsciiField(String& s, String& text);

// s := label, bytes in use of the large-buffer heap, " / ", their peak.
void fillExtRam(String& s, const char* label);
// s := label, "N/A".
void fillIntRam(String& s, const char* label);

// This transmitter's own identifier: written into every model file ("txID") and into the
// transmitter rows of the telemetry log (low half 12345, high half 57890).
constexpr uint32_t TRANSMITTER_ID = (57890u << 16) | 12345u;

// The firmware's product version and build number, as the Info screen and Config.jsn give them.
constexpr const char* FIRMWARE_VERSION = "6.03";
constexpr const char* FIRMWARE_BUILD = "1949";

// Build predicates: constant in this system.
constexpr bool isTBXX()
{
    return true;
}
constexpr bool isRO24_V2()
{
    return true;
}
constexpr bool isTB24()
{
    return false;
}
constexpr bool isTB14()
{
    return false;
}
constexpr bool isTB14_G2()
{
    return false;
}
constexpr bool isTA24()
{
    return false;
}
constexpr bool isTA14()
{
    return false;
}
constexpr bool isTA14_G2()
{
    return false;
}
constexpr bool isXX14G2()
{
    return false;
}
constexpr bool isFCC()
{
    return false;
}
constexpr bool isJP()
{
    return false;
}
constexpr bool isAU()
{
    return false;
}
constexpr bool isTW()
{
    return false;
}
constexpr bool shutDownWhenCharging()
{
    return false;
}
