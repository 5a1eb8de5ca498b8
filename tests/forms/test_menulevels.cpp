// The remembered menu rows: none is any value with bit 7 set, a negative row stores none, levels
// past the last are ignored, and the reset forgets every level.

#include "forms/menutables.h"

#include <gtest/gtest.h>

namespace test_menulevels {

namespace {

class MenuLevelsTest : public ::testing::Test {
protected:
    void TearDown() override { TResetMenu(); }
};

}  // namespace

TEST_F(MenuLevelsTest, StoresRowsPerLevelAndNoneForNegativeRows)
{
    struct Case {
        uint8_t level;
        int8_t row;
        uint8_t stored;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, 6, 6}, {2, 127, 127}, {0, -1, 255}, {1, -128, 255},
    };
    for (const Case& c : cases) {
        TResetMenu();
        TSetMenu(c.level, c.row);
        EXPECT_EQ(TGetMenu(c.level), c.stored) << "level " << int(c.level) << " row " << int(c.row);
        for (uint8_t other = 0; other < MENU_LEVELS; ++other)
            if (other != c.level) {
                EXPECT_EQ(TGetMenu(other), MENU_NONE) << "level " << int(other) << " touched";
            }
    }
}

TEST_F(MenuLevelsTest, LevelsPastTheLastAreIgnoredAndResetForgetsAll)
{
    TSetMenu(0, 3);
    TSetMenu(1, 4);
    TSetMenu(2, 5);
    TSetMenu(3, 9);
    TSetMenu(255, 9);
    EXPECT_EQ(TGetMenu(3), MENU_NONE);
    EXPECT_EQ(TGetMenu(0), 3);
    EXPECT_EQ(TGetMenu(1), 4);
    EXPECT_EQ(TGetMenu(2), 5);
    TResetMenu();
    for (uint8_t level = 0; level < MENU_LEVELS; ++level)
        EXPECT_EQ(TGetMenu(level), MENU_NONE);
}

}  // namespace test_menulevels
