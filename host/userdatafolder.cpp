// The user-data folder: where it is, when it gets the default files, and how they are copied.

#include "mainwindow.h"

#include "../tools/toolfiles.h"
#include "runtime/hostcontrols.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace {

// The version the firmware writes into ./Config.jsn; another one asks for the default files.
const QString CONFIG_VERSION = QStringLiteral("6.03");

// The most of ./Config.jsn the version check reads.
constexpr qint64 CONFIG_READ_MAX = 1024 * 1024;

const char* const LANGUAGE_CODES[] = {"cz", "jp", "en", "de", "fr", "it", "es", "pt", "se", "zh"};

// Held by the running emulator; the system lets go of it with the process.
const QString LOCK_FILE = QStringLiteral(".Emulator.lock");

// Decides whether the folder needs the default files.
bool needsDefaults(const QString& folder)
{
    if (!QDir(folder).exists())
        return true;
    // Only a regular file: a FIFO would hold the start until something writes into it, and a
    // device would never end.
    QFile file(folder + QStringLiteral("/Config.jsn"));
    if (!openToolInput(file))
        return true;
    // A configuration is a few kilobytes; a bigger file is none the firmware wrote, and read whole
    // it could take all the memory there is.
    const QByteArray text = file.read(CONFIG_READ_MAX + 1);
    const QJsonDocument document
        = text.size() > CONFIG_READ_MAX ? QJsonDocument() : QJsonDocument::fromJson(text);
    // A broken configuration is left to the firmware's own reader.
    if (!document.isObject())
        return false;
    const QString version = document.object().value(QStringLiteral("version")).toString();
    qDebug().noquote() << "Version detected: " + version;
    if (version == CONFIG_VERSION)
        return false;
    qDebug().noquote() << "Version does not match. Setting default language for version " + CONFIG_VERSION;
    return true;
}

// A link planted on the way from the folder to `path` (a sub-folder or one below it) would
// carry a copy outside the folder.
bool passesALink(const QString& folder, const QString& path)
{
    for (QString dir = QFileInfo(path).path(); dir.size() > folder.size(); dir = QFileInfo(dir).path())
        if (QFileInfo(dir).isSymLink())
            return true;
    return false;
}

// One default file at `relative` below the folder, its folders made first; nothing where a
// link lies on the way (copyFile itself refuses a link at the file's own name).
bool installFile(const QString& folder, const QString& source, const QString& relative, bool overwrite)
{
    const QString destination = QDir(folder).absoluteFilePath(relative);
    if (passesALink(folder, destination))
        return false;
    QDir().mkpath(QFileInfo(destination).path());
    return MainWindow::copyFile(source, destination, overwrite);
}

// The folder exists: the sub-folders and the default files. The number of files written.
int installDefaults(const QString& folder)
{
    for (const char* sub : {"Model", "Log", "Img", "Lang", "Apps"}) {
        const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(sub));
        if (!QFileInfo(path).isSymLink())
            QDir().mkpath(path);
    }
    int written = 0;
    written
        += installFile(folder, QStringLiteral(":/Resources/Calib.jsn"), QStringLiteral("Calib.jsn"), true);
    // An existing configuration stays as the user left it.
    written
        += installFile(folder, QStringLiteral(":/Resources/Config.jsn"), QStringLiteral("Config.jsn"), false);
    for (const char* code : LANGUAGE_CODES)
        written += installFile(
            folder, QStringLiteral(":/Resources/") + QLatin1String(code) + QStringLiteral(".jsn"),
            QStringLiteral("Lang/") + QLatin1String(code) + QStringLiteral("/lang.jsn"), true);
    return written;
}

// One sync of the file system under `folder` for every file installed before it: a sync per
// file made a first start wait for each of the ~90 copies in turn.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

// Writes `bytes` to a temporary file beside `destination` (made anew: whatever held its name, a
// link too, is removed first), owner read and write, and renames it over `destination`.
bool writeThenReplace(const QByteArray& bytes, const QString& destination)
{
    const QString temp = destination + QStringLiteral(".tmp.") + QString::number(::getpid());
    QFile::remove(temp);
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    ok = ok && out.error() == QFileDevice::NoError
        && QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner)
        && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(destination).constData()) == 0;
    if (!ok)
        QFile::remove(temp);
    return ok;
}

// How often the refusal looks for Ctrl+C or a TERM.
constexpr int QUIT_POLL_MS = 100;

// Tells the user why the emulator cannot run over the folder; the exit code of the program.
int refuseFolder(const QString& text, const QString& folder)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Error"), text, QMessageBox::Ok);
    box.setInformativeText(QDir::toNativeSeparators(folder));
    // The program's signal handlers only ask the firmware to switch off, and none runs yet: Ctrl+C
    // or a TERM ends the program here.
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, &box, [&box] {
        if (hostQuitRequested())
            box.reject();
    });
    quit.start(QUIT_POLL_MS);
    box.exec();
    return EXIT_FAILURE;
}

// Why a folder cannot be used; the window tells the user.
enum FolderRefusal { FOLDER_READY, FOLDER_NOT_MADE, FOLDER_IN_USE };

// An emulator writes its process into the lock as it makes it; a lock that names none after this
// long was left half-written (a crash of the machine leaves a new file empty).
constexpr qint64 LOCK_WRITE_MS = 5000;

// The lock names no process, and has not for a while: no emulator holds it.
bool lockIsUnreadable(const QLockFile& lock, const QString& path)
{
    qint64 pid = 0;
    QString host, application;
    if (lock.getLockInfo(&pid, &host, &application))
        return false;
    const QDateTime written = QFileInfo(path).lastModified();
    return written.isValid() && qAbs(written.msecsTo(QDateTime::currentDateTime())) > LOCK_WRITE_MS;
}

