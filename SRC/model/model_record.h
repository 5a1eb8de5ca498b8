#pragma once

// What every record of a model shares: texts of a fixed capacity and removal from a list.
//
// Field order and widths of the records are the firmware's. The records are not packed:
// nothing reads them as raw bytes, and aligned fields are safe to bind by reference. Copying a
// record copies its run-time state too.

#include <cstdint>
#include <cstring>

#include "runtime/stringcpp.h"
#include "runtime/vector.h"

// A String of fixed capacity N that keeps that capacity when its record is
// copied (String's own copy is an exact-size growable one).
template<int N> class FixedString : public String {
public:
    FixedString() : String(N) {}
    FixedString(const FixedString& o) : String(N) { assign(o); }
    FixedString& operator=(const FixedString& o)
    {
        assign(o);
        return *this;
    }
    using String::operator=;
};

// Copies a NUL-terminated text into a fixed char slot; a text that does not
// fit (or is not terminated within the slot's size) leaves the slot empty.
template<size_t N> void copyTextSlot(char (&dst)[N], const char* src)
{
    size_t n = src ? strnlen(src, N) : 0;
    if (n >= N)
        n = 0;
    if (n)
        std::memcpy(dst, src, n);
    std::memset(dst + n, 0, N - n);
}

// Element i of a list, or null when i is negative or past the end.
template<class T> T* entryAt(Vector<T>& list, int i)
{
    return i >= 0 && static_cast<unsigned>(i) < list.count ? &list.data[i] : nullptr;
}

// Appends e unless the list already holds `max` entries: 0 appended, 1 full or refused.
template<class T> int appendUpTo(Vector<T>& list, unsigned max, const T& e)
{
    return list.count >= max ? 1 : list.append(e);
}

// Removes element i of a list; later elements move down, order kept.
template<class T> void removeAt(Vector<T>& list, unsigned i)
{
    if (i >= list.count)
        return;
    for (unsigned j = i + 1; j < list.count; j++)
        list.data[j - 1] = list.data[j];
    list.removeLast();
}
