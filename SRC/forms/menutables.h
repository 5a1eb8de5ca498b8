#pragma once

// The menu tree's shared tables. The menu codes number the screens a user can put into a
// model's user menu: per code its screen factory, icon and caption. The Lua engine opens the
// same screens by name. And the rows the user last focused on each menu level, so that the
// next main menu can reopen the submenu and row the user left it in.

#include "gui/link.h"

#include <cstdint>

class Form;
struct Image;

constexpr int MENU_CODES = 57;
constexpr int MENU_CODE_EMPTY = 0;    // the empty choice "...", opens nothing
constexpr int MENU_CODE_GAMES = 47;   // its factory gives no form
constexpr int MENU_CODE_UNUSED = 54;  // no caption, icon or factory
constexpr int MENU_APP_NAMES = 55;

// Per menu code: the factory (null: none), the built-in icon (null: none) and the UI message id
// of the caption (0 for the unused row).
extern const Link::Factory MenuCodes[MENU_CODES];
extern const Image* const MenuIcons[MENU_CODES];
extern const uint32_t MenuLabels[MENU_CODES];

// The screens the Lua engine opens by name (its APPS table), in factory name order.
struct MenuAppName {
    const char* name;
    Link::Factory factory;
};
extern const MenuAppName MenuAppNames[MENU_APP_NAMES];

// A code with a row of the table: 0..56 but 54.
bool menuCodeUsed(int code);
// A menu row for the code: its caption, factory and icon; an empty row that opens nothing for a
// code without a row of the table (54, or past the last).
Link* menuLink(int code);

// The games row's screen: there is none.
class FormGames {
public:
    static Form* instance(void*);
};

constexpr uint8_t MENU_LEVELS = 3;
constexpr uint8_t MENU_NONE = 255;  // any value with bit 7 set means "none"

// Level 0: the main menu's row; level 1: the open submenu's row; level 2: written only by the
// reset. Starts as none on every level and is never saved.
extern uint8_t MenuLevels[MENU_LEVELS];

// The row stored for a level (MENU_NONE for none, or for a level past the last).
uint8_t TGetMenu(uint8_t level);
// Stores a row for a level; a negative row stores none. Levels past the last are ignored.
void TSetMenu(uint8_t level, int8_t row);
// Forgets every level, so the next main menu opens on its first row.
void TResetMenu();
