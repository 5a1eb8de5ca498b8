// Drawing a component into a viewport: the seam between the drawing interface and the
// component tree.

#include "gui/bformcomponent.h"
#include "gui/display.h"

void DisplayAdapter::drawComponent(FormComponent& component, bool focused)
{
    // A viewport scrolled or cut out of sight costs nothing.
    if (isClipEmpty())
        return;
    component.printComponent(this, focused);
}
