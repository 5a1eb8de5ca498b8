#include "runtime/bluetooth.h"

#include "runtime/standinlog.h"

uint8_t ESP32_IsEnabled()
{
    return 0;
}

uint8_t ESP32_IsReady()
{
    return ESP32_IsEnabled();
}

int ESP_BLE_SendTelem(const void*, uint8_t length)
{
    StandInLog::record("ESP_BLE_SendTelem", length);
    return 1;
}
