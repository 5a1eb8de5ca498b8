// The controls assignment screen in the harness: which controls get a row and what each row
// starts with, both panes of its frame, the keys that leave it, and what confirming does to the
// model (uses, trims of moved sticks, required positions, the transmitter-different mark).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/formconvertswitches.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"
#include "switchtest.h"
#include "testcomponents.h"

namespace test_formconvertswitches {

using formharness::Harness;

namespace {

// Control ids of the set (index + 1): sticks 1..4, Sa 9, Sb 10, Sc 11, Se 13.
constexpr int16_t STICK1 = 1;
constexpr int16_t STICK2 = 2;
constexpr int16_t STICK3 = 3;
constexpr int16_t P5 = 5;
constexpr int16_t SA = 9;
constexpr int16_t SB = 10;
constexpr int16_t SC = 11;
constexpr int16_t SE = 13;
constexpr int16_t SF = 14;
// Layouts of the switch tables: a file of the twelve-switch handheld swaps Sb and Sc and has Se
// where this transmitter has Sf; one of the
// sixteen-switch handheld has Sb, Sc and Se mounted the other way round; the twenty-four-switch
// console has no slot for Se.
constexpr int16_t LAYOUT_TB12 = 3865;
constexpr int16_t LAYOUT_TB16 = 3858;
constexpr int16_t LAYOUT_TA16 = 3866;

SwitchItem onSwitch(int16_t id, int16_t threshold = 3000)
{
    return controlSwitch(id - 1, threshold);
}

ModelFunction function(int16_t code, const char* label, int16_t controlId)
{
    ModelFunction f = makeFunction(code);
    f.label = label;
    f.control = proportionalControl(controlId - 1);
    return f;
}

void setRequired(int16_t id, ControlRequired position)
{
    config.control.getItemById(id)->setRequiredPosition(position, false);
}

ControlRequired requiredOf(int16_t id)
{
    return ControlRequired(config.control.getItemById(id)->flags & CONTROL_REQUIRED_MASK);
}

// A fresh current model: no functions, one flight mode, no required positions.
Model& freshModel(int16_t mark = 0)
{
    Model fresh(24);
    config.model = fresh;
    Model& m = config.model;
    emptyLists(m);
    m.transmitterDifferent = mark;
    for (ControlItem& c : config.control.items)
        c.setRequiredPosition(REQUIRED_NONE, false);
    return m;
}

struct RowShown {
    int16_t control;
    int16_t preset;
};

std::vector<RowShown> rowsOf(const FormConvertSwitches& form)
{
    std::vector<RowShown> rows;
    for (int r = 0; r < form.rowCount(); r++)
        rows.push_back({form.rowControl(r), int16_t(form.rowChoice(r)->selectedValue())});
    return rows;
}

bool operator==(const RowShown& a, const RowShown& b)
{
    return a.control == b.control && a.preset == b.preset;
}

void PrintTo(const RowShown& r, std::ostream* os)
{
    *os << r.control << ">>" << r.preset;
}

// The model as its file holds it (the harness's user-data folder is the current one).
std::string savedAs(Model& m, const char* name)
{
    copyString(m.filename, name, sizeof m.filename - 1);
    EXPECT_EQ(m.save(true), 0);
    std::ifstream in(std::string("Model/") + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

TEST(FormConvertSwitches, RowsForUsedControlsAndRequiredPositionsPresetToTheirCounterparts)
{
    struct Case {
        const char* name;
        int16_t mark;
        std::vector<RowShown> rows;
    };
    // In list order (P1, P2, P3, P4, P5 .. then the switches); Se only has its required position.
    const Case cases[] = {
        {"this transmitter's file", 0, {{STICK1, STICK1}, {SB, SB}, {SC, SC}, {SE, SE}}},
        {"Sb and Sc swapped, Se where Sf is", LAYOUT_TB12, {{STICK1, STICK1}, {SB, SC}, {SC, SB}, {SE, SF}}},
        {"no slot for Se", LAYOUT_TA16, {{STICK1, STICK1}, {SB, SB}, {SC, SC}, {SE, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel(c.mark);
        m.functions.append(function(1, "Aileron", STICK1));
        m.trainerSwitch = onSwitch(SB);
        m.logSwitches[0].input1 = onSwitch(SC);
        m.fmAnnounceSwitch.setSpecialFunc(SOURCE_MAX, 0, 0);  // not a control: no row
        setRequired(SE, REQUIRED_CENTRE);
        FormConvertSwitches form(&m);
        EXPECT_EQ(rowsOf(form), c.rows);
        EXPECT_FALSE(form.isChanged());
    }
}

TEST(FormConvertSwitches, EmptyModelShowsNoRowsAndConfirmingClearsTheMark)
{
    Harness h;
    Model& m = freshModel(LAYOUT_TB12);
    auto* form = new FormConvertSwitches(&m);
    EXPECT_EQ(form->rowCount(), 0);
    h.press(KEY_5, 100, 40);
    h.run(form, 50);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_EQ(h.manager().returnValue, 1);
    EXPECT_EQ(m.transmitterDifferent, 0);
}

TEST(FormConvertSwitches, FramesShowBothPanes)
{
    Harness h;
    Model& m = freshModel();
    m.functions.append(function(1, "Aileron", STICK1));
    m.functions.append(function(6, "Flap", SB));
    m.functions.append(function(7, "FLAP", SB));  // the same text but for its case: listed once
    m.trainerSwitch = onSwitch(SB);
    setRequired(SB, REQUIRED_LOW);
    auto* form = new FormConvertSwitches(nullptr);
    const int16_t top = form->headerHeight();
    ASSERT_EQ(form->rowCount(), 2);
    h.press(KEY_UP, 100, 40);  // the second row: Sb
    h.run(form, 25);
    ASSERT_EQ(Harness::top(), form);
    EXPECT_TRUE(h.saveFrame("convertswitches"));
    const QImage frame = h.frame();

    // The content area of a titled form: from (10, 50) below the title.
    const int x0 = 10;
    const int y0 = 50 + Font::getFontHeight(Font::getFont(2)) + 25;
    const uint32_t panel = testgui::rgb(GetColor(COLOR_BAR));
    const uint32_t ink = GetColor(COLOR_BAR_TEXT);
    const Font_Enum font = Font::getFont(0);
    const int line = Font::getFontHeight(font);
    const int paneX = x0 + FormConvertSwitches::LEFT_PANE_WIDTH + 5;
    const int paneY = y0 + top + 5;
    const char* expected[] = {"Trainer switch", "Function|Flap", "Required pre-fl. pos."};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Harness::inkMismatch(frame, paneX, paneY + i * line, expected[i], font, ink, panel), 0)
            << expected[i];
    EXPECT_EQ(Harness::differing(frame, paneX, paneY + 3 * line, 200, line, panel), 0);  // "FLAP" left out
    h.closeAll();
}

TEST(FormConvertSwitches, OnlyTheCurrentModelsFormLeavesWithoutConfirming)
{
    struct Case {
        const char* name;
        bool current;
        ButtonCode key;
        bool closes;
    };
    const Case cases[] = {
        {"given model, Esc", false, KEY_ESC, false},
        {"given model, F1", false, KEY_1, false},
        {"current model, Esc", true, KEY_ESC, true},
        {"current model, F1", true, KEY_1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel(LAYOUT_TB12);
        m.trainerSwitch = onSwitch(SB);
        auto* form = new FormConvertSwitches(c.current ? nullptr : &m);
        h.press(c.key, 100, 40);
        h.run(form, 30);
        EXPECT_EQ(Harness::top() == nullptr, c.closes);
        EXPECT_EQ(m.transmitterDifferent, LAYOUT_TB12);
        EXPECT_EQ(m.trainerSwitch.id, SB);
        h.closeAll();
    }
}

TEST(FormConvertSwitches, NoToApplyChangesLeavesTheModelAsItWas)
{
    Harness h;
    Model& m = freshModel(LAYOUT_TB12);
    m.functions.append(function(1, "Aileron", STICK1));
    m.flightModes[0].functionSpecs.append(FunctionSpec());  // a model the writer accepts
    m.trainerSwitch = onSwitch(SB);
    setRequired(SB, REQUIRED_LOW);
    m.runState = 1;  // a model still in its start-up checks is not written
    const std::string before = savedAs(m, "before.jsn");
    EXPECT_NE(before.find("\"Trainer-Switch\""), std::string::npos);
    auto* form = new FormConvertSwitches(nullptr);  // the current model's form always asks
    bool asked = false;
    h.onPause = [&] {
        const Form* top = Harness::top();
        asked = asked || (top && top != form && top->title == Locale::get(MSG_CONTROLS_ASSIGNMENT));
    };
    h.press(KEY_5, 100, 40);
    h.press(KEY_1, 400, 40);  // No
    h.run(form, 60);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_EQ(h.manager().returnValue, 0);
    EXPECT_EQ(savedAs(m, "before.jsn"), before);
    EXPECT_EQ(requiredOf(SB), REQUIRED_LOW);
}

TEST(FormConvertSwitches, KeysGiveARowAnotherControl)
{
    Harness h;
    Model& m = freshModel(LAYOUT_TB12);
    m.functions.append(function(1, "Aileron", STICK1));
    auto* form = new FormConvertSwitches(&m);
    // Enter edits the first row (P1), the rotary steps to P2, Enter keeps it; F5 asks, F5 is Yes.
    h.press(KEY_ENTER, 100, 40);
    h.press(KEY_UP, 200, 40);
    h.press(KEY_ENTER, 300, 40);
    h.press(KEY_5, 400, 40);
    h.press(KEY_5, 700, 40);
    h.run(form, 80);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_EQ(m.functions[0].control.id, STICK2);
    EXPECT_EQ(m.functions[0].control.controlIndex, STICK2 - 1);
    EXPECT_EQ(m.transmitterDifferent, 0);
}

// Opens the form for the model, lets `choose` set rows' choices and confirms with F5 and Yes.
void applyWith(Harness& h, Model& m, const std::function<void(FormConvertSwitches&)>& choose)
{
    auto* form = new FormConvertSwitches(&m);
    choose(*form);
    h.press(KEY_5, 100, 40);
    h.press(KEY_5, 400, 40);
    h.run(form, 60);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_EQ(h.manager().returnValue, 1);
}

void choose(FormConvertSwitches& form, int16_t control, int16_t target)
{
    for (int r = 0; r < form.rowCount(); r++)
        if (form.rowControl(r) == control) {
            form.rowChoice(r)->setValue(target);
            form.selectedIndexChanged(form.rowChoice(r));
            return;
        }
    ADD_FAILURE() << "no row for control " << control;
}

// A use of a control this transmitter lacks gets a row (starting at "...") and moves with it.
TEST(FormConvertSwitches, AControlThisTransmitterLacksCanBeGivenAnother)
{
    constexpr int16_t ABSENT = 21;  // an auxiliary control slot no variant here fills
    ASSERT_TRUE(config.control.getItemById(ABSENT)->isAbsent());
    Harness h;
    Model& m = freshModel();
    m.trainerSwitch = onSwitch(ABSENT);
    {
        FormConvertSwitches form(&m);
        EXPECT_EQ(rowsOf(form), (std::vector<RowShown>{{ABSENT, 0}}));
    }
    applyWith(h, m, [](FormConvertSwitches& form) { choose(form, ABSENT, SA); });
    EXPECT_EQ(m.trainerSwitch.id, SA);
    EXPECT_EQ(m.trainerSwitch.controlIndex, SA - 1);
}

TEST(FormConvertSwitches, SwappedSticksTakeTheirTrimsInEveryFlightMode)
{
    struct Case {
        const char* name;
        bool swap;  // both ways, or stick 1 onto stick 3 alone
    };
    for (const Case& c : {Case{"swap", true}, Case{"one way", false}}) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel();
        m.functions.append(function(1, "Aileron", STICK1));
        m.functions.append(function(2, "Elevator", STICK3));
        m.flightModeCount = 2;
        for (int f = 0; f < 2; f++) {
            TrimParams* t = m.flightModes[f].trims;
            t[0].function = 1;  // stick 1's trim position
            t[0].value = int8_t(10 + f);
            t[0].modeGroup = 0xC0 | 0x09;  // the two free bits, mode 1, group 1
            t[3].function = 2;             // stick 3's
            t[3].value = int8_t(-20 - f);
        }
        applyWith(h, m, [&](FormConvertSwitches& form) {
            choose(form, STICK1, STICK3);
            if (c.swap)
                choose(form, STICK3, STICK1);
        });
        EXPECT_EQ(m.functions[0].control.id, STICK3);
        EXPECT_EQ(m.functions[1].control.id, c.swap ? STICK1 : STICK3);
        for (int f = 0; f < 2; f++) {
            SCOPED_TRACE(f);
            const TrimParams* t = m.flightModes[f].trims;
            EXPECT_EQ(t[3].function, 1);
            EXPECT_EQ(t[3].value, 10 + f);
            if (c.swap) {
                EXPECT_EQ(t[0].function, 2);  // moved in: kept
                EXPECT_EQ(t[0].value, -20 - f);
            } else {
                EXPECT_EQ(t[0].function, 0);  // left behind: reset, the free bits kept
                EXPECT_EQ(t[0].value, 0);
                EXPECT_EQ(t[0].step, 2);
                EXPECT_EQ(t[0].modeGroup, 0xC0);
            }
        }
    }
}

TEST(FormConvertSwitches, RequiredPositionsFollowTheirControls)
{
    struct Case {
        const char* name;
        int16_t mark;
        int16_t control;
        ControlRequired position;
        int16_t target;  // -1: the preset
        int16_t movedTo;
        ControlRequired movedPosition;
        int16_t threshold;  // of the control's switch use afterwards
    };
    const Case cases[] = {
        // Sb is mounted the other way round in the sixteen-switch handheld.
        {"polarity change", LAYOUT_TB16, SB, REQUIRED_LOW, -1, SB, REQUIRED_HIGH, -3000},
        {"polarity change, centre", LAYOUT_TB16, SB, REQUIRED_CENTRE, -1, SB, REQUIRED_CENTRE, -3000},
        {"same polarity", LAYOUT_TB12, SB, REQUIRED_LOW, -1, SC, REQUIRED_LOW, 3000},
        {"moved by hand", 0, SA, REQUIRED_HIGH, SC, SC, REQUIRED_HIGH, 3000},
        {"\"...\" drops it", 0, SA, REQUIRED_HIGH, 0, 0, REQUIRED_NONE, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel(c.mark);
        m.trainerSwitch = onSwitch(c.control);
        setRequired(c.control, c.position);
        setRequired(P5, REQUIRED_LOW);  // another control's position stays
        ControlSuplement record;        // the model's own record of the control
        record.controlId = c.control;
        record.flags = uint8_t(c.position | CONTROLSUP_BUTT_MEM);
        m.controls.append(record);
        applyWith(h, m, [&](FormConvertSwitches& form) {
            if (c.target >= 0)
                choose(form, c.control, c.target);
        });
        EXPECT_EQ(m.trainerSwitch.id, c.movedTo);
        EXPECT_EQ(m.trainerSwitch.threshold, c.threshold);
        for (int16_t id : {SA, SB, SC}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(requiredOf(id), id == c.movedTo ? c.movedPosition : REQUIRED_NONE);
        }
        EXPECT_EQ(requiredOf(P5), REQUIRED_LOW);
        const int moved = c.movedTo == c.control ? c.movedPosition : REQUIRED_NONE;
        EXPECT_EQ(m.controls[0].flags, moved | CONTROLSUP_BUTT_MEM);  // the record follows
        EXPECT_EQ(m.transmitterDifferent, 0);
    }
}

// A model read from a file that lists only some controls: a required position moved onto a control
// without a record of its own is in the saved file too.
TEST(FormConvertSwitches, MovedRequiredPositionIsSaved)
{
    Harness h;
    Model& m = freshModel();
    m.trainerSwitch = onSwitch(SA);
    setRequired(SA, REQUIRED_HIGH);
    ControlSuplement record;  // the only record: Sa's
    record.controlId = SA;
    record.flags = REQUIRED_HIGH;
    m.controls.append(record);
    applyWith(h, m, [](FormConvertSwitches& form) { choose(form, SA, SC); });
    ASSERT_EQ(requiredOf(SC), REQUIRED_HIGH);
    m.runState = 1;  // a model still in its start-up checks is not written
    EXPECT_FALSE(savedAs(m, "moved.jsn").empty());

    Model loaded(24);
    ASSERT_EQ(loaded.load("moved.jsn", false), 0);
    int saPosition = -1;
    int scPosition = -1;
    for (unsigned i = 0; i < loaded.controls.count; i++) {
        const ControlSuplement& c = loaded.controls.data[i];
        if (c.controlId == SA)
            saPosition = c.flags & CONTROLSUP_REQ_POS;
        if (c.controlId == SC)
            scPosition = c.flags & CONTROLSUP_REQ_POS;
    }
    EXPECT_EQ(saPosition, REQUIRED_NONE);
    EXPECT_EQ(scPosition, REQUIRED_HIGH);
}

}  // namespace test_formconvertswitches
