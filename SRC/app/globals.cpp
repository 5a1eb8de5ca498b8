// The firmware's global objects, all in this one unit so that they are built
// before main in exactly this order and destroyed in the reverse order at
// exit. The build links this unit into every program directly (not through
// the library), so none of them can be dropped.

#include "runtime/globals.h"
#include "app/firmwareservices.h"
#include "audio/voice.h"
#include "audio/voicerecognition.h"
#include "forms/finetuning.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/media.h"
#include "gui/theme.h"
#include "lua/luaapps.h"
#include "lua/serialportwrapper.h"
#include "model/config.h"
#include "model/freesiximu.h"
#include "model/model.h"
#include "platform/firmware_clock.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "runtime/statusline.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmtelemetry.h"

Voice globalVoice;  // before the locale, which switches it
Locale locale;
Config config;
ServiceMode service;
uint8_t bldrOverwritten = 0;
uint8_t resetSource = 0;
char vandrelText1[VANDREL_TEXT_SIZE] = "                ";
char vandrelText2[VANDREL_TEXT_SIZE] = "                ";
char vandrelText3[VANDREL_TEXT_SIZE] = "                ";
char vandrelText4[VANDREL_TEXT_SIZE] = "                ";
char vandrelText900a[VANDREL_TEXT_SIZE] = "                ";
char vandrelText900b[VANDREL_TEXT_SIZE] = "                ";

// The runtime's views of the configuration and the model (the runtime sits below them).
namespace {
bool configTurningOff()
{
    return config.isTurningOff();
}
bool modelAccessIsOpen()
{
    return modelEditing;
}
int switchVoiceLanguage(const char* code)
{
    return globalVoice.setLocale(code);
}
}  // namespace
const int16_t* Locale::configuredIndex = &config.languageIndex;
Locale::VoiceLanguageHook Locale::voiceLanguage = switchVoiceLanguage;
bool (*firmwareTurningOff)() = configTurningOff;
bool (*StandInLog::modelAccessOpen)() = modelAccessIsOpen;

VoiceRecognition voiceRecognition;
Vector<Form*> formVec;
namespace StatusLine {
String statusMessage(60);
uint8_t messageNew = 0;
uint32_t messageTimeout = 0;
uint8_t messageClass = 0;
uint8_t messageType = 0;
uint8_t messageVoiceWaiting = 0;
}  // namespace StatusLine
uint8_t Form::helpDisplayed = 0;
uint8_t displayMemory = 0;
int32_t TestVar[5] = {};
uint16_t helpTimeout = 0;
bool SymmetricDisplay = true;
Form* header = nullptr;
int32_t displayTimeout = 10000;
uint8_t powerFormDisabled = 0;
uint8_t powerFormBtnPressed = 0;
uint8_t powerFormRequest = 0;
int16_t rejectTimeout = 0;
// Written by the host's threads, read by the firmware thread.
std::atomic<uint32_t> buttonStates{0};
std::atomic<int8_t> txPercent1{0};
std::atomic<int8_t> txPercent2{0};
std::atomic<uint16_t> packetTimeout1{0};
std::atomic<uint16_t> packetTimeout2{0};
std::atomic<uint16_t> packetTimeout900{0};
std::atomic<int16_t> rxVoltage1{0};
std::atomic<int16_t> rxVoltage2{0};
std::atomic<uint8_t> rxPowerStatus{0};
std::atomic<uint8_t> USB_Connected{0};
std::atomic<uint16_t> PPMInputsAccepted{0};
std::atomic<uint16_t> studentInputsAccepted{0};
std::atomic<int8_t> txRecvIntensity{0};
std::atomic<int8_t> rxRecvIntensity{0};
std::atomic<uint8_t> USB_HIDStarted{0};
const char* const JoystickModes[2] = {"-100% ... +100%", "0% ... +100%"};
LinkHost* linkHost = nullptr;
String BT("BT");
String Mic("MIC");
String MP3("MP3");
String Vibr("Bzzz");
String telemetryBuffer(128);
uint8_t telemOpened = 0;
FILE* telemFile = nullptr;
uint16_t voltageTimeout = 0;
uint16_t txAlmTimeout = 0;
uint8_t telemWriteFailed = 0;
DeviceStruct deviceSettings;
VKMTelemetry vkmtelemetrydb;
int morseAlarm = 0;
uint8_t varioAlarm = 0;
uint8_t varioAlarmTimeout = 0;
uint8_t vkmSimulationCount = 0;
FreeSixIMU imu;
String MsgNoPorts("Not enough EXT ports of parent device");

namespace Media {
String errorText(40);
}  // namespace Media
Theme THEME;
Media::MediaImage BgImage;
String ModelImagePath;
String BgImagePath;

namespace Lua {
Vector<AppData> luaScriptData(MAX_APPS, true);
Vector<AppLogVar> luaLoggedData(MAX_LOG_VARS, true);
Vector<short> luaCurrentScript;
AppForm immediateForm;
}  // namespace Lua

SerialPortWrapper serial;

// The transmitter's work around the screens, registered with the form framework.
FirmwareServices firmwareServices;
