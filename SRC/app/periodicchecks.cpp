#include "app/periodicchecks.h"

#include "forms/formpower.h"
#include "forms/formpowerrx.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/media.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/system.h"
#include "telemetry/devicestruct.h"

#include <algorithm>

namespace {

constexpr int16_t REJECT_PAUSE_MS = 8000;   // after a refused receiver
constexpr int16_t REBIND_PAUSE_MS = 16000;  // after a silent rebind
constexpr short ASK_KEY_DELAY_MS = 2000;
constexpr short MESSAGE_TIMEOUT_MS = 10000;
constexpr short COMMAND_TIMEOUT_MS = 5000;

// Power-switch rediscovery: ticks between two discoveries, while pairing and otherwise.
constexpr int16_t DISCOVERY_TICKS_PAIRING = 50;
constexpr int16_t DISCOVERY_TICKS = 150;
constexpr uint8_t INACTIVE_EVERY = 4;  // "Rellix inactive" on every (INACTIVE_EVERY + 2)th one
// notifyRXTimeout, in ticks: after a position message, and after the power dialog (yes, no).
constexpr int16_t NOTIFY_AFTER_MESSAGE = 220;
constexpr int16_t NOTIFY_REDISCOVER_AT = 150;
constexpr int16_t NOTIFY_AFTER_YES = 120;
constexpr int16_t NOTIFY_AFTER_NO = 50;

constexpr uint8_t NEW_RX1 = 0x01;
constexpr uint8_t NEW_RX2 = 0x02;
constexpr uint8_t NEW_RX900 = 0x04;

constexpr uint8_t RX_POWERED = 0x01;  // rxPowerStatus: the receiver behind the Rellix has power
constexpr uint8_t RX_LINKED = 0x80;   // rxPowerStatus: the Rellix answered
constexpr int16_t POWER_EXTERNAL_MIC = 0x01;

bool answeredYes()
{
    return FormManager::instance()->returnValue == 1;
}

// "RX1: 12345:00001": the low and the high half of a receiver id.
void appendReceiver(String& text, const char* prefix, uint32_t id)
{
    text.append(prefix);
    text.uint2string(id & 0xFFFFu, 0, 5, '.', false);
    text.append(":");
    text.uint2string(id >> 16, 0, 5, '.', false);
}

void openDialog(FormYesNo* dialog)
{
    FormManager::instance()->addForm(dialog, true);
}

// ---- new receivers

// The receivers heard that the model does not know, and the model's own, read in one access.
struct NewReceivers {
    uint8_t flags = 0;  // NEW_RX1, NEW_RX2, NEW_RX900
    uint32_t id1 = 0;   // the receivers heard
    uint32_t id2 = 0;
    uint32_t boundId1 = 0;  // the model's receivers
    uint32_t boundId2 = 0;
    uint32_t boundId900 = 0;  // 0 when the model has no 900 MHz receiver
};

bool hearNewReceivers(Model* model, NewReceivers& heard)
{
    Model::startEditing();
    heard.boundId1 = model->receiverId1;
    heard.boundId2 = model->receiverId2;
    heard.boundId900 = (model->radioFlags & RADIO_RX900) ? model->rxId900 : 0;
    const bool detected = model->isNewReceiverDetected(&heard.flags, &heard.id1, &heard.id2);
    model->finishEditing(false);
    return detected;
}

// How a new receiver is answered: a warning that the model may be the wrong one when it replaces
// a bound receiver, and a rebind (the model selection opens) instead of the question whether to
// use it when a 900 MHz receiver is involved.
struct NewReceiverAnswer {
    bool warn;
    bool rebind;
};

NewReceiverAnswer answerTo(const NewReceivers& heard)
{
    const bool replacing = ((heard.flags & NEW_RX1) && heard.boundId1 != 0)
        || ((heard.flags & NEW_RX2) && heard.boundId2 != 0);
    if (heard.boundId900 != 0 && replacing)
        return {true, true};
    if (heard.flags & NEW_RX900)
        return {heard.boundId900 != 0 || replacing, true};
    return {replacing, false};
}

// "RX1: 12345:00001, RX2: ..." for the question.
String describe(const NewReceivers& heard)
{
    String text;
    if (heard.flags & NEW_RX1)
        appendReceiver(text, "RX1: ", heard.id1);
    if ((heard.flags & NEW_RX1) && (heard.flags & NEW_RX2))
        text.append(", ");
    if (heard.flags & NEW_RX2)
        appendReceiver(text, "RX2: ", heard.id2);
    return text;
}

// The main screen opens the model selection for the receiver now heard.
void requestRebind(Model* model)
{
    powerFormDisabled = 0;
    Model::startEditing();
    config.setRebindTX();
    model->creationFlags |= CREATION_SELECT_MODEL_REQUEST;
    model->finishEditing(false);
}

// Asks whether to use the receivers heard: yes binds them to the model; no rejects them for a
// while and asks for the model selection. True when they were taken.
bool askToUseReceivers(Model* model, const NewReceivers& heard)
{
    String text = describe(heard);
    openDialog(new FormYesNo(Locale::get(MSG_USE_RECEIVER), Locale::get(MSG_UNREGISTERED_RX), &text, 0, false,
                             ASK_KEY_DELAY_MS));
    powerFormDisabled = 0;
    Model::startEditing();
    if (answeredYes()) {
        model->clearReceiverDifferent(heard.id1, heard.id2);
        model->finishEditing(true);
        return true;
    }
    if (heard.flags & NEW_RX1)
        config.setRejectRX1();
    if (heard.flags & NEW_RX2)
        config.setRejectRX2();
    if (heard.flags & NEW_RX900)
        config.setRejectRX900();
    model->creationFlags |= CREATION_SELECT_MODEL_REQUEST;
    model->finishEditing(false);
    return false;
}

// ---- after binding

// A weak antenna, reported once after binding.
void warnOfWeakAntenna()
{
    const uint8_t antenna = config.getRxBindLowSignal();
    if (antenna < 1 || antenna > 4)
        return;
    String line("Rx");
    line.append(antenna <= 2 ? "1" : "2");
    line.append(" ");
    line.append(*Locale::get(MSG_ANTENNA));
    line.append(" < 8");
    openDialog(new FormYesNo(Locale::get(MSG_LOW_SIGNAL), &line, Locale::get(MSG_CHECK_SIGNAL),
                             MESSAGE_TIMEOUT_MS, true, 0));
}

// ---- the receiver power switch (Rellix)

// The model's switch for the Rellix and the receiver behind it, read in the model access, which
// also keeps the receiver's seen-on mark.
struct PowerSwitchReading {
    bool enabled = false;    // the model uses a Rellix
    bool pairing = false;    // the Rellix is being paired
    bool switchOn = false;   // the model's switch is on (off when a recheck was requested)
    bool forced = false;     // a recheck was requested
    bool rxOn = false;       // the receiver has power
    bool linked = false;     // the Rellix answers
    bool turnedOff = false;  // the receiver lost power since the last reading
    bool changed = false;    // the switch differs from its last seen state, or forced
};

PowerSwitchReading readPowerSwitch(Model* model)
{
    PowerSwitchReading r;
    r.enabled = model->alarmFlags & ALARM_RCSWITCH_ENABLED;
    r.pairing = model->alarmFlags & ALARM_PAIRING_RCSWITCH;
    if (r.enabled) {
        r.switchOn = model->rcSwitch.getValue() > 0;
        if (model->powerSwitchFlags & BIND_RECHECK_REQUESTED) {
            model->powerSwitchFlags &= uint8_t(~BIND_RECHECK_REQUESTED);
            r.forced = true;
            r.switchOn = false;
        }
    }
    const uint8_t status = rxPowerStatus.load();
    r.rxOn = status & RX_POWERED;
    r.linked = status & RX_LINKED;
    r.turnedOff = !r.rxOn && (model->powerSwitchFlags & BIND_RX_POWER_SEEN_ON);
    if (r.rxOn)
        model->powerSwitchFlags |= BIND_RX_POWER_SEEN_ON;
    else
        model->powerSwitchFlags &= uint8_t(~BIND_RX_POWER_SEEN_ON);
    r.changed = r.forced || (bool(model->powerSwitchFlags & BIND_SWITCH_SEEN_ON) != r.switchOn);
    return r;
}

// A Rellix that is paired but does not answer is looked for again now and then (more often while
// pairing); every few times the user hears that it is inactive.
void countRediscovery(PeriodicChecks& checks, const Model* model, const PowerSwitchReading& r)
{
    int16_t limit = DISCOVERY_TICKS;
    if (r.pairing) {
        limit = DISCOVERY_TICKS_PAIRING;
    } else if (model->rcSwitchId == 0 || r.linked) {
        checks.powerRXTimeout = 0;
        checks.warningPowerRxTimeout = 0;
        return;
    }
    if (checks.powerRXTimeout < limit)
        ++checks.powerRXTimeout;
    if (checks.powerRXTimeout < limit)
        return;
    checks.powerRXTimeout = 0;
    config.setDiscoveryTX3(false);
    if (checks.warningPowerRxTimeout > INACTIVE_EVERY) {
        checks.warningPowerRxTimeout = 0;
        Form::setStatusMessage(Locale::get(MSG_RELLIX_INACTIVE), 1);
    } else {
        ++checks.warningPowerRxTimeout;
    }
}

void rememberSwitchState(Model* model)
{
    Model::startEditing();
    if (model->rcSwitch.getValue() > 0 && (model->alarmFlags & ALARM_RCSWITCH_ENABLED))
        model->powerSwitchFlags |= BIND_SWITCH_SEEN_ON;
    else
        model->powerSwitchFlags &= uint8_t(~BIND_SWITCH_SEEN_ON);
    model->finishEditing(false);
}

// Switch and receiver disagree: a message now and then, and a rediscovery in between.
void remindSwitchPosition(PeriodicChecks& checks, Model* model)
{
    if (checks.notifyRXTimeout == 0) {
        Form::setStatusMessage(Locale::get(MSG_RELLIX_POSITION), 1);
        checks.notifyRXTimeout = NOTIFY_AFTER_MESSAGE;
        powerFormRequest = 0;
    }
    if (checks.notifyRXTimeout == NOTIFY_REDISCOVER_AT) {
        Model::startEditing();
        config.setDiscoveryTX3(false);
        model->finishEditing(false);
    }
}

// ---- the external microphone: asked once while it stays plugged in

void checkExternalMicrophone()
{
    if (isRO24_V2()) {
        if (config.getSelectedMicrophone() != 0)
            config.setSelectedMicrophone(0);
        return;
    }
    const bool external = config.getPowerStatus() & POWER_EXTERNAL_MIC;
    if (config.getSelectedMicrophone() != 0 && !external) {
        config.setSelectedMicrophone(0);
    } else if (external && config.getSelectedMicrophone() == 0) {
        if (config.getMicrophoneMode() != 0) {
            config.setSelectedMicrophone(config.getMicrophoneMode());
        } else {
            openDialog(
                new FormYesNo(Locale::get(MSG_EXTERNAL_MIC), nullptr, nullptr, MESSAGE_TIMEOUT_MS, false, 0));
            config.setSelectedMicrophone(answeredYes() ? 2 : 1);
        }
    }
}

}  // namespace

