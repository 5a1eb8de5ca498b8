// The periodic checks at the start of every tick, on the harness's virtual clock: new and
// unknown receivers, the weak antenna after binding, the receiver power switch (Rellix) with its
// counters, device commands that ask for a confirmation, and the screenshot switch.

#include <gtest/gtest.h>

#include "app/firmwareservices.h"
#include "formharness.h"
#include "forms/formpower.h"
#include "forms/formpowerrx.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/standinform.h"
#include "model/config.h"
#include "ringview.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "telemetry/devicestruct.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern DeviceStruct deviceSettings;

namespace test_checks {

using formharness::Harness;
using formharness::ProbeForm;

namespace {

constexpr int SA = 8;  // control index of the switch Sa, and its host input

std::string text(const String* s)
{
    return s ? s->text : "";
}

using formharness::statusText;

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Moves the switch Sa (a three-position switch here) to up (4000) or down (-4000).
void setSa(int16_t position)
{
    setHostPosition(SA, position);
    config.control.items[SA].setValue(position, false);
}

// A switch item on Sa that is on in the up position.
SwitchItem saUp()
{
    SwitchItem s;
    s.setSwitchFunc(SA, config.control.items[SA].id, 4000);
    return s;
}

// The checks run in every tick of every loop; this fixture gives them a main form, records the
// dialogs they open ("question|line 1|line 2", or a placeholder's name) and answers them from a
// script: the n-th dialog gets answers[n] pressed `after` ms after it appeared.
struct Checks {
    struct Answer {
        uint32_t key;  // 0: no key
        uint32_t after;
    };

    Harness h;
    std::vector<std::string> dialogs;
    std::vector<uint32_t> openedAt;
    std::vector<uint32_t> closedAt;
    std::vector<Answer> answers;
    std::function<void()> everyPause;
    std::function<void()> start;  // once every form of run() is open

    Checks()
    {
        Model& m = config.model;
        m.runState = 4;
        m.receiverId1 = m.receiverId2 = m.rxId900 = 0;
        m.radioFlags = 0;
        m.alarmFlags = ALARM_G_SNAPR;
        m.powerSwitchFlags = 0;
        m.rcSwitchId = 0;
        m.rcSwitch.reset();
        m.creationFlags = 0;
        m.modelChanged = 0;
        m.modelFlags &= uint8_t(~MODEL_HF_DOUBLE);
        m.commands.clear();
        rxIdentifier1 = rxIdentifier2 = rxIdentifier3 = rxIdentifier900 = 0;
        receiverDifferent = 0;
        ConfigFlags.fetch_and(uint16_t(~(CONFIG_REJECT_RX1 | CONFIG_REJECT_RX2 | CONFIG_REBIND)));
        config.trainerMode = TRAINER_OFF;
        config.bindCountdown = 200;
        config.lowSignalReported = 1;
        config.screenshotSwitch.reset();
        rxPowerStatus.store(0);
        rxPowerFlags = 0;
        firmwareServices.periodicChecks() = PeriodicChecks();
        config.control.items[SA].type = CONTROL_SWITCH3;
        setSa(-4000);
        deviceSettings.reset(true);

        h.onPause = [this] { pause(); };
    }

    static constexpr uint32_t OPEN = UINT32_MAX;

    // Dialogs closed so far.
    size_t closed() const
    {
        size_t n = 0;
        for (uint32_t t : closedAt)
            n += t != OPEN;
        return n;
    }

