#pragma once
// The voice tester tool window.

#include <QDialog>

// STAND-IN (desktop tools): Voicetester is an empty window titled "Voice Tester" that says the tool is
// not built yet.
class Voicetester : public QDialog {
    Q_OBJECT

public:
    explicit Voicetester(QWidget* parent);
};
