// The host's serial link as the firmware thread registers it.

#include "devicesimulate.h"
#include "runtime/standinlog.h"

#include <gtest/gtest.h>

TEST(DeviceSimulate, FirstLinkMadeIsTheRegisteredOneUntilItGoes)
{
    ASSERT_EQ(linkHost, nullptr);
    {
        DeviceSimulate first;
        DeviceSimulate second;
        EXPECT_EQ(DeviceSimulate::INSTANCE, &first);
        EXPECT_EQ(linkHost, &first);
        StandInLog::clear();
        linkHost->run(20);
        EXPECT_EQ(StandInLog::count("DeviceSimulate::run"), 1u);
        EXPECT_EQ(StandInLog::at(0).arg, 20);
    }
    EXPECT_EQ(DeviceSimulate::INSTANCE, nullptr);
    EXPECT_EQ(linkHost, nullptr);
    StandInLog::clear();
}
