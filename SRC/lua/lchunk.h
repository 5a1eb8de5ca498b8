/*
** The precompiled-chunk format of this runtime, shared by the writer (ldump.c) and the
** reader (lundump.c): Lua 5.3's layout with 4-byte sizes, 4-byte integers, single-precision
** floats and the constant tags of the transmitter's runtime.
*/
#ifndef lchunk_h
#define lchunk_h

#include <stdint.h>

/* The size fields of a chunk: long-string lengths are written as this type (4 bytes, not the
   host's size_t), and header byte 13 holds its size. */
typedef uint32_t ChunkSize;

/* Constant tags: the transmitter's type codes with their variant bits (its number and string
   types sit two places higher than this runtime's, which keeps the stock codes). */
#define CHUNK_TNIL 0
#define CHUNK_TBOOLEAN 1
#define CHUNK_TNUMFLT 5
#define CHUNK_TNUMINT 21
#define CHUNK_TSHRSTR 6
#define CHUNK_TLNGSTR 22

#endif
