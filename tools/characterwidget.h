#pragma once
// The font converter's preview: every glyph of the list, 16 cells a row, rendered with the
// converter's current settings.

#include "bitmapchar2.h"

#include <QWidget>

#include <vector>

class CharacterWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int COLUMNS = 16;
    // The built-in set: codes 0 to 127 and 115 accented letters and signs.
    static constexpr int BUILT_IN_COUNT = 243;

    explicit CharacterWidget(QWidget* parent = nullptr);

    // Adds one glyph per UTF-16 unit of `text` (surrogate halves and control characters too),
    // keeps the list sorted by code without doubles, and shows it.
    void appendChars(const QString& text);
    int calculateSquareSize();
    QSize sizeHint() const override;

    std::vector<BitmapChar2>& glyphs() { return glyphList; }
    const FontConfig& fontConfig() const { return config; }
    int squareSize() const { return cellSize; }

public slots:
    void setFont(const FontConfig& fontConfig);
    void updateFontMerging(bool enable);

signals:
    void characterSelected(const QString& character);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sortGlyphs();
    void relayout();
    void paintCell(QPainter& painter, int row, int column);

    // Every glyph points here, so each renders with the settings in force when it renders.
    FontConfig config;
    int cellSize = 16;
    std::vector<BitmapChar2> glyphList;
};
