#pragma once
// The serial link's state at the right of the status bar.

#include <QWidget>

// STAND-IN (serial device link): SerialMonitor shows "No serial link" only; there is no port
// chooser, no connection icon and no polling timer yet.
class SerialMonitor : public QWidget {
    Q_OBJECT

public:
    explicit SerialMonitor(QWidget* parent);
};
