#pragma once
// The system configuration and the radio state of the running transmitter.
// The one instance, `config`, holds the current model and the control set.

#include <atomic>
#include <cstdint>

#include "audio/audiomessage.h"
#include "audio/voicerecognitiondata.h"
#include "model/control.h"
#include "model/model.h"
#include "model/model_switches.h"
#include "runtime/stringcpp.h"
#include "runtime/utils.h"
#include "runtime/vector.h"

enum SenderMode : int32_t { SENDER_MODE_1 = 0, SENDER_MODE_2 = 1, SENDER_MODE_3 = 2, SENDER_MODE_4 = 3 };
enum SoundProfile : int32_t { SOUND_QUIET = 0, SOUND_BEEP = 1, SOUND_BEEP_VOICE = 2, SOUND_VOICE = 3 };
enum DistanceUnit : int32_t { DISTANCE_METRES = 0, DISTANCE_FEET = 1 };
enum TemperatureUnit : int32_t { TEMPERATURE_CELSIUS = 0, TEMPERATURE_FAHRENHEIT = 1 };
enum LoggingMode : int32_t { LOGGING_OFF = 0, LOGGING_RECEIVE = 1, LOGGING_ON = 2 };
enum PPMType : int32_t {
    PPM_OFF = 0,
    PPM8_POSITIVE = 1,
    PPM8_NEGATIVE = 2,
    PPM_ZT_STREAM = 3,
    PPM16_POSITIVE = 4
};
enum PPMJackType : int32_t {
    JACK_AUDIO = 0,
    JACK_PPM8_POSITIVE = 1,
    JACK_PPM8_NEGATIVE = 2,
    JACK_PPM16_POSITIVE = 3,
    JACK_PPM_INPUT = 4,
};
enum RF_Power : int32_t { RF_POWER_0 = 0, RF_POWER_1 = 1, RF_POWER_2 = 2, RF_POWER_3 = 3 };
enum BacklightMode : int32_t {
    BACKLIGHT_MODE_0 = 0,
    BACKLIGHT_MODE_1 = 1,
    BACKLIGHT_MODE_2 = 2,
    BACKLIGHT_MODE_3 = 3
};
enum TransmitInterval : int32_t { INTERVAL_100HZ = 0, INTERVAL_50HZ = 1 };
// Slots of systemSounds; 4 and 8 have no alarm of their own.
enum SystemSounds : int32_t {
    SOUND_STARTUP = 0,
    SOUND_RECEIVER_BOUND = 1,
    SOUND_LOW_TX_VOLTAGE = 2,
    SOUND_LOW_SIGNAL = 3,
    SOUND_RANGE_TEST = 5,
    SOUND_AUTOTRIM = 6,
    SOUND_INACTIVITY = 7,
    SOUND_BACKUP = 9,
    SOUND_RECEIVER_REBOOT = 10,
    SOUND_TELEMETRY_LOSS = 11,
};
constexpr int SYSTEM_SOUND_COUNT = 12;

// The four volumes and the switches that may set them.
enum VolumeControl : int32_t { VOLUME_MAIN = 0, VOLUME_BEEP = 1, VOLUME_VARIO = 2, VOLUME_PLAYBACK = 3 };

enum TrainerMode : int32_t {
    TRAINER_OFF = 0,
    TRAINER_STUDENT = 1,
    TRAINER_TEACHER = 2,
    TRAINER_DOUBLE_PATH = 3,
    TRAINER_TEACHER_PPM = 4,
};

enum : uint16_t {
    CONFIG_TURNING_OFF = 0x0001,
    CONFIG_LOW_POWER = 0x0002,
    CONFIG_TX1_STOPPED = 0x0004,
    CONFIG_TX2_STOPPED = 0x0008,
    CONFIG_INTERVAL_100HZ = 0x0010,
    CONFIG_TEACHER = 0x0040,
    CONFIG_DOUBLE_PATH = 0x0080,
    CONFIG_PAIRING_TX1 = 0x0100,
    CONFIG_PAIRING_TX2 = 0x0200,
    CONFIG_REJECT_RX1 = 0x0400,
    CONFIG_REJECT_RX2 = 0x0800,
    CONFIG_REBIND = 0x1000,
    CONFIG_OUTPUT_POWER = 0x6000,
    CONFIG_OUTPUT_POWER_SHIFT = 13,
    CONFIG_RF_OFFLINE = 0x8000,
};

