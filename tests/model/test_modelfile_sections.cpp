// The model-wide sections of the model file: "Global", "Type-Specific",
// "Common", "Controls", "User-Menu", "Accel", "Audioplay" and "VoiceRec",
// read from real files and written back.

#include <cctype>

#include "runtime/standinlog.h"
#include "test_modelfile_fixture.h"
#include "test_modelfile_support.h"

namespace test_modelfile_sections {

using namespace modelfile;

namespace {

// Loads a complete model file for each aircraft type, compares the model with fixed values, saves
// it, and expects a reload and a second save to agree with the first. A row names the file, the
// model type and the type section that modelDocument builds the text from, and its check covers
// what that section decides. Values shared by the fixtures are compared in
// expectModelWideSections, so a test runs both. Smaller tests further down feed single sections,
// some through Model::load and some by calling the section's loader directly on a parsed object.
struct TypeCase {
    const char* file;
    int modelType;
    const char* section;
    // A plain function pointer, so the lambdas in the table cannot capture anything and must take
    // all they compare from the model they are given.
    void (*check)(const Model& m);
};

// Used by the round-trip test and by the letter-case test; a row added here runs through both.
const TypeCase TYPE_CASES[] = {
    {"aero.jsn", MODEL_AERO, AERO_SECTION,
     [](const Model& m) {
         EXPECT_EQ(m.wingType, 3);
         EXPECT_EQ(m.tailType, 2);
         EXPECT_EQ(m.motorCount, 2);
         EXPECT_TRUE(m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);  // read 0, always set
         EXPECT_EQ(m.gearServos, 2);
         EXPECT_EQ(m.airbrakeServos, 1);
         // The whole flag word is compared, so an extra flag that leaks in from another section
         // fails as surely as a missing one.
         EXPECT_EQ(m.commonFlags, COMMON_G_DELTA | COMMON_G_ADIFF | COMMON_G_THRLIM);
         // Masked, unlike the flag words around it, because alarmFlags also holds marks such as
         // ALARM_MORSE and ALARM_LOG_MODE that expectModelWideSections wants set.
         EXPECT_EQ(m.alarmFlags & ALARM_G_SNAPR, 0);
         EXPECT_EQ(m.gyroFlags, GYRO_G_GOVERNOR | GYRO_GYRO1 | GYRO_GYRO3 | GYRO_G_GYRO2);
     }},
    {"heli.jsn", MODEL_HELI, HELI_SECTION,
     [](const Model& m) {
         EXPECT_EQ(m.swashType, 1);
         EXPECT_EQ(m.heli, 1);
         EXPECT_EQ(m.mixModeFlags,
                   MIXMODE_SERVO_REAR | MIXMODE_24CH | 2);  // "24ch" and "Dbl-Mode" from Common
         EXPECT_EQ(m.swashRingValue, 130);
         EXPECT_EQ(m.gyroFlags, GYRO_SW_RING | GYRO_GOVERNOR | GYRO_GYRO2);
         EXPECT_EQ(m.commonFlags,
                   COMMON_G_AILVATOR | COMMON_G_DELTA | COMMON_G_VTAIL | COMMON_G_ADIFF | COMMON_G_ABRAKE);
         // memcmp looks at four bytes, so the expected values must be in a one-byte type; an int
         // array here would compare 60 and three bytes of padding zeros or the like.
         const int8_t levers[4] = {60, 70, 80, 90};
         EXPECT_EQ(0, std::memcmp(m.leverLengths, levers, 4));
         EXPECT_EQ(m.servoAngle, 90);
         EXPECT_EQ(m.servoRotation, -45);
         EXPECT_EQ(m.swashAileron, 60);
         EXPECT_EQ(m.swashElevator, -70);
         EXPECT_EQ(m.swashCollective, 80);
         EXPECT_EQ(m.motorCount, 1);  // "Motor-Count" 3 is not read
         EXPECT_TRUE(m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
     }},
    {"copter.jsn", MODEL_COPTER, COPTER_SECTION,
     [](const Model& m) {
         EXPECT_EQ(m.gyroFlags, GYRO_G_GOVERNOR | GYRO_GYRO1 | GYRO_GYRO2);
         EXPECT_EQ(m.commonFlags & COMMON_G_GYRO3, 0);
         EXPECT_EQ(m.gimbal, 2);
         EXPECT_EQ(m.gearServos, 3);
         EXPECT_EQ(m.motorCount, 1);
         EXPECT_TRUE(m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
     }},
    {"general.jsn", MODEL_GENERAL, GENERAL_SECTION,
     [](const Model& m) {
         EXPECT_EQ(m.motorCount, 3);
         // The one row that wants this flag clear; for the other three types it must be set after
         // a load.
         EXPECT_FALSE(m.modelFlags & MODEL_MOTOR_SINGLE_DIRECTION);
         EXPECT_EQ(m.wingType, 0);
     }},
};

// Compares the four members separately so that a failure names the one that differs. The flags are
// compared as a whole, so a caller has to list every bit it expects, not just the interesting
// ones.
void expectSwitch(const SwitchItem& s, int16_t id, int8_t kind, int16_t threshold, uint8_t flags)
{
    EXPECT_EQ(s.id, id);
    EXPECT_EQ(s.sourceKind, kind);
    EXPECT_EQ(s.threshold, threshold);
    EXPECT_EQ(s.flags, flags);
}

// Everything but "Type-Specific" is the same in every fixture.
void expectModelWideSections(const Model& m, int modelType)
{
    // "Global"
    EXPECT_EQ(m.receiverId1, 123456u);
    // 4294967291, the 32-bit pattern of -5: an id with the top bit set must come through
    // unchanged, so a reader that clamps to the signed range fails here.
    EXPECT_EQ(m.receiverId2, 0xFFFFFFFBu);
    EXPECT_EQ(m.sTxId, 77u);
    EXPECT_EQ(m.tTxId, 88u);
    EXPECT_EQ(text(m.name), "Glider X");
    EXPECT_EQ(text(m.desc), "A test model");
    EXPECT_EQ(text(m.img), "Img/glider.png");
    EXPECT_EQ(m.radioFlags, RADIO_RX900 | RADIO_IGN_PPM);  // "Controls" leaves "IgnPPM" as "Global" set it
    EXPECT_EQ(m.rxId900, 999u);
    expectSwitch(m.rx900Switch, 12, -1, -1000,
                 SWITCH_REVERSED | SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE | SWITCH_THREE_STATE
                     | SWITCH_VOICE_EXCLUDED);
    // The one expectation in this function that depends on the fixture, which is why the type is
    // passed in.
    EXPECT_EQ(m.modelType, modelType);
    // Must hold for the fixture and for the file saved from it. The cases that give another value
    // are in GlobalSetsTheTransmitterDifferentMark.
    EXPECT_EQ(m.transmitterDifferent, 0);

    // "Common"
    EXPECT_EQ(m.modelTime, 3600000u);
    EXPECT_EQ(m.timeReset, 2);
    const uint8_t gTrims[6] = {0, 1, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(m.gTrims, gTrims, 6));
    EXPECT_TRUE(m.alarmFlags & ALARM_MORSE);
    EXPECT_STREQ(m.morseFiles[0], "a.wav");
    EXPECT_STREQ(m.morseFiles[1], "b.wav");
    // Bit i belongs to morseFiles[i]. There are 26 entries, so bits 0 to 25 are in use; 0x03FFFFFE
    // has them all set but bit 0, which means that "a.wav" is off and "b.wav" is on.
    EXPECT_EQ(m.morseEnabled, 0x03FFFFFEu);
    expectSwitch(m.trSwitches[0].sw, 3, -1, 0,
                 SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE | SWITCH_VOICE_EXCLUDED);
    EXPECT_EQ(m.trSwitches[0].enable, 0);
    EXPECT_EQ(m.trSwitches[0].channel, 5);
    EXPECT_FALSE(m.trSwitches[1].sw.isAssigned());
    // The cap equals the 24 that the models of this file are constructed with; another constructor
    // argument would change this value.
    EXPECT_EQ(m.trSwitches[1].channel, 24);  // 40 capped by the channel count
    EXPECT_EQ(m.trSwitches[2].channel, 0);
    expectSwitch(m.saveCtrl[0], 1, -1, 0, SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE);
    expectSwitch(m.saveCtrl[1], 2, -1, 0, SWITCH_REVERSED | SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED);
    EXPECT_FALSE(m.saveCtrl[2].isAssigned());
    EXPECT_EQ(m.commonFlags & COMMON_G_TELEM, 0);
    // Masking two bits and comparing with one of them checks in one step that MODEL_HF_DOUBLE is
    // set and MODEL_LOG_RX is clear, while MODEL_MOTOR_SINGLE_DIRECTION, which depends on the
    // model type, stays out of the comparison.
    EXPECT_EQ(m.modelFlags & (MODEL_HF_DOUBLE | MODEL_LOG_RX), MODEL_HF_DOUBLE);
    EXPECT_EQ(m.logFlags & LOG_ALMS, 0);
    // MIXMODE_DBL_MODE is a field and not a single mark: the 2 is the value held in it, next to
    // the MIXMODE_24CH bit.
    EXPECT_EQ(m.mixModeFlags & (MIXMODE_DBL_MODE | MIXMODE_24CH), MIXMODE_24CH | 2);
    EXPECT_EQ(m.throttleCutValue, -3000);
    EXPECT_EQ(m.throttleIdleValue, 500);
    expectSwitch(m.throttleCutSwitch, 9, -1, 2000,
                 SWITCH_FULL_RANGE | SWITCH_THREE_STATE | SWITCH_VOICE_EXCLUDED);
    expectSwitch(m.throttleIdleSwitch, 10, -1, -2000,
                 SWITCH_REVERSED | SWITCH_FULL_RANGE | SWITCH_THREE_STATE | SWITCH_VOICE_EXCLUDED);
    expectSwitch(m.autotrimSwitch, 11, -1, 0, SWITCH_FULL_RANGE);
    expectSwitch(m.loggingSwitch, 3, 5, 0, SWITCH_FULL_RANGE | SWITCH_THREE_STATE);
    EXPECT_TRUE(m.alarmFlags & ALARM_LOG_MODE);
    EXPECT_EQ(m.markerSwitch.id, 13);
    EXPECT_EQ(m.telemetryVoiceSwitch.id, 14);
    EXPECT_EQ(m.menuLeftSwitch.id, 15);
    EXPECT_EQ(m.menuRightSwitch.threshold, -4000);
    expectSwitch(m.fmAnnounceSwitch, 0, 79, 0, SWITCH_FULL_RANGE | SWITCH_THREE_STATE);
    EXPECT_EQ(m.controlK, 3);
    EXPECT_EQ(m.controlL, 4);
    EXPECT_EQ(m.clockId, 14u);
    EXPECT_EQ(m.clockPar, 3);
    EXPECT_EQ(m.clockType, 1);
    EXPECT_EQ(m.colorP2, 2);
    EXPECT_EQ(m.imgBg, 1);
    EXPECT_EQ(text(m.imgBgPath), "Img/bg.png");
    EXPECT_EQ(m.imgBgT, 40);
    EXPECT_EQ(m.mpUiOpacity, 128);
    // From here to the channel the values come from the single "Rellix" array, which is read by
    // position: the switch text, the enabled and option marks on either side of id 4242, the two
    // texts and channel 7. The section-order test looks for the same array in the saved text.
    EXPECT_EQ(m.rcSwitch.id, 17);
    EXPECT_TRUE(m.alarmFlags & ALARM_RCSWITCH_ENABLED);
    EXPECT_EQ(m.rcSwitchId, 4242u);
    EXPECT_TRUE(m.powerSwitchFlags & POWER_RCSWITCH_OPTION);
    EXPECT_STREQ(m.rcSwitchText1, "on.wav");
    EXPECT_STREQ(m.rcSwitchText2, "off.wav");
    EXPECT_EQ(m.rcSwitchChannel, 7);

    // "Accel", "Audioplay", "VoiceRec", "User-Menu"
    const int filters[3] = {3, 4, 5}, rates[3] = {150, 200, 250}, dead[3] = {10, 20, 30},
              neutral[3] = {-10, 0, 45};
    // The file groups these numbers by property and the model by axis: element a of "Filter",
    // "Rate", "DeadZ" and "NeutrZ" belongs to axes[a]. The values all differ within a property, so
    // swapped axes show up.
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(m.accel.axes[a].filter, filters[a]);
        EXPECT_EQ(m.accel.axes[a].rate, rates[a]);
        EXPECT_EQ(m.accel.axes[a].deadZone, dead[a]);
        EXPECT_EQ(m.accel.axes[a].neutral, neutral[a]);
    }
    EXPECT_EQ(text(m.audio.path), "Audio/Music");
    EXPECT_EQ(m.audio.next.id, 20);
    EXPECT_EQ(m.audio.prev.threshold, -4000);
    EXPECT_EQ(m.audio.flags & AUDIO_CONT, AUDIO_CONT);
    EXPECT_EQ(m.voiceRec.ptt.id, 18);
    EXPECT_EQ(m.voiceRec.mode, 2);
    EXPECT_EQ(m.voiceRec.active, 5u);
    // ASSERT protects the indexing that follows. In a helper it leaves just this function: if the
    // count is wrong, the "Controls" and after-parse checks below are skipped while the calling
    // test goes on.
    ASSERT_EQ(m.userMenu.count, 3);
    EXPECT_EQ(m.userMenu.data[2], 12);

    // "Controls"
    ASSERT_EQ(m.controls.count, 2);
    EXPECT_EQ(m.controls.data[0].controlId, 1);
    EXPECT_EQ(m.controls.data[0].conType, 1);
    EXPECT_EQ(m.controls.data[0].flags, 1);
    EXPECT_EQ(m.controls.data[0].swOn, 2000);
    EXPECT_EQ(m.controls.data[0].swOff, -2500);
    EXPECT_EQ(m.controls.data[1].controlId, 9);
    EXPECT_EQ(m.controls.data[1].flags, 2);
    // 3000 is also what a record holds when its points are not taken over, as
    // ControlsCompareTypesAndTakeTheirSettingsByType shows for ids 12 and 5.
    EXPECT_EQ(m.controls.data[1].swOn, 3000);  // a switch keeps its points
    // Bit n stands for the control with id n. Zero means that the types in the file match those of
    // the transmitter, which for Sa rests on the value set in the fixture's constructor.
    EXPECT_EQ(m.controlDifferent, 0u);

    // After the parse.
    EXPECT_EQ(m.runState, 1);
    EXPECT_TRUE(m.logFlags & LOG_JUST_LOADED);
    // A load must not count as a change to the model, although it fills in nearly every member.
    EXPECT_EQ(m.modelChanged, 0);
    ASSERT_EQ(m.flightModeCount, 1);
    EXPECT_EQ(text(m.flightModes[0].label), "Default");
    // One alarm after the first load and still one after saving and reloading: the receiver's
    // alarm must not be added again when the file already has it.
    ASSERT_EQ(m.alarms.count, 1);
    EXPECT_EQ(m.alarms.data[0].sensorParam, 1);
}

}  // namespace

// Adds a known transmitter set-up to the temporary folder of ModelFileTest. The tests compare the
// model with the global config as well as with the file, so the types in config decide some of the
// expected results.
class ModelFileSections : public ModelFileTest {
protected:
    // The base class and its TempUserDir are constructed first, so this assignment comes last and
    // is what a test body starts with. A test that needs another type of Sa sets it itself.
    ModelFileSections()
    {
        // Fixed effective types of P1 and Sa, whatever ran before.
        config.switchTypes[0] = CONTROL_NONE;
    }
};

// Load, check, save, load into a second model, check, save again. The checks catch members that
// are lost or altered on the way, and comparing the two saved texts catches whatever the checks do
// not look at but the writer does not reproduce.
TEST_F(ModelFileSections, EachModelTypeLoadsItsKeysAndSavesTheSameFileTwice)
{
    for (const TypeCase& c : TYPE_CASES) {
        SCOPED_TRACE(c.file);
        StandInLog::clear();
        Model m(24);
        ASSERT_EQ(loadText(m, c.file, modelDocument(c.modelType, c.section)), 0);
        EXPECT_STREQ(m.filename, c.file);  // the name it was opened by, not "Filename"
        expectModelWideSections(m, c.modelType);
        c.check(m);
        ASSERT_EQ(m.lua.count, 1u);  // the application record, no values
        EXPECT_EQ(m.lua.data[0].appID, 5);
        EXPECT_EQ(m.lua.data[0].params, nullptr);
        // A load also writes to the global config, not just to m: colorP2 2, controlK 3 and
        // controlL 4 from the model reappear here. The items are indexed by id minus one, so Sk,
        // id 19, is items[18].
        EXPECT_EQ(config.colorProfile, 2);            // the model's colour profile is applied
        EXPECT_EQ(config.control.items[18].type, 3);  // Sk and Sl take the model's types
        EXPECT_EQ(config.control.items[19].type, 4);

        ASSERT_EQ(m.save(true), 0);
        // Has to be copied before the second save, which writes to the same file name.
        const std::string first = modelFile(c.file);
        // After a successful save no temporary file may be left in the folder.
        EXPECT_FALSE(exists(tempFileName("tmp")));
        // A new object, so that a member missing from the saved file cannot be hidden by a value
        // left over from the first load.
        Model again(24);
        ASSERT_EQ(again.load(c.file, false), 0);
        expectModelWideSections(again, c.modelType);
        c.check(again);
        ASSERT_EQ(again.save(true), 0);
        // Byte equality: what the writer produces must be a fixed point, including key order and
        // number format.
        EXPECT_EQ(modelFile(c.file), first);
    }
}

// Looks for text fragments in the saved file one after the other. Most are just the start of a
// section, enough to pin its name, its leading "Type" and the member after it.
TEST_F(ModelFileSections, WritesSectionsInOrderWithTypeFirstAndDataSecond)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "aero.jsn", aeroDocument()), 0);
    ASSERT_EQ(m.save(true), 0);
    const std::string file = modelFile("aero.jsn");
    // Listed in the order of the file. Neighbouring literals without a comma between them form one
    // entry, as for "Audio" and "Controls", so a comma dropped by accident would merge two
    // fragments into one that is never found.
    const char* const members[] = {
        R"({"Global":{"Type":"Global","Version":3867,"TxVers":"6.03",)",
        R"("Type-Specific":{"Type":"Type-Specific","Model-Type":"Aero","Wing-Type":3,)",
        R"("Common":{"Type":"Common","Model-Time2":3600,)",
        R"("Commands":{"Type":"Commands","Data":[]})",
        R"("Servos":{"Type":"Servos","Data":[{"Type":"Servo","Index":0,"Servo-Code":257,)",
        R"("LogSwitch":{"Type":"LogSwitch","Data":[{"Type":"Log-Sw","Index":0,)",
        R"("Tel-Ctrl":{"Type":"TelemControl","Data":[{"Type":"Tel-Ctrl","Index":0,"Enabled":0,"Label":"",)",
        R"("Event-Sounds":{"Type":"Event-Sounds","Data":[]})",
        R"("Functions":{"Type":"Functions","Data":[]})",
        R"("Mixes-Main":{"Type":"Mixes-Main","Data":[]})",
        R"("Timers":{"Type":"Timers","Data":[]})",
        R"("Telem-Detect":{"Type":"Telem-Detect","Data":[{"Type":"Telem-Dx","ID":5,"Param":1,"Saving":1,)",
        R"("Telem-Voice":{"Type":"Telem-Voice","Data":[]})",
        R"("VKMData":{"Type":"VKMData","Data":[[0,0,0,0,0,0,"","",0],)",
        R"("Alarms":{"Type":"Alarms","Data":[{"Type":"Alarm","Active":0,)",
        R"("CtrlSound":{"Type":"CtrlSound","Data":[["0,0,0,1,1,4000,-1,0",0,""],)",
        R"("Flight-Modes":{"Type":"Flight-Modes","Data":[{"Type":"Fl-Mode","ID":1,"Label":"Default",)",
        R"("Function-Specs":[])",
        R"("Mixes-Values":[])",
        R"("Displayed-Telemetry":[])",
        R"("SnapRolls":[{"Type":"SnapRoll","Flight-Mode":0,)",
        R"("Accel":{"Type":"Accel","Filter":[3,4,5],"Rate":[150,200,250],"DeadZ":[10,20,30],"NeutrZ":[-10,0,45]})",
        R"("Audio":{"Type":"Audioplay","Path":"Audio/Music","Next":"20,0,0,0,1,4000,-1,-1",)"
        R"("Prev":"19,0,0,0,1,-4000,-1,-1","Cont":1})",
        R"("VoiceRec":{"Type":"VoiceRec","PTT":"18,0,0,0,1,4000,-1,-1","Mode":2,"Active":5})",
        R"("User-Menu":{"Type":"User-Menu","Data":[3,7,12]})",
        R"("Vario":{"Type":"Vario","Mode":0,)",
        R"("Voice":{"Type":"Voice","Timer-ID":0,)",
        R"("Sequence":[{"Type":"Seq","ID":1,)",
        R"("Lua":[{"Type":"Lua-Props","appID":5,"data":[]}])",
        R"("Lua-Ctrl":{"Type":"Lua-Ctrl","Data":[[0,0,"",""],)",
        R"("Controls":{"Type":"Controls","Data":[{"ID":1,"Con-Type":1,"Butt-Mem":0,"Req-Pos":1,"Sw-On":2000,)"
        R"("Sw-Off":-2500},{"ID":9,"Con-Type":0,"Butt-Mem":0,"Req-Pos":2,"Sw-On":3000,"Sw-Off":-3000}]}})",
    };
    // End of the last fragment found. Searching from here and not from the start is what makes the
    // order part of the test: a section written too early is not seen any more.
    size_t at = 0;
    for (const char* member : members) {
        const size_t found = file.find(member, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << member;
        // On a miss the position stays put, so the fragments after it are still checked and one
        // missing section gives one failure.
        if (found != std::string::npos)
            at = found + std::strlen(member);
    }
    // The last fragment includes the closing braces of the file, so this holds only if nothing is
    // written after "Controls".
    EXPECT_EQ(at, file.size());
    // Every switch of the Common section, the Morse table whole.
    EXPECT_NE(file.find(R"("Rellix":["17,0,0,0,1,4000,-1,-1",1,4242,1,"on.wav","off.wav",7])"),
              std::string::npos);
    // An entry is the file name and its bit of morseEnabled; bit 1 of 0x03FFFFFE gives the 1
    // behind "b.wav". The whole saved text is printed on failure.
    EXPECT_NE(file.find(R"(["b.wav",1],["Capacity.wav",1],)"), std::string::npos) << file;
    // "Filename" is written with the name the model was opened by. The model type is a number
    // here, whereas "Type-Specific" spells it as "Aero".
    EXPECT_NE(file.find(R"("Filename":"aero.jsn","Model-Type":1})"), std::string::npos);
}

