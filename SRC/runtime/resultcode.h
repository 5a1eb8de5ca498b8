#pragma once

#include "runtime/messageids.h"

// Firmware-wide result of an operation: 0 for success, 1..22 for failures.
typedef int ResultCode;

// The UI message that tells the user of failure `code`.
constexpr LocaleMessages resultMessage(ResultCode code)
{
    return MSG_RESULT_BASE + LocaleMessages(code);
}
