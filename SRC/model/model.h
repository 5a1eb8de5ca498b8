#pragma once
// Model: everything that belongs to one model memory of the transmitter, its
// construction, reset, deep copy, the model access, and the structure
// operations on its functions and flight modes.
//
// The current model is `config.model`; other models are temporaries that are
// copied into it with operator=, which also applies the model to the
// transmitter. A copy that should not touch the transmitter (a save) is made
// with the copy constructor or copyFrom(other, false).

#include <cstdint>
#include <cstdio>

#include "audio/vario.h"
#include "lua/luaappcfg.h"
#include "model/cycleplan.h"
#include "model/model_accelerometer.h"
#include "model/model_controlsuplement.h"
#include "model/model_devicecommand.h"
#include "model/model_flightmode.h"
#include "model/model_function.h"
#include "model/model_logicswitch.h"
#include "model/model_luacontrol.h"
#include "model/model_mix.h"
#include "model/model_record.h"
#include "model/model_sequencer.h"
#include "model/model_servo.h"
#include "model/model_sounds.h"
#include "model/model_switches.h"
#include "model/model_telemetrycontrol.h"
#include "model/model_timer.h"
#include "model/model_voice.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry.h"
#include "runtime/vector.h"
#include "telemetry/vkmparam.h"

class DeviceStruct;
class SwitchItemText;
class VKMTelemetry;
class Json;
class JsonValue;
struct JsonKeyValue;
struct AudioItem;
struct Command;

// Set while one piece of code holds the model access (Model::startEditing).
extern bool modelEditing;
// The telemetry log writer's state (its row, telemetryBuffer, is in runtime/globals.h): a log is
// open (telemFile), the 500 ms counter of the receiver rows and the 200 ms counter of the Lua
// rows. After a failed write telemWriteFailed holds off a new log until the trigger drops.
extern uint8_t telemOpened;
extern FILE* telemFile;
extern uint16_t voltageTimeout;
extern uint16_t txAlmTimeout;
extern uint8_t telemWriteFailed;
// The alarm evaluation's memory between cycles (model_alarms.cpp): the hold-off in ms before
// the next alarm may show, the alarm raised last, and a Morse letter was handled last time.
extern int alarmSoundTimeout;
extern int16_t alarmSoundIndex;
extern uint8_t lastMorse;
// Alarm letters of the last alarm packets: a Morse letter, and the vario's letter with the time
// since it came (reset to 0 by each).
extern int morseAlarm;
extern uint8_t varioAlarm;
extern uint8_t varioAlarmTimeout;
// Counts Model::checkVKMTelemetry's calls modulo 50 for the simulated VKM device.
extern uint8_t vkmSimulationCount;

// The sensor list's room, device-name entries included.
constexpr uint16_t MAX_SENSORS = 80;
// Device ids 0..99 are the transmitter's own values; id 14 parameters 1..16 its VKM slots.
constexpr uint32_t INNER_DEVICE_LAST = 99;
constexpr uint32_t INNER_DEVICE_VKM = 14;
constexpr uint8_t VKM_SLOTS = 16;
// How many nested openings or unmatched closings of the access were reported.
extern int modelAccessErrors;
// A nested or unmatched model access is a programming error: it is counted and reported on
// stderr ("Model access: what"), and execution goes on.
void reportAccessError(const char* what);

enum ModelType : int32_t {
    MODEL_AERO = 1,
    MODEL_HELI = 2,
    MODEL_GENERAL = 3,
    MODEL_COPTER = 4,
};

// Bits of the model's flag bytes (members 11, 26, 34 to 37, 46, 47, 81).
enum : uint8_t {
    RADIO_IGN_PPM = 0x01,
    RADIO_RX900 = 0x02,
    RADIO_PAIRING900 = 0x04,  // run time

    MIXMODE_DBL_MODE = 0x03,
    MIXMODE_24CH = 0x04,
    MIXMODE_SERVO_REAR = 0x08,

    GYRO_GOVERNOR = 0x01,
    GYRO_GYRO1 = 0x02,
    GYRO_GYRO2 = 0x04,
    GYRO_GYRO3 = 0x08,
    GYRO_SW_RING = 0x10,
    GYRO_G_GOVERNOR = 0x20,
    GYRO_G_GYRO = 0x40,
    GYRO_G_GYRO2 = 0x80,

    COMMON_G_GYRO3 = 0x01,
    COMMON_G_AILVATOR = 0x02,
    COMMON_G_DELTA = 0x04,
    COMMON_G_VTAIL = 0x08,
    COMMON_G_ADIFF = 0x10,
    COMMON_G_ABRAKE = 0x20,
    COMMON_G_THRLIM = 0x40,
    COMMON_G_TELEM = 0x80,

    ALARM_MORSE = 0x01,
    ALARM_PAIRING_RX1 = 0x02,       // run time
    ALARM_PAIRING_RX2 = 0x04,       // run time
    ALARM_PAIRING_RCSWITCH = 0x08,  // run time
    ALARM_G_SNAPR = 0x10,
    ALARM_RECEIVERS_CHANGED = 0x20,  // run time
    ALARM_LOG_MODE = 0x40,
    ALARM_RCSWITCH_ENABLED = 0x80,

    POWER_RCSWITCH_OPTION = 0x01,
    POWER_BIND_CHECK_STATE = 0x1E,  // run time
    // bindCheckState's bits, kept by the form manager's receiver-bind check.
    BIND_SWITCH_SEEN_ON = 0x02,     // the Rellix switch was seen on
    BIND_RX_POWER_SEEN_ON = 0x08,   // the receiver behind it was seen powered
    BIND_RECHECK_REQUESTED = 0x10,  // compare switch and receiver again at once

