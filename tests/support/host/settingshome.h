#pragma once
// Points the configuration home (and with it the link's settings store) at a fresh temporary
// folder for the life of the object, so no test reads or writes the user's settings.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

class SettingsHome {
public:
    SettingsHome()
        : hadHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), previous(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    }
    ~SettingsHome()
    {
        if (hadHome)
            qputenv("XDG_CONFIG_HOME", previous);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    SettingsHome(const SettingsHome&) = delete;
    SettingsHome& operator=(const SettingsHome&) = delete;
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    bool hadHome;
    QByteArray previous;
};
