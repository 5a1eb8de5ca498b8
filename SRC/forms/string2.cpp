/*
 * Keeps a byte string on the large-buffer heap, either in a buffer it owns or as a view of text
 * held elsewhere, with capacity 0 marking the view. Its memory comes from the html_ wrappers,
 * which count live blocks, can inject a failure and note failures while a creation scope is alive.
 * Edits that need room go through grow, which also turns a view into an owned copy. A refused
 * allocation or size sets the string's error, and append then does nothing until construction or a
 * move replaces that state. The wrappers' counters and flags are shared by all strings.
 */
#include "forms/string2.h"

#include "runtime/sdram_allocator.h"

#include <algorithm>
#include <cstring>

namespace {
// Firmware thread only, like the heap itself.
bool s_creating = false;
bool s_failed = false;
int64_t s_failAfter = -1;
int64_t s_liveBlocks = 0;

bool injectedFailure()
{
    if (s_failAfter < 0)
        return false;
    // The comparison sees the value before the decrement: armed with 2, two calls pass, the third
    // sees 0 and fails, and the counter lands on -1, which means disarmed.
    return s_failAfter-- == 0;
}

void* noted(void* p, size_t size)
{
    // Null for a zero-size request is not recorded as a failure.
    if (!p && size && s_creating)
        s_failed = true;
    return p;
}
}  // namespace

void* html_malloc(size_t size)
{
    void* p = noted(injectedFailure() ? nullptr : sdram_malloc(size), size);
    s_liveBlocks += p != nullptr;
    return p;
}

void* html_realloc(void* ptr, size_t size)
{
    void* p = noted(injectedFailure() ? nullptr : sdram_realloc(ptr, size), size);
    // A null ptr that gains a block adds one and a resize to 0 takes one away; a block that merely
    // grows or moves leaves the count alone.
    s_liveBlocks += (ptr == nullptr && p != nullptr) - (ptr != nullptr && size == 0);
    return p;
}

void html_free(void* ptr)
{
    s_liveBlocks -= ptr != nullptr;
    sdram_free(ptr);
}

int64_t html_liveBlocks()
{
    return s_liveBlocks;
}

void html_failAfter(int64_t n)
{
    s_failAfter = n < 0 ? -1 : n;
}

bool html_failureArmed()
{
    return s_failAfter >= 0;
}

HtmlCreationScope::HtmlCreationScope() : m_previous(s_creating), m_previousFailed(s_failed)
{
    s_creating = true;
    s_failed = false;
}

HtmlCreationScope::~HtmlCreationScope()
{
    s_creating = m_previous;
    // A failure in a nested scope stays visible to the enclosing one, whose own earlier failure is
    // kept as well.
    s_failed = m_previousFailed || s_failed;
}

bool HtmlCreationScope::failed() const
{
    return s_failed;
}

bool HtmlCreationScope::active()
{
    return s_creating;
}

String2::String2(const char* t)
{
    constructString(t, t ? std::strlen(t) : 0, 0);
}

String2::~String2()
{
    release();
}

String2::String2(String2&& other) noexcept
    : text(other.text), length(other.length), capacity(other.capacity), error(other.error)
{
    other.text = nullptr;
    other.length = other.capacity = 0;
    other.error = ERROR_NONE;
}

String2& String2::operator=(String2&& other) noexcept
{
    // Without this test a self-assignment would free the text and then take over the emptied
    // fields.
    if (this != &other) {
        release();
        text = other.text;
        length = other.length;
        capacity = other.capacity;
        error = other.error;
        other.text = nullptr;
        other.length = other.capacity = 0;
        other.error = ERROR_NONE;
    }
    return *this;
}

void String2::release()
{
    if (capacity)
        html_free(text);
    text = nullptr;
    length = capacity = 0;
}

void String2::constructString(const char* t, uint64_t n, uint64_t reserve)
{
    // The old buffer is freed before the copy, so t must not point into it.
    release();
    error = ERROR_NONE;
    const bool withText = t && n > 0;
    if (!withText && reserve == 0)
        return;
    // For "abc" with n 3 and reserve 10, size is 10: 11 bytes are allocated, length is 3 and
    // capacity 11, as capacity counts the terminator.
    const uint64_t size = std::max(withText ? n : 0, reserve);
    if (size >= npos - 1) {
        error = ERROR_OVERFLOW;
        return;
    }
    char* buffer = static_cast<char*>(html_malloc(size + 1));
    if (!buffer) {
        error = ERROR_MEMORY;
        return;
    }
    if (withText)
        std::memcpy(buffer, t, n);
    buffer[withText ? n : 0] = '\0';
    text = buffer;
    length = withText ? n : 0;
    capacity = size + 1;
}

