#pragma once
// The device link's diagnostic outputs: the packet trace ./zt.log, open while a file-transfer
// screen is, and labelled hex dumps to the host's debug output.

#include <cstdint>
#include <cstdio>

// The trace file; null while it is closed.
extern FILE* zt_log_file;

// Bytes a trace may reach: a file-transfer screen left open traces every poll of the link, about
// a megabyte an hour, so a line that would pass this starts the trace anew with its header.
constexpr uint32_t ZT_LOG_LIMIT = 4u << 20;

// Opens ./zt.log anew with its header line, unless it is open already or cannot be opened.
void zt_log_init();
// One line for the first `length` bytes of the packet: its mnemonic, then each byte as "%02X ".
// Nothing while the file is closed, for a null packet or a length of 0. A line that would take
// the file past ZT_LOG_LIMIT goes into a new trace.
void zt_log_append(const uint8_t* packet, uint8_t length);
void zt_log_finish();
// The four-character mnemonic of a type letter ("??? " for letters without one).
const char* zt_log_mnemonic(uint8_t type);

// One debug line: the label (null counts as empty), then each byte as "%02X ".
void printbuffer(const char* label, const uint8_t* data, unsigned length);
