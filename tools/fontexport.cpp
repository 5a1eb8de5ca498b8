/*
 * Turns the rendered glyph list into a C header text and a binary font image. renderGlyphs must
 * run first: it fills the images and measures the values that both writers read. Each writer then
 * packs glyphs through glyphRecord, so a record has the same bytes in either output, and notes
 * where each record starts. The binary is put together as header, index and bitmap block, with the
 * checksum taken before the header is enciphered.
 */
#include "fontexport.h"

#include "characterwidget.h"
#include "runtime/json_fs.h"
#include "runtime/utils.h"
#include "toolfiles.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {

// The list is sorted and holds all codes from 0 to 127, so in that range a position equals its
// code, and 88 is the letter X.
constexpr int X_POSITION = 88;
// Four 32-bit words, the unit encipherHeader works on.
constexpr int HEADER_SIZE = 16;

// "/* ASCII  65=A */   " or "/* Unicode  228 (ä ) */   ".
QByteArray glyphComment(int position, uint16_t code)
{
    if (position <= 127) {
        // Control characters would break up the comment line, so a blank stands in for them.
        const char shown = position >= 32 && position <= 126 ? char(position) : ' ';
        return "/* ASCII " + QByteArray::number(position).rightJustified(3, ' ') + "=" + shown + " */   ";
    }
    return "/* Unicode " + QByteArray::number(code).rightJustified(4, ' ') + " ("
        + QString(QChar(code)).toUtf8() + " ) */   ";
}

// The width byte and the bitmap bytes of one glyph, as both files store them.
QByteArray glyphRecord(const BitmapChar2& glyph, const FontExportValues& values)
{
    // A glyph without an image has width 0 and no bitmap bytes, so its record is this single zero
    // byte. The byte holds widths up to 255, a limit the caller has to check beforehand.
    QByteArray record(1, char(glyph.image.width() & 0xFF));
    return record + glyphBitmap(glyph.image, values.bpp, values.height);
}

QByteArray dataLine(int position, const BitmapChar2& glyph, const QByteArray& record, bool last)
{
    QByteArray line = glyphComment(position, glyph.code);
    line.reserve(line.size() + 6 * record.size());
    for (char byte : record) {
        appendHexByte(line, uint8_t(byte));
        line += ", ";
    }
    // Takes the ", " off the final value of the array. There is one to remove even for an empty
    // glyph, because a record has at least its width byte.
    if (last)
        line.chop(2);
    return line + "\n";
}

// Writes two numbers a glyph, its code and the offset of its record, 16 pairs to a line. Code 65
// at offset 419 becomes "0x0041, 0x0001a3". Both vectors must have the same length and order.
QByteArray indexEntries(const std::vector<BitmapChar2>& glyphs, const std::vector<int>& offsets)
{
    QByteArray text;
    const int count = int(glyphs.size());
    for (int i = 0; i < count; ++i) {
        text += "0x" + QByteArray::number(glyphs[size_t(i)].code, 16).rightJustified(4, '0') + ", 0x"
            + QByteArray::number(offsets[size_t(i)], 16).rightJustified(6, '0');
        if (i + 1 < count)
            text += ", ";
        if (i % 16 == 15)
            text += "\n";
    }
    return text;
}

QByteArray banner(const FontExportValues& values, const FontExportSettings& settings)
{
    QByteArray text = "/* File " + commentSafe(settings.headerPath).toUtf8()
        + "\n * This is an automatically generated header file.\n"
          " * Width of an image has been automatically aligned to 8-bits multiplication.\n"
          " * Image properties:\n * Width : "
        + QByteArray::number(values.maxWidth) + " px\n * Height: " + QByteArray::number(values.height)
        + " px\n \n";
    if (settings.advanced)
        text += " * Offset X,Y : " + QByteArray::number(settings.offsetX) + ", "
            + QByteArray::number(settings.offsetY) + " px\n";
    return text + " * Font : " + commentSafe(settings.fontDescription).toUtf8()
        + " \n * Font height : " + QByteArray::number(settings.fontHeight) + " px\n*/\n";
}

