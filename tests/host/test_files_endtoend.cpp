// The file chooser and the telemetry picker end to end through orva-hostdriver: a seeded
// temporary user-data folder with the model file and ./Img (pictures, a subfolder, hidden and
// long names), the test screen "files" in place of the main screen, keys into the real window.
// The chooser walks into the subfolder and out, pages, deletes a picture after the question and
// picks another; then a value is picked from the model's telemetry lists. Frames are checked and
// the deleted file is gone from the folder.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "filesscreen.h"
#include "gui/theme.h"

#include <gtest/gtest.h>

namespace test_files_endtoend {

using driverrun::keys;
using driverrun::repeat;
using formharness::Harness;

namespace {

bool seedPictures(const QString& seed)
{
    QDir root(seed);
    if (!root.mkpath("Img/Sub"))
        return false;
    QStringList names
        = {"a.png", "b.jpg", "c.jpeg", ".hidden.png", "averyverylongname.png", "Sub/in.png", "notes.txt"};
    for (int i = 0; i < 25; ++i)
        names << QString("p%1.png").arg(i, 2, 10, QChar('0'));
    for (const QString& n : names)
        if (!writeFileBytes(seed + "/Img/" + n, "picture"))
            return false;
    return true;
}

using testgui::roleRgb;

// Pixels of the role's colour in the delete key's slot (soft key 4).
int deleteKeyInk(const QImage& frame, ColorRole role)
{
    const int slot = (460 - 20) / 5;
    const int x0 = 10 + 3 * (slot + 5);
    int n = 0;
    for (int y = 440; y < 472; ++y)
        for (int x = x0 + 4; x < x0 + slot - 4; ++x)
            n += (frame.pixel(x, y) & 0xFFFFFF) == roleRgb(role);
    return n;
}

}  // namespace

TEST(FilesEndToEnd, ChooseDeleteAndPickThroughTheRealWindow)
{
    const QString script
        // The chooser on ./Img: into Sub and back out with Esc.
        = keys({"Enter", "Up", "Up", "Enter"}) + "wait 300; png %DIR%/sub.png; "
        + keys({"Esc"})
        // From Sub (row 3) down to Next: page two, on its Back row.
        + repeat("Up", 18) + keys({"Enter"})
        + "wait 300; png %DIR%/page2.png; "
        // Its first picture, p14.png, deleted after the question. The listing comes back on the
        // page of the remembered Sub, its Next row focused.
        + keys({"Up"}) + "wait 300; png %DIR%/file.png; " + keys({"4"}) + "wait 300; png %DIR%/question.png; "
        + keys({"5"})
        + "wait 300; png %DIR%/deleted.png; "
        // Next again, and p15.png chosen.
        + keys({"Enter", "Up", "Enter"})
        // The telemetry field: its picker's System category, then Voltage Rx.
        + keys({"Up", "Enter", "Up", "Enter"}) + "wait 300; png %DIR%/telemetry.png; "
        + keys({"Up", "Up", "Enter"}) + "wait 300; ";
    const driverrun::DriverRun run("en", "files", script, seedPictures);
    run.keepForReview("files",
                      {"sub.png", "page2.png", "question.png", "deleted.png", "telemetry.png", "final.png"});
    ASSERT_EQ(run.error, QString());
    const driverrun::Reference reference("en");

    // The delete key: greyed on the Back and Next rows, drawn in the key colours on a picture.
    EXPECT_EQ(deleteKeyInk(run.frame("page2.png"), COLOR_KEY_ALT_TEXT), 0);
    EXPECT_GT(deleteKeyInk(run.frame("file.png"), COLOR_KEY_ALT_TEXT), 5);
    EXPECT_EQ(deleteKeyInk(run.frame("deleted.png"), COLOR_KEY_ALT_TEXT), 0);
    // The question and the telemetry picker stood on top.
    EXPECT_NE(run.frame("question.png"), run.frame("file.png"));
    EXPECT_NE(run.frame("telemetry.png"), run.frame("deleted.png"));

    const QString kept = run.path("kept");
    EXPECT_FALSE(QFile::exists(kept + "/Img/p14.png"));
    EXPECT_TRUE(QFile::exists(kept + "/Img/p15.png"));
    EXPECT_TRUE(QFile::exists(kept + "/Img/Sub/in.png"));

    const QImage final = run.frame("final.png");
    const int x = 10 + FilesScreen::VALUES_X, y = 40 + 10 + FilesScreen::VALUES_Y;
    EXPECT_EQ(Harness::textMismatch(final, x, y, "./Img/p15.png Voltage Rx", FONT_STD, GetColor(COLOR_TEXT),
                                    roleRgb(COLOR_BACKGROUND)),
              0);
}

}  // namespace test_files_endtoend
