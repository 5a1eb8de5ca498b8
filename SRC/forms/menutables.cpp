/*
 * Maps each screen of the menus to its caption, icon, factory and Lua name in one constant table,
 * and keeps the remembered menu rows beside it. Menus reach a row by its position through
 * menuScreen or menuLink, while the Lua engine's names are searched for by menuAppFactory. The
 * position of a row is its menu code, so a row put in among the codes would give stored codes
 * another screen. The functions answer an index or name without a row with an empty row, an empty
 * link or null, so callers must expect a missing factory.
 */
#include "forms/menutables.h"

#include "audio/formalarms.h"
#include "audio/formeventsound.h"
#include "audio/formmicrophone.h"
#include "audio/formsoundofcontrol.h"
#include "audio/formsoundvolume.h"
#include "audio/formsystemsound.h"
#include "audio/formvario.h"
#include "audio/formvoicecommand.h"
#include "audio/formvoiceoutput.h"
#include "forms/formaccelerometer.h"
#include "forms/formadvancedproperties.h"
#include "forms/formailevator.h"
#include "forms/formairbrake.h"
#include "forms/formaudioplayer.h"
#include "forms/formbasicproperties.h"
#include "forms/formbluetooth.h"
#include "forms/formconfig.h"
#include "forms/formdataanalyzer.h"
#include "forms/formdelta.h"
#include "forms/formdevices.h"
#include "forms/formdifferential.h"
#include "forms/formdigitaltrim.h"
#include "forms/formdisplayedtimers.h"
#include "forms/formdrexpo.h"
#include "forms/formexplorer.h"
#include "forms/formflightmode.h"
#include "forms/formflighttrim.h"
#include "forms/formfunccurvedisplay.h"
#include "forms/formfunctionassignment.h"
#include "forms/formgovernor.h"
#include "forms/formgyro2.h"
#include "forms/formimagedata.h"
#include "forms/formimagesettings.h"
#include "forms/forminfo.h"
#include "forms/forminputs.h"
#include "forms/forminputs2.h"
#include "forms/formlogicswitches.h"
#include "forms/formmainmenu.h"
#include "forms/formmainscreensettings.h"
#include "forms/formmixer.h"
#include "forms/formmodeltype.h"
#include "forms/formpowerswitchsetting.h"
#include "forms/formpwrcolor.h"
#include "forms/formreceiveroutput.h"
#include "forms/formselectmodel.h"
#include "forms/formsensorsetup.h"
#include "forms/formsequencer.h"
#include "forms/formservoassignment.h"
#include "forms/formservoparams.h"
#include "forms/formservotest.h"
#include "forms/formsnaproll.h"
#include "forms/formswashmix.h"
#include "forms/formswitches.h"
#include "forms/formtelemetrycontrol.h"
#include "forms/formthrottlelimit.h"
#include "forms/formtimers.h"
#include "forms/formtrainer.h"
#include "forms/formtrim.h"
#include "forms/formusb.h"
#include "forms/formvandrel.h"
#include "forms/formvkmtelemetrymodel.h"
#include "forms/formvtail.h"
#include "forms/formwizard.h"
#include "forms/pageviewer.h"
#include "gui/image.h"
#include "lua/formluasettings.h"
#include "runtime/localecpp.h"

#include <cstring>
#include <iterator>

// Each level is written out because a level left out would start as 0, which is a real row, the
// first one.
uint8_t MenuLevels[MENU_LEVELS] = {MENU_NONE, MENU_NONE, MENU_NONE};

uint8_t TGetMenu(uint8_t level)
{
    // The level is unsigned, so one comparison covers the range: 0 to 2 read the array and 3 or
    // more gives MENU_NONE.
    return level < MENU_LEVELS ? MenuLevels[level] : MENU_NONE;
}

void TSetMenu(uint8_t level, int8_t row)
{
    // The sign is tested before the cast. Row 4 is stored as 4 and row -5 as 255, and as an int8_t
    // ends at 127, a real row never has bit 7 set and cannot be taken for none.
    if (level < MENU_LEVELS)
        MenuLevels[level] = row < 0 ? MENU_NONE : uint8_t(row);
}

