/*
 * Tries out a voice rules file by hand: one button loads the file into the dialog's own Voice,
 * another composes speech for the values set in the widgets. Loading refills the label list, and
 * composing reads the label back from it as text. Composing then fills a Telemetry, lets the Voice
 * turn it into fragments and prints the number and the fragment names.
 */
#include "voicetester.h"

#include "audio/voice.h"
#include "mainwindow.h"
#include "runtime/telemetry.h"
#include "ui_voicetester.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cmath>
#include <cstring>

namespace {

struct TestLabel {
    const char* label;
    const char* unit;
};
// "Teplota": a single-byte degree sign and C, the Celsius unit the conversion knows.
const TestLabel TEST_LABELS[] = {{"Vyska", "m"},
                                 {"Napeti", "V"},
                                 {"Kapacita", "Ah"},
                                 {"Tlak", "hPa"},
                                 {"Proud", "A"},
                                 {"Teplota",
                                  "\xB0"
                                  "C"}};

// Copies at most size - 1 bytes and the terminator.
void copyField(char* field, size_t size, const QByteArray& text)
{
    // The limit counts bytes, not characters, and size must be at least 1 or the subtraction
    // wraps.
    const size_t n = std::min(size - 1, size_t(text.size()));
    std::memcpy(field, text.constData(), n);
    field[n] = 0;
}

}  // namespace

QByteArray voiceTestUnit(const QByteArray& label, const QByteArray& chosen)
{
    // A match overrides the chosen unit: "tlak" gives "hPa" even when "m" is chosen.
    for (const TestLabel& test : TEST_LABELS)
        if (qstricmp(label.constData(), test.label) == 0)
            return QByteArray(test.unit);
    return chosen;
}

int voiceTestValue(double value, int decimals)
{
    // 1.25 with 1 decimal becomes 12.5 and gives 13. The result has to fit an int.
    return int(std::lround(value * std::pow(10.0, decimals)));
}

Voicetester::Voicetester(QWidget* parent) : QDialog(parent), ui(new Ui::Voicetester), voice(new Voice())
{
    ui->setupUi(this);
    // setupUi must run first: it creates the button and connects the slots by their
    // on_<object>_clicked names.
    ui->pushButton_3->hide();
}

Voicetester::~Voicetester()
{
    delete ui;
}

void Voicetester::on_pushButton_2_clicked()
{
    const QString path
        = chooseFile(this, tr("Open json voice file"), tr("Json files (*.jsn);;All files(*.*)"), false);
    if (path.isEmpty())
        return;
    // The voice reads the file through a handle of its own, never the firmware's shared one.
    const int failed = voice->setLocaleFile(path.toUtf8().constData());
    // Cleared before the result is checked, so a failed load leaves no labels of the previous
    // file.
    ui->comboBox->clear();
    ui->textEdit->clear();
    if (failed) {
        QMessageBox::warning(this, tr("Error loading file"),
                             tr("Error loading voice file. Line:") + QString::number(voice->errorLine));
        return;
    }
    // "Test" has no fixed unit, so it is composed with the chosen one.
    ui->comboBox->addItem(QStringLiteral("Test"));
    for (int i = 0; const char* label = voice->getLabel(i); ++i)
        ui->comboBox->addItem(QString::fromUtf8(label));
}

void Voicetester::on_pushButton_clicked()
{
    // The row's position is the number of decimals, so the first row means 0.
    const int decimals = ui->comboBox_2->currentIndex();
    const QByteArray label = ui->comboBox->currentText().toUtf8();
    Telemetry value;
    copyField(value.label, sizeof value.label, label);
    copyField(value.unit, sizeof value.unit, voiceTestUnit(label, ui->comboBox_3->currentText().toUtf8()));
    // The same integer feeds the voice and the printed number, so both show the rounded value.
    const int scaled = voiceTestValue(ui->doubleSpinBox->value(), decimals);
    value.setValue(1, scaled, uint8_t(decimals));

    Vector<Filestr> files;
    voice->processVoiceOutput(&value, files);

    String number;
    number.int2string(scaled, uint8_t(decimals), 0, ',', false);
    QString text
        = QStringLiteral("< ") + QString::fromUtf8(number.text, number.length) + QStringLiteral(" >");
    for (unsigned i = 0; i < files.count; ++i)
        text += QLatin1Char('[') + QString::fromUtf8(files.data[i].name) + QLatin1Char(']');
    ui->textEdit->setPlainText(text);
}

void Voicetester::on_pushButton_3_clicked()
{
    QStringList found;
    for (const QFileInfo& drive : QDir::drives())
        if (QFileInfo::exists(drive.absolutePath() + QStringLiteral("./Config") + QStringLiteral("/")
                              + QStringLiteral("./Config.jsn")))
            found << drive.absolutePath();
    QMessageBox::information(this, tr("Available drives"), found.join(QStringLiteral(", ")));
}
