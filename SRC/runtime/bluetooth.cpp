#include "runtime/bluetooth.h"

uint8_t ESP32_IsEnabled()
{
    return 0;
}

uint8_t ESP32_IsReady()
{
    return ESP32_IsEnabled();
}
