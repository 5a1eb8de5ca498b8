#pragma once

// The host's answer to the firmware's file-open request (runtime/hostcontrols.h) as plain text.

// Copies the chosen path, in UTF-8 and NUL-terminated, into `out`: its length in bytes, 0 when the
// user cancelled, -1 when it does not fit into `size` bytes (`out` is then empty).
int hostFileNameUtf8(char* out, int size);
