// The configuration's per-tick services: the rotation of system alarms, the
// shutdown on a flat battery, the two vibration motors, the inactivity alarm
// and the volume controls; and the default stick of a new function.

#include "audio/audiomessage.h"
#include "audio/voice.h"
#include "gui/form.h"
#include "model/config.h"
#include "model/functioncodes.h"
#include "model/saveall.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "runtime/utils.h"

#include <cstring>

// Advances alarms, battery watch and vibration from the elapsed milliseconds passed to
// checkSystemAlarms, and keeps volumes and control defaults for the configuration. In each call a
// waiting voice message comes first, then a running hold time, and only with neither does the scan
// look for the next alarm. The battery check and the motor patterns follow whatever the scan
// found. startVibration only loads a state, a timer and the motor bits; checkVibrations later
// plays the pattern out through VibrationPWM. The counters here keep their values between calls,
// so the timing holds only if dt is the real time since the last call.
uint8_t txTestStatus = 0;
// Reference positions of control items 0 to 3 in steps of 40 value units, replaced only when a
// control counts as moved.
int8_t inactivityValues[4] = {};
int16_t lowTxVoltageCounter = 0;
uint8_t vibrationState1 = 0, vibrationState2 = 0;
int16_t vibrationTimer1 = 0, vibrationTimer2 = 0;
// Bits 0 and 1 drive one motor, bits 2 and 3 the other, so each motor's code must touch only its
// own pair.
uint8_t VibrationPWM = 0;
// Remembers the previous call's timer state, so that the stop is seen as an edge and handled once.
bool alarmTimersRunning = false;
bool alarmFirstCall = true;
int16_t lowSignalTmr = 0;

namespace {

constexpr int ALARM_SLOTS = 12;
constexpr int16_t ALARM_HOLD_MS = 1000;
constexpr uint16_t SHUTDOWN_VOLTAGE = 315;  // 3.15 V and below
constexpr int16_t SHUTDOWN_AFTER_MS = 4999;
constexpr int16_t SHUTDOWN_WARNING_MS = 1000;
constexpr uint16_t CHARGING_NO_ALARM_VOLTAGE = 325;  // charging above this: no low-voltage alarm
constexpr int16_t INACTIVITY_REPEAT_S = 20;
constexpr int VOLUME_HYSTERESIS = 200;

constexpr uint8_t LEFT_MOTOR = 0x03;
constexpr uint8_t RIGHT_MOTOR = 0x0C;
constexpr int16_t VIBRATION_PULSE_MS = 200;

// Opens and closes the model access when nobody holds it; never waits for it.
template<class F> void withModelAccess(Model& model, F f)
{
    // f runs whether or not the access was opened here; only a call that opened it closes it, so
    // an access held by somebody else stays open.
    const bool opened = Model::startEditingIf();
    f();
    if (opened)
        model.finishEditing(false);
}

// One motor's pattern step; `bits` are its two bits of VibrationPWM, `on`
// its value while running.
void stepMotor(uint8_t& state, int16_t& timer, uint8_t bits, uint8_t on, short dt)
{
    // A timer of 0 means idle, which makes the step free of effect until startVibration loads a
    // new pattern.
    if (timer < 1)
        return;
    timer = static_cast<int16_t>(timer - dt);
    if (timer > 0)
        return;
    // Odd states are running pulses and even ones gaps, with 0 as idle. From state 3 the motor
    // runs, pauses as 4, runs again as 5, pauses as 6 and ends at 0, which makes two pulses. State
    // 7 is a single pulse that ends without a gap.
    switch (state) {
    case 0:
        timer = 0;
        break;
    case 2:
    case 4:
        VibrationPWM |= on;
        state++;
        timer = VIBRATION_PULSE_MS;
        break;
    case 6:
    case 7:
        VibrationPWM &= static_cast<uint8_t>(~bits);
        state = 0;
        timer = 0;
        break;
    default:  // 1, 3, 5: a gap follows
        VibrationPWM &= static_cast<uint8_t>(~bits);
        state++;
        timer = VIBRATION_PULSE_MS;
        break;
    }
}

// A volume step from a switch value v >= 0: a new step is taken upwards as
// soon as v passes the current step's start, downwards only 200 below it.
bool volumeStep(int v, int unit, int current, int* step)
{
    const int s = v / unit;
    if (s == current)
        return false;
    // Only a move down needs the margin, which stops the volume flickering at a step's edge. With
    // unit 250 and current step 2, v = 750 gives step 3 at once; v = 450 divides to 1 but is not
    // below 500 - 200 = 300, so step 2 stays until v drops to 299.
    if (v > current * unit || v < current * unit - VOLUME_HYSTERESIS) {
        *step = s;
        return true;
    }
    return false;
}

int switchLevel(SwitchItem& s)
{
    // Negative values become 0 because volumeStep divides and its callers store the result
    // unsigned: -300 / 250 would give -1, kept as 255 in a uint8_t.
    const int v = s.getValue();
    return v > 0 ? v : 0;
}

}  // namespace

