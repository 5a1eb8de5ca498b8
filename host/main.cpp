// The emulator's entry: the application, the C locale for number formatting, the window.

#include "mainwindow.h"  // first: it takes Qt's application header before the firmware's Display

#include <QLocale>

int main(int argc, char* argv[])
{
    int result;
    {
        QApplication application(argc, argv);
        // Toolkit number formatting never uses a national decimal separator.
        QLocale::setDefault(QLocale::c());
        MainWindow mainWindow;
        mainWindow.setWindowTitle(QStringLiteral("Orva TA/TB-24II Emulator"));
        window = &mainWindow;
        mainWindow.show();
        result = application.exec();
    }
    return result;
}
