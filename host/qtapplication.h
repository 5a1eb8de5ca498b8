#pragma once
// Qt's application header declares X11's global `Display` typedef, which collides with the
// firmware's class Display. Host files take the application header (and uic's headers, which
// include it) only after this one, which renames the X11 typedef while it is read.

#define Display QtX11Display
#include <QApplication>
#undef Display
