#pragma once
// The one host serial port the Lua serial library opens, its receive buffer, and who set it up.
// Used only on the firmware thread; the port is polled, never waited on.

#include <cstdint>

#include "lua/buffer.h"

class HostSerialPort;

class SerialPortWrapper {
public:
    static constexpr uint32_t BUFFER_BYTES = 10000;
    static constexpr int NAME_BYTES = 64;  // a port name of up to 63 characters

    SerialPortWrapper() = default;
    ~SerialPortWrapper();
    SerialPortWrapper(const SerialPortWrapper&) = delete;
    SerialPortWrapper& operator=(const SerialPortWrapper&) = delete;

    // Opens and sets up the port `name` ("COM1" for null) at `baud`; `kind` 1 for the Lua
    // library. 1 on success, 0 otherwise (the buffers stay until deInit).
    int init(const char* name, int32_t baud, uint8_t kind);
    // Opens `name` (closing another port first) or, when it is open already, changes its baud rate.
    int changePort(const char* name, int32_t baud);
    // Closes and deletes the port, frees both buffers; configured and owner kind 0.
    void deInit();
    // False when not configured, for nothing to write, or when the port reports an error.
    bool write(const uint8_t* bytes, uint32_t n);
    // Moves what arrived into the receive buffer (what does not fit is dropped): 1 when
    // something arrived.
    int update();
    bool setBaudRate(int32_t baud);

    HostSerialPort* port = nullptr;
    Buffer buf;
    Buffer spare;  // allocated and freed with buf; nothing uses it
    uint8_t configured = 0;
    uint8_t ownerKind = 0;
    char portName[NAME_BYTES] = {};

private:
    void reinitPort();
    int reinitBuffer();
    int openPort(const char* name, int32_t baud);
};

extern SerialPortWrapper serial;
