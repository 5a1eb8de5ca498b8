// The periodic checks at the start of every tick: new or unknown receivers, weak antennas after
// binding, the receiver power switch (Rellix), the external microphone, device commands that
// want the pilot's confirmation, and the screenshot switch. A check may open a dialog modally;
// while any dialog is open powerFormDisabled is set and the checks do nothing, so they never
// stack.

#include "gui/formmanager.h"

#include "forms/formpowerrx.h"
#include "gui/form.h"
#include "gui/formpower.h"
#include "gui/formyesno.h"
#include "gui/media.h"
#include "model/config.h"
#include "runtime/devicesimulate.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"
#include "telemetry/devicestruct.h"

#include <algorithm>

// These three counters carry the power-switch logic from one pass of checkReceiverBind to the
// next. They count passes, not milliseconds, and stand still while a dialog or rejectTimeout keeps
// the check from running.
int16_t notifyRXTimeout = 0;
int16_t powerRXTimeout = 0;
uint8_t warningPowerRxTimeout = 0;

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
// Both values lie below NOTIFY_REDISCOVER_AT, so after the power dialog the countdown runs to 0
// without a rediscovery. Only the 220 set with a position message passes through 150, 70 passes
// later.
constexpr int16_t NOTIFY_AFTER_YES = 120;
constexpr int16_t NOTIFY_AFTER_NO = 50;

// Bits of the flags that isNewReceiverDetected fills in; they combine, so 0x03 means that both RX1
// and RX2 are new.
constexpr uint8_t NEW_RX1 = 0x01;
constexpr uint8_t NEW_RX2 = 0x02;
constexpr uint8_t NEW_RX900 = 0x04;

constexpr uint8_t RX_POWERED = 0x01;  // rxPowerStatus: the receiver behind the Rellix has power
constexpr uint8_t RX_LINKED = 0x80;   // rxPowerStatus: the Rellix answered
constexpr int16_t POWER_EXTERNAL_MIC = 0x01;

// Must be read before another form opens, because addForm zeroes returnValue. A dialog that
// addForm refuses to open therefore counts as a no.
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

// Blocks until the dialog has closed, running ticks meanwhile, and hands the dialog over to the
// manager, which deletes it. Held keys are ignored at first, so a key already down cannot answer
// the question.
void openDialog(FormYesNo* dialog)
{
    FormManager::instance()->addForm(dialog, true);
}

}  // namespace

void FormManager::setReceiverDifferentTimeout(short ms)
{
    rejectTimeout = std::max(rejectTimeout, int16_t(ms));
}

