// The model file's telemetry and sound records (sensor values, main-screen
// items, telemetry controls, VKM slots, app controls, alarms, event and
// control sounds, voice output, vario) through real files: the full-feature
// fixture both ways, every member written as read, and the one-line changes
// that reject or are ignored.

#include <cstring>

#include "test_telemetrysound_support.h"

namespace test_modelfile_telemetrysound {

using namespace modelfile;
using namespace telemetrysound;

namespace {

// Loads one large fixture and compares sensors, screen items, controls, slots, alarms, sounds and
// voice output with fixed values, then does the same after a save and a reload. Further tests
// change that fixture by one piece of text at a time: some changes must reject the whole file,
// others must be ignored or limited while the rest still loads. The helpers here each cover one
// group of records and are run together by expectFull. Sensor values are expected in sorted order,
// not in file order, so the indexes used throughout refer to the sorted list.
void expectSensors(const Model& m)
{
    ASSERT_EQ(m.telemDetect.count, 5);
    EXPECT_TRUE(m.telemDetect.flags & VECTOR_SORTED);
    const Telemetry& name = m.telemDetect.data[0];
    EXPECT_EQ(name.id, static_cast<uint32_t>(ESC));
    EXPECT_EQ(name.param, 0);
    EXPECT_STREQ(name.label, "ESC 80A");
    const Telemetry& altitude = m.telemDetect.data[2];
    EXPECT_EQ(altitude.param, 2);
    EXPECT_EQ(altitude.flags, 0x08);  // "Trig" only
    EXPECT_EQ(altitude.priority, 1);
    EXPECT_EQ(altitude.decimals, 2);
    EXPECT_STREQ(altitude.unit, "m");
    EXPECT_EQ(altitude.unitIndex, 2);
    EXPECT_EQ(altitude.dataType, 4);
    EXPECT_EQ(altitude.age, 255);  // no value yet
    EXPECT_EQ(m.telemDetect.data[3].flags, 0x01 | 0x08 | 0x10);
    const Telemetry& temp = m.telemDetect.data[4];  // the top-bit id sorts last
    // Ids sort as unsigned numbers. Read as signed, this one would be negative and come first.
    EXPECT_EQ(temp.id, 0xA0C0A821u);
    // The literal is split because a hex escape takes every hex digit that follows, and "C" is
    // one. The degree sign is a single byte in this unit, while the VKM units further down hold it
    // as two bytes of UTF-8.
    EXPECT_STREQ(temp.unit,
                 "\xB0"
                 "C");
}

// The low part of the flags is the item type and DISPLAYED_DBL_SIZE is added to it, so both are
// checked in one comparison. Items are kept per flight mode.
void expectDisplayedItems(const Model& m)
{
    ASSERT_EQ(m.flightModes[0].displayedItems.count, 3);
    const TimerTelemList& timer = m.flightModes[0].displayedItems.data[0];
    EXPECT_EQ(timer.flags, 1 | DISPLAYED_DBL_SIZE);
    EXPECT_EQ(timer.id, 1);
    const TimerTelemList& sensor = m.flightModes[1].displayedItems.data[0];
    EXPECT_EQ(sensor.flags, 2 | DISPLAYED_DBL_SIZE);
    EXPECT_EQ(sensor.id, TOP_BIT_DEVICE);
    EXPECT_EQ(sensor.param, 3);
    // -1 is also the id that an item without "ID" ends up with.
    EXPECT_EQ(m.flightModes[1].displayedItems.data[1].id, -1);
    ASSERT_EQ(m.flightModes[2].displayedItems.count, 2);
    EXPECT_EQ(m.flightModes[2].displayedItems.data[0].flags, 4);
    EXPECT_EQ(m.flightModes[2].displayedItems.data[0].id, 305419896);
}

// Bit 0x02 of the flags selects which data counts: prop when it is set, bin when it is clear.
// Controls are found by their index in the file and there are sixteen.
void expectTelemetryControls(const Model& m)
{
    ASSERT_EQ(m.telemControls.count, 16);
    const TelemetryControl& rx = m.telemControls.data[0];
    EXPECT_EQ(rx.flags, 0x02);  // proportional, not enabled
    EXPECT_EQ(rx.sensorId, 0u);
    EXPECT_EQ(rx.param, 4);
    EXPECT_EQ(rx.sw.id, 9);
    EXPECT_EQ(rx.prop.low, -100);
    EXPECT_EQ(rx.prop.high, 1000);
    const TelemetryControl& sw = m.telemControls.data[5];
    EXPECT_EQ(sw.flags, 0x01);  // enabled, switch-like
    EXPECT_EQ(text(sw.label), "Ctrl 5");
    EXPECT_EQ(sw.sensorId, static_cast<uint32_t>(ESC + 5));
    EXPECT_EQ(sw.decimals, 2);
    EXPECT_EQ(sw.defaultValue, -15);
    // The numbers follow the index, so a record put in the wrong slot is noticed: "Bin-Data" of
    // control 2 is 2, 22, -498, 2 and that of control 5 gives 2, 25, -495, 5.
    EXPECT_EQ(sw.bin.condition, 2);
    EXPECT_EQ(sw.bin.delay, 25);
    EXPECT_EQ(sw.bin.threshold, -495);
    EXPECT_EQ(sw.bin.hysteresis, 5);
    EXPECT_EQ(m.telemControls.data[10].prop.smoothing, 10);
    EXPECT_STREQ(m.telemControls.data[15].shortName, "M16");  // kept from the model
}

// Both kinds of slot are written as bare arrays and read by position, so the order of the members
// is part of the format. An unused slot has device or app id 0.
void expectSlots(const Model& m)
{
    const VKMParam& current = m.vkmData[0];
    // The fixture has this id in decimal as 287454020. The next five numbers of the array are pin,
    // protocol, index, address and size, followed by label, unit and decimals.
    EXPECT_EQ(current.deviceId, 0x11223344u);
    EXPECT_EQ(current.pin, 1);
    EXPECT_EQ(current.protocol, 2);
    EXPECT_EQ(current.index, 3);
    EXPECT_EQ(current.address, 7);
    EXPECT_EQ(current.flags, 2);
    EXPECT_STREQ(current.label, "Current");
    EXPECT_STREQ(current.unit, "A");
    EXPECT_EQ(current.decimals, 1);
    EXPECT_EQ(current.dataMarker, 0xFF);  // no value received
    EXPECT_STREQ(m.vkmData[1].unit,
                 "\xC2\xB0"
                 "C");
    // The cast reads the stored byte as signed, so the comparison with -1 works whichever
    // signedness the member has.
    EXPECT_EQ(static_cast<int8_t>(m.vkmData[1].decimals), -1);
    EXPECT_EQ(m.vkmData[3].deviceId, 0u);

    const LuaControl& gear = m.luaCtrl[4];
    // The file holds this id as -559038737, the same 32 bits read as a signed number.
    EXPECT_EQ(gear.appId, 0xDEADBEEFu);
    EXPECT_EQ(gear.slot, 10);
    EXPECT_EQ(text(gear.label), "Gear");
    EXPECT_STREQ(gear.shortName, "G");
    EXPECT_STREQ(m.luaCtrl[1].shortName, "Smk");
    EXPECT_EQ(m.luaCtrl[2].appId, 0u);
}

// Expects the alarms in file order. State and settings are packed into one byte each and compared
// whole, which also proves that the bits not mentioned are clear.
void expectAlarms(const Model& m)
{
    ASSERT_EQ(m.alarms.count, 3);
    const AlarmSound& rx = m.alarms.data[0];
    EXPECT_EQ(rx.threshold, 480);
    EXPECT_EQ(rx.vibration, 1);
    EXPECT_STREQ(rx.file, "Low_U.wav");
    const AlarmSound& altitude = m.alarms.data[1];
    EXPECT_EQ(altitude.sensorId, static_cast<uint32_t>(ESC));
    EXPECT_EQ(altitude.sensorParam, 2);
    EXPECT_EQ(altitude.sw.id, 9);
    // The type takes bits 0 to 2 and the repetition bits 3 and 4: 4 + 16 + 32 + 128 is 180.
    EXPECT_EQ(altitude.settings, 4 | 2 << 3 | 0x20 | 0x80);  // SType, Repeat, Var-Greater, Thro-Idle
    EXPECT_EQ(altitude.state, 0x01 | 0x02 | 0x04);           // Active, Voice, raised-since-allowed
    EXPECT_EQ(altitude.decimals, 1);
    EXPECT_EQ(altitude.threshold, 1200);
    EXPECT_EQ(altitude.vibration, 3);
    EXPECT_EQ(altitude.raised, 0);
    EXPECT_STREQ(altitude.file, "altitude.wav");
    const AlarmSound& preflight = m.alarms.data[2];
    EXPECT_EQ(preflight.state, 0x04 | 0x08);  // Prefl
    // Zero is a real value for type and repetition here. An alarm that lacks those keys gets type
    // 2 and repetition 1 instead.
    EXPECT_EQ(preflight.settings, 0);
    EXPECT_EQ(preflight.threshold, -25);
}

void expectSounds(const Model& m)
{
    ASSERT_EQ(m.eventSounds.count, 3);
    const EventSound& horn = m.eventSounds.data[0];
    EXPECT_EQ(horn.sw.id, 9);
    EXPECT_EQ(horn.delay, 25);
    EXPECT_EQ(horn.repeat, 1);
    EXPECT_STREQ(horn.file, "horn.wav");
    // 250 is the largest delay the loader lets through, so the limit itself must be accepted
    // unchanged.
    EXPECT_EQ(m.eventSounds.data[2].delay, 250);
    EXPECT_EQ(m.eventSounds.data[2].sw.sourceKind, 3);

    // Control ids run from 1 to 6 and the kinds repeat 1, 2, 3, so each slot has its own pair;
    // slot 5 is control 6 with kind 3.
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(m.ctrlSound[i].control.id, i + 1);
        EXPECT_EQ(m.ctrlSound[i].kind, i % 3 + 1);
    }
    EXPECT_TRUE(m.ctrlSound[0].control.flags & SWITCH_PROPORTIONAL);
    EXPECT_TRUE(m.ctrlSound[2].control.flags & SWITCH_REVERSED);
    EXPECT_STREQ(m.ctrlSound[1].file, "position.wav");
    EXPECT_STREQ(m.ctrlSound[3].file, "");
    EXPECT_EQ(m.ctrlSound[5].control.threshold, 2000);
}

void expectVoice(const Model& m)
{
    ASSERT_EQ(m.telemVoice.count, 5);
    // The kind T is stored one bit up, with bit 0 set by the load: T 2 gives 5, T 4 gives 9.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(m.telemVoice.data[i].flags, 2 * i + 1) << i;  // kind 2T + 1
    EXPECT_EQ(m.telemVoice.data[4].deviceId, 0xA0C0A821u);
    EXPECT_EQ(m.telemVoice.data[3].sw.id, 11);
    // Passes only if both bits are clear.
    EXPECT_FALSE(m.telemVoice.data[0].sw.flags & (SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED));

    const VoiceConfig& v = m.voice;
    EXPECT_EQ(v.timerId, 4);
    EXPECT_EQ(v.timerSwitch.id, 9);
    EXPECT_EQ(v.timerPrev, 1);
    EXPECT_EQ(v.timeout, 45);
    EXPECT_EQ(v.repeatSwitch.id, 10);
    EXPECT_EQ(v.trigSwitch.id, 11);
    // U-Rx [Rep 1, Trig 0, 2]: bit 1, bits 2-3 = 2; A1 [0, 1]: bit 4; A2 [1, 1]: bits 7 and 6.
    EXPECT_EQ(v.builtinMarks, 0x02 | 2 << 2 | 0x10 | 0x80 | 0x40);
    // Two bits for each input, A1 in the lowest: 3 + 4 is 7.
    EXPECT_EQ(v.builtinPriorities, 3 | 1 << 2);  // A1 3, A2 1

    const Vario& vario = m.vario;
    EXPECT_EQ(vario.mode, 2);
    EXPECT_EQ(vario.settingsSwitch.id, 10);
    EXPECT_EQ(vario.settings[0].sensorId, static_cast<uint32_t>(ESC));
    EXPECT_EQ(vario.settings[0].deadZoneNeg, -5);
    EXPECT_EQ(vario.settings[0].enabled, 1);
    EXPECT_EQ(vario.settings[1].sensorParam, 1);
    EXPECT_EQ(vario.settings[1].centre, 10);
    EXPECT_EQ(vario.settings[1].decimals, 2);
    EXPECT_EQ(vario.settings[1].enabled, 0);
    EXPECT_EQ(vario.settings[2].decimals, 5);
}

// An ASSERT inside one of these helpers ends that helper alone, so the remaining groups are still
// checked after a wrong count.
void expectFull(const Model& m)
{
    expectSensors(m);
    expectDisplayedItems(m);
    expectTelemetryControls(m);
    expectSlots(m);
    expectAlarms(m);
    expectSounds(m);
    expectVoice(m);
}

}  // namespace

