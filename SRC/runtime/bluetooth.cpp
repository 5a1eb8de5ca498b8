/*
 * Simulates the headset and telemetry module in one static record, `module`, with no radio behind
 * it. A search advances only when ESP_BTC_getStatus is called, so a caller that never polls never
 * sees it end. Pairing goes straight to connected, and both device counts are worked out from the
 * status alone. Power levels, the paired name and the block count survive switching off and on;
 * ESP32_Reset restores their defaults.
 */
#include "runtime/bluetooth.h"

#include <cstring>

namespace {

// The simulated module; zero at program start.
struct BluetoothModule {
    uint8_t enabled = 0;
    int status = BT_STATUS_OFF;
    uint8_t searchPolls = 0;  // 0 when no search runs
    uint8_t audioPowerMin = 0;
    uint8_t audioPowerMax = 0;
    uint8_t lePower = 0;
    char pairedName[BT_NAME_SIZE] = {};
    uint32_t sentBlocks = 0;
};

BluetoothModule module;

// The name the simulated search finds.
const char FOUND_DEVICE_NAME[] = "Desktop headset";

}  // namespace

void ESP32_PowerEnable(bool on)
{
    // Without this return, switching on a module that is already on would drop a search or a
    // connection back to idle.
    if (module.enabled == uint8_t(on))
        return;
    module.enabled = on;
    module.status = on ? BT_STATUS_IDLE : BT_STATUS_OFF;
    module.searchPolls = 0;
}

uint8_t ESP32_IsEnabled()
{
    return module.enabled;
}

uint8_t ESP32_IsReady()
{
    return ESP32_IsEnabled();
}

int ESP_BTC_getStatus()
{
    // The counter starts at 1, so polls 1 to 49 raise it to 2..50 and still answer searching; the
    // 50th makes it 51 and finds the device.
    if (module.status != BT_STATUS_SEARCHING || module.searchPolls == 0)
        return module.status;
    if (++module.searchPolls <= BT_SEARCH_POLLS)
        return module.status;
    module.status = BT_STATUS_FOUND;
    module.searchPolls = 0;
    return module.status;
}

void ESP_BTC_startDiscovery()
{
    module.status = BT_STATUS_SEARCHING;
    module.searchPolls = 1;
}

int ESP_BTC_discoveredDevicesCnt()
{
    // Relies on the numeric order of the states: found (3) and connected (6) lie above searching
    // (2).
    return module.status > BT_STATUS_SEARCHING ? 1 : 0;
}

const char* ESP_BTC_getDiscoveredDeviceName(int)
{
    return FOUND_DEVICE_NAME;
}

void ESP_BTC_pairDevice(const char* name)
{
    // At most 63 characters are copied, which leaves the last byte for the NUL that memcpy does
    // not add.
    size_t n = name ? strnlen(name, BT_NAME_SIZE - 1) : 0;
    memcpy(module.pairedName, name ? name : "", n);
    module.pairedName[n] = 0;
    module.status = BT_STATUS_CONNECTED;
}

const char* ESP_BTC_getDeviceToPair()
{
    return module.pairedName;
}

int ESP_BTC_pairedDevicesCnt()
{
    return module.status > BT_STATUS_SEARCHING ? 2 : 0;
}

void ESP_BTC_SetTxPower(int minIndex, int maxIndex)
{
    module.audioPowerMin = uint8_t(minIndex);
    module.audioPowerMax = uint8_t(maxIndex);
}

void ESP_BTC_GetTxPower(uint8_t* minIndex, uint8_t* maxIndex)
{
    if (minIndex)
        *minIndex = module.audioPowerMin;
    if (maxIndex)
        *maxIndex = module.audioPowerMax;
}

void ESP_BLE_SetTxPower(int index)
{
    module.lePower = uint8_t(index);
}

void ESP_BLE_GetTxPower(uint8_t* index)
{
    if (index)
        *index = module.lePower;
}

int ESP_BLE_SendTelem(const void*, uint8_t)
{
    module.sentBlocks++;
    return 1;
}

uint32_t ESP_BLE_sentBlocks()
{
    return module.sentBlocks;
}

void ESP32_Reset()
{
    module = BluetoothModule();
}
