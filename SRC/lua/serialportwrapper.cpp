#include "lua/serialportwrapper.h"

#include <cstdio>
#include <cstring>

#include "platform/hostlog.h"
#include "platform/hostserialport.h"

namespace {

constexpr int TRACED_BYTES = 32;  // of a received piece, in the debug trace

void toBuffer(const uint8_t* bytes, size_t n, void* context)
{
    static_cast<Buffer*>(context)->write(bytes, uint32_t(n));
    char hex[TRACED_BYTES * 2 + 1] = {};
    for (size_t i = 0; i < n && i < TRACED_BYTES; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    txDebug("Read: %s%s (%zu bytes)", hex, n > TRACED_BYTES ? "..." : "", n);
}

}  // namespace

SerialPortWrapper::~SerialPortWrapper()
{
    delete port;
}

void SerialPortWrapper::reinitPort()
{
    if (!port)
        port = new HostSerialPort;
}

int SerialPortWrapper::reinitBuffer()
{
    if (!buf.data && !buf.init(BUFFER_BYTES))
        return 0;
    if (!spare.data && !spare.init(BUFFER_BYTES))
        return 0;
    return 1;
}

int SerialPortWrapper::init(const char* name, int32_t baud, uint8_t kind)
{
    configured = 0;
    reinitPort();
    if (!reinitBuffer())
        return 0;
    const int ok = changePort(name, baud);
    if (ok) {
        ownerKind = kind;
        configured = 1;
    }
    return ok;
}

int SerialPortWrapper::changePort(const char* name, int32_t baud)
{
    const char* wanted = name ? name : "COM1";
    // A longer name would be cut to another port's name: refused.
    if (std::strlen(wanted) >= size_t(NAME_BYTES))
        return 0;
    reinitPort();
    if (std::strcmp(wanted, portName) != 0) {
        portName[0] = 0;
        if (port->isOpen())
            port->close();
        port->setPortName(wanted);
    }
    if (port->isOpen()) {
        txDebug("Setting baudrate: %d", int(baud));
        return port->setBaudRate(baud) ? 1 : 0;
    }
    return openPort(wanted, baud);
}

int SerialPortWrapper::openPort(const char* name, int32_t baud)
{
    if (!port->open())
        return 0;
    txDebug("Set Port: %s", name);
    const bool set = port->setOneStopBit() && port->setBaudRate(baud) && port->setEightDataBits()
        && port->setNoParity() && port->setNoFlowControl();
    if (!set) {
        port->close();
        return 0;
    }
    std::strcpy(portName, name);
    return 1;
}

void SerialPortWrapper::deInit()
{
    delete port;  // closes it
    port = nullptr;
    portName[0] = 0;
    buf.deInit();
    spare.deInit();
    configured = 0;
    ownerKind = 0;
}

bool SerialPortWrapper::write(const uint8_t* bytes, uint32_t n)
{
    if (!configured || n == 0 || !port)
        return false;
    bool written = !port->failed() && port->write(bytes, n);
    if (written) {
        // The bytes are queued and leave during the wait: a line that failed shows only then.
        port->waitForBytesWritten(0);
        written = !port->failed();
    }
    if (!written)
        txDebug("Unable to write serial data");
    return written;
}

int SerialPortWrapper::update()
{
    if (!port)
        return 0;
    port->waitForReadyRead(0);
    if (port->bytesAvailable() == 0)
        return 0;
    return port->readAll(toBuffer, &buf) ? 1 : 0;
}

bool SerialPortWrapper::setBaudRate(int32_t baud)
{
    return port && port->setBaudRate(baud);
}
