// The font converter opened from the window's Tools menu: its glyph set and preview, and the C
// header and binary font file it writes, checked byte for byte against layouts, a CRC and an
// XXTEA computed here, and read back through the firmware's own cipher and CRC.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/characterwidget.h"
#include "../../tools/fontconverter.h"
#include "../../tools/fontexport.h"
#include "runtime/json_fs.h"
#include "runtime/utils.h"
#include "serialparameters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <QtEndian>

#include <cstdio>
#include <string>

namespace test_fontconverter {

namespace {

// The tool gets this string through the settings or the environment, and expectBinary() deciphers
// with the same one through keyWords(). It has to stay 16 characters long, since four 32-bit words
// are read from it.
const char* const KEY = "Key-of-the-tests";  // 16 printable characters
const char* const FAMILY = "Roboto";

// ---- the reference cipher and checksum ---------------------------------------------------------

constexpr uint32_t DELTA = 0x9E3779B9u;

// The XXTEA mixing step shared by both directions: y is the word after position p, z the word
// before it. The key word is picked by position and round, so p = 5 with e = 2 takes k[(5 & 3) ^
// 2] = k[3].
uint32_t mx(uint32_t y, uint32_t z, uint32_t sum, unsigned p, unsigned e, const uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Enciphers n words in place. n must be at least 2, as XXTEA mixes a word with its neighbours, and
// v[n - 1] and 52 / n have no meaning for 0. Fewer words get more rounds: 32 for the 2-word
// vectors, 19 for the 4-word file header.
void xxteaEncrypt(uint32_t* v, unsigned n, const uint32_t* k)
{
    uint32_t sum = 0, z = v[n - 1];
    for (unsigned rounds = 6 + 52 / n; rounds; --rounds) {
        sum += DELTA;
        const unsigned e = (sum >> 2) & 3;
        // z carries the word just changed into the next step, and the index wraps, so the last
        // word is mixed with the v[0] already changed in this round. xxteaDecrypt() depends on
        // exactly this order.
        for (unsigned p = 0; p < n; ++p)
            z = v[p] += mx(v[(p + 1) % n], z, sum, p, e, k);
    }
}

// Undoes xxteaEncrypt() by running its rounds and positions backwards. The sum starts at its final
// value, rounds * DELTA modulo 2^32, and loses one DELTA a round.
void xxteaDecrypt(uint32_t* v, unsigned n, const uint32_t* k)
{
    const unsigned rounds = 6 + 52 / n;
    uint32_t sum = rounds * DELTA, y = v[0];
    for (unsigned r = rounds; r; --r) {
        const unsigned e = (sum >> 2) & 3;
        // The test comes before the decrement, so p runs from n - 1 down to 0 without the unsigned
        // counter wrapping inside the body. y starts as the still enciphered v[0], the value the
        // last word was mixed with, and then follows each restored word.
        for (unsigned p = n; p-- > 0;)
            y = v[p] -= mx(y, v[(p + n - 1) % n], sum, p, e, k);
        sum -= DELTA;
    }
}

// CRC-16/MCRF4XX bit by bit.
uint16_t crc16(const QByteArray& bytes, uint16_t crc = 0xFFFF)
{
    for (char c : bytes) {
        // Without the cast a byte from 0x80 up could be sign-extended where char is signed, and
        // would flip the high half of the CRC too.
        crc ^= uint8_t(c);
        // Bits are taken lowest first, so the register shifts right and uses the reflected form of
        // the polynomial 0x1021, which is 0x8408.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return crc;
}

// Reads 16 bytes from key, which must be that long. The byte order is fixed to little-endian on
// any host: "Key-" (4B 65 79 2D) becomes 0x2D79654B.
std::array<uint32_t, 4> keyWords(const char* key)
{
    std::array<uint32_t, 4> words{};
    for (int i = 0; i < 4; ++i)
        words[size_t(i)] = qFromLittleEndian<uint32_t>(key + 4 * i);
    return words;
}

QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// ---- the expected files -------------------------------------------------------------------------

int ink(QRgb p, int bpp)
{
    // Only exact black counts as ink at 1 bit. The mask drops the alpha byte that QImage::pixel()
    // sets in its result.
    if (bpp == 1)
        return (p & 0xFFFFFF) == 0;
    // Rounds the level to the nearest sixteenth, caps it at 15 and inverts it, so black gives 15.
    // Red 128 gives 8.5, cut to 8, hence ink 7; red 255 rounds to 16, is capped to 15 and gives 0.
    if (bpp == 4)
        return 15 - std::min(int(qRed(p) / 16.0 + 0.5), 15);
    // The weights 11, 16 and 5 add up to 32, so a gray pixel keeps its level before the inversion:
    // black gives 255 and white 0.
    return 255 - (qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) / 32;
}

// Width byte and bitmap of one glyph, packed here from its rendered image.
QByteArray record(const QImage& image, int bpp, int height)
{
    // An image of width 0, a null one included, yields just this one zero byte, so a record is
    // never empty. The width has to fit a byte; wider glyphs are the subject of a test of their
    // own below.
    QByteArray out(1, char(image.width()));
    const int w = image.width();
    // At 1 bit each row starts on a new byte, and the row count is the height passed in. The other
    // depths walk the image's own rows instead.
    if (bpp == 1) {
        for (int y = 0; y < height; ++y)
            for (int x0 = 0; x0 < w; x0 += 8) {
                int byte = 0;
                // The leftmost pixel goes to bit 7. The second condition stops at the right edge,
                // which leaves the padding bits of a row's last byte at zero.
                for (int b = 0; b < 8 && x0 + b < w; ++b)
                    byte |= ink(image.pixel(x0 + b, y), 1) << (7 - b);
                out += char(byte);
            }
        return out;
    }
    // For 4 and 8 bits the pixels of all rows form one run with no padding between rows, so at an
    // odd width a 4-bit byte can hold the end of one row and the start of the next.
    std::vector<int> run;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < w; ++x)
            run.push_back(ink(image.pixel(x, y), bpp));
    // At 4 bits the first pixel of a pair goes to the low nibble and the second to the high one.
    // An odd pixel count leaves the last high nibble 0: 45 pixels make 23 bytes.
    for (size_t i = 0; i < run.size(); i += (bpp == 4 ? 2 : 1)) {
        if (bpp == 8)
            out += char(run[i]);
        else
            out += char(run[i] | (i + 1 < run.size() ? run[i + 1] << 4 : 0));
    }
    return out;
}

// The settings of an export that cannot be read off the glyph list. expectedHeader() looks at the
// offsets only when advanced is set and never at lang; expectBinary() needs only bpp and lang, so
// callers that check just the binary leave the rest empty.
struct Export {
    int bpp;
    bool bold;
    bool advanced;
    int offsetX, offsetY;
    QString headerPath;
    QString font;
    int fontHeight;
    QByteArray lang;
};

// Output is cut after 63 characters, so only short pieces may go through here; paths, font names
// and the array name are appended as strings. A format with a single conversion ignores b.
std::string format(const char* f, int a, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

// Builds the whole header text from glyph images that are already rendered, so it must be called
// after the export or a generateBitmap() of each glyph. It proves layout and packing, not the
// shapes drawn. The list needs its ASCII block, as entry 88 is read.
QByteArray expectedHeader(const std::vector<BitmapChar2>& glyphs, const Export& e)
{
    int maxWidth = 0;
    for (const BitmapChar2& g : glyphs)
        maxWidth = std::max(maxWidth, g.image.width());
    // The first 128 entries sit at the index of their code, so 88 is the letter X. Its image
    // height stands for the whole font, and is 0 when X has no image.
    const int height = glyphs[88].image.height();
    const std::string name = format("font_%dx%d_", maxWidth, height) + (e.bold ? "bold" : "std");
    std::string t = "/* File " + e.headerPath.toStdString()
        + "\n * This is an automatically generated header file.\n"
        + " * Width of an image has been automatically aligned to 8-bits multiplication.\n * Image "
          "properties:\n"
        + format(" * Width : %d px\n * Height: %d px\n \n", maxWidth, height);
    if (e.advanced)
        t += format(" * Offset X,Y : %d, %d px\n", e.offsetX, e.offsetY);
    t += " * Font : " + e.font.toStdString() + " \n" + format(" * Font height : %d px\n*/\n", e.fontHeight);
    t += "const unsigned char " + name + format("_bpp = %d;\n", e.bpp);
    t += "const unsigned char " + name + "_proportional = 1;\nconst short " + name + "_mult = 0;\n";
    t += "const short " + name + format("_width = %d;\n", maxWidth);
    t += "const short " + name + format("_height = %d;\n", height);
    t += "const short " + name + format("_count = %d;\n", int(glyphs.size()));
    t += "const unsigned char " + name + "[] = {\n";
    std::string index;
    int offset = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const uint16_t code = glyphs[i].code;
        // Control characters and 127 are shown as a space, which keeps a raw newline or tab out of
        // the comment: entry 9 gives "ASCII   9= ". From entry 128 on the label shows the glyph's
        // code and not its index.
        if (i < 128)
            t += format("/* ASCII %3d=", int(i)) + (i >= 32 && i < 127 ? char(i) : ' ') + " */   ";
        else
            t += format("/* Unicode %4d (", code) + QString(QChar(code)).toStdString() + " ) */   ";
        const QByteArray bytes = record(glyphs[i].image, e.bpp, height);
        std::string line;
        for (char c : bytes)
            line += format("0x%02x, ", uint8_t(c));
        // The last value of the array takes no comma. Dropping two characters is possible even for
        // an empty glyph, since its width byte alone prints as six.
        if (i + 1 == glyphs.size())
            line.resize(line.size() - 2);
        t += line + "\n";
        // The index holds pairs of code and byte offset into the array above, and the offset
        // counts the width bytes as well. An 8-bit glyph of 7 x 16 takes 1 + 112 = 113 bytes, so
        // the next one starts 0x000071 further on.
        index += format("0x%04x, ", code) + format("0x%06x", offset);
        offset += bytes.size();
        if (i + 1 < glyphs.size())
            index += ", ";
        // Sixteen pairs go on a line, and the break follows the comma and space already added, so
        // full lines end in a trailing space.
        if (i % 16 == 15)
            index += "\n";
    }
    // The declared size counts numbers and not pairs, two for each glyph.
    t += "};\n\nconst unsigned int " + name + format("_indexes[%d] = {\n", 2 * int(glyphs.size()));
    return QByteArray::fromStdString(t + index + "};\n\n");
}

// The binary file with its header deciphered, checked against the glyphs past the built-in set.
void expectBinary(const QByteArray& file, const std::vector<BitmapChar2>& glyphs, const Export& e)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_GE(file.size(), 16);
    QByteArray header = file.left(16);
    uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = qFromLittleEndian<uint32_t>(header.constData() + 4 * i);
    const auto key = keyWords(KEY);
    uint32_t firmwareWords[4];
    std::copy(words, words + 4, firmwareWords);
    xxteaDecrypt(words, 4, key.data());
    // The negative count asks btea() to decipher. It works on its own copy, so its result can be
    // compared with that of the reference cipher word by word.
    btea(firmwareWords, -4, key.data());  // as the firmware reading the file deciphers it
    EXPECT_TRUE(std::equal(words, words + 4, firmwareWords));
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(words[i], header.data() + 4 * i);

    int maxWidth = 0;
    for (const BitmapChar2& g : glyphs)
        maxWidth = std::max(maxWidth, g.image.width());
    const int height = glyphs[88].image.height();
    QByteArray index, block;
    // The split is by position and not by code. The list is sorted, so a new character such as
    // U+00D0 pushes the last built-in one, U+017E, past the limit, and U+017E is then the one
    // stored in the binary.
    for (size_t i = CharacterWidget::BUILT_IN_COUNT; i < glyphs.size(); ++i) {
        char entry[8];
        // An entry is the code and the offset of the record, 4 bytes each. The offset counts from
        // the start of the glyph block, not of the file, so the first entry holds 0.
        qToLittleEndian<uint32_t>(glyphs[i].code, entry);
        qToLittleEndian<uint32_t>(uint32_t(block.size()), entry + 4);
        index += QByteArray(entry, 8);
        block += record(glyphs[i].image, e.bpp, height);
    }
    const int added = int(glyphs.size()) - CharacterWidget::BUILT_IN_COUNT;
    // The 16 header bytes are the mark (0-2), depth (3), widest glyph (4), height (5), number of
    // added glyphs (6-7), size of the glyph block (8-11), language (12-13) and CRC (14-15). The
    // widest glyph is taken over the whole list, built-in ones included.
    EXPECT_EQ(header.left(3), "OF0");
    EXPECT_EQ(uint8_t(header[3]), e.bpp);
    EXPECT_EQ(uint8_t(header[4]), uint8_t(maxWidth));
    EXPECT_EQ(uint8_t(header[5]), uint8_t(height));
    EXPECT_EQ(qFromLittleEndian<uint16_t>(header.constData() + 6), added);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(header.constData() + 8), uint32_t(block.size()));
    // The language field is always two bytes: a shorter code is filled up with zeros and a longer
    // one is cut.
    EXPECT_EQ(header.mid(12, 2), e.lang.leftJustified(2, '\0', true));
    // Just the header is enciphered; the index and the glyph block follow it in plain form.
    EXPECT_EQ(file.mid(16), index + block);

