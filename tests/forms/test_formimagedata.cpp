// The image viewer in the harness over a temporary user-data folder with pictures the tests make:
// stepping order and wrap-around, the first key only bringing the soft keys back, the fade-in and
// the 5-second slides on virtual time, ./Images.jsn written only when it should be, and hostile
// files (broken, truncated, huge, links, FIFOs) giving the error line instead of a crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "formharness.h"
#include "forms/formimagedata.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/theme.h"
#include "model/config.h"
#include "picturefiles.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
#include "screentext.h"
#include "tempuserdir.h"
#include "testcomponents.h"

namespace test_formimagedata {

using formharness::Harness;

namespace {

constexpr uint32_t TICK = Harness::TICK_MS;

// Three pictures of three colours in ./Img, named in mixed case, with things beside them that
// are no pictures to show.
void putPictures(const TempUserDir& dir)
{
    dir.writeFile("Img/a.png", solidPng(100, 60, 255, 0, 0));
    dir.writeFile("Img/B.jpg", encodeJpeg(80, 40, 0, 255, 0));
    dir.writeFile("Img/c.JPEG", encodeJpeg(64, 64, 0, 0, 255));
    dir.writeFile("Img/notes.txt", "not a picture");
    dir.writeFile("Img/.hidden.png", solidPng(4, 4, 1, 2, 3));
    std::filesystem::create_directories("Img/folder.png");
    std::filesystem::create_symlink("a.png", "Img/link.png");
    ASSERT_EQ(mkfifo("Img/fifo.png", 0600), 0);
}

FormImageData* viewer()
{
    return static_cast<FormImageData*>(Harness::top());
}

}  // namespace

TEST(FormImageData, StepsThroughThePicturesIgnoringCaseAndWrapsAround)
{
    Harness h;
    putPictures(h.folder());
    // The first key only shows the soft keys; then F3 three times, F2 twice, the rotary once each
    // way. Keys come 200 ms apart, each after the screen was drawn.
    const uint32_t keys[] = {KEY_3, KEY_3, KEY_3, KEY_3, KEY_2, KEY_2, KEY_UP, KEY_DOWN};
    const char* expected[] = {"Img/a.png",  "Img/B.jpg", "Img/c.JPEG", "Img/a.png",
                              "Img/c.JPEG", "Img/B.jpg", "Img/c.JPEG", "Img/B.jpg"};
    std::vector<std::string> seen;
    uint32_t t = 200;
    for (uint32_t k : keys) {
        h.press(k, t, 40);
        t += 200;
    }
    h.onPause = [&] {
        if (h.now() % 200 == 100 && h.now() > 200 && h.now() < t)
            seen.push_back(viewer()->currentPath().text);
    };
    h.run(new FormImageData("Img/a.png"), int(t / TICK));
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(viewer()->errorCode(), 0);
}

TEST(FormImageData, TheFirstKeyOnlyShowsTheKeysThatHideTwoSecondsAfterTheLast)
{
    Harness h;  // with a status bar
    putPictures(h.folder());
    Form* const header = h.header();
    struct Sample {
        uint32_t at;
        bool keys;
        bool headerShown;
        int16_t height;
        uint8_t border;
        uint8_t powerBlocked;
        std::string path;
    };
    std::vector<Sample> samples;
    h.press(KEY_ESC, 200, 40);  // shows the keys, does not close
    h.press(KEY_UP, 1000, 40);  // the rotary steps without further ado
    h.onPause = [&] {
        // The key's release counts as its last moment: hidden 100 ticks after 1040.
        if (h.now() == 100 || h.now() == 300 || h.now() == 1100 || h.now() == 3000 || h.now() == 3040) {
            FormImageData* v = viewer();
            samples.push_back({h.now(), v->keysShown(), FormManager::instance()->getHeader() == header,
                               v->usableHeight, v->border, powerFormDisabled, v->currentPath().text});
        }
    };
    h.run(new FormImageData("Img/a.png"), 200);
    ASSERT_EQ(samples.size(), 5u);
    const Sample want[] = {
        {100, false, false, 480, 0, 1, "Img/a.png"},  {300, true, true, 395, 10, 0, "Img/a.png"},
        {1100, true, true, 395, 10, 0, "Img/B.jpg"},  {3000, true, true, 395, 10, 0, "Img/B.jpg"},
        {3040, false, false, 480, 0, 1, "Img/B.jpg"},
    };
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(want[i].at);
        EXPECT_EQ(samples[i].keys, want[i].keys);
        EXPECT_EQ(samples[i].headerShown, want[i].headerShown);
        EXPECT_EQ(samples[i].height, want[i].height);
        EXPECT_EQ(samples[i].border, want[i].border);
        EXPECT_EQ(samples[i].powerBlocked, want[i].powerBlocked);
        EXPECT_EQ(samples[i].path, want[i].path);
    }
    h.closeAll();
    // Closing puts the status bar back and lets the power key work again.
    EXPECT_EQ(FormManager::instance()->getHeader(), header);
    EXPECT_EQ(powerFormDisabled, 0);
}

