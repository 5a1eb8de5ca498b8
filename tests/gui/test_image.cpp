// Built-in pictures (the generated table against images.tsv and the named list) and
// vector icons (layer placement, colours by role, drawing). Writes review sheets of all
// pictures and icons into ./review.

#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "lcdhost.h"
#include "platform/driver_display.h"
#include "testcomponents.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test_image {

namespace {

// One data row of images.tsv. lookup holds "-" when the picture has no entry in the named list,
// otherwise the name with its colon.
struct TableRow {
    std::string name;
    int width, height, bpp;
    std::string lookup;
};

// resources/images/images.tsv of the source tree this test was built from.
std::vector<TableRow> readTable()
{
    // A file that can't be opened isn't reported here: the read loop ends at once and the caller
    // gets an empty list, so callers have to check the row count.
    const std::string path = std::string(testpaths::sourceDir()) + "/resources/images/images.tsv";
    std::ifstream in(path);
    std::vector<TableRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are not data. The empty test has to come first
        // because line[0] is then known to be a real character.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        TableRow r;
        std::string source;
        std::getline(f, r.name, '\t');
        f >> r.width >> r.height >> r.bpp;
        // Reading bpp with >> stops in front of the next tab. Without dropping that one character,
        // the following getline would end immediately and lookup would be empty.
        f.ignore(1);
        // Reads up to the next tab or the end of the line, so columns after this one are ignored.
        std::getline(f, r.lookup, '\t');
        rows.push_back(r);
    }
    return rows;
}

// Linear search by exact text. The catalogue has no stored length; its last entry is marked by a
// null name. Returns null for an unknown name.
const Images::CatalogueEntry* findInCatalogue(const std::string& name)
{
    for (const Images::CatalogueEntry* e = Images::catalogue; e->name; ++e)
        if (name == e->name)
            return e;
    return nullptr;
}

// Creates the review directory if needed and builds the path of a file in it. The path is
// relative, so the sheets land under the directory the test is started from.
void reviewPath(const char* file, std::string* out)
{
    QDir().mkpath("review");
    *out = std::string("review/") + file;
}

// Fixture for the tests that really draw. It brings up the host display before each test and
// leaves a black layer, but it doesn't reset the colour profile, so a test that changes the
// profile has to put it back itself.
class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::ensureHeap();
        lcdhost::driver();
        const Font start(FONT_STD);
        LCD_Clear(0xFF000000);
    }
};

}  // namespace