enum : uint8_t {
    CONFIG2_PPM_TYPE = 0x0F,
    CONFIG2_LED = 0x10,
    CONFIG2_24CH = 0x20,

    CONFIG900_ENABLED = 0x10,
    CONFIG900_PAIRING = 0x20,
    CONFIG900_NOT_SECOND = 0x40,
    CONFIG900_HIGH_POWER = 0x80,
};

// ---- radio-state globals ---------------------------------------------------------------
// The Config operations are their only writers apart from the radio link. ConfigFlags is
// shared with the window thread (turn-off bit), so it is atomic and changed only by
// fetch_or / fetch_and. The link's timeouts, receiver voltages 1 and 2 and the power-switch
// status are the atomics of runtime/radiolink.h.
extern std::atomic<uint16_t> ConfigFlags;
extern uint8_t ConfigFlags2;
extern uint8_t ConfigFlags900;
extern uint8_t RFModulesDisabled;
extern uint32_t rxIdentifier1, rxIdentifier2, rxIdentifier3, rxIdentifier900;  // 3 = the power switch
// Set by the radio link when a receiver other than the expected one answers
// (defined with the model's receiver checks, model_devices.cpp).
extern uint8_t receiverDifferent;
extern uint16_t rxVoltage900;
extern uint16_t rxVoltage1MIN, rxVoltage1MAX, rxVoltage2MIN, rxVoltage2MAX;
extern uint8_t txTelemetryBuffered[12];
extern int8_t txAntenna1, txAntenna2, txAntenna3, txAntenna4;  // link quality per antenna
extern uint16_t txVoltage;                                     // transmitter battery, 0.01 V
extern uint16_t txCapacity;
extern uint16_t txCurrentConsumption;
extern int16_t txPowerStatus;  // bit 3 charging; bit 15 clear: no battery reading
extern uint8_t rxPowerFlags, rxPowerTimeout, rxSwitchChannel;  // the receiver power switch
extern uint8_t rxVoltStatus;
extern bool startCaught;
extern bool espEnableRequest;
extern uint8_t AUDIO_mute, AUDIO_beepVolume, AUDIO_varioVolume, AUDIO_playbackVolume;
extern int64_t timeOffset;         // non-zero: the header shows the clock
extern int32_t inactivityTimeout;  // seconds since 2000 when the alarm falls due; 0 none

// State of the system alarms, the vibration motors and the inactivity alarm
// (config_alarms.cpp); firmware thread only.
extern uint8_t txTestStatus;         // bit 1: range test running
extern int8_t inactivityValues[4];   // last stick positions in percent
extern int16_t lowTxVoltageCounter;  // ms below 3.16 V
extern uint8_t vibrationState1, vibrationState2;
extern int16_t vibrationTimer1, vibrationTimer2;  // ms
// Bits 0-1 the left motor, 2-3 the right one: intensity + 1 while it runs.
extern uint8_t VibrationPWM;
// The alarm rotation's memory between ticks: the timers ran at the last
// call, the first call is still to come, and the weak-signal time in ms.
extern bool alarmTimersRunning;
extern bool alarmFirstCall;
extern int16_t lowSignalTmr;

// Battery figures of the transmitter (Config::getStats).
struct Stats {
    uint16_t voltage;  // 0.01 V
    uint16_t second;   // set to 300
    uint16_t third;    // left unchanged
    uint8_t percent;
    uint16_t capacity;
    uint16_t current;
};

// The power-LED settings, each {kind, first value, second value, changed}: entry 2 the colour
// being browsed, 3 raised when no colour is, 4..6 the colours when on, charging and charged, 7
// the intensity.
enum PwrConfig : int32_t {};
class PwrControl {
public:
    static constexpr int ENTRIES = 8;
    struct Entry {
        uint8_t kind;  // 1: the first value is read, 2: the second, else none
        uint8_t first;
        uint8_t second;
        uint8_t changed;
    };
    Entry entries[ENTRIES] = {{1, 0, 0, 0},  {2, 0, 0, 0},  {2, 1, 0, 0},  {0, 2, 2, 0},
                              {2, 11, 5, 0}, {2, 12, 2, 0}, {2, 13, 1, 0}, {2, 20, 255, 0}};

