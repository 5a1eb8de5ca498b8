#include "serialparameters.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace {

const char* const ORGANISATION = "ORVA model";

// A store of a few keys; QSettings reads its file whole.
constexpr qint64 STORE_FILE_MAX = 1024 * 1024;

// The stored value, or the default written back; the default alone without a store.
QVariant readOrDefault(QSettings* s, const char* key, const QVariant& fallback)
{
    if (s && s->contains(key))
        return s->value(key);
    if (s)
        s->setValue(key, fallback);
    return fallback;
}

// A file QSettings can read: none yet (it makes one), or a regular file (or a link to one) of a
// store's size. It would wait for ever in the open of a FIFO, holding the firmware's start (or the
// window, at a port choice), and read a device or a disk-sized file into the memory.
bool usableStoreFile(const QString& path)
{
    const QFileInfo file(path);
    return !file.exists() || (file.isFile() && file.size() <= STORE_FILE_MAX);
}

}  // namespace

// The native store on this platform is an ini file under the configuration home; resolving it
// here (rather than through Qt's once-per-process cache) lets tests move that home.
QString serialSettingsPath()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return home + "/" + ORGANISATION + "/" + QCoreApplication::applicationName() + ".conf";
}

std::unique_ptr<QSettings> serialSettings()
{
    const QString path = serialSettingsPath();
    if (!usableStoreFile(path))
        return nullptr;
    auto s = std::make_unique<QSettings>(path, QSettings::IniFormat);
    s->beginGroup("Serial");
    return s;
}

SerialParameters::SerialParameters(QObject* parent) : QObject(parent)
{
    auto s = serialSettings();
    if (!s) {
        // The defaults for this run; the monitor shows why nothing is kept.
        error = tr("The settings file %1 is not a regular file of at most 1 MB: the serial settings "
                   "are not read or kept in this run.")
                    .arg(serialSettingsPath());
        qWarning().noquote() << error;
    }
    if (s && s->contains("port"))
        port = s->value("port").toString();
    sim = readOrDefault(s.get(), "sim", false).toBool();
    simRx = readOrDefault(s.get(), "simPortRx", 49000).toInt();
    simTx = readOrDefault(s.get(), "simPortTx", 49003).toInt();
    simAddr = readOrDefault(s.get(), "simAddr", QStringLiteral("127.0.0.1")).toString();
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
    if (auto s = serialSettings())
        s->setValue("port", name);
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