TEST(FormImageData, NewSlidesFadeInEveryFiveSecondsAndManualStepsKeepTheOpacity)
{
    Harness h(false);
    putPictures(h.folder());
    struct Sample {
        uint32_t at;
        uint16_t fade;
        std::string path;
    };
    std::vector<Sample> samples;
    uint32_t faint = 0, full = 0, left = 0, edge = 0;
    h.press(KEY_UP, 7000, 40);  // by hand, at full opacity
    h.onPause = [&] {
        FormImageData* v = viewer();
        samples.push_back({h.now(), v->opacity(), v->currentPath().text});
        if (h.now() == 3 * TICK)
            faint = h.pixel(240, 240);
        if (h.now() == 100 * TICK) {
            full = h.pixel(240, 240);
            edge = h.pixel(190, 210);
            left = h.pixel(189, 240);
            EXPECT_TRUE(h.saveFrame("formimagedata_full"));
        }
    };
    h.run(new FormImageData("Img/a.png"), 7200 / TICK);
    // 5 more every tick up to 255, from 0 again for the slide at 5000 ms; the key at 7000 ms keeps
    // the opacity.
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.at);
        const int ticks = int(s.at / TICK);
        if (s.at < 5000) {
            EXPECT_EQ(s.fade, std::min(255, 5 * ticks));
            EXPECT_EQ(s.path, "Img/a.png");
        } else if (s.at < 7000) {
            EXPECT_EQ(s.fade, std::min(255, 5 * (ticks - 250)));
            EXPECT_EQ(s.path, "Img/B.jpg");
        } else if (s.at >= 7040) {
            EXPECT_EQ(s.fade, 255);
            EXPECT_EQ(s.path, "Img/c.JPEG");
        }
    }
    // The red picture, 100 x 60, centred on the 480 x 480 screen: faint while it fades in.
    EXPECT_EQ(full, 0xFF0000u);
    EXPECT_EQ(edge, 0xFF0000u);
    EXPECT_NE(left, 0xFF0000u);
    EXPECT_NE(faint, full);
    EXPECT_NE(faint, left);
}

TEST(FormImageData, AFolderWithoutPicturesShowsTheMenuAndTheKeys)
{
    // Opened on a file that is no picture (its failure shows), and on the default folder of a
    // fresh user-data folder or an empty one: no picture, so no failure to report either.
    struct Case {
        const char* name;
        const char* startPath;
        bool makeFolder;
        bool failureShown;
    };
    const Case cases[] = {{"a text file", "Img/readme.txt", true, true},
                          {"fresh, no ./Img", nullptr, false, false},
                          {"an empty ./Img", nullptr, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.makeFolder) {
            std::filesystem::create_directories("Img");
            h.folder().writeFile("Img/readme.txt", "no pictures here");
        }
        FormImageData* opened = new FormImageData(c.startPath);
        EXPECT_TRUE(opened->menuShown());
        EXPECT_TRUE(opened->keysShown());
        EXPECT_TRUE(opened->picture().isEmpty());
        EXPECT_EQ(opened->errorCode() != 0, c.failureShown);
        h.onPause = [&] {
            if (h.now() == 10 * TICK) {
                EXPECT_TRUE(h.saveFrame("formimagedata_empty"));
            }
        };
        h.run(opened, 20);
        EXPECT_TRUE(viewer()->menuShown());
        EXPECT_TRUE(viewer()->keysShown());  // no countdown while the menu is up
        // "Select image" in the menu at the bottom left, on the focus bar; nothing else drawn,
        // an error line at the top only for the failure.
        const QImage f = h.frame();
        const uint32_t background = testgui::rgb(GetColor(COLOR_BACKGROUND));
        EXPECT_GT(Harness::differing(f, 10, 300, 240, 120, background), 500);
        EXPECT_TRUE(screentext::showsText(f, MSG_SELECT_IMAGE, QRect(10, 300, 240, 120)));
        EXPECT_EQ(Harness::differing(f, 300, 120, 160, 200, background), 0);
        EXPECT_EQ(Harness::differing(f, 0, 40, 480, 200, background) != 0, c.failureShown);
    }
}

