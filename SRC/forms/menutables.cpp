#include "forms/menutables.h"

#include "forms/formaccelerometer.h"
#include "forms/formadvancedproperties.h"
#include "forms/formailevator.h"
#include "forms/formairbrake.h"
#include "forms/formalarms.h"
#include "forms/formaudioplayer.h"
#include "forms/formbasicproperties.h"
#include "forms/formconfig.h"
#include "forms/formdataanalyzer.h"
#include "forms/formdelta.h"
#include "forms/formdevices.h"
#include "forms/formdifferential.h"
#include "forms/formdigitaltrim.h"
#include "forms/formdisplayedtimers.h"
#include "forms/formdrexpo.h"
#include "forms/formeventsound.h"
#include "forms/formflightmode.h"
#include "forms/formflighttrim.h"
#include "forms/formfunccurvedisplay.h"
#include "forms/formfunctionassignment.h"
#include "forms/formgovernor.h"
#include "forms/formgyro2.h"
#include "forms/formimagedata.h"
#include "forms/forminfo.h"
#include "forms/forminputs.h"
#include "forms/forminputs2.h"
#include "forms/formlogicswitches.h"
#include "forms/formmainmenu.h"
#include "forms/formmicrophone.h"
#include "forms/formmixer.h"
#include "forms/formmodeltype.h"
#include "forms/formpowerswitchsetting.h"
#include "forms/formreceiveroutput.h"
#include "forms/formselectmodel.h"
#include "forms/formsensorsetup.h"
#include "forms/formsequencer.h"
#include "forms/formservoassignment.h"
#include "forms/formservoparams.h"
#include "forms/formservotest.h"
#include "forms/formsnaproll.h"
#include "forms/formsoundofcontrol.h"
#include "forms/formsoundvolume.h"
#include "forms/formswashmix.h"
#include "forms/formswitches.h"
#include "forms/formsystemsound.h"
#include "forms/formtelemetrycontrol.h"
#include "forms/formthrottlelimit.h"
#include "forms/formtimers.h"
#include "forms/formtrainer.h"
#include "forms/formtrim.h"
#include "forms/formusb.h"
#include "forms/formvandrel.h"
#include "forms/formvario.h"
#include "forms/formvoiceoutput.h"
#include "forms/formvtail.h"
#include "forms/formwizard.h"
#include "gui/image.h"
#include "runtime/localecpp.h"

uint8_t MenuLevels[MENU_LEVELS] = {MENU_NONE, MENU_NONE, MENU_NONE};

uint8_t TGetMenu(uint8_t level)
{
    return level < MENU_LEVELS ? MenuLevels[level] : MENU_NONE;
}

void TSetMenu(uint8_t level, int8_t row)
{
    if (level < MENU_LEVELS)
        MenuLevels[level] = row < 0 ? MENU_NONE : uint8_t(row);
}

void TResetMenu()
{
    for (uint8_t& level : MenuLevels)
        level = MENU_NONE;
}

Form* FormGames::instance(void*)
{
    return nullptr;
}

// Indexed by menu code; row 0 is the empty choice, row 54 is not used.
const Link::Factory MenuCodes[MENU_CODES] = {
    nullptr,
    FormSelectModel::instance,
    FormModelType::instance,
    FormBasicProperties::instance,
    FormSwashMix::instance,
    FormFunctionAssignment::instance,
    FormServoAssignment::instance,
    FormServoParams::instance,
    FormFlightMode::instance,
    FormDigitalTrim::instance,
    FormFlightTrim::instance,
    FormDrExpo::instance,
    FormFuncCurveDisplay::instance,
    FormGyro2::instance,
    FormDifferential::instance,
    FormVTail::instance,
    FormAilevator::instance,
    FormDelta::instance,
    FormAirbrake::instance,
    FormMixer::instance,
    FormAdvancedProperties::instance,
    FormSwitches::instance,
    FormLogicSwitches::instance,
    FormEventSound::instance,
    FormTimers::instance,
    FormAlarms::instance,
    FormSensorSetup::instance,
    FormDisplayedTimers::instance,
    FormConfig::instance,
    FormInputs::instance,
    FormInputs2::instance,
    FormReceiverOutput::instance,
    FormSystemSound::instance,
    FormServoTest::instance,
    FormTrainer::instance,
    FormTrim::instance,
    FormUserMenu::instance,
    FormAudioPlayer::instance,
    FormVandrel::instance,
    FormUsb::instance,
    FormInfo::instance,
    FormVario::instance,
    FormSoundVolume::instance,
    FormThrottleLimit::instance,
    FormVoiceOutput::instance,
    FormSnapRoll::instance,
    FormSequencer::instance,
    FormGames::instance,
    FormAccelerometer::instance,
    FormPowerSwitchSetting::instance,
    FormDataAnalyzer::instance,
    FormDevices::instance,
    FormGovernor::instance,
    FormWizard::instance,
    nullptr,
    FormSoundOfControl::instance,
    FormTelemetryControl::instance,
};

