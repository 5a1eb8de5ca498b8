/*
 * Shows the serial link's state in the status bar and lets the user choose its port. A timer
 * drives SerialMonitor::step(), which takes a snapshot from DeviceSimulate::status() and brings
 * the tooltip, chooser and icon into line with it. A choice travels the other way: SerialComboBox
 * passes the name to DeviceSimulate::choosePort() and, if it is taken, emits portChosen. That
 * signal sets portExpected, by which a later step recognises a refused or lost port and shows its
 * error again.
 */
#include "serialmonitor.h"

#include "devicesimulate.h"
#include "xsim.h"

#include "platform/hostserialport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

namespace {

constexpr int STEP_MS = 100;
constexpr int ERROR_MS = 5000;

// The link's error as plain text: the tooltip and the status bar show text, not markup.
QString plainError(const QString& error)
{
    return QString(error).replace("<b>", "").replace("</b>", "").replace("<br>", " ");
}

}  // namespace

SerialComboBox::SerialComboBox(QWidget* parent) : QComboBox(parent)
{
    // activated comes only from the user's choice, not from setCurrentIndex(), so fillPortsInfo()
    // and step() can move the selection without choosing a port.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &SerialComboBox::setSerialPort);
    QStyleOptionComboBox option;
    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    setMinimumWidth(fontMetrics().boundingRect("ttyUSB99_").width() + field.width());
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fillPortsInfo();
}

void SerialComboBox::showPopup()
{
    // Listed anew at each opening, so a port plugged in meanwhile can be chosen.
    fillPortsInfo();
    QComboBox::showPopup();
}

void SerialComboBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void SerialComboBox::fillPortsInfo()
{
    clear();
    // The first item added to an empty box becomes current, so the early return below leaves
    // "None" selected.
    addItem(tr("None"));
    const LinkStatus link = DeviceSimulate::status();
    if (!link.exists)
        return;
    const QString& stored = link.portName;
    // The lambda captures nothing; the chooser reaches it through the context argument.
    HostSerialPort::listPorts(
        [](const char* name, void* box) {
            const QString port = QString::fromUtf8(name);
            // The name is stored as the item's data as well as its text. "None" has no data, so
            // setSerialPort() reads it as an empty name whatever its translation.
            static_cast<SerialComboBox*>(box)->addItem(port, port);
        },
        this);
    int index = findData(stored);
    if (index < 0 && !stored.isEmpty() && link.open) {
        addItem(stored, stored);
        // The added item is the last: with "None" and one listed port before it, count() is 3 and
        // the index 2.
        index = count() - 1;
    }
    if (index > 0)
        setCurrentIndex(index);
}

void SerialComboBox::setSerialPort()
{
    const QString name = currentData().toString();
    if (DeviceSimulate::choosePort(name))
        emit portChosen(name);
}

SerialMonitor::SerialMonitor(QWidget* parent)
    : QWidget(parent), connectedIcon(":/Resources/nm_adhoc.png"),
      disconnectedIcon(":/Resources/nm_no_connection.png")
{
    combo = new SerialComboBox(this);
    combo->setFocusPolicy(Qt::NoFocus);
    icon = new QLabel(this);
    // As wide as the wider icon, so a change of state does not shift the layout.
    icon->setFixedWidth(qMax(connectedIcon.width(), disconnectedIcon.width()));
    // Set directly, because showIcon(false) would return at once: connected already starts as
    // false.
    icon->setPixmap(disconnectedIcon);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(combo);
    layout->addWidget(icon);
    // Choosing "None" clears the expectation, so closing a port on purpose does not count as a
    // loss.
    connect(combo, &SerialComboBox::portChosen, this,
            [this](const QString& name) { portExpected = !name.isEmpty(); });
    connect(&timer, &QTimer::timeout, this, &SerialMonitor::step);
    timer.start(STEP_MS);
}

// A label repaints at every new pixmap, even the same one: set it only when the state changes, as
// the monitor steps ten times a second.
void SerialMonitor::showIcon(bool isConnected)
{
    if (isConnected == connected)
        return;
    connected = isConnected;
    icon->setPixmap(isConnected ? connectedIcon : disconnectedIcon);
}