TEST(FormImageData, HostilePicturesShowTheErrorLineAndNeverStopTheViewer)
{
    struct Case {
        const char* name;
        std::function<void(const TempUserDir&)> make;  // makes Img/x.png or Img/x.jpg
        const char* path;
    };
    const Case cases[] = {
        {"garbage png", [](const TempUserDir& d) { d.writeFile("Img/x.png", "this is no picture at all"); },
         "Img/x.png"},
        {"empty jpeg", [](const TempUserDir& d) { d.writeFile("Img/x.jpg", ""); }, "Img/x.jpg"},
        {"truncated png",
         [](const TempUserDir& d) { d.writeFile("Img/x.png", solidPng(300, 300, 9, 9, 9).substr(0, 200)); },
         "Img/x.png"},
        {"truncated jpeg",
         [](const TempUserDir& d) { d.writeFile("Img/x.jpg", encodeJpeg(300, 300, 9, 9, 9).substr(0, 400)); },
         "Img/x.jpg"},
        {"png announcing 60000 x 60000",
         [](const TempUserDir& d) { d.writeFile("Img/x.png", pngAnnouncing(60000, 60000)); }, "Img/x.png"},
        {"png announcing 2^31 wide",
         [](const TempUserDir& d) { d.writeFile("Img/x.png", pngAnnouncing(0x7FFFFFFF, 1)); }, "Img/x.png"},
        {"progressive jpeg announcing 65000 x 65000",
         [](const TempUserDir& d) { d.writeFile("Img/x.jpg", jpegAnnouncing(65000, 65000, true)); },
         "Img/x.jpg"},
        {"link to a picture",
         [](const TempUserDir& d) {
             d.writeFile("real.png", solidPng(8, 8, 1, 1, 1));
             std::filesystem::create_directories("Img");
             std::filesystem::create_symlink("../real.png", "Img/x.png");
         },
         "Img/x.png"},
        {"fifo",
         [](const TempUserDir&) {
             std::filesystem::create_directories("Img");
             mkfifo("Img/x.png", 0600);
         },
         "Img/x.png"},
        {"folder named like a picture",
         [](const TempUserDir&) { std::filesystem::create_directories("Img/x.png"); }, "Img/x.png"},
        {"path outside the folder", [](const TempUserDir&) { std::filesystem::create_directories("Img"); },
         "../x.png"},
        {"absolute path", [](const TempUserDir&) { std::filesystem::create_directories("Img"); },
         "/etc/passwd.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(false);
        c.make(h.folder());
        h.run(new FormImageData(c.path), 10);
        FormImageData* v = viewer();
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->errorCode(), 0);
        EXPECT_TRUE(v->picture().isEmpty());
        // "Error code: " and the failure's text at (50, 10).
        const int code = v->errorCode();
        std::string line = "Error code: ";
        line += code > 0 && code <= 22 ? Locale::get(resultMessage(code))->text : std::to_string(code);
        // The keys come back when no other picture is left to show: the border moves the line.
        const int b = v->border;
        EXPECT_EQ(Harness::textMismatch(h.frame(), 50 + b, 10 + b, line.c_str(), Font::getFont(0),
                                        GetColor(COLOR_TEXT), testgui::rgb(GetColor(COLOR_BACKGROUND))),
                  0);
        if (std::string(c.name) == "garbage png") {
            EXPECT_TRUE(h.saveFrame("formimagedata_error"));
        }
    }
}

