/*
 * Loads one page in the constructor, then hands each key and each draw to the viewer, telling it
 * how much time has passed since the previous draw.
 */
#include "htmlviewscreen.h"

#include "forms/formhtmlviewer.h"
#include "gui/display.h"
#include "gui/theme.h"
#include "platform/firmware_clock.h"

HtmlViewScreen::HtmlViewScreen(const char* path)
{
    buttonsShown = 0;
    loaded = viewer.loadHtml(path, -1, 0);
    m_lastDraw = txGetTime();
}

bool HtmlViewScreen::buttonClicked(ButtonCode code, int)
{
    bool close = false;
    const bool handled = FormHtmlViewer::viewerKey(viewer, code, close);
    if (close)
        removeForm();
    return handled;
}

void HtmlViewScreen::printForm(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_PANEL);
    adapter->filledRoundedRectangle(o.x, o.y, adapter->getWidth(), adapter->getHeight(), 5);
    setColor(adapter, COLOR_TEXT);
    const uint32_t now = txGetTime();
    // Unsigned subtraction keeps the elapsed time right when the clock wraps between two draws.
    viewer.drawHtml(adapter, int(now - m_lastDraw));
    m_lastDraw = now;
}
