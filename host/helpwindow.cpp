#include "qtapplication.h"  // first: keeps X11's Display typedef out of the firmware's way

#include "helpwindow.h"
#include "ui_helpwindow.h"

#include <QTextDocument>

#include <cmath>

#if defined(__clang__)
#define COMPILER_TEXT "Clang " __clang_version__
#elif defined(__GNUC__)
#define COMPILER_TEXT "GCC " __VERSION__
#else
#define COMPILER_TEXT "an unknown compiler"
#endif

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), ui(new Ui::HelpWindow)
{
    ui->setupUi(this);
    ui->version->setText(tr("<p>Version 6.03. Built with Qt %1 and %2.<br/>Build date: %3</p>")
                             .arg(QString::fromLatin1(QT_VERSION_STR), QStringLiteral(COMPILER_TEXT),
                                  QStringLiteral(__DATE__)));
}

HelpWindow::~HelpWindow()
{
    delete ui;
}

void HelpWindow::showEvent(QShowEvent* event)
{
    // The children have their widths now and the window is not on screen yet.
    QDialog::showEvent(event);
    fitToText();
}

void HelpWindow::fitToText()
{
    QTextEdit* keys = ui->textEdit;
    keys->document()->setTextWidth(keys->viewport()->width());
    keys->setFixedHeight(int(std::ceil(keys->document()->size().height())) + 2 * keys->frameWidth());
    const int height = layout()->totalHeightForWidth(width());
    if (height > this->height())
        resize(width(), height);
    // The keys' box is fitted to this width: narrower or lower, the text would not fit.
    setMinimumSize(width(), qMax(height, this->height()));
}
