#include "serialmonitor.h"

#include <QHBoxLayout>
#include <QLabel>

SerialMonitor::SerialMonitor(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(new QLabel(tr("No serial link"), this));
}
