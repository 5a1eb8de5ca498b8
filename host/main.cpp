// The emulator's entry: the application, then the window over the user-data folder.

#include "mainwindow.h"  // first: it takes Qt's application header before the firmware's Display
#include "startuptrace.h"

int main(int argc, char* argv[])
{
    traceStartupStep("main");
    QApplication application(argc, argv);
    traceStartupStep("application");
    return runEmulator();
}
