// Model::load and Model::save as whole procedures: rejected and tolerated
// files, the work after the parse, the consistency check, the save's
// preconditions, its failures and the file names it makes.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "filesizelimit.h"
#include "fixtures/listrecords_full.h"
#include "test_modelfile_fixture.h"
#include "test_modelfile_support.h"

namespace test_modelfile_save {

using namespace modelfile;

namespace {

// Checks the state a failed load must leave, which is that of a new model and not whatever was
// parsed before the failure. An ASSERT here returns from this helper only, so the calling test
// goes on with its next check.
void expectDefaultModel(const Model& m)
{
    ASSERT_EQ(m.flightModeCount, 1);
    EXPECT_EQ(m.flightModes[0].id, 1);
    EXPECT_EQ(text(m.flightModes[0].label), "Default");
    EXPECT_EQ(m.flightModes[0].functionSpecs.count, 0);
    EXPECT_EQ(m.runState, 0);
    EXPECT_EQ(m.name.length, 0);
    EXPECT_EQ(m.desc.length, 0);
    EXPECT_STREQ(m.filename, "");
    EXPECT_EQ(m.modelType, MODEL_AERO);
    EXPECT_EQ(m.wingType, 0);
    EXPECT_EQ(m.receiverId1, 0u);
    EXPECT_EQ(m.modelTime, 0u);
    EXPECT_EQ(m.throttleCutValue, -4000);
    EXPECT_EQ(m.accel.axes[0].filter, 1);
    EXPECT_EQ(m.controls.count, 0);
    EXPECT_EQ(m.userMenu.count, 0);
    EXPECT_EQ(m.controlDifferent, 0u);
    // A load that failed must not leave the mark of a finished load in the log flags.
    EXPECT_FALSE(m.logFlags & LOG_JUST_LOADED);
    // The default model holds one alarm, not none. This must be an ASSERT, since data[0] is read
    // next and an empty list would have no such entry.
    ASSERT_EQ(m.alarms.count, 1);
    const AlarmSound& a = m.alarms.data[0];
    EXPECT_EQ(a.sensorId, 0u);
    EXPECT_EQ(a.sensorParam, 1);
    EXPECT_EQ(a.threshold, 450);
    EXPECT_EQ(a.decimals, 2);
    // The shift binds tighter than the or, so the expected value is 2 | 8 = 10.
    EXPECT_EQ(a.settings, 2 | 1 << 3);
    EXPECT_EQ(a.state, 0x04);
    EXPECT_STREQ(a.file, "");
    EXPECT_FALSE(a.sw.isAssigned());
}

// Makes values just over a length limit: 128 characters for the 127-byte string limit, 61 for the
// model name.
std::string longText(size_t n)
{
    return std::string(n, 'x');
}

}  // namespace

class ModelFileLoad : public ModelFileTest {
protected:
    // GoogleTest builds a new fixture object for each test, so this setting is in place before the
    // body of every test in this suite.
    ModelFileLoad() { config.switchTypes[0] = CONTROL_NONE; }
};

// Each case makes one edit that breaks the whole document, so the load must return the failure
// code and undo everything it had read up to that point.
TEST_F(ModelFileLoad, RejectedFilesGive21AndADefaultModel)
{
    struct Case {
        const char* name;
        std::string from;
        std::string to;
    };
    // The edits reach different stages. Without "Model-Type", or with a number in it, the
    // type-specific items cannot be placed. A missing colon breaks the grammar, and '@' starts no
    // JSON token. A string of 128 bytes is the first length over the limit. The last case drops
    // the closing brackets, so it fails only after nearly all sections have been read.
    const Case cases[] = {
        {"type-specific without its model type", R"("Model-Type":"Aero",)", ""},
        {"model type of another kind", R"("Model-Type":"Aero")", R"("Model-Type":1)"},
        {"syntax error", R"("Wing-Type":3,)", R"("Wing-Type" 3,)"},
        {"lexical error", R"("Desc":"A test model")", R"("Desc":@)"},
        {"string over 127 bytes", R"("Desc":"A test model")", R"("Desc":")" + longText(128) + "\""},
        {"cut short", R"(-2500},{"ID":9,"Con-Type":0,"Req-Pos":2}]}})", R"(-2500},{"ID":9,"Con-Type":0,)"},
    };
    // The file's "Control-K" 3 and "Control-L" 4 would retype the transmitter's Sk and Sl; a
    // rejected file must leave them as they were, also when it fails after its "Common".
    ControlItem& sk = config.control.items[ModelFile::CONTROL_SK];
    ControlItem& sl = config.control.items[ModelFile::CONTROL_SL];
    // config is global and outlives this test, so both types are kept here and put back at the
    // end. A failed EXPECT does not return, so the restore is still reached.
    const int32_t skBefore = sk.type, slBefore = sl.type;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start values differ from what the file would set (SWITCH2 for Sk, SWITCH3 for Sl,
        // as checked further down), so a change leaking out of a rejected file shows on either
        // control.
        sk.type = CONTROL_SWITCH3;
        sl.type = CONTROL_PROPORTIONAL;
        Model m(24);
        EXPECT_EQ(loadText(m, "reject.jsn", replaceOnce(aeroDocument(), c.from, c.to)), MODEL_LOAD_FAILED);
        expectDefaultModel(m);
        EXPECT_EQ(sk.type, CONTROL_SWITCH3);
        EXPECT_EQ(sl.type, CONTROL_PROPORTIONAL);
        EXPECT_EQ(m.save(true), 0);  // a model in run state 0 is never written
    }
    // An accepted file does retype them.
    Model accepted(24);
    // The same document without an edit loads, so the rejections above come from the edits alone.
    EXPECT_EQ(loadText(accepted, "accept.jsn", aeroDocument()), 0);
    EXPECT_EQ(sk.type, CONTROL_SWITCH2);
    EXPECT_EQ(sl.type, CONTROL_SWITCH3);
    sk.type = skBefore;
    sl.type = slBefore;
    Model missing(24);
    EXPECT_EQ(missing.load("none.jsn", false), MODEL_LOAD_FAILED);
    expectDefaultModel(missing);
    // A null name is a failed load like a missing file, with the same return code.
    EXPECT_EQ(missing.load(nullptr, false), MODEL_LOAD_FAILED);
}

