// The container operations the HTML engine calls while it lays out and draws a page.
#include "forms/el_ol.h"
#include "forms/htmlpath.h"
#include "forms/htmlviewer.h"
#include "gui/display.h"
#include "gui/font.h"
#include "platform/lcd.h"
#include "runtime/ioc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int FONT_INDEXES = 5;                // UI fonts 0..4 serve the page
constexpr uint32_t MAX_STYLE_SHEET = 1 << 20;  // bytes read for one imported sheet

int fontHeight(int index)
{
    return Font::getFontHeight(Font::getFont(uint8_t(index)));
}

uint32_t toColour(const litehtml::web_color& c)
{
    return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | uint32_t(c.alpha) << 24;
}

DisplayAdapter* adapterOf(litehtml::uint_ptr hdc)
{
    return reinterpret_cast<DisplayAdapter*>(hdc);
}

// The engine's list-style keyword of a marker type, or null past the list.
bool markerStyleIs(litehtml::list_style_type type, const char* names)
{
    std::string list = list_style_type_strings;
    size_t start = 0;
    for (int i = 0; i < int(type); ++i) {
        start = list.find(';', start);
        if (start == std::string::npos)
            return false;
        ++start;
    }
    const size_t end = list.find(';', start);
    const std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return !name.empty() && (std::string(";") + names + ";").find(";" + name + ";") != std::string::npos;
}

// Case changes of code points below 0x180 that keep their byte count; the code point unchanged
// otherwise.
uint32_t upperOf(uint32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE))
        return c - 32;
    if (((c >= 0x100 && c <= 0x12F) || (c >= 0x134 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1))
        return c - 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1))
        return c - 1;
    return c;
}

uint32_t lowerOf(uint32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE))
        return c + 32;
    if (((c >= 0x100 && c <= 0x12F) || (c >= 0x134 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && !(c & 1))
        return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1))
        return c + 1;
    return c;
}

}  // namespace

void htmlTransformText(std::string& text, int transform)
{
    if (transform < 1 || transform > 3)
        return;
    const bool upper = transform != 3;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            text[i] = char(upper ? upperOf(b) : lowerOf(b));
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && text[i + 1] != '\0') {
            const uint32_t c = uint32_t(b & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            const uint32_t t = upper ? upperOf(c) : lowerOf(c);
            if (t != c && t >= 0x80) {
                text[i] = char(0xC0 | (t >> 6));
                text[i + 1] = char(0x80 | (t & 0x3F));
            }
            i += 2;
        } else {
            ++i;  // lead bytes of longer characters and their continuation bytes stay alone
        }
    }
}

int HTMLViewer::fontIndex(litehtml::uint_ptr handle)
{
    return handle >= 1 && handle <= FONT_INDEXES ? int(handle) - 1 : -1;
}

litehtml::uint_ptr HTMLViewer::create_font(const litehtml::tchar_t*, int size, int weight,
                                           litehtml::font_style, unsigned int, litehtml::font_metrics* fm)
{
    if (!fm)
        return litehtml::uint_ptr(-1);
    int index = 0, height = 0;
    if (size >= fontHeight(4)) {
        index = 4;
        height = fontHeight(4);
    } else if (weight > 699) {
        index = size >= fontHeight(2) ? 2 : size >= fontHeight(1) ? 1 : 3;
        height = fontHeight(index == 2 ? 2 : 1);
    } else {
        index = size >= fontHeight(0) ? 0 : 3;
        height = fontHeight(0);
    }
    // The engine places text by its ascent: without it every line would sit a line low.
    const int ascent = std::min(Font::getFontAscend(Font::getFont(uint8_t(index))), height);
    fm->height = height;
    fm->ascent = ascent;
    fm->descent = height - ascent;
    fm->x_height = ascent / 2;
    return litehtml::uint_ptr(index + 1);
}

void HTMLViewer::delete_font(litehtml::uint_ptr)
{
    // The UI fonts belong to the font engine.
}