class ModelFileTelemetrySound : public ModelFileTest {};

// The second model is filled from the saved file alone. Equal bytes after the second save cover
// members that expectFull does not compare.
TEST_F(ModelFileTelemetrySound, FullFixtureLoadsSavesAndReloadsByteIdentically)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "full.jsn", fullDocument()), 0);
    expectFull(m);
    EXPECT_TRUE(m.checkIntegrity());
    ASSERT_EQ(m.save(true), 0);
    // Kept here because the second save goes to the same file.
    const std::string first = modelFile("full.jsn");

    Model again(24);
    ASSERT_EQ(again.load("full.jsn", false), 0);
    expectFull(again);
    ASSERT_EQ(again.save(true), 0);
    EXPECT_EQ(modelFile("full.jsn"), first);
}

// Compares text with text: the name and value of each member from the fixture must occur in the
// saved file exactly so. Key order, number format and defaults written out are therefore part of
// what is tested, and the fixture has to be in the writer's own form.
TEST_F(ModelFileTelemetrySound, WritesEveryMemberOfTheseSectionsAsRead)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "full.jsn", fullDocument()), 0);
    ASSERT_EQ(m.save(true), 0);
    const std::string saved = modelFile("full.jsn");
    for (const Member& member : members()) {
        const std::string written = "\"" + std::string(member.name) + "\":" + member.value;
        EXPECT_NE(saved.find(written), std::string::npos) << "not written as read: " << written;
    }
}

