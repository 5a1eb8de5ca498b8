// The file field and its paged picker: the shown name and the value, hostile and broken names,
// the page a picker opens on, paging, "Clr", the greyed Play key, and a file picked on the second
// page through the field, all through the form manager.

#include "formharness.h"
#include "gui/fileselectbox.h"
#include "gui/form.h"
#include "gui/formfilebox.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "lcdhost.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_formfilebox {

using formharness::Harness;

namespace {

// n names: "None" stands at entry 0 as the lists of the screens have it, then "file01.wav"...
struct Names {
    std::vector<std::string> storage;
    std::vector<const char*> pointers;
    explicit Names(int n)
    {
        for (int i = 0; i < n; ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "file%02d.wav", i);
            storage.push_back(i == 0 ? "-" : buf);
        }
        for (const std::string& s : storage)
            pointers.push_back(s.c_str());
    }
    const char** data() { return pointers.empty() ? nullptr : pointers.data(); }
    int count() const { return int(pointers.size()); }
};

bool rowVisible(FormFilebox* f, int row)
{
    return f->getComponent(row)->isVisible();
}

}  // namespace

TEST(FileSelectbox, ShowsAsciiAndGivesOnlyPlainNames)
{
    lcdhost::ensureHeap();  // FreeType's memory: before the first font
    testgui::ensureLcd();
    const Font start(FONT_STD);
    const char* names[] = {"-",
                           "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.wav",
                           "../Config.jsn",
                           "..",
                           "sub/x.wav",
                           "broken\xC3.wav",
                           "\xE2\x82",
                           nullptr,
                           "plain.wav"};
    struct Case {
        int index;
        const char* shown;
        const char* value;
    };
    const Case cases[] = {
        {1, "Caf dj.wav", "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.wav"},  // accents dropped only from the shown name
        {2, "../Config.jsn", ""},                                 // a path: no value a caller could follow
        {3, "..", ""},
        {4, "sub/x.wav", ""},
        {5, "broken.wav", "broken\xC3.wav"},  // a cut character is no ASCII either
        {6, "", "\xE2\x82"},
        {7, "", ""},  // a missing name
        {8, "plain.wav", "plain.wav"},
    };
    FileSelectbox box(names, 9, FONT_STD);
    EXPECT_EQ(box.index, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        box.setIndex(c.index);
        EXPECT_STREQ(box.shownName.text, c.shown);
        EXPECT_STREQ(box.selectedValue(), c.value);
        testgui::printInto(box, 10, 10, 300, 30);
    }
    box.setIndex(9);  // past the list: ignored
    EXPECT_EQ(box.index, 8);
    box.setIndex(-4);
    EXPECT_EQ(box.index, -1);
    EXPECT_STREQ(box.selectedValue(), "");

    FileSelectbox empty(nullptr, 5, FONT_STD);  // a count without names
    EXPECT_EQ(empty.index, -1);
    empty.setIndex(2);
    EXPECT_STREQ(empty.selectedValue(), "");
    EXPECT_STREQ(empty.shownName.text, "");
}

