#include "serialparameters.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace {

const char* const ORGANISATION = "ORVA model";

// The stored value, or the default written back.
QVariant readOrDefault(QSettings& s, const char* key, const QVariant& fallback)
{
    if (s.contains(key))
        return s.value(key);
    s.setValue(key, fallback);
    return fallback;
}

}  // namespace

// The native store on this platform is an ini file under the configuration home; resolving it
// here (rather than through Qt's once-per-process cache) lets tests move that home.
std::unique_ptr<QSettings> serialSettings()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    auto s = std::make_unique<QSettings>(home + "/" + ORGANISATION + "/" + QCoreApplication::applicationName()
                                             + ".conf",
                                         QSettings::IniFormat);
    s->beginGroup("Serial");
    return s;
}

SerialParameters::SerialParameters(QObject* parent) : QObject(parent)
{
    auto s = serialSettings();
    if (s->contains("port"))
        port = s->value("port").toString();
    sim = readOrDefault(*s, "sim", false).toBool();
    simRx = readOrDefault(*s, "simPortRx", 49000).toInt();
    simTx = readOrDefault(*s, "simPortTx", 49003).toInt();
    simAddr = readOrDefault(*s, "simAddr", QStringLiteral("127.0.0.1")).toString();
}

QString SerialParameters::portName() const
{
    std::shared_lock<std::shared_mutex> l(lock);
    return port;
}

QString SerialParameters::errorString() const
{
    std::shared_lock<std::shared_mutex> l(lock);
    return error;
}

bool SerialParameters::isOpen() const
{
    std::shared_lock<std::shared_mutex> l(lock);
    return open;
}

bool SerialParameters::simEnabled() const
{
    std::shared_lock<std::shared_mutex> l(lock);
    return sim;
}

QString SerialParameters::simAddress() const
{
    std::shared_lock<std::shared_mutex> l(lock);
    return simAddr;
}

int SerialParameters::simPortRx() const
{
    std::shared_lock<std::shared_mutex> l(lock);
    return simRx;
}

int SerialParameters::simPortTx() const
{
    std::shared_lock<std::shared_mutex> l(lock);
    return simTx;
}

void SerialParameters::setPortName(const QString& name)
{
    {
        std::unique_lock<std::shared_mutex> l(lock);
        port = name;
    }
    // The store is written outside the lock: the lock guards only the fields.
    serialSettings()->setValue("port", name);
}

void SerialParameters::setOpenStatus(bool isOpen)
{
    std::unique_lock<std::shared_mutex> l(lock);
    open = isOpen;
}

void SerialParameters::setErrorString(const QString& text)
{
    std::unique_lock<std::shared_mutex> l(lock);
    error = text;
}

bool SafeSerialPort::open()
{
    const bool was = isOpen();
    const bool result = HostSerialPort::open();
    if (result != was)
        parameters->setOpenStatus(result);
    return result;
}

void SafeSerialPort::close()
{
    const bool was = isOpen();
    HostSerialPort::close();
    if (was)
        parameters->setOpenStatus(false);
}
