/*
 * Loads a page file, has the HTML engine build a document from it, and then draws, scrolls and
 * navigates that document. loadHtml cleans the path, reads the file and checks the text against
 * limits before the engine parses it; the next drawHtml lays the page out, because loading reset
 * the view size. Scrolling moves only the target position or the link cursor, and later draws
 * bring the drawn position towards the target. The link list holds bare pointers into the
 * document, so the two must be dropped together. Following a link saves the page being left in a
 * short history, from which back loads it again.
 */
#include "forms/htmlviewer.h"

#include "forms/htmlmaster.h"
#include "forms/htmlpath.h"
#include "forms/htmlshape.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/ioc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The notice of a page that did not load; the viewer's own texts, not UI messages.
const char NOTICE_FIRST[] = "Requested document";
const char NOTICE_LAST[] = "was not loaded.";
const char TEXT_HEAD[] = "<html><body><pre style=\"white-space:pre-wrap\">";
const char TEXT_TAIL[] = "</pre></body></html>";

// Reads a whole file into a NUL-terminated buffer on the heap; null on any failure.
char* readWhole(const char* path, uint64_t* size)
{
    FILE* file = nullptr;
    if (openFileRead(path, &file) != 0)
        return nullptr;
    const uint32_t n = fSize(&file);
    // The sum is made in 64 bits so that the extra byte for the NUL cannot wrap a 32-bit size to
    // zero.
    char* buffer = static_cast<char*>(html_malloc(uint64_t(n) + 1));
    int got = 0;
    // An empty file counts as read without calling readFile; a short read counts as a failure.
    if (buffer && (n == 0 || (readFile(buffer, int(n), &file, &got) == 0 && uint32_t(got) == n))) {
        buffer[n] = '\0';
        *size = n;
    } else {
        html_free(buffer);
        buffer = nullptr;
    }
    closeFile(&file);
    return buffer;
}

// Red sits in the lowest byte, so 0xFF0080 becomes "#8000ff". The text is seven characters and a
// NUL, which fills the buffer exactly.
void appendHex(String2& out, uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    out.append(text);
}

}  // namespace

HTMLViewer::HTMLViewer()
{
    m_context.load_master_stylesheet(HTML_MASTER_CSS);
}

HTMLViewer::~HTMLViewer()
{
    // The document goes first, while the viewer is still whole: the engine calls its container,
    // for instance to delete fonts, when a document is destroyed.
    removeDocument();
    freeHistory();
    m_images.clear();
}

// Entries are built by placement new in html_malloc memory, so each needs its destructor called
// and then html_free; delete would not fit.
void HTMLViewer::freeHistory()
{
    for (uint64_t i = 0; i < m_history.count(); ++i) {
        m_history.data()[i]->~PageData();
        html_free(m_history.data()[i]);
    }
    m_history.clear();
}

// Resets what belongs to one page and leaves the history, the theme and the images alone. The
// emptied client size makes the next drawHtml lay out, and the positive NO_POSITION tells layout
// that no scroll position has been chosen.
void HTMLViewer::removeDocument()
{
    m_document.reset();
    m_links.clear();
    m_cursor = -1;
    m_baseUrl.constructString(nullptr, 0, 0);
    m_fileName.constructString(nullptr, 0, 0);
    m_pagePath.constructString(nullptr, 0, 0);
    m_mode = MODE_NONE;
    m_client = litehtml::position();
    current = target = NO_POSITION;
    m_caption.constructString(nullptr, 0, 0);
}

bool HTMLViewer::splitPath(const char* path)
{
    const size_t n = std::strlen(path);
    const char* slash = std::strrchr(path, '/');
    if ((slash && slash[1] == '\0') || (!slash && n <= 1))
        return false;
    // The page must lie inside the user-data folder; a leading slash names that folder. The path
    // names a file as chosen: a "#" or "?" in it is part of a name, not a place in a page.
    String2 clean;
    if (!htmlCleanPath(path, clean))
        return false;
    m_pagePath.constructString(clean.text, clean.length, 0);
    // The base URL keeps its trailing slash so that a file name can be appended directly:
    // "docs/a.html" splits into "docs/" and "a.html". A file at the top has an empty base URL.
    const uint64_t last = clean.find_last_of("/");
    if (last == String2::npos) {
        m_baseUrl.constructString(nullptr, 0, 0);
        m_fileName = std::move(clean);
    } else {
        m_baseUrl.constructString(clean.text, last + 1, 0);
        m_fileName = clean.substr(last + 1, String2::npos);
    }
    return !m_baseUrl.error && !m_fileName.error && !m_pagePath.error;
}