    // 0 for an entry of another kind or past the table.
    uint8_t readConfig(PwrConfig k) const;
    // Stores the low byte of v by the entry's kind and marks it changed, then a full fence: the
    // LED side may read the table from elsewhere.
    void updateConfig(PwrConfig k, int v);
};

// The settings ./Config.jsn keeps, at a fresh start's values. A load starts from these, so a
// key the file lacks takes its default rather than whatever was set before.
struct ConfigSettings {
    int32_t transmitterMode = 0;  // stick mode 0..3
    bool soundEnabled = true;
    int32_t soundProfile = 2;  // 0 quiet .. 3 voice only
    int32_t distanceFeet = 0;
    int32_t temperatureFahrenheit = 0;
    int32_t loggingStatus = 2;
    bool checkRxStrength = true;
    int32_t ppmType = 1;
    int32_t ppmJackType = 0;
    uint8_t soundVolume = 10;
    int16_t contrastIntensity = 750;
    int32_t switchTypes[18] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 7, 7, 3, 3, 4, 4};
    int32_t proportionalTypes[8] = {8, 8, 8, 8, 8, 8, 8, 8};
    int32_t lastControls[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    FixedString<49> userName;
    int32_t outputPower = 1;
    int16_t backlightIntensity = 1000;
    int32_t backlightMode = 0;
    bool backlightAuto = false;
    uint8_t colorProfile = 0;  // 0..22
    int32_t loggingInterval = 0;
    int32_t transmitInterval = 0;  // 0 100 Hz, 1 50 Hz
    int16_t warnVoltage = 330;
    int16_t warnSignal = 1;
    int16_t inactivity = 5;
    uint8_t vibration1 = 0;
    uint8_t vibration2 = 0;
    uint8_t power900High = 0;
    bool fastStart = false;
    bool reversedNavigation = false;  // the rotary keys move the focus the other way
    bool rolloverNavigation = true;   // the focus wraps around at the ends of a list
    bool useUserMenu = false;
    SwitchItem mainVolumeSwitch{true, false};
    SwitchItem beepVolumeSwitch{true, false};
    uint8_t beepVolume = 100;
    SwitchItem varioVolumeSwitch{true, false};
    uint8_t varioVolume = 100;
    SwitchItem playbackVolumeSwitch{true, false};
    uint8_t playbackVolume = 100;
    SwitchItem playbackStopSwitch;
    SwitchItem screenshotSwitch;
    char systemSounds[SYSTEM_SOUND_COUNT][15] = {};
    uint8_t joyMode = 0;
    uint8_t microphoneMode = 0;
    uint8_t debugMode = 0;
    uint8_t noBindCheck = 0;
    uint8_t luaLimit = 1;
    uint8_t pwrLedAuto = 0;
};

