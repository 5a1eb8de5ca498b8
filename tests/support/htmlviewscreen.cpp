#include "htmlviewscreen.h"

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
    const bool document = viewer.hasDocument();
    switch (code) {
    case KEY_1:
        if (document) {
            viewer.target = viewer.clientHeight() - viewer.documentHeight();
            viewer.validateLink();
        }
        return true;
    case KEY_2:
        if (document) {
            viewer.target = 0;
            viewer.validateLink();
        }
        return true;
    case KEY_ESC:
        if (viewer.back())
            return false;
        removeForm();
        return true;
    case KEY_5:
        removeForm();
        return true;
    case KEY_ENTER:
        viewer.click();
        return true;
    case KEY_UP:
        viewer.scrollDown(2);
        return true;
    case KEY_DOWN:
        viewer.scrollDown(-2);
        return true;
    default:
        return false;
    }
}

void HtmlViewScreen::printForm(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_PANEL);
    adapter->filledRoundedRectangle(o.x, o.y, adapter->getWidth(), adapter->getHeight(), 5);
    setColor(adapter, COLOR_TEXT);
    const uint32_t now = txGetTime();
    viewer.drawHtml(adapter, int(now - m_lastDraw));
    m_lastDraw = now;
}
