// The model's construction, reset, deep copy and destruction, the model
// access and the plain accessors.

#include "model/model.h"

#include <cstdio>

#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/standinlog.h"
#include "telemetry/devicestruct.h"

// A single flag, not a depth count: the first finishEditing() closes the access, however many
// startEditing() calls came before it.
bool modelEditing = false;
int modelAccessErrors = 0;

// Only counts and logs; the callers carry on with their work afterwards.
void reportAccessError(const char* what)
{
    modelAccessErrors++;
    std::fprintf(stderr, "Model access: %s\n", what);
}

namespace {

AlarmSound lowVoltageAlarm()
{
    AlarmSound a;
    a.sensorId = 0;
    a.sensorParam = 1;
    copyTextSlot(a.file, Locale::get(MSG_LOW_VOLTAGE_FILE)->text);
    // The shift binds before the or: 2 | 8 = 10.
    a.settings = 2 | 1 << 3;  // SType 2, Repeat 1
    a.state = 0x01 | 0x04;    // Active, and raised-since-allowed
    a.threshold = 450;        // 4.50 V
    a.decimals = 2;
    return a;
}

TrainerSwitch defaultTrainerSwitch()
{
    TrainerSwitch t;
    t.sw.setProportionalWhenAllowed();
    return t;
}

}  // namespace

// Copies only the flight modes in use, with the count limited to the array's size. Slots past the
// count keep their old contents, so readers have to go by flightModeCount.
ModelFlightModes& ModelFlightModes::operator=(const ModelFlightModes& o)
{
    flightModeCount = o.flightModeCount <= MAX_FLIGHT_MODES ? o.flightModeCount : MAX_FLIGHT_MODES;
    for (int i = 0; i < flightModeCount; i++)
        flightModes[i] = o.flightModes[i];
    return *this;
}

// A negative count is turned into 0 before the cast; -1 would otherwise become 65535.
ModelSettings::ModelSettings(short servoCount)
    : servos(static_cast<uint16_t>(servoCount > 0 ? servoCount : 0), true)
{
}

Model::Model(short servoCount) : ModelSettings(servoCount)
{
    for (TrainerSwitch& t : trSwitches)
        t = defaultTrainerSwitch();

    // Each servo starts on the output of its own position. A non-zero answer from append() ends
    // the filling early.
    for (int i = 0; i < servoCount; i++) {
        ModelServo s;
        s.outputIndex = static_cast<uint8_t>(i);
        if (servos.append(s))
            break;
    }
    for (SwitchItem& s : saveCtrl)
        s.flags |= SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED;
    controlDifferent = 0;

    // Has to come before the flight mode below, because init() sets flightModeCount to 0. It adds
    // none itself, even in a full reset, so whoever needs one afterwards has to add it as done
    // here.
    init(false);

    FlightMode first;
    first.id = 1;
    first.label = *Locale::get(MSG_DEFAULT);
    flightModes[0] = first;
    flightModeCount = 1;

    resetAlarms();

    for (int i = 0; i < 24; i++) {
        LogicSwitch ls;
        std::snprintf(ls.shortName, sizeof ls.shortName, "L%u",
                      unsigned(i + 1) % 100u);  // two digits: "L24" fills the field
        logSwitches.append(ls);
    }
    for (int i = 0; i < 16; i++) {
        TelemetryControl tc;
        // Both forms give three characters: Mx1 to Mx9, then M10 to M16.
        std::snprintf(tc.shortName, sizeof tc.shortName, i < 9 ? "Mx%d" : "M%d", i + 1);
        telemControls.append(tc);
    }
    modelFlags &= ~MODEL_LOGGING_STARTED;
}

// Builds a copy without touching the transmitter, unlike assignment, which also applies the model.
Model::Model(const Model& o) : ModelSettings(o)
{
    settleCopy(o);
}

void Model::resetRunState()
{
    // The cast limits the assignment to the ModelRunState part, so the settings stay. A member
    // added to that type is reset here without further code.
    static_cast<ModelRunState&>(*this) = ModelRunState();
}

void Model::resetAlarms()
{
    alarms.clear();
    alarms.append(lowVoltageAlarm());
}

