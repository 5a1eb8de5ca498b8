#include "voicetester.h"

#include <QLabel>
#include <QVBoxLayout>

Voicetester::Voicetester(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Voice Tester"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("This tool is not available yet."), this));
}