void TResetMenu()
{
    // The loop variable is a reference, so the array itself is changed and not a copy of each
    // level.
    for (uint8_t& level : MenuLevels)
        level = MENU_NONE;
}

// The games row still has a factory, so menuLink passes it on and menuAppFactory finds it under
// ":games". A caller therefore has to check the form it gets for null, and not just the factory.
Form* FormGames::instance(void*)
{
    return nullptr;
}

namespace {

// The help index, from the applications menu.
Form* helpIndex(void*)
{
    // A null path asks the viewer for the help index. The wrapper is needed because a factory
    // takes a void pointer, while openPageViewer takes a path and cannot stand in the table
    // itself.
    return openPageViewer(nullptr);
}

// Indexed by menu code, then the screens without one.
// clang-format off
const MenuScreen screens[] = {
    /* 0 */ {25 /* "..." */, nullptr, nullptr, nullptr},
    /* 1 */ {59 /* "Select Model" */, &Images::Select, FormSelectModel::instance, ":selectModel"},
    /* 2 */ {60 /* "New Model" */, &Images::NewModel, FormModelType::instance, ":newModel"},
    /* 3 */ {61 /* "Basic Properties" */, &Images::Basic, FormBasicProperties::instance, ":basicProps"},
    /* 4 */ {338 /* "Swash Mix" */, &Images::Swashmix, FormSwashMix::instance, ":swashMix"},
    /* 5 */ {62 /* "Functions Assignment" */,
             &Images::Function, FormFunctionAssignment::instance, ":funcAssign"},
    /* 6 */ {63 /* "Servo Assignment" */, &Images::Servos, FormServoAssignment::instance, ":servoAssign"},
    /* 7 */ {64 /* "Servo Setup" */, &Images::ServoSetup, FormServoParams::instance, ":servoSetup"},
    /* 8 */ {65 /* "Flight Modes" */, &Images::Fmode, FormFlightMode::instance, ":fMode"},
    /* 9 */ {361 /* "Digital Trim" */, &Images::Digitrim, FormDigitalTrim::instance, ":digiTrim"},
    /* 10 */ {66 /* "Flight Mode Trim" */, &Images::Function, FormFlightTrim::instance, ":fmTrim"},
    /* 11 */ {67 /* "Dual Rate/Exponential" */, &Images::Expo, FormDrExpo::instance, ":drExpo"},
    /* 12 */ {70 /* "Function Curves" */, &Images::CurveIcon, FormFuncCurveDisplay::instance, ":funcCurve"},
    /* 13 */ {339 /* "Gyro Settings" */, &Images::Gyro, FormGyro2::instance, ":gyro"},
    /* 14 */ {367 /* "Aileron Differential" */, &Images::Diff, FormDifferential::instance, ":diff"},
    /* 15 */ {384 /* "V-Tail Mix" */, &Images::VTailIcon, FormVTail::instance, ":vTail"},
    /* 16 */ {385 /* "Ailevator" */, &Images::Ailevator, FormAilevator::instance, ":ailevator"},
    /* 17 */ {386 /* "Delta/Elevon Mix" */, &Images::Delta, FormDelta::instance, ":delta"},
    /* 18 */ {441 /* "Butterfly" */, &Images::Butterfly, FormAirbrake::instance, ":airbrake"},
    /* 19 */ {68 /* "Free Mixes" */, &Images::Mix, FormMixer::instance, ":mixer"},
    /* 20 */ {357 /* "Other Model Options" */,
              &Images::Sensors, FormAdvancedProperties::instance, ":otherProps"},
    /* 21 */ {77 /* "Sticks/Switches Setup" */, &Images::StickSetup, FormSwitches::instance, ":switches"},
    /* 22 */ {356 /* "Logical Switches" */, &Images::LogSw, FormLogicSwitches::instance, ":logSw"},
    /* 23 */ {372 /* "Sounds on Event" */, &Images::NoteIcon, FormEventSound::instance, ":soundEvent"},
    /* 24 */ {71 /* "Timers" */, &Images::Timer, FormTimers::instance, ":timers"},
    /* 25 */ {354 /* "Alarms" */, &Images::Alarm, FormAlarms::instance, ":alarms"},
    /* 26 */ {72 /* "Sensors/Logging Setup" */, &Images::Sensors, FormSensorSetup::instance, ":sensors"},
    /* 27 */ {73 /* "Displayed Telemetry" */,
              &Images::MainScreen, FormDisplayedTimers::instance, ":dispSensors"},
    /* 28 */ {74 /* "Configuration" */, &Images::Config, FormConfig::instance, ":config"},
    /* 29 */ {232 /* "View Inputs (1/2)" */, &Images::StickSetup, FormInputs::instance, ":inputs"},
    /* 30 */ {233 /* "View Inputs (2/2)" */, &Images::StickSetup, FormInputs2::instance, nullptr},
    /* 31 */ {79 /* "Receiver Output" */, &Images::Servos, FormReceiverOutput::instance, ":rxOutput"},
    /* 32 */ {378 /* "System Sound" */, &Images::NoteIcon, FormSystemSound::instance, ":sysSound"},
    /* 33 */ {75 /* "Servo & Range Test" */, &Images::Function, FormServoTest::instance, ":servoTest"},
    /* 34 */ {78 /* "Wireless Modes/Trainer" */, &Images::Wireless, FormTrainer::instance, ":trainer"},
    /* 35 */ {115 /* "Trim" */, &Images::Digitrim, FormTrim::instance, ":trim"},
    /* 36 */ {267 /* "User Menu Setup" */, &Images::Basic, FormUserMenu::instance, ":userMenu"},
    /* 37 */ {347 /* "Audio Player" */, &Images::Player, FormAudioPlayer::instance, ":audioPlayer"},
    /* 38 */ {395 /* "Vandrel" */, &Images::Vandrel, FormVandrel::instance, ":vandrel"},
    /* 39 */ {310 /* "USB" */, &Images::Usb, FormUsb::instance, ":usb"},
    /* 40 */ {58 /* "Info" */, &Images::Info, FormInfo::instance, ":info"},
    /* 41 */ {450 /* "Vario" */, &Images::VarioIcon, FormVario::instance, ":vario"},
    /* 42 */ {456 /* "Sound Volume" */, &Images::Volume, FormSoundVolume::instance, ":soundVolume"},
    /* 43 */ {461 /* "Throttle Limit (Heli)" */,
              &Images::ThroLimit, FormThrottleLimit::instance, ":throLimit"},
    /* 44 */ {474 /* "Voice Output" */, &Images::Voice, FormVoiceOutput::instance, ":voiceOutput"},
    /* 45 */ {505 /* "Snap Roll" */, &Images::Snaproll, FormSnapRoll::instance, ":snapRoll"},
    /* 46 */ {497 /* "Sequencer" */, &Images::Sequencer, FormSequencer::instance, ":sequencer"},
    /* 47 */ {510 /* "Games" */, &Images::Games, FormGames::instance, ":games"},
    /* 48 */ {484 /* "Accelerometer" */, &Images::Gyro, FormAccelerometer::instance, ":accelerometer"},
    /* 49 */ {517 /* "Rellix" */, &Images::Wireless, FormPowerSwitchSetting::instance, nullptr},
    /* 50 */ {56 /* "Data Analyzer" */, &Images::DataAnalyzer, FormDataAnalyzer::instance, ":dataAnalyzer"},
    /* 51 */ {548 /* "Device Explorer" */, &Images::DevExplorer, FormDevices::instance, ":devExplorer"},
    /* 52 */ {342 /* "Governor Settings" */, &Images::Swashmix, FormGovernor::instance, ":governor"},
    /* 53 */ {563 /* "Heli Tuning" */, &Images::Fmode, FormWizard::instance, ":heliWizard"},
    /* 54 */ {0, nullptr, nullptr, nullptr},  // not used
    /* 55 */ {604 /* "Sound of Prop. Controls" */,
              &Images::NoteIcon, FormSoundOfControl::instance, ":soundControl"},
    /* 56 */ {606 /* "Telemetry Controls" */,
              &Images::Function, FormTelemetryControl::instance, ":telControl"},
    // Screens without a code, which only the submenus and the Lua engine open, in the order of
    // MenuScreenRow.
    {644 /* "Image Slideshow" */, &Images::Images, FormImageData::instance, ":images"},
    {643 /* "Microphone" */, &Images::Microphone, FormMicrophone::instance, ":microphone"},
    {627 /* "Model Image & Colors" */, &Images::Images, FormImageSettings::instance, nullptr},
    {649 /* "Voice Commands" */, &Images::Microphone, FormVoiceCommand::instance, nullptr},
    {693 /* "Servo Telemetry" */, &Images::Servos, FormVKMTelemetryModel::instance, nullptr},
    {526 /* "Main Screen" */, &Images::MainScreen2, FormMainScreenSettings::instance, nullptr},
    {711 /* "Help" */, &Images::Help, helpIndex, nullptr},
    {704 /* "File Browser" */, &Images::FolderLinkIcon, FormExplorer::instance, nullptr},
    {675 /* "User Applications" */, &Images::App, FormLuaSettings::instance, nullptr},
    {730 /* "Bluetooth" */, &Images::Bluetooth, FormBluetooth::instance, nullptr},
    {740 /* "Power LED" */, &Images::PowerLed, FormPwrColor::instance, nullptr},
};
// clang-format on
static_assert(std::size(screens) == MENU_SCREENS, "one row per menu code and screen");

// menuScreen returns a reference, so an index outside the table needs an object that outlives the
// call. It has the same empty members as row 54.
const MenuScreen noScreen = {0, nullptr, nullptr, nullptr};

}  // namespace

