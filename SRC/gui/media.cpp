#include "gui/media.h"

#include "platform/lcd.h"
#include "runtime/ioc.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/sdram_allocator.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"

#include <lodepng.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Media {

namespace {

constexpr uint32_t JPEG_WORK_SIZE = 3100;  // decoder state and input buffer, on sdram_heap
constexpr uint32_t BIN_BLOCK = 512;        // enciphered BIN pictures are stored in blocks of this size

// errorText is a fixed 40-byte String: longer texts are cut at a character boundary
// instead of being refused, so the last error is never mistaken for an older one.
void setErrorText(const char* text)
{
    char buffer[40];
    const size_t n = utf8CutLength(text, std::strlen(text), sizeof buffer - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    errorText.assign(buffer);
}

void setErrorMessage(LocaleMessages id)
{
    setErrorText(Locale::get(id)->text);
}

bool extensionIs(const char* path, const char* ext)
{
    return path && asciiCaseCompare(getExt(path), ext) == 0;
}

// Replaces the image's pixels by a freshly decoded buffer.
void adopt(MediaImage* image, uint8_t* pixels, uint32_t w, uint32_t h, uint8_t bpp)
{
    if (image->pixels && image->pixels != pixels)
        sdram_free(image->pixels);
    image->pixels = pixels;
    image->width = uint16_t(w);
    image->height = uint16_t(h);
    image->bpp = bpp;
}

// --- JPEG through libjpeg, fed from the file API -------------------------------

struct JpegJob {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errorManager;
    jmp_buf failure;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    FILE* file;
    uint8_t* output;
    uint32_t outWidth, outHeight;
};

constexpr uint32_t JPEG_INPUT_SIZE = JPEG_WORK_SIZE - ((sizeof(JpegJob) + 31) & ~31u);
static_assert(sizeof(JpegJob) + 1024 < JPEG_WORK_SIZE, "the decoder state must leave room for input");

JpegJob* jobOf(j_decompress_ptr cinfo)
{
    return reinterpret_cast<JpegJob*>(cinfo);  // cinfo is the job's first member
}

uint8_t* inputBuffer(JpegJob* job)
{
    return reinterpret_cast<uint8_t*>(job) + (JPEG_WORK_SIZE - JPEG_INPUT_SIZE);
}

// The default error exit ends the process; ours returns to the decoder's caller.
void errorExit(j_common_ptr cinfo)
{
    std::longjmp(jobOf(reinterpret_cast<j_decompress_ptr>(cinfo))->failure, 1);
}

void silentMessage(j_common_ptr)
{
}

// A progressive file may repeat its scans without end, each one a pass over the whole picture, and
// stall the firmware for a minute. Encoders write about ten; a file with more is a bad picture.
constexpr int MAX_JPEG_SCANS = 100;

void watchScans(j_common_ptr common)
{
    const auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > MAX_JPEG_SCANS)
        errorExit(common);
}

// Input: reads n bytes into buffer and gives how many came (0 on error), or with no buffer
// skips n bytes and gives n (0 on error).
size_t in_func(JpegJob* job, uint8_t* buffer, size_t n)
{
    if (!buffer) {
        const uint32_t position = fTell(&job->file);
        return fSeek(uint32_t(position + n), &job->file) == 0 ? n : 0;
    }
    int count = 0;
    if (readFile(buffer, int(n), &job->file, &count) != 0)
        return 0;
    return size_t(count);
}

void initSource(j_decompress_ptr)
{
}

boolean fillInput(j_decompress_ptr cinfo)
{
    JpegJob* job = jobOf(cinfo);
    const size_t n = in_func(job, inputBuffer(job), JPEG_INPUT_SIZE);
    if (n == 0)  // a truncated file is corrupt, not padded with a made-up end marker
        ERREXIT(cinfo, JERR_INPUT_EOF);
    job->source.next_input_byte = inputBuffer(job);
    job->source.bytes_in_buffer = n;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    JpegJob* job = jobOf(cinfo);
    size_t n = size_t(count);
    if (n <= job->source.bytes_in_buffer) {
        job->source.next_input_byte += n;
        job->source.bytes_in_buffer -= n;
        return;
    }
    n -= job->source.bytes_in_buffer;
    job->source.bytes_in_buffer = 0;
    if (in_func(job, nullptr, n) != n)
        ERREXIT(cinfo, JERR_INPUT_EOF);
}

void termSource(j_decompress_ptr)
{
}

// Output: copies the delivered rectangle (inclusive bounds) of red, green, blue pixels into
// the output rows as blue, green, red.
void out_func(JpegJob* job, const uint8_t* rgb, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom)
{
    const uint32_t span = right - left + 1;
    for (uint32_t y = top; y <= bottom; ++y) {
        uint8_t* d = job->output + (size_t(y) * job->outWidth + left) * 3;
        const uint8_t* s = rgb + size_t(y - top) * span * 3;
        for (uint32_t x = 0; x < span; ++x, d += 3, s += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
}

// Runs the decoder; any libjpeg error lands back here. Only the job (on the heap) is used
// across the jump, so nothing on this stack frame needs to survive it.
int decodeJpeg(JpegJob* job, bool thumbnail)
{
    j_decompress_ptr cinfo = &job->cinfo;
    if (setjmp(job->failure))
        return 6;
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
        return 6;
    const uint32_t w = cinfo->image_width, h = cinfo->image_height;
    uint32_t s = (w - 1) / 480 > (h - 1) / 480 ? (w - 1) / 480 : (h - 1) / 480;
    if (s > 3 || thumbnail)
        s = 3;
    // libjpeg rounds scaled sizes up; the picture is w >> s by h >> s.
    job->outWidth = w >> s;
    job->outHeight = h >> s;
    if (job->outWidth == 0 || job->outHeight == 0)
        return 6;
    const uint64_t bytes = uint64_t(job->outWidth) * job->outHeight * 3;
    if (bytes > SDRAM_HEAP_SIZE)
        return 1;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1u << s;
    cinfo->out_color_space = JCS_RGB;
    job->output = static_cast<uint8_t*>(sdram_malloc(size_t(bytes)));
    if (!job->output)
        return 1;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3 || cinfo->output_width < job->outWidth
        || cinfo->output_height < job->outHeight)
        return 6;
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 cinfo->output_width * 3, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const uint32_t y = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, row, 1) != 1)
            return 6;
        if (y < job->outHeight)
            out_func(job, row[0], 0, job->outWidth - 1, y, y);
    }
    jpeg_finish_decompress(cinfo);
    return 0;
}

}  // namespace

