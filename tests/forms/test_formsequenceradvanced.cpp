// "Sequencer - Advanced" in the harness over the current model's third sequencer: the channel
// choices with and without "24ch", a channel chosen and taken back, the two check buttons, the
// reset with No and Yes, and a hostile record (an output past the choices, a 31-byte label) that
// an edit of another field keeps.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formsequenceradvanced.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formsequenceradvanced {

using formharness::Harness;

namespace {

// Plays keys into the advanced sequencer form and checks what reaches the sequencer record in
// config.model. Fixture fills the record under test, the form is built over its index, and the
// widgets' state is copied into locals while the form runs; after a run the checks read only those
// copies and the model. The channel list is checked on a form that is built but not run. SEQ
// counts from 0, so 2 is the third sequencer.
constexpr int SEQ = 2;

// The harness is a member and so is constructed before the body below runs; the record filled here
// is what the form then finds.
struct Fixture {
    Harness h;

    Fixture()
    {
        Sequencer& s = seq();
        s.label.assign("Doors");
        s.sw = controlSwitch(8, 4000);
        s.forward.count = 2;
        s.forward.times[1] = 30;
        s.back.count = 1;
        s.override = 0;
        // Without the flag the channel list starts short, so a test that wants 24 channels sets it
        // after this. The cast is there because ~ yields an int.
        config.model.mixModeFlags = uint8_t(config.model.mixModeFlags & ~MIXMODE_24CH);
        modelAccessErrors = 0;
    }

    static Sequencer& seq() { return config.model.sequence[SEQ]; }
};

}  // namespace

TEST(SequencerAdvanced, TheChannelChoicesEndAtSixteenWithout24ch)
{
    // Entry 0 is "..." and the channels follow, so 16 channels give 17 entries and 24 give 25; the
    // last index, count - 1, is then the channel's own number.
    for (bool channels24 : {false, true}) {
        Fixture f;
        if (channels24)
            config.model.mixModeFlags |= MIXMODE_24CH;
        // The flag has to be set before this line, since the list is read straight after the
        // constructor.
        FormSequencerAdvanced form(nullptr, SEQ);
        EXPECT_EQ(form.channelBox->count, channels24 ? 25 : 17);
        EXPECT_STREQ(form.channelBox->optionText(0), "...");
        const std::string last = form.channelBox->optionText(form.channelBox->count - 1);
        EXPECT_NE(last.find(channels24 ? "(24)" : "(16)"), std::string::npos) << last;
    }
}

