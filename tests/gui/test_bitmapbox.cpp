// Pictures: built-in, one-bit BMP, PNG and JPEG sources in a temporary user-data folder; lazy
// loading on the first visible draw, heap given back while drawn hidden and taken again when
// shown, and a failed load that shows "Img error" and is never retried.

#include "bmpfile.h"
#include "formharness.h"
#include "gui/bitmapbox.h"
#include "gui/buttonbox.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "platform/driver_display.h"
#include "runtime/sdram_allocator.h"
#include "tempuserdir.h"
#include "testcomponents.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace test_bitmapbox {

namespace {

constexpr uint32_t GREY = 0xFF808080;
constexpr int X = 10, Y = 10, W = 100, H = 40;  // the picture's viewport

// A w x h picture of one colour, encoded as format ("PNG", "JPG").
std::string solidPicture(int w, int h, QColor colour, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return std::string(bytes.constData(), size_t(bytes.size()));
}

class BitmapboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();  // pictures and FreeType live on the heap
        testgui::ensureLcd();
        const Font start(FONT_STD);
        // The glyph cache takes heap for the error text once; take it before anything is measured.
        DisplayAdapter(nullptr).string(0, 0, "Img error", Font::getFont(3));
        dir.writeFile("Img/red.png", solidPicture(40, 20, QColor(255, 0, 0), "PNG"));
        dir.writeFile("Img/blue.jpg", solidPicture(40, 20, QColor(0, 0, 255), "JPG"));
        dir.writeFile("Img/mark.bmp", bmpfile::solid(16, 8));
        dir.writeFile("Img/bad.png", "\x89PNG\r\n\x1a\nthis is no picture");
        dir.writeFile("Img/bad.jpg", "\xFF\xD8\xFF garbage");
        dir.writeFile("Img/bad.bmp", "BM garbage");
        dir.writeFile("Img/cut.bmp", bmpfile::solid(16, 8).substr(0, 70));  // ends inside the pixels
        dir.writeFile("Img/colour.bmp", solidPicture(16, 8, QColor(0, 255, 0), "BMP"));  // 32-bit
    }

    TempUserDir dir;
};

size_t heapUsed()
{
    return get_used_size(sdram_heap);
}

void draw(Bitmapbox& box)
{
    testgui::printInto(box, X, Y, W, H, 1, GREY);
}

// Some pixel of the viewport satisfies the test.
template<typename Pred> bool anyPixel(Pred pred)
{
    for (int x = X; x < X + W; ++x)
        for (int y = Y; y < Y + H; ++y)
            if (pred(testgui::pixel(x, y)))
                return true;
    return false;
}

// The error look: the one-pixel frame at (1, 1) in the text colour.
bool showsError()
{
    const uint32_t ink = testgui::rgb(GetColor(COLOR_BAR_TEXT));
    return testgui::pixel(X + 1, Y + 20) == ink && testgui::pixel(X + W - 2, Y + 20) == ink
        && testgui::pixel(X + 50, Y + H - 2) == ink;
}

bool isRed(uint32_t p)
{
    return p == 0xFF0000u;
}

bool isBlue(uint32_t p)
{
    return (p & 0xFF) > 200 && (p >> 16) < 60 && ((p >> 8) & 0xFF) < 60;
}

bool isBlack(uint32_t p)
{
    return p == 0;
}

}  // namespace

TEST_F(BitmapboxTest, SourcesLoadOnTheFirstVisibleDraw)
{
    struct Case {
        const char* name;
        bool filePicture;
        bool (*ink)(uint32_t);  // null: the load fails
        bool usesHeap;
    };
    const Case cases[] = {
        {":modelAir", false, isBlack, false},  // built-in mask, drawn in the text colour
        {"Img/mark.bmp", false, isBlack, true},
        {"Img/red.png", true, isRed, true},
        {"Img/blue.jpg", true, isBlue, true},
        {"Img/missing.png", true, nullptr, false},
        {"Img/bad.png", true, nullptr, false},
        {"Img/bad.jpg", true, nullptr, false},
        {"Img/missing.bmp", false, nullptr, false},
        {"Img/bad.bmp", false, nullptr, false},
        {"Img/cut.bmp", false, nullptr, false},
        {"Img/colour.bmp", false, nullptr, false},  // not a one-bit picture
        {"Img/red.png", false, nullptr, false},     // a PNG is no BMP
        {":noSuchPicture", false, nullptr, false},
    };
    for (const Case& c : cases) {
        const size_t before = heapUsed();
        {
            Bitmapbox box(c.name, c.filePicture, FONT_STD);
            box.fixedHeight = H;
            EXPECT_EQ(box.isBuiltIn(), c.name[0] == ':') << c.name;
            EXPECT_EQ(heapUsed(), before) << c.name;  // nothing loaded before the first draw
            draw(box);
            if (c.ink) {
                EXPECT_EQ(box.loadResult, 0) << c.name;
                EXPECT_TRUE(anyPixel(c.ink)) << c.name;
                EXPECT_FALSE(showsError()) << c.name;
            } else {
                EXPECT_TRUE(showsError()) << c.name;
                EXPECT_EQ(box.loadResult != 0, c.name[0] != ':') << c.name;
            }
            EXPECT_EQ(heapUsed() > before, c.usesHeap) << c.name;
            testgui::saveFrame(std::string("bitmapbox_") + (c.name[0] == ':' ? c.name + 1 : c.name + 4));
        }
        EXPECT_EQ(heapUsed(), before) << c.name << ": released with the widget";
    }
}

