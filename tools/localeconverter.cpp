/*
 * Shows a language's messages in an editable table and moves them between that table, the firmware
 * and three file formats. Row i stands for message id i + 1 throughout. A language choice goes
 * through requestCopy and a small state machine (Idle, Waiting, Posted) polled by a timer:
 * copyLocale runs on the firmware thread, or here when no firmware serves, and applyCopy then
 * fills the cells. The members handed to copyLocale must not change while a copy is under way, so
 * a further choice is queued. Loading checks a file before the first cell changes; saving gathers
 * the cells with cellTexts and formats them.
 */
#include "localeconverter.h"

#include "mainwindow.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "toolfiles.h"
#include "ui_localeconverter.h"

#include <QFile>
#include <QMessageBox>
#include <QStringDecoder>
#include <QTimer>

namespace {

// Counted in code points, not bytes: a two-byte accented letter counts once. parseLocaleCsv skips
// a longer translation without an error, so its row keeps the text it had.
constexpr int MAX_CSV_CHARS = 40;
// 16,777,216 bytes, well within what CsvReader's int position can count.
constexpr qint64 MAX_CSV_FILE = 16 * 1024 * 1024;
const char* const JSON_FILTER = "Json files (*.jsn);;All files(*.*)";
const char* const CSV_FILTER = "CSV files (*.csv);;All files(*.*)";

// A text inside a C string literal.
QByteArray cLiteral(const QByteArray& text)
{
    // Works byte by byte: the bytes of a multi-byte UTF-8 character are 0x80 or above, match no
    // case and pass unchanged.
    QByteArray out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Quoted when it holds a separator, a quote or a line break, or begins or ends with white space:
// the import trims a field that is not quoted ("Product " would lose its blank).
QByteArray csvField(const QByteArray& text)
{
    if (!text.contains(';') && !text.contains('"') && !text.contains('\n') && !text.contains('\r')
        && text == text.trimmed())
        return text;
    // The inner quotes are doubled before the outer pair is added, or the outer pair would be
    // doubled too: a"b becomes "a""b".
    QByteArray quoted = text;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

// Splits CSV text into records of fields; a quoted field may hold ';', doubled quotes and line
// breaks. `quoted` tells, per record, whether its last field was quoted.
struct CsvRecord {
    QList<QByteArray> fields;
    bool lastQuoted = false;
};

// Call next() until it returns false; errorLine then tells the end of the text (0) from an
// unterminated quote.
class CsvReader {
public:
    explicit CsvReader(const QByteArray& text) : text(text) {}

    // The next record; false at the end or on an unterminated quote (errorLine then set).
    bool next(CsvRecord& record)
    {
        record = CsvRecord();
        // A line feed at the very end adds no record, while a blank line within the text gives a
        // record with one empty field.
        if (position >= text.size())
            return false;
        QByteArray field;
        bool quoted = false;
        while (position < text.size()) {
            const char c = text[position++];
            // A quote opens a quoted part only at the start of a field; in 5" it is an ordinary
            // character.
            if (c == '"' && field.isEmpty() && !quoted) {
                quoted = true;
                if (!readQuoted(field))
                    return false;
            } else if (c == ';') {
                record.fields << field;
                field.clear();
                // Restarted with each field, so that at the end of the record the flag describes
                // the last one.
                quoted = false;
            } else if (c == '\n') {
                ++line;
                break;
            } else if (c != '\r') {
                // A carriage return is dropped here, so CRLF ends a record just as LF does; inside
                // quotes readQuoted keeps it.
                field += c;
            }
        }
        record.fields << field;
        record.lastQuoted = quoted;
        return true;
    }

    int errorLine = 0;
    int line = 1;

private:
    // Entered behind the opening quote. From a""b" it takes a"b and leaves the position behind the
    // closing quote.
    bool readQuoted(QByteArray& field)
    {
        // A missing quote swallows the rest of the text, so the error names the line where the
        // field began.
        const int start = line;
        while (position < text.size()) {
            const char c = text[position++];
            if (c == '\n')
                ++line;
            if (c != '"') {
                field += c;
            } else if (position < text.size() && text[position] == '"') {
                field += '"';
                ++position;
            } else {
                return true;
            }
        }
        errorLine = start;
        return false;
    }

    // A reference: the bytes must outlive the reader.
    const QByteArray& text;
    int position = 0;
};

// A file saved in a legacy code page would come in with its accented letters replaced.
bool isUtf8(const QByteArray& text)
{
    // Stateless makes a character cut off at the end of the text an error instead of state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so this must come before
    // hasError().
    const QString decoded = decoder(text);
    return !decoder.hasError();
}

}  // namespace

QByteArray localeHeaderText(const QList<QByteArray>& texts)
{
    QByteArray entries;
    for (const QByteArray& text : texts)
        entries += "  \"" + cLiteral(text) + "\",\n";
    return "static const char*  const  Messages_<LNG>[MESSAGES_SIZE]= \n{\n  " + entries + "\n};";
}

QByteArray localeCsvText(const QList<QByteArray>& texts)
{
    QByteArray csv = "ID;Original;Translation\n";
    for (int i = 0; i < texts.size(); ++i)
        csv += QByteArray::number(i + 1) + ';' + csvField(Locale::getDefault(LocaleMessages(i))) + ';'
            + csvField(texts[i]) + '\n';
    return csv;
}

CsvImport parseLocaleCsv(const QByteArray& text, int rows)
{
    CsvImport result;
    CsvReader reader(text);
    CsvRecord record;
    // The line is taken before next() moves on: a record with line breaks inside quotes is
    // reported at its first line.
    for (int line = reader.line; reader.next(record); line = reader.line) {
        if (record.fields.size() < 2)
            continue;
        ++result.records;
        bool ok = false;
        // The heading line fails here, as "ID" is no number. It has been counted in records all
        // the same.
        const int id = record.fields.first().toInt(&ok, 10);
        // The counterpart of csvField: a quoted "Product " keeps its blank, an unquoted field
        // loses the white space around it.
        const QByteArray last = record.lastQuoted ? record.fields.last() : record.fields.last().trimmed();
        if (!ok || id <= 0 || id > rows)
            continue;
        if (!isUtf8(last) && result.notUtf8Line == 0)
            result.notUtf8Line = line;
        if (QString::fromUtf8(last).toUcs4().size() > MAX_CSV_CHARS)
            continue;
        // An id that occurs twice is kept twice; the caller fills cells in this order, so the
        // later text wins.
        result.ids << id;
        result.texts << last;
    }
    result.errorLine = reader.errorLine;
    return result;
}

Localeconverter::Localeconverter(QWidget* parent) : QFrame(parent), ui(new Ui::Localeconverter)
{
    // The on_... slots have no connect call here: setupUi connects them by name, so renaming a
    // slot or its widget cuts the link.
    ui->setupUi(this);
    ui->table->setRowCount(MESSAGE_COUNT);
    poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &Localeconverter::pollCopy);
    // The row labels and cells come from the firmware's table as it stands now.
    requestCopy(false, QByteArray());
}

Localeconverter::~Localeconverter()
{
    // A posted task carries this object's address, so it is withdrawn before the members go.
    cancelHostTask(this);
    delete ui;
}

// ---- the firmware's message table ------------------------------------------------------------

void Localeconverter::copyLocale(void* context)
{
    // May run on the firmware thread, so it touches no widget and leaves its result in `copied`.
    auto* self = static_cast<Localeconverter*>(context);
    if (self->switchLanguage)
        ::locale.setLocale(self->code.constData(), false);
    self->copied.clear();
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
        const String* text = Locale::get(LocaleMessages(i));
        self->copied << QByteArray(text->text, text->length);
    }
    self->copyRan = true;
}

