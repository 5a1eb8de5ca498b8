// The user-data folder: where it is, when it gets the default files, and how they are copied.

#include "mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// The version the firmware writes into ./Config.jsn; another one asks for the default files.
const QString CONFIG_VERSION = QStringLiteral("6.03");

const char* const LANGUAGE_CODES[] = {"cz", "jp", "en", "de", "fr", "it", "es", "pt", "se", "zh"};

// Decides whether the folder needs the default files.
bool needsDefaults(const QString& folder)
{
    if (!QDir(folder).exists())
        return true;
    QFile file(folder + QStringLiteral("/Config.jsn"));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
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

void installDefaults(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        QMessageBox::warning(nullptr, QObject::tr("Error"), QObject::tr("Error creating user data"),
                             QMessageBox::Ok);
    }
    for (const char* sub : {"Model", "Log", "Img", "Lang", "Apps"})
        dir.mkpath(QString::fromLatin1(sub));

    MainWindow::copyFile(QStringLiteral(":/Resources/Calib.jsn"),
                         dir.absoluteFilePath(QStringLiteral("Calib.jsn")), true);
    // An existing configuration stays as the user left it.
    MainWindow::copyFile(QStringLiteral(":/Resources/Config.jsn"),
                         dir.absoluteFilePath(QStringLiteral("Config.jsn")), false);
    for (const char* code : LANGUAGE_CODES) {
        const QString language = QStringLiteral("Lang/") + QLatin1String(code);
        dir.mkpath(language);
        MainWindow::copyFile(QStringLiteral(":/Resources/") + QLatin1String(code) + QStringLiteral(".jsn"),
                             dir.absoluteFilePath(language + QStringLiteral("/lang.jsn")), true);
    }
}

}  // namespace

void initHostResources();

QString MainWindow::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/ORVA-Tessaro/Emulator");
}

void MainWindow::prepareUserDataFolder()
{
    initHostResources();
    const QString folder = userDataFolder();
    if (needsDefaults(folder))
        installDefaults(folder);
    QDir::setCurrent(folder);
}

void MainWindow::copyFile(const QString& source, const QString& destination, bool overwrite)
{
    const QFile::Permissions ownerRW = QFile::ReadOwner | QFile::WriteOwner;
    QFile::setPermissions(destination, ownerRW);
    if (overwrite)
        QFile::remove(destination);
    QFile::copy(source, destination);  // does nothing while the destination exists
    // Files copied out of the resources come out read-only.
    QFile::setPermissions(destination, ownerRW);
}
