#pragma once

// The help viewer: a page of the built-in help opened on the LCD by a short MENU press.

#include <cstdint>

// STAND-IN (main screen, menus and system forms): TxHelp::RunHelp(page) records its call with the page and
// opens nothing
class TxHelp {
public:
    static void RunHelp(uint8_t page);
};
