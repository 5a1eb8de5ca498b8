// The model's telemetry alarms: once per cycle each alarm compares its value with its threshold,
// and at most one alarm (or one Morse letter a sensor sent) shows as a status message, at least
// a second after the last. Alarms marked for the pre-flight check hold the main screen's start-up
// check until their values are in range.
//
// No sound is played here: the alarm's file, voice flag and vibration are only stored.

#include "audio/audiomessage.h"
#include "model/config.h"
#include "model/model.h"
#include "model/model_record.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/statusline.h"
#include "runtime/telemetry_units.h"

int alarmSoundTimeout = 0;
int16_t alarmSoundIndex = 0;
uint8_t lastMorse = 0;

namespace {

constexpr int ALARM_HOLD_OFF_MS = 1000;
constexpr int ALARM_MESSAGE_SECONDS = 3;
constexpr int RX_ALARM_MESSAGE_SECONDS = 2;
constexpr uint8_t THROTTLE_IDLE_REQUEST = 10;
constexpr unsigned MAX_ALARMS = 40;
constexpr uint8_t RX_STATUS_LOW = 0x01;
constexpr uint8_t RX_STATUS_RESTART = 0x02;
constexpr uint8_t TELEMETRY_HAS_VALUE = 0x02;

bool preflightMet(const AlarmSound& a)
{
    return (a.state & (ALARM_PREFLIGHT | ALARM_PREFLIGHT_MET)) == (ALARM_PREFLIGHT | ALARM_PREFLIGHT_MET);
}

void storeAbove(AlarmSound& a, bool above)
{
    a.settings = static_cast<uint8_t>(above ? a.settings | ALARM_WAS_ABOVE : a.settings & ~ALARM_WAS_ABOVE);
}

// v times 10^places. Only one side of a compare is scaled, against a plain 32-bit value, so a
// result past 64 bits may stop at the largest magnitude without changing the compare's outcome.
int64_t scaled(int32_t v, int places)
{
    int64_t result = v;
    for (; places > 0; places--) {
        if (result > INT64_MAX / 10 || result < INT64_MIN / 10)
            return result > 0 ? INT64_MAX : INT64_MIN;
        result *= 10;
    }
    return result;
}

void appendAlarmPrefix(String& s)
{
    s.append(*Locale::get(MSG_ALARM) /* "Alarm" */);
    s.append(": ");
}

// Label or unit as stored, or converted from the terminal set.
void appendText(String& s, const char* text, bool terminal)
{
    if (terminal)
        appendStringFromVandrel(s, text);
    else
        s.append(text);
}

void showRaised(const AlarmSound& a, const Telemetry& t)
{
    String s(String::MAX_LENGTH);
    const bool terminal = (a.settings & ALARM_TYPE_MASK) == ALARM_TYPE_TERMINAL;
    appendAlarmPrefix(s);
    appendText(s, t.label, terminal);
    s.append((a.settings & ALARM_VAR_GREATER) ? " > " : " < ");
    s.int2string(a.threshold, a.decimals, 0, '.', false);
    appendText(s, t.unit, terminal);
    StatusLine::setStatusMessage(&s, ALARM_MESSAGE_SECONDS);
}

// The receiver-voltage alarm: first in a list the firmware wrote, but a file from elsewhere may
// hold it further down. -1 when there is none.
int receiverAlarmIndex(Model& m)
{
    for (int i = 0; const AlarmSound* a = m.getAlarm(i); i++) {
        if (isRxVoltageAlarm(*a))
            return i;
    }
    return -1;
}

}  // namespace

AlarmSound* Model::getAlarm(int index)
{
    return entryAt(alarms, index);
}

int Model::addAlarmSound(AlarmSound& alarm)
{
    return appendUpTo(alarms, MAX_ALARMS, alarm);
}

void Model::deleteAlarmSound(int index)
{
    if (index > 0)
        removeAt(alarms, static_cast<unsigned>(index));
}

bool Model::isPreflightAlarmActive()
{
    for (unsigned i = 0; i < alarms.count; i++) {
        const uint8_t st = alarms.data[i].state;
        if ((st & ALARM_ACTIVE) && (st & ALARM_PREFLIGHT) && !(st & ALARM_PREFLIGHT_MET))
            return true;
    }
    return false;
}

void Model::resetPreflightAlarms()
{
    for (unsigned i = 0; i < alarms.count; i++) {
        alarms.data[i].state &= static_cast<uint8_t>(~ALARM_PREFLIGHT_MET);
        alarms.data[i].raised = 0;
    }
}

short Model::getRxVoltage() const
{
    const short v1 = rxVoltage1.load(std::memory_order_relaxed);
    if (!(modelFlags & MODEL_HF_DOUBLE))
        return v1;
    const short v2 = rxVoltage2.load(std::memory_order_relaxed);
    switch (mixModeFlags & MIXMODE_DBL_MODE) {
    case 1:
        return v1;
    case 2:
        return v2;
    default:
        return v1 < v2 ? v1 : v2;
    }
}

