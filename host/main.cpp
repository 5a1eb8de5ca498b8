// The emulator's entry: the application, then the window over the user-data folder.

#include "mainwindow.h"  // first: it takes Qt's application header before the firmware's Display

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    return runEmulator();
}
