// The emulator's entry: the application, then the window over the user-data folder.

#include "mainwindow.h"  // first: it takes Qt's application header before the firmware's Display
#include "startuptrace.h"

#include <dlfcn.h>
#include <malloc.h>

#include <thread>

namespace {

// Fontconfig reads its configuration files and font caches at the first font lookup, which
// otherwise comes in the middle of building the window. Loaded here, beside the making of the
// application object, Qt's own lookups find it loaded. The library is already mapped as Qt's
// (looked up by name, so a Qt without it simply skips this).
void loadFontConfiguration()
{
    using Init = int (*)();
    if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        init();
}

}  // namespace

int main(int argc, char* argv[])
{
    traceStartupStep("main");
    // One heap for every thread: the C library would give each thread that allocates (the start's
    // helpers, Qt's event and paint threads, the firmware) an arena of its own, each with its own
    // partly used pages; the program's threads allocate little once it runs.
    mallopt(M_ARENA_MAX, 1);
    // The folder's files and the font configuration need no application object: both are made
    // ready on threads of their own while it is made.
    MainWindow::startUserDataFolder();
    std::thread fonts(loadFontConfiguration);
    QApplication application(argc, argv);
    fonts.join();
    traceStartupStep("application");
    return runEmulator();
}
