#include "sxcontrol.h"

#include <QEvent>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

SxControl::SxControl(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SxControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_label = new QLabel(name, this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setFocusPolicy(Qt::NoFocus);  // the keyboard belongs to the window
    m_slider->setMaximum(1);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksAbove);
    layout->addWidget(m_slider);

    connect(m_slider, &QSlider::valueChanged, this, &SxControl::positionChanged);
    setEnabled(false);
}

void SxControl::setType(ControlType type)
{
    if (type == controlType)
        return;
    controlType = type;
    switch (type) {
    case CONTROL_SWITCH2:
        m_slider->setMinimum(0);
        m_slider->removeEventFilter(this);
        setEnabled(true);
        break;
    case CONTROL_SWITCH3:
        m_slider->setMinimum(-1);
        m_slider->removeEventFilter(this);
        setEnabled(true);
        break;
    case CONTROL_BUTTON:
        m_slider->setMinimum(0);
        m_slider->setValue(0);
        m_slider->installEventFilter(this);
        setEnabled(true);
        break;
    default:
        // Range, position and filter stay as they were.
        setEnabled(false);
        break;
    }
    emit positionChanged();
}

int SxControl::getPos() const
{
    const int v = m_slider->value();
    if (controlType == CONTROL_SWITCH3 || v != 0)
        return v * 4000;
    return -4000;
}

void SxControl::move(bool up)
{
    if (!isEnabled())
        return;
    // QSlider clamps to its range.
    m_slider->setValue(m_slider->value() + (up ? 1 : -1));
}

void SxControl::release()
{
    if (controlType == CONTROL_BUTTON)
        m_slider->setValue(0);
}

bool SxControl::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_slider && controlType == CONTROL_BUTTON) {
        // A momentary button springs back when the mouse lets go; the slider still sees the event.
        if (event->type() == QEvent::MouseButtonRelease)
            m_slider->setValue(0);
        // The wheel would press it with nothing to let it go.
        if (event->type() == QEvent::Wheel)
            return true;
    }
    return QWidget::eventFilter(object, event);
}
