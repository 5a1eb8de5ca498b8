// ./Config.jsn: what load takes from each key (clamps, low bytes, flags, the
// order-dependent pairs, arrays, letter case, wrong types), its result codes,
// the key order save writes, the round trip, and saves that must not lose the
// old file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filesizelimit.h"
#include "gui/theme.h"
#include "modeltest.h"
#include "runtime/bluetooth.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "tempuserdir.h"

namespace test_configfile {

namespace {

// A fresh configuration over a temporary user-data folder with two installed
// languages.
class ConfigFile : public ::testing::Test {
protected:
    // Declared before c, so the folder is there before the first Config is built and is removed
    // only after that Config is gone.
    TempUserDir dir;
    // Held by pointer so that a test can swap in a new Config with reset; load writes into the
    // object it is called on, and a table loop must not see the values of the row before.
    std::unique_ptr<Config> c{new Config};

    // The language files must exist before getLanguages runs, because the list it builds is what
    // load later looks codes up in. A code without a folder here, such as "xx", counts as not
    // installed.
    ConfigFile()
    {
        dir.writeFile("Lang/en/lang.jsn", "[]");
        dir.writeFile("Lang/de/lang.jsn", "[]");
        dir.writeFile("Lang/zh/lang.jsn", "[]");
        locale.getLanguages();
    }

