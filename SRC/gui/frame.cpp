/*
 * Stacks child components in a list, in two columns or beside a panel, and draws them through
 * nested adapters that shift and clip the content. A print first lets applyScrollTo derive
 * scrollTarget from the focus path, then draws the decoration and slider, moves scrollPosition
 * towards the target and finally draws the children at that offset. The height and top
 * calculations repeat the stacking rules of the drawing code, so a change to a layout has to be
 * made in both or scrolling will miss the focus. The frame owns its children and deletes them in
 * clearComponents and in its destructor.
 */
#include "gui/frame.h"

#include "gui/display.h"
#include "gui/metrics.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "platform/lcd.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int DECORATION_RADIUS = 5;
constexpr int SLIDER_WIDTH = 3;  // the slider's strip at the right edge of the frame

// A top byte of zero means the colour is not drawn at all, which is how a frame goes without fill
// or border.
bool hasAlpha(uint32_t colour)
{
    return (colour >> 24) != 0;
}

// A colour word of the frame, or the profile's colour when it names a role.
uint32_t frameColour(uint32_t value, bool isRole)
{
    if (!isRole)
        return value;
    // An unknown role gives 0, which has no alpha, so printDecoration leaves that part out.
    return value < uint32_t(COLOR_ROLE_COUNT) ? GetColor(ColorRole(value)) : 0;
}

// Asking is also doing: a child that answers true has already taken the focus. Null slots refuse.
bool takesFocus(FormComponent* c)
{
    return c && c->setFocus();
}

}  // namespace

Frame::Frame(short width, short pad, bool scrollable_, bool focusable)
    : FormComponent(focusable, uint8_t(pad)), scrollable(scrollable_ ? 1 : 0), frameStyle(STYLE_NONE),
      borderColor(0), fillColor(0), layout(FRAME_LAYOUT_LIST), scrollPosition(0),
      scrollTarget(0), layoutParams{-1, -1, -1, -1}, children(), lastFocusTop(0), sliderShown(0),
      sliderPosition(0), scrollJump(0)
{
    // A negative width leaves the size to the parent's layout; 0 or more is used as a fixed width
    // in pixels.
    fixedWidth = width;
}

Frame::~Frame()
{
    // Children go first, while this is still a Frame: a dying child clears our focusedIndex
    // through getComponent.
    for (unsigned i = 0; i < children.count; ++i) {
        delete children.data[i];
        // Emptied at once, because a later child's destructor may come back through getComponent
        // and must not be given a deleted sibling.
        children.data[i] = nullptr;
    }
}

// Gives null for an index out of range, including the -1 of no focus, so callers can pass
// focusedIndex unchecked.
FormComponent* Frame::child(int index) const
{
    return index >= 0 && index < children.count ? children.data[index] : nullptr;
}

int16_t Frame::childHeight(int index) const
{
    const FormComponent* c = child(index);
    return c ? c->layoutHeight() : 0;
}

ResultCode Frame::addComponent(FormComponent* c)
{
    if (!c)
        return 1;
    c->parent = this;
    // A nonzero result from append means the array could not take the child.
    if (children.append(c)) {
        delete c;  // callers hand over `new X`: nobody else would free it
        return 1;
    }
    return 0;
}

FormComponent* Frame::getComponent(int index)
{
    return child(index);
}

int Frame::componentCount() const
{
    return children.count;
}

int16_t Frame::componentHeight() const
{
    return getComponentsHeight();
}

bool Frame::setFocus(bool focus)
{
    return FormComponent::setFocus(focus);
}

bool Frame::setFocus(bool focus, int index)
{
    if (index < 0 || index >= children.count)
        return false;
    if (!focus) {
        clearFocus();
        return true;
    }
    if (index == focusedIndex)
        return true;
    const int previous = focusedIndex;
    // The new child is asked before the old one is cleared, so a refusal leaves the old child
    // focused and focusedIndex unchanged.
    if (!takesFocus(child(index)))
        return false;
    if (previous >= 0)
        if (FormComponent* c = child(previous))
            c->clearFocus();
    focusedIndex = int16_t(index);
    FormComponent::setFocus();
    return true;
}

void Frame::setLayout(FrameLayout l, short p0, short p1, short p2, short p3)
{
    layout = l;
    layoutParams[0] = p0;
    layoutParams[1] = p1;
    layoutParams[2] = p2;
    layoutParams[3] = p3;
}