// Loads a document and a copy with the letter case of its keys flipped, and expects both to save
// as the same bytes. That also shows that the spelling of the keys in a saved file comes from the
// writer and not from what was read.
TEST_F(ModelFileSections, KeysAndTypesInAnotherLetterCaseLoadTheSame)
{
    // Flips the case of every key and of the two Type strings; other values stay.
    auto flipCase = [](const std::string& doc) {
        std::string out = doc;
        // The latest key in its original spelling, because it is copied before the flip; the
        // comparison with "Type" and "Model-Type" depends on that.
        std::string lastKey;
        for (size_t i = 0; i < out.size(); i++) {
            if (out[i] != '"')
                continue;
            // Takes the next quote as the end of the string, so the document may not contain
            // escaped quotes or unpaired ones.
            const size_t end = out.find('"', i + 1);
            // A string is a key when a colon follows its closing quote directly; the documents
            // therefore must have no blank between the two.
            const bool key = end + 1 < out.size() && out[end + 1] == ':';
            // The colon in front keeps strings inside arrays out, where lastKey would still name
            // the key of the array.
            const bool typeValue
                = !key && out[i - 1] == ':' && (lastKey == "Type" || lastKey == "Model-Type");
            if (key)
                lastKey = out.substr(i + 1, end - i - 1);
            if (key || typeValue) {
                // Length and positions stay the same, so i and end remain valid. "Model-Type"
                // becomes "mODEL-tYPE"; the hyphen passes through toupper unchanged.
                for (size_t k = i + 1; k < end; k++) {
                    char& c = out[k];
                    c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                    : static_cast<char>(std::toupper(c));
                }
            }
            // Jumps to the closing quote, which the loop then steps over. Without this it would be
            // taken for the opening quote of the next string.
            i = end;
        }
        return out;
    };
    for (const TypeCase& c : TYPE_CASES) {
        SCOPED_TRACE(c.file);
        const std::string doc = modelDocument(c.modelType, c.section);
        const std::string flipped = flipCase(doc);
        // Proves that the flip did something; otherwise the test would compare a document with
        // itself and pass.
        ASSERT_NE(flipped.find(R"("tYPE":"gLOBAL")"), std::string::npos);
        Model plain(24), other(24);
        ASSERT_EQ(loadText(plain, c.file, doc), 0);
        ASSERT_EQ(plain.save(true), 0);
        // Both models use the same file name, so the text is kept before the flipped document
        // overwrites it.
        const std::string saved = modelFile(c.file);
        ASSERT_EQ(loadText(other, c.file, flipped), 0);
        expectModelWideSections(other, c.modelType);
        c.check(other);
        ASSERT_EQ(other.save(true), 0);
        EXPECT_EQ(modelFile(c.file), saved);
    }
}

