// The simulated Bluetooth module: power, search, pairing and transmit powers.

#include <gtest/gtest.h>

#include <string>

#include "runtime/bluetooth.h"

namespace test_bluetooth {

namespace {

// The module is reached through free functions without a handle, so its state outlives a test.
// Resetting before and after keeps a power state, search or paired name from showing in the next
// test.
class Bluetooth : public ::testing::Test {
protected:
    void SetUp() override { ESP32_Reset(); }
    void TearDown() override { ESP32_Reset(); }
};

TEST_F(Bluetooth, PowerSwitchesStatusOnlyOnAChange)
{
    EXPECT_EQ(ESP32_IsEnabled(), 0);
    EXPECT_EQ(ESP_BTC_getStatus(), BT_STATUS_OFF);
    EXPECT_EQ(ESP_BTC_discoveredDevicesCnt(), 0);
    EXPECT_EQ(ESP_BTC_pairedDevicesCnt(), 0);

    // Steps in order; a search runs before each so that a real change shows as a reset status.
    struct Case {
        bool on;
        uint8_t enabled;
        int status;
    };
    // Each row starts from the power state the row above left. Row 2 switches off to on, so the
    // running search is dropped and the status is idle; row 3 asks for on again, changes nothing,
    // and the search goes on.
    const Case cases[] = {
        {false, 0, BT_STATUS_SEARCHING},                                  // already off: the search goes on
        {true, 1, BT_STATUS_IDLE},       {true, 1, BT_STATUS_SEARCHING},  // already on
        {false, 0, BT_STATUS_OFF},       {true, 1, BT_STATUS_IDLE},
    };
    for (const Case& c : cases) {
        ESP_BTC_startDiscovery();
        ESP32_PowerEnable(c.on);
        EXPECT_EQ(ESP32_IsEnabled(), c.enabled);
        EXPECT_EQ(ESP32_IsReady(), c.enabled);
        EXPECT_EQ(ESP_BTC_getStatus(), c.status);
    }
}

TEST_F(Bluetooth, SearchFindsTheDeviceOnTheFiftiethPoll)
{
    ESP32_PowerEnable(true);
    ESP_BTC_startDiscovery();
    // Reading the status is what moves the search on. The loop makes BT_SEARCH_POLLS - 1 reads,
    // and the one after it finds the device; the two counters must not count as polls.
    for (int poll = 1; poll < BT_SEARCH_POLLS; poll++) {
        ASSERT_EQ(ESP_BTC_getStatus(), BT_STATUS_SEARCHING) << "poll " << poll;
        ASSERT_EQ(ESP_BTC_discoveredDevicesCnt(), 0);
        ASSERT_EQ(ESP_BTC_pairedDevicesCnt(), 0);
    }
    EXPECT_EQ(ESP_BTC_getStatus(), BT_STATUS_FOUND);
    EXPECT_EQ(ESP_BTC_getStatus(), BT_STATUS_FOUND);  // further polls keep it
    EXPECT_EQ(ESP_BTC_discoveredDevicesCnt(), 1);
    EXPECT_EQ(ESP_BTC_pairedDevicesCnt(), 2);
    // Indexes outside the list, -1 and 99, still give a name that is neither null nor empty.
    for (int index : {0, 1, -1, 99}) {
        ASSERT_NE(ESP_BTC_getDiscoveredDeviceName(index), nullptr);
        EXPECT_STRNE(ESP_BTC_getDiscoveredDeviceName(index), "");
    }

    // A new search from "connected" starts counting again.
    ESP_BTC_pairDevice(ESP_BTC_getDiscoveredDeviceName(0));
    EXPECT_EQ(ESP_BTC_getStatus(), BT_STATUS_CONNECTED);
    ESP_BTC_startDiscovery();
    for (int poll = 1; poll < BT_SEARCH_POLLS; poll++)
        ESP_BTC_getStatus();
    EXPECT_EQ(ESP_BTC_getStatus(), BT_STATUS_FOUND);
}

TEST_F(Bluetooth, PairingKeepsAtMostSixtyThreeCharactersAcrossPowerCycles)
{
    struct Case {
        const char* name;
        std::string stored;
    };
    // The table keeps a pointer into this string, so it must outlive the loop. Its 100 characters
    // are cut to BT_NAME_SIZE - 1, with one byte left for the ending zero.
    const std::string longName(100, 'h');
    const Case cases[] = {
        {"Headset", "Headset"},
        {"", ""},
        {nullptr, ""},
        {longName.c_str(), longName.substr(0, BT_NAME_SIZE - 1)},
    };
    EXPECT_STREQ(ESP_BTC_getDeviceToPair(), "");
    for (const Case& c : cases) {
        ESP_BTC_pairDevice(c.name);
        EXPECT_EQ(ESP_BTC_getStatus(), BT_STATUS_CONNECTED);
        EXPECT_EQ(std::string(ESP_BTC_getDeviceToPair()), c.stored);
    }
    ESP_BTC_pairDevice("Kept");
    ESP_BTC_SetTxPower(2, 0x105);  // the low byte is kept
    ESP_BLE_SetTxPower(7);
    // The module is off here after SetUp, so these three calls are real changes.
    ESP32_PowerEnable(true);
    ESP32_PowerEnable(false);
    ESP32_PowerEnable(true);
    EXPECT_STREQ(ESP_BTC_getDeviceToPair(), "Kept");
    // 9 differs from the values expected below, so a getter that writes nothing is noticed.
    uint8_t min = 9, max = 9, le = 9;
    ESP_BTC_GetTxPower(&min, &max);
    ESP_BLE_GetTxPower(&le);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 5);
    EXPECT_EQ(le, 7);
}

TEST_F(Bluetooth, PowerGettersWriteOnlyThroughGivenPointers)
{
    ESP_BTC_SetTxPower(3, 6);
    uint8_t max = 0, min = 0;
    ESP_BTC_GetTxPower(nullptr, &max);
    EXPECT_EQ(max, 6);
    ESP_BTC_GetTxPower(&min, nullptr);
    EXPECT_EQ(min, 3);
    ESP_BTC_GetTxPower(nullptr, nullptr);
    ESP_BLE_GetTxPower(nullptr);
}

TEST_F(Bluetooth, TelemetryBlocksAreTakenAndCounted)
{
    const uint8_t block[3] = {1, 2, 3};
    EXPECT_EQ(ESP_BLE_SendTelem(block, sizeof block), 1);
    EXPECT_EQ(ESP_BLE_SendTelem(nullptr, 0), 1);
    // Blocks are counted, not bytes: 3 bytes and then 0 bytes make 2.
    EXPECT_EQ(ESP_BLE_sentBlocks(), 2u);
}

}  // namespace

}  // namespace test_bluetooth
