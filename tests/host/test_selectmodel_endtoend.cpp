// Model selection end to end through orva-hostdriver on emulated time, over a seed with
// Model/0001Test.jsn (the configured model "Test") and, in a subfolder, another model "Twin" under
// the same base name. The start-up's F3 opens the selection, which saves nothing, and Esc boots
// the configured model. From the menus the list shows its rows, keys and the description pop-up;
// F1 moves, F4 answered No deletes nothing, and F5 answered with the other file makes it the
// current model; the power-off save writes it under a free name and leaves 0001Test.jsn as it
// was, and a boot over the kept folder shows it. A cancelled dialog and a broken file leave the
// list, the latter with its status message.
//
// Reviewers rerun it by hand (SEED as seedTwin below makes it):
//   orva-hostdriver --emulated --seed SEED --boot 0 --keep kept --png frame.png --script
//     "wait 1500; key 5 100; wait 1500; key Menu 60; wait 800; key Enter 60; wait 800;
//      key Enter 60; wait 1500; open Sub/Model/0001Test.jsn; key 5 100; wait 1500"

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "formharness.h"
#include "gui/theme.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstring>
#include <string>

namespace test_selectmodel_endtoend {

namespace {

using driverrun::DriverRun;

// The seed's configuration: the model Test, no fast start (the start-up screen asks).
const QByteArray CONFIG = R"({"version":"4.24","model-File":"0001Test.jsn","language":"en","color":1})";

bool seedTwin(const QString& seed)
{
    return writeFileBytes(seed + "/Config.jsn", CONFIG)
        && writeTestModel(seed + "/Sub",
                          [](Model& m) {
                              m.name.assign("Twin");
                              std::strcpy(m.filename, "0001Test.jsn");  // the same base name
                          })
        && writeFileBytes(seed + "/broken.jsn", R"({"Global": {"Type": "Global", "Name": )");
}

// Past the start-up screen with F5 and, if it asks, the controls check with Ok.
const QString START = QStringLiteral("wait 1500; key 5 100; wait 1500; key 3 100; wait 1500; ");
// From the main screen: Menu, the model menu (its first row), Select Model (the first row there).
const QString TO_SELECTION
    = QStringLiteral("key Menu 60; wait 800; key Enter 60; wait 800; key Enter 60; wait 1500; ");

constexpr uint32_t SAMPLED = 0xFF000000;  // the background as the frame shows it at the box's corner

// The text stands in the frame with its left edge inside the box x0..x1, y0..y1 (line top).
bool shows(const QImage& frame, const char* text, uint8_t uiFont, uint32_t background, QRect box)
{
    const Font_Enum font = Font::getFont(uiFont);
    if (background == SAMPLED)
        background = frame.pixel(box.topLeft()) & 0xFFFFFF;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (formharness::Harness::inkMismatch(frame, x, y, text, font, GetColor(COLOR_TEXT), background)
                == 0)
                return true;
    return false;
}

// Centred on the screen's middle, on a line starting between y0 and y1.
QRect centred(const char* text, uint8_t uiFont, int y0, int y1)
{
    const int x = 240 - Font::getTextWidth(Font::getFont(uiFont), text) / 2;
    return QRect(QPoint(x - 4, y0), QPoint(x + 16, y1));  // the panel's text sits a little right
}

uint32_t panel()
{
    return testgui::rgb(GetColor(COLOR_PANEL));
}

// The second row of the list (its name column), the pop-up beside the first, and the name on the
// main screen's model tile.
const QRect SECOND_ROW(60, 150, 20, 30);
const QRect POPUP_ROW(150, 150, 100, 30);
const QRect TILE_NAME(12, 245, 8, 20);

QStringList modelFiles(const QString& folder)
{
    return QDir(folder + "/Model").entryList({"*.jsn"}, QDir::Files, QDir::Name);
}

}  // namespace

TEST(SelectModelEndToEnd, StartUpSelectionSavesNothingAndEscBootsTheConfiguredModel)
{
    const DriverRun run("en", nullptr,
                        "wait 1500; key 3 100; wait 1500; png %DIR%/selection.png; key Esc 100; wait 1500; "
                        "key 3 100; wait 1500; png %DIR%/home.png",
                        seedTwin);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("selectmodel_e2e_startup", {"selection.png", "home.png"});
    const driverrun::Reference reference("en");
    EXPECT_TRUE(shows(run.frame("selection.png"), "Model 1", 0, panel(), SECOND_ROW));
    EXPECT_TRUE(shows(run.frame("home.png"), "Test", 2, SAMPLED, TILE_NAME));
    // Nothing saved: the folder holds the seed's files as they were.
    EXPECT_EQ(readFileBytes(run.path("kept/Config.jsn")), readFileBytes(run.path("seed/Config.jsn")));
    EXPECT_EQ(readFileBytes(run.path("kept/Model/0001Test.jsn")),
              readFileBytes(run.path("seed/Model/0001Test.jsn")));
}

TEST(SelectModelEndToEnd, AFileFromTheDialogBecomesCurrentAndIsSavedUnderAFreeName)
{
    const QString script = START + TO_SELECTION
        + "png %DIR%/list.png; key 1 100; wait 500; png %DIR%/moved.png; "
        + "key 4 100; wait 500; png %DIR%/question.png; key 1 100; wait 500; "
        + "open Sub/Model/0001Test.jsn; key 5 100; wait 2000; key 3 100; wait 1500; png %DIR%/home.png; "
        + driverrun::powerOffTwice();
    const DriverRun run("en", nullptr, script, seedTwin);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("selectmodel_e2e", {"list.png", "moved.png", "question.png", "home.png"});
    const driverrun::Reference reference("en");

    const QImage list = run.frame("list.png");
    EXPECT_TRUE(shows(list, "Model 1", 0, panel(), SECOND_ROW));
    EXPECT_TRUE(shows(list, "Model 0: Description", 0, panel(), POPUP_ROW));  // the pop-up
    EXPECT_NE(run.frame("moved.png"), list);                                  // the focus went down
    EXPECT_TRUE(shows(run.frame("question.png"), "Really delete?", 2, 0xFFFFFF,
                      centred("Really delete?", 2, 160, 180)));
    EXPECT_TRUE(shows(run.frame("home.png"), "Twin", 2, SAMPLED, TILE_NAME));

    // Saved at power-off under a free name; the other model's file is as it was.
    const QString kept = run.path("kept");
    EXPECT_EQ(readFileBytes(kept + "/Model/0001Test.jsn"),
              readFileBytes(run.path("seed/Model/0001Test.jsn")));
    EXPECT_EQ(modelFiles(kept), (QStringList{"0001Test.jsn", "0001Twin.jsn"}));
    EXPECT_TRUE(readFileBytes(kept + "/Model/0001Twin.jsn").contains("\"Twin\""));
    EXPECT_TRUE(readFileBytes(kept + "/Config.jsn").contains(R"("model-File":"0001Twin.jsn")"));

    // A boot over the kept folder starts with it.
    const DriverRun again("en", nullptr, "wait 1500; png %DIR%/start.png", [&kept](const QString& seed) {
        bool ok = true;
        QDirIterator it(kept, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = seed + "/" + QDir(kept).relativeFilePath(file);
            ok = ok && writeFileBytes(target, readFileBytes(file));
        }
        return ok;
    });
    ASSERT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    again.keepForReview("selectmodel_e2e_again", {"start.png"});
    EXPECT_TRUE(shows(again.frame("start.png"), "Twin", 2, SAMPLED, centred("Twin", 2, 265, 295)));
}

TEST(SelectModelEndToEnd, CancelAndABrokenFileLeaveTheList)
{
    const QString script = START + TO_SELECTION + "open; key 5 100; wait 1000; png %DIR%/cancelled.png; "
        + "open broken.jsn; key 5 100; wait 500; png %DIR%/broken.png";
    const DriverRun run("en", nullptr, script, seedTwin);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    run.keepForReview("selectmodel_e2e_failed", {"cancelled.png", "broken.png"});
    const driverrun::Reference reference("en");
    EXPECT_TRUE(shows(run.frame("cancelled.png"), "Model 1", 0, panel(), SECOND_ROW));
    const QImage broken = run.frame("broken.png");
    EXPECT_TRUE(shows(broken, "Model 1", 0, panel(), SECOND_ROW));
    EXPECT_NE(broken, run.frame("cancelled.png"));  // the status message
    // Neither touched a file.
    EXPECT_EQ(readFileBytes(run.path("kept/Model/0001Test.jsn")),
              readFileBytes(run.path("seed/Model/0001Test.jsn")));
}

}  // namespace test_selectmodel_endtoend
