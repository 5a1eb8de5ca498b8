#include "platform/hostfiles.h"

// Neither depends on another global, so they need no place in the firmware's ordered globals.
QString fileName;
QFile zt_log_file(QStringLiteral("zt.log"));
