#include "platform/hostserialport.h"

#include <QSerialPort>
#include <QSerialPortInfo>

HostSerialPort::HostSerialPort() : port(new QSerialPort)
{
}

HostSerialPort::~HostSerialPort()
{
    if (port->isOpen())
        port->close();
    delete port;
}

void HostSerialPort::setPortName(const char* name)
{
    port->setPortName(QString::fromUtf8(name));
}

bool HostSerialPort::open()
{
    return port->open(QIODevice::ReadWrite);
}

void HostSerialPort::close()
{
    port->close();
}

bool HostSerialPort::isOpen() const
{
    return port->isOpen();
}

bool HostSerialPort::setOneStopBit()
{
    return port->setStopBits(QSerialPort::OneStop);
}

bool HostSerialPort::setBaudRate(int32_t baud)
{
    return port->setBaudRate(baud, QSerialPort::AllDirections);
}

bool HostSerialPort::setEightDataBits()
{
    return port->setDataBits(QSerialPort::Data8);
}

bool HostSerialPort::setNoParity()
{
    return port->setParity(QSerialPort::NoParity);
}

bool HostSerialPort::setNoFlowControl()
{
    return port->setFlowControl(QSerialPort::NoFlowControl);
}

bool HostSerialPort::write(const uint8_t* bytes, size_t n)
{
    return port->write(reinterpret_cast<const char*>(bytes), qint64(n)) == qint64(n);
}

bool HostSerialPort::failed() const
{
    const QSerialPort::SerialPortError error = port->error();
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

bool HostSerialPort::waitForBytesWritten(int ms)
{
    return port->waitForBytesWritten(ms);
}

bool HostSerialPort::waitForReadyRead(int ms)
{
    return port->waitForReadyRead(ms);
}

int64_t HostSerialPort::bytesAvailable() const
{
    return port->bytesAvailable();
}

size_t HostSerialPort::readAll(ByteSink sink, void* context)
{
    const QByteArray bytes = port->readAll();
    if (!bytes.isEmpty())
        sink(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), context);
    return size_t(bytes.size());
}

void HostSerialPort::listPorts(NameSink sink, void* context)
{
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        sink(info.portName().toUtf8().constData(), context);
}
