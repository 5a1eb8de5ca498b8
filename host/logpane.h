#pragma once

// What the window's log pane inserts of a piece of printed text.

#include <QString>

// The longest line the pane lays out whole. The time a line without blanks takes to lay out grows
// much faster than its length (a megabyte took over a minute, the window frozen meanwhile), so a
// longer line goes on in the next line of the pane.
constexpr int LOG_PANE_LINE_CHARS = 1024;

// `text` as the pane inserts it after its last line of `column` characters: its lines broken
// after LOG_PANE_LINE_CHARS, and of those only the newest `lines` (the pane would drop the others
// at once, after making a block of each).
QString logPaneText(const QString& text, int column, int lines);
