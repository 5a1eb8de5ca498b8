// The firmware's global objects, all in this one unit so that they are built
// before main in exactly this order and destroyed in the reverse order at
// exit. The build links this unit into every program directly (not through
// the library), so none of them can be dropped.

#include <QFile>
#include <QString>

#include "config.h"
#include "devicestruct.h"
#include "form.h"
#include "freesiximu.h"
#include "globals.h"
#include "localecpp.h"
#include "luaapps.h"
#include "media.h"
#include "serialportwrapper.h"
#include "theme.h"
#include "vkmtelemetry.h"
#include "voicerecognition.h"

Locale locale;
Config config;

VoiceRecognition voiceRecognition;
Vector<Form*> formVec;
String Form::statusMessage(60);
String BT("BT");
String Mic("MIC");
String MP3("MP3");
String Vibr("Bzzz");
String telemetryBuffer(128);
DeviceStruct deviceSettings;
VKMTelemetry vkmtelemetrydb;
QString fileName;
FreeSixIMU imu;
QFile zt_log_file(QStringLiteral("zt.log"));
String MsgNoPorts("Not enough EXT ports of parent device");

namespace Media {
String errorText(40);
} // namespace Media
Theme THEME;
Media::MediaImage BgImage;
String ModelImagePath;
String BgImagePath;

namespace Lua {
ConsoleLine lines[CONSOLE_LINES];
Vector<AppData> luaScriptData(MAX_APPS, true);
Vector<AppLogVar> luaLoggedData(MAX_LOG_VARS, true);
Vector<short> luaCurrentScript;
AppForm immediateForm;
} // namespace Lua

SerialPortWrapper serial;