    // Takes only the inside of the JSON object and adds the braces, replaces any earlier
    // Config.jsn and loads it into the current c, not into a new one. Returns the code of
    // Config::load, 0 for success.
    int load(const std::string& members)
    {
        dir.writeFile("Config.jsn", "{" + members + "}");
        return c->load();
    }
    std::string file() const { return dir.readFile("Config.jsn"); }
};

// The top-level keys of a saved file, in file order.
std::vector<std::string> keysInOrder()
{
    // Parses the file again with the project's own reader instead of searching the text. The
    // vector keeps file order and repeated keys, so a key written twice shows up twice. If the
    // root is no object, getObject gives null and the result is empty.
    Json json;
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile
    // in a function that returns the keys.
    EXPECT_EQ(json.Parse(ReadChunk, nullptr, "./Config.jsn", nullptr), JSON_OK);
    std::vector<std::string> keys;
    if (Vector<JsonKeyValue*>* o = json.root.getObject())
        for (unsigned i = 0; i < o->count; i++)
            keys.emplace_back(o->data[i]->key.text);
    return keys;
}

// Reads the output power back from its field in ConfigFlags, shifted down to a plain number, so a
// test can compare the mirrored bits with Config::outputPower.
uint8_t outputPowerBits()
{
    return static_cast<uint8_t>((ConfigFlags.load() & CONFIG_OUTPUT_POWER) >> CONFIG_OUTPUT_POWER_SHIFT);
}

}  // namespace

// Table test: each row is written as the whole file, loaded into a fresh Config and then checked
// by its own function. The loop at the end plants known values in the globals and in some fields
// first, and several checks only mean something because of those planted values.
TEST_F(ConfigFile, LoadsEachKeyAsTheTableSays)
{
    struct Case {
        const char* members;
        std::function<void(Config&)> check;
    };
    const Case cases[] = {
        {R"("warn-Voltage":300,"color":40,"RF-PW":-1)",
         [](Config& k) {
             // 300 lies below the range and becomes 325; the next row's 999 becomes 410. Together
             // they pin both ends of the clamp, just as colour 40 pins its upper end at 22.
             EXPECT_EQ(k.warnVoltage, 325);
             EXPECT_EQ(k.colorProfile, 22);
             EXPECT_EQ(k.outputPower, 0);
             // The clamped value must reach the flag word too, not just the field, so -1 has to
             // give 0 in both places.
             EXPECT_EQ(outputPowerBits(), 0);
         }},
        {R"("warn-Voltage":999,"backlight-Intensity":-5,"contrast-Intensity":5000,"transmitter-Mode-No":7)",
         [](Config& k) {
             EXPECT_EQ(k.warnVoltage, 410);
             EXPECT_EQ(k.backlightIntensity, 0);
             EXPECT_EQ(k.contrastIntensity, 1000);
             EXPECT_EQ(k.transmitterMode, 3);
         }},
        // Low bytes, not clamped.
        {R"("vib1":2,"vib2":0,"Dbg":257,"Mic":258,"Lim":256,"NoBindCheck":3)",
         [](Config& k) {
             EXPECT_EQ(k.vibration1, 2);
             EXPECT_EQ(k.vibration2, 0);
             // 257 is 0x101, so the byte kept is 1; 258 gives 2 and 256 gives 0. A clamp to the
             // byte range would give 255 for all three.
             EXPECT_EQ(k.debugMode, 1);
             EXPECT_EQ(k.microphoneMode, 2);
             EXPECT_EQ(k.luaLimit, 0);
             EXPECT_EQ(k.noBindCheck, 3);
         }},
        {R"("inact":70000)", [](Config& k) { EXPECT_EQ(k.inactivity, 32767); }},
        {R"("inact":-3)", [](Config& k) { EXPECT_EQ(k.inactivity, 0); }},  // never due at once
        // "sound-Enabled" is read after "sound-Volume" and wins.
        {R"("sound-Enabled":1,"sound-Volume":0)",
         [](Config& k) {
             EXPECT_EQ(k.soundVolume, 0);
             // Volume 0 mutes the sound layer, and the later "sound-Enabled":1 does not lift that:
             // the mute stays 1 while soundEnabled is true.
             EXPECT_EQ(AUDIO_mute, 1);
             EXPECT_TRUE(k.soundEnabled);
         }},
        {R"("sound-Volume":266)",
         [](Config& k) {
             // 266 is 256 + 10, so the low byte 10 is stored and nothing is muted. A clamp would
             // have ended at the loudest step instead.
             EXPECT_EQ(k.soundVolume, 10);
             EXPECT_EQ(AUDIO_mute, 0);
         }},
        // Flags: any non-zero value.
        {R"("rev-Navig":5,"rol-Navig":0,"ChkRx":0,"fast-Start":-1,"Joy":9,"BT":2,"PwrLedAuto":3,"backlight-Auto":1)",
         [](Config& k) {
             EXPECT_TRUE(k.reversedNavigation);
             EXPECT_FALSE(k.rolloverNavigation);
             EXPECT_FALSE(k.checkRxStrength);
             EXPECT_TRUE(k.fastStart);
             // joyMode and pwrLedAuto are compared as numbers: 9 and 3 must be stored as 1, not as
             // read.
             EXPECT_EQ(k.joyMode, 1);
             // "BT" does not switch a Config field here but raises the global request, which the
             // loop sets to false before the row.
             EXPECT_TRUE(espEnableRequest);
             EXPECT_EQ(k.pwrLedAuto, 1);
             EXPECT_TRUE(k.backlightAuto);
         }},
        {R"("transmit-Standard-Speed":1)",
         [](Config& k) {
             EXPECT_EQ(k.transmitInterval, 1);
             // The flag is the reverse of the field: interval 1 goes with a clear 100 Hz bit,
             // interval 0 with a set one. The next row's -3 is clamped to 0 and therefore sets the
             // bit.
             EXPECT_EQ(ConfigFlags & CONFIG_INTERVAL_100HZ, 0);
         }},
        {R"("transmit-Standard-Speed":-3)",
         [](Config& k) {
             EXPECT_EQ(k.transmitInterval, 0);
             EXPECT_NE(ConfigFlags & CONFIG_INTERVAL_100HZ, 0);
         }},
        // The PPM type reaches ConfigFlags2 also when the key is absent.
        {R"("PPM-Type":9,"PPMJ-Type":-2)",
         [](Config& k) {
             EXPECT_EQ(k.ppmType, 4);
             EXPECT_EQ(k.ppmJackType, 0);
             // ConfigFlags2 is zeroed before each row, so this 4 and the 1 expected in the next
             // row, whose file has no "PPM-Type", can only have been put there by load.
             EXPECT_EQ(ConfigFlags2 & CONFIG2_PPM_TYPE, 4);
         }},
        {R"("user-Name":"x")", [](Config&) { EXPECT_EQ(ConfigFlags2 & CONFIG2_PPM_TYPE, 1); }},
        // "rf900" comes before "RF-PW", which sets the high-power bit again.
        {R"("rf900":1)",
         [](Config& k) {
             EXPECT_EQ(k.power900High, 1);
             EXPECT_NE(ConfigFlags900 & CONFIG900_HIGH_POWER, 0);
         }},
        {R"("RF-PW":1,"rf900":1)",
         [](Config& k) {
             EXPECT_EQ(k.power900High, 1);
             // "rf900":1 sets the bit, then "RF-PW":1 is applied and clears it, although "RF-PW"
             // stands first in the file. power900High still keeps the 1 from its own key, so field
             // and bit may differ.
             EXPECT_EQ(ConfigFlags900 & CONFIG900_HIGH_POWER, 0);
             EXPECT_EQ(outputPowerBits(), 1);
         }},
        {R"("RF-PW":3,"rf900":0)",
         [](Config& k) {
             EXPECT_EQ(k.power900High, 0);
             // The opposite case: "rf900":0 leaves power900High at 0, yet power 3 sets the
             // high-power bit afterwards.
             EXPECT_NE(ConfigFlags900 & CONFIG900_HIGH_POWER, 0);
             EXPECT_EQ(outputPowerBits(), 3);
         }},
        // "Control-K"/"Control-L" are read first; a long enough "Control-T" overrides them.
        {R"("Control-T":[1,1,1,1,1,1,1,1,1,1],"Control-K":5,"Control-L":12)",
         [](Config& k) {
             // Ten elements fill slots 0 to 9 only, so slot 10 keeps the 5 from "Control-K" and
             // slot 11 the 12 from "Control-L", clamped to 9.
             EXPECT_EQ(k.switchTypes[9], 1);
             EXPECT_EQ(k.switchTypes[10], 5);
             EXPECT_EQ(k.switchTypes[11], 9);
             EXPECT_EQ(k.switchTypes[12], 7);  // beyond the array: kept
         }},
        {R"("Control-T":[8,8,8,8,8,8,8,8,8,8,2,3],"Control-K":5,"Control-L":6)",
         [](Config& k) {
             // With twelve elements the array reaches slots 10 and 11, and its 2 and 3 replace the
             // 5 and 6 of the single keys.
             EXPECT_EQ(k.switchTypes[10], 2);
             EXPECT_EQ(k.switchTypes[11], 3);
         }},
        // Array elements clamped 0..9; one of another type leaves its slot.
        {R"("Control-P":[1,"x",12,-4],"LastControls":[0,[1],3])",
         [](Config& k) {
             // 1 is taken, "x" leaves the default 8, 12 becomes 9 and -4 becomes 0. Slots 4 to 7
             // have no element and stay at 8.
             const int32_t p[8] = {1, 8, 9, 0, 8, 8, 8, 8};
             EXPECT_EQ(0, std::memcmp(k.proportionalTypes, p, sizeof p));
             EXPECT_EQ(k.lastControls[0], 0);
             // The nested array is skipped but still uses up its position: slot 1 keeps its
             // default 9 and the 3 lands in slot 2.
             EXPECT_EQ(k.lastControls[1], 9);
             EXPECT_EQ(k.lastControls[2], 3);
         }},
        {R"("PwrLed":[9,"x",300])",
         [](Config& k) {
             // Element i goes to entry 4 + i. So 9 lands in entry 4, and 300 in entry 6 as its low
             // byte, 300 - 256 = 44. Entry 7 has no element and stays at 255.
             EXPECT_EQ(k.pwrControl.readConfig(PwrConfig(4)), 9);
             EXPECT_EQ(k.pwrControl.readConfig(PwrConfig(5)), 2);  // kept
             EXPECT_EQ(k.pwrControl.readConfig(PwrConfig(6)), 44);
             EXPECT_EQ(k.pwrControl.readConfig(PwrConfig(7)), 255);
             EXPECT_EQ(k.pwrControl.entries[4].changed, 1);
         }},
        // Volumes clamped, and handed to the sound layer also when absent.
        {R"("B-Vol":150,"V-Vol":-1)",
         [](Config& k) {
             EXPECT_EQ(k.beepVolume, 100);
             EXPECT_EQ(k.varioVolume, 0);
             EXPECT_EQ(AUDIO_beepVolume, 100);
             EXPECT_EQ(AUDIO_varioVolume, 0);
             // The file has no "P-Vol". The loop planted 7 here, so 100 shows that load hands on
             // the default as well.
             EXPECT_EQ(AUDIO_playbackVolume, 100);
         }},
        // A model file name must be a plain name of at most 14 bytes.
        {R"("model-File":"12345678901234")", [](Config& k) { EXPECT_STREQ(k.modelFile, "12345678901234"); }},
        {R"("model-File":"123456789012345")", [](Config& k) { EXPECT_STREQ(k.modelFile, "keep.jsn"); }},
        {R"("model-File":"../a.jsn")", [](Config& k) { EXPECT_STREQ(k.modelFile, "keep.jsn"); }},
        {R"("model-File":"a/b.jsn")", [](Config& k) { EXPECT_STREQ(k.modelFile, "keep.jsn"); }},
        // Sound names: a too long one leaves its slot at the default (none) and reading goes
        // on; the first element that is no string ends the list.
        {R"("System-Sound":["A.WAV","123456789012345","C.WAV","D.WAV",7,"F.WAV"])",
         [](Config& k) {
             // A skipped name does not move the later ones up: "C.WAV" stays in slot 2. The 7 in
             // position 4 ends the list, so "F.WAV" is not taken although it is a valid string.
             EXPECT_STREQ(k.systemSounds[0], "A.WAV");
             EXPECT_STREQ(k.systemSounds[1], "");
             EXPECT_STREQ(k.systemSounds[2], "C.WAV");
             EXPECT_STREQ(k.systemSounds[3], "D.WAV");
             EXPECT_STREQ(k.systemSounds[4], "");
             EXPECT_STREQ(k.systemSounds[5], "");
         }},
        // Keys in any letter case; values of another type are skipped key by key.
        {R"("USER-NAME":"Pilot","WARN-VOLTAGE":"350","backlight-mode":[1],"inact":7,"Color":{"a":1})",
         [](Config& k) {
             EXPECT_STREQ(k.userName.text, "Pilot");
             // The string "350" is not converted to a number, so the default 330 stays. "inact"
             // stands between two keys of the wrong type and is still read.
             EXPECT_EQ(k.warnVoltage, 330);
             EXPECT_EQ(k.backlightMode, 0);
             EXPECT_EQ(k.inactivity, 7);
             EXPECT_EQ(k.colorProfile, 0);
         }},
        {R"("Screen":"5,1,0,0,0,-4000,-1,0","P-Stop-Ctrl":"3,0,0,0,1,x,2")",
         [](Config& k) {
             // A switch is stored as a string of eight comma-separated numbers; the first is the
             // id and the sixth the threshold. Control ids count from 1 and controlIndex from 0,
             // hence 5 and 4.
             EXPECT_EQ(k.screenshotSwitch.id, 5);
             EXPECT_EQ(k.screenshotSwitch.controlIndex, 4);
             EXPECT_EQ(k.screenshotSwitch.threshold, -4000);
             EXPECT_EQ(k.screenshotSwitch.flags & SWITCH_REVERSED, SWITCH_REVERSED);
             EXPECT_FALSE(k.playbackStopSwitch.isAssigned());  // seven numbers: invalid
         }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.members);
        c.reset(new Config);
        // These flag words are globals and outlive c, so bits left by the row before could make a
        // check pass or fail wrongly. Only the two fields under test are cleared; the other bits
        // of ConfigFlags stay. The cast is needed because ~ works on int.
        ConfigFlags.fetch_and(static_cast<uint16_t>(~(CONFIG_OUTPUT_POWER | CONFIG_INTERVAL_100HZ)));
        ConfigFlags900 = 0;
        ConfigFlags2 = 0;
        // 7 is a volume that no row expects, so an expected value in these globals must come from
        // load.
        AUDIO_beepVolume = AUDIO_varioVolume = AUDIO_playbackVolume = 7;
        espEnableRequest = false;
        // A marker for the rows with a refused file name: they must leave the old name in place,
        // not clear it or cut the new one short.
        std::strcpy(c->modelFile, "keep.jsn");
        // The opposite marker: a slot that "System-Sound" does not fill must come out empty, so
        // "old" still standing there would be a failure.
        for (auto& slot : c->systemSounds)
            std::strcpy(slot, "old");
        // Set to true so that the false expected after load proves that load itself clears the
        // mark.
        c->dirty = true;
        ASSERT_EQ(load(tc.members), 0);
        EXPECT_FALSE(c->dirty);
        EXPECT_EQ(c->voiceReady, 1);
        tc.check(*c);
    }
}

// The switches read the controls of the global config, not those of c, so the stick positions are
// set there while the results are checked in c.
TEST_F(ConfigFile, VolumeSwitchesApplyAfterTheVolumeKeys)
{
    // P1 full up: the main volume switch reads 4000, the top step.
    config.control.items[0].value = 4000;
    config.control.items[1].value = 0;     // P2 in the middle: 2000 -> 50 %
    config.control.items[4].value = 4000;  // P5 at the stop switch's position
    ASSERT_EQ(load(R"("sound-Volume":3,"M-Vol-Ctrl":"1,0,1,1,0,4000,-1,0","B-Vol":10,)"
                   R"("B-Vol-Ctrl":"2,0,1,1,0,4000,-1,0","P-Stop-Ctrl":"5,0,0,0,1,4000,-1,0")"),
              0);
    // The keys gave 3 and 10; the switches are applied after them and replace these by 16 and 50.
    // The 50 must also reach the sound layer.
    EXPECT_EQ(c->soundVolume, 16);
    EXPECT_EQ(c->beepVolume, 50);
    EXPECT_EQ(AUDIO_beepVolume, 50);
    EXPECT_TRUE(c->playbackStopped);
    EXPECT_FALSE(c->dirty);  // the volume change does not count as unsaved
}

TEST_F(ConfigFile, LoggingOffResetsTheSensorValuesOnLoad)
{
    // The pass with logging on is the control: the same sensor must keep age 0 and value 123,
    // which shows that the reset belongs to LOGGING_OFF and not to loading as such.
    for (int32_t mode : {LOGGING_ON, LOGGING_OFF}) {
        Telemetry sensor(0xA821, 1);
        sensor.setValue(1, 123, 1);
        // The second pass must not find the first pass's sensor, since the check reads entry 0.
        c->model.telemDetect.clear();
        ASSERT_EQ(c->model.telemDetect.append(sensor), 0);
        ASSERT_EQ(load(R"("logging-Status-Type":)" + std::to_string(mode)), 0);
        const Telemetry& t = c->model.telemDetect.data[0];
        EXPECT_EQ(t.age, mode == LOGGING_OFF ? 255 : 0) << mode;
        EXPECT_EQ(t.value, mode == LOGGING_OFF ? 0 : 123) << mode;
    }
}

// A voice command's label keeps 15 characters, however many bytes they take.
TEST_F(ConfigFile, VoiceCommandLabelsKeepFifteenCharacters)
{
    // 15 characters in 17 bytes, so a limit counted in bytes would cut it. The literal is split
    // because a hex escape takes in all hex digits that follow, and the "e" would become part of
    // \x9F.
    const std::string german = "Schlie\xC3\x9F"
                               "e T\xC3\xBCren!";
    // 14 Cyrillic letters of two bytes and one space: 15 characters in 29 bytes, which must fit
    // into one label uncut.
    const std::string russian = "\xD0\xA2\xD0\xBE\xD1\x80\xD0\xBC\xD0\xBE\xD0\xB7 "
                                "\xD0\xB2\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8\xD1\x82\xD1\x8C";
    ASSERT_EQ(load("\"VoiceRec\":[\"\",\"" + german + "\",\"" + russian + "\",\"abcdefghijklmnopq\"]"), 0);
    EXPECT_EQ(std::string(c->voiceRecognition.labels[1]), german);
    EXPECT_EQ(std::string(c->voiceRecognition.labels[2]), russian);
    // 17 one-byte letters lose the last two, so the limit holds for plain ASCII as well.
    EXPECT_STREQ(c->voiceRecognition.labels[3], "abcdefghijklmno");
}

TEST_F(ConfigFile, LoadFinishesWithVoiceListsControlsAndLanguage)
{
    StandInLog::clear();
    ASSERT_EQ(load(R"("language":"de","VoiceSens":300,"VoiceVol":-2,"VoiceRec":["go","stop",5,"x"],)"
                   R"("Control-P":[8,8,8,8,8,8,2,8],"Control-T":[3,8,4])"),
              0);
    EXPECT_STREQ(c->language, "de");
    EXPECT_EQ(c->languageIndex, locale.getIndexByCode("de"));
    // Clamped, unlike the low-byte keys: 300 becomes 255, where a low byte would be 44.
    EXPECT_EQ(c->voiceRecognition.voiceSens, 255);
    EXPECT_EQ(c->voiceRecognition.voiceVol, 0);
    EXPECT_STREQ(c->voiceRecognition.labels[1], "stop");
    // The 5 in position 2 is no string, so this label stays empty.
    EXPECT_STREQ(c->voiceRecognition.labels[2], "");
    EXPECT_EQ(c->voiceRecognition.loaded, 1);
    // The four timer lists, missing here, are made with their defaults.
    for (const Vector<AudioItem>* list : {&c->timerListB1, &c->timerListB2, &c->timerListV, &c->timerListV2})
        EXPECT_EQ(list->count, 16u);
    for (const char* file : {"TimerB1.jsn", "TimerB2.jsn", "TimerV.jsn", "TimerV2.jsn"})
        EXPECT_NE(dir.readFile(file).find("\"Time\""), std::string::npos) << file;
    // Stored types apply to the controls; 8 keeps the hardware's.
    EXPECT_EQ(c->control.items[6].type, CONTROL_PROPORTIONAL2);
    // "Control-T" starts at control 8: its first element 3 makes item 8 a two-position switch, the
    // 8 leaves item 9 at its hardware type and the 4 makes item 10 a three-position switch.
    // "Control-P" starts at control 0.
    EXPECT_EQ(c->control.items[8].type, CONTROL_SWITCH2);
    EXPECT_EQ(c->control.items[9].type, inputTypes[1]);
    EXPECT_EQ(c->control.items[10].type, CONTROL_SWITCH3);
}

// Two values are kept apart: the language shown now and the configured one that is saved. With
// "zh" and no fonts English shows but "zh" is kept, so a later save does not lose the user's
// choice.
TEST_F(ConfigFile, LanguageFallsBackWithoutTheFonts)
{
    struct Case {
        const char* members;
        uint8_t fontInstalled;
        const char* language;
        const char* kept;  // what the next save writes
    };
    const Case cases[] = {
        {R"("language":"zh")", 1, "zh", "zh"},    {R"("language":"zh")", 0, "en", "zh"},
        {R"("language":"xx")", 1, "de", "xx"},     // not installed: the first installed one shows
        {R"("language":"../en")", 1, "de", "de"},  // not a code: nothing to keep
        {R"("user-Name":"")", 1, "en", "en"},      // absent: English
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.members);
        c.reset(new Config);
        // Set after the reset, which would undo it, and before load, which picks the language by
        // it. The file has no "FontInst" key, so load must leave this value alone.
        c->fontInstalled = tc.fontInstalled;
        ASSERT_EQ(load(tc.members), 0);
        EXPECT_STREQ(c->language, tc.language);
        EXPECT_STREQ(c->configuredLanguage, tc.kept);
        // Falling back to another language must not count as a change to be saved.
        EXPECT_FALSE(c->dirty);
    }
}

