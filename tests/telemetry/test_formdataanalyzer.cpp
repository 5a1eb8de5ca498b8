// The data analyzer through the form manager over a temporary user-data folder with small
// hand-made logs: the log picked in the chooser, the sensor choices (texts, units, remembered per
// model), the unit settings screen, the graph, the power key, and ./Analyzer.jsn byte for byte,
// read back from hostile files and kept when a save fails.

#include "bytesread.h"
#include "formharness.h"
#include "forms/formdataanalyzer.h"
#include "forms/formdataanalyzerconfig.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "loggen.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "telemetry/formdatagraph.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace test_formdataanalyzer {

using formharness::Harness;
using formharness::ProbeForm;
using loggen::Log;
using screentext::showsRow;
using screentext::showsText;
using screentext::showsTitle;

namespace {

constexpr uint32_t GPS = loggen::SENSOR;
constexpr uint32_t BARE = 0x80A50022u;  // a device without a name entry, id with the top bit set
const std::string LOG_PATH = "./Log/20260312/10-00-00.log";
// The first option of each sensor box, with the closing mark as its two UTF-8 bytes. Choosing it
// stores id 0 and parameter 0 for the slot.
const char* const NONE = "...\xC2\xBB";

// Altitude (m), speed (m/s), temperature (degree byte and C), a height in "M" (no unit family)
// of the GPS, and the voltage of a device that never names itself.
std::string sensorLog(const std::string& model)
{
    // BARE gets a description but no deviceName, so its option text starts with the colon. The
    // degree sign is a single byte in the log and two UTF-8 bytes in the options. Its literal is
    // split before the C because a hex escape would take that letter as another digit.
    Log log;
    log.header(model)
        .deviceName(GPS, "GPS")
        .describe(GPS, 1, "Altitude", "m")
        .describe(GPS, 2, "Speed", "m/s")
        .describe(GPS, 3, "Temp",
                  "\xB0"
                  "C")
        .describe(GPS, 4, "Height", "M")
        .describe(BARE, 1, "Volts", "V");
    // Five rows at times 1000 to 5000, with values for Altitude alone; the other sensors are
    // listed from their descriptions.
    for (uint32_t s = 0; s < 5; ++s)
        log.row(1000 + s * 1000, GPS, {{1, 1, 0, int32_t(s)}});
    return log.text();
}

// Compares pointers without following f, so it can be asked about a form that has closed. With no
// form open the count is 0 and the last element is not touched.
bool isOpen(const Form* f)
{
    return formVec.count && formVec.data[formVec.count - 1] == f;
}

// The texts of a sensor box's options.
std::vector<std::string> options(const Selectbox* box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count; ++i)
        out.push_back(box->optionText(i));
    return out;
}

std::string chosen(const Selectbox* box)
{
    // An index without an option can give a null text, from which a std::string must not be built.
    const char* text = box->optionText(box->index);
    return text ? text : "";
}

// Keys start once the model name of a log opened with the form (a second) has gone.
constexpr uint32_t KEYS_FROM = 1300;

// Opens the analyzer, plays `keys` (keyschedule.h) and leaves it open for checks once the status
// messages have gone.
FormDataAnalyzer* analyzer(Harness& h, const char* keys)
{
    // The tests use the returned pointer only while the form is open, not after closeAll().
    FormDataAnalyzer* f = new FormDataAnalyzer();
    const uint32_t start = h.now();
    // The run is measured from the start: 1300 for the model name, then the keys, then another
    // 1300 until the messages have gone.
    h.run(f, ticksFor(schedule(h, keys, start + KEYS_FROM) + 1300 - start));
    return f;
}

// Plays `keys` on the analyzer, calls `probe` a second and a half after the last key, then plays
// `closing`.
void probeAfter(Harness& h, FormDataAnalyzer* f, const char* keys, const std::function<void()>& probe,
                const char* closing)
{
    // Times are taken from the harness clock before the run, so the keys, the probe and the
    // closing keys share one time line.
    const uint32_t start = h.now();
    const uint32_t end = schedule(h, keys, start + KEYS_FROM) + 1500;
    bool probed = false;
    // The hook runs at many pauses, and a pause need not fall exactly on the end time. So the
    // first one at or after it calls the probe, and the flag keeps later ones from calling it
    // again.
    h.onPause = [&] {
        if (!probed && h.now() >= end) {
            probed = true;
            probe();
        }
    };
    // The closing keys start 200 after the probe's time, so the probe sees the screen before they
    // change it.
    h.run(f, ticksFor(schedule(h, closing, end + 200) + 200 - start));
    // The hook refers to local variables of this function, so it must not outlive the call.
    h.onPause = nullptr;
}

