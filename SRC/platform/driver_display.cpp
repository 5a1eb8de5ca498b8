#include "platform/driver_display.h"

#include <QImage>
#include <QMutexLocker>
#include <QPainter>

#include <cstring>

uint32_t Current_Color = 0;
DisplayDriver* DRIVER_INSTANCE = nullptr;

DisplayDriver::DisplayDriver(QWidget* parent) : QWidget(parent)
{
    std::memset(m_drawLayer, 0, sizeof m_drawLayer);
    std::memset(m_shownLayer, 0, sizeof m_shownLayer);
    setFixedSize(WIDTH, HEIGHT);
    setAutoFillBackground(true);
    DRIVER_INSTANCE = this;
}

DisplayDriver::~DisplayDriver()
{
    if (DRIVER_INSTANCE == this)
        DRIVER_INSTANCE = nullptr;
}

void DisplayDriver::writePixel(uint16_t x, uint16_t y, uint32_t colour)
{
    if (x >= WIDTH || y >= HEIGHT)  // unsigned: wrapped negative coordinates land here too
        return;
    uint8_t* p = m_drawLayer + y * STRIDE + x * 3;
    const uint32_t a = colour >> 24;
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (a == 255) {
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
        return;
    }
    // Blends truncate, so alpha 0 leaves the pixel as it was.
    p[0] = uint8_t((p[0] * (255 - a) + r * a) / 255);
    p[1] = uint8_t((p[1] * (255 - a) + g * a) / 255);
    p[2] = uint8_t((p[2] * (255 - a) + b * a) / 255);
}

void DisplayDriver::clear(uint32_t colour)
{
    const uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // The colour is made opaque, so every pixel is simply stored: the first row pixel by pixel,
    // the others as copies of it (a redraw starts here, every tick).
    for (int i = 0; i < STRIDE; i += 3) {
        m_drawLayer[i] = r;
        m_drawLayer[i + 1] = g;
        m_drawLayer[i + 2] = b;
    }
    for (int row = 1; row < HEIGHT; ++row)
        std::memcpy(m_drawLayer + row * STRIDE, m_drawLayer, STRIDE);
}

void DisplayDriver::bitmap(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX,
                           uint16_t srcY, uint16_t srcW, uint16_t srcH, uint8_t alpha, uint8_t bpp)
{
    if (data && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return;
    const uint32_t rgb = Current_Color & 0x00FFFFFF;
    const uint32_t ta = (Current_Color >> 24) * alpha / 255;
    const uint32_t fill = rgb | (ta << 24);
    const int rowEnd = int(srcY) + srcH;
    const int colEnd = int(srcX) + srcW;
    for (int i = srcY; i < rowEnd; ++i) {
        // Screen coordinates wrap in 16 bits; off-screen results are rejected by writePixel.
        const uint16_t sy = uint16_t(y + i);
        const size_t rowStart = size_t(i) * width;
        for (int k = srcX; k < colEnd; ++k) {
            const uint16_t sx = uint16_t(x + k);
            const size_t j = rowStart + size_t(k);
            uint32_t colour;
            if (!data) {
                colour = fill;
            } else if (bpp == 4) {
                const uint8_t byte = data[j / 2];
                const uint32_t nibble = (j & 1) ? (byte >> 4) : (byte & 0x0F);
                const uint32_t v = nibble == 15 ? 255 : nibble * 16;
                colour = rgb | ((ta * v / 255) << 24);
            } else if (bpp == 8) {
                colour = rgb | ((ta * data[j] / 255) << 24);
            } else if (bpp == 24) {
                const uint8_t* s = data + j * 3;
                colour = uint32_t(s[2]) | (uint32_t(s[1]) << 8) | (uint32_t(s[0]) << 16)
                    | (uint32_t(alpha) << 24);
            } else {
                const uint8_t* s = data + j * 4;
                colour = uint32_t(s[2]) | (uint32_t(s[1]) << 8) | (uint32_t(s[0]) << 16)
                    | ((uint32_t(s[3]) * alpha / 255) << 24);
            }
            writePixel(sx, sy, colour);
        }
    }
}

void DisplayDriver::switchLayer()
{
    QMutexLocker lock(&m_mutex);
    // The firmware redraws the whole screen every few ticks; an unchanged picture is no new frame.
    if (std::memcmp(m_shownLayer, m_drawLayer, LAYER_BYTES) == 0)
        return;
    std::memcpy(m_shownLayer, m_drawLayer, LAYER_BYTES);
    m_frameCount.fetch_add(1, std::memory_order_release);
}

bool DisplayDriver::updateOnNewFrame()
{
    if (frameCount() == m_paintedFrame)
        return false;
    update();
    return true;
}

void DisplayDriver::paintEvent(QPaintEvent*)
{
    QMutexLocker lock(&m_mutex);
    m_paintedFrame = m_frameCount.load(std::memory_order_relaxed);  // stable under the lock
    for (int y = 0; y < HEIGHT; ++y) {
        const uint8_t* s = m_shownLayer + y * STRIDE;
        auto* line = reinterpret_cast<QRgb*>(m_paintImage.scanLine(y));
        for (int x = 0; x < WIDTH; ++x, s += 3)
            line[x] = qRgb(s[0], s[1], s[2]);
    }
    lock.unlock();
    QPainter painter(this);
    painter.drawImage(0, 0, m_paintImage);
    painter.end();
}

void LCD_WritePixel(uint16_t x, uint16_t y, uint32_t colour)
{
    if (DRIVER_INSTANCE)
        DRIVER_INSTANCE->writePixel(x, y, colour);
}

void LCD_Clear(uint32_t colour)
{
    if (DRIVER_INSTANCE)
        DRIVER_INSTANCE->clear(colour | 0xFF000000u);
}

void LCD_Bitmap(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t srcX,
                uint16_t srcY, uint16_t srcW, uint16_t srcH, uint8_t alpha, uint8_t bpp, uint8_t fixedBg)
{
    // height is the callers' clipping aid; fixedBg is ignored: this LCD has a single plane.
    (void)height;
    (void)fixedBg;
    if (DRIVER_INSTANCE)
        DRIVER_INSTANCE->bitmap(data, x, y, width, srcX, srcY, srcW, srcH, alpha, bpp);
}

void LCD_SwitchLayer()
{
    if (DRIVER_INSTANCE)
        DRIVER_INSTANCE->switchLayer();
}

uint8_t* LCD_CurrentFrameBuffer()
{
    return DRIVER_INSTANCE ? DRIVER_INSTANCE->drawLayer() : nullptr;
}