bool Localeconverter::firmwareServes() const
{
    return ::window && ::window->firmwareRunning() && !::window->firmwareReturned();
}

void Localeconverter::requestCopy(bool switchTo, const QByteArray& language)
{
    if (state != CopyState::Idle) {
        // Just the newest choice is remembered: two choices made during one copy lead to one more
        // copy, for the second.
        queued = true;
        queuedCode = language;
        return;
    }
    switchLanguage = switchTo;
    code = language;
    copyRan = false;
    state = CopyState::Waiting;
    // Polled at once: with no firmware serving, the table is filled before this returns and the
    // timer is not needed.
    pollCopy();
    if (state != CopyState::Idle)
        poll->start(10);
}

void Localeconverter::pollCopy()
{
    if (state == CopyState::Waiting) {
        if (!firmwareServes())
            return runCopyHere();
        // Another tool's task may be pending: try again on the next poll.
        if (postHostTask(copyLocale, this))
            state = CopyState::Posted;
        return;
    }
    if (state != CopyState::Posted)
        return;
    // Not pending: the firmware has run it (the lock orders its writes before this read).
    if (!hostTaskPending())
        return applyCopy();
    // The firmware stopped with the task still pending, so waiting on would never end.
    if (!firmwareServes())
        runCopyHere();
}

void Localeconverter::runCopyHere()
{
    // No firmware thread will run it: withdrawn first, so that it runs once.
    cancelHostTask(this);
    // The firmware may have run the task just before it was withdrawn; its texts are then used as
    // they are.
    if (!copyRan)
        copyLocale(this);
    applyCopy();
}