    void pause()
    {
        if (start && formVec.count >= base) {
            start();
            start = nullptr;
        }
        // Forms gone from the stack since the last pause, then forms new on it.
        while (!stack.empty()
               && (formVec.count < stack.back().depth
                   || formVec.data[stack.back().depth - 1]->openSerial != stack.back().serial)) {
            closedAt[stack.back().index] = h.now();
            stack.pop_back();
        }
        for (int d = base + int(stack.size()) + 1; d <= formVec.count; ++d) {
            Form* f = formVec.data[d - 1];
            if (auto* yesNo = dynamic_cast<FormYesNo*>(f))
                dialogs.push_back(text(yesNo->question) + "|" + text(yesNo->line1) + "|"
                                  + text(yesNo->line2));
            else if (auto* rx = dynamic_cast<FormPowerRx*>(f))
                dialogs.push_back(std::string("FormPowerRx(") + (rx->turnOn ? "on" : "off")
                                  + (rx->byRequest ? ", by request)" : ")"));
            else if (auto* standIn = dynamic_cast<StandInForm*>(f))
                dialogs.push_back(standIn->name);
            else if (dynamic_cast<FormPower*>(f))
                dialogs.push_back("FormPower");
            else
                dialogs.push_back("?");
            openedAt.push_back(h.now());
            closedAt.push_back(OPEN);
            stack.push_back(Entry{d, f->openSerial, dialogs.size() - 1});
            const size_t n = dialogs.size() - 1;
            if (n < answers.size() && answers[n].key)
                h.press(answers[n].key, h.now() + answers[n].after, 40);
        }
        if (everyPause)
            everyPause();
    }

    // Runs a main form (and `extra` forms above it) for the given ticks.
    void run(int ticks, int extra = 0)
    {
        ProbeForm* main = new ProbeForm();
        base = 1 + extra;
        if (extra) {
            main->period = 20;
            main->onTimer = [this, extra] {
                if (extrasOpened)
                    return false;
                extrasOpened = true;
                for (int i = 0; i < extra; ++i)
                    h.manager().addForm(new ProbeForm(), true);
                return false;
            };
        }
        h.run(main, ticks);
    }

