/*
 * Implements the tree walks that components inherit: finding the focus, moving it, passing keys
 * down to it and handing it back when its holder is hidden or disabled. The defaults describe a
 * leaf without children; a container overrides getComponent and componentCount, and the walks then
 * work through those. setFocus and clearFocus update focusedIndex in the whole chain of parents,
 * so a focus change should go through them rather than set one index alone.
 */
#include "gui/bformcomponent.h"

#include "gui/formservices.h"
#include "gui/shownstate.h"

uint8_t FormComponent::ticksFromLastRollup = 0;
uint32_t FormComponent::framesDrawn = 0;

FormComponent::FormComponent(bool focusable, uint8_t padding)
    : padding(padding), fixedHeight(-1), fixedWidth(-1), focusFlags(focusable ? FOCUS_FOCUSABLE : 0),
      parent(nullptr), visibility(VISIBILITY_VISIBLE), focusedIndex(-1)
{
}

FormComponent::~FormComponent()
{
    // The container deletes its children from its own destructor body, so its getComponent still
    // answers here and a dying focused child takes the container's path entry with it.
    if (parent && parent->focusedIndex >= 0 && parent->getComponent(parent->focusedIndex) == this)
        parent->focusedIndex = -1;
}

int16_t FormComponent::componentWidth() const
{
    return -1;
}

int16_t FormComponent::componentHeight() const
{
    return 0;
}

void FormComponent::focusAboutToChange(bool)
{
}

// Draws nothing; it counts redraws of the root for stepFocus. A root whose override does not call
// this leaves the count standing, and the focus may then never wrap.
void FormComponent::printComponent(DisplayAdapter*, bool)
{
    if (!parent && ticksFromLastRollup < ROLLUP_TICKS)
        ++ticksFromLastRollup;
}

void FormComponent::describeShown(ShownState& state)
{
    state.addUnknown();
}

void FormComponent::printLeftOut()
{
}

void FormComponent::describeComponent(ShownState& state) const
{
    state.add(padding);
    state.add(fixedHeight);
    state.add(fixedWidth);
    state.add(focusFlags);
    state.add(visibility);
    state.add(focusedIndex);
    // Rows and frames lay their children out by these.
    state.add(componentWidth());
    state.add(componentHeight());
}

ResultCode FormComponent::addComponent(FormComponent* child)
{
    if (child)
        child->parent = this;
    return 0;
}

FormComponent* FormComponent::getComponent(int)
{
    return nullptr;
}

int FormComponent::componentCount() const
{
    return 0;
}

int16_t FormComponent::getComponentsTop(int)
{
    return 0;
}

bool FormComponent::setFocus(bool focus)
{
    if (focus)
        return setFocus();
    clearFocus();
    return true;
}

bool FormComponent::focusNext()
{
    return stepFocus(true);
}

bool FormComponent::focusPrev()
{
    return stepFocus(false);
}

bool FormComponent::buttonClicked(ButtonCode code, int repeat)
{
    if (!isVisible())
        return false;
    // With no child on the path this asks for index -1, so an override of getComponent has to
    // answer null for it.
    FormComponent* child = getComponent(focusedIndex);
    return child ? child->buttonClicked(code, repeat) : false;
}

void FormComponent::returnFocus()
{
}

void FormComponent::check(FormComponent*)
{
}

void FormComponent::setVisible(bool visible)
{
    if (visible) {
        visibility |= VISIBILITY_VISIBLE;
        return;
    }
    visibility &= uint8_t(~VISIBILITY_VISIBLE);
    handBackFocus();
}

FormComponent* FormComponent::root()
{
    FormComponent* c = this;
    while (c->parent)
        c = c->parent;
    return c;
}

// With no child on the path the root itself counts as focused. The result is null only when a
// recorded index leads to no child.
FormComponent* FormComponent::getFocusedComponent()
{
    FormComponent* c = root();
    while (c->focusedIndex >= 0) {
        c = c->getComponent(c->focusedIndex);
        if (!c)
            return nullptr;
    }
    return c;
}

bool FormComponent::focusInside()
{
    FormComponent* focused = getFocusedComponent();
    if (!focused)
        return false;
    for (FormComponent* c = focused->parent; c; c = c->parent)
        if (c == this)
            return true;
    return false;
}

