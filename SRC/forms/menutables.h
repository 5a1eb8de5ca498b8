#pragma once

// The menu tree's shared tables. The menu table has one row per screen a menu row opens: its
// caption, icon and factory, and the name the Lua engine opens it by. The menu codes, which model
// files and user menus store, index its first rows. And the rows the user last focused on each
// menu level, so that the next main menu can reopen the submenu and row the user left it in.

#include "gui/link.h"
#include "runtime/messages.h"

#include <cstdint>

class Form;
struct Image;

// What a menu row for a screen shows and opens. A member may be empty: label 0, icon null,
// factory null (the row opens nothing), Lua name null (the Lua engine cannot open it).
struct MenuScreen {
    LocaleMessages label;
    const Image* icon;
    Link::Factory factory;
    const char* luaName;
};

// Rows 0..56 are the menu codes: 0 the empty choice "...", 54 not used (an empty row). The rows
// from MENU_CODES on are screens without a code: a user menu cannot hold them.
constexpr int MENU_CODES = 57;

// The rows of the screens without a code, in the table's order. They follow the codes, so the
// menus name them by these names, never by number.
enum MenuScreenRow : uint8_t {
    SCREEN_IMAGE_SLIDESHOW = MENU_CODES,
    SCREEN_MICROPHONE,
    SCREEN_MODEL_IMAGE,
    SCREEN_VOICE_COMMANDS,
    SCREEN_SERVO_TELEMETRY,
    SCREEN_MAIN_SCREEN,
    SCREEN_HELP,
    SCREEN_FILE_BROWSER,
    SCREEN_USER_APPS,
    SCREEN_BLUETOOTH,
    SCREEN_POWER_LED,
    MENU_SCREENS_END
};
constexpr int MENU_SCREENS = MENU_SCREENS_END;
constexpr int MENU_CODE_EMPTY = 0;    // the empty choice "...", opens nothing
constexpr int MENU_CODE_GAMES = 47;   // its factory gives no form
constexpr int MENU_CODE_UNUSED = 54;  // no caption, icon or factory

// The table's row (an empty one past the table).
const MenuScreen& menuScreen(int index);
// A code with a row of the table: 0..56 but 54.
bool menuCodeUsed(int code);
// A menu row for the code: its caption, factory and icon; an empty row that opens nothing for a
// code without a row of the table (54, or past the last code).
Link* menuLink(int code);
// The factory of the screen the Lua engine opens by this name (":selectModel"); null for none.
Link::Factory menuAppFactory(const char* name);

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