// Runs once per viewer. The flag is set only at the end, so a text that failed to build is tried
// again at the next load.
void HTMLViewer::buildTheme()
{
    if (m_themeBuilt)
        return;
    String2 text(nullptr, 0, 256);
    text.append("body{color:");
    appendHex(text, GetColor(1));
    text.append("}*{border-color:");
    appendHex(text, GetColor(10));
    text.append("}a#hover{border-bottom:2px solid ");
    appendHex(text, GetColor(2));
    text.append("}a{color:");
    appendHex(text, GetColor(2));
    text.append("}");
    if (text.error)
        return;
    m_theme.parse_stylesheet(text.c_str(), nullptr, nullptr, nullptr);
    m_theme.sort_selectors();
    m_themeBuilt = true;
}

bool HTMLViewer::createDocument(const char* text)
{
    // This must precede the parse: it also fills m_depths and m_styleTests, which import_css uses
    // while the engine builds the document.
    if (!htmlShapeWithin(text, std::strlen(text), MAX_NESTING, MAX_NODES, &m_depths, MAX_STYLE_TESTS,
                         &m_styleTests, MAX_SPANNED_CELLS, TABLE_LIMITS))
        return false;
    try {
        HtmlCreationScope scope;
        m_imports = 0;
        m_document = litehtml::document::createFromUTF8(text, this, &m_context, &m_theme);
        if (scope.failed())
            m_document.reset();
        // This limit needs the parsed tree, so it can only be tested after creation; a document
        // past it is dropped before its first layout.
        if (m_document && !htmlLayoutWithin(m_document->root().get(), MAX_EXTRA_LAYOUTS))
            m_document.reset();
    } catch (...) {
        // The engine's own memory is the process heap's; a failure there is no document either.
        m_document.reset();
    }
    return bool(m_document);
}

// The path must not point into the viewer's own strings, since removeDocument empties them before
// it is read. On failure there is no document, and drawHtml shows the notice instead.
bool HTMLViewer::loadHtml(const char* path, int linkIndex, int scroll)
{
    if (!path)
        return false;
    m_images.clear();
    removeDocument();
    char* buffer = nullptr;
    uint64_t size = 0;
    bool ok = splitPath(path);
    if (ok) {
        buildTheme();
        String2 full(m_baseUrl.c_str());
        full.append(m_fileName.c_str());
        buffer = full.error ? nullptr : readWhole(full.c_str(), &size);
        ok = buffer != nullptr;
    }
    if (ok) {
        // At most seven characters are compared, in lower case, so "Page.HTML" is a page. The last
        // dot may lie in a folder name: "a.b/readme" yields "b/readm" and is shown as text.
        const char* dot = std::strrchr(path, '.');
        char ext[8] = {0};
        for (int i = 0; dot && i < 7 && dot[1 + i]; ++i)
            ext[i] = char(std::tolower(static_cast<unsigned char>(dot[1 + i])));
        if (std::strcmp(ext, "htm") == 0 || std::strcmp(ext, "html") == 0) {
            m_mode = MODE_HTML;
            ok = createDocument(buffer);
            if (ok) {
                initDocumentLinks(linkIndex);
                // Zero leaves NO_POSITION in place, so the first layout picks the position, from
                // the cursor link if there is one.
                if (scroll != 0)
                    current = target = scroll;
            }
        } else {
            String2 page(TEXT_HEAD, sizeof TEXT_HEAD - 1, size + sizeof TEXT_HEAD + sizeof TEXT_TAIL);
            page.append(buffer, size);
            page.append(TEXT_TAIL);
            m_mode = MODE_TEXT;
            ok = !page.error && createDocument(page.c_str());
        }
    }
    html_free(buffer);
    if (!ok) {
        m_document.reset();
        m_links.clear();
        // The notice prints the base URL as its middle line, so it has to hold the path that was
        // asked for.
        m_baseUrl.constructString(path, std::strlen(path), 0);
    }
    return ok;
}

void HTMLViewer::initDocumentLinks(int index)
{
    litehtml::element::ptr root = m_document ? m_document->root() : nullptr;
    if (!root)
        return;
    m_links.clear();
    m_cursor = -1;
    for (const litehtml::element::ptr& el : root->select_all("a"))
        if (!m_links.append(el.get()))
            break;
    // An index outside the list, such as -1, leaves the page without a cursor. The highlight
    // itself is applied later, by layout.
    if (index >= 0 && uint64_t(index) < m_links.count())
        m_cursor = index;
    for (uint64_t i = 0; i < m_links.count(); ++i) {
        litehtml::element* el = m_links.data()[i];
        // Registers the theme's hover rule with the link, so that switching its id restyles it.
        el->set_attr("id", "hover");
        el->apply_stylesheet(m_theme);
        el->set_attr("id", "");
        el->refresh_styles();
    }
}

