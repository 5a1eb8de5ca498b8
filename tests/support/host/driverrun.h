#pragma once
// Shared by the end-to-end tests through orva-hostdriver: a temporary user-data folder seeded
// with a model file and a Config.jsn choosing the language and colour profile, key statements of
// the driver's script, one run of the driver, and the references drawn here with the same fonts
// and colours.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "childargs.h"
#include "lcdhost.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "screentext.h"
#include "testpaths.h"
#include "textentrytest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace driverrun {

constexpr uint8_t PROFILE = 1;  // the colour profile the seeded configuration chooses

// Key statements of the driver; each key is held until the firmware has read it and released
// until it has read the release.
inline QString keys(const std::vector<const char*>& names)
{
    QString script;
    for (const char* name : names)
        script += QStringLiteral("key %1 40; ").arg(QLatin1String(name));
    return script;
}

inline QString repeat(const char* name, int times)
{
    return keys(std::vector<const char*>(size_t(times), name));
}

// Keys with a pause after each, for lists that glide to their focus.
inline QString steps(const char* name, int times)
{
    QString script;
    for (int i = 0; i < times; ++i)
        script += QStringLiteral("key %1 60; wait 150; ").arg(QLatin1String(name));
    return script;
}

// The statement that puts one packet (kind byte first) on the simulated radio link.
inline QString telemetry(const std::vector<uint8_t>& packet)
{
    const QByteArray bytes(reinterpret_cast<const char*>(packet.data()), int(packet.size()));
    return QStringLiteral("telemetry %1; ").arg(QString::fromLatin1(bytes.toHex()));
}

// Adds `members` ("\"key\":value,...", keys the run's Config.jsn does not hold) to the seeded
// Config.jsn, for a seedMore of DriverRun.
inline bool addConfigMembers(const QString& seed, const char* members)
{
    QByteArray config = readFileBytes(seed + "/Config.jsn");
    if (!config.endsWith('}'))
        return false;
    config.insert(config.size() - 1, QByteArray(",") + members);
    return writeFileBytes(seed + "/Config.jsn", config);
}

// The firmware's own main screen: the start-up screen passed with F5 and the controls check (when
// it asks) with F3, each key after the screen before it has settled.
inline QString pastStartUp()
{
    return QStringLiteral("wait 2500; key 5 100; wait 1500; key 3 100; wait 1500; ");
}

// The seed's Config.jsn: the model "Test" (./Model/0001Test.jsn), the language, a fast start
// (no start question) and the colour profile.
inline bool writeSeedConfig(const QString& seed, const char* language)
{
    const QByteArray config = QByteArray(R"({"version":"4.24","model-File":"0001Test.jsn","language":")")
        + language + R"(","fast-Start":1,"color":)" + QByteArray::number(PROFILE) + "}";
    return writeFileBytes(seed + "/Config.jsn", config);
}

// The seed of the switch-off tests: the model "Test" and an English Config.jsn, with the model file
// laid out otherwise than the firmware writes it, so that a save shows in its bytes. The model
// file's bytes; empty when the seed could not be written.
inline QByteArray writeReformattedSeed(const QString& seed)
{
    const QString modelFile = seed + "/Model/0001Test.jsn";
    if (!writeTestModel(seed) || !writeSeedConfig(seed, "en"))
        return QByteArray();
    const QByteArray model
        = QJsonDocument::fromJson(readFileBytes(modelFile)).toJson(QJsonDocument::Indented);
    return writeFileBytes(modelFile, model) ? model : QByteArray();
}

// Loads the model file `name` of a kept user-data folder into `m`.
inline bool loadKeptModel(const QString& kept, Model& m, const char* name = "0001Test.jsn")
{
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(kept))
        return false;
    const bool loaded = m.load(name, false) == 0;
    QDir::setCurrent(previous);
    return loaded;
}

using screentext::STATUS_BOX;
using screentext::statusTextMismatch;

// The main screen: the model's tile with the model's name (the seeded model's "Test" unless
// another). Needs a Reference.
inline testing::AssertionResult showsMainScreen(const QImage& frame, const char* model = "Test")
{
    return screentext::showsText(frame, model, QRect(10, 240, 225, 60));
}

// One run of the driver on emulated time over a seeded folder, the test screen `screen` in place of the main
// screen (null: the real main screen, reached through the boot form). "%DIR%" in the script names the
// run's folder (for "png %DIR%/name.png"); the last frame is final.png and the user-data folder is
// kept as "kept".
struct DriverRun {
    QTemporaryDir dir;
    QString error;
    std::string output;  // the driver's standard output and error

    QString path(const char* name) const { return dir.path() + "/" + name; }
    QImage frame(const char* name) const { return QImage(path(name)).convertToFormat(QImage::Format_RGB32); }
    // Into the folder ORVA_TEST_FRAMES names, when it names one.
    void keepForReview(const char* prefix, std::initializer_list<const char*> names) const
    {
        keepForReview(prefix, names.begin(), names.end());
    }
    template<size_t N> void keepForReview(const char* prefix, const char* const (&names)[N]) const
    {
        keepForReview(prefix, names, names + N);
    }
    void keepForReview(const char* prefix, const char* const* first, const char* const* last) const
    {
        const QString folder = qEnvironmentVariable("ORVA_TEST_FRAMES");
        for (const char* const* name = first; name != last; ++name)
            if (!folder.isEmpty() && QFile::exists(path(*name))) {
                const QString target = folder + "/" + prefix + "_" + *name;
                QFile::remove(target);  // a frame of an earlier run
                QFile::copy(path(*name), target);
            }
    }