    MODEL_MOTOR_SINGLE_DIRECTION = 0x02,
    MODEL_TRIM_FORM_OPEN = 0x04,      // run time
    MODEL_THROTTLE_LOCK = 0x08,       // run time
    MODEL_PREFLIGHT_VIOLATED = 0x10,  // run time
    MODEL_LOGGING_STARTED = 0x20,     // run time
    MODEL_HF_DOUBLE = 0x40,
    MODEL_LOG_RX = 0x80,

    LOG_ALMS = 0x01,
    LOG_JUST_LOADED = 0x02,  // run time

    CREATION_WIZARD_NEW = 0x01,
    CREATION_WIZARD_CREATED = 0x02,
    CREATION_SELECT_MODEL_REQUEST = 0x04,
};

// One of the trainer entries beyond the function inputs.
struct TrainerSwitch {
    SwitchItem sw{true, true};
    uint8_t enable = 1;
    int8_t channel = 0;  // 1-based, 0 none
};

constexpr uint8_t MORSE_LETTERS = 26;

// The model's flight modes. A copy takes the modes in use only: the slots past the count keep
// what they held.
struct ModelFlightModes {
    FlightMode flightModes[MAX_FLIGHT_MODES];
    uint8_t flightModeCount = 1;

    ModelFlightModes() = default;
    ModelFlightModes(const ModelFlightModes&) = default;
    ModelFlightModes& operator=(const ModelFlightModes& o);
};

// Everything a copy of a model takes: what its file keeps, and a few run-time markers that
// describe the loaded file or outlive a copy. Model::copyFrom copies it as one block, so a member
// added here is copied without another line. Some flag bytes carry run-time bits, which the copy
// clears afterwards.
struct ModelSettings : ModelFlightModes {
    // Identity, receivers and file.
    uint32_t receiverId1 = 0;  // "Receiver-ID1"
    uint32_t receiverId2 = 0;  // "Receiver-ID2"
    uint32_t rcSwitchId = 0;   // the paired receiver power switch (Rellix)
    uint8_t rcSwitchChannel = 0;
    uint32_t sTxId = 0;                  // "STxID"
    uint32_t tTxId = 0;                  // "TTxID"
    FixedString<61> name;                // "Name"
    FixedString<97> desc;                // "Desc"
    String img;                          // "Img"
    String imgBgPath;                    // "ImgBgPth"
    uint8_t radioFlags = 0;              // RADIO_*
    uint32_t rxId900 = 0;                // "Rx-ID900"
    SwitchItem rx900Switch{true, true};  // "Rx-900Sw"
    char filename[15] = {};              // "Filename", under ./Model
    int32_t modelType = MODEL_AERO;      // "Model-Type"
    uint64_t modelTime = 0;              // "Model-Time2", ms
    int32_t timeReset = 1;               // "Time-Reset"

    // Type-specific geometry.
    int32_t wingType = 0;       // "Wing-Type"
    int32_t tailType = 0;       // "Tail-Type"
    int8_t motorCount = 1;      // "Motor-Count"
    int8_t gearServos = 0;      // "Gear-Servos"
    int8_t airbrakeServos = 0;  // "Airbrake-Servos"
    int32_t swashType = 0;      // "Swash-Type"
    uint8_t heli = 0;           // "Heli"
    uint8_t mixModeFlags = 0;   // MIXMODE_*
    int8_t leverLengths[4] = {100, 100, 100, 100};
    int8_t swashAileron = 50;
    int8_t swashElevator = 50;
    int8_t swashCollective = 50;
    uint8_t servoAngle = 120;
    int8_t servoRotation = 0;
    uint8_t swashRingValue = 100;  // "SwR-Val"

    // Option flags and the common-to-all-flight-modes flags.
    uint8_t gyroFlags = GYRO_G_GOVERNOR | GYRO_G_GYRO | GYRO_G_GYRO2;
    uint8_t commonFlags = 0xFF;
    uint8_t alarmFlags = ALARM_G_SNAPR;
    uint8_t powerSwitchFlags = 0;

    // Power switch, trims and model flags.
    SwitchItem rcSwitch;  // first item of "Rellix"
    char rcSwitchText1[15] = {};
    char rcSwitchText2[15] = {};
    uint8_t gimbal = 0;                      // "Gimbal"
    uint8_t gTrims[6] = {1, 1, 1, 1, 1, 1};  // "G-Trims"
    int8_t trimSwitchState[2] = {};          // run time, kept by a copy
    uint8_t modelFlags = MODEL_MOTOR_SINGLE_DIRECTION | MODEL_LOG_RX;
    uint8_t logFlags = LOG_ALMS;