// Alters the run-time parts of loaded records and saves. Since the file must still contain the
// fixture's text, any of these bits that reached the writer would show.
TEST_F(ModelFileTelemetrySound, WriterKeepsOnlyTheStoredBitsAndTheDataOfTheControlsKind)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "full.jsn", fullDocument()), 0);
    // Run-time state of every record: none of it reaches the file.
    for (unsigned i = 0; i < m.telemDetect.count; i++) {
        // Every bit of the byte except 0x01, 0x08 and 0x10, the ones that the loaded sensor values
        // use.
        m.telemDetect.data[i].flags |= 0x02 | 0x04 | 0x20 | 0x40 | 0x80;
        m.telemDetect.data[i].value = 77;
        m.telemDetect.data[i].age = 0;
    }
    // The one settings bit that neither type, repetition nor the two option marks occupy.
    m.alarms.data[1].settings |= 0x40;
    m.alarms.data[1].state |= 0x10;
    m.alarms.data[1].raised = 1;
    // Cleared rather than set, because this bit is on after a load. The kind above it must still
    // be written as T 0.
    m.telemVoice.data[0].flags &= ~0x01;
    m.eventSounds.data[0].armed = 1;
    m.ctrlSound[0].lastPosition = 10;
    m.vkmData[0].flags |= 0x10;
    m.vkmData[0].value[0] = 9;
    m.luaCtrl[0].value = 0.5f;
    m.luaCtrl[0].flags = 1;
    m.voice.currentId = 5;
    m.vario.toneValue = 99;
    // The other kind's data is not written.
    m.telemControls.data[0].bin.threshold = 987654;
    // Control 2 is switch-like, so its proportional range is the idle half; for control 0 it is
    // the other way round. The number is chosen to occur nowhere else, so that one search finds
    // either leak.
    m.telemControls.data[2].prop.high = 987654;
    ASSERT_EQ(m.save(true), 0);
    const std::string saved = modelFile("full.jsn");
    for (const Member& member : members()) {
        // This section is checked separately below, by the beginning of the item that was changed.
        if (std::string(member.name) != "Telem-Voice") {
            // Looks for the value without its name, unlike the test before.
            EXPECT_NE(saved.find(member.value), std::string::npos) << member.name;
        }
    }
    EXPECT_NE(saved.find(R"({"ID":4099,"Param":1,"T":0,)"),
              std::string::npos);  // kind kept, bit 0 not stored
    EXPECT_EQ(saved.find("987654"), std::string::npos);
}

