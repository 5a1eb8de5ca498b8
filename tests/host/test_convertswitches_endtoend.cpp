// The controls assignment end to end through orva-hostdriver on emulated time: the configured
// model's file was written by the twelve-switch handheld (another file version, with Sb and Sc
// in each other's places), so the main screen opens "Controls assignment" at once. One row is
// given another control, F5 and Yes apply, and Power with F5 switches off: the saved model has
// its uses moved and carries this file version.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "formharness.h"
#include "model/config.h"
#include "model/formconvertswitches.h"
#include "model/model_save_load.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

namespace test_convertswitches_endtoend {

using driverrun::keys;

namespace {

constexpr int16_t SB = 10;
constexpr int16_t SC = 11;
constexpr int16_t SD = 12;
constexpr int LAYOUT_TB12 = 3865;

// The seeded model: the trainer switch on Sb, the logging switch on Sc, in a file of the
// handheld's version.
bool seedOtherVersion(const QString& seed)
{
    const QString file = seed + "/Model/0001Test.jsn";
    QFile::remove(file);  // the plain one the run seeded: the writer would take the next name
    const bool written = writeTestModel(seed, [](Model& m) {
        m.trainerSwitch.setSwitchFunc(int8_t(SB - 1), SB, 3000);
        m.loggingSwitch.setSwitchFunc(int8_t(SC - 1), SC, 3000);
    });
    QByteArray text = readFileBytes(file);
    const QByteArray ours = "\"Version\":" + QByteArray::number(MODEL_FILE_VERSION);
    if (!written || !text.contains(ours))
        return false;
    text.replace(ours, "\"Version\":" + QByteArray::number(LAYOUT_TB12));
    return writeFileBytes(file, text);
}

// The form's content area: below the 40-pixel header and the form's title.
int contentTop()
{
    return 50 + Font::getFontHeight(Font::getFont(2)) + 25;
}

// The text's ink at x on some line from y on (within `lines` pixels), in `ink` over `panel`.
bool shownFrom(const QImage& frame, int x, int y, int lines, const char* text, int font, ColorRole ink,
               ColorRole panel = COLOR_BAR)
{
    for (int at = y; at < y + lines; at++)
        if (formharness::Harness::inkMismatch(frame, x, at, text, Font::getFont(uint8_t(font)), GetColor(ink),
                                              testgui::rgb(GetColor(panel)))
            == 0)
            return true;
    return false;
}

}  // namespace

TEST(ConvertSwitchesEndToEnd, AFileOfAnotherVersionIsConvertedBeforeItFlies)
{
    // The form first; then the first row, Sb (preset to Sc), one choice on, to Sd; F5 asks, F5 is
    // Yes; Power and F5 switch off, saving the model.
    QString script = QStringLiteral("wait 3000; png %DIR%/form.png; ");
    script += keys({"Enter", "Up", "Enter"}) + QStringLiteral("png %DIR%/moved.png; ");
    script += keys({"5"}) + QStringLiteral("wait 300; png %DIR%/asked.png; ");
    script += keys({"5"}) + QStringLiteral("wait 1000; png %DIR%/main.png; ");
    // The power button; the power-off form takes its keys after 2 s.
    script += driverrun::powerOff();
    const driverrun::DriverRun run("en", nullptr, script, seedOtherVersion);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("convertswitches", {"form.png", "moved.png", "asked.png", "main.png"});

    const driverrun::Reference reference("en");
    // The title; the captions; the rows of Sb (focused, preset to Sc) and Sc; the uses of Sb.
    const QImage form = run.frame("form.png");
    const int top = contentTop();
    EXPECT_TRUE(shownFrom(form, 22, 60, 1, "Controls assignment", 2, COLOR_BAR_TEXT));
    EXPECT_TRUE(shownFrom(form, 17, top, 12, "Control", 1, COLOR_TEXT));
    EXPECT_TRUE(shownFrom(form, 202, top, 12, "Function", 1, COLOR_TEXT));
    EXPECT_TRUE(shownFrom(form, 17, top + 20, 60, "Sc", 1, COLOR_TEXT));
    EXPECT_TRUE(shownFrom(form, 195, top + 20, 20, "Trainer switch", 0, COLOR_BAR_TEXT));
    EXPECT_FALSE(shownFrom(form, 195, top + 20, 60, "Start-Logging switch", 0, COLOR_BAR_TEXT));

    const QByteArray saved = driverrun::keptModel(run);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.contains("\"Version\":" + QByteArray::number(MODEL_FILE_VERSION)));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(run.path("kept")));
    Model m(24);
    EXPECT_EQ(m.load("0001Test.jsn", false), 0);
    QDir::setCurrent(previous);
    EXPECT_EQ(m.transmitterDifferent, 0);
    EXPECT_EQ(m.trainerSwitch.id, SD);
    EXPECT_EQ(m.loggingSwitch.id, SB);
}

}  // namespace test_convertswitches_endtoend
