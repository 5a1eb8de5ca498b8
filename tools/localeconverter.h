#pragma once
// The message-table converter tool window.

#include <QWidget>

// STAND-IN (desktop tools): Localeconverter is an empty window titled "Localization" that says the tool is
// not built yet.
class Localeconverter : public QWidget {
    Q_OBJECT

public:
    explicit Localeconverter(QWidget* parent);
};