// Works in a fixed order: new receiver, weak antenna, power switch, waiting power-off form,
// microphone. Model access is bracketed by startEditing and finishEditing, and the bracket is
// closed before a dialog opens, because the dialog's own ticks need the model too.
void FormManager::checkReceiverBind(Model* model, short dt)
{
    if (powerFormDisabled)
        return;
    // The pause holds back everything below, not just the receiver question. The pass that uses up
    // the rest still returns: 100 ms left and a dt of 200 give -100, and the next pass goes on.
    if (rejectTimeout > 0) {
        rejectTimeout = int16_t(rejectTimeout - dt);
        return;
    }
    if (notifyRXTimeout > 0)
        --notifyRXTimeout;

    uint8_t flags = 0;
    uint32_t newId1 = 0;
    uint32_t newId2 = 0;
    Model::startEditing();
    const uint32_t id1 = model->receiverId1;
    const uint32_t id2 = model->receiverId2;
    // A stored rxId900 counts as none unless the model's radio flags include RADIO_RX900.
    const uint32_t id900 = (model->radioFlags & RADIO_RX900) ? model->rxId900 : 0;
    const bool detected = model->isNewReceiverDetected(&flags, &newId1, &newId2);
    model->finishEditing(false);

    if (detected) {
        // Both the rebind path and the question below must clear this again before they return;
        // left set, it would silence this check and checkDeviceCommand for good.
        powerFormDisabled = 1;
        String text;
        if (flags & NEW_RX1)
            appendReceiver(text, "RX1: ", newId1);
        if ((flags & NEW_RX1) && (flags & NEW_RX2))
            text.append(", ");
        if (flags & NEW_RX2)
            appendReceiver(text, "RX2: ", newId2);
        // Only a slot that already holds an id can be replaced. With id1 = 0, id2 = 5 and just
        // NEW_RX1 set this is false, so the pilot gets the question without the wrong-model
        // warning.
        const bool replacing = ((flags & NEW_RX1) && id1 != 0) || ((flags & NEW_RX2) && id2 != 0);

        bool warn = replacing;
        bool rebind = false;
        // A new RX900, or a replaced receiver on a model that has an RX900, leads to a rebind
        // instead of the question. A first RX900 on a model with nothing replaced does so without
        // a warning.
        if (id900 != 0 && replacing) {
            rebind = true;
        } else if (flags & NEW_RX900) {
            warn = id900 != 0 || replacing;
            rebind = true;
        }

        if (warn) {
            openDialog(new FormYesNo(Locale::get(MSG_WRONG_MODEL), nullptr, nullptr, 0, true, 0));
            ignoreHeldKey = 1;
        }
        if (rebind) {
            // The main screen opens the model selection for the receiver now heard.
            powerFormDisabled = 0;
            Model::startEditing();
            config.setRebindTX();
            model->creationFlags |= CREATION_SELECT_MODEL_REQUEST;
            model->finishEditing(false);
            rejectTimeout = REBIND_PAUSE_MS;
            // run() acts on this after the tick: each nested loop closes its top form and returns,
            // until only the main screen is left.
            returnHome = 1;
            return;
        }

        // The dialog shows the local text, which works because addForm returns only after the form
        // has closed, or at turn-off, when forms are no longer drawn.
        openDialog(new FormYesNo(Locale::get(MSG_USE_RECEIVER), Locale::get(MSG_UNREGISTERED_RX), &text, 0,
                                 false, ASK_KEY_DELAY_MS));
        powerFormDisabled = 0;
        Model::startEditing();
        if (answeredYes()) {
            model->clearReceiverDifferent(newId1, newId2);
            model->finishEditing(true);
            return;
        }
        // A refusal is noted for each receiver that was new, and the pause below keeps the
        // following passes from asking again at once.
        if (flags & NEW_RX1)
            config.setRejectRX1();
        if (flags & NEW_RX2)
            config.setRejectRX2();
        if (flags & NEW_RX900)
            config.setRejectRX900();
        model->creationFlags |= CREATION_SELECT_MODEL_REQUEST;
        model->finishEditing(false);
        rejectTimeout = REJECT_PAUSE_MS;
        returnHome = 1;
        return;
    }

    // A weak antenna, reported once after binding.
    const uint8_t antenna = config.getRxBindLowSignal();
    // Values 1 and 2 belong to Rx1, 3 and 4 to Rx2; anything else means there is nothing to
    // report.
    if (antenna >= 1 && antenna <= 4) {
        String line("Rx");
        line.append(antenna <= 2 ? "1" : "2");
        line.append(" ");
        line.append(*Locale::get(MSG_ANTENNA));
        line.append(" < 8");
        openDialog(new FormYesNo(Locale::get(MSG_LOW_SIGNAL), &line, Locale::get(MSG_CHECK_SIGNAL),
                                 MESSAGE_TIMEOUT_MS, true, 0));
    }

    // The receiver power switch.
    Model::startEditing();
    const bool switchEnabled = model->alarmFlags & ALARM_RCSWITCH_ENABLED;
    const bool pairingSwitch = model->alarmFlags & ALARM_PAIRING_RCSWITCH;
    bool swOn = false;
    bool forced = false;
    if (switchEnabled) {
        swOn = model->rcSwitch.getValue() > 0;
        // A requested recheck is used up here and treated as a switch that has just moved to off,
        // whatever its real position, so the power dialog can open without the pilot touching the
        // switch.
        if (model->powerSwitchFlags & BIND_RECHECK_REQUESTED) {
            model->powerSwitchFlags &= uint8_t(~BIND_RECHECK_REQUESTED);
            forced = true;
            swOn = false;
        }
    }
    // Read once, so that both bits come from the same report: 0x81 is linked with power, 0x80
    // linked without.
    const uint8_t status = rxPowerStatus.load();
    const bool rxOn = status & RX_POWERED;
    const bool linked = status & RX_LINKED;
    // Compares with the state the previous pass recorded, so it must come before the flag is
    // updated. It is true for a single pass, the one that first sees the power gone.
    const bool turnedOff = !rxOn && (model->powerSwitchFlags & BIND_RX_POWER_SEEN_ON);
    if (rxOn)
        model->powerSwitchFlags |= BIND_RX_POWER_SEEN_ON;
    else
        model->powerSwitchFlags &= uint8_t(~BIND_RX_POWER_SEEN_ON);
    const bool changed = forced || (bool(model->powerSwitchFlags & BIND_SWITCH_SEEN_ON) != swOn);

    if (switchEnabled) {
        // A limit of 0 means no discovery in this pass. Pairing searches whether or not the Rellix
        // answers; otherwise the search runs only for a known switch that is silent, and an answer
        // resets both counters.
        int16_t limit = 0;
        if (pairingSwitch) {
            limit = DISCOVERY_TICKS_PAIRING;
        } else if (model->rcSwitchId == 0 || linked) {
            powerRXTimeout = 0;
            warningPowerRxTimeout = 0;
        } else {
            limit = DISCOVERY_TICKS;
        }
        if (limit > 0) {
            if (powerRXTimeout < limit)
                ++powerRXTimeout;
            // The test is >= because the limit can shrink: a count of 120 out of 150 fires at once
            // when pairing lowers the limit to 50. At 150 passes each, five discoveries raise the
            // warning counter to 5 and the sixth, after 900 passes, shows the message instead of
            // counting.
            if (powerRXTimeout >= limit) {
                powerRXTimeout = 0;
                config.setDiscoveryTX3(false);
                if (warningPowerRxTimeout > INACTIVE_EVERY) {
                    warningPowerRxTimeout = 0;
                    Form::setStatusMessage(Locale::get(MSG_RELLIX_INACTIVE), 1);
                } else {
                    ++warningPowerRxTimeout;
                }
            }
        }
    }
    model->finishEditing(false);

    if (changed) {
        powerFormDisabled = 1;
        // The dialog needs a real disagreement with a linked, paired receiver, but the new
        // position is recorded below either way, so one switch movement asks at most once.
        if (swOn != rxOn && linked && model->runState == 4 && !pairingSwitch && model->rcSwitchId != 0) {
            addForm(new FormPowerRx(swOn, forced), true);
            notifyRXTimeout = returnValue != 0 ? NOTIFY_AFTER_YES : NOTIFY_AFTER_NO;
        }
        // The switch is read again because the dialog ran ticks and the pilot may have moved it.
        // If it went back to off meanwhile, off is recorded and the next pass sees no change.
        Model::startEditing();
        if (model->rcSwitch.getValue() > 0 && (model->alarmFlags & ALARM_RCSWITCH_ENABLED))
            model->powerSwitchFlags |= BIND_SWITCH_SEEN_ON;
        else
            model->powerSwitchFlags &= uint8_t(~BIND_SWITCH_SEEN_ON);
        model->finishEditing(false);
        powerFormDisabled = 0;
    } else if (swOn != rxOn && model->rcSwitch.isAssigned()) {
        // While the mismatch lasts, the message returns every 220 passes, with one rediscovery in
        // between. Showing it also drops a power-off form that was still waiting.
        if (notifyRXTimeout == 0) {
            Form::setStatusMessage(Locale::get(MSG_RELLIX_POSITION), 1);
            notifyRXTimeout = NOTIFY_AFTER_MESSAGE;
            powerFormRequest = 0;
        }
        if (notifyRXTimeout == NOTIFY_REDISCOVER_AT) {
            Model::startEditing();
            config.setDiscoveryTX3(false);
            model->finishEditing(false);
        }
    }

    // The power-off form that waited for the receiver to go off opens now.
    if (turnedOff && powerFormRequest) {
        // The flag keeps the ticks inside the power-off form from running these checks; the
        // request is cleared only once the form has closed.
        powerFormDisabled = 1;
        addForm(new FormPower(0, false), true);
        powerFormDisabled = 0;
        powerFormRequest = 0;
    }

    // The external microphone: asked once while it stays plugged in.
    if (isRO24_V2()) {
        if (config.getSelectedMicrophone() != 0)
            config.setSelectedMicrophone(0);
    } else {
        const bool external = config.getPowerStatus() & POWER_EXTERNAL_MIC;
        // Falling back to 0 on unplugging is what lets the next plug-in ask again.
        if (config.getSelectedMicrophone() != 0 && !external) {
            config.setSelectedMicrophone(0);
        } else if (external && config.getSelectedMicrophone() == 0) {
            // A configured microphone mode answers in advance, so the dialog is skipped.
            if (config.getMicrophoneMode() != 0) {
                config.setSelectedMicrophone(config.getMicrophoneMode());
            } else {
                openDialog(new FormYesNo(Locale::get(MSG_EXTERNAL_MIC), nullptr, nullptr, MESSAGE_TIMEOUT_MS,
                                         false, 0));
                // Yes selects 2, while no and a time-out select 1. Neither is 0, so the question
                // does not return while the microphone stays plugged in.
                config.setSelectedMicrophone(answeredYes() ? 2 : 1);
            }
        }
    }
}

