#pragma once
// The voice tester: a voice rules file loaded into a Voice of the tester's own, and the list of
// sound fragments it composes for a chosen label, value, number of decimals and unit.

#include <QDialog>

#include <memory>

class Voice;

namespace Ui {
class Voicetester;
}

// The unit the tester composes with: the fixed unit of one of its six test labels (any case), else
// `chosen`.
QByteArray voiceTestUnit(const QByteArray& label, const QByteArray& chosen);
// The value times 10^decimals, rounded half away from zero.
int voiceTestValue(double value, int decimals);

class Voicetester : public QDialog {
    Q_OBJECT

public:
    explicit Voicetester(QWidget* parent);
    ~Voicetester() override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

private:
    Ui::Voicetester* ui;
    std::unique_ptr<Voice> voice;
};
