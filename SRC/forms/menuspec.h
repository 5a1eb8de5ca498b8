#pragma once

// The menu tree's shared state: the rows the user last focused on each menu level, so that the
// next main menu can reopen the submenu and row the user left it in.

#include <cstdint>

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
