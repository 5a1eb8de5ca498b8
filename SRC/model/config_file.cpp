// ./Config.jsn: the system settings from one run of the program to the next.
// The whole document is parsed before anything is applied, so a broken file
// leaves the configuration as it was; saving goes through a temporary file,
// so a failed save leaves the old file as it was.

#include <cstdint>
#include <cstring>

#include "audio/audiomessage.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model_save_load.h"
#include "runtime/bluetooth.h"
#include "runtime/json_fs.h"
#include "runtime/safesave.h"
#include "runtime/system.h"

namespace {

// Carries the system settings between the Config object and a JSON document. Loading parses the
// document, puts the settings back to their defaults and then reads key by key, so a missing key
// generally leaves the default in place. Values that other modules hold as well, such as the audio
// volumes and the radio flag words, are passed on as they are read. The control types come near
// the end, because hardware detection has to run before them. Saving hands a writer callback to
// saveJsonSafely, and does so only while `dirty` is set; a successful load or save clears that
// flag.
constexpr const char* CONFIG_FILE = "./Config.jsn";
constexpr int CONFIG_OPEN_FAILED = 5;   // "Error opening file"
constexpr int CONFIG_LOAD_FAILED = 19;  // "Unable to open configuration"
constexpr int CONFIG_SAVE_FAILED = 18;  // "Unable to save configuration"

// What save writes as the file's version; the host installs the default files
// again while the stored version differs from it.
constexpr const char* CONFIG_VERSION = FIRMWARE_VERSION;
constexpr const char* CONFIG_BUILD = FIRMWARE_BUILD;
// The same id selects TB24II_SWITCH_IDS in Control::getSwitchTable.
constexpr int CONFIG_HW = 3867;

using ModelFile::readInt;
using ModelFile::readSwitch;
using ModelFile::writeInt;
using ModelFile::writeString;
using ModelFile::writeSwitch;

// Each gives true when the key held an integer.
bool readFlag(JsonObject* o, const char* key, bool& field)
{
    const int* v = Json::findInt(key, o);
    // A missing key leaves the field alone, and the return value lets the caller tell that apart
    // from a stored 0. Any nonzero integer, -1 included, reads as true.
    if (v)
        field = *v != 0;
    return v != nullptr;
}

bool readFlag(JsonObject* o, const char* key, uint8_t& field)
{
    const int* v = Json::findInt(key, o);
    // Reduced to 0 or 1 before it is narrowed: a stored 256 gives 1, where a plain cast to uint8_t
    // would give 0.
    if (v)
        field = *v != 0 ? 1 : 0;
    return v != nullptr;
}

bool readLowByte(JsonObject* o, const char* key, uint8_t& field)
{
    const int* v = Json::findInt(key, o);
    // Only the low eight bits are kept, with no clamping: 300 becomes 44 and -1 becomes 255.
    if (v)
        field = static_cast<uint8_t>(*v);
    return v != nullptr;
}

// Elements 0..n-1 into `fields`, each clamped; an element that is missing or
// no integer leaves its slot.
void readTypeArray(JsonObject* o, const char* key, int32_t* fields, int n)
{
    JsonArray* list = Json::findArray(key, o);
    for (int i = 0; list && i < n; i++) {
        if (const int* v = Json::findInt(i, list)) {
            int t = *v;
            // Clamping at 0 keeps CONTROL_ABSENT (-1) from coming in through the file: -1 becomes
            // 0 and 12 becomes 9. The value goes through a local int, so the slot is written once,
            // with the clamped result.
            checkLimits(&t, 0, 9);
            fields[i] = t;
        }
    }
}

void writeIntArray(Json& json, const char* key, const int32_t* values, int n)
{
    json.openObjectVar(key);
    json.openArray();
    for (int i = 0; i < n; i++)
        json.addInt(values[i]);
    json.closeArray();
    json.closeObjectVar();
}

// A model file name the configuration may keep: a plain name of at most 14
// bytes, so the file stays inside ./Model.
bool isPlainModelFile(const String& name)
{
    // The ".." test looks for the two dots anywhere, so "a..b" is refused although it holds no
    // slash. An empty name passes.
    return name.length <= 14 && !std::strchr(name.text, '/') && !std::strstr(name.text, "..");
}

// Runs as the callback of saveJsonSafely; `context` is the Config that Config::save passes. A key
// renamed here must be renamed in Config::load too, or the setting falls back to its default at
// the next load.
JsonError writeConfig(Json& json, void* context)
{
    Config& c = *static_cast<Config*>(context);
    json.openObject();
    writeString(json, "user-Name", c.userName.text);
    writeString(json, "version", CONFIG_VERSION);
    writeString(json, "build", CONFIG_BUILD);
    writeInt(json, "hw", CONFIG_HW);
    writeString(json, "model-File", c.modelFile);
    // The configured language, not the active one: load may switch to English for want of a font,
    // and the user's choice must survive that.
    writeString(json, "language", c.configuredLanguage);
    writeInt(json, "transmitter-Mode-No", c.transmitterMode);
    writeInt(json, "distance-Feet", c.distanceFeet);
    writeInt(json, "temperature-Fahrenheit", c.temperatureFahrenheit);
    // Going through uint32_t keeps the low 32 bits and stores them as a signed number, so an
    // offset of 4294967295 is written as -1.
    writeInt(json, "time-Offset", static_cast<int32_t>(static_cast<uint32_t>(timeOffset)));
    writeInt(json, "logging-Interval-Type", c.loggingInterval);
    writeInt(json, "logging-Status-Type", c.loggingStatus);
    writeInt(json, "transmit-Standard-Speed", c.transmitInterval);
    writeInt(json, "sound-Profile", c.soundProfile);
    writeInt(json, "sound-Volume", c.soundVolume);
    writeInt(json, "sound-Enabled", c.soundEnabled);
    writeInt(json, "use-User-Menu", c.useUserMenu);
    writeInt(json, "rev-Navig", c.reversedNavigation);
    writeInt(json, "rol-Navig", c.rolloverNavigation);
    writeInt(json, "ChkRx", c.checkRxStrength);
    writeInt(json, "backlight-Intensity", c.backlightIntensity);
    writeInt(json, "backlight-Mode", c.backlightMode);
    writeInt(json, "backlight-Auto", c.backlightAuto);
    writeInt(json, "color", c.colorProfile);
    writeInt(json, "contrast-Intensity", c.contrastIntensity);
    writeInt(json, "warn-Signal", c.warnSignal);
    writeInt(json, "warn-Voltage", c.warnVoltage);
    writeInt(json, "inact", c.inactivity);
    writeInt(json, "vib1", c.vibration1);
    writeInt(json, "vib2", c.vibration2);
    writeInt(json, "rf900", c.power900High);
    writeInt(json, "fast-Start", c.fastStart);
    writeInt(json, "PPM-Type", c.ppmType);
    writeInt(json, "PPMJ-Type", c.ppmJackType);
    writeIntArray(json, "Control-P", c.proportionalTypes, 8);
    writeIntArray(json, "Control-T", c.switchTypes, 18);
    writeIntArray(json, "LastControls", c.lastControls, 12);
    writeInt(json, "RF-PW", c.outputPower);
    writeSwitch(json, "Screen", c.screenshotSwitch, false);
    writeSwitch(json, "M-Vol-Ctrl", c.mainVolumeSwitch, false);
    writeSwitch(json, "V-Vol-Ctrl", c.varioVolumeSwitch, false);
    writeSwitch(json, "B-Vol-Ctrl", c.beepVolumeSwitch, false);
    writeSwitch(json, "P-Vol-Ctrl", c.playbackVolumeSwitch, false);
    writeSwitch(json, "P-Stop-Ctrl", c.playbackStopSwitch, false);
    // Written twice, as every reader of the file has always found it.
    writeSwitch(json, "M-Vol-Ctrl", c.mainVolumeSwitch, false);
    writeInt(json, "B-Vol", c.beepVolume);
    writeInt(json, "V-Vol", c.varioVolume);
    writeInt(json, "P-Vol", c.playbackVolume);
    json.openObjectVar("System-Sound");
    json.openArray();
    for (const auto& sound : c.systemSounds)
        json.addString(sound);
    json.closeArray();
    json.closeObjectVar();
    writeInt(json, "Joy", c.joyMode);
    writeInt(json, "Mic", c.microphoneMode);
    // A pending request is written as 1 even before the module reports itself enabled; otherwise
    // its present state is written. Loading turns the value back into a request.
    writeInt(json, "BT", espEnableRequest ? 1 : ESP32_IsEnabled());
    writeInt(json, "Dbg", c.debugMode);
    writeInt(json, "FontInst", c.fontInstalled);
    writeInt(json, "NoBindCheck", c.noBindCheck);
    writeInt(json, "Lim", c.luaLimit);
    writeInt(json, "PwrLedAuto", c.pwrLedAuto);
    json.openObjectVar("PwrLed");
    json.openArray();
    // Entries 4 to 7 become array elements 0 to 3; load adds the 4 again.
    for (int i = 4; i < 8; i++)
        json.addInt(c.pwrControl.readConfig(static_cast<PwrConfig>(i)));
    json.closeArray();
    json.closeObjectVar();
    c.voiceRecognition.save(json);
    return json.closeObject();
}

}  // namespace

