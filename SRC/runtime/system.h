#pragma once

// Identification texts, memory status, one-bit BMP loading, the start-up logo and the
// predicates that say which transmitter variant and radio region the firmware is built for.

#include <cstdint>

class DisplayAdapter;
class String;
struct Image;

// Appends the product name.
void appendTxName(String& s);
// Appends the low 16 bits of id as 5 digits, ':', and the high 16 bits as 5 digits.
void appendID(String& s, uint32_t id);
// Appends "TTTTTTTTT;AAAAABBBBB;": the time as 9 digits, then a and b as 5 digits each.
void appendLogRowHeader(String& s, uint32_t time, uint16_t a, uint16_t b);
// The same with the low and then the high 16 bits of id.
void appendLogRowHeader(String& s, uint32_t time, uint32_t id);

// s := label, bytes in use of the large-buffer heap, " / ", their peak.
void fillExtRam(String& s, const char* label);
// s := label, "N/A".
void fillIntRam(String& s, const char* label);

// Draws the transmitter-line logo at (x, y + 10), local to the adapter.
void printLogo(DisplayAdapter* adapter, int x, int y);

// Loads a one-bit BMP file into a new Image (one block on the large-buffer heap, to be
// released with FreeBitmap). 0 done; 1 no memory or a null argument; 4 not a 1-bit picture
// of at most 480 x 480, 32,000 pixels and a width that is a multiple of 8; 5 cannot open or
// seek; 6 the file ends inside the picture; 7 not a BMP file.
int LoadBitmap(const char* path, Image** out);
void FreeBitmap(Image* image);

// This transmitter's own identifier: written into every model file ("txID") and into the
// transmitter rows of the telemetry log (low half 12345, high half 57890).
constexpr uint32_t TRANSMITTER_ID = (57890u << 16) | 12345u;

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