// The order of from and to picks the direction. With five children, 2 to INT_MAX tries 2, 3, 4,
// while 9 to INT_MIN starts at 4 and goes down to 0. The predicate may be handed a null child, and
// the search stops at the first match, which matters for takesFocus because its test moves the
// focus.
FormComponent* Frame::selectWhere(int from, int to, bool (*predicate)(FormComponent*))
{
    const int last = int(children.count) - 1;
    if (from <= to) {
        for (int i = std::max(from, 0); i <= std::min(to, last); ++i)
            if (predicate(child(i)))
                return child(i);
    } else {
        for (int i = std::min(from, last); i >= std::max(to, 0); --i)
            if (predicate(child(i)))
                return child(i);
    }
    return nullptr;
}

FormComponent* Frame::focusFront(int index)
{
    return selectWhere(index, INT_MAX, takesFocus);
}

FormComponent* Frame::focusBack(int index)
{
    return selectWhere(index, INT_MIN, takesFocus);
}

void Frame::clearComponents()
{
    for (unsigned i = 0; i < children.count; ++i) {
        delete children.data[i];
        children.data[i] = nullptr;
    }
    children.clear();
    setFocus(false);
}

// Sums the tallest child of each row. Heights 10, 20 and 15 in two columns make rows of 20 and 15,
// together 35. The column count is held to 1..4, the size of layoutParams.
int16_t Frame::getColumnsComponentsHeight(short columns) const
{
    const int c = std::max(1, std::min<int>(columns, 4));
    int total = 0;
    for (int start = 0; start < children.count; start += c) {
        int tallest = 0;
        for (int k = 0; k < c && start + k < children.count; ++k)
            tallest = std::max<int>(tallest, childHeight(start + k));
        total += tallest;
    }
    return int16_t(total);
}

int16_t Frame::getColumnsTop(short columns, int index) const
{
    const int c = std::max(1, std::min<int>(columns, 4));
    // An index past the end counts as the last child. In two columns, index 2 is in row 1, so its
    // top is the height of row 0; both children of a row share one top.
    const int rowOfIndex = std::min(index, int(children.count) - 1) / c;
    int top = 0;
    for (int row = 0; row < rowOfIndex; ++row) {
        int tallest = 0;
        for (int k = 0; k < c && row * c + k < children.count; ++k)
            tallest = std::max<int>(tallest, childHeight(row * c + k));
        top += tallest;
    }
    return int16_t(top);
}

int16_t Frame::getComponentsHeight() const
{
    int sum = 0;
    switch (layout) {
    case FRAME_LAYOUT_LIST:
        for (int i = 0; i < children.count; ++i)
            sum += childHeight(i);
        break;
    case FRAME_LAYOUT_LIST_PANEL:
        // The panel beside the list does not scroll and takes no height.
        for (int i = 0; i + 1 < children.count; ++i)
            sum += childHeight(i);
        break;
    case FRAME_LAYOUT_TWO_COLUMNS:
        sum = getColumnsComponentsHeight(2);
        break;
    default:
        break;
    }
    // Padding counts only when there is content: children of 20 and 30 with padding 4 give 58, but
    // children without height do not give 8.
    if (sum > 0)
        return int16_t(sum + 2 * padding);
    // An empty decorated frame still has its line (the one-pixel separators of the screens).
    return (frameStyle & 0xFF) != 0 ? 1 : 0;
}

// The result is measured from the frame's own top, padding included, so applyScrollTo can add the
// tops of nested containers.
int16_t Frame::getComponentsTop(int index)
{
    const int count = children.count;
    int top = 0;
    switch (layout) {
    case FRAME_LAYOUT_LIST:
        for (int i = 0; i < std::min(index, count); ++i)
            top += childHeight(i);
        break;
    case FRAME_LAYOUT_LIST_PANEL:
        // The panel stays at the top beside the list, so focusing it asks for no scrolling.
        if (index == count - 1)
            return 0;
        for (int i = 0; i < std::min(index, count - 1); ++i)
            top += childHeight(i);
        break;
    case FRAME_LAYOUT_TWO_COLUMNS:
        top = getColumnsTop(2, index);
        break;
    default:
        break;
    }
    return int16_t(padding + top);
}