void SerialMonitor::step()
{
    const LinkStatus link = DeviceSimulate::status();
    // Comes before the early returns below, since the tooltip and the error message are due in
    // every state.
    updateToolTip(link);
    if (!link.exists || !link.open) {
        combo->setCurrentIndex(0);
        showIcon(false);
        return;
    }
    const QString& stored = link.portName;
    if (combo->currentText() == stored || (stored.isEmpty() && combo->currentIndex() == 0)) {
        showIcon(true);
        return;
    }
    // A listed name needs only a move of the selection. For one not found (-1) the ports are
    // listed again, and fillPortsInfo() adds the name itself if the link is still open.
    const int index = combo->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index > 0)
        combo->setCurrentIndex(index);
    else
        combo->fillPortsInfo();
    showIcon(true);
}

// The joystick's line of the tooltip: its name and axis positions.
QString SerialMonitor::joystickText(const LinkStatus& link)
{
    if (link.joystick.isEmpty())
        return tr("\nJoystick: none");
    QStringList axes;
    for (int16_t v : link.joystickAxes)
        axes << QString::number(v);
    // Both texts go in with one arg() call, so a "%2" within the device's name is not taken for a
    // place marker.
    return tr("\nJoystick: %1, axes: %2").arg(link.joystick, axes.join(QLatin1Char(' ')));
}

// The flight-simulator link's lines of the tooltip.
QString SerialMonitor::simulatorText(const LinkStatus& link)
{
    if (link.simTarget.isEmpty())
        return tr("\nSimulator link: off");
    const XSimStatus& x = XSim::status;
    QString text = tr("\nSimulator %1: link %2\nDatagrams sent: %3, received: %4, bad: %5, foreign: %6")
                       .arg(link.simTarget, x.linkUp ? tr("up") : tr("down"))
                       .arg(x.sent.load())
                       .arg(x.received.load())
                       .arg(x.bad.load())
                       .arg(x.foreign.load());
    if (x.bindFailed)
        text += tr("\nSimulator receive port could not be bound");
    if (x.sendErrors)
        text += tr("\nSimulator send errors: %1").arg(x.sendErrors.load());
    return text;
}

void SerialMonitor::updateToolTip(const LinkStatus& link)
{
    if (!link.exists) {
        setToolTip(tr("No serial link"));
        portExpected = false;
        return;
    }
    const LinkCounters& c = DeviceSimulate::counters;
    const QString& error = link.error;
    const QString port = link.portName.isEmpty() ? tr("None") : link.portName;
    setToolTip(tr("Port: %1 (%2)\nFrames written: %3\nPackets forwarded: %4, dropped: %5\n"
                  "CRC errors: %6, abandoned: %7\nAnswered locally: %8, refused: %9\nLast error: %10")
                   .arg(port, link.open ? tr("open") : tr("closed"))
                   .arg(c.framesWritten.load())
                   .arg(c.forwarded.load())
                   .arg(c.dropped.load())
                   .arg(c.crcErrors.load())
                   .arg(c.abandoned.load())
                   .arg(c.answeredLocally.load())
                   .arg(c.refused.load())
                   .arg(error.isEmpty() ? tr("none") : plainError(error))
               + joystickText(link) + simulatorText(link));
    // The link forgets a port it could not open or keep.
    const bool refused = !link.open && link.portName.isEmpty();
    const bool lost = portExpected && refused;
    // A closed link that still has a name changes nothing here: that port is chosen but neither
    // opened nor refused yet.
    if (link.open)
        portExpected = true;
    else if (refused)
        portExpected = false;
    // Unplugging the same port twice can give the same error text. The link was open in between,
    // so portExpected is true, lost holds for one step and the message appears again; the next
    // step finds portExpected false and stays quiet.
    if (error != lastError || lost) {
        lastError = error;
        // The message needs the status bar as the direct parent; under another parent the error
        // shows only in the tooltip.
        if (auto* bar = qobject_cast<QStatusBar*>(parentWidget()); bar && !error.isEmpty())
            bar->showMessage(plainError(error), ERROR_MS);
    }
}
