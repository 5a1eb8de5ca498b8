/*
 * Supplies FreeType with memory and file access. Blocks FreeType asks for come from sdram_heap
 * through the callbacks in the record that FT_New_Memory builds, while stream records and their
 * file holders live on the C heap. Opening a font goes from openFileStream to FT_Stream_Open,
 * which installs the read and close callbacks; the close callback then undoes both C heap
 * allocations. A table of font-file records is kept as well, and its buffers are released at
 * program end.
 */
#include "gui/fontfile.h"

#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

FontFileRecord FontFile::m_fontFiles[FontFile::RECORD_COUNT];
uint8_t FontFile::m_loadError;
uint8_t FontFile::m_fontsLoaded;

void FontFile::releaseAll()
{
    for (int i = RECORD_COUNT - 1; i >= 0; --i) {
        FontFileRecord& r = m_fontFiles[i];
        tlsf_free(r.buffer, sdram_heap);
        tlsf_free(r.glyphData, sdram_heap);
        r.value = 0;
        r.buffer = nullptr;
        r.glyphData = nullptr;
        r.flag = 0;
    }
}

namespace {
// Releases the records when the program ends.
struct FontFileRelease {
    // Runs during static destruction, so sdram_heap must still be usable at that point.
    ~FontFileRelease() { FontFile::releaseAll(); }
} s_fontFileRelease;
}  // namespace

namespace FtSystem {

void* ft_alloc(FT_Memory, long size)
{
    return size > 0 ? tlsf_malloc(static_cast<size_t>(size), sdram_heap) : nullptr;
}

void* ft_realloc(FT_Memory, long, long newSize, void* block)
{
    // The old size is not needed. A negative new size becomes 0, since the cast would otherwise
    // turn it into a huge request.
    return tlsf_realloc(block, newSize > 0 ? static_cast<size_t>(newSize) : 0, sdram_heap);
}

void ft_free(FT_Memory, void* block)
{
    tlsf_free(block, sdram_heap);
}

FT_Memory FT_New_Memory()
{
    auto* memory = static_cast<FT_Memory>(tlsf_malloc(sizeof(FT_MemoryRec_), sdram_heap));
    if (memory) {
        memory->user = nullptr;
        memory->alloc = ft_alloc;
        memory->realloc = ft_realloc;
        memory->free = ft_free;
    }
    return memory;
}

void FT_Done_Memory(FT_Memory memory)
{
    tlsf_free(memory, sdram_heap);
}

namespace {
// What the stream's descriptor points at: the open file.
struct FileHolder {
    FILE* file;
    bool ownsStream;  // the stream record came from openFileStream: close frees it too
};
}  // namespace

// On every failure after the memset the holder is gone and the descriptor is still null, so the
// caller has nothing to close.
FT_Error FT_Stream_Open(FT_Stream stream, const char* path)
{
    if (!stream)
        return FT_Err_Invalid_Stream_Handle;
    std::memset(stream, 0, sizeof(*stream));
    stream->pathname.pointer = const_cast<char*>(path);

    auto* holder = static_cast<FileHolder*>(std::malloc(sizeof(FileHolder)));
    if (!holder)
        return FT_Err_Cannot_Open_Resource;
    holder->file = nullptr;
    holder->ownsStream = false;
    if (!path || openFileRead(path, &holder->file) != 0) {
        std::free(holder);
        return FT_Err_Cannot_Open_Resource;
    }
    const uint32_t size = fSize(&holder->file);
    if (size == 0) {
        closeFile(&holder->file);
        std::free(holder);
        return FT_Err_Cannot_Open_Stream;
    }
    stream->size = size;
    stream->pos = 0;
    stream->descriptor.pointer = holder;
    stream->read = ft_ansi_stream_io;
    stream->close = ft_ansi_stream_close;
    return FT_Err_Ok;
}

unsigned long ft_ansi_stream_io(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                unsigned long count)
{
    auto* holder = static_cast<FileHolder*>(stream->descriptor.pointer);
    // FreeType reads the result in two ways: bytes delivered for a read, non-zero as failure for a
    // seek (count 0). A stream without a file therefore answers 0 to a read and 1 to a seek.
    if (!holder)
        return count ? 0 : 1;
    // A seek request past the end fails (any non-zero result).
    if (count == 0 && offset > stream->size)
        return 1;
    // FreeType advances stream->pos after each read, so consecutive reads need no seek.
    if (stream->pos != offset && fSeek(static_cast<uint32_t>(offset), &holder->file) != 0)
        return 0;
    if (count == 0)
        return 0;
    int got = 0;
    const int want = count > 0x7FFFFFFFul ? 0x7FFFFFFF : static_cast<int>(count);
    readFile(buffer, want, &holder->file, &got);
    return got > 0 ? static_cast<unsigned long>(got) : 0;
}

void ft_ansi_stream_close(FT_Stream stream)
{
    auto* holder = static_cast<FileHolder*>(stream->descriptor.pointer);
    bool ownsStream = false;
    if (holder) {
        // Taken before the holder is freed, because the release of the stream record below depends
        // on it.
        ownsStream = holder->ownsStream;
        closeFile(&holder->file);
        std::free(holder);
    }
    stream->descriptor.pointer = nullptr;
    stream->size = 0;
    stream->base = nullptr;
    // FreeType closes an external stream as its very last use of it.
    if (ownsStream)
        std::free(stream);
}

FT_Stream openFileStream(const char* path, FT_Error* error)
{
    auto* stream = static_cast<FT_Stream>(std::calloc(1, sizeof(FT_StreamRec)));
    if (!stream) {
        *error = FT_Err_Out_Of_Memory;
        return nullptr;
    }
    *error = FT_Stream_Open(stream, path);
    if (*error) {
        std::free(stream);
        return nullptr;
    }
    // Set last: FT_Stream_Open clears the flag, and the failure path above frees the record
    // itself.
    static_cast<FileHolder*>(stream->descriptor.pointer)->ownsStream = true;
    return stream;
}

}  // namespace FtSystem
