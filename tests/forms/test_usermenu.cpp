// The user menu set-up through the form manager: moving, adding, deleting and "All" on the
// model's list, the soft keys' looks, the numbered rows, a code chosen through the list picker,
// and the rotary keys swallowed.

#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "menutest.h"
#include "runtime/localecpp.h"

namespace test_usermenu {

using menutest::MenuTest;
using menutest::topForm;

namespace {

// Copies the model's list into a vector, so that a test can compare it in one step and keep a copy
// from before the keys.
std::vector<int> codes()
{
    std::vector<int> out;
    for (unsigned i = 0; i < config.model.userMenu.count; ++i)
        out.push_back(config.model.userMenu.data[i]);
    return out;
}

// Replaces the whole list. It has to run before the set-up form is created, as the form builds its
// rows from the model's codes.
void setCodes(std::initializer_list<int> list)
{
    config.model.userMenu.clear();
    for (int c : list)
        config.model.userMenu.append(uint8_t(c));
}

// The types of the four soft keys, F1 to F4, gathered so that one comparison covers them all.
struct Looks {
    int f1, f2, f3, f4;
    bool operator==(const Looks& o) const { return f1 == o.f1 && f2 == o.f2 && f3 == o.f3 && f4 == o.f4; }
};

Looks looks(const Form* form)
{
    return {form->softButtons[0].type, form->softButtons[1].type, form->softButtons[2].type,
            form->softButtons[3].type};
}

// The look of a key that can act on the focused row or the list, against the plain look of one
// that cannot. On the first of three rows, F2 (up) is OFF and the other three are ON.
constexpr int ON = SOFTKEY_ICON_ALT;
constexpr int OFF = SOFTKEY_IMAGE;

}  // namespace

class UserMenuSetup : public MenuTest {
protected:
    // Runs the set-up with the keys given (120 ms apart) and Esc after them; returns the focused
    // row and the soft keys' looks just before the Esc.
    std::pair<int, Looks> runKeys(std::initializer_list<uint32_t> keys)
    {
        // The form manager takes the form over; Esc closes it during the run, so the pointer is
        // used only in the hook, while a form is still open.
        FormUserMenu* form = new FormUserMenu();
        const uint32_t start = h.now();
        const uint32_t end = tap(start + 100, keys);
        // The row starts at -2 because -1 is a real result, the focus of an empty list. A sample
        // that was never taken therefore cannot pass for one.
        std::pair<int, Looks> seen{-2, {}};
        h.onPause = [&] {
            // Esc goes down 100 ms after this moment, so the keys have taken effect and the form
            // still exists.
            if (h.now() == end && formVec.count)
                seen = {form->focusedIndex, looks(form)};
        };
        h.press(KEY_ESC, end + 100, 40);
        // The script's length in steps of 20 ms, plus twenty more so that the Esc after it is
        // handled as well.
        h.run(form, int((end - start) / 20) + 20);
        // The hook refers to locals of this call and the keys would stay in the shared harness, so
        // both are cleared before the next case.
        h.onPause = nullptr;
        h.clearKeys();
        return seen;
    }
};

TEST_F(UserMenuSetup, EditsTheModelsListWithTheSoftKeys)
{
    struct Case {
        const char* what;
        std::initializer_list<int> before;
        std::initializer_list<uint32_t> keys;
        std::vector<int> after;
        int focus;
        Looks keysLook;
    };
    // The looks are those after the keys, not before. With {1, 2, 3}, one Up and F4 delete the 2,
    // focus stays on row 1, which is now the last, and F1 turns OFF.
    const Case cases[] = {
        {"F1 moves the first entry down", {1, 2, 3}, {KEY_1}, {2, 1, 3}, 1, {ON, ON, ON, ON}},
        {"F1 on the last row does nothing",
         {1, 2, 3},
         {KEY_UP, KEY_UP, KEY_1},
         {1, 2, 3},
         2,
         {OFF, ON, ON, ON}},
        {"F2 moves up", {1, 2, 3}, {KEY_UP, KEY_UP, KEY_2}, {1, 3, 2}, 1, {ON, ON, ON, ON}},
        {"F2 on the first row does nothing", {1, 2, 3}, {KEY_2}, {1, 2, 3}, 0, {ON, OFF, ON, ON}},
        {"F3 appends the empty choice and focuses it", {5}, {KEY_3}, {5, 0}, 1, {OFF, ON, ON, ON}},
        {"F3 on an empty list", {}, {KEY_3}, {0}, 0, {OFF, OFF, ON, ON}},
        {"F4 deletes the focused row", {1, 2, 3}, {KEY_UP, KEY_4}, {1, 3}, 1, {OFF, ON, ON, ON}},
        {"F4 on the last row focuses the new last",
         {1, 2, 3},
         {KEY_UP, KEY_UP, KEY_4},
         {1, 2},
         1,
         {OFF, ON, ON, ON}},
        {"F4 on the only row empties the list", {7}, {KEY_4}, {}, -1, {OFF, OFF, ON, OFF}},
        {"F5 takes every screen in code order", {9, 9}, {KEY_5}, {}, 0, {ON, OFF, ON, ON}},
    };
    // The list F5 must produce: the codes from 1 up without the unused one. Code 0, the empty
    // choice that F3 appends, is left out.
    std::vector<int> all;
    for (int c = 1; c < MENU_CODES; ++c)
        if (c != MENU_CODE_UNUSED)
            all.push_back(c);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setCodes(c.before);
        const auto seen = runKeys(c.keys);
        // An empty expected list has two meanings: after F5 it stands for all codes, after F4 on
        // the only row it really is empty. The first key tells them apart.
        EXPECT_EQ(codes(), c.after.empty() && *c.keys.begin() == KEY_5 ? all : c.after);
        EXPECT_EQ(seen.first, c.focus);
        EXPECT_TRUE(seen.second == c.keysLook)
            << seen.second.f1 << seen.second.f2 << seen.second.f3 << seen.second.f4;
    }
    // Pins the number of codes, since the expected list is built from the same constants and would
    // otherwise grow unnoticed along with them.
    EXPECT_EQ(all.size(), 55u);
}

