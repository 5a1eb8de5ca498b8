#pragma once
// What a frame reads: a form's title and texts found where rows stand, drawn for reference with
// the firmware's own fonts into the test LCD's draw layer (which the next redraw clears anyway).
// The texts come from Locale::get, so a check holds in every language; the fonts and the
// language are those set up by the caller (a driverrun::Reference, a harness).
//
//   EXPECT_TRUE(screentext::showsTitle(frame, MSG_SERVO_TEST));
//   EXPECT_TRUE(screentext::showsRow(frame, MSG_DISTANCE_UNIT, Locale::get(MSG_FEET)->text));

#include "formharness.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace screentext {

// The whole frame, and the part of it a form with a title and soft keys gives its rows.
inline const QRect SCREEN(0, 0, 480, 480);
inline const QRect FORM_BODY(0, 80, 480, 355);

// The fonts the widgets set texts in: regular, bold, title and small.
inline std::vector<Font_Enum> uiFonts()
{
    return {Font::getFont(0), Font::getFont(1), Font::getFont(2), Font::getFont(3)};
}

// One text in one font as the firmware draws it, to look for anywhere in a frame: in whatever
// ink and over whatever background the frame shows at a place (a focused row has colours of its
// own), every pixel of its ink's box must be what the firmware would draw there. The ink is
// worked out from the pixels the text covers most, as the display blends them; small texts may
// cover no pixel wholly.
class Pattern {
public:
    Pattern(const char* text, Font_Enum font) : text(text), font(font)
    {
        // Over black in white, a pixel's red is the text's coverage there.
        const QImage mask = draw(0xFFFFFFFFu, 0x000000);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if ((mask.pixel(x, y) & 0xFF) != 0)
                    box |= QRect(x, y, 1, 1);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const int coverage = int(mask.pixel(x, y) & 0xFF);
                (coverage ? covered : clear).push_back({QPoint(x, y), coverage});
            }
        std::stable_sort(covered.begin(), covered.end(),
                         [](const Dot& a, const Dot& b) { return a.coverage > b.coverage; });
    }

    // The text's ink box relative to its draw origin (the line box's top left); empty when the
    // text draws nothing.
    QRect inkBox() const { return box.translated(-ORIGIN); }

    // Whether the frame shows the text drawn at `origin`.
    bool at(const QImage& frame, QPoint origin)
    {
        const QPoint shift = origin - ORIGIN;
        if (covered.empty() || !frame.rect().contains(box.translated(shift)))
            return false;
        const uint32_t background = clear.empty() ? rgbAt(frame, box.topLeft() + shift - QPoint(1, 0))
                                                  : rgbAt(frame, clear.front().at + shift);
        uint32_t ink = 0;
        if (!solveInk(frame, shift, background, &ink) || ink == background)
            return false;  // no ink, or a plain area
        // A few pixels first, blended as the display does: most places fail there.
        for (size_t i = 0; i < covered.size(); i += 1 + covered.size() / 8)
            if (rgbAt(frame, covered[i].at + shift) != blend(background, ink, covered[i].coverage))
                return false;
        for (size_t i = 0; i < clear.size(); i += 1 + clear.size() / 8)
            if (rgbAt(frame, clear[i].at + shift) != background)
                return false;
        const QImage& reference = drawn(ink, background);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if ((reference.pixel(x, y) & 0xFFFFFF) != rgbAt(frame, QPoint(x, y) + shift))
                    return false;
        return true;
    }

    // The first draw origin (top to bottom, left to right) at which the whole ink box lies in
    // `area` and the frame shows the text.
    std::optional<QPoint> find(const QImage& frame, const QRect& area)
    {
        if (box.isEmpty())
            return std::nullopt;
        const QRect ink = inkBox();
        const QRect origins(area.left() - ink.left(), area.top() - ink.top(), area.width() - ink.width() + 1,
                            area.height() - ink.height() + 1);
        for (int y = origins.top(); y <= origins.bottom(); ++y)
            for (int x = origins.left(); x <= origins.right(); ++x)
                if (at(frame, QPoint(x, y)))
                    return QPoint(x, y);
        return std::nullopt;
    }

