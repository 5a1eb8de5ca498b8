// The image converter opened from the window's Tools menu: pictures in, C fragments out in the
// five layouts, read back through the firmware's own picture loaders, and hostile pictures and
// output paths refused with their messages.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/imageconverter.h"
#include "bmpfile.h"
#include "gui/image.h"
#include "gui/media.h"
#include "picturefiles.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

namespace test_imageconverter {

namespace {

// The comment the converter writes before the values.
QByteArray comment(const QByteArray& path, int w, int h, const char* format)
{
    return "/* File " + path + "\n * This is an automatically generated header file.\n"
        + " * Width of an image has been automatically aligned to 8-bits multiplication.\n"
        + " * Image properties: \n * Width : " + QByteArray::number(w)
        + " px\n * Height: " + QByteArray::number(h) + " px\n * Format: " + format + ".\n */\n";
}

// The values after the comment as bytes, in file order.
QByteArray valueBytes(const QByteArray& text)
{
    QByteArray bytes;
    const int start = text.indexOf(" */\n");
    // Components are parted by "," and pixels by ", ", and a row ends in ", " and a line feed.
    // Shortening ", " first and then dropping the line feeds leaves one comma between values:
    // "0x01, \n0x09" becomes "0x01,0x09".
    const QByteArray values = text.mid(start + 4).replace(", ", ",").replace("\n", "");
    // mid(2) drops the "0x", so "0xC0" gives the byte 192. Empty pieces, as after a trailing
    // comma, add nothing.
    for (const QByteArray& v : values.split(','))
        if (!v.isEmpty())
            bytes += char(v.mid(2).toInt(nullptr, 16));
    return bytes;
}

// raw RGBA pixels of w x h, each component from a running counter.
std::vector<uint8_t> patternRgba(unsigned w, unsigned h)
{
    // The alpha bytes vary like the colours: the first pixel is 11, 48, 85, 122. A swapped channel
    // or a changed alpha therefore shows in a comparison.
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 37 + 11);
    return raw;
}

// A GIF of w x h in four colours; its codes stay 3 bits wide, a clear code before every pixel.
std::string gifPicture(int w, int h)
{
    // With four colours the codes 0 to 3 are pixels, 4 clears the table and 5 ends the data.
    // Clearing before a pixel keeps the table from growing, which would widen the codes beyond 3
    // bits.
    std::string codes;
    uint32_t bits = 0;
    int n = 0;
    auto put = [&](uint32_t code) {
        // Codes are packed from the lowest bit up, with n bits still waiting in bits. For 4, 0, 4
        // the first two leave n at 6; the third makes bits 260 and n 9, so the byte 0x04 goes out
        // and one bit, a 1, stays for the next code.
        bits |= code << n;
        for (n += 3; n >= 8; n -= 8, bits >>= 8)
            codes += char(bits & 0xFF);
    };
    for (int i = 0; i < w * h; ++i) {
        put(4);
        put(uint32_t(i % 4));
    }
    // The end code may leave a part of a byte in bits; without the flush after it the last code
    // would be lost.
    put(5);
    if (n > 0)
        codes += char(bits & 0xFF);
    std::string gif = "GIF89a";
    // Width and height are written as one byte followed by a zero high byte, so w and h must stay
    // below 256.
    gif += {char(w), 0, char(h), 0, char(0x81), 0, 0};
    // The length is given because the literal starts with zero bytes, at which a plain C string
    // would end.
    gif += std::string("\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0\xFF", 12);
    gif += {0x2C, 0, 0, 0, 0, char(w), 0, char(h), 0, 0, 2};
    // A block is led by its length in one byte, so it holds at most 255. The 12 x 12 picture needs
    // 144 * 2 + 1 codes, 867 bits, and so a single block of 109 bytes.
    for (size_t i = 0; i < codes.size(); i += 255) {
        const std::string block = codes.substr(i, 255);
        gif += char(block.size()) + block;
    }
    // A zero length ends the blocks and ';' ends the file. The explicit 2 keeps the zero byte in
    // the string.
    return gif + std::string("\0;", 2);
}

// Drives the dialog as a user would: a path is handed to the session, a button is clicked, and the
// result is read from the written file, the session's recorded boxes and captions, or the widgets.
class ImageTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes the test framework skip the test body, so the tests use
        // tool without checking it.
        tool = session.open<ImageConverter>("actionBMP_converter");
        ASSERT_NE(tool, nullptr);
        QDir().mkpath(session.path(""));
    }

    // Looks a widget up by type and object name. A name that does not match gives null, which the
    // callers dereference at once.
    template<class T> T* control(const char* name) { return tool->findChild<T*>(name); }

    // Writes a picture file and opens it in the dialog.
    void openPicture(const QString& name, const std::string& bytes)
    {
        ASSERT_TRUE(writeFileBytes(session.path(name), QByteArray::fromStdString(bytes)));
        // The path is set before the click because click() returns only after its handlers have
        // run, the file dialog's part included.
        session.answer(session.path(name));
        control<QPushButton>("openBtn")->click();
    }

    QByteArray save(const QString& name)
    {
        // The file is read right after the click, so the tests count on the save being finished
        // when click() returns.
        session.answer(session.path(name));
        control<QPushButton>("saveBtn")->click();
        return readFileBytes(session.path(name));
    }

    ToolSession session;
    // Not owned here: the dialog is a child of the session's window, as the first test checks.
    ImageConverter* tool = nullptr;
};

}  // namespace