// Only a regular file can be a lock an emulator made. Anything else at a lock's name is no one's
// lock and is removed first: the lock's check of an existing lock would wait for ever in the open
// of a FIFO (the program hung at its start, deaf to a TERM) and read a linked device without end.
void removeNonFileLock(const QString& path)
{
    const QFileInfo lock(path);
    if ((lock.exists() || lock.isSymLink()) && !lock.isFile() && !lock.isDir())
        QFile::remove(path);
}

// Removes a lock that names no process; under a lock of its own, so two emulators starting over
// the same left-over lock cannot remove the one the first of them has just made.
bool removeUnreadableLock(QLockFile& lock, const QString& path)
{
    removeNonFileLock(path + QStringLiteral(".rmlock"));
    QLockFile removal(path + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0))
        return false;
    return lockIsUnreadable(lock, path) && lock.removeStaleLockFile();
}

// One emulator per folder: two would write each other's files. A lock left by a process that
// no longer runs, or one that names no process, is taken over.
FolderRefusal lockFolder(const QString& folder, std::unique_ptr<QLockFile>& lock)
{
    const QString path = QDir(folder).absoluteFilePath(LOCK_FILE);
    removeNonFileLock(path);
    lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);  // a live emulator's lock never ages
    if (lock->tryLock(0))
        return FOLDER_READY;
    if (lock->error() == QLockFile::LockFailedError && removeUnreadableLock(*lock, path) && lock->tryLock(0))
        return FOLDER_READY;
    const bool inUse = lock->error() == QLockFile::LockFailedError;
    lock.reset();
    return inUse ? FOLDER_IN_USE : FOLDER_NOT_MADE;
}

struct ReadyFolder {
    FolderRefusal refusal = FOLDER_NOT_MADE;
    QString folder;
    std::unique_ptr<QLockFile> lock;  // held when the folder is ready
};

// The file work of making the folder ready: nothing shown, the current directory unchanged, so
// it may run on any thread, before the application object exists too.
ReadyFolder makeFolderReady()
{
    ReadyFolder ready;
    ready.folder = MainWindow::userDataFolder();
    const QString& folder = ready.folder;
    // Every file of the emulator belongs in the folder; without it the program cannot run (it
    // would write into the folder it was started from).
    if (!QDir().mkpath(folder))
        return ready;
    ready.refusal = lockFolder(folder, ready.lock);
    if (ready.refusal != FOLDER_READY)
        return ready;
    // A new folder holds only the lock, so it counts as one without a configuration.
    int written = needsDefaults(folder) ? installDefaults(folder) : 0;
    written += MainWindow::installHelpPages(folder);   // at every start
    written += MainWindow::installVoiceFiles(folder);  // so that values are spoken from the first start
    if (written > 0)
        syncFolder(folder);
    return ready;
}

// A write past the process's file-size limit then fails as on a full disk, where every save keeps
// the old file, instead of ending the program with a file half written; and a write to a pipe
// whose reader has gone (an app's output into a closed pager, a peer gone from a socket) fails
// instead of ending the program with the model's changes unsaved.
void ignoreWriteSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

// Started by startUserDataFolder, taken by the first prepareUserDataFolder after it.
std::future<ReadyFolder> startedFolder;

}  // namespace

void initHostResources();

QString MainWindow::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/ORVA-Tessaro/Emulator");
}

void MainWindow::startUserDataFolder()
{
    ignoreWriteSignals();
    initHostResources();
    // The folder's thread formats with the default locale too.
    useCNumberFormat();
    startedFolder = std::async(std::launch::async, makeFolderReady);
}

int MainWindow::prepareUserDataFolder(std::unique_ptr<QLockFile>& lock)
{
    ignoreWriteSignals();
    initHostResources();
    ReadyFolder ready = startedFolder.valid() ? startedFolder.get() : makeFolderReady();
    lock = std::move(ready.lock);
    if (ready.refusal == FOLDER_IN_USE)
        return refuseFolder(QObject::tr("Another emulator is running with this user data folder. "
                                        "Close it before starting a new one."),
                            ready.folder);
    if (ready.refusal == FOLDER_READY && QDir::setCurrent(ready.folder))
        return 0;
    lock.reset();
    return refuseFolder(QObject::tr("Error creating user data"), ready.folder);
}

// Copies the files under the resource folder `source` into `folder`/`target`, keeping every
// file and link that is there already, and passing no link on the way.
// The number of files copied.
static int installMissingFiles(const QString& folder, const QString& source, const QString& target)
{
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    const QDir into(folder + QLatin1Char('/') + target);
    int written = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        const QString destination = into.filePath(file.mid(source.size() + 1));
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()
            || passesALink(folder, destination))
            continue;
        QDir().mkpath(QFileInfo(destination).absolutePath());
        written += MainWindow::copyFile(file, destination, false);
    }
    return written;
}

int MainWindow::installHelpPages(const QString& folder)
{
    initHostResources();
    return installMissingFiles(folder, QStringLiteral(":/Resources/Help"), QStringLiteral("Help"));
}

int MainWindow::installVoiceFiles(const QString& folder)
{
    initHostResources();
    return installMissingFiles(folder, QStringLiteral(":/Resources/Voice"), QStringLiteral("Voice"));
}

bool MainWindow::copyFile(const QString& source, const QString& destination, bool overwrite)
{
    // A link at the destination's name is left alone: the permissions would reach through it.
    if (QFileInfo(destination).isSymLink())
        return false;
    const QFile::Permissions ownerRW = QFile::ReadOwner | QFile::WriteOwner;
    if (QFileInfo::exists(destination)) {
        QFile::setPermissions(destination, ownerRW);
        if (!overwrite)
            return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return writeThenReplace(in.readAll(), destination);
}
