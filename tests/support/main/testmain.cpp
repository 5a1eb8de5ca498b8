// The main of every test program: the firmware's state is captured before the first test and
// put back after each one, so the tests of a program pass in any order.
//
//   --firmware-state   prints what the state covers (for the coverage check) and ends.

#include "firmwarestate.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    firmwarestate::capture();
    if (argc > 1 && std::strcmp(argv[1], "--firmware-state") == 0) {
        firmwarestate::printCoverage();
        return 0;
    }
    testing::UnitTest::GetInstance()->listeners().Append(new firmwarestate::RestoreAfterEachTest);
    return RUN_ALL_TESTS();
}
