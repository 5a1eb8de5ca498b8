#pragma once
// The file side of the JSON reader and writer: the read and write callbacks
// over one shared file handle (so exactly one JSON file is open at a time),
// and the XXTEA block cipher hook of the same unit.

#include <cstdint>
#include <cstdio>

#include "runtime/ioc.h"

// The shared handle and which way it is open; at most one flag is set.
extern FILE* rwFile;
extern bool ropened;
extern bool wopened;

// Read callback of every JSON reader; `path` names the file. An open call
// closes a read left open by an abandoned parse, then opens `path` (0, or -1
// when it cannot; a null path only closes). Reads give 1..len bytes, or -1 at
// the end or on failure, which closes the file. -1 for any call while a JSON
// write is open.
int ReadChunk(unsigned char* buf, int len, bool open, const void* path);

// Write callback of every JSON writer; `path` names the file. An open call
// opens `path` for writing, truncating it (a write left open by an abandoned
// writer is closed first). Every call writes the chunk's `length` bytes; the
// close call also closes the file and gives 0. -1 when a write, flush or
// close fails (the file is then closed), for any call while a JSON read is
// open, and for a call without the open flag while no write is open. The
// stream hands the bytes on in pieces of up to 64 KB, so a failure may show
// only at the close call.
int WriteBuffer(Buffer128* buf, bool open, bool close, const void* path);
// The same, but the open call makes `path` anew (openFileWriteNew): for
// temporary files, which must never be written through what holds the name.
int WriteBufferNew(Buffer128* buf, bool open, bool close, const void* path);

// XXTEA (corrected Block TEA) in place over n 32-bit words with a key of four
// words: n > 1 enciphers n words, n < -1 deciphers -n words; nothing for a
// null key or any other n.
void btea(uint32_t* words, int n, const uint32_t* key);

// The key of the given index, or null. No key is known to this system, so
// callers skip the deciphering step.
const uint32_t* BTEA_GetKey(int index);

// Date (packed FAT date) and version of the transmitter's configuration
// data; nothing in this system sets them.
extern uint16_t BTEA_FileDate;
extern uint8_t BTEA_FileVersion;