    // The CRC covers its own field, which holds AA 55 while the sum is taken, and runs over the
    // deciphered header. The stored value has to be read before those two bytes are overwritten.
    const uint16_t stored = qFromLittleEndian<uint16_t>(header.constData() + 14);
    header[14] = char(0xAA);
    header[15] = char(0x55);
    EXPECT_EQ(stored, crc16(header + index + block));
    // The firmware's table-driven CRC over the same bytes.
    const QByteArray all = header + index + block;
    EXPECT_EQ(stored, getCrc16Init(all.constData(), size_t(all.size()), 0xFFFF));
}

// Takes the last two characters to be ".h" without looking at them, so it suits only header names
// that end that way.
QString binaryOf(const QString& header)
{
    return header.chopped(2) + ".bin";
}

// ---- the dialog -----------------------------------------------------------------------------------

class FontTool : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the tests may use tool
    // without checking it. The font is set explicitly because the system's default could differ
    // from one machine to the next.
    void SetUp() override
    {
        if (!QFontDatabase::families().contains(FAMILY))
            GTEST_SKIP() << FAMILY << " is not installed";
        setStoredKey(KEY);
        tool = session.open<FontConverter>("actionFont_converter");
        ASSERT_NE(tool, nullptr);
        glyphWidget = tool->findChild<CharacterWidget*>("characterWidget");
        tool->findChild<QFontComboBox*>("fontComboBox")->setCurrentFont(QFont(FAMILY));
    }

