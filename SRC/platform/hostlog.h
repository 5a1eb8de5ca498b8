#pragma once

// Diagnostic lines to the host's debug output (Qt's message handler, stderr by default).

// A printf format and its arguments; the line break is added.
void txDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