    // Containers and switches.
    Vector<ModelServo> servos;                  // "Servos", as many as the constructor's count
    Vector<LogicSwitch> logSwitches{24, true};  // "LogSwitch"
    SwitchItem autotrimSwitch;                  // "Autotrim-Switch"
    SwitchItem trainerSwitch{false, true};      // "Trainer-Switch"
    SwitchItem loggingSwitch;                   // "Logging-Switch"
    SwitchItem markerSwitch;                    // "Marker-Switch"
    SwitchItem telemetryVoiceSwitch;            // "Telemetry-Voice-Switch"
    SwitchItem throttleCutSwitch{false, true};  // "Throtle-Cut-Switch"
    int16_t throttleCutValue = -4000;
    SwitchItem throttleIdleSwitch{false, true};  // "Throtle-Idle-Switch"
    int16_t throttleIdleValue = 0;
    uint8_t throttleStartCount = 0;           // run time, kept by a copy
    SwitchItem menuLeftSwitch;                // "Mnu-lft"
    SwitchItem menuRightSwitch;               // "Mnu-rgt"
    SwitchItem fmAnnounceSwitch;              // "FM-Annonc"
    SwitchItem saveCtrl[4];                   // "Save-Ctrl"
    int32_t controlK = 0;                     // "Control-K"
    int32_t controlL = 0;                     // "Control-L"
    char morseFiles[MORSE_LETTERS][15] = {};  // "Alrm-Morse-Files"
    uint32_t morseEnabled = 0x03FFFFFF;
    uint32_t clockId = 0;         // "ClockID"
    uint8_t clockPar = 0;         // "ClockPar"
    uint8_t clockType = 2;        // "ClockType"
    uint8_t colorP2 = 0;          // "ColorP2", the model's colour profile
    uint8_t imgBg = 0;            // "ImgBg"
    uint8_t imgBgT = 0;           // "ImgBgT"
    uint8_t mpUiOpacity = 217;    // "MPUiOpacity"
    TrainerSwitch trSwitches[4];  // "Tr-Switches"
    uint8_t creationFlags = 0;    // CREATION_*
    int16_t transmitterDifferent = 0;
    Vector<ModelFunction> functions{MAX_FUNCTIONS, true};  // "Functions", kept sorted
    Vector<FunctionMixDest> mixesMain{MAX_MIXES, true};    // "Mixes-Main"
    uint32_t controlDifferent = 0;
    Vector<Timer> timers{10, true};                    // "Timers"
    Vector<uint8_t> userMenu{57, true};                // "User-Menu"
    Vector<Telemetry> telemDetect{80, true};           // "Telem-Detect"
    Vector<TelemetryControl> telemControls{16, true};  // "TelemControl"
    Vector<VoiceTelemetry> telemVoice{10, true};       // "Telem-Voice"
    Vector<AlarmSound> alarms{40, true};               // "Alarms"
    Vector<EventSound> eventSounds{40, true};          // "Event-Sounds"
    Vector<ControlSuplement> controls{26, true};       // "Controls"
    Vario vario;                                       // "Vario"
    VoiceConfig voice;                                 // "Voice"
    Sequencer sequence[10];                            // "Sequence"
    AccelerometerSetting accel;                        // "Accel"
    AudioPlayerSetting audio;                          // "Audio"
    VoiceRecognitionSettings voiceRec;                 // "VoiceRec"
    Vector<DeviceControlCommand> commands{24, true};   // "Commands", sorted
    SoundOfControl ctrlSound[6];                       // "CtrlSound"
    VKMParam vkmData[16];                              // "VKMData"
    LuaControl luaCtrl[10];                            // "Lua-Ctrl"
    LuaAppList lua{10, true};                          // "Lua"

    explicit ModelSettings(short servoCount);
};

// The model's run-time state, reset as one block whenever the model takes another's settings.
struct ModelRunState {
    uint8_t modelChanged = 0;            // unsaved changes
    int32_t runState = 0;                // 0 no model .. 4 normal operation
    uint8_t deviceRequestState = 0;      // the device command handled last (rotation position)
    bool loggingSwitchWasOn = false;     // the start-logging switch in the last cycle
    uint8_t trimShowCount = 0;           // ticks the main screen still shows a stepped trim
    int16_t trimAccumulators[6] = {};    // per trim, of the per-cycle computation
    int16_t airbrakeValue = 0;           // the airbrake, slewed to its control
    int16_t airbrakeValue2 = 0;          // its adjust value
    int16_t throttleLimitValue = -4000;  // the throttle limiter, slewed to its control
    int8_t snapRollState = 0;            // the snap-roll direction
    int16_t snapRollValue = 0;
    int16_t heldFunction = 0;          // the function the servo set-up holds, 0 none
    int32_t actualFlightMode = 0;      // index of the active flight mode
    int32_t previousFlightMode = -1;   // -1 none
    uint8_t flightModeSoundLast = 64;  // the last flight mode announced; 64 none
};

class Model : public ModelSettings, public ModelRunState {
public:
    // The plan of the per-cycle computation (cycleplan.h); kept by the cycle, not by a copy.
    CyclePlan cyclePlan;
    // Tests: build the plan and every curve table afresh in every pass, and read every switch as
    // often, as a computation without a kept plan does; what it computes is the reference the
    // kept plan must equal.
    bool planAfresh = false;

    explicit Model(short servoCount);
    // A copy of the data alone (copyFrom without the apply step), as a save writes one.
    explicit Model(const Model& o);
    // The model becomes this one: copyFrom with the apply step.
    Model& operator=(const Model& o);
    // Takes the other model's settings, with the run-time state afresh (a model that ran starts
    // its start-up checks again, a wizard model gets its trims). With `apply` the transmitter
    // then follows this model (applyToTransmitter): only where it becomes the current one.
    void copyFrom(const Model& o, bool apply);

    // Back to the defaults; a full reset also empties or resets every list
    // and inline record, leaving the receiver-voltage alarm as alarm 0 like a new model.
    void init(bool fullReset);

    // The model access. Accesses never nest.
    static void startEditing();
    // Opens the access and gives true when it was closed; false otherwise.
    static bool startEditingIf();
    void finishEditing(bool changed);

