#pragma once
// Writing a desktop tool's output file whole or not at all.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdint>

#include "runtime/json.h"

// An output file written to a temporary file beside `path` that replaces it in one rename on
// commit. A path that is a symbolic link (dangling or not) is refused: a tool writes only files it
// made, never through a link planted at the name. Until commit nothing at `path` changes.
class ToolFile {
public:
    explicit ToolFile(const QString& path) : path(path), file(path) {}

    // 0, or 5 when the file cannot be made (a link, a missing or read-only folder).
    int open();
    // Failures are kept for commit.
    void write(const QByteArray& bytes);
    // 0 when `path` now holds every byte written; 2 when a write or the rename failed (the
    // temporary file is removed).
    int commit();

private:
    QString path;
    QSaveFile file;
    bool failed = false;
};

// Opens `file` for reading when its name is a regular file (or a link to one), else false: a FIFO
// would block the window in open and a device would never end.
bool openToolInput(QFile& file);

// The whole file in one go: ToolFile's open, write and commit; 0, 5 or 2 as they give.
int saveToolFile(const QString& path, const QByteArray& bytes);

// Appends "0x" and the byte's two hexadecimal digits, lower or upper case.
void appendHexByte(QByteArray& text, uint8_t value, bool upper = false);

// Text from outside (a chosen path, a font name) made safe inside a C block comment: "*/" and
// line breaks would end the comment or its line early.
QString commentSafe(QString text);

// ---- JSON files of the tools: each read and write has a handle of its own, never the shared one
// of the firmware's JSON callbacks (the firmware thread may be using it at the same moment).

// Parses the file at `path` (at most 16 MiB) into `json`: the reader's result, JSON_ERR_IO when
// the file cannot be read (json.line is then 1).
int readToolJson(const QString& path, Json& json, JsonSelectCallback select = nullptr, void* user = nullptr);
// Writes json.root in the firmware writer's layout as a ToolFile: 0, 4 when the writer refuses
// the tree, else ToolFile's codes.
int writeToolJson(const QString& path, Json& json);

// The array of {"id", "text"} objects of the language files.
// Writes one {"id": i + 1, "text": texts[i]} for every text i that is not empty, in order (an
// empty array when none is): writeToolJson's codes.
int saveIdTexts(const QString& path, const QList<QByteArray>& texts);
// The text of an element that is an object with an integer "id" and a string "text" (keys in any
// case), with the id in *id; null for any other element.
const String* idTextOf(JsonValue* element, int* id);
// The texts for a language file over the writer's string limit: the first row (from 1) whose
// text is longer than JSON_MAX_STRING bytes, 0 when none is.
int firstOverlongRow(const QList<QByteArray>& texts);