// ---- system alarms -----------------------------------------------------------------------

void Config::checkSystemAlarms(short dt)
{
    // Nobody may hold the model access between ticks.
    withModelAccess(model, [] {});

    const bool running = timerButtonState == 1;
    // Acts only on the change from running to stopped. Without the edge test bindCountdown would
    // be reloaded in every call while the timers stand still.
    if (alarmTimersRunning && !running) {
        receiverBoundShown = 0;
        bindCountdown = 199;
    }
    alarmTimersRunning = running;

    const bool first = alarmFirstCall && receiverBoundShown == 0;
    alarmFirstCall = false;

    const uint8_t signal = getRecvIntenzityNormalized();
    bool weak = false;
    if (signal < warnSignal && model.runState == 4 && hasSignal()) {
        // Counts up to about 1.5 s and back down at the same rate, so a brief recovery does not
        // start the delay afresh. With dt = 10 the signal is weak from the 140th low tick; after
        // 50 ms of good signal a timer at 1500 is at 1450, and the next low tick reports it again.
        if (lowSignalTmr <= 1499)
            lowSignalTmr = static_cast<int16_t>(lowSignalTmr + dt);
        weak = lowSignalTmr > 1399;
    } else if (lowSignalTmr > 0) {
        lowSignalTmr = static_cast<int16_t>(lowSignalTmr - dt);
    }

    bool voicePlayed = false;
    if (StatusLine::messageVoiceWaiting) {
        uint8_t cls = 0;
        uint8_t type = 0;
        StatusLine::getNewVoiceMessage(&cls, &type);
        if (cls != 0 || type != 0) {
            AudioItem item;
            // Only a result of 0 plays the item and holds the alarms back for a second; otherwise
            // the rotation goes on in this same call.
            if (globalVoice.processVoiceMessage(cls, type, &item) == 0) {
                playAudioItem(&item, 0, true);
                alarmHoldTimer = static_cast<int16_t>(ALARM_HOLD_MS - dt);
                voicePlayed = true;
            }
        }
    }

    if (!voicePlayed) {
        if (alarmHoldTimer > 0) {
            alarmHoldTimer = static_cast<int16_t>(alarmHoldTimer - dt);
        } else {
            // Every alarm that holds gets its second in turn, from the slot
            // after the last one shown.
            for (int i = 0; i < ALARM_SLOTS; i++) {
                // The slot shown last is tried last, so a lone alarm can repeat but never shuts
                // out another. After slot 3 the order is 4 to 11, then 0 to 3. If no alarm holds,
                // alarmSlot stays and the next call scans again without a wait.
                const int slot = (i + alarmSlot + 1) % ALARM_SLOTS;
                bool taken = false;
                switch (slot) {
                case 1:
                    if (((model.alarmFlags & ALARM_RECEIVERS_CHANGED) || first) && model.runState == 4) {
                        // Cleared when the message is shown, so each setting of the flag is
                        // reported once; until the scan reaches this slot the flag stays pending.
                        withModelAccess(model, [this] { model.alarmFlags &= ~ALARM_RECEIVERS_CHANGED; });
                        if (!(model.radioFlags & RADIO_PAIRING900)) {
                            if (bindCountdown > 0)
                                bindCountdown--;
                            rxVoltStatus = 0;
                            lowSignalReported = 0;
                        }
                        StatusLine::setStatusMessage(Locale::get(MSG_RECEIVER_BOUND), 3);
                        taken = true;
                    }
                    break;
                case 2: {
                    const bool charging = (txPowerStatus & 0x08) != 0;
                    // Charging mutes the alarm only above 3.25 V: at 3.20 V it still sounds while
                    // charging if warnVoltage is 320 or more. A reading of 0 raises no alarm here.
                    if (!(charging && txVoltage > CHARGING_NO_ALARM_VOLTAGE) && txVoltage <= warnVoltage
                        && txVoltage > 0) {
                        StatusLine::setStatusMessage(Locale::get(MSG_LOW_TX_VOLTAGE), 3);
                        taken = true;
                    }
                    break;
                }
                case 3:
                    if (signal < warnSignal && weak) {
                        String text(*Locale::get(MSG_LOW_SIGNAL));
                        text.append(": A1/A2");
                        StatusLine::setStatusMessage(&text, 3);
                        taken = true;
                    }
                    break;
                case 5:
                    // This slot and the next two set no status text; only alarmSlot tells which of
                    // them holds the current second.
                    taken = (ConfigFlags.load() & CONFIG_LOW_POWER) || (txTestStatus & 0x02);
                    break;
                case 6:
                    taken = (model.modelFlags & MODEL_TRIM_FORM_OPEN)
                        && (!model.autotrimSwitch.isAssigned() || model.autotrimSwitch.getValue() > 0);
                    break;
                case 7:
                    // The call has side effects: it updates the reference positions and moves the
                    // deadline. It runs only when the scan gets this far, so an earlier alarm
                    // taken in the same scan postpones it.
                    taken = checkInactivity();
                    break;
                default:
                    break;
                }
                if (taken) {
                    alarmSlot = static_cast<uint8_t>(slot);
                    alarmHoldTimer = ALARM_HOLD_MS;
                    break;
                }
            }
        }
    }

    // A flat battery: warn from the second second on, switch off after five.
    if (txVoltage <= SHUTDOWN_VOLTAGE) {
        // Tested before dt is added, so with dt = 10 the counter reaches 5000 after 500 low ticks
        // and the next one switches off. Telemetry is stopped before the save.
        if (lowTxVoltageCounter > SHUTDOWN_AFTER_MS) {
            model.stopTelemetry();
            saveAllAndTurnOff();
        } else {
            if (lowTxVoltageCounter > SHUTDOWN_WARNING_MS)
                StatusLine::setStatusMessage(Locale::get(MSG_SHUTTING_DOWN), 1);
            lowTxVoltageCounter = static_cast<int16_t>(lowTxVoltageCounter + dt);
        }
    } else {
        // A single reading above the limit restarts the full five seconds, so short dips under
        // load do not add up.
        lowTxVoltageCounter = 0;
    }

    checkVibrations(dt);
}

