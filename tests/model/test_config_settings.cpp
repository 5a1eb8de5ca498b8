// The system configuration: its defaults, every setter with its effect on the
// dirty mark, the radio and power bits, the languages, the current model, the
// clock and statistics, and the turn-off bit shared with the window thread.

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "runtime/telemetry_units.h"
#include "switchtest.h"
#include "tempuserdir.h"

namespace test_config_settings {

namespace {

// Takes one snapshot of the atomic word. Bits tested on a single result belong to the same moment;
// two calls may see two different states.
uint16_t flags()
{
    return ConfigFlags.load();
}

}  // namespace

// Builds its own Config, so the fields do not depend on what other tests did to the global one.
// The constructor still writes shared state, namely the audio volumes, the mute flag and the power
// bits, and that is checked too.
TEST(ConfigSettings, ConstructionSetsEveryDefault)
{
    // Muted beforehand, so that the 0 checked below must come from the constructor.
    AUDIO_mute = 1;
    std::unique_ptr<Config> c(new Config);
    EXPECT_FALSE(c->dirty);
    EXPECT_TRUE(c->soundEnabled);
    EXPECT_EQ(c->soundProfile, 2);
    EXPECT_EQ(c->loggingStatus, 2);
    EXPECT_TRUE(c->checkRxStrength);
    EXPECT_EQ(c->ppmType, 1);
    EXPECT_EQ(c->ppmJackType, 0);
    EXPECT_EQ(c->soundVolume, 10);
    EXPECT_EQ(c->contrastIntensity, 750);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(c->proportionalTypes[i], 8);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(c->lastControls[i], 9);
    EXPECT_EQ(c->outputPower, 1);
    EXPECT_EQ(c->backlightIntensity, 1000);
    EXPECT_EQ(c->warnVoltage, 330);
    EXPECT_EQ(c->warnSignal, 1);
    EXPECT_EQ(c->inactivity, 5);
    EXPECT_EQ(c->modelFile[0], '\0');
    EXPECT_EQ(c->lockCode, 255);
    EXPECT_EQ(c->bindCountdown, 200);
    EXPECT_EQ(c->lowSignalReported, 1);
    EXPECT_EQ(c->fontInstalled, 1);
    EXPECT_EQ(c->luaLimit, 1);
    EXPECT_EQ(c->voiceRecognition.recognised, 0);
    // The volumes are at 100 and their switches read proportionally, folded.
    EXPECT_EQ(c->beepVolume, 100);
    EXPECT_EQ(c->varioVolume, 100);
    EXPECT_EQ(c->playbackVolume, 100);
    EXPECT_EQ(AUDIO_beepVolume, 100);
    EXPECT_EQ(AUDIO_varioVolume, 100);
    EXPECT_EQ(AUDIO_playbackVolume, 100);
    EXPECT_EQ(AUDIO_mute, 0);
    // The preset flags and threshold do not count as an assignment: with no source chosen,
    // isAssigned stays false for all four switches.
    for (const SwitchItem* s :
         {&c->mainVolumeSwitch, &c->beepVolumeSwitch, &c->varioVolumeSwitch, &c->playbackVolumeSwitch}) {
        EXPECT_EQ(s->flags, SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL);
        EXPECT_EQ(s->threshold, 4000);
        EXPECT_FALSE(s->isAssigned());
    }
    EXPECT_EQ(c->playbackStopSwitch.flags, SWITCH_FULL_RANGE);
    EXPECT_EQ(c->screenshotSwitch.flags, SWITCH_FULL_RANGE);
    // The four lists start empty with a fixed capacity of 80, shown by VECTOR_FIXED as well as by
    // the number.
    for (const Vector<AudioItem>* list :
         {&c->timerListB1, &c->timerListB2, &c->timerListV, &c->timerListV2}) {
        EXPECT_EQ(list->count, 0);
        EXPECT_EQ(list->capacity, 80);
        EXPECT_TRUE(list->flags & VECTOR_FIXED);
    }
    // The fields are the kind, the first value, the second value and the changed mark. The
    // bytewise comparison covers the mark too, so a new table must have no entry marked as
    // changed.
    const PwrControl::Entry entries[8] = {{1, 0, 0, 0},  {2, 0, 0, 0},  {2, 1, 0, 0},  {0, 2, 2, 0},
                                          {2, 11, 5, 0}, {2, 12, 2, 0}, {2, 13, 1, 0}, {2, 20, 255, 0}};
    EXPECT_EQ(0, std::memcmp(c->pwrControl.entries, entries, sizeof entries));
    EXPECT_EQ(c->model.servos.count, 24);
    EXPECT_EQ((flags() & CONFIG_OUTPUT_POWER) >> CONFIG_OUTPUT_POWER_SHIFT, 1);
}

TEST(ConfigSettings, EverySetterWithItsDirtyMark)
{
    std::unique_ptr<Config> c(new Config);
    // A switch with a source, a threshold of 100 and an extra latch bit, so that a setter copying
    // only part of the item would be caught.
    SwitchItem shot = derivedSource(5, 0, 100);
    shot.flags |= SWITCH_LATCH;
    // Each row pairs a setter with a check that reads the result back, and says whether the call
    // must mark the configuration as changed.
    struct Case {
        const char* name;
        std::function<void(Config&)> set;
        std::function<bool(const Config&)> stored;
        bool marksDirty;
    };
    // All rows work on one Config, in order, and some lean on the row before. Slot 18 is past the
    // 18 switch types, so that row expects slot 17 to keep the 5 just stored, and index 8 of the
    // proportional types expects index 7 to keep its 7. Both calls still mark the configuration.
    const Case cases[] = {
        {"setMode", [](Config& x) { x.setMode(SENDER_MODE_3); },
         [](const Config& x) { return x.transmitterMode == 2; }, true},
        {"setDistanceUnit", [](Config& x) { x.setDistanceUnit(DISTANCE_FEET); },
         [](const Config& x) { return x.distanceFeet == 1; }, true},
        {"setTemperatureUnit", [](Config& x) { x.setTemperatureUnit(TEMPERATURE_FAHRENHEIT); },
         [](const Config& x) { return x.temperatureFahrenheit == 1; }, true},
        {"setSoundProfile", [](Config& x) { x.setSoundProfile(SOUND_VOICE); },
         [](const Config& x) { return x.soundProfile == 3; }, true},
        {"setWarningVoltage", [](Config& x) { x.setWarningVoltage(345); },
         [](const Config& x) { return x.getWarningVoltage() == 345; }, true},
        {"setWarningSignal", [](Config& x) { x.setWarningSignal(3); },
         [](const Config& x) { return x.getWarningSignal() == 3; }, true},
        {"setInactivityValue", [](Config& x) { x.setInactivityValue(0); },
         [](const Config& x) { return x.getInactivityValue() == 0; }, true},
        {"setVibrationIntensity", [](Config& x) { x.setVibrationIntensity(1, 2); },
         [](const Config& x) {
             // The getter returns both sides through pointers, so left and right get different
             // values to show a swap.
             uint8_t l, r;
             x.getVibrationIntensity(&l, &r);
             return l == 1 && r == 2;
         },
         true},
        {"setFastStartup", [](Config& x) { x.setFastStartup(true); },
         [](const Config& x) { return x.getFastStartup(); }, true},
        {"setLuaLimit", [](Config& x) { x.setLuaLimit(0); }, [](const Config& x) { return x.luaLimit == 0; },
         true},
        {"setJoyMode", [](Config& x) { x.setJoyMode(2); }, [](const Config& x) { return x.joyMode == 2; },
         true},
        {"setScreenshotSwitch", [&shot](Config& x) { x.setScreenshotSwitch(shot); },
         [&shot](const Config& x) {
             // Compares the flags as a whole, so the latch bit added to the switch has to arrive
             // too.
             return x.screenshotSwitch.flags == shot.flags && x.screenshotSwitch.sourceKind == 5
                 && x.screenshotSwitch.threshold == 100;
         },
         true},
        {"setUseUserMenu", [](Config& x) { x.setUseUserMenu(true); },
         [](const Config& x) { return x.useUserMenu; }, true},
        {"setCheckRxStrength", [](Config& x) { x.setCheckRxStrength(false); },
         [](const Config& x) { return !x.checkRxStrength; }, true},
        {"setPPMType", [](Config& x) { x.setPPMType(PPM16_POSITIVE); },
         [](const Config& x) { return x.ppmType == 4 && (ConfigFlags2 & CONFIG2_PPM_TYPE) == 4; }, true},
        {"setPPMJackType", [](Config& x) { x.setPPMJackType(JACK_PPM8_NEGATIVE); },
         [](const Config& x) { return x.ppmJackType == 2; }, true},
        {"setReversedNavigation", [](Config& x) { x.setReversedNavigation(true); },
         [](const Config& x) { return x.reversedNavigation; }, true},
        {"setRolloverNavigation", [](Config& x) { x.setRolloverNavigation(false); },
         [](const Config& x) { return !x.rolloverNavigation; }, true},
        {"setLogStatus", [](Config& x) { x.setLogStatus(LOGGING_RECEIVE); },
         [](const Config& x) { return x.loggingStatus == 1; }, true},
        {"setTransmitInterval", [](Config& x) { x.setTransmitInterval(INTERVAL_50HZ); },
         [](const Config& x) { return x.transmitInterval == 1 && !(flags() & CONFIG_INTERVAL_100HZ); }, true},
        {"setBacklightMode", [](Config& x) { x.setBacklightMode(BACKLIGHT_MODE_2); },
         [](const Config& x) { return x.backlightMode == 2; }, true},
        {"setBacklightAuto", [](Config& x) { x.setBacklightAuto(true); },
         [](const Config& x) { return x.getBacklightAuto(); }, true},
        {"setBacklightVal", [](Config& x) { x.setBacklightVal(400); },
         [](const Config& x) { return x.backlightIntensity == 400; }, true},
        {"setColorProfile", [](Config& x) { x.setColorProfile(3); },
         [](const Config& x) { return x.colorProfile == 3; }, true},
        {"setVolume", [](Config& x) { x.setVolume(7); },
         [](const Config& x) { return x.soundVolume == 7 && x.soundEnabled && AUDIO_mute == 0; }, true},
        {"setVolume 0", [](Config& x) { x.setVolume(0); },
         [](const Config& x) { return x.soundVolume == 0 && !x.soundEnabled && AUDIO_mute == 1; }, true},
        {"setMicrophoneMode", [](Config& x) { x.setMicrophoneMode(2); },
         [](const Config& x) { return x.getMicrophoneMode() == 2; }, true},
        {"setSystemSound", [](Config& x) { x.setSystemSound("Bound.wav", SOUND_RECEIVER_BOUND); },
         [](const Config& x) { return std::string(x.getSystemSound(SOUND_RECEIVER_BOUND)) == "Bound.wav"; },
         true},
        {"setSystemSound past the slots", [](Config& x) { x.setSystemSound("x", SystemSounds(12)); },
         [](const Config& x) { return x.getSystemSound(SystemSounds(12)) == nullptr; }, true},
        {"setStickControl", [](Config& x) { x.setStickControl(CONTROL_SWITCH3, true); },
         [](const Config& x) { return x.getStickControl(true) == 4 && x.getStickControl(false) == 0; }, true},
        {"setControlType", [](Config& x) { x.setControlType(CONTROL_BUTTON, 17); },
         [](const Config& x) { return x.switchTypes[17] == 5; }, true},
        {"setControlType slot 18", [](Config& x) { x.setControlType(CONTROL_BUTTON, 18); },
         [](const Config& x) { return x.switchTypes[17] == 5 && x.proportionalTypes[0] == 8; }, true},
        {"setControlTypeProportional",
         [](Config& x) { x.setControlTypeProportional(CONTROL_PROPORTIONAL_DEAD, 7); },
         [](const Config& x) { return x.proportionalTypes[7] == 7; }, true},
        {"setControlTypeProportional index 8",
         [](Config& x) { x.setControlTypeProportional(CONTROL_PROPORTIONAL_DEAD, 8); },
         [](const Config& x) { return x.proportionalTypes[7] == 7; }, true},
        {"setModelFile", [](Config& x) { x.setModelFile("0001Glider.jsn"); },
         [](const Config& x) { return std::string(x.modelFile) == "0001Glider.jsn"; }, true},
        {"setOutputPower", [](Config& x) { x.setOutputPower(RF_POWER_3); },
         [](const Config& x) {
             // Level 3 fills the whole power field, so the masked bits equal the mask itself. The
             // same call also raises the high-power bit for 900 MHz.
             return x.outputPower == 3 && (flags() & CONFIG_OUTPUT_POWER) == CONFIG_OUTPUT_POWER
                 && (ConfigFlags900 & CONFIG900_HIGH_POWER);
         },
         true},
        {"setTrainerMode", [](Config& x) { x.setTrainerMode(TRAINER_DOUBLE_PATH); },
         [](const Config& x) { return x.trainerMode == 3; }, true},
        {"setSelectedMicrophone", [](Config& x) { x.setSelectedMicrophone(1); },
         [](const Config& x) { return x.getSelectedMicrophone() == 1; }, false},
        {"disableLogStatus", [](Config& x) { x.disableLogStatus(); },
         [](const Config& x) { return x.loggingSuppressed; }, false},
        {"setBackupPower", [](Config& x) { x.setBackupPower(true); },
         [](const Config& x) { return x.power900High == 1 && (ConfigFlags900 & CONFIG900_HIGH_POWER); },
         false},
        {"setLocked", [](Config& x) { x.setLocked(37, true); },
         [](const Config& x) { return x.lockCode == 37; }, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Twice: an unchanged value marks the configuration too.
        for (int round = 0; round < 2; round++) {
            // Cleared in every round, otherwise the mark from the first round would hide a second
            // call that sets nothing.
            c->dirty = false;
            cs.set(*c);
            EXPECT_TRUE(cs.stored(*c));
            // In the second round setTrainerMode finds its mode already current and leaves the
            // mark alone, so only its first round is checked here. setLocked also refuses the
            // second call, but the code stays 37 and neither round marks anything.
            if (cs.name != std::string("setTrainerMode") || round == 0) {
                EXPECT_EQ(c->dirty, cs.marksDirty) << "round " << round;
            }
        }
    }
    // The trainer mode alone ignores its current value.
    c->dirty = false;
    // Covers the repeated call that the loop left out.
    c->setTrainerMode(TRAINER_DOUBLE_PATH);
    EXPECT_FALSE(c->dirty);
    // Logging off also resets the sensor list; logging on leaves it.
    Telemetry sensor(0xA821, 1);
    // Gives the sensor a real reading, so that the reset has something to wipe: the value falls
    // from 123 to 0 and the age rises from 0 to 255.
    sensor.setValue(1, 123, 1);
    c->model.telemDetect.append(sensor);
    // Logging on has to come first. Once logging off has wiped the list, nothing would show that
    // logging on leaves it as it is.
    c->setLogStatus(LOGGING_ON);
    EXPECT_EQ(c->model.telemDetect.data[0].age, 0);
    c->setLogStatus(LOGGING_OFF);
    EXPECT_EQ(c->model.telemDetect.data[0].age, 255);
    EXPECT_EQ(c->model.telemDetect.data[0].value, 0);
    EXPECT_EQ(c->model.telemDetect.data[0].flags & 0x06, 0);
}

TEST(ConfigSettings, ModelFileStaysAPlainNameOfAtMost14)
{
    std::unique_ptr<Config> c(new Config);
    struct Case {
        const char* name;
        const char* stored;
    };
    // The limit counts the extension: 0001Glider.jsn has exactly 14 characters and is kept, one
    // more digit makes 15 and is refused. A slash or two dots in a row are refused at any length,
    // as is null.
    const Case cases[] = {
        {"0001Glider.jsn", "0001Glider.jsn"},
        {"0001Glider1.jsn", ""},
        {"12345678901234", "12345678901234"},
        {"123456789012345", ""},
        {nullptr, ""},
        {"a/b.jsn", ""},
        {"..jsn", ""},
        {"x..y", ""},
        {"", ""},
    };
    for (const Case& cs : cases) {
        // Starts from a stored name, so an empty result proves that a refused name clears the old
        // one and does not leave it in place.
        std::strcpy(c->modelFile, "old");
        c->dirty = false;
        c->setModelFile(cs.name);
        // The null row needs the replacement text, because a null char pointer must not be
        // streamed into the message.
        EXPECT_STREQ(c->modelFile, cs.stored) << (cs.name ? cs.name : "null");
        // A refused name marks the configuration too, since the stored name is emptied.
        EXPECT_TRUE(c->dirty);
    }
}

// Works on the global config, because the operations act on radio state that lives outside any
// Config object: the flag words, receiver ids and power switch fields.
TEST(ConfigSettings, RadioAndPowerBitOperations)
{
    Config& c = config;
    // The mark is saved, held at false through the whole test to show that none of the calls
    // raises it, and put back at the end.
    const bool dirty = c.dirty;
    c.dirty = false;
    // The bits that must be set and those that must be clear after the operation. Bits in neither
    // mask are not checked, since earlier rows may have left them either way.
    struct Case {
        const char* name;
        std::function<void()> op;
        uint16_t set, cleared;
    };
    // The rows build on each other. After stopTransmitting both stop bits are set;
    // startTransmitting1 clears only the first, startTransmitting2 then the second.
    // stopTransmitting2 sets the second alone, and stopTransmitting1 adds the first. Moving a row
    // changes what the next ones must expect.
    const Case cases[] = {
        {"setLowPower", [&] { c.setLowPower(); }, CONFIG_LOW_POWER, 0},
        {"setHighPower", [&] { c.setHighPower(); }, 0, CONFIG_LOW_POWER},
        {"stopTransmitting", [&] { c.stopTransmitting(); }, CONFIG_TX1_STOPPED | CONFIG_TX2_STOPPED, 0},
        {"startTransmitting1", [&] { c.startTransmitting1(); }, CONFIG_TX2_STOPPED, CONFIG_TX1_STOPPED},
        {"startTransmitting2", [&] { c.startTransmitting2(); }, 0, CONFIG_TX1_STOPPED | CONFIG_TX2_STOPPED},
        {"stopTransmitting2", [&] { c.stopTransmitting2(); }, CONFIG_TX2_STOPPED, CONFIG_TX1_STOPPED},
        {"stopTransmitting1", [&] { c.stopTransmitting1(); }, CONFIG_TX1_STOPPED | CONFIG_TX2_STOPPED, 0},
        {"setOnline(false)", [&] { c.setOnline(false); }, CONFIG_RF_OFFLINE, 0},
        {"setOnline(true)", [&] { c.setOnline(true); }, 0, CONFIG_RF_OFFLINE},
        {"setModuleBlocked(2)",
         [&] {
             // Goes offline first, so the row shows that a value of 2 leaves the offline bit set,
             // while the 0 of the next row clears it.
             c.setOnline(false);
             c.setModuleBlocked(2);
         },
         CONFIG_RF_OFFLINE, 0},
        {"setModuleBlocked(0)", [&] { c.setModuleBlocked(0); }, 0, CONFIG_RF_OFFLINE},
        {"setPairingTX1",
         [&] {
             rxIdentifier1 = 5;
             c.setPairingTX1();
         },
         CONFIG_PAIRING_TX1, 0},
        {"setPairingTX2",
         [&] {
             rxIdentifier2 = 5;
             c.setPairingTX2();
         },
         CONFIG_PAIRING_TX2, 0},
        {"setRejectRX1",
         [&] {
             // Set to nonzero again, because the pairing row above may already have changed it.
             // The zero checked after the loop needs something to clear.
             rxIdentifier1 = 5;
             c.setRejectRX1();
         },
         CONFIG_REJECT_RX1, 0},
        {"setRejectRX2",
         [&] {
             rxIdentifier2 = 5;
             c.setRejectRX2();
         },
         CONFIG_REJECT_RX2, 0},
        {"setRebindTX", [&] { c.setRebindTX(); }, CONFIG_REBIND, 0},
        {"setTurnOff", [&] { c.setTurnOff(); }, CONFIG_TURNING_OFF, 0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        cs.op();
        EXPECT_EQ(flags() & cs.set, cs.set);
        EXPECT_EQ(flags() & cs.cleared, 0);
    }
    EXPECT_TRUE(c.isTurningOff());
    EXPECT_FALSE(c.isLowPower());
    EXPECT_EQ(c.getModuleBlocked(), 0);
    EXPECT_TRUE(c.isOnline());
    // Both ids were last set to 5 in the reject rows, so the zeros come from those calls or from
    // the rebind that follows them.
    EXPECT_EQ(rxIdentifier1, 0u);
    EXPECT_EQ(rxIdentifier2, 0u);

    // 900 MHz.
    ConfigFlags900 = 0;
    rxIdentifier900 = 9;
    c.setPairingTX900();
    EXPECT_EQ(rxIdentifier900, 0u);
    EXPECT_EQ(ConfigFlags900, CONFIG900_PAIRING);
    // The second argument works inverted: false raises CONFIG900_NOT_SECOND. Switching off clears
    // both bits again and leaves the pairing bit alone, as the next check shows.
    c.setEnabled900(true, false);
    EXPECT_EQ(ConfigFlags900, CONFIG900_PAIRING | CONFIG900_ENABLED | CONFIG900_NOT_SECOND);
    c.setEnabled900(false, true);
    EXPECT_EQ(ConfigFlags900, CONFIG900_PAIRING);
    rxIdentifier900 = 9;
    c.setRejectRX900();
    EXPECT_EQ(rxIdentifier900, 0u);

    // The receiver power switch.
    rxIdentifier3 = 7;
    rxSwitchChannel = 3;
    // Pairing the power switch forgets its id and channel, sets a timeout of 5 and leaves 4 as the
    // whole flag value.
    c.setPairingTX3();
    EXPECT_EQ(rxPowerFlags, 4);
    EXPECT_EQ(rxIdentifier3, 0u);
    EXPECT_EQ(rxSwitchChannel, 0);
    EXPECT_EQ(rxPowerTimeout, 5);
    // Bit 0x80 shows what the argument of setDiscoveryTX3 does: with false the status stays 0x81,
    // with true it drops to 0x01. The flags become 8 and not 12, so the earlier 4 is replaced, not
    // added to.
    rxPowerStatus = 0x81;
    rxPowerTimeout = 0;
    c.setDiscoveryTX3(false);
    EXPECT_EQ(rxPowerFlags, 8);
    EXPECT_EQ(rxPowerStatus.load(), 0x81);
    c.setDiscoveryTX3(true);
    EXPECT_EQ(rxPowerStatus.load(), 0x01);
    // With true the command gets the extra bit 0x02, giving 0x12; with false it is stored alone as
    // 0x10. Either way the previous flags are replaced.
    c.setRxPowerCommand(0x10, true);
    EXPECT_EQ(rxPowerFlags, 0x12);
    c.setRxPowerCommand(0x10, false);
    EXPECT_EQ(rxPowerFlags, 0x10);

    // Rebinding forgets the receivers and starts a new flight.
    rxVoltage1 = 500;
    // The values cover both links, the 900 MHz receiver, a recorded maximum and the telemetry
    // buffer, so a rebind that forgot one of these groups would show.
    rxVoltage900 = 480;
    rxVoltage2MAX = 600;
    txTelemetryBuffered[11] = 3;
    c.receiverBoundShown = 1;
    c.bindCountdown = 0;
    c.setRebindTX();
    EXPECT_EQ(rxVoltage1.load(), 0);
    EXPECT_EQ(rxVoltage900, 0);
    EXPECT_EQ(rxVoltage2MAX, 0);
    EXPECT_EQ(txTelemetryBuffered[11], 0);
    EXPECT_EQ(c.receiverBoundShown, 0);
    EXPECT_EQ(c.bindCountdown, 200);
    rxVoltage1MIN = 400;
    // The rebind left the countdown at 200, so it is moved to 3 here. Otherwise the 200 after
    // clearFlight would prove nothing.
    c.bindCountdown = 3;
    c.clearFlight();
    EXPECT_EQ(rxVoltage1MIN, 0);
    EXPECT_EQ(c.bindCountdown, 200);

    // LED bit 4 of ConfigFlags2 with a dead zone 400..600.
    const struct {
        int16_t level;
        bool set;
    } led[] = {{300, true}, {500, true}, {601, false}, {400, false}, {399, true}, {600, true}};
    // The order matters, because a level inside the zone keeps the last state. 300 sets the bit
    // and 500 keeps it; 601 clears it and 400 keeps it clear; 399 sets it and 600 keeps it set.
    // Both edges, 400 and 600, belong to the zone.
    for (const auto& l : led) {
        c.setLED(l.level);
        EXPECT_EQ((ConfigFlags2 & CONFIG2_LED) != 0, l.set) << l.level;
    }
    c.set24ChanEnabled();
    EXPECT_TRUE(ConfigFlags2 & CONFIG2_24CH);

    // Terminal-device keys.
    VDButtons = 0x03;
    // Stopping drops the pressed keys in the low four bits and raises the high four: 0x03 becomes
    // 0xF0. Starting then adds bit 0 and leaves the high bits up, giving 0xF1.
    c.stopVDButtons();
    EXPECT_EQ(VDButtons.load(), 0xF0);
    c.startVDButtons();
    EXPECT_EQ(VDButtons.load(), 0xF1);

    c.setStartCaught();
    EXPECT_TRUE(startCaught);
    // Lowered by hand, since the flag is shared with other tests.
    startCaught = false;
    int min = 0, max = 0;
    c.getPercentLimits(&min, &max);
    EXPECT_EQ(min, -150);
    EXPECT_EQ(max, 150);
    EXPECT_FALSE(c.rxAlarmIgnored());
    EXPECT_FALSE(c.dirty);  // none of them marks the configuration
    c.dirty = dirty;
}

// 255 means unlocked. Locking works only from there, and unlocking only with the stored code, so
// 12 is refused while 37 holds the lock. The return value tells whether the call took effect, and
// neither kind of call marks the configuration.
TEST(ConfigSettings, LockCodes)
{
    std::unique_ptr<Config> c(new Config);
    EXPECT_TRUE(c->setLocked(37, true));
    EXPECT_FALSE(c->setLocked(44, true));  // a second lock keeps the first code
    EXPECT_EQ(c->lockCode, 37);
    EXPECT_FALSE(c->setLocked(12, false));
    EXPECT_EQ(c->lockCode, 37);
    EXPECT_TRUE(c->setLocked(37, false));
    EXPECT_EQ(c->lockCode, 255);
    EXPECT_FALSE(c->dirty);
}

TEST(ConfigSettings, StatsReportTheBattery)
{
    Config& c = config;
    // The raw status and voltage go in, the reported voltage and percentage come out. Voltages are
    // in hundredths of a volt, so 380 is 3.80 V.
    struct Case {
        int16_t powerStatus;
        uint16_t voltage;
        uint16_t reported;
        uint8_t percent;
    };
    // Bit 15 of the status says that there is a reading. Without it the 300 is ignored and 380
    // with 64 percent is reported, charging or not. With it the voltage passes through. Bit 3
    // means charging and holds a full battery at 99. The percentage is 5 at 330 and reaches 0 at
    // 325, without going negative at 324.
    const Case cases[] = {
        {0, 300, 380, 64},  // no reading: 3.80 V
        {0x0008, 300, 380, 64},
        {int16_t(0x8000), 420, 420, 100},
        {int16_t(0x8008), 420, 420, 99},  // charging
        {int16_t(0x8000), 409, 409, 98},
        {int16_t(0x8000), 330, 330, 5},
        {int16_t(0x8000), 325, 325, 0},
        {int16_t(0x8000), 324, 324, 0},
    };
    for (const Case& cs : cases) {
        txPowerStatus = cs.powerStatus;
        txVoltage = cs.voltage;
        txCapacity = 2000;
        txCurrentConsumption = 150;
        Stats s;
        // A known value in a field that getStats must leave untouched.
        s.third = 0xABCD;
        EXPECT_TRUE(c.getStats(&s, false));
        EXPECT_EQ(s.voltage, cs.reported) << cs.voltage;
        // getStats also writes the voltage back to the shared txVoltage, so in the first row the
        // 300 is replaced by 380.
        EXPECT_EQ(txVoltage, cs.reported);
        EXPECT_EQ(s.percent, cs.percent) << cs.voltage;
        EXPECT_EQ(s.second, 300);
        EXPECT_EQ(s.third, 0xABCD);
        EXPECT_EQ(s.capacity, 2000);
        EXPECT_EQ(s.current, 150);
        // With true as the second argument the call returns false, even when the data are the
        // same.
        EXPECT_FALSE(c.getStats(&s, true));
    }
    txCapacity = txCurrentConsumption = 0;
    EXPECT_EQ(c.getPowerStatus(), txPowerStatus);
}

TEST(ConfigSettings, LinkPresenceAndBindChecks)
{
    Config& c = config;
    Model& m = c.model;
    // The packet timers are shared, so their values are kept here and put back at the end of the
    // test.
    const uint16_t t1 = packetTimeout1, t2 = packetTimeout2, t900 = packetTimeout900;
    // One state of the links. A small timeout means that a packet was heard recently, and a
    // pairing mark means that the link is still waiting to be paired.
    struct Case {
        const char* name;
        int32_t runState;
        bool dual;
        uint8_t dblMode;
        int32_t trainer;
        uint16_t timeout1, timeout2;
        bool pairing1, pairing2;
        bool expected;
    };
    // A link counts as heard below 2000, so 1999 passes and 2000 does not. With a single receiver
    // either link will do, but pairing on link 1 hides both. A teacher looks at link 1 alone and
    // ignores the pairing mark. With two receivers, mode 0 needs both links and mode 3 needs one.
    // In the last row link 1 is silent and link 2 is pairing, which leaves none.
    const Case cases[] = {
        {"not running", 3, false, 0, TRAINER_OFF, 0, 0, false, false, false},
        {"link 1", 4, false, 0, TRAINER_OFF, 1999, 2000, false, false, true},
        {"link 2 alone", 4, false, 0, TRAINER_OFF, 2000, 1999, false, false, true},
        {"both silent", 4, false, 0, TRAINER_OFF, 2000, 2000, false, false, false},
        {"pairing link 1", 4, false, 0, TRAINER_OFF, 0, 0, true, false, false},
        {"teacher needs link 1", 4, false, 0, TRAINER_TEACHER, 2000, 0, false, false, false},
        {"teacher with link 1", 4, false, 0, TRAINER_TEACHER, 0, 2000, true, false, true},
        {"dual, mode 0 needs both", 4, true, 0, TRAINER_OFF, 0, 2000, false, false, false},
        {"dual, mode 0 with both", 4, true, 0, TRAINER_OFF, 0, 0, false, false, true},
        {"dual, mode 1", 4, true, 1, TRAINER_OFF, 0, 2000, false, false, true},
        {"dual, mode 1 pairing", 4, true, 1, TRAINER_OFF, 0, 0, true, false, false},
        {"dual, mode 2", 4, true, 2, TRAINER_OFF, 0, 0, false, true, false},
        {"dual, mode 3 one is enough", 4, true, 3, TRAINER_OFF, 2000, 0, false, false, true},
        {"dual, mode 3 none", 4, true, 3, TRAINER_OFF, 2000, 0, false, true, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        m.runState = cs.runState;
        // Replaces only the bit under test, and the next lines do the same for the link mode and
        // the pairing marks. The model's other flags keep their values from row to row.
        m.modelFlags = cs.dual ? (m.modelFlags | MODEL_HF_DOUBLE) : (m.modelFlags & ~MODEL_HF_DOUBLE);
        m.mixModeFlags = static_cast<uint8_t>((m.mixModeFlags & ~MIXMODE_DBL_MODE) | cs.dblMode);
        c.trainerMode = cs.trainer;
        packetTimeout1 = cs.timeout1;
        packetTimeout2 = cs.timeout2;
        m.alarmFlags = static_cast<uint8_t>((m.alarmFlags & ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2))
                                            | (cs.pairing1 ? ALARM_PAIRING_RX1 : 0)
                                            | (cs.pairing2 ? ALARM_PAIRING_RX2 : 0));
        EXPECT_EQ(c.hasSignal(), cs.expected);
    }
    c.trainerMode = TRAINER_OFF;
    m.runState = 4;
    // The 900 MHz link uses the same limit: 1999 is heard, 2000 is silent, and the pairing mark
    // hides a link that is heard.
    packetTimeout900 = 1999;
    m.radioFlags &= ~RADIO_PAIRING900;
    EXPECT_TRUE(c.hasSignal900());
    m.radioFlags |= RADIO_PAIRING900;
    EXPECT_FALSE(c.hasSignal900());
    m.radioFlags &= ~RADIO_PAIRING900;
    packetTimeout900 = 2000;
    EXPECT_FALSE(c.hasSignal900());

    // The receiver-voltage status waits for the countdown after binding.
    rxVoltStatus = 3;
    // At 200 the countdown has not started, and reading the status does not start it.
    // resetRxVoltStatus takes the first step to 199. From then on each read steps it down, returns
    // 0 and drops the pending status, so the 3 is gone at 198. Only at 0 does a read return the
    // status.
    c.bindCountdown = 200;
    EXPECT_EQ(c.getRxVoltStatus(), 0);
    EXPECT_EQ(c.bindCountdown, 200);
    c.resetRxVoltStatus();
    EXPECT_EQ(c.bindCountdown, 199);
    rxVoltStatus = 3;
    EXPECT_EQ(c.getRxVoltStatus(), 0);
    EXPECT_EQ(rxVoltStatus, 0);
    EXPECT_EQ(c.bindCountdown, 198);
    c.bindCountdown = 0;
    rxVoltStatus = 3;
    EXPECT_EQ(c.getRxVoltStatus(), 3);

    // The weak-antenna check runs once after the countdown.
    txAntenna1 = 40;
    txAntenna2 = 31;
    txAntenna3 = 5;
    // Zero arms the check again; a report sets the latch so that the next call returns 0. A call
    // during the countdown, or with checkRxStrength off, does not use it up, which is why 2 is
    // still reported below without arming it again.
    c.lowSignalReported = 0;
    c.bindCountdown = 1;
    EXPECT_EQ(c.getRxBindLowSignal(), 0);  // still counting
    c.bindCountdown = 0;
    c.checkRxStrength = false;
    EXPECT_EQ(c.getRxBindLowSignal(), 0);
    c.checkRxStrength = true;
    // The result is the number of the weak antenna: antenna 2 at 31, while antenna 1 has 40.
    EXPECT_EQ(c.getRxBindLowSignal(), 2);
    EXPECT_EQ(c.getRxBindLowSignal(), 0);  // once
    // At 1, antenna 2 is no longer reported, so the result now depends on antenna 3 alone. Its 5
    // is ignored with the trainer off and reported as 3 in double-path mode.
    txAntenna2 = 1;
    c.lowSignalReported = 0;
    EXPECT_EQ(c.getRxBindLowSignal(), 0);  // antenna 3 counts only with two receivers
    c.trainerMode = TRAINER_DOUBLE_PATH;
    c.lowSignalReported = 0;
    EXPECT_EQ(c.getRxBindLowSignal(), 3);

    // Signal strength: the best antenna as a bar level.
    c.trainerMode = TRAINER_OFF;
    // With the trainer off the larger of the first two counts, 13, although antenna 3 has 40. In
    // double-path mode the 40 wins. When all readings are negative the level is 0.
    txAntenna1 = 5;
    txAntenna2 = 13;
    txAntenna3 = 40;
    EXPECT_EQ(c.getRecvIntenzityNormalized(), getSignalFromRaw(13));
    c.trainerMode = TRAINER_DOUBLE_PATH;
    EXPECT_EQ(c.getRecvIntenzityNormalized(), getSignalFromRaw(40));
    txAntenna1 = txAntenna2 = txAntenna3 = -5;
    txAntenna4 = -1;
    EXPECT_EQ(c.getRecvIntenzityNormalized(), 0);
    txAntenna1 = txAntenna2 = txAntenna3 = txAntenna4 = 0;
    c.trainerMode = TRAINER_OFF;
    // Puts back the saved timers, then the status, countdown and latch to their start values, as
    // the later tests share this config.
    packetTimeout1 = t1;
    packetTimeout2 = t2;
    packetTimeout900 = t900;
    rxVoltStatus = 0;
    c.bindCountdown = 200;
    c.lowSignalReported = 1;
}

TEST(ConfigSettings, PowerControlTable)
{
    PwrControl p;
    struct Case {
        int entry;
        uint8_t before;
        int update;
        uint8_t after;
    };
    // Entry 0 ends at 0xFF when given 0x1FF, since the value is held in a byte. Entry 3 has kind
    // 0, so it reads as 0 and stays 0. Entries 4 and 7 take the new value. Indexes 8 and -1 lie
    // outside the table: they read as 0 and a write is ignored.
    const Case cases[] = {
        {0, 0, 0x1FF, 0xFF}, {3, 0, 7, 0}, {4, 5, 9, 9}, {7, 255, 3, 3}, {8, 0, 7, 0}, {-1, 0, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.readConfig(PwrConfig(c.entry)), c.before) << c.entry;
        p.updateConfig(PwrConfig(c.entry), c.update);
        EXPECT_EQ(p.readConfig(PwrConfig(c.entry)), c.after) << c.entry;
        // The bad indexes go through the two methods only; the array itself must not be read with
        // them.
        if (c.entry >= 0 && c.entry < PwrControl::ENTRIES) {
            EXPECT_EQ(p.entries[c.entry].changed, 1);
        }
    }
    EXPECT_EQ(p.entries[4].first, 11);  // kind 2 writes the second value only
    // Entry 3 holds nothing: a write only raises its flag.
    EXPECT_EQ(p.entries[3].first, 2);
    EXPECT_EQ(p.entries[3].second, 2);
}

TEST(ConfigSettings, ClockFollowsTheHostsLocalTime)
{
    std::unique_ptr<Config> c(new Config);
    const time_t now = time(nullptr);
    struct tm local;
    // Besides the date fields, this gives tm_gmtoff, the offset from UTC that applies at this
    // moment, daylight saving time included.
    localtime_r(&now, &local);
    // time counts UTC seconds from 1970. Adding the offset makes it local, and taking off
    // 946684800, the seconds from 1970 to 2000, moves the start.
    const int64_t expected = int64_t(now) + local.tm_gmtoff - 946684800;  // seconds since 2000, local
    const int64_t got = Config::getTimestamp();
    // The two clocks are read one after the other, so a second may pass in between; hence the
    // tolerance of 2.
    EXPECT_LE(std::llabs(got - expected), 2);

    RTC_t t;
    c->getDateTime(&t);
    // The structure holds the full year, while tm_year counts from 1900.
    EXPECT_EQ(t.year, local.tm_year + 1900);
    EXPECT_EQ(t.weekday, local.tm_wday);

    c->inactivity = 5;
    c->resetInactivity();
    // The setting is in minutes and the timeout is a moment in the same local seconds as
    // getTimestamp: 5 minutes give the current time plus 300.
    EXPECT_LE(std::llabs(inactivityTimeout - (got + 300)), 2);
    // Zero switches the shutdown for inactivity off, and the timeout itself becomes 0 rather than
    // the current time.
    c->inactivity = 0;
    c->resetInactivity();
    EXPECT_EQ(inactivityTimeout, 0);

    c->dirty = false;
    c->inactivity = 1;
    // Setting the clock moves the time that the timeout is measured against, so the timeout is
    // worked out anew: it was 0 before and must not be afterwards.
    c->setDateTime(&t);
    EXPECT_TRUE(c->dirty);
    EXPECT_NE(inactivityTimeout, 0);
    inactivityTimeout = 0;

    c->seedrnd(1234);
    EXPECT_EQ(c->seed, 1234u);
}

TEST(ConfigSettings, SetModelMakesACopyCurrentAndStartsItsChecks)
{
    // Has to outlive every use of the probe application below, since that is loaded from this
    // directory.
    TempUserDir dir;  // the probe application is written into ./Apps
    Model m(24);
    m.name = "Glider";
    copyTextSlot(m.filename, "0001Glider.jsn");
    // Two receivers make setModel raise the pairing marks for both links, in the model's alarm
    // flags and in the transmitter's flags.
    m.modelFlags |= MODEL_HF_DOUBLE;
    m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
    m.rcSwitchId = 42;
    // Everything that setModel should change is first set to the opposite, so the checks below
    // cannot pass on values left by earlier tests. The Lua engine is closed for the same reason:
    // setModel must not start one that was not running.
    rejectTimeout = 0;
    rxPowerFlags = 0;
    config.dirty = false;
    config.model.modelChanged = 0;
    Lua::close();
    StandInLog::clear();

    config.setModel(&m);
    EXPECT_EQ(text(config.model.name), "Glider");
    EXPECT_STREQ(config.modelFile, "0001Glider.jsn");
    EXPECT_TRUE(config.model.alarmFlags & ALARM_PAIRING_RX1);
    EXPECT_TRUE(config.model.alarmFlags & ALARM_PAIRING_RX2);
    EXPECT_EQ(flags() & (CONFIG_PAIRING_TX1 | CONFIG_PAIRING_TX2), CONFIG_PAIRING_TX1 | CONFIG_PAIRING_TX2);
    // The model has its switch enabled with id 42, so a discovery is started, and 8 is the value
    // that setDiscoveryTX3 leaves in the flags.
    EXPECT_EQ(rxPowerFlags, 8);  // the power switch is looked for
    EXPECT_GE(rejectTimeout, 1000);
    EXPECT_EQ(config.model.modelChanged, 1);
    EXPECT_FALSE(modelEditing);
    EXPECT_TRUE(config.dirty);
    EXPECT_FALSE(Lua::isActive());

    // A running Lua engine starts afresh, empty, for the new model.
    luaprobe::installProbe(config.model);
    // Loads and starts the probe from the current model, so that slot 0 holds a live application
    // for the next setModel to end.
    Lua::loadApps(&config.model.lua, false);
    Lua::runStep(Lua::APP_INIT, 1);
    ASSERT_NE(Lua::getApp(0), nullptr);
    // Empties the console, so that the lines compared below come from setModel alone.
    Lua::clearTextLines();
    copyTextSlot(m.filename, "../evil.jsn");
    // The engine runs again but slot 0 is empty, and the single line destroy shows that the old
    // application was ended properly and not just dropped. The file name with a path in it is
    // refused, so the stored name becomes empty although the model itself is taken over.
    config.setModel(&m);
    EXPECT_TRUE(Lua::isActive());
    EXPECT_EQ(Lua::getApp(0), nullptr);
    EXPECT_EQ(luaprobe::consoleLines(), std::vector<std::string>{"destroy"});
    EXPECT_STREQ(config.modelFile, "");
    Lua::close();
    rejectTimeout = 0;
    config.modelFile[0] = '\0';
}

// The window thread sets the turn-off bit while the firmware changes the
// other radio bits; the request must never be lost.
TEST(ConfigSettings, TurnOffBitSurvivesConcurrentRadioChanges)
{
    Config& c = config;
    // Clears the bit first, since an earlier test may have left it set and the request would then
    // prove nothing.
    ConfigFlags.fetch_and(uint16_t(~CONFIG_TURNING_OFF));
    constexpr int ROUNDS = 20000;
    std::atomic<int> progress{0};
    std::atomic<bool> lost{false};
    // Waits for the first half of the rounds, so that the request falls in the middle of the other
    // changes, then watches the bit until the last round. A plain read, change and write of the
    // flags in the main thread could put back an old word without it.
    std::thread window([&] {
        while (progress.load() < ROUNDS / 2)
            std::this_thread::yield();
        c.setTurnOff();
        while (progress.load() < ROUNDS) {
            if (!c.isTurningOff())
                lost = true;
        }
    });
    // Odd rounds set the low-power, stop and offline bits and even rounds clear them, so the word
    // changes in every round.
    for (int i = 0; i < ROUNDS; i++) {
        if (i & 1) {
            c.setLowPower();
            c.stopTransmitting1();
            c.setOnline(false);
        } else {
            c.setHighPower();
            c.startTransmitting1();
            c.setOnline(true);
        }
        c.setTransmitInterval(TransmitInterval(i & 1));
        // Runs through levels 0 to 3. This field has more than one bit, so an update has to clear
        // and set within the same word that holds the turn-off bit.
        c.setOutputPower(RF_Power(i & 3));
        // Stored after the changes of the round. The last store reaches ROUNDS, which lets the
        // window thread leave its loop; without it, join would wait forever.
        progress.store(i + 1);
    }
    // After the join the window thread can no longer write, so the final state and the lost flag
    // are settled.
    window.join();
    EXPECT_TRUE(c.isTurningOff());
    EXPECT_FALSE(lost.load());
    // The last round is 19999, an odd number, so all three bits must end up set. 19999 & 3 is 3,
    // which gives the expected power level.
    EXPECT_EQ(flags() & (CONFIG_LOW_POWER | CONFIG_TX1_STOPPED | CONFIG_RF_OFFLINE),
              CONFIG_LOW_POWER | CONFIG_TX1_STOPPED | CONFIG_RF_OFFLINE);
    EXPECT_EQ((flags() & CONFIG_OUTPUT_POWER) >> CONFIG_OUTPUT_POWER_SHIFT, (ROUNDS - 1) & 3);
}

// ---- languages over installed ./Lang folders --------------------------------------------

namespace {

// Language files whose message 2 ("Yes"'s neighbour, id 3) names the language.
void installLanguages(TempUserDir& dir)
{
    // Written as en, de, jp, but the tests expect the list in alphabetical order: de is 0, en is 1
    // and jp is 2.
    dir.writeFile("Lang/en/lang.jsn", "[{\"id\":1,\"text\":\"English\"},{\"id\":3,\"text\":\"Hello\"}]");
    dir.writeFile("Lang/de/lang.jsn", "[{\"id\":1,\"text\":\"Deutsch\"},{\"id\":3,\"text\":\"Hallo\"}]");
    dir.writeFile("Lang/jp/lang.jsn", "[{\"id\":1,\"text\":\"Nihongo\"},{\"id\":3,\"text\":\"Konnichiwa\"}]");
}

// Locale::get counts from 0 and the ids in the files from 1, so index 2 is the entry with id 3.
// Its text tells which language file is really loaded, not just which index is stored.
std::string message2()
{
    return text(*Locale::get(2));
}

}  // namespace

TEST(ConfigSettings, LanguageByCodeOverTheInstalledList)
{
    std::unique_ptr<Config> c(new Config);
    {
        // The inner block ends the empty directory's life before the one with the languages is
        // created.
        TempUserDir empty;
        // Drops a list built by an earlier test, which would otherwise hide that nothing is
        // installed here.
        locale.codes.clear();
        String code("de");
        c->setLanguage(code);  // nothing installed: nothing happens
        EXPECT_EQ(c->languageIndex, -1);
        EXPECT_STREQ(code.text, "de");
        EXPECT_FALSE(c->dirty);
    }
    TempUserDir dir;
    installLanguages(dir);
    dir.writeFile("Lang/kor/lang.jsn", "[{\"id\":1,\"text\":\"Hangugeo\"},{\"id\":3,\"text\":\"Annyeong\"}]");
    locale.codes.clear();  // as at start: the list is built on first use

    // The call takes the code by reference and may rewrite it, so the table holds the code before
    // and after, next to the index, name, mark and message.
    struct Case {
        const char* name;
        const char* code;
        const char* codeAfter;
        int16_t index;
        const char* language;
        bool dirty;
        const char* message;
    };
    // The rows follow on from each other, and the mark follows the index. The index starts at -1,
    // so the unknown xx moves it to 0 and marks the configuration. With fr the index is already 0,
    // so only the caller's code is corrected to de. The path and the four-letter code are treated
    // like unknown codes. kor sorts after jp and gets index 3.
    const Case cases[] = {
        {"unknown code takes the first installed", "xx", "de", 0, "de", true, "Hallo"},
        {"unknown again at index 0: only the code", "fr", "de", 0, "de", false, "Hallo"},
        {"a known code", "en", "en", 1, "en", true, "Hello"},
        {"the same code again", "en", "en", 1, "en", false, "Hello"},
        {"a path is not a code", "../en", "de", 0, "de", true, "Hallo"},
        {"a four-letter code is not either", "engl", "de", 0, "de", false, "Hallo"},
        {"jp without the font check", "jp", "jp", 2, "jp", true, "Konnichiwa"},
        {"a three-letter code", "kor", "kor", 3, "kor", true, "Annyeong"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        String code(cs.code);
        // Cleared for each row, since the rows without a change must leave it false.
        c->dirty = false;
        c->setLanguage(code);
        EXPECT_STREQ(code.text, cs.codeAfter);
        EXPECT_EQ(c->languageIndex, cs.index);
        EXPECT_STREQ(c->language, cs.language);
        EXPECT_EQ(c->dirty, cs.dirty);
        EXPECT_EQ(message2(), cs.message);
    }
}

TEST(ConfigSettings, LanguageByIndexRefusesCjkWithoutTheFonts)
{
    TempUserDir dir;
    installLanguages(dir);
    // Builds the list from this directory before an index is used, as an index means nothing
    // without it.
    locale.getLanguages();  // de, en, jp
    std::unique_ptr<Config> c(new Config);
    // Without the fonts, choosing jp by index must be refused; the other two languages need no
    // such check.
    c->fontInstalled = 0;
    struct Case {
        const char* name;
        int16_t index;
        int16_t indexAfter;
        bool dirty;
        const char* message;
    };
    // The valid indexes are 0 to 2, so 3 is the first one past the list. After en is chosen, each
    // bad or refused index must leave index 1, the English message and the clear mark as they are.
    const Case cases[] = {
        {"en", 1, 1, true, "Hello"},
        {"en again", 1, 1, false, "Hello"},
        {"past the list", 3, 1, false, "Hello"},
        {"negative", -1, 1, false, "Hello"},
        {"jp refused", 2, 1, false, "Hello"},
        {"de", 0, 0, true, "Hallo"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        c->dirty = false;
        // Empties the shared status line before each row, so that a text found afterwards comes
        // from this call.
        Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
        c->setLanguageIndex(cs.index);
        EXPECT_EQ(c->languageIndex, cs.indexAfter);
        EXPECT_EQ(c->dirty, cs.dirty);
        EXPECT_EQ(message2(), cs.message);
        const bool refused = cs.index == 2;
        // Only the refused jp shows message 759. An index outside the list is ignored without any
        // message.
        EXPECT_EQ(text(Form::statusMessage), refused ? text(*Locale::get(759)) : std::string());
    }
    // The same index as the refused row, now with the fonts: it is accepted, which shows that the
    // font mark alone made the difference.
    c->fontInstalled = 1;
    c->setLanguageIndex(2);
    EXPECT_EQ(c->languageIndex, 2);
    EXPECT_STREQ(c->language, "jp");
    // Leaves the shared status line empty for the tests that follow.
    Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
}

}  // namespace test_config_settings