// Both forms reset the run state, the receiver IDs and the basic settings further down. A full
// reset also clears the name, the switches and the lists; without it these keep their contents,
// which the constructor relies on for the servos it has just appended.
void Model::init(bool fullReset)
{
    resetRunState();
    receiverId1 = receiverId2 = 0;
    rcSwitchId = 0;
    rcSwitchChannel = 0;
    sTxId = tTxId = 0;
    rxId900 = 0;
    flightModeCount = 0;
    creationFlags &= ~(CREATION_WIZARD_NEW | CREATION_WIZARD_CREATED);
    transmitterDifferent = 0;
    alarmFlags &= ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2 | ALARM_PAIRING_RCSWITCH | ALARM_RECEIVERS_CHANGED
                    | ALARM_RCSWITCH_ENABLED);
    powerSwitchFlags &= ~(POWER_RCSWITCH_OPTION | POWER_BIND_CHECK_STATE);
    radioFlags = 0;
    copyTextSlot(filename, "");
    copyTextSlot(rcSwitchText1, "");
    copyTextSlot(rcSwitchText2, "");
    modelTime = 0;
    timeReset = 1;
    modelFlags &= ~(MODEL_TRIM_FORM_OPEN | MODEL_THROTTLE_LOCK);
    logFlags &= ~LOG_JUST_LOADED;
    rx900Switch.setProportionalWhenAllowed();
    colorP2 = config.colorProfile;
    clockId = 0;
    clockPar = 0;
    clockType = 2;
    imgBg = 0;
    imgBgT = 0;
    mpUiOpacity = 217;
    // These defaults come from the transmitter's configuration, so config has to hold its values
    // before a model is constructed or reset.
    controlK = config.getStickControl(false);
    controlL = config.getStickControl(true);
    vario.reset();
    accel.setDefaults();
    voice.setDefaults();
    audio.setDefaults();
    voiceRec.ptt.reset();
    voiceRec.mode = 0;
    voiceRec.active = 0;

    if (fullReset) {
        name.clear();
        img.clear();
        imgBgPath.clear();
        for (SwitchItem* s : {&rcSwitch, &rx900Switch, &autotrimSwitch, &trainerSwitch, &loggingSwitch,
                              &markerSwitch, &telemetryVoiceSwitch, &throttleCutSwitch, &throttleIdleSwitch,
                              &menuLeftSwitch, &menuRightSwitch, &fmAnnounceSwitch})
            s->reset();
        functions.clear();
        mixesMain.clear();
        timers.clear();
        userMenu.clear();
        commands.clear();
        telemVoice.clear();
        telemDetect.clear();
        resetAlarms();
        eventSounds.clear();
        for (SwitchItem& s : saveCtrl)
            s.reset();
        // Servos, logic switches and telemetry controls are reset in place: their number stays,
        // while functions, mixes and timers above are emptied.
        for (unsigned i = 0; i < servos.count; i++)
            servos.data[i].init();
        for (unsigned i = 0; i < logSwitches.count; i++)
            logSwitches.data[i].reset();
        for (unsigned i = 0; i < telemControls.count; i++)
            telemControls.data[i].reset();
        for (TrainerSwitch& t : trSwitches)
            t = defaultTrainerSwitch();
        for (Sequencer& s : sequence)
            s.clear();
        for (SoundOfControl& s : ctrlSound)
            s.setDefaults();
        for (VKMParam& p : vkmData)
            p.reset();
        for (LuaControl& c : luaCtrl)
            c.clear();
        lua.clear();
    }

    modelType = MODEL_AERO;
    wingType = 0;
    tailType = 0;
    motorCount = 1;
    gearServos = 0;
    airbrakeServos = 0;
    swashType = 0;
    heli = 0;
    mixModeFlags = 0;
    for (int8_t& l : leverLengths)
        l = 100;
    swashAileron = swashElevator = swashCollective = 50;
    servoAngle = 120;
    servoRotation = 0;
    swashRingValue = 100;
    gyroFlags = GYRO_G_GOVERNOR | GYRO_G_GYRO | GYRO_G_GYRO2;
    commonFlags = 0xFF;
    // Bits named in neither mask keep their value, here and in modelFlags below.
    alarmFlags = (alarmFlags & ~(ALARM_MORSE | ALARM_LOG_MODE)) | ALARM_G_SNAPR;
    gimbal = 0;
    throttleStartCount = 0;
    morseEnabled = 0x03FFFFFF;
    modelFlags = (modelFlags & ~(MODEL_PREFLIGHT_VIOLATED | MODEL_HF_DOUBLE)) | MODEL_MOTOR_SINGLE_DIRECTION
        | MODEL_LOG_RX;
    logFlags |= LOG_ALMS;
    // Relies on the Morse message IDs following one another without a gap from MSG_MORSE_FIRST.
    for (int i = 0; i < MORSE_LETTERS; i++)
        copyTextSlot(morseFiles[i], Locale::get(MSG_MORSE_FIRST + i)->text);
    for (uint8_t& g : gTrims)
        g = 1;
    throttleCutValue = -4000;
    throttleIdleValue = 0;
    stopTelemetry();
}