// Code 5 stands for a file that cannot be read as one, 19 for content that is no complete JSON
// object. The cut and the bad-byte rows hold valid keys before the fault; none of them may be
// applied, so the whole text has to parse before the first field changes.
TEST_F(ConfigFile, FailedLoadReturnsItsCodeAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int result;
    };
    const Case cases[] = {
        {"missing", [] {}, 5},
        {"a folder", [this] { dir.writeFile("Config.jsn/x", ""); }, 5},
        {"empty", [this] { dir.writeFile("Config.jsn", ""); }, 19},
        {"an array", [this] { dir.writeFile("Config.jsn", R"([{"warn-Voltage":400}])"); }, 19},
        {"cut short", [this] { dir.writeFile("Config.jsn", R"({"user-Name":"Cut","warn-Voltage":400,)"); },
         19},
        {"a bad byte", [this] { dir.writeFile("Config.jsn", "{\"user-Name\":\"Bad\",\"inact\":#}"); }, 19},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The inner file goes first, because remove deletes a folder only when it is empty. For
        // the rows without a folder this call just fails, and its result is ignored on purpose.
        std::remove("Config.jsn/x");
        std::remove("Config.jsn");
        c.reset(new Config);
        c->userName = "Before";
        c->dirty = true;
        tc.prepare();
        EXPECT_EQ(c->load(), tc.result);
        EXPECT_STREQ(c->userName.text, "Before");
        EXPECT_EQ(c->warnVoltage, 330);
        EXPECT_EQ(c->inactivity, 5);
        EXPECT_TRUE(c->dirty);
        EXPECT_EQ(c->voiceReady, 0);
    }
}

