/*
 * Checks the built-in English message table: its size, chosen texts byte for byte, the numbers
 * left empty, and the mapping from result codes to texts. The table is indexed by plain message
 * number, so an entry inserted or dropped in the middle would shift the later ones, which the
 * spread of checked numbers reveals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/messages.h"
#include "runtime/resultcode.h"

namespace test_messages {

TEST(Messages, TableHas760EntriesNoneNull)
{
    // Takes the size from the array itself, so it doesn't depend on MESSAGE_COUNT being right.
    EXPECT_EQ(sizeof Messages / sizeof Messages[0], 760u);
    for (int i = 0; i < MESSAGE_COUNT; ++i)
        EXPECT_NE(Messages[i], nullptr) << "message " << i;
}

TEST(Messages, ChosenEntriesMatchByteForByte)
{
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {0, "English"},
        {8, "Yes"},
        {9, "No"},
        // Result-code texts, 313 + N.
        {313, "Check Pre-Flight position of controls"},
        {314, "Low on memory"},
        {315, "Device failure"},
        {318, "Error opening file"},
        {319, "File corrupted"},
        {320, "Method unsupported"},
        // Padded labels keep every blank.
        {94, "Normal   1H1V"},
        {95, "V-Tail   2H  "},
        {144, " Dual-Rate"},
        {165, " - Delay +"},
        {227, "Product "},
        {228, "Version "},
        {229, "Product ID "},
        {230, "SD Card Free "},
        {231, "MB of "},
        {251, "Std.   switch"},
        {402, "Morse Code Alarms...          >>"},
        {463, "Advanced                        >>"},
        // Non-ASCII texts, spelled as UTF-8 bytes: degree, plus-minus, guillemets.
        {32,
         "\xC2\xB0"
         "C"},
        {35, "\xC2\xB0"},
        {160, "\xC2\xB1 symmetric"},
        {286, "3 Servos (def 120\xC2\xB0)"},
        {348, "\xC2\xAB  Up Directory"},
        {436, "\xC2\xBB Pair primary module"},
        {678, "\xC2\xBB Pair 900MHz module"},
        {238, "position and press 'Calib' again."},
        {759, "Language not supported"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Messages[c.number]), std::string(c.text)) << "message " << c.number;
    // The long paddings, counted.
    EXPECT_EQ(std::strlen(Messages[402]), 32u);
    // The counted length catches a blank lost from both the table and the expected text above.
    EXPECT_EQ(std::strlen(Messages[463]), 34u);
}

TEST(Messages, UnusedNumbersHoldEmptyTexts)
{
    const int unused[] = {587, 588, 591, 592, 594, 595, 597, 598, 599, 600, 609, 700};
    for (int n : unused)
        EXPECT_STREQ(Messages[n], "") << "message " << n;
    // Counting over the whole table proves that the twelve numbers listed above are the only empty
    // ones.
    int empty = 0;
    for (int i = 0; i < MESSAGE_COUNT; ++i)
        empty += Messages[i][0] == '\0';
    EXPECT_EQ(empty, 12);
}

// A result code N maps to message 313 + N: code 5 gives 318, "Error opening file".
TEST(Messages, ResultCodesNameTheirFailureTexts)
{
    struct Case {
        ResultCode code;
        const char* text;
    };
    const Case cases[] = {
        {1, "Low on memory"},
        {5, "Error opening file"},
        {6, "File corrupted"},
        {22, "Memory locked"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Messages[resultMessage(c.code)], c.text) << "result code " << c.code;
}

}  // namespace test_messages