// Counterpart of the rejected files: here the document stays well-formed and one item in it is
// unusable. The load returns 0, that item keeps its default, and the items around it are still
// read.
TEST_F(ModelFileLoad, IgnoredItemsKeepTheRestOfTheFile)
{
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        // A plain function pointer: the lambdas below capture nothing, so they convert to it and
        // can judge only the model they are given.
        void (*check)(const Model& m);
    };
    // An unknown model kind is tolerated, while a missing one or a number rejects the file. Lists
    // stop at the first bad entry and keep what came before: [3,"7",12] leaves a count of 1, so
    // the 12 is not taken either. A bad control, in contrast, is skipped alone and the other one
    // stays. Texts too long for their field are dropped, not cut, so the field keeps its default.
    const Case cases[] = {
        {"unknown model kind", R"("Model-Type":"Aero")", R"("Model-Type":"Glider")",
         [](const Model& m) { EXPECT_EQ(m.wingType, 0); }},
        {"value of another kind", R"("Wing-Type":3)", R"("Wing-Type":"3")",
         [](const Model& m) {
             EXPECT_EQ(m.wingType, 0);
             EXPECT_EQ(m.tailType, 2);
         }},
        {"unknown key", R"("Wing-Type":3)", R"("Wing-Span":1500,"Wing-Type":3)",
         [](const Model& m) { EXPECT_EQ(m.wingType, 3); }},
        {"unknown Type", R"("Common":)", R"("Extra":{"Type":"Wingspan","Data":[1]},"Common":)",
         [](const Model& m) { EXPECT_EQ(m.throttleCutValue, -3000); }},
        {"a section with another Type", R"("Type":"Accel")", R"("Type":"Accelerometer")",
         [](const Model& m) { EXPECT_EQ(m.accel.axes[0].filter, 1); }},
        {"invalid switch text", R"("9,0,0,0,1,2000,-1,-1")", R"("9,0,0,0,1,2000,-1")",
         [](const Model& m) { EXPECT_FALSE(m.throttleCutSwitch.isAssigned()); }},
        {"user menu stops at a non-integer", "[3,7,12]", R"([3,"7",12])",
         [](const Model& m) { EXPECT_EQ(m.userMenu.count, 1); }},
        {"control without an id", R"({"ID":9,)", R"({"Id9":9,)",
         [](const Model& m) { EXPECT_EQ(m.controls.count, 1); }},
        {"unknown control", R"({"ID":9,)", R"({"ID":99,)",
         [](const Model& m) { EXPECT_EQ(m.controls.count, 1); }},
        {"absent control", R"({"ID":9,)", R"({"ID":17,)",
         [](const Model& m) { EXPECT_EQ(m.controls.count, 1); }},
        {"save controls stop at a non-string", R"("2,1,1,1,0,0,-1,0"])", "5]",
         [](const Model& m) {
             EXPECT_TRUE(m.saveCtrl[0].isAssigned());
             EXPECT_FALSE(m.saveCtrl[1].isAssigned());
         }},
        {"trainer entries stop at a non-array", R"(["0,0,0,1,1,4000,-1,0",1,40])", "7",
         [](const Model& m) {
             EXPECT_EQ(m.trSwitches[0].channel, 5);
             EXPECT_EQ(m.trSwitches[1].channel, 0);
         }},
        {"long Rellix text", R"("on.wav")", R"("a-very-long-name.wav")",
         [](const Model& m) {
             EXPECT_STREQ(m.rcSwitchText1, "");
             EXPECT_STREQ(m.rcSwitchText2, "off.wav");
         }},
        {"long Morse file", R"(["a.wav",0])", R"(["a-very-long-name.wav",0])",
         [](const Model& m) {
             EXPECT_STREQ(m.morseFiles[0], "Altitude.wav");
             EXPECT_EQ(m.morseEnabled & 1u, 0u);
         }},
        {"name longer than its field", R"("Name":"Glider X")", R"("Name":")" + longText(61) + "\"",
         [](const Model& m) { EXPECT_EQ(m.name.length, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        ASSERT_EQ(loadText(m, "ignore.jsn", replaceOnce(aeroDocument(), c.from, c.to)), 0);
        c.check(m);
        // The rest of the file still loaded.
        EXPECT_EQ(m.runState, 1);
        EXPECT_EQ(m.receiverId1, 123456u);
        EXPECT_EQ(m.throttleCutValue, -3000);
        EXPECT_EQ(m.controlK, 3);
        EXPECT_EQ(m.rcSwitchId, 4242u);
        EXPECT_EQ(m.voiceRec.mode, 2);
    }
}

// The name recorded in the model decides where a later save goes. It is taken from the name the
// file was opened by, cut to its last 14 bytes; a short name without a folder leaves the one
// stored inside the file.
TEST_F(ModelFileLoad, RecordsTheNameTheFileWasOpenedBy)
{
    // The stored name differs from every name used to open the file, so the result shows which of
    // the two was taken.
    const std::string doc = R"({"Global":{"Type":"Global","Filename":"inside.jsn"}})";
    Model m(24);
    ASSERT_EQ(loadText(m, "abcdefghijklmnop.jsn", doc), 0);  // 20 characters: the last 14
    EXPECT_STREQ(m.filename, "ghijklmnop.jsn");

    const std::string path = dir.path() + "/Model/abcdefghijklmnop.jsn";
    // With true the path is used as given, while false looks the name up in the Model folder. The
    // folder part must not end up in the recorded name.
    ASSERT_EQ(m.load(path.c_str(), true), 0);
    EXPECT_STREQ(m.filename, "ghijklmnop.jsn");

    dir.writeFile("plain.jsn", doc);
    ASSERT_EQ(m.load("plain.jsn", true), 0);  // no folder in the path: the file's own name stays
    EXPECT_STREQ(m.filename, "inside.jsn");
    dir.writeFile("a-name-of-many-chars.jsn", doc);
    // Also without a folder, but 24 characters long: here the opening name replaces the stored
    // one, cut to its last 14 characters.
    ASSERT_EQ(m.load("a-name-of-many-chars.jsn", true), 0);
    EXPECT_STREQ(m.filename, "many-chars.jsn");

    // A character the last 14 bytes would cut is left out whole.
    const struct {
        const char* opened;
        const char* kept;
    } cut[] = {
        {"F\u00FCllmodell1.jsn", "llmodell1.jsn"},
        {"\u4E2Dmodel1234.jsn", "model1234.jsn"},
        {"\U0001F600model123.jsn", "model123.jsn"},
        {"ab\u00FCmodel123.jsn", "\u00FCmodel123.jsn"},
        // Not UTF-8 (Latin-1 degree signs, all trailing bytes): the plain last 14 bytes, not none.
        {"\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0",
         "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0"},
    };
    // The first four names are 16 bytes each, so the cut falls after byte 2. In the first, F takes
    // 1 byte and the u-umlaut 2, so the cut lands inside the umlaut; its leftover byte is dropped
    // and 13 bytes remain. In the fourth, "ab" fills exactly the 2 bytes cut off, so the umlaut
    // stays whole and all 14 are kept.
    for (const auto& c : cut) {
        SCOPED_TRACE(c.opened);
        ASSERT_EQ(loadText(m, c.opened, doc), 0);
        EXPECT_STREQ(m.filename, c.kept);
    }
}

// The second document sets nothing but a name, so every other value checked here must come from a
// reset at the start of the load.
TEST_F(ModelFileLoad, LoadingTwiceDoesNotCarryTheFirstModelOver)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "aero.jsn", aeroDocument()), 0);
    ASSERT_EQ(loadText(m, "small.jsn", R"({"Global":{"Type":"Global","Name":"Small"}})"), 0);
    EXPECT_EQ(text(m.name), "Small");
    EXPECT_EQ(m.desc.length, 0);
    EXPECT_EQ(m.controls.count, 0);
    EXPECT_EQ(m.userMenu.count, 0);
    // One alarm and one flight mode belong to the default model, so a correct reset gives 1 here,
    // not 0 and not a sum over both loads.
    EXPECT_EQ(m.alarms.count, 1);
    EXPECT_EQ(m.flightModeCount, 1);
}