    struct Entry {
        int depth;
        uint32_t serial;  // never the address: a dialog may take the address of one just closed
        size_t index;
    };
    int base = 1;
    bool extrasOpened = false;
    std::vector<Entry> stack;
};

// A receiver answering the pairing of link 1 that is not the model's.
void newReceiverOnLink1(uint32_t id)
{
    config.model.alarmFlags |= ALARM_PAIRING_RX1;
    rxIdentifier1 = id;
    receiverDifferent = 1;
}

}  // namespace

TEST(ReceiverBindCheck, DecisionTableAsksWarnsOrRebinds)
{
    constexpr uint32_t NEW_ID = (54321u << 16) | 12345u;  // "12345:54321"
    const std::string ask = "Really use this receiver?|Unregistered RX module detected|RX1: 12345:54321";
    const std::string warn = "Wrong model selected!||";
    struct Case {
        const char* name;
        uint32_t storedId1;
        bool rx900;  // a second 900 MHz receiver answers instead
        std::vector<Checks::Answer> answers;
        std::vector<std::string> dialogs;
        bool accepted;
        int16_t pause;  // rejectTimeout right after the decision
    };
    const Case cases[] = {
        {"new receiver, yes", 0, false, {{KEY_5, 2200}}, {ask}, true, 0},
        {"new receiver, no", 0, false, {{KEY_ESC, 2200}}, {ask}, false, 8000},
        {"other receiver: warn, then ask",
         0x11110001,
         false,
         {{KEY_5, 100}, {KEY_5, 2200}},
         {warn, ask},
         true,
         0},
        {"other 900 MHz receiver: warn, then rebind", 0, true, {{KEY_5, 100}}, {warn}, false, 16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checks k;
        Model& m = config.model;
        m.receiverId1 = c.storedId1;
        k.start = [&] {
            if (c.rx900) {
                m.radioFlags = RADIO_RX900 | RADIO_PAIRING900;
                m.rxId900 = 0x22220002;
                rxIdentifier900 = 0x33330003;
                receiverDifferent = 1;
            } else {
                newReceiverOnLink1(NEW_ID);
            }
        };
        k.answers = c.answers;
        int16_t pauseAfter = -1;
        bool keyRefused = false;
        k.everyPause = [&] {
            // The question ignores keys for 2 s, so a key still held cannot answer it.
            if (k.dialogs.size() == c.dialogs.size() && k.closedAt.back() == Checks::OPEN
                && k.h.now() == k.openedAt.back() + 1000 && !c.rx900) {
                k.h.press(KEY_5, k.h.now(), 40);
                keyRefused = true;
            }
            if (pauseAfter < 0 && k.closed() == c.dialogs.size())
                pauseAfter = rejectTimeout;
        };
        k.run(300, 1);
        EXPECT_EQ(k.dialogs, c.dialogs);
        ASSERT_EQ(k.closed(), c.dialogs.size());
        if (keyRefused) {
            EXPECT_GE(k.closedAt.back() - k.openedAt.back(), 2000u);
        }
        EXPECT_EQ(m.receiverId1, c.accepted ? NEW_ID : c.storedId1);
        EXPECT_EQ(m.modelChanged != 0, c.accepted);
        EXPECT_EQ((m.creationFlags & CREATION_SELECT_MODEL_REQUEST) != 0, !c.accepted);
        EXPECT_EQ(formVec.count, c.accepted ? 2 : 1);  // refused or rebound: back to the main screen
        EXPECT_GT(pauseAfter, c.pause - 60);
        EXPECT_LE(pauseAfter, c.pause);
        EXPECT_EQ((ConfigFlags.load() & CONFIG_REJECT_RX1) != 0, !c.accepted && !c.rx900);
        EXPECT_EQ((ConfigFlags.load() & CONFIG_REBIND) != 0, c.rx900);
        EXPECT_EQ(powerFormDisabled, 0);
    }
}

TEST(ReceiverBindCheck, RefusalAndRebindPauseTheCheck)
{
    struct Case {
        const char* name;
        bool rx900;
        uint32_t pause;
    };
    for (const Case& c : {Case{"refused", false, 8000}, Case{"rebound", true, 16000}}) {
        SCOPED_TRACE(c.name);
        Checks k;
        Model& m = config.model;
        auto arm = [&] {
            if (c.rx900) {
                m.radioFlags = RADIO_RX900 | RADIO_PAIRING900;
                m.rxId900 = 0x22220002;
                rxIdentifier900 = 0x33330003;
                receiverDifferent = 1;
            } else {
                newReceiverOnLink1(0x00020001);
            }
        };
        arm();
        k.answers = {{c.rx900 ? KEY_5 : KEY_ESC, 2200}, {KEY_ESC, 2200}};
        // The radio keeps reporting the same receiver.
        k.everyPause = [&] {
            if (k.closed() == 1 && k.openedAt.size() == 1)
                arm();
        };
        k.run(int(c.pause / 20) + 400);
        ASSERT_GE(k.openedAt.size(), 2u);
        const uint32_t quiet = k.openedAt[1] - k.closedAt[0];
        EXPECT_GE(quiet, c.pause);
        EXPECT_LE(quiet, c.pause + 100);
    }
}

TEST(ReceiverBindCheck, WeakAntennaAfterBindingIsReportedOnce)
{
    struct Case {
        const char* name;
        int32_t trainer;
        int8_t antenna[4];
        std::string dialog;
    };
    const Case cases[] = {
        {"receiver 1", TRAINER_OFF, {0, 10, 0, 0}, "Low Signal|Rx1 Antenna < 8|Check signal before flight"},
        {"receiver 2 on the double path",
         TRAINER_DOUBLE_PATH,
         {40, 40, 5, 0},
         "Low Signal|Rx2 Antenna < 8|Check signal before flight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checks k;
        config.trainerMode = c.trainer;
        txAntenna1 = c.antenna[0];
        txAntenna2 = c.antenna[1];
        txAntenna3 = c.antenna[2];
        txAntenna4 = c.antenna[3];
        config.bindCountdown = 0;
        config.lowSignalReported = 0;
        k.run(700);
        EXPECT_EQ(k.dialogs, std::vector<std::string>{c.dialog});
        ASSERT_EQ(k.closed(), 1u);
        EXPECT_NEAR(double(k.closedAt[0] - k.openedAt[0]), 10000.0, 150.0);  // closes by itself
        txAntenna1 = txAntenna2 = txAntenna3 = txAntenna4 = 0;
        config.trainerMode = TRAINER_OFF;
    }
}

TEST(RellixCheck, RediscoveryCountsTicksAndWarnsOnEverySixth)
{
    struct Case {
        const char* name;
        bool pairing;
        uint32_t switchId;
        uint8_t status;  // rxPowerStatus
        int period;      // ticks between two discoveries; 0 none
    };
    const Case cases[] = {
        {"pairing", true, 0, 0x00, 50},
        {"paired, silent", false, 0x4444, 0x00, 150},
        {"paired and answering", false, 0x4444, 0x80, 0},
        {"never paired", false, 0, 0x00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checks k;
        Model& m = config.model;
        m.alarmFlags |= ALARM_RCSWITCH_ENABLED | (c.pairing ? ALARM_PAIRING_RCSWITCH : 0);
        m.rcSwitchId = c.switchId;
        rxPowerStatus.store(c.status);
        std::vector<uint32_t> discoveries;  // ticks
        std::vector<uint32_t> inactive;
        k.everyPause = [&] {
            if (rxPowerFlags == 8) {
                discoveries.push_back(k.h.now() / 20);
                rxPowerFlags = 0;
            }
            if (statusText() == "Rellix inactive"
                && (inactive.empty() || inactive.back() != discoveries.size()))
                inactive.push_back(uint32_t(discoveries.size()));
        };
        const int ticks = 6 * 150 + 20;
        k.run(ticks);
        if (!c.period) {
            EXPECT_TRUE(discoveries.empty());
            EXPECT_TRUE(inactive.empty());
            continue;
        }
        ASSERT_GE(discoveries.size(), 6u);
        for (size_t i = 1; i < discoveries.size(); ++i)
            EXPECT_EQ(discoveries[i] - discoveries[i - 1], uint32_t(c.period));
        // "Rellix inactive" comes with the 6th, 12th, ... discovery.
        std::vector<uint32_t> expected;
        for (uint32_t n = 6; n <= discoveries.size(); n += 6)
            expected.push_back(n);
        EXPECT_EQ(inactive, expected);
    }
}

TEST(RellixCheck, SwitchOffAsksToShutTheModelDownThenHoldsTheReminder)
{
    struct Case {
        const char* name;
        uint32_t key;
        int quietTicks;  // until "Check position of the Rellix"
    };
    for (const Case& c : {Case{"yes", KEY_5, 120}, Case{"no", KEY_1, 50}}) {
        SCOPED_TRACE(c.name);
        Checks k;
        Model& m = config.model;
        m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
        m.rcSwitchId = 0x4444;
        m.rcSwitch = saUp();
        rxPowerStatus.store(0x81);  // linked, receiver powered
        setSa(4000);
        k.answers = {{c.key, 200}};
        uint32_t reminderAt = 0;
        k.everyPause = [&] {
            if (k.h.now() == 400)
                setSa(-4000);  // the pilot switches the model off
            if (!reminderAt && statusText() == "Check position of the Rellix")
                reminderAt = k.h.now();
        };
        k.run(400);
        EXPECT_EQ(k.dialogs, std::vector<std::string>{"FormPowerRx(off)"});  // "Shutdown the model?"
        ASSERT_EQ(k.closed(), 1u);
        ASSERT_NE(reminderAt, 0u);
        const int ticks = int(reminderAt - k.closedAt[0]) / 20;
        EXPECT_GE(ticks, c.quietTicks - 1);
        EXPECT_LE(ticks, c.quietTicks + 1);
        EXPECT_FALSE(m.powerSwitchFlags & BIND_SWITCH_SEEN_ON);
    }
}

TEST(RellixCheck, PowerOffWaitsUntilTheReceiverIsOff)
{
    Checks k;
    Model& m = config.model;
    m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
    m.rcSwitchId = 0x4444;
    m.rcSwitch = saUp();
    setSa(4000);
    rxPowerStatus.store(0x81);
    // Power: the power form closes at once and asks for the recheck; the check asks to shut the
    // model down (forced); once the receiver is off the power form opens again and asks.
    k.h.press(KEY_POWER, 200, 40);
    k.answers = {{KEY_5, 100}, {KEY_ESC, 300}};
    k.everyPause = [&] {
        if (k.closed() == 1 && k.openedAt.size() == 1 && rxPowerStatus.load() == 0x81)
            rxPowerStatus.store(0x80);  // the receiver goes off
    };
    k.run(200);
    EXPECT_EQ(k.dialogs, (std::vector<std::string>{"FormPowerRx(off, by request)", "FormPower"}));
    EXPECT_EQ(k.closed(), 2u);
    EXPECT_EQ(powerFormRequest, 0);
    EXPECT_TRUE(fileExists("Config.jsn"));  // the second power form saved
    EXPECT_TRUE(config.isOnline());
}

TEST(DeviceCommandCheck, ConfirmationAnswersAndTimesOut)
{
    struct Case {
        const char* name;
        uint32_t key;  // 0: no answer
        bool knownDevice;
        bool sent;
        uint32_t openFor;  // ms, at most
        const char* deviceName = "Gyro";
        const char* shownName = "Gyro";  // the device's character set converted
    };
    const Case cases[] = {
        {"yes", KEY_5, true, true, 600},
        {"no", KEY_1, true, false, 600},
        {"no answer", 0, true, false, 5100},
        {"device not listed", KEY_5, false, true, 600},
        {"a degree byte in the name", KEY_5, true, true, 600, "Gyro\xB0", "Gyro\xC2\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checks k;
        if (c.knownDevice)
            deviceSettings.addDevice(0xA0001, 0, 0, 0, 0, 0, 0, c.deviceName, 0, 0, 0);
        DeviceControlCommand cmd;
        cmd.deviceId = 0xA0001;
        cmd.addr = 7;
        cmd.id = 3;
        cmd.size = 1;
        cmd.value = 9;
        cmd.flags = COMMAND_ENABLE_SWITCH | COMMAND_CONFIRM;
        cmd.text.assign("Reset");
        ASSERT_EQ(config.model.addDeviceCommand(cmd), 0);
        config.model.getDeviceCommand(0)->confirmRequest = true;  // the command fired
        deviceSettings.reset(false);
        k.answers = {{c.key, 300}};
        k.run(400);
        EXPECT_EQ(k.dialogs,
                  std::vector<std::string>{std::string("Apply changes?|Reset|")
                                           + (c.knownDevice ? c.shownName : "")});
        ASSERT_EQ(k.closed(), 1u);
        EXPECT_LE(k.closedAt[0] - k.openedAt[0], c.openFor);
        const DeviceControlCommand* after = config.model.getDeviceCommand(0);
        ASSERT_NE(after, nullptr);
        EXPECT_FALSE(after->confirmRequest);
        // "Yes" sends the value once, as an acknowledged write; the command is quiet afterwards.
        EXPECT_FALSE(after->armed);
        EXPECT_FALSE(after->sendPending);
        const std::vector<ringview::Write> sent = ringview::writes();
        if (c.sent)
            EXPECT_EQ(sent, (std::vector<ringview::Write>{{0xA0001u, {7, 0, 1, 9}, 15, 1}}));
        else
            EXPECT_TRUE(sent.empty());
    }
    deviceSettings.reset(false);
}

TEST(PeriodicChecks, SilentWhileADialogHoldsTheFlag)
{
    Checks k;
    newReceiverOnLink1(0x00020001);
    DeviceControlCommand cmd;
    cmd.deviceId = 5;
    cmd.flags = COMMAND_ENABLE_SWITCH | COMMAND_CONFIRM;
    ASSERT_EQ(config.model.addDeviceCommand(cmd), 0);
    config.model.getDeviceCommand(0)->confirmRequest = true;
    k.everyPause = [] { powerFormDisabled = 1; };
    powerFormDisabled = 1;
    k.run(100);
    EXPECT_TRUE(k.dialogs.empty());
    EXPECT_TRUE(config.model.getDeviceCommand(0)->confirmRequest);
    powerFormDisabled = 0;
}

TEST(ScreenshotCheck, OnePicturePerActivationOfTheSwitch)
{
    struct Case {
        const char* name;
        bool assigned;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"assigned", true, {"Screen001.png", "Screen002.png"}},
        {"unassigned", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checks k;
        if (c.assigned)
            config.screenshotSwitch = saUp();
        std::string message;
        k.everyPause = [&] {
            const uint32_t t = k.h.now();
            if (t == 200 || t == 1600)
                setSa(4000);  // held on for a second each time
            if (t == 1200 || t == 2600)
                setSa(-4000);
            if (message.empty() && statusText().rfind("Screenshot", 0) == 0)
                message = statusText();
        };
        k.run(150);
        std::vector<std::string> files;
        for (int n = 1; n <= 5; ++n) {
            char name[24];
            std::snprintf(name, sizeof name, "Screen%03d.png", n);
            if (fileExists(name))
                files.push_back(name);
        }
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(message, c.assigned ? "Screenshot: Screen001.png  Ok" : "");
    }
}

}  // namespace test_checks
