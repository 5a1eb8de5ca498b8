#pragma once

// The page viewer: a full-screen form around the HTML document container, for the help pages
// and for any HTML or text file. The rotary keys walk the links (or scroll), Enter follows the
// link under the cursor, Esc goes back a page and closes on the first, F1 and F2 jump to the end
// and the top, F5 closes. A slider at the right edge shows the position in a long page.

#include "forms/htmlviewer.h"
#include "forms/string2.h"
#include "gui/form.h"

#include <cstdint>

class FormHtmlViewer : public Form {
public:
    static constexpr int SLIDER_WIDTH = 4;

    // `path`: an HTML or text file relative to the current folder (copied); null opens the help
    // index of the current language, or the English one.
    explicit FormHtmlViewer(const char* path);
    ~FormHtmlViewer() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;
    void printSlider(DisplayAdapter* adapter);

    // The help index, from the applications menu.
    static Form* instance(void*);

    // The viewer's keys acting on `viewer`, for this form and any other that shows one; `close`
    // is set when the key closes the view. The key's result as buttonClicked gives it.
    static bool viewerKey(HTMLViewer& viewer, ButtonCode code, bool& close);

    HTMLViewer viewer;

private:
    String2 m_path;  // empty: the help index; any length a caller may pass
    uint32_t m_lastDraw;
};
