#include "logpane.h"

namespace {

// The length of the line break at i (0: none): the text document's block separators, as its
// cursor inserts them, "\r\n" one of them.
int lineBreakAt(const QString& text, int i)
{
    const QChar c = text[i];
    if (c == QLatin1Char('\r'))
        return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? 2 : 1;
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0)
        || c == QChar(0xFDD1);
}

// Where the newest `lines` lines of `text` begin: after the line break before them, 0 when it
// holds no more lines than that.
int newestLinesStart(const QString& text, int lines)
{
    for (int i = text.size() - 1; i >= 0; --i) {
        const bool secondOfPair = i > 0 && text[i] == QLatin1Char('\n') && text[i - 1] == QLatin1Char('\r');
        if (lineBreakAt(text, i) == 0 || secondOfPair)
            continue;
        if (lines-- == 0)
            return i + lineBreakAt(text, i);
    }
    return 0;
}

}  // namespace

QString logPaneText(const QString& text, int column, int lines)
{
    // Only lines the pane keeps are broken; their pieces are counted again below.
    const int from = newestLinesStart(text, lines);
    if (from > 0)
        column = 0;
    QString out;
    out.reserve(text.size() - from);
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (lineBreakAt(text, i)) {
            column = -1;
        } else if (column >= LOG_PANE_LINE_CHARS && !c.isLowSurrogate()) {
            out += QLatin1Char('\n');
            column = 0;
        }
        ++column;
        out += c;
    }
    const int kept = newestLinesStart(out, lines);
    return kept > 0 ? out.mid(kept) : out;
}
