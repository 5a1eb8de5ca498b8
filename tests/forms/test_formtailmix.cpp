// The V-tail, delta and ailevator mixes in the harness over aero models built in the test: which
// model each is shown for, their columns, the two function rows as "Sym." sets in both scopes,
// the fallback captions and the scope question. Keys go through the form manager.

#include "forms/formailevator.h"
#include "forms/formdelta.h"
#include "forms/formdifferential.h"
#include "forms/formvtail.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "runtime/localecpp.h"
#include "symsetmodel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace test_formtailmix {

using formharness::Harness;
using symset::AeroModel;

namespace {

using Table = std::array<int, 8>;  // "VTail-Delta-Ailv"

// Fills the eight mix values of one flight mode. Entries 0 to 3 belong to the first function row
// and 4 to 7 to the second, one per column, so a two-column screen uses 0, 1, 4 and 5. Values must
// fit an int8_t.
void setTable(int mode, Table t)
{
    for (int i = 0; i < 8; i++)
        AeroModel::mode(mode).vtailDeltaAilv[i] = int8_t(t[size_t(i)]);
}

// Returns a copy, so a table read before an edit can be compared with one read after it.
Table table(int mode)
{
    Table t;
    for (int i = 0; i < 8; i++)
        t[size_t(i)] = AeroModel::mode(mode).vtailDeltaAilv[i];
    return t;
}

// One of the three screens under test: how to open it, the tail type it needs and its bit in
// commonFlags. The form is created through a function because each case has to build its model
// first.
struct Kind {
    const char* name;
    std::function<Form*()> open;
    int32_t tailType;
    uint8_t bit;
};

// The cases below pick an entry by its index, so the order matters.
const Kind KINDS[] = {
    {"V-tail", [] { return FormVTail::instance(nullptr); }, 1, COMMON_G_VTAIL},
    {"ailevator", [] { return FormAilevator::instance(nullptr); }, 2, COMMON_G_AILVATOR},
    {"delta", [] { return FormDelta::instance(nullptr); }, 4, COMMON_G_DELTA},
};

// What a screen may change: the model's flight-mode values and flags of these screens.
struct Snapshot {
    Table tables[2];
    uint8_t commonFlags;
    uint8_t changed;
    explicit Snapshot()
        : tables{table(0), table(1)}, commonFlags(config.model.commonFlags),
          changed(config.model.modelChanged)
    {
    }
    // Covers flight modes 0 and 1, the common flags and the changed mark, so a write that happens
    // to store the same values is still noticed if it marks the model as changed.
    bool operator==(const Snapshot& o) const
    {
        return tables[0] == o.tables[0] && tables[1] == o.tables[1] && commonFlags == o.commonFlags
            && changed == o.changed;
    }
};

}  // namespace

TEST(FormTailMix, ClosesAtOnceUnlessTheModelHasItsTailType)
{
    for (const Kind& kind : KINDS) {
        for (int32_t tail : {0, 1, 2, 4}) {
            for (int32_t type : {int32_t(MODEL_AERO), int32_t(MODEL_HELI)}) {
                // The one pairing for which the screen stays open; the other seven of each kind
                // must close it.
                if (tail == kind.tailType && type == MODEL_AERO)
                    continue;
                SCOPED_TRACE(std::string(kind.name) + " tail " + std::to_string(tail) + " type "
                             + std::to_string(type));
                AeroModel f(1, tail);
                config.model.modelType = type;
                // Cleared before the snapshot is taken, so a mark set by the form shows up as a
                // difference.
                config.model.modelChanged = 0;
                const Snapshot before;
                // The keys would edit a box and make the mix common if the screen stayed open.
                schedule(f.h, "E 5 U E U E 5");
                f.h.run(kind.open(), ticksFor(1200));
                // The run was allowed 1200 ms; a clock below 100 shows that it ended long before
                // the scheduled keys were through.
                EXPECT_LT(f.h.now(), 100u);  // closed on its first loop
                EXPECT_TRUE(Snapshot() == before);
                EXPECT_EQ(modelAccessErrors, 0);
            }
        }
    }
    // The differential likewise for a helicopter or a general model.
    for (int32_t type : {int32_t(MODEL_HELI), int32_t(3)}) {
        AeroModel f(1, 0);
        config.model.modelType = type;
        config.model.modelChanged = 0;
        const int8_t before = AeroModel::mode(0).aDiffPos[0];
        schedule(f.h, "U E E U E 5");
        f.h.run(FormDifferential::instance(nullptr), ticksFor(1000));
        EXPECT_LT(f.h.now(), 100u);
        EXPECT_EQ(AeroModel::mode(0).aDiffPos[0], before);
        EXPECT_EQ(config.model.modelChanged, 0);
    }
}