// --- JPEG ----------------------------------------------------------------------

int createJpgFromFile(uint8_t** pixels, uint32_t* w, uint32_t* h, const char* path, bool thumbnail)
{
    FILE* file = nullptr;
    const int opened = openFileRead(path, &file);
    if (opened != 0) {
        setErrorMessage(MSG_ERROR_OPENING_FILE);
        return opened;
    }
    void* work = sdram_malloc(JPEG_WORK_SIZE);
    if (!work) {
        closeFile(&file);
        return 1;
    }
    JpegJob* job = new (work) JpegJob();
    job->file = file;
    job->output = nullptr;
    job->cinfo.err = jpeg_std_error(&job->errorManager);
    job->errorManager.error_exit = errorExit;
    job->errorManager.output_message = silentMessage;
    jpeg_create_decompress(&job->cinfo);
    // libjpeg's own buffers come from the C heap. A progressive file keeps
    // every coefficient of the whole picture, so a few kilobytes claiming
    // 12000 x 12000 would take hundreds of megabytes: give it no more than
    // the picture heap holds, and what needs more fails (result 6).
    job->cinfo.mem->max_memory_to_use = SDRAM_HEAP_SIZE;
    job->progress.progress_monitor = watchScans;
    job->cinfo.progress = &job->progress;
    job->source.init_source = initSource;
    job->source.fill_input_buffer = fillInput;
    job->source.skip_input_data = skipInput;
    job->source.resync_to_restart = jpeg_resync_to_restart;
    job->source.term_source = termSource;
    job->source.next_input_byte = nullptr;
    job->source.bytes_in_buffer = 0;
    job->cinfo.src = &job->source;

    const int result = decodeJpeg(job, thumbnail);

    jpeg_destroy_decompress(&job->cinfo);
    closeFile(&job->file);
    if (result == 0) {
        *pixels = job->output;
        *w = job->outWidth;
        *h = job->outHeight;
    } else {
        sdram_free(job->output);
    }
    job->~JpegJob();
    sdram_free(work);
    return result;
}

// --- PNG -----------------------------------------------------------------------

