#pragma once

// The Bluetooth screen: switches the transmitter's Bluetooth module on and off, shows its link
// state, searches for devices, lists the known and the found ones and pairs one (Enter on its
// name). The module is polled every 50 ms and the rows are built again whenever a count or the
// state changed; while searching or connecting the state text blinks an extra dot. F1, offered
// while the module is ready, opens the page of the three transmit powers; F5 or Esc return.

#include "gui/form.h"
#include "runtime/messageids.h"

#include <cstdint>

class Buttonbox;
class Label;
class Selectbox;

// The transmit-power choices, indexed 0..7.
constexpr int BTC_POWER_COUNT = 8;
extern const char* const BTC_POWER[BTC_POWER_COUNT];

class FormBluetooth : public Form {
public:
    static const LocaleMessages STATUS_NAMES[8];  // by module status 0..7
    static constexpr int16_t TIMEOUT_MS = 50;
    static constexpr uint8_t DOT_SHOWN_AT = 7;  // the dot counter's turning points
    static constexpr uint8_t DOT_HIDDEN_AT = 15;

    FormBluetooth();
    ~FormBluetooth() override;

    static Form* instance(void*) { return new FormBluetooth(); }

    // The page the power-page flag names, from the module's state.
    void buildMenu();
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;
    // Every 50 ms: a rebuild when the module changed, else the dot of the state text.
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void enabledChanged(FormComponent* component);
    void deviceSelected(FormComponent* component);
    void pwrChanged(FormComponent* component);
    void focusedComponentChangedCb(FormComponent* component);

    uint8_t rebuildRequest = 0;
    uint8_t knownCount = 0;
    uint8_t foundCount = 0;
    uint8_t shownStatus = 0;
    uint8_t dotCounter = 0;
    uint8_t firstKnownRow = 0;
    uint8_t firstFoundRow = 0;
    uint8_t focusToRestore = 0;
    uint8_t powerPage = 0;
    // Main page: the "Enabled" button and the state label (null while off); power page: the
    // minimal, maximal and low-energy power boxes.
    FormComponent* first = nullptr;
    FormComponent* second = nullptr;
    FormComponent* third = nullptr;

private:
    void buildMainPage();
    void buildPowerPage();
    void showPage(bool power);
    void animateStatus();
    const char* statusText(int status) const;
};
