// The choice field and its full-screen picker: the in-place edit state machine key by key through
// the form manager, widths and option lists of any shape, the key table, the drawn field, and the
// picker opened directly and from the field.

#include "formharness.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/formselectbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "lcdhost.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <string>

namespace test_selectbox {

using formharness::Harness;

namespace {

const char* const COLOURS[] = {"Red", "Green", "Blue", "Yellow", "Cyan", "Magenta"};

// A form with one row: a caption and the field. Rows start at (15, 55) below the harness header
// and the form border; children at +2; the row ends at x = 463.
struct FieldForm {
    // The row takes the label as child 0 and the field as child 1. A row deletes its children, so
    // a field passed in here must be on the heap and must not be deleted by the test.
    Form* form = new Form();
    Row* row = new Row();
    Label* label = new Label("Colour", false, 5, FONT_STD);

    explicit FieldForm(FormComponent* field)
    {
        row->addComponent(label);
        row->addComponent(field);
        form->addComponent(row);
    }
    // 17 is the row's left edge 15 plus the padding 2; the field begins where the label's own
    // width ends.
    int fieldX() const { return 17 + label->componentWidth(); }
    static constexpr int FIELD_Y = 57;
    static constexpr int RIGHT = 463;
};

// The width of the text shown when there is no option to show. It is measured from the localised
// message, so the expected widths follow the locale and the font.
int ellipsisWidth(Font_Enum font)
{
    return Font::getTextWidth(font, Locale::get(MSG_ELLIPSIS)->text);
}

}  // namespace

TEST(Selectbox, EditsInPlaceKeyByKey)
{
    struct Case {
        const char* what;
        int start;
        uint8_t picker;
        // One letter is one key press: E a short Enter, H a held one, U and D Up and Down, X Esc,
        // M Menu, 1 and 5 the soft keys.
        const char* keys;
        int index;
        bool editing;
        int callbacks;
    };
    // Callbacks count index changes, not keys. "E UU X" from 1 gives 2, 3 and the restored 1, so
    // three; "E UD X" is back at 1 before Esc, so it stays at two. From 4, "UUUU" reaches 5 once
    // and the other three Ups do nothing. The picker reports the final choice only, so "E UU E"
    // gives one callback there instead of two.
    const Case cases[] = {
        {"Enter starts, its release does not commit", 1, 0, "E", 1, true, 0},
        {"a short Enter commits on its release", 1, 0, "E UU E", 3, false, 2},
        {"each step calls back; Esc restores and calls back once", 1, 0, "E UU X", 1, false, 3},
        {"Esc without a change calls nothing", 1, 0, "E X", 1, false, 0},
        {"Up and Down back to the start: Esc calls nothing", 1, 0, "E UD X", 1, false, 2},
        {"no wrap at the last option, no callback there", 4, 0, "E UUUU E", 5, false, 1},
        {"no wrap at the first option", 1, 0, "E DDD E", 0, false, 1},
        {"held Enter returns to the default once and stays editing", 3, 0, "E U H", 0, true, 2},
        {"then a short Enter commits the default", 3, 0, "E U H E", 0, false, 2},
        {"Menu is used while editing and changes nothing", 2, 0, "E M E", 2, false, 0},
        {"outside editing the rotary keys do nothing", 2, 0, "UD", 2, false, 0},
        {"picker: a choice calls back, no edit mode", 1, 1, "E UU E", 3, false, 1},
        {"picker: the same option calls nothing", 1, 1, "E E", 1, false, 0},
        {"picker: Esc leaves the index", 1, 1, "E U X", 1, false, 0},
        {"picker: soft key 1 leaves the index", 1, 1, "E U 1", 1, false, 0},
        {"picker: soft key 5 chooses", 1, 1, "E U 5", 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Selectbox* box = new Selectbox(COLOURS, 6, FONT_STD, false);
        // The start index is set before the log listens, so only changes made by the keys are
        // counted.
        box->setIndex(c.start);
        box->picker = c.picker;
        FieldForm f(box);
        CallbackLog log;
        log.listen(box);
        // schedule() queues the presses and ticksFor() turns its result into the length of the
        // run. The keys must leave the form open, because box belongs to its row and is read
        // afterwards.
        h.run(f.form, ticksFor(schedule(h, c.keys)));
        EXPECT_EQ(box->index, c.index);
        EXPECT_EQ(box->isEditing(), c.editing);
        EXPECT_EQ(log.count(box), c.callbacks);
        // Holds for the cases that end while editing too: the Enter that started the edit has been
        // released by then.
        EXPECT_EQ(box->enterPending, 0);
        // During an edit savedIndex keeps the index that Esc would restore, so the two may differ:
        // after "E U H" the index is 0 but the edit began at 3. Once the edit is over they must
        // agree again.
        if (!c.editing) {
            EXPECT_EQ(box->savedIndex, box->index);
        }
    }
}

TEST(Selectbox, OptionListsOfAnyShape)
{
    lcdhost::ensureHeap();  // FreeType's memory: before the first font
    testgui::ensureLcd();
    const Font start(FONT_STD);
    // What the field needs besides its text: 5 of padding at either end, the icon, and 5 between
    // text and icon.
    const int reserve = 2 * 5 + Images::ListIcon.width + 5;
    String a("wide option"), b("x");
    String* strings[] = {&a, nullptr, &b};
    // The two widest entries tie, so widestIndex shows which of them is kept: 1, the later one.
    const char* const same[] = {"ab", "ab", "a"};

    struct Case {
        const char* what;
        Selectbox* box;
        int index, widest, width;
    };
    // The text part of the width is never less than that of "...", hence the std::max for the
    // short options. An empty list has index and widestIndex -1, whether the array is null or the
    // count is 0 or negative.
    const Case cases[] = {
        {"no options: \"...\" and its width",
         new Selectbox(static_cast<const char* const*>(nullptr), 3, FONT_STD, false), -1, -1,
         ellipsisWidth(FONT_STD) + reserve},
        {"count 0", new Selectbox(COLOURS, 0, FONT_STD, false), -1, -1, ellipsisWidth(FONT_STD) + reserve},
        {"negative count", new Selectbox(COLOURS, -4, FONT_STD, false), -1, -1,
         ellipsisWidth(FONT_STD) + reserve},
        {"equal widths: the last wins", new Selectbox(same, 3, FONT_STD, false), 0, 1,
         std::max(Font::getTextWidth(FONT_STD, "ab"), ellipsisWidth(FONT_STD)) + reserve},
        {"a missing String entry counts as empty", new Selectbox(strings, 3, FONT_STD, true), 0, 0,
         Font::getTextWidth(FONT_STD, "wide option") + reserve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.box->index, c.index);
        EXPECT_EQ(c.box->widestIndex, c.widest);
        EXPECT_EQ(c.box->componentWidth(), c.width);
        for (int i : {-2, -1, 0, 1, 2, 3, 7})
            c.box->optionText(i);  // never past the array (the sanitizers watch)
        // Nothing is compared here; drawing just has to cope with a null array, an empty list and
        // a null entry.
        testgui::printInto(*c.box, 10, 10, 200, 30);
        // These boxes were added to no row, so the test deletes them itself.
        delete c.box;
    }

    Selectbox box(COLOURS, 6, FONT_STD, false);
    // The two ends differ: an index past the list leaves the old one in place, while a negative
    // one selects nothing and is stored as -1.
    EXPECT_EQ(box.setIndex(9), 6);  // ignored
    EXPECT_EQ(box.index, 0);
    box.setIndex(-7);
    EXPECT_EQ(box.index, -1);
    box.setIndex(5);
    box.setOptions(strings, 3);  // the index 5 is past the new list
    EXPECT_EQ(box.index, -1);
    EXPECT_EQ(box.optionsKind, Selectbox::OPTIONS_STRINGS);
    // Index 2 is valid in the new list, so the reset to -1 below comes from the null array, which
    // counts as no options despite the count of 3.
    box.setIndex(2);
    box.setOptions(nullptr, 3);
    EXPECT_EQ(box.index, -1);
    EXPECT_EQ(box.widestIndex, -1);
    EXPECT_EQ(box.savedIndex, -1);
}

TEST(KeyValueSelectbox, KeysAndTheirSideEffects)
{
    lcdhost::ensureHeap();  // FreeType's memory: before the first font
    testgui::ensureLcd();
    const Font start(FONT_STD);
    // 0xFFFF is there for the -1 case: setValue() takes a short, and -1 equals this key only when
    // both are compared as 16 bits. It reads back as 65535, not as -1.
    const uint16_t keys[] = {10, 20, 0xFFFF, 40};
    struct Case {
        const char* what;
        const uint16_t* keys;
        int count;
        int set;  // setValue argument; 1000 = leave the index as it is
        int indexAfterSet;
        int value;
        int indexAfterRead;
    };
    const Case cases[] = {
        {"a known key", keys, 4, 40, 3, 40, 3},
        {"an unknown key selects none; reading selects option 0", keys, 4, 30, -1, 10, 0},
        {"a key compared as 16 bits", keys, 4, -1, 2, 0xFFFF, 2},
        {"no keys: the index is the key", nullptr, 4, 2, 2, 2, 2},
        {"no keys, index past the list: ignored", nullptr, 4, 9, 0, 0, 0},
        {"no keys, negative: none, then option 0", nullptr, 4, -3, -1, 0, 0},
        {"no options: -1", keys, 0, 40, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyValueSelectbox box(COLOURS, c.count, FONT_STD, false);
        box.keys = c.keys;
        box.setValue(short(c.set));
        EXPECT_EQ(box.index, c.indexAfterSet);
        // Reading can change the state, so the index is checked on both sides of this call. With
        // 30, which is no key, the index is -1 before it; the call then selects option 0 and
        // returns its key 10. With an empty list there is nothing to select and the index stays
        // -1.
        EXPECT_EQ(box.selectedValue(), c.value);
        EXPECT_EQ(box.index, c.indexAfterRead);
    }
}

TEST(Selectbox, DrawsTheEditHighlightTextAndListIcon)
{
    Harness h;
    Selectbox* box = new Selectbox(COLOURS, 6, FONT_STD, false);
    // The last argument true puts the text at the right, before the icon; the first box has false
    // and starts its text at the left padding.
    Selectbox* empty = new Selectbox(COLOURS, 0, FONT_STD, true);
    FieldForm f(box);
    Row* second = new Row();
    second->addComponent(new Label("Empty", false, 5, FONT_STD));
    second->addComponent(empty);
    f.form->addComponent(second);
    // The script stops in the middle of the edit, so the frame shows the highlight. One Up from
    // index 0 makes "Green" the text to look for.
    h.run(f.form, ticksFor(schedule(h, "E U")));
    h.saveFrame("selectbox_editing");

    const int fh = Font::getFontHeight(FONT_STD);
    const uint32_t edit = testgui::rgb(GetColor(COLOR_EDIT));
    const uint32_t screen = testgui::rgb(GetColor(COLOR_BACKGROUND));
    const int x = f.fieldX();
    // Both points lie within the 5 pixels of padding, at 3 from either end, so neither text nor
    // icon can cover them. Half the font height keeps them away from the rounded corners.
    EXPECT_EQ(h.pixel(x + 3, FieldForm::FIELD_Y + fh / 2), edit);  // the rounded box
    EXPECT_EQ(h.pixel(FieldForm::RIGHT - 3, FieldForm::FIELD_Y + fh / 2), edit);
    // "Green" after the padding, in the edit key text colour over the highlight (the text
    // check's margin would reach past the highlight, so its ink is counted).
    const uint32_t ink = testgui::rgb(GetColor(COLOR_EDIT_KEY_TEXT));
    int inkInText = 0;
    int inkBeforeText = 0;
    const int textWidth = Font::getTextWidth(FONT_STD, "Green");
    for (int py = FieldForm::FIELD_Y; py < FieldForm::FIELD_Y + fh; ++py) {
        // The columns x to x + 4 are padding and must hold no ink; the text starts at x + 5. The
        // conditional picks the counter to add to.
        for (int px = x; px < x + 5 + textWidth; ++px)
            (px < x + 5 ? inkBeforeText : inkInText) += h.pixel(px, py) == ink;
    }
    EXPECT_GT(inkInText, 30);
    EXPECT_EQ(inkBeforeText, 0);

    // The empty field: "..." right-aligned before the icon, in the unselected text colour.
    const int y2 = FieldForm::FIELD_Y + fh + 4;
    // From the right edge inwards: 5 of padding, the icon, 5 of gap; the text ends there.
    const int areaRight = FieldForm::RIGHT - Images::ListIcon.width - 5 - 5;
    EXPECT_EQ(Harness::textMismatch(h.frame(), areaRight - ellipsisWidth(FONT_STD), y2, "...", FONT_STD,
                                    GetColor(COLOR_BAR_TEXT), screen),
              0);
    // The list icon is inked in the text colour somewhere in its box.
    int inked = 0;
    const int iconX = FieldForm::RIGHT - 5 - Images::ListIcon.width;
    for (int dx = 0; dx < Images::ListIcon.width; ++dx)
        for (int dy = 0; dy < Images::ListIcon.height; ++dy)
            inked += h.pixel(iconX + dx, y2 + (fh - Images::ListIcon.height) / 2 + dy) != screen;
    EXPECT_GT(inked, 10);
}

TEST(FormSelectbox, ChoosesFromRowsOfOptions)
{
    struct Case {
        const char* what;
        const char* keys;
        int index;
        long result;
    };
    // The result is 1 only when the index changed: Enter on row 3 closes the picker with 0, just
    // as Esc does, while "UU E" goes 3 -> 5 and "D 5" goes 3 -> 2, both with 1.
    const Case cases[] = {
        {"Enter on the current row", "E", 3, 0}, {"Enter two rows on", "UU E", 5, 1},
        {"Esc leaves the index", "U X", 3, 0},   {"soft key 1 leaves the index", "U 1", 3, 0},
        {"soft key 5 chooses", "D 5", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Selectbox box(COLOURS, 6, FONT_STD, false);
        box.setIndex(3);
        // The picker works on the caller's box, which must outlive it. Its rows are examined
        // before the run, because the scripts end the picker; afterwards only the box and the
        // manager are read.
        FormSelectbox* picker = new FormSelectbox(&box);
        // Row 3 holds the focus and its label is bold; the others are plain.
        EXPECT_EQ(picker->focusedIndex, 3);
        for (int i = 0; i < 6; ++i) {
            // The cast relies on child 0 of an option's row being a Label.
            const Label* label = static_cast<Label*>(picker->getComponent(i)->getComponent(0));
            EXPECT_EQ(label->font, Font::getFont(i == 3 ? 1 : 0)) << i;
            EXPECT_STREQ(label->text.text, COLOURS[i]);
        }
        h.run(picker, ticksFor(schedule(h, c.keys)));
        EXPECT_EQ(box.index, c.index);
        EXPECT_EQ(h.manager().returnValue, c.result);
    }
}

TEST(FormSelectbox, WithoutACurrentOptionNothingIsFocused)
{
    Harness h;
    Selectbox box(COLOURS, 6, FONT_STD, false);
    box.setIndex(-1);
    FormSelectbox* picker = new FormSelectbox(&box);
    EXPECT_EQ(picker->focusedIndex, -1);
    h.run(picker, 5);
    h.saveFrame("formselectbox_none");
    EXPECT_EQ(Harness::textMismatch(h.frame(), 10 + 5 + 2 + 10, 0, "", FONT_STD, 0, 0), -1);
    // No key was sent, so the first picker is still open; it has to go before the second one is
    // run.
    h.closeAll();

    // Options may be char pointers or String pointers, and a bare null would fit both; the cast
    // names the constructor.
    Selectbox none(static_cast<const char* const*>(nullptr), 0, FONT_STD, false);
    FormSelectbox* emptyPicker = new FormSelectbox(&none);
    EXPECT_EQ(emptyPicker->componentCount(), 0);
    // With no rows, Up has nowhere to go and Enter nothing to choose, so the result stays 0 and
    // the index -1.
    h.run(emptyPicker, ticksFor(schedule(h, "U E")));
    EXPECT_EQ(h.manager().returnValue, 0);
    EXPECT_EQ(none.index, -1);
}

}  // namespace test_selectbox
