#include "localedevconverter.h"

#include <QLabel>
#include <QVBoxLayout>

localeDevConverter::localeDevConverter(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Device Localization"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("This tool is not available yet."), this));
}