const MenuScreen& menuScreen(int index)
{
    // The index is signed, so both ends are checked: 67 gives the last row, "Power LED", while -1
    // and 68 give the empty one. A new screen without a code needs a name before MENU_SCREENS_END
    // and a row at the same place in the table; the assertion above compares the number of rows,
    // not their order.
    return index >= 0 && index < MENU_SCREENS ? screens[index] : noScreen;
}

bool menuCodeUsed(int code)
{
    // The limit is MENU_CODES and not the table's size: 57 has a row but is no code, so it gives
    // false. Code 0 gives true although its row opens nothing, so a caller that needs a real
    // screen must test for MENU_CODE_EMPTY as well.
    return code >= 0 && code < MENU_CODES && code != MENU_CODE_UNUSED;
}

// Makes a new Link on each call and keeps no pointer to it, so it passes to the caller. The result
// is a link even for a bad code, which lets a menu be built from stored codes without a check for
// null.
Link* menuLink(int code)
{
    // Code 54, a negative code and 57 or more end here with an empty caption. Code 0 goes on to
    // the table and gets its "..." caption, with a null factory and icon.
    if (!menuCodeUsed(code))
        return new Link("", nullptr, nullptr);
    // The table is indexed without a further check, because menuCodeUsed has already limited the
    // code to 0..56. The row holds a message number and not a text, so the caption is looked up
    // anew for each link.
    const MenuScreen& row = screens[code];
    return new Link(*Locale::get(row.label), row.factory, row.icon);
}

// Compares the name with the rows in table order and returns the first match. The match is exact,
// colon and case included: ":timers" finds the Timers screen, "timers" finds nothing. The name
// must not be null, since strcmp reads it.
Link::Factory menuAppFactory(const char* name)
{
    // The whole table is searched, not just the codes, so ":images" and ":microphone" are found
    // too. Rows such as 30 and 49 have no Lua name and are skipped before strcmp, which must not
    // be given a null pointer.
    for (const MenuScreen& row : screens)
        if (row.luaName && std::strcmp(row.luaName, name) == 0)
            return row.factory;
    // Null means that no row has the name; the caller must test for it before calling the factory.
    return nullptr;
}
