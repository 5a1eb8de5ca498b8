// The voice-command screens in the harness on virtual time: the mode's information dialog and
// what each mode shows, the keys that act only on the keyword link or a command row, the
// learning screen's status line (recording mark, waiting, the blinking learning sample) and its
// one-box writes, and the distance table with its page and graph keys.

#include <gtest/gtest.h>

#include "audio/formvoicecommand.h"
#include "audio/formvoicecommandsettings.h"
#include "audio/formvoicerecognitiontest.h"
#include "audio/voicerecognition.h"
#include "cwdfiles.h"
#include "formharness.h"
#include "gui/buttonbox.h"
#include "gui/formyesno.h"
#include "gui/intbox32.h"
#include "gui/link.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"
#include "screentext.h"

#include <memory>
#include <string>
#include <vector>

namespace test_formvoicecommand {

using formharness::Harness;
using formharness::tap;
using screentext::FORM_BODY;

namespace {

// A template that holds a recorded word (the forms only look at its buffer and length).
void fill(int k, int sample)
{
    TimeSeries& t = config.voiceRecognition.templates[k][sample];
    // The buffer has to match the two sizes set below: 3 words of VOICE_WORD_DIM floats each. The
    // floats are left unset, so a test that uses this may check that a template is filled but not
    // what it holds.
    t.data = static_cast<float*>(sdram_malloc(3 * VOICE_WORD_DIM * sizeof(float)));
    t.length = 3;
    t.dimension = VOICE_WORD_DIM;
}

// Returns the templates' buffers.
struct Templates {
    // A test declares this after its Harness, so it runs before the harness is torn down, and also
    // when an ASSERT leaves the test early. It goes through every sample of every command,
    // including the ones fill() did not touch.
    ~Templates()
    {
        for (auto& command : config.voiceRecognition.templates)
            for (TimeSeries& t : command)
                t.destroy();
    }
};

bool dialogOnTop()
{
    // The cast looks at the real type of the top form, so another screen on top gives false, and
    // so does a null top.
    return dynamic_cast<FormYesNo*>(Harness::top()) != nullptr;
}

}  // namespace

TEST(FormVoiceCommand, InformationDialogOnlyFromOffToAnOnMode)
{
    Harness h;
    FormVoiceCommand* form = new FormVoiceCommand();
    // Off: only the mode row shows.
    EXPECT_FALSE(form->pttRow->isVisible());
    EXPECT_FALSE(form->keywordLink->isVisible());
    // The command rows start right after the keyword link, so this loop covers everything below
    // it.
    for (int i = FormVoiceCommand::KEYWORD_LINK_INDEX + 1; i < form->componentCount(); ++i)
        EXPECT_FALSE(form->getComponent(i)->isVisible()) << i;
    // Into the mode box (100), up to Push-To-Talk (220: the dialog), OK (340), up to Keyword
    // (460), down to Push-To-Talk (580) and Off (700), commit (820).
    struct Step {
        // Compared for equality with the virtual clock, so it must be a time at which the pause
        // hook really runs; an entry that matches no pause is skipped without a failure.
        uint32_t at;
        int mode;
        bool dialog;
    };
    // Each moment lies between two key presses. At 300 the mode has gone from 0 to 1 and the
    // dialog is open; at 520 it goes from 1 to 2 and at 640 back to 1, both without a dialog
    // because the mode was already on.
    const Step steps[] = {{160, 0, false}, {300, 1, true},  {400, 1, false},
                          {520, 2, false}, {640, 1, false}, {760, 0, false}};
    std::vector<std::string> wrong;
    std::vector<uint32_t> dialogs;
    bool offShown = false;
    QImage pttFrame;
    h.onPause = [&] {
        // The hook runs many times while one dialog is open. Comparing the form's serial with the
        // last one noted adds one entry per opening, so a second dialog would make the final count
        // 2.
        if (dialogOnTop() && (dialogs.empty() || dialogs.back() != Harness::topSerial()))
            dialogs.push_back(Harness::topSerial());
        for (const Step& s : steps)
            if (h.now() == s.at && (form->modeBox->index != s.mode || dialogOnTop() != s.dialog))
                wrong.push_back(std::to_string(s.at));
        if (h.now() == 160)
            offShown
                = screentext::showsRow(h.frame(), MSG_MODE, MSG_OFF) && !screentext::find(h.frame(), "V01");
        if (h.now() == 300 && !screentext::showsText(h.frame(), MSG_COMMANDS_ARE_GLOBAL))
            wrong.push_back("dialog text");
        // The frame is kept and searched after the run, when the form is no longer on screen.
        if (h.now() == 400)
            pttFrame = h.frame();
    };
    uint32_t t = tap(h, 100, {KEY_ENTER, KEY_UP, KEY_ENTER, KEY_UP, KEY_DOWN, KEY_DOWN, KEY_ENTER});
    tap(h, t + 100, {KEY_5});
    h.run(form, 200);
    EXPECT_TRUE(offShown);
    EXPECT_TRUE(screentext::showsText(pttFrame, MSG_PUSH_TO_TALK_SWITCH));
    EXPECT_TRUE(screentext::showsText(pttFrame, "V01"));
    EXPECT_FALSE(screentext::find(pttFrame, "Keyword settings"));
    // The streamed front() is evaluated only if the expectation fails, so it is not called on an
    // empty vector.
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(config.model.voiceRec.mode, 0);
}

TEST(FormVoiceCommand, KeysThreeAndFourActOnlyOnTheKeywordLinkOrACommandRow)
{
    Harness h;
    Templates forget;
    config.model.voiceRec.mode = 2;
    createDirRecursive("./Voice/Samples/x", true);
    ASSERT_TRUE(cwdfiles::writeFile("./Voice/Samples/VC01-2.bin", "x"));
    // Command 0, sample 1 is the word that VC01-2.bin stands for, the file name counting both from
    // one. The reset must remove the file and the template alike.
    fill(0, 1);
    FormVoiceCommand* form = new FormVoiceCommand();
    ASSERT_EQ(form->focusedCommand(), -1);
    // These are the looks of keys 3 and 4 with no command focused; on the keyword link they turn
    // into SOFTKEY_ICON_ALT and SOFTKEY_TEXT_ALT, which the hook checks at 540.
    EXPECT_EQ(form->softKey(Form::F3).type, SOFTKEY_IMAGE);
    EXPECT_EQ(form->softKey(Form::F4).type, SOFTKEY_TEXT);
    // The flags start false and are set at one moment each, so a moment that is missed fails the
    // test instead of passing unnoticed.
    bool nothingOnModeRow = false, keywordScreen = false, learningWhileOpen = false, resetAsked = false;
    bool keysHighlighted = false;
    h.onPause = [&] {
        if (h.now() == 400)  // keys 3 and 4 on the mode row
            nothingOnModeRow = Harness::top() == form;
        if (h.now() == 540)
            keysHighlighted = form->focusedCommand() == 0 && form->softKey(Form::F3).type == SOFTKEY_ICON_ALT
                && form->softKey(Form::F4).type == SOFTKEY_TEXT_ALT;
        // Key 4 comes at 560 and Esc at 680, so 660 falls while the learning screen is open.
        // Learning must be on for command 0 here and off again once the run is over.
        if (h.now() == 660) {
            keywordScreen = dynamic_cast<FormVoiceCommandSettings*>(Harness::top()) != nullptr
                && screentext::showsText(h.frame(), "[KEY]  Keyword");
            learningWhileOpen
                = config.voiceRecognition.learning && config.voiceRecognition.learningCommand == 0;
        }
        // Key 3 at 900 has opened the question and key 5 at 1020 has not yet answered it.
        if (h.now() == 960)
            resetAsked = dialogOnTop() && screentext::showsText(h.frame(), MSG_RESET_VOICE_COMMAND)
                && screentext::showsText(h.frame(), MSG_KEYWORD);
    };
    uint32_t t = tap(h, 100, {KEY_3, KEY_4});  // the mode row: nothing
    t = tap(h, t + 100, {KEY_UP});             // the keyword link (the switch row is hidden)
    t = tap(h, t, {KEY_4, KEY_ESC});           // its learning screen, and back
    t = tap(h, t + 100, {KEY_3, KEY_5});       // reset the keyword: Yes
    tap(h, t + 100, {KEY_5});
    h.run(form, 300);
    EXPECT_TRUE(nothingOnModeRow);
    EXPECT_TRUE(keysHighlighted);
    EXPECT_TRUE(keywordScreen);
    EXPECT_TRUE(learningWhileOpen);
    EXPECT_FALSE(config.voiceRecognition.learning);
    EXPECT_TRUE(resetAsked);
    EXPECT_FALSE(cwdfiles::exists("./Voice/Samples/VC01-2.bin"));
    EXPECT_FALSE(config.voiceRecognition.isFilled(0, 1));
}

TEST(FormVoiceCommand, EnableAndLabelMarkTheModelAndTheConfigurationChanged)
{
    Harness h;
    config.model.voiceRec.mode = 1;
    FormVoiceCommand* form = new FormVoiceCommand();
    // Both marks are cleared after the form is built, so whatever sets them later comes from the
    // edits and not from the construction.
    config.dirty = false;
    config.model.modelChanged = 0;
    h.onPause = [&] {
        if (h.now() == 100) {
            // Row n belongs to command n + 1, because command 0 is the keyword. Box 2 therefore
            // sets bit 3 of the active mask (value 8), and label boxes 4 and 5 write labels 5 and
            // 6.
            form->btnClicked(form->enableBoxes.data[2]);
            form->labelBoxes.data[4]->text.assign("flaps down");
            form->selectedIndexChanged(form->labelBoxes.data[4]);
            // Fifteen characters stay whole, whatever their bytes.
            form->labelBoxes.data[5]->text.assign("Schlie\xC3\x9F"
                                                  "e T\xC3\xBCren!");
            form->selectedIndexChanged(form->labelBoxes.data[5]);
        }
    };
    tap(h, 300, {KEY_5});
    h.run(form, 100);
    EXPECT_EQ(config.model.voiceRec.active, 1u << 3);
    EXPECT_NE(config.model.modelChanged, 0);
    EXPECT_STREQ(config.voiceRecognition.labels[5], "flaps down");
    // The text has 15 characters but 17 bytes, as two of them take two bytes in UTF-8. The literal
    // is split because a hex escape swallows all hex digits that follow, and the "e" after \x9F is
    // one.
    EXPECT_STREQ(config.voiceRecognition.labels[6],
                 "Schlie\xC3\x9F"
                 "e T\xC3\xBCren!");
    EXPECT_TRUE(config.dirty);
}

TEST(FormVoiceCommand, EnterOnACommandsBoxTurnsItOnAndOffAgain)
{
    Harness h;
    config.model.voiceRec.mode = 1;
    config.model.voiceRec.active = 0;
    FormVoiceCommand* form = new FormVoiceCommand();
    std::vector<uint32_t> active;
    bool released = true;
    h.onPause = [&] {
        if (h.now() == 100 || h.now() == 200) {
            Buttonbox* box = form->enableBoxes.data[2];
            // This goes through the box's own key handling, where the test before calls the form's
            // handler directly.
            box->buttonClicked(KEY_ENTER, 0);
            active.push_back(config.model.voiceRec.active);
            // The box must not stay pressed after a click: the on or off state is kept in the
            // model's mask, which goes to 8 with the first Enter and back to 0 with the second.
            released = released && box->checked == 0;
        }
    };
    tap(h, 300, {KEY_5});
    h.run(form, 100);
    EXPECT_EQ(active, (std::vector<uint32_t>{1u << 3, 0u}));
    EXPECT_TRUE(released);
}

// Each link that leads on ends in its arrow.
TEST(FormVoiceCommand, KeywordAndLearnLinksShowTheirArrows)
{
    Harness h;
    config.model.voiceRec.mode = 1;
    // This form is never run, so the test owns it; being declared after the harness, it is deleted
    // first.
    std::unique_ptr<FormVoiceCommand> form(new FormVoiceCommand());
    const std::vector<LinkSmall*> links = formharness::widgetsOf<LinkSmall>(form.get());
    // One link for each command row and one for the keyword.
    ASSERT_EQ(links.size(), size_t(FormVoiceCommand::COMMAND_ROWS + 1));
    for (LinkSmall* link : links) {
        SCOPED_TRACE(link->text.text);
        EXPECT_TRUE(link->flags & LinkSmall::FLAG_ARROW);
        // The arrow has to come from the flag; a ">>" in the label as well would show it twice.
        EXPECT_EQ(std::string(link->text.text).find(">>"), std::string::npos);
    }
}

TEST(FormVoiceCommandSettings, StatusLineShowsRecordingWaitingAndTheBlinkingSample)
{
    Harness h;
    Templates forget;
    fill(3, 0);  // the learning sample
    FormVoiceCommandSettings* form = new FormVoiceCommandSettings(&config.model, 3);
    config.voiceRecognition.waiting = 1;  // as a learning step would set it
    bool waiting = false, evenOk = false, oddBlank = false;
    QImage before, recording;
    // The sample's "Ok" blinks with the calendar second: shown at the even 1000, blank at the odd
    // 1001, while the waiting text stays in both.
    h.setCalendar(1000);
    h.onPause = [&] {
        if (h.now() == 100) {
            before = h.frame();
            waiting = screentext::showsTitle(before, MSG_VOICE_COMMANDS)
                && screentext::showsText(before, MSG_WAITING, FORM_BODY);
            evenOk = screentext::find(before, "Ok", FORM_BODY).has_value();
            // This is the global recogniser's state, not the one stored in config. It changes
            // after the frame is taken, so the mark first appears in a later frame; the calendar
            // stays at 1000 until that one is taken, which keeps the blinking out of the
            // comparison.
            voiceRecognition.wordState = 1;
        }
        if (h.now() == 200) {
            recording = h.frame();
            voiceRecognition.wordState = 0;
            h.setCalendar(1001);
        }
        if (h.now() == 300)
            oddBlank = !screentext::find(h.frame(), "Ok", FORM_BODY).has_value()
                && screentext::showsText(h.frame(), MSG_WAITING, FORM_BODY);
    };
    tap(h, 400, {KEY_5});
    h.run(form, 100);
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(evenOk);
    EXPECT_TRUE(oddBlank);
    // The recording mark is the only change between the two frames.
    ASSERT_FALSE(recording.isNull());
    EXPECT_NE(recording.copy(FORM_BODY), before.copy(FORM_BODY));
    // The top 80 pixel rows must be identical, so the mark may change the body but nothing up
    // there.
    EXPECT_EQ(recording.copy(0, 0, 480, 80), before.copy(0, 0, 480, 80));
}

TEST(FormVoiceCommandSettings, AVolumeEditKeepsAStoredSensitivityAbove100)
{
    Harness h;
    // Set before the form is built, so that its boxes are loaded from a value above 100. If the
    // volume edit wrote the sensitivity box back too, the 200 could be lost.
    config.voiceRecognition.voiceSens = 200;
    FormVoiceCommandSettings* form = new FormVoiceCommandSettings(&config.model, 5);
    config.dirty = false;
    h.onPause = [&] {
        if (h.now() == 100) {
            form->volBox->value = 70;
            form->selectedIndexChanged(form->volBox);
        }
    };
    tap(h, 300, {KEY_ESC});
    h.run(form, 100);
    EXPECT_EQ(config.voiceRecognition.voiceVol, 70);
    EXPECT_EQ(config.voiceRecognition.voiceSens, 200);
    EXPECT_TRUE(config.dirty);
}

TEST(FormVoiceRecognitionTest, EmptyTemplatesShowDotsAndPagesKeepTheirPlaceLeavingTheGraph)
{
    Harness h;
    Templates forget;
    config.voiceRecognition.distances[0][0] = 42.0f;  // no word behind it
    fill(1, 2);
    // The check looks for "17", so the distance must lose its fraction; rounding to 18 would fail.
    config.voiceRecognition.distances[1][2] = 17.9f;
    FormVoiceRecognitionTest* form = new FormVoiceRecognitionTest(false);
    bool firstPage = false, secondPage = false, graph = false, leftGraph = false;
    h.onPause = [&] {
        const QImage f = h.frame();
        if (h.now() == 100)
            firstPage = screentext::showsTitle(f, MSG_VOICE_COMMANDS) && screentext::showsText(f, "KEY")
                && screentext::showsText(f, "17") && !screentext::find(f, "42")
                && screentext::showsText(f, "V07");
        if (h.now() == 300)
            secondPage = screentext::showsText(f, "V15") && !screentext::find(f, "V07") && form->page == 1;
        if (h.now() == 420)
            graph = form->graph && form->softKey(Form::F4).type == SOFTKEY_ICON_EDIT
                && !screentext::find(f, "V15") && screentext::showsText(f, MSG_NOISE_LEVEL);
        // In the graph, key 3 leads back to the table without turning the page: the page is still
        // 1 and V15 shows again. Key 4's icon tells the two views apart, SOFTKEY_ICON_EDIT in the
        // graph and SOFTKEY_ICON_ALT in the table.
        if (h.now() == 540)
            leftGraph = !form->graph && form->page == 1 && form->softKey(Form::F4).type == SOFTKEY_ICON_ALT
                && form->softKey(Form::F3).type == SOFTKEY_IMAGE && screentext::showsText(f, "V15");
    };
    // Page 1 (200), the graph (320), page 1 again (440): out of the graph, still on page 1.
    tap(h, 200, {KEY_3, KEY_4, KEY_3});
    tap(h, 600, {KEY_5});
    h.run(form, 200);
    EXPECT_TRUE(firstPage);
    EXPECT_TRUE(secondPage);
    EXPECT_TRUE(graph);
    EXPECT_TRUE(leftGraph);
}

}  // namespace test_formvoicecommand
