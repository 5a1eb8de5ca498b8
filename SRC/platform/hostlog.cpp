#include "platform/hostlog.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdarg>

namespace {

std::atomic<QObject*> logWindow{nullptr};

}  // namespace

void txDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString line = QString::vasprintf(format, args);
    va_end(args);
    qDebug("%s", qPrintable(line));
}

void hostAppendLog(const char* text)
{
    QObject* window = logWindow.load(std::memory_order_acquire);
    if (!window || !text)
        return;
    QMetaObject::invokeMethod(window, "appendLog", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromUtf8(text)));
}

void hostSetLogWindow(QObject* window)
{
    logWindow.store(window, std::memory_order_release);
}
