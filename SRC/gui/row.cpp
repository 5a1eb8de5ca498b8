/*
 * Lays out a group of components side by side, draws them and routes focus and keys among them.
 * The row owns its children: addComponent takes them over and the destructor deletes them, and the
 * first childCount entries of children and columnWidths belong together. Focus rests either on the
 * row itself or on one child; stepWithin, buttonClicked and returnFocus move it between these two
 * levels, and a row with one selectable child treats that child's editing as its own. For drawing,
 * printComponent gets the column widths from computeWidths and then places the children from left
 * to right through a narrowed adapter.
 */
#include "gui/row.h"

#include "gui/display.h"
#include "gui/metrics.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "platform/lcd.h"

#include <algorithm>
#include <iterator>

namespace {

// Row decoration and focus bars: drawn only with a positive size into a visible viewport.
void fillRounded(const DisplayAdapter& a, int x, int y, int w, int h)
{
    if (w > 0 && h > 0 && !a.isClipEmpty())
        a.filledRoundedRectangle(x, y, w, h, FOCUS_RADIUS);
}

void outlineRounded(const DisplayAdapter& a, int x, int y, int w, int h)
{
    if (w > 0 && h > 0 && !a.isClipEmpty())
        a.roundedRectangle(x, y, w, h, FOCUS_RADIUS);
}

}  // namespace

Row::Row() : FormComponent(true, 2), childCount(0)
{
    // Every slot is set, not just the used ones, because describeShown writes down the whole
    // columnWidths array.
    std::fill(std::begin(columnWidths), std::end(columnWidths), int16_t(-1));
    std::fill(std::begin(children), std::end(children), nullptr);
}

Row::Row(short) : Row()
{
}

Row::~Row()
{
    // Children go first, while this is still a Row: a dying child clears our focusedIndex
    // through getComponent.
    for (int i = 0; i < childCount; ++i) {
        delete children[i];
        // childCount does not shrink here, so the null keeps getComponent from returning a deleted
        // child while later ones are destroyed.
        children[i] = nullptr;
    }
}

ResultCode Row::addComponent(FormComponent* child)
{
    return addComponent(child, -1);
}

ResultCode Row::addComponent(FormComponent* child, short width)
{
    if (!child)
        return 1;
    if (childCount >= MAX_CHILDREN) {
        delete child;  // callers hand over `new X`: nobody else would free it
        return 1;
    }
    child->parent = this;
    // The slot is filled before childCount grows, since the loops over children use the first
    // childCount entries without a null test.
    columnWidths[childCount] = width;
    children[childCount] = child;
    ++childCount;
    return 0;
}

FormComponent* Row::getComponent(int index)
{
    return index >= 0 && index < childCount ? children[index] : nullptr;
}

int Row::componentCount() const
{
    return childCount;
}

void Row::focusAboutToChange(bool)
{
}

int Row::selectableCount() const
{
    int n = 0;
    for (int i = 0; i < childCount; ++i)
        if (children[i]->isSelectable())
            ++n;
    return n;
}

// The tallest child plus padding above and below: heights 18 and 22 with padding 2 give 26.
// Children that report -1 are skipped, and when no child has a height the padding is left out too,
// so the row collapses to 0.
int16_t Row::componentHeight() const
{
    int tallest = 0;
    for (int i = 0; i < childCount; ++i) {
        const int h = children[i]->layoutHeight();
        if (h != -1)
            tallest = std::max(tallest, h);
    }
    return tallest == 0 ? 0 : int16_t(tallest + 2 * padding);
}

// Takes one focus step, or returns false when the row has no use for it. Coming from outside, the
// row itself takes the focus, not a child. With the focus on a child, it moves among the children
// unless just one is selectable. With the focus on the row itself, the step is refused.
bool Row::stepWithin(bool forward)
{
    if (!isFocusable() || !isVisible())
        return false;
    if (focusInside()) {
        if (selectableCount() == 1)
            return false;
        return stepFocus(forward);
    }
    if (hasFocus())
        return false;
    return setFocus();
}