// ---- vibration ---------------------------------------------------------------------------

void Config::playSystemSound(SystemSounds n)
{
    const char* file = getSystemSound(n);
    if (!file || !file[0])
        return;
    AudioItem item;
    item.type = AUDIO_FILE;
    std::memset(item.file, 0, sizeof item.file);
    // The zero fill and the limit of one less than the buffer keep the last byte 0, so a long file
    // name is cut but still terminated.
    copyString(item.file, file, sizeof item.file - 1);
    playAudioItem(&item, 0, true);
}

void Config::startVibration(uint8_t pattern)
{
    // Start state and first pulse per pattern 1..4: the states run the
    // pulses and gaps down to idle.
    static const uint8_t START_STATE[4] = {7, 5, 3, 1};
    static const int16_t START_TIMER[4] = {500, 200, 200, 200};
    // Patterns 1 to 4 belong to the first motor and 5 to 8 to the second: one long pulse, then
    // one, two or three short ones. Pattern 7 loads state 3 with 200 ms, two short pulses on the
    // second motor. A new pattern replaces the one running on the same motor and leaves the other
    // alone; any other number stops both.
    if (pattern >= 1 && pattern <= 4) {
        vibrationState1 = START_STATE[pattern - 1];
        vibrationTimer1 = START_TIMER[pattern - 1];
        VibrationPWM |= static_cast<uint8_t>(vibration1 + 1);
    } else if (pattern >= 5 && pattern <= 8) {
        vibrationState2 = START_STATE[pattern - 5];
        vibrationTimer2 = START_TIMER[pattern - 5];
        VibrationPWM |= static_cast<uint8_t>((vibration2 + 1) * 4);
    } else {
        vibrationState1 = vibrationState2 = 0;
        vibrationTimer1 = vibrationTimer2 = 0;
        VibrationPWM &= static_cast<uint8_t>(~(LEFT_MOTOR | RIGHT_MOTOR));
    }
}

