#pragma once
// The message-table converter: the 760 UI messages of a language, one editable row each, moved
// between the table and the JSON language file, a CSV file and a C table.

#include <QByteArray>
#include <QFrame>
#include <QList>

class QTimer;

namespace Ui {
class Localeconverter;
}

// The C table of the texts: the template's first line with "<LNG>" for the language, "{", one
// "  \"text\",\n" entry a text (quote, backslash and control characters escaped), "};" without a
// line feed.
QByteArray localeHeaderText(const QList<QByteArray>& texts);
// One CSV line per text: id (from 1), the built-in English text and the text, ';' between them.
// A field holding ';', '"' or a line break, or beginning or ending with white space, is quoted,
// quotes doubled.
QByteArray localeCsvText(const QList<QByteArray>& texts);

// The translations of a CSV file, as the importer takes them.
struct CsvImport {
    QList<int> ids;           // 1 .. 760
    QList<QByteArray> texts;  // beside ids
    int errorLine = 0;        // the line of an unterminated quote; 0 when the file reads whole
    int records = 0;          // lines with at least one ';'
    int notUtf8Line = 0;      // the line of the first translation that is not UTF-8; 0 when none
};
// Reads CSV text: the first field as a decimal id, the last field as the translation (an unquoted
// field trimmed, a quoted one as it stands), kept for ids 1..`rows` and at most 40 characters.
CsvImport parseLocaleCsv(const QByteArray& text, int rows);

class Localeconverter : public QFrame {
    Q_OBJECT

public:
    explicit Localeconverter(QWidget* parent);
    ~Localeconverter() override;

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_3_clicked();

private:
    // The firmware's message table is read (and switched) on the firmware thread between its
    // ticks; the texts come back in `copied`.
    static void copyLocale(void* context);
    void requestCopy(bool switchLanguage, const QByteArray& code);
    bool firmwareServes() const;
    void pollCopy();
    void runCopyHere();
    void applyCopy();

    QList<QByteArray> cellTexts() const;
    void setCell(int row, const QByteArray& text);
    void fail(const QString& text);

    Ui::Localeconverter* ui;
    QTimer* poll;
    enum class CopyState { Idle, Waiting, Posted } state = CopyState::Idle;
    bool labelsSet = false;
    bool queued = false;  // another language was chosen while a copy ran
    QByteArray queuedCode;
    // Handed to the firmware thread with the task and read back once it has run.
    bool switchLanguage = false;
    QByteArray code;
    QList<QByteArray> copied;
    bool copyRan = false;
};