// A load marks a model that comes from an older version or from another transmitter. The mark is
// the version number found in the file, and 0 when there is nothing to report.
TEST_F(ModelFileSections, GlobalSetsTheTransmitterDifferentMark)
{
    struct Case {
        const char* name;
        // A std::string, since some rows append the transmitter's own id at run time.
        std::string keys;
        int16_t mark;
    };
    const std::string ownId = std::to_string(static_cast<int>(TRANSMITTER_ID));
    // Three rules in eight rows. A version below 3867 gives the mark whatever the id, 3867 gives
    // it only with a non-zero integer id that is not the own one, and a missing version gives 0.
    // The version counts in 16 bits: 69403 is 65536 + 3867 and so is treated as 3867.
    const Case cases[] = {
        {"no version", R"("txID":1)", 0},
        {"older version", R"("Version":3000)", 3000},
        {"older version, own id", R"("Version":3866,"txID":)" + ownId, 3866},
        {"this version, another transmitter", R"("Version":3867,"txID":12345)", 3867},
        {"this version, no id", R"("Version":3867,"txID":0)", 0},
        {"this version, own id", R"("Version":3867,"txID":)" + ownId, 0},
        {"this version, id of another kind", R"("Version":3867,"txID":"12345")", 0},
        {"low 16 bits of the version", R"("Version":69403,"txID":)" + ownId, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        // A value that no row expects, so a 0 afterwards has been written by the load and is not
        // left over.
        m.transmitterDifferent = 99;
        ASSERT_EQ(loadText(m, "tx.jsn", R"({"Global":{"Type":"Global",)" + c.keys + "}}"), 0);
        EXPECT_EQ(m.transmitterDifferent, c.mark);
    }
}

// Each row puts a few keys into an otherwise empty "Common" section, so whatever the check sees
// comes from those keys or from the defaults.
TEST_F(ModelFileSections, CommonTakesItsLimitsAndPreferences)
{
    struct Case {
        const char* name;
        const char* keys;
        void (*check)(const Model& m);
    };
    const Case cases[] = {
        {"model time in seconds", R"("Model-Time2":3600)",
         [](const Model& m) { EXPECT_EQ(m.modelTime, 3600000u); }},
        {"milliseconds win", R"("Model-Time":500,"Model-Time2":10)",
         [](const Model& m) { EXPECT_EQ(m.modelTime, 500u); }},
        {"throttle cut clamped", R"("Throtle-Cut-Value":9000,"Throtle-Idle-Value":-9000)",
         [](const Model& m) {
             // The two values are limited and not rejected: 9000 becomes 8000 and -9000 becomes
             // -4000.
             EXPECT_EQ(m.throttleCutValue, 8000);
             EXPECT_EQ(m.throttleIdleValue, -4000);
         }},
        {"trainer channel capped, negative kept",
         R"("Tr-Switches":[["1,0,0,1,1,0,-1,0",1,30],["1,0,0,1,1,0,-1,0",1,-3]])",
         [](const Model& m) {
             // There is an upper limit but no lower one: 30 is cut to the 24 channels of the model
             // while -3 is stored as it is.
             EXPECT_EQ(m.trSwitches[0].channel, 24);
             EXPECT_EQ(m.trSwitches[1].channel, -3);
         }},
        {"time reset and image transparency clamped", R"("Time-Reset":7,"ImgBgT":300)",
         [](const Model& m) {
             EXPECT_EQ(m.timeReset, 3);
             EXPECT_EQ(m.imgBgT, 100);
         }},
        {"low bytes", R"("ClockPar":259,"ColorP2":258,"MPUiOpacity":-1)",
         [](const Model& m) {
             // These three keep the low byte instead of being clamped: 259 is 256 + 3, 258 is 256
             // + 2, and -1 turns into 255. Compare "ImgBgT" above, where 300 becomes 100.
             EXPECT_EQ(m.clockPar, 3);
             EXPECT_EQ(m.colorP2, 2);
             EXPECT_EQ(m.mpUiOpacity, 255);
         }},
        {"Rellix without its channel", R"("Rellix":["0,0,0,0,1,4000,-1,0",0,1])",
         [](const Model& m) { EXPECT_EQ(m.rcSwitchChannel, 0); }},
        {"Morse entries past 26 ignored",
         R"("Alrm-Morse-Files":[)"
         R"(["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],)"
         R"(["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],)"
         R"(["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["a",1],["z",0],["x",0]])",
         [](const Model& m) {
             // The list has 25 entries "a", then "z" as number 26 and "x" as number 27. The last
             // slot must hold "z"; a reader that ran on would have stored "x" somewhere.
             EXPECT_STREQ(m.morseFiles[25], "z");
             // Bits 0 to 24 for the 25 enabled entries; bit 25 is clear because "z" has 0.
             EXPECT_EQ(m.morseEnabled, 0x01FFFFFFu);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        ASSERT_EQ(loadText(m, "common.jsn",
                           std::string(R"({"Global":{"Type":"Global"},"Common":{"Type":"Common",)") + c.keys
                               + "}}"),
                  0);
        c.check(m);
    }
}

