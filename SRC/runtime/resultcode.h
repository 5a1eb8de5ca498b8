#pragma once

// Firmware-wide result of an operation: 0 for success, 1..22 for failures.
// A failure N is shown to the user as UI message 313 + N.
typedef int ResultCode;
