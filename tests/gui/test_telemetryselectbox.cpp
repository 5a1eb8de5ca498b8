// The telemetry picker through the form manager: the first view by the current item, the category
// rows in their fixed order, entering and leaving categories with the list focus remembered,
// choosing (the same item again changes nothing), the "none" item, an item list past 256 entries,
// and the lists of a model built here through appendTelemetry.

#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/telemetryselectbox.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "model/telemetrylists.h"
#include "runtime/globals.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_telemetryselectbox {

using formharness::Harness;

namespace {

struct Item {
    uint8_t kind;
    int32_t id;
    uint8_t param;
    const char* label;
};

// The lists a screen hands the box, owned here.
struct Lists {
    Vector<String*> labels;
    Vector<TimerTelemList> items;
    explicit Lists(std::initializer_list<Item> list)
    {
        for (const Item& i : list)
            add(i.kind, i.id, i.param, i.label);
    }
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    ~Lists()
    {
        for (unsigned i = 0; i < labels.count; ++i)
            delete labels.data[i];
    }
    void add(uint8_t kind, int32_t id, uint8_t param, const char* label)
    {
        TimerTelemList t;
        t.flags = kind;
        t.id = id;
        t.param = param;
        items.append(t);
        labels.append(new String(label));
    }
};

// None, two system tiles, two timers, a Lua value, a servo value and two sensor values.
Lists everyKind()
{
    return Lists({{0, 0, 0, "..."},
                  {3, 1, 0, "Flight Modes"},
                  {3, 9, 0, "Tx Battery"},
                  {1, 1, 0, "Timer: Lap"},
                  {1, 2, 0, "Timer: ..."},
                  {4, 7, 1, "App value"},
                  {3, 14, 2, "Servo1 Pin 3"},
                  {2, 0x1234, 1, "Rx: Volt [V]"},
                  {2, 0x1234, 2, "Rx: Temp [C]"}});
}

bool isOpen(const Form* f)
{
    return formVec.count && formVec.data[formVec.count - 1] == f;
}

std::string rowMap(const FormInputTelemetry* f)
{
    std::string s;
    for (unsigned i = 0; i < f->rowMap.count; ++i)
        s += (i ? " " : "") + std::to_string(f->rowMap.data[i]);
    return s;
}

}  // namespace

TEST(TelemetrySelectBox, MaskTypes)
{
    struct Case {
        uint8_t flags;
        int32_t id;
        uint8_t param;
        uint16_t mask;
    };
    const Case cases[] = {
        {0, 5, 0, 16}, {1, 0, 0, 16}, {1, 3, 0, 2}, {2, 0x1234, 1, 1}, {3, 14, 1, 4},
        {3, 2, 0, 8},  {4, 7, 1, 64}, {5, 1, 1, 0}, {7, 1, 1, 0},      {0x19, 3, 0, 2},  // upper bits ignored
    };
    for (const Case& c : cases) {
        TimerTelemList t;
        t.flags = c.flags;
        t.id = c.id;
        t.param = c.param;
        EXPECT_EQ(getMaskType(t), c.mask) << int(c.flags) << " " << c.id;
    }
}