TEST_F(BitmapboxTest, HiddenDrawReleasesAndShowingLoadsAgain)
{
    struct Case {
        const char* name;
        bool filePicture;
        bool (*ink)(uint32_t);
    };
    const Case cases[] = {
        {"Img/mark.bmp", false, isBlack},
        {"Img/red.png", true, isRed},
        {"Img/blue.jpg", true, isBlue},
    };
    for (const Case& c : cases) {
        const size_t before = heapUsed();
        Bitmapbox box(c.name, c.filePicture, FONT_STD);
        box.fixedHeight = H;
        draw(box);
        const size_t loaded = heapUsed();
        ASSERT_GT(loaded, before) << c.name;

        box.setVisible(false);
        draw(box);
        EXPECT_EQ(heapUsed(), before) << c.name;
        EXPECT_FALSE(anyPixel(c.ink)) << c.name;  // nothing drawn while hidden
        EXPECT_EQ(box.image, nullptr) << c.name;
        EXPECT_TRUE(box.picture.isEmpty()) << c.name;

        box.setVisible(true);
        draw(box);
        EXPECT_EQ(heapUsed(), loaded) << c.name;
        EXPECT_TRUE(anyPixel(c.ink)) << c.name;
        EXPECT_EQ(box.loadResult, 0) << c.name;

        // Further visible draws reuse the picture.
        draw(box);
        EXPECT_EQ(heapUsed(), loaded) << c.name;
    }
}

TEST_F(BitmapboxTest, BuiltInPictureIsNeverReleased)
{
    Bitmapbox box(":ok", false, FONT_STD);
    ASSERT_EQ(box.image, &Images::ConfirmSmall);
    box.setVisible(false);
    draw(box);
    EXPECT_EQ(box.image, &Images::ConfirmSmall);
    box.setVisible(true);
    draw(box);
    EXPECT_TRUE(anyPixel(isBlack));
}

TEST_F(BitmapboxTest, FailedLoadIsNeverRetried)
{
    struct Case {
        const char* name;
        bool filePicture;
        std::string fixed;  // a good file written to the same path after the failure
    };
    const Case cases[] = {
        {"Img/later.png", true, solidPicture(40, 20, QColor(255, 0, 0), "PNG")},
        {"Img/later.bmp", false, bmpfile::solid(16, 8)},
    };
    for (const Case& c : cases) {
        Bitmapbox box(c.name, c.filePicture, FONT_STD);
        box.fixedHeight = H;
        draw(box);
        const int32_t result = box.loadResult;
        ASSERT_NE(result, 0) << c.name;
        EXPECT_TRUE(showsError()) << c.name;

        dir.writeFile(c.name, c.fixed);
        const size_t before = heapUsed();
        for (int i = 0; i < 3; ++i) {
            box.setVisible(i != 1);  // a hidden draw does not clear the failure either
            draw(box);
        }
        EXPECT_EQ(box.loadResult, result) << c.name;
        EXPECT_TRUE(showsError()) << c.name;
        EXPECT_EQ(heapUsed(), before) << c.name;

        // A new widget for the same name loads it.
        Bitmapbox fresh(c.name, c.filePicture, FONT_STD);
        fresh.fixedHeight = H;
        draw(fresh);
        EXPECT_EQ(fresh.loadResult, 0) << c.name;
        EXPECT_FALSE(showsError()) << c.name;
    }
}