// Calls loadControls directly on a parsed object, so nothing else of a load runs. It covers which
// records are kept, which marks are set or cleared, and which settings depend on the type of the
// control.
TEST_F(ModelFileSections, ControlsCompareTypesAndTakeTheirSettingsByType)
{
    // Switches are indexed by id minus 9, so Sc with id 11 is entry 2.
    config.switchTypes[2] = CONTROL_BUTTON;   // Sc (id 11)
    config.switchTypes[3] = CONTROL_SWITCH3;  // Sd (id 12)
    // Put back in the last line of the test.
    const int32_t savedProportional = config.proportionalTypes[0];
    config.proportionalTypes[0] = CONTROL_PROPORTIONAL2;  // P1 (id 1)

    Model m(24);
    // Marks set beforehand show which ones the call clears, besides those it sets.
    m.controlDifferent = (1u << 26) | (1u << 12) | (1u << 5);  // Sp's mark, Sd's, P5's
    // A record that is there already. Six are expected at the end, one per accepted record of the
    // text, so the list is replaced and not extended.
    m.controls.append(ControlSuplement());
    JsonDoc doc(
        R"({"Data":[)"
        R"({"ID":1,"Con-Type":1,"Sw-On":1000,"Sw-Off":-5000},)"  // differs; proportional: points taken
        R"({"ID":11,"Con-Type":5,"Butt-Mem":1,"Req-Pos":9},)"    // same; a button latches
        R"({"ID":12,"Butt-Mem":1,"Sw-On":10,"Sw-Off":-10},)"     // no type: mark cleared, no latch, no points
        R"({"ID":5,"Con-Type":7,"Sw-On":100},)"                  // same; one point only: none taken
        R"({"ID":26,"Con-Type":0},)"                             // Sp: the mark stays
        R"({"ID":17},{"ID":99},{"Con-Type":1},7,)"  // absent control, unknown id, no id, no object
        R"({"ID":19,"Con-Type":2}]})");             // Sk differs but is past the first 18
    ASSERT_EQ(doc.result, JSON_OK);
    EXPECT_EQ(m.loadControls(doc.object()), 0);

    // P1 gained its mark because its type differs. The marks of ids 12 and 5 are gone, the first
    // for lack of a type and the second for a matching one. Id 26 keeps its mark, and Sk, id 19,
    // gets none in spite of its different type.
    EXPECT_EQ(m.controlDifferent, (1u << 26) | (1u << 1));
    ASSERT_EQ(m.controls.count, 6);
    const ControlSuplement* c = m.controls.data;
    EXPECT_EQ(c[0].conType, 1);
    EXPECT_EQ(c[0].swOn, 1000);
    // -5000 is limited to -4000.
    EXPECT_EQ(c[0].swOff, -4000);
    EXPECT_EQ(c[1].controlId, 11);
    // "Req-Pos" 9 is limited to 3 and shares the flags with the latch mark, which is taken here
    // because the control is a button.
    EXPECT_EQ(c[1].flags, CONTROLSUP_BUTT_MEM | 3);
    EXPECT_EQ(c[2].flags, 0);
    EXPECT_EQ(c[2].swOn, 3000);
    EXPECT_EQ(c[3].swOn, 3000);
    EXPECT_EQ(c[4].controlId, 26);
    // Sixth and last: records are stored in file order, and the four unusable entries in between
    // leave no gap.
    EXPECT_EQ(c[5].controlId, 19);

    // No "Data": nothing changes.
    JsonDoc empty(R"({"Type":"Controls"})");
    EXPECT_EQ(m.loadControls(empty.object()), 0);
    EXPECT_EQ(m.controls.count, 6);
    config.proportionalTypes[0] = savedProportional;
}