TEST_F(ImageTool, OpensModalFromTheToolsMenuAndClosingHides)
{
    EXPECT_EQ(tool->windowTitle(), "Image Converter");
    // Its own size, or as much more as its controls need in the fonts at hand.
    EXPECT_EQ(tool->size(), QSize(733, 476).expandedTo(tool->minimumSizeHint()));
    EXPECT_EQ(tool->parent(), session.window);
    EXPECT_TRUE(tool->isModal());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(control<QCheckBox>("smoothBox")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("alphaRadio")->isChecked());
    // Closing hides the dialog and does not delete it, so tool stays valid and the window still
    // has exactly one converter.
    control<QPushButton>("closeBtn")->click();
    EXPECT_TRUE(tool->isHidden());
    EXPECT_EQ(session.window->findChildren<ImageConverter*>().size(), 1);
}

TEST_F(ImageTool, EachLayoutWritesItsCommentAndValues)
{
    struct Case {
        const char* name;
        const char* file;
        std::string picture;
        const char* radio;  // null: "Smooth image" unchecked
        const char* format;
        QByteArray values;
    };
    // White pixels except x = 0, 8 and 9. A dark pixel sets its bit, highest bit first, and the
    // row is filled up to 16 bits: 10000000 11000000, which is 0x80, 0xC0.
    std::vector<uint8_t> ten(10 * 3, 255);
    for (int x : {0, 8, 9})
        ten[size_t(x) * 3] = ten[size_t(x) * 3 + 1] = ten[size_t(x) * 3 + 2] = 0;
    // Lightness is the mean of the largest and smallest component: (200 + 57) / 2 is 128 and
    // counts as black, (200 + 58) / 2 is 129 and counts as white, so the four pixels give 1010, or
    // 0xA0. An opaque JPEG has alpha 0xFF throughout, and gray to alpha inverts, white giving
    // 0x00. The colour layouts write blue first: 10, 20, 30, 40 becomes 0x1e,0x14,0x0a,0x28, with
    // alpha last whatever the format's name says.
    const Case cases[] = {
        {"1-bit, 10 wide", "ten.png", encodePng(ten, 10, 1, LCT_RGB), nullptr, "1-bit B/W", "0x80, 0xC0\n"},
        {"lightness 128 black, 129 white", "light.png",
         encodePng({128, 128, 128, 129, 129, 129, 200, 57, 100, 200, 58, 100}, 4, 1, LCT_RGB), nullptr,
         "1-bit B/W", "0xA0\n"},
        {"JPEG alpha", "opaque.jpg", encodeJpeg(3, 2, 10, 200, 30), "alphaRadio", "8-bit Alpha",
         "0xFF, 0xFF, 0xFF, \n0xFF, 0xFF, 0xFF\n"},
        {"gray to alpha", "bw.png", encodePng({255, 255, 255, 0, 0, 0}, 2, 1, LCT_RGB), "gray2Alpha",
         "8-bit Alpha", "0x00, 0xFF\n"},
        {"RGB 2 x 2", "rgb.png", encodePng({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2, 2, LCT_RGB),
         "rgbRadio", "24-bit RGB", "0x03,0x02,0x01, 0x06,0x05,0x04, \n0x09,0x08,0x07, 0x0c,0x0b,0x0a\n"},
        {"ARGB", "argb.png", encodePng({10, 20, 30, 40, 250, 251, 252, 255}, 2, 1, LCT_RGBA), "rgbaRadio",
         "32-bit ARGB", "0x1e,0x14,0x0a,0x28, 0xfc,0xfb,0xfa,0xff\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPicture(c.file, c.picture);
        // The dialog keeps its state from case to case, so the box is clicked only when it differs
        // from what the case wants.
        if (control<QCheckBox>("smoothBox")->isChecked() != (c.radio != nullptr))
            control<QCheckBox>("smoothBox")->click();
        // This has to follow the check box: the radios are disabled while smoothing is off, and
        // click() on a disabled button does nothing.
        if (c.radio)
            control<QRadioButton>(c.radio)->click();
        // The expected size is the picture's own, read by Qt from the same file. The comment thus
        // names 10 pixels for the first case although its row is filled up to 16.
        const QImage image = QImage(session.path(c.file));
        const QByteArray text = save(QString(c.file) + ".h");
        EXPECT_EQ(
            text,
            comment(session.path(QString(c.file) + ".h").toLatin1(), image.width(), image.height(), c.format)
                + c.values);
    }
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
    EXPECT_TRUE(session.captions.contains("Image file (open)"));
    EXPECT_TRUE(session.captions.contains("Save header file (save)"));
}

TEST_F(ImageTool, UncheckingSmoothDisablesTheRadiosAndForcesOneBit)
{
    // Nine dark pixels take one full byte and the top bit of a second, and a new row starts on a
    // new byte: 0xFF, 0x80 twice.
    openPicture("grey.png", solidPng(9, 2, 20, 20, 20));
    control<QRadioButton>("rgbaRadio")->click();
    control<QCheckBox>("smoothBox")->click();
    saveForReview(tool->grab().toImage(), "imageconverter_mono");
    for (const char* radio : {"alphaRadio", "gray2Alpha", "rgbRadio", "rgbaRadio"})
        EXPECT_FALSE(control<QRadioButton>(radio)->isEnabled()) << radio;
    EXPECT_EQ(save("mono.h"),
              comment(session.path("mono.h").toLatin1(), 9, 2, "1-bit B/W") + "0xFF, 0x80, \n0xFF, 0x80\n");
    // The radio chosen before the box was cleared is still in force once smoothing returns, so the
    // second save is 32-bit again, with 20 written as 0x14 and opaque alpha.
    control<QCheckBox>("smoothBox")->click();
    EXPECT_TRUE(control<QRadioButton>("rgbaRadio")->isEnabled());
    EXPECT_TRUE(save("colour.h").contains(" * Format: 32-bit ARGB.\n */\n0x14,0x14,0x14,0xff, "));
}

TEST_F(ImageTool, SavingBeforeAnyPictureWritesOnlyTheCommentInLatin1)
{
    // With no picture opened, the comment carries the size of the empty picture area.
    const QSize area = control<QWidget>("pictureWidget")->size();
    const QString name = QString::fromUtf8("bär€.h");
    // In Latin-1 the letter ä is the single byte 0xE4, and the euro sign, which that set lacks,
    // turns into '?'. This concerns the comment's text alone; the file itself is read back under
    // its full name.
    QByteArray path = session.path("").toLatin1() + "b\xe4r?.h";
    EXPECT_EQ(save(name), comment(path, area.width(), area.height(), "8-bit Alpha"));
}

TEST_F(ImageTool, SavedPixelsEqualWhatTheFirmwareLoadersRead)
{
    // 32-bit and 24-bit PNG through the firmware's PNG decoder.
    struct Case {
        const char* file;
        std::string picture;
        const char* radio;
        uint8_t bpp;
    };
    const Case cases[] = {
        {"rgba.png", encodePng(patternRgba(7, 5), 7, 5, LCT_RGBA), "rgbaRadio", 32},
        {"rgb.png", solidPng(6, 4, 90, 160, 30), "rgbRadio", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        openPicture(c.file, c.picture);
        control<QRadioButton>(c.radio)->click();
        const QByteArray saved = valueBytes(save(QString(c.file) + ".h"));
        Media::MediaImage image;
        // The loader gets a path relative to the working directory; it names the same file that
        // session.path() gave the dialog.
        ASSERT_EQ(Media::MediaImage::createPngFromFileAlpha(&image, ("./out/" + std::string(c.file)).c_str()),
                  0);
        // The depth is asserted before the pixels are compared: 7 * 5 * 4 = 140 bytes for the
        // first case, 6 * 4 * 3 = 72 for the second.
        ASSERT_EQ(image.bpp, c.bpp);
        EXPECT_EQ(saved, QByteArray(reinterpret_cast<const char*>(image.pixels), int(image.byteSize())));
    }

    // A paletted one-bit BMP, reduced, through the firmware's one-bit loader.
    bmpfile::Bmp bmp;
    bmp.width = 24;
    bmp.height = 3;
    // Rows are given as packed bits. 24 pixels fill three bytes exactly, so no filler bits can
    // blur the comparison.
    bmp.rows = {{0x80, 0x01, 0x3C}, {0xF0, 0x0F, 0x00}, {0x00, 0xFF, 0xA5}};
    openPicture("mono.bmp", bmp.bytes());
    control<QCheckBox>("smoothBox")->click();
    const QByteArray saved = valueBytes(save("mono.h"));
    Image* loaded = nullptr;
    ASSERT_EQ(LoadBitmap("./out/mono.bmp", &loaded), 0);
    ASSERT_EQ(loaded->bpp, 1);
    EXPECT_EQ(saved, QByteArray(reinterpret_cast<const char*>(loaded->data), int(imageDataSize(24, 3, 1))));
    // The loader allocated the image, so it is released once its bytes have been compared.
    FreeBitmap(loaded);
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
}

TEST_F(ImageTool, HostilePicturesAreRefusedAndThePreviousPictureStays)
{
    // Half the file still starts like a PNG, so the refusal has to come from its missing data and
    // not from an unknown format.
    std::string truncated = encodePng(patternRgba(40, 40), 40, 40, LCT_RGBA);
    truncated.resize(truncated.size() / 2);
    // The toolkit's BMP reader takes a file that ends inside its rows as a whole picture.
    std::string cutBmp = bmpfile::solid(64, 64);
    cutBmp.resize(cutBmp.size() - 100);
    // One row wider than an image's 16-bit width, and wider than the picture area can be.
    const std::string wide = bmpfile::solid(65536, 1);
    // Both wide pictures are complete files of one row, so their width alone is the reason to
    // refuse them: 65535 is the most 16 bits hold, and 16777215 the widest a Qt widget can be.
    const std::string wider = bmpfile::solid(16777216, 1);
    // The GIF reader fills what a cut file lacks with the background colour.
    std::string cutGif = gifPicture(12, 12);
    // Of the 20 bytes, 2 are the closing ones and 18 are codes. The 91 code bytes left hold 121 of
    // the 144 pixels, while the block's length still says 109.
    cutGif.resize(cutGif.size() - 20);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated PNG", "cut.png", truncated},
        {"truncated BMP", "cut.bmp", cutBmp},
        {"65536 pixels wide", "wide.bmp", wide},
        {"truncated GIF", "cut.gif", cutGif},
        {"16777216 pixels wide", "wider.bmp", wider},
        {"text named .png", "text.png", "just some words, no picture\n"},
        {"header announcing 30000 x 30000", "bomb.png", pngAnnouncing(30000, 30000)},
        {"header announcing 70000 x 70000", "huge.png", pngAnnouncing(70000, 70000)},
        {"empty file", "empty.bmp", ""},
    };
    openPicture("good.png", encodePng({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2, 2, LCT_RGB));
    control<QRadioButton>("rgbRadio")->click();
    // Reference for the loop. The comment in the file includes the path, so later saves must go to
    // the same name to compare equal.
    const QByteArray before = save("before.h");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.boxes.clear();
        openPicture(c.file, c.bytes);
        EXPECT_EQ(session.boxes, QStringList("Error operation: Error loading picture"));
        // The area still has the size of good.png, and saving again gives the same bytes, so the
        // refused file has replaced neither the view nor the picture behind it.
        EXPECT_EQ(control<QWidget>("pictureWidget")->size(), QSize(2, 2));
        EXPECT_EQ(save("before.h"), before);
    }
    // The same GIF whole is a picture.
    session.boxes.clear();
    // Shows that the cut GIF was refused for being cut and not for its format.
    openPicture("whole.gif", gifPicture(12, 12));
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
    EXPECT_EQ(control<QWidget>("pictureWidget")->size(), QSize(12, 12));
    // Puts the 2 x 2 picture back, which the size check after the FIFO relies on.
    openPicture("good.png", encodePng({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2, 2, LCT_RGB));
    // A FIFO is no picture file, whatever its writer would give: nothing waits for that writer.
    session.boxes.clear();
    {
        const std::string png = encodePng(patternRgba(4, 4), 4, 4, LCT_RGBA);
        // The feed lives to the end of this block, so the pipe has its writer while the button is
        // clicked. openPicture() is not used because it would first write to the path itself.
        FifoFeed fifo(session.path("pipe.png"), QByteArray::fromStdString(png));
        ASSERT_TRUE(fifo.made);
        session.answer(session.path("pipe.png"));
        control<QPushButton>("openBtn")->click();
    }
    EXPECT_EQ(session.boxes, QStringList("Error operation: Error loading picture"));
    EXPECT_EQ(control<QWidget>("pictureWidget")->size(), QSize(2, 2));
}

TEST_F(ImageTool, UnwritableOrPlantedOutputsAreRefusedAndNothingIsWritten)
{
    openPicture("good.png", solidPng(3, 3, 1, 2, 3));
    const QString target = session.path("victim.txt");
    ASSERT_TRUE(writeFileBytes(target, "keep me"));
    // A save that followed the link would overwrite victim.txt, whose content is compared at the
    // end.
    ASSERT_TRUE(QFile::link(target, session.path("link.h")));
    struct Case {
        const char* name;
        QString chosen;
    };
    const Case cases[] = {
        {"missing folder", session.path("no/such/../f.h")},
        {"link at the output", session.path("link.h")},
        {"folder at the output", session.path("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.boxes.clear();
        session.answer(c.chosen);
        control<QPushButton>("saveBtn")->click();
        EXPECT_EQ(session.boxes, QStringList("Error operation: Error saving picture: Unable to open file."));
    }
    EXPECT_EQ(readFileBytes(target), "keep me");
    // Hidden and system entries are listed too, so a temporary file left behind by a refused save
    // would show up here.
    EXPECT_EQ(QDir(session.path("")).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
              QStringList({"good.png", "link.h", "victim.txt"}));
}

}  // namespace test_imageconverter