TEST(FormFilebox, OpensOnThePageOfTheSelection)
{
    struct Case {
        const char* what;
        int count, index;
        int first, focus;
        bool back, next;
        int rows;
    };
    const Case cases[] = {
        {"index 27 of 45: second page on file 27", 45, 27, 20, 8, true, true, 22},
        {"index 41 of 45: third page, no Next", 45, 41, 40, 2, true, false, 7},
        {"index 0: the None row", 45, 0, 0, 1, false, true, 22},
        {"index -1: the hidden Back row takes no focus", 45, -1, 0, -1, false, true, 22},
        {"exactly one page", 20, 19, 0, 20, false, false, 22},
        {"an empty list", 0, -1, 0, -1, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Names names(c.count);
        FileSelectbox box(names.data(), names.count(), FONT_STD);
        box.setIndex(c.index);
        FormFilebox* f = new FormFilebox(&box);
        EXPECT_EQ(f->first, c.first);
        EXPECT_EQ(f->focusedIndex, c.focus);
        EXPECT_EQ(f->componentCount(), c.rows);
        EXPECT_EQ(rowVisible(f, 0), c.back);
        EXPECT_EQ(rowVisible(f, c.rows - 1), c.next);
        if (c.first == 0 && c.count > 0) {
            // The None row is bold only while entry 0 is selected.
            EXPECT_STREQ(f->nameLabels[0]->text.text, Locale::get(MSG_NONE)->text);
            EXPECT_EQ(f->nameLabels[0]->font, Font::getFont(c.index == 0 ? 1 : 0));
        }
        h.run(f, 3);
        h.saveFrame(std::string("formfilebox_open_") + std::to_string(c.count) + "_"
                    + std::to_string(c.index));
    }
}

TEST(FormFilebox, PagesPicksAndClears)
{
    struct Case {
        const char* what;
        const char* keys;  // ends with the picker open unless it closes itself
        int index;
        long result;
        int first;  // when still open; -1 = closed
        int focus;
    };
    const Case cases[] = {
        {"Enter on the selected file", "E", 27, 1, -1, 0},
        {"two rows on", "UU E", 29, 1, -1, 0},
        {"Esc leaves the index", "UU X", 27, 0, -1, 0},
        {"paging forward lands on row 0 of the next page", "UUUUUUUUUUUUU E", 27, 0, 40, 0},
        {"then the first file of that page", "UUUUUUUUUUUUU E U 5", 40, 1, -1, 0},
        {"paging back lands on the Next row of the page before", "DDDDDDDD E", 27, 0, 0, 21},
        {"then the last file of that page", "DDDDDDDD E D E", 19, 1, -1, 0},
        {"Clr selects entry 0 and stays open on the None row", "3", 0, 0, 0, 1},
        {"Play and Stop do nothing", "1 2", 27, 0, 20, 8},
        {"Enter on the None row picks entry 0", "3 E", 0, 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Names names(45);
        FileSelectbox box(names.data(), names.count(), FONT_STD);
        box.setIndex(27);
        FormFilebox* f = new FormFilebox(&box);
        h.run(f, ticksFor(schedule(h, c.keys)));
        EXPECT_EQ(box.index, c.index);
        EXPECT_STREQ(box.shownName.text, names.pointers[size_t(c.index)]);
        if (c.first >= 0) {
            // Still open: the form is the top one.
            EXPECT_EQ(f->first, c.first);
            EXPECT_EQ(f->focusedIndex, c.focus);
            EXPECT_EQ(f->result, c.result);
        } else {
            EXPECT_EQ(h.manager().returnValue, c.result);
        }
    }
}

TEST(FormFilebox, GreysPlayOffTheFileRows)
{
    Harness h;
    Names names(45);
    FileSelectbox box(names.data(), names.count(), FONT_STD);
    FormFilebox* f = new FormFilebox(&box);  // first page, on the None row
    struct Case {
        int row;
        bool greyed;
    };
    const Case cases[] = {{1, true}, {2, false}, {20, false}, {21, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        f->setFocus(true, c.row);
        f->timerCallback();
        EXPECT_EQ(f->softButtons[0].type, c.greyed ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);
    }
    f->first = 20;  // on a later page row 1 is a file and row 0 the Back row
    f->buildMenu();
    f->setFocus(true, 1);
    f->timerCallback();
    EXPECT_EQ(f->softButtons[0].type, SOFTKEY_ICON_ALT);
    f->setFocus(true, 0);
    f->timerCallback();
    EXPECT_EQ(f->softButtons[0].type, SOFTKEY_IMAGE);

    // Drawn: the greyed key in the plain slot colour, the others highlighted.
    f->setFocus(true, 1);
    f->first = 0;
    f->buildMenu();
    f->setFocus(true, 1);
    h.run(f, 12);  // the timer runs every 100 ms
    h.saveFrame("formfilebox_first_page");
    const int slot = (460 - 20) / 5;
    EXPECT_EQ(h.pixel(10 + 4, 40 + 440 - 45 + 20), testgui::rgb(GetColor(COLOR_PANEL)));
    EXPECT_EQ(h.pixel(10 + 2 * (slot + 5) + 4, 40 + 440 - 45 + 20), testgui::rgb(GetColor(COLOR_KEY_ALT)));
}

TEST(FileSelectbox, PicksOnTheSecondPageThroughTheForm)
{
    Harness h;
    Names names(45);
    FileSelectbox* box = new FileSelectbox(names.data(), names.count(), FONT_STD);
    box->setIndex(23);
    Form* form = new Form();
    Row* row = new Row();
    row->addComponent(new Label("Sound", false, 5, FONT_STD));
    row->addComponent(box);
    form->addComponent(row);
    CallbackLog log;
    log.listen(box);
    // Enter opens the picker on file 23; Up twice, Enter picks file 25. Then Enter again and Esc.
    h.run(form, ticksFor(schedule(h, "E UU E  E X")));
    h.saveFrame("fileselectbox_picked");
    EXPECT_EQ(box->index, 25);
    EXPECT_STREQ(box->selectedValue(), "file25.wav");
    EXPECT_EQ(log.count(box), 1);  // Esc in the picker calls nothing
    const int fh = Font::getFontHeight(FONT_STD);
    const int right = 463 - 15 - 10 - 5;                       // the text area ends before the icon
    const uint32_t bar = testgui::rgb(GetColor(COLOR_FOCUS));  // the focused row's bar
    EXPECT_EQ(Harness::textMismatch(h.frame(), right - Font::getTextWidth(FONT_STD, "file25.wav"), 57,
                                    "file25.wav", FONT_STD, GetColor(COLOR_FOCUS_TEXT), bar, fh),
              0);
}

TEST(FormFilebox, AnEmptyListIgnoresClrAndEnter)
{
    Harness h;
    FileSelectbox box(nullptr, 0, FONT_STD);
    FormFilebox* f = new FormFilebox(&box);
    h.run(f, ticksFor(schedule(h, "3 E 5 U D E")));
    EXPECT_EQ(box.index, -1);
    EXPECT_EQ(f->result, 0);  // still open: nothing to pick
    EXPECT_EQ(f->componentCount(), 2);
}

}  // namespace test_formfilebox
