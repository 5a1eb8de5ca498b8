#pragma once

// Diagnostic lines to the host's debug output (Qt's message handler, stderr by default), and
// text for the host window's log pane.

class QObject;

// A printf format and its arguments; the line break is added.
void txDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hands the UTF-8 text to the window's slot appendLog, from any thread, in the order of the
// calls: text printed before the window takes it goes in one call. Nothing while no window is
// registered.
void hostAppendLog(const char* text);
// The object whose appendLog(QString) gets the text; null unregisters. Called by the window.
void hostSetLogWindow(QObject* window);
