#pragma once
// The serial link's place at the right of the status bar: the port chooser and the connection
// icon. The GUI side never touches the port; it only stores a new name in the link's settings.

#include <QComboBox>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
struct LinkStatus;

class SerialComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit SerialComboBox(QWidget* parent);
    void showPopup() override;

protected:
    // Ignored: a turn of the wheel over the status bar would open or close a port.
    void wheelEvent(QWheelEvent* event) override;

public slots:
    // "None" and the ports the system lists now; the stored port becomes current (a stored port
    // the system does not list, such as a pseudo-terminal, is added while it is open).
    void fillPortsInfo();
    // The user's choice, stored when it differs from the stored name.
    void setSerialPort();

signals:
    // The user chose a port (empty: "None") and the link took the choice.
    void portChosen(const QString& name);
};

class SerialMonitor : public QWidget {
    Q_OBJECT

public:
    explicit SerialMonitor(QWidget* parent);

    // One timer step: chooser, icon, tooltip, and a new error in the status bar for 5 s.
    void step();
    SerialComboBox* comboBox() const { return combo; }
    // True while the connected icon is shown.
    bool showsConnected() const { return connected; }

private:
    void showIcon(bool isConnected);
    void updateToolTip(const LinkStatus& link);
    static QString joystickText(const LinkStatus& link);
    static QString simulatorText(const LinkStatus& link);

    QPixmap connectedIcon;
    QPixmap disconnectedIcon;
    QTimer timer;
    SerialComboBox* combo = nullptr;
    QLabel* icon = nullptr;
    bool connected = false;
    QString lastError;  // the error text already shown
    // A port is open, or chosen and not yet opened or refused: its loss or refusal is shown even
    // when the error's text is the one shown before (the same port tried again, a second unplug).
    bool portExpected = false;
};
