// The logical-switch editor and list in the harness: what the editor shows and hides as inputs,
// conditions and "Enabled" change, the buttons acting only on a click, the percent conversion, the
// live output in both screens, the list's combination texts and its row after an edit, and stored
// values the choices do not offer.

#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/formlogicswitchecedit.h"
#include "forms/formlogicswitches.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace test_formlogicswitches {

using formharness::Harness;

namespace {

constexpr int SA = 8;  // the switch Sa
constexpr int P1 = 0;

// L1 enabled, A proportional on P1 with "X>" at 0 %, B unassigned, type "...".
LogicSwitch& makeL1()
{
    // This edits the global model in place, so the returned reference and each form built on this
    // record see the same data. A test changes its case through the reference before it builds the
    // form.
    LogicSwitch& ls = config.model.logSwitches.data[0];
    // Reset comes first, because the lines below set only some fields; times, label, types and
    // input B would otherwise keep what an earlier case stored.
    ls.reset();
    ls.flags = LOGIC_ENABLED;
    ls.input1 = proportionalControl(P1);
    ls.conditions = LOGSW_GREATER;
    ls.output = 0;
    ls.nextOutput = 0;
    return ls;
}

// A snapshot of the editor. Texts are copied, so the checks can run once the form is gone; images
// stay pointers, because the tests compare their addresses with the entries of Images.
struct EditorView {
    std::vector<bool> childShown;  // children 0..11 of the form
    bool conditionA = false, compareA = false, conditionB = false, compareB = false;
    const Image* enabledImage = nullptr;
    const Image* upImage = nullptr;
    std::string upCaption, condition, type, value;
    bool valueShown = false, imageShown = false;
    const Image* valueImage = nullptr;
};

// Reads the widgets only and changes nothing, so it works on a running form and on one that was
// merely constructed.
EditorView read(FormLogicSwitchEdit& form)
{
    EditorView v;
    for (int i = 0; i < form.componentCount(); i++)
        v.childShown.push_back(form.getComponent(i)->isVisible());
    v.conditionA = form.inputs[0].condition->isVisible();
    v.compareA = form.inputs[0].compare->isVisible();
    v.conditionB = form.inputs[1].condition->isVisible();
    v.compareB = form.inputs[1].compare->isVisible();
    v.enabledImage = form.enabledButton->image;
    v.upImage = form.upButton->image;
    // The up-edge button carries either a picture or a caption, so a null caption is read as an
    // empty text.
    v.upCaption = form.upButton->caption ? form.upButton->caption->text : "";
    // The text comes through the box's current index. A null result has to be caught, since a
    // std::string must not be built from a null pointer.
    const char* cond = form.inputs[0].condition->optionText(form.inputs[0].condition->index);
    v.condition = cond ? cond : "";
    const char* type = form.typeBox->optionText(form.typeBox->index);
    v.type = type ? type : "";
    v.value = form.valueLabel->text.text;
    v.valueShown = form.valueLabel->isVisible();
    v.imageShown = form.valueImage->isVisible();
    v.valueImage = form.valueImage->image;
    return v;
}

// Opens the editor on L1, plays the keys, then runs act and takes the snapshot within the same
// probe, so the view already shows what act changed.
EditorView runEditor(Harness& h, const char* keys, const std::function<void(FormLogicSwitchEdit&)>& act = {})
{
    EditorView v;
    auto* form = new FormLogicSwitchEdit(nullptr, &config.model.logSwitches.data[0]);
    playAndProbe(h, form, keys, [&] {
        // The form is touched only while it is the top one. If a key closed it or opened another
        // over it, the view keeps its defaults, and childShown stays empty.
        if (Harness::top() != form)
            return;
        if (act)
            act(*form);
        v = read(*form);
    });
    return v;
}

}  // namespace

