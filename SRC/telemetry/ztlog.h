#pragma once
// The device link's diagnostic outputs: the packet trace ./zt.log, open while a file-transfer
// screen is, and labelled hex dumps to the host's debug output.

#include <cstdint>
#include <cstdio>

// The trace file; null while it is closed.
extern FILE* zt_log_file;

// Opens ./zt.log anew with its header line, unless it is open already or cannot be opened.
void zt_log_init();
// One line for the first `length` bytes of the packet: its mnemonic, then each byte as "%02X ".
// Nothing while the file is closed, for a null packet or a length of 0.
void zt_log_append(const uint8_t* packet, uint8_t length);
void zt_log_finish();
// The four-character mnemonic of a type letter ("??? " for letters without one).
const char* zt_log_mnemonic(uint8_t type);

// One debug line: the label (null counts as empty), then each byte as "%02X ".
void printbuffer(const char* label, const uint8_t* data, unsigned length);
