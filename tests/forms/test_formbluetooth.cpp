// The Bluetooth screen in the harness on virtual time over the simulated module: switching on,
// the search with its blinking dot and the one device it finds, pairing, the focus kept across
// rebuilds, and the power page.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formbluetooth.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/selectbox.h"
#include "runtime/bluetooth.h"
#include "runtime/globals.h"

#include <algorithm>
#include <string>
#include <vector>

namespace test_formbluetooth {

using formharness::Harness;
using formharness::tap;

namespace {

std::string stateText(FormBluetooth& form)
{
    return form.second ? static_cast<Label*>(form.second)->text.text : "-";
}

}  // namespace

TEST(FormBluetooth, OffShowsOneRowAndF3IsGreyedAndUnused)
{
    Harness h;
    FormBluetooth form;
    EXPECT_EQ(form.componentCount(), 1);
    EXPECT_EQ(form.second, nullptr);
    EXPECT_EQ(form.softButtons[2].type, SOFTKEY_IMAGE);
    EXPECT_EQ(form.softButtons[4].type, SOFTKEY_TEXT_ALT);
    EXPECT_EQ(form.softButtons[0].type, SOFTKEY_EMPTY);
    EXPECT_FALSE(form.buttonClicked(KEY_3, 0));
    EXPECT_FALSE(form.buttonClicked(KEY_1, 0));
    EXPECT_EQ(ESP_BTC_getStatus(), BT_STATUS_OFF);
}

TEST(FormBluetooth, SwitchOnSearchFindPairAndSwitchOff)
{
    Harness h;
    FormBluetooth* form = new FormBluetooth();
    std::vector<int> rowCounts;       // each change
    std::vector<std::string> states;  // each change
    int focusAfterOn = -1;
    std::string pairedFont;
    h.onPause = [&] {
        if (rowCounts.empty() || rowCounts.back() != form->componentCount())
            rowCounts.push_back(form->componentCount());
        const std::string s = stateText(*form);
        if (states.empty() || states.back() != s)
            states.push_back(s);
        if (h.now() == 460)
            focusAfterOn = form->focusedIndex;
        if (h.now() == 2400)
            form->setFocus(true, form->firstFoundRow);  // the found device, the last row
        if (h.now() == 2900) {
            auto* found = static_cast<LinkSmall*>(form->getComponent(form->firstFoundRow));
            pairedFont = std::string(found->text.text) + (found->font == Font::getFont(1) ? " bold" : "");
            form->setFocus(true, 0);
        }
    };
    tap(h, 100, {KEY_ENTER});  // the button row's one button: on
    tap(h, 600, {KEY_3});
    tap(h, 2600, {KEY_ENTER});  // pairs the found device
    tap(h, 3000, {KEY_ENTER});  // off
    tap(h, 3300, {KEY_5});
    h.run(form, 300);
    EXPECT_EQ(focusAfterOn, 0);
    ASSERT_GE(states.size(), 5u);
    EXPECT_EQ(states[0], "-");
    EXPECT_EQ(states[1], "Idle");
    EXPECT_EQ(states[2], "Searching...");
    EXPECT_EQ(states[3], "Searching....");
    EXPECT_EQ(states[4], "Searching...");
    EXPECT_EQ(states.back(), "-");
    EXPECT_NE(std::find(states.begin(), states.end(), "Connected"), states.end());
    // Off: 1 row; on: the headings without devices; the search changes the count once, when the
    // device appears with the two known rows; off again: 1 row.
    EXPECT_EQ(rowCounts, (std::vector<int>{1, 6, 9, 1}));
    EXPECT_EQ(pairedFont, std::string(ESP_BTC_getDiscoveredDeviceName(0)) + " bold");
    EXPECT_STREQ(ESP_BTC_getDeviceToPair(), ESP_BTC_getDiscoveredDeviceName(0));
}

TEST(FormBluetooth, DotBlinksForEightTicksAndPausesForSeven)
{
    Harness h;
    ESP32_PowerEnable(true);
    FormBluetooth form;
    ESP_BTC_startDiscovery();
    EXPECT_TRUE(form.timerCallback());  // the rebuild
    EXPECT_EQ(stateText(form), "Searching...");
    std::string dots;  // per 50 ms tick: '.' with the dot
    for (int i = 0; i < 23; ++i) {
        EXPECT_FALSE(form.timerCallback());
        dots += stateText(form) == "Searching...." ? '.' : '-';
    }
    // 400 ms to the first dot, shown 400 ms, hidden 350 ms: then the search has found its device.
    EXPECT_EQ(dots, "-------........-------.");
    EXPECT_TRUE(form.timerCallback());
    EXPECT_EQ(stateText(form), "Idle");
}

TEST(FormBluetooth, FocusStepsUpWhenItsRowGoes)
{
    Harness h;
    ESP32_PowerEnable(true);
    ESP_BTC_startDiscovery();
    for (int i = 0; i < BT_SEARCH_POLLS; ++i)
        ESP_BTC_getStatus();
    FormBluetooth* form = new FormBluetooth();
    const int last = form->componentCount() - 1;
    ASSERT_EQ(last, form->firstFoundRow);
    form->setFocus(true, last);
    int focusAfter = -1;
    h.onPause = [&] {
        if (h.now() == 100)
            ESP_BTC_startDiscovery();  // the lists empty while searching
        if (h.now() == 300)
            focusAfter = form->focusedIndex;
    };
    h.press(KEY_ESC, 400, 40);
    h.run(form, 100);
    // No device row below the headings: back to the button row.
    EXPECT_EQ(focusAfter, 0);
}

TEST(FormBluetooth, PowerPageKeepsTheMinimumAtMostTheMaximum)
{
    Harness h;
    ESP32_PowerEnable(true);
    ESP_BTC_SetTxPower(2, 4);
    ESP_BLE_SetTxPower(6);
    FormBluetooth* form = new FormBluetooth();
    EXPECT_EQ(form->softButtons[0].type, SOFTKEY_ICON_ALT);
    std::vector<int> kept;
    bool mainAgain = false;
    h.onPause = [&] {
        if (h.now() == 300) {
            ASSERT_TRUE(form->powerPage);
            auto* minimal = static_cast<Selectbox*>(form->first);
            auto* maximal = static_cast<Selectbox*>(form->second);
            EXPECT_EQ(minimal->index, 2);
            EXPECT_EQ(maximal->index, 4);
            EXPECT_EQ(static_cast<Selectbox*>(form->third)->index, 6);
            minimal->setIndex(7);
            form->pwrChanged(minimal);
            EXPECT_EQ(maximal->index, 7);
            maximal->setIndex(1);
            form->pwrChanged(maximal);
            uint8_t lo = 0, hi = 0;
            ESP_BTC_GetTxPower(&lo, &hi);
            kept = {minimal->index, lo, hi};
        }
        if (h.now() == 600)
            mainAgain = !form->powerPage && form->componentCount() == 6;
    };
    tap(h, 100, {KEY_1});
    tap(h, 400, {KEY_ESC});
    tap(h, 700, {KEY_ESC});
    h.run(form, 100);
    EXPECT_EQ(kept, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(mainAgain);
    EXPECT_EQ(formVec.count, 0);
}

}  // namespace test_formbluetooth
