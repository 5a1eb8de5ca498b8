/*
 * Describes the gyro screen as a GyroKind table of three functions, which GyroSettingsForm runs.
 */
#include "forms/formgyro2.h"

#include "model/config.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 32;

// Each function has three consecutive switches in one array: j = 2 starts at entry 6.
SwitchItem* gyroControls(FlightMode& mode, int j)
{
    return &mode.gyroControls[GyroSettingsForm::POSITIONS * j];
}

}  // namespace

const GyroKind FormGyro2::KIND = {
    MSG_GYRO_SETTINGS,
    HELP_PAGE,
    3,
    {FUNC_GYRO1, FUNC_GYRO2, FUNC_GYRO3},
    {&Model::gyroFlags, &Model::gyroFlags, &Model::commonFlags},
    {GYRO_G_GYRO, GYRO_G_GYRO2, COMMON_G_GYRO3},
    -100,
    100,
    {1, 0},
    -100,
    100,
    {1, 0},
    5,
    true,
    gyroControls,
};

FormGyro2::FormGyro2() : GyroSettingsForm(KIND)
{
}
