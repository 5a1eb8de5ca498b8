#include "bitmapchar2.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void BitmapChar2::generateBitmap()
{
    image = QImage();
    const QFontMetrics metrics(config->font);
    const QChar character(code);
    if (!metrics.inFont(character))
        return;
    // A tab is as wide as two spaces in the firmware's text.
    const QString text = code == 9 ? QStringLiteral("  ") : QString(character);
    int w = metrics.horizontalAdvance(text);
    if (config->advanced)
        w = std::min(w, config->width);
    const int h = config->height;
    if (w <= 0 || h <= 0)
        return;
    image = QImage(w, h, config->monochrom ? QImage::Format_Mono : QImage::Format_Grayscale8);
    // As a raw value: white is index 1 of a 1-bit image and 255 of a gray one (Qt::white would
    // pick index 0, black, in the 1-bit one).
    image.fill(0xFFFFFFFFu);
    drawText(text, w, h);
    if (config->bpp4 && !config->monochrom)
        roundToSixteenLevels();
}

void BitmapChar2::drawText(const QString& text, int w, int h)
{
    QPainter painter(&image);
    painter.setFont(config->font);
    painter.setPen(Qt::black);
    if (config->advanced) {
        const QRect box(QPoint(config->offsetX, config->offsetY), QPoint(w - 1, h - 1));
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
    } else {
        painter.drawText(QPoint(0, QFontMetrics(config->font).ascent()), text);
    }
}

// The preview shows what the 4-bit export keeps.
void BitmapChar2::roundToSixteenLevels()
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = uchar(std::min(int(row[x] * 0.0625 + 0.5) * 16, 255));
    }
}