// Assigning a model also sets up the transmitter for it; copyFrom(o, false) copies without that
// effect.
Model& Model::operator=(const Model& o)
{
    copyFrom(o, true);
    return *this;
}

void Model::copyFrom(const Model& o, bool apply)
{
    // Without this check, copying a model onto itself would wipe its run state.
    if (this == &o)
        return;
    ModelSettings::operator=(o);
    resetRunState();
    // Follows the assignment because it clears flag bits that have just come over from the source.
    settleCopy(o);
    // Asks the source whether the model is new from the wizard, since settleCopy() has already
    // cleared that bit in this one.
    if (apply)
        applyToTransmitter((o.creationFlags & CREATION_WIZARD_NEW) != 0);
}

// Makes a fresh copy fit for use: fills the text slots, drops flag bits that belong to the
// source's session and finishes a wizard model. It expects the settings to be copied already, as
// applyWizardTrims() reads the functions and flight modes of this model.
void Model::settleCopy(const Model& source)
{
    // Texts that do not fit their slots stay empty, as any text slot does.
    copyTextSlot(filename, source.filename);
    copyTextSlot(rcSwitchText1, source.rcSwitchText1);
    copyTextSlot(rcSwitchText2, source.rcSwitchText2);
    for (int i = 0; i < MORSE_LETTERS; i++)
        copyTextSlot(morseFiles[i], source.morseFiles[i]);

    // The run-time bits of the flag bytes.
    radioFlags &= ~RADIO_PAIRING900;
    alarmFlags &= ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2 | ALARM_PAIRING_RCSWITCH | ALARM_RECEIVERS_CHANGED);
    powerSwitchFlags &= ~POWER_BIND_CHECK_STATE;
    modelFlags &= ~(MODEL_TRIM_FORM_OPEN | MODEL_THROTTLE_LOCK);
    const bool wizard = (source.creationFlags & CREATION_WIZARD_NEW) != 0;
    // The wizard state moves on one stage with each copy: a source marked NEW gives a copy marked
    // CREATED, and a copy of that one carries neither bit.
    creationFlags
        = (creationFlags & ~(CREATION_WIZARD_NEW | CREATION_WIZARD_CREATED | CREATION_SELECT_MODEL_REQUEST))
        | (wizard ? CREATION_WIZARD_CREATED : 0);
    if (wizard)
        applyWizardTrims();

    // A model that ran, and a new one, start with the start-up checks.
    runState = (source.runState != 0 || wizard) ? 1 : 0;
}

// Brings the transmitter in line with this model: devices, control settings, trainer mode and
// channel count. An existing model brings its stored control settings; a wizard model has none of
// its own yet, so the controls go back to defaults.
void Model::applyToTransmitter(bool wizardModel)
{
    resetDevices();
    Control& control = config.control;
    if (!wizardModel) {
        for (unsigned i = 0; i < controls.count; i++) {
            const ControlSuplement& c = controls.data[i];
            // Stored settings for a control this transmitter does not find are skipped.
            if (ControlItem* item = control.getItemById(c.controlId)) {
                item->setSwitchOnOff(c.swOn, c.swOff);
                item->setRequiredPosition(static_cast<ControlRequired>(c.flags & CONTROLSUP_REQ_POS),
                                          (c.flags & CONTROLSUP_BUTT_MEM) != 0);
            }
        }
        config.setTrainerMode(modelFlags & MODEL_HF_DOUBLE ? TRAINER_DOUBLE_PATH : TRAINER_OFF);
    } else {
        ModelFunction* throttle = getFunctionById(FUNC_THROTTLE);
        // The reset has to come before the throttle's switch points, or it would undo them.
        for (ControlItem& item : control.items)
            item.resetUserValues();
        if (throttle) {
            // The control on the throttle function switches on at 600 and off at -600; a model
            // without that function leaves all controls at their reset values.
            if (ControlItem* item = control.getItemById(throttle->control.id))
                item->setSwitchOnOff(600, -600);
        }
        // Item 18 takes getStickControl(false) and item 19 getStickControl(true), the same pairing
        // init() uses for controlK and controlL.
        for (int i = 18; i <= 19; i++) {
            if (!control.items[i].isAbsent())
                control.setControlType(i, static_cast<ControlType>(config.getStickControl(i == 19)));
        }
        config.setTrainerMode(TRAINER_OFF);
    }
    if (mixModeFlags & MIXMODE_24CH)
        config.set24ChanEnabled();
    else
        config.set24ChanDisabled();
    stopTelemetry();
}