// The V-tail and the ailevator have two columns, even with wing type 4; the delta has 1, 2 or 4
// for wing types 0, 1 and 4. The forms are only built and inspected, not run.
TEST(FormTailMix, ColumnsAreTwoOrTheDeltasAileronServos)
{
    struct Case {
        int kind;
        int32_t wingType;
        int columns;
        int width;
    };
    const Case cases[] = {{0, 0, 2, 128}, {1, 4, 2, 128}, {2, 0, 1, 180}, {2, 1, 2, 128}, {2, 4, 4, 81}};
    for (const Case& c : cases) {
        const Kind& kind = KINDS[c.kind];
        SCOPED_TRACE(std::string(kind.name) + " wing " + std::to_string(c.wingType));
        AeroModel f(c.wingType, kind.tailType);
        std::unique_ptr<Form> form(kind.open());
        auto& mix = static_cast<FormTailMix&>(*form);
        EXPECT_EQ(mix.columns, c.columns);
        for (int row : {3, 5}) {
            auto* r = static_cast<Row*>(mix.getComponent(row));
            // The first child and the first width belong to the caption, so the value columns
            // start at index 1.
            ASSERT_EQ(r->childCount, 1 + c.columns);
            EXPECT_EQ(r->columnWidths[1], c.width);
        }
        // The heading row has to use the same width, or its titles would not stand above their
        // boxes.
        EXPECT_EQ(static_cast<Row*>(mix.getComponent(2))->columnWidths[c.columns], c.width);
    }
}