int MediaImage::createPngFromFileAlpha(MediaImage* image, const char* path)
{
    FILE* file = nullptr;
    const int opened = openFileRead(path, &file);
    if (opened != 0) {
        setErrorMessage(MSG_ERROR_OPENING_FILE);
        return opened;
    }
    const uint32_t size = fSize(&file);
    uint8_t* data = static_cast<uint8_t*>(sdram_malloc(size ? size : 1));
    if (!data) {
        closeFile(&file);
        setErrorMessage(MSG_LOW_ON_MEMORY);
        return 1;
    }
    int count = 0;
    const int read = readFile(data, int(size), &file, &count);
    closeFile(&file);
    if (read != 0 && uint32_t(count) != size) {
        sdram_free(data);
        setErrorMessage(MSG_ERROR_OPENING_FILE);
        return 5;
    }
    const size_t length = size_t(count);

    if (extensionIs(path, "BIN") && length > 0) {
        // Deciphered only when a key is known; this system knows none, so BIN files are PNG as stored.
        if (const uint32_t* key = BTEA_GetKey(2)) {
            for (size_t offset = 0; offset < length; offset += BIN_BLOCK) {
                const size_t block = length - offset < BIN_BLOCK ? length - offset : BIN_BLOCK;
                btea(reinterpret_cast<uint32_t*>(data + offset), -int(block / 4), key);
            }
        }
    }

    LodePNGState state;
    lodepng_state_init(&state);
    unsigned w = 0, h = 0;
    unsigned error = lodepng_inspect(&w, &h, &state, data, length);
    if (error) {
        lodepng_state_cleanup(&state);
        sdram_free(data);
        setErrorText(lodepng_error_text(error));
        return 5;
    }
    // Truecolour without alpha stays 24-bit; grey, palette and alpha types become 32-bit.
    const bool rgb = state.info_png.color.colortype == LCT_RGB;
    const uint8_t bpp = rgb ? 24 : 32;
    const uint64_t bytes = uint64_t(w) * h * (bpp / 8);
    // Refused from the header alone: nothing larger than the heap, nor than an image can describe.
    uint8_t* pixels = nullptr;
    if (w <= 0xFFFF && h <= 0xFFFF && bytes <= SDRAM_HEAP_SIZE)
        pixels = static_cast<uint8_t*>(sdram_malloc(size_t(bytes)));
    if (!pixels) {
        lodepng_state_cleanup(&state);
        sdram_free(data);
        setErrorMessage(MSG_LOW_ON_MEMORY);
        return 1;
    }
    state.info_raw.colortype = rgb ? LCT_RGB : LCT_RGBA;
    state.info_raw.bitdepth = 8;
    state.decoder.read_text_chunks = 0;
    // A hostile stream could inflate far beyond what the header announces.
    state.decoder.zlibsettings.max_output_size = size_t(bytes) * 2 + size_t(h) * 16 + 4096;
    unsigned char* decoded = nullptr;
    error = lodepng_decode(&decoded, &w, &h, &state, data, length);
    lodepng_state_cleanup(&state);
    sdram_free(data);
    if (error) {
        std::free(decoded);
        sdram_free(pixels);
        setErrorText(lodepng_error_text(error));
        return 5;
    }
    std::memcpy(pixels, decoded, size_t(bytes));
    std::free(decoded);
    rgba2bgra(pixels, w * h, bpp);
    adopt(image, pixels, w, h, bpp);
    return 0;
}

int MediaImage::createImageFromFile(MediaImage* image, const char* path)
{
    if (extensionIs(path, "JPG") || extensionIs(path, "JPEG")) {
        uint8_t* pixels = nullptr;
        uint32_t w = 0, h = 0;
        const int result = createJpgFromFile(&pixels, &w, &h, path, false);
        if (result == 0)
            adopt(image, pixels, w, h, 24);
        return result;
    }
    if (extensionIs(path, "PNG"))
        return createPngFromFileAlpha(image, path);
    return 7;
}

// --- the image itself --------------------------------------------------------------

MediaImage::~MediaImage()
{
    reset();
}

void MediaImage::reset()
{
    sdram_free(pixels);
    pixels = nullptr;
    width = height = 0;
    bpp = 0;
}

void MediaImage::createImage(uint16_t w, uint16_t h, uint8_t depth)
{
    reset();
    if (w == 0 || h == 0 || (depth != 24 && depth != 32))
        return;
    pixels = static_cast<uint8_t*>(sdram_malloc(size_t(w) * h * (depth / 8)));
    if (!pixels)
        return;
    width = w;
    height = h;
    bpp = depth;
}

int MediaImage::getCropped(MediaImage* dst, uint32_t x, uint32_t y, uint32_t w, uint32_t h) const
{
    // An image holds 16-bit sizes: a larger rectangle would be copied past a
    // destination made from the cut-down sizes.
    if (w > 0xFFFF || h > 0xFFFF) {
        dst->reset();
        return 1;
    }
    dst->createImage(uint16_t(w), uint16_t(h), bpp);
    if (!dst->pixels)
        return 1;
    crop(pixels, width, height, dst->pixels, x, y, w, h, bpp);
    return 0;
}