    // Accessors: null for an index outside 0..count-1.
    ModelServo* getServo(int i);
    ModelFunction* getFunction(int i);
    FlightMode* getFlightMode(int i);
    LogicSwitch* getLogicSwitch(int i);
    Sequencer* getSequencer(int i);
    Vario* getVario() { return &vario; }
    VoiceConfig* getVoiceConfig() { return &voice; }
    DeviceStruct* getDeviceStruct();

    // A new index of every switch assignment of this model, in a fixed order of its parts, each
    // with a text naming the use; the caller deletes it. It points into the model's lists, so it
    // is built and used inside one model access. The argument is not used.
    Vector<SwitchItemText>* buildSwitches(unsigned char unused);

    // Functions (model_functions.cpp). Results: 0 done, 1 refused.
    int addFunction(ModelFunction& f);
    void deleteFunction(short code);
    void clearFunctions();
    ModelFunction* getFunctionById(short code, int* index = nullptr);
    int getFunctionIndexById(short code);
    bool hasFunction(short code);
    int findFreeUserFunction();
    void sortFunctions();
    static short convertServoToFunction(short servoCode);
    short getServoCount(short code) const;
    int getFunctionIndexByTrimIndex(int pad);

    // Flight modes (model_flightmodes.cpp). Results: 0 done, 1 a list could
    // not follow, 4 bad index or no room.
    int addFlightMode(FlightMode& m);
    int copyFlightMode(int index);
    void deleteFlightMode(int index);
    void resetFlightModes();
    void swapFlightModes(int a, int b);
    int addFlightModeAutorot();

    // Free mixes (model_mixes.cpp): connections in mixesMain, settings in
    // every flight mode's mixValues, index-parallel. 0 done, 1 refused, 4 bad index.
    int addMix(const FunctionMix& settings, short master, short slave, bool b);
    int copyMix(int index);
    void deleteMix(int index);
    // Past the end: the first connection (a default one on an empty list).
    FunctionMixDest* getMixConnection(int index);

    // Timers and main-screen items (model_timers.cpp). The timer accessors
    // give null / -1 outside the model access.
    Timer* getTimer(int index);
    Timer* getTimerById(short id);
    int getTimerIndexById(short id);
    int addTimer(Timer& t);
    void deleteTimer(int index);
    void clearTimers(bool longToo);
    int addDisplayedItem(int mode, DisplayedType kind, short id);
    int addDisplayedItem(DisplayedType kind, short id);
    void deleteDisplayedItemByIndex(int mode, int item);
    void deleteDisplayedItem(DisplayedType kind, short id);
    TimerTelemList* getDisplayedItem(short item, short mode);

    // Device commands (model_devices.cpp). 0 found or added, 1 refused, 4 bad index.
    DeviceControlCommand* getDeviceCommand(int index);
    DeviceControlCommand* getDeviceCommandByCommandId(const Command& c);
    int addDeviceCommand(const Command& c, int* index);
    int addDeviceCommand(const DeviceControlCommand& c);
    int deleteDeviceCommand(int index);

    // Receivers and pairing (model_devices.cpp). The tests of a receiver not being the model's are
    // inline: the radio modules ask them in every cycle.
    bool isDualReceiver() const { return (modelFlags & MODEL_HF_DOUBLE) != 0; }
    bool isReceiver1Different() const
    {
        return isReceiverDifferent(ALARM_PAIRING_RX1, receiverId1, receiverId2);
    }
    bool isReceiver2Different() const
    {
        return isReceiverDifferent(ALARM_PAIRING_RX2, receiverId2, receiverId1);
    }
    bool isReceiver900Different() const
    {
        if (radioFlags & RADIO_PAIRING900)
            return true;
        return (radioFlags & RADIO_RX900) && rxId900 == 0;
    }
    // A 2.4 GHz receiver pairing or without an id; with two receivers, dual modes 0 and 3 need
    // both, so there also the other one without an id.
    bool isReceiverDifferent(uint8_t pairing, uint32_t id, uint32_t otherId) const
    {
        if ((alarmFlags & pairing) || id == 0)
            return true;
        const unsigned mode = mixModeFlags & MIXMODE_DBL_MODE;
        return isDualReceiver() && (mode == 0 || mode == 3) && otherId == 0;
    }
    bool isNewReceiverDetected(uint8_t* flags, uint32_t* id1, uint32_t* id2);
    void clearReceiverDifferent(uint32_t id1, uint32_t id2);
    void bind();
    void restartPairingTX1();
    void restartPairingTX2();
    void restartPairingTX3();
    void restartPairingTX900();
    // (model_cycle_support.cpp) Requests pairing of the model's receivers;
    // looks for the receiver power switch when one is enabled and paired.
    void startPairing();
    void checkRCSwitchStatus();

    // The active flight mode: with `evaluate` (model_cycle_support.cpp) the
    // first of modes 2.. whose switch is on, else mode 1; null when the
    // index is past the flight modes.
    FlightMode* getActualFlightMode(bool evaluate)
    {
        if (evaluate)
            selectFlightMode();
        if (actualFlightMode < 0 || actualFlightMode >= flightModeCount
            || actualFlightMode >= MAX_FLIGHT_MODES)
            return nullptr;
        return &flightModes[actualFlightMode];
    }
    // Raw value -100..100 of trim 0..5 of the active flight mode, 0 when it
    // acts on no function; *code (when given) gets its function code.
    int getTrim(int index, bool flag, short* code);
    // Clears the run-time state of every telemetry record for a new flight.
    void resetTelemetry();

