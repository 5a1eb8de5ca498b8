#pragma once
// The About window: product name, version, notice and the keyboard layout.

#include <QDialog>

namespace Ui {
class HelpWindow;
}

class HelpWindow : public QDialog {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Grows the window to its text at its width: the keys box without a scroll bar, every
    // line of the labels.
    void fitToText();

    Ui::HelpWindow* ui;
};