TEST_F(ConfigFile, AKeyTheFileLacksTakesItsDefaultWithItsMirror)
{
    // What a locked session may change, then a reload from a file that holds none of it (as the
    // first-start file holds few keys): the defaults come back, and the state that mirrors them.
    const Config fresh;
    // Kept for comparison with CurrentProfile after the load. It has to come before
    // setColorProfile(5) below, so that load is what brings the default profile back.
    const ColorProfile* freshProfile = SetColorProfile(fresh.colorProfile);
    c->setColorProfile(5);
    c->setTransmitInterval(INTERVAL_50HZ);
    c->setOutputPower(RF_POWER_3);
    // Volume 0 also mutes the sound layer; the check of AUDIO_mute further down needs this to show
    // that load lifts the mute again.
    c->setVolume(0);
    c->soundProfile = 3;
    c->userName = "Locked";
    c->switchTypes[12] = 1;
    c->setVolumeValue(VOLUME_BEEP, 30);
    c->pwrControl.updateConfig(PwrConfig(5), 77);
    c->joyMode = 1;
    // Loaded into the changed c on purpose, with no reset: a field that load skipped because its
    // key is absent would keep its changed value and fail below.
    ASSERT_EQ(load(R"("version":"4.24")"), 0);
    EXPECT_EQ(c->colorProfile, fresh.colorProfile);
    EXPECT_EQ(CurrentProfile, freshProfile);
    EXPECT_EQ(c->transmitInterval, fresh.transmitInterval);
    EXPECT_TRUE(ConfigFlags & CONFIG_INTERVAL_100HZ);
    EXPECT_EQ(c->outputPower, fresh.outputPower);
    EXPECT_FALSE(ConfigFlags900 & CONFIG900_HIGH_POWER);
    EXPECT_EQ(c->soundVolume, fresh.soundVolume);
    EXPECT_EQ(AUDIO_mute, 0);
    EXPECT_EQ(c->soundProfile, fresh.soundProfile);
    EXPECT_STREQ(c->userName.text, "");
    EXPECT_EQ(c->switchTypes[12], fresh.switchTypes[12]);
    EXPECT_EQ(c->beepVolume, 100);
    EXPECT_EQ(AUDIO_beepVolume, 100);
    EXPECT_EQ(c->pwrControl.readConfig(PwrConfig(5)), fresh.pwrControl.readConfig(PwrConfig(5)));
    EXPECT_EQ(c->joyMode, 0);
    // A key the file holds still wins over the default.
    ASSERT_EQ(load(R"("color":4,"sound-Profile":1)"), 0);
    EXPECT_EQ(c->colorProfile, 4);
    EXPECT_EQ(c->soundProfile, 1);
}