TEST(BuiltInImages, TheNamedListHasTheSystemsEntriesInOrder)
{
    struct Case {
        const char* name;
        const Image* image;
        int w, h, bpp;
    };
    // The order of the rows matters: row n is compared with FormImages[n], so inserting a name in
    // the list means inserting it at the same position here.
    const Case cases[] = {
        {":sndOn", &Images::ReproOn, 8, 16, 1},
        {":sndOff", &Images::ReproOff, 12, 16, 1},
        {":left", &Images::ButtonLeft, 22, 22, 1},
        {":right", &Images::ButtonRight, 22, 22, 1},
        {":up", &Images::ButtonUp, 22, 22, 1},
        {":down", &Images::ButtonDown, 22, 22, 1},
        {":ok", &Images::ConfirmSmall, 16, 14, 1},
        {":edit", &Images::EditIcon, 16, 16, 1},
        {":okBig", &Images::ConfirmBig, 20, 20, 1},
        {":listBig", &Images::ListBig, 20, 20, 1},
        {":cross", &Images::RejectSmall, 16, 14, 1},
        {":wait", &Images::WaitSmall, 16, 14, 8},
        {":crossBig", &Images::RejectBig, 20, 20, 1},
        {":list", &Images::ListIcon, 15, 15, 8},
        {":modelG", &Images::ModelGeneral, 67, 56, 1},
        {":modelGTB", &Images::ModelGeneralTB, 67, 56, 1},
        {":modelAir", &Images::ModelAircraft, 63, 56, 1},
        {":modelHeli", &Images::ModelHeli, 72, 56, 1},
        {":modelCopter", &Images::ModelCopter, 63, 56, 1},
        {":servo", &Images::ServoDisplay, 54, 24, 8},
        {":play", &Images::PlayButton, 11, 18, 1},
        {":stop", &Images::StopButton, 16, 16, 1},
        {":inc", &Images::Inc, 16, 16, 1},
        {":dec", &Images::Dec, 16, 16, 1},
        {":music", &Images::Note, 16, 16, 8},
        {":folder", &Images::Folder, 17, 16, 8},
        {":global", &Images::Global, 31, 16, 1},
        {":single", &Images::Single, 30, 16, 1},
        {":rec", &Images::Rec, 14, 14, 1},
        {":stopSmall", &Images::StopSmall, 14, 14, 1},
        {":refresh", &Images::Refresh, 16, 16, 8},
        {":tools", &Images::Options, 25, 23, 1},
        {":add", &Images::Add, 30, 23, 1},
        {":delete", &Images::Delete, 30, 23, 1},
        {":graphBig", &Images::Graph, 44, 20, 8},
        {":graph", &Images::GraphSmall, 16, 16, 8},
        {":forward", &Images::Forward, 34, 23, 1},
        {":backward", &Images::Backward, 34, 23, 1},
        {":zoomIn", &Images::ZoomIn, 38, 23, 1},
        {":zoomOut", &Images::ZoomOut, 38, 23, 1},
        {":key", &Images::Key, 58, 22, 8},
        {":file", &Images::File, 16, 16, 8},
        {":timer", &Images::Timer, 24, 20, 8},
        {":backspace", &Images::Backspace, 36, 18, 8},
        {":download", &Images::Download, 28, 23, 8},
        {":browser", &Images::Browser, 31, 23, 8},
        {":help", &Images::Help, 24, 20, 8},
    };
    int i = 0;
    for (const Case& c : cases) {
        const FormImage& e = FormImages[i++];
        // An assertion rather than an expectation, because the lines below dereference the
        // pointer. It also stops the loop if the list ends early, since a null image marks its
        // end.
        ASSERT_NE(e.image, nullptr) << c.name;
        EXPECT_STREQ(e.name, c.name);
        EXPECT_EQ(e.image, c.image) << c.name;
        EXPECT_EQ(e.image->width, c.w) << c.name;
        EXPECT_EQ(e.image->height, c.h) << c.name;
        EXPECT_EQ(e.image->bpp, c.bpp) << c.name;
        // Also goes the other way, from name to picture, which would show an earlier entry hiding
        // this one under the same name.
        EXPECT_EQ(getInternalImage(c.name), c.image) << c.name;
    }
    EXPECT_EQ(i, 47);
    // The entry after the last picture must have a null image.
    EXPECT_EQ(FormImages[47].image, nullptr);
}

TEST(BuiltInImages, EveryTableRowIsASymbolOfItsSizeDepthAndLength)
{
    const std::vector<TableRow> rows = readTable();
    // Stops here if the table was not found or was cut short. The loop over the rows would
    // otherwise check little or nothing.
    ASSERT_GE(rows.size(), 150u);
    size_t catalogued = 0;
    for (const Images::CatalogueEntry* e = Images::catalogue; e->name; ++e)
        ++catalogued;
    // The loop below finds a catalogue entry for each row. Together with equal counts, and as long
    // as the row names are distinct, this means the catalogue has no entry that the table lacks.
    EXPECT_EQ(catalogued, rows.size());

    std::vector<std::string> lookups;
    for (const TableRow& r : rows) {
        const Images::CatalogueEntry* e = findInCatalogue(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->image->width, r.width) << r.name;
        EXPECT_EQ(e->image->height, r.height) << r.name;
        EXPECT_EQ(e->image->bpp, r.bpp) << r.name;
        // The stored length is compared with the one computed from size and depth, so data that is
        // too short or too long for its picture is noticed.
        EXPECT_EQ(e->dataBytes, imageDataSize(e->image->width, e->image->height, e->image->bpp)) << r.name;
        if (r.lookup != "-")
            lookups.push_back(r.lookup);
    }
    // Has to stop the test on a mismatch, because the loop below uses the index directly on
    // FormImages, whose entry 47 is already the end marker.
    ASSERT_EQ(lookups.size(), 47u);
    // The named list follows the order of the table: the nth row with a lookup name belongs to
    // FormImages[n].
    for (size_t i = 0; i < lookups.size(); ++i)
        EXPECT_EQ(lookups[i], FormImages[i].name);
}

