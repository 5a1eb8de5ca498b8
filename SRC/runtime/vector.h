#pragma once
// Vector<T>: the firmware's growable array. Contiguous elements on the C heap,
// growth in steps of 8, an optional limit on the capacity, a fixed (never
// resized) mode, and a Shell sort with lookup by bisection.
//
// Element requirements: default construction, copy construction, copy
// assignment and destruction. sort() needs `a < b` between two elements;
// find(key) needs `element == key` and `element < key`.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The C heap of String and Vector. Tests may make it refuse: with n > 0 the
// n-th next fwMalloc/fwRealloc call fails (once).
void* fwMalloc(size_t bytes);
void* fwRealloc(void* p, size_t bytes);
void fwFree(void* p);
void fwRefuseAllocation(int n);

enum : uint8_t {
    VECTOR_SORTED = 0x01,        // elements are in the order of T's `<`
    VECTOR_FIXED = 0x02,         // the storage is never resized
    VECTOR_ALLOC_FAILED = 0x04,  // status mark: the heap refused once
    VECTOR_PAST_END = 0x08,      // status mark: operator[] was asked past count
};

template<class T> class Vector {
public:
    T* data;            // null when no storage was obtained
    uint16_t count;     // elements in use
    uint16_t capacity;  // elements the storage holds
    uint16_t limit;     // largest capacity allowed; 0 = no limit
    uint8_t flags;      // VECTOR_*; bits 4-7 are left as they are

    static constexpr unsigned GROWTH = 8;

    Vector() : Vector(0, false) {}
    explicit Vector(uint16_t limit, bool fixed = false);
    Vector(const Vector& o);
    Vector(Vector&& o) noexcept;
    Vector& operator=(const Vector& o);
    ~Vector();

    // 0 stored, 1 refused (fixed and full, at the limit, or no memory).
    int append(const T& e);

    // Element i; past the end the Vector extends itself with default elements.
    // When it may not or cannot, element 0 is given instead (a default element
    // when there is no element 0).
    T& operator[](unsigned i);
    // Without growing: element i, or element 0 when i is past the end.
    T& get(unsigned i);
    const T& get(unsigned i) const;
    const T& operator[](unsigned i) const { return get(i); }

    void removeLast();  // destroys the last element
    void clear();       // destroys every element; storage and flags stay

    void sort();
    template<class K> int find(const K& key);  // index of an element equal to key, or -1

private:
    bool resize(unsigned n);
    void destroyAll();
    T& first() { return count ? data[0] : fallback(); }
    static T& fallback();
    bool holds(const T* p) const;
};

// ---------------------------------------------------------------------------

template<class T>
Vector<T>::Vector(uint16_t limit_, bool fixed)
    : data(nullptr), count(0), capacity(0), limit(limit_), flags(fixed ? VECTOR_FIXED : 0)
{
    // A limit below the usual first step caps the first storage as well.
    unsigned n = fixed ? limit : (limit != 0 && limit < GROWTH ? limit : GROWTH);
    if (n == 0)
        return;
    data = static_cast<T*>(fwMalloc(n * sizeof(T)));
    if (data)
        capacity = static_cast<uint16_t>(n);
    else
        flags |= VECTOR_ALLOC_FAILED;
}

template<class T>
Vector<T>::Vector(const Vector& o)
    : data(nullptr), count(0), capacity(0), limit(o.limit), flags(o.flags & (VECTOR_SORTED | VECTOR_FIXED))
{
    if (o.capacity == 0)
        return;
    data = static_cast<T*>(fwMalloc(o.capacity * sizeof(T)));
    if (!data) {
        flags |= VECTOR_ALLOC_FAILED;
        return;
    }
    capacity = o.capacity;
    for (unsigned i = 0; i < o.count; i++)
        new (&data[i]) T(o.data[i]);
    count = o.count;
}

template<class T>
Vector<T>::Vector(Vector&& o) noexcept
    : data(o.data), count(o.count), capacity(o.capacity), limit(o.limit), flags(o.flags)
{
    o.data = nullptr;
    o.count = 0;
    o.capacity = 0;
}

template<class T> Vector<T>& Vector<T>::operator=(const Vector& o)
{
    if (this == &o)
        return *this;
    destroyAll();
    flags &= ~VECTOR_SORTED;
    if (capacity < o.count) {
        if (flags & VECTOR_FIXED)
            return *this;
        T* p = static_cast<T*>(fwMalloc(o.capacity * sizeof(T)));
        if (!p) {
            flags |= VECTOR_ALLOC_FAILED;
            return *this;
        }
        fwFree(data);
        data = p;
        capacity = o.capacity;
    }
    for (unsigned i = 0; i < o.count; i++)
        new (&data[i]) T(o.data[i]);
    count = o.count;
    limit = o.limit;
    flags |= o.flags & VECTOR_SORTED;
    return *this;
}

