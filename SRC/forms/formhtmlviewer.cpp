#include "forms/formhtmlviewer.h"

#include "forms/formwaitload.h"
#include "forms/txhelp.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "platform/firmware_clock.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int NOTICE_X = 10;
constexpr int NOTICE_Y = 20;
constexpr uint32_t TRACK_ALPHA_MASK = 0x60FFFFFFu;  // the track is a faint copy of the thumb
constexpr int THUMB_TOP = 4;
constexpr int THUMB_TRAVEL_LESS = 28;  // the view height less this is the thumb's travel
const char INDEX_NAME[] = "index.htm";

}  // namespace

FormHtmlViewer::FormHtmlViewer(const char* path)
{
    setSoftKeys({iconKey(Images::ButtonDown), iconKey(Images::ButtonUp), NO_KEY, NO_KEY, textKey(MSG_OK)});
    if (path)
        m_path.constructString(path, std::strlen(path), 0);

    // Parsing and laying out a page takes a moment: the wait picture stands meanwhile.
    FormManager::instance()->addForm(new FormWaitLoad(nullptr, nullptr), true);

    if (path) {
        viewer.loadHtml(path, -1, 0);
    } else {
        char language[4];
        TxHelp::languageCode(language);
        char index[32];
        std::snprintf(index, sizeof index, "Help/%s/index.htm", language);
        if (!viewer.loadHtml(index, -1, 0))
            viewer.loadHtml("Help/en/index.htm", -1, 0);
    }
    m_lastDraw = txGetTime();
}

FormHtmlViewer::~FormHtmlViewer() = default;

Form* FormHtmlViewer::instance(void*)
{
    return new FormHtmlViewer(nullptr);
}

bool FormHtmlViewer::buttonClicked(ButtonCode code, int)
{
    bool close = false;
    const bool handled = viewerKey(viewer, code, close);
    if (close)
        removeForm();
    return handled;
}

bool FormHtmlViewer::viewerKey(HTMLViewer& viewer, ButtonCode code, bool& close)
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
        // Back to the page before (the key then counts as not handled); on the first page Esc
        // closes the view.
        if (viewer.back())
            return false;
        close = true;
        return true;
    case KEY_5:
        close = true;
        return true;
    case KEY_ENTER:
        viewer.click();
        return true;
    // The rotary keys follow the page, not the configuration's reversed navigation.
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

void FormHtmlViewer::printForm(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    if (viewer.hasDocument()) {
        const uint32_t now = txGetTime();
        viewer.drawHtml(adapter, int(now - m_lastDraw));
        printSlider(adapter);
        m_lastDraw = now;
        return;
    }
    setColor(adapter, COLOR_TEXT);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const Font_Enum title = Font::getFont(1);
    adapter->string(o.x + NOTICE_X, o.y + NOTICE_Y, Locale::get(MSG_ERROR_OPENING_FILE)->text, title);
    const char* path = m_path.empty() ? INDEX_NAME : m_path.c_str();
    if (viewer.historyCount())
        path = viewer.baseUrl().c_str();  // after a followed link: the link's page, which failed
    adapter->string(o.x + NOTICE_X, o.y + NOTICE_Y + Font::getFontHeight(title), path, Font::getFont(0));
}

void FormHtmlViewer::printSlider(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const int d = viewer.documentHeight();
    if (!viewer.hasDocument() || h <= 0 || d <= h)
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int x = w - SLIDER_WIDTH;

    Current_Color = GetColor(COLOR_FOCUS) & TRACK_ALPHA_MASK;
    adapter->filledRectangle(o.x + x, o.y, SLIDER_WIDTH, SLIDER_WIDTH);
    adapter->filledRectangle(o.x + x, o.y + h - SLIDER_WIDTH, SLIDER_WIDTH, SLIDER_WIDTH);
    adapter->drawLine(w - 3, SLIDER_WIDTH, w - 3, h - 5, 1, false);

    // The thumb travels h - 28 pixels while the page moves by d - h; rounded to the nearer pixel.
    // In 64 bits: millions of pixels down a long text, the product passes 32 bits.
    const int64_t range = d - h;
    const int64_t moved = -int64_t(viewer.current) * int16_t(h - THUMB_TRAVEL_LESS);
    const int y = int(THUMB_TOP + moved / range + (moved % range > range / 2 ? 1 : 0));
    Current_Color = GetColor(COLOR_FOCUS);
    adapter->filledRectangle(o.x + x, o.y + y, SLIDER_WIDTH, THUMB_HEIGHT);
}
