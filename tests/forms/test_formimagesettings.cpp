// "Model Image & Colors" in the harness over a temporary user-data folder: the transparency
// fields and their conversion, the background switch showing and hiding its rows, the colour
// profile applied at once, the pictures on their canvases, a picture chosen through the file
// chooser, and the keys of the form inside and outside the new-model wizard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formharness.h"
#include "forms/formimagesettings.h"
#include "gui/buttonbox.h"
#include "gui/canvas.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "model/config.h"
#include "picturefiles.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "testcomponents.h"

namespace test_formimagesettings {

using formharness::Harness;

namespace {

constexpr uint32_t TICK = Harness::TICK_MS;

FormImageSettings* settings()
{
    return static_cast<FormImageSettings*>(Harness::top());
}

// Presses the keys one after another, 200 ms apart from `from`; gives the time after the last.
uint32_t pressAll(Harness& h, std::initializer_list<uint32_t> keys, uint32_t from = 200)
{
    for (uint32_t k : keys) {
        h.press(k, from, 40);
        from += 200;
    }
    return from;
}

// The scaled picture's red: the bilinear scaling may take a unit off.
bool isRed(QRgb p)
{
    return qRed(p) >= 250 && qGreen(p) < 5 && qBlue(p) < 5;
}

// The list of profiles is filled when one is first applied.
void loadProfiles()
{
    SetColorProfile(0);
}

}  // namespace

TEST(FormImageSettings, TransparencyIsShownInPercentAndStoredAsOpacity)
{
    struct Case {
        uint8_t opacity;  // stored before
        int shown;        // the field
        int set;          // a new value
        uint8_t stored;   // the opacity after
    };
    const Case cases[] = {{217, 15, 50, 128}, {128, 50, 0, 255}, {255, 0, 100, 0}, {0, 100, 51, 125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.opacity));
        Harness h(false);
        config.model.mpUiOpacity = c.opacity;
        config.model.imgBgT = 30;
        config.model.modelChanged = 0;
        FormImageSettings form(nullptr);
        EXPECT_EQ(form.screenTransparencyField()->value, c.shown);
        EXPECT_EQ(form.backgroundTransparencyField()->value, 30);
        form.screenTransparencyField()->setValue(c.set, true);
        EXPECT_EQ(config.model.mpUiOpacity, c.stored);
        EXPECT_NE(config.model.modelChanged, 0);
        EXPECT_FALSE(modelEditing);
        FormImageSettings reopened(nullptr);
        EXPECT_EQ(reopened.screenTransparencyField()->value, c.set);
    }
}

TEST(FormImageSettings, KeysEditTheTransparencyAndTheBackgroundSwitchShowsItsRows)
{
    Harness h;
    Model& m = config.model;
    m.mpUiOpacity = 128;  // 50 %
    m.imgBg = 0;
    m.imgBgT = 20;
    struct Seen {
        bool canvas, link, row;
        const Image* image;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        FormImageSettings* f = settings();
        seen.push_back({f->backgroundCanvas()->isVisible(), f->backgroundLink()->isVisible(),
                        f->backgroundTransparencyRow()->isVisible(), f->backgroundButton()->image});
    };
    // Into the first transparency field, one step, commit; down to the background switch and press
    // it; down to its transparency row, two steps; the switch again.
    const uint32_t end
        = pressAll(h,
                   {KEY_ENTER, KEY_UP, KEY_ENTER, KEY_UP, KEY_UP, KEY_UP, KEY_ENTER, KEY_UP, KEY_UP,
                    KEY_ENTER, KEY_UP, KEY_UP, KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER});
    h.onPause = [&] {
        if (h.now() == 100 || h.now() == 1500 || h.now() == end + 100)
            look();
        if (h.now() == 1500) {
            EXPECT_TRUE(h.saveFrame("formimagesettings_background_on"));
        }
    };
    h.run(new FormImageSettings(nullptr), int((end + 200) / TICK));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].canvas || seen[0].link || seen[0].row);
    EXPECT_EQ(seen[0].image, &Images::RejectSmall);
    EXPECT_TRUE(seen[1].canvas && seen[1].link && seen[1].row);  // also without a picture
    EXPECT_EQ(seen[1].image, &Images::ConfirmSmall);
    EXPECT_FALSE(seen[2].canvas || seen[2].link || seen[2].row);
    EXPECT_EQ(seen[2].image, &Images::RejectSmall);
    EXPECT_EQ(settings()->backgroundCanvas()->fixedHeight, 0);
    EXPECT_EQ(settings()->backgroundButton()->checked, 0);  // the press was taken
    EXPECT_EQ(m.mpUiOpacity, FormImageSettings::opacityOf(51));
    EXPECT_EQ(m.imgBgT, 22);
    EXPECT_EQ(m.imgBg, 0);
}

