#include "imageconverter.h"

#include "mainwindow.h"
#include "toolfiles.h"
#include "ui_imageconverter.h"

#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

// Pictures past this many pixels are refused: more than any firmware image holds, and their text
// would run to gigabytes.
constexpr qint64 MAX_PIXELS = 4096LL * 4096;
// An image states its width and height in 16 bits; the picture area, whose size the comment
// gives, cannot be wider or higher than 16777215 pixels either.
constexpr int MAX_SIDE = 0xFFFF;

const char* const layoutLines[] = {
    " * Format: 1-bit B/W.\n */\n",  " * Format: 8-bit Alpha.\n */\n", " * Format: 8-bit Alpha.\n */\n",
    " * Format: 24-bit RGB.\n */\n", " * Format: 32-bit ARGB.\n */\n",
};

// The 1-bit values of row y: 8 pixels a byte, leftmost in bit 7, 1 for black.
void appendMonoRow(QByteArray& text, const QImage& image, int y)
{
    const int w = image.width();
    for (int j = 0; j < (w + 7) / 8; ++j) {
        int byte = 0;
        for (int k = 0; k < 8 && 8 * j + k < w; ++k)
            if ((image.pixel(8 * j + k, y) & 0xFFFFFF) == 0)
                byte |= 0x80 >> k;
        if (j > 0)
            text += ", ";
        appendHexByte(text, uint8_t(byte), true);
    }
}

// One pixel's value: a byte (upper case) or its components (lower case) joined by ",".
void appendPixel(QByteArray& text, QRgb p, ImageLayout layout)
{
    if (layout == ImageLayout::Alpha8 || layout == ImageLayout::GrayToAlpha8) {
        appendHexByte(text, uint8_t(layout == ImageLayout::Alpha8 ? qAlpha(p) : 255 - qGray(p)), true);
        return;
    }
    appendHexByte(text, uint8_t(qBlue(p)));
    text += ',';
    appendHexByte(text, uint8_t(qGreen(p)));
    text += ',';
    appendHexByte(text, uint8_t(qRed(p)));
    if (layout == ImageLayout::Argb32) {
        text += ',';
        appendHexByte(text, uint8_t(qAlpha(p)));
    }
}

// The values of one row, separated by ", ".
QByteArray rowValues(const QImage& image, int y, ImageLayout layout)
{
    QByteArray text;
    if (layout == ImageLayout::Mono1) {
        appendMonoRow(text, image, y);
        return text;
    }
    text.reserve(image.width() * 22);
    for (int x = 0; x < image.width(); ++x) {
        if (x > 0)
            text += ", ";
        appendPixel(text, image.pixel(x, y), layout);
    }
    return text;
}

uint32_t le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<uint32_t>(bytes.constData() + at);
}

// Whether a BMP file holds every row its header announces. The toolkit's reader stops at the
// end of a cut file and leaves the missing rows unset.
bool bmpComplete(const QByteArray& head, qint64 fileSize)
{
    if (head.size() < 26)
        return false;
    const uint32_t dataStart = le32(head, 10);
    const uint32_t headerSize = le32(head, 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
    if (headerSize == 12) {  // the old core header: 16-bit sizes
        width = qFromLittleEndian<uint16_t>(head.constData() + 18);
        height = qFromLittleEndian<uint16_t>(head.constData() + 20);
        bits = qFromLittleEndian<uint16_t>(head.constData() + 24);
    } else {
        if (head.size() < 38)
            return false;
        width = qFromLittleEndian<int32_t>(head.constData() + 18);
        height = std::abs(qint64(qFromLittleEndian<int32_t>(head.constData() + 22)));
        bits = qFromLittleEndian<uint16_t>(head.constData() + 28);
        compression = le32(head, 30);
        imageSize = le32(head, 34);
    }
    // Sizes no image takes are refused by the size check; their row bytes would not fit 64 bits.
    if (width <= 0 || width > MAX_SIDE || height > MAX_SIDE || bits > 64)
        return true;
    // Run-length rows have no fixed size: the header's image size is all there is to go by.
    const qint64 rows
        = compression == 1 || compression == 2 ? imageSize : (width * bits + 31) / 32 * 4 * height;
    return fileSize >= qint64(dataStart) + rows;
}

// Skips `n` bytes when the file holds them.
bool skipBytes(QIODevice& file, qint64 n)
{
    return file.size() - file.pos() >= n && file.seek(file.pos() + n);
}

// Skips a colour table when `flags` (a GIF descriptor's packed byte) announce one.
bool skipColourTable(QIODevice& file, uint8_t flags)
{
    return !(flags & 0x80) || skipBytes(file, 3LL << ((flags & 7) + 1));
}

// Skips a chain of GIF sub-blocks up to and with its empty end block.
bool skipSubBlocks(QIODevice& file)
{
    for (char length = 0;;) {
        if (!file.getChar(&length))
            return false;
        if (length == 0)
            return true;
        if (!skipBytes(file, uint8_t(length)))
            return false;
    }
}

// Whether a GIF file holds its first picture whole, to the end of its data. The toolkit's reader
// shows what it decoded of a cut file and fills the rest with the background colour.
bool gifComplete(QIODevice& file)
{
    const QByteArray screen = file.read(13);
    if (screen.size() < 13 || !skipColourTable(file, uint8_t(screen[10])))
        return false;
    for (char kind = 0;;) {
        if (!file.getChar(&kind))
            return false;
        if (kind == 0x21) {  // an extension: its label, then its sub-blocks
            if (!skipBytes(file, 1) || !skipSubBlocks(file))
                return false;
            continue;
        }
        if (kind != 0x2C)
            return false;
        const QByteArray descriptor = file.read(9);
        return descriptor.size() == 9 && skipColourTable(file, uint8_t(descriptor[8])) && skipBytes(file, 1)
            && skipSubBlocks(file);
    }
}

// Whether the file holds the whole picture, for the formats whose reader hands out a cut one
// without a word. Leaves the file at its start.
bool pictureComplete(QFile& file)
{
    const QByteArray head = file.peek(38);
    bool complete = true;
    if (head.startsWith("BM"))
        complete = bmpComplete(head, file.size());
    else if (head.startsWith("GIF8"))
        complete = gifComplete(file);
    return file.seek(0) && complete;
}

QByteArray fragmentComment(const QString& path, QSize area, ImageLayout layout)
{
    return "/* File " + commentSafe(path).toLatin1()
        + "\n * This is an automatically generated header file.\n"
        + " * Width of an image has been automatically aligned to 8-bits multiplication.\n"
          " * Image properties: \n * Width : "
        + QByteArray::number(area.width()) + " px\n * Height: " + QByteArray::number(area.height()) + " px\n"
        + layoutLines[int(layout)];
}

}  // namespace