TEST_F(BitmapboxTest, PlacementAndSelectedColour)
{
    // A 16 x 8 mask in a 100-wide viewport: x = (100 - 16) / 2, y = 2 while it fits in h - 2.
    Bitmapbox box("Img/mark.bmp", false, FONT_STD);
    box.fixedHeight = H;
    EXPECT_EQ(box.componentHeight(), Font::getFontHeight(FONT_STD) + 4);
    EXPECT_EQ(box.padding, 10);
    EXPECT_TRUE(box.isFocusable());
    draw(box);
    const uint32_t text = testgui::rgb(GetColor(COLOR_BAR_TEXT));
    EXPECT_EQ(testgui::pixel(X + 42, Y + 2), text);
    EXPECT_EQ(testgui::pixel(X + 57, Y + 9), text);
    EXPECT_EQ(testgui::pixel(X + 41, Y + 2), testgui::rgb(GREY));
    EXPECT_EQ(testgui::pixel(X + 42, Y + 10), testgui::rgb(GREY));

    // Selected: the focus text colour.
    testgui::ensureLcd(GREY);
    DisplayAdapter root(nullptr);
    DisplayAdapter view(&root);
    view.setDimensions(X, Y, W, H);
    box.printComponent(&view, true);
    EXPECT_EQ(testgui::pixel(X + 42, Y + 2), testgui::rgb(GetColor(COLOR_FOCUS_TEXT)));

    // Taller than h - 2: centred, overflowing equally: y = (h - 2 - 48) / 2 + 2 = -8 for h 30,
    // so the last of its 48 rows is row 39 of a viewport taller than the layout height.
    dir.writeFile("Img/tall.bmp", bmpfile::solid(16, 48));
    Bitmapbox tall("Img/tall.bmp", false, FONT_STD);
    tall.fixedHeight = 30;
    testgui::printInto(tall, X, Y, W, 100, 1, GREY);
    EXPECT_EQ(testgui::pixel(X + 50, Y + 39), text);
    EXPECT_EQ(testgui::pixel(X + 50, Y + 40), testgui::rgb(GREY));
    EXPECT_EQ(testgui::pixel(X + 50, Y), text);  // the top rows are cut off by the viewport
}

// --- Through the form manager ---------------------------------------------------------------------
// A screen whose button shows and hides a picture (the click handler is a Delegate to the form).
// The picture sits in a row column of fixed width, so the row still draws it while it is hidden.

namespace {

using formharness::Harness;

class PictureForm : public Form {
public:
    Buttonbox* button = new Buttonbox(new String("Picture"), nullptr, FONT_STD);
    Bitmapbox* picture;
    Bitmapbox* broken = new Bitmapbox("Img/later.png", true, FONT_STD);
    Row* brokenRow = new Row();

    explicit PictureForm(const char* name, bool filePicture)
        : picture(new Bitmapbox(name, filePicture, FONT_STD))
    {
        button->clicked = Delegate<void()>::fromMember<PictureForm, &PictureForm::toggle>(this);
        addComponent(makeRow({button}));
        Row* row = new Row();
        row->addComponent(picture, 120);
        row->addComponent(new Label("beside", false, 5, FONT_STD));
        addComponent(row);
        brokenRow->addComponent(broken, 120);
        brokenRow->addComponent(new Label("missing", false, 5, FONT_STD));
        addComponent(brokenRow);
    }

    void toggle() { picture->setVisible(!picture->isVisible()); }
};

}  // namespace

TEST_F(BitmapboxTest, KeyPathHideShowAndNoRetry)
{
    struct Case {
        const char* name;
        bool filePicture;
        size_t pictureBytes;  // at least this much goes while the picture is hidden
    };
    const Case cases[] = {{"Img/red.png", true, 40 * 20 * 3},
                          {"Img/blue.jpg", true, 40 * 20 * 3},
                          {"Img/mark.bmp", false, 2 * 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;  // makes a user-data folder of its own current: bring the picture over
        ASSERT_TRUE(QDir().mkpath("Img"));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(dir.path() + "/" + c.name), c.name));
        h.press(KEY_ENTER, 100, 40);  // hide
        h.press(KEY_ENTER, 500, 40);  // show
        PictureForm* form = new PictureForm(c.name, c.filePicture);
        const size_t base = heapUsed();
        size_t shown = 0, hidden = 0, again = 0;
        bool retried = false;
        const int32_t* brokenResult = &form->broken->loadResult;
        int32_t firstFailure = 0;
        h.onPause = [&]() {
            const uint32_t t = h.now();
            if (t == 80) {
                shown = heapUsed();
                firstFailure = *brokenResult;
                // The missing picture appears on disk; the widget must not look again.
                QFile::copy(QString::fromStdString(dir.path() + "/Img/red.png"), "Img/later.png");
            }
            if (t == 400)
                hidden = heapUsed();
            if (t == 800)
                again = heapUsed();
            retried |= *brokenResult != firstFailure && t > 80;
        };
        h.run(form, 50);
        h.saveFrame(std::string("bitmapbox_form_") + (c.name + 4));
        // (The first run also fills the glyph cache, so the heap is compared within the run.)
        EXPECT_GT(shown, base);
        EXPECT_GE(shown - hidden, c.pictureBytes);
        EXPECT_EQ(again, shown);
        EXPECT_NE(firstFailure, 0);
        EXPECT_FALSE(retried);
        EXPECT_TRUE(form->broken->picture.isEmpty());

        // "Img error" and its frame on the last frame: the right edge of the frame line.
        const int rowTop = 55 + form->getComponent(0)->layoutHeight() + form->getComponent(1)->layoutHeight();
        const int boxH = form->brokenRow->componentHeight() - 4;
        EXPECT_EQ(h.pixel(17 + 120 - 2, rowTop + 2 + boxH / 2), testgui::rgb(GetColor(COLOR_BAR_TEXT)));
    }
}

}  // namespace test_bitmapbox