void Frame::printDecoration(const DisplayAdapter& a)
{
    const int style = frameStyle & 0xFF;
    if (style == STYLE_NONE)
        return;
    const uint32_t fill = frameColour(fillColor, frameStyle & STYLE_FILL_ROLE);
    const uint32_t border = frameColour(borderColor, frameStyle & STYLE_BORDER_ROLE);
    const DisplayAdapter::PositionOffset origin = a.origin();
    const int W = a.getWidth();
    const int H = a.getHeight();

    switch (style) {
    case STYLE_RECTANGLE:
        if (hasAlpha(fill)) {
            Current_Color = fill;
            a.filledRectangle(a.getClipX(), a.getClipY(), a.getClipWidth(), a.getClipHeight());
        }
        if (hasAlpha(border)) {
            Current_Color = border;
            a.rectangle(a.getClipX(), a.getClipY(), a.getClipWidth(), a.getClipHeight());
        }
        break;
    case STYLE_ROUNDED:
        // The fill gets the frame's full size, not the clipped one, so an empty clip has to be
        // ruled out here.
        if (hasAlpha(fill) && W > 0 && H > 0 && !a.isClipEmpty()) {
            Current_Color = fill;
            a.filledRoundedRectangle(origin.x, origin.y, W, H, DECORATION_RADIUS);
        }
        if (hasAlpha(border)) {
            Current_Color = border;
            a.roundedRectangle(a.getClipX(), a.getClipY(), a.getClipWidth(), a.getClipHeight(),
                               DECORATION_RADIUS);
        }
        break;
    case STYLE_LINES:
        // The bottom line lies on row H, one below the frame, so the clip hides it.
        a.drawLine(0, 0, W, 0, 1, false);
        a.drawLine(0, H, W, H, 1, false);
        a.drawLine(0, 0, 0, H, 1, false);
        a.drawLine(W - 1, 0, W - 1, H, 1, false);
        break;
    default:
        break;
    }
}

void Frame::printComponent(DisplayAdapter* adapter, bool selected)
{
    FormComponent::printComponent(adapter, selected);  // a root counts its redraws
    // Reset before the visibility test, so that a hidden frame does not keep comparing an old
    // slider position in describeShown.
    sliderShown = 0;
    if (!isVisible())
        return;
    // Comes before the jump below, which copies the target this call may have just changed.
    if (scrollable & 1)
        applyScrollTo(adapter);
    if (scrollJump) {
        scrollPosition = scrollTarget;
        scrollJump = 0;
    }

    printDecoration(*adapter);
    Current_Color = GetColor(COLOR_TEXT);

    const int p = padding;
    const int contentHeight = getComponentsHeight();
    DisplayAdapter inner(adapter);
    if ((scrollable & 1) && adapter->getClipHeight() < contentHeight) {
        sliderShown = 1;
        if (children.count)
            printSlider(adapter);
        // Taken before the glide step, because the slider was drawn with this value. While the two
        // differ, describeShown reports the frame as unknown.
        sliderPosition = scrollPosition;
        inner.setDimensions(p, p, adapter->getClipWidth() - 2 * p - SLIDER_WIDTH,
                            adapter->getHeight() - 2 * p);
    } else {
        inner.setDimensions(p, p, adapter->getClipWidth() - 2 * p, adapter->getHeight() - 2 * p);
    }

    // Glide a third of the way each print; the last pixel snaps.
    const int d = scrollPosition - scrollTarget;
    // Adding 2 rounds the step up, so it is never 0: a distance of 10 shrinks to 6, 4, 2, 1 and
    // then 0. The other branch mirrors this for the opposite direction.
    if (d > 1)
        scrollPosition = int16_t(scrollPosition - (d + 2) / 3);
    else if (d < -1)
        scrollPosition = int16_t(scrollPosition - (d - 2) / 3);
    else
        scrollPosition = scrollTarget;

    DisplayAdapter content(&inner);
    // Children are placed in content coordinates from here on; the negative offset moves them up
    // and the inner adapter clips what leaves the viewport.
    content.setDimensions(0, -scrollPosition, inner.getClipWidth(), contentHeight);

    const int count = children.count;
    DisplayAdapter view(&content);
    switch (layout) {
    case FRAME_LAYOUT_LIST: {
        int y = 0;
        for (int i = 0; i < count; ++i) {
            FormComponent* c = child(i);
            if (!c)
                continue;
            const int h = childHeight(i);
            int w = content.getClipWidth();
            // A fixed width is used as it is, even when wider than the content; other children get
            // the full content width.
            if (c->fixedWidth >= 0)
                w = c->isVisible() ? c->fixedWidth : 0;
            view.setDimensions(0, y, w, h);
            view.drawComponent(*c, false);
            y += h;
        }
        break;
    }
    case FRAME_LAYOUT_LIST_PANEL: {
        const int left = layoutParams[0] != -1 ? layoutParams[0] : inner.getWidth() / 2;
        int y = 0;
        for (int i = 0; i + 1 < count; ++i) {
            FormComponent* c = child(i);
            if (!c)
                continue;
            int w = 0;
            int h = 0;
            if (c->isVisible()) {
                h = childHeight(i);
                const int natural = c->fixedWidth >= 0 ? c->fixedWidth : c->componentWidth();
                // A natural width of -1 means no wish and fills the list column. Otherwise it is
                // capped: with a column of 100, a child of 140 gets 100 and one of 60 keeps 60.
                w = natural == -1 ? left : std::min(natural, left);
            }
            view.setDimensions(0, y, w, h);
            view.drawComponent(*c, false);
            y += h;
        }
        if (count > 0) {
            // Reuses the adapter the list was drawn through, so the panel has to come last. It is
            // not placed through the content adapter and therefore does not scroll.
            inner.setDimensions(left + p, p, inner.getClipWidth() - 2 * p - left,
                                inner.getClipHeight() - 2 * p);
            if (FormComponent* panel = child(count - 1))
                inner.drawComponent(*panel, false);
        }
        break;
    }
    case FRAME_LAYOUT_TWO_COLUMNS:
        printColumns(2, &content);
        break;
    default:
        break;
    }
}

