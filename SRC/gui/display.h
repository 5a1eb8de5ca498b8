#pragma once

// Drawing viewports over the LCD, and the backlight state.

#include "gui/font.h"

#include <agg_rendering_buffer.h>

#include <cstdint>

class String;

// A colour (0xAABBGGRR) with its alpha replaced by `alpha` (0..255).
constexpr uint32_t withAlpha(uint32_t colour, uint32_t alpha)
{
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// A nestable viewport: an absolute clip rectangle, an offset inside the parent and a size.
// drawLine and drawBitmap take coordinates local to the viewport; every other primitive takes
// absolute screen coordinates (callers add getPositionOffset themselves).
class DisplayAdapter {
public:
    struct PositionOffset {
        int32_t x;
        int32_t y;
    };

    // Set while the background picture is drawn; passed on to LCD_Bitmap by bitmap().
    static uint8_t useFixedBg;

    // A null parent makes the root: clip 480 x 480, size 32767 x 32767.
    explicit DisplayAdapter(const DisplayAdapter* parent);

    void getPositionOffset(PositionOffset& acc) const;
    // The viewport's origin in screen coordinates: what every absolute primitive adds.
    PositionOffset origin() const;
    void setDimensions(int x, int y, int w, int h);
    void resetDimensions();
    void attachBuffer(agg::rendering_buffer* buffer) const;

    const DisplayAdapter* getParent() const { return m_parent; }
    int getClipX() const { return m_clipX; }
    int getClipY() const { return m_clipY; }
    int getClipWidth() const { return m_clipW; }
    int getClipHeight() const { return m_clipH; }
    int getOffsetX() const { return m_offsetX; }
    int getOffsetY() const { return m_offsetY; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isClipEmpty() const { return m_clipW < 1 || m_clipH < 1; }

    void setPixel(int x, int y, uint32_t colour) const;
    void hLineOrdered(int x1, int x2, int y) const;
    void vLineOrdered(int y1, int y2, int x) const;
    void line(int x1, int y1, int x2, int y2, int width, bool unused) const;
    void drawLine(int x1, int y1, int x2, int y2, int width, bool unused) const;
    void rectangle(int x, int y, int w, int h) const;
    void roundedRectangle(int x, int y, int w, int h, int r) const;
    void filledRectangle(int x, int y, int w, int h) const;
    void filledRoundedRectangle(int x, int y, int w, int h, int r) const;
    void circle(int x, int y, int r) const;
    void bitmap(const uint8_t* data, int x, int y, int w, int h, uint8_t alpha, uint8_t bpp) const;
    void bitmap1bpp(const uint8_t* data, int x, int y, int w, int h, Font_Enum flags) const;
    void drawBitmap(const uint8_t* data, int x, int y, int w, int h, Font_Enum font, uint8_t bpp) const;
    void drawBitmap(const uint8_t* data, int x, int y, int w, int h, uint8_t alpha, uint8_t bpp) const;
    void drawComponent(class FormComponent& component, bool focused);  // display_component.cpp

    // Text, built with the fonts (display_text.cpp). y is the top of the line box.
    void string(int x, int y, const char* text, Font_Enum font) const;
    void number(int value, int x, int y, Font_Enum font, String* suffix) const;

private:
    void updateClipping();
    bool outsideClip(int x, int y, int w, int h) const;
    // Both drawBitmap forms: masks take the font's flags, colour bitmaps the alpha.
    void drawBitmapLocal(const uint8_t* data, int x, int y, int w, int h, Font_Enum font, uint8_t alpha,
                         uint8_t bpp) const;

    const DisplayAdapter* m_parent;
    int32_t m_clipX, m_clipY, m_clipW, m_clipH;  // absolute; below 1 wide or high = nothing visible
    int32_t m_offsetX, m_offsetY;                // origin relative to the parent's origin
    int32_t m_width, m_height;
};

// Backlight state. Nothing on the desktop reads it; the picture does not change.
class Display {
public:
    static int16_t s_backlightValue;
    static int32_t s_backLightFadeOffDelay;  // -1 = none

    static void setBacklight(int16_t value);
    static void backlightEnable();
    static void backlightDisable(bool fade);
    static void setMaxBacklight(int16_t value);
    static int16_t getMaxBacklight();
};
