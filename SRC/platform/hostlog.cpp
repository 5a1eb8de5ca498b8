#include "platform/hostlog.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdarg>
#include <mutex>

namespace {

std::atomic<QObject*> logWindow{nullptr};

// Text printed since the window last took it. One queued call takes all of it: the pane inserts
// a piece at a time, and a full pane (which drops its oldest lines on every insert) could take
// only about a thousand inserts a second, so an application printing faster kept the window's
// thread busy and its event queue growing.
std::mutex pendingLock;
QString pending;

QString takePending()
{
    std::lock_guard<std::mutex> hold(pendingLock);
    QString text;
    text.swap(pending);
    return text;
}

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
    if (!window || !text || !*text)
        return;
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(pendingLock);
        post = pending.isEmpty();
        pending += QString::fromUtf8(text);
    }
    // A call is on its way already while text is pending.
    if (post)
        QMetaObject::invokeMethod(
            window,
            [window] {
                QMetaObject::invokeMethod(window, "appendLog", Qt::DirectConnection,
                                          Q_ARG(QString, takePending()));
            },
            Qt::QueuedConnection);
}

void hostSetLogWindow(QObject* window)
{
    // Text for an earlier window is not the new one's, and its call went with that window.
    takePending();
    logWindow.store(window, std::memory_order_release);
}