// Every function needs a setting in each flight mode in use, and every mix its values; a list
// whose growth failed makes the model unfit as well. save() relies on this check to refuse such a
// model before it touches a file.
TEST(ModelFileIntegrity, FailsOnMismatchedListsAndAllocationFailures)
{
    struct Case {
        const char* name;
        void (*change)(Model& m);
        bool intact;
    };
    // With flightModeCount at 0 there is no flight mode that could lack the setting, so a lone
    // function passes. The allocation failures are simulated by setting the flag by hand, once on
    // a list of the model and once on a list inside a flight mode.
    const Case cases[] = {
        {"a new model", [](Model&) {}, true},
        {"a function without its setting", [](Model& m) { m.functions.append(makeFunction(FUNC_AILERON)); },
         false},
        {"function and setting",
         [](Model& m) {
             m.functions.append(makeFunction(FUNC_AILERON));
             m.flightModes[0].functionSpecs.append(FunctionSpec(FUNC_AILERON));
         },
         true},
        {"a mix without its values", [](Model& m) { m.mixesMain.append(FunctionMixDest()); }, false},
        {"no flight mode",
         [](Model& m) {
             m.functions.append(makeFunction(FUNC_AILERON));
             m.flightModeCount = 0;
         },
         true},
        {"a list that failed to grow", [](Model& m) { m.timers.flags |= VECTOR_ALLOC_FAILED; }, false},
        {"a flight-mode list that failed",
         [](Model& m) { m.flightModes[0].displayedItems.flags |= VECTOR_ALLOC_FAILED; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m(24);
        c.change(m);
        EXPECT_EQ(m.checkIntegrity(), c.intact);
    }
}

class ModelFileSave : public ModelFileTest {
protected:
    // A model as a load leaves it, named and modified.
    void prepare(Model& m, const char* name, const char* file)
    {
        m.name = name;
        copyTextSlot(m.filename, file);
        // Both values are needed for a write: a model in run state 0 is never written, and
        // save(false) skips a model that is not marked as changed.
        m.runState = 1;
        m.modelChanged = 1;
    }
};

TEST_F(ModelFileSave, WritesOnlyWhatNeedsWriting)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "aero.jsn", aeroDocument()), 0);
    // With the file gone, its presence after a save shows whether that save wrote anything.
    ASSERT_EQ(std::remove("Model/aero.jsn"), 0);
    EXPECT_EQ(m.save(false), 0);  // nothing changed since the load
    EXPECT_FALSE(exists("Model/aero.jsn"));
    Model::startEditing();  // an edit
    // Passing true marks the model as changed, which is what makes the following save(false)
    // write.
    m.finishEditing(true);
    EXPECT_EQ(m.save(false), 0);
    EXPECT_TRUE(exists("Model/aero.jsn"));
    EXPECT_EQ(m.modelChanged, 0);

    Model fresh(24);  // run state 0
    // Changed and forced, yet run state 0 wins: the save returns 0 and writes nothing.
    fresh.modelChanged = 1;
    copyTextSlot(fresh.filename, "fresh.jsn");
    EXPECT_EQ(fresh.save(true), 0);
    EXPECT_FALSE(exists("Model/fresh.jsn"));

    Model broken(24);
    prepare(broken, "Broken", "broken.jsn");
    // The default model has one flight mode, so this function lacks one setting and the integrity
    // check fails. The save must then leave neither a model file nor a temporary one.
    broken.functions.append(makeFunction(FUNC_AILERON));  // no setting in its flight mode
    EXPECT_EQ(broken.save(true), MODEL_SAVE_FAILED);
    EXPECT_FALSE(exists("Model/broken.jsn"));
    EXPECT_FALSE(exists(tempFileName("tmp")));
}