// From the form's start (the log row focused): the chooser, the only day, its only log, Ok.
constexpr const char* PICK_LOG = "E E 5 ";
// From the log row: slot 1 on its first sensor, slot 2 on its second (through the picker).
constexpr const char* TWO_SENSORS = "U E U E U E UU E ";

// One record of ./Analyzer.jsn as the test expects it.
struct Record {
    // Three slots, one for each sensor box; a slot with id 0 and parameter 0 has no sensor.
    std::string name;
    uint32_t id[3];
    uint32_t param[3];
};

// The file as its table gives it: the keys in order, ids written signed.
std::string analyzerFile(const std::string& path, const std::vector<int>& units,
                         const std::vector<Record>& records)
{
    const char* const keys[] = {"Dist", "Speed", "Temp", "Press", "Vol", "Flow"};
    std::string out = "{\"Path\":\"" + path + "\"";
    // Needs six units, in the order of the keys.
    for (int i = 0; i < 6; ++i)
        out += ",\"" + std::string(keys[i]) + "\":" + std::to_string(units[i]);
    out += ",\"Data\":[";
    for (size_t r = 0; r < records.size(); ++r) {
        out += (r ? ",[\"" : "[\"") + records[r].name + "\"";
        // An id with its top bit set comes out negative: BARE is written as -2136670174.
        for (int slot = 0; slot < 3; ++slot)
            out += "," + std::to_string(int32_t(records[r].id[slot])) + ","
                + std::to_string(records[r].param[slot]);
        out += "]";
    }
    return out + "]}";
}

// The analyzer's settings in one line: path, units, then each named record.
std::string state(const FormDataAnalyzer* f)
{
    std::string out = std::string(f->logPath.text) + "|";
    // Each unit is a single digit, so the six digits can be read by position: distance, speed,
    // temperature, pressure, volume, flow.
    for (uint8_t u : {f->distUnit, f->speedUnit, f->tempUnit, f->pressUnit, f->volUnit, f->flowUnit})
        out += std::to_string(u);
    // A record without a name is free and left out, whatever its slots hold.
    for (const FormDataAnalyzer::ParamSensorModel& r : f->modelRecords) {
        if (r.recordName.length == 0)
            continue;
        out += "|" + std::string(r.recordName.text);
        for (int slot = 0; slot < 3; ++slot)
            out += " " + std::to_string(r.sensorId[slot]) + "/" + std::to_string(r.sensorParam[slot]);
    }
    return out;
}

std::string names(const FormDataAnalyzer* f)
{
    std::string out;
    // Free records are kept as empty places, so "A,,B,," shows both the order and the gaps. The
    // comma goes in only once something has been written, so gaps before the first name do not
    // show.
    for (const FormDataAnalyzer::ParamSensorModel& r : f->modelRecords)
        out += std::string(out.empty() ? "" : ",") + r.recordName.text;
    return out;
}

}  // namespace