TEST(FormInputTelemetry, OpensWalksAndChooses)
{
    struct Case {
        const char* what;
        int index;  // the box's item when the picker opens
        const char* keys;
        bool open;  // the picker still stands
        uint16_t category;
        const char* rows;  // rowMap while open
        int focus;
        int chosen;  // the box's item afterwards
        int calls;   // change callbacks
    };
    const Case cases[] = {
        {"a timer opens its category, focused", 4, "", true, 2, "0 3 4", 2, 4, 0},
        {"Esc shows the list with no row focused", 4, "X", true, 0, "16 8 2 64 4 1", -1, 4, 0},
        {"a category entered from the list, Esc back to its row", 4, "X UUU E X", true, 0, "16 8 2 64 4 1", 2,
         4, 0},
        {"into System from the list", 4, "X UU E", true, 8, "0 1 2", 0, 4, 0},
        {"the Back link returns to the list", 4, "X UU E E", true, 0, "16 8 2 64 4 1", 1, 4, 0},
        {"F1 too", 4, "X UU E 1", true, 0, "16 8 2 64 4 1", 1, 4, 0},
        {"another timer is chosen", 4, "D E", false, 0, "", 0, 3, 1},
        {"the same one again: nothing changes", 4, "E", false, 0, "", 0, 4, 0},
        {"F5 chooses as well", 4, "D 5", false, 0, "", 0, 3, 1},
        {"the none row chooses item 0", 4, "X U E", false, 0, "", 0, 0, 1},
        {"Esc on the list closes unchanged", 4, "X X", false, 0, "", 0, 4, 0},
        {"Enter on the Back row chooses nothing", 7, "DD 5", true, 1, "0 7 8", 0, 7, 0},
        {"the none item opens the list, the manager focusing its first row", 0, "", true, 0, "16 8 2 64 4 1",
         0, 0, 0},
        {"an index out of range opens as item 0", 40, "", true, 0, "16 8 2 64 4 1", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Lists lists = everyKind();
        TelemetrySelectBox* box = new TelemetrySelectBox(lists.items, lists.labels, FONT_STD, false);
        box->index = int16_t(c.index);
        CallbackLog log;
        log.listen(box);
        Form* screen = new Form();
        screen->addComponent(makeRow({new Label("Show", false, 5, FONT_STD), box}));
        screen->setFocus(true, 0);
        // Enter opens the picker; its keys follow.
        h.run(screen, ticksFor(schedule(h, (std::string("E ") + c.keys).c_str())));
        const Form* top = formVec.count ? formVec.data[formVec.count - 1] : nullptr;
        ASSERT_EQ(top != screen, c.open);
        if (c.open) {
            const FormInputTelemetry* f = static_cast<const FormInputTelemetry*>(top);
            EXPECT_EQ(f->category, c.category);
            EXPECT_EQ(rowMap(f), c.rows);
            EXPECT_EQ(f->focusedIndex, c.focus);
            h.saveFrame(std::string("telemetrypicker_") + std::to_string(&c - cases));
        }
        EXPECT_EQ(box->index, c.chosen);
        EXPECT_EQ(log.count(box), c.calls);
        h.closeAll();
    }
}

TEST(FormInputTelemetry, ShowsOnlyPresentCategoriesInTheirOrder)
{
    struct Case {
        const char* what;
        Lists lists;
        const char* rows;
    };
    Case cases[] = {
        {"no timers, no none", Lists({{2, 5, 1, "A [V]"}, {3, 1, 0, "FM"}}), "8 1"},
        {"an item with id and parameter 0 counts as none", Lists({{1, 0, 0, "T0"}, {4, 1, 1, "L"}}), "16 64"},
        {"servo values only", Lists({{3, 14, 1, "S"}, {5, 1, 1, "?"}}), "4"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        TelemetrySelectBox box(c.lists.items, c.lists.labels, FONT_STD, false);
        box.index = 0;
        FormInputTelemetry* f = new FormInputTelemetry(&box);
        if (f->category != 0)
            f->buildMenu(0);
        EXPECT_EQ(rowMap(f), c.rows);
        h.run(f, 2);
    }
    // The "none" item of kind 1 is listed in its own category all the same.
    Harness h;
    Lists l({{1, 0, 0, "T0"}, {1, 3, 0, "T3"}});
    TelemetrySelectBox box(l.items, l.labels, FONT_STD, false);
    box.index = 1;
    FormInputTelemetry* f = new FormInputTelemetry(&box);
    EXPECT_EQ(rowMap(f), "0 0 1");
    EXPECT_EQ(f->focusedIndex, 2);
    h.run(f, 3);
    h.saveFrame("telemetrypicker_timers");
    // Drawn: the title names the category, and the focus bar stands on the third row.
    const QImage frame = h.frame();
    const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
    int top = -1;
    for (int y = 0; y < 480 && top < 0; ++y)
        if ((frame.pixel(240, y) & 0xFFFFFF) == focus)
            top = y;
    const int rowHeight = f->getComponentsTop(2) - f->getComponentsTop(1);
    EXPECT_GT(top, 100 + 2 * rowHeight - 10);
    EXPECT_LT(top, 100 + 3 * rowHeight);
    EXPECT_STREQ(f->titleText.text, "Select Option: Timers");
    // The current item in the bold font, the other in the normal one.
    const Label* bold = static_cast<const Label*>(static_cast<Row*>(f->getComponent(2))->children[1]);
    const Label* plain = static_cast<const Label*>(static_cast<Row*>(f->getComponent(1))->children[1]);
    EXPECT_EQ(bold->font, Font::getFont(1));
    EXPECT_EQ(plain->font, Font::getFont(0));
}

TEST(FormInputTelemetry, PicksRightPast256Items)
{
    Harness h;
    Lists lists({});
    for (int i = 0; i < 300; ++i)
        lists.add(2, 100 + i, 1, ("Value " + std::to_string(i)).c_str());
    TelemetrySelectBox* box = new TelemetrySelectBox(lists.items, lists.labels, FONT_STD, false);
    box->index = 280;
    Form* screen = new Form();
    screen->addComponent(makeRow({box}));
    screen->setFocus(true, 0);
    h.run(screen, ticksFor(schedule(h, "E D E")));  // opens on item 280; one row up picks 279
    EXPECT_EQ(box->index, 279);
    EXPECT_TRUE(isOpen(screen));  // the picker has closed
    h.closeAll();
}

TEST(FormInputTelemetry, PicksFromAModelsLists)
{
    Harness h;
    Model& model = config.model;
    Timer lap;
    lap.label.assign("Lap");
    Model::startEditing();
    model.clearTimers(true);
    model.addTimer(lap);
    model.finishEditing(false);
    Vector<String*> labels;
    Vector<TimerTelemList> items;
    ASSERT_EQ(appendTelemetry(&model, labels, items, 0x1A), 0);
    TelemetrySelectBox* box = new TelemetrySelectBox(items, labels, FONT_STD, false);
    box->index = 0;
    Form* screen = new Form();
    screen->addComponent(makeRow({box}));
    screen->setFocus(true, 0);
    // The list: none, System, Timers; into Timers, the timer chosen.
    h.run(screen, ticksFor(schedule(h, "E UUU E U E")));
    EXPECT_STREQ(labels.data[box->index]->text, "Timer: Lap");
    EXPECT_EQ(items.data[box->index].flags & 0x0F, 1);
    h.closeAll();
    for (unsigned i = 0; i < labels.count; ++i)
        delete labels.data[i];
    Model::startEditing();
    model.clearTimers(true);
    model.finishEditing(false);
}

}  // namespace test_telemetryselectbox
