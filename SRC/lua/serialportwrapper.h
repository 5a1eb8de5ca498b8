#pragma once
// The serial port of the Lua serial library.

#include <cstdint>

// STAND-IN (Lua engine): SerialPortWrapper holds only its state, closed;
// there is no port and no buffer behind it yet.
class SerialPortWrapper {
public:
    uint8_t configured = 0;
    uint8_t ownerKind = 0;
    char portName[8] = {};
};

extern SerialPortWrapper serial;
