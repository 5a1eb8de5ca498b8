#pragma once

// The serial module: the host's serial ports through Qt's serial library (and the device database
// it lists them from), built as a shared object beside the program and loaded at the first serial
// use (serialloader.cpp), so a start maps neither. The module hands out the two functions of
// platform/hostserialdevice.h.

#include "platform/hostserialdevice.h"

struct SerialModuleEntry {
    SerialDevice* (*newDevice)();
    void (*listDevices)(SerialNameSink sink, void* context);
};

// The module's file name, in the program's own folder, and the one symbol it exports.
constexpr char SERIAL_MODULE[] = "orva-serial.so";
constexpr char SERIAL_MODULE_ENTRY[] = "orvaSerialEntry";
using SerialModuleEntryFunction = const SerialModuleEntry* (*)();
