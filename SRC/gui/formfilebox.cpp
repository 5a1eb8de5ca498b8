/*
 * Pages through a FileSelectbox's names and writes the picked entry back into that box. A page
 * build drops the old rows and makes a Back row, up to PAGE name rows and a Next row, so row r
 * stands for list index first + r - 1, and entering a row relies on that. Turning a page sets
 * first, rebuilds, then places the focus. A pick stores index and name, sets result and asks for
 * removal; returnValue hands result to the manager.
 */
#include "gui/formfilebox.h"

#include "gui/fileselectbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/pagedrows.h"
#include "gui/row.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr short NAME_PADDING = 10;

}  // namespace

FormFilebox::FormFilebox(FileSelectbox* box_)
    : first(0), box(box_), nameLabels(), extraLabels(), result(0), focusSelection(1)
{
    // Truncated toward zero, so "none" (-1) opens the first page.
    const int index = box ? box->index : -1;
    // Rounds down to the start of a page: index 47 gives 47 / 20 * 20 = 40.
    first = int16_t(index / PAGE * PAGE);
    setSoftKeys({iconKey(Images::PlayButton), iconKey(Images::StopButton), textKey(MSG_CLEAR), NO_KEY,
                 textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SELECT_FILE));
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);  // the colour at build time, not the role
    buildMenu();
    // Called once by hand so that F1 has its proper look before the first tick.
    timerCallback();
}

FormFilebox::~FormFilebox() = default;

// A missing box or name list counts as zero entries; the page then has just its two page rows,
// both hidden.
int16_t FormFilebox::boxCount() const
{
    return box && box->names ? box->count : 0;
}

void FormFilebox::addPageRow(LocaleMessages caption, const char* arrow)
{
    addComponent(newPageRow(caption, arrow));
}

void FormFilebox::addFileRow(int i)
{
    const int index = first + i;
    if (index == 0) {
        addComponent(newNoneRow(box->index == 0, &nameLabels[i]));
        return;
    }
    // A null name still gets a row with an empty label, which keeps row numbers in step with the
    // list.
    const char* name = box->name(index);
    nameLabels[i] = new Label(name ? name : "", false, NAME_PADDING, Font::getFont(0));
    extraLabels[i] = new Label("", false, NAME_PADDING, Font::getFont(0));
    Row* row = new Row();
    row->addComponent(nameLabels[i]);
    row->addComponent(extraLabels[i]);
    addComponent(row);
}

void FormFilebox::buildMenu()
{
    clearComponents();
    std::fill(std::begin(nameLabels), std::end(nameLabels), nullptr);
    std::fill(std::begin(extraLabels), std::end(extraLabels), nullptr);
    const int count = boxCount();

    addPageRow(MSG_BACK, "<<");
    // Hidden rather than left out, so that name i sits at row i + 1 on the first page too.
    getComponent(0)->setVisible(first > 0);
    for (int i = 0; i < PAGE && first + i < count; ++i)
        addFileRow(i);
    addPageRow(MSG_NEXT, ">>");
    getComponent(componentCount() - 1)->setVisible(first + PAGE < count);

    // Done for one build, then the flag drops. Index 47 on the page from 40 gives 47 % 20 + 1 =
    // row 8.
    if (focusSelection) {
        // The remainder keeps the index's sign: "none" (-1) gives row 0, the Back row.
        setFocus(true, box ? box->index % PAGE + 1 : 0);
        focusSelection = 0;
    }
}

void FormFilebox::showPage(int16_t newFirst, int focusRow)
{
    first = newFirst;
    buildMenu();
    // A negative row asks for the last one, Next, whose number is known only after the build.
    setFocus(true, focusRow < 0 ? componentCount() - 1 : focusRow);
}

int16_t FormFilebox::getTimeout()
{
    return TIMER_PERIOD;
}

bool FormFilebox::timerCallback()
{
    const int f = focusedIndex;
    const int n = componentCount();
    // F1 is greyed where no file has the focus: no focus at all, a page row or the None entry.
    const bool greyed = f <= 0 || (f == 1 && first == 0) || f >= n - 1;
    softKey(F1).type = greyed ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    return true;
}

long FormFilebox::returnValue()
{
    return long(result);
}

void FormFilebox::enterRow(int row)
{
    const int n = componentCount();
    if (row == 0) {
        showPage(int16_t(std::max(0, first - PAGE)), -1);
    } else if (row == n - 1) {
        showPage(int16_t(first + PAGE), 0);
    } else if (row > 0) {
        const int index = first + row - 1;
        if (index >= boxCount())
            return;
        box->index = int16_t(index);
        box->shownName.assign(box->name(index) ? box->name(index) : "");
        result = 1;
        removeForm();
    }
}

bool FormFilebox::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_2:
        return true;  // no sound player here
    case KEY_3:
        // A count above zero also proves that box is not null for the lines below.
        if (boxCount() > 0) {
            box->index = 0;
            box->shownName.assign(box->name(0) ? box->name(0) : "");
            showPage(0, 1);
        }
        return true;
    case KEY_5:
    case KEY_ENTER:
        // F5 acts like Enter, so on a page row it turns the page.
        enterRow(focusedIndex);
        return true;
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}