TEST_F(ModelFileSave, AFailedWriteKeepsTheOldFileAndTheModelModified)
{
    dir.writeFile("Model/keep.jsn", "old contents");
    Model m(24);
    prepare(m, "Keep", "keep.jsn");
    // A folder at the temporary file's path makes opening it for writing fail.
    ASSERT_EQ(mkdir(tempFileName("tmp").c_str(), 0755),
              0);  // permissions would not stop a test running as root
    EXPECT_EQ(m.save(true), MODEL_SAVE_FAILED);
    EXPECT_EQ(modelFile("keep.jsn"), "old contents");
    // The mark must survive the failure, or the unforced retry below would find nothing to do.
    EXPECT_EQ(m.modelChanged, 1);
    ASSERT_EQ(rmdir(tempFileName("tmp").c_str()), 0);

    EXPECT_EQ(m.save(false), 0);
    EXPECT_NE(modelFile("keep.jsn"), "old contents");
    EXPECT_EQ(m.modelChanged, 0);
    EXPECT_FALSE(exists(tempFileName("tmp")));
}

// A file cut short anywhere (a full disk, a size limit) fails the save and
// leaves the old file, whether the stream handed the bytes on before the cut
// or only when it closed.
TEST_F(ModelFileSave, AFileCutShortAnywhereFailsAndKeepsTheOldFile)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "full.jsn", listrecords::fullDocument(listrecords::Variant::Aero)), 0);
    ASSERT_EQ(m.save(true), 0);
    const std::string saved = modelFile("full.jsn");
    const size_t size = saved.size();
    // The file must span several 4096-byte blocks, so that some limits strike while the stream is
    // still writing and others only at its end.
    ASSERT_GT(size, 3 * 4096u);
    // The limits cover an empty file, both sides of a 4096-byte boundary, the middle, and a file
    // short of its last byte only.
    for (size_t limit :
         {size_t(0), size_t(1), size_t(127), size_t(4095), size_t(4096), size_t(4097), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        dir.writeFile("Model/full.jsn", "old contents");
        // The first save cleared the mark, and save(false) would return 0 without writing if it
        // were not set again.
        m.modelChanged = 1;
        int r;
        {
            // The limit object ends with this block, before the checks and before the next round
            // puts the old file back.
            FileSizeLimit full(limit);
            r = m.save(false);
        }
        EXPECT_EQ(r, MODEL_SAVE_FAILED);
        EXPECT_EQ(modelFile("full.jsn"), "old contents");
        EXPECT_EQ(m.modelChanged, 1);
        EXPECT_FALSE(exists(tempFileName("tmp")));
    }
    {
        // A limit of exactly the file's size lets the save through, so the failure at size - 1
        // comes from the one missing byte. The model is still marked as changed from the last
        // failed round.
        FileSizeLimit exact(size);
        EXPECT_EQ(m.save(false), 0);
    }
    EXPECT_EQ(modelFile("full.jsn"), saved);
    EXPECT_EQ(m.modelChanged, 0);
}