QImage reduceToBlackAndWhite(const QImage& image)
{
    QImage result = image;
    if (result.format() != QImage::Format_RGB32 && result.format() != QImage::Format_ARGB32)
        result.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            const int lightness = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
            row[x] = lightness > 128 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    return result;
}

void writeImageFragment(ToolFile& file, const QString& path, const QImage& image, QSize area,
                        ImageLayout layout)
{
    file.write(fragmentComment(path, area, layout));
    for (int y = 0; y < image.height(); ++y)
        file.write(rowValues(image, y, layout) + (y + 1 < image.height() ? ", \n" : "\n"));
}

ImageConverter::ImageConverter(QWidget* parent) : QDialog(parent), ui(new Ui::ImageConverter)
{
    ui->setupUi(this);
}

ImageConverter::~ImageConverter()
{
    delete ui;
}

void ImageConverter::on_openBtn_clicked()
{
    const QString path
        = chooseFile(this, tr("Image file"), tr("Image files (*.png *.jpg *.bmp);;All files(*.*)"), false);
    if (path.isEmpty())
        return;
    ui->pictureWidget->setAutoFillBackground(true);
    // Read through a file opened here: the reader would wait in the open of a FIFO.
    QFile file(path);
    if (!openToolInput(file)) {
        warn(tr("Error loading picture"));
        return;
    }
    const bool complete = pictureComplete(file);
    QImageReader reader(&file);
    const QSize size = reader.size();
    QImage loaded;
    if (size.isValid() && qint64(size.width()) * size.height() <= MAX_PIXELS && size.width() <= MAX_SIDE
        && size.height() <= MAX_SIDE && complete)
        loaded = reader.read();
    if (loaded.isNull()) {
        warn(tr("Error loading picture"));
        return;
    }
    source = loaded;
    rebuild();
}

void ImageConverter::on_smoothBox_clicked()
{
    rebuild();
    const bool smooth = ui->smoothBox->isChecked();
    for (QWidget* radio : {ui->alphaRadio, ui->gray2Alpha, ui->rgbRadio, ui->rgbaRadio})
        radio->setEnabled(smooth);
}

void ImageConverter::rebuild()
{
    converted = ui->smoothBox->isChecked() ? source : reduceToBlackAndWhite(source);
    showConverted();
}

// The area's background brush is the picture itself, drawn once at its fixed size.
void ImageConverter::showConverted()
{
    ui->pictureWidget->setFixedSize(converted.size());
    QPalette palette = ui->pictureWidget->palette();
    palette.setBrush(QPalette::Window, QBrush(converted));
    ui->pictureWidget->setPalette(palette);
    ui->pictureWidget->setAutoFillBackground(true);
}

ImageLayout ImageConverter::chosenLayout() const
{
    if (!ui->smoothBox->isChecked())
        return ImageLayout::Mono1;
    if (ui->gray2Alpha->isChecked())
        return ImageLayout::GrayToAlpha8;
    if (ui->rgbRadio->isChecked())
        return ImageLayout::Rgb24;
    if (ui->rgbaRadio->isChecked())
        return ImageLayout::Argb32;
    return ImageLayout::Alpha8;
}

void ImageConverter::on_saveBtn_clicked()
{
    const QString path
        = chooseFile(this, tr("Save header file"), tr("Header files (*.h);;All files(*.*)"), true);
    if (path.isEmpty())
        return;
    ToolFile file(path);
    if (file.open() != 0) {
        warn(tr("Error saving picture: Unable to open file."));
        return;
    }
    writeImageFragment(file, path, converted, ui->pictureWidget->size(), chosenLayout());
    if (file.commit() != 0)
        warn(tr("Error saving picture: Unable to open file."));
}

void ImageConverter::on_closeBtn_clicked()
{
    hide();
}

void ImageConverter::warn(const QString& text)
{
    QMessageBox::warning(this, tr("Error operation"), text);
}