TEST(FormImageSettings, AChosenProfileRecoloursTheScreenAtOnce)
{
    Harness h;
    loadProfiles();
    Model& m = config.model;
    m.colorP2 = uint8_t(COLOR_PROFILES[0].id);
    const int start = GetColorIndexOf(m.colorP2);
    ASSERT_GE(start, 0);
    const ColorProfile* next = GetColorProfile(start + 1);
    ASSERT_NE(next, nullptr);
    uint32_t before = 0, after = 0;
    // Down to the profile row, Enter, one option on, Enter; F5.
    const uint32_t end = pressAll(h, {KEY_UP, KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_5});
    h.onPause = [&] {
        if (h.now() == 100)
            before = h.pixel(3, 300);
        if (h.now() == end - 300) {  // before F5
            after = h.pixel(3, 300);
            EXPECT_TRUE(h.saveFrame("formimagesettings_profile"));
        }
    };
    h.run(new FormImageSettings(nullptr), int((end + 200) / TICK));
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_EQ(FormManager::instance()->returnValue, 0);
    EXPECT_EQ(m.colorP2, uint8_t(next->id));
    EXPECT_EQ(config.colorProfile, uint8_t(next->id));
    EXPECT_EQ(CurrentProfile, next);
    EXPECT_EQ(before, testgui::rgb(GetColorProfile(start)->colors[COLOR_BACKGROUND]));
    EXPECT_EQ(after, testgui::rgb(next->colors[COLOR_BACKGROUND]));
}

TEST(FormImageSettings, AnUnknownProfileSelectsTheFirstAndIsAppliedOnOpening)
{
    Harness h(false);
    config.model.colorP2 = 200;  // no such profile
    FormImageSettings form(nullptr);
    EXPECT_EQ(form.profileField()->index, 0);
    EXPECT_EQ(config.colorProfile, 200);
    EXPECT_EQ(CurrentProfile, GetColorProfile(0));
}

