/*
 * Reads and writes the files of the desktop tools. Output goes through ToolFile in the order open,
 * write, commit, and the target is replaced only when the whole content has been written. JSON
 * passes through memory both ways: readToolJson loads a size-limited file and feeds it to the
 * parser in pieces, writeToolJson serialises first and saves afterwards. On top of these,
 * saveIdTexts and idTextOf write and read the {"id", "text"} elements the language converters
 * share.
 */
#include "toolfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "runtime/ioc.h"

int ToolFile::open()
{
    // QSaveFile itself would follow a link and replace its target.
    if (path.isEmpty() || QFileInfo(path).isSymLink())
        return 5;
    // Returns 0 when open and 5 when refused; commit reports a failed write as 2.
    return file.open(QIODevice::WriteOnly) ? 0 : 5;
}

void ToolFile::write(const QByteArray& bytes)
{
    // The failure sticks: after a short write nothing more is written, and commit drops the file.
    if (!failed && file.write(bytes) != bytes.size())
        failed = true;
}

int ToolFile::commit()
{
    // The file is buffered: a write the disk refused part of shows only here, and commit itself
    // would rename the short file into place without a word.
    if (!failed && !file.flush())
        failed = true;
    if (failed) {
        file.cancelWriting();
        file.commit();  // removes the temporary file
        return 2;
    }
    return file.commit() ? 0 : 2;
}

bool openToolInput(QFile& file)
{
    const int fd = openRegular(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Once this succeeds the QFile closes the descriptor; until then it must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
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
    // The array has no terminator, so its length is passed along. The value 10 gives 0x0a, or 0x0A
    // with `upper`; the x stays small.
    const char hex[4] = {'0', 'x', digits[value >> 4], digits[value & 15]};
    text.append(hex, 4);
}

QString commentSafe(QString text)
{
    // A blank splits the end mark, so the text cannot close the C comment it is put into. Line
    // breaks become blanks to keep it on one line.
    text.replace(QLatin1String("*/"), QLatin1String("* /"));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

namespace {

constexpr qint64 MAX_TOOL_JSON = 16 * 1024 * 1024;

struct MemoryInput {
    QByteArray bytes;
    int position = 0;
};

int readMemory(unsigned char* buf, int len, bool open, const void* context)
{
    // The opening call delivers no data and leaves the position alone.
    if (open)
        return 0;
    auto* input = static_cast<MemoryInput*>(const_cast<void*>(context));
    if (!input || !buf || input->position >= input->bytes.size())
        return -1;
    // The last piece may be shorter: 300 bytes asked for 128 at a time come as 128, 128 and 44,
    // then -1.
    const int n = std::min(len, int(input->bytes.size()) - input->position);
    std::memcpy(buf, input->bytes.constData() + input->position, size_t(n));
    input->position += n;
    return n;
}

int writeMemory(Buffer128* chunk, bool, bool, const void* context)
{
    auto* output = static_cast<QByteArray*>(const_cast<void*>(context));
    output->append(reinterpret_cast<const char*>(chunk->data), chunk->length);
    return 0;
}

}  // namespace

int readToolJson(const QString& path, Json& json, JsonSelectCallback select, void* user)
{
    MemoryInput input;
    QFile file(path);
    if (!openToolInput(file) || file.size() > MAX_TOOL_JSON) {
        // The callers put json.line in their message, so it is set even though nothing was parsed.
        json.line = 1;
        return JSON_ERR_IO;
    }
    // One byte over the limit is asked for, so a file that grew after the size check is still
    // noticed.
    input.bytes = file.read(MAX_TOOL_JSON + 1);
    if (input.bytes.size() > MAX_TOOL_JSON) {
        json.line = 1;
        return JSON_ERR_IO;
    }
    return json.Parse(readMemory, select, &input, user);
}

int writeToolJson(const QString& path, Json& json)
{
    QByteArray text;
    // A refusal ends here, before the target file is touched.
    if (const int refused = json.Serialize(writeMemory, &text))
        return refused;
    return saveToolFile(path, text);
}

namespace {

void appendIdText(Json& json, int id, const QByteArray& text)
{
    auto* members = new Vector<JsonKeyValue*>();
    auto* idMember = new JsonKeyValue("id");
    idMember->value.setValue(JSON_INT, &id);
    members->append(idMember);
    auto* textMember = new JsonKeyValue("text");
    textMember->value.setValue(JSON_STRING, new String(text.constData()));
    members->append(textMember);
    auto* element = new JsonValue();
    element->setValue(JSON_OBJECT, members);
    // The root must already be an array; saveIdTexts makes it one before the first call.
    json.root.getArray()->append(element);
}

}  // namespace

int saveIdTexts(const QString& path, const QList<QByteArray>& texts)
{
    Json json;
    json.root.setValue(JSON_ARRAY, new Vector<JsonValue*>());
    // Empty texts are left out but keep their number: "A", "", "C" are saved with ids 1 and 3.
    for (int i = 0; i < texts.size(); ++i)
        if (!texts[i].isEmpty())
            appendIdText(json, i + 1, texts[i]);
    return writeToolJson(path, json);
}

const String* idTextOf(JsonValue* element, int* id)
{
    if (!element || element->kind != JSON_OBJECT)
        return nullptr;
    Vector<JsonKeyValue*>* members = element->getObject();
    const int* number = Json::findInt("id", members);
    const String* text = Json::findString("text", members);
    // Without both members `id` is left as it was; its range is for the caller to check.
    if (!number || !text)
        return nullptr;
    *id = *number;
    return text;
}

int firstOverlongRow(const QList<QByteArray>& texts)
{
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].size() > JSON_MAX_STRING)
            return i + 1;
    return 0;
}