    // ---- the per-cycle computation (model_cycle.cpp but where said), firmware thread
    // One tick's model work, each part in its own model access: the timer sound (with the run
    // state 3 -> 4), then the controls, the radio link's step, switches, sequencer, timers,
    // auxiliary inputs and the channel outputs into `out`.
    void runCycle(short dt, Vector<short>& out);
    // Inside the model access:
    // Reads every control; in run states 1 and 2 also the pre-flight position test.
    void updateValues();
    // Ends the pre-flight check: 1 done (or no model), 0 while still loading (run state 1).
    int stopPreflightCheck();
    // One value per output channel into `out` (emptied first). A flight-mode change runs the
    // computation twice in its cycle, both times with every delay jumping to its target.
    void transform(Vector<short>& out, short dt);
    // The output of function `index` in the active flight mode, for the input x.
    short transformFunction(ModelFunction* fn, int index, short x, short dt);
    // Moves current toward target at the speed of the delays (0.1 s for a full travel of 8000);
    // in the cycle of a flight-mode change the target at once.
    short applyDelay(short target, short current, uint8_t delayUp, uint8_t delayDown, short dt)
    {
        // In the cycle of a flight-mode change every delay jumps; a delay of 0 jumps always.
        if (actualFlightMode != previousFlightMode || target == current
            || (target > current ? delayUp : delayDown) == 0)
            return target;
        return slew(target, current, delayUp, delayDown, dt);
    }
    // The same slew without the flight-mode test; a delay of 0 jumps.
    static short slew(short target, short current, uint8_t delayUp, uint8_t delayDown, short dt);
    // Telemetry controls, then the logical switches, each published before the next is computed
    // (in model_support.cpp, beside the logical switch's step).
    void updateSwitches(short dt);
    void updateSequencer(int dt);
    // The model time and every timer by its flight-mode binding (in model_sequencer_timer.cpp,
    // beside the timer's own steps).
    void updateTimers(int dt);
    // The announcement due now for a timer that just passed a whole second, or null.
    AudioItem* getActualTimerSound(VibrationReportType* vib);

    // The auxiliary inputs (model_auxiliary.cpp), once per cycle after the timers: the radio
    // modules by run state, USB and receivers; the start-logging switch; the attitude filter into
    // the accelerometer axes; the app controls; then the device requests.
    void updateAuxiliary(short dt);
    // Packs the due device commands into write requests of at most 22 item bytes per device,
    // visiting every command once, starting after the one handled last.
    void updateDeviceRequests();

    // ---- channel outputs (model_outputs.cpp), inside the model access
    // Appends one channel value per servo, in servo order; a value the vector cannot take is
    // dropped and the failure marked on the vector.
    void loadOutputs(Vector<short>& out, FlightMode* fm, bool changed, short dt);
    // The free mixes whose slave is fn, for its servo role 0..3 and side; summed and saturated.
    short getMixOutput(ModelFunction& fn, FlightMode& fm, uint8_t role, bool firstSide);
    // A sequencer that overrides output `output` (0-based) replaces *value by its current value.
    void replaceServoOutput(uint8_t output, short* value);
    // ---- the cycle plan's use (cycleplan.cpp, model_outputs.cpp): the lookups of a pass through
    // the plan while it is valid, else afresh by the services above, giving what they give.
    // Makes the plan match the model's structure (built afresh every time with planAfresh).
    void refreshCyclePlan();
    int cycleTrim(ModelFunction* fn, bool mirrored, TrimMode* mode)
    {
        if (!cyclePlan.valid)
            return getTrimByFunction(fn, mirrored, mode);
        return cyclePlan.trimOf(static_cast<unsigned>(fn - functions.data), mirrored, mode);
    }
    // The airbrake's elevator curve at the brake value of the pass, computed once a pass.
    float brakeCurveValue(const FlightMode& fm)
    {
        return cyclePlan.brakeCurveKnown ? cyclePlan.brakeCurveValue : takeBrakeCurveValue(fm);
    }
    // Mix k's (below MAX_MIXES) settings `mix` prepared for cycles of dt ms: its delays' limits and
    // its curve, made again when they changed (every time with planAfresh).
    const CyclePlan::MixShape& mixShape(unsigned k, const FunctionMix& mix, int16_t dt)
    {
        CyclePlan::MixShape& shape = cyclePlan.mixShapes[k];
        if (planAfresh || !shape.matches(mix, dt))
            shape.build(mix, dt);
        return shape;
    }
    // The table made from these points, made again when they changed (every time with planAfresh).
    const CurveTable* readyCurve(CurveTable& table, int32_t type, const int8_t* xs, const int8_t* ys,
                                 bool smooth)
    {
        if (planAfresh || !table.matches(type, xs, ys, smooth))
            table.build(type, xs, ys, smooth);
        return &table;
    }
    // Mix k's step of the pass with its settings `mix`.
    void updateMix(unsigned k, FunctionMix& mix, short dt, bool secondPass);
    // The mix stage of a pass: every mix's step with its settings in fm (model_mixes.cpp).
    void updateMixes(FlightMode* fm, short dt, bool secondPass);
    // Mix k, whose results in the pass are both 0, dropped from its slave's shares of the pass.
    void dropIdleShare(unsigned k);