int HTMLViewer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    const int index = fontIndex(hFont);
    if (!text || index < 0)
        return 0;
    // A 16-bit width, held at its largest: a word wider than that (a long line of a log without a
    // blank) would otherwise turn negative and pull the rest of its line out of view.
    const int width = Font::getFontWidth(Font::getFont(uint8_t(index)), text, 0x7fffffff);
    return std::clamp(width, 0, int(INT16_MAX));
}

void HTMLViewer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                           litehtml::web_color color, const litehtml::position& pos)
{
    DisplayAdapter* adapter = adapterOf(hdc);
    const int index = fontIndex(hFont);
    if (!adapter || !text || index < 0)
        return;
    Current_Color = toColour(color);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + pos.x, o.y + pos.y, text, Font::getFont(uint8_t(index)));
}

int HTMLViewer::pt_to_px(int pt) const
{
    return pt * 3 / 2;
}

int HTMLViewer::get_default_font_size() const
{
    return fontHeight(0);
}

const litehtml::tchar_t* HTMLViewer::get_default_font_name() const
{
    return "sans-serif";
}

void HTMLViewer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    DisplayAdapter* adapter = adapterOf(hdc);
    if (!adapter)
        return;
    Current_Color = toColour(marker.color);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const litehtml::position& p = marker.pos;
    const litehtml::list_style_type type = marker.marker_type;
    if (markerStyleIs(type, "circle;disc")) {
        adapter->circle(o.x + p.x + p.width - 4, o.y + p.y + (p.height + 2) / 2, 3);
        return;
    }
    if (markerStyleIs(type, "square")) {
        adapter->filledRectangle(o.x + p.x + p.width - 6, o.y + p.y + (p.height - 1) / 2, 5, 5);
        return;
    }
    char text[24];
    if (markerStyleIs(type, "lower-alpha;lower-latin") && marker.index >= 1 && marker.index <= 26)
        std::snprintf(text, sizeof text, "%c.", char(marker.index + 96));
    else if (markerStyleIs(type,
                           "lower-alpha;lower-latin;decimal;decimal-leading-zero;lower-greek;lower-roman;"
                           "upper-alpha;upper-latin;upper-roman"))
        std::snprintf(text, sizeof text, "%d.", marker.index);
    else
        return;  // none, and the styles this display has no glyphs for
    const int index = fontIndex(marker.font);
    const int width = Font::getTextWidth(Font::getFont(uint8_t(index < 0 ? 0 : index)), text);
    adapter->string(o.x + p.x + p.width - width, o.y + p.y, text, Font::getFont(0));
}

void HTMLViewer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool)
{
    if (src)
        m_images.addImage(src);
}

void HTMLViewer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz)
{
    ImageCache::MediaNamedImage* entry = src ? m_images.getImage(src) : nullptr;
    if (!entry)
        return;
    // A picture that arrived once keeps its size while its pixels are freed: the page is not
    // laid out again when it is decoded anew, so a placeholder would leave it drawn over the
    // text below.
    const bool known = entry->width && entry->height;
    sz.width = known ? entry->width : 10;
    sz.height = known ? entry->height : 10;
}

void HTMLViewer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    DisplayAdapter* adapter = adapterOf(hdc);
    if (!adapter)
        return;
    litehtml::web_color colour = bg.color;
    colour.alpha = 0xFF;
    Current_Color = toColour(colour);
    if (!bg.image.empty()) {
        bool justLoaded = false;
        m_images.drawImage(adapter, bg.image.c_str(), bg.position_x, bg.position_y, &justLoaded);
        if (justLoaded && m_document) {
            // The picture's real size is known now: lay the page out again, keeping a view
            // that sat at the bottom there.
            const int d0 = m_document->height();
            const bool atBottom = target == m_client.height - d0;
            renderAgain();
            if (atBottom) {
                target = m_client.height - m_document->height();
                if (m_cursor >= 0)
                    current = target;
            }
        }
        return;
    }
    const litehtml::position& box = bg.origin_box;
    if (box.width > 0 && box.height > 0) {
        const DisplayAdapter::PositionOffset o = adapter->origin();
        adapter->filledRectangle(o.x + box.x, o.y + box.y, box.width, box.height);
    }
}