void HTMLViewer::highlight(litehtml::element* el, bool on)
{
    if (!el)
        return;
    el->set_attr("id", on ? "hover" : "");
    el->refresh_styles();
    el->parse_styles(true);
}

bool HTMLViewer::linkBounds(litehtml::element* el, int* top, int* bottom) const
{
    const size_t n = el ? el->get_children_count() : 0;
    // Without children there are no bounds: stepCursor passes over such a link, and layout falls
    // back on the link's own placement.
    if (n == 0)
        return false;
    const litehtml::element::ptr first = el->get_child(0);
    const litehtml::element::ptr last = el->get_child(int(n - 1));
    if (!first || !last)
        return false;
    *top = first->get_placement().y;
    *bottom = *top + last->get_placement().height;
    return true;
}

// Tests against the target, not the drawn position, so it answers for where the scroll will end.
// With a view 200 high and a target of -100 the window is 100 to 300, and a link must start below
// 100 and end before 298.
bool HTMLViewer::fullyVisible(litehtml::element* el) const
{
    int top = 0, bottom = 0;
    return linkBounds(el, &top, &bottom) && -target < top && bottom + 2 < m_client.height - target;
}

void HTMLViewer::layout(int width, int height)
{
    // Target and height are taken before rendering, because the new width may change the height;
    // they tell whether the view sat at the bottom and should stay there.
    const int32_t t0 = target;
    const int d0 = m_document->height();
    m_client.width = width;
    m_client.height = height;
    renderAgain();
    const int d = m_document->height();
    if (t0 == height - d0) {
        target = height - d;
        if (m_cursor >= 0)
            current = height - d;
    }
    int32_t p = 0;
    int top = 0, bottom = 0;
    if (m_cursor >= 0 && uint64_t(m_cursor) < m_links.count()) {
        litehtml::element* el = m_links.data()[m_cursor];
        highlight(el, true);
        // Centres the cursor link within the page's limits. For a view of 200 and a page of 1000,
        // a link at 500 gives -400, while one at 950 gives -850, held at -800.
        p = height / 2 - (linkBounds(el, &top, &bottom) ? top : el->get_placement().y);
        p = std::max(std::min(p, 0), height - d);
    }
    // A positive value means no position was set. Otherwise the restored one is kept, unless the
    // page now ends sooner. Both positions become equal, so nothing glides after a layout.
    if (current > 0)
        current = target = p;
    else
        current = target = std::max(height - d, current);
}

void HTMLViewer::renderAgain()
{
    ++m_layouts;
    // render returns the width the content needed; if that is less than the view, a second pass
    // lays the page out at that width.
    const int w = m_document->render(m_client.width);
    if (w < m_client.width)
        m_document->render(w);
}

// Moves by elapsed/64 of the remaining distance, at least one pixel so that it cannot stall, and
// never past the target. From 0 to -100 with 20 elapsed, the product is 2000 and the step 31; from
// 64 elapsed on, one step arrives.
void HTMLViewer::animate(int elapsed)
{
    const int64_t d = int64_t(current) - target;
    const int64_t e = int64_t(elapsed) * d;
    int64_t move = 0;
    if (d > 0)
        move = e <= 127 ? 1 : std::min(e >> 6, d);
    else if (d < 0)
        move = e >= -127 ? -1 : std::max(e / 64, d);
    current = int32_t(current - move);
}

void HTMLViewer::drawNotice(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(0);
    const int h = Font::getFontHeight(font);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + 5, o.y + 5, NOTICE_FIRST, font);
    adapter->string(o.x + 5, o.y + 5 + h, m_baseUrl.c_str(), font);
    adapter->string(o.x + 5, o.y + 5 + 2 * h, NOTICE_LAST, font);
}

void HTMLViewer::drawHtml(DisplayAdapter* adapter, int elapsed)
{
    if (!adapter)
        return;
    if (!m_document) {
        drawNotice(adapter);
        return;
    }
    m_adapter = adapter;
    const int w = adapter->getWidth(), h = adapter->getHeight();
    const bool laidOut = w != m_client.width || h != m_client.height;
    if (laidOut)
        layout(w, h);
    if (!(laidOut && m_mode == MODE_TEXT)) {
        if (m_mode == MODE_HTML)
            m_images.update();
        animate(elapsed);
    }
    // Set after animate so that it carries the position about to be drawn; its size is what the
    // next draw compares to detect a resize.
    m_client = litehtml::position(0, -current, w, h);
    // The engine clips in drawing coordinates: the view itself.
    const litehtml::position clip(0, 0, w, h);
    // The adapter travels through the engine as the drawing handle, and the container operations
    // cast it back.
    m_document->draw(reinterpret_cast<litehtml::uint_ptr>(adapter), 0, current, &clip);
    m_adapter = nullptr;
}

