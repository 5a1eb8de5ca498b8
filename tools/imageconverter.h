#pragma once
// The image converter: a PNG, JPEG or BMP picture shown as it is or reduced to black and white,
// and written as the pixel bytes of a firmware image in one of its layouts.

#include <QDialog>
#include <QImage>

class ToolFile;

namespace Ui {
class ImageConverter;
}

enum class ImageLayout { Mono1, Alpha8, GrayToAlpha8, Rgb24, Argb32 };

// Every pixel opaque white when its HSL lightness is above 128, else opaque black. Paletted and
// other narrow pictures become 32-bit colour first.
QImage reduceToBlackAndWhite(const QImage& image);
// Writes the C fragment: the comment with `area`'s size and the layout, then the values.
void writeImageFragment(ToolFile& file, const QString& path, const QImage& image, QSize area,
                        ImageLayout layout);

class ImageConverter : public QDialog {
    Q_OBJECT

public:
    explicit ImageConverter(QWidget* parent);
    ~ImageConverter() override;

private slots:
    void on_openBtn_clicked();
    void on_smoothBox_clicked();
    void on_saveBtn_clicked();
    void on_closeBtn_clicked();

private:
    void rebuild();
    void showConverted();
    ImageLayout chosenLayout() const;
    void warn(const QString& text);

    Ui::ImageConverter* ui;
    QImage source;
    QImage converted;
};