    // A null string removes the setting, while an empty but non-null one would be stored as a
    // value. endGroup() leaves the group that the store comes with, so that fontKey is addressed
    // outside it.
    void setStoredKey(const QString& key)
    {
        auto store = serialSettings();
        store->endGroup();
        if (key.isNull())
            store->remove("fontKey");
        else
            store->setValue("fontKey", key);
    }

    // The name must be the widget's object name and T its class or a base of it, as findChild()
    // returns null otherwise.
    template<class T> T* control(const char* name) { return tool->findChild<T*>(name); }

    // Adds the characters of a language file through "Analzye File".
    void analyze(const QByteArray& contents)
    {
        // Each call overwrites the same file, so the glyphs added by earlier calls remain only in
        // the widget's list.
        const QString file = session.path("lang.jsn");
        ASSERT_TRUE(writeFileBytes(file, contents));
        // The answer for the file dialog has to be in place before the click, because click() runs
        // the button's handler before it returns.
        session.answer(file);
        control<QPushButton>("btnAnalyze")->click();
    }

    void save(const QString& path)
    {
        session.answer(path);
        control<QPushButton>("saveBtn")->click();
    }

    // This is the widget's own list and not a copy, so images rendered by an export can be read
    // here. Analysing a file can make the vector grow, so references to single glyphs must not be
    // kept across analyze().
    std::vector<BitmapChar2>& glyphs() { return glyphWidget->glyphs(); }

