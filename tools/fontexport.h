#pragma once
// The font converter's two output files: the C header with every glyph and its index, and the
// binary font file with the glyphs beyond the built-in set behind an enciphered header block.

#include "bitmapchar2.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// What the dialog's controls say at the moment of saving.
struct FontExportSettings {
    QString headerPath;     // as chosen, for the banner
    bool advanced = false;  // the offsets line is written
    int offsetX = 0;
    int offsetY = 0;
    QString fontDescription;  // QFont::toString of the font box's font
    int fontHeight = 0;       // the "Font Height:" value
    bool monochrom = false;
    bool bpp4 = false;
    bool bold = false;        // any style but "Normal"
    QByteArray languageCode;  // the "Language code:" field in the local 8-bit encoding
};

// The widest glyph the files can describe: each keeps a glyph's width in one byte.
constexpr int MAX_GLYPH_WIDTH = 255;

// The values of one export, taken after every glyph has been rendered.
struct FontExportValues {
    int maxWidth = 0;
    int height = 0;  // of the letter X (position 88); 0 when the font lacks it
    int bpp = 8;
    int count = 0;
    QString name;
};

using FontKey = std::array<uint32_t, 4>;

// The binary file's name: the file name's own extension replaced by ".bin", or ".bin" added.
QString binaryFileName(const QString& headerPath);

// Renders every glyph and measures the set.
FontExportValues renderGlyphs(std::vector<BitmapChar2>& glyphs, const FontExportSettings& settings);

// Ink of one pixel at 1, 4 or 8 bits (0 = paper).
int glyphInk(uint32_t pixel, int bpp);
// The bitmap bytes of a rendered glyph: 1-bit rows of `height` padded per row, most significant
// bit first; 4- and 8-bit as one unpadded row-major run, 4-bit low nibble first.
QByteArray glyphBitmap(const QImage& image, int bpp, int height);

QByteArray fontHeaderText(const std::vector<BitmapChar2>& glyphs, const FontExportValues& values,
                          const FontExportSettings& settings);
QByteArray fontBinary(const std::vector<BitmapChar2>& glyphs, const FontExportValues& values,
                      const QByteArray& languageCode, const FontKey& key);

// The key of the binary font files: 16 printable ASCII characters, as four little-endian words.
// False for anything else.
bool parseFontKey(const QByteArray& text, FontKey* key);
