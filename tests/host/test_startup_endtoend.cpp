// The power-on screen and the controls-layout warning end to end through orva-hostdriver, over
// the default configuration (no fast start): the screen counts down and, unanswered, switches the
// transmitter off so that the program ends by itself; F5 goes on; a seeded model shows its name
// and description; a model made with other control types gets the warning, whose marks blink,
// and whose Ok goes on and Off ends the program. Frames are saved by the scripts' png statements
// and compared with the texts drawn here by the same fonts.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "forms/formpower.h"
#include "model/config.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace test_startup_endtoend {

namespace {

// A form without a title: 460 x 375 at (10, 50), under the 40 px header.
constexpr int FORM_X = 10;
constexpr int FORM_Y = 50;
constexpr int FORM_W = 460;
constexpr int FRAMES = 26;  // one every 500 ms: longer than the countdown

// One run of the driver over a fresh folder, optionally seeded with ./Model/0001Test.jsn (the
// model the default configuration names). "%DIR%" in the script names the run's folder.
struct StartupRun {
    QTemporaryDir dir;
    QString output;
    int exitCode = -1;

    StartupRun(const std::function<void(Model&)>& model, QString script, int bootMs = 2500)
    {
        QStringList args{"--emulated", "--boot", QString::number(bootMs)};
        if (model) {
            if (!writeTestModel(path("seed"), model)) {
                output = "cannot seed";
                return;
            }
            args << "--seed" << path("seed");
        }
        script.replace(QStringLiteral("%DIR%"), dir.path());
        args << "--script" << script << "--png" << path("final.png");
        ChildProcess driver;
        driver.start(testpaths::hostDriver(), childArguments(args));
        if (driver.waitForFinished(180000) && driver.normalExit())
            exitCode = driver.exitCode();
        output = QString::fromStdString(driver.tail());
    }

