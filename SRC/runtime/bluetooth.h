#pragma once
// The transmitter's Bluetooth module as the firmware calls it. The desktop
// simulates the module; it starts switched off at every program start.

#include <cstdint>

// STAND-IN (desktop host): ESP32_IsEnabled and ESP32_IsReady answer 0 (the module stays off); nothing
// switches it on, searches or pairs
uint8_t ESP32_IsEnabled();
// Ready exactly while enabled.
uint8_t ESP32_IsReady();

// STAND-IN (desktop host): ESP_BLE_SendTelem records its call (argument the length) and answers 1; no
// low-energy link sends anything Takes one telemetry block for low-energy sending.
int ESP_BLE_SendTelem(const void* data, uint8_t length);
