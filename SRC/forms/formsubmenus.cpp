#include "forms/formsubmenus.h"

#include "forms/formaccelerometer.h"
#include "forms/formadvancedproperties.h"
#include "forms/formailevator.h"
#include "forms/formairbrake.h"
#include "forms/formalarms.h"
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
#include "forms/formeventsound.h"
#include "forms/formexplorer.h"
#include "forms/formflightmode.h"
#include "forms/formflighttrim.h"
#include "forms/formfunccurvedisplay.h"
#include "forms/formfunctionassignment.h"
#include "forms/formgovernor.h"
#include "forms/formgyro2.h"
#include "forms/formhtmlviewer.h"
#include "forms/formimagedata.h"
#include "forms/formimagesettings.h"
#include "forms/forminfo.h"
#include "forms/forminputs.h"
#include "forms/formlogicswitches.h"
#include "forms/formluasettings.h"
#include "forms/formmainscreensettings.h"
#include "forms/formmicrophone.h"
#include "forms/formmixer.h"
#include "forms/formmodeltype.h"
#include "forms/formpwrcolor.h"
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
#include "forms/formusb.h"
#include "forms/formvandrel.h"
#include "forms/formvario.h"
#include "forms/formvkmtelemetrymodel.h"
#include "forms/formvoicecommand.h"
#include "forms/formvoiceoutput.h"
#include "forms/formvtail.h"
#include "forms/menutables.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/functioncodes.h"
#include "runtime/localecpp.h"

#include <cstring>
#include <iterator>

MenuModelFacts MenuModelFacts::current()
{
    Model& m = config.model;
    Model::startEditing();
    const MenuModelFacts facts{m.runState,
                               m.modelType,
                               m.swashType,
                               m.heli,
                               m.wingType,
                               m.tailType,
                               m.gyroFlags,
                               m.getServoCount(FUNC_AILERON),
                               std::strcmp(config.language, "zh") == 0};
    m.finishEditing(false);
    return facts;
}

// --- the common pattern --------------------------------------------------------------------------

FormSubMenu::FormSubMenu(LocaleMessages titleId, bool innerList)
{
    setTitle(Locale::get(titleId));
    setDisableButtons(true);
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    Frame* focusList = this;
    if (innerList) {
        padding = 0;
        scrollable = 0;
        innerFrame = new Frame(-1, 5, true, false);
        addComponent(innerFrame);
        focusList = innerFrame;
    }
    focusList->onChange(this, &FormSubMenu::indexChangedCallback);
}

void FormSubMenu::indexChangedCallback(FormComponent* sender)
{
    TSetMenu(1, int8_t(sender->focusedIndex));
}

void FormSubMenu::addRows(const SubMenuRow* rows, int count, const MenuModelFacts& facts,
                          const ChangeHandler& onRowChange)
{
    for (int i = 0; i < count; ++i) {
        const SubMenuRow& row = rows[i];
        if (row.shown && !row.shown(facts))
            continue;
        Link* link = new Link(*Locale::get(row.caption), row.factory, row.icon);
        link->changeHandler = onRowChange;
        list()->addComponent(link);
    }
}

void FormSubMenu::finishBuild(int luaMenu)
{
    if (luaMenu)
        Lua::appendLuaLinks(list(), luaMenu);
    list()->focusFront(0);
    const uint8_t remembered = TGetMenu(1);
    if (remembered & 0x80)
        TSetMenu(1, 0);
    else
        list()->setFocus(true, remembered);
}

bool FormSubMenu::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code != KEY_ESC)
        return false;
    removeForm();
    return true;
}

// --- model menu ----------------------------------------------------------------------------------

namespace {

bool modelLoaded(const MenuModelFacts& f)
{
    return f.runState != 0;
}

bool swashMixShown(const MenuModelFacts& f)
{
    return f.runState != 0 && f.modelType == MODEL_HELI && f.swashType != 2 && f.heli != 1;
}

const SubMenuRow modelRows[] = {
    {59 /* "Select Model" */, &Images::Select, FormSelectModel::instance, nullptr},
    {60 /* "New Model" */, &Images::NewModel, FormModelType::instance, nullptr},
    {61 /* "Basic Properties" */, &Images::Basic, FormBasicProperties::instance, modelLoaded},
    {627 /* "Model Image & Colors" */, &Images::Images, FormImageSettings::instance, modelLoaded},
    {62 /* "Functions Assignment" */, &Images::Function, FormFunctionAssignment::instance, modelLoaded},
    {63 /* "Servo Assignment" */, &Images::Servos, FormServoAssignment::instance, modelLoaded},
    {338 /* "Swash Mix" */, &Images::Swashmix, FormSwashMix::instance, swashMixShown},
    {64 /* "Servo Setup" */, &Images::ServoSetup, FormServoParams::instance, modelLoaded},
    {548 /* "Device Explorer" */, &Images::DevExplorer, FormDevices::instance, modelLoaded},
};

}  // namespace

FormModelMenu::FormModelMenu() : FormSubMenu(37 /* "Model" */, true)
{
    buildMenu();
    finishBuild(0);
}