void Frame::printColumns(short columns, DisplayAdapter* adapter)
{
    const int c = std::min<int>(columns, 4);
    if (c < 1)
        return;
    const int full = adapter->getWidth();
    int columnX[4];
    int columnW[4];
    int x = 0;
    for (int k = 0; k < c; ++k) {
        // A column that would pass the right edge is cut, and those after it get no width. With a
        // full width of 300, columns of 200 and 150 become 200 and 100.
        int w = layoutParams[k] != -1 ? layoutParams[k] : full / columns;
        columnX[k] = x;
        if (x + w > full) {
            w = full - x;
            x = full;
        } else {
            x += w;
        }
        columnW[k] = w;
    }

    DisplayAdapter view(adapter);
    const int count = children.count;
    int y = 0;
    for (int start = 0; start < count; start += c) {
        int rowHeight = 0;
        for (int k = 0; k < c && start + k < count; ++k) {
            FormComponent* ch = child(start + k);
            if (!ch)
                continue;
            int w = 0;
            int h = 0;
            if (ch->isVisible()) {
                h = childHeight(start + k);
                const int natural = ch->fixedWidth >= 0 ? ch->fixedWidth : ch->componentWidth();
                w = natural == -1 ? columnW[k] : std::min(natural, columnW[k]);
            }
            view.setDimensions(columnX[k], y, w, h);
            view.drawComponent(*ch, false);
            // Hidden children add nothing, so a row with no visible child takes no height.
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight;
    }
}

void Frame::describeShown(ShownState& state)
{
    // A glide moves on at every print; the slider follows the content a print later.
    if (scrollPosition != scrollTarget || scrollJump || (sliderShown && sliderPosition != scrollPosition)) {
        state.addUnknown();
        return;
    }
    describeComponent(state);
    state.add(scrollable);
    state.add(frameStyle);
    state.add(borderColor);
    state.add(fillColor);
    state.add(layout);
    state.add(scrollPosition);
    state.add(lastFocusTop);
    state.addBytes(layoutParams, sizeof layoutParams);
    state.add(children.count);
    // Stops at the first child that makes the state unknown, since nothing added after that could
    // help.
    for (int i = 0; i < int(children.count) && state.isKnown(); ++i) {
        FormComponent* c = child(i);
        // Recording whether the slot is filled keeps an empty slot distinct from a child.
        state.add(c != nullptr);
        if (c)
            c->describeShown(state);
    }
}

void Frame::printLeftOut()
{
    for (int i = 0; i < int(children.count); ++i)
        if (FormComponent* c = child(i))
            c->printLeftOut();
}

// Walks down the focusedIndex chain to the innermost focused component and sums the tops on the
// way. The target is worked out anew only when that top has changed; otherwise it is just clamped
// to the current content. With no focus, or a chain that ends in a missing child, the old target
// stays.
void Frame::applyScrollTo(DisplayAdapter* adapter)
{
    if (children.count == 0 || focusedIndex < 0)
        return;
    const int V = adapter->getClipHeight();

    // Follow the focus path down, adding up the content tops on the way.
    FormComponent* container = this;
    FormComponent* focus = nullptr;
    int containerTop = 0;
    int focusTop = 0;
    for (;;) {
        const int top = containerTop + container->getComponentsTop(container->focusedIndex);
        FormComponent* next = container->getComponent(container->focusedIndex);
        if (!next)
            return;
        if (next->focusedIndex < 0) {
            focus = next;
            focusTop = top;
            break;
        }
        container = next;
        containerTop = top;
    }

    int target = scrollTarget;
    if (focusTop != lastFocusTop) {
        // Bring the focus's whole container (usually its row) into view when it fits,
        // otherwise the focused component itself.
        const int t = scrollTarget;
        const int hC = container->layoutHeight();
        int m;
        // Moving down scrolls no further than needed to show the container's bottom, moving up no
        // further than its top. With a viewport of 100, a target of 0 and a row at 180 of height
        // 40, moving down gives 120; going back up to a row at 60 gives 60.
        if (lastFocusTop < focusTop)
            m = hC > V ? std::max(containerTop, t) : std::max(containerTop + hC - V, t);
        else
            m = hC < V ? std::min(containerTop, t) : std::min(containerTop + hC - V, t);
        const int hF = std::max<int>(focus->layoutHeight(), 0);
        const int q = container->padding;
        // The focused component has the last word: its top must not lie above the viewport, nor
        // its bottom below it. This decides the offset when the container is taller than the
        // viewport.
        if (focusTop - q < m)
            target = focusTop - q;
        else
            target = std::max(m, focusTop + hF + q - V);
        lastFocusTop = int16_t(focusTop);
    }
    target = std::min(target, getComponentsHeight() + 2 * padding - V);
    // The lower bound is applied last, because content shorter than the viewport makes the upper
    // bound negative.
    scrollTarget = int16_t(std::max(target, 0));
}

// Only leaves marks for printComponent. Any real top is greater than -1, so the next applyScrollTo
// treats the focus as having moved down.
void Frame::jumpScroll()
{
    scrollJump = 1;
    lastFocusTop = -1;  // no content top: the target follows the focus anew
}

void Frame::printSlider(DisplayAdapter* adapter)
{
    const int W = adapter->getClipWidth();
    const int Hv = adapter->getClipHeight();
    const int H = getComponentsHeight();
    const int p = padding;
    const DisplayAdapter::PositionOffset origin = adapter->origin();

    // The mask limits the alpha byte, so an opaque focus colour draws the track translucent and
    // the thumb, drawn later in the full colour, stands out.
    Current_Color = GetColor(COLOR_FOCUS) & 0x60FFFFFF;
    if (!adapter->isClipEmpty()) {
        adapter->filledRectangle(origin.x + W - SLIDER_WIDTH, origin.y + p, SLIDER_WIDTH, 4);
        adapter->filledRectangle(origin.x + W - SLIDER_WIDTH, origin.y + Hv - p - 4, SLIDER_WIDTH, 4);
    }
    // Lines take coordinates relative to the adapter, whereas the rectangles here need the origin
    // added.
    adapter->drawLine(W - 2, p + 4, W - 2, Hv - p - 5, 1, false);

    // Maps the scroll range H - Hv onto the thumb's travel; equal heights would divide by zero.
    // With Hv 200, padding 4 and H 500, the travel is 164, so position 150 of 300 puts the thumb
    // at 82. Multiplying first keeps the integer division from losing the fraction.
    const int pos = H == Hv ? 0 : (Hv - 2 * p - 28) * scrollPosition / (H - Hv);
    Current_Color = GetColor(COLOR_FOCUS);
    adapter->filledRectangle(origin.x + W - 2, origin.y + pos + p + 4, SLIDER_WIDTH, THUMB_HEIGHT);
}