TEST(SequencerAdvanced, EditsAreStoredAtOnce)
{
    // The leading Ups pick the field: one for the channel, two for the path type, three for
    // cycling, four for finish. In the picker, two more Ups go from "..." to entry 2, which is
    // stored as override 2, and two Downs return to 0.
    struct Case {
        const char* name;
        const char* keys;
        int override;
        uint8_t flags;
        const Image* cycling;
        const Image* finish;
    };
    const Case cases[] = {
        {"channel 2 from the picker", "U E UU 5", 2, 0, &Images::RejectSmall, &Images::RejectSmall},
        {"channel 2, then back to ...", "U E UU 5 E DD 5", 0, 0, &Images::RejectSmall, &Images::RejectSmall},
        {"asymmetrical path", "UU E U E", 0, SEQ_ASYMM, &Images::RejectSmall, &Images::RejectSmall},
        {"cycling on", "UUU E", 0, SEQ_CYCLE, &Images::ConfirmSmall, &Images::RejectSmall},
        {"cycling twice: off again", "UUU E E", 0, 0, &Images::RejectSmall, &Images::RejectSmall},
        {"always finish", "UUUU E", 0, SEQ_FINISH, &Images::RejectSmall, &Images::ConfirmSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto* form = new FormSequencerAdvanced(nullptr, SEQ);
        const Image* cycling = nullptr;
        const Image* finish = nullptr;
        playAndProbe(f.h, form, c.keys, [&] {
            cycling = form->cyclingButton->image;
            finish = form->finishButton->image;
        });
        const Sequencer& s = Fixture::seq();
        EXPECT_EQ(s.override, c.override);
        // The mask keeps flag bits outside the stored set out of the comparison.
        EXPECT_EQ(s.flags & SEQ_STORED_FLAGS, c.flags);
        EXPECT_EQ(cycling, c.cycling);
        EXPECT_EQ(finish, c.finish);
        EXPECT_STREQ(s.label.text, "Doors");
        EXPECT_TRUE(s.sw.isAssigned());
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(SequencerAdvanced, ResetAsksAndClearsTheWholeSequencerOnYes)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Fixture f;
        // Values other than 0 make the clearing visible; with No the same values must still be
        // there.
        Fixture::seq().override = 3;
        Fixture::seq().flags = SEQ_ASYMM | SEQ_CYCLE;
        auto* form = new FormSequencerAdvanced(nullptr, SEQ);
        QImage question;
        int path = -1, channel = -1;
        const Image* cycling = nullptr;
        // The question is photographed 200 ms after the F3 key's schedule ends, answered at 300,
        // and the widgets are read at 600. The pauses are matched by equality; if none fell on
        // 600, path and channel would keep -1, which matches neither answer.
        const uint32_t asked = schedule(f.h, "3");
        schedule(f.h, yes ? "5" : "1", asked + 300);
        f.h.onPause = [&] {
            if (f.h.now() == asked + 200)
                question = f.h.frame();
            if (f.h.now() == asked + 600) {
                path = form->pathTypeBox->index;
                channel = form->channelBox->index;
                cycling = form->cyclingButton->image;
            }
        };
        f.h.run(form, ticksFor(asked + 700));
        // The hook refers to locals that are destroyed before the harness, so it is taken off
        // first.
        f.h.onPause = nullptr;
        EXPECT_TRUE(screentext::showsText(question, MSG_RESET_SEQUENCER));
        EXPECT_TRUE(screentext::showsText(question, "Doors"));
        const Sequencer& s = Fixture::seq();
        EXPECT_EQ(s.label.length == 0, yes);
        EXPECT_EQ(s.sw.isAssigned(), !yes);
        EXPECT_EQ(s.forward.count, yes ? 0 : 2);
        EXPECT_EQ(s.back.count, yes ? 0 : 1);
        EXPECT_EQ(s.override, yes ? 0 : 3);
        // The | binds tighter than ?:, so No expects both flags together.
        EXPECT_EQ(s.flags & SEQ_STORED_FLAGS, yes ? 0 : SEQ_ASYMM | SEQ_CYCLE);
        EXPECT_EQ(path, yes ? 0 : 1);
        EXPECT_EQ(channel, yes ? 0 : 3);
        EXPECT_EQ(cycling, yes ? &Images::RejectSmall : &Images::ConfirmSmall);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(SequencerAdvanced, AnOutputPastTheChoicesAndALongLabelStayWhenAnotherFieldChanges)
{
    Fixture f;
    Sequencer& s = Fixture::seq();
    // The list without "24ch" ends at index 16, so no regular entry stands for 20; the screen must
    // still show "(20)" and the edit of the path type must not store another channel.
    s.override = 20;  // saved with "24ch", read without
    s.label.assign("012345678901234567890123456789");
    auto* form = new FormSequencerAdvanced(nullptr, SEQ);
    QImage shown;
    // Asymmetrical chosen, then the screen read.
    playAndProbe(f.h, form, "UU E U E", [&] { shown = f.h.frame(); });
    EXPECT_EQ(s.flags & SEQ_ASYMM, SEQ_ASYMM);
    EXPECT_EQ(s.override, 20);
    EXPECT_STREQ(s.label.text, "012345678901234567890123456789");
    EXPECT_TRUE(screentext::showsTitle(shown, MSG_SEQUENCER_ADVANCED));
    EXPECT_TRUE(screentext::showsText(shown, "(20)"));
    EXPECT_EQ(modelAccessErrors, 0);
}

}  // namespace test_formsequenceradvanced