const Image* const MenuIcons[MENU_CODES] = {
    nullptr,
    &Images::Select,
    &Images::NewModel,
    &Images::Basic,
    &Images::Swashmix,
    &Images::Function,
    &Images::Servos,
    &Images::ServoSetup,
    &Images::Fmode,
    &Images::Digitrim,
    &Images::Function,
    &Images::Expo,
    &Images::CurveIcon,
    &Images::Gyro,
    &Images::Diff,
    &Images::VTailIcon,
    &Images::Ailevator,
    &Images::Delta,
    &Images::Butterfly,
    &Images::Mix,
    &Images::Sensors,
    &Images::StickSetup,
    &Images::LogSw,
    &Images::NoteIcon,
    &Images::Timer,
    &Images::Alarm,
    &Images::Sensors,
    &Images::MainScreen,
    &Images::Config,
    &Images::StickSetup,
    &Images::StickSetup,
    &Images::Servos,
    &Images::NoteIcon,
    &Images::Function,
    &Images::Wireless,
    &Images::Digitrim,
    &Images::Basic,
    &Images::Player,
    &Images::Vandrel,
    &Images::Usb,
    &Images::Info,
    &Images::VarioIcon,
    &Images::Volume,
    &Images::ThroLimit,
    &Images::Voice,
    &Images::Snaproll,
    &Images::Sequencer,
    &Images::Games,
    &Images::Gyro,
    &Images::Wireless,
    &Images::DataAnalyzer,
    &Images::DevExplorer,
    &Images::Swashmix,
    &Images::Fmode,
    nullptr,
    &Images::NoteIcon,
    &Images::Function,
};

const uint32_t MenuLabels[MENU_CODES] = {
    25,  59,  60,  61,  338, 62,  63,  64,  65,  361, 66,  67,  70,  339, 367, 384, 385, 386,
    441, 68,  357, 77,  356, 372, 71,  354, 72,  73,  74,  232, 233, 79,  378, 75,  78,  115,
    267, 347, 395, 310, 58,  450, 456, 461, 474, 505, 497, 510, 484, 517, 56,  548, 342, 563,
    0,  // not used
    604, 606,
};

const MenuAppName MenuAppNames[MENU_APP_NAMES] = {
    {":accelerometer", FormAccelerometer::instance},
    {":otherProps", FormAdvancedProperties::instance},
    {":ailevator", FormAilevator::instance},
    {":airbrake", FormAirbrake::instance},
    {":alarms", FormAlarms::instance},
    {":audioPlayer", FormAudioPlayer::instance},
    {":basicProps", FormBasicProperties::instance},
    {":config", FormConfig::instance},
    {":dataAnalyzer", FormDataAnalyzer::instance},
    {":delta", FormDelta::instance},
    {":devExplorer", FormDevices::instance},
    {":diff", FormDifferential::instance},
    {":digiTrim", FormDigitalTrim::instance},
    {":dispSensors", FormDisplayedTimers::instance},
    {":drExpo", FormDrExpo::instance},
    {":soundEvent", FormEventSound::instance},
    {":fMode", FormFlightMode::instance},
    {":fmTrim", FormFlightTrim::instance},
    {":funcCurve", FormFuncCurveDisplay::instance},
    {":funcAssign", FormFunctionAssignment::instance},
    {":games", FormGames::instance},
    {":governor", FormGovernor::instance},
    {":gyro", FormGyro2::instance},
    {":images", FormImageData::instance},
    {":info", FormInfo::instance},
    {":inputs", FormInputs::instance},
    {":logSw", FormLogicSwitches::instance},
    {":microphone", FormMicrophone::instance},
    {":mixer", FormMixer::instance},
    {":newModel", FormModelType::instance},
    {":rxOutput", FormReceiverOutput::instance},
    {":selectModel", FormSelectModel::instance},
    {":sensors", FormSensorSetup::instance},
    {":sequencer", FormSequencer::instance},
    {":servoAssign", FormServoAssignment::instance},
    {":servoSetup", FormServoParams::instance},
    {":servoTest", FormServoTest::instance},
    {":snapRoll", FormSnapRoll::instance},
    {":soundControl", FormSoundOfControl::instance},
    {":soundVolume", FormSoundVolume::instance},
    {":swashMix", FormSwashMix::instance},
    {":switches", FormSwitches::instance},
    {":sysSound", FormSystemSound::instance},
    {":telControl", FormTelemetryControl::instance},
    {":throLimit", FormThrottleLimit::instance},
    {":timers", FormTimers::instance},
    {":trainer", FormTrainer::instance},
    {":trim", FormTrim::instance},
    {":usb", FormUsb::instance},
    {":userMenu", FormUserMenu::instance},
    {":vTail", FormVTail::instance},
    {":vandrel", FormVandrel::instance},
    {":vario", FormVario::instance},
    {":voiceOutput", FormVoiceOutput::instance},
    {":heliWizard", FormWizard::instance},
};

bool menuCodeUsed(int code)
{
    return code >= 0 && code < MENU_CODES && code != MENU_CODE_UNUSED;
}

Link* menuLink(int code)
{
    if (!menuCodeUsed(code))
        return new Link("", nullptr, nullptr);
    return new Link(*Locale::get(MenuLabels[code]), MenuCodes[code], MenuIcons[code]);
}
