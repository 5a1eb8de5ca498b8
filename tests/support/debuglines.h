#pragma once
// Collects the debug lines (Qt's debug output, which the firmware's diagnostic lines go to) written
// while it lives, from any thread.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class DebugLines {
public:
    DebugLines() { previous = qInstallMessageHandler(&DebugLines::handler); }
    ~DebugLines() { qInstallMessageHandler(previous); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return collected();
    }
    // The lines that start with `prefix`.
    QStringList starting(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        collected().clear();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& collected()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg) {
            std::lock_guard<std::mutex> lock(mutex());
            collected().append(text);
        }
    }
    QtMessageHandler previous;
};
