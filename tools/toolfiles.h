#pragma once
// Writing a desktop tool's output file whole or not at all.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <cstdint>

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

// The whole file in one go: ToolFile's open, write and commit; 0, 5 or 2 as they give.
int saveToolFile(const QString& path, const QByteArray& bytes);

// Appends "0x" and the byte's two hexadecimal digits, lower or upper case.
void appendHexByte(QByteArray& text, uint8_t value, bool upper = false);

// Text from outside (a chosen path, a font name) made safe inside a C block comment: "*/" and
// line breaks would end the comment or its line early.
QString commentSafe(QString text);