    QString path(const char* name) const { return dir.path() + "/" + name; }
    QImage frame(const QString& name) const
    {
        return QImage(dir.path() + "/" + name).convertToFormat(QImage::Format_RGB32);
    }
    // Into the folder ORVA_TEST_FRAMES names, when it names one.
    void keepForReview(const QString& name, const char* as) const
    {
        const QString folder = qEnvironmentVariable("ORVA_TEST_FRAMES");
        if (folder.isEmpty())
            return;
        QFile::remove(folder + "/" + as);
        QFile::copy(dir.path() + "/" + name, folder + "/" + as);
    }
};

uint32_t panel()
{
    return testgui::rgb(GetColor(COLOR_PANEL));
}

bool textShown(const QImage& frame, int x, int y, const char* text, Font_Enum font, uint32_t background,
               uint32_t colour = GetColor(COLOR_TEXT))
{
    return formharness::Harness::textMismatch(frame, x, y, text, font, colour, background) == 0;
}

int questionY()
{
    return FORM_Y + 220 + Font::getFontHeight(Font::getFont(2)) + Font::getFontHeight(Font::getFont(0));
}

// Over its own ink: a description's descenders reach into the question's line box.
bool questionShown(const QImage& frame)
{
    const Font_Enum font = Font::getFont(2);
    const char* q = "Start transmitter?";
    return formharness::Harness::inkMismatch(frame, FORM_X + (FORM_W - Font::getTextWidth(font, q)) / 2,
                                             questionY(), q, font, GetColor(COLOR_TEXT), panel())
        == 0;
}

// The countdown digit on the question's line; 0 for none.
int digitShown(const QImage& frame)
{
    const Font_Enum font = Font::getFont(2);
    for (int d = 1; d <= 9; ++d) {
        const std::string s = std::to_string(d);
        if (textShown(frame, FORM_X + FORM_W - 5 - Font::getTextWidth(font, s.c_str()), questionY(),
                      s.c_str(), font, panel()))
            return d;
    }
    return 0;
}

QString framesEvery500ms(int count)
{
    QString script;
    for (int i = 0; i < count; ++i)
        script += QStringLiteral("png %DIR%/f%1.png; wait 500; ").arg(i);
    return script;
}

// The mark of control `id` on the warning's picture, centred in the form's 460 x 375.
QRect markOf(int id)
{
    uint8_t count = 0;
    const int16_t* m = FormViolated::getPositions(&count) + (id - 1) * 4;
    return QRect(FORM_X + (460 - 448) / 2 + m[0], FORM_Y + (375 - 368) / 2 + m[1], m[2], m[3]);
}

// Sc (id 11) stored as a push button, unlike the transmitter's.
void controlsDiffer(Model& m)
{
    ControlSuplement sc;
    sc.controlId = 11;
    sc.conType = CONTROL_BUTTON;
    m.controls.append(sc);
}

// Pixels below the header that differ between two frames, inside and outside `mark`.
struct Difference {
    int inside = 0;
    int outside = 0;
};
Difference difference(const QImage& a, const QImage& b, const QRect& mark)
{
    Difference d;
    for (int y = 40; y < 480; ++y)
        for (int x = 0; x < 480; ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++(mark.contains(x, y) ? d.inside : d.outside);
    return d;
}

}  // namespace

TEST(StartupEndToEnd, UnansweredScreenCountsDownAndTheProgramEndsByItself)
{
    const StartupRun run(nullptr, framesEvery500ms(FRAMES) + "off 30000", 500);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();  // "off": the firmware thread returned
    const driverrun::Reference reference("en");

    // Frames in time order: the question stands with no digit, then the digits count down to
    // the end.
    std::vector<int> digits;
    int withoutDigit = 0;
    for (int i = 0; i < FRAMES; ++i) {
        const QImage frame = run.frame(QStringLiteral("f%1.png").arg(i));
        ASSERT_FALSE(frame.isNull()) << i;
        if (!questionShown(frame))
            continue;
        const int d = digitShown(frame);
        if (d == 0) {
            EXPECT_TRUE(digits.empty()) << "a frame without a digit after the digits, " << i;
            ++withoutDigit;
        } else {
            EXPECT_LE(d, 5) << i;
            if (!digits.empty()) {
                EXPECT_LE(d, digits.back()) << i;
            }
            digits.push_back(d);
            run.keepForReview(QStringLiteral("f%1.png").arg(i),
                              d == digits.front() ? "startup_e2e_first_digit.png"
                                                  : "startup_e2e_last_digit.png");
        }
    }
    // The window shows the last frame it painted once the firmware has ended, so the screen's
    // last second may stand in the frames that follow.
    EXPECT_GT(withoutDigit, 0);
    ASSERT_GE(digits.size(), 2u);
    EXPECT_LT(digits.back(), digits.front());  // at two moments, two digits
}

TEST(StartupEndToEnd, F5GoesOnAndTheNamedModelIsShown)
{
    const StartupRun run([](Model& m) { m.desc.assign("Two metres span"); },
                         "png %DIR%/start.png; key 5 100; wait 11000; running; png %DIR%/late.png");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();  // "running" held after 11 s
    run.keepForReview("start.png", "startup_e2e_model.png");
    const driverrun::Reference reference("en");
    const QImage start = run.frame("start.png");
    ASSERT_TRUE(questionShown(start));
    const Font_Enum name = Font::getFont(2), description = Font::getFont(0);
    const int y = FORM_Y + 220;
    EXPECT_TRUE(
        textShown(start, FORM_X + (480 - Font::getTextWidth(name, "Test")) / 2, y, "Test", name, panel()));
    EXPECT_TRUE(textShown(start, FORM_X + (480 - Font::getTextWidth(description, "Two metres span")) / 2,
                          y + Font::getFontHeight(name), "Two metres span", description, panel(),
                          0xFF777777u));
    EXPECT_FALSE(questionShown(run.frame("late.png")));
}

TEST(StartupEndToEnd, ControlsWarningBlinksItsMarksAndOkGoesOn)
{
    QString script = "png %DIR%/start.png; key 5 100; wait 800; ";
    for (int i = 0; i < 6; ++i)
        script += QStringLiteral("png %DIR%/w%1.png; wait 250; ").arg(i);
    script += "key 3 100; wait 800; running; png %DIR%/after.png";
    const StartupRun run(controlsDiffer, script);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const driverrun::Reference reference("en");
    ASSERT_TRUE(questionShown(run.frame("start.png")));

    // Every frame shows the warning; they differ in the mark of Sc only, which blinks: a frame
    // of the other phase than the first has the mark's colour blended over the picture, or the
    // first has.
    const QRect mark = markOf(11);
    const uint32_t colour = withAlpha(GetColor(COLOR_ALERT), 0xDD);
    const QImage first = run.frame("w0.png");
    int samePhase = 0, otherPhase = 0;
    for (int i = 0; i < 6; ++i) {
        const QImage w = run.frame(QStringLiteral("w%1.png").arg(i));
        const Difference d = difference(first, w, mark);
        EXPECT_EQ(d.outside, 0) << i;
        if (d.inside == 0) {
            ++samePhase;
            continue;
        }
        ++otherPhase;
        int overFirst = 0, overThis = 0;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x) {
                overFirst
                    += (w.pixel(x, y) & 0xFFFFFF) == testgui::blend(colour, first.pixel(x, y) & 0xFFFFFF);
                overThis
                    += (first.pixel(x, y) & 0xFFFFFF) == testgui::blend(colour, w.pixel(x, y) & 0xFFFFFF);
            }
        EXPECT_EQ(std::max(overFirst, overThis), mark.width() * mark.height()) << i;
    }
    run.keepForReview("w0.png", "startup_e2e_warning0.png");
    run.keepForReview("w1.png", "startup_e2e_warning1.png");
    EXPECT_GT(samePhase, 0);
    EXPECT_GT(otherPhase, 0) << "both blink phases among six frames 250 ms apart";

    // Ok went on to the main screen: the picture is gone.
    const Difference after = difference(first, run.frame("after.png"), mark);
    EXPECT_GT(after.outside, 20000);
}

TEST(StartupEndToEnd, ControlsWarningOffEndsTheProgram)
{
    const StartupRun run(controlsDiffer, "key 5 100; wait 800; png %DIR%/warning.png; key 1 100; off 20000");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();  // "off": the firmware thread returned
    // The warning stood: the white panel around the picture.
    const QImage warning = run.frame("warning.png");
    EXPECT_EQ(warning.pixel(FORM_X + 2, FORM_Y + 100) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(warning.pixel(FORM_X + 2, FORM_Y + 300) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace test_startup_endtoend