class Config : public ConfigSettings {
public:
    char language[4] = {'e', 'n', '\0', '\0'};  // 2-3 letter code of the UI language shown
    // The language Config.jsn keeps: the user's choice, also while it cannot be shown (its
    // ./Lang folder is missing) and another language stands in.
    char configuredLanguage[4] = {'e', 'n', '\0', '\0'};
    int16_t languageIndex = -1;         // its index in the installed language list
    int32_t trainerMode = TRAINER_OFF;  // not kept in Config.jsn
    bool loggingSuppressed = false;
    char modelFile[16] = {};
    bool dirty = false;  // unsaved changes
    uint8_t channelCount = 24;
    uint8_t lockCode = 255;  // 255 = unlocked
    bool playbackStopped = false;
    Vector<AudioItem> timerListB1{80, true};  // ./TimerB1.jsn
    Vector<AudioItem> timerListB2{80, true};  // ./TimerB2.jsn
    Vector<AudioItem> timerListV{80, true};   // ./TimerV.jsn
    int16_t alarmHoldTimer = 0;
    uint8_t alarmSlot = 0;
    uint8_t receiverBoundShown = 0;
    int16_t bindCountdown = 200;  // 200 waits, 199..1 counts down, 0 done
    uint8_t lowSignalReported = 1;
    uint8_t voiceReady = 0;
    uint8_t selectedMicrophone = 0;
    uint8_t fontInstalled = 1;                      // "zh" and "jp" are refused without it
    Model model{static_cast<short>(channelCount)};  // the current model
    Control control;                                // the 26 physical controls
    VoiceRecognitionData voiceRecognition;
    Vector<AudioItem> timerListV2{80, true};  // ./TimerV2.jsn
    PwrControl pwrControl;
    uint32_t seed = 0;  // random seed (seedrnd)

    Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // ---- settings; each marks the configuration dirty, also for an unchanged value
    void setMode(SenderMode m);
    void setDistanceUnit(DistanceUnit u);
    void setTemperatureUnit(TemperatureUnit u);
    void setSoundProfile(SoundProfile p);
    void setWarningVoltage(int16_t v);
    int16_t getWarningVoltage() const { return warnVoltage; }
    void setWarningSignal(int16_t v);
    int16_t getWarningSignal() const { return warnSignal; }
    void setInactivityValue(int16_t minutes);
    int16_t getInactivityValue() const { return inactivity; }
    void setVibrationIntensity(uint8_t left, uint8_t right);
    void getVibrationIntensity(uint8_t* left, uint8_t* right) const;
    void setFastStartup(bool on);
    bool getFastStartup() const { return fastStart; }
    void setLuaLimit(uint8_t limit);
    void setJoyMode(uint8_t mode);
    void setScreenshotSwitch(const SwitchItem& s);
    void setUseUserMenu(bool on);
    void setCheckRxStrength(bool on);
    void setPPMType(PPMType t);
    void setPPMJackType(PPMJackType t);
    void setReversedNavigation(bool on);
    void setRolloverNavigation(bool on);
    void setLogStatus(LoggingMode m);
    void setTransmitInterval(TransmitInterval t);
    void setBacklightMode(BacklightMode m);
    void setBacklightAuto(bool on);
    bool getBacklightAuto() const { return backlightAuto; }
    void setBacklightVal(int16_t level);
    void setColorProfile(uint8_t profile);
    void setVolume(uint8_t step);
    void setMicrophoneMode(uint8_t mode);
    uint8_t getMicrophoneMode() const { return microphoneMode; }
    // The caller passes at most 14 characters; a longer name empties the slot.
    void setSystemSound(const char* file, SystemSounds n);
    const char* getSystemSound(SystemSounds n) const;  // null past the slots
    void setStickControl(ControlType t, bool second);
    // The stick-control type: switch slot 10, or 11 for the second.
    int32_t getStickControl(bool second) const { return switchTypes[second ? 11 : 10]; }
    void setControlType(ControlType t, int slot);
    void setControlTypeProportional(ControlType t, int i);
    // A null pointer, a name of 15 or more characters, or one with '/' or
    // ".." stores the empty name: the file must stay inside ./Model.
    void setModelFile(const char* name);
    void setOutputPower(RF_Power p);
    void setTrainerMode(TrainerMode m);  // nothing for the current mode

    // ---- settings that do not mark dirty
    void setSelectedMicrophone(uint8_t m) { selectedMicrophone = m; }
    uint8_t getSelectedMicrophone() const { return selectedMicrophone; }
    void disableLogStatus() { loggingSuppressed = true; }
    void setBackupPower(bool high);
    // Lock with a code (true only when it was unlocked) or unlock with the
    // same code.
    bool setLocked(char code, bool lock);
    // The model lock holds a code: settings screens then change memory only and ask for the
    // passphrase before a calibration.
    bool isLocked() const { return lockCode != 255; }

    // ---- language, by code or by index of the installed list
    void setLanguage(String& code);
    // Reads the shown language's messages again from its file (setLanguage leaves an unchanged
    // language alone).
    void reloadLanguage();
    void setLanguageIndex(int16_t i);
    // Reads the installed language list again and finds the shown language in it: a folder
    // added or removed since the last listing moves the indexes of the others.
    Vector<String*>* listLanguages();