// Handles one command per pass, the first that wants confirmation; others wait for a later pass.
// The command is looked up again after the dialog, because the pointer from before may no longer
// hold.
void FormManager::checkDeviceCommand(Model* model)
{
    if (powerFormDisabled)
        return;

    Model::startEditing();
    int index = 0;
    DeviceControlCommand* command = nullptr;
    // A null command marks the end of the list. The index is kept for the second lookup.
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
    String deviceName(device ? device->name : "");
    const uint32_t deviceId = command->deviceId;
    const uint16_t addr = command->addr;
    const uint8_t id = command->id;
    model->finishEditing(false);

    powerFormDisabled = 1;
    addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES), &text, &deviceName, COMMAND_TIMEOUT_MS, false, 0),
            true);
    const bool yes = answeredYes();

    // No answer within the time-out counts as no.
    Model::startEditing();
    command = model->getDeviceCommand(index);
    // The list may have changed during the dialog. If another command now stands at this index the
    // answer is dropped, rather than applied to a command the pilot never saw.
    if (command && command->deviceId == deviceId && command->addr == addr && command->id == id) {
        // Clearing the request ends the asking for either answer; only a yes arms the command and
        // queues it for sending.
        command->confirmRequest = false;
        command->armed = yes;
        command->sendPending = yes;
    }
    model->finishEditing(false);
    powerFormDisabled = 0;
}

// Unlike the two checks above, this one does not look at powerFormDisabled, so an open dialog does
// not hold it back.
void FormManager::checkScreenshot()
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
            if (Media::MediaImage::SaveBitmap(&rootAdapter, &message) == 0) {
                message.append("  ");
                message.append(*Locale::get(MSG_OK));
                Form::setStatusMessage(&message, 2);
            } else {
                message.append(*Locale::get(MSG_FILE_CORRUPTED));
                Form::setStatusMessage(&message, 3);
            }
        }
        // Set after a failed save too, so an error is reported once and not retried on every tick
        // while the switch stays on.
        screenshotLatch = 1;
    } else if (sw.id > 0) {
        screenshotLatch = 0;
    } else {
        // With no positive id, a negative sourceKind keeps the latch set. A switch that then turns
        // on takes no picture until it has been seen off once.
        screenshotLatch = sw.sourceKind < 0 ? 1 : 0;
    }
}
