#include "toolfiles.h"

#include <QFileInfo>

int ToolFile::open()
{
    // QSaveFile itself would follow a link and replace its target.
    if (path.isEmpty() || QFileInfo(path).isSymLink())
        return 5;
    return file.open(QIODevice::WriteOnly) ? 0 : 5;
}

void ToolFile::write(const QByteArray& bytes)
{
    if (!failed && file.write(bytes) != bytes.size())
        failed = true;
}

int ToolFile::commit()
{
    if (failed) {
        file.cancelWriting();
        file.commit();  // removes the temporary file
        return 2;
    }
    return file.commit() ? 0 : 2;
}

int saveToolFile(const QString& path, const QByteArray& bytes)
{
    ToolFile file(path);
    if (const int opened = file.open())
        return opened;
    file.write(bytes);
    return file.commit();
}

void appendHexByte(QByteArray& text, uint8_t value, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const char hex[4] = {'0', 'x', digits[value >> 4], digits[value & 15]};
    text.append(hex, 4);
}

QString commentSafe(QString text)
{
    text.replace(QLatin1String("*/"), QLatin1String("* /"));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