void PeriodicChecks::checkReceiverBind(Model* model, short dt)
{
    if (powerFormDisabled)
        return;
    if (rejectTimeout > 0) {
        rejectTimeout = int16_t(rejectTimeout - dt);
        return;
    }
    if (notifyRXTimeout > 0)
        --notifyRXTimeout;

    if (checkNewReceiver(model))
        return;
    warnOfWeakAntenna();
    checkPowerSwitch(model);
    checkExternalMicrophone();
}

bool PeriodicChecks::checkNewReceiver(Model* model)
{
    NewReceivers heard;
    if (!hearNewReceivers(model, heard))
        return false;

    powerFormDisabled = 1;
    const NewReceiverAnswer answer = answerTo(heard);
    if (answer.warn) {
        openDialog(new FormYesNo(Locale::get(MSG_WRONG_MODEL), nullptr, nullptr, 0, true, 0));
        FormManager::instance()->ignoreHeldKey = 1;
    }
    if (answer.rebind) {
        requestRebind(model);
        rejectTimeout = REBIND_PAUSE_MS;
    } else if (askToUseReceivers(model, heard)) {
        return true;
    } else {
        rejectTimeout = REJECT_PAUSE_MS;
    }
    FormManager::instance()->returnHome = 1;
    return true;
}