// Puts the defaults back and informs the other modules only where a value really changes, so an
// unchanged colour profile or output power causes no extra call.
void Config::resetSettings()
{
    const ConfigSettings before = *this;
    // The cast limits the assignment to the ConfigSettings part. Members that Config declares
    // itself keep their contents, and `before` must be copied ahead of this line for the
    // comparisons below.
    static_cast<ConfigSettings&>(*this) = ConfigSettings();
    resetVolumes();
    if (colorProfile != before.colorProfile)
        SetColorProfile(colorProfile);
    if (transmitInterval != before.transmitInterval)
        setTransmitInterval(static_cast<TransmitInterval>(transmitInterval));
    // One call serves both settings, so a change in either is enough to make it.
    if (outputPower != before.outputPower || power900High != before.power900High)
        setOutputPower(static_cast<RF_Power>(outputPower));
    if (soundVolume != before.soundVolume)
        AUDIO_mute = soundVolume == 0;
    // A newly constructed PwrControl supplies the default entries to compare with.
    const PwrControl fresh;
    for (int i = 4; i < PwrControl::ENTRIES; i++) {
        const PwrConfig k = static_cast<PwrConfig>(i);
        if (pwrControl.readConfig(k) != fresh.readConfig(k))
            pwrControl.updateConfig(k, fresh.readConfig(k));
    }
}