TEST_F(ModelFileSave, AFailedRenameGives2AndKeepsTheOldFile)
{
    // A folder holds the model file's name: the new file cannot be renamed over it.
    dir.writeFile("Model/keep.jsn/inside", "old contents");
    Model m(24);
    prepare(m, "Keep", "keep.jsn");
    // The write itself succeeded, so the code differs from that of a failed write. The finished
    // temporary file must still be removed.
    EXPECT_EQ(m.save(true), MODEL_RENAME_FAILED);
    EXPECT_EQ(modelFile("keep.jsn/inside"), "old contents");
    EXPECT_EQ(m.modelChanged, 1);
    EXPECT_FALSE(exists(tempFileName("tmp")));
}

TEST_F(ModelFileSave, AModelFolderThatIsALinkIsNotWrittenThrough)
{
    TempUserDir outside;
    outside.writeFile("keep.jsn", "old contents");
    std::filesystem::current_path(dir.path());  // back into the user-data folder
    // Model now leads to another folder that already holds a keep.jsn, so a save following the
    // link would overwrite that file.
    std::filesystem::create_directory_symlink(outside.path(), "Model");

    Model m(24);
    prepare(m, "Keep", "keep.jsn");
    EXPECT_EQ(m.save(true), MODEL_RENAME_FAILED);
    EXPECT_EQ(outside.readFile("keep.jsn"), "old contents");
    EXPECT_EQ(m.modelChanged, 1);
    EXPECT_FALSE(exists(tempFileName("tmp")));
}

