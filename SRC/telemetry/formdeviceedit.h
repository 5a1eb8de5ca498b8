#pragma once

// A device's configuration pages, built from its description: one widget per page item, the
// values read from and written to the device over the link. The form keeps a stack of visited
// pages, runs wizards, sends device commands, exports and imports the device's settings and
// opens the device menu, the command overview and the device's files.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"
#include "telemetry/deviceexchange.h"
#include "telemetry/devicesettings.h"

#include <cstdint>

class DeviceStruct;
class Model;

class FormDeviceEdit : public Form {
public:
    static constexpr int16_t TIMER_MS = 20;
    static constexpr int PAGE_STACK_LIMIT = 16;
    static constexpr uint8_t READ_ATTEMPTS_LIMIT = 10;
    static constexpr uint8_t RETRY_LIMIT = 15;
    static constexpr int32_t IDLE_COUNTDOWN = 1000;
    static constexpr int32_t REFUSED_COUNTDOWN = 100;
    static constexpr int32_t APPLY_COUNTDOWN = 40;
    static constexpr uint8_t WIDGET_PASS_TICKS = 5;  // the widget pass runs every 100 ms
    static constexpr uint8_t OUTDATED_DRAWINGS = 30;
    static constexpr uint8_t NO_WIZARD = 0;

    // Write modes of the link layer: answered and held; with bit 2 the live fail-safe forms.
    static constexpr uint8_t MODE_WRITE = 2;
    static constexpr uint8_t MODE_WRITE_APPLY = 6;
    static constexpr uint8_t MODE_LIVE = 4;

    struct PageEntry {
        int16_t focusRow = 0;
        uint8_t page = 0;
        char file[GuiParam::LINK_FILE_LENGTH + 2] = {};  // up to 8 characters; empty: the device's own
    };

    enum Status : uint8_t { STATUS_NONE, STATUS_DEVICE_GONE, STATUS_READ_REFUSED, STATUS_WRITE_REFUSED };

    Model* model;
    DeviceStruct* deviceStruct;
    DeviceSettings settings;
    uint32_t deviceId;
    bool updating = true;
    Vector<PageEntry> pageStack{PAGE_STACK_LIMIT, true};
    uint8_t wizardStartPage = NO_WIZARD;
    Vector<FormComponent*> widgets;  // one per page item; an "openRow" item's entry is the row
    Vector<String*> servoLabels;     // owned
    Vector<uint16_t> channelNumbers;
    bool rebuildRequested = false;
    bool reloadRequested = false;
    bool ready = true;
    int32_t requestCountdown = 0;
    uint8_t tickDivider = 0;
    bool applyOn = false;
    bool fsValFocused = false;
    bool firmwareOutdated = false;
    bool shortRequests = false;
    bool contentVisible = true;
    GuiParam* pendingCommand = nullptr;
    uint8_t drawCount = 0;

    FormDeviceEdit(Model* model, DeviceStruct* deviceStruct, unsigned deviceId);
    ~FormDeviceEdit() override;

    int16_t getTimeout() override { return TIMER_MS; }
    bool timerCallback() override;  // formdeviceedit_exchange.cpp
    void readData(unsigned char* data, unsigned char length, bool verify);

    void buildMenu(bool firstBuild);
    void setValues();
    void checkButtons();
    void goToPage(unsigned char page, const char* file);
    void goBackPage();

    void boxChanged(FormComponent* component);
    void buttonBoxClicked(FormComponent* component);
    void buttonBoxFocused();  // a button's click: the button holds the focus
    void linkClicked(FormComponent* component);

    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // Whether a typed export name may stand in "./Export/<name>.jsn".
    static bool exportNameUsable(const String& name);

    bool wizardRunning() const { return wizardStartPage != NO_WIZARD; }
    // The item whose widget is `component`, or null.
    GuiParam* itemOf(FormComponent* component);

private:
    void buildOutputLabels();
    void showLoadError(int result, const Device& device);
    void checkFirmware(const Device& device);
    FormComponent* buildWidget(GuiParam& item);
    FormComponent* buildLabel(GuiParam& item);
    FormComponent* buildList(GuiParam& item);
    FormComponent* buildInt(GuiParam& item);
    FormComponent* buildBitmap(GuiParam& item);
    void placeWidget(GuiParam& item, FormComponent* widget, int& rowItemsLeft, FormComponent*& openRow);
    void focusAfterBuild();
    void fillWidget(GuiParam& item, FormComponent* widget, DevParam* param);
    void fillText(GuiParam& item, FormComponent* widget, DevParam* param);
    void fillInputs();
    void updateVisibility();
    void applyReadOnly();
    void updateReadiness();
    void wizardStep(const GuiParam& item);
    void endWizard();
    void storeValue(DevParam* param, int32_t value);
    bool storeListChoice(GuiParam& item, FormComponent* component, DevParam* param);
    void runCommand(GuiParam& item);
    void openDeviceMenu();
    void exportSettings();
    void importSettings();
    void versionText(char* out, size_t size) const;
    // formdeviceedit_exchange.cpp
    Status collectAnswers(bool* taken);
    void buildRequests();
    bool readPass(bool missing);
    void writePass();
    bool queueRead(const DeviceExchange::RequestBuilder& request);
    void queueWrite(const DeviceExchange::RequestBuilder& request);
    void widgetPass();
    void liveWrite(const DevParam& param);
    void completeCommand();
    void fail(Status status);
    uint8_t requestLimit() const;
};
