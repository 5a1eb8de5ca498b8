// The model's device commands, its receivers and their pairing, and a few
// small services: Morse alarm slots, percent conversion, language change.

#include <cstring>

#include "model/config.h"
#include "model/model.h"
#include "telemetry/command.h"

namespace {

// The order of the command list: device id (unsigned), then address.
struct CommandKey {
    uint32_t deviceId;
    uint16_t addr;
};

// Together with the ordering below, this lets the list be searched by a bare key, without building
// a whole command record.
bool operator==(const DeviceControlCommand& c, const CommandKey& k)
{
    return c.deviceId == k.deviceId && c.addr == k.addr;
}

bool operator<(const DeviceControlCommand& c, const CommandKey& k)
{
    return c.deviceId != k.deviceId ? c.deviceId < k.deviceId : c.addr < k.addr;
}

// The run-time sending state of a fresh record.
void clearRunTime(DeviceControlCommand& c)
{
    // Copying from a default record keeps the start values in one place, the class definition.
    // switchWasOn thus becomes true, so the switch must go off once before it can fire.
    const DeviceControlCommand fresh;
    c.current = fresh.current;
    c.intervalCount = fresh.intervalCount;
    c.confirmRequest = fresh.confirmRequest;
    c.armed = fresh.armed;
    c.sendPending = fresh.sendPending;
    c.switchWasOn = fresh.switchWasOn;
}

// The position of the record of this device with this command id, or -1.
// A command is identified by device id and id; its address is not compared.
int findCommand(const Vector<DeviceControlCommand>& list, uint32_t deviceId, uint8_t id)
{
    for (unsigned i = 0; i < list.count; i++) {
        if (list.data[i].deviceId == deviceId && list.data[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// ---- device commands -----------------------------------------------------------------

DeviceControlCommand* Model::getDeviceCommand(int index)
{
    if (index < 0 || index >= commands.count)
        return nullptr;
    return &commands.data[index];
}

// Stricter than findCommand: the address must match too. A command whose address differs gives
// null here although addDeviceCommand would treat it as already present.
DeviceControlCommand* Model::getDeviceCommandByCommandId(const Command& c)
{
    for (unsigned i = 0; i < commands.count; i++) {
        DeviceControlCommand& d = commands.data[i];
        if (d.deviceId == c.deviceId && d.addr == c.addr && d.id == c.id)
            return &d;
    }
    return nullptr;
}

// Returns 1 only when the list cannot take the record. A command already present counts as success
// and gives its existing position, with its settings left untouched.
int Model::addDeviceCommand(const Command& c, int* index)
{
    int found = findCommand(commands, c.deviceId, c.id);
    if (found >= 0) {
        if (index)
            *index = found;
        return 0;
    }
    DeviceControlCommand d;
    d.deviceId = c.deviceId;
    d.addr = c.addr;
    d.id = c.id;
    d.size = c.size;
    // Only these three bits are taken over; other flag bits of the received command are dropped.
    d.flags = c.flags & (COMMAND_ENABLE_SWITCH | COMMAND_PROPORTIONAL | COMMAND_CONFIRM);
    d.interval = c.interval;
    d.value = static_cast<int32_t>(c.value);
    d.text = c.text;
    d.inputType = 0;
    d.control = SwitchItem((c.flags & COMMAND_PROPORTIONAL) != 0, false);
    d.constant = 0;
    d.channel = 0;
    clearRunTime(d);
    if (commands.append(d)) {
        if (index)
            *index = -1;
        return 1;
    }
    // Sorting moves records, so the new one has to be searched for afterwards to report its
    // position.
    commands.sort();
    int at = commands.find(CommandKey{c.deviceId, c.addr});
    // Several commands of one device may share an address: the bisection
    // lands on one of them, the new one is beside it.
    if (at >= 0) {
        // Back to the first record with this key, then forward to the wanted id. If ids 3, 7 and 9
        // share an address at positions 0 to 2 and the search lands on 7, it steps back to 3 and
        // then on to 9, position 2.
        while (at > 0 && commands.data[at - 1] == CommandKey{c.deviceId, c.addr})
            at--;
        while (at < commands.count && commands.data[at].id != c.id)
            at++;
        // The forward walk compares ids only and can leave the group of equal keys, so the key is
        // checked again before the position is reported.
        if (at >= commands.count || !(commands.data[at] == CommandKey{c.deviceId, c.addr}))
            at = -1;
    }
    if (index)
        *index = at;
    return 0;
}

// Takes a complete record with its source settings but not its sending state. A duplicate of
// device id and command id is ignored and also returns 0; 1 means the append failed. The list is
// not sorted here.
int Model::addDeviceCommand(const DeviceControlCommand& c)
{
    if (findCommand(commands, c.deviceId, c.id) >= 0)
        return 0;
    DeviceControlCommand d(c);
    clearRunTime(d);
    return commands.append(d) ? 1 : 0;
}

int Model::deleteDeviceCommand(int index)
{
    // 4 is the result for an index outside the list; 0 means the record was removed.
    if (index < 0 || index >= commands.count)
        return 4;
    removeAt(commands, static_cast<unsigned>(index));
    return 0;
}

// ---- receivers and pairing ---------------------------------------------------------------

uint8_t receiverDifferent = 0;

// Raises the pairing requests but keeps the stored receiver ids, unlike the restart methods below.
// isNewReceiverDetected can therefore still recognise the model's own receivers and end the
// requests without a question.
void Model::bind()
{
    alarmFlags |= ALARM_PAIRING_RX1;
    if (isDualReceiver())
        alarmFlags |= ALARM_PAIRING_RX2;
    if (radioFlags & RADIO_RX900)
        radioFlags |= RADIO_PAIRING900;
}

void Model::restartPairingTX1()
{
    alarmFlags |= ALARM_PAIRING_RX1;
    // With the id at 0 no reported receiver can match as the model's own, since the comparisons in
    // isNewReceiverDetected require a nonzero report.
    receiverId1 = 0;
    config.setPairingTX1();
}

void Model::restartPairingTX2()
{
    alarmFlags |= ALARM_PAIRING_RX2;
    receiverId2 = 0;
    config.setPairingTX2();
}

void Model::restartPairingTX3()
{
    alarmFlags |= ALARM_PAIRING_RCSWITCH;
    // isNewReceiverDetected stores a reported switch and its channel only while this id is 0;
    // otherwise it just ends the request.
    rcSwitchId = 0;
    rcSwitchChannel = 0;
    config.setPairingTX3();
}

void Model::restartPairingTX900()
{
    radioFlags |= RADIO_PAIRING900;
    // An id of 0 lets isNewReceiverDetected take the next 900 MHz receiver that reports, in any
    // run state.
    rxId900 = 0;
    config.setPairingTX900();
}

// Stores the receivers that the model shall use from now on. An id of 0 means "none given" and
// leaves the stored one as it is.
void Model::clearReceiverDifferent(uint32_t id1, uint32_t id2)
{
    if (isDualReceiver()) {
        // With two receivers each request ends only when its own id is given, so the other one can
        // stay pending.
        if (id1) {
            alarmFlags &= ~ALARM_PAIRING_RX1;
            receiverId1 = id1;
        }
        if (id2) {
            alarmFlags &= ~ALARM_PAIRING_RX2;
            receiverId2 = id2;
        }
    } else {
        if (id1)
            receiverId1 = id1;
        if (config.trainerMode == TRAINER_TEACHER && id2)
            receiverId2 = id2;
        // With a single receiver both requests end, even if both ids are 0. The second id is
        // stored only in teacher mode.
        alarmFlags &= ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2);
    }
    resetDevices();
    alarmFlags |= ALARM_RECEIVERS_CHANGED;
}

// Returns true when a different receiver answered a pairing request and the caller has to decide.
// The bits in flags are 1 for the first, 2 for the second and 4 for the 900 MHz receiver. The
// return value decides: a bit can remain set although the receiver was then accepted as the
// model's own and the result is false.
bool Model::isNewReceiverDetected(uint8_t* flags, uint32_t* out1, uint32_t* out2)
{
    // What the radio link reports, read once.
    const uint32_t n1 = rxIdentifier1;
    const uint32_t n2 = rxIdentifier2;
    const uint32_t n900 = rxIdentifier900;
    const uint32_t n3 = rxIdentifier3;
    const bool dual = isDualReceiver();
    const bool noBindCheck = config.noBindCheck != 0;
    const int32_t trainer = config.trainerMode;
    auto pairing1 = [this] { return (alarmFlags & ALARM_PAIRING_RX1) != 0; };
    auto pairing2 = [this] { return (alarmFlags & ALARM_PAIRING_RX2) != 0; };
    auto pairing900 = [this] { return (radioFlags & RADIO_PAIRING900) != 0; };
    auto changed = [this] { alarmFlags |= ALARM_RECEIVERS_CHANGED; };
    bool result = false;
    uint8_t reported = 0;
    // Callers may pass null for either id; the dummies spare a test at each write.
    uint32_t dummy1 = 0, dummy2 = 0;
    if (!out1)
        out1 = &dummy1;
    if (!out2)
        out2 = &dummy2;
    if (flags)
        *flags = 0;

    // The receiver power switch and a first 900 MHz receiver are taken
    // whatever the run state.
    if (n3 && (alarmFlags & ALARM_PAIRING_RCSWITCH)) {
        // A known switch is not replaced, but the request ends in both cases.
        if (rcSwitchId == 0) {
            rcSwitchId = n3;
            rcSwitchChannel = rxSwitchChannel;
        }
        alarmFlags &= ~ALARM_PAIRING_RCSWITCH;
    }
    if (n900 && pairing900() && rxId900 == 0) {
        rxId900 = n900;
        radioFlags &= ~RADIO_PAIRING900;
        changed();
        resetDevices();
    }
    // Outside run state 4 a pending difference is dropped. The two steps above have already taken
    // effect by then.
    if (runState != 4) {
        receiverDifferent = 0;
        return false;
    }

    // Receivers answering a pairing request that are not the model's own.
    if (pairing1()) {
        if (n1 && receiverDifferent) {
            reported |= 0x01;
            *out1 = n1;
            result = true;
        }
    } else if (!pairing2() && !pairing900()) {
        // With no request pending there is nothing to compare. If only the second or the 900 MHz
        // request is open, the checks go on.
        receiverDifferent = 0;
        return false;
    }
    if (n2 && receiverDifferent && pairing2() && (dual || trainer == TRAINER_TEACHER)) {
        reported |= 0x02;
        *out2 = n2;
        result = true;
    }

    // The model's own receivers are accepted silently. Next: the second receiver heard alone, the
    // own receivers (all of them, or by the second one only), or on to the 900 MHz receiver.
    enum { SECOND_ALONE, OWN_RECEIVERS, OWN_BY_SECOND, RX900_ONLY } next = OWN_RECEIVERS;
    if (dual) {
        uint8_t mode = mixModeFlags & MIXMODE_DBL_MODE;
        if (mode == 1 || mode == 2) {
            // In modes 1 and 2 each receiver is settled by itself: a match clears only its own
            // request and leaves the other one open.
            if (n1 && receiverId1 == n1 && (reported & 0x01) && pairing1()) {
                alarmFlags &= ~ALARM_PAIRING_RX1;
                changed();
                result = false;
            }
            if (n2) {
                if (receiverId2 == n2 && (reported & 0x02) && pairing2()) {
                    alarmFlags &= ~ALARM_PAIRING_RX2;
                    changed();
                    result = false;
                }
                next = SECOND_ALONE;
            } else if (receiverId1 == n1) {
                result = false;
                next = OWN_RECEIVERS;
            } else {
                next = SECOND_ALONE;
            }
        } else if (receiverId1 == n1 && n2 == 0) {
            result = false;
            next = OWN_RECEIVERS;
        } else {
            next = SECOND_ALONE;
        }
        if (next == SECOND_ALONE) {
            // Only the second receiver reports and it is the model's own. With noBindCheck it may
            // stand for the whole set; without it the two-receiver comparison is skipped and only
            // the 900 MHz part remains.
            if (n1 == 0 && receiverId2 == n2) {
                result = false;
                next = noBindCheck ? OWN_BY_SECOND : RX900_ONLY;
            } else {
                next = OWN_RECEIVERS;
            }
        }
    }
    if (next == OWN_RECEIVERS || next == OWN_BY_SECOND) {
        if (noBindCheck) {
            // One recognised receiver ends all three requests, the 900 MHz one included.
            auto acceptAll = [&] {
                radioFlags &= ~RADIO_PAIRING900;
                alarmFlags &= ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2);
                changed();
                result = false;
            };
            if (next == OWN_RECEIVERS && n1 && receiverId1 == n1 && pairing1())
                acceptAll();
            else if (n2 && receiverId2 == n2 && pairing1())
                acceptAll();
        } else if (n1) {
            // For trainer values 0 and 1 the first receiver is enough. For 2 and 3 both ids must
            // match and both requests must be open, so one match alone changes nothing.
            bool single = (trainer == 0 || trainer == 1) && receiverId1 == n1 && pairing1();
            bool both = (trainer == 2 || trainer == 3) && n2 && receiverId2 == n2 && receiverId1 == n1
                && pairing1() && pairing2();
            if (single || both) {
                alarmFlags &= ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2);
                changed();
                result = false;
            }
        }
    }

    // 900 MHz.
    if ((radioFlags & RADIO_RX900) && n900 && pairing900()) {
        if (rxId900 == n900) {
            radioFlags &= ~RADIO_PAIRING900;
            changed();
            // With noBindCheck a matching 900 MHz receiver also settles the other two requests.
            if (noBindCheck) {
                alarmFlags &= ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2);
                result = false;
            }
        } else if (receiverDifferent) {
            reported |= 0x04;
            result = true;
        }
    }
    // The mark is used up by this call, so the same difference is not reported again until it is
    // set anew.
    receiverDifferent = 0;
    if (flags)
        *flags = reported;
    return result;
}

// ---- small services ----------------------------------------------------------------------

void Model::setSingleMorseAlarmStatus(int letter, bool on)
{
    // The cast turns a negative letter into a very large number, so one comparison rejects both
    // ends.
    if (static_cast<unsigned>(letter) >= MORSE_LETTERS)
        return;
    if (on)
        morseEnabled |= 1u << letter;
    else
        morseEnabled &= ~(1u << letter);
}

bool Model::getSingleMorseAlarmStatus(int letter)
{
    return static_cast<unsigned>(letter) < MORSE_LETTERS && (morseEnabled >> letter & 1u);
}

void Model::setMorseAlarm(int letter, const char* file)
{
    if (static_cast<unsigned>(letter) >= MORSE_LETTERS || !file)
        return;
    // The slot holds 14 bytes and the terminator; a longer name is refused.
    if (strnlen(file, sizeof morseFiles[0]) >= sizeof morseFiles[0])
        return;
    copyTextSlot(morseFiles[letter], file);
}

const char* Model::getMorseAlarm(int letter)
{
    return static_cast<unsigned>(letter) < MORSE_LETTERS ? morseFiles[letter] : nullptr;
}

short Model::toRelative(short value)
{
    // Adding 4000 first makes values from -4000 upwards round down instead of towards zero: -30
    // gives 3970 / 40 - 100 = -1, while 30 gives 0. The ends -4000 and 4000 give -100 and 100.
    return static_cast<short>((value + 4000) / 40 - 100);
}

short Model::toAbsolute(short percent)
{
    // The reverse of toRelative for whole percents: -1 gives -40, which converts back to -1. The
    // result fits a short up to 819 percent either way.
    return static_cast<short>(percent * 40);
}

void Model::localeChanged()
{
    // Labels come from the devices again (bit 7: entered by the user, bit 6:
    // to be translated by the parser).
    for (unsigned i = 0; i < telemDetect.count; i++) {
        Telemetry& t = telemDetect.data[i];
        // Entries whose param is 0 keep their flags. For the others only the top two bits are
        // cleared.
        if (t.param != 0)
            t.flags &= static_cast<uint8_t>(~0xC0);
    }
}
