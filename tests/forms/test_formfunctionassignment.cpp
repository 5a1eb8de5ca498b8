// "Functions Assignment" in the harness: the rows of the default set when it opens, the soft keys'
// states, "Auto" with its question, F3 with the active language's text entry, F4's two
// questions, the trim limit appearing with a trim control, F1 outside the wizard, and the
// wizard's results.

#include "formharness.h"
#include "forms/formfunctionassignment.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formtextboxjp.h"
#include "gui/formyesno.h"
#include "gui/intbox32.h"
#include "model/config.h"
#include "model/formconvertswitches.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "textentrytest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test_formfunctionassignment {

using formharness::Harness;
using formharness::tap;

namespace {

// Uses the stored length and not a terminating zero, and gives a std::string that the checks can
// compare and print.
std::string textOf(const String& s)
{
    return std::string(s.text, s.length);
}

// Resets the shared model, which keeps its contents from one test to the next. The function list
// is left empty, so the form has to fill in the default set when it opens; with these values that
// is codes 1 to 4.
Model& aeroModel()
{
    Model& m = config.model;
    m.clearFunctions();
    m.modelType = MODEL_AERO;
    m.wingType = 0;
    m.tailType = 0;
    m.motorCount = 1;
    m.gearServos = 0;
    m.airbrakeServos = 0;
    m.gyroFlags = 0;
    m.creationFlags = 0;
    return m;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
std::vector<int16_t> codes(const Model& m)
{
    std::vector<int16_t> out;
    for (unsigned i = 0; i < m.functions.count; i++)
        out.push_back(m.functions.data[i].code);
    return out;
}

// Null while a dialog or text entry is on top, or when no form is open. The pause callbacks rely
// on this to read the form only while it is in front.
FormFunctionAssignment* shownForm()
{
    return dynamic_cast<FormFunctionAssignment*>(Harness::top());
}

// Runs the form over the current model with one key every 320 ms from 600 ms.
void runWithKeys(Harness& h, std::initializer_list<uint32_t> keys, Model* model = nullptr)
{
    // Three keys are pressed at 600, 920 and 1240 ms. The run goes on for 50 ticks after the time
    // returned, so that the last key can take effect.
    const uint32_t end = tap(h, 600, keys, 320);
    // With a null `model` the form works on the shared model, which the tests then check.
    h.run(new FormFunctionAssignment(model), int(end / Harness::TICK_MS) + 50);
}

}  // namespace

TEST(FunctionAssignment, OpensWithTheDefaultSetAndItsSoftKeys)
{
    Harness h;
    Model& m = aeroModel();
    int rows = -1;
    int32_t addKey = -1;
    int32_t deleteKey = -1;
    h.onPause = [&]() {
        // `rows` is below zero only until the first reading, so the state is taken once, as the
        // form opened and before F5.
        if (FormFunctionAssignment* form = shownForm(); form && rows < 0) {
            rows = form->rowCount();
            // The soft keys count from zero: index 2 is F3 and index 3 is F4.
            addKey = form->softButtons[2].type;
            deleteKey = form->softButtons[3].type;
            h.saveFrame("functionassignment_open");
        }
    };
    runWithKeys(h, {KEY_5});
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(addKey, SOFTKEY_ICON_ALT);
    EXPECT_EQ(deleteKey, SOFTKEY_ICON_ALT);
    EXPECT_EQ(codes(m), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(FormManager::instance()->returnValue, 0);
}

TEST(FunctionAssignment, GyroLabelsStayClearOfTheRowNumbers)
{
    // "6 Gyro sens." and "8 Gyro sens2": the widest default labels, beside two-digit numbers
    // from row 10 on. Between the number's ink and the label's ink a gap stays on every row.
    Harness h;
    Model& m = aeroModel();
    // Both gyros are needed, since each one brings a label of its own.
    m.gyroFlags = GYRO_GYRO1 | GYRO_GYRO2;
    QImage frame;
    h.onPause = [&]() {
        // Keeps the first frame in which the form is on top; later pauses leave it alone.
        if (shownForm() && frame.isNull()) {
            frame = h.frame();
            h.saveFrame("functionassignment_gyro");
        }
    };
    runWithKeys(h, {KEY_5});
    ASSERT_FALSE(frame.isNull());
    const uint32_t panel = testgui::rgb(GetColor(COLOR_PANEL));
    const Font_Enum font = Font::getFont(0);
    for (const char* label : {"Gyro sens.", "Gyro sens2"}) {
        SCOPED_TRACE(label);
        // Looks for the label's drawn text in the frame. If it is not found, the test stops here,
        // since there would be no position to measure from.
        const std::optional<QPoint> at = screentext::find(frame, label, screentext::SCREEN, {font});
        ASSERT_TRUE(at.has_value());
        // Three pixel columns left of the label's line box, over its height: panel only.
        EXPECT_EQ(Harness::differing(frame, at->x() - 3, at->y(), 3, Font::getFontHeight(font), panel), 0);
    }
}

TEST(FunctionAssignment, AnEmptyOrFullListGreysItsKeys)
{
    struct Case {
        const char* name;
        int users;          // user functions added before opening
        int32_t addKey;     // F3's look
        int32_t deleteKey;  // F4's look
        int rowsAfterF3;
    };
    // A general model without motors has no row; 16 user functions and 8 others fill the list.
    const Case cases[] = {
        {"empty", 0, SOFTKEY_ICON_ALT, SOFTKEY_IMAGE, 1},
        {"full", 16, SOFTKEY_IMAGE, SOFTKEY_ICON_ALT, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // Turns the aeroplane model into a general one without motors, so the default set adds no
        // row and the list holds only what this test puts in.
        Model& m = aeroModel();
        m.modelType = MODEL_GENERAL;
        m.motorCount = 0;
        // The number itself is not used as a count; any value but zero fills the list with the
        // whole range of user codes.
        if (c.users) {
            for (int16_t code = FUNC_USER_FIRST; code <= FUNC_USER_LAST; code++) {
                ModelFunction f;
                f.code = code;
                m.addFunction(f);
            }
            // Eight codes, with 4 left out. Together with the 16 user functions they make 24,
            // where F3 must stop adding.
            for (int16_t code : {1, 2, 3, 5, 6, 7, 8, 9}) {
                ModelFunction f;
                f.code = code;
                m.addFunction(f);
            }
        }
        int32_t addKey = -1;
        int32_t deleteKey = -1;
        h.onPause = [&]() {
            // Read once, at the first pause. In the empty case F3 later adds a row, which would
            // change how the keys look.
            if (FormFunctionAssignment* form = shownForm(); form && addKey < 0) {
                addKey = form->softButtons[2].type;
                deleteKey = form->softButtons[3].type;
            }
        };
        // Empty: F4 does nothing, F3 adds and opens the entry, left with F5; full: F3 does
        // nothing. F5 closes.
        if (c.users)
            runWithKeys(h, {KEY_3, KEY_5});
        else
            runWithKeys(h, {KEY_4, KEY_3, KEY_5, KEY_5});
        EXPECT_EQ(addKey, c.addKey);
        EXPECT_EQ(deleteKey, c.deleteKey);
        // The empty list has one row after F3, although F4 was pressed first. The full list still
        // has 24.
        EXPECT_EQ(int(m.functions.count), c.rowsAfterF3);
    }
}

TEST(FunctionAssignment, AddingAUserFunctionNamesItWithTheActiveLanguagesEntry)
{
    struct Case {
        const char* language;  // null: none chosen
        bool japanese;
    };
    const Case cases[] = {{nullptr, false}, {"jp", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "none");
        Harness h;
        // Held by pointer because one case runs with no language chosen. The object lives to the
        // end of the loop body, so its language covers the whole run of the form.
        std::unique_ptr<textentry::ActiveLanguage> language(
            c.language ? new textentry::ActiveLanguage(c.language) : nullptr);
        Model& m = aeroModel();
        // The second user function is there beforehand, so F3 must take the free first code and
        // not simply the one after the last: 14 is added beside the existing 15.
        ModelFunction u2;
        u2.code = FUNC_USER_FIRST + 1;
        u2.label.assign("Second");
        m.addFunction(u2);
        bool latinEntry = false;
        bool japaneseEntry = false;
        int focusAfter = -1;
        h.onPause = [&]() {
            // The entry is on top for only part of the run, so the flags gather over all pauses.
            // Both are watched, so opening the wrong entry is noticed too.
            latinEntry |= dynamic_cast<FormTextbox*>(Harness::top()) != nullptr;
            japaneseEntry |= dynamic_cast<FormTextboxJp*>(Harness::top()) != nullptr;
            // Overwritten at every pause with the form in front, so the value left is the one from
            // just before it closed.
            if (FormFunctionAssignment* form = shownForm())
                focusAfter = form->listFrame()->focusedIndex;
        };
        // F3; in the Latin entry Enter types "A" (capitals on an empty text); F5 takes it; F5.
        if (c.japanese)
            runWithKeys(h, {KEY_3, KEY_5, KEY_5});
        else
            runWithKeys(h, {KEY_3, KEY_ENTER, KEY_5, KEY_5});
        EXPECT_EQ(latinEntry, !c.japanese);
        EXPECT_EQ(japaneseEntry, c.japanese);
        // U1 sorts before U2; the focus went to the last row.
        EXPECT_EQ(codes(m), (std::vector<int16_t>{1, 2, 3, 4, 14, 15}));
        // In the Japanese entry nothing is typed before F5, so the label stays empty.
        EXPECT_EQ(textOf(m.getFunctionById(FUNC_USER_FIRST)->label), c.japanese ? "" : "A");
        EXPECT_EQ(focusAfter, 5);
    }
}

TEST(FunctionAssignment, AutoAsksAndResetsControlsAndTrims)
{
    struct Case {
        uint32_t answer;
        bool reset;
    };
    for (const Case& c : {Case{KEY_1, false}, Case{KEY_5, true}}) {
        SCOPED_TRACE(c.answer);
        Harness h;
        Model& m = aeroModel();
        // Fills in the defaults before the form opens, so that there is an aileron function to
        // change.
        FormFunctionAssignment::assignDefault(nullptr);
        // Control 9 and the trim value 9 are marks: they survive the answer No, and Yes replaces
        // the control and sets the trim to 0.
        m.getFunctionById(FUNC_AILERON)->control.setProportionalFunc(9, config.control.items[9].id);
        m.flightModes[0].trims[0].value = 9;
        bool asked = false;
        h.onPause = [&]() {
            if (auto* dialog = dynamic_cast<FormYesNo*>(Harness::top())) {
                // Both lines must match, as the same question is also asked with other text when a
                // default function is deleted.
                asked = dialog->question == Locale::get(MSG_ASSIGN_AUTOMATICALLY)
                    && dialog->line1 == Locale::get(MSG_DIGITAL_TRIMS_RESET);
                if (asked)
                    h.saveFrame("functionassignment_auto");
            }
        };
        // F2 asks, the second key answers, and F5 closes the form, which is in front again after
        // either answer.
        runWithKeys(h, {KEY_2, c.answer, KEY_5});
        EXPECT_TRUE(asked);
        EXPECT_EQ(m.getFunctionById(FUNC_AILERON)->control.controlIndex == 9, !c.reset);
        EXPECT_EQ(m.flightModes[0].trims[0].value, c.reset ? 0 : 9);
    }
}

TEST(FunctionAssignment, DeletingAsksByKindAndBringsDefaultsBack)
{
    struct Case {
        const char* name;
        int row;  // focused by rotary steps from the first
        LocaleMessages question;
        std::vector<int16_t> after;
    };
    // Row 0 is Ailerons, a default function, and row 4 is the user function behind the four
    // defaults. Deleting row 0 leaves the same codes, so only the settings checked below show that
    // it was made anew.
    const Case cases[] = {
        {"a default function comes back", 0, MSG_ASSIGN_AUTOMATICALLY, {1, 2, 3, 4, 14}},
        {"a user function goes", 4, MSG_REALLY_DELETE, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = aeroModel();
        FormFunctionAssignment::assignDefault(nullptr);
        ModelFunction u1;
        u1.code = FUNC_USER_FIRST;
        u1.label.assign("Smoke");
        m.addFunction(u1);
        ModelFunction* ail = m.getFunctionById(FUNC_AILERON);
        // The label and the limit are changed from their defaults, to show whether the function
        // was replaced or left as it was.
        ail->label.assign("Mine");
        ail->trimMax = 10;
        const int8_t channelBefore = ail->trainerChannel;
        bool asked = false;
        h.onPause = [&]() {
            // The first line of the question names the function about to be deleted, which shows
            // that the focus was on the intended row.
            if (auto* dialog = dynamic_cast<FormYesNo*>(Harness::top()))
                asked = dialog->question == Locale::get(c.question)
                    && textOf(*dialog->line1) == (c.row == 0 ? "Mine" : "Smoke");
        };
        // One rotary step for each row down to the target: none for row 0, four for row 4. F4 then
        // asks, the first F5 confirms and the second closes the form.
        std::vector<uint32_t> keys(size_t(c.row), KEY_UP);
        keys.push_back(KEY_4);
        keys.push_back(KEY_5);
        keys.push_back(KEY_5);
        const uint32_t end = tap(h, 600, keys, 320);
        h.run(new FormFunctionAssignment(nullptr), int(end / Harness::TICK_MS) + 50);
        EXPECT_TRUE(asked);
        EXPECT_EQ(codes(m), c.after);
        // Looked up again because the deletion has changed the list, and the earlier pointer may
        // no longer point to this function.
        ail = m.getFunctionById(FUNC_AILERON);
        // A function brought back has its default label and the limit 50. When the user function
        // is deleted instead, Ailerons must keep "Mine" and 10.
        EXPECT_EQ(textOf(ail->label), c.row == 0 ? "Ailerons" : "Mine");
        EXPECT_EQ(ail->trimMax, c.row == 0 ? 50 : 10);
        if (c.row == 0) {
            EXPECT_NE(ail->trainerChannel, channelBefore);
        }
    }
}

TEST(FunctionAssignment, ATrimControlShowsTheTrimLimitAndClearingItHidesIt)
{
    Harness h;
    Model& m = aeroModel();
    FormFunctionAssignment::assignDefault(nullptr);
    m.getFunctionById(FUNC_AILERON)->trimMax = 30;
    // Also serves as the mark that the callback has run: once it has entries, later pauses return
    // at once. All three readings are taken within a single pause.
    std::vector<bool> shown;
    h.onPause = [&]() {
        FormFunctionAssignment* form = shownForm();
        if (!form || !shown.empty())
            return;
        Intbox32* limit = form->trimMaxBox(0);
        Inputbox* trim = form->trimControlBox(0);
        shown.push_back(limit->isVisible());
        // Sets the control directly in the box, so the form has to be told through its callback,
        // which then shows the limit.
        trim->item.setProportionalFunc(5, config.control.items[5].id);
        form->changedCallback(trim);
        shown.push_back(limit->isVisible());
        // The hidden box already held the model's limit, so showing it must not bring back a
        // default.
        EXPECT_EQ(limit->value, 30);
        trim->item.reset();
        form->changedCallback(trim);
        shown.push_back(limit->isVisible());
    };
    runWithKeys(h, {KEY_5});
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
    const ModelFunction* ail = m.getFunctionById(FUNC_AILERON);
    EXPECT_FALSE(ail->trimControl.isAssigned());
    EXPECT_EQ(ail->trimMax, 30);  // kept while hidden
}

TEST(FunctionAssignment, F1OpensTheControlsAssignmentOutsideTheWizard)
{
    Harness h;
    aeroModel();
    bool opened = false;
    h.onPause = [&]() { opened |= dynamic_cast<FormConvertSwitches*>(Harness::top()) != nullptr; };
    // F1 opens the controls' assignment, the first Esc leaves it and the second closes the form,
    // so nothing is on top at the end.
    runWithKeys(h, {KEY_1, KEY_ESC, KEY_ESC});
    EXPECT_TRUE(opened);
    EXPECT_EQ(FormManager::instance()->returnValue, 0);
    EXPECT_EQ(Harness::top(), nullptr);
}

TEST(FunctionAssignment, WizardResults)
{
    // `result` is the value the form leaves in the form manager when `key` closes it.
    struct Case {
        bool wizard;
        uint32_t key;
        long result;
    };
    // In the wizard F1 and Esc both give 1 and F5 gives 5. Outside it both closing keys give 0, so
    // a caller can tell the keys apart only in the wizard.
    const Case cases[] = {
        {true, KEY_1, 1}, {true, KEY_ESC, 1}, {true, KEY_5, 5}, {false, KEY_ESC, 0}, {false, KEY_5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wizard) + " " + std::to_string(c.key));
        Harness h;
        // A model of its own, handed to the form by pointer, so the shared model is not the one
        // worked on. It must stay alive until the run has ended.
        Model wizardModel(24);
        wizardModel.creationFlags = c.wizard ? CREATION_WIZARD_NEW : 0;
        wizardModel.gyroFlags = 0;
        runWithKeys(h, {c.key}, &wizardModel);
        EXPECT_EQ(FormManager::instance()->returnValue, c.result);
        EXPECT_EQ(Harness::top(), nullptr);
        // The default set goes into the model that was passed in, and it is there whichever key
        // closed the form, Esc included.
        EXPECT_EQ(codes(wizardModel), (std::vector<int16_t>{1, 2, 3, 4}));
    }
}

}  // namespace test_formfunctionassignment
