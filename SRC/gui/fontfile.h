#pragma once

// FreeType's system layer (memory from the large-buffer heap, file streams through the
// firmware file API) and the font-file records kept for the USB form.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <cstdint>

// One record per Font_Enum value. Nothing fills them in this system; their buffers are
// released at exit.
struct FontFileRecord {
    void* unused;
    int32_t value;
    uint8_t* buffer;     // large-buffer heap
    uint8_t* glyphData;  // large-buffer heap
    uint8_t flag;
};

class FontFile {
public:
    static constexpr int RECORD_COUNT = 17;
    static FontFileRecord m_fontFiles[RECORD_COUNT];
    static uint8_t m_loadError;
    static uint8_t m_fontsLoaded;

    // Frees both buffers of every record (last record first) and zeroes the records.
    static void releaseAll();
};

// The system interface FreeType is given. Named as FreeType's own layer, kept in a
// namespace of ours: the library is started with FT_New_Library over this memory.
namespace FtSystem {

// FreeType's memory record, itself on the large-buffer heap; null when it is full.
FT_Memory FT_New_Memory();
void FT_Done_Memory(FT_Memory memory);

void* ft_alloc(FT_Memory memory, long size);
void* ft_realloc(FT_Memory memory, long currentSize, long newSize, void* block);
void ft_free(FT_Memory memory, void* block);

// Opens a font file as a stream: 0, 40 (FT_Err_Invalid_Stream_Handle) for a null stream,
// 1 (FT_Err_Cannot_Open_Resource) when the file cannot be opened, 81
// (FT_Err_Cannot_Open_Stream) for an empty file.
FT_Error FT_Stream_Open(FT_Stream stream, const char* path);
unsigned long ft_ansi_stream_io(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                unsigned long count);
void ft_ansi_stream_close(FT_Stream stream);

// A stream record of its own (C heap) opened on a file, for FT_Open_Face: FreeType's
// closing of the stream releases the record too. Null with the error when it fails.
FT_Stream openFileStream(const char* path, FT_Error* error);

}  // namespace FtSystem