void String2::borrow(const char* t)
{
    release();
    text = const_cast<char*>(t);
    length = t ? std::strlen(t) : 0;
}

void String2::clear()
{
    length = 0;
    if (capacity)
        text[0] = '\0';
    else
        text = nullptr;
}

bool String2::grow(uint64_t needed)
{
    if (capacity >= needed)
        return true;
    // Growth by half, rounded up, keeps repeated appends from reallocating each time: capacity 4
    // with 5 needed gives 6.
    const uint64_t wanted = std::max(needed, capacity + (capacity + 1) / 2);
    char* buffer = static_cast<char*>(capacity ? html_realloc(text, wanted) : html_malloc(wanted));
    if (!buffer) {
        error = ERROR_MEMORY;
        return false;
    }
    if (!capacity) {
        // A borrowed text moves into the new buffer first.
        if (text && length)
            std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    text = buffer;
    capacity = wanted;
    return true;
}

void String2::append(const char* t, uint64_t n)
{
    if (error || !t || n == 0)
        return;
    if (n > npos - length - 1) {
        error = ERROR_OVERFLOW;
        return;
    }
    // The source may lie inside our own buffer, which grow can move.
    const bool own = capacity && t >= text && t < text + capacity;
    // An offset survives the move of the buffer where the pointer t would dangle. Appending text +
    // 1 with n 2 to an owned "abc" keeps offset 1 and gives "abcbc".
    const uint64_t offset = own ? uint64_t(t - text) : 0;
    if (!grow(length + n + 1))
        return;
    std::memmove(text + length, own ? text + offset : t, n);
    length += n;
    text[length] = '\0';
}

void String2::append(const char* t)
{
    if (t)
        append(t, std::strlen(t));
}

void String2::erase(uint64_t position, uint64_t count)
{
    // Both values are clamped, so a position past the end removes nothing and a huge count removes
    // just the tail.
    const uint64_t start = std::min(position, length);
    count = std::min(count, length - start);
    if (count == 0)
        return;
    if (!capacity && !grow(length + 1))  // a borrowed text is never written
        return;
    std::memmove(text + start, text + start + count, length - start - count);
    length -= count;
    text[length] = '\0';
}

String2 String2::substr(uint64_t position, uint64_t count) const
{
    const uint64_t start = std::min(position, length);
    const uint64_t n = std::min(count, length - start);
    return String2(text ? text + start : nullptr, n, 0);
}

uint64_t String2::find(char c, uint64_t start) const
{
    if (!text || start >= length)
        return npos;
    const void* hit = std::memchr(text + start, static_cast<unsigned char>(c), length - start);
    return hit ? uint64_t(static_cast<const char*>(hit) - text) : npos;
}

uint64_t String2::find(const char* t, uint64_t start) const
{
    if (!text || !t || start >= length)
        return npos;
    const uint64_t n = std::strlen(t);
    if (n > length - start)
        return npos;
    // The check above keeps i + n from wrapping. An empty t matches at start.
    for (uint64_t i = start; i + n <= length; ++i)
        if (std::memcmp(text + i, t, n) == 0)
            return i;
    return npos;
}

uint64_t String2::findFirst(const char* set, uint64_t start, bool inSet) const
{
    if (!text || !set || start >= length)
        return npos;
    // A NUL byte counts as outside the set, since strchr would otherwise match the set's own
    // terminator.
    for (uint64_t i = start; i < length; ++i)
        if ((text[i] != '\0' && std::strchr(set, text[i]) != nullptr) == inSet)
            return i;
    return npos;
}

uint64_t String2::findLast(const char* set, uint64_t start, bool inSet) const
{
    if (!text || !set)
        return npos;
    // The start is an exclusive bound: in "a/b/c" with start 3 the scan begins at index 2 and
    // finds the slash at 1.
    for (uint64_t i = std::min(start, length); i-- > 0;)
        if ((text[i] != '\0' && std::strchr(set, text[i]) != nullptr) == inSet)
            return i;
    return npos;
}

uint64_t String2::find_first_of(const char* set, uint64_t start) const
{
    return findFirst(set, start, true);
}

uint64_t String2::find_first_not_of(const char* set, uint64_t start) const
{
    return findFirst(set, start, false);
}

uint64_t String2::find_last_of(const char* set, uint64_t start) const
{
    return findLast(set, start, true);
}

uint64_t String2::find_last_not_of(const char* set, uint64_t start) const
{
    return findLast(set, start, false);
}
