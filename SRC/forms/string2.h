#pragma once
// The HTML layer's own string: bytes on the large-buffer heap, 64-bit sizes and an error latch.
// Once an allocation fails (1) or a size would overflow (2), appends are refused and the text
// stays as it was. An owned text is always NUL-terminated; a string may also borrow a text
// (capacity 0), which it copies into a buffer of its own on the first append.

#include <cstddef>
#include <cstdint>

// The heap functions of the HTML layer. A failed allocation or reallocation gives null; while
// an HtmlCreationScope is alive it is also recorded, so that the document being built is
// abandoned as a whole once the engine returns (nothing is thrown through the engine's frames).
void* html_malloc(size_t size);
void* html_realloc(void* ptr, size_t size);
void html_free(void* ptr);
// Fault injection for tests: after `n` more allocations succeed, the next one fails (and the
// hook disarms); a negative n disarms it. It starts disarmed.
void html_failAfter(int64_t n);
bool html_failureArmed();
// Blocks the HTML layer holds on the heap (the font engine shares the heap, so its used size
// alone cannot tell a leak).
int64_t html_liveBlocks();

class HtmlCreationScope {
public:
    HtmlCreationScope();
    ~HtmlCreationScope();
    HtmlCreationScope(const HtmlCreationScope&) = delete;
    HtmlCreationScope& operator=(const HtmlCreationScope&) = delete;
    static bool active();
    // An allocation failed since this scope began.
    bool failed() const;

private:
    bool m_previous;
    bool m_previousFailed;
};

class String2 {
public:
    static constexpr uint64_t npos = ~uint64_t(0);
    enum : uint32_t { ERROR_NONE = 0, ERROR_MEMORY = 1, ERROR_OVERFLOW = 2 };

    char* text = nullptr;
    uint64_t length = 0;
    uint64_t capacity = 0;  // 0: no buffer of its own
    uint32_t error = ERROR_NONE;

    String2() = default;
    String2(const char* t, uint64_t n, uint64_t reserve = 0) { constructString(t, n, reserve); }
    explicit String2(const char* t);
    ~String2();
    String2(String2&& other) noexcept;
    String2& operator=(String2&& other) noexcept;
    String2(const String2&) = delete;
    String2& operator=(const String2&) = delete;

    // Builds the string afresh (the old buffer is freed).
    void constructString(const char* t, uint64_t n, uint64_t reserve);
    // Points at a text owned elsewhere, without copying.
    void borrow(const char* t);

    const char* c_str() const { return text ? text : ""; }
    bool empty() const { return length == 0; }

    void clear();
    void append(const char* t, uint64_t n);
    void append(const char* t);
    void erase(uint64_t position, uint64_t count);
    String2 substr(uint64_t position, uint64_t count) const;

    uint64_t find(char c, uint64_t start = 0) const;
    uint64_t find(const char* t, uint64_t start = 0) const;
    uint64_t find_first_of(const char* set, uint64_t start = 0) const;
    uint64_t find_first_not_of(const char* set, uint64_t start = 0) const;
    uint64_t find_last_of(const char* set, uint64_t start = npos) const;
    uint64_t find_last_not_of(const char* set, uint64_t start = npos) const;

private:
    void release();
    bool grow(uint64_t needed);
    uint64_t findLast(const char* set, uint64_t start, bool inSet) const;
    uint64_t findFirst(const char* set, uint64_t start, bool inSet) const;
};
