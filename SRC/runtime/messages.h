#pragma once
// The built-in English UI messages: one constant text per message number.
// Locale borrows these texts; screens read them through Locale::get.

#include <cstdint>

constexpr uint16_t MESSAGE_COUNT = 760;

using LocaleMessages = unsigned int;  // a UI message number, 0 .. MESSAGE_COUNT - 1

// Indexed 0 .. MESSAGE_COUNT - 1; never null (unused numbers hold "").
extern const char* const Messages[MESSAGE_COUNT];