    ToolSession session;
    // Both pointers only borrow: the dialog is a child of the session's window, and the glyph
    // widget is found inside the dialog.
    FontConverter* tool = nullptr;
    CharacterWidget* glyphWidget = nullptr;
};

}  // namespace

// The other tests judge the binary file with the reference cipher, so it is first tied to known
// vectors here, and the firmware's btea() is then held to the same words.
TEST(FontToolCipher, ReferenceXxteaMeetsPublishedVectorsAndTheFirmwareCipher)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "ab043705808c5d57"},
        {"0102040810204080fffefcf8f0e0c080", "0000000000000000", "d1e78be2c746728a"},
        {"9e3779b99b9773e9b979379e6b695156", "ffffffffffffffff", "67ed0ea8e8973fc5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cipher);
        const QByteArray keyBytes = hexBytes(c.key);
        const QByteArray plain = hexBytes(c.plain);
        uint32_t key[4], v[2], firmware[2];
        for (int i = 0; i < 4; ++i)
            key[i] = qFromLittleEndian<uint32_t>(keyBytes.constData() + 4 * i);
        // Both ciphers work in place, so each gets its own copy of the plain text. The words are
        // little-endian, which makes the expected bytes ab 04 37 05 the word 0x053704AB.
        for (int i = 0; i < 2; ++i)
            v[i] = firmware[i] = qFromLittleEndian<uint32_t>(plain.constData() + 4 * i);
        xxteaEncrypt(v, 2, key);
        btea(firmware, 2, key);
        QByteArray out(8, '\0');
        qToLittleEndian(v[0], out.data());
        qToLittleEndian(v[1], out.data() + 4);
        EXPECT_EQ(out.toHex(), QByteArray(c.cipher));
        EXPECT_EQ(v[0], firmware[0]);
        EXPECT_EQ(v[1], firmware[1]);
        xxteaDecrypt(v, 2, key);
        EXPECT_EQ(v[0], qFromLittleEndian<uint32_t>(plain.constData()));
    }
    EXPECT_EQ(crc16("123456789"), 0x6F91);  // the published check value of CRC-16/MCRF4XX
}