int Config::load()
{
    Json json;
    const JsonError r = json.Parse(ReadChunk, nullptr, CONFIG_FILE, nullptr);
    if (r == JSON_ERR_IO && json.line == 1)
        return CONFIG_OPEN_FAILED;
    JsonObject* o = json.root.getObject();
    // A document that parses but whose root is not an object, such as a bare array, is refused
    // here as well.
    if (r != JSON_OK || !o)
        return CONFIG_LOAD_FAILED;
    // Must stand after the last failure return and before the first read: earlier, a broken file
    // would cost the current settings; later, it would wipe what was just read.
    resetSettings();

    // The keys in this order: where two touch the same state the later wins.
    if (const String* name = Json::findString("user-Name", o))
        userName = *name;
    if (const String* file = Json::findString("model-File", o)) {
        // A name that fails the test is skipped without failing the load.
        if (isPlainModelFile(*file))
            storeModelFile(file->text);
    }
    const String* languageKey = Json::findString("language", o);
    // Points into the parsed document, so `json` has to stay alive until keepLanguage uses the
    // text at the end.
    const char* storedLanguage = languageKey ? languageKey->text : "en";
    String code(storedLanguage);
    setLanguage(code);
    readInt(o, "transmitter-Mode-No", 0, 3, &transmitterMode);
    readInt(o, "distance-Feet", 0, 1, &distanceFeet);
    readInt(o, "temperature-Fahrenheit", 0, 1, &temperatureFahrenheit);
    readInt(o, "logging-Interval-Type", 0, 3, &loggingInterval);
    // Telemetry is reset only if the file itself says that logging is off; a default of off with
    // no key does not do it.
    if (readInt(o, "logging-Status-Type", 0, 2, &loggingStatus) && loggingStatus == LOGGING_OFF)
        model.resetTelemetry();
    if (readInt(o, "transmit-Standard-Speed", 0, 1, &transmitInterval)) {
        // The atomic operations change this one bit and leave the rest of the shared flag word as
        // it is.
        if (transmitInterval == INTERVAL_100HZ)
            ConfigFlags.fetch_or(CONFIG_INTERVAL_100HZ);
        else
            ConfigFlags.fetch_and(static_cast<uint16_t>(~CONFIG_INTERVAL_100HZ));
    }
    readInt(o, "sound-Profile", 0, 3, &soundProfile);
    if (readLowByte(o, "sound-Volume", soundVolume)) {
        // The volume sets both the mute and the enabled flag, and "sound-Enabled" is read
        // afterwards and wins for the latter: volume 0 with enabled 1 leaves the sound muted but
        // soundEnabled at 1.
        AUDIO_mute = soundVolume == 0;
        soundEnabled = soundVolume != 0;
    }
    readFlag(o, "sound-Enabled", soundEnabled);
    readFlag(o, "use-User-Menu", useUserMenu);
    readFlag(o, "rev-Navig", reversedNavigation);
    readFlag(o, "rol-Navig", rolloverNavigation);
    ModelFile::readClamped(o, "backlight-Intensity", 0, 1000, backlightIntensity);
    readInt(o, "backlight-Mode", 0, 3, &backlightMode);
    readFlag(o, "backlight-Auto", backlightAuto);
    // Without the key nothing is needed here, as resetSettings has already applied the default
    // profile if it differed.
    if (ModelFile::readClamped(o, "color", 0, 22, colorProfile))
        SetColorProfile(colorProfile);
    ModelFile::readClamped(o, "contrast-Intensity", 0, 1000, contrastIntensity);
    ModelFile::readClamped(o, "warn-Signal", 0, 3, warnSignal);
    ModelFile::readClamped(o, "warn-Voltage", 325, 410, warnVoltage);
    // Minutes: a negative value would make the alarm fall due at once.
    ModelFile::readClamped(o, "inact", 0, INT16_MAX, inactivity);
    readLowByte(o, "vib1", vibration1);
    readLowByte(o, "vib2", vibration2);
    if (readFlag(o, "rf900", power900High)) {
        if (power900High)
            ConfigFlags900 |= CONFIG900_HIGH_POWER;
        else
            ConfigFlags900 &= ~CONFIG900_HIGH_POWER;
    }
    readFlag(o, "fast-Start", fastStart);
    readFlag(o, "ChkRx", checkRxStrength);
    readInt(o, "PPM-Type", 0, 4, &ppmType);
    // Runs whether or not the key was found, so the flag bits also follow the default. The old
    // type is cleared first, and the mask keeps the new one from spilling into neighbouring bits.
    ConfigFlags2 = static_cast<uint8_t>((ConfigFlags2 & ~CONFIG2_PPM_TYPE) | (ppmType & CONFIG2_PPM_TYPE));
    readInt(o, "PPMJ-Type", 0, 4, &ppmJackType);
    // The stick controls of older files; a long enough "Control-T" overrides them.
    readInt(o, "Control-K", 0, 9, &switchTypes[10]);
    // Slot i of switchTypes is control index 8 + i, so these two keys reach indexes 18 and 19, the
    // switches Sk and Sl.
    readInt(o, "Control-L", 0, 9, &switchTypes[11]);
    readTypeArray(o, "Control-P", proportionalTypes, 8);
    readTypeArray(o, "Control-T", switchTypes, 18);
    readTypeArray(o, "LastControls", lastControls, 12);
    // After "rf900": the power decides the 900 MHz high-power bit again.
    if (readInt(o, "RF-PW", 0, 3, &outputPower))
        setOutputPower(static_cast<RF_Power>(outputPower));
    readSwitch(o, "Screen", screenshotSwitch);
    if (JsonArray* sounds = Json::findArray("System-Sound", o)) {
        for (int i = 0; i < SYSTEM_SOUND_COUNT; i++) {
            const String* sound = Json::findString(i, sounds);
            // The first element that is missing or not a string ends the list, while a name over
            // 14 bytes only leaves its own slot unchanged and the later ones are still read.
            if (!sound)
                break;
            if (sound->length <= 14)
                copyTextSlot(systemSounds[i], sound->text);
        }
    }
    readSwitch(o, "M-Vol-Ctrl", mainVolumeSwitch);
    readSwitch(o, "V-Vol-Ctrl", varioVolumeSwitch);
    readSwitch(o, "B-Vol-Ctrl", beepVolumeSwitch);
    readSwitch(o, "P-Vol-Ctrl", playbackVolumeSwitch);
    readSwitch(o, "P-Stop-Ctrl", playbackStopSwitch);
    // Taken from the switch's position at this moment, so the assignment has to be read first.
    playbackStopped = playbackStopSwitch.isOn();
    ModelFile::readClamped(o, "B-Vol", 0, 100, beepVolume);
    // Copied even when the key is missing, so that the audio side matches the default too; the
    // same holds for the two volumes below.
    AUDIO_beepVolume = beepVolume;
    ModelFile::readClamped(o, "V-Vol", 0, 100, varioVolume);
    AUDIO_varioVolume = varioVolume;
    ModelFile::readClamped(o, "P-Vol", 0, 100, playbackVolume);
    AUDIO_playbackVolume = playbackVolume;
    updateVolumes();
    readFlag(o, "Joy", joyMode);
    readLowByte(o, "Dbg", debugMode);
    readLowByte(o, "NoBindCheck", noBindCheck);
    readLowByte(o, "Lim", luaLimit);
    readLowByte(o, "Mic", microphoneMode);
    readFlag(o, "BT", espEnableRequest);
    readFlag(o, "PwrLedAuto", pwrLedAuto);
    if (JsonArray* leds = Json::findArray("PwrLed", o)) {
        for (int i = 0; i < 4; i++) {
            // Element 0 is entry 4. A missing element leaves the entry as resetSettings set it.
            if (const int* v = Json::findInt(i, leds))
                pwrControl.updateConfig(static_cast<PwrConfig>(4 + i), *v);
        }
    }
    voiceRecognition.load(o);

    loadTimeAudio("./TimerB1.jsn", timerListB1);
    loadTimeAudio("./TimerB2.jsn", timerListB2);
    loadTimeAudio("./TimerV.jsn", timerListV);
    loadTimeAudio("./TimerV2.jsn", timerListV2);

    // Detection writes the hardware types into the switch controls, and on some variants into
    // indexes 6 and 7, so it must come before the loops below or it would overwrite the configured
    // types.
    control.detectControls();
    for (int i = 0; i < 8; i++) {
        // CONTROL_HW_DEFAULT means that the control keeps the type it has; any other value
        // replaces it, unless the control is absent.
        if (proportionalTypes[i] != CONTROL_HW_DEFAULT)
            control.setControlType(i, static_cast<ControlType>(proportionalTypes[i]));
    }
    for (int i = 0; i < 18; i++) {
        // The switches start at control index 8, so slot 12 is index 20, the auxiliary control P9,
        // and slot 17 is index 25, the last one.
        if (switchTypes[i] != CONTROL_HW_DEFAULT)
            control.setControlType(8 + i, static_cast<ControlType>(switchTypes[i]));
    }

    voiceReady = 1;
    // Chinese and Japanese need the installed font; without it the display changes to English.
    if (!fontInstalled && (std::strcmp(language, "zh") == 0 || std::strcmp(language, "jp") == 0)) {
        String english("en");
        setLanguage(english);
    }
    // What cannot be shown now stays the user's choice for the next save.
    keepLanguage(storedLanguage);
    // Cleared last, so whatever the steps above did to the flag, a save straight after loading
    // writes nothing.
    dirty = false;
    return 0;
}

int Config::save()
{
    // With nothing changed this reports success without touching the file.
    if (!dirty)
        return 0;
    // On failure `dirty` stays set, so the next call tries again.
    if (saveJsonSafely(CONFIG_FILE, writeConfig, this) != JSON_OK)
        return CONFIG_SAVE_FAILED;
    dirty = false;
    return 0;
}