void FormModelMenu::buildMenu()
{
    Frame* rows = list();
    const int noted = rows->focusedIndex;
    rows->clearComponents();
    addRows(modelRows, int(std::size(modelRows)), MenuModelFacts::current(),
            ChangeHandler::of(this, &FormModelMenu::changedCallback));
    if (noted < 0 || !rows->setFocus(true, noted))
        rows->focusFront(0);
    rebuild = 0;
}

void FormModelMenu::changedCallback(FormComponent*)
{
    rebuild = 1;
}

void FormModelMenu::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
}

bool FormModelMenu::buttonClicked(ButtonCode code, int repeat)
{
    const bool used = FormSubMenu::buttonClicked(code, repeat);
    if (!used || code != KEY_ENTER)
        return used;
    // The row's screen has closed: a model may have been selected, created or retyped.
    const bool changed = rebuild != 0;
    if (changed)
        buildMenu();
    return changed;
}

// --- fine tuning ---------------------------------------------------------------------------------

namespace {

constexpr uint8_t GYROS = GYRO_GYRO1 | GYRO_GYRO2 | GYRO_GYRO3;

bool heli(const MenuModelFacts& f)
{
    return f.modelType == MODEL_HELI;
}
bool heliGovernor(const MenuModelFacts& f)
{
    return f.modelType == MODEL_HELI && (f.gyroFlags & GYRO_GOVERNOR);
}
bool copterGyro(const MenuModelFacts& f)
{
    return f.modelType == MODEL_COPTER && (f.gyroFlags & GYROS);
}
bool aeroGyro(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && (f.gyroFlags & GYROS);
}
bool aeroDifferential(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.aileronServos > 1;
}
bool aeroVTail(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.tailType == 1;
}
bool aeroAilevator(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.tailType == 2;
}
bool aeroDelta(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.tailType == 4;
}
bool aeroButterfly(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.wingType != 0;
}
bool aeroSnapRoll(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && (f.tailType == 0 || f.tailType == 2 || f.tailType == 3);
}

// The three gyro rows are alternatives by model type: at most one shows.
const SubMenuRow fineTuningRows[] = {
    {65 /* "Flight Modes" */, &Images::Fmode, FormFlightMode::instance, nullptr},
    {361 /* "Digital Trim" */, &Images::Digitrim, FormDigitalTrim::instance, nullptr},
    {66 /* "Flight Mode Trim" */, &Images::Function, FormFlightTrim::instance, nullptr},
    {67 /* "Dual Rate/Exponential" */, &Images::Expo, FormDrExpo::instance, nullptr},
    {70 /* "Function Curves" */, &Images::CurveIcon, FormFuncCurveDisplay::instance, nullptr},
    {339 /* "Gyro Settings" */, &Images::Gyro, FormGyro2::instance, heli},
    {342 /* "Governor Settings" */, &Images::Swashmix, FormGovernor::instance, heliGovernor},
    {339 /* "Gyro Settings" */, &Images::Gyro, FormGyro2::instance, copterGyro},
    {367 /* "Aileron Differential" */, &Images::Diff, FormDifferential::instance, aeroDifferential},
    {384 /* "V-Tail Mix" */, &Images::VTailIcon, FormVTail::instance, aeroVTail},
    {385 /* "Ailevator" */, &Images::Ailevator, FormAilevator::instance, aeroAilevator},
    {386 /* "Delta/Elevon Mix" */, &Images::Delta, FormDelta::instance, aeroDelta},
    {441 /* "Butterfly" */, &Images::Butterfly, FormAirbrake::instance, aeroButterfly},
    {505 /* "Snap Roll" */, &Images::Snaproll, FormSnapRoll::instance, aeroSnapRoll},
    {339 /* "Gyro Settings" */, &Images::Gyro, FormGyro2::instance, aeroGyro},
    {461 /* "Throttle Limit (Heli)" */, &Images::ThroLimit, FormThrottleLimit::instance, heli},
    {68 /* "Free Mixes" */, &Images::Mix, FormMixer::instance, nullptr},
};

}  // namespace

