#pragma once
// The HTML layer's growable array on a pluggable heap: 64-bit count and capacity, growth by
// half (at least 4), flags for sorted, fixed, a failed allocation and an index past the end.
// Holds plain values (pointers, small records); elements are copied bytewise.

#include "forms/string2.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template<typename T, typename SizeT, void* (*Alloc)(size_t), void* (*Realloc)(void*, size_t),
         void (*Free)(void*)>
class VectorDef {
    static_assert(std::is_trivially_copyable<T>::value, "VectorDef holds plain values");

public:
    enum : uint8_t { SORTED = 1, FIXED = 2, ALLOC_FAILED = 4, PAST_END = 8 };

    VectorDef() = default;
    // A fixed vector with room for exactly `size` elements; when that allocation fails the
    // vector starts empty and may grow.
    explicit VectorDef(SizeT fixedSize)
    {
        if (reserve(fixedSize))
            m_flags |= FIXED;
    }
    ~VectorDef() { Free(m_items); }
    VectorDef(const VectorDef&) = delete;
    VectorDef& operator=(const VectorDef&) = delete;

    SizeT count() const { return m_count; }
    SizeT capacity() const { return m_capacity; }
    uint8_t flags() const { return m_flags; }
    bool isSorted() const { return m_flags & SORTED; }
    T* data() { return m_items; }
    const T* data() const { return m_items; }

    // False (flag 4) when the heap cannot provide the room; a full fixed vector drops it.
    bool append(const T& value)
    {
        if (m_count == m_capacity) {
            if (m_flags & FIXED)
                return false;
            const SizeT grown = m_capacity + (m_capacity + 1) / 2;
            if (!reserve(grown > 4 ? grown : 4))
                return false;
        }
        m_items[m_count++] = value;
        m_flags &= ~SORTED;
        return true;
    }

    // Past the end: flag 8, and a growable vector grows to index + 1 with zeroed elements;
    // a fixed one (or one whose growth failed) answers its first element or a spare zero.
    T& operator[](SizeT index)
    {
        if (index < m_count)
            return m_items[index];
        m_flags |= PAST_END;
        if (!(m_flags & FIXED) && index < SizeT(-1) && reserve(index + 1)) {
            std::memset(static_cast<void*>(m_items + m_count), 0, sizeof(T) * (index + 1 - m_count));
            m_count = index + 1;
            m_flags &= ~SORTED;
            return m_items[index];
        }
        m_spare = T();
        return m_count ? m_items[0] : m_spare;
    }

    // Removes the element at index; later ones move down.
    void remove(SizeT index)
    {
        if (index >= m_count)
            return;
        std::memmove(static_cast<void*>(m_items + index), m_items + index + 1,
                     sizeof(T) * (m_count - index - 1));
        --m_count;
    }

    SizeT indexOf(const T& value) const
    {
        for (SizeT i = 0; i < m_count; ++i)
            if (std::memcmp(&m_items[i], &value, sizeof(T)) == 0)
                return i;
        return SizeT(-1);
    }

    // Count 0; the storage stays.
    void clear()
    {
        m_count = 0;
        m_flags &= ~SORTED;
    }

    // Shell sort with the firmware's gaps; `less` orders two elements.
    template<typename Less> void sort(Less less)
    {
        static const SizeT GAPS[] = {701, 301, 132, 57, 23, 10, 4, 1};
        for (SizeT gap : GAPS)
            for (SizeT i = gap; i < m_count; ++i) {
                T v = m_items[i];
                SizeT j = i;
                for (; j >= gap && less(v, m_items[j - gap]); j -= gap)
                    m_items[j] = m_items[j - gap];
                m_items[j] = v;
            }
        m_flags |= SORTED;
    }

    // Binary search in a sorted vector (`compare` gives <0, 0, >0 of key against element);
    // a linear scan otherwise. The index, or -1.
    template<typename Key, typename Compare> SizeT find(const Key& key, Compare compare) const
    {
        if (!(m_flags & SORTED)) {
            for (SizeT i = 0; i < m_count; ++i)
                if (compare(key, m_items[i]) == 0)
                    return i;
            return SizeT(-1);
        }
        SizeT lo = 0, hi = m_count;
        while (lo < hi) {
            const SizeT mid = lo + (hi - lo) / 2;
            const int c = compare(key, m_items[mid]);
            if (c == 0)
                return mid;
            if (c < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        return SizeT(-1);
    }

    bool reserve(SizeT size)
    {
        if (size <= m_capacity)
            return true;
        if (size > SizeT(-1) / sizeof(T)) {
            m_flags |= ALLOC_FAILED;
            return false;
        }
        void* p = m_items ? Realloc(m_items, size * sizeof(T)) : Alloc(size * sizeof(T));
        if (!p) {
            m_flags |= ALLOC_FAILED;
            return false;
        }
        m_items = static_cast<T*>(p);
        m_capacity = size;
        return true;
    }

private:
    T* m_items = nullptr;
    SizeT m_count = 0;
    SizeT m_capacity = 0;
    uint8_t m_flags = 0;
    T m_spare{};
};

template<typename T> using VectorLong = VectorDef<T, uint64_t, html_malloc, html_realloc, html_free>;
