#pragma once
// The transmitter's Bluetooth module as the firmware calls it: classic Bluetooth (ESP_BTC_*, an audio
// headset) and low energy (ESP_BLE_*, telemetry to a phone). The desktop simulates the module in memory;
// it starts switched off at every program start. Firmware thread only, no lock.

#include <cstdint>

// Classic-link states reported by ESP_BTC_getStatus.
enum : int {
    BT_STATUS_OFF = 0,
    BT_STATUS_IDLE = 1,
    BT_STATUS_SEARCHING = 2,
    BT_STATUS_FOUND = 3,
    BT_STATUS_CONNECTED = 6,
};

// A search reports its device on this status poll after ESP_BTC_startDiscovery.
constexpr uint8_t BT_SEARCH_POLLS = 50;
// The paired-device name holds at most this many characters plus its NUL.
constexpr int BT_NAME_SIZE = 64;

// Switching on gives status 1, off gives 0; asking for the present state changes nothing.
void ESP32_PowerEnable(bool on);
uint8_t ESP32_IsEnabled();
// The simulated module is ready exactly while it is on.
uint8_t ESP32_IsReady();

// The status; while a search runs each call counts as a poll and may end the search (status 3).
int ESP_BTC_getStatus();
void ESP_BTC_startDiscovery();
int ESP_BTC_discoveredDevicesCnt();
// The one device a search finds, for every index; never null.
const char* ESP_BTC_getDiscoveredDeviceName(int index);
// Keeps the name (cut at BT_NAME_SIZE - 1 characters) and connects (status 6). A null name pairs "".
void ESP_BTC_pairDevice(const char* name);
const char* ESP_BTC_getDeviceToPair();
int ESP_BTC_pairedDevicesCnt();
// Audio transmit power indexes 0..7 (-12 .. +9 dBm); the low byte of each is kept.
void ESP_BTC_SetTxPower(int minIndex, int maxIndex);
void ESP_BTC_GetTxPower(uint8_t* minIndex, uint8_t* maxIndex);
void ESP_BLE_SetTxPower(int index);
void ESP_BLE_GetTxPower(uint8_t* index);

// Takes one telemetry block for low-energy sending; nothing goes out on the desktop. Answers 1.
int ESP_BLE_SendTelem(const void* data, uint8_t length);
// Blocks ESP_BLE_SendTelem took since the start (or the last reset).
uint32_t ESP_BLE_sentBlocks();

// Puts the module back to its program-start state (tests restore the firmware state with it).
void ESP32_Reset();