// Calls glyphBitmap() directly with expected bytes written out by hand, independent of record().
// There is no width byte here: 5 x 9 at 8 bits is 45 bytes, not 46.
TEST(FontToolBitmap, OddSizesPackAsOneRunOrPerRow)
{
    struct Case {
        const char* name;
        int w, h, bpp;
        QImage::Format format;
        QByteArray expected;  // every pixel black
    };
    const Case cases[] = {
        {"4-bit 5 x 9: 23 bytes, the last high nibble empty", 5, 9, 4, QImage::Format_Grayscale8,
         QByteArray::fromHex(QByteArray("ff").repeated(22) + "0f")},
        {"8-bit 5 x 9", 5, 9, 8, QImage::Format_Grayscale8, QByteArray(45, char(0xFF))},
        {"1-bit 9 wide: two bytes a row, the ninth pixel in bit 7", 9, 3, 1, QImage::Format_Mono,
         QByteArray::fromHex("ff80ff80ff80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.w, c.h, c.format);
        image.fill(0u);  // black: index 0 of a 1-bit image, level 0 of a gray one
        EXPECT_EQ(glyphBitmap(image, c.bpp, c.h), c.expected);
    }
}

TEST_F(FontTool, OpensFromTheToolsMenuWithTheBuiltInGlyphGrid)
{
    EXPECT_EQ(tool->windowTitle(), "Font Converter");
    EXPECT_EQ(tool->size(), QSize(781, 573));
    EXPECT_EQ(tool->parent(), session.window);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_FALSE(tool->isModal());
    ASSERT_EQ(glyphs().size(), 243u);
    // Index equals code for the ASCII block. Other tests rely on this when they write
    // glyphs()['W'] or glyphs()[88].
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(glyphs()[size_t(i)].code, i);
    EXPECT_EQ(glyphs()[128].code, 0xAB);
    EXPECT_EQ(glyphs()[242].code, 0x17E);
    EXPECT_TRUE(std::is_sorted(glyphs().begin(), glyphs().end(),
                               [](const BitmapChar2& a, const BitmapChar2& b) { return a.code < b.code; }));
    const int cell = glyphWidget->squareSize();
    // 243 glyphs at 16 a row fill 15 rows and leave 3 over, hence 16 rows.
    EXPECT_EQ(glyphWidget->sizeHint(), QSize(16 * cell, 16 * cell));  // the last row holds 3 glyphs

    tool->close();  // only hides
    EXPECT_TRUE(tool->isHidden());
    EXPECT_NE(session.window->findChild<FontConverter*>(), nullptr);
    FontConverter* second = session.open<FontConverter>("actionFont_converter");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->findChild<CharacterWidget*>()->glyphs().size(), 243u);
}

TEST_F(FontTool, CellSizeFollowsTheLineHeightOrTheAdvancedHeightAndIsAtLeast16)
{
    control<QSpinBox>("fontHeightSpin")->setValue(30);
    const int lineHeight = glyphWidget->fontConfig().height;
    EXPECT_EQ(lineHeight, QFontMetrics(glyphWidget->fontConfig().font).height());
    // The cell is the glyph height plus 4 pixels.
    EXPECT_EQ(glyphWidget->squareSize(), lineHeight + 4);

    control<QGroupBox>("groupAdvanced")->setChecked(true);  // repaints at once with 18
    EXPECT_EQ(glyphWidget->fontConfig().height, 18);
    EXPECT_EQ(glyphWidget->squareSize(), 22);
    // 5 + 4 would give a cell of 9, so the lower limit of 16 takes over.
    control<QSpinBox>("heightSpin")->setValue(5);
    EXPECT_EQ(glyphWidget->squareSize(), 16);
    EXPECT_EQ(glyphWidget->size(), glyphWidget->sizeHint());

    control<QSpinBox>("widthSpin")->setValue(6);
    // Moving a spin box changes only the configuration; the image has to be rendered again to show
    // it. In advanced mode the two spin boxes fix the image size, so even a wide W comes out as 6
    // x 5.
    glyphs()['W'].generateBitmap();
    EXPECT_EQ(glyphs()['W'].image.width(), 6);
    EXPECT_EQ(glyphs()['W'].image.height(), 5);
}

TEST_F(FontTool, ControlsReachThePreviewAndTheSliderOnlyItsLabel)
{
    control<QSlider>("sldSmooth")->setValue(140);
    EXPECT_EQ(control<QLabel>("lblSmoothLvl")->text(), "140");

    struct Case {
        const char* control;
        std::function<void()> change;
        std::function<bool(const FontConfig&)> seen;
    };
    // The cases share one dialog and nothing is reset between them, so the changes add up. Both
    // depth boxes are therefore checked when the loop ends, which the last check of this test
    // needs.
    const Case cases[] = {
        {"styleComboBox", [this] { control<QComboBox>("styleComboBox")->setCurrentIndex(3); },
         [](const FontConfig& c) { return c.font.weight() == QFont::Black; }},
        {"fontHeightSpin", [this] { control<QSpinBox>("fontHeightSpin")->setValue(21); },
         [](const FontConfig& c) { return c.font.pixelSize() == 21; }},
        {"boxMonochrom", [this] { control<QCheckBox>("boxMonochrom")->click(); },
         [](const FontConfig& c) {
             return c.monochrom && c.font.styleStrategy() == (QFont::NoAntialias | QFont::PreferBitmap);
         }},
        {"box4bpp", [this] { control<QCheckBox>("box4bpp")->click(); },
         [](const FontConfig& c) { return c.bpp4; }},
        {"widthSpin", [this] { control<QSpinBox>("widthSpin")->setValue(33); },
         [](const FontConfig& c) { return c.width == 33; }},
        {"offsetSpin", [this] { control<QSpinBox>("offsetSpin")->setValue(-3); },
         [](const FontConfig& c) { return c.offsetY == -3; }},
        {"offsetLeftSpin", [this] { control<QSpinBox>("offsetLeftSpin")->setValue(4); },
         [](const FontConfig& c) { return c.offsetX == 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        c.change();
        EXPECT_TRUE(c.seen(glyphWidget->fontConfig()));
    }
    // Both depths checked: the preview is monochrome.
    glyphs()['A'].generateBitmap();
    EXPECT_EQ(glyphs()['A'].image.format(), QImage::Format_Mono);
}

TEST_F(FontTool, GlyphsRenderTabAsTwoSpacesAndRoundFourBitGrays)
{
    // The 1-bit pass comes last, so the dialog is still monochrome when its picture is saved after
    // the loop.
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "1-bit" : "8-bit");
        control<QCheckBox>("boxMonochrom")->setChecked(mono);
        control<QPushButton>("showBtn")->click();
        BitmapChar2& x = glyphs()['X'];
        x.generateBitmap();
        // Counting dark pixels catches both an empty image and an inverted one: an inverted X
        // would be dark over most of its area.
        int inked = 0;
        for (int py = 0; py < x.image.height(); ++py)
            for (int px = 0; px < x.image.width(); ++px)
                inked += qGray(x.image.pixel(px, py)) < 128;
        EXPECT_GT(inked, 4);  // black strokes on white paper
        EXPECT_LT(inked, x.image.width() * x.image.height() / 2);
    }
    saveForReview(tool->grab().toImage(), "fontconverter_mono");
    // Monochrome wins over 4 bits when both boxes are checked, so it must be off before the gray
    // levels are looked at.
    control<QCheckBox>("boxMonochrom")->setChecked(false);
    control<QPushButton>("showBtn")->click();

    const QFontMetrics metrics(glyphWidget->fontConfig().font);
    glyphs()[9].generateBitmap();
    // A tab has no shape of its own, so its image is as wide as the advance of two spaces.
    EXPECT_EQ(glyphs()[9].image.width(), metrics.horizontalAdvance("  "));
    EXPECT_EQ(glyphs()[9].image.height(), metrics.height());

    control<QSpinBox>("fontHeightSpin")->setValue(40);
    control<QCheckBox>("box4bpp")->click();
    BitmapChar2& o = glyphs()['O'];
    o.generateBitmap();
    ASSERT_EQ(o.image.format(), QImage::Format_Grayscale8);
    bool inked = false;
    for (int y = 0; y < o.image.height(); ++y)
        for (int x = 0; x < o.image.width(); ++x) {
            const int g = qRed(o.image.pixel(x, y));
            // The 4-bit preview holds multiples of 16, plus 255 for white paper. ink() then maps
            // them without loss: 128 / 16 is exactly 8 and gives ink 7, while 240 and 255 both
            // give 0.
            EXPECT_TRUE(g % 16 == 0 || g == 255) << g;
            inked |= g < 128;
        }
    EXPECT_TRUE(inked);
}

TEST_F(FontTool, AnalysingAddsEveryUnitOnceSortedAndRandomBytesAddReplacements)
{
    analyze(QString::fromUtf8("{\"x\":\"Ðé€\"}\n").toUtf8());
    ASSERT_EQ(glyphs().size(), 245u);      // Ð and € are new; é and ASCII are built in
    EXPECT_EQ(glyphs()[243].code, 0x17E);  // pushed out of the built-in block by Ð
    EXPECT_EQ(glyphs()[244].code, 0x20AC);
    // The same file again adds nothing, as its characters are already in the list.
    analyze(QString::fromUtf8("{\"x\":\"Ðé€\"}\n").toUtf8());
    EXPECT_EQ(glyphs().size(), 245u);
    // A file of megabytes makes no glyph for each of its characters on the way.
    analyze(QString::fromUtf8("aÐé€\n").toUtf8().repeated(1 << 20));
    EXPECT_EQ(glyphs().size(), 245u);
    // A vector keeps its capacity when elements are removed, so this shows the peak and not just
    // the result. The file has about 5 million characters, and a list filled first and thinned out
    // later would still have room for them.
    EXPECT_LT(glyphs().capacity(), 1000u);

    QByteArray noise(4096, '\0');
    // The fixed seed makes the noise the same on each run. Bytes that are not valid UTF-8 are
    // decoded as U+FFFD, which therefore turns up as a glyph.
    QRandomGenerator generator(99);
    for (char& c : noise)
        c = char(generator.bounded(256));
    analyze(noise);
    EXPECT_TRUE(
        std::any_of(glyphs().begin(), glyphs().end(), [](const BitmapChar2& g) { return g.code == 0xFFFD; }));
    EXPECT_TRUE(std::is_sorted(glyphs().begin(), glyphs().end(),
                               [](const BitmapChar2& a, const BitmapChar2& b) { return a.code < b.code; }));
    EXPECT_EQ(glyphWidget->size(), glyphWidget->sizeHint());
    tool->repaint();  // every glyph cell drawn

    // Taken after the noise, so that the cancelled dialog, the missing file and the FIFO are all
    // measured against the same list. None of them may raise a message box either.
    const size_t count = glyphs().size();
    session.answer(QString());  // cancelled
    control<QPushButton>("btnAnalyze")->click();
    session.answer(session.path("missing.jsn"));
    control<QPushButton>("btnAnalyze")->click();
    {
        // A FIFO is no language file: nothing waits for its writer, nothing is taken from it.
        FifoFeed fifo(session.path("pipe.jsn"), QString::fromUtf8("\"漢\"").toUtf8());
        ASSERT_TRUE(fifo.made);
        session.answer(session.path("pipe.jsn"));
        control<QPushButton>("btnAnalyze")->click();
    }
    EXPECT_EQ(glyphs().size(), count);
    EXPECT_TRUE(session.boxes.isEmpty());
}

TEST_F(FontTool, ExportWritesTheHeaderAndTheEncipheredBinaryByteForByte)
{
    // style is the index in the style box, and the weights at 1, 2 and 3 all put "bold" in the
    // array name. bpp is the depth expected in the files, which is 1 when both depth boxes are
    // checked.
    struct Case {
        const char* name;
        bool mono, bpp4, advanced;
        int style;
        int bpp;
        bool bold;
    };
    const Case cases[] = {
        {"8-bit", false, false, false, 0, 8, false},       {"4-bit demibold", false, true, false, 1, 4, true},
        {"1-bit black", true, false, false, 3, 1, true},   {"both depths", true, true, false, 0, 1, false},
        {"advanced bold", false, false, true, 2, 8, true},
    };
    // Ð sorts into the built-in block; U+0378 is in no font (width 0), € and あ are drawn.
    analyze(QString::fromUtf8("Ðあ€\u0378").toUtf8());
    // Four characters join the 243. In sorted order U+017E moves to 243, U+0378 is at 244, the
    // euro sign at 245 and U+3042 at 246, which is what the fixed indexes below rely on.
    ASSERT_EQ(glyphs().size(), 247u);
    control<QLineEdit>("lnLangCode")->setText("de");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One dialog serves all cases, so each case sets every control it depends on, and the
        // offsets go back to 0 when the advanced group is off.
        control<QCheckBox>("boxMonochrom")->setChecked(c.mono);
        control<QCheckBox>("box4bpp")->setChecked(c.bpp4);
        control<QGroupBox>("groupAdvanced")->setChecked(c.advanced);
        control<QSpinBox>("offsetLeftSpin")->setValue(c.advanced ? 1 : 0);
        control<QSpinBox>("offsetSpin")->setValue(c.advanced ? -2 : 0);
        control<QComboBox>("styleComboBox")->setCurrentIndex(c.style);
        control<QPushButton>("showBtn")->click();
        const QString header = session.path(QString(c.name).replace(' ', '_') + ".h");
        QDir().mkpath(QFileInfo(header).path());
        save(header);
        ASSERT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();

        // The offsets 1 and -2 are given in all cases, since expectedHeader() prints them only for
        // the advanced one. 14 is the font height the dialog starts with; this test leaves it
        // alone.
        const Export e{c.bpp,
                       c.bold,
                       c.advanced,
                       1,
                       -2,
                       header,
                       control<QFontComboBox>("fontComboBox")->currentFont().toString(),
                       14,
                       "de"};
        EXPECT_EQ(glyphs()[244].image.width(), 0);  // U+0378
        EXPECT_GT(glyphs()[245].image.width(), 0);  // €
        const QByteArray written = readFileBytes(header);
        // Built after the save, from the images the export left in the glyph list.
        const QByteArray expected = expectedHeader(glyphs(), e);
        EXPECT_EQ(written, expected);
        EXPECT_TRUE(written.contains(QString::fromUtf8("/* Unicode 8364 (€ ) */   ").toUtf8()));
        expectBinary(readFileBytes(session.path(QString(c.name).replace(' ', '_') + ".bin")), glyphs(), e);
    }
}

