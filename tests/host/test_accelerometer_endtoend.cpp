// The accelerometer screen end to end through the command-line driver (orva-hostdriver) on
// emulated time, over a folder with a placed model: Menu, Advanced Properties, Accelerometer
// reached by keys; a dead zone and the pitch offset edited by keys; the P1 slider (the
// accelerometer's x input) moves the marker of the attitude plot. F5 closes the screen, and after
// power-off the kept model file's "Accel" holds the edits and keeps the rest.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "model/model.h"

namespace test_accelerometer_endtoend {

using driverrun::keys;
using driverrun::repeat;

namespace {

// Where the attitude view draws its plot of the accelerometer's x and y inputs, left of the bars.
const QRect PLOT(20, 120, 170, 170);
constexpr int PLOT_HALF_WIDTH = 70;  // pixels from the plot's centre to its edge, for 4000
constexpr int P1_MOVED = 3000;       // the slider position, as the accelerometer's x input

// The centre of the plot's marker: the one 3 x 3 block of the focus colour in the plot; (-1, -1)
// without one.
QPoint markerCentre(const QImage& frame, uint32_t focus)
{
    auto isFocus = [&](int x, int y) { return (frame.pixel(x, y) & 0xFFFFFF) == focus; };
    for (int y = PLOT.top() + 1; y < PLOT.bottom(); ++y)
        for (int x = PLOT.left() + 1; x < PLOT.right(); ++x) {
            bool block = true;
            for (int dy = -1; dy <= 1 && block; ++dy)
                for (int dx = -1; dx <= 1 && block; ++dx)
                    block = isFocus(x + dx, y + dy);
            if (block)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// The array stored under `key` in the model file's "Accel" section, blanks removed.
QString accelArray(const QString& model, const char* key)
{
    const QRegularExpression re(QStringLiteral(R"("Accel".*?"%1":\s*\[([^\]]*)\])").arg(QLatin1String(key)),
                                QRegularExpression::DotMatchesEverythingOption);
    return re.match(model).captured(1).remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
}

// The placed model in place of the plain one.
bool seedModel(const QString& seed)
{
    return QFile::remove(seed + "/Model/0001Test.jsn") && writeTestModel(seed, [](Model& m) {
               m.accel.axes[0].neutral = 5;  // the pitch offset
               m.accel.axes[2].rate = 150;   // kept: no field of it is touched
               m.accel.axes[1].filter = 4;
           });
}

}  // namespace

TEST(AccelerometerEndToEnd, KeysEditTheSettingsTheSliderMovesTheMarkerAndTheModelFileKeepsThem)
{
    const QString script = driverrun::pastStartUp()
        // Menu, Advanced Properties (the third row), Accelerometer (its tenth); Up walks down.
        + keys({"Menu", "Up", "Up", "Enter"}) + repeat("Up", 9) + keys({"Enter"})
        + "wait 300; png %DIR%/1_form.png; "
        // The pitch offset, 5 -> 7; up to the dead-zone row, into it, on to y, 0 -> 3, out.
        + repeat("Up", 3) + keys({"Enter", "Up", "Up", "Enter"}) + keys({"Down", "Enter", "Up", "Enter"})
        + keys({"Up", "Up", "Up", "Enter", "Esc"})
        + "wait 300; png %DIR%/2_edited.png; "
        // F1: the attitude view; P1 moves its marker.
        + keys({"1"}) + "wait 300; png %DIR%/3_attitude.png; "
        + QStringLiteral("slider chan1Slider %1; wait 300; png %DIR%/4_moved.png; ").arg(P1_MOVED)
        // F5 closes the screen, Esc twice home; Power, and F5 ("Yes") saves and switches off.
        + keys({"5", "Esc", "Esc"}) + "button pushButton_6 100; wait 3500; png %DIR%/5_power.png; "
        + keys({"5"}) + "off 10000";
    const driverrun::DriverRun run("en", nullptr, script, seedModel);
    run.keepForReview("accelerometer",
                      {"1_form.png", "2_edited.png", "3_attitude.png", "4_moved.png", "5_power.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    // The rows show the edits.
    const QRect rows(0, 110, 300, 300);
    EXPECT_NE(run.frame("1_form.png").copy(rows), run.frame("2_edited.png").copy(rows));
    // P1 at 3000 moves the marker 3000 / 4000 of the plot's half width to the right of where it
    // rested; the y input stays.
    const uint32_t focus = testgui::roleRgb(COLOR_FOCUS);
    const QPoint rest = markerCentre(run.frame("3_attitude.png"), focus);
    const QPoint moved = markerCentre(run.frame("4_moved.png"), focus);
    ASSERT_NE(rest, QPoint(-1, -1));
    EXPECT_EQ(moved - rest, QPoint(PLOT_HALF_WIDTH * P1_MOVED / 4000, 0));

    const QString model = QString::fromUtf8(driverrun::keptModel(run));
    ASSERT_TRUE(model.contains(QLatin1String("\"Accel\""))) << model.left(400).toStdString();
    EXPECT_EQ(accelArray(model, "DeadZ"), QStringLiteral("0,3,0"));
    EXPECT_EQ(accelArray(model, "NeutrZ"), QStringLiteral("7,0,0"));
    EXPECT_EQ(accelArray(model, "Rate"), QStringLiteral("100,100,150"));
    EXPECT_EQ(accelArray(model, "Filter"), QStringLiteral("1,4,1"));
}

}  // namespace test_accelerometer_endtoend