TEST(BuiltInImages, SizesTheSystemGives)
{
    struct Case {
        const Image* image;
        int w, h, bpp;
    };
    const Case cases[] = {
        {&Images::Device, 448, 368, 24},    {&Images::DeviceTB, 448, 368, 24},
        {&Images::LogoTB, 218, 53, 32},     {&Images::LogoTop, 205, 59, 32},
        {&Images::Stick, 306, 104, 8},      {&Images::WingMain, 310, 40, 8},
        {&Images::HeliTop, 80, 80, 8},      {&Images::WingTailClassic, 96, 40, 8},
        {&Images::WingTailV, 100, 40, 8},   {&Images::Tail22, 96, 40, 8},
        {&Images::Spirit, 96, 32, 8},       {&Images::Offline, 58, 22, 1},
        {&Images::OfflineSmall, 30, 22, 1}, {&Images::Online, 58, 22, 1},
        {&Images::TreeL, 12, 16, 1},        {&Images::Config, 24, 20, 8},
        {&Images::System, 24, 20, 8},       {&Images::Sensors, 24, 20, 8},
        {&Images::App, 24, 20, 8},          {&Images::Help, 24, 20, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.image->width, c.w);
        EXPECT_EQ(c.image->height, c.h);
        EXPECT_EQ(c.image->bpp, c.bpp);
        EXPECT_NE(c.image->data, nullptr);
    }
    // The separate data symbols must be the very arrays the pictures point to, so addresses are
    // compared and not contents.
    EXPECT_EQ(Images::StickData, Images::Stick.data);
    EXPECT_EQ(Images::ButtonDownData, Images::ButtonDown.data);
    EXPECT_EQ(Images::FolderData, Images::Folder.data);
}

TEST(BuiltInImages, LookupIsExactAndNeedsTheColon)
{
    struct Case {
        const char* name;
        const Image* expected;
    };
    // Only the full name matches: different case, a missing colon or a trailing space gives null,
    // and so do the empty string and a null pointer.
    const Case cases[] = {
        {":tools", &Images::Options}, {":Tools", nullptr},      {"tools", nullptr},
        {":tools ", nullptr},         {":", nullptr},           {"", nullptr},
        {nullptr, nullptr},           {":help", &Images::Help},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getInternalImage(c.name), c.expected) << (c.name ? c.name : "null");
}

TEST_F(Pictures, EveryPictureDrawsAndTheContactSheetIsWritten)
{
    // Each picture is drawn through the display code, then copied onto the sheet.
    const int sheetWidth = 960;
    // The positions are worked out in a first pass because the sheet's height is known only after
    // the last row is laid out.
    std::vector<std::pair<QPoint, const Images::CatalogueEntry*>> places;
    int x = 4, y = 4, rowHeight = 0;
    for (const Images::CatalogueEntry* e = Images::catalogue; e->name; ++e) {
        const int w = e->image->width, h = e->image->height;
        // Starts a new row when the picture and its 4 pixel margin don't fit. After two pictures
        // 448 wide x is 908; one 96 wide would need 1008, more than 960, so it goes to x = 4 below
        // the tallest picture of the finished row.
        if (x + w + 4 > sheetWidth) {
            x = 4;
            y += rowHeight + 4;
            rowHeight = 0;
        }
        places.push_back({QPoint(x, y), e});
        x += w + 4;
        rowHeight = std::max(rowHeight, h);
    }
    QImage sheet(sheetWidth, y + rowHeight + 4, QImage::Format_RGB888);
    sheet.fill(QColor(60, 60, 60));

    DisplayAdapter root(nullptr);
    for (const auto& [at, e] : places) {
        const Image& img = *e->image;
        // The same grey as the sheet and as the comparison below (0x3C is 60). All three have to
        // change together, or an undrawn picture would count as drawn. Clearing for each picture
        // also removes the previous one.
        LCD_Clear(0xFF3C3C3C);
        Current_Color = 0xFFFFFFFF;
        root.drawBitmap(img.data, 0, 0, img.width, img.height, FONT_STD, img.bpp);
        const QImage drawn = lcdhost::drawLayer().copy(0, 0, img.width, img.height);
        bool inked = false;
        // Both loops stop at the first pixel that differs from the background; one is enough.
        for (int yy = 0; yy < img.height && !inked; ++yy)
            for (int xx = 0; xx < img.width && !inked; ++xx)
                inked = drawn.pixel(xx, yy) != qRgb(60, 60, 60);
        EXPECT_TRUE(inked) << e->name << " draws nothing";
        QPainter(&sheet).drawImage(at, drawn);
    }
    std::string path;
    reviewPath("images_contact_sheet.png", &path);
    EXPECT_TRUE(sheet.save(QString::fromStdString(path)));
}