TEST(LogicSwitchEditor, EnabledAndTheInputsDecideWhatIsShown)
{
    struct Case {
        const char* name;
        std::function<void(LogicSwitch&)> setup;
        const char* keys;
        bool enabled, conditionA, compareA, conditionB;
    };
    // Each case starts from makeL1 and changes one thing. "E U E" enters the first row, moves to
    // the Enabled button and clicks it, so the same keys turn it off or on depending on the stored
    // flag.
    const Case cases[] = {
        {"proportional A: condition and compare", [](LogicSwitch&) {}, "", true, true, true, false},
        {"turning Enabled off keeps only the first row", [](LogicSwitch&) {}, "E U E", false, false, false,
         false},
        {"turning it on again follows the inputs", [](LogicSwitch& ls) { ls.flags = 0; }, "E U E", true, true,
         true, false},
        {"a two-position switch on A hides both", [](LogicSwitch& ls) { ls.input1 = controlSwitch(SA, 0); },
         "", true, false, false, false},
        {"Lin hides the compare value only", [](LogicSwitch& ls) { ls.conditions = LOGSW_LINEAR; }, "", true,
         true, false, false},
        {"proportional B shows its condition",
         [](LogicSwitch& ls) { ls.input2 = proportionalControl(P1 + 1); }, "", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        LogicSwitch& ls = makeL1();
        c.setup(ls);
        const EditorView v = runEditor(h, c.keys);
        h.saveFrame(std::string("logicswitch_editor_") + (c.keys[0] ? "keys" : "shown"));
        // This also stops the case when the probe took no snapshot, before the loop below indexes
        // an empty vector.
        ASSERT_EQ(v.childShown.size(), 12u);
        EXPECT_TRUE(v.childShown[0]);
        // Child 0 holds the Enabled button and has to stay reachable to switch the record on
        // again; the other eleven are shown and hidden together.
        for (int i = 1; i < 12; i++)
            EXPECT_EQ(v.childShown[size_t(i)], c.enabled) << "child " << i;
        EXPECT_EQ(v.enabledImage, c.enabled ? &Images::ConfirmSmall : &Images::RejectSmall);
        // The editor writes straight into the record, so the click can be checked there after the
        // form has run.
        EXPECT_EQ((ls.flags & LOGIC_ENABLED) != 0, c.enabled);
        EXPECT_EQ(v.conditionA, c.conditionA);
        EXPECT_EQ(v.compareA, c.compareA);
        EXPECT_EQ(v.conditionB, c.conditionB);
    }
}

TEST(LogicSwitchEditor, TheUpEdgeButtonTogglesTheKindOnEachClick)
{
    // upType is the kind expected in the record, and image is the picture the button should show
    // for it. Three Ups reach the row, Enter goes into it, Up steps from the type to the button,
    // and each further Enter is one click.
    struct Case {
        const char* keys;
        int upType;
        const Image* image;
    };
    // Row 7 holds the logic type, the up-edge button, its time, the down-edge button and its time.
    const Case cases[] = {
        {"", 0, &Images::DelayRampUp},
        {"UUU E U E", 1, &Images::DelayStepUp},
        {"UUU E U E E", 0, &Images::DelayRampUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Harness h;
        LogicSwitch& ls = makeL1();
        const EditorView v = runEditor(h, c.keys);
        // One byte packs both edges: the low four bits hold the up edge, the high four the down
        // edge. The last check makes sure a click on one leaves the other alone.
        EXPECT_EQ(ls.delayTypes & 0x0F, c.upType);
        EXPECT_EQ(v.upImage, c.image);
        EXPECT_EQ(ls.delayTypes >> 4, 0);
    }
}

TEST(LogicSwitchEditor, ComparePercentIsStoredTimesForty)
{
    struct Case {
        int percent;
        int16_t stored;
    };
    for (const Case& c : {Case{-100, -4000}, Case{50, 2000}, Case{0, 0}, Case{1, 40}}) {
        Harness h;
        LogicSwitch& ls = makeL1();
        runEditor(h, "", [&](FormLogicSwitchEdit& form) {
            // The value is set on the box directly instead of by keys, then the form's handler is
            // called with that box as the sender. For example, 50 % has to end up as 50 * 40 =
            // 2000.
            form.inputs[0].compare->setValue(c.percent, true);
            form.selectedIndexChanged(form.inputs[0].compare);
        });
        EXPECT_EQ(ls.value1, c.stored) << c.percent;
    }
    // Shown: (value + 4000) / 40 - 100 by integer division.
    for (auto [stored, shown] : {std::pair<int16_t, int>{-3999, -100}, {-41, -2}, {39, 0}, {4000, 100}}) {
        Harness h;
        LogicSwitch& ls = makeL1();
        // The offset keeps the dividend from going negative, so the division rounds down: -41
        // gives 3959 / 40 = 98, shown as -2, where truncating -41 / 40 would give -1. Likewise 39
        // gives 4039 / 40 = 100, shown as 0.
        ls.value1 = stored;
        // The form is only constructed, not run: the constructor already fills the boxes from the
        // record.
        FormLogicSwitchEdit form(nullptr, &ls);
        EXPECT_EQ(form.inputs[0].compare->value, shown) << stored;
    }
}

TEST(LogicSwitchEditor, TheLiveOutputShowsPercentImageOrZero)
{
    struct Case {
        const char* name;
        std::function<void(LogicSwitch&)> setup;
        std::string label;
        const Image* image;  // null: the label is shown
    };
    // Without a ramp time the sign picks the display: zero is the text "0", above zero the confirm
    // image, below zero the reject image.
    const Case cases[] = {
        {"output 0 without proportional view", [](LogicSwitch&) {}, "0", nullptr},
        {"on", [](LogicSwitch& ls) { ls.output = 4000; }, "", &Images::ConfirmBig},
        {"off", [](LogicSwitch& ls) { ls.output = -1; }, "", &Images::RejectBig},
        {"ramp edge: percent truncated toward zero",
         [](LogicSwitch& ls) {
             // A time on an edge of kind 0, the ramp, switches the display to percent. -2079 / 40
             // is -51.975, cut to -51, and the number is right-aligned in four places before the
             // sign.
             ls.upTime = 5;
             ls.output = -2079;
         },
         " -51%", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        LogicSwitch& ls = makeL1();
        c.setup(ls);
        config.model.runState = 0;
        FormLogicSwitchEdit form(nullptr, &ls);
        const EditorView v = read(form);
        // Label and image exclude each other, so exactly one of them may be visible in each case.
        EXPECT_EQ(v.valueShown, c.image == nullptr);
        EXPECT_EQ(v.imageShown, c.image != nullptr);
        if (c.image)
            EXPECT_EQ(v.valueImage, c.image);
        else
            EXPECT_EQ(v.value, c.label);
    }
}

TEST(LogicSwitchEditor, ANullRecordClosesTheFormUnbuilt)
{
    Harness h;
    auto* form = new FormLogicSwitchEdit(nullptr, nullptr);
    EXPECT_EQ(form->componentCount(), 0);
    // The constructor has added no components, so the form must close by itself within these
    // ticks; no key is played to help it.
    h.run(form, 20);
    EXPECT_EQ(Harness::top(), nullptr);
}

TEST(LogicSwitchEditor, StoredValuesTheChoicesDoNotOfferShowAsNumbersAndAreKept)
{
    Harness h;
    LogicSwitch& ls = makeL1();
    // The shift binds tighter than the or, so this is 192 + 9 = 201. The low four bits are the
    // condition of A, which the box then has to show as "9".
    ls.conditions = uint8_t(9 | 12 << 4);
    ls.logicType = 42;
    ls.delayTypes = uint8_t(3 | 1 << 4);
    // A proportional B brings its condition box into view, so that box faces a stored value
    // outside its choices too.
    ls.input2 = proportionalControl(P1 + 1);
    const EditorView v = runEditor(h, "", [&](FormLogicSwitchEdit& form) {
        form.labelBox->text.assign("Kept");
        // Only the label is reported as changed. If the handler wrote back every box, the odd
        // values could be replaced by a listed choice, which the last three checks would catch.
        form.selectedIndexChanged(form.labelBox);
    });
    EXPECT_EQ(v.condition, "9");
    EXPECT_EQ(v.type, "42");
    EXPECT_EQ(v.upCaption, "3");
    EXPECT_EQ(v.upImage, nullptr);
    EXPECT_STREQ(ls.label.text, "Kept");
    EXPECT_EQ(ls.conditions, uint8_t(9 | 12 << 4));
    EXPECT_EQ(ls.logicType, 42);
    EXPECT_EQ(ls.delayTypes, uint8_t(3 | 1 << 4));
}

TEST(LogicSwitchEditor, ALabelIsCutAtTenCharactersOnCharacterBoundaries)
{
    Harness h;
    LogicSwitch& ls = makeL1();
    // Ten four-byte characters do not fit the 30 bytes of the slot: seven do.
    std::string ten, seven;
    for (int i = 0; i < 10; i++)
        ten += "\xF0\x9F\x98\x80";
    // Seven characters take 28 bytes and an eighth would need 32. Filling the two bytes left over
    // would split a character and leave invalid UTF-8.
    seven = ten.substr(0, 28);
    runEditor(h, "", [&](FormLogicSwitchEdit& form) {
        form.labelBox->text.assign(ten.c_str());
        form.selectedIndexChanged(form.labelBox);
    });
    EXPECT_EQ(std::string(ls.label.text), seven);
}

// ---- the list ------------------------------------------------------------------------------------

namespace {

struct ListRow {
    std::string name, label, combination, value;
    bool valueShown = false, imageShown = false;
    const Image* image = nullptr;
};

// Component i of the form and entry i of rows describe the same switch. The name is read from the
// row's first child, the rest from the stored parts; the cast is unchecked, so i must be the index
// of a switch row.
ListRow readRow(FormLogicSwitches& form, int i)
{
    ListRow r;
    auto* row = static_cast<Row*>(form.getComponent(i));
    r.name = static_cast<Label*>(row->children[0])->text.text;
    const FormLogicSwitches::RowParts& parts = form.rows.data[i];
    r.label = parts.label->text.text;
    r.combination = parts.combination->text.text;
    r.value = parts.value->text.text;
    r.valueShown = parts.value->isVisible();
    r.imageShown = parts.image->isVisible();
    r.image = parts.image->image;
    return r;
}

}  // namespace

TEST(LogicSwitchList, CombinationTextsAndTheValueColumn)
{
    // The name is read from the control set rather than written out, so the expected text follows
    // it.
    const std::string sa = config.control.items[SA].name;
    struct Case {
        const char* name;
        std::function<void(LogicSwitch&)> setup;
        std::string combination, value;
        const Image* image;  // null: the value label (or nothing, for an empty value) is shown
    };
    const Case cases[] = {
        {"disabled: no text, no value", [](LogicSwitch& ls) { ls.flags = 0; }, "", "", nullptr},
        {"AND with B unassigned",
         [](LogicSwitch& ls) {
             ls.input1 = controlSwitch(SA, 0);
             ls.logicType = LOGSW_AND;
             ls.output = -4000;
         },
         "[" + sa + " AND ..]", "", &Images::RejectSmall},
        {"type 0 shows only A", [](LogicSwitch& ls) { ls.input2 = controlSwitch(SA, 0); }, "[P1]", "0",
         nullptr},
        {"proportional output 2000",
         [](LogicSwitch& ls) {
             // Lin makes the value column show percent even without an edge time: 2000 / 40 = 50,
             // padded to "  50%".
             ls.conditions = LOGSW_LINEAR;
             ls.output = 2000;
         },
         "[P1]", "  50%", nullptr},
        {"latch with arrows",
         [](LogicSwitch& ls) {
             ls.logicType = LOGSW_SET_RESET;
             ls.output = 4000;
         },
         "[P1 A\xF0\x9F\xA0\xAD B\xF0\x9F\xA0\xAF ..]", "", &Images::ConfirmSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        LogicSwitch& ls = makeL1();
        c.setup(ls);
        config.model.runState = 0;
        FormLogicSwitches form;
        ASSERT_EQ(form.rows.count, 24);
        const ListRow r = readRow(form, 0);
        EXPECT_EQ(r.name, "L1");
        EXPECT_EQ(r.combination, c.combination);
        const bool enabled = (ls.flags & LOGIC_ENABLED) != 0;
        EXPECT_EQ(r.imageShown, c.image != nullptr);
        // A disabled row hides both label and image, so the text of its hidden label is not
        // compared below.
        EXPECT_EQ(r.valueShown, enabled && c.image == nullptr);
        if (c.image) {
            EXPECT_EQ(r.image, c.image);
        } else if (enabled) {
            EXPECT_EQ(r.value, c.value);
        }
    }
}

TEST(LogicSwitchList, AfterTheEditorOnlyTheEditedRowChanges)
{
    Harness h;
    LogicSwitch& ls = makeL1();
    ls.label.assign("Flaps");
    // A label on the second row serves as a marker: it shows that refreshing row 0 leaves its
    // neighbour alone.
    config.model.logSwitches.data[1].label.assign("Other");
    config.model.runState = 0;
    auto* form = new FormLogicSwitches();
    // Enter opens L1's editor; there Enter, Up, Enter clicks "Enabled" off; Esc leaves the row, a second Esc
    // returns.
    ListRow before, after, other;
    const uint32_t end = schedule(h, "E");
    // The gap of 200 ms leaves room for the first reading at end + 100, before the next key
    // arrives.
    const uint32_t back = schedule(h, "E U E X X", end + 200);
    h.onPause = [&] {
        // The editor is on top by now, but the list still exists beneath it, so its row can be
        // read. If this instant were missed, before would stay empty and its check would fail.
        if (h.now() == end + 100)
            before = readRow(*form, 0);
        if (h.now() == back + 100) {
            after = readRow(*form, 0);
            other = readRow(*form, 1);
        }
    };
    h.run(form, ticksFor(back + 200));
    h.saveFrame("logicswitches_after_edit");
    EXPECT_EQ(before.combination, "[P1]");
    EXPECT_EQ(after.label, "Flaps");
    EXPECT_EQ(after.combination, "");
    EXPECT_FALSE(after.valueShown);
    EXPECT_FALSE(after.imageShown);
    EXPECT_EQ(other.label, "Other");
    EXPECT_EQ(ls.flags & LOGIC_ENABLED, 0);
}

TEST(LogicSwitchList, AppendConditionTextsPerLogicType)
{
    // Indexed by the logic type, 0 to 8. Starting from "x" shows that the function appends and
    // does not overwrite.
    const char* expected[]
        = {"",      " AND ", " OR ", " Multi ", " XOR ", " A\xF0\x9F\xA0\xAD B\xF0\x9F\xA0\xAF ",
           " A>B ", " A<B ", " A=B "};
    for (int type = 0; type < 9; type++) {
        String text("x");
        appendCondition(static_cast<LogSwType>(type), text);
        EXPECT_EQ(std::string(text.text), std::string("x") + expected[type]) << type;
    }
    String unknown;
    // A type outside the table appears as its number between blanks.
    appendCondition(static_cast<LogSwType>(12), unknown);
    EXPECT_STREQ(unknown.text, " 12 ");
}

TEST(LogicSwitchScreens, AShortMenuPressOpensHelpPage43)
{
    for (bool editor : {false, true}) {
        Harness h;
        makeL1();
        schedule(h, "M");
        // The two branches have different pointer types; casting one to Form* gives the
        // conditional a common type.
        Form* form = editor
            ? static_cast<Form*>(new FormLogicSwitchEdit(nullptr, &config.model.logSwitches.data[0]))
            : new FormLogicSwitches();
        h.run(form, 30);
        EXPECT_EQ(formharness::helpPageAsked(), 43) << editor;
    }
}

TEST(LogicSwitchList, TheValueColumnFollowsTheEdgesAsTheSwitchMoves)
{
    Harness h;
    config.control.items[SA].type = CONTROL_SWITCH3;
    resetHostPositions();
    // The switch starts in its off position, so the later move to 4000 is a real rising edge.
    setHostPosition(SA, -4000);
    LogicSwitch& ls = makeL1();
    ls.input1 = controlSwitch(SA, 4000);  // on in the up position
    ls.upTime = 5;                        // 0.5 s
    ls.downTime = 10;                     // 1 s
    auto* form = new FormLogicSwitches();
    // In L1's editor the up edge becomes a delay (row 7: type, then the up-edge button); the down
    // edge stays a ramp, so the column shows percent.
    const uint32_t edited = schedule(h, "E UUU E U E X X");
    // Two seconds on is well beyond the half-second delay, so the output has settled at 100 %
    // before the fall begins.
    const uint32_t on = edited + 500, off = on + 2000;
    struct Sample {
        uint32_t at;
        std::string text;
    };
    std::vector<Sample> shown;
    h.onPause = [&] {
        if (h.now() == on)
            setHostPosition(SA, 4000);
        if (h.now() == off)
            setHostPosition(SA, -4000);
        // Sampling starts just before the switch moves; each entry keeps its time, so the checks
        // can measure from either edge.
        if (h.now() >= on - 100)
            shown.push_back({h.now(), form->rows.data[0].value->text.text});
    };
    h.run(form, ticksFor(off + 1400));
    // Host positions outlive this test's Harness object, so they are put back for the tests that
    // follow.
    resetHostPositions();
    EXPECT_EQ(ls.delayTypes, 0x01);
    // Finds the first sample with this text at or after the given time. The result is 0 if there
    // is none, which fails the lower bounds below.
    auto firstAt = [&](const std::string& text, uint32_t from) {
        for (const Sample& s : shown)
            if (s.at >= from && s.text == text)
                return s.at;
        return uint32_t(0);
    };
    // Held off for the delay, then on at once: shown within 100 ms of the delay's end.
    const uint32_t rose = firstAt(" 100%", on);
    EXPECT_GE(rose, on + 500);
    EXPECT_LE(rose, on + 500 + 100);
    // The ramp down passes through the middle and reaches off after about a second.
    uint32_t middle = 0;
    // Falling from 100 to -100 in 1000 ms crosses zero after about 500 ms, hence the window of 400
    // to 600. atoi skips the padding and stops at the percent sign, and the test on middle keeps
    // the first hit.
    for (const Sample& s : shown)
        if (!middle && s.at >= off && std::atoi(s.text.c_str()) <= 0)
            middle = s.at;
    EXPECT_GE(middle, off + 400);
    EXPECT_LE(middle, off + 600);
    const uint32_t fell = firstAt("-100%", off);
    EXPECT_GE(fell, off + 900);
    EXPECT_LE(fell, off + 1000 + 100);
    h.saveFrame("logicswitches_ramp_down");
}

}  // namespace test_formlogicswitches