    // ---- airbrake, throttle limiter and snap roll (model_airbrake.cpp)
    // Per pass: the airbrake and its adjust value slew to their controls (aeroplanes).
    void updateAirbrake(FlightMode* fm, short dt);
    // The airbrake share of slot 0..11 (ailerons, flaps, elevators); 0 for other slots.
    short getAirbrakeValue(FlightMode& fm, short index);
    // Per pass: the limiter value slews to its control (helicopters).
    void updateThrottleLimiter(FlightMode* fm, short dt);
    // Caps a helicopter throttle value by the limiter.
    void limitThrottle(FlightMode* fm, int16_t* throttle) const;
    // Per pass: the snap-roll direction and value (aeroplanes with tail types 0, 2, 3).
    void updateSnapRoll(FlightMode* fm, short dt);
    // Folds the adjust control into flight mode `mode`'s airbrake settings (every mode with a
    // common airbrake); false when the mode or its adjust control is missing.
    bool applyAirbrakeAdjust(int mode);
    // The active flight mode's adjust control is off centre and something is to adjust.
    bool isAirbrakeAdjustAvailable();
    // The limiter settings of flight mode `mode` (of every mode in use when common).
    void setThrottleLimit(int mode, SwitchItem& sw, uint8_t rangeP, uint8_t rangeN, uint8_t delayP,
                          uint8_t delayN, int8_t expo);
    // Null / all 0 for a flight mode that is not in use.
    SwitchItem* getThrottleLimitControl(int mode);
    void getThrottleLimitRanges(int mode, uint8_t* rangeP, uint8_t* rangeN, uint8_t* delayP, uint8_t* delayN,
                                int8_t* expo);

    // ---- digital trims (model_trims.cpp)
    // The summed trims of the active flight mode that act on the function, within -4000..4000;
    // *mode (when given, and only when a trim matches) gets the first matching trim's mode.
    int getTrimByFunction(ModelFunction* fn, bool mirrored, TrimMode* mode);
    // One step of trim 0..5 from the keys; opens the model access itself and marks the model
    // changed. Only in run state 4; the new raw value (0 for "TrS", "TrR" and refusals).
    short trimUp(short index);
    short trimDown(short index);
    // One raw step of the automatic trim, inside the caller's access; the new raw value.
    short rawTrimUp(short index);
    short rawTrimDown(short index);
    // Per cycle, outside the model access: trims 5 and 6 stepped by their controls and the
    // release of "TrS" trims whose keys are up.
    void checkTrims(short dt);
    // Flight reset: "TrZ" and "TrS" trims back to 0 in every flight mode.
    void resetTrimsAutozero();

    // Small services (model_devices.cpp).
    void clearControlDifferent() { controlDifferent = 0; }
    void clearTransmitterDifferent() { transmitterDifferent = 0; }
    void setTrainerSwitch(const SwitchItem& s) { trainerSwitch = s; }
    void setSingleMorseAlarmStatus(int letter, bool on);
    bool getSingleMorseAlarmStatus(int letter);
    // A name of more than 14 bytes is refused and the slot kept.
    void setMorseAlarm(int letter, const char* file);
    const char* getMorseAlarm(int letter);
    static short toRelative(short value);
    static short toAbsolute(short percent);
    void localeChanged();

    // The receivers as devices of the radio link.
    void setBasicDevices();
    void resetDevices();

    // Stops the timers and closes an open telemetry log.
    void stopTelemetry();

    // The sensor list (model_telemetry.cpp). Null for an index outside the list.
    Telemetry* getTelemetry(int i);
    // The record of that sensor value, or null; *index (when given) gets its position or -1.
    Telemetry* getTelemetryByIdPtr(uint32_t deviceId, uint8_t param, int* index);
    // A copy of that record: ids 0..99 from getInnerTelemetry; an absent one is a default record.
    Telemetry getTelemetryById(uint32_t deviceId, uint8_t param);
    // Device 14's parameters 1..16 as records of the VKM slots; a default record otherwise.
    Telemetry getInnerTelemetry(uint32_t deviceId, uint8_t param);
    // `out` becomes a copy of the sensor list followed by one record per used VKM slot.
    void getTelemetryAll(Vector<Telemetry>& out);
    // 1-based rank of a device-name entry among those with the same label; 0 when unique.
    int getSensorLabelOrder(const Telemetry* entry);
    // Null for an index outside the telemetry controls.
    TelemetryControl* getTelemetryControl(int index);

    // ---- telemetry frames and VKM slots (model_telemetry_frames.cpp), firmware thread, inside
    // the model access
    // One packet from the radio link: kind byte, then the device layer's payload.
    void parseTelemetry(const unsigned char* packet, unsigned char length);
    // VKM values of a device-link payload into every slot of that device and pin.
    void parseVKMTelPacket(const unsigned char* payload, unsigned char length);
    VKMTelemetry* getVKMTelemetry();
    // Slot 0..15, or null.
    VKMParam* getVKMTelemetryParam(unsigned char slot);
    // The first slot with the same device id, pin and address, or null.
    VKMParam* findVKMTelemetryParam(const VKMParam& param);
    // False for a slot past 15.
    bool setVKMTelemetryParam(unsigned char slot, const VKMParam& param);
    // Feeds the VKM decoder once per cycle; opens the model access around taking its buffer.
    void checkVKMTelemetry(short elapsedMs);
    // Ages the sensor list and VKM slots by the cycle, translates labels; whether the log's
    // trigger holds.
    bool ageTelemetry(short elapsedMs);
    // The telemetry log file is open and the log's trigger holds.
    bool isTelemetrySaving();
    // Once per cycle, outside the model access: ages the values, and opens, writes and closes
    // the telemetry log (model_telemetry_log.cpp).
    void checkSaveTelemetry(short elapsedMs);

