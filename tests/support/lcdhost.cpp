#include "lcdhost.h"

#include "platform/driver_display.h"
#include "runtime/sdram_allocator.h"

#include <QApplication>
#include <QPixmap>

#include <cstdlib>

namespace lcdhost {

DisplayDriver& driver()
{
    // Kept until exit on purpose: tearing Qt down during static destruction is not worth the risk.
    static DisplayDriver* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "orva-test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        return new DisplayDriver(nullptr);
    }();
    // Takes the entry points again once the firmware state went back to a program start, or a
    // window's driver let them go.
    if (!DRIVER_INSTANCE)
        DRIVER_INSTANCE = instance;
    return *instance;
}

void ensureHeap()
{
    // An initialised pool always counts its own overhead as used, so zero means untouched.
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
}

QImage drawLayer()
{
    driver();
    return QImage(LCD_CurrentFrameBuffer(), DisplayDriver::WIDTH, DisplayDriver::HEIGHT,
                  DisplayDriver::STRIDE, QImage::Format_RGB888)
        .copy();
}

QImage shownLayer()
{
    // Converted here rather than by QImage::convertToFormat, which splits a frame this size
    // over Qt's thread pool; that pool's hand-offs are invisible to the thread checker.
    const QImage grabbed = driver().grab().toImage();
    QImage shown(grabbed.size(), QImage::Format_RGB888);
    for (int y = 0; y < grabbed.height(); ++y) {
        uchar* out = shown.scanLine(y);
        for (int x = 0; x < grabbed.width(); ++x, out += 3) {
            const QRgb rgb = grabbed.pixel(x, y);
            out[0] = uchar(qRed(rgb));
            out[1] = uchar(qGreen(rgb));
            out[2] = uchar(qBlue(rgb));
        }
    }
    return shown;
}

uint32_t pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= DisplayDriver::WIDTH || y >= DisplayDriver::HEIGHT)
        return 0xFFFFFFFF;  // no frame colour looks like this
    const uint8_t* p = driver().drawLayer() + y * DisplayDriver::STRIDE + x * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

bool saveDrawLayer(const std::string& path)
{
    return drawLayer().save(QString::fromStdString(path), "PNG");
}

bool saveShownLayer(const std::string& path)
{
    return shownLayer().save(QString::fromStdString(path), "PNG");
}

std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = uint8_t(seed >> 24);
    }
    return v;
}

}  // namespace lcdhost