// Both files keep a glyph's width in one byte. U+FDFD, one wide ligature, is 715 pixels wide at
// height 99: such a font is refused whole instead of written with a width that wrapped.
TEST_F(FontTool, AGlyphWiderThanAByteCanSayIsRefusedAndNothingIsWritten)
{
    analyze(QString::fromUtf8("\uFDFD").toUtf8());
    struct Case {
        int height;
        bool written;
    };
    for (const Case& c : {Case{99, false}, Case{30, true}}) {
        SCOPED_TRACE(c.height);
        session.boxes.clear();
        control<QSpinBox>("fontHeightSpin")->setValue(c.height);
        const QString header = session.path(QStringLiteral("wide%1.h").arg(c.height));
        save(header);
        // Measured after save(), because the export renders the images, also when it then refuses
        // to write. A font that lacks the ligature, or draws it narrow, cannot show the limit, and
        // the test is skipped.
        int widest = 0;
        for (const BitmapChar2& glyph : glyphs())
            widest = std::max(widest, glyph.image.width());
        if (widest == 0 || (c.height == 99 && widest <= 255))
            GTEST_SKIP() << "the test font has no wide U+FDFD";
        // 255 is the largest width that one byte holds, so writing and a widest glyph above 255
        // must exclude each other.
        EXPECT_EQ(widest > 255, !c.written) << widest;
        EXPECT_EQ(QFileInfo::exists(header), c.written);
        EXPECT_EQ(QFileInfo::exists(session.path(QStringLiteral("wide%1.bin").arg(c.height))), c.written);
        if (c.written) {
            EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
        } else {
            EXPECT_EQ(session.boxes.size(), 1);
            EXPECT_TRUE(session.boxes.join("").contains("more than 255"))
                << session.boxes.join("\n").toStdString();
        }
    }
}