// With "Sym." on, an edit moves the row's other box by the same amount. In the third case S2 falls
// from -30 to its limit of -100, which is 70, so S1 goes from 30 to -40. With common on as well,
// each flight mode moves from its own values: three steps down make 100/90 into 97/87 and 10/10
// into 7/7. With "Sym." off, common writes the shown numbers of both rows instead, leaving the
// unused columns at 10.
TEST(FormTailMix, RowsAreSymSetsAndCommonWritesTheTableEverywhere)
{
    struct Case {
        const char* name;
        int kind;
        bool symmetric;
        bool common;
        const char* keys;  // from the scope row
        Table end0, end1;
    };
    // Flight mode 0 (shown) starts at 100/90 (first row), 30/-30 (second); flight mode 1 at 10s.
    const Table start0 = {100, 90, 0, 0, 30, -30, 0, 0};
    const Table start1 = {10, 10, 10, 10, 10, 10, 10, 10};
    const Case cases[] = {
        {"sym on: raising 100 to 100 again changes nothing", 0, true, false, "U E E U E", start0, start1},
        {"sym on: 100 down to 80 moves 90 to 70, the other row stays",
         0,
         true,
         false,
         "U E E DDDDDDDDDDDDDDDDDDDD E",
         {80, 70, 0, 0, 30, -30, 0, 0},
         start1},
        {"sym on: the second row, S2 held at -100",
         1,
         true,
         false,
         "UU E U E DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD E",
         {100, 90, 0, 0, -40, -100, 0, 0},
         start1},
        {"sym off: only the edited box",
         0,
         false,
         false,
         "UU E E UU E",
         {100, 90, 0, 0, 32, -30, 0, 0},
         start1},
        {"sym off, common: both rows as shown into every flight mode",
         2,
         false,
         true,
         "UU E E UU E",
         {100, 90, 0, 0, 32, -30, 0, 0},
         {100, 90, 10, 10, 32, -30, 10, 10}},
        {"sym on, common: each flight mode from its own",
         0,
         true,
         true,
         "U E E DDD E",
         {97, 87, 0, 0, 30, -30, 0, 0},
         {7, 7, 10, 10, 10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        const Kind& kind = KINDS[c.kind];
        SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
        AeroModel f(1, kind.tailType);  // two aileron servos: the delta has two columns too
        setTable(0, start0);
        setTable(1, start1);
        // Sets or clears this screen's bit only; it decides whether an edit reaches flight mode 1.
        config.model.commonFlags
            = uint8_t(c.common ? config.model.commonFlags | kind.bit : config.model.commonFlags & ~kind.bit);
        SymmetricDisplay = c.symmetric;
        auto* form = static_cast<FormTailMix*>(kind.open());
        // No int8_t entry can hold -999, so the comparison below fails if the probe never ran.
        int shownSecondColumn = -999;
        // The probe reads the box after the edit but before the closing keys, while the form still
        // exists.
        playAndProbe(
            f.h, form, c.keys, [&] { shownSecondColumn = form->rowBoxes[0][1]->value; }, "X 5");
        EXPECT_EQ(table(0), c.end0);
        EXPECT_EQ(table(1), c.end1);
        // The box that followed the edit must also show its new value, such as 70 in the second
        // case, and not just have it stored.
        EXPECT_EQ(shownSecondColumn, c.end0[1]);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

// The elevator row falls back to a text of the locale, while the aileron row is named after the
// function the model has. The missing function must not block editing.
TEST(FormTailMix, MissingFunctionsShowTheirNamesAndStillEdit)
{
    AeroModel f(1, 4, {FUNC_AILERON});  // a delta without an elevator function
    auto* form = static_cast<FormTailMix*>(FormDelta::instance(nullptr));
    // Reads the label in the first child of a row, so it may only be called while the form exists,
    // here before the run.
    auto caption = [&](int row) {
        return std::string(
            static_cast<Label*>(static_cast<Row*>(form->getComponent(row))->children[0])->text.text);
    };
    EXPECT_EQ(caption(3), Locale::get(108)->text);  // "Elevator"
    EXPECT_NE(caption(5), Locale::get(120)->text);  // the model's own aileron function
    f.h.run(form, ticksFor(schedule(f.h, "U E E U E X 5")));
    EXPECT_EQ(AeroModel::mode(0).vtailDeltaAilv[0], 51);
    EXPECT_EQ(AeroModel::mode(0).vtailDeltaAilv[1], 51);  // "Sym." on
    EXPECT_EQ(modelAccessErrors, 0);
}

// Enter on the scope row asks first, and only key 5 agrees; after key 1 or X both the flag and
// flight mode 1 stay as they were.
TEST(FormTailMix, MakingCommonAsksAndCopiesBothRows)
{
    for (const char* answer : {"5", "1", "X"}) {
        SCOPED_TRACE(answer);
        const bool yes = std::strcmp(answer, "5") == 0;
        AeroModel f(1, 1);
        setTable(0, {1, 2, 3, 4, 5, 6, 7, 8});
        setTable(1, {10, 10, 10, 10, 10, 10, 10, 10});
        // Starts from separate flight modes, since the question is about making them common.
        config.model.commonFlags &= uint8_t(~COMMON_G_VTAIL);
        auto* form = FormVTail::instance(nullptr);
        f.h.run(form, ticksFor(schedule(f.h, (std::string("E ") + answer + " 5").c_str())));
        EXPECT_EQ((config.model.commonFlags & COMMON_G_VTAIL) != 0, yes);
        // Only the two shown columns of each row are copied: 1, 2 and 5, 6 arrive, while 3, 4, 7
        // and 8 stay behind and the tens remain.
        EXPECT_EQ(table(1),
                  yes ? (Table{1, 2, 10, 10, 5, 6, 10, 10}) : (Table{10, 10, 10, 10, 10, 10, 10, 10}));
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formtailmix
