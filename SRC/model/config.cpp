#include "model/config.h"

#include <cstdio>
#include <cstring>

#include "gui/formmanager.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/statusline.h"
#include "runtime/telemetry_units.h"

std::atomic<uint16_t> ConfigFlags{0};
uint8_t ConfigFlags2 = 0;
uint8_t ConfigFlags900 = 0;
uint8_t RFModulesDisabled = 0;
uint32_t rxIdentifier1 = 0, rxIdentifier2 = 0, rxIdentifier3 = 0, rxIdentifier900 = 0;
uint16_t rxVoltage900 = 0;
uint16_t rxVoltage1MIN = 0, rxVoltage1MAX = 0, rxVoltage2MIN = 0, rxVoltage2MAX = 0;
uint8_t txTelemetryBuffered[12] = {};
int8_t txAntenna1 = 0, txAntenna2 = 0, txAntenna3 = 0, txAntenna4 = 0;
// The desktop has no battery: it reads 3.80 V from the start (getStats forces the same), so
// the battery checks never see an empty one before the first reading.
uint16_t txVoltage = 380;
uint16_t txCapacity = 0;
uint16_t txCurrentConsumption = 0;
int16_t txPowerStatus = 0;
uint8_t rxPowerFlags = 0, rxPowerTimeout = 0, rxSwitchChannel = 0;
uint8_t rxVoltStatus = 0;
bool startCaught = false;
bool espEnableRequest = false;
uint8_t AUDIO_mute = 0, AUDIO_beepVolume = 0, AUDIO_varioVolume = 0, AUDIO_playbackVolume = 0;
int64_t timeOffset = 1;
int32_t inactivityTimeout = 0;