// A model without control records still writes the section, taking type, switch points and
// required position from the controls of the transmitter.
TEST_F(ModelFileSections, ControlsWithoutRecordsAreWrittenFromTheTransmitter)
{
    // Replaces the CONTROL_NONE from the fixture's constructor, so that Sa is present and gets
    // written.
    config.switchTypes[0] = CONTROL_SWITCH3;  // Sa
    config.control.items[8].setSwitchOnOff(1000, -1000);
    config.control.items[8].setRequiredPosition(REQUIRED_HIGH, false);
    Model m(24);
    const std::string written = writeJson([&](Json& j) { m.saveControls(j); });
    // rfind with position 0 can match at the start only, so this is a "begins with" test.
    EXPECT_EQ(written.rfind(R"({"Type":"Controls","Data":[{"ID":1,)", 0), 0u) << written;
    EXPECT_NE(written.find(R"({"ID":9,"Con-Type":4,"Butt-Mem":0,"Req-Pos":2,"Sw-On":1000,"Sw-Off":-1000})"),
              std::string::npos);
    EXPECT_EQ(written.find(R"("ID":17,)"), std::string::npos);  // Si is absent
    EXPECT_NE(written.find(R"("ID":26,)"), std::string::npos);
}

// The loader adds to the list it finds and stops at 57 entries in all, one of which is there
// beforehand.
TEST_F(ModelFileSections, UserMenuAppendsUpTo57ClampedEntries)
{
    Model m(24);
    std::string data;
    // Entry 1 is 99 and entry 2 is -4, one beyond each limit; the others count from 0 to 49 and
    // start again.
    for (int i = 0; i < 60; i++)
        data += (i ? "," : "") + std::to_string(i == 1 ? 99 : i == 2 ? -4 : i % 50);
    JsonDoc doc(R"({"Type":"User-Menu","Data":[)" + data + "]}");
    ASSERT_EQ(doc.result, JSON_OK);
    m.userMenu.append(40);
    m.loadUserMenu(doc.object());
    ASSERT_EQ(m.userMenu.count, 57);
    EXPECT_EQ(m.userMenu.data[0], 40);
    // The appended 40 shifts everything by one, so data[2] is entry 1 of the text, 99 limited to
    // 56, and data[3] is entry 2, -4 raised to 0. The last slot, data[56], holds entry 55, and 55
    // % 50 is 5.
    EXPECT_EQ(m.userMenu.data[2], 56);
    EXPECT_EQ(m.userMenu.data[3], 0);
    EXPECT_EQ(m.userMenu.data[56], 5);

    JsonDoc stop(R"({"Data":[1,"2",3]})");
    Model n(24);
    n.loadUserMenu(stop.object());
    // Reading ends at the first item that is not an integer; the 3 behind "2" is not taken.
    EXPECT_EQ(n.userMenu.count, 1);
}