// One changed spot must make the whole load fail and leave nothing of the file behind in the
// model.
TEST_F(ModelFileTelemetrySound, RejectedFilesGive21AndADefaultModel)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    // These are structural errors: a required key is missing, an array is too short, or an element
    // has the wrong type. A number that is merely too large is handled more mildly, but a negative
    // index or flight mode belongs here: index -1 rejects the file, while index 16 is skipped in
    // the next test.
    const Case cases[] = {
        {"sensor value without ID", R"({"Type":"Telem-Dx","ID":4099,"Param":2,)",
         R"({"Type":"Telem-Dx","Param":2,)"},
        {"sensor value without parameter", R"("ID":4099,"Param":2,"Saving")", R"("ID":4099,"Saving")"},
        {"sensor value with a text as ID", R"("ID":4099,"Param":2,"Saving")",
         R"("ID":"4099","Param":2,"Saving")"},
        {"untyped sensor value without parameter", R"({"Type":"Telem-Detect","Data":[)",
         R"({"Type":"Telem-Detect","Data":[{"ID":5,"UnitIDX":1},)"},
        {"main-screen item without flight mode", R"({"Type":"Telemetry","Flight-Mode":1,"Item-Type":2,)",
         R"({"Type":"Telemetry","Item-Type":2,)"},
        {"main-screen item of a negative flight mode",
         R"({"Type":"Telemetry","Flight-Mode":1,"Item-Type":2,)",
         R"({"Type":"Telemetry","Flight-Mode":-1,"Item-Type":2,)"},
        {"telemetry control without index", R"({"Type":"Tel-Ctrl","Index":5,)", R"({"Type":"Tel-Ctrl",)"},
        {"telemetry control with a negative index", R"({"Type":"Tel-Ctrl","Index":5,)",
         R"({"Type":"Tel-Ctrl","Index":-1,)"},
        {"proportional range of three items", R"("Prop-Data":[-100,0,1000,0])",
         R"("Prop-Data":[-100,0,1000])"},
        {"proportional range missing", R"(,"Prop-Data":[-100,0,1000,0])", ""},
        {"switch condition of three items", R"("Bin-Data":[2,22,-498,2])", R"("Bin-Data":[2,22,-498])"},
        {"switch condition with a text", R"("Bin-Data":[2,22,-498,2])", R"("Bin-Data":[2,"22",-498,2])"},
        {"switch-like control made proportional", R"("Prop":0,"Bin-Data":[2,22,)",
         R"("Prop":1,"Bin-Data":[2,22,)"},
        // Without "Prop" the control keeps the model's kind, switch-like, and has no "Bin-Data".
        {"proportional control without its kind", R"("Prop":1,"Prop-Data":[-101,)", R"("Prop-Data":[-101,)"},
        {"VKM slot without unit", R"("Current","A",1])", R"("Current"])"},
        {"VKM slot with a number as label", R"("Current","A",1])", R"(7,"A",1])"},
        {"VKM slot of five numbers", "[287454020,1,2,3,7,2,\"Current\"", "[287454020,1,2,3,7,\"Current\""},
        {"app controls without data", R"({"Type":"Lua-Ctrl","Data":)", R"({"Type":"Lua-Ctrl","Values":)"},
        {"app control of three items", R"([305419896,2,"Smoke","Smk"])", R"([305419896,2,"Smoke"])"},
        {"app control with a text as number", R"([305419896,2,"Smoke")", R"([305419896,"2","Smoke")"},
        {"control sound without file", R"(["2,0,1,1,1,0,-1,0",2,"position.wav"])",
         R"(["2,0,1,1,1,0,-1,0",2])"},
        {"control sound file of 15 bytes", R"("position.wav")", R"("position123.wav")"},
        {"control sound kind as text", R"(,2,"position.wav")", R"(,"2","position.wav")"},
        {"control sound control as number", R"(["2,0,1,1,1,0,-1,0",2,)", R"([2,2,)"},
        {"voice item without ID", R"({"ID":43297,"Param":1,"T":2,)", R"({"Param":1,"T":2,)"},
        {"voice item without parameter", R"({"ID":43297,"Param":1,"T":2,)", R"({"ID":43297,"T":2,)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        // replaceOnce reports a failure itself when the text to change is not in the fixture, so a
        // row that has gone stale cannot pass unnoticed.
        EXPECT_EQ(loadText(m, "reject.jsn", replaceOnce(fullDocument(), c.from, c.to)), MODEL_LOAD_FAILED);
        expectRejected(m);
    }
}

namespace {

// n sensor values of devices 1000.. (which sort first), each followed by a comma.
std::string moreSensors(int n)
{
    std::string s;
    // Ids from 1000 up stay below the 4099 of ESC, which puts these values at the front after
    // sorting and moves the fixture's own behind them.
    for (int i = 0; i < n; i++)
        s += sensor(1000 + i, 1, 1, 0, 0, 0, 0, "S", "", 0, 0) + ",";
    return s;
}

const std::string LABEL_44 = "Voltage of the main battery pack under load 1";  // 45 bytes: cut to 44

}  // namespace

