#pragma once
// The HTML viewer's master style sheet (resources/html/master.css, compiled in at build time),
// NUL-terminated.

#include <cstddef>
#include <cstdint>

extern const uint8_t html_master_css[];
extern const size_t html_master_css_size;

#define HTML_MASTER_CSS reinterpret_cast<const char*>(html_master_css)
