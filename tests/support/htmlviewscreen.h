#pragma once
// Test-only screen "htmlview": the HTML document container over a page (./View/index.htm by
// default) with the page viewer's keys: Up/Down walk the links or scroll, Enter follows, Esc
// goes back (and closes on the first page), F1 jumps to the end, F2 to the top, F5 closes. Unlike
// the page viewer form it hides the soft keys and draws no slider, so the container's own drawing
// shows alone.

#include "forms/htmlviewer.h"
#include "gui/form.h"

#include <cstdint>

class HtmlViewScreen : public Form {
public:
    explicit HtmlViewScreen(const char* path = "./View/index.htm");

    HTMLViewer viewer;
    bool loaded = false;

    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

private:
    uint32_t m_lastDraw = 0;
};