// The counterpart of the test before: each change is limited, skipped or replaced by a default,
// the load succeeds, and the other records are still there.
TEST_F(ModelFileTelemetrySound, IgnoredRecordsKeepTheRestOfTheFile)
{
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        void (*check)(const Model& m);
    };
    // A row changes the first occurrence of its text, so the search text has to be long enough to
    // hit the intended record. Where a list is overfilled, the extra entries go in front, and the
    // ones pushed past the limit are the fixture's last.
    const Case cases[] = {
        // Sensor values.
        {"81st sensor value", R"({"Type":"Telem-Detect","Data":[)",
         R"({"Type":"Telem-Detect","Data":[)" + moreSensors(76),
         [](const Model& m) {
             // 76 new values and the fixture's 5 make 81, one more than fits. The one left out is
             // the last in the file, and sorting happens among the 80 that remain.
             ASSERT_EQ(m.telemDetect.count, 80);
             EXPECT_EQ(m.telemDetect.data[79].id,
                       static_cast<uint32_t>(AIRSPEED));  // the last in the file is out
         }},
        {"label of 45 bytes", R"("Label":"Voltage")", R"("Label":")" + LABEL_44 + "\"",
         [](const Model& m) { EXPECT_EQ(std::string(m.telemDetect.data[1].label), LABEL_44.substr(0, 44)); }},
        {"unit of 7 bytes", R"("Unit":"m/s")", R"("Unit":"km/h/xx")",
         [](const Model& m) { EXPECT_STREQ(m.telemDetect.data[3].unit, "km/h"); }},
        {"priority and decimals clamped", R"("Prio":2,"Decimal":1,"Label":"Voltage")",
         R"("Prio":9,"Decimal":11,"Label":"Voltage")",
         [](const Model& m) {
             // Limits are 2 for the priority and 10 for the decimals.
             EXPECT_EQ(m.telemDetect.data[1].priority, 2);
             EXPECT_EQ(m.telemDetect.data[1].decimals, 10);
         }},
        {"older untyped sensor value", R"({"Type":"Telem-Detect","Data":[)",
         R"({"Type":"Telem-Detect","Data":[{"ID":7,"Param":2,"UnitIDX":3,"Label":"Old","Rep":1},)",
         [](const Model& m) {
             ASSERT_EQ(m.telemDetect.count, 6);
             const Telemetry& old = m.telemDetect.data[0];  // sorted first
             EXPECT_EQ(old.id, 7u);
             EXPECT_EQ(old.param, 2);
             EXPECT_EQ(old.unitIndex, 3);
             // "Rep" 1 accounts for the 0x10. The older form has no "Type" and is recognised by an
             // integer "UnitIDX"; the next row shows that a text there makes the object be
             // skipped.
             EXPECT_EQ(old.flags, 0x01 | 0x10);
             EXPECT_STREQ(old.label, "Old");
         }},
        {"untyped object whose UnitIDX is no integer", R"({"Type":"Telem-Detect","Data":[)",
         R"({"Type":"Telem-Detect","Data":[{"ID":7,"Param":2,"UnitIDX":"3"},)",
         [](const Model& m) { EXPECT_EQ(m.telemDetect.count, 5); }},
        {"sensor values out of order", sensor(ESC, 0, 1, 0, 0, 0, 0, "ESC 80A", "", 0, 0) + ",",
         sensor(AIRSPEED, 7, 1, 0, 0, 0, 0, "Last", "", 0, 0) + ","
             + sensor(ESC, 0, 1, 0, 0, 0, 0, "ESC 80A", "", 0, 0) + ",",
         [](const Model& m) {
             // The added value comes first in the file but has the id of the air speed and a
             // higher parameter. Sorted by id and then parameter, it lands at index 4, behind the
             // fixture's air speed and before the top-bit id.
             ASSERT_EQ(m.telemDetect.count, 6);
             EXPECT_EQ(m.telemDetect.data[0].param, 0);
             EXPECT_STREQ(m.telemDetect.data[4].label, "Last");
             EXPECT_EQ(m.telemDetect.data[5].id, 0xA0C0A821u);
         }},
        // Main-screen items.
        {"item of a flight mode that does not exist", R"("Flight-Mode":2,"Item-Type":4,)",
         R"("Flight-Mode":3,"Item-Type":4,)",
         [](const Model& m) { EXPECT_EQ(m.flightModes[2].displayedItems.count, 1); }},
        {"41st item of a flight mode", "[" + displayedItem(0, 1, 1, 0, 1),
         "[" + repeat(displayedItem(0, 3, 9, 0, 0) + ",", 40) + displayedItem(0, 1, 1, 0, 1),
         [](const Model& m) {
             // The 40 added items with id 9 fill the list, so none of the fixture's own items for
             // this flight mode gets in.
             ASSERT_EQ(m.flightModes[0].displayedItems.count, 40);
             EXPECT_EQ(m.flightModes[0].displayedItems.data[39].id, 9);
         }},
        {"item without ID", R"("Item-Type":3,"ID":5,)", R"("Item-Type":3,)",
         [](const Model& m) { EXPECT_EQ(m.flightModes[0].displayedItems.data[2].id, -1); }},
        {"item without type, parameter and size", R"("Item-Type":4,"ID":305419896,"Param":2,"DblSize":0)",
         R"("ID":305419896)",
         [](const Model& m) {
             EXPECT_EQ(m.flightModes[2].displayedItems.data[0].flags, 0);
             EXPECT_EQ(m.flightModes[2].displayedItems.data[0].param, 0);
         }},
        {"item type clamped", R"("Item-Type":4,)", R"("Item-Type":9,)",
         [](const Model& m) { EXPECT_EQ(m.flightModes[2].displayedItems.data[0].flags, 4); }},
        // Telemetry controls.
        {"telemetry control index 16", R"({"Type":"Tel-Ctrl","Index":15,)",
         R"({"Type":"Tel-Ctrl","Index":16,)",
         [](const Model& m) {
             // With its index changed to 16 the record has no slot, and slot 15 keeps the values
             // of a fresh model.
             EXPECT_EQ(m.telemControls.data[15].flags, 0);
             EXPECT_EQ(m.telemControls.data[15].sensorId, 0u);
         }},
        {"switch-like control without its kind", R"("Prop":0,"Bin-Data":[2,22,)", R"("Bin-Data":[2,22,)",
         [](const Model& m) {
             // The kind then stays as the model has it, switch-like, and "Bin-Data" is read to
             // match. The same omission on a proportional control rejects the file, since the data
             // it needs is not there.
             EXPECT_EQ(m.telemControls.data[2].flags & 0x02, 0);
             EXPECT_EQ(m.telemControls.data[2].bin.delay, 22);
         }},
        {"ranges clamped", R"("Prop-Data":[-100,0,1000,0])", R"("Prop-Data":[-100,0,1000,25])",
         [](const Model& m) { EXPECT_EQ(m.telemControls.data[0].prop.smoothing, 10); }},
        {"condition and delay clamped", R"("Bin-Data":[2,22,-498,2])", R"("Bin-Data":[7,300,-498,2])",
         [](const Model& m) {
             // Condition 7 becomes 2 and delay 300 becomes 250.
             EXPECT_EQ(m.telemControls.data[2].bin.condition, 2);
             EXPECT_EQ(m.telemControls.data[2].bin.delay, 250);
         }},
        // VKM slots.
        {"17 used VKM slots", R"("","",0]]})", R"("","",0],[1,1,1,1,1,1,"x","y",1]]})",
         [](const Model& m) { EXPECT_EQ(m.vkmData[15].deviceId, 0u); }},
        {"a 17th VKM entry that is incomplete", R"("","",0]]})", R"("","",0],[1]]})",
         [](const Model& m) { EXPECT_EQ(m.vkmData[15].deviceId, 0u); }},
        {"VKM slot without decimals", R"("Current","A",1])", R"("Current","A"])",
         [](const Model& m) { EXPECT_EQ(m.vkmData[0].decimals, 0); }},
        {"VKM entries end at one that is no array", R"([305419896,3,1,1,0,1,"Status","",0])", "7",
         [](const Model& m) {
             // Reading stops at the entry that is no array: slots 0 and 1 are filled, slot 2 and
             // those after it stay unused.
             EXPECT_EQ(m.vkmData[2].deviceId, 0u);
             EXPECT_STREQ(m.vkmData[1].label, "Temperatur Motor");
         }},
        {"VKM size in the low four bits", R"(7,2,"Current")", R"(7,18,"Current")",
         [](const Model& m) { EXPECT_EQ(m.vkmData[0].flags, 2); }},
        {"VKM label over 44 bytes cut before a character", R"("Current")",
         "\"" + std::string(43, 'c') + "\xC3\xA9\"",
         [](const Model& m) { EXPECT_EQ(std::string(m.vkmData[0].label), std::string(43, 'c')); }},
        {"VKM unit over 4 bytes cut before a character",
         "\"\xC2\xB0"
         "C\"",
         "\"m\xC2\xB0\xC2\xB0\"", [](const Model& m) { EXPECT_STREQ(m.vkmData[1].unit, "m\xC2\xB0"); }},
        // App controls.
        {"12 app controls", R"([0,0,"",""]]})", R"([0,0,"",""],[1,1,"a","b"],[2,2,"c","d"]]})",
         [](const Model& m) { EXPECT_EQ(m.luaCtrl[9].appId, 0u); }},
        {"app controls end at one that is no array", R"([-559038737,10,"Gear","G"])", R"("Gear")",
         [](const Model& m) {
             // Same rule as for the VKM slots: the entries before the odd one are kept, and from
             // there on the slots stay empty.
             EXPECT_EQ(m.luaCtrl[4].appId, 0u);
             EXPECT_EQ(m.luaCtrl[1].slot, 2);
         }},
        {"app short label over 3 bytes", R"("Smoke","Smk")", R"("Smoke","Smoke")",
         [](const Model& m) { EXPECT_STREQ(m.luaCtrl[1].shortName, "Smo"); }},
        {"app label over its field", R"("Smoke","Smk")", R"("Smoke and mirrors for the whole flight","Smk")",
         [](const Model& m) { EXPECT_EQ(m.luaCtrl[1].label.length, 0); }},
        // Alarms.
        {"alarm type 7", R"("SType":4,)", R"("SType":7,)",
         [](const Model& m) { EXPECT_EQ(m.alarms.data[1].settings & 0x07, 2); }},
        {"alarm type -1", R"("SType":4,)", R"("SType":-1,)",
         [](const Model& m) { EXPECT_EQ(m.alarms.data[1].settings & 0x07, 2); }},
        {"alarm repetition 5", R"("Repeat":2,"Voice":1,)", R"("Repeat":5,"Voice":1,)",
         [](const Model& m) { EXPECT_EQ(m.alarms.data[1].settings & 0x18, 2 << 3); }},
        {"alarm decimals 12", R"("Decimals":1,"File":"altitude.wav")",
         R"("Decimals":12,"File":"altitude.wav")",
         [](const Model& m) { EXPECT_EQ(m.alarms.data[1].decimals, 10); }},
        {"41st alarm", R"({"Type":"Alarms","Data":[)",
         R"({"Type":"Alarms","Data":[)" + repeat(R"({"Type":"Alarm"},)", 38),
         [](const Model& m) {
             // 38 added alarms and the fixture's 3 make 41. The receiver's alarm lands at index 38
             // and the altitude alarm at 39, which leaves no room for the third.
             ASSERT_EQ(m.alarms.count, 40);
             EXPECT_EQ(m.alarms.data[39].sensorId,
                       static_cast<uint32_t>(ESC));  // the pre-flight alarm is out
         }},
        {"alarm file of 15 bytes", R"("altitude.wav")", R"("altitude123.wav")",
         [](const Model& m) { EXPECT_STREQ(m.alarms.data[1].file, ""); }},
        {"alarm holding only its Type", R"("Prefl":0},)", R"("Prefl":0},{"Type":"Alarm"},)",
         [](const Model& m) {
             // Inserted behind the first alarm, so it is record 1. It shows the defaults: type 2,
             // repetition 1, not active, no switch, and the state bit 0x04 that a load sets.
             ASSERT_EQ(m.alarms.count, 4);
             const AlarmSound& a = m.alarms.data[1];
             EXPECT_EQ(a.settings, 2 | 1 << 3);
             EXPECT_EQ(a.state, 0x04);
             EXPECT_FALSE(a.sw.isAssigned());
         }},
        // Event sounds.
        {"event sound delay 300", R"("Delay":25,)", R"("Delay":300,)",
         [](const Model& m) { EXPECT_EQ(m.eventSounds.data[0].delay, 250); }},
        {"event sound file of 16 bytes", R"("gear_up.wav")", R"("gear_up_long.wav")",
         [](const Model& m) { EXPECT_STREQ(m.eventSounds.data[1].file, ""); }},
        {"event sound entries that are no objects", R"({"Type":"Event-Sounds","Data":[)",
         R"({"Type":"Event-Sounds","Data":[7,"x",[],)",
         [](const Model& m) { EXPECT_EQ(m.eventSounds.count, 3); }},
        {"41st event sound", R"({"Type":"Event-Sounds","Data":[)",
         R"({"Type":"Event-Sounds","Data":[)" + repeat("{},", 38),
         [](const Model& m) {
             // 38 empty objects count as event sounds and take up room; the fixture's second sound
             // is the last that fits.
             ASSERT_EQ(m.eventSounds.count, 40);
             EXPECT_STREQ(m.eventSounds.data[39].file, "gear_up.wav");
         }},
        // Control sounds.
        {"seventh control sound", R"(,3,"knob.wav"]]})", R"(,3,"knob.wav"],[1]]})",
         [](const Model& m) { EXPECT_EQ(m.ctrlSound[5].kind, 3); }},
        {"control sound with the file twice", R"(1,"beep.wav"])", R"(1,"beep.wav","beep.wav"])",
         [](const Model& m) { EXPECT_STREQ(m.ctrlSound[0].file, "beep.wav"); }},
        {"control sound kind 9 clamped", R"(,3,"knob.wav"]]})", R"(,9,"knob.wav"]]})",
         [](const Model& m) { EXPECT_EQ(m.ctrlSound[5].kind, 3); }},
        {"control sound kind -1 clamped", R"(1,"beep.wav"])", R"(-1,"beep.wav"])",
         [](const Model& m) { EXPECT_EQ(m.ctrlSound[0].kind, 0); }},
        {"control sounds end at one that is no array", R"(["6,0,0,1,1,2000,-1,-1",3,"knob.wav"])", "0",
         [](const Model& m) {
             // The sixth entry was replaced by a number, so slot 5 keeps kind 0 while slot 4 has
             // its 2 from the fixture.
             EXPECT_EQ(m.ctrlSound[5].kind, 0);
             EXPECT_EQ(m.ctrlSound[4].kind, 2);
         }},
        // Voice output.
        {"voice item without kind", R"("Param":1,"T":2,)", R"("Param":1,)",
         [](const Model& m) { EXPECT_EQ(m.telemVoice.data[2].flags, 1); }},
        {"voice item kind 9", R"("Param":1,"T":2,)", R"("Param":1,"T":9,)",
         [](const Model& m) { EXPECT_EQ(m.telemVoice.data[2].flags, 9); }},
        {"11th voice item", R"({"Type":"Telem-Voice","Data":[)",
         R"({"Type":"Telem-Voice","Data":[)" + repeat(R"({"ID":1,"Param":1},)", 6),
         [](const Model& m) {
             // Six added items and the fixture's five make 11 for 10 places. Index 9 is therefore
             // the fixture's fourth item, and its fifth is dropped.
             ASSERT_EQ(m.telemVoice.count, 10);
             EXPECT_EQ(m.telemVoice.data[9].deviceId, 4u);
         }},
        {"voice items that are no objects", R"({"Type":"Telem-Voice","Data":[)",
         R"({"Type":"Telem-Voice","Data":[5,)", [](const Model& m) { EXPECT_EQ(m.telemVoice.count, 5); }},
        {"receiver voltage options read one by one", R"("U-Rx":[1,0,2])", R"("U-Rx":[0,"x"])",
         [](const Model& m) { EXPECT_EQ(m.voice.builtinMarks & 0x0F, 0); }},
        {"A1 priority clamped", R"("A1":[0,1,3])", R"("A1":[1,0,7])",
         [](const Model& m) {
             // Priority 7 is limited to 3. The first element of "A1" goes to bit 5 and the second
             // to bit 4, so 1 and 0 give 0x20.
             EXPECT_EQ(m.voice.builtinPriorities & 0x03, 3);
             EXPECT_EQ(m.voice.builtinMarks & 0x30, 0x20);
         }},
        {"voice time-out clamped", R"("Timeout":45,)", R"("Timeout":999,)",
         [](const Model& m) { EXPECT_EQ(m.voice.timeout, 250); }},
        // Vario.
        {"vario mode 9", R"("Mode":2,"Switch":"10,)", R"("Mode":9,"Switch":"10,)",
         [](const Model& m) { EXPECT_EQ(m.vario.mode, 3); }},
        {"vario mode 3 (Lua) kept", R"("Mode":2,"Switch":"10,)", R"("Mode":3,"Switch":"10,)",
         [](const Model& m) { EXPECT_EQ(m.vario.mode, 3); }},
        {"vario mode -4", R"("Mode":2,"Switch":"10,)", R"("Mode":-4,"Switch":"10,)",
         [](const Model& m) { EXPECT_EQ(m.vario.mode, 0); }},
        {"vario set that is no object", R"("Setting":[{"Sensor-ID":4099,)",
         R"("Setting":[0,{"Sensor-ID":4099,)",
         [](const Model& m) {
             // The number takes up position 0, whose set stays at its defaults. The fixture's
             // third set is pushed to a fourth position and not read.
             EXPECT_EQ(m.vario.settings[0].sensorId, 0u);
             EXPECT_EQ(m.vario.settings[1].sensorId, static_cast<uint32_t>(ESC));  // read by position
             EXPECT_EQ(m.vario.settings[2].sensorId, static_cast<uint32_t>(AIRSPEED));
         }},
        {"fourth vario set", R"("Decimals":5,"En":1}]})", R"("Decimals":5,"En":1},{"Sensor-ID":9}]})",
         [](const Model& m) { EXPECT_EQ(m.vario.settings[2].sensorId, 0u); }},
    };
    const std::string full = fullDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        // The load must succeed in every row; that is what separates these changes from the
        // rejected ones.
        ASSERT_EQ(loadText(m, "ignore.jsn", replaceOnce(full, c.from, c.to)), 0);
        c.check(m);
        expectRestLoaded(m);
    }
}

