#pragma once
// The console ring's outside view and the text the host window's log pane gets.

#include <cstddef>

namespace Lua {

// Text for the standard output and the log pane only (the collector's trace).
void writeHostText(const char* text);

// The ring as last published, oldest line first, one "kind<TAB>text" line each, for a reader on
// another thread; the number of bytes written into out (NUL-terminated).
int copyConsole(char* out, size_t size);

}  // namespace Lua