TEST(VectorIcons, LayerPlacementTruncatesTowardZero)
{
    struct Case {
        int size, scale, offsetX, offsetY;
        int s, px, py;  // relative to the icon's square at (0, 0)
    };
    // The layer's side is size x scale / 1000, and the space left over is halved and then shifted
    // by its share of the offset. Each division truncates separately: for 25, 570, -260 the side
    // is 14 and 11 is left, giving 11 / 2 = 5 and -2, so 3. Adding 5.5 and -2.86 before truncating
    // would give 2.
    const Case cases[] = {
        {25, 570, 0, 0, 14, 5, 5},        // 11 pixels smaller, centred
        {25, 570, 0, -260, 14, 5, 3},     // -260 x 11 / 1000 = -2.86 -> -2 (not -3)
        {25, 600, 0, -333, 15, 5, 2},     // -3.33 -> -3 (not -4)
        {25, 500, 0, 333, 12, 6, 10},     // 13 x 333 / 1000 = 4.33 -> 4
        {40, 860, 0, 1700, 34, 3, 13},    // 6 x 1700 / 1000 = 10.2 -> 10, + 3
        {40, 570, -540, -540, 22, 0, 0},  // -9.72 -> -9, + 9
        {7, 1000, 0, 0, 7, 0, 0},
    };
    for (const Case& c : cases) {
        const VectorIcon::Layer layer{2, 0, 0, c.scale, c.offsetX, c.offsetY};
        int px, py, s;
        // The origin differs in x and y, so mixed-up axes would show in the results.
        VectorIcon::placeLayer(layer, 100, 200, c.size, &px, &py, &s);
        EXPECT_EQ(s, c.s) << c.size << "/" << c.scale;
        EXPECT_EQ(px, 100 + c.px) << c.size << "/" << c.scale;
        EXPECT_EQ(py, 200 + c.py) << c.size << "/" << c.scale << "/" << c.offsetY;
    }
}

TEST(VectorIcons, TableHasTheLayersOfEveryIcon)
{
    // Indexed by icon id; id 0 has no layers. An icon added without a number here gets an expected
    // count of 0, so the test fails until the list is extended.
    const int layerCounts[VectorIcon::ICON_COUNT]
        = {0, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2};
    for (int id = 0; id < VectorIcon::ICON_COUNT; ++id) {
        EXPECT_EQ(iconList[id].count, layerCounts[id]) << id;
        for (int i = 0; i < iconList[id].count; ++i) {
            const VectorIcon::Layer& l = iconList[id].layers[i];
            // The top four bits of the glyph value are not part of the character code. The
            // battery's 0x80000010, for example, gives code 16.
            const uint32_t code = static_cast<uint32_t>(l.glyph) & 0x0FFFFFFFu;
            EXPECT_GE(code, 2u) << id;
            EXPECT_LE(code, 21u) << id;
            EXPECT_EQ(l.color, l.altColor) << id;
        }
    }
    // The battery's colour is the battery role, fully opaque.
    const VectorIcon::Layer& battery = iconList[VectorIcon::id_battery].layers[0];
    EXPECT_EQ(static_cast<uint32_t>(battery.glyph), 0x80000010u);
    EXPECT_EQ(battery.color, 0xFF00000Fu);
}