int MediaImage::getResized(MediaImage* dst, uint32_t w, uint32_t h, ResizeOperation op) const
{
    if (dst == this) {  // resample from the pixels before they are replaced
        MediaImage result;
        getResized(&result, w, h, op);
        adopt(dst, result.pixels, result.width, result.height, result.bpp);
        result.pixels = nullptr;
        return 0;
    }
    if (isEmpty() || w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) {
        dst->reset();
        return 0;
    }
    const uint64_t sw = width, sh = height;
    if (sw == w && sh == h) {  // an exact copy, whatever the mode
        dst->createImage(width, height, bpp);
        if (dst->pixels)
            std::memcpy(dst->pixels, pixels, byteSize());
        return 0;
    }
    switch (op) {
    case RESIZE_FIT:
        if (sh * w < sw * h)
            h = uint32_t(sh * w / sw);
        else if (sh * w > sw * h)
            w = uint32_t(sw * h / sh);
        [[fallthrough]];
    case RESIZE_STRETCH:
        dst->createImage(uint16_t(w), uint16_t(h), bpp);
        if (dst->pixels)
            resizeBilinear(pixels, width, height, dst->pixels, w, h, bpp);
        return 0;
    case RESIZE_CROP: {
        uint32_t cx = 0, cy = 0, cw = width, ch = height;
        if (sh * w > sw * h) {  // relatively taller: keep the full width
            ch = uint32_t(sw * h / w);
            cy = (height - ch) / 2;
        } else if (sh * w < sw * h) {
            cw = uint32_t(sh * w / h);
            cx = (width - cw) / 2;
        }
        MediaImage cut;
        dst->reset();
        if (cw == 0 || ch == 0 || getCropped(&cut, cx, cy, cw, ch) != 0)
            return 0;
        dst->createImage(uint16_t(w), uint16_t(h), bpp);
        if (dst->pixels)
            resizeBilinear(cut.pixels, cw, ch, dst->pixels, w, h, bpp);
        return 0;
    }
    }
    return 0;
}

int MediaImage::removeAlpha(uint8_t* buffer, uint32_t length, uint32_t colour) const
{
    if (bpp != 32 || !pixels)
        return 0;
    const uint32_t count = uint32_t(width) * height;
    if (length < count * 3)
        return 4;
    const uint8_t b = uint8_t(colour >> 16), g = uint8_t(colour >> 8), r = uint8_t(colour);
    const uint8_t* s = pixels;
    uint8_t* d = buffer;
    for (uint32_t i = 0; i < count; ++i, s += 4, d += 3) {
        // Partly transparent pixels keep their colour as if opaque.
        if (s[3] != 0) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        } else {
            d[0] = b;
            d[1] = g;
            d[2] = r;
        }
    }
    return 0;
}

int MediaImage::removeAlpha(MediaImage* dst, uint32_t colour) const
{
    if (bpp != 32 || !pixels)
        return 0;
    const uint32_t length = uint32_t(width) * height * 3;
    uint8_t* converted = static_cast<uint8_t*>(sdram_malloc(length));
    if (!converted)
        return 1;
    removeAlpha(converted, length, colour);
    adopt(dst, converted, width, height, 24);
    return 0;
}

// --- building blocks -------------------------------------------------------------

void resizeBilinear(const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t* dest, uint32_t dw, uint32_t dh,
                    uint8_t bpp)
{
    const uint32_t n = bpp / 8;
    // The ratios are taken first, in single precision.
    const float ry = float(sh - 1) / float(dh);
    const float rx = float(sw - 1) / float(dw);
    for (uint32_t i = 0; i < dh; ++i) {
        const float y = ry * float(i);
        const uint32_t y0 = uint32_t(y);
        const float fy = y - float(y0);
        // A neighbour past a one-pixel edge has weight 0; the nearer row stands in unread.
        const uint32_t y1 = y0 + 1 < sh ? y0 + 1 : y0;
        for (uint32_t j = 0; j < dw; ++j) {
            const float x = rx * float(j);
            const uint32_t x0 = uint32_t(x);
            const float fx = x - float(x0);
            const uint32_t x1 = x0 + 1 < sw ? x0 + 1 : x0;
            const uint8_t* p00 = source + (size_t(y0) * sw + x0) * n;
            const uint8_t* p01 = source + (size_t(y0) * sw + x1) * n;
            const uint8_t* p10 = source + (size_t(y1) * sw + x0) * n;
            const uint8_t* p11 = source + (size_t(y1) * sw + x1) * n;
            uint8_t* d = dest + (size_t(i) * dw + j) * n;
            for (uint32_t c = 0; c < n; ++c) {
                const float v = float(p00[c]) * (1 - fx) * (1 - fy) + float(p01[c]) * fx * (1 - fy)
                    + float(p10[c]) * fy * (1 - fx) + float(p11[c]) * fx * fy;
                d[c] = uint8_t(v);
            }
        }
    }
}

