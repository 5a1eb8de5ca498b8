/*
 * Holds a glyph list in code order and paints it as a grid, rendering a glyph here when its cell
 * is exposed. The glyphs share one configuration by pointer, so a new font needs no change to the
 * list. Changes to the list or the font end in relayout, which measures the cell, resizes the
 * widget and asks for a repaint.
 */
#include "characterwidget.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The built-in letters and signs beyond ASCII, as the firmware's fonts hold them.
const char* const chars[] = {
    "«", "°", "±", "»", "À", "Á", "Â", "Ã", "Ä", "Å", "Æ", "Ç", "È", "É", "Ê", "Ë", "Ì", "Í", "Î", "Ï",
    "Ñ", "Ò", "Ó", "Ô", "Õ", "Ö", "×", "Ø", "Ù", "Ú", "Û", "Ü", "Ý", "Þ", "ß", "à", "á", "â", "ã", "ä",
    "å", "æ", "ç", "è", "é", "ê", "ë", "ì", "í", "î", "ï", "ð", "ñ", "ò", "ó", "ô", "õ", "ö", "ø", "ù",
    "ú", "û", "ü", "ý", "þ", "ÿ", "Ą", "ą", "Ć", "ć", "Č", "č", "Ď", "ď", "Đ", "đ", "Ę", "ę", "Ě", "ě",
    "Ĺ", "Ľ", "ľ", "Ł", "ł", "Ń", "ń", "Ň", "ň", "Ő", "ő", "Ŕ", "ŕ", "Ř", "ř", "Ś", "ś", "Ş", "ş", "Š",
    "š", "Ţ", "ţ", "Ť", "ť", "Ů", "ů", "Ű", "ű", "Ź", "ź", "Ż", "ż", "Ž", "ž",
};

}  // namespace

CharacterWidget::CharacterWidget(QWidget* parent) : QWidget(parent)
{
    glyphList.reserve(BUILT_IN_COUNT);
    for (int code = 0; code < 128; ++code)
        glyphList.emplace_back(&config, uint16_t(code));
    for (const char* c : chars)
        glyphList.emplace_back(&config, QString::fromUtf8(c).at(0).unicode());
    sortGlyphs();
}

void CharacterWidget::appendChars(const QString& text)
{
    // Only units not in the list yet: a glyph made for every character of a file of megabytes
    // held the window for seconds and took gigabytes before the duplicates went.
    std::vector<bool> present(0x10000, false);
    // The flags cover all 65,536 values a UTF-16 unit can take, so no index falls outside. Units
    // taken from the text are flagged too, which drops their later repeats.
    for (const BitmapChar2& glyph : glyphList)
        present[glyph.code] = true;
    for (QChar unit : text) {
        if (present[unit.unicode()])
            continue;
        present[unit.unicode()] = true;
        glyphList.emplace_back(&config, unit.unicode());
    }
    sortGlyphs();
    relayout();
}

void CharacterWidget::sortGlyphs()
{
    // Removing doubles compares neighbours only, so the sort must come first. Being stable, it
    // keeps the older of two equal codes in front, and that one survives.
    std::stable_sort(glyphList.begin(), glyphList.end(),
                     [](const BitmapChar2& a, const BitmapChar2& b) { return a.code < b.code; });
    auto sameCode = [](const BitmapChar2& a, const BitmapChar2& b) { return a.code == b.code; };
    glyphList.erase(std::unique(glyphList.begin(), glyphList.end(), sameCode), glyphList.end());
}

int CharacterWidget::calculateSquareSize()
{
    const int h = config.advanced ? config.height : QFontMetrics(config.font, this).height();
    // Two pixels stay free above and below the glyph: height 18 gives a cell of 22, height 10 the
    // minimum of 16. The minimum also keeps the divisions in paintEvent away from zero.
    cellSize = std::max(h + 4, 16);
    return cellSize;
}

QSize CharacterWidget::sizeHint() const
{
    // Rounds up to whole rows: 243 glyphs give 258 / 16 = 16 rows, the last one partly filled.
    const int rows = (int(glyphList.size()) + COLUMNS - 1) / COLUMNS;
    return QSize(COLUMNS * cellSize, rows * cellSize);
}

void CharacterWidget::setFont(const FontConfig& fontConfig)
{
    // Assigned in place, since the glyphs hold this member's address.
    config = fontConfig;
    relayout();
}

void CharacterWidget::updateFontMerging(bool enable)
{
    // Lasts until the next setFont, whose font brings its own strategy.
    config.font.setStyleStrategy(enable ? QFont::PreferDefault : QFont::NoFontMerging);
    relayout();
}

void CharacterWidget::relayout()
{
    // The cell size comes first because sizeHint multiplies by it. The explicit update repaints
    // even when the size stays the same.
    calculateSquareSize();
    resize(sizeHint());
    update();
}

void CharacterWidget::paintEvent(QPaintEvent* event)
{
    const QRect exposed = event->rect();
    QPainter painter(this);
    painter.fillRect(exposed, Qt::green);
    painter.setPen(Qt::gray);
    for (int row = exposed.top() / cellSize; row <= exposed.bottom() / cellSize; ++row) {
        for (int column = exposed.left() / cellSize; column <= exposed.right() / cellSize; ++column) {
            // Leaves the current row only. With 243 glyphs the last row starts at index 240 and
            // stops before column 3.
            if (column >= COLUMNS || row * COLUMNS + column >= int(glyphList.size()))
                break;
            paintCell(painter, row, column);
        }
    }
}

void CharacterWidget::paintCell(QPainter& painter, int row, int column)
{
    BitmapChar2& glyph = glyphList[size_t(row * COLUMNS + column)];
    painter.drawRect(column * cellSize, row * cellSize, cellSize, cellSize);
    // Rendered anew at each paint, as the stored image may stem from earlier settings. A character
    // without an image keeps its empty frame.
    glyph.generateBitmap();
    if (glyph.image.isNull())
        return;
    const int x = column * cellSize + cellSize / 2 - glyph.image.width() / 2;
    painter.drawImage(x, row * cellSize + 2, glyph.image);
}
