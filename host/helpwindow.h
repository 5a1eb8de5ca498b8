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

private:
    Ui::HelpWindow* ui;
};
