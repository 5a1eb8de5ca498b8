/*
 * Remembers one row per menu level; a level past the last reads as none and is not written.
 */
#include "forms/menuspec.h"

uint8_t MenuLevels[MENU_LEVELS] = {MENU_NONE, MENU_NONE, MENU_NONE};

uint8_t TGetMenu(uint8_t level)
{
    return level < MENU_LEVELS ? MenuLevels[level] : MENU_NONE;
}

void TSetMenu(uint8_t level, int8_t row)
{
    if (level < MENU_LEVELS)
        MenuLevels[level] = row < 0 ? MENU_NONE : uint8_t(row);
}

void TResetMenu()
{
    for (uint8_t& level : MenuLevels)
        level = MENU_NONE;
}