TEST(FormImageData, ImagesJsnHoldsTheLastPictureOnlyWhenOpenedOnTheDefaultFolder)
{
    struct Case {
        const char* name;
        const char* startPath;  // null: the default folder
        const char* before;     // ./Images.jsn before; null: none
        uint8_t lockCode;
        const char* opened;  // the picture shown first
        const char* after;   // ./Images.jsn after; null: none
    };
    const Case cases[] = {
        {"remembered", nullptr, R"({"Path":"Img/B.jpg"})", 255, "Img/B.jpg", R"({"Path":"Img/c.JPEG"})"},
        {"first time", nullptr, nullptr, 255, "./a.png", R"({"Path":"./b.png"})"},
        {"with comments and blanks", nullptr, "// last\n{ \"path\" : \"Img/a.png\" }", 255, "Img/a.png",
         R"({"Path":"Img/B.jpg"})"},
        {"member missing", nullptr, R"({"Other":1})", 255, "./a.png", R"({"Path":"./b.png"})"},
        {"outside the folder", nullptr, R"({"Path":"../Img/a.png"})", 255, "./a.png",
         R"({"Path":"./b.png"})"},
        {"not json", nullptr, "garbage", 255, "./a.png", R"({"Path":"./b.png"})"},
        {"opened with a path", "Img/a.png", R"({"Path":"Img/c.JPEG"})", 255, "Img/a.png",
         R"({"Path":"Img/c.JPEG"})"},
        {"locked", nullptr, R"({"Path":"Img/a.png"})", 0x05, "Img/a.png", R"({"Path":"Img/a.png"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(false);
        putPictures(h.folder());
        h.folder().writeFile("a.png", solidPng(10, 10, 1, 2, 3));  // screenshots in the folder itself
        h.folder().writeFile("b.png", solidPng(10, 10, 3, 2, 1));
        if (c.before)
            h.folder().writeFile("Images.jsn", c.before);
        config.lockCode = c.lockCode;
        std::string first;
        h.press(KEY_5, 200, 40);  // shows the keys
        h.press(KEY_3, 400, 40);  // the next picture
        h.press(KEY_5, 600, 40);  // closes
        h.onPause = [&] {
            if (h.now() == TICK)
                first = viewer()->currentPath().text;
        };
        h.run(new FormImageData(c.startPath), 60);
        EXPECT_EQ(Harness::top(), nullptr);
        EXPECT_EQ(first, c.opened);
        if (c.after) {
            EXPECT_EQ(h.folder().readFile("Images.jsn"), c.after);
        } else {
            EXPECT_FALSE(std::filesystem::exists("Images.jsn"));
        }
    }
}

TEST(FormImageData, AFailedSaveKeepsTheOldImagesJsn)
{
    Harness h(false);
    putPictures(h.folder());
    h.folder().writeFile("Images.jsn", R"({"Path":"Img/a.png"})");
    // A folder in the way of the temporary file.
    std::filesystem::create_directories(tempFileName("Images.jsn.tmp"));
    h.press(KEY_5, 200, 40);
    h.press(KEY_3, 400, 40);
    h.press(KEY_5, 600, 40);
    h.run(new FormImageData(nullptr), 60);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_EQ(h.folder().readFile("Images.jsn"), R"({"Path":"Img/a.png"})");
}

TEST(FormImageData, StepsWaitForTheScreenToBeDrawn)
{
    Harness h(false);
    putPictures(h.folder());
    std::unique_ptr<FormImageData> v(new FormImageData("Img/a.png"));
    EXPECT_TRUE(v->buttonClicked(KEY_UP, 1));
    EXPECT_STREQ(v->currentPath().text, "Img/a.png");  // not drawn yet
    Harness::printInto(*v, 0, 0, 480, 480);
    EXPECT_TRUE(v->buttonClicked(KEY_UP, 1));
    EXPECT_STREQ(v->currentPath().text, "Img/B.jpg");
    EXPECT_TRUE(v->buttonClicked(KEY_UP, 2));  // the next repeat comes before the next draw
    EXPECT_STREQ(v->currentPath().text, "Img/B.jpg");
}

TEST(FormImageData, SelectImageOpensTheChooserAndShowsThePickedPictureAlone)
{
    Harness h;
    putPictures(h.folder());
    std::vector<std::string> rows;
    std::string picked;
    bool keys = true, header = true;
    // A key for the keys, F1 for the menu, Enter on "Select image": the chooser opens in Img on
    // a.png; two rows on, Enter picks c.JPEG.
    h.press(KEY_1, 200, 40);
    h.press(KEY_1, 400, 40);
    h.press(KEY_ENTER, 600, 40);
    h.press(KEY_UP, 800, 40);
    h.press(KEY_UP, 1000, 40);
    h.press(KEY_ENTER, 1200, 40);
    h.onPause = [&] {
        if (h.now() == 500) {
            EXPECT_TRUE(h.saveFrame("formimagedata_menu"));
        }
        if (h.now() == 780) {
            FormSelectFile* chooser = dynamic_cast<FormSelectFile*>(Harness::top());
            ASSERT_NE(chooser, nullptr);
            for (int i = 0; i < chooser->fileList.count; ++i)
                rows.push_back(chooser->fileList.data[i].entryName);
            EXPECT_TRUE(h.saveFrame("formimagedata_chooser"));
        }
        if (h.now() == 1400) {
            picked = viewer()->currentPath().text;
            keys = viewer()->keysShown();
            header = FormManager::instance()->getHeader() != nullptr;
        }
    };
    h.run(new FormImageData("Img/a.png"), 1500 / TICK);
    // Pictures and folders only; no link, FIFO, hidden or other file.
    EXPECT_EQ(rows, (std::vector<std::string>{"...", "..", "folder.png", "a.png", "B.jpg", "c.JPEG"}));
    EXPECT_EQ(picked, "Img/c.JPEG");
    EXPECT_FALSE(keys);
    EXPECT_FALSE(header);
}

}  // namespace test_formimagedata