TEST_F(Pictures, VectorIconsDrawAndTheSheetIsWritten)
{
    SetColorProfile(COLOR_PROFILES[1].id);  // a dark profile: white layers show
    DisplayAdapter root(nullptr);
    const int size = 64;
    LCD_Clear(0xFF303030);
    // Starts at 1 because icon 0 has no layers and would fail the check for changed pixels.
    for (int id = 1; id < VectorIcon::ICON_COUNT; ++id) {
        // Six icons to a row, 78 pixels apart. Icon 8 is the second of the second row, at (86,
        // 86). The check below must use the same formula.
        const int x = 8 + ((id - 1) % 6) * 78, y = 8 + ((id - 1) / 6) * 78;
        VectorIcon(id).draw(&root, x, y, size, false);
    }
    // Each icon changed pixels in its own square.
    for (int id = 1; id < VectorIcon::ICON_COUNT; ++id) {
        // The searched square reaches 4 pixels beyond the icon on each side. The gap between icons
        // is 78 - 64 = 14, so neighbouring squares don't overlap and one icon can't pass for
        // another.
        const int x0 = 8 + ((id - 1) % 6) * 78, y0 = 8 + ((id - 1) / 6) * 78;
        int changed = 0;
        for (int y = y0 - 4; y < y0 + size + 4; ++y)
            for (int x = x0 - 4; x < x0 + size + 4; ++x)
                changed += lcdhost::pixel(x, y) != 0x303030;
        // At least 205 of the icon's 4096 pixels must have changed, so a few stray ones are not
        // enough.
        EXPECT_GT(changed, size * size / 20) << "icon " << id;
    }
    // The raw glyphs of the icon face underneath, codes 2..21.
    Current_Color = 0xFFFFFFFF;
    for (uint32_t code = 2; code <= 21; ++code) {
        const GlyphBitmap g = Font::getUtfChar(code, Font::FACE_ICONS, 40);
        // Ten glyphs to a row; y is the baseline, from which the glyph's top is subtracted. Code
        // 12 starts the second row at x = 8, y = 400.
        const int x = 8 + (code - 2) % 10 * 46, y = 330 + (code - 2) / 10 * 70;
        root.drawBitmap(g.data, x + g.left, y - g.top, g.width, g.height, static_cast<uint8_t>(255), 8);
    }
    std::string path;
    reviewPath("vector_icons.png", &path);
    EXPECT_TRUE(lcdhost::saveDrawLayer(path));
    // The profile is global state that outlives the test, so the first one is selected again for
    // the tests that follow.
    SetColorProfile(COLOR_PROFILES[0].id);
}

TEST_F(Pictures, IdsWithoutLayersDrawNothing)
{
    DisplayAdapter root(nullptr);
    LCD_Clear(0xFF000000);
    // Remembers the drawing colour to show that a call that draws nothing leaves it alone too.
    const uint32_t before = Current_Color = 0xFF123456;
    // 0 is a table entry without layers; the others lie outside the icons, up to the limits of
    // int, and must not be used as an index.
    for (int id : {0, 20, 21, -1, INT_MIN, INT_MAX})
        VectorIcon(id).draw(&root, 100, 100, 48, false);
    // A valid icon without a target must be ignored as well.
    VectorIcon(1).draw(nullptr, 100, 100, 48, false);
    // The area covers the 48 pixel square at (100, 100) and a margin around it. The assertion ends
    // the test at the first wrong pixel instead of reporting up to 4900 of them.
    for (int y = 90; y < 160; ++y)
        for (int x = 90; x < 160; ++x)
            ASSERT_EQ(lcdhost::pixel(x, y), 0u);
    EXPECT_EQ(Current_Color, before);
}

TEST_F(Pictures, BatteryIconFollowsTheColourProfile)
{
    // Two profiles whose battery colours differ.
    const ColorProfile* a = &COLOR_PROFILES[0];
    const ColorProfile* b = nullptr;
    // The alpha byte is masked out because only a visible difference counts. The loop runs to the
    // end, so b is the last profile that differs; with none, the test stops below.
    for (const ColorProfile& p : COLOR_PROFILES)
        if ((p.colors[COLOR_BATTERY] & 0xFFFFFF) != (a->colors[COLOR_BATTERY] & 0xFFFFFF))
            b = &p;
    ASSERT_NE(b, nullptr);

    DisplayAdapter root(nullptr);
    auto colourAtTheCentreOfTheFill = [&](const ColorProfile* p) {
        SetColorProfile(p->id);
        LCD_Clear(0xFF000000);
        VectorIcon(VectorIcon::id_battery).draw(&root, 100, 100, 100, false);
        // Unlike an icon without layers, a drawn one leaves its colour, made opaque, as the
        // current colour.
        EXPECT_EQ(Current_Color, 0xFF000000u | (p->colors[COLOR_BATTERY] & 0xFFFFFFu));
        return lcdhost::pixel(145, 150);  // inside the battery's inner fill
    };
    using testgui::rgb;
    EXPECT_EQ(colourAtTheCentreOfTheFill(a), rgb(a->colors[COLOR_BATTERY]));
    EXPECT_EQ(colourAtTheCentreOfTheFill(b), rgb(b->colors[COLOR_BATTERY]));
    SetColorProfile(COLOR_PROFILES[0].id);
}

}  // namespace test_image