FormFineTuningMenu::FormFineTuningMenu() : FormSubMenu(54 /* "Fine Tuning" */, true)
{
    addRows(fineTuningRows, int(std::size(fineTuningRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_FINE);
}

// --- advanced, timers and sensors, applications, system ------------------------------------------

namespace {

const SubMenuRow advancedRows[] = {
    {357 /* "Other Model Options" */, &Images::Sensors, FormAdvancedProperties::instance, nullptr},
    {77 /* "Sticks/Switches Setup" */, &Images::StickSetup, FormSwitches::instance, nullptr},
    {78 /* "Wireless Modes/Trainer" */, &Images::Wireless, FormTrainer::instance, nullptr},
    {356 /* "Logical Switches" */, &Images::LogSw, FormLogicSwitches::instance, nullptr},
    {372 /* "Sounds on Event" */, &Images::NoteIcon, FormEventSound::instance, nullptr},
    {604 /* "Sound of Prop. Controls" */, &Images::NoteIcon, FormSoundOfControl::instance, nullptr},
    {606 /* "Telemetry Controls" */, &Images::Function, FormTelemetryControl::instance, nullptr},
    {649 /* "Voice Commands" */, &Images::Microphone, FormVoiceCommand::instance, nullptr},
    {497 /* "Sequencer" */, &Images::Sequencer, FormSequencer::instance, nullptr},
    {484 /* "Accelerometer" */, &Images::Gyro, FormAccelerometer::instance, nullptr},
};

const SubMenuRow timersRows[] = {
    {71 /* "Timers" */, &Images::Timer, FormTimers::instance, nullptr},
    {354 /* "Alarms" */, &Images::Alarm, FormAlarms::instance, nullptr},
    {450 /* "Vario" */, &Images::VarioIcon, FormVario::instance, nullptr},
    {474 /* "Voice Output" */, &Images::Voice, FormVoiceOutput::instance, nullptr},
    {693 /* "Servo Telemetry" */, &Images::Servos, FormVKMTelemetryModel::instance, nullptr},
    {72 /* "Sensors/Logging Setup" */, &Images::Sensors, FormSensorSetup::instance, nullptr},
    {73 /* "Displayed Telemetry" */, &Images::MainScreen, FormDisplayedTimers::instance, nullptr},
    {526 /* "Main Screen" */, &Images::MainScreen2, FormMainScreenSettings::instance, nullptr},
};

bool helpShown(const MenuModelFacts& f)
{
    return !f.chinese;
}

const SubMenuRow appRows[] = {
    {56 /* "Data Analyzer" */, &Images::DataAnalyzer, FormDataAnalyzer::instance, nullptr},
    {347 /* "Audio Player" */, &Images::Player, FormAudioPlayer::instance, nullptr},
    {395 /* "Vandrel" */, &Images::Vandrel, FormVandrel::instance, nullptr},
    {644 /* "Image Slideshow" */, &Images::Images, FormImageData::instance, nullptr},
    {643 /* "Microphone" */, &Images::Microphone, FormMicrophone::instance, nullptr},
    {711 /* "Help" */, &Images::Help, FormHtmlViewer::instance, helpShown},
    {704 /* "File Browser" */, &Images::FolderLinkIcon, FormExplorer::instance, nullptr},
    {675 /* "User Applications" */, &Images::App, FormLuaSettings::instance, nullptr},
};

const SubMenuRow systemRows[] = {
    {74 /* "Configuration" */, &Images::Config, FormConfig::instance, nullptr},
    {75 /* "Servo & Range Test" */, &Images::Function, FormServoTest::instance, nullptr},
    {76 /* "View Inputs" */, &Images::StickSetup, FormInputs::instance, nullptr},
    {79 /* "Receiver Output" */, &Images::Servos, FormReceiverOutput::instance, nullptr},
    {378 /* "System Sound" */, &Images::NoteIcon, FormSystemSound::instance, nullptr},
    {456 /* "Sound Volume" */, &Images::Volume, FormSoundVolume::instance, nullptr},
    {310 /* "USB" */, &Images::Usb, FormUsb::instance, nullptr},
    {730 /* "Bluetooth" */, &Images::Bluetooth, FormBluetooth::instance, nullptr},
    {740 /* "Power LED" */, &Images::PowerLed, FormPwrColor::instance, nullptr},
    {58 /* "Info" */, &Images::Info, FormInfo::instance, nullptr},
};

}  // namespace

FormAdvancedMenu::FormAdvancedMenu() : FormSubMenu(266 /* "Advanced Properties" */, false)
{
    addRows(advancedRows, int(std::size(advancedRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_ADVANCED);
}

FormTimersMenu::FormTimersMenu() : FormSubMenu(55 /* "Timers/Sensors" */, false)
{
    addRows(timersRows, int(std::size(timersRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_TELEMETRY);
}

FormAppMenu::FormAppMenu() : FormSubMenu(549 /* "Applications" */, false)
{
    addRows(appRows, int(std::size(appRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_APPS);
}

FormSystemMenu::FormSystemMenu() : FormSubMenu(57 /* "System" */, false)
{
    addRows(systemRows, int(std::size(systemRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_SYSTEM);
}

bool FormSystemMenu::buttonClicked(ButtonCode code, int repeat)
{
    if (code != KEY_2 || repeat != 2)
        return FormSubMenu::buttonClicked(code, repeat);
    displayMemory = displayMemory ? 0 : 1;
    FormManager::instance()->ignoreHeldKey = 1;
    return true;
}

const SubMenuRow* subMenuRows(int menu, int* count)
{
    struct Table {
        const SubMenuRow* rows;
        int count;
    };
    static const Table tables[] = {
        {modelRows, int(std::size(modelRows))},       {fineTuningRows, int(std::size(fineTuningRows))},
        {advancedRows, int(std::size(advancedRows))}, {timersRows, int(std::size(timersRows))},
        {appRows, int(std::size(appRows))},           {systemRows, int(std::size(systemRows))},
    };
    const bool known = menu >= 0 && menu < int(std::size(tables));
    *count = known ? tables[menu].count : 0;
    return known ? tables[menu].rows : nullptr;
}
