#include "fontconverter.h"

#include "characterwidget.h"
#include "fontexport.h"
#include "mainwindow.h"
#include "serialparameters.h"
#include "toolfiles.h"
#include "ui_fontconverter.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

namespace {

// A language file is read whole; nothing the firmware uses comes near this size.
constexpr qint64 MAX_LANGUAGE_FILE = 16 * 1024 * 1024;

const char* const FONT_KEY_SETTING = "fontKey";

// The key of the binary font files, from the window's settings store or the environment; never
// built in, so a checkout holds no key.
bool fontKey(FontKey* key)
{
    auto settings = serialSettings();
    if (settings)
        settings->endGroup();
    const QByteArray stored
        = settings ? settings->value(FONT_KEY_SETTING).toString().toLatin1() : QByteArray();
    if (!stored.isEmpty())
        return parseFontKey(stored, key);
    return parseFontKey(qgetenv("ORVA_FONT_KEY"), key);
}

}  // namespace

FontConverter::FontConverter(QWidget* parent) : QDialog(parent), ui(new Ui::FontConverter)
{
    ui->setupUi(this);
    ui->styleComboBox->setCurrentIndex(0);
    QFont initial(QStringLiteral("Consolas"), 14, QFont::Normal);
    initial.setKerning(false);
    initial.setStyleStrategy(QFont::NoAntialias);
    // The box is narrower than most names: it shows a name from its start, not its end.
    connect(ui->fontComboBox, &QFontComboBox::currentFontChanged, this,
            [this] { ui->fontComboBox->lineEdit()->setCursorPosition(0); });
    ui->fontComboBox->setCurrentFont(initial);
    ui->fontComboBox->lineEdit()->setCursorPosition(0);
    connect(ui->groupAdvanced, &QGroupBox::toggled, this, &FontConverter::updateArea);
    connect(ui->sldSmooth, &QSlider::valueChanged, this, &FontConverter::smoothChanged);
    connect(ui->btnAnalyze, &QPushButton::clicked, this, &FontConverter::analyzeFile);
    updateArea();
}

FontConverter::~FontConverter()
{
    delete ui;
}

QFont FontConverter::chosenFont() const
{
    static const QFont::Weight weights[] = {QFont::Normal, QFont::DemiBold, QFont::Bold, QFont::Black};
    QFont font = ui->fontComboBox->currentFont();
    font.setPixelSize(ui->fontHeightSpin->value());
    const int style = ui->styleComboBox->currentIndex();
    font.setWeight(style >= 0 && style < 4 ? weights[style] : QFont::Normal);
    font.setStyleStrategy(ui->boxMonochrom->isChecked()
                              ? QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferBitmap)
                              : QFont::PreferAntialias);
    return font;
}

void FontConverter::updateArea()
{
    FontConfig config;
    config.font = chosenFont();
    config.advanced = ui->groupAdvanced->isChecked();
    config.height = config.advanced ? ui->heightSpin->value() : QFontMetrics(config.font).height();
    config.offsetY = ui->offsetSpin->value();
    config.offsetX = ui->offsetLeftSpin->value();
    config.bpp4 = ui->box4bpp->isChecked();
    config.width = ui->widthSpin->value();
    config.monochrom = ui->boxMonochrom->isChecked();
    ui->characterWidget->setFont(config);
}

void FontConverter::on_showBtn_clicked()
{
    updateArea();
}
void FontConverter::on_fontComboBox_currentIndexChanged(int)
{
    updateArea();
}
void FontConverter::on_styleComboBox_currentIndexChanged(int)
{
    updateArea();
}
void FontConverter::on_fontHeightSpin_valueChanged(int)
{
    updateArea();
}
void FontConverter::on_boxMonochrom_clicked()
{
    updateArea();
}
void FontConverter::on_box4bpp_clicked()
{
    updateArea();
}
void FontConverter::on_widthSpin_valueChanged(int)
{
    updateArea();
}
void FontConverter::on_heightSpin_valueChanged(int)
{
    updateArea();
}
void FontConverter::on_offsetSpin_valueChanged(int)
{
    updateArea();
}
void FontConverter::on_offsetLeftSpin_valueChanged(int)
{
    updateArea();
}

// The sharpening level is shown only; the rendering does not use it.
void FontConverter::smoothChanged(int value)
{
    ui->lblSmoothLvl->setText(QString::number(value));
    updateArea();
}

// Every character of a language file joins the glyph set; a file that is not UTF-8 adds its
// replacement characters like any other.
void FontConverter::analyzeFile()
{
    const QString path
        = chooseFile(this, tr("Open language file"), tr("Language files (*.jsn);;All files(*.*)"), false);
    QFile file(path);
    if (path.isEmpty() || !openToolInput(file))
        return;
    ui->characterWidget->appendChars(QString::fromUtf8(file.read(MAX_LANGUAGE_FILE)));
}

void FontConverter::on_saveBtn_clicked()
{
    const QString path
        = chooseFile(this, tr("Save header file"), tr("Header files (*.h);;All files(*.*)"), true);
    if (path.isEmpty())
        return;
    const FontExportSettings settings = exportSettings(path);
    std::vector<BitmapChar2>& glyphs = ui->characterWidget->glyphs();
    const FontExportValues values = renderGlyphs(glyphs, settings);
    // Both files keep a glyph's width in one byte: a wider glyph would come out with the wrong
    // width, and every reader would then walk its bitmap wrongly.
    if (values.maxWidth > MAX_GLYPH_WIDTH) {
        warn(tr("Error font: a character is %1 pixels wide, more than %2; choose a smaller font height")
                 .arg(values.maxWidth)
                 .arg(MAX_GLYPH_WIDTH));
        return;
    }
    if (saveToolFile(path, fontHeaderText(glyphs, values, settings)) != 0) {
        warn(tr("Error font header: Unable to open file"));
        return;
    }
    const QString binary = binaryFileName(path);
    // A header named "x.bin" would be replaced by the binary file written after it.
    if (QFileInfo(binary) == QFileInfo(path)) {
        warn(tr("Error font binary: the binary file would replace the header file"));
        return;
    }
    writeBinary(binary, values, settings);
}

FontExportSettings FontConverter::exportSettings(const QString& path) const
{
    FontExportSettings settings;
    settings.headerPath = path;
    settings.advanced = ui->groupAdvanced->isChecked();
    settings.offsetX = ui->offsetLeftSpin->value();
    settings.offsetY = ui->offsetSpin->value();
    settings.fontDescription = ui->fontComboBox->currentFont().toString();
    settings.fontHeight = ui->fontHeightSpin->value();
    settings.monochrom = ui->boxMonochrom->isChecked();
    settings.bpp4 = ui->box4bpp->isChecked();
    settings.bold = ui->styleComboBox->currentIndex() != 0;
    settings.languageCode = ui->lnLangCode->text().toLocal8Bit();
    return settings;
}

// The header stays as written whatever becomes of the binary file.
void FontConverter::writeBinary(const QString& path, const FontExportValues& values,
                                const FontExportSettings& settings)
{
    FontKey key;
    if (!fontKey(&key)) {
        warn(tr("Error font binary: no font key. Set \"fontKey\" in the emulator's settings, or "
                "ORVA_FONT_KEY, to 16 printable ASCII characters."));
        return;
    }
    const QByteArray bytes = fontBinary(ui->characterWidget->glyphs(), values, settings.languageCode, key);
    if (saveToolFile(path, bytes) != 0)
        warn(tr("Error font binary: Unable to open file"));
}

void FontConverter::warn(const QString& text)
{
    QMessageBox::warning(this, tr("Error operation"), text);
}
