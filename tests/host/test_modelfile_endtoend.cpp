// End to end through the command-line driver (orva-hostdriver): a user-data
// folder whose Config.jsn names the full-feature telemetry and sound model
// boots, runs and is switched off with "Yes" on the power-off form. The model
// file that the power-off save writes holds those sections exactly as they
// were, and nothing is left in ./tmp.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "../model/fixtures/telemetrysound_full.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model.h"

namespace test_modelfile_endtoend {

namespace {

// The members of a model file's root object, by name, with their values' exact text.
std::map<std::string, std::string> topLevelMembers(const std::string& doc)
{
    std::map<std::string, std::string> members;
    int depth = 0;
    bool inString = false;
    bool atName = true;  // at depth 1: the next string is a member's name
    size_t nameAt = 0, valueAt = 0;
    std::string name;
    for (size_t i = 0; i < doc.size(); i++) {
        const char c = doc[i];
        if (inString) {
            if (c == '\\')
                i++;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            nameAt = i + 1;
        } else if (c == ':' && depth == 1 && atName) {
            name = doc.substr(nameAt, i - 1 - nameAt);
            valueAt = i + 1;
            atName = false;
        } else if (c == '{' || c == '[') {
            depth++;
        } else if ((c == ',' && depth == 1) || ((c == '}' || c == ']') && --depth == 0)) {
            members[name] = doc.substr(valueAt, i - valueAt);
            atName = true;
        }
    }
    return members;
}

// ./Model/full.jsn as a save writes the fixture, and the default Config.jsn naming it.
void seedFolder(const QString& folder)
{
    ASSERT_TRUE(QDir().mkpath(folder + "/Model"));
    ASSERT_TRUE(writeFileBytes(folder + "/Model/full.jsn",
                               QByteArray::fromStdString(telemetrysound::fullDocument())));
    const QString previous = QDir::currentPath();
    const uint8_t profile = config.colorProfile;
    ASSERT_TRUE(QDir::setCurrent(folder));
    {
        Model m(24);
        EXPECT_EQ(m.load("full.jsn", false), 0);
        EXPECT_EQ(m.save(true), 0);
    }
    QDir::setCurrent(previous);
    config.colorProfile = profile;
    SetColorProfile(profile);

    QByteArray settings = readFileBytes(QStringLiteral(":/Resources/Config.jsn"));
    ASSERT_TRUE(settings.contains(R"("model-File":"0001Test.jsn")"));
    settings.replace(R"("model-File":"0001Test.jsn")", R"("model-File":"full.jsn")");
    ASSERT_TRUE(writeFileBytes(folder + "/Config.jsn", settings));
}

}  // namespace

TEST(ModelFileEndToEnd, PowerOffSaveKeepsTheTelemetryAndSoundSectionsAsTheyWere)
{
    QTemporaryDir work;
    const QString seed = work.path() + "/seed";
    seedFolder(seed);
    const std::string saved = readFileBytes(seed + "/Model/full.jsn").toStdString();
    ASSERT_FALSE(saved.empty());
    // A line break the writer never writes shows that the power-off save rewrote the file.
    ASSERT_TRUE(writeFileBytes(seed + "/Model/full.jsn", QByteArray::fromStdString(saved + "\n")));

    // F5 past the start-up screen, F3 to take the controls as this transmitter has them (the file
    // was written by another process), then Power and "Yes" once the form's 2 s delay is over.
    // The driver runs on emulated time, so the waits hold on any machine; a second "Yes" answers
    // the form if the first came during its delay, and is ignored otherwise.
    const driverrun::DriverRun run(
        2500, "key 5 100; wait 1500; key 3 100; wait 1500; " + driverrun::powerOffTwice(), seed);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const QString out = run.path("kept");

    const std::string after = readFileBytes(out + "/Model/full.jsn").toStdString();
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.back(), '\n');
    EXPECT_FALSE(QFile::exists(out + "/tmp"));
    EXPECT_TRUE(readFileBytes(out + "/Config.jsn").contains(R"("model-File":"full.jsn")"));
    std::map<std::string, std::string> before = topLevelMembers(saved);
    std::map<std::string, std::string> now = topLevelMembers(after);
    EXPECT_EQ(before.size(), 31u);
    for (const telemetrysound::Member& m : telemetrysound::members()) {
        EXPECT_EQ(before[m.name], m.value) << m.name;
        EXPECT_EQ(now[m.name], m.value) << m.name;
    }
}

}  // namespace test_modelfile_endtoend
