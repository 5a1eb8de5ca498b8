/*
 * Describes the governor screen as a GyroKind table that GyroSettingsForm runs; with one function
 * in it, the accessor for the tuning controls can ignore its index.
 */
#include "forms/formgovernor.h"

#include "model/config.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 32;

SwitchItem* governorControls(FlightMode& mode, int)
{
    return mode.governorControls;
}

}  // namespace

const GyroKind FormGovernor::KIND = {
    MSG_GOVERNOR_SETTINGS,
    HELP_PAGE,
    1,
    {FUNC_GOVERNOR},
    {&Model::gyroFlags},
    {GYRO_G_GOVERNOR},
    -10,
    110,
    {2, 50},
    -50,
    50,
    {2, 0},
    24,
    false,
    governorControls,
};

FormGovernor::FormGovernor() : GyroSettingsForm(KIND)
{
}