private:
    struct Dot {
        QPoint at;
        int coverage;  // 1..255 for the ink, 0 for the pixels it leaves alone
    };

    // Where the references are drawn: room for a glyph reaching left of or above its pen.
    static inline const QPoint ORIGIN{8, 8};
    // The most covered pixels that pin the ink down.
    static constexpr size_t INK_PIXELS = 4;

    static uint32_t rgbAt(const QImage& frame, QPoint p)
    {
        return reinterpret_cast<const uint32_t*>(frame.constScanLine(p.y()))[p.x()] & 0xFFFFFF;
    }

    // The display's blend of one pixel (0xRRGGBB), truncating.
    static uint32_t blend(uint32_t background, uint32_t ink, int coverage)
    {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t b = (background >> shift) & 0xFF, i = (ink >> shift) & 0xFF;
            out |= ((b * uint32_t(255 - coverage) + i * uint32_t(coverage)) / 255) << shift;
        }
        return out;
    }

    // The ink (0xRRGGBB) that blends over `background` into what the frame shows at the most
    // covered pixels; false when none does.
    bool solveInk(const QImage& frame, QPoint shift, uint32_t background, uint32_t* ink) const
    {
        *ink = 0;
        for (int channel = 0; channel < 24; channel += 8) {
            const int b = int((background >> channel) & 0xFF);
            int lo = 0, hi = 255;
            for (size_t i = 0; i < std::min(INK_PIXELS, covered.size()); ++i) {
                const int a = covered[i].coverage;
                const int out = int((rgbAt(frame, covered[i].at + shift) >> channel) & 0xFF);
                const int rest = b * (255 - a);
                // (rest + v * a) / 255 == out, truncated.
                lo = std::max(lo, (std::max(0, out * 255 - rest) + a - 1) / a);
                const int top = (out + 1) * 255 - 1 - rest;
                if (top < 0)
                    return false;
                hi = std::min(hi, top / a);
            }
            if (lo > hi)
                return false;
            *ink |= uint32_t(lo) << channel;
        }
        return true;
    }

    QImage draw(uint32_t inkWord, uint32_t background) const
    {
        return formharness::Harness::drawText(ORIGIN.x(), ORIGIN.y(), text.c_str(), font, inkWord, background)
            .convertToFormat(QImage::Format_RGB32);
    }

    const QImage& drawn(uint32_t ink, uint32_t background)
    {
        const auto key = std::make_pair(ink, background);
        auto it = references.find(key);
        if (it == references.end())
            it = references.emplace(key, draw(0xFF000000u | testgui::rgb(ink), background)).first;
        return it->second;
    }

    std::string text;
    Font_Enum font;
    QRect box;
    std::vector<Dot> covered;  // the ink's pixels, most covered first, relative to the drawing
    std::vector<Dot> clear;    // pixels of the ink box it leaves alone
    std::map<std::pair<uint32_t, uint32_t>, QImage> references;
};

// Where `text` stands wholly inside `area`, in one of `fonts` (the UI fonts when empty); the
// draw origin of its line box.
inline std::optional<QPoint> find(const QImage& frame, const char* text, const QRect& area = SCREEN,
                                  std::vector<Font_Enum> fonts = {})
{
    if (fonts.empty())
        fonts = uiFonts();
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    for (Font_Enum font : fonts) {
        Pattern pattern(text, font);
        if (const std::optional<QPoint> at = pattern.find(rgb, area.intersected(rgb.rect())))
            return at;
    }
    return std::nullopt;
}

inline std::string describe(const QRect& r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height()) + ")";
}

inline const char* text(LocaleMessages id)
{
    return Locale::get(id)->text;
}

// The frame shows `text` in `area`.
inline testing::AssertionResult showsText(const QImage& frame, const char* shown, const QRect& area = SCREEN)
{
    if (find(frame, shown, area))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << shown << "\" is not shown in " << describe(area);
}

inline testing::AssertionResult showsText(const QImage& frame, LocaleMessages id, const QRect& area = SCREEN)
{
    return showsText(frame, text(id), area);
}