// A made name is a four-digit number, up to four characters of the model name and ".jsn". The
// model's own file name is kept only if it has no folder part.
TEST_F(ModelFileSave, MakesAFileNameThatStaysInsideTheModelFolder)
{
    struct Case {
        const char* name;      // model name
        const char* filename;  // the model's file name before the save
        const char* existing;  // a file already in ./Model, or null
        const char* expected;
    };
    // "a/b:c" gives "a_b_": the slash and the colon become underscores and the fifth character is
    // cut. "..up" gives "__up", so no made name starts with dots. When 0001Glid.jsn is taken the
    // number goes up to 0002, while "mine.jsn" is the model's own name and overwrites its existing
    // file.
    const Case cases[] = {
        {"Glider X", "", nullptr, "0001Glid.jsn"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "", nullptr, "0001.jsn"},  // no transliteration: dropped
        {"\xC3\x84rger", "", nullptr, "0001Arge.jsn"},          // transliterated
        {"a/b:c", "", nullptr, "0001a_b_.jsn"},
        {"x\ny", "", nullptr, "0001x_y.jsn"},  // a line feed turns into '|'
        {"..up", "", nullptr, "0001__up.jsn"},
        {"Glider X", "", "0001Glid.jsn", "0002Glid.jsn"},
        {"Glider X", "../evil.jsn", nullptr, "0001Glid.jsn"},
        {"Glider X", "a/b.jsn", nullptr, "0001Glid.jsn"},
        {"Glider X", "mine.jsn", "mine.jsn", "mine.jsn"},  // its own name is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.filename);
        // Files left by the previous case would push the number past 0001.
        std::filesystem::remove_all("Model");
        if (c.existing)
            dir.writeFile(std::string("Model/") + c.existing, "old");
        Model m(24);
        prepare(m, c.name, c.filename);
        ASSERT_EQ(m.save(true), 0);
        EXPECT_STREQ(m.filename, c.expected);
        const std::string saved = modelFile(c.expected);
        // The name inside the file must match the file's own, so it has to be chosen before the
        // contents are written.
        EXPECT_NE(saved.find(std::string("\"Filename\":\"") + c.expected + "\""), std::string::npos) << saved;
        // This is where "../evil.jsn", taken relative to the Model folder, would land.
        EXPECT_FALSE(exists("evil.jsn"));
        // A file that merely occupied the wanted name must be untouched; the "mine.jsn" case is
        // left out because there the old file is meant to be replaced.
        if (c.existing && std::strcmp(c.existing, c.expected) != 0) {
            EXPECT_EQ(modelFile(c.existing), "old");
        }
    }
}

}  // namespace test_modelfile_save