void Config::checkVibrations(short dt)
{
    // The strength plus one must fit in two bits, so vibration1 and vibration2 have to stay within
    // 0 to 2; a 3 would give 4 and spill out of the motor's own pair.
    stepMotor(vibrationState1, vibrationTimer1, LEFT_MOTOR, static_cast<uint8_t>(vibration1 + 1), dt);
    stepMotor(vibrationState2, vibrationTimer2, RIGHT_MOTOR, static_cast<uint8_t>((vibration2 + 1) * 4), dt);
}

// ---- inactivity --------------------------------------------------------------------------

bool Config::checkInactivity()
{
    if (!startCaught)
        return false;
    bool moved = false;
    for (int i = 0; i < 4; i++) {
        const int p = control.items[i].getValue(true) / 40;
        const int d = p - inactivityValues[i];
        // The reference stays put during small moves, so a slow drift still counts once it adds
        // up. From reference 0, a value of 400 gives 10 and is no move, while 440 gives 11 and is
        // one. The loop has no early exit, so all four references are brought up to date together.
        if (d > 10 || d < -10) {
            inactivityValues[i] = static_cast<int8_t>(p);
            moved = true;
        }
    }
    if (moved || inactivityTimeout == 0) {
        resetInactivity();
        return false;
    }
    const int64_t now = getTimestamp();
    // A deadline further ahead than any wait lasts means the clock was set back (the host's clock,
    // or the end of summer time): the wait starts again from now, not from the old time.
    const int64_t longestWait = inactivity * 60 > INACTIVITY_REPEAT_S ? inactivity * 60 : INACTIVITY_REPEAT_S;
    if (inactivityTimeout - now > longestWait) {
        resetInactivity();
        return false;
    }
    if (now >= inactivityTimeout) {
        // Moving the deadline makes the alarm return true once and then again only after 20 s
        // without movement.
        inactivityTimeout = static_cast<int32_t>(now + INACTIVITY_REPEAT_S);
        return true;
    }
    return false;
}

// ---- volumes -----------------------------------------------------------------------------

void Config::updateVolumes()
{
    int step;
    if (mainVolumeSwitch.isAssigned() && volumeStep(switchLevel(mainVolumeSwitch), 250, soundVolume, &step)) {
        soundVolume = static_cast<uint8_t>(step);
        // Step 0 is treated as sound off, so mute and soundEnabled have to change together with
        // the volume.
        AUDIO_mute = step == 0;
        soundEnabled = step != 0;
        dirty = true;
    }
    // The references let one loop write straight into the stored volume and the copy the audio
    // side uses, keeping both equal.
    struct Level {
        SwitchItem& sw;
        uint8_t& volume;
        uint8_t& audio;
    };
    const Level levels[] = {
        {beepVolumeSwitch, beepVolume, AUDIO_beepVolume},
        {varioVolumeSwitch, varioVolume, AUDIO_varioVolume},
        {playbackVolumeSwitch, playbackVolume, AUDIO_playbackVolume},
    };
    for (const Level& l : levels) {
        if (l.sw.isAssigned() && volumeStep(switchLevel(l.sw), 40, l.volume, &step)) {
            l.volume = static_cast<uint8_t>(step);
            l.audio = l.volume;
        }
    }
    playbackStopped = playbackStopSwitch.isOn();
}

SwitchItem* Config::getVolumeControl(VolumeControl v)
{
    switch (v) {
    case VOLUME_MAIN:
        return &mainVolumeSwitch;
    case VOLUME_BEEP:
        return &beepVolumeSwitch;
    case VOLUME_VARIO:
        return &varioVolumeSwitch;
    case VOLUME_PLAYBACK:
        return &playbackVolumeSwitch;
    default:
        return nullptr;
    }
}

void Config::setVolumeControl(VolumeControl v, const SwitchItem& s)
{
    // An unknown control yields a null pointer and no switch is changed.
    if (SwitchItem* target = getVolumeControl(v))
        *target = s;
    dirty = true;
}

void Config::setPlaybackStopSw(const SwitchItem& s)
{
    playbackStopSwitch = s;
    dirty = true;
}