bool FormComponent::setFocus()
{
    FormComponent* current = getFocusedComponent();
    if (current == this)
        return true;
    if (!isFocusable() || !isVisible())
        return false;
    // The old focus must go first: clearFocus resets the indices up to the root and would wipe out
    // the new path if it ran after the loop below.
    if (current)
        current->clearFocus();
    focusAboutToChange(true);
    focusedIndex = -1;
    FormComponent* child = this;
    // Each ancestor records the child the path came through: for the second widget in a form's
    // third row, the row stores 1 and the form 2.
    for (FormComponent* p = parent; p; child = p, p = p->parent)
        p->focusedIndex = int16_t(p->indexOfChild(child));
    return true;
}

void FormComponent::clearFocus()
{
    if (getFocusedComponent() != this)
        return;
    // The hook runs while the path still leads here, so hasFocus() is still true inside it.
    focusAboutToChange(false);
    focusFlags &= uint8_t(~FOCUS_EDITING);
    for (FormComponent* c = this; c; c = c->parent)
        c->focusedIndex = -1;
}

int FormComponent::indexOfChild(FormComponent* child)
{
    const int n = componentCount();
    for (int i = 0; i < n; ++i)
        if (getComponent(i) == child)
            return i;
    return -1;
}

void FormComponent::setDimensions(short width, short height, short pad)
{
    fixedWidth = width;
    fixedHeight = height;
    padding = uint8_t(pad);
}

void FormComponent::disableFocus(bool disable)
{
    if (!disable) {
        focusFlags |= FOCUS_FOCUSABLE;
        return;
    }
    focusFlags &= uint8_t(~FOCUS_FOCUSABLE);
    handBackFocus();
}

void FormComponent::handBackFocus()
{
    if (getFocusedComponent() != this)
        return;
    returnFocus();
    if (parent)
        parent->setFocus(true);
    // A parent that cannot hold the focus (a frame) must not leave it on a hidden or disabled
    // component: the root becomes the end of the path.
    if (getFocusedComponent() == this)
        clearFocus();
}

int16_t FormComponent::layoutHeight() const
{
    if (!isVisible())
        return 0;
    return fixedHeight >= 0 ? fixedHeight : componentHeight();
}

// Returns true once the focus has moved. A leaf accepts by taking the focus itself; if it already
// has it or cannot take it, it answers false, and its container asks the next child.
bool FormComponent::stepFocus(bool forward)
{
    if (!isVisible())
        return false;
    const int n = componentCount();
    auto ask = [forward](FormComponent* c) { return c && (forward ? c->focusNext() : c->focusPrev()); };
    auto moved = [this]() {
        ticksFromLastRollup = 0;
        notifyChange();
        return true;
    };

    int i;
    if (focusedIndex == -1) {
        if (getFocusedComponent() != this && setFocus())
            return true;
        if (n < 1)
            return false;
        i = forward ? 0 : n - 1;
        if (ask(getComponent(i)))
            return moved();
    } else {
        if (focusedIndex < -1)
            return false;
        // A child that moved the focus inside itself: this container's index did not change.
        if (ask(getComponent(focusedIndex)))
            return true;
        i = focusedIndex;
    }

    // At most n further children are asked, so a list in which none accepts still ends.
    for (int tries = 0; tries < n; ++tries) {
        if (forward ? i < n - 1 : i > 0) {
            i += forward ? 1 : -1;
        } else {
            // Nested containers give up at their end so that their parent moves on.
            if (parent)
                return false;
            const bool rollover = !formServices || formServices->rolloverNavigation();
            // A refused step also restarts the count, so a held key that keeps asking within 12
            // redraws stays at the end; wrapping needs a pause first.
            if (!rollover || ticksFromLastRollup < ROLLUP_TICKS) {
                ticksFromLastRollup = 0;
                return false;
            }
            // Without this a sole focused leaf would refuse when asked again after the wrap, and a
            // nested container would go on from its old child instead of its first or last.
            if (FormComponent* focused = getFocusedComponent())
                focused->clearFocus();
            ticksFromLastRollup = 0;
            i = forward ? 0 : n - 1;
        }
        if (ask(getComponent(i)))
            return moved();
    }
    return false;
}
