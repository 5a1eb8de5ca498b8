#pragma once
// Shows an HTML page or a text file on the LCD: the document container of the HTML engine.
// The engine parses, styles and lays out; the container measures and draws text, backgrounds,
// borders, list markers and pictures with the firmware's fonts through DisplayAdapter. Around
// that: loading, a theme sheet in the colour profile's colours, smooth scrolling, a link
// cursor moved by the rotary keys, following links and a short history. Nothing is read from
// outside the user-data folder and nothing from the network; no scripts run.

#include "forms/htmlshape.h"
#include "forms/imagecache.h"
#include "forms/string2.h"
#include "forms/vectordef.h"

#include <litehtml/litehtml.h>

#include <cstdint>

class DisplayAdapter;

namespace PageStack {
// A page left by following a link.
struct PageData {
    String2 path;
    int64_t linkIndex = -1;
    int32_t scroll = 0;
};
}  // namespace PageStack

class HTMLViewer : public litehtml::document_container {
public:
    enum Mode : int32_t { MODE_NONE = 0, MODE_HTML = 1, MODE_TEXT = 2 };
    static constexpr int HISTORY_SIZE = 5;
    static constexpr int32_t NO_POSITION = 1;  // C and T before the first layout
    // A page whose parsed tree nests deeper than this, or holds more nodes, is refused before
    // the engine sees it: the engine walks the tree recursively (stack) and lays out every
    // node (time).
    static constexpr uint32_t MAX_NESTING = 400;
    static constexpr uint32_t MAX_NODES = 40000;
    // A styled page whose nested tables, inline blocks and floats would have the engine lay its
    // elements out more often than this beyond once each is refused too (time).
    static constexpr uint64_t MAX_EXTRA_LAYOUTS = 2000000;
    // Style sheets a page may bring in, by its links and by @import in any sheet: the engine
    // parses an imported sheet inside the one that imports it, so a sheet that imports itself
    // would recurse until the stack ran out.
    static constexpr uint32_t MAX_IMPORTS = 32;
    // Element tests that matching the page's style sheets may take (see cssWithin): a page
    // whose own sheets would pass it is refused, a sheet it brings in that would is left out.
    static constexpr uint64_t MAX_STYLE_TESTS = 50000000;
    // Table grid cells that column spans may add to a page (about 70 bytes and a few
    // microseconds of layout each); a page whose spans pass it is refused.
    static constexpr uint64_t MAX_SPANNED_CELLS = 500000;
    // The grids of a page's HTML tables: cells, and the steps of the engine's search for the
    // columns that row spans cover (some 5 ns each); a page past either is refused.
    static constexpr HtmlTableLimits TABLE_LIMITS{500000, 100000000};

    HTMLViewer();
    virtual ~HTMLViewer();
    HTMLViewer(const HTMLViewer&) = delete;
    HTMLViewer& operator=(const HTMLViewer&) = delete;

    bool loadHtml(const char* path, int linkIndex, int scroll);
    void drawHtml(DisplayAdapter* adapter, int elapsed);
    void scrollDown(int steps);
    bool click();
    bool back();
    void validateLink();
    void removeDocument();
    void initDocumentLinks(int index);

    // What the viewer form and the tests read.
    Mode mode() const { return m_mode; }
    bool hasDocument() const { return bool(m_document); }
    litehtml::document::ptr document() const { return m_document; }
    int documentHeight() const { return m_document ? m_document->height() : 0; }
    int clientHeight() const { return m_client.height; }
    int clientWidth() const { return m_client.width; }
    int64_t cursor() const { return m_cursor; }
    uint64_t linkCount() const { return m_links.count(); }
    litehtml::element* link(uint64_t i) const { return i < m_links.count() ? m_links.data()[i] : nullptr; }
    uint64_t historyCount() const { return m_history.count(); }
    const String2& baseUrl() const { return m_baseUrl; }
    const String2& fileName() const { return m_fileName; }
    const String2& caption() const { return m_caption; }
    ImageCache& images() { return m_images; }
    uint32_t layouts() const { return m_layouts; }

    // The scroll positions: C drawn, T aimed at (0 top, negative further down).
    int32_t current = NO_POSITION;
    int32_t target = NO_POSITION;

    // Container operations called by the engine.
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                    bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element>
    create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
                   const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    // The UI font index behind a font handle (handles are index + 1, so index 0 is not "none");
    // -1 for no font.
    static int fontIndex(litehtml::uint_ptr handle);

private:
    bool splitPath(const char* path);
    void buildTheme();
    bool createDocument(const char* text);
    void layout(int width, int height);
    void renderAgain();
    void animate(int elapsed);
    void highlight(litehtml::element* el, bool on);
    bool linkBounds(litehtml::element* el, int* top, int* bottom) const;
    bool fullyVisible(litehtml::element* el) const;
    bool stepCursor(int steps);
    void pushHistory();
    void freeHistory();
    void drawNotice(DisplayAdapter* adapter);

    Mode m_mode = MODE_NONE;
    String2 m_baseUrl;
    String2 m_fileName;
    String2 m_pagePath;  // the page as loaded, for the history: a <base> changes the base URL
    ImageCache m_images{&m_baseUrl};
    litehtml::context m_context;
    litehtml::position m_client;
    litehtml::css m_theme;
    bool m_themeBuilt = false;
    VectorLong<litehtml::element*> m_links;
    int64_t m_cursor = -1;
    litehtml::document::ptr m_document;
    String2 m_caption;
    VectorLong<PageStack::PageData*> m_history{HISTORY_SIZE};
    DisplayAdapter* m_adapter = nullptr;  // the adapter of the draw in progress
    uint32_t m_layouts = 0;               // renders since construction
    uint32_t m_imports = 0;               // style sheets asked for by the document being built
    uint64_t m_styleTests = 0;            // and the element tests of its sheets so far
    HtmlDepths m_depths{};                // its nodes at each depth
};

// Case change of the engine's text-transform over one- and two-byte UTF-8 characters
// (Latin-1 and Latin Extended-A); longer characters stay as they are.
void htmlTransformText(std::string& text, int transform);
