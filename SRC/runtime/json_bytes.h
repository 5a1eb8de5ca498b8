#pragma once
// Eight bytes of string text at once, for the JSON reader's and writer's
// scans. A run of string text ends at a control byte (the terminator among
// them), a quote or a backslash: the bytes neither side copies as they are.

#include <cstdint>
#include <cstring>

namespace JsonBytes {

constexpr uint64_t ONES = 0x0101010101010101ULL;
constexpr uint64_t HIGH = 0x8080808080808080ULL;

// The high bit of each zero byte; exact up to the first one (a borrow only
// reaches the bytes after it).
inline uint64_t zeroBytes(uint64_t bytes)
{
    return (bytes - ONES) & ~bytes & HIGH;
}

// Eight bytes from `p`, the first in the lowest byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the scans take little-endian loads");
inline uint64_t load(const void* p)
{
    uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// Of the eight bytes (the first lowest), the index of the first that ends a
// run of string text; 8 when none does.
inline int firstSpecial(uint64_t bytes)
{
    const uint64_t control = (bytes - ONES * 0x20) & ~bytes & HIGH;
    const uint64_t special = control | zeroBytes(bytes ^ (ONES * '"')) | zeroBytes(bytes ^ (ONES * '\\'));
    return special ? __builtin_ctzll(special) >> 3 : 8;
}

// Whether eight bytes may be loaded from a text of unknown length: they lie
// in one page, so reading past its terminator cannot fault. Never under the
// address sanitizer, which would flag the bytes past a literal.
inline bool mayLoadEight(const char* text)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)text;
    return false;
#else
    return (reinterpret_cast<uintptr_t>(text) & 4095) <= 4096 - 8;
#endif
}

}  // namespace JsonBytes