    // ---- radio and power state (bit operations on the globals; none marks dirty)
    void setTurnOff();          // may be called from the window thread
    bool isTurningOff() const;  // likewise
    void setLowPower();
    void setHighPower();
    bool isLowPower() const;
    void stopTransmitting();
    void stopTransmitting1();
    void stopTransmitting2();
    void startTransmitting1();
    void startTransmitting2();
    void setOnline(bool on);
    bool isOnline() const;
    void setModuleBlocked(uint8_t m);
    uint8_t getModuleBlocked() const { return RFModulesDisabled; }
    void setPairingTX1();
    void setPairingTX2();
    void setRejectRX1();
    void setRejectRX2();
    void setRejectRX900();
    void setPairingTX900();
    void setEnabled900(bool enabled, bool second);
    void setPairingTX3();
    void setDiscoveryTX3(bool clear);
    void setRxPowerCommand(uint8_t flags, bool extra);
    void setRebindTX();
    void clearFlight();
    void set24ChanEnabled() { ConfigFlags2 |= CONFIG2_24CH; }
    void set24ChanDisabled() { ConfigFlags2 &= ~CONFIG2_24CH; }
    void setLED(int16_t level);
    void setStartCaught() { startCaught = true; }
    void stopVDButtons();
    void startVDButtons();
    int16_t getPowerStatus() const { return txPowerStatus; }
    bool rxAlarmIgnored() const { return false; }
    uint32_t getActualRXID1() const { return rxIdentifier1; }
    uint32_t getActualRXID2() const { return rxIdentifier2; }
    void getPercentLimits(int* min, int* max) const;

    // ---- model, clock and statistics
    // Makes a copy of m the current model and starts its receiver checks.
    void setModel(Model* m);
    void getDateTime(RTC_t* t) const;
    void setDateTime(RTC_t* t);
    // Seconds from 2000-01-01 00:00 to the host's local date and time now.
    static uint32_t getTimestamp();
    void resetInactivity();
    void seedrnd(uint32_t s) { seed = s; }
    // Fills the battery figures; gives !flag.
    bool getStats(Stats* stats, bool flag);
    bool hasSignal();
    bool hasSignal900();
    uint8_t getRxBindLowSignal();
    uint8_t getRecvIntenzityNormalized() const;
    uint8_t getRxVoltStatus();
    void resetRxVoltStatus() { bindCountdown = 199; }
    // Plays the file of a system-sound slot; an empty slot plays nothing.
    void playSystemSound(SystemSounds n);

    // The four volume switches read proportionally, the volumes at 100.
    void resetVolumes();

    // The timer announcement list of a report type, when the sound profile plays that kind
    // (beeps with profiles 1 and 2, voice with 2 and 3); null otherwise.
    Vector<AudioItem>* getAudioTimerList(ReportType report);

    // ---- ./Config.jsn (config_file.cpp)
    // Reads the whole file before it applies anything: 0; 5 when the file
    // cannot be opened or read; 19 when it is no JSON object. A failed load
    // changes nothing. A key the file lacks takes its default (resetSettings).
    int load();
    // Every setting the file keeps back to its default, with the state that mirrors it (colour
    // profile, link flags, mute, volumes, power LED); a mirror is touched only where its
    // setting changes.
    void resetSettings();
    // Writes the file when dirty (temporary file, then one rename): 0 when
    // written or nothing to write; 18 when it could not be written, which
    // keeps the old file and `dirty`.
    int save();

    // ---- system alarms, vibration, inactivity and volumes (config_alarms.cpp)
    // Once per tick while a form is shown, outside the model access.
    void checkSystemAlarms(short dt);
    void checkVibrations(short dt);
    // 1..4 the left motor, 5..8 the right one (one 500 ms pulse, one, two or
    // three 200 ms pulses); any other pattern stops both motors.
    void startVibration(uint8_t pattern);
    // True when the sticks have been still past the inactivity deadline (and
    // then every 20 s after it).
    bool checkInactivity();
    // Applies the volume switches to the volumes (with a 200-unit hysteresis
    // downwards) and reads the playback stop switch.
    void updateVolumes();
    SwitchItem* getVolumeControl(VolumeControl v);  // null for another value
    void setVolumeControl(VolumeControl v, const SwitchItem& s);
    void setPlaybackStopSw(const SwitchItem& s);
    void setVolumeValue(VolumeControl v, uint8_t value);
    int getVolumeValue(VolumeControl v) const;  // 0 for another value
    // The default control index (0..25) for a new function, -1 none.
    int getStickIndex(int16_t functionCode) const;
    // Always true, with *out = 0.
    bool isSignal(bool* out);

    // Tests run the inactivity alarm on their own clock; null restores the
    // host's local time.
    static void setTimestampSource(uint32_t (*source)());

private:
    // Stores a model file name, or the empty name for one that is not a
    // plain file name of at most 14 characters.
    void storeModelFile(const char* name);
    void applyLanguage(const char* code, int16_t index);
    // Takes a 2-3 letter code as the configured language; anything else changes nothing.
    void keepLanguage(const char* code);
};

extern Config config;