TEST(FormDataAnalyzer, PicksALogAndListsItsSensorsInTheChosenUnits)
{
    Harness h;
    h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
    FormDataAnalyzer* f = analyzer(h, PICK_LOG);
    ASSERT_TRUE(isOpen(f));
    EXPECT_STREQ(f->logPath.text, LOG_PATH.c_str());
    // The empty choice comes first, then the sensors in the order of their descriptions. The last
    // one has nothing before its colon because its device has no name.
    const std::vector<std::string> expected = {NONE,
                                               "GPS: Altitude  [m]",
                                               "GPS: Speed  [m/s]",
                                               "GPS: Temp  [\xC2\xB0"
                                               "C]",
                                               "GPS: Height  [M]",
                                               ": Volts  [V]"};
    EXPECT_EQ(options(f->sensorBox1), expected);
    // Picking a log is a change in itself, as the path is saved, even with no sensor chosen.
    EXPECT_TRUE(f->settingsChanged);
    const QImage frame = h.frame();
    h.saveFrame("formdataanalyzer_picked");
    EXPECT_TRUE(showsTitle(frame, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsText(frame, LOG_PATH.c_str()));
    EXPECT_TRUE(showsText(frame, MSG_SELECT_VARIABLE));
}

TEST(FormDataAnalyzer, ChoosesSensorsAndSavesThemUnderTheLogsModel)
{
    Harness h;
    h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
    // After the log is picked the focus is back on its row. U E U E then goes to slot 1, opens it,
    // moves to option 1 and takes it; U E UU E does the same for slot 2 with option 2.
    FormDataAnalyzer* f = analyzer(h, (std::string(PICK_LOG) + TWO_SENSORS).c_str());
    ASSERT_TRUE(isOpen(f));
    EXPECT_EQ(chosen(f->sensorBox1), "GPS: Altitude  [m]");
    EXPECT_EQ(chosen(f->sensorBox2), "GPS: Speed  [m/s]");
    EXPECT_EQ(chosen(f->sensorBox3), NONE);
    // Chosen sensors hold back the power key, and closing the form has to release it again.
    EXPECT_EQ(powerFormDisabled, 1);
    const QImage frame = h.frame();
    h.saveFrame("formdataanalyzer_chosen");
    EXPECT_TRUE(showsTitle(frame, MSG_DATA_ANALYZER));
    EXPECT_TRUE(showsText(frame, "GPS: Altitude  [m]"));
    EXPECT_TRUE(showsText(frame, "GPS: Speed  [m/s]"));
    h.closeAll();
    EXPECT_EQ(powerFormDisabled, 0);
    // Altitude and Speed are parameters 1 and 2 of the same device, so its id appears twice. The
    // record is named after the model in the log's header, not after the file.
    EXPECT_EQ(h.folder().readFile("Analyzer.jsn"),
              analyzerFile(LOG_PATH, {0, 0, 0, 0, 0, 0}, {{"Glider", {GPS, GPS, 0}, {1, 2, 0}}}));

    // Opened again: the same log and choices; "...»" on slot 2 stores 0, 0.
    FormDataAnalyzer* again = analyzer(h, "UU E DD E");
    // This run opened the log from the saved path without the chooser. UU reached slot 2, whose
    // list stood on option 2, and DD moved back to option 0.
    EXPECT_STREQ(again->logPath.text, LOG_PATH.c_str());
    EXPECT_EQ(chosen(again->sensorBox1), "GPS: Altitude  [m]");
    EXPECT_EQ(chosen(again->sensorBox2), NONE);
    h.closeAll();
    EXPECT_EQ(h.folder().readFile("Analyzer.jsn"),
              analyzerFile(LOG_PATH, {0, 0, 0, 0, 0, 0}, {{"Glider", {GPS, 0, 0}, {1, 0, 0}}}));
}

TEST(FormDataAnalyzer, UnitSettingsRelabelTheChoicesAndAreSaved)
{
    struct Case {
        const char* what;
        const char* keys;  // on the unit settings screen, distance focused
        std::vector<int> units;
        const char* altitude;  // its choice text afterwards
        const char* temperature;
    };
    const char* const celsius = "GPS: Temp  [\xC2\xB0"
                                "C]";
    const char* const fahrenheit = "GPS: Temp  [\xC2\xB0"
                                   "F]";
    // From the distance row, E UU E takes its option 2, while UU E U E moves two rows down to
    // temperature and takes option 1. The last case picks option 1 and returns to 0, so the labels
    // must be back where they were.
    const Case cases[] = {
        {"feet", "E UU E", {2, 0, 0, 0, 0, 0}, "GPS: Altitude  [ft.]", celsius},
        {"Fahrenheit", "UU E U E", {0, 0, 1, 0, 0, 0}, "GPS: Altitude  [m]", fahrenheit},
        {"away and back", "E U E E D E", {0, 0, 0, 0, 0, 0}, "GPS: Altitude  [m]", celsius},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
        // With a path in the file the log opens together with the form, so the keys can start with
        // the sensor choice.
        h.folder().writeFile("Analyzer.jsn", "{ \"Path\" : \"" + LOG_PATH + "\" }");
        // U E U E chooses Altitude, 3 opens the unit screen, the case's keys work on it and 5
        // closes it.
        FormDataAnalyzer* f = analyzer(h, (std::string("U E U E 3 ") + c.keys + " 5").c_str());
        ASSERT_TRUE(isOpen(f));
        EXPECT_EQ(chosen(f->sensorBox1), c.altitude);
        // Option 3 is the temperature. It is not the chosen option, so this shows that the whole
        // list gets new labels.
        EXPECT_EQ(options(f->sensorBox1)[3], c.temperature);
        EXPECT_EQ(options(f->sensorBox1)[4], "GPS: Height  [M]");  // "M" is no distance
        EXPECT_FALSE(f->settingsChanged);                          // saved when the unit screen closed
        // Read while the analyzer is still open, so the save comes from the unit screen closing.
        // Even the case that ends on its old units has something to save, the sensor choice made
        // before.
        EXPECT_EQ(h.folder().readFile("Analyzer.jsn"),
                  analyzerFile(LOG_PATH, c.units, {{"Glider", {GPS, 0, 0}, {1, 0, 0}}}));
        EXPECT_TRUE(showsText(h.frame(), c.altitude));
    }
}

TEST(FormDataAnalyzer, UnitScreenShowsTheDefaultsAndClosedUntouchedChangesNothing)
{
    Harness h;
    // Makes feet the default. It reaches the distance and speed rows, which show ft. and ft/s,
    // while the other rows keep kPa, ml, ml/m and Celsius.
    config.distanceFeet = 1;
    h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
    // The blanks matter: a save writes none, so even rewriting the same settings would change the
    // text.
    const std::string file = "{ \"Path\" : \"" + LOG_PATH + "\" }";
    h.folder().writeFile("Analyzer.jsn", file);
    FormDataAnalyzer* f = new FormDataAnalyzer();
    FormDataAnalyzerConfig* units = nullptr;
    probeAfter(
        h, f, "3",
        [&] {
            // The cast is unchecked and relies on key 3 having put the unit screen on top by now.
            units = static_cast<FormDataAnalyzerConfig*>(Harness::top());
            const QImage frame = h.frame();
            h.saveFrame("formdataanalyzer_units");
            EXPECT_TRUE(showsTitle(frame, MSG_DATA_ANALYZER));
            EXPECT_TRUE(showsRow(frame, "[m]", "ft."));
            EXPECT_TRUE(showsRow(frame, "[m/s]", "ft/s"));
            EXPECT_TRUE(showsRow(frame, "[kPa]", "kPa"));
            EXPECT_TRUE(showsRow(frame, "[ml]", "ml"));
            EXPECT_TRUE(showsRow(frame, "[ml/min]", "ml/m"));
            EXPECT_TRUE(showsRow(frame,
                                 "[\xC2\xB0"
                                 "C]",
                                 MSG_CELSIUS));
        },
        "5");
    // Proves that the probe ran; otherwise its checks would have been skipped in silence. The
    // pointer is only compared, as that form has closed since.
    ASSERT_NE(units, nullptr);
    EXPECT_TRUE(isOpen(f));
    EXPECT_FALSE(f->settingsChanged);
    EXPECT_EQ(chosen(f->sensorBox1), NONE);
    h.closeAll();
    EXPECT_EQ(h.folder().readFile("Analyzer.jsn"), file);  // nothing saved
}

// Opens the log of `model` (written for the occasion) on an open analyzer.
void openModelLog(Harness& h, FormDataAnalyzer* f, const std::string& model)
{
    // The path is set on the form directly and openLog() called, without going through the
    // chooser. What settingsChanged shows afterwards is then due to opening the log and not to
    // picking it.
    const std::string path = "./Log/20260312/" + model + ".log";
    h.folder().writeFile(path.substr(2), sensorLog(model));
    f->logPath.assign(path.c_str());
    f->openLog();
}

TEST(FormDataAnalyzer, KeepsTheFiveMostRecentModelsWithTheOpenOneFirst)
{
    struct Case {
        const char* what;
        std::vector<std::string> opened;
        const char* records;  // names, most recent first
    };
    // After A, B, C the order is C, B, A, and opening A again gives A, C, B. With six models and
    // five records, A as the least recent falls out. GLIDER finds the record of Glider, which
    // moves to the front and keeps its first spelling.
    const Case cases[] = {
        {"a new model goes first", {"A", "B"}, "B,A,,,"},
        {"a known one moves to the front", {"A", "B", "C", "A"}, "A,C,B,,"},
        {"a sixth drops the oldest", {"A", "B", "C", "D", "E", "F"}, "F,E,D,C,B"},
        {"letter case does not count", {"Glider", "B", "GLIDER"}, "Glider,B,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        FormDataAnalyzer* f = analyzer(h, "");
        // Collected over all the openings, so a change set by an early one is not lost behind a
        // later one.
        bool wasChanged = false;
        for (const std::string& model : c.opened) {
            openModelLog(h, f, model);
            wasChanged |= f->settingsChanged;
        }
        EXPECT_EQ(names(f), c.records);
        // The open model is at the front in each case, so the current record must point there
        // after the reordering too.
        EXPECT_EQ(f->currentRecord, &f->modelRecords[0]);
        EXPECT_FALSE(wasChanged);  // reordering is no change
    }
}

TEST(FormDataAnalyzer, RemembersEachModelsSensorsAcrossLogs)
{
    Harness h;
    // 10747921 is the GPS id and -2136670174 is BARE written signed. B asks for parameter 9, which
    // the logs made here do not describe.
    h.folder().writeFile("Analyzer.jsn",
                         "{\"Data\":[[\"A\",10747921,2,0,0,0,0],[\"\",1,1,1,1,1,1],"
                         "[\"B\",10747921,9,0,0,-2136670174,1]]}");
    FormDataAnalyzer* f = analyzer(h, "");
    EXPECT_EQ(names(f), "A,,B,,");  // an empty name leaves its record free, the next still fills
    openModelLog(h, f, "B");
    // Parameter 9 is not in this log: "...»", and the record keeps it.
    EXPECT_EQ(chosen(f->sensorBox1), NONE);
    // The negative number in the file has become the unsigned id again; otherwise this sensor
    // would not be found.
    EXPECT_EQ(chosen(f->sensorBox3), ": Volts  [V]");
    EXPECT_EQ(f->modelRecords[0].sensorParam[0], 9);
    EXPECT_EQ(f->modelRecords[0].sensorId[2], BARE);
    openModelLog(h, f, "A");
    EXPECT_EQ(chosen(f->sensorBox1), "GPS: Speed  [m/s]");
    EXPECT_EQ(chosen(f->sensorBox3), NONE);
    // Set by hand, because opening logs only reorders the records, which is no change, and closing
    // would then save nothing.
    f->settingsChanged = true;
    h.closeAll();
    // The open log's model first, ids written back to the same bits.
    EXPECT_EQ(h.folder().readFile("Analyzer.jsn"),
              analyzerFile("./Log/20260312/A.log", {0, 0, 0, 0, 0, 0},
                           {{"A", {GPS, 0, 0}, {2, 0, 0}}, {"B", {GPS, 0, BARE}, {9, 0, 1}}}));
}

TEST(FormDataAnalyzer, ReadsOnlyWhatItsFileTableAllows)
{
    // The longest name tested; it must come back whole, not shortened.
    const std::string name127(127, 'n');
    // Dist comes before the deep part, yet the expected state has 0 for it: the file is refused as
    // a whole, not just from the point where it nests too far.
    std::string deep = "{\"Dist\":1,\"Data\":";
    deep += std::string(70, '[') + std::string(70, ']') + "}";
    // M0 to M199 for five records. The first five in the file are kept, and the later ones do not
    // push them out.
    std::string many = "{\"Data\":[";
    for (int i = 0; i < 200; ++i)
        many += (i ? ",[\"M" : "[\"M") + std::to_string(i) + "\",1,1,0,0,0,0]";
    many += "]}";
    struct Case {
        const char* what;
        std::string file;
        std::string state;  // state() after loading
    };
    // Units are clamped to their own ranges: Dist 9 becomes 4, Press 5 becomes 4, Flow 7 becomes 3
    // and negatives become 0. In record A the string id clears its slot to 0/0, 300 becomes 255
    // and -1 becomes 0. The bare 5 after it ends the list, so B is not read, whereas an array
    // whose name is no string is merely skipped.
    const Case cases[] = {
        {"clamped units", "{\"Dist\":9,\"Speed\":-3,\"Temp\":-1,\"Press\":5,\"Vol\":2,\"Flow\":7}",
         "|400423"},
        {"blanks, any order, any case", " { \"flow\" : 1 ,\n \"DIST\":3 } ", "|300001"},
        {"mistyped keys are skipped", "{\"Path\":5,\"Dist\":\"x\",\"Speed\":1,\"Data\":{\"a\":1}}",
         "|010000"},
        {"a mistyped slot keeps its record's other slots",
         "{\"Data\":[[\"A\",\"x\",1,7,300,7,-1],5,[\"B\",1,1,1,1,1,1]]}", "|000000|A 0/0 7/255 7/0"},
        {"a name that is no string", "{\"Data\":[[5,1,1,1,1,1,1],[\"B\",1,1,0,0,0,0]]}",
         "|000000|B 1/1 0/0 0/0"},
        {"nesting past 64", deep, "|000000"},
        {"not an object", "[\"Path\"]", "|000000"},
        {"two hundred records: five", many,
         "|000000|M0 1/1 0/0 0/0|M1 1/1 0/0 0/0|M2 1/1 0/0 0/0|M3 1/1 0/0 0/0|M4 1/1 0/0 0/0"},
        {"127-byte names", "{\"Data\":[[\"" + name127 + "\",1,1,0,0,0,0]]}",
         "|000000|" + name127 + " 1/1 0/0 0/0"},
        {"absolute path", "{\"Path\":\"/etc/passwd\"}", "|000000"},
        {"a way up", "{\"Path\":\"./Log/../../x.log\"}", "|000000"},
        {"60 bytes", "{\"Path\":\"./Log/20260312/" + std::string(41, 'a') + ".log\"}", "|000000"},
        {"through a link", "{\"Path\":\"./Lnk/20260312/10-00-00.log\"}", "|000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
        // The link leads to the folder with the real log, so the path through it would open. It
        // has to be refused for the link, not for a missing file.
        ASSERT_EQ(symlink((h.folder().path() + "/Log").c_str(), "Lnk"), 0);
        h.folder().writeFile("Analyzer.jsn", c.file);
        FormDataAnalyzer* f = analyzer(h, "");
        EXPECT_EQ(state(f), c.state);
        // No options means that no log was opened, whatever path the file gave.
        EXPECT_EQ(f->sensorBox1->count, 0);
        h.closeAll();
        EXPECT_EQ(h.folder().readFile("Analyzer.jsn"), c.file);  // nothing to save
    }
}

TEST(FormDataAnalyzer, A59BytePathOpensItsLog)
{
    Harness h;
    const std::string path = "./Log/20260312/" + std::string(40, 'a') + ".log";
    // Pins the length: 15 bytes of folders, 40 letters and 4 for the ending. One letter more makes
    // the 60 bytes refused in the test above.
    ASSERT_EQ(path.size(), 59u);
    h.folder().writeFile(path.substr(2), sensorLog("Glider"));
    h.folder().writeFile("Analyzer.jsn", "{\"Path\":\"" + path + "\"}");
    FormDataAnalyzer* f = analyzer(h, "");
    EXPECT_EQ(f->logPath.text, path);
    // The empty choice and the five described sensors.
    EXPECT_EQ(f->sensorBox1->count, 6);
}

TEST(FormDataAnalyzer, ACutFileKeepsTheDefaultsAndStaysAsItWas)
{
    // All units are 1 and a sensor is set, so a single value taken from a cut file would show in
    // the state.
    const std::string whole
        = analyzerFile(LOG_PATH, {1, 1, 1, 1, 1, 1}, {{"Glider", {GPS, 0, 0}, {1, 0, 0}}});
    Harness h;
    // Goes through every proper beginning of the text, from the empty file to the one that lacks
    // just its closing brace.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string cut = whole.substr(0, length);
        h.folder().writeFile("Analyzer.jsn", cut);
        // The settings are read on construction, so the form need not be run and is deleted here
        // directly.
        FormDataAnalyzer* f = new FormDataAnalyzer();
        EXPECT_EQ(state(f), "|000000");
        delete f;
        ASSERT_EQ(h.folder().readFile("Analyzer.jsn"), cut);
    }
}

TEST(FormDataAnalyzer, SavesOnlyWhenItCanAndKeepsTheOldFileOtherwise)
{
    struct Case {
        const char* what;
        bool locked;
        bool folderInTheWay;
        bool saved;
    };
    const Case cases[] = {
        {"saved on closing", false, false, true},
        {"the model lock keeps it unsaved", true, false, false},
        {"a folder where the temporary file goes", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
        const std::string old = "{\"Path\":\"" + LOG_PATH + "\"}";
        h.folder().writeFile("Analyzer.jsn", old);
        if (c.folderInTheWay) {
            // The name carries the process id, as the temporary file's name does. The path is
            // relative, so the working folder must be the harness's user folder.
            ASSERT_EQ(mkdir(("Analyzer.jsn.tmp." + std::to_string(getpid())).c_str(), 0700), 0);
        }
        // 57 sets the lock and 255 means none. The setting is global, so it goes back to 255
        // before the next round.
        config.lockCode = c.locked ? 57 : 255;
        FormDataAnalyzer* f = analyzer(h, "U E U E");
        // Makes sure there is something to save; without it an unchanged file would prove nothing
        // in the two cases that must not save.
        ASSERT_TRUE(f->settingsChanged);
        h.closeAll();
        config.lockCode = 255;
        const std::string now = h.folder().readFile("Analyzer.jsn");
        EXPECT_EQ(now != old, c.saved);
        // The message belongs to a save that was tried and failed. Under the lock the file also
        // stays as it was, but without this message.
        EXPECT_EQ(std::string(Form::statusMessage.text) == "Unable to save configuration", c.folderInTheWay);
        if (c.saved) {
            EXPECT_EQ(now, analyzerFile(LOG_PATH, {0, 0, 0, 0, 0, 0}, {{"Glider", {GPS, 0, 0}, {1, 0, 0}}}));
        }
    }
}

TEST(FormDataAnalyzer, AFailedSaveAfterTheUnitScreenSaysSoAndTriesAgainOnClosing)
{
    Harness h;
    h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
    const std::string temp = "Analyzer.jsn.tmp." + std::to_string(getpid());
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    // 3 opens the unit screen, E U E sets distance to its option 1, and 5 closes the screen, which
    // starts the save that fails.
    FormDataAnalyzer* f = analyzer(h, "3 E U E 5");
    // The failed save must leave the change pending, since the second try on closing depends on
    // it.
    EXPECT_TRUE(f->settingsChanged);
    EXPECT_STREQ(Form::statusMessage.text, "Unable to save configuration");
    EXPECT_EQ(h.folder().readFile("Analyzer.jsn"), "");
    // With the folder gone, the save on closing can succeed.
    ASSERT_EQ(rmdir(temp.c_str()), 0);
    h.closeAll();
    // No log was opened, so the path is empty and the list has no records; only the changed
    // distance unit is there.
    EXPECT_EQ(h.folder().readFile("Analyzer.jsn"), analyzerFile("", {1, 0, 0, 0, 0, 0}, {}));
}

TEST(FormDataAnalyzer, ThePowerKeyWaitsWhileAChoiceIsOpen)
{
    for (bool choice : {false, true}) {
        SCOPED_TRACE(choice ? "after a choice" : "without");
        Harness h;
        h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
        h.folder().writeFile("Analyzer.jsn", "{\"Path\":\"" + LOG_PATH + "\"}");
        // The analyzer above a home screen, as the menus open it.
        ProbeForm* home = new ProbeForm();
        // Shared by the timer, which fills it in, and the check at the end, which only compares
        // it, as the power key may have closed the form.
        FormDataAnalyzer* f = nullptr;
        const uint32_t end = schedule(h, choice ? "U E U E" : "");
        h.press(KEY_POWER, end + 200, 40);
        home->period = 20;
        // The timer fires again and again, but the null check lets just the first call create the
        // analyzer and put it above the home screen.
        home->onTimer = [&] {
            if (!f) {
                f = new FormDataAnalyzer();
                FormManager::instance()->addForm(f, true);
            }
            return false;
        };
        // Runs on for 400 after the power key goes down, so that the key has time to act.
        h.run(home, ticksFor(end + 600));
        // Without a choice the key takes the analyzer off the top; with one the form stays.
        EXPECT_EQ(Harness::top() == f, choice);
    }
}

TEST(FormDataAnalyzer, GraphsTheChosenSensorsEvenWhenNoneIsChosen)
{
    struct Case {
        const char* what;
        const char* keys;
        const char* shown;  // a text the graph shows
    };
    // Key 4 must open the graph in both cases. With nothing chosen there is no sensor name to look
    // for, hence the null text.
    const Case cases[] = {
        {"three times \"...\"", "4", nullptr},
        {"F4 with the first sensor", "U E U E 4", "Altitude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
        h.folder().writeFile("Analyzer.jsn", "{\"Path\":\"" + LOG_PATH + "\"}");
        FormDataAnalyzer* f = new FormDataAnalyzer();
        bool graphed = false;
        probeAfter(
            h, f, c.keys,
            [&] {
                // A failing ASSERT leaves only this lambda, not the test. The flag then stays
                // false and the check after the run reports it.
                ASSERT_NE(Harness::top(), static_cast<Form*>(f));
                const QImage frame = h.frame();
                EXPECT_TRUE(showsTitle(frame, MSG_DISPLAY_GRAPH));
                if (c.shown) {
                    EXPECT_TRUE(showsText(frame, c.shown));
                }
                graphed = true;
            },
            "X");
        EXPECT_TRUE(graphed);
        EXPECT_TRUE(isOpen(f));
    }
}

TEST(FormDataAnalyzer, ALogThatCannotBeOpenedEmptiesTheChoices)
{
    Harness h;
    h.folder().writeFile(LOG_PATH.substr(2), sensorLog("Glider"));
    h.folder().writeFile("Analyzer.jsn", "{\"Path\":\"" + LOG_PATH + "\"}");
    FormDataAnalyzer* f = analyzer(h, "");
    // Shows that the log did open at first, so the empty list further down comes from the second
    // opening.
    ASSERT_EQ(f->sensorBox1->count, 6);
    // The form still holds the path, so opening it again meets a missing file.
    ASSERT_EQ(unlink(LOG_PATH.c_str()), 0);
    f->openLog();
    EXPECT_STREQ(Form::statusMessage.text, "Error opening file");
    EXPECT_EQ(f->logPath.length, 0);
    // No model is open any more, so no record may be treated as the current one.
    EXPECT_EQ(f->currentRecord, nullptr);
    EXPECT_EQ(f->sensorBox1->count, 0);
    EXPECT_FALSE(f->getComponent(5)->isVisible());  // the sensor rows
    EXPECT_TRUE(f->settingsChanged);
    EXPECT_EQ(powerFormDisabled, 1);
    h.closeAll();
    // The path is gone, but the record made for Glider at the first opening stays, with its three
    // slots empty.
    EXPECT_EQ(h.folder().readFile("Analyzer.jsn"),
              analyzerFile("", {0, 0, 0, 0, 0, 0}, {{"Glider", {0, 0, 0}, {0, 0, 0}}}));
}

TEST(FormDataAnalyzer, ListsAtMostAHundredSensorRecords)
{
    Harness h;
    Log log;
    log.header("Big").deviceName(GPS, "GPS");
    // More than the list can hold. The limit counts the device's name entry as well, so S1 to S99
    // remain and S100 to S150 are dropped.
    for (uint32_t p = 1; p <= 150; ++p)
        log.describe(GPS, p, "S" + std::to_string(p), "V");
    h.folder().writeFile(LOG_PATH.substr(2), log.text());
    h.folder().writeFile("Analyzer.jsn", "{\"Path\":\"" + LOG_PATH + "\"}");
    FormDataAnalyzer* f = analyzer(h, "");
    EXPECT_EQ(f->logSensors.count, 100u);
    EXPECT_EQ(f->sensorBox1->count, 100);  // "...»" and the 99 sensors after the name entry
    EXPECT_STREQ(f->sensorBox1->optionText(99), "GPS: S99  [V]");
}

TEST(FormDataAnalyzer, ALogLargerThanTheHeapListsItsSensors)
{
    Harness h;
    // A log of 9 MiB; a result of 0 would mean that it was not written.
    ASSERT_GT(loggen::largeLog(LOG_PATH, 9u << 20), 0u);
    h.folder().writeFile("Analyzer.jsn", "{\"Path\":\"" + LOG_PATH + "\"}");
    FormDataAnalyzer* f = analyzer(h, "");
    EXPECT_EQ(options(f->sensorBox1).size(), 3u);
    // The list keeps its fixed capacity however large the log is.
    EXPECT_EQ(f->logSensors.capacity, FormDataAnalyzer::MAX_SENSORS);
}

// A log whose description rows are followed by one line of 4 GiB (sparse: no room on the disk), as
// a cut copy leaves it. Picking it and graphing its sensor read no more of it than the reader's
// limits allow, instead of holding the firmware thread while that line is read through.
TEST(FormDataAnalyzer, ALogEndingInAHugeLineIsPickedAndGraphedWithoutReadingItThrough)
{
    struct Case {
        const char* what;
        const char* keys;
        bool graph;
    };
    // The second case picks the same log, chooses its only sensor in slot 1 with U E U E and opens
    // the graph with 4, so the graph's own reading counts towards the limit too.
    const Case cases[] = {
        {"picked: its sensors are listed", PICK_LOG, false},
        {"graphed: the graph opens", "E E 5 U E U E 4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Log log;
        log.header("Huge").deviceName(GPS, "GPS").describe(GPS, 1, "Altitude", "m");
        h.folder().writeFile(LOG_PATH.substr(2), log.text());
        // Lengthening a file this way fills it with zero bytes, which contain no line end, so
        // everything after the descriptions is one line.
        ASSERT_EQ(truncate(LOG_PATH.c_str(), off_t(0xFFFFFFFFu)), 0);
        // The counter covers the whole process, so only the difference counts. A negative value
        // means that there is no counter, and the test then stops instead of comparing nonsense.
        const long long before = processBytesRead();
        FormDataAnalyzer* f = analyzer(h, c.keys);
        ASSERT_GE(before, 0) << "no read count";
        // Far below the line's 4 GiB: the description and the reader's look past it.
        EXPECT_LT(processBytesRead() - before, 64LL << 20) << "bytes read";
        // The analyzer stays alive beneath the graph, so its options can be read in both cases.
        EXPECT_EQ(options(f->sensorBox1), (std::vector<std::string>{NONE, "GPS: Altitude  [m]"}));
        // The cast gives null when the top form is of another type, so this also checks that
        // merely picking the log opens no graph.
        EXPECT_EQ(dynamic_cast<FormDataGraph*>(Harness::top()) != nullptr, c.graph);
    }
}

TEST(FormDataAnalyzer, AShortMenuPressOpensTheHelpPage)
{
    // The first keys ask from the analyzer itself, the second from its unit screen opened with 3;
    // both must lead to the same help page.
    for (const char* keys : {"M X", "3 M X"}) {
        SCOPED_TRACE(keys);
        Harness h;
        analyzer(h, keys);
        EXPECT_EQ(formharness::helpPageAsked(), 17);
    }
}

}  // namespace test_formdataanalyzer
