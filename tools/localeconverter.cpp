#include "localeconverter.h"

#include <QLabel>
#include <QVBoxLayout>

Localeconverter::Localeconverter(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Localization"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("This tool is not available yet."), this));
}