bool Row::focusNext()
{
    return stepWithin(true);
}

bool Row::focusPrev()
{
    return stepWithin(false);
}

bool Row::buttonClicked(ButtonCode code, int repeat)
{
    // The base class gets the key first; the switch below sees just what it did not handle.
    if (FormComponent::buttonClicked(code, repeat)) {
        FormComponent* focused = getFocusedComponent();
        if (focused == this || childCount == 0)
            return true;
        // A row with a single editor acts like that editor: once it is done, the row has the focus.
        if (selectableCount() == 1 && focused && !focused->isEditing())
            setFocus();
        return true;
    }

    switch (code) {
    case KEY_ESC:
        if (focusInside()) {
            setFocus();
            return true;
        }
        return false;
    case KEY_ENTER: {
        const int selectable = selectableCount();
        if (selectable == 0)
            return false;
        if (selectable == 1) {
            // The base focusNext is named explicitly because the row's own one refuses to step
            // while the row has the focus. Enter is then passed on, so a single press both enters
            // the row and starts the editor. If the child is not editing afterwards, such as a
            // Selectbox whose picker has closed, the row takes the focus back.
            FormComponent::focusNext();
            FormComponent* focused = getFocusedComponent();
            bool result = false;
            if (focused && focused != this)
                result = focused->buttonClicked(KEY_ENTER, repeat);
            if (hasFocus() || (focused && focused->isEditing()))
                return true;
            setFocus();
            return result;
        }
        if (focusInside())
            return false;
        FormComponent::focusNext();
        return true;
    }
    case KEY_UP:
        // Inside the row the key is used up even when focusNext cannot move the focus.
        if (focusInside()) {
            focusNext();
            return true;
        }
        return false;
    case KEY_DOWN:
        if (focusInside()) {
            focusPrev();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// With several selectable children and the focus not inside, nothing changes. Otherwise the child
// at focusedIndex gets the focus again; an index of -1 yields null from getComponent and is
// ignored.
void Row::returnFocus()
{
    if (!focusInside() && selectableCount() > 1)
        return;
    if (FormComponent* child = getComponent(focusedIndex))
        child->setFocus();
}

void Row::check(FormComponent* component)
{
    for (int i = 0; i < childCount; ++i)
        children[i]->check(children[i] == component ? component : nullptr);
}

void Row::describeShown(ShownState& state)
{
    describeComponent(state);
    state.add(childCount);
    state.addBytes(columnWidths, sizeof columnWidths);
    // Once a child makes the state unknown, further bytes would be dropped anyway, so the loop
    // stops.
    for (int i = 0; i < childCount && state.isKnown(); ++i)
        children[i]->describeShown(state);
}

void Row::printLeftOut()
{
    for (int i = 0; i < childCount; ++i)
        children[i]->printLeftOut();
}

void Row::setVisible(bool visible)
{
    if (visible) {
        // Showing the row again does not restore the focus that hiding it took away.
        visibility |= VISIBILITY_VISIBLE;
        return;
    }
    visibility &= uint8_t(~VISIBILITY_VISIBLE);
    // Unlike the base rule the focus does not go to the parent: the root keeps it.
    if (focusedIndex >= 0) {
        if (FormComponent* child = getComponent(focusedIndex))
            child->setFocus(false);
        clearFocus();
    } else if (hasFocus()) {
        clearFocus();
    }
}

void Row::computeWidths(int avail, int widths[MAX_CHILDREN]) const
{
    int natural[MAX_CHILDREN] = {};
    bool stretch[MAX_CHILDREN] = {};
    int64_t sumNatural = 0;  // S: natural widths of the visible automatic children
    int64_t sumFree = 0;     // E: free width of the visible stretch children

    for (int i = 0; i < childCount; ++i) {
        const FormComponent* c = children[i];
        widths[i] = 0;
        // A set column width wins over the child's own width and visibility, and it stays out of
        // sumNatural and sumFree.
        if (columnWidths[i] != -1) {
            widths[i] = columnWidths[i];
            continue;
        }
        if (!c->isVisible())
            continue;
        int nw = c->fixedWidth >= 0 ? c->fixedWidth : c->componentWidth();
        if (nw < 0)
            nw = 0;
        natural[i] = nw;
        sumNatural += nw;
        if (c->isStretch()) {
            stretch[i] = true;
            sumFree += avail - nw;
        } else {
            widths[i] = nw;
        }
    }

    // What the fixed and natural widths leave; stretch children that already fill the row take
    // the whole of it.
    int rest = avail;
    for (int i = 0; i < childCount; ++i) {
        if (!stretch[i])
            rest -= widths[i];
        else if (natural[i] == avail)
            rest -= avail;
    }
    // The fill child: the last stretch child with room to grow, else the row's last child.
    int fill = childCount - 1;
    for (int i = childCount - 1; i >= 0; --i)
        if (stretch[i] && natural[i] != avail) {
            fill = i;
            break;
        }

    for (int i = 0; i < childCount; ++i) {
        if (stretch[i]) {
            const int64_t d = avail - natural[i];
            int64_t share = 0;
            // Each stretch child grows in proportion to its own room d, and sumFree / 2 rounds to
            // the nearest pixel. With avail 200, a plain child of 60 and a stretch child of 50,
            // the share is (150 * 90 + 75) / 150 = 90, so the stretch child gets 140.
            if (d != 0 && sumFree != 0)
                share = (d * (avail - sumNatural) + sumFree / 2) / sumFree;
            widths[i] = int(natural[i] + share);
            if (natural[i] != avail)
                rest -= widths[i];
        }
        // The fill child absorbs the rounding and any overflow, so the widths add up to avail.
        if (i == fill) {
            // The shares ignore set column widths, so rest can be negative. With avail 200, a set
            // column of 50 and a stretch child of natural width 40, the share makes that child 200
            // wide; rest is then 200 - 50 - 200 = -50 and brings it down to 150.
            widths[i] += rest;
            rest = 0;
        }
    }
}

void Row::printComponent(DisplayAdapter* adapter, bool)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    const int p = padding;
    const DisplayAdapter::PositionOffset origin = adapter->origin();

    FormComponent* focused = getFocusedComponent();
    const bool rowFocused = focused == this;
    const bool inside = !rowFocused && focusInside();

    if (inside) {
        Current_Color = GetColor(COLOR_FOCUS);
        outlineRounded(*adapter, origin.x, origin.y, W, H);
    }
    // The bar is painted before the children, which draw on top of it.
    if (rowFocused) {
        Current_Color = GetColor(COLOR_FOCUS);
        fillRounded(*adapter, origin.x, origin.y, W, H);
    }

    const int avail = W - 2 * p;
    int widths[MAX_CHILDREN];
    computeWidths(avail, widths);
    const int rowHeight = fixedHeight >= 0 ? fixedHeight : componentHeight();

    DisplayAdapter view(adapter);
    int x = p;
    for (int i = 0; i < childCount; ++i) {
        FormComponent* child = children[i];
        int w = widths[i];
        int nextX;
        if (x - p + w > avail) {
            w = avail - x;
            nextX = avail;
        } else {
            nextX = x + w;
        }

        const bool childFocused = inside && child == focused;
        // An editing child gets no focus bar here; a Selectbox, for one, fills its area with the
        // edit colour itself.
        if (childFocused && !child->isEditing()) {
            // The last child's bar runs to the row's right edge.
            const int barWidth = i == childCount - 1 ? W - x : w;
            // Drawn on the row's adapter rather than on view, so the bar spans the full rowHeight
            // while the child is inset by the padding.
            Current_Color = GetColor(COLOR_FOCUS);
            fillRounded(*adapter, origin.x + x, origin.y, barWidth, rowHeight);
        }

        view.setDimensions(x, p, w, rowHeight - 2 * p);
        view.drawComponent(*child, rowFocused || childFocused);
        view.resetDimensions();
        x = nextX;
    }
}