TEST(FormImageSettings, PicturesSitOnCanvasesOfTheirHeight)
{
    struct Case {
        const char* name;
        const char* img;
        const char* bg;
        int16_t modelHeight;  // 225 x 182 fitted
        int16_t bgHeight;     // 225 x 182 cut
    };
    const Case cases[] = {
        {"both", "Img/plane.png", "Img/bg.jpg", 150, 182},
        {"none", "", "", 0, 0},
        {"missing", "Img/none.png", "Img/none.jpg", 0, 0},
        {"broken", "Img/broken.png", "Img/broken.jpg", 0, 0},
        {"outside", "../plane.png", "/etc/bg.jpg", 0, 0},
        {"links", "Img/link.png", "Img/link.jpg", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(false);
        h.folder().writeFile("Img/plane.png", solidPng(300, 200, 255, 0, 0));
        h.folder().writeFile("Img/bg.jpg", encodeJpeg(640, 480, 0, 0, 255));
        h.folder().writeFile("Img/broken.png", "no png");
        h.folder().writeFile("Img/broken.jpg", encodeJpeg(64, 64, 1, 1, 1).substr(0, 100));
        std::filesystem::create_symlink("plane.png", "Img/link.png");
        std::filesystem::create_symlink("bg.jpg", "Img/link.jpg");
        config.model.img = c.img;
        config.model.imgBgPath = c.bg;
        config.model.imgBg = 1;
        FormImageSettings form(nullptr);
        EXPECT_EQ(form.modelCanvas()->fixedHeight, c.modelHeight);
        EXPECT_EQ(form.backgroundCanvas()->fixedHeight, c.bgHeight);
    }
}

TEST(FormImageSettings, TheModelPictureIsDrawnFramedWithItsPath)
{
    Harness h;
    h.folder().writeFile("Img/plane.png", solidPng(300, 200, 255, 0, 0));
    config.model.img = "Img/plane.png";
    // The model link has the focus: the picture above it is in view.
    h.press(KEY_UP, 200, 40);
    h.run(new FormImageSettings(nullptr), 40);
    EXPECT_TRUE(h.saveFrame("formimagesettings_picture"));
    const QImage f = h.frame();
    // 225 x 150 red with a grey frame over its outer pixels.
    int left = f.width(), top = f.height(), right = -1, bottom = -1, red = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            if (isRed(f.pixel(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
                ++red;
            }
    EXPECT_EQ(red, 223 * 148);
    EXPECT_EQ(right - left + 1, 223);
    EXPECT_EQ(bottom - top + 1, 148);
    for (const QPoint& p :
         {QPoint(left - 1, top), QPoint(right + 1, bottom), QPoint(left, top - 1), QPoint(right, bottom + 1)})
        EXPECT_EQ(f.pixel(p) & 0xFFFFFF, 0x777777u) << p.x() << "," << p.y();
    // The canvas starts inside the form's border and padding and the section's padding; the
    // picture 15 pixels in.
    EXPECT_EQ(left - 1, 10 + 5 + 5 + 15);
    // The path beside it, in grey.
    EXPECT_GT(Harness::differing(f, left + 240, top, 200, 148, testgui::rgb(GetColor(COLOR_PANEL))), 50);
}

TEST(FormImageSettings, ChoosingAPictureThroughTheChooserSetsThePath)
{
    Harness h;
    h.folder().writeFile("Img/bg.jpg", encodeJpeg(640, 480, 0, 0, 255));
    h.folder().writeFile("Img/plane.png", solidPng(300, 200, 255, 0, 0));
    config.model.img = "";
    config.model.modelChanged = 0;
    std::vector<std::string> rows;
    // To the model link, Enter: the chooser on ./Img; down past "..." and "..", Enter.
    const uint32_t end = pressAll(h, {KEY_UP, KEY_ENTER, KEY_UP, KEY_UP, KEY_UP, KEY_ENTER});
    h.onPause = [&] {
        if (h.now() == 500) {
            FormSelectFile* chooser = dynamic_cast<FormSelectFile*>(Harness::top());
            ASSERT_NE(chooser, nullptr);
            for (int i = 0; i < chooser->fileList.count; ++i)
                rows.push_back(chooser->fileList.data[i].entryName);
        }
    };
    h.run(new FormImageSettings(nullptr), int((end + 200) / TICK));
    EXPECT_EQ(rows, (std::vector<std::string>{"...", "..", "bg.jpg", "plane.png"}));
    ASSERT_NE(settings(), nullptr);
    EXPECT_STREQ(config.model.img.text, "./Img/plane.png");
    EXPECT_EQ(settings()->modelCanvas()->fixedHeight, 150);
    EXPECT_NE(config.model.modelChanged, 0);
}

TEST(FormImageSettings, WizardKeysGoBackAndForwardWhileFiveAloneClosesOutside)
{
    struct Case {
        bool wizard;
        uint32_t key;
        bool closes;
        long answer;
    };
    const Case cases[] = {
        {false, KEY_1, false, 0}, {false, KEY_ESC, true, 0}, {false, KEY_5, true, 0},
        {true, KEY_1, true, 1},   {true, KEY_ESC, true, 1},  {true, KEY_5, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wizard) + " " + std::to_string(c.key));
        Harness h(false);
        loadProfiles();
        config.model.colorP2 = uint8_t(GetColorProfile(0)->id);
        Model created(24);
        created.creationFlags = CREATION_WIZARD_NEW;
        created.colorP2 = uint8_t(GetColorProfile(2)->id);
        FormImageSettings* form = new FormImageSettings(c.wizard ? &created : nullptr);
        EXPECT_EQ(form->inWizard(), c.wizard);
        EXPECT_EQ(form->softButtons[0].type, c.wizard ? SOFTKEY_ICON_ALT : SOFTKEY_EMPTY);
        h.press(c.key, 200, 40);
        h.run(form, 30);
        EXPECT_EQ(Harness::top() == nullptr, c.closes);
        if (c.closes) {
            EXPECT_EQ(FormManager::instance()->returnValue, c.answer);
            // Outside the wizard the current model's profile comes back; inside the preview stays.
            EXPECT_EQ(CurrentProfile, GetColorProfile(c.wizard ? 2 : 0));
        }
    }
}

TEST(FormImageSettings, OnlyAPicturePathTheModelFileHoldsCanBeChosen)
{
    // Nested folders of the longest names the chooser lists: a path of 127 bytes comes back from
    // the model file whole; one byte more would come back cut, without its picture.
    struct Case {
        const char* name;
        const char* lastFolder;
        bool taken;
    };
    const Case cases[] = {{"127 bytes", "x", true}, {"128 bytes", "xy", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        std::string path = "./Img";
        for (char level = 'a'; level < 'h'; ++level)
            path += "/" + std::string(14, level);
        path += std::string("/") + c.lastFolder + "/abcdefghij.png";
        h.folder().writeFile(path.substr(2), solidPng(30, 20, 255, 0, 0));
        config.model.img = "";
        // To the model link and into the chooser; in each listing ("...", "..", the one entry)
        // down to the entry and Enter: eight folders, then the picture.
        std::vector<uint32_t> keys = {KEY_UP, KEY_ENTER};
        for (int i = 0; i < 9; ++i)
            keys.insert(keys.end(), {KEY_UP, KEY_UP, KEY_ENTER});
        uint32_t end = 200;
        for (uint32_t k : keys) {
            h.press(k, end, 40);
            end += 200;
        }
        h.run(new FormImageSettings(nullptr), int((end + 200) / TICK));
        if (!c.taken) {
            EXPECT_NE(dynamic_cast<FormSelectFile*>(Harness::top()), nullptr);
            EXPECT_EQ(formharness::statusText(), Locale::get(MSG_ERROR_OPENING_FILE)->text);
            EXPECT_STREQ(config.model.img.text, "");
            continue;
        }
        ASSERT_EQ(path.size(), 127u);
        EXPECT_EQ(config.model.img.text, path);
        // Written and read back as a save-all and the next start do.
        Model saved(config.model);
        saved.runState = 1;
        std::strcpy(saved.filename, "0001Deep.jsn");
        ASSERT_EQ(saved.save(true), 0);
        Model back(24);
        EXPECT_EQ(back.load("0001Deep.jsn", false), 0);
        EXPECT_EQ(back.img.text, path);
        config.model.img = "";
    }
}

}  // namespace test_formimagesettings
