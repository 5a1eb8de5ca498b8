/*
 * Hands painting to a delegate, which is not called while the canvas is hidden, and keeps no
 * drawing state.
 */
#include "gui/canvas.h"

Canvas::Canvas(const Painter& painter, short height) : FormComponent(false, 0), painter(painter)
{
    fixedHeight = height;
}

Canvas::~Canvas()
{
}

int16_t Canvas::componentWidth() const
{
    return -1;
}

int16_t Canvas::componentHeight() const
{
    return 0;
}

void Canvas::printComponent(DisplayAdapter* adapter, bool)
{
    if (isVisible())
        painter(adapter);
}