// Ties the six trims of each flight mode to the model's functions. A trim without a function gets
// code 0, and so do all trims of a MODEL_COPTER.
void Model::applyWizardTrims()
{
    for (int t = 0; t < 6; t++) {
        int16_t code = 0;
        if (modelType != MODEL_COPTER) {
            int index = getFunctionIndexByTrimIndex(t);
            if (index >= 0)
                code = functions.data[index].code;
        }
        // The throttle's trim gets mode 2, except in a MODEL_GENERAL whose motor is not marked as
        // single-direction; there the trim keeps the mode it had.
        bool throttleMode = code == FUNC_THROTTLE
            && !(modelType == MODEL_GENERAL && !(modelFlags & MODEL_MOTOR_SINGLE_DIRECTION));
        for (int m = 0; m < flightModeCount; m++) {
            flightModes[m].trims[t].function = code;
            if (throttleMode)
                flightModes[m].trims[t].setMode(2);
        }
    }
    if (tailType == 2) {
        for (int m = 0; m < flightModeCount; m++) {
            int8_t* v = flightModes[m].vtailDeltaAilv;
            // Elements 2 and 3 are left as they were.
            v[0] = v[1] = 100;
            v[4] = v[5] = 0;
        }
    }
}

void Model::startEditing()
{
    if (modelEditing)
        reportAccessError("startEditing while the access is open");
    // Opens the access even after the report, so a nested call does not stop the caller.
    modelEditing = true;
}

// Opens the access only if it is free. A caller that gets true owes a finishEditing(); one that
// gets false must not call it, or it would close the access of whoever holds it.
bool Model::startEditingIf()
{
    if (modelEditing)
        return false;
    modelEditing = true;
    return true;
}

void Model::finishEditing(bool changed)
{
    if (!modelEditing)
        reportAccessError("finishEditing while the access is closed");
    // The mark is only ever set here; finishing without a change leaves an earlier one standing.
    if (changed)
        modelChanged = 1;
    modelEditing = false;
}

ModelServo* Model::getServo(int i)
{
    // An index outside the list, -1 from a failed search included, gives null, so callers have to
    // check the result; the getters below do the same.
    return i >= 0 && i < servos.count ? &servos.data[i] : nullptr;
}

ModelFunction* Model::getFunction(int i)
{
    return i >= 0 && i < functions.count ? &functions.data[i] : nullptr;
}

FlightMode* Model::getFlightMode(int i)
{
    // The limit is the number of modes in use, not the array's size, as slots past it may hold
    // leftovers.
    return i >= 0 && i < flightModeCount ? &flightModes[i] : nullptr;
}

LogicSwitch* Model::getLogicSwitch(int i)
{
    return i >= 0 && i < logSwitches.count ? &logSwitches.data[i] : nullptr;
}

Sequencer* Model::getSequencer(int i)
{
    return i >= 0 && i < 10 ? &sequence[i] : nullptr;
}

DeviceStruct* Model::getDeviceStruct()
{
    return &deviceSettings;
}

// Enters the model's receivers: the first one unconditionally, the second only with
// MODEL_HF_DOUBLE and the 900 one only with RADIO_RX900. The IDs and flags have to be in place
// before the call.
void Model::setBasicDevices()
{
    DeviceStruct* d = getDeviceStruct();
    d->addDevice(receiverId1, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);
    if (modelFlags & MODEL_HF_DOUBLE)
        d->addDevice(receiverId2, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);
    if (radioFlags & RADIO_RX900)
        d->addDevice(rxId900, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);
}

void Model::resetDevices()
{
    // The reset comes first, or it would also hit the receivers just entered.
    getDeviceStruct()->reset(true);
    setBasicDevices();
}
