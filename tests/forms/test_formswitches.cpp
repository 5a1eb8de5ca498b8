// "Sticks/Switches Setup" in the harness: what each place shows (the swapped places 2 and 3, the
// model-bound places 18 and 19, the kinds' rows), where a chosen type goes (control set,
// configuration tables, model), the thresholds that never cross, the flag byte kept for kinds
// without settings, numbers no option names, the model's own control records and the soft keys.

#include "formharness.h"
#include "forms/formswitches.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/control.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formswitches {

using formharness::Harness;

namespace {

ControlItem* items()
{
    return config.control.items;
}

// Every control present: sticks and knobs as built, Sa..Sl two- and three-position switches, the
// auxiliary controls as on the larger transmitters; each with its own thresholds.
void presentControls()
{
    const int32_t types[CONTROL_COUNT]
        = {1, 1, 1, 1, 7, 7, 2, 2, 3, 4, 3, 4, 5, 3, 4, 3, 3, 3, 3, 3, 7, 7, 3, 3, 4, 4};
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        items()[i].type = types[i];
        items()[i].flags = CONTROL_STATE;
        items()[i].onThreshold = 3000;
        items()[i].offThreshold = -3000;
    }
    for (int i = 0; i < 18; ++i)
        config.switchTypes[i] = 8;
    for (int i = 0; i < 8; ++i)
        config.proportionalTypes[i] = 8;
}

}  // namespace