    // ---- alarms (model_alarms.cpp): once per cycle, outside the model access
    // Null for an index outside the list.
    AlarmSound* getAlarm(int index);
    // 0 appended, 1 the list is full.
    int addAlarmSound(AlarmSound& alarm);
    // Alarm 0 (the receiver alarm) stays.
    void deleteAlarmSound(int index);
    bool isPreflightAlarmActive();
    void resetPreflightAlarms();
    // Raises alarm 0 on a low receiver voltage or a reported low voltage or restart.
    bool checkRxAlarm(short voltage, unsigned char status, bool soundProfileVoice);
    void updateAlarmSounds(short elapsedMs);
    // The receiver voltage the alarms and announcements watch, 0.01 V: receiver 1, or by
    // "Dbl-Mode" with two receivers.
    short getRxVoltage() const;

    // ---- event, control and flight-mode sounds, the audio player (model_sounds.cpp)
    EventSound* getEventSound(int index);
    int addEventSound();
    void deleteEventSound(int index);
    void updateEventSounds(short elapsedMs);
    void updateFlighModeSound(bool* played);
    void updateSoundOfControl(bool* played);
    void updateAudioPlayer(short elapsedMs);

    // ---- voice output of values (model_voice.cpp)
    VoiceTelemetry* getVoiceTelemetry(int index);
    int addVoiceTelemetry();
    void deleteVoiceTelemetry(int index);
    void updateVoiceOutput(short elapsedMs);

    // ---- the model file (model_save_load.cpp, model_file_sections.cpp)
    // Reads ./Model/<name>, or the path `name` with fullPath: 0, or 21 when the
    // file cannot be read or is rejected (the model is then a default one).
    int load(const char* name, bool fullPath);
    // Writes ./Model/<Filename> through ./tmp: 0 written or nothing to write,
    // 20 not written, 2 written but the final rename failed (the old file is
    // kept and the model stays modified in both failures).
    int save(bool force);
    // False when a list recorded an allocation failure or a flight mode's
    // lists do not match the functions and the mix connections.
    bool checkIntegrity();
    // The reader's select callback; `model` is the Model being loaded.
    static bool parseJsonCallback(JsonValue* value, int* result, void* parse);
    // A switch text of eight comma-separated integers: true when it was one
    // (the item is unassigned otherwise). A model's slot decides itself whether it may be
    // proportional; `slotFromText` takes that from the text too, for a switch without a slot.
    static bool loadSwitch(String* text, SwitchItem& item, bool slotFromText = false);
    // Writes the switch text as the current value.
    static void saveSwitch(Json& json, const SwitchItem& item, bool unassignedBySlot = true);

    // Section readers: 0, or the code that stops the load.
    int loadGlobal(Vector<JsonKeyValue*>* o);
    int loadTypeSpecific(Vector<JsonKeyValue*>* o);
    int loadInfoAero(Vector<JsonKeyValue*>* o);
    int loadInfoHeli(Vector<JsonKeyValue*>* o);
    int loadInfoCopter(Vector<JsonKeyValue*>* o);
    int loadInfoGeneral(Vector<JsonKeyValue*>* o);
    int loadCommon(Vector<JsonKeyValue*>* o);
    int loadControls(Vector<JsonKeyValue*>* o);
    int loadUserMenu(Vector<JsonKeyValue*>* o);
    int loadAccelerometer(Vector<JsonKeyValue*>* o);
    int loadAudioSettings(Vector<JsonKeyValue*>* o);
    int loadVoiceRecSettings(Vector<JsonKeyValue*>* o);
    // Section writers: each writes the whole value of its member.
    void saveGlobal(Json& json) const;
    void saveTypeSpecific(Json& json) const;
    void saveInfoAero(Json& json) const;
    void saveInfoHeli(Json& json) const;
    void saveInfoCopter(Json& json) const;
    void saveInfoGeneral(Json& json) const;
    void saveCommon(Json& json) const;
    void saveControls(Json& json) const;
    static void saveControl(Json& json, const ControlSuplement& c);
    // The record of the transmitter's control `index` as the transmitter's settings give it.
    static ControlSuplement transmitterControlRecord(int index);
    void saveUserMenu(Json& json) const;
    void saveAccelerometer(Json& json) const;
    void saveAudioSettings(Json& json) const;
    void saveVoiceRecSettings(Json& json) const;

    // The records of the model's lists (model_file_records.cpp,
    // model_file_flightmodes.cpp, model_file_timers.cpp): 0, or the code that
    // stops the load.
    int loadServo(Vector<JsonKeyValue*>* o);
    int loadFunction(Vector<JsonKeyValue*>* o);
    int loadFlightMode(Vector<JsonKeyValue*>* o);
    int loadFunctionSpec(Vector<JsonKeyValue*>* o);
    int loadMixesMain(Vector<JsonKeyValue*>* o);
    int loadMix(Vector<JsonKeyValue*>* o);
    int loadSnapRoll(Vector<JsonKeyValue*>* o);
    int loadSequence(Vector<JsonKeyValue*>* o);
    int loadTimer(Vector<JsonKeyValue*>* o);
    int loadLogSwitch(Vector<JsonKeyValue*>* o);
    int loadCommand(Vector<JsonKeyValue*>* o);
    // One record each, as an object in the open array.
    static void saveServo(Json& json, const ModelServo& s, int index);
    static void saveFunction(Json& json, const ModelFunction& f);
    void saveMode(Json& json, const FlightMode& fm) const;
    static void saveFunctionSpec(Json& json, const FunctionSpec& s, int flightMode);
    static void saveMix(Json& json, const FunctionMix& mix, int flightMode);
    static void saveSnapRoll(Json& json, const SnapRoll& s, int flightMode);
    static void saveSequence(Json& json, const Sequencer& s, int id);
    static void saveTimer(Json& json, const Timer& t);
    static void saveLogSwitch(Json& json, const LogicSwitch& l, int index);
    static void saveCommand(Json& json, const DeviceControlCommand& c);
    // The members that hold them, each written whole.
    void saveCommands(Json& json) const;
    void saveServos(Json& json) const;
    void saveLogSwitches(Json& json) const;
    void saveFunctions(Json& json) const;
    void saveMixesMain(Json& json) const;
    void saveTimers(Json& json) const;
    void saveFlightModes(Json& json) const;
    void saveFunctionSpecs(Json& json) const;
    void saveMixesValues(Json& json) const;
    void saveSnapRolls(Json& json) const;
    void saveSequences(Json& json) const;

