#pragma once
// The desktop tools as a user meets them: the real window offscreen, a tool opened from its
// Tools menu, file choosers answered from a queue and message boxes read and closed.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

class ToolSession {
public:
    ToolSession()
    {
        qunsetenv("ORVA_FONT_KEY");
        window = &driver.start();
        // Every message box is read into `boxes` ("title: text") and closed, so a box no test
        // expects fails its checks instead of waiting for ever.
        poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, poll, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + ": " + box->text();
                box->accept();
            }
        });
        poll->start(10);
        setFileChooser([this](QWidget*, const QString& caption, const QString&, bool save) {
            captions << caption + (save ? " (save)" : " (open)");
            if (answers.empty())
                return QString();
            const QString path = answers.front();
            answers.pop_front();
            return path;
        });
    }
    // The poll goes first: the window, and so the poll, outlive the lists it fills.
    ~ToolSession()
    {
        delete poll;
        setFileChooser(nullptr);
    }
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // The next file chooser answers `path` (empty: cancelled).
    void answer(const QString& path) { answers.push_back(path); }
    // Triggers the Tools menu entry and gives the tool window it made.
    template<class T> T* open(const char* action)
    {
        const int before = window->findChildren<T*>().size();
        window->findChild<QAction*>(action)->trigger();
        const QList<T*> tools = window->findChildren<T*>();
        return tools.size() == before + 1 ? tools.last() : nullptr;
    }
    // The same for a tool window made without a parent: a top-level widget of its own.
    template<class T> T* openTopLevel(const char* action)
    {
        const QList<T*> before = topLevel<T>();
        window->findChild<QAction*>(action)->trigger();
        for (T* tool : topLevel<T>())
            if (!before.contains(tool))
                return tool;
        return nullptr;
    }
    template<class T> static QList<T*> topLevel()
    {
        QList<T*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tool = qobject_cast<T*>(w))
                found << tool;
        return found;
    }
    // A file path inside a fresh folder of the user-data folder.
    QString path(const QString& name) const { return driver.userFolder() + "/out/" + name; }

    HostDriver driver;
    MainWindow* window = nullptr;
    QStringList captions;
    QStringList boxes;

private:
    QTimer* poll = nullptr;
    std::deque<QString> answers;
};

// A FIFO whose writer hands `content` to the first reader and ends; whatever is left waiting is
// released and the FIFO removed when the feed goes.
class FifoFeed {
public:
    FifoFeed(const QString& path, const QByteArray& content) : name(QFile::encodeName(path))
    {
        made = mkfifo(name.constData(), 0666) == 0;
        if (made)
            writer = std::thread([this, content] {
                // A tool that refuses the FIFO opens and closes it at once: the write then finds
                // no reader, which must fail this thread's write, not end the test program.
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                const int fd = ::open(name.constData(), O_WRONLY);
                if (fd < 0)
                    return;
                [[maybe_unused]] const ssize_t written
                    = ::write(fd, content.constData(), size_t(content.size()));
                ::close(fd);
            });
    }
    ~FifoFeed()
    {
        if (!made)
            return;
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (fd >= 0)
            ::close(fd);
        ::unlink(name.constData());
    }

    bool made = false;

private:
    QByteArray name;
    std::thread writer;
};