TEST_F(FontTool, BuiltInSetAloneGivesA16ByteBinaryAndNamesFollowTheFileName)
{
    struct Case {
        const char* chosen;
        const char* binary;
    };
    // Only the last suffix of the file name is replaced: "a.b.h" keeps its "a.b", a name without a
    // suffix just gains ".bin", and the dot in the folder "my.fonts" does not count as one.
    const Case cases[] = {
        {"font", "font.bin"},
        {"a.b.h", "a.b.bin"},
        {"my.fonts/big", "my.fonts/big.bin"},
    };
    QDir().mkpath(session.path("my.fonts"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        save(session.path(c.chosen));
        const QByteArray binary = readFileBytes(session.path(c.binary));
        // With no added glyphs the index and the block are empty, which leaves only the 16-byte
        // header.
        EXPECT_EQ(binary.size(), 16);
        expectBinary(binary, glyphs(), {8, false, false, 0, 0, "", "", 0, "en"});
    }
    const QByteArray header = readFileBytes(session.path("font"));
    EXPECT_EQ(header.count("/* ASCII") + header.count("/* Unicode"), 243);
    EXPECT_TRUE(header.contains("_indexes[486] = {\n"));
    // Codes 9 and 127 are printed as spaces, so neither reaches the comment as a raw character.
    EXPECT_TRUE(header.contains("/* ASCII   9=  */   "));
    EXPECT_TRUE(header.contains("/* ASCII 127=  */   "));
    EXPECT_TRUE(session.boxes.isEmpty());
    EXPECT_TRUE(session.captions.contains("Save header file (save)"));
}

TEST_F(FontTool, FontWithoutTheLetterXGivesHeightZero)
{
    const char* family = "Noto Sans Thai";
    if (!QFontDatabase::families().contains(family))
        GTEST_SKIP() << family << " is not installed";
    // The font box lists Latin fonts; this one has no Latin letters at all.
    control<QFontComboBox>("fontComboBox")->setWritingSystem(QFontDatabase::Any);
    control<QFontComboBox>("fontComboBox")->setCurrentFont(QFont(family));
    ASSERT_EQ(control<QFontComboBox>("fontComboBox")->currentFont().family(), family);
    control<QCheckBox>("boxMonochrom")->setChecked(true);
    control<QPushButton>("showBtn")->click();
    // Without merging no other font stands in for the missing letters; the export renders with
    // the preview's settings as they stand.
    glyphWidget->updateFontMerging(false);
    QDir().mkpath(session.path(""));
    save(session.path("thai.h"));
    // Entry 88 is the letter X, which supplies the height of the font. At height 0 a 1-bit record
    // has no rows and shrinks to its width byte, so the offsets in the index simply count 0, 1, 2
    // and so on.
    ASSERT_TRUE(glyphs()[88].image.isNull());
    const QByteArray header = readFileBytes(session.path("thai.h"));
    EXPECT_TRUE(header.contains("_height = 0;\n"));
    EXPECT_EQ(header,
              expectedHeader(glyphs(),
                             {1, false, false, 0, 0, session.path("thai.h"),
                              control<QFontComboBox>("fontComboBox")->currentFont().toString(), 14, "en"}));
    expectBinary(readFileBytes(session.path("thai.bin")), glyphs(), {1, false, false, 0, 0, "", "", 0, "en"});
}

TEST_F(FontTool, UnwritableOrPlantedOutputsAreRefusedWithTheirBoxAndNothingPartlyWritten)
{
    QDir().mkpath(session.path(""));
    // The planted links point at this file. If the export followed a link, the text here would
    // change.
    const QString target = session.path("victim.txt");
    ASSERT_TRUE(writeFileBytes(target, "keep me"));
    struct Case {
        const char* name;
        QString chosen;
        std::function<void()> plant;
        const char* box;
        bool headerWritten;
    };
    // Names are appended to this path directly, so it has to end in a slash.
    const QString out = session.path("");
    const Case cases[] = {
        {"missing folder", out + "no/such/../f.h", [] {},
         "Error operation: Error font header: Unable to open file", false},
        {"link at the header", out + "linked.h", [&] { QFile::link(target, out + "linked.h"); },
         "Error operation: Error font header: Unable to open file", false},
        {"link at the binary", out + "half.h", [&] { QFile::link(target, out + "half.bin"); },
         "Error operation: Error font binary: Unable to open file", true},
        {"folder at the binary", out + "dir.h", [&] { QDir().mkpath(out + "dir.bin"); },
         "Error operation: Error font binary: Unable to open file", true},
        {"header named as its binary", out + "font.bin", [] {},
         "Error operation: Error font binary: the binary file would replace the header file", true},
    };
    // The header is written before the binary, so a refused binary leaves a complete header
    // behind. Files from earlier cases stay in the folder and make up the list checked at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.boxes.clear();
        c.plant();
        save(c.chosen);
        EXPECT_EQ(session.boxes, QStringList(c.box));
        EXPECT_EQ(readFileBytes(target), "keep me");
        // isFile() follows links and would accept the link to victim.txt, hence the second
        // condition.
        EXPECT_EQ(QFileInfo(c.chosen).isFile() && !QFileInfo(c.chosen).isSymLink(), c.headerWritten);
        if (c.headerWritten) {
            EXPECT_TRUE(readFileBytes(c.chosen).startsWith("/* File "));
        }
    }
    // Only the files written whole: no temporary file is left beside them.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
              QStringList({"dir.h", "font.bin", "half.bin", "half.h", "linked.h", "victim.txt"}));
}

