#pragma once

// Decoded pictures on the large-buffer heap: PNG and JPEG loading, cropping, bilinear
// resizing, alpha removal, and the screenshot of the draw layer.

#include "runtime/stringcpp.h"

#include <cstdint>

class DisplayAdapter;

namespace Media {

enum ResizeOperation : uint8_t {
    RESIZE_STRETCH = 0,  // exactly the target size
    RESIZE_FIT = 1,      // the largest size inside the target that keeps the aspect ratio
    RESIZE_CROP = 2,     // the centre of the source cut to the target's aspect ratio, then scaled
};

// The text of the last loading error ("Low on memory", "Error opening file" or the PNG
// decoder's own text).
extern String errorText;

// Pixels row after row without padding: blue, green, red (, alpha) - the byte order that
// LCD_Bitmap draws. Owned, on sdram_heap.
class MediaImage {
public:
    uint8_t* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bpp = 0;  // 24 or 32; 0 when empty

    MediaImage() = default;
    ~MediaImage();
    MediaImage(const MediaImage&) = delete;
    MediaImage& operator=(const MediaImage&) = delete;

    bool isEmpty() const { return !pixels || !bpp || !width || !height; }
    uint32_t byteSize() const { return uint32_t(width) * height * (bpp / 8); }

    // Frees the old pixels, then allocates w x h uninitialised pixels; a zero size, another
    // depth or a failed allocation leave the image empty.
    void createImage(uint16_t w, uint16_t h, uint8_t bpp);
    void reset();

    // By the extension, in any letter case: JPG and JPEG decode to 24 bits, PNG to 24 or 32.
    // 0 done, 1 low memory, 5 cannot open or undecodable PNG, 6 corrupt JPEG, 7 unknown
    // extension, or the file API's open code. On failure the image is left as it was.
    static int createImageFromFile(MediaImage* image, const char* path);
    // PNG decoding, also for enciphered "BIN" files.
    static int createPngFromFileAlpha(MediaImage* image, const char* path);

    // Copies the rectangle into dst (same depth); 1 (dst empty) when dst cannot
    // be allocated or the rectangle is wider or higher than 65,535.
    int getCropped(MediaImage* dst, uint32_t x, uint32_t y, uint32_t w, uint32_t h) const;
    // A bilinear copy of w x h (or fitted into it) in dst; 0 (dst empty when memory ran out).
    int getResized(MediaImage* dst, uint32_t w, uint32_t h, ResizeOperation op) const;
    // A 24-bit copy of a 32-bit image; fully transparent pixels become colour (0xAABBGGRR).
    // 0, or 4 when buffer is shorter than width x height x 3; nothing for other depths.
    int removeAlpha(uint8_t* buffer, uint32_t length, uint32_t colour) const;
    // The same into dst (which may be this image); 0, or 1 when memory runs out.
    int removeAlpha(MediaImage* dst, uint32_t colour) const;

    // Saves the draw layer as ./Screen<NNN>.png under the next free number and appends the
    // file name to message when given. 0, 1 when the image or the encoding failed, 5 when the
    // folder cannot be listed or Screen999 exists, or the file API's code of a failed write.
    static int SaveBitmap(DisplayAdapter* adapter, String* message);
};

// JPEG decoding into 24-bit blue, green, red pixels on sdram_heap, scaled by 1/2, 1/4 or 1/8
// so that large pictures come out near the display's size (always 1/8 with thumbnail).
int createJpgFromFile(uint8_t** pixels, uint32_t* w, uint32_t* h, const char* path, bool thumbnail);

// Bilinear resampling of a whole sw x sh source into dw x dh (bpp 24 or 32).
void resizeBilinear(const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t* dest, uint32_t dw, uint32_t dh,
                    uint8_t bpp);
// Copies the rectangle (x, y, w, h), cut to the source, from a sw x sh source into dest.
void crop(const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t* dest, uint32_t x, uint32_t y, uint32_t w,
          uint32_t h, uint8_t bpp);
// Swaps the first and third byte of every pixel (RGB(A) <-> BGR(A)).
void rgba2bgra(uint8_t* data, uint32_t pixelCount, uint8_t bpp);

}  // namespace Media