namespace {

constexpr int MODEL_FILE_MAX = 14;

void setFlags(uint16_t bits)
{
    ConfigFlags.fetch_or(bits);
}

void clearFlags(uint16_t bits)
{
    ConfigFlags.fetch_and(static_cast<uint16_t>(~bits));
}

// A language code names a folder of ./Lang: only 2 or 3 ASCII letters.
bool isLanguageCode(const char* code)
{
    int n = 0;
    for (; code && code[n]; n++) {
        const char c = code[n];
        if (n == 3 || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return n >= 2;
}

}  // namespace

// ---- PwrControl ------------------------------------------------------------------------

uint8_t PwrControl::readConfig(PwrConfig k) const
{
    if (k < 0 || k >= ENTRIES)
        return 0;
    const Entry& e = entries[k];
    return e.kind == 1 ? e.first : e.kind == 2 ? e.second : 0;
}

void PwrControl::updateConfig(PwrConfig k, int v)
{
    if (k < 0 || k >= ENTRIES)
        return;
    Entry& e = entries[k];
    if (e.kind == 1)
        e.first = static_cast<uint8_t>(v);
    else if (e.kind == 2)
        e.second = static_cast<uint8_t>(v);
    e.changed = 1;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// ---- construction ----------------------------------------------------------------------

Config::Config()
{
    AUDIO_mute = 0;
    clearFlags(CONFIG_OUTPUT_POWER);
    setFlags(1 << CONFIG_OUTPUT_POWER_SHIFT);
    ConfigFlags900 &= ~CONFIG900_HIGH_POWER;
    std::memset(studentInputs, 0, sizeof studentInputs);
    std::memset(PPMInputs, 0, sizeof PPMInputs);
    espEnableRequest = false;
    resetVolumes();
    dirty = false;
}

void Config::resetVolumes()
{
    for (SwitchItem* s : {&mainVolumeSwitch, &beepVolumeSwitch, &varioVolumeSwitch, &playbackVolumeSwitch}) {
        s->flags &= ~SWITCH_FULL_RANGE;
        s->setProportionalWhenAllowed();
    }
    beepVolume = varioVolume = playbackVolume = 100;
    AUDIO_beepVolume = AUDIO_varioVolume = AUDIO_playbackVolume = 100;
    playbackStopped = false;
}

Vector<AudioItem>* Config::getAudioTimerList(ReportType report)
{
    const bool beeps = soundProfile == SOUND_BEEP || soundProfile == SOUND_BEEP_VOICE;
    const bool voice = soundProfile == SOUND_BEEP_VOICE || soundProfile == SOUND_VOICE;
    switch (report) {
    case REPORT_BEEP1:
        return beeps ? &timerListB1 : nullptr;
    case REPORT_BEEP2:
        return beeps ? &timerListB2 : nullptr;
    case REPORT_VOICE1:
        return voice ? &timerListV : nullptr;
    case REPORT_VOICE2:
        return voice ? &timerListV2 : nullptr;
    default:
        return nullptr;
    }
}

// ---- settings --------------------------------------------------------------------------

void Config::setMode(SenderMode m)
{
    transmitterMode = m;
    dirty = true;
}

void Config::setDistanceUnit(DistanceUnit u)
{
    distanceFeet = u;
    dirty = true;
}

void Config::setTemperatureUnit(TemperatureUnit u)
{
    temperatureFahrenheit = u;
    dirty = true;
}

void Config::setSoundProfile(SoundProfile p)
{
    soundProfile = p;
    dirty = true;
}

void Config::setWarningVoltage(int16_t v)
{
    warnVoltage = v;
    dirty = true;
}

void Config::setWarningSignal(int16_t v)
{
    warnSignal = v;
    dirty = true;
}

void Config::setInactivityValue(int16_t minutes)
{
    inactivity = minutes;
    resetInactivity();  // a deadline armed under the old setting must not fire any more
    dirty = true;
}

void Config::setVibrationIntensity(uint8_t left, uint8_t right)
{
    vibration1 = left;
    vibration2 = right;
    dirty = true;
}

void Config::getVibrationIntensity(uint8_t* left, uint8_t* right) const
{
    if (left)
        *left = vibration1;
    if (right)
        *right = vibration2;
}

void Config::setFastStartup(bool on)
{
    fastStart = on;
    dirty = true;
}

void Config::setLuaLimit(uint8_t limit)
{
    luaLimit = limit;
    dirty = true;
}

void Config::setJoyMode(uint8_t mode)
{
    joyMode = mode;
    dirty = true;
}

void Config::setScreenshotSwitch(const SwitchItem& s)
{
    screenshotSwitch = s;
    dirty = true;
}

void Config::setUseUserMenu(bool on)
{
    useUserMenu = on;
    dirty = true;
}

void Config::setCheckRxStrength(bool on)
{
    checkRxStrength = on;
    dirty = true;
}

void Config::setPPMType(PPMType t)
{
    ppmType = t;
    ConfigFlags2 = static_cast<uint8_t>((ConfigFlags2 & ~CONFIG2_PPM_TYPE) | (t & CONFIG2_PPM_TYPE));
    dirty = true;
}

void Config::setPPMJackType(PPMJackType t)
{
    ppmJackType = t;
    dirty = true;
}

void Config::setReversedNavigation(bool on)
{
    reversedNavigation = on;
    dirty = true;
}

void Config::setRolloverNavigation(bool on)
{
    rolloverNavigation = on;
    dirty = true;
}

void Config::setLogStatus(LoggingMode m)
{
    loggingStatus = m;
    if (m == LOGGING_OFF)
        model.resetTelemetry();
    dirty = true;
}

void Config::setTransmitInterval(TransmitInterval t)
{
    transmitInterval = t;
    if (t == INTERVAL_100HZ)
        setFlags(CONFIG_INTERVAL_100HZ);
    else
        clearFlags(CONFIG_INTERVAL_100HZ);
    dirty = true;
}

void Config::setBacklightMode(BacklightMode m)
{
    backlightMode = m;
    dirty = true;
}

void Config::setBacklightAuto(bool on)
{
    backlightAuto = on;
    dirty = true;
}

void Config::setBacklightVal(int16_t level)
{
    backlightIntensity = level;
    dirty = true;
}

void Config::setColorProfile(uint8_t profile)
{
    colorProfile = profile;
    SetColorProfile(profile);
    dirty = true;
}

void Config::setVolume(uint8_t step)
{
    soundVolume = step;
    AUDIO_mute = step == 0;
    soundEnabled = step != 0;
    dirty = true;
}

void Config::setMicrophoneMode(uint8_t mode)
{
    microphoneMode = mode;
    dirty = true;
}

void Config::setSystemSound(const char* file, SystemSounds n)
{
    if (n >= 0 && n < SYSTEM_SOUND_COUNT)
        copyTextSlot(systemSounds[n], file);
    dirty = true;
}

const char* Config::getSystemSound(SystemSounds n) const
{
    return n >= 0 && n < SYSTEM_SOUND_COUNT ? systemSounds[n] : nullptr;
}

void Config::setStickControl(ControlType t, bool second)
{
    switchTypes[second ? 11 : 10] = t;
    dirty = true;
}

void Config::setControlType(ControlType t, int slot)
{
    if (slot >= 0 && slot < 18)
        switchTypes[slot] = t;
    dirty = true;
}

void Config::setControlTypeProportional(ControlType t, int i)
{
    if (i >= 0 && i < 8)
        proportionalTypes[i] = t;
    dirty = true;
}

void Config::storeModelFile(const char* name)
{
    const size_t n = name ? strnlen(name, MODEL_FILE_MAX + 1) : 0;
    if (n > MODEL_FILE_MAX || (name && (std::strchr(name, '/') || std::strstr(name, "..")))) {
        modelFile[0] = '\0';
        return;
    }
    copyTextSlot(modelFile, name);
}

void Config::setModelFile(const char* name)
{
    storeModelFile(name);
    dirty = true;
}

void Config::setOutputPower(RF_Power p)
{
    outputPower = p;
    clearFlags(CONFIG_OUTPUT_POWER);
    setFlags(static_cast<uint16_t>((p << CONFIG_OUTPUT_POWER_SHIFT) & CONFIG_OUTPUT_POWER));
    if (p == RF_POWER_3)
        ConfigFlags900 |= CONFIG900_HIGH_POWER;
    else
        ConfigFlags900 &= ~CONFIG900_HIGH_POWER;
    dirty = true;
}

void Config::setTrainerMode(TrainerMode m)
{
    if (m == trainerMode)
        return;
    dirty = true;
    if (m == TRAINER_TEACHER || m == TRAINER_TEACHER_PPM)
        std::memset(studentInputs, 0, sizeof studentInputs);
    if (m == TRAINER_TEACHER_PPM)
        ppmJackType = JACK_PPM_INPUT;
    clearFlags(CONFIG_TEACHER | CONFIG_DOUBLE_PATH);
    if (m == TRAINER_TEACHER)
        setFlags(CONFIG_TEACHER);
    if (m == TRAINER_DOUBLE_PATH)
        setFlags(CONFIG_DOUBLE_PATH);
    trainerMode = m;
}

void Config::setBackupPower(bool high)
{
    if (high)
        ConfigFlags900 |= CONFIG900_HIGH_POWER;
    else
        ConfigFlags900 &= ~CONFIG900_HIGH_POWER;
    power900High = high ? 1 : 0;
}

bool Config::setLocked(char code, bool lock)
{
    const uint8_t c = static_cast<uint8_t>(code);
    if (lock) {
        // A second lock would replace the code the user remembers.
        if (lockCode != 255)
            return false;
        lockCode = c;
        return true;
    }
    if (c != lockCode)
        return false;
    lockCode = 255;
    return true;
}

// ---- language --------------------------------------------------------------------------

void Config::applyLanguage(const char* code, int16_t index)
{
    // The code names a folder of ./Lang: 2 or 3 letters, as the callers have checked.
    std::snprintf(language, sizeof language, "%s", code);
    languageIndex = index;
    keepLanguage(language);
    dirty = true;
    locale.setLocale(language, true);
}

void Config::keepLanguage(const char* code)
{
    if (isLanguageCode(code))
        std::snprintf(configuredLanguage, sizeof configuredLanguage, "%s", code);
}

void Config::setLanguage(String& code)
{
    // At start nothing has listed the languages yet; without the list a stored
    // language could never apply.
    if (locale.codes.count == 0)
        locale.getLanguages();
    int index = isLanguageCode(code.text) ? locale.getIndexByCode(code.text) : -1;
    if (index < 0) {
        const char* first = locale.getCodeByIndex(0);
        if (!first)
            return;
        code = first;
        if (languageIndex == 0)
            return;
        index = 0;
    } else if (index == languageIndex) {
        return;
    }
    const char* listed = locale.getCodeByIndex(index);
    if (!isLanguageCode(listed))
        return;
    applyLanguage(listed, static_cast<int16_t>(index));
}

void Config::reloadLanguage()
{
    locale.setLocale(language, true);
}

void Config::setLanguageIndex(int16_t i)
{
    const char* code = locale.getCodeByIndex(i);
    if (!code)
        return;
    if (!fontInstalled && (std::strncmp(code, "zh", 2) == 0 || std::strncmp(code, "jp", 2) == 0)) {
        StatusLine::setStatusMessage(Locale::get(MSG_LANGUAGE_NOT_SUPPORTED), 3);
        return;
    }
    if (i == languageIndex || !isLanguageCode(code))
        return;
    applyLanguage(code, i);
}

Vector<String*>* Config::listLanguages()
{
    Vector<String*>* names = locale.getLanguages();
    // An index from the old list would name another language, or make a pick of the one now
    // at that index look like no change.
    languageIndex = int16_t(locale.getIndexByCode(language));
    return names;
}

// ---- radio and power state -------------------------------------------------------------

void Config::setTurnOff()
{
    setFlags(CONFIG_TURNING_OFF);
}

bool Config::isTurningOff() const
{
    return (ConfigFlags.load() & CONFIG_TURNING_OFF) != 0;
}

void Config::setLowPower()
{
    setFlags(CONFIG_LOW_POWER);
}

void Config::setHighPower()
{
    clearFlags(CONFIG_LOW_POWER);
}

bool Config::isLowPower() const
{
    return (ConfigFlags.load() & CONFIG_LOW_POWER) != 0;
}

void Config::stopTransmitting()
{
    setFlags(CONFIG_TX1_STOPPED | CONFIG_TX2_STOPPED);
}

void Config::stopTransmitting1()
{
    setFlags(CONFIG_TX1_STOPPED);
}

void Config::stopTransmitting2()
{
    setFlags(CONFIG_TX2_STOPPED);
}

void Config::startTransmitting1()
{
    clearFlags(CONFIG_TX1_STOPPED);
}

void Config::startTransmitting2()
{
    clearFlags(CONFIG_TX2_STOPPED);
}

void Config::setOnline(bool on)
{
    if (on)
        clearFlags(CONFIG_RF_OFFLINE);
    else
        setFlags(CONFIG_RF_OFFLINE);
}

bool Config::isOnline() const
{
    return (ConfigFlags.load() & CONFIG_RF_OFFLINE) == 0;
}

void Config::setModuleBlocked(uint8_t m)
{
    RFModulesDisabled = m;
    if (m == 0)
        clearFlags(CONFIG_RF_OFFLINE);
}

void Config::setPairingTX1()
{
    rxIdentifier1 = 0;
    setFlags(CONFIG_PAIRING_TX1);
}

void Config::setPairingTX2()
{
    rxIdentifier2 = 0;
    setFlags(CONFIG_PAIRING_TX2);
}

void Config::setRejectRX1()
{
    rxIdentifier1 = 0;
    setFlags(CONFIG_REJECT_RX1);
}

void Config::setRejectRX2()
{
    rxIdentifier2 = 0;
    setFlags(CONFIG_REJECT_RX2);
}

void Config::setRejectRX900()
{
    rxIdentifier900 = 0;
}

void Config::setPairingTX900()
{
    rxIdentifier900 = 0;
    ConfigFlags900 |= CONFIG900_PAIRING;
}

void Config::setEnabled900(bool enabled, bool second)
{
    ConfigFlags900
        = static_cast<uint8_t>((ConfigFlags900 & ~(CONFIG900_ENABLED | CONFIG900_NOT_SECOND))
                               | (enabled ? CONFIG900_ENABLED : 0) | (second ? 0 : CONFIG900_NOT_SECOND));
}

void Config::setPairingTX3()
{
    rxPowerFlags = 4;
    rxIdentifier3 = 0;
    rxSwitchChannel = 0;
    rxPowerTimeout = 5;
}

void Config::setDiscoveryTX3(bool clear)
{
    rxPowerFlags = 8;
    rxPowerTimeout = 5;
    if (clear)
        rxPowerStatus.fetch_and(static_cast<uint8_t>(~0x80));
}

void Config::setRxPowerCommand(uint8_t flags, bool extra)
{
    rxPowerFlags = static_cast<uint8_t>(flags | (extra ? 0x02 : 0));
    rxPowerTimeout = 5;
}

void Config::setRebindTX()
{
    receiverBoundShown = 0;
    bindCountdown = 200;
    setFlags(CONFIG_REBIND);
    rxVoltage1 = 0;
    rxIdentifier1 = 0;
    rxVoltage2 = 0;
    rxIdentifier2 = 0;
    rxVoltage900 = 0;
    rxIdentifier900 = 0;
    std::memset(txTelemetryBuffered, 0, sizeof txTelemetryBuffered);
    rxVoltage1MIN = rxVoltage1MAX = rxVoltage2MIN = rxVoltage2MAX = 0;
}

void Config::clearFlight()
{
    receiverBoundShown = 0;
    bindCountdown = 200;
    rxVoltage1MIN = rxVoltage1MAX = rxVoltage2MIN = rxVoltage2MAX = 0;
}

void Config::setLED(int16_t level)
{
    if (level > 600)
        ConfigFlags2 &= ~CONFIG2_LED;
    else if (level <= 399)
        ConfigFlags2 |= CONFIG2_LED;
}

void Config::stopVDButtons()
{
    VDButtons.fetch_and(static_cast<uint8_t>(~0x03));
    VDButtons.fetch_or(0xF0);
}

void Config::startVDButtons()
{
    VDButtons.fetch_or(0x01);
}

void Config::getPercentLimits(int* min, int* max) const
{
    if (min)
        *min = -150;
    if (max)
        *max = 150;
}

// ---- model, clock and statistics -------------------------------------------------------

void Config::setModel(Model* m)
{
    if (!m)
        return;
    model.startEditing();
    if (m != &model)
        model = *m;
    storeModelFile(model.filename);
    model.startPairing();
    model.checkRCSwitchStatus();
    FormManager::instance()->setReceiverDifferentTimeout(1000);
    model.finishEditing(true);
    if (Lua::isActive())
        Lua::init();
    dirty = true;
}

void Config::getDateTime(RTC_t* t) const
{
    if (t)
        rtc_gettime(t);
}

void Config::setDateTime(RTC_t* t)
{
    if (!t)
        return;
    rtc_settime(t);
    resetInactivity();
    dirty = true;
}

namespace {
uint32_t (*timestampSource)() = nullptr;
}  // namespace

void Config::setTimestampSource(uint32_t (*source)())
{
    timestampSource = source;
}

uint32_t Config::getTimestamp()
{
    if (timestampSource)
        return timestampSource();
    RTC_t now;
    rtc_gettime(&now);
    return static_cast<uint32_t>(struct_to_counter(&now));
}

void Config::resetInactivity()
{
    inactivityTimeout = inactivity > 0 ? static_cast<int32_t>(getTimestamp() + inactivity * 60) : 0;
}

bool Config::getStats(Stats* stats, bool flag)
{
    if (txPowerStatus >= 0)
        txVoltage = 380;  // no battery reading: report a healthy 3.80 V
    if (stats) {
        const uint16_t v = txVoltage;
        stats->second = 300;
        stats->voltage = v;
        stats->capacity = txCapacity;
        stats->current = txCurrentConsumption;
        if (v > 409)
            stats->percent = (txPowerStatus & 0x08) ? 99 : 100;
        else if (v >= 325)
            stats->percent = static_cast<uint8_t>((v - 325) * 100 / 85);
        else
            stats->percent = 0;
    }
    return !flag;
}

bool Config::hasSignal()
{
    if (model.runState != 4)
        return false;
    const bool timeout1 = packetTimeout1.load(std::memory_order_relaxed) > 1999;
    const bool timeout2 = packetTimeout2.load(std::memory_order_relaxed) > 1999;
    const bool pairing1 = (model.alarmFlags & ALARM_PAIRING_RX1) != 0;
    if (model.modelFlags & MODEL_HF_DOUBLE) {
        const bool link1 = !(timeout1 || pairing1);
        const bool link2 = !(timeout2 || (model.alarmFlags & ALARM_PAIRING_RX2));
        switch (model.mixModeFlags & MIXMODE_DBL_MODE) {
        case 0:
            return link1 && link2;
        case 1:
            return link1;
        case 2:
            return link2;
        default:
            return link1 || link2;
        }
    }
    if (trainerMode == TRAINER_TEACHER)
        return !timeout1;
    if (!timeout1 || !timeout2)
        return !pairing1;
    return false;
}

bool Config::hasSignal900()
{
    return model.runState == 4 && packetTimeout900.load(std::memory_order_relaxed) <= 1999
        && !(model.radioFlags & RADIO_PAIRING900);
}

uint8_t Config::getRxBindLowSignal()
{
    if (bindCountdown >= 1 || lowSignalReported || !checkRxStrength)
        return 0;
    lowSignalReported = 1;
    const int8_t antennas[4] = {txAntenna1, txAntenna2, txAntenna3, txAntenna4};
    const int count = trainerMode == TRAINER_DOUBLE_PATH ? 4 : 2;
    for (int i = 0; i < count; i++) {
        if (antennas[i] >= 2 && antennas[i] <= 31)
            return static_cast<uint8_t>(i + 1);
    }
    return 0;
}

uint8_t Config::getRecvIntenzityNormalized() const
{
    int best = txAntenna1 > txAntenna2 ? txAntenna1 : txAntenna2;
    if (trainerMode == TRAINER_DOUBLE_PATH) {
        best = best > txAntenna3 ? best : txAntenna3;
        best = best > txAntenna4 ? best : txAntenna4;
    }
    return getSignalFromRaw(static_cast<uint8_t>(best < 0 ? 0 : best));
}

uint8_t Config::getRxVoltStatus()
{
    if (bindCountdown < 1)
        return rxVoltStatus;
    if (bindCountdown < 200)
        bindCountdown--;
    rxVoltStatus = 0;
    return 0;
}