    // `seedMore` adds files to the seed folder before the driver copies it.
    DriverRun(const char* language, const char* screen, QString script,
              const std::function<bool(const QString& seed)>& seedMore = nullptr)
    {
        script.replace(QStringLiteral("%DIR%"), dir.path());
        const QString seed = path("seed");
        if (!writeTestModel(seed) || !writeSeedConfig(seed, language) || (seedMore && !seedMore(seed))) {
            error = "cannot seed";
            return;
        }
        QStringList arguments{"--emulated", "--seed",          seed,     "--boot",    "0",
                              "--png",      path("final.png"), "--keep", path("kept")};
        if (screen)
            arguments << "--screen" << screen << "--script"
                      << "ready 60000; " + script;
        else
            arguments << "--script" << script;
        launch(arguments);
    }

    // A start over the host's own default files (no seed: a new user's first start), or over the
    // folder `seed` holds as it stands, the script starting `bootMs` after the window.
    DriverRun(int bootMs, QString script, const QString& seed = QString())
    {
        script.replace(QStringLiteral("%DIR%"), dir.path());
        QStringList arguments{"--emulated", "--boot",          QString::number(bootMs),
                              "--png",      path("final.png"), "--keep",
                              path("kept"), "--script",        script};
        if (!seed.isEmpty())
            arguments << "--seed" << seed;
        launch(arguments);
    }

private:
    void launch(const QStringList& arguments)
    {
        ChildProcess driver;
        if (!driver.start(testpaths::hostDriver(), childArguments(arguments))) {
            error = "orva-hostdriver did not start";
            return;
        }
        // No time limit of our own: on emulated time the run ends when its script does, only later
        // on a loaded machine or under a thread checker; the test's CTest time-out bounds it.
        driver.waitForFinished(-1);
        output = driver.output();
        if (driver.exitCode() != 0)
            error = "orva-hostdriver failed:\n" + QString::fromStdString(driver.tail());
    }
};

// Draws the references into the test LCD with the firmware's fonts in the emulator's colours and
// language, and puts everything back afterwards.
class Reference {
public:
    explicit Reference(const char* language)
    {
        lcdhost::ensureHeap();
        DRIVER_INSTANCE = &lcdhost::driver();
        const Font start(FONT_STD);
        for (const ColorProfile& p : COLOR_PROFILES)
            if (uint8_t(p.id) == PROFILE)
                CurrentProfile = &p;
        if (std::strcmp(language, "en") != 0)
            active = std::make_unique<textentry::ActiveLanguage>(language);
    }
    ~Reference()
    {
        CurrentProfile = savedProfile;
        DRIVER_INSTANCE = savedDriver;
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

private:
    DisplayDriver* savedDriver = DRIVER_INSTANCE;
    const ColorProfile* savedProfile = CurrentProfile;
    std::unique_ptr<textentry::ActiveLanguage> active;
};

// Statements that save the frame (at once, or once the screen has settled for `settleMs`), or the
// 24 channel values of the last tick, into the run's folder.
inline QString pngNow(const char* name)
{
    return QStringLiteral("png %DIR%/") + name + ".png; ";
}

inline QString png(const char* name, int settleMs = 400)
{
    return QStringLiteral("wait %1; ").arg(settleMs) + pngNow(name);
}

inline QString outputs(const char* name)
{
    return QStringLiteral("outputs %DIR%/") + name + ".txt; ";
}

// The channel values an `outputs` statement saved.
inline std::vector<int> readOutputs(const DriverRun& run, const std::string& name)
{
    std::vector<int> values;
    const QByteArray text = readFileBytes(run.path(name.c_str()) + QStringLiteral(".txt"));
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            values.push_back(line.toInt());
    return values;
}

// The run's model file as the seed placed it, and as the firmware kept it.
inline QByteArray placedModel(const DriverRun& run)
{
    return readFileBytes(run.path("seed") + "/Model/0001Test.jsn");
}

inline QByteArray keptModel(const DriverRun& run)
{
    return readFileBytes(run.path("kept") + "/Model/0001Test.jsn");
}

// The power button held `holdMs`, then "Yes" on the power-off form `waitMs` later, once its keys
// count (2 s after it opens), held as long and said `yeses` times 1.5 s apart; the run waits for
// the firmware to save and end.
inline QString powerOffWith(int holdMs, int waitMs, int yeses)
{
    QString script = QStringLiteral("button pushButton_6 %1; wait %2; ").arg(holdMs).arg(waitMs);
    for (int i = 0; i < yeses; ++i)
        script += QStringLiteral("%1key 5 %2; ").arg(i > 0 ? "wait 1500; " : "").arg(holdMs);
    return script + QStringLiteral("off 10000");
}

// The power button, then "Yes" as soon as it counts.
inline QString powerOff()
{
    return powerOffWith(40, 2500, 1);
}

// The power button, then "Yes" with a second to spare and once more 1.5 s later, should the first
// come before the form takes it.
inline QString powerOffTwice()
{
    return powerOffWith(100, 3500, 2);
}

// From any screen: Menu held (home), then powerOffTwice(); the model is saved and the driver ends.
inline QString powerOffSaving()
{
    return QStringLiteral("key Menu 1500; wait 500; ") + powerOffTwice();
}

// The servo codes of a model's outputs, in output order.
inline std::vector<int16_t> servoCodes(const Model& m)
{
    std::vector<int16_t> codes;
    for (int i = 0; i < m.servos.count; ++i)
        codes.push_back(m.servos.data[i].servoCode);
    return codes;
}

// One key with the pause a gliding list needs, `times` over.
inline QString key(const char* name, int times = 1)
{
    return steps(name, times);
}

}  // namespace driverrun
