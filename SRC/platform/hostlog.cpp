#include "platform/hostlog.h"

#include <QDebug>
#include <QString>

#include <cstdarg>

void txDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString line = QString::vasprintf(format, args);
    va_end(args);
    qDebug("%s", qPrintable(line));
}
