#include "platform/driver_display.h"

#include "platform/lcd_spans.h"

#include <QImage>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

uint32_t Current_Color = 0;
DisplayDriver* DRIVER_INSTANCE = nullptr;

DisplayDriver::DisplayDriver(QWidget* parent)
    : QWidget(parent), m_layers(static_cast<Layers*>(std::calloc(1, sizeof(Layers)))),
      m_drawLayer(m_layers ? m_layers->draw : nullptr), m_shownLayer(m_layers ? m_layers->shown : nullptr)
{
    if (!m_layers)
        qFatal("No memory for the screen's layers");
    setFixedSize(WIDTH, HEIGHT);
    setAutoFillBackground(true);
    m_frameEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_frameEvent >= 0) {
        m_frameNotifier = new QSocketNotifier(m_frameEvent, QSocketNotifier::Read, this);
        connect(m_frameNotifier, &QSocketNotifier::activated, this, &DisplayDriver::takeNewFrame);
    }
    DRIVER_INSTANCE = this;
}

DisplayDriver::~DisplayDriver()
{
    delete m_frameNotifier;
    if (m_frameEvent >= 0)
        ::close(m_frameEvent);
    if (DRIVER_INSTANCE == this)
        DRIVER_INSTANCE = nullptr;
}

void DisplayDriver::writePixel(uint16_t x, uint16_t y, uint32_t colour)
{
    if (x >= WIDTH || y >= HEIGHT)  // unsigned: wrapped negative coordinates land here too
        return;
    lcdPutPixel(m_drawLayer + y * STRIDE + x * 3, colour);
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

namespace {

constexpr int WRAP = 65536;  // screen coordinates reach the driver in 16 bits

int floorDiv(int v, int d)
{
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

}  // namespace

int DisplayDriver::visibleColumns(int x, int from, int to, Columns& out)
{
    // Column k lands on uint16_t(x + k); each wrap of 65536 gives a new chance to be on screen.
    int count = 0;
    for (int m = floorDiv(from + x, WRAP); m * WRAP < to + x && count < MAX_COLUMN_PIECES; ++m) {
        const int first = std::max(from, m * WRAP - x);
        const int last = std::min(to, m * WRAP - x + WIDTH);
        if (first < last)
            out[count++] = {first, last};
    }
    return count;
}

template<class DrawPiece>
void DisplayDriver::eachPiece(int16_t x, int16_t y, uint16_t srcX, uint16_t srcY, uint16_t srcW,
                              uint16_t srcH, DrawPiece&& draw)
{
    Columns columns;
    const int pieces = visibleColumns(x, srcX, int(srcX) + srcW, columns);
    for (int i = srcY; pieces > 0 && i < int(srcY) + srcH; ++i) {
        const uint16_t sy = uint16_t(y + i);
        if (sy >= HEIGHT)
            continue;
        uint8_t* row = m_drawLayer + sy * STRIDE;
        for (int c = 0; c < pieces; ++c) {
            const int k = columns[c].first;
            draw(row, row + uint16_t(x + k) * 3, columns[c].last - k, i, k, sy);
        }
    }
}

void DisplayDriver::bitmap(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX,
                           uint16_t srcY, uint16_t srcW, uint16_t srcH, uint8_t alpha, uint8_t bpp)
{
    if (data && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return;
    const uint32_t rgb = Current_Color & 0x00FFFFFF;
    const uint32_t opacity = (Current_Color >> 24) * alpha / 255;
    const uint8_t* firstRow = nullptr;  // an opaque fill's first drawn row, copied to the others
    eachPiece(x, y, srcX, srcY, srcW, srcH, [&](uint8_t* row, uint8_t* p, int n, int i, int k, int) {
        const size_t j = size_t(i) * width + size_t(k);  // the source pixel
        if (!data && opacity == 255 && firstRow && firstRow != row) {
            std::memcpy(p, firstRow + (p - row), size_t(n) * 3);
        } else if (!data) {
            lcdFillSpan(p, n, rgb | (opacity << 24));
            firstRow = row;
        } else if (bpp == 4) {
            lcdMask4Span(p, n, data, j, rgb, opacity);
        } else if (bpp == 8) {
            lcdMask8Span(p, n, data + j, rgb, opacity);
        } else if (bpp == 24) {
            lcdPicture24Span(p, n, data + j * 3, alpha);
        } else {
            lcdPicture32Span(p, n, data + j * 4, alpha);
        }
    });
}

void DisplayDriver::mask1(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX,
                          uint16_t srcY, uint16_t srcW, uint16_t srcH, bool dithered)
{
    if (!data)
        return;
    const size_t stride = (size_t(width) + 7) / 8;
    const uint32_t colour = Current_Color;
    eachPiece(x, y, srcX, srcY, srcW, srcH, [&](uint8_t*, uint8_t* p, int n, int i, int k, int sy) {
        // A greyed mask keeps a checkerboard of its pixels, by screen row.
        const uint8_t pattern = !dithered ? 0xFF : ((sy & 1) ? 0x55 : 0xAA);
        lcdMask1Span(p, n, data + size_t(i) * stride, size_t(k), pattern, colour);
    });
}

void DisplayDriver::switchLayer()
{
    // The firmware redraws the whole screen every few ticks, mostly to the same picture: only the
    // rows that changed are copied, and later converted for painting. Only this thread writes the
    // shown layer, so the comparison needs no lock.
    uint16_t changed[HEIGHT];
    int count = 0;
    for (int y = 0; y < HEIGHT; ++y)
        if (std::memcmp(m_shownLayer + y * STRIDE, m_drawLayer + y * STRIDE, STRIDE) != 0)
            changed[count++] = uint16_t(y);
    if (count == 0)  // an unchanged picture is no new frame
        return;
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < count; ++i) {
        const int y = changed[i];
        std::memcpy(m_shownLayer + y * STRIDE, m_drawLayer + y * STRIDE, STRIDE);
        m_rowChanged[y] = true;
    }
    m_frameCount.fetch_add(1, std::memory_order_release);
    if (m_frameEvent >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_frameEvent, &one, sizeof one);  // full only after 2^64 unread frames
    }
}

void DisplayDriver::takeNewFrame()
{
    uint64_t count = 0;
    (void)!::read(m_frameEvent, &count, sizeof count);
    updateOnNewFrame();
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LCD_SHUFFLED_ROWS 1
namespace {

// Four pixels a step: their bytes turned round into the band's blue, green, red, alpha.
// A step reads sixteen bytes, so the last pixels of the row go one by one.
__attribute__((target("ssse3"))) int convertRowShuffled(const uint8_t* s, QRgb* line)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; (x + 4) * 3 + 4 <= LCD_STRIDE; x += 4, s += 12) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x),
                         _mm_or_si128(_mm_shuffle_epi8(pixels, order), alpha));
    }
    return x;
}

}  // namespace
#endif

