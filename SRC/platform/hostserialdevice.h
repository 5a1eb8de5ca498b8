#pragma once
// The host's serial API behind a plain interface, so that it can come from a module the desktop
// program loads at the first serial use (a port opened, the port list read): a start then maps
// neither Qt's serial library nor the device database it reads the port list from.
// The three functions below are defined twice: in-process in hostserialdevice.cpp (every test
// program and tool) and by the desktop program's loader, which takes the first two from the
// module. The loader's answer without the module: no device, no port, and the reason.

#include <cstddef>
#include <cstdint>

// The bytes a port holds written but not yet sent; a write that would pass it is refused, so a
// line whose far end stopped reading cannot pile up frames for as long as the program runs.
constexpr size_t SERIAL_WRITE_BACKLOG = 64 * 1024;

class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    // Opens the named port for reading and writing; false when it is missing, busy or refused.
    virtual bool open(const char* name) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool setOneStopBit() = 0;
    virtual bool setBaudRate(int32_t baud) = 0;
    virtual bool setEightDataBits() = 0;
    virtual bool setNoParity() = 0;
    virtual bool setNoFlowControl() = 0;
    virtual bool setBreakOff() = 0;
    // Queues the bytes to be sent; false when the port is closed or the bytes would take it past
    // SERIAL_WRITE_BACKLOG (nothing is queued then).
    virtual bool write(const uint8_t* bytes, size_t n) = 0;
    virtual bool failed() const = 0;
    // The last error as the host words it, UTF-8; valid until the next call.
    virtual const char* errorText() = 0;
    virtual bool waitForBytesWritten(int ms) = 0;
    virtual bool waitForReadyRead(int ms) = 0;
    virtual int64_t bytesAvailable() const = 0;
    using ByteSink = void (*)(const uint8_t* bytes, size_t n, void* context);
    virtual size_t readAll(ByteSink sink, void* context) = 0;
};

using SerialNameSink = void (*)(const char* name, void* context);

// A closed device, or null when the host's serial API is not there.
SerialDevice* newSerialDevice();
// The host's serial ports in the order the host lists them (none without the serial API).
void listSerialDevices(SerialNameSink sink, void* context);
// Why there is no device, when newSerialDevice gave none; UTF-8.
const char* serialDevicesMissing();