void HTMLViewer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                              const litehtml::position& pos, bool)
{
    DisplayAdapter* adapter = adapterOf(hdc);
    if (!adapter || (pos.width == 0 && pos.height == 0))
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int x = pos.x, y = pos.y, w = pos.width, h = pos.height;
    struct Side {
        const litehtml::border& border;
        int x1, y1, x2, y2;  // the one-pixel line, local
        int rx, ry, rw, rh;  // the filled band of a wider side, local
        bool bandFits;
    };
    const Side sides[] = {
        {borders.top, x, y, x + w - 1, y, x, y, w, borders.top.width, w > 0},
        {borders.right, x + w - 1, y, x + w - 1, y + h - 1, x + w - borders.right.width, y,
         borders.right.width, h, h > 0},
        {borders.bottom, x, y + h - 1, x + w - 1, y + h - 1, x, y + h - borders.bottom.width, w,
         borders.bottom.width, w > 0},
        {borders.left, x, y, x, y + h - 1, x, y, borders.left.width, h, h > 0},
    };
    for (const Side& s : sides) {
        if (s.border.width <= 0 || s.border.style <= litehtml::border_style_hidden)
            continue;
        Current_Color = toColour(s.border.color);
        if (s.border.width == 1)
            adapter->drawLine(s.x1, s.y1, s.x2, s.y2, 1, false);
        else if (s.bandFits)
            adapter->filledRectangle(o.x + s.rx, o.y + s.ry, s.rw, s.rh);
    }
}

void HTMLViewer::set_caption(const litehtml::tchar_t* caption)
{
    // Kept as a copy: the engine's text does not outlive the parse.
    if (caption)
        m_caption.constructString(caption, std::strlen(caption), 0);
}

void HTMLViewer::set_base_url(const litehtml::tchar_t* base_url)
{
    if (base_url && base_url != m_baseUrl.text)
        m_baseUrl.constructString(base_url, std::strlen(base_url), 0);
}

void HTMLViewer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&)
{
}

void HTMLViewer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&)
{
}

void HTMLViewer::set_cursor(const litehtml::tchar_t*)
{
    // No pointer on the transmitter.
}

void HTMLViewer::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    htmlTransformText(text, int(tt));
}

void HTMLViewer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&)
{
    String2 path;
    if (url.empty() || m_imports >= MAX_IMPORTS || !htmlJoinPath(m_baseUrl.c_str(), url.c_str(), path))
        return;
    ++m_imports;
    FILE* file = nullptr;
    if (openFileRead(path.c_str(), &file) != 0)
        return;
    const uint32_t n = fSize(&file);
    char* buffer = n <= MAX_STYLE_SHEET ? static_cast<char*>(html_malloc(uint64_t(n) + 1)) : nullptr;
    int got = 0;
    // A sheet whose selectors would take too long over this page is left out, as a missing one.
    if (buffer && (n == 0 || (readFile(buffer, int(n), &file, &got) == 0 && uint32_t(got) == n))
        && cssWithin(buffer, n, m_depths, MAX_STYLE_TESTS, &m_styleTests))
        text.assign(buffer, n);
    html_free(buffer);
    closeFile(&file);
}

void HTMLViewer::set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool)
{
    // Every draw is clipped to the view by the adapter itself.
}

void HTMLViewer::del_clip()
{
}

void HTMLViewer::get_client_rect(litehtml::position& client) const
{
    client.width = m_client.width;
    client.height = m_client.height;
}

std::shared_ptr<litehtml::element> HTMLViewer::create_element(const litehtml::tchar_t* tag_name,
                                                              const litehtml::string_map&,
                                                              const std::shared_ptr<litehtml::document>& doc)
{
    if (tag_name && std::strcmp(tag_name, "ol") == 0)
        return std::make_shared<litehtml::el_ol>(doc);
    return nullptr;
}

void HTMLViewer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 480;
    media.height = media.device_height = 480;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 0;
    media.resolution = 96;
}

void HTMLViewer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    language = "en";
    culture.clear();
}
