/*
 * Puts a QSerialPort behind the SerialDevice interface and lists the host's ports, turning Qt's
 * strings and byte arrays into plain pointers. Written bytes gather in the port's own buffer,
 * whose fill level decides whether the next write is taken.
 */
#include "platform/hostserialdevice.h"

#include <QByteArray>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

class QtSerialDevice : public SerialDevice {
public:
    ~QtSerialDevice() override
    {
        if (port.isOpen())
            port.close();
    }

    bool open(const char* name) override
    {
        port.setPortName(QString::fromUtf8(name));
        return port.open(QIODevice::ReadWrite);
    }
    void close() override { port.close(); }
    bool isOpen() const override { return port.isOpen(); }
    bool setOneStopBit() override { return port.setStopBits(QSerialPort::OneStop); }
    bool setBaudRate(int32_t baud) override { return port.setBaudRate(baud, QSerialPort::AllDirections); }
    bool setEightDataBits() override { return port.setDataBits(QSerialPort::Data8); }
    bool setNoParity() override { return port.setParity(QSerialPort::NoParity); }
    bool setNoFlowControl() override { return port.setFlowControl(QSerialPort::NoFlowControl); }
    // With no break on, this answers true without asking the port for a change.
    bool setBreakOff() override { return !port.isBreakEnabled() || port.setBreakEnabled(false); }

    bool write(const uint8_t* bytes, size_t n) override
    {
        // n is checked first so that the unsigned subtraction cannot wrap. With 65000 bytes
        // waiting, 536 more just fit (65536 - 536 = 65000) and 537 are refused.
        if (n > SERIAL_WRITE_BACKLOG || size_t(port.bytesToWrite()) > SERIAL_WRITE_BACKLOG - n)
            return false;
        return port.write(reinterpret_cast<const char*>(bytes), qint64(n)) == qint64(n);
    }
    bool failed() const override
    {
        // Qt records a wait that ran out as TimeoutError; counted as a failure, it would make an
        // idle poll look like a lost line.
        const QSerialPort::SerialPortError error = port.error();
        return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
    }
    const char* errorText() override
    {
        // Kept in the member so that the pointer outlives the return; the next call replaces the
        // bytes.
        error = port.errorString().toUtf8();
        return error.constData();
    }
    bool waitForBytesWritten(int ms) override { return port.waitForBytesWritten(ms); }
    bool waitForReadyRead(int ms) override { return port.waitForReadyRead(ms); }
    int64_t bytesAvailable() const override { return port.bytesAvailable(); }
    size_t readAll(ByteSink sink, void* context) override
    {
        // The sink's pointer leads into this local array, so it holds only during the call. With
        // nothing to read the sink is not called.
        const QByteArray bytes = port.readAll();
        if (!bytes.isEmpty())
            sink(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), context);
        return size_t(bytes.size());
    }

private:
    QSerialPort port;
    QByteArray error;
};

}  // namespace

SerialDevice* newSerialDevice()
{
    return new QtSerialDevice;
}

void listSerialDevices(SerialNameSink sink, void* context)
{
    // Each name is a temporary that dies once the sink returns; a sink that keeps it must copy it.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        sink(info.portName().toUtf8().constData(), context);
}

const char* serialDevicesMissing()
{
    return "";
}
