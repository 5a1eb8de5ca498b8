#pragma once
// One glyph of the font converter: a character code and the bitmap it renders to under the
// converter's current settings.

#include <QFont>
#include <QImage>

#include <cstdint>

// The rendering settings of the font converter, shared by every glyph of its list.
struct FontConfig {
    QFont font;
    bool advanced = false;   // width, the fixed height and the offsets are in force
    int width = 0;           // largest glyph width (advanced only)
    int height = 0;          // glyph height: the fixed one with advanced, else the line height
    int offsetX = 0;         // text rectangle's left edge (advanced only)
    int offsetY = 0;         // text rectangle's top edge (advanced only)
    bool bpp4 = false;       // gray levels rounded to 16 steps
    bool monochrom = false;  // 1-bit images without antialiasing
};

class BitmapChar2 {
public:
    BitmapChar2(const FontConfig* config, uint16_t code) : config(config), code(code) {}

    // Renders the glyph into `image` from the settings `config` points to; a character the font
    // lacks, or an empty size, leaves a null image.
    void generateBitmap();

    const FontConfig* config;
    uint16_t code;
    QImage image;
    // Never set by rendering: every user renders the glyph again first.
    bool generated = false;

private:
    void drawText(const QString& text, int w, int h);
    void roundToSixteenLevels();
};