template<class T> Vector<T>::~Vector()
{
    destroyAll();
    fwFree(data);
}

template<class T> void Vector<T>::destroyAll()
{
    for (unsigned i = 0; i < count; i++)
        data[i].~T();
    count = 0;
}

template<class T> bool Vector<T>::holds(const T* p) const
{
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(data);
    return data && a >= lo && a < lo + count * sizeof(T);
}

template<class T> bool Vector<T>::resize(unsigned n)
{
    if (n > 0xFFFF || n == 0)
        return false;
    if constexpr (std::is_trivially_copyable_v<T>) {
        void* p = fwRealloc(data, n * sizeof(T));
        if (!p)
            return false;
        data = static_cast<T*>(p);
    } else {
        // Elements with owned resources are moved, not copied bytewise.
        T* p = static_cast<T*>(fwMalloc(n * sizeof(T)));
        if (!p)
            return false;
        for (unsigned i = 0; i < count; i++) {
            new (&p[i]) T(std::move(data[i]));
            data[i].~T();
        }
        fwFree(data);
        data = p;
    }
    capacity = static_cast<uint16_t>(n);
    return true;
}

template<class T> int Vector<T>::append(const T& e)
{
    if (count >= capacity) {
        if (flags & VECTOR_FIXED)
            return 1;
        if (limit != 0 && capacity >= limit)
            return 1;
        if (holds(&e)) {
            // e lives in the storage about to move.
            T copy(e);
            return append(copy);
        }
        unsigned n = count + GROWTH;
        if (limit != 0 && n > limit)
            n = limit;
        if (n > 0xFFFF)
            n = 0xFFFF;
        if (n <= count)
            return 1;  // the 16-bit count is exhausted
        if (!resize(n)) {
            flags |= VECTOR_ALLOC_FAILED;
            return 1;
        }
    }
    new (&data[count]) T(e);
    count++;
    flags &= ~VECTOR_SORTED;
    return 0;
}

template<class T> T& Vector<T>::fallback()
{
    // Answer for an index into a Vector without element 0: a fresh default
    // element each time, never unconstructed storage.
    // Kept in raw static storage so that it outlives every other static.
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* spare = nullptr;
    if (spare)
        spare->~T();
    spare = new (storage) T();
    return *spare;
}

template<class T> T& Vector<T>::operator[](unsigned i)
{
    if (i < count)
        return data[i];
    flags |= VECTOR_PAST_END;
    if ((flags & VECTOR_FIXED) || (limit != 0 && i >= limit) || i >= 0xFFFF)
        return first();
    if (capacity < i + 1 && !resize(i + 1)) {
        flags |= VECTOR_ALLOC_FAILED;
        return first();
    }
    while (count <= i) {
        new (&data[count]) T();
        count++;
        flags &= ~VECTOR_SORTED;
    }
    return data[i];
}

template<class T> T& Vector<T>::get(unsigned i)
{
    return i < count ? data[i] : first();
}

template<class T> const T& Vector<T>::get(unsigned i) const
{
    return i < count ? data[i] : (count ? data[0] : fallback());
}

template<class T> void Vector<T>::removeLast()
{
    if (count == 0)
        return;
    count--;
    data[count].~T();
}

template<class T> void Vector<T>::clear()
{
    destroyAll();
}

template<class T> void Vector<T>::sort()
{
    static const uint16_t gaps[] = {701, 301, 132, 57, 23, 10, 4, 1};
    for (unsigned g = count < 58 ? 4 : 0; g < sizeof gaps / sizeof gaps[0]; g++) {
        unsigned h = gaps[g];
        if (h >= count)
            continue;
        for (unsigned j = h; j < count; j++) {
            T aside(data[j]);
            unsigned p = j;
            while (p >= h && aside < data[p - h]) {
                data[p] = data[p - h];
                p -= h;
            }
            data[p] = aside;
        }
    }
    flags |= VECTOR_SORTED;
}

template<class T> template<class K> int Vector<T>::find(const K& key)
{
    if (count == 0)
        return -1;
    if (!(flags & VECTOR_SORTED))
        sort();
    int low = 0, high = count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (data[mid] == key)
            return mid;
        if (data[mid] < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}