// A row: `label` and, on the same line right of it, `value`.
inline testing::AssertionResult showsRow(const QImage& frame, const char* label, const char* value,
                                         const QRect& area = SCREEN)
{
    const std::optional<QPoint> at = find(frame, label, area);
    if (!at)
        return testing::AssertionFailure() << "no row \"" << label << "\" in " << describe(area);
    const int line = Font::getFontHeight(Font::getFont(2));
    const QRect rest(at->x() + 1, at->y() - line / 2, 480 - at->x() - 1, 2 * line);
    if (find(frame, value, rest))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "the row \"" << label << "\" at y " << at->y() << " does not show \"" << value << "\"";
}

inline testing::AssertionResult showsRow(const QImage& frame, LocaleMessages label, const char* value,
                                         const QRect& area = SCREEN)
{
    return showsRow(frame, text(label), value, area);
}

inline testing::AssertionResult showsRow(const QImage& frame, const char* label, LocaleMessages value,
                                         const QRect& area = SCREEN)
{
    return showsRow(frame, label, text(value), area);
}

inline testing::AssertionResult showsRow(const QImage& frame, LocaleMessages label, LocaleMessages value,
                                         const QRect& area = SCREEN)
{
    return showsRow(frame, text(label), text(value), area);
}

// The status message's box over the title of the shown form.
inline const QRect STATUS_BOX(10, 50, 460, 52);

// Pixels of `text` that differ from line `line` (0 or 1) of the status box as the frame shows it:
// centred in the message font, in the message colour over the box's own.
inline int statusTextMismatch(const QImage& frame, const char* text, int line = 0)
{
    const Font_Enum font = Font::getFont(1);
    const int x = STATUS_BOX.x() + (STATUS_BOX.width() - Font::getTextWidth(font, text)) / 2;
    const int y = STATUS_BOX.y() + (line == 0 ? 10 : Font::getFontHeight(font) + 14);
    const uint32_t background = frame.pixel(STATUS_BOX.x() + 10, STATUS_BOX.y() + 6) & 0xFFFFFF;
    return formharness::Harness::textMismatch(frame, x, y, text, font, GetColor(COLOR_EDIT), background);
}

inline testing::AssertionResult showsStatus(const QImage& frame, const char* text, int line = 0)
{
    const int mismatch = statusTextMismatch(frame, text, line);
    if (mismatch == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the status box's line " << line << " is not \"" << text << "\" ("
                                       << mismatch << " pixels differ)";
}

inline testing::AssertionResult showsStatus(const QImage& frame, LocaleMessages id, int line = 0)
{
    return showsStatus(frame, text(id), line);
}

// The title bar of the form shown: `title` in the title font and colours, where every form sets
// it; pixels that differ. Every pixel of the text's line box counts, and the bar right of it must
// be plain, so that a longer title that starts alike does not pass. The hint beside the help icon
// (after five seconds without keys) may cover the bar from x 280.
inline int titleMismatch(const QImage& frame, const char* title)
{
    constexpr int X = 22, Y = 60, HINT_X = 280;
    const Font_Enum font = Font::getFont(2);
    const uint32_t bar = testgui::rgb(GetColor(COLOR_BAR));
    const int mismatch
        = formharness::Harness::textMismatch(frame, X, Y, title, font, GetColor(COLOR_BAR_TEXT), bar);
    if (mismatch < 0)
        return mismatch;
    const int right = X + Font::getFontWidth(font, title, 255) + 2;
    const int w = std::min(right + 24, HINT_X) - right;
    return w > 0
        ? mismatch + formharness::Harness::differing(frame, right, Y, w, Font::getFontHeight(font), bar)
        : mismatch;
}

inline testing::AssertionResult showsTitle(const QImage& frame, const char* title)
{
    const int mismatch = titleMismatch(frame.convertToFormat(QImage::Format_RGB32), title);
    if (mismatch == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "the title is not \"" << title << "\" (" << mismatch << " pixels differ)";
}

inline testing::AssertionResult showsTitle(const QImage& frame, LocaleMessages id)
{
    return showsTitle(frame, text(id));
}

}  // namespace screentext