TEST_F(ConfigFile, SaveWritesEveryKeyInTheTablesOrder)
{
    // A new Config is clean, and save writes nothing for a clean one.
    c->dirty = true;
    ASSERT_EQ(c->save(), 0);
    EXPECT_FALSE(c->dirty);
    // Compared as a whole, so a key that is added, dropped, renamed or moved in save needs the
    // same change here.
    const std::vector<std::string> expected = {"user-Name",
                                               "version",
                                               "build",
                                               "hw",
                                               "model-File",
                                               "language",
                                               "transmitter-Mode-No",
                                               "distance-Feet",
                                               "temperature-Fahrenheit",
                                               "time-Offset",
                                               "logging-Interval-Type",
                                               "logging-Status-Type",
                                               "transmit-Standard-Speed",
                                               "sound-Profile",
                                               "sound-Volume",
                                               "sound-Enabled",
                                               "use-User-Menu",
                                               "rev-Navig",
                                               "rol-Navig",
                                               "ChkRx",
                                               "backlight-Intensity",
                                               "backlight-Mode",
                                               "backlight-Auto",
                                               "color",
                                               "contrast-Intensity",
                                               "warn-Signal",
                                               "warn-Voltage",
                                               "inact",
                                               "vib1",
                                               "vib2",
                                               "rf900",
                                               "fast-Start",
                                               "PPM-Type",
                                               "PPMJ-Type",
                                               "Control-P",
                                               "Control-T",
                                               "LastControls",
                                               "RF-PW",
                                               "Screen",
                                               "M-Vol-Ctrl",
                                               "V-Vol-Ctrl",
                                               "B-Vol-Ctrl",
                                               "P-Vol-Ctrl",
                                               "P-Stop-Ctrl",
                                               "M-Vol-Ctrl",
                                               "B-Vol",
                                               "V-Vol",
                                               "P-Vol",
                                               "System-Sound",
                                               "Joy",
                                               "Mic",
                                               "BT",
                                               "Dbg",
                                               "FontInst",
                                               "NoBindCheck",
                                               "Lim",
                                               "PwrLedAuto",
                                               "PwrLed",
                                               "VoiceSens",
                                               "VoiceVol",
                                               "VoiceRec"};
    EXPECT_EQ(keysInOrder(), expected);
    // The constants and the arrays at their full lengths.
    const std::string text = file();
    // The parts include the closing bracket and the comma after it, so an array that is too short
    // or too long does not match. "VoiceRec" is left open and only its start is checked.
    for (const char* part :
         {R"("version":"6.03","build":"1949","hw":3867,)", R"("time-Offset":1,)", R"("FontInst":1,)",
          R"("Control-P":[8,8,8,8,8,8,8,8],)", R"("Control-T":[8,8,8,8,8,8,8,8,8,8,0,0,7,7,3,3,4,4],)",
          R"("LastControls":[9,9,9,9,9,9,9,9,9,9,9,9],)",
          R"("System-Sound":["","","","","","","","","","","",""],)", R"("Screen":"0,0,0,0,1,4000,-1,0",)",
          R"("PwrLed":[5,2,1,255],"VoiceSens":50,"VoiceVol":50,"VoiceRec":["",)"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST_F(ConfigFile, SaveLoadSaveIsByteIdentical)
{
    // The quotes must be escaped on writing and the non-ASCII letter must pass through unchanged,
    // or the two files would differ.
    c->userName = "Jan \"Pilot\" Novák";
    std::strcpy(c->modelFile, "0003Glider.jsn");
    String german("de");
    c->setLanguage(german);
    c->transmitterMode = 2;
    c->distanceFeet = 1;
    c->loggingInterval = 3;
    c->loggingStatus = 1;
    c->soundProfile = 3;
    c->soundVolume = 7;
    c->soundEnabled = false;
    c->reversedNavigation = true;
    c->backlightIntensity = 420;
    c->backlightMode = 3;
    c->colorProfile = 5;
    c->warnVoltage = 360;
    c->inactivity = 12;
    c->vibration1 = 2;
    c->power900High = 1;
    c->ppmType = 3;
    c->switchTypes[12] = 1;
    c->proportionalTypes[3] = 0;
    c->lastControls[11] = 4;
    c->outputPower = 2;
    c->screenshotSwitch.setSwitchFunc(9, 10, -4000);
    c->playbackStopSwitch.setSpecialFunc(SOURCE_LOGIC_FIRST + 3, 0, 0);
    c->beepVolume = 30;
    std::strcpy(c->systemSounds[2], "T_TX_BAT.WAV");
    c->joyMode = 1;
    c->microphoneMode = 2;
    c->debugMode = 1;
    c->luaLimit = 0;
    c->pwrControl.updateConfig(PwrConfig(5), 77);
    std::strcpy(c->voiceRecognition.labels[3], "flaps");
    c->dirty = true;
    ASSERT_EQ(c->save(), 0);
    const std::string first = file();

    // A second Config, so that what it writes can only come from the file and its own defaults. A
    // field that is saved but not loaded would fall back to its default and show up as a
    // difference.
    std::unique_ptr<Config> again(new Config);
    ASSERT_EQ(again->load(), 0);
    EXPECT_STREQ(again->language, "de");
    // load leaves the object clean. Without this line the second save would write nothing, and the
    // comparison would pass by looking at the first file twice.
    again->dirty = true;
    ASSERT_EQ(again->save(), 0);
    EXPECT_EQ(file(), first);
}

TEST_F(ConfigFile, SaveWritesNothingUnlessDirty)
{
    // Having nothing to save is a success, so 0 does not mean that a file exists.
    EXPECT_EQ(c->save(), 0);
    EXPECT_EQ(access("Config.jsn", F_OK), -1);

    const std::string stored = R"({"user-Name":"Old","version":"4.24","warn-Voltage":340})";
    dir.writeFile("Config.jsn", stored);
    ASSERT_EQ(c->load(), 0);
    // The stored file is short and carries another version than the one save writes, so any
    // rewrite, even with unchanged values, would alter its bytes.
    EXPECT_EQ(c->save(), 0);
    EXPECT_EQ(file(), stored);
}

TEST_F(ConfigFile, FailedSaveKeepsTheOldFileAndTheDirtyMark)
{
    const std::string stored = R"({"user-Name":"Old","version":"4.24"})";
    dir.writeFile("Config.jsn", stored);
    c->userName = "New";
    c->dirty = true;
    {
        // The limit lasts until the end of this block, so the later save runs without it. 100
        // bytes are far fewer than the full set of keys needs.
        FileSizeLimit full(100);  // the temporary file is cut short
        EXPECT_EQ(c->save(), 18);
    }
    // The mark must survive the failure, because it alone makes the next save write the change.
    EXPECT_TRUE(c->dirty);
    EXPECT_EQ(file(), stored);
    // The unfinished temporary file has to be removed as well, not just kept away from the real
    // one.
    EXPECT_EQ(access(tempFileName("Config.jsn.tmp").c_str(), F_OK), -1);

    // The next save tries again.
    EXPECT_EQ(c->save(), 0);
    EXPECT_FALSE(c->dirty);
    EXPECT_NE(file().find(R"("user-Name":"New")"), std::string::npos);
}

// "BT" is 1 if the module is on or a request is waiting. With the request raised and the module
// still off, saving the bare module state would write 0 and lose the setting.
TEST_F(ConfigFile, BluetoothIsSavedAsTheModuleStateUnlessARequestIsPending)
{
    struct Case {
        bool request;
        bool moduleOn;
        const char* written;
    };
    const Case cases[] = {
        {false, false, R"("BT":0,)"},
        {false, true, R"("BT":1,)"},
        {true, false, R"("BT":1,)"},
    };
    for (const Case& tc : cases) {
        // Module and request are globals, so each row starts from a reset. The row's own values
        // must be set after it.
        ESP32_Reset();
        espEnableRequest = tc.request;
        ESP32_PowerEnable(tc.moduleOn);
        // Needed in each round, because the save of the round before cleared the mark and the file
        // would keep its old "BT".
        c->dirty = true;
        ASSERT_EQ(c->save(), 0);
        EXPECT_NE(file().find(tc.written), std::string::npos) << tc.request << tc.moduleOn;
    }
    // Leaves the module reset for the tests that run later in the same process.
    ESP32_Reset();
}

}  // namespace test_configfile
