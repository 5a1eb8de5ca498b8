// The microphone screen in the harness on virtual time: key 4 asks nothing while nothing was
// recorded; with a recording the name dialog runs its whole sequence (an empty name, an existing
// file and its question, the entry again with the name typed); a buffer the heap cannot give
// leaves a screen that still opens and closes.

#include <gtest/gtest.h>

#include "audio/formmicrophone.h"
#include "cwdfiles.h"
#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/formtextboxbase.h"
#include "gui/formyesno.h"
#include "runtime/globals.h"
#include "runtime/sdram_allocator.h"
#include "screentext.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace test_formmicrophone {

using formharness::Harness;
using formharness::tap;

TEST(FormMicrophone, KeysDoNothingWhileNothingWasRecorded)
{
    Harness h;
    FormMicrophone* form = new FormMicrophone();
    EXPECT_NE(form->buffer, nullptr);
    bool dialog = false, shown = false;
    h.onPause = [&] {
        dialog = dialog || formVec.count > 1;
        if (h.now() == 700) {
            h.saveFrame("microphone");
            shown = screentext::showsTitle(h.frame(), MSG_MICROPHONE);
        }
    };
    tap(h, 100, {KEY_1, KEY_2, KEY_3, KEY_4});
    tap(h, 800, {KEY_5});
    h.run(form, 100);
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(shown);
    EXPECT_EQ(formVec.count, 0);
}

// What each opened dialog is given, answered by the script's next step.
struct Step {
    const char* typed;  // the entry: the text to leave (null: cancel); ignored for a question
    bool yes;           // the question's answer
};

struct Seen {
    std::vector<std::string> dialogs;  // "entry:<start text>" or "question"
    std::vector<std::string> statuses;
    std::string path;
    bool accepted = false;
};

Seen runSteps(Harness& h, const std::vector<Step>& steps)
{
    Seen seen;
    FormMicrophone form;
    form.recordedBytes = 1000;  // as a recording would leave it
    size_t next = 0;
    uint32_t lastSerial = 0;
    h.onPause = [&] {
        Form* top = Harness::top();
        if (Harness::topSerial() == lastSerial || top == &form || next >= steps.size())
            return;
        lastSerial = Harness::topSerial();
        seen.statuses.push_back(formharness::statusText());
        const Step& s = steps[next++];
        if (auto* entry = dynamic_cast<FormTextboxBase*>(top)) {
            seen.dialogs.push_back(std::string("entry:") + entry->target->text);
            if (s.typed) {
                entry->target->assign(s.typed);
                entry->result = 1;
            }
        } else if (auto* question = dynamic_cast<FormYesNo*>(top)) {
            seen.dialogs.push_back("question");
            FormManager::instance()->returnValue = 0;
            question->result = s.yes ? 1 : 0;
        }
        Form::removeForm();
    };
    String path;
    seen.accepted = form.askFileName(path);
    seen.path = path.text;
    seen.statuses.push_back(formharness::statusText());
    return seen;
}

TEST(FormMicrophone, TheNameDialogRunsItsWholeSequence)
{
    Harness h;
    mkdir("Audio", 0755);
    cwdfiles::writeFile("Audio/take.wav", "RIFF");
    const std::string setName = Locale::get(MSG_SET_THE_FILENAME)->text;
    const std::string error = Locale::get(MSG_ERROR_OPENING_FILE)->text;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> dialogs;
        bool accepted;
        std::string path;
        std::string lastStatus;
    };
    const Case cases[] = {
        {"cancelled", {{nullptr, false}}, {"entry:"}, false, "", ""},
        {"empty name", {{"", false}}, {"entry:"}, false, "", error},
        {"new name", {{"new", false}}, {"entry:"}, true, "./Audio/new.wav", setName},
        {"overwrite yes",
         {{"take", false}, {nullptr, true}},
         {"entry:", "question"},
         true,
         "./Audio/take.wav",
         setName},
        {"overwrite no, then another",
         {{"take", false}, {nullptr, false}, {"other", false}},
         {"entry:", "question", "entry:take"},
         true,
         "./Audio/other.wav",
         setName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = runSteps(h, c.steps);
        EXPECT_EQ(seen.dialogs, c.dialogs);
        EXPECT_EQ(seen.accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(seen.path, c.path);
        }
        EXPECT_EQ(seen.statuses.front(), setName);
        EXPECT_EQ(seen.statuses.back(), c.lastStatus);
        h.clearKeys();
    }
}

TEST(FormMicrophone, AShortHeapLeavesAScreenThatStillWorks)
{
    Harness h;
    // Hold the heap so that the buffer cannot be had.
    std::vector<void*> held;
    while (void* p = sdram_malloc(FormMicrophone::BUFFER_BYTES / 2))
        held.push_back(p);
    FormMicrophone* form = new FormMicrophone();
    EXPECT_EQ(form->buffer, nullptr);
    tap(h, 100, {KEY_1, KEY_4, KEY_5});
    h.run(form, 50);
    EXPECT_EQ(formVec.count, 0);
    for (void* p : held)
        sdram_free(p);
}

}  // namespace test_formmicrophone