TEST(SwitchesSetup, EachPlaceShowsItsItemKindAndRows)
{
    struct Case {
        int place;
        int item;
        const char* kind;  // text of the hardware-kind row
        bool kindRow, typeRow, caption, tree;
        bool thresholds, memory, required;
        int option;  // the type choice
    };
    const Case cases[] = {
        {0, 0, "2-Axis Stick", true, false, false, true, true, false, true, -2},
        {2, 3, "2-Axis Stick", true, false, false, true, true, false, true, -2},
        {6, 6, "Proportional", true, true, false, true, true, false, true, 0},  // id 7: "Control-P"
        {8, 8, "Std.   switch", true, true, false, true, false, false, true, 0},
        {12, 12, "Button", true, true, false, true, false, true, true, 0},
        {18, 18, "Std.   switch", false, true, true, false, false, false, true, 2},  // "Control-K" 3
        {19, 19, "Std.   switch", false, true, true, false, false, false, true, 4},  // "Control-L" 5
        {20, 20, "Proportional", false, true, false, false, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Harness h;
        presentControls();
        config.model.controlK = 3;
        config.model.controlL = 5;
        FormSwitches form(short(c.place));
        EXPECT_EQ(form.currentPlace(), c.place);
        EXPECT_EQ(FormSwitches::itemOfPlace(c.place), c.item);
        EXPECT_STREQ(form.kindText->text.text, c.kind);
        EXPECT_EQ(form.getComponent(1)->isVisible(), c.kindRow);
        EXPECT_EQ(form.getComponent(2)->isVisible(), c.typeRow);
        auto* typeRow = static_cast<Row*>(form.getComponent(2));
        EXPECT_EQ(typeRow->children[0]->isVisible(), c.caption);
        EXPECT_EQ(typeRow->children[1]->isVisible(), c.tree);
        EXPECT_EQ(form.getComponent(4)->isVisible(), c.thresholds);
        EXPECT_EQ(form.getComponent(5)->isVisible(), c.thresholds);
        EXPECT_EQ(form.getComponent(6)->isVisible(), c.memory);
        EXPECT_EQ(form.getComponent(7)->isVisible(), c.required);
        if (c.option >= 0) {
            EXPECT_EQ(form.typeChoice->index, c.option);
        }
    }
}

TEST(SwitchesSetup, AChosenTypeGoesToTheControlTheConfigurationAndTheModel)
{
    struct Case {
        int place;
        int option;
        int32_t itemType;         // of item itemOfPlace(place)
        int32_t proportional[2];  // {index, value} of "Control-P", index -1: unchanged
        int32_t switchSlot[2];    // {slot, value} of "Control-T"
        int32_t controlK, controlL;
    };
    const Case cases[] = {
        {2, 5, 2, {3, 2}, {-1, 0}, 0, 0},  // place 2 is item 3
        {6, 1, 0, {6, 0}, {-1, 0}, 0, 0},   {9, 2, 3, {-1, 0}, {1, 3}, 0, 0},
        {18, 3, 4, {-1, 0}, {10, 4}, 4, 0}, {19, 4, 5, {-1, 0}, {11, 5}, 0, 5},
        {10, 0, 4, {-1, 0}, {2, 8}, 0, 0},  // Auto: the hardware's own type, 8 in the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Harness h;
        presentControls();
        inputTypes[2] = CONTROL_SWITCH3;
        config.model.controlK = 0;
        config.model.controlL = 0;
        config.model.modelChanged = 0;
        config.dirty = false;
        const int32_t proportionalBefore[8] = {8, 8, 8, 8, 8, 8, 8, 8};
        FormSwitches form(short(c.place));
        form.typeChoice->setIndex(c.option);
        form.optionButtonCallback(form.typeChoice);
        EXPECT_EQ(items()[FormSwitches::itemOfPlace(c.place)].type, c.itemType);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(config.proportionalTypes[i],
                      i == c.proportional[0] ? c.proportional[1] : proportionalBefore[i])
                << i;
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(config.switchTypes[i], i == c.switchSlot[0] ? c.switchSlot[1] : 8) << i;
        EXPECT_EQ(config.model.controlK, c.controlK);
        EXPECT_EQ(config.model.controlL, c.controlL);
        EXPECT_TRUE(config.dirty);
        EXPECT_TRUE(config.model.modelChanged);
        EXPECT_EQ(form.typeChoice->index, c.option);  // filled again from the tables
    }
}

TEST(SwitchesSetup, ThresholdsNeverCrossAndKindsWithoutSettingsKeepTheirFlags)
{
    struct Case {
        const char* name;
        int32_t type;
        bool onChanged;
        int on, off;  // what the boxes hold after the edit
        int16_t storedOn, storedOff;
        int shownOn, shownOff;  // after the push
        uint8_t flags;
    };
    const Case cases[] = {
        {"raising Switch Off above On raises On", 2, false, 20, 50, 2000, 2000, 50, 50, CONTROL_STATE | 2},
        {"lowering On below Off lowers Off", 1, true, -60, -20, -2400, -2400, -60, -60, CONTROL_STATE | 2},
        {"a two-position switch keeps its thresholds", 3, true, 10, -10, 3000, -3000, 10, -10,
         CONTROL_STATE | 2},
        {"a button takes its memory", 5, true, 10, -10, 3000, -3000, 10, -10,
         CONTROL_STATE | CONTROL_TOGGLE | 2},
        {"no kind: the flags stay", 0, true, 10, -10, 3000, -3000, 10, -10, CONTROL_STATE | 5},
        {"rotary: the flags stay", 6, true, 10, -10, 3000, -3000, 10, -10, CONTROL_STATE | 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        presentControls();
        ControlItem& item = items()[8];
        FormSwitches form(8);
        item.type = c.type;
        item.flags = CONTROL_STATE | 5;  // a required position no option names
        form.buttonMemory->setIndex(1);
        form.requiredPosition->setIndex(2);
        form.switchOn->value = c.on;  // as an edit leaves the boxes, before their callback
        form.switchOff->value = c.off;
        form.buttonChangeCallback(c.onChanged ? form.switchOn : form.switchOff);
        EXPECT_EQ(item.onThreshold, c.storedOn);
        EXPECT_EQ(item.offThreshold, c.storedOff);
        EXPECT_EQ(form.switchOn->value, c.shownOn);
        EXPECT_EQ(form.switchOff->value, c.shownOff);
        EXPECT_EQ(item.flags, c.flags);
    }
}

TEST(SwitchesSetup, NumbersNoOptionNamesAreShownAndKept)
{
    Harness h;
    presentControls();
    items()[9].flags = CONTROL_STATE | 6;
    config.switchTypes[1] = 12;
    FormSwitches form(9);
    EXPECT_EQ(form.typeChoice->count, FormSwitches::TYPE_OPTIONS + 1);
    EXPECT_STREQ(form.typeChoice->optionText(form.typeChoice->index), "12");
    EXPECT_EQ(form.requiredPosition->count, 5);
    EXPECT_STREQ(form.requiredPosition->optionText(form.requiredPosition->index), "6");
    // Another edit of the same control keeps both.
    form.switchOn->setValue(50, true);
    form.buttonChangeCallback(form.switchOn);
    EXPECT_EQ(items()[9].flags & CONTROL_REQUIRED_MASK, 6);
    EXPECT_EQ(config.switchTypes[1], 12);
    EXPECT_EQ(items()[9].onThreshold, 2000);
}

TEST(SwitchesSetup, AModelWithControlRecordsGetsTheEditToo)
{
    struct Case {
        const char* name;
        bool recordForSa;
        int records;  // after the edit
    };
    const Case cases[] = {{"its record is updated", true, 2}, {"a missing record is appended", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        presentControls();
        Model& m = config.model;
        m.controls.clear();
        ControlSuplement other;
        other.controlId = 1;
        other.conType = 1;
        m.controls.append(other);
        if (c.recordForSa) {
            ControlSuplement sa;
            sa.controlId = 9;
            sa.conType = 4;  // written by another set-up: stays
            m.controls.append(sa);
        }
        m.modelChanged = 0;
        FormSwitches form(8);
        form.requiredPosition->setIndex(REQUIRED_CENTRE);
        form.buttonChangeCallback(form.requiredPosition);
        ASSERT_EQ(int(m.controls.count), c.records);
        const ControlSuplement& sa = m.controls[1];
        EXPECT_EQ(sa.controlId, 9);
        EXPECT_EQ(sa.conType, c.recordForSa ? 4 : 3);
        EXPECT_EQ(sa.flags, REQUIRED_CENTRE);
        EXPECT_EQ(sa.swOn, 3000);
        EXPECT_EQ(m.controls[0].flags, 0);
        EXPECT_TRUE(m.modelChanged);
    }
    // Without records the model is not touched.
    Harness h;
    presentControls();
    config.model.controls.clear();
    config.model.modelChanged = 0;
    FormSwitches form(8);
    form.requiredPosition->setIndex(REQUIRED_HIGH);
    form.buttonChangeCallback(form.requiredPosition);
    EXPECT_EQ(config.model.controls.count, 0);
    EXPECT_FALSE(config.model.modelChanged);
    EXPECT_EQ(items()[8].flags & CONTROL_REQUIRED_MASK, REQUIRED_HIGH);
}

TEST(SwitchesSetup, AFullListOfControlRecordsKeepsTheOtherControlsRecords)
{
    // A model file may repeat a control's record: 26 of them fill the list without one for Sa.
    Harness h;
    presentControls();
    Model& m = config.model;
    m.controls.clear();
    for (int i = 0; i < 26; i++) {
        ControlSuplement stick;
        stick.controlId = 1;
        stick.conType = 1;
        stick.swOn = 1000;
        stick.swOff = -1000;
        ASSERT_EQ(m.controls.append(stick), 0);
    }
    FormSwitches form(8);
    form.requiredPosition->setIndex(REQUIRED_CENTRE);
    form.buttonChangeCallback(form.requiredPosition);
    EXPECT_EQ(items()[8].flags & CONTROL_REQUIRED_MASK, REQUIRED_CENTRE);  // the control takes it
    ASSERT_EQ(int(m.controls.count), 26);
    for (int i = 0; i < 26; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.controls[unsigned(i)].controlId, 1);
        EXPECT_EQ(m.controls[unsigned(i)].flags, 0);
        EXPECT_EQ(m.controls[unsigned(i)].swOn, 1000);
        EXPECT_EQ(m.controls[unsigned(i)].swOff, -1000);
    }
}

TEST(SwitchesSetup, KeysStepThroughThePresentControlsAndEditTheType)
{
    Harness h;
    presentControls();
    items()[1].type = CONTROL_ABSENT;  // P2 missing
    for (int i = 21; i < CONTROL_COUNT; ++i)
        items()[i].type = CONTROL_ABSENT;  // the last entry is place 20
    auto* form = new FormSwitches(0);
    std::vector<int> places;
    std::vector<int32_t> f2, f3;
    const uint32_t openSerial = h.manager().formsOpened + 1;
    auto note = [&] {
        if (auto* f = dynamic_cast<FormSwitches*>(Harness::openForm(openSerial))) {
            places.push_back(f->currentPlace());
            f2.push_back(f->softButtons[1].type);
            f3.push_back(f->softButtons[2].type);
        }
    };
    // F3 to place 2, F2 back to 0 and once more at the first entry, then F3 past the last entry.
    const char* keys = "3 2 2";
    uint32_t t = schedule(h, keys);
    std::vector<uint32_t> marks = {t};
    for (int i = 0; i < 20; ++i)
        t = schedule(h, "3", t);
    marks.push_back(t);
    h.onPause = [&] {
        for (uint32_t m : marks)
            if (h.now() == m)
                note();
        if (h.now() == t + 40)
            h.saveFrame("switches_last");
    };
    h.press(KEY_5, t + 100, 40);
    h.run(form, ticksFor(t + 200));
    EXPECT_EQ(places, (std::vector<int>{0, 20}));
    EXPECT_EQ(f2, (std::vector<int32_t>{SOFTKEY_IMAGE, SOFTKEY_ICON_ALT}));
    EXPECT_EQ(f3, (std::vector<int32_t>{SOFTKEY_ICON_ALT, SOFTKEY_ICON_ALT}));  // still active on the last
}

TEST(SwitchesSetup, EnterOnTheTypeChoiceRetypesTheSwitchAndTheFrameShowsIt)
{
    Harness h;
    presentControls();
    auto* form = new FormSwitches(8);
    const uint32_t openSerial = h.manager().formsOpened + 1;
    // From the control list down to the type choice, edit it from Auto three options on (None,
    // "Std.   switch", "3-pos. switch") and commit.
    const uint32_t end = schedule(h, "U E U U U E");
    std::string kind;
    QImage frame;
    h.onPause = [&] {
        if (h.now() == end + 100)
            if (auto* f = dynamic_cast<FormSwitches*>(Harness::openForm(openSerial))) {
                kind = f->kindText->text.text;
                frame = h.frame();
                h.saveFrame("switches_sa_three_position");
            }
    };
    h.press(KEY_5, end + 200, 40);
    h.run(form, ticksFor(end + 300));
    EXPECT_EQ(items()[8].type, CONTROL_SWITCH3);
    EXPECT_EQ(config.switchTypes[0], CONTROL_SWITCH3);
    EXPECT_EQ(kind, "3-pos. switch");
    ASSERT_FALSE(frame.isNull());
    // The drawn frame is this screen's: its only key, Ok, in the highlighted style.
    EXPECT_EQ(Harness::softKeyTextMismatch(frame, 4, "Ok", true), 0);
}

TEST(SwitchesSetup, TheStatusFollowsTheControl)
{
    struct Case {
        int16_t raw;
        const Image* image;
    };
    const Case cases[] = {{4000, &Images::ConfirmSmall}, {0, &Images::Rec}, {-4000, &Images::RejectSmall}};
    for (const Case& c : cases) {
        Harness h;
        presentControls();
        items()[4].type = CONTROL_SWITCH3;
        FormSwitches form(4);
        items()[4].setValue(c.raw, false);
        form.timerCallback();
        EXPECT_EQ(form.statusBar->value, items()[4].getValue(true));
        EXPECT_EQ(form.stateImage->image, c.image) << c.raw;
    }
}

TEST(SwitchesSetup, AutoGivesAnAuxiliarySwitchTheTypeItHasAfterTheNextStart)
{
    struct Case {
        int place;
        int32_t own;  // the switch's built-in type
        const char* kind;
    };
    const Case cases[] = {{22, CONTROL_SWITCH2, "Std.   switch"}, {25, CONTROL_SWITCH3, "3-pos. switch"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Harness h;
        config.control = Control();
        config.control.detectControls();
        ASSERT_EQ(items()[c.place].type, c.own);
        auto* form = new FormSwitches(short(c.place));
        const uint32_t openSerial = h.manager().formsOpened + 1;
        // Down to the type choice, from the configured type back to Auto, and commit.
        const uint32_t end = schedule(h, "U E D D D D E");
        std::string kind;
        h.onPause = [&] {
            if (h.now() == end + 100)
                if (auto* f = dynamic_cast<FormSwitches*>(Harness::openForm(openSerial)))
                    kind = f->kindText->text.text;
        };
        h.press(KEY_5, end + 200, 40);
        h.run(form, ticksFor(end + 300));
        ASSERT_EQ(config.switchTypes[c.place - 8], CONTROL_HW_DEFAULT);
        EXPECT_EQ(items()[c.place].type, c.own);
        EXPECT_EQ(kind, c.kind);

        // The next start reads the same setting into the same type.
        ASSERT_EQ(config.save(), 0);
        config.control = Control();
        ASSERT_EQ(config.load(), 0);
        EXPECT_EQ(items()[c.place].type, c.own);
    }
}

TEST(SwitchesSetup, AShortMenuPressOpensItsHelpPage)
{
    Harness h;
    presentControls();
    tap(h, 100, {KEY_MENU});
    tap(h, 500, {KEY_ESC});
    h.run(FormSwitches::instance(nullptr), 60);
    EXPECT_EQ(formharness::helpPageAsked(), 72);
}

}  // namespace test_formswitches
