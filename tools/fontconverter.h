#pragma once
// The font converter: a desktop font rendered as the firmware's glyph set, previewed cell by
// cell and exported as a C header and a binary font file.

#include "fontexport.h"

#include <QDialog>

namespace Ui {
class FontConverter;
}

class FontConverter : public QDialog {
    Q_OBJECT

public:
    explicit FontConverter(QWidget* parent);
    ~FontConverter() override;

public slots:
    // Reads the controls into a new configuration and hands it to the preview.
    void updateArea();

private slots:
    void on_showBtn_clicked();
    void on_saveBtn_clicked();
    void on_fontComboBox_currentIndexChanged(int index);
    void on_styleComboBox_currentIndexChanged(int index);
    void on_fontHeightSpin_valueChanged(int value);
    void on_boxMonochrom_clicked();
    void on_box4bpp_clicked();
    void on_widthSpin_valueChanged(int value);
    void on_heightSpin_valueChanged(int value);
    void on_offsetSpin_valueChanged(int value);
    void on_offsetLeftSpin_valueChanged(int value);
    void smoothChanged(int value);
    void analyzeFile();

private:
    QFont chosenFont() const;
    FontExportSettings exportSettings(const QString& path) const;
    void writeBinary(const QString& path, const FontExportValues& values, const FontExportSettings& settings);
    void warn(const QString& text);

    Ui::FontConverter* ui;
};
