// Save-all (model, configuration, ./.MCU_ID, in this order, stopping at the
// first failure), the identification file's rules, turning off, the update
// and backup file tests and the placeholder model list.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "filesizelimit.h"
#include "firmwarestate.h"
#include "gui/form.h"
#include "model/config.h"
#include "model/saveall.h"
#include "runtime/json_fs.h"
#include "runtime/standinlog.h"
#include "telemetry/devicestruct.h"
#include "tempuserdir.h"

namespace test_saveall {

namespace {

// Runs the save and file checks inside temporary user folders, then reads back the files, the
// result codes and the global state. The paths are relative, so a TempUserDir has to be alive
// while the code under test reads or writes. A save goes through the model, the configuration and
// the identification file, each written under a temporary name first. The model list tests call
// free functions that are answered by a placeholder list until a test installs its own source. The
// configuration, the current model and that source are globals, so what one test leaves in them
// can reach the next.
const std::string MCU_ID_TEXT = "GUI 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "COM 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "TXP 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "TXS 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "TXB 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "SWR 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "SWL 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "PWR 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "ZTF 00000:00000 HW=0000 BL=0000 SW=0000\n"
                                "ESP 00000:00000 HW=0000 BL=0000 SW=0000\n";

// access follows links, so a link whose target is gone counts as absent, while a folder counts as
// present.
bool exists(const char* path)
{
    return access(path, F_OK) == 0;
}

}  // namespace

// A loaded model without a file name gets one during the save, made of a four-digit number and the
// start of its name: "Glider" becomes 0001Glid.jsn.
TEST(SaveAll, SavesTheModelThenTheConfigurationThenTheIdentificationFile)
{
    TempUserDir dir;
    // Run state 4 makes saveAll write the model; with state 0, as in a later test, the model file
    // is skipped.
    config.model.runState = 4;
    config.model.filename[0] = '\0';
    config.model.name = "Glider";
    ASSERT_EQ(saveAll(), 0);
    // The name the save made is now the current model's and the configuration's.
    EXPECT_STREQ(config.model.filename, "0001Glid.jsn");
    EXPECT_STREQ(config.modelFile, "0001Glid.jsn");
    EXPECT_TRUE(exists("Model/0001Glid.jsn"));
    EXPECT_FALSE(config.dirty);
    // The configuration has to be written after the model, because it records the file name that
    // the model's save has just chosen.
    EXPECT_NE(dir.readFile("Config.jsn").find(R"("model-File":"0001Glid.jsn")"), std::string::npos);
    EXPECT_EQ(dir.readFile(".MCU_ID"), MCU_ID_TEXT);
    EXPECT_EQ(std::string(Form::statusMessage.text), "");
    EXPECT_FALSE(modelEditing);
    // The model is a global, so the name is put back for the tests that follow.
    config.model.name = "";
}

// Every save-all (the power-off form, the model selection, the lock) saves the current model as
// it is: the running transmitter keeps its trainer mode, timers, telemetry log and device list.
TEST(SaveAll, LeavesTheRunningTransmitterAsItIs)
{
    TempUserDir dir;
    config.model.runState = 4;
    config.model.receiverId1 = 0x1234;
    config.model.modelFlags |= MODEL_HF_DOUBLE;  // a copy that applied would choose double path
    std::strcpy(config.model.filename, "0003Run.jsn");
    config.model.name = "Runner";
    ASSERT_EQ(saveAll(), 0);
    // The bytes saved before any run-time state is changed are the yardstick for the second save.
    const std::string quiet = dir.readFile("Model/0003Run.jsn");

    config.setTrainerMode(TRAINER_TEACHER);
    timerButtonState = 1;
    // Only the first id belongs to the model. Applying the model again would rebuild the list from
    // its own ids and lose the other two.
    const uint32_t ids[] = {0x1234, 0x5678, 0x9ABC};
    for (uint32_t id : ids)
        deviceSettings.addDevice(id, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);
    StandInLog::clear();
    ASSERT_EQ(saveAll(), 0);

    EXPECT_EQ(config.trainerMode, TRAINER_TEACHER);
    EXPECT_EQ(timerButtonState, 1);
    // Asserted, not just expected, because the loop below indexes three entries.
    ASSERT_EQ(deviceSettings.devices.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(deviceSettings.devices.data[i].id, ids[i]);
    // Trainer mode, timer button and device list have changed since the first save, and none of
    // that may show up in the model's file.
    EXPECT_EQ(dir.readFile("Model/0003Run.jsn"), quiet);

    // Undoes by hand the changes to the globals that would alter how later tests run.
    timerButtonState = 0;
    config.model.receiverId1 = 0;
    config.model.modelFlags &= ~MODEL_HF_DOUBLE;
    config.model.name = "";
}

// With run state 0 and no file name there is no model worth saving, but the configuration is still
// written. It must keep its old model file name, or one failed load would make the transmitter
// forget its model.
TEST(SaveAll, KeepsTheConfiguredModelFileWhenNoModelWasLoaded)
{
    TempUserDir dir;
    config.model.runState = 0;  // the boot could not load the configured file
    config.model.filename[0] = '\0';
    std::strcpy(config.modelFile, "0001Plane.jsn");
    ASSERT_EQ(saveAll(), 0);
    EXPECT_STREQ(config.modelFile, "0001Plane.jsn");
    EXPECT_STREQ(config.model.filename, "");
    EXPECT_NE(dir.readFile("Config.jsn").find(R"("model-File":"0001Plane.jsn")"), std::string::npos);
    EXPECT_FALSE(exists("Model/0001Plane.jsn"));
}

TEST(SaveAll, StopsAtTheFirstFailureAndShowsIt)
{
    struct Case {
        const char* blocked;  // the temporary file that a folder keeps from being made
        int result;
        const char* message;
        bool configWritten, idWritten;
    };
    // The rows follow the order of the save, so each failure shows how far it got. A blocked model
    // leaves the other two files old; a blocked identification file comes last, when the new
    // configuration is already in place and no longer dirty.
    const Case cases[] = {
        {"tmp", 20, "Unable to save model file", false, false},
        {"Config.jsn.tmp", 18, "Unable to save configuration", false, false},
        {".MCU_ID.tmp", 5, "Error opening file", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        // Declared before the folder, so it is destroyed after it and restores the state last.
        firmwarestate::Scope restoreAtEnd;
        TempUserDir dir;
        // Recognisable old contents tell a file that was left alone from one that was written
        // again.
        dir.writeFile("Config.jsn", "{\"old\":1}");
        dir.writeFile(".MCU_ID", "old");
        // Permissions would not stop a test running as root.
        ASSERT_EQ(mkdir(tempFileName(c.blocked).c_str(), 0755), 0);
        config.model.runState = 4;
        std::strcpy(config.model.filename, "0007Kept.jsn");
        // Marks the configuration as changed; the flag may drop only once its file has really been
        // written.
        config.dirty = true;
        EXPECT_EQ(saveAll(), c.result);
        EXPECT_EQ(std::string(Form::statusMessage.text), c.message);
        EXPECT_EQ(dir.readFile("Config.jsn") != "{\"old\":1}", c.configWritten);
        EXPECT_EQ(config.dirty, !c.configWritten);
        EXPECT_EQ(dir.readFile(".MCU_ID"), c.idWritten ? MCU_ID_TEXT : "old");
    }
}

// A link planted at a temporary file's name is removed, not written through:
// the file it points at, outside the folder, stays as it was. The temporary
// file of another process saving into the same folder is not touched.
TEST(SaveAll, TemporaryFilesNeverFollowALinkNorTouchAnotherProcesssFile)
{
    // Each of the three temporary names gets its own run, since each belongs to a different step
    // of the save.
    for (const char* temp : {"tmp", "Config.jsn.tmp", ".MCU_ID.tmp"}) {
        SCOPED_TRACE(temp);
        firmwarestate::Scope restoreAtEnd;
        TempUserDir outside;
        outside.writeFile("precious.txt", "mine");
        // Created after the outside folder so that this is the one saveAll works in.
        TempUserDir dir;
        ASSERT_EQ(symlink((outside.path() + "/precious.txt").c_str(), tempFileName(temp).c_str()), 0);
        // The parent's process id is certain to differ from this one's, so the name looks like
        // another running program's temporary file.
        const std::string theirs = std::string(temp) + "." + std::to_string(getppid());
        dir.writeFile(theirs, "half written");
        dir.writeFile(temp, "an older program's");
        config.model.runState = 4;
        std::strcpy(config.model.filename, "0007Kept.jsn");
        config.dirty = true;
        EXPECT_EQ(saveAll(), 0);
        EXPECT_EQ(outside.readFile("precious.txt"), "mine");
        for (const char* saved : {"Model/0007Kept.jsn", "Config.jsn", ".MCU_ID"}) {
            struct stat st;
            // lstat does not follow links, so a planted link that had been renamed into place
            // would fail the regular-file check.
            ASSERT_EQ(lstat(saved, &st), 0) << saved;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << saved;
        }
        // The link's target still exists, so a link left behind would be found here.
        EXPECT_FALSE(exists(tempFileName(temp).c_str()));
        EXPECT_EQ(dir.readFile(theirs), "half written");
        EXPECT_EQ(dir.readFile(temp), "an older program's");
    }
}

TEST(McuIdFile, RewrittenOnlyWhenALineIsMissingOrDiffers)
{
    struct Case {
        const char* name;
        std::string before;  // empty: no file
        bool rewritten;
    };
    // Each line is 40 bytes long, so byte 200 is the first letter of the sixth line and turns
    // "SWR" into "XWR".
    const std::string differing = [] {
        std::string s = MCU_ID_TEXT;
        s[200] = 'X';
        return s;
    }();
    // Only the 400 bytes of the ten lines are compared. Text after them is tolerated and kept, as
    // the "note" row shows. The first 360 bytes are nine lines, so the ESP line is missing, and
    // even a lost final line feed leads to a rewrite.
    const Case cases[] = {
        {"missing", "", true},
        {"identical", MCU_ID_TEXT, false},
        {"more text after the lines", MCU_ID_TEXT + "note\n", false},
        {"past the bytes compared", MCU_ID_TEXT + std::string(600, 'x'), false},
        {"one byte differs", differing, true},
        {"a line missing", MCU_ID_TEXT.substr(0, 360), true},
        {"the last line feed missing", MCU_ID_TEXT.substr(0, MCU_ID_TEXT.size() - 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempUserDir dir;
        // An empty text means that no file is created, which is not the same as an empty file.
        if (!c.before.empty())
            dir.writeFile(".MCU_ID", c.before);
        EXPECT_EQ(updateMcuIdFile(), 0);
        EXPECT_EQ(dir.readFile(".MCU_ID"), c.rewritten ? MCU_ID_TEXT : c.before);
    }
}

// The records are not stored in the order of the lines: record 5 gives the first line and record
// 10 the last. A record holds HW, BL, the two numbers around the colon and SW, so {0x0012, 0x00AB,
// 1, 65535, 0x0603} prints as 00001:65535 HW=0012 BL=00AB SW=0603. The decimal fields are five
// digits wide, enough for 65535, which keeps each line at 40 bytes.
TEST(McuIdFile, LinesCarryTheProcessorRecords)
{
    TempUserDir dir;
    mcuIdRecords[5] = {0x0012, 0x00AB, 1, 65535, 0x0603};  // GUI
    mcuIdRecords[10] = {0xFFFF, 0, 42, 7, 0};              // ESP
    ASSERT_EQ(updateMcuIdFile(), 0);
    const std::string text = dir.readFile(".MCU_ID");
    EXPECT_EQ(text.substr(0, 40), "GUI 00001:65535 HW=0012 BL=00AB SW=0603\n");
    // Nine lines of 40 bytes come before it, so the ESP line starts at 360.
    EXPECT_EQ(text.substr(360), "ESP 00042:00007 HW=FFFF BL=0000 SW=0000\n");
}

TEST(McuIdFile, FailuresKeepTheOldFile)
{
    TempUserDir dir;
    // Writing a file below this path turns .MCU_ID itself into a folder.
    dir.writeFile(".MCU_ID/inside", "");
    EXPECT_EQ(updateMcuIdFile(), 5);  // a folder cannot be read

    TempUserDir other;
    other.writeFile(".MCU_ID", "old");
    {
        // 100 bytes is less than the 400 needed, so the write starts and then fails. The inner
        // block confines the limit to this one call.
        FileSizeLimit full(100);  // the new file is cut short
        EXPECT_EQ(updateMcuIdFile(), 2);
    }
    // The old file survives because the new text goes to a temporary file that takes its place
    // only when complete. After the failure that temporary file has to be gone too.
    EXPECT_EQ(other.readFile(".MCU_ID"), "old");
    EXPECT_FALSE(exists(tempFileName(".MCU_ID.tmp").c_str()));
}

TEST(TurnOff, GoesOfflineAndRequestsPowerOff)
{
    // Both flags are cleared first, so the state seen afterwards comes from TurnOff.
    ConfigFlags.fetch_and(static_cast<uint16_t>(~(CONFIG_TURNING_OFF | CONFIG_RF_OFFLINE)));
    TurnOff();
    EXPECT_TRUE(config.isTurningOff());
    EXPECT_FALSE(config.isOnline());
}

TEST(UpdateFiles, FoundInTheUserDataFolderOnlyWhenPresent)
{
    struct Case {
        const char* file;
        bool (*check)();
    };
    // isUpdateFileTB14 is listed twice because either of two file names satisfies it. Each row has
    // a folder of its own, so each name must be enough by itself.
    const Case cases[] = {
        {"Backup.jsn", isBackupFile},
        {"Update/ta24ii.bin", isUpdateFile1},
        {"Update/tb24ii.bin", isUpdateFile2},
        {"Update/tb14ii.bin", isUpdateFileTB14},
        {"Update/ta14ii.bin", isUpdateFileTB14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempUserDir dir;
        EXPECT_FALSE(c.check());
        dir.writeFile(c.file, "x");
        EXPECT_TRUE(c.check());
    }
}

TEST(ModelList, PagesOfThePlaceholderList)
{
    struct Case {
        int first;
        int count;
    };
    // A page holds at most 20 of the 123 models. Starting at 110 leaves 13, at 122 one, and at 123
    // an empty page that is still returned as an object, not as null.
    const Case cases[] = {{0, 20}, {5, 20}, {110, 13}, {120, 3}, {122, 1}, {123, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        int total = 0;
        // Stale neighbours from an earlier page must not survive: the placeholders have none.
        ModelListItem before;
        before.number = 7;
        std::strcpy(before.fileName, "0007Old.jsn");
        ModelListItem after = before;
        // The caller owns the returned page, so the unique_ptr deletes it at the end of each case.
        std::unique_ptr<Vector<ModelListItem>> page(getModels(c.first, &total, &before, &after, true));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(total, 123);
        EXPECT_EQ(before.number, 0);
        EXPECT_EQ(after.number, 0);
        EXPECT_STREQ(after.fileName, "");
        EXPECT_EQ(after.modelType, 1);
        ASSERT_EQ(page->count, c.count);
        for (int k = 0; k < page->count; k++) {
            // The index counts from 0 over the whole list and the model number from 1. Index 5 is
            // thus "Model 5" with number 6, and its type is 5 % 4 + 1 = 2.
            const int i = c.first + k;
            const ModelListItem& item = page->data[k];
            EXPECT_EQ(std::string(item.name.text), "Model " + std::to_string(i));
            EXPECT_EQ(std::string(item.description.text), "Model " + std::to_string(i) + ": Description");
            EXPECT_EQ(item.modelType, i % 4 + 1);
            EXPECT_EQ(item.number, i + 1);
            EXPECT_EQ(item.receiverId, 0u);
            EXPECT_STREQ(item.fileName, "");
        }
    }
}

// A swap exchanges the models but not their places. The number, the four digits at the start of
// the file name and the description stay with the entry; the id, name, type, date and the rest of
// the file name change sides. So 0001Alpha.jsn and 0002Beta.jsn become 0001Beta.jsn and
// 0002Alpha.jsn.
TEST(ModelList, SwapKeepsThePositionsAndFollowsTheCurrentModel)
{
    ModelListItem a;
    a.receiverId = 1;
    a.name = "Alpha";
    a.modelType = 1;
    std::strcpy(a.fileName, "0001Alpha.jsn");
    a.number = 1;
    a.fileDate = 11;
    a.description = "first";
    ModelListItem b;
    b.receiverId = 2;
    b.name = "Beta";
    b.modelType = 2;
    std::strcpy(b.fileName, "0002Beta.jsn");
    b.number = 2;
    b.fileDate = 22;
    b.description = "second";
    std::strcpy(config.modelFile, "0001Alpha.jsn");

    EXPECT_EQ(swapModels(a, b), 0);
    EXPECT_EQ(a.receiverId, 2u);
    EXPECT_STREQ(a.name.text, "Beta");
    EXPECT_EQ(a.modelType, 2);
    EXPECT_STREQ(a.fileName, "0001Beta.jsn");
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.fileDate, 22);
    EXPECT_STREQ(a.description.text, "first");
    EXPECT_STREQ(b.name.text, "Alpha");
    EXPECT_STREQ(b.fileName, "0002Alpha.jsn");
    EXPECT_EQ(b.number, 2);
    // The current model moved with its entry.
    EXPECT_STREQ(config.modelFile, "0002Alpha.jsn");
    EXPECT_STREQ(config.model.filename, "0002Alpha.jsn");

    // Another current model stays as it is.
    std::strcpy(config.modelFile, "0009Other.jsn");
    // Swaps the two entries back while a third file is the current one, so neither entry may touch
    // the configuration.
    swapModels(a, b);
    EXPECT_STREQ(config.modelFile, "0009Other.jsn");
    EXPECT_EQ(deleteModel("0009Other.jsn"), 0);
}

TEST(ModelList, SwapKeepsUnterminatedFileNamesBounded)
{
    ModelListItem a;
    // Fills the whole array, so reading it as an ordinary C string would run past its end. The
    // swap has to limit its reads by the array size.
    std::memset(a.fileName, 'A', sizeof a.fileName);  // no terminator from the list source
    ModelListItem b;
    std::strcpy(b.fileName, "0002Beta.jsn");
    std::strcpy(config.modelFile, "AAAAAAAAAAAAAA");  // the full 14 characters

    EXPECT_EQ(swapModels(a, b), 0);
    // The first four characters stay with the entry: "AAAA" is joined to "Beta.jsn", and "0002" to
    // the ten remaining letters, 14 characters in all. EXPECT_STREQ also needs both results to be
    // terminated.
    EXPECT_STREQ(a.fileName, "AAAABeta.jsn");
    EXPECT_STREQ(b.fileName, "0002AAAAAAAAAA");
    EXPECT_STREQ(config.modelFile, "0002AAAAAAAAAA");
}

// A list source that answers from the test: one page, neighbours and chosen failures.
class RecordingModelList final : public ModelListSource {
public:
    // Returns fixed answers that differ from the placeholder's: a total of 3 and the numbers 9, 10
    // and 11. The pointers are written without a null check, so callers must pass real objects.
    // The page is allocated here and handed to the caller to delete.
    Vector<ModelListItem>* getModels(int first, int* total, ModelListItem* before, ModelListItem* after,
                                     bool option) override
    {
        lastFirst = first;
        lastOption = option;
        *total = 3;
        before->number = 9;
        after->number = 11;
        // 20 is the room reserved, not the number of entries; after the append the page counts
        // one.
        auto* page = new Vector<ModelListItem>(20);
        ModelListItem item;
        item.number = 10;
        page->append(item);
        return page;
    }
    // Records the first entry's number and swaps nothing; the result is whatever the test has
    // chosen.
    int swapModels(ModelListItem& a, ModelListItem&) override
    {
        swapped = a.number;
        return swapResult;
    }
    int deleteModel(const char* fileName) override
    {
        // Copied into a string, so the record does not depend on the caller's pointer staying
        // valid.
        deleted = fileName;
        return deleteResult;
    }

    // -1 cannot be a real page start, so it marks that no call has come in yet.
    int lastFirst = -1;
    bool lastOption = false;
    int swapped = 0;
    int swapResult = 0;
    std::string deleted;
    int deleteResult = 0;
};

// While a source is set, the free functions pass arguments, results and failure codes through
// unchanged. Clearing it brings the placeholder list back.
TEST(ModelList, CallsGoToTheChosenSourceUntilItIsCleared)
{
    RecordingModelList source;
    source.swapResult = 4;
    source.deleteResult = 22;
    setModelListSource(&source);

    int total = 0;
    ModelListItem before;
    ModelListItem after;
    std::unique_ptr<Vector<ModelListItem>> page(getModels(40, &total, &before, &after, false));
    EXPECT_EQ(source.lastFirst, 40);
    EXPECT_FALSE(source.lastOption);
    EXPECT_EQ(total, 3);
    ASSERT_EQ(page->count, 1);
    EXPECT_EQ(page->data[0].number, 10);
    EXPECT_EQ(before.number, 9);
    EXPECT_EQ(after.number, 11);
    // before carries number 9 from the getModels call above, and that is the number the source
    // should record.
    EXPECT_EQ(swapModels(before, after), 4);
    EXPECT_EQ(source.swapped, 9);
    EXPECT_EQ(deleteModel("0003X.jsn"), 22);
    EXPECT_EQ(source.deleted, "0003X.jsn");

    // The source is a local object known to the list by its address, so it must be cleared before
    // this test returns.
    setModelListSource(nullptr);
    page.reset(getModels(0, &total, &before, &after, true));
    EXPECT_EQ(total, 123);
    EXPECT_EQ(before.number, 0);
    // The placeholder answers 0 where the source would have given 22, so the call no longer
    // reaches the source.
    EXPECT_EQ(deleteModel("0003X.jsn"), 0);
    EXPECT_EQ(source.deleted, "0003X.jsn");
}

// Reads a list entry from a model file without parsing all of it: the callback takes what it needs
// from the Global section and then stops the parser, which reports JSON_ERR_STOPPED as the normal
// outcome.
TEST(ModelList, HeaderOfAModelFile)
{
    struct Case {
        const char* file;
        int result;
        uint32_t receiver;
        int type;
        const char* name;
    };
    // In the first row the Name of the section before Global is passed over, and type 7 is stored
    // as 4. In the second, type 0 becomes 1 and the missing name leaves the entry's own. Without a
    // Global section the parser runs to the end, returns JSON_OK and changes nothing.
    const Case cases[] = {
        {R"({"Type-Specific":{"Type":"Type-Specific","Name":"no"},)"
         R"("Global":{"Type":"GLOBAL","Receiver-ID":77,"Model-Type":7,"Name":"Heli","Desc":"d"},"Common":{"Type":"Common"}})",
         JSON_ERR_STOPPED, 77, 4, "Heli"},
        {R"({"Global":{"Type":"Global","Model-Type":0}})", JSON_ERR_STOPPED, 0, 1, "keep"},
        {R"({"Common":{"Type":"Common","Name":"no"}})", JSON_OK, 0, 3, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempUserDir dir;
        dir.writeFile("Model/0001Test.jsn", c.file);
        ModelListItem item;
        // Preset values tell a field that the callback left alone from one that it wrote.
        item.modelType = 3;
        item.name = "keep";
        Json json;
        EXPECT_EQ(json.Parse(ReadChunk, parseModelsCallback, "./Model/0001Test.jsn", &item), c.result);
        EXPECT_EQ(item.receiverId, c.receiver);
        EXPECT_EQ(item.modelType, c.type);
        EXPECT_STREQ(item.name.text, c.name);
    }
}

}  // namespace test_saveall
