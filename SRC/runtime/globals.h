#pragma once
// The firmware's global objects that have no owning unit of their own yet.
// All of them, with `locale` and `config`, are defined in globals.cpp, in one
// translation unit, so they are built in a known order before main and
// destroyed in the reverse order at exit.

#include "stringcpp.h"
#include "vector.h"

class Form;
class QString;
class QFile;

extern Vector<Form*> formVec;  // the stack of open forms, bottom = main screen
extern String BT, Mic, MP3, Vibr; // service screen labels
extern String telemetryBuffer; // the telemetry log row being built
extern QString fileName;       // handed over by the host's file-open dialog
extern QFile zt_log_file;      // the device link's packet trace, "zt.log"
extern String MsgNoPorts;      // the device layer's "no free extension port" message
