// The audio player's options in the harness on virtual time: the folder through the chooser
// (inside the user-data folder), "None" clearing it, the continue toggle and the switches, each
// edit in the model; the last played file is forgotten by a folder choice, and a choice too deep
// for the record is refused aloud.

#include <gtest/gtest.h>

#include "audio/formaudiooptions.h"
#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/formselectfile.h"
#include "gui/image.h"
#include "gui/link.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <sys/stat.h>

#include <string>

namespace test_formaudiooptions {

using formharness::Harness;
using formharness::tap;

TEST(FormAudioOptions, ShowsTheModelAndTheStoredFolderAndTogglesContinue)
{
    Harness h;
    config.model.name.assign("Glider");
    config.model.audio.path.assign("Audio/Songs");
    config.model.audio.flags = 0;
    FormAudioOptions* form = new FormAudioOptions();
    EXPECT_STREQ(form->folderLink->text.text, "Audio/Songs");
    EXPECT_EQ(form->continueButton->image, &Images::RejectSmall);
    bool shown = false;
    h.onPause = [&] {
        if (h.now() == 100) {
            h.saveFrame("audiooptions");
            shown = screentext::showsTitle(h.frame(), MSG_AUDIO_PLAYER)
                && screentext::showsText(h.frame(), "Model: Glider")
                && screentext::showsText(h.frame(), MSG_CONTINUE_PLAYBACK);
        }
    };
    // From the folder row down to "Continue playback" and press it; play and stop do nothing.
    tap(h, 300, {KEY_UP, KEY_UP, KEY_UP, KEY_ENTER, KEY_1, KEY_2, KEY_5});
    h.run(form, 100);
    EXPECT_TRUE(shown);
    EXPECT_EQ(formVec.count, 0);
    EXPECT_EQ(config.model.audio.flags & AUDIO_CONT, AUDIO_CONT);
}

// A choice deeper than the record's 63 bytes (the chooser walks up to 254) is refused with a
// message and forgets nothing.
TEST(FormAudioOptions, AFolderChoiceStoresItsPathAndNoneClearsItBothForgetTheLastFile)
{
    const std::string deep = "./Audio/Competition_26/F3A_schedules_/Unknown_rounds/routine_1.mp3";
    const std::string refused = Locale::get(MSG_ERROR_OPENING_FILE)->text;
    struct Case {
        const char* name;
        std::string answer;  // what the chooser leaves in the path
        const char* stored;
        const char* link;
        const char* lastFile;
        std::string status;
    };
    const Case cases[] = {
        {"folder", "Audio/Songs/a.wav", "Audio/Songs/a.wav", "Audio/Songs/a.wav", "", ""},
        {"none", "", "", "...", "", ""},
        {"too deep for the record", deep, "Old", "Old", "song.mp3", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        mkdir("Audio", 0755);
        config.model.audio.path.assign("Old");
        config.model.audio.lastFile.assign("song.mp3");
        FormAudioOptions* form = new FormAudioOptions();
        std::string startPath;
        std::string linkAfter;
        std::string statusAfter;
        h.onPause = [&] {
            if (auto* chooser = dynamic_cast<FormSelectFile*>(Harness::top())) {
                if (startPath.empty())
                    startPath = chooser->path->text;
                if (h.now() >= 300) {  // as a choice leaves it
                    chooser->path->assign(c.answer.c_str());
                    chooser->result = 1;
                    Form::removeForm();
                }
            }
        };
        tap(h, 100, {KEY_ENTER});  // the folder row has the focus first
        const auto before = h.onPause;
        h.onPause = [&, before] {
            before();
            if (h.now() == 500) {
                linkAfter = form->folderLink->text.text;
                statusAfter = formharness::statusText();
            }
        };
        tap(h, 600, {KEY_ESC});
        h.run(form, 100);
        EXPECT_EQ(startPath, "./Audio");  // inside the user-data folder
        EXPECT_EQ(linkAfter, c.link);
        EXPECT_STREQ(config.model.audio.path.text, c.stored);
        EXPECT_STREQ(config.model.audio.lastFile.text, c.lastFile);
        EXPECT_EQ(statusAfter, c.status);
    }
}

TEST(FormAudioOptions, SwitchEditsStoreBothSwitches)
{
    Harness h;
    FormAudioOptions form;
    form.nextBox->item.setSwitchFunc(8, config.control.items[8].id, 4000);
    form.selectedIndexChanged(form.nextBox);
    EXPECT_EQ(config.model.audio.next.id, config.control.items[8].id);
    EXPECT_FALSE(config.model.audio.prev.isAssigned());
}

}  // namespace test_formaudiooptions
