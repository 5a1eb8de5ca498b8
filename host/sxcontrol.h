#pragma once
// One transmitter switch (Sa..Sj) on the window: a name above a small slider. The control
// type the firmware gives the switch decides its range and whether it springs back.

#include <QWidget>

#include "model/control.h"

class QLabel;
class QSlider;

class SxControl : public QWidget {
    Q_OBJECT

public:
    SxControl(const QString& name, QWidget* parent);

    // Follows the firmware's type of this switch; nothing when it is unchanged.
    void setType(ControlType type);
    ControlType type() const { return controlType; }

    // Raw position for the firmware: -4000, 0 or 4000.
    int getPos() const;
    // One position right (up) or left; nothing while the widget is disabled.
    void move(bool up);
    // The key of a momentary switch was let go.
    void release();

    QSlider* slider() const { return m_slider; }

signals:
    // The slider moved or the type changed, so getPos may give something else.
    void positionChanged();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    ControlType controlType = CONTROL_NONE;
    QLabel* m_label;
    QSlider* m_slider;
};