void PeriodicChecks::checkPowerSwitch(Model* model)
{
    Model::startEditing();
    const PowerSwitchReading r = readPowerSwitch(model);
    if (r.enabled)
        countRediscovery(*this, model, r);
    model->finishEditing(false);

    if (r.changed) {
        powerFormDisabled = 1;
        if (r.switchOn != r.rxOn && r.linked && model->runState == 4 && !r.pairing && model->rcSwitchId != 0)
            offerReceiverPower(r.switchOn, r.forced);
        rememberSwitchState(model);
        powerFormDisabled = 0;
    } else if (r.switchOn != r.rxOn && model->rcSwitch.isAssigned()) {
        remindSwitchPosition(*this, model);
    }

    // The power-off form that waited for the receiver to go off opens now.
    if (r.turnedOff && powerFormRequest)
        openWaitingPowerForm();
}

void PeriodicChecks::offerReceiverPower(bool on, bool forced)
{
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormPowerRx(on, forced), true);
    notifyRXTimeout = manager->returnValue != 0 ? NOTIFY_AFTER_YES : NOTIFY_AFTER_NO;
}

void PeriodicChecks::openWaitingPowerForm()
{
    powerFormDisabled = 1;
    FormManager::instance()->addForm(new FormPower(0, false), true);
    powerFormDisabled = 0;
    powerFormRequest = 0;
}

