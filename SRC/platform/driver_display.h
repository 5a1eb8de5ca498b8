#pragma once

// The Qt widget behind the LCD entry points (platform/lcd.h): two layers of 480 x 480 pixels.
// The firmware draws into the draw layer; LCD_SwitchLayer copies it to the shown layer, which the
// widget paints. Only the host and the tests include this header.

#include "platform/lcd.h"

#include <QImage>
#include <QMutex>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

class QPaintEvent;
class QPainter;
class QSocketNotifier;

class DisplayDriver : public QWidget {
    Q_OBJECT

public:
    static constexpr int WIDTH = LCD_WIDTH;
    static constexpr int HEIGHT = LCD_HEIGHT;
    static constexpr int STRIDE = LCD_STRIDE;
    static constexpr int LAYER_BYTES = LCD_LAYER_BYTES;

    explicit DisplayDriver(QWidget* parent = nullptr);
    ~DisplayDriver() override;

    void writePixel(uint16_t x, uint16_t y, uint32_t colour);
    void clear(uint32_t colour);
    void bitmap(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX, uint16_t srcY,
                uint16_t srcW, uint16_t srcH, uint8_t alpha, uint8_t bpp);
    // A 1-bit mask in Current_Color; `dithered` keeps only a checkerboard of it.
    void mask1(const uint8_t* data, int16_t x, int16_t y, uint16_t width, uint16_t srcX, uint16_t srcY,
               uint16_t srcW, uint16_t srcH, bool dithered);
    // Publishes the draw layer; a frame that differs from the shown one counts as new, and only
    // its changed rows are copied, converted and painted.
    void switchLayer();
    uint8_t* drawLayer() { return m_drawLayer; }

    // Frames published with new content so far; any thread may read it.
    uint32_t frameCount() const { return m_frameCount.load(std::memory_order_acquire); }
    // GUI thread: schedules a repaint when a frame was published since the last paint, so a
    // still screen costs no painting. True when it did. The driver calls it itself as soon as a
    // new frame is published, so the window needs no tick of its own to show frames.
    bool updateOnNewFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Pieces [first, last) of a bitmap's columns that land on screen: at most three, as a window
    // of up to 2 x 65535 columns wraps at most twice.
    static constexpr int MAX_COLUMN_PIECES = 3;
    struct ColumnPiece {
        int first, last;
    };
    using Columns = ColumnPiece[MAX_COLUMN_PIECES];
    static int visibleColumns(int x, int from, int to, Columns& out);
    // Calls draw(row, p, n, i, k, sy) for each on-screen piece of the window's rows: n pixels from
    // p in the layer row `row` (screen row sy), showing source row i from column k on.
    template<class DrawPiece>
    void eachPiece(int16_t x, int16_t y, uint16_t srcX, uint16_t srcY, uint16_t srcW, uint16_t srcH,
                   DrawPiece&& draw);

    // Layers are frames of 480 rows x 1440 bytes, red, green, blue per pixel. Both live in one
    // block from calloc: fresh pages are already black, so the window does not wait on clearing
    // 1.4 MB at start; the firmware thread touches them as it draws its first frame.
    struct Layers {
        uint8_t draw[LAYER_BYTES];
        uint8_t shown[LAYER_BYTES];
    };
    struct FreeLayers {
        void operator()(Layers* layers) const { std::free(layers); }
    };
    std::unique_ptr<Layers, FreeLayers> m_layers;
    uint8_t* m_drawLayer;
    uint8_t* m_shownLayer;
    QMutex m_mutex;  // guards m_shownLayer (but the firmware thread's reads) and m_rowChanged
    // Written under m_mutex with each new shown frame; read by the GUI thread without it.
    std::atomic<uint32_t> m_frameCount{0};
    uint32_t m_paintedFrame = 0;     // GUI thread only: the frame count last asked to be painted
    bool m_rowChanged[HEIGHT] = {};  // under m_mutex: shown rows not yet asked to be painted
    // GUI thread only: a band of shown rows in the painter's own pixel format. Painted as it
    // stands, a three-byte layer would be converted by Qt's thread pool on every frame; a band
    // converted as it is painted keeps no second copy of the whole screen resident.
    static constexpr int BAND_ROWS = 32;
    QImage m_band{WIDTH, BAND_ROWS, QImage::Format_RGB32};
    // Under m_mutex: the region of the shown rows changed since the last call, marked as taken.
    QRegion takeChangedRows();
    // Under m_mutex: paints the shown layer's pixels of `area`, a band of rows at a time.
    void paintShown(QPainter& painter, const QRect& area);
    // A layer row of red, green, blue bytes into the band's pixels; `shuffled` where the
    // processor has byte shuffles.
    static void convertRow(const uint8_t* row, QRgb* line, bool shuffled);
    // The firmware thread counts each new frame into this event descriptor; its notifier wakes
    // the GUI thread for it. A file descriptor rather than a queued call, so nothing but a count
    // crosses the threads.
    int m_frameEvent = -1;
    QSocketNotifier* m_frameNotifier = nullptr;
    void takeNewFrame();
};

// The one driver the entry points use; null until the host builds it.
extern DisplayDriver* DRIVER_INSTANCE;