TEST_F(ModelFileSections, SmallObjectsClampTheirValues)
{
    Model m(24);
    // The arrays are too short, too long or hold a text, and the axes are filled one by one: a bad
    // or missing element gives that axis its default and does not affect the next. The fourth
    // "NeutrZ" value has no axis and is ignored.
    JsonDoc accel(R"({"Filter":[11,-1],"Rate":[500,"x",7],"DeadZ":[101],"NeutrZ":[-91,91,5,6]})");
    m.loadAccelerometer(accel.object());
    EXPECT_EQ(m.accel.axes[0].filter, 10);
    EXPECT_EQ(m.accel.axes[1].filter, 0);
    EXPECT_EQ(m.accel.axes[2].filter, 1);  // missing: default
    EXPECT_EQ(m.accel.axes[0].rate, 400);
    EXPECT_EQ(m.accel.axes[1].rate, 100);  // not an integer: default
    EXPECT_EQ(m.accel.axes[2].rate, 7);
    EXPECT_EQ(m.accel.axes[0].deadZone, 100);
    EXPECT_EQ(m.accel.axes[0].neutral, -90);
    EXPECT_EQ(m.accel.axes[1].neutral, 90);
    EXPECT_EQ(m.accel.axes[2].neutral, 5);

    JsonDoc voice(R"({"PTT":"bad","Mode":5,"Active":-1})");
    // Assigned first, so the check shows that an unreadable "PTT" text clears the switch and does
    // not leave the old one.
    m.voiceRec.ptt.setSwitchFunc(1, 2, 0);
    m.loadVoiceRecSettings(voice.object());
    EXPECT_FALSE(m.voiceRec.ptt.isAssigned());
    EXPECT_EQ(m.voiceRec.mode, 2);
    // Not limited like the mode: -1 is stored as 32 set bits.
    EXPECT_EQ(m.voiceRec.active, 0xFFFFFFFFu);

    JsonDoc audio(R"({"Path":7,"Cont":0})");
    // Sets both members so that the two outcomes can be told apart: a "Path" that is not a text
    // leaves the old path, whereas "Cont" 0 clears a flag that was set.
    m.audio.path = "Keep";
    m.audio.flags |= AUDIO_CONT;
    m.loadAudioSettings(audio.object());
    EXPECT_EQ(text(m.audio.path), "Keep");
    EXPECT_EQ(m.audio.flags & AUDIO_CONT, 0);
}

}  // namespace test_modelfile_sections