void DisplayDriver::convertRow(const uint8_t* s, QRgb* line, bool shuffled)
{
    int x = 0;
#ifdef LCD_SHUFFLED_ROWS
    if (shuffled)
        x = convertRowShuffled(s, line);
#else
    (void)shuffled;
#endif
    for (s += x * 3; x < WIDTH; ++x, s += 3)
        line[x] = qRgb(s[0], s[1], s[2]);
}

QRegion DisplayDriver::takeChangedRows()
{
    m_paintedFrame = m_frameCount.load(std::memory_order_relaxed);  // stable under the lock
    QRegion rows;
    for (int y = 0; y < HEIGHT;) {
        if (!m_rowChanged[y]) {
            ++y;
            continue;
        }
        const int top = y;
        for (; y < HEIGHT && m_rowChanged[y]; ++y)
            m_rowChanged[y] = false;
        rows += QRect(0, top, WIDTH, y - top);
    }
    return rows;
}

bool DisplayDriver::updateOnNewFrame()
{
    if (frameCount() == m_paintedFrame)
        return false;
    QRegion rows;
    {
        QMutexLocker lock(&m_mutex);
        rows = takeChangedRows();
    }
    update(rows);
    return true;
}

void DisplayDriver::paintShown(QPainter& painter, const QRect& area)
{
#ifdef LCD_SHUFFLED_ROWS
    const bool shuffled = __builtin_cpu_supports("ssse3");
#else
    const bool shuffled = false;
#endif
    const QRect r = area & rect();
    for (int top = r.top(); top <= r.bottom(); top += BAND_ROWS) {
        const int rows = std::min(BAND_ROWS, r.bottom() + 1 - top);
        for (int i = 0; i < rows; ++i)
            convertRow(m_shownLayer + (top + i) * STRIDE, reinterpret_cast<QRgb*>(m_band.scanLine(i)),
                       shuffled);
        painter.drawImage(QRect(r.left(), top, r.width(), rows), m_band, QRect(r.left(), 0, r.width(), rows));
    }
}

void DisplayDriver::paintEvent(QPaintEvent* event)
{
    // The lock holds the shown layer still for the whole paint, so a paint shows one published
    // frame. A paint the window system asked for may come before the new frame's own: changed
    // rows it does not cover are painted next.
    QMutexLocker lock(&m_mutex);
    const QRegion notCovered = takeChangedRows() - event->region();
    if (!notCovered.isEmpty())
        update(notCovered);
    QPainter painter(this);
    for (const QRect& r : event->region())
        paintShown(painter, r);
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

void LCD_Mask1(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX, uint16_t srcY,
               uint16_t srcW, uint16_t srcH, bool dithered)
{
    if (DRIVER_INSTANCE)
        DRIVER_INSTANCE->mask1(data, x, y, width, srcX, srcY, srcW, srcH, dithered);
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