bool Model::checkRxAlarm(short voltage, unsigned char status, bool)
{
    AlarmSound* a = getAlarm(receiverAlarmIndex(*this));
    if (!a || !(a->state & ALARM_ACTIVE))
        return false;
    const bool reported = (status & (RX_STATUS_LOW | RX_STATUS_RESTART)) != 0;
    if ((voltage > a->threshold || voltage <= 0) && !reported)
        return false;
    config.resetRxVoltStatus();
    if (a->settings & ALARM_THRO_IDLE)
        throttleStartCount = THROTTLE_IDLE_REQUEST;
    String s(String::MAX_LENGTH);
    appendAlarmPrefix(s);
    if (status & RX_STATUS_RESTART) {
        s.append(*Locale::get(MSG_RECEIVER_REBOOT) /* "Receiver reboot occurred" */);
    } else {
        s.append(*Locale::get(MSG_VOLTAGE_RX) /* "Voltage Rx" */);
        if (!reported) {
            s.append(" < ");
            s.int2string(a->threshold, 2, 0, '.', false);
            s.append(*Locale::get(MSG_VOLT) /* "V" */);
        }
    }
    StatusLine::setStatusMessage(&s, RX_ALARM_MESSAGE_SECONDS);
    return true;
}

// A Morse letter a sensor sent, when enabled: shown once, then the hold-off.
bool Model::checkMorseAlarm()
{
    const int letter = morseAlarm;
    if (!(alarmFlags & ALARM_MORSE) || letter < 'A' || letter > 'Z' || lastMorse
        || !getSingleMorseAlarmStatus(letter - 'A')) {
        lastMorse = 0;
        return false;
    }
    lastMorse = 1;
    String s(String::MAX_LENGTH);
    appendAlarmPrefix(s);
    s.append(static_cast<char>(letter));
    StatusLine::setStatusMessage(&s, RX_ALARM_MESSAGE_SECONDS);
    alarmSoundTimeout = ALARM_HOLD_OFF_MS;
    morseAlarm = 0;
    return true;
}

// One sensor alarm of the visit; true when it was raised.
bool Model::evaluateSensorAlarm(AlarmSound& a)
{
    if (preflightMet(a))
        return false;
    if (a.sw.isAssigned() && !a.sw.isOn() && !(a.state & ALARM_PREFLIGHT)) {
        a.state &= static_cast<uint8_t>(~ALARM_RAISED);
        a.raised = 0;
        return false;
    }
    startEditing();
    const Telemetry t = getTelemetryById(a.sensorId, a.sensorParam);
    finishEditing(false);
    if (!(t.flags & TELEMETRY_HAS_VALUE))
        return false;
    const int places = t.decimals > a.decimals ? t.decimals : a.decimals;
    const bool above = scaled(t.value, places - t.decimals) > scaled(a.threshold, places - a.decimals);
    const bool wasAbove = (a.settings & ALARM_WAS_ABOVE) != 0;
    storeAbove(a, above);
    if (t.age == 255)
        return false;
    const bool met = (a.settings & ALARM_VAR_GREATER) ? above : !above;
    if (!met) {
        if (a.state & ALARM_PREFLIGHT)
            a.state |= ALARM_PREFLIGHT_MET;
        return false;
    }
    if (a.settings & ALARM_THRO_IDLE)
        throttleStartCount = THROTTLE_IDLE_REQUEST;
    if (a.settings & ALARM_REPEAT_MASK)
        return false;
    const bool due
        = above != wasAbove || !(a.state & ALARM_RAISED) || ((a.state & ALARM_PREFLIGHT) && !a.raised);
    if (!due)
        return false;
    showRaised(a, t);
    a.raised = 1;
    a.state |= ALARM_RAISED;
    return true;
}

void Model::updateAlarmSounds(short elapsedMs)
{
    if (!config.isSignal(nullptr) || runState != 4)
        return;
    if (alarmSoundTimeout > 0) {
        alarmSoundTimeout -= elapsedMs;
        return;
    }
    if (checkMorseAlarm())
        return;
    const uint8_t status = config.getRxVoltStatus();
    const short voltage = getRxVoltage();
    if (config.loggingStatus == LOGGING_OFF) {
        const int receiver = receiverAlarmIndex(*this);
        AlarmSound* a = getAlarm(receiver);
        if (a && checkRxAlarm(voltage, status, false)) {
            recordSoundFile(a->file, a->vibration);
            alarmSoundTimeout = ALARM_HOLD_OFF_MS;
            alarmSoundIndex = static_cast<int16_t>(receiver);
        }
        return;
    }
    const unsigned count = alarms.count;
    for (unsigned k = 0; k < count; k++) {
        const unsigned i = (static_cast<unsigned>(alarmSoundIndex) + 1 + k) % count;
        AlarmSound& a = alarms.data[i];
        if (!(a.state & ALARM_ACTIVE))
            continue;
        bool raised;
        if (a.sensorId == 0)
            raised = isRxVoltageAlarm(a) && !preflightMet(a) && checkRxAlarm(voltage, status, false);
        else
            raised = evaluateSensorAlarm(a);
        if (raised) {
            recordSoundFile(a.file, a.vibration);
            alarmSoundTimeout = ALARM_HOLD_OFF_MS;
            alarmSoundIndex = static_cast<int16_t>(i);
            return;
        }
    }
}