void Config::setVolumeValue(VolumeControl v, uint8_t value)
{
    switch (v) {
    case VOLUME_MAIN:
        // The main volume is left entirely to setVolume, and the return skips the common end
        // below.
        setVolume(value);
        return;
    case VOLUME_BEEP:
        beepVolume = AUDIO_beepVolume = value;
        break;
    case VOLUME_VARIO:
        varioVolume = AUDIO_varioVolume = value;
        break;
    case VOLUME_PLAYBACK:
        playbackVolume = AUDIO_playbackVolume = value;
        break;
    default:
        break;
    }
    dirty = true;
}

int Config::getVolumeValue(VolumeControl v) const
{
    switch (v) {
    case VOLUME_MAIN:
        return soundVolume;
    case VOLUME_BEEP:
        return beepVolume;
    case VOLUME_VARIO:
        return varioVolume;
    case VOLUME_PLAYBACK:
        return playbackVolume;
    default:
        return 0;
    }
}

// ---- default sticks ----------------------------------------------------------------------

int Config::getStickIndex(int16_t functionCode) const
{
    // Aileron, elevator, rudder, throttle per stick mode.
    static const int8_t STICKS[4][4] = {{0, 2, 3, 1}, {0, 1, 3, 2}, {3, 2, 0, 1}, {3, 1, 0, 2}};
    const auto typeAt = [this](int i) { return control.items[i].type; };
    // The n-th (1-based) highest index <= 17 with that type, or -1.
    const auto highest = [&](int32_t type, int n) {
        // n is counted down only on a matching type, since && skips the decrement otherwise. With
        // two-way switches at 8 and 12, n = 1 finds 12 and n = 2 finds 8.
        for (int i = 17; i >= 0; i--)
            if (typeAt(i) == type && --n == 0)
                return i;
        return -1;
    };
    const auto countUpTo17 = [&](int32_t type) {
        int n = 0;
        for (int i = 0; i <= 17; i++)
            n += typeAt(i) == type;
        return n;
    };
    switch (functionCode) {
    case FUNC_AILERON:
    case FUNC_ELEVATOR:
    case FUNC_RUDDER:
    case FUNC_THROTTLE:
        if (transmitterMode < 0 || transmitterMode > 3)
            return -1;
        // The column is the distance from FUNC_AILERON, so the four codes must stay consecutive in
        // the table's order. In mode 0 the throttle, in column 3, gets stick 1.
        return STICKS[transmitterMode][functionCode - FUNC_AILERON];
    case FUNC_BRAKE: {  // the second two-way proportional control from index 4 on
        int seen = 0;
        for (int i = 4; i < CONTROL_COUNT; i++)
            if (typeAt(i) == CONTROL_PROPORTIONAL2 && ++seen == 2)
                return i;
        // Brake takes the second match because flap takes the first: with such controls at 4 and
        // 6, flap gets 4 and brake 6. The fallback 5 is returned without a look at its type.
        return 5;
    }
    case FUNC_FLAP:
        for (int i = 4; i < CONTROL_COUNT; i++)
            if (typeAt(i) == CONTROL_PROPORTIONAL2 || typeAt(i) == CONTROL_PROPORTIONAL_DEAD)
                return i;
        return 4;
    case FUNC_GEAR: {
        const int i = highest(CONTROL_SWITCH2, 1);
        return i >= 0 ? i : highest(CONTROL_SWITCH3, 1);
    }
    case FUNC_GYRO1: {
        const int i = highest(CONTROL_SWITCH3, 1);
        return i >= 0 ? i : highest(CONTROL_SWITCH2, 1);
    }
    case FUNC_GOVERNOR: {
        // Keeps clear of the switch FUNC_GYRO1 gets. With three-way switches at 9 and 14 the gyro
        // has 14 and the governor 9; with a single one the governor turns to the highest two-way
        // switch; with none the gyro already has that one, so the second highest is used.
        const int threeWay = countUpTo17(CONTROL_SWITCH3);
        if (threeWay >= 2)
            return highest(CONTROL_SWITCH3, 2);
        if (threeWay == 1)
            return highest(CONTROL_SWITCH2, 1);
        return highest(CONTROL_SWITCH2, 2);
    }
    default:
        return -1;
    }
}

bool Config::isSignal(bool* out)
{
    withModelAccess(model, [] {});
    if (out)
        *out = false;
    return true;
}
