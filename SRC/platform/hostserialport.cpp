/*
 * Forwards calls to a SerialDevice that is made on demand and then kept until destruction. Opening
 * and the settings create it through made(); the state, transfer and wait calls use it only if it
 * exists and otherwise answer false or 0.
 */
#include "platform/hostserialport.h"

#include "platform/hostserialdevice.h"

HostSerialPort::HostSerialPort() = default;

HostSerialPort::~HostSerialPort()
{
    // The port owns the device, which is why copying is deleted; with none made, deleting null
    // does nothing.
    delete device;
}

void HostSerialPort::setPortName(const char* portName)
{
    name = portName ? portName : "";
}

// The settings made before the open are kept for it, as the host's port keeps them.
SerialDevice* HostSerialPort::made()
{
    // A null result is not remembered, so the next setting or open asks again.
    if (!device)
        device = newSerialDevice();
    return device;
}

bool HostSerialPort::open()
{
    // The name reaches the device only here: a name set while the port is open counts from the
    // next open.
    return made() && device->open(name.c_str());
}

void HostSerialPort::close()
{
    // The device itself stays, so a reopen uses the same object.
    if (device)
        device->close();
}

bool HostSerialPort::isOpen() const
{
    return device && device->isOpen();
}

bool HostSerialPort::setOneStopBit()
{
    return made() && device->setOneStopBit();
}

bool HostSerialPort::setBaudRate(int32_t baud)
{
    return made() && device->setBaudRate(baud);
}

bool HostSerialPort::setEightDataBits()
{
    return made() && device->setEightDataBits();
}

bool HostSerialPort::setNoParity()
{
    return made() && device->setNoParity();
}

bool HostSerialPort::setNoFlowControl()
{
    return made() && device->setNoFlowControl();
}

bool HostSerialPort::setBreakOff()
{
    return made() && device->setBreakOff();
}

bool HostSerialPort::write(const uint8_t* bytes, size_t n)
{
    return device && device->write(bytes, n);
}

bool HostSerialPort::failed() const
{
    return device && device->failed();
}

const char* HostSerialPort::errorText()
{
    // Without a device this gives the general reason, even when no open has been tried.
    return device ? device->errorText() : serialDevicesMissing();
}

bool HostSerialPort::waitForBytesWritten(int ms)
{
    return device && device->waitForBytesWritten(ms);
}

bool HostSerialPort::waitForReadyRead(int ms)
{
    return device && device->waitForReadyRead(ms);
}

int64_t HostSerialPort::bytesAvailable() const
{
    return device ? device->bytesAvailable() : 0;
}

size_t HostSerialPort::readAll(ByteSink sink, void* context)
{
    return device ? device->readAll(sink, context) : 0;
}

void HostSerialPort::listPorts(NameSink sink, void* context)
{
    listSerialDevices(sink, context);
}