TEST_F(FontTool, BinaryIsRefusedWithoutAValidKeyAndTheHeaderStays)
{
    struct Case {
        const char* name;
        QString stored;
        QByteArray environment;
        bool written;
    };
    // The tab case has the right length of 16, so it is refused for its last character alone. In
    // the last case nothing is stored, and the key comes from the environment variable.
    const Case cases[] = {
        {"none", QString(), QByteArray(), false},
        {"too short", "short", QByteArray(), false},
        {"not printable", QString("Key-of-the-test\t"), QByteArray(), false},
        {"from the environment", QString(), KEY, true},
    };
    QDir().mkpath(session.path(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The null strings in the table remove the key that SetUp() stored, instead of storing an
        // empty one.
        setStoredKey(c.stored);
        qputenv("ORVA_FONT_KEY", c.environment);
        session.boxes.clear();
        const QString header = session.path(QString(c.name).replace(' ', '_') + ".h");
        save(header);
        // Cleared straight after the save, so that the key does not leak into later cases or other
        // tests in the same process.
        qunsetenv("ORVA_FONT_KEY");
        EXPECT_TRUE(QFileInfo::exists(header));
        EXPECT_EQ(QFileInfo::exists(binaryOf(header)), c.written);
        if (c.written) {
            expectBinary(readFileBytes(binaryOf(header)), glyphs(), {8, false, false, 0, 0, "", "", 0, "en"});
        } else {
            ASSERT_EQ(session.boxes.size(), 1);
            EXPECT_TRUE(session.boxes[0].contains("\"fontKey\"")) << session.boxes[0].toStdString();
        }
    }
}

TEST_F(FontTool, OutsideTextCannotEndTheBannerComment)
{
    // The folder's star and the slash after it form the sequence that ends a C comment, and the
    // file name adds a line break. In the banner a space is put between star and slash, and the
    // break becomes a space.
    const QString folder = session.path("a*");
    QDir().mkpath(folder);
    const QString chosen = folder + "/b\nc.h";
    save(chosen);
    const QByteArray header = readFileBytes(chosen);
    ASSERT_FALSE(header.isEmpty());
    // The cut is made at the first comment end that closes a line. An earlier one inside the path
    // would be counted below, and a banner ended too soon would not finish with the font height
    // line.
    const QByteArray banner = header.left(header.indexOf("*/\n") + 3);
    EXPECT_TRUE(banner.startsWith("/* File " + session.path("a* /b c.h").toUtf8() + "\n"));
    EXPECT_TRUE(banner.endsWith(" px\n*/\n"));
    EXPECT_EQ(banner.count("*/"), 1);
}

}  // namespace test_fontconverter