// The older form has the sensor keys directly in the "Vario" object instead of a "Setting" array.
// The single set is copied to all three, and the third is switched on whatever "En" says.
TEST_F(ModelFileTelemetrySound, OlderVarioFillsAllThreeSetsAndEnablesTheThird)
{
    struct Case {
        const char* name;
        const char* keys;  // after "Type"
        // Expected for the first two sets; a missing "En" counts as 0.
        uint8_t enabled;   // of sets 0 and 1
    };
    const Case cases[] = {
        {"disabled", R"(,"Mode":1,"Sensor-ID":5,"Sensor-Par":2,"Min":-30,"Max":40,"Decimals":9,"En":0)", 0},
        {"enabled", R"(,"Sensor-ID":5,"Sensor-Par":2,"Min":-30,"Max":40,"Decimals":9,"En":1)", 1},
        {"without En", R"(,"Sensor-ID":5,"Sensor-Par":2,"Min":-30,"Max":40,"Decimals":9)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        // Swaps the complete "Vario" object of the fixture for the older form, so no "Setting"
        // array is left to read.
        ASSERT_EQ(
            loadText(m, "vario.jsn",
                     replaceOnce(fullDocument(), vario(), std::string(R"({"Type":"Vario")") + c.keys + "}")),
            0);
        for (int i = 0; i < 3; i++) {
            const VarioSettings& s = m.vario.settings[i];
            EXPECT_EQ(s.sensorId, 5u) << i;
            EXPECT_EQ(s.sensorParam, 2) << i;
            EXPECT_EQ(s.minimum, -30) << i;
            EXPECT_EQ(s.maximum, 40) << i;
            EXPECT_EQ(s.centre, 0) << i;
            // The 9 from the file is limited to 5.
            EXPECT_EQ(s.decimals, 5) << i;
            EXPECT_EQ(s.enabled, i == 2 ? 1 : c.enabled) << i;
        }
        // Written back in the current form, which reads the same.
        ASSERT_EQ(m.save(true), 0);
        Model again(24);
        ASSERT_EQ(again.load("vario.jsn", false), 0);
        // The saved file lists the three sets separately, so the first and the third keep their
        // different enabled marks without the special rule for the older form.
        EXPECT_EQ(again.vario.settings[0].enabled, c.enabled);
        EXPECT_EQ(again.vario.settings[2].enabled, 1);
        EXPECT_EQ(again.vario.settings[1].minimum, -30);
    }
}

// Loads the same file twice into the same object. The state is disturbed in between, so whatever
// is back at its start value was reset by the second load and not by the constructor.
TEST_F(ModelFileTelemetrySound, LoadStartsEveryRecordWithItsRunTimeStateClear)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "full.jsn", fullDocument()), 0);
    // Run-time state as a flight leaves it; a reload starts afresh.
    m.alarms.data[1].state |= 0x10;
    m.alarms.data[1].raised = 1;
    // Bit 0 is set in a freshly loaded item, so clearing it is the disturbance here.
    m.telemVoice.data[0].flags &= ~0x01;
    m.luaCtrl[0].value = 0.75f;
    m.luaCtrl[0].target = 1.0f;
    m.luaCtrl[0].flags = 1;
    m.luaCtrl[0].transitionTime = 500;
    m.vkmData[0].dataMarker = 0;
    m.vkmData[0].value[0] = 42;
    m.vkmData[0].minimum = -3;
    ASSERT_EQ(m.load("full.jsn", false), 0);
    for (unsigned i = 0; i < m.alarms.count; i++) {
        // Bit 0x04 must be set again by the load and 0x10 cleared, for every alarm and not just
        // the one that was changed.
        EXPECT_TRUE(m.alarms.data[i].state & 0x04);
        EXPECT_FALSE(m.alarms.data[i].state & 0x10);
        EXPECT_EQ(m.alarms.data[i].raised, 0);
    }
    for (unsigned i = 0; i < m.telemVoice.count; i++)
        EXPECT_TRUE(m.telemVoice.data[i].flags & 0x01);
    const LuaControl& c = m.luaCtrl[0];
    EXPECT_EQ(c.value, 0.0f);
    EXPECT_EQ(c.target, 0.0f);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.transitionTime, 0);
    // 0xFF marks a slot that has received no value, so a 0 left by the disturbance would pass for
    // data.
    EXPECT_EQ(m.vkmData[0].dataMarker, 0xFF);
    EXPECT_EQ(m.vkmData[0].value[0], 0);
    EXPECT_EQ(m.vkmData[0].minimum, 0);
    for (unsigned i = 0; i < m.telemDetect.count; i++)
        EXPECT_EQ(m.telemDetect.data[i].age, 255);
}