void PeriodicChecks::checkDeviceCommand(Model* model)
{
    if (powerFormDisabled)
        return;

    Model::startEditing();
    int index = 0;
    DeviceControlCommand* command = nullptr;
    for (; (command = model->getDeviceCommand(index)); ++index)
        if (command->confirmRequest)
            break;
    if (!command) {
        model->finishEditing(false);
        return;
    }
    // Copies: the dialog runs ticks, and the texts must not point into the model meanwhile.
    String text(command->text.text);
    const Device* device = model->getDeviceStruct()->getDeviceById(command->deviceId);
    String deviceName;
    if (device)
        appendDeviceName(deviceName, *device);
    const uint32_t deviceId = command->deviceId;
    const uint16_t addr = command->addr;
    const uint8_t id = command->id;
    model->finishEditing(false);

    powerFormDisabled = 1;
    openDialog(
        new FormYesNo(Locale::get(MSG_APPLY_CHANGES), &text, &deviceName, COMMAND_TIMEOUT_MS, false, 0));
    const bool yes = answeredYes();

    // No answer within the time-out counts as no.
    Model::startEditing();
    command = model->getDeviceCommand(index);
    if (command && command->deviceId == deviceId && command->addr == addr && command->id == id) {
        command->confirmRequest = false;
        command->armed = yes;
        command->sendPending = yes;
    }
    model->finishEditing(false);
    powerFormDisabled = 0;
}

void PeriodicChecks::checkScreenshot()
{
    SwitchItem& sw = config.screenshotSwitch;
    if (sw.getValue() > 0) {
        if (screenshotLatch)
            return;
        // One picture per activation of the switch.
        if (sw.isAssigned()) {
            String message;
            message.append(*Locale::get(MSG_SCREENSHOT));
            message.append(": ");
            if (Media::MediaImage::SaveBitmap(&FormManager::instance()->rootAdapter, &message) == 0) {
                message.append("  ");
                message.append(*Locale::get(MSG_OK));
                Form::setStatusMessage(&message, 2);
            } else {
                message.append(*Locale::get(MSG_FILE_CORRUPTED));
                Form::setStatusMessage(&message, 3);
            }
        }
        screenshotLatch = 1;
    } else if (sw.id > 0) {
        screenshotLatch = 0;
    } else {
        screenshotLatch = sw.sourceKind < 0 ? 1 : 0;
    }
}