// Only the sign of steps counts, and the cursor moves by one link per call. With the cursor on
// link 2 of five, a positive step tries 3 and then 4, a negative one 1 and then 0; without a
// cursor the search starts at the matching end. It does not wrap: false lets scrollDown move the
// page.
bool HTMLViewer::stepCursor(int steps)
{
    const int64_t n = int64_t(m_links.count());
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = steps > 0 ? k : n - 1 - k;
        if (m_cursor >= 0 && (steps > 0 ? i <= m_cursor : i >= m_cursor))
            continue;
        litehtml::element* el = m_links.data()[i];
        if (!fullyVisible(el))
            continue;
        if (m_cursor >= 0 && m_cursor < n)
            highlight(m_links.data()[m_cursor], false);
        highlight(el, true);
        m_cursor = i;
        return true;
    }
    return false;
}

void HTMLViewer::scrollDown(int steps)
{
    if (steps == 0 || !m_document)
        return;
    if (m_mode == MODE_HTML && m_links.count() && stepCursor(steps))
        return;
    // Positive steps move down the page, towards negative values: with a font height of 16, two
    // steps take -100 to -132. Only the target changes here; animate brings the drawn position
    // after it.
    const int64_t t = int64_t(target) - int64_t(steps) * get_default_font_size();
    target = int32_t(std::max<int64_t>(std::min<int64_t>(t, 0), m_client.height - documentHeight()));
    if (m_mode == MODE_HTML)
        validateLink();
}

void HTMLViewer::validateLink()
{
    if (m_mode != MODE_HTML || m_cursor < 0 || uint64_t(m_cursor) >= m_links.count())
        return;
    litehtml::element* el = m_links.data()[m_cursor];
    int top = 0, bottom = 0;
    // A cursor link without children has no place to test; it is dropped too.
    if (!linkBounds(el, &top, &bottom) || bottom < -target || top > m_client.height - target) {
        highlight(el, false);
        m_cursor = -1;
    }
}

// Must run before loadHtml, which clears the path, cursor and position saved here. If memory runs
// out the page is simply not recorded.
void HTMLViewer::pushHistory()
{
    void* memory = html_malloc(sizeof(PageStack::PageData));
    if (!memory)
        return;
    auto* page = new (memory) PageStack::PageData();
    page->path.constructString(m_pagePath.c_str(), m_pagePath.length, 0);
    page->linkIndex = m_cursor;
    page->scroll = current;
    // When five pages are held, the oldest, at index 0, is freed to make room.
    if (m_history.count() >= HISTORY_SIZE) {
        m_history.data()[0]->~PageData();
        html_free(m_history.data()[0]);
        m_history.remove(0);
    }
    if (!m_history.append(page)) {
        page->~PageData();
        html_free(memory);
    }
}

bool HTMLViewer::click()
{
    // Text pages and the notice have no links to follow, yet the result is true; false is kept for
    // a page where no link can be followed.
    if (m_mode != MODE_HTML || !m_document)
        return true;
    if (m_cursor < 0 || uint64_t(m_cursor) >= m_links.count() || !m_links.data()[m_cursor])
        return false;
    litehtml::element* el = m_links.data()[m_cursor];
    const char* href = el->get_attr("href");
    if (!href)
        return false;
    String2 next;
    if (!htmlJoinPath(m_baseUrl.c_str(), href, next))
        return false;  // outside the user-data folder, another scheme, or no page at all
    // The link may name, in data-i, which link of the next page gets the cursor; without it the
    // index is -1, meaning none. It is read before loadHtml, which destroys the element owning the
    // text.
    const char* number = el->get_attr("data-i");
    const long index = number ? std::strtol(number, nullptr, 10) : -1;
    pushHistory();
    loadHtml(next.c_str(), int(std::max(-1L, std::min(index, 0x7fffffffL))), 0);
    return true;
}

bool HTMLViewer::back()
{
    if (m_history.count() == 0)
        return false;
    PageStack::PageData* page = m_history.data()[m_history.count() - 1];
    // The entry leaves the list before the load but is freed only after it, as loadHtml reads the
    // path from it. The page being left is not saved, and the result is true even if the load
    // fails.
    m_history.remove(m_history.count() - 1);
    if (!page->path.empty())
        loadHtml(page->path.c_str(), int(page->linkIndex), page->scroll);
    page->~PageData();
    html_free(page);
    return true;
}