// A model needs exactly one alarm for the receiver, sensor 0 with parameter 1. A load adds it in
// front when the file has none and otherwise leaves the file's own where it is.
TEST_F(ModelFileTelemetrySound, ReceiverAlarmIsAddedFirstOnlyWhenTheFileHasNone)
{
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        uint32_t firstSensor;
        int count;
    };
    // The fixture's receiver alarm as text, with its trailing comma, so that cutting it out leaves
    // a valid array.
    const std::string receiver
        = alarm(1, listrecords::NONE, 0, 2, "Low_U.wav", 0, 1, 2, 1, 0, 0, 480, 1, 0) + ",";
    // Without its receiver alarm the file has two, and the added one brings the count back to 3.
    // In the third row the two alarms swap places and ESC stays first, so an existing receiver
    // alarm is not moved. An empty list ends up with the added alarm alone.
    const Case cases[] = {
        {"the file's own", "", "", 0, 3},
        {"none in the file", receiver, "", 0, 3},
        {"the receiver's not first",
         receiver + alarm(1, listrecords::SA_UP, 1, 1, "altitude.wav", ESC, 2, 4, 2, 1, 1, 1200, 3, 0),
         alarm(1, listrecords::SA_UP, 1, 1, "altitude.wav", ESC, 2, 4, 2, 1, 1, 1200, 3, 0) + ","
             + receiver.substr(0, receiver.size() - 1),
         ESC, 3},
        {"no alarms at all", alarms(), R"({"Type":"Alarms","Data":[]})", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty search text stands for the unchanged fixture and must not reach replaceOnce,
        // which would find it at position 0.
        const std::string doc = c.from.empty() ? fullDocument() : replaceOnce(fullDocument(), c.from, c.to);
        Model m(24);
        ASSERT_EQ(loadText(m, "rx.jsn", doc), 0);
        ASSERT_EQ(m.alarms.count, c.count);
        EXPECT_EQ(m.alarms.data[0].sensorId, c.firstSensor);
        // Counts by sensor and parameter over the whole list, so a second receiver alarm is found
        // wherever it sits.
        int receivers = 0;
        for (unsigned i = 0; i < m.alarms.count; i++)
            receivers += m.alarms.data[i].sensorId == 0 && m.alarms.data[i].sensorParam == 1;
        EXPECT_EQ(receivers, 1);
    }
}

}  // namespace test_modelfile_telemetrysound