void crop(const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t* dest, uint32_t x, uint32_t y, uint32_t w,
          uint32_t h, uint8_t bpp)
{
    if (x > sw || y > sh)
        return;
    const uint32_t n = bpp / 8;
    const uint32_t rows = h < sh - y ? h : sh - y;
    const uint32_t columns = w < sw - x ? w : sw - x;
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(dest + size_t(r) * w * n, source + (size_t(y + r) * sw + x) * n, size_t(columns) * n);
}

void rgba2bgra(uint8_t* data, uint32_t pixelCount, uint8_t bpp)
{
    const uint32_t n = bpp / 8;
    for (uint32_t i = 0; i < pixelCount; ++i, data += n) {
        const uint8_t t = data[0];
        data[0] = data[2];
        data[2] = t;
    }
}

// --- screenshot ------------------------------------------------------------------

namespace {

// The number of a ./Screen<N>.png name (any letter case), or -1 for any other name.
int screenshotNumber(const char* name)
{
    if (asciiCaseCompare(name, "SCREEN", 6) != 0 || asciiCaseCompare(getExt(name), "PNG") != 0)
        return -1;
    int n = 0;
    for (const char* p = name + 6; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n >= 1000)  // too large to matter; stop before it can overflow
            return 1000;
    }
    return n;
}

}  // namespace

int MediaImage::SaveBitmap(DisplayAdapter*, String* message)
{
    DIR* dir = nullptr;
    if (openDir("./", &dir) != 0)
        return 5;
    int highest = 0;
    FileFolder entry;
    while (readDir("./", &dir, &entry) == 0) {
        const char* name = entry.name.text;
        if (!name[0])
            break;
        if (name[0] == '.' || (entry.attributes & FILE_ATTR_FOLDER))
            continue;
        const int n = screenshotNumber(name);
        if (n < 1000 && n > highest)
            highest = n;
    }
    closeDir(&dir);
    if (highest == 999)
        return 5;
    char fileName[24];
    std::snprintf(fileName, sizeof fileName, "Screen%03d.png", highest + 1);

    // The last frame drawn, in the frame's own red, green, blue order.
    const uint8_t* frame = LCD_CurrentFrameBuffer();
    MediaImage shot;
    shot.createImage(LCD_WIDTH, LCD_HEIGHT, 24);
    if (!shot.pixels || !frame)
        return 1;
    std::memcpy(shot.pixels, frame, LCD_LAYER_BYTES);

    LodePNGState state;
    lodepng_state_init(&state);
    state.info_raw.colortype = LCT_RGB;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = LCT_RGB;
    state.info_png.color.bitdepth = 8;
    state.encoder.auto_convert = 0;
    // The fastest settings: fixed Huffman codes, a 64-byte window, no lazy matching.
    state.encoder.zlibsettings.btype = 1;
    state.encoder.zlibsettings.use_lz77 = 1;
    state.encoder.zlibsettings.windowsize = 64;
    state.encoder.zlibsettings.nicematch = 64;
    state.encoder.zlibsettings.lazymatching = 0;
    unsigned char* encoded = nullptr;
    size_t encodedSize = 0;
    const unsigned error = lodepng_encode(&encoded, &encodedSize, shot.pixels, LCD_WIDTH, LCD_HEIGHT, &state);
    lodepng_state_cleanup(&state);
    shot.reset();
    if (error) {
        std::free(encoded);
        return 1;
    }

    FILE* file = nullptr;
    int result = openFileWrite(fileName, &file);
    if (result == 0) {
        result = writeFile(encoded, int(encodedSize), &file);
        const int closed = closeFile(&file);
        if (result == 0)
            result = closed;
        // A partial file would take the number and look like a screenshot.
        if (result != 0)
            unlinkFile(fileName);
    }
    std::free(encoded);
    if (result == 0 && message)
        message->append(fileName);
    return result;
}

}  // namespace Media
