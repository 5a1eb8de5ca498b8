#pragma once
// What the drawing benchmarks share: an offscreen Qt application with the LCD driver, the
// large-buffer pool and the first font (which starts FreeType), made once per program.

#include "qtapplication.h"  // first: keeps X11's Display typedef out of the firmware's way

#include "gui/font.h"
#include "platform/driver_display.h"
#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"

inline void setUpBenchHost(const char* programName)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    new QApplication(argc, argv);
    new DisplayDriver(nullptr);
    setFileLogSink([](const char*) {});
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    static const Font first(FONT_STD);
    (void)first;
}