TEST_F(UserMenuSetup, FullListTakesNoMoreAndShowsAPlainAddKey)
{
    setCodes({});
    // Fills the list with 57 entries: codes 1 to 56, then 1 again for i = 56.
    for (int i = 0; i < 57; ++i)
        config.model.userMenu.append(uint8_t(i % 56 + 1));
    const std::vector<int> before = codes();
    const auto seen = runKeys({KEY_3});
    EXPECT_EQ(codes(), before);
    EXPECT_EQ(seen.second.f3, OFF);
}

TEST_F(UserMenuSetup, RowsAreNumberedAndShowTheirCodesCaption)
{
    setCodes({});
    for (int i = 0; i < 12; ++i)
        config.model.userMenu.append(uint8_t(i == 3 ? 99 : 40));  // 99 is no code: the box shows "..."
    // Only constructed, never run: the rows, their numbers and their captions are there once the
    // constructor returns.
    FormUserMenu form;
    ASSERT_EQ(form.children.count, 12u);
    // Numbers below ten are padded with a blank to two characters. Rows 8 and 9 are the two sides
    // of that change.
    const char* numbers[] = {" 1", " 9", "10", "12"};
    const int rows[] = {0, 8, 9, 11};
    for (int k = 0; k < 4; ++k) {
        // The casts are unchecked and rely on the layout of a row: the number label is child 0,
        // the select box child 1.
        Row* row = static_cast<Row*>(form.children.data[rows[k]]);
        EXPECT_STREQ(static_cast<Label*>(row->children[0])->text.text, numbers[k]);
    }
    Selectbox* info = static_cast<Selectbox*>(static_cast<Row*>(form.children.data[0])->children[1]);
    Selectbox* unknown = static_cast<Selectbox*>(static_cast<Row*>(form.children.data[3])->children[1]);
    EXPECT_STREQ(info->optionText(info->index), Locale::get(58)->text);
    EXPECT_STREQ(unknown->optionText(unknown->index), "...");
    EXPECT_EQ(info->count, 56);  // every code but the unused one
}

TEST_F(UserMenuSetup, ACodeChosenThroughThePickerGoesIntoTheList)
{
    // Two empty entries, so the result {0, 2} also shows that only the focused row was written.
    setCodes({0, 0});
    FormUserMenu* form = new FormUserMenu();
    std::string pickerTitle;
    h.onPause = [&] {
        // Two open forms mean the picker lies over the set-up. The title is taken once, at the
        // first such pause.
        if (formVec.count == 2 && pickerTitle.empty())
            pickerTitle = menutest::titleOf(topForm());
    };
    // Second row, Enter opens the picker, two steps on, Ok (F5), Esc.
    tap(100, {KEY_UP, KEY_ENTER, KEY_UP, KEY_UP, KEY_5, KEY_ESC});
    h.run(form, 80);
    EXPECT_EQ(pickerTitle, Locale::get(MSG_SELECT_OPTION)->text);
    // The picker starts at the empty choice, code 0, and two steps on lead to code 2.
    EXPECT_EQ(codes(), (std::vector<int>{0, 2}));
}

// With a single row the focus is at both ends at once, so neither rotary key can move it. They
// must still report being handled, while the menu key is passed on.
TEST_F(UserMenuSetup, RotaryKeysAtTheEndsAreSwallowed)
{
    setCodes({1});
    FormUserMenu* form = new FormUserMenu();
    std::vector<bool> handled;
    h.onPause = [&] {
        // The keys are given to the form directly, as the return value is what counts here; at 60
        // it is open and the Esc at 200 has not come yet.
        if (h.now() == 60) {
            handled.push_back(form->buttonClicked(KEY_UP, 1));
            handled.push_back(form->buttonClicked(KEY_DOWN, 1));
            handled.push_back(form->buttonClicked(KEY_MENU, 1));
        }
    };
    h.press(KEY_ESC, 200, 40);
    h.run(form, 30);
    EXPECT_EQ(handled, (std::vector<bool>{true, true, false}));
}

}  // namespace test_usermenu