void Localeconverter::applyCopy()
{
    // Timer and state are reset before the queued request below: it may start the timer again, and
    // in any state but Idle it would only queue itself once more.
    poll->stop();
    state = CopyState::Idle;
    // The headings come from the first copy and stay; a later language changes the cells alone.
    if (!labelsSet) {
        QStringList labels;
        for (const QByteArray& text : copied)
            labels << QString::fromUtf8(text);
        ui->table->setVerticalHeaderLabels(labels);
        labelsSet = true;
    }
    // Every row is overwritten, edits included.
    for (int i = 0; i < copied.size(); ++i)
        setCell(i, copied[i]);
    if (queued) {
        queued = false;
        requestCopy(true, queuedCode);
    }
}

// ---- cells -------------------------------------------------------------------------------------

QList<QByteArray> Localeconverter::cellTexts() const
{
    QList<QByteArray> texts;
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
        const QTableWidgetItem* item = ui->table->item(i, 0);
        // A cell without an item gives an empty text, so the list has one entry per message and
        // index + 1 remains the id.
        texts << (item ? item->text().toUtf8() : QByteArray());
    }
    return texts;
}

void Localeconverter::setCell(int row, const QByteArray& text)
{
    // The table owns the new item and deletes the one it replaces.
    ui->table->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(text)));
}

void Localeconverter::fail(const QString& text)
{
    QMessageBox::warning(this, tr("Error operation"), text);
}

// ---- the buttons -------------------------------------------------------------------------------

void Localeconverter::on_comboBox_currentIndexChanged(int)
{
    // The entry's text itself is the language code given to the firmware.
    requestCopy(true, ui->comboBox->currentText().toUtf8());
}

void Localeconverter::on_pushButton_clicked()
{
    const QString path = chooseFile(this, tr("Open json language file"), tr(JSON_FILTER), false);
    if (path.isEmpty())
        return;
    Json json;
    if (readToolJson(path, json) != JSON_OK)
        return fail(tr("Unable to read the language file. Line: %1").arg(json.line));
    if (json.root.kind != JSON_ARRAY)
        return fail(tr("The language file holds no array of texts."));
    const Vector<JsonValue*>* elements = json.root.getArray();
    // Merges into the table: rows whose id is absent from the file keep their text, and ids
    // outside the table are ignored.
    for (int i = 0; i < elements->count; ++i) {
        int id = 0;
        const String* text = idTextOf(elements->data[i], &id);
        if (text && id >= 1 && id <= MESSAGE_COUNT)
            setCell(id - 1, QByteArray(text->text, text->length));
    }
}

void Localeconverter::on_pushButton_2_clicked()
{
    const QString path = chooseFile(this, tr("Save json language file"), tr(JSON_FILTER), true);
    if (path.isEmpty())
        return;
    const QList<QByteArray> texts = cellTexts();
    // The reader takes no longer string: such a file would not open again.
    if (const int row = firstOverlongRow(texts))
        return fail(tr("The text of id %1 is longer than %2 bytes.").arg(row).arg(JSON_MAX_STRING));
    if (saveIdTexts(path, texts) != 0)
        fail(tr("Unable to save the language file."));
}

void Localeconverter::on_pushButton_5_clicked()
{
    const QString path = chooseFile(this, tr("Open CSV language file"), tr(CSV_FILTER), false);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!openToolInput(file) || file.size() > MAX_CSV_FILE)
        return fail(tr("Unable to read the CSV file."));
    const CsvImport csv = parseLocaleCsv(file.read(MAX_CSV_FILE), MESSAGE_COUNT);
    if (csv.errorLine)
        return fail(tr("Unterminated quote in the CSV file. Line: %1").arg(csv.errorLine));
    if (csv.notUtf8Line)
        return fail(tr("The CSV file is not UTF-8 text. Line: %1").arg(csv.notUtf8Line));
    if (csv.records == 0)
        return fail(tr("The CSV file holds no line of the form id;original;translation."));
    // Reached only when the file passed the checks above, so a refused file changes no cell.
    for (int i = 0; i < csv.ids.size(); ++i)
        setCell(csv.ids[i] - 1, csv.texts[i]);
}

void Localeconverter::on_pushButton_4_clicked()
{
    const QString path = chooseFile(this, tr("Save CSV language file"), tr(CSV_FILTER), true);
    if (path.isEmpty())
        return;
    if (saveToolFile(path, localeCsvText(cellTexts())) != 0)
        QMessageBox::critical(this, tr("Error"), tr("Unable to save CSV"));
}

void Localeconverter::on_pushButton_6_clicked()
{
    const QString path
        = chooseFile(this, tr("Save header language file"), tr("Header files (*.h);;All files(*.*)"), true);
    if (path.isEmpty())
        return;
    if (saveToolFile(path, localeHeaderText(cellTexts())) != 0)
        fail(tr("Unable to save the header file."));
}

void Localeconverter::on_pushButton_3_clicked()
{
    close();
}
