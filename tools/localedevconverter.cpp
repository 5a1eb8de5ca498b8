/*
 * Lets a user translate the texts of a device file, shown as row headings, in the single column
 * beside them. Opening a device file sets the rows, opening a translation fills the cells, and
 * saving writes each filled row with its row number as id. Both opening handlers read through
 * openTexts, which reports a refused file itself, so they simply return when it gives false. The
 * heading width is a global that outlives the window.
 */
#include "localedevconverter.h"

#include "mainwindow.h"
#include "toolfiles.h"
#include "ui_localedevconverter.h"

#include <QHeaderView>
#include <QMessageBox>

// Other open windows take up a change when they next call applyHeaderWidth themselves.
int headerWidth = 300;

namespace {

constexpr int HEADER_STEP = 10;
const char* const JSON_FILTER = "Json files (*.jsn);;All files(*.*)";

// The texts of the valid elements ("id" at least 1 and a "text"), in array order.
QStringList validTexts(const Json& json)
{
    QStringList texts;
    const Vector<JsonValue*>* elements = json.root.getArray();
    for (int i = 0; elements && i < elements->count; ++i) {
        int id = 0;
        const String* text = idTextOf(elements->data[i], &id);
        // An invalid element becomes a null string instead of being left out, so the list index
        // stays the array position.
        texts << (text && id >= 1 ? QString::fromUtf8(text->text, text->length) : QString());
    }
    return texts;
}

}  // namespace

localeDevConverter::localeDevConverter(QWidget* parent) : QWidget(parent), ui(new Ui::localeDevConverter)
{
    ui->setupUi(this);
    applyHeaderWidth();
}

localeDevConverter::~localeDevConverter()
{
    delete ui;
}

void localeDevConverter::applyHeaderWidth()
{
    ui->dataTab->verticalHeader()->setFixedWidth(headerWidth);
}

void localeDevConverter::fail(const QString& text)
{
    QMessageBox::warning(this, tr("Error operation"), text);
}

bool localeDevConverter::openTexts(QStringList* texts)
{
    const QString path = chooseFile(this, tr("Open json language file"), tr(JSON_FILTER), false);
    // A cancelled dialog ends without a message; the refusals below call fail() first. `texts` is
    // untouched in each of these cases.
    if (path.isEmpty())
        return false;
    Json json;
    if (readToolJson(path, json) != JSON_OK) {
        fail(tr("Unable to read the file. Line: %1").arg(json.line));
        return false;
    }
    if (json.root.kind != JSON_ARRAY) {
        fail(tr("The file holds no array of texts."));
        return false;
    }
    *texts = validTexts(json);
    return true;
}

void localeDevConverter::on_pB_devOpen_clicked()
{
    QStringList texts;
    if (!openTexts(&texts))
        return;
    QStringList headings;
    // Null entries get no row, so the row count is the number of valid texts.
    for (const QString& text : texts)
        if (!text.isNull())
            headings << text;
    ui->dataTab->clearContents();
    // The rows must exist before the labels are set, as labels go to existing rows.
    ui->dataTab->setRowCount(int(headings.size()));
    ui->dataTab->setVerticalHeaderLabels(headings);
    applyHeaderWidth();
    ui->pB_transOpen->setEnabled(true);
    ui->pB_resizeM->setEnabled(true);
    ui->pB_resizeP->setEnabled(true);
}

void localeDevConverter::on_pB_transOpen_clicked()
{
    QStringList texts;
    if (!openTexts(&texts))
        return;
    // Placed by array position, not by id: the ids of a saved translation may have gaps.
    ui->dataTab->clearContents();
    // Elements beyond the last row are dropped; with fewer elements than rows, the remaining cells
    // stay empty after the clearing above.
    for (int row = 0; row < texts.size() && row < ui->dataTab->rowCount(); ++row)
        if (!texts[row].isNull())
            ui->dataTab->setItem(row, 0, new QTableWidgetItem(texts[row]));
    ui->pB_transSave->setEnabled(true);
}

void localeDevConverter::on_pB_transSave_clicked()
{
    const QString path = chooseFile(this, tr("Save json language file"), tr(JSON_FILTER), true);
    if (path.isEmpty())
        return;
    QList<QByteArray> texts;
    for (int row = 0; row < ui->dataTab->rowCount(); ++row) {
        const QTableWidgetItem* item = ui->dataTab->item(row, 0);
        // Empty cells stay in the list to keep index + 1 equal to the row; saveIdTexts then leaves
        // them out of the file.
        texts << (item ? item->text().toUtf8() : QByteArray());
    }
    // The reader takes no longer string: such a file would not open again.
    if (const int row = firstOverlongRow(texts))
        return fail(tr("The translation of row %1 is longer than %2 bytes.").arg(row).arg(JSON_MAX_STRING));
    if (saveIdTexts(path, texts) != 0)
        fail(tr("Unable to save the translation file."));
}

void localeDevConverter::on_pB_resizeP_clicked()
{
    headerWidth += HEADER_STEP;
    applyHeaderWidth();
}

void localeDevConverter::on_pB_resizeM_clicked()
{
    // Stops at 0, since a width cannot be negative: from 300, thirty presses reach 0 and further
    // ones change nothing.
    headerWidth = std::max(0, headerWidth - HEADER_STEP);
    applyHeaderWidth();
}

void localeDevConverter::on_pB_Close_clicked()
{
    close();
}
