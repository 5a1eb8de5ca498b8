#pragma once
// The serial link's settings and shared status, and the port that reports its open state. The
// settings object is the only thing the window's thread and the firmware thread share of the link.

#include "platform/hostserialport.h"

#include <QObject>
#include <QString>

#include <memory>
#include <shared_mutex>

class QSettings;

class SerialParameters : public QObject {
    Q_OBJECT

public:
    // Loads the group "Serial" of the settings store; absent keys (but the port) get their
    // defaults, which are also written back.
    explicit SerialParameters(QObject* parent);

    QString portName() const;
    QString errorString() const;
    bool isOpen() const;
    bool simEnabled() const;
    QString simAddress() const;
    int simPortRx() const;
    int simPortTx() const;

public slots:
    // Keeps the name and writes it to the store as "port".
    void setPortName(const QString& name);
    void setOpenStatus(bool isOpen);
    void setErrorString(const QString& error);

private:
    // A standard read-write lock rather than Qt's: the thread checker sees its ordering (Qt's
    // library is not built for it), so every access to the fields below stays checked.
    mutable std::shared_mutex lock;
    QString port;
    QString error;
    bool open = false;
    bool sim = false;
    QString simAddr;
    int simRx = 0;
    int simTx = 0;
};

// The link's settings store (the platform's native place under the configuration home), opened
// on the group "Serial"; null when its file is no store QSettings can read (a FIFO, a device, a
// folder, a file of over a megabyte). Resolved on each call, so a test's temporary configuration
// home holds it.
std::unique_ptr<QSettings> serialSettings();
// The file of that store.
QString serialSettingsPath();

// A serial port that reports every change of its open state to the link's settings.
class SafeSerialPort : public HostSerialPort {
public:
    explicit SafeSerialPort(SerialParameters* parameters) : parameters(parameters) {}
    bool open();
    void close();

private:
    SerialParameters* parameters;
};