QByteArray constants(const FontExportValues& values)
{
    const QByteArray name = values.name.toUtf8();
    return "const unsigned char " + name + "_bpp = " + QByteArray::number(values.bpp) + ";\n"
        + "const unsigned char " + name + "_proportional = 1;\n" + "const short " + name + "_mult = 0;\n"
        + "const short " + name + "_width = " + QByteArray::number(values.maxWidth) + ";\n" + "const short "
        + name + "_height = " + QByteArray::number(values.height) + ";\n" + "const short " + name
        + "_count = " + QByteArray::number(values.count) + ";\n";
}

// The caller must leave two bytes from `at` on, as nothing here checks or grows the array.
void putLe16(QByteArray& bytes, int at, uint16_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void putLe32(QByteArray& bytes, int at, uint32_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Byte layout: 0 to 2 the signature, 3 the bits per pixel, 4 the largest width, 5 the height, 6
// and 7 the glyph count, 8 to 11 the size of the bitmap block, 12 and 13 the language code, 14 and
// 15 the marker. A language code shorter than two bytes leaves zeros, and a longer one is cut.
QByteArray binaryHeader(const FontExportValues& values, int glyphCount, int glyphBytes,
                        const QByteArray& languageCode)
{
    QByteArray header(HEADER_SIZE, '\0');
    header.replace(0, 3, "OF0");
    header[3] = char(values.bpp);
    header[4] = char(values.maxWidth & 0xFF);
    header[5] = char(values.height & 0xFF);
    putLe16(header, 6, uint16_t(glyphCount));
    putLe32(header, 8, uint32_t(glyphBytes));
    for (int i = 0; i < 2 && i < languageCode.size(); ++i)
        header[12 + i] = languageCode[i];
    header[14] = char(0xAA);  // the marker the checksum is taken over
    header[15] = char(0x55);
    return header;
}

void encipherHeader(QByteArray& header, const FontKey& key)
{
    // The words are read and written back as little-endian, so the file's bytes do not depend on
    // the machine's byte order.
    uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = qFromLittleEndian<uint32_t>(header.constData() + 4 * i);
    btea(words, 4, key.data());
    for (int i = 0; i < 4; ++i)
        putLe32(header, 4 * i, words[i]);
}

}  // namespace

QString binaryFileName(const QString& headerPath)
{
    // Only the file name is searched, so a dot in a folder's name does not count: "a.b/font"
    // becomes "a.b/font.bin", and "dir/font.h" becomes "dir/font.bin".
    const QString fileName = QFileInfo(headerPath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return headerPath + QLatin1String(".bin");
    return headerPath.left(headerPath.size() - (fileName.size() - dot)) + QLatin1String(".bin");
}

FontExportValues renderGlyphs(std::vector<BitmapChar2>& glyphs, const FontExportSettings& settings)
{
    FontExportValues values;
    for (BitmapChar2& glyph : glyphs) {
        glyph.generateBitmap();
        values.maxWidth = std::max(values.maxWidth, glyph.image.width());
    }
    // A shorter list has no such position, and the height then stays 0.
    if (glyphs.size() > size_t(X_POSITION))
        values.height = glyphs[X_POSITION].image.height();
    // Monochrome wins over the 4-bit choice, just as rendering skips the rounding to 16 levels for
    // 1-bit images.
    values.bpp = settings.monochrom ? 1 : settings.bpp4 ? 4 : 8;
    values.count = int(glyphs.size());
    values.name = QStringLiteral("font_%1x%2_%3")
                      .arg(values.maxWidth)
                      .arg(values.height)
                      .arg(settings.bold ? QStringLiteral("bold") : QStringLiteral("std"));
    return values;
}

int glyphInk(uint32_t pixel, int bpp)
{
    // The mask drops the alpha byte, leaving pure black as the only ink.
    if (bpp == 1)
        return (pixel & 0xFFFFFF) == 0 ? 1 : 0;
    // Rounds to the nearest sixteenth and inverts: red 255 gives 16, capped to 15, so ink 0; red
    // 128 gives 8, so ink 7; red 0 gives ink 15.
    if (bpp == 4)
        return 15 - std::min(int(qRed(pixel) * 0.0625 + 0.5), 15);
    return 255 - qGray(pixel);
}

QByteArray glyphBitmap(const QImage& image, int bpp, int height)
{
    QByteArray bytes;
    const int w = image.width();
    if (bpp == 1) {
        // Each row starts on a fresh byte, so a width of 9 takes 2 bytes, and the pixel at x = 9
        // sets bit 0x40 of the second. Rows below the image's end are written as zeros, which
        // gives a 1-bit glyph `height` rows in any case.
        const int rowBytes = (w + 7) / 8;
        for (int y = 0; y < height; ++y) {
            QByteArray row(rowBytes, '\0');
            for (int x = 0; x < w && y < image.height(); ++x)
                if (glyphInk(image.pixel(x, y), 1))
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            bytes += row;
        }
        return bytes;
    }
    // These depths use the image's own height. At 4 bits an odd count is rounded up, so 5 x 3
    // pixels take 8 bytes, and a row may begin in the middle of a byte: pixel 5, the first of the
    // second row, goes into the high nibble of byte 2.
    const int pixels = w * image.height();
    bytes.fill('\0', bpp == 4 ? (pixels + 1) / 2 : pixels);
    for (int i = 0; i < pixels; ++i) {
        const int ink = glyphInk(image.pixel(i % w, i / w), bpp);
        if (bpp == 8)
            bytes[i] = char(ink);
        else
            bytes[i / 2] = char(bytes[i / 2] | (i % 2 ? ink << 4 : ink));
    }
    return bytes;
}

QByteArray fontHeaderText(const std::vector<BitmapChar2>& glyphs, const FontExportValues& values,
                          const FontExportSettings& settings)
{
    const QByteArray name = values.name.toUtf8();
    QByteArray text = banner(values, settings) + constants(values);
    text += "const unsigned char " + name + "[] = {\n";
    std::vector<int> offsets;
    int offset = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const QByteArray record = glyphRecord(glyphs[i], values);
        text += dataLine(int(i), glyphs[i], record, i + 1 == glyphs.size());
        // Stored before the record's size is added, so it points at the width byte. An 8-bit glyph
        // of 9 x 18 takes 1 + 162 bytes, and if it is the first, the second glyph's offset is 163.
        offsets.push_back(offset);
        offset += record.size();
    }
    text += "};\n\n";
    // Two entries a glyph, so values.count must come from this same list.
    text += "const unsigned int " + name + "_indexes[" + QByteArray::number(2 * values.count) + "] = {\n";
    return text + indexEntries(glyphs, offsets) + "};\n\n";
}

QByteArray fontBinary(const std::vector<BitmapChar2>& glyphs, const FontExportValues& values,
                      const QByteArray& languageCode, const FontKey& key)
{
    QByteArray index;
    QByteArray block;
    int added = 0;
    // Starts at position 243 of the sorted list. With no glyph from there on, the index and the
    // block stay empty and the result is the 16-byte header alone.
    for (size_t i = CharacterWidget::BUILT_IN_COUNT; i < glyphs.size(); ++i, ++added) {
        QByteArray entry(8, '\0');
        putLe32(entry, 0, glyphs[i].code);
        // The offset counts from the start of the bitmap block, not of the file, and is taken
        // before the record is appended.
        putLe32(entry, 4, uint32_t(block.size()));
        index += entry;
        block += glyphRecord(glyphs[i], values);
    }
    QByteArray header = binaryHeader(values, added, int(block.size()), languageCode);
    // One running checksum over header, index and block in file order, each call continuing from
    // the previous result. It covers the header with the marker in bytes 14 and 15, which the
    // checksum then replaces; a reader has to decipher the header and put the marker back before
    // comparing. Enciphering comes last, since it scrambles the checksum field too.
    uint16_t crc = getCrc16Init(header.constData(), size_t(header.size()), 0xFFFF);
    crc = getCrc16Init(index.constData(), size_t(index.size()), crc);
    crc = getCrc16Init(block.constData(), size_t(block.size()), crc);
    putLe16(header, 14, crc);
    encipherHeader(header, key);
    return header + index + block;
}

bool parseFontKey(const QByteArray& text, FontKey* key)
{
    if (text.size() != 16)
        return false;
    // Bytes from 0x80 up fail whether char is signed or not: as negative numbers they are below
    // 0x20, otherwise above 0x7E.
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    // Reached only when the whole text has passed, so a refused one leaves *key untouched. The
    // first character is the lowest byte: "abcd" becomes 0x64636261.
    for (int i = 0; i < 4; ++i)
        (*key)[size_t(i)] = qFromLittleEndian<uint32_t>(text.constData() + 4 * i);
    return true;
}
