#pragma once
// The device-language converter tool window.

#include <QWidget>

// STAND-IN (desktop tools): localeDevConverter is an empty window titled "Device Localization" that says the
// tool is not built yet.
class localeDevConverter : public QWidget {
    Q_OBJECT

public:
    explicit localeDevConverter(QWidget* parent);
};