    // Telemetry records (model_file_telemetry.cpp): the sensor list, the
    // main-screen items, telemetry controls, VKM slots and app controls.
    int loadTelemetry(Vector<JsonKeyValue*>* o);
    int loadDisplayedTelemetry(Vector<JsonKeyValue*>* o);
    int loadTelemetryControl(Vector<JsonKeyValue*>* o);
    int loadVKMTelemetry(Vector<JsonKeyValue*>* o);
    int loadLuaCtrl(Vector<JsonKeyValue*>* o);
    static void saveTelemetry(Json& json, const Telemetry& t);
    static void saveDisplayedItem(Json& json, const TimerTelemList& item, int flightMode);
    static void saveTelemetryControl(Json& json, const TelemetryControl& c, int index);
    static void saveVKMTelemetry(Json& json, const VKMParam& slot);
    static void saveLuaCtrl(Json& json, const LuaControl& c);
    void saveTelemDetect(Json& json) const;
    void saveDisplayedTelemetry(Json& json) const;
    void saveTelemetryControls(Json& json) const;
    void saveVKMData(Json& json) const;
    void saveLuaCtrls(Json& json) const;

    // Sound records (model_file_sound.cpp): alarms, event and control sounds,
    // voice output and the vario.
    int loadAlarm(Vector<JsonKeyValue*>* o);
    int loadEventSounds(Vector<JsonKeyValue*>* o);
    int loadSoundOfControl(Vector<JsonKeyValue*>* o);
    int loadVoiceTelemetry(Vector<JsonKeyValue*>* o);
    int loadVoice(Vector<JsonKeyValue*>* o);
    int loadVario(Vector<JsonKeyValue*>* o);
    static void loadVarioSettings(Vector<JsonKeyValue*>* o, VarioSettings& s);
    static void saveAlarm(Json& json, const AlarmSound& a);
    static void saveEventSound(Json& json, const EventSound& e);
    static void saveSoundOfControl(Json& json, const SoundOfControl& s);
    static void saveVoiceTelemetry(Json& json, const VoiceTelemetry& v);
    void saveAlarms(Json& json) const;
    void saveEventSounds(Json& json) const;
    void saveCtrlSounds(Json& json) const;
    void saveTelemVoice(Json& json) const;
    void saveVoice(Json& json) const;
    void saveVario(Json& json) const;

private:
    // Picks the active flight mode by the flight-mode switches.
    void selectFlightMode();
    // loadOutputs with the plan already refreshed.
    void fillOutputs(Vector<short>& out, FlightMode* fm, bool changed, short dt);
    // brakeCurveValue when the pass has not computed it yet.
    float takeBrakeCurveValue(const FlightMode& fm);
    int16_t highestFlightModeId(int count) const;
    // Pieces of parseTelemetry; `q` is the packet (unscrambled), `n` its length.
    bool telemetryPairing() const;
    void parseDescription(const uint8_t* q, uint8_t n, uint32_t id);
    void parseData(const uint8_t* q, uint8_t n, uint32_t id);
    void parseMessage(const uint8_t* q, uint8_t n, uint32_t id);
    // Removes every record of the device, its name entry included.
    void removeTelemetryDevice(uint32_t id);
    // The list sorted when needed, then the record's position, or -1.
    int findTelemetry(uint32_t deviceId, uint8_t param);
    void resetRunState();
    // The alarm list of a new model: only alarm 0, the receiver-voltage alarm.
    void resetAlarms();
    // The rest of a copy, once the settings were taken from `source`.
    void settleCopy(const Model& source);
    // The device list holds this model's receivers; the control settings, the trainer and the
    // 24-channel modes follow it; the timers stop and the telemetry log closes.
    void applyToTransmitter(bool wizardModel);
    void applyWizardTrims();
    short stepTrim(short index, bool up);
    short rawStepTrim(short index, bool up);
    void copyTrimToGroup(int index);
    // Pieces of updateAlarmSounds: true when something was shown.
    bool checkMorseAlarm();
    bool evaluateSensorAlarm(AlarmSound& alarm);
    // Pieces of updateVoiceOutput (model_voice.cpp), inside the model access.
    struct VoiceItem;
    struct VoiceCycle;
    bool voiceTimerDue(bool switchOn, VoiceCycle& cycle);
    bool hasRepMarks() const;
    bool voiceItemAt(int position, VoiceItem* item);
    bool nextVoiceItem(bool start, VoiceItem* found);
    void startVoiceSequence(bool periodicStart, VoiceCycle& cycle);
    void continueVoiceSequence(VoiceCycle& cycle);
    void announceVoiceItem(const VoiceItem& item, VoiceCycle& cycle);
    void announceListItem(VoiceTelemetry& entry, VoiceCycle& cycle);
    void voiceIdleStep(VoiceCycle& cycle);
};

// Steps the trim chained to trim key `trim` in the current model (model trims 5 and 6 whose
// switch is that key); false when none moved.
bool moveChainedTrim(short trim, bool up, short* newValue);
