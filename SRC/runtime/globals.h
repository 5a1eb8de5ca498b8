#pragma once
// The firmware's global objects that have no owning unit of their own yet.
// All of them, with `locale` and `config`, are defined in globals.cpp, in one
// translation unit, so they are built in a known order before main and
// destroyed in the reverse order at exit.

#include <cstdint>
#include <cstdlib>

#include "runtime/stringcpp.h"
#include "runtime/vector.h"

class Form;

extern Vector<Form*> formVec;      // the stack of open forms, bottom = main screen
extern String BT, Mic, MP3, Vibr;  // service screen labels
extern String telemetryBuffer;     // the telemetry log row being built
extern String MsgNoPorts;          // the device layer's "no free extension port" message

// The factory service mode's data. Built before main with every member zero, right after
// `locale` and `config`; nothing on the desktop allocates the buffer or sets the flags.
constexpr uint16_t SERVICE_BUFFER_SIZE = 460;
struct ServiceMode {
    uint8_t* buffer = nullptr;  // SERVICE_BUFFER_SIZE bytes from malloc when present
    uint8_t idsChanged = 0;     // the start-up screen then shows "!!!IDs changed!!!"
    uint8_t flag = 0;

    ServiceMode() = default;
    ~ServiceMode() { std::free(buffer); }
    ServiceMode(const ServiceMode&) = delete;
    ServiceMode& operator=(const ServiceMode&) = delete;
};
extern ServiceMode service;
// Start-up notices beside the service flags; nothing on the desktop sets them.
extern uint8_t bldrOverwritten;  // the bootloader was updated: "Bootloader updated."
extern uint8_t resetSource;      // cause of an unexpected reset; 0 = a normal power-on

// The terminal device's text lines, two per module, in its own character set: 16 characters
// and a terminator, 16 blanks until the device writes them (nothing on the desktop does).
constexpr int VANDREL_TEXT_SIZE = 17;
extern char vandrelText1[VANDREL_TEXT_SIZE], vandrelText2[VANDREL_TEXT_SIZE];
extern char vandrelText3[VANDREL_TEXT_SIZE], vandrelText4[VANDREL_TEXT_SIZE];
extern char vandrelText900a[VANDREL_TEXT_SIZE], vandrelText900b[VANDREL_TEXT_SIZE];
