#pragma once
// One serial port of the host, polled by its owner's thread: no signals, no event loop, and
// every wait takes a time-out (0 ms never blocks). The names are the host's port names
// ("ttyUSB0") or device paths ("/dev/pts/7"). Plain header: the rest of the firmware never sees
// the host's serial API. The device behind it is made at the first open (hostserialdevice.h), so
// a port that is never opened costs nothing of the host's serial library.

#include <cstddef>
#include <cstdint>
#include <string>

class SerialDevice;

class HostSerialPort {
public:
    HostSerialPort();
    ~HostSerialPort();
    HostSerialPort(const HostSerialPort&) = delete;
    HostSerialPort& operator=(const HostSerialPort&) = delete;

    void setPortName(const char* name);
    // Opens for reading and writing; false when the port is missing, busy or refused.
    bool open();
    void close();
    bool isOpen() const;

    // The settings; each answers whether the port took it. The baud rate is set for both
    // directions.
    bool setOneStopBit();
    bool setBaudRate(int32_t baud);
    bool setEightDataBits();
    bool setNoParity();
    bool setNoFlowControl();
    // Turns a break condition off; true when none is on.
    bool setBreakOff();

    // False when the port reports an error.
    bool write(const uint8_t* bytes, size_t n);
    // The line failed (device gone, peer hung up); an empty wait's time-out is no failure.
    bool failed() const;
    // The last error as the host words it (UTF-8), valid until the next call; after a failed open
    // without the host's serial library, why it is missing.
    const char* errorText();
    bool waitForBytesWritten(int ms);
    bool waitForReadyRead(int ms);
    int64_t bytesAvailable() const;
    // Hands everything readable now to `sink` in one piece; the count.
    using ByteSink = void (*)(const uint8_t* bytes, size_t n, void* context);
    size_t readAll(ByteSink sink, void* context);

    // The host's serial ports in the order the host lists them, each name as UTF-8.
    using NameSink = void (*)(const char* name, void* context);
    static void listPorts(NameSink sink, void* context);

private:
    SerialDevice* made();

    std::string name;
    SerialDevice* device = nullptr;
};
