// The main screen's page: which item each slot of each page shows, the last page, and the page as
// drawn (tile backgrounds, model panel, page number, logo).

#include "mainpagetest.h"

#include "gui/font.h"
#include "gui/image.h"
#include "gui/theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <array>
#include <string>
#include <vector>

namespace test_formmainpage_layout {

using namespace mainpagetest;

namespace {

constexpr int _ = -1;  // an empty or covered slot

// One model and the layout expected from it. The items are added in the order listed, so a number
// in `pages` is an item's position in `items`.
struct LayoutCase {
    const char* name;
    std::vector<Item> items;
    // Set once per case, so two Lua items in one case would share the size. The table has at most
    // one in a case.
    uint8_t luaSize;  // of every Lua window item; 255 none
    // One row per page asked about, six slots each. A row may lie past `lastPage`: the case with a
    // window of size 3 lists three pages with a last page of 1, to show that the third is empty
    // and still not counted.
    std::vector<std::array<int, 6>> pages;
    // Counted from zero, so a model without items and a model with one full page both give 0.
    int lastPage;
};

// Slots 0 and 1 are the left column above the model panel, and slots 2 to 5 run down the right
// column. A double needs two slots below each other in one column. At slot 1 it would reach into
// the panel and so goes to slot 2; at slot 5 nothing is left below it, so it opens a page. The box
// covers slots 0 to 3, which is why the single after it lands in slot 4.
const LayoutCase layoutCases[] = {
    {"no items", {}, 255, {{_, _, _, _, _, _}}, 0},
    {"seven singles fill a page and open the next",
     {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE},
     255,
     {{0, 1, 2, 3, 4, 5}, {6, _, _, _, _, _}},
     1},
    {"a double at slot 1 moves to the right column",
     {SINGLE, DOUBLE, SINGLE, SINGLE, SINGLE},
     255,
     {{0, _, 1, _, 2, 3}, {4, _, _, _, _, _}},
     1},
    {"a double from slot 3 covers slot 4",
     {SINGLE, SINGLE, SINGLE, DOUBLE, SINGLE},
     255,
     {{0, 1, 2, 3, _, 4}},
     0},
    {"a double at slot 5 moves to the next page",
     {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, DOUBLE, SINGLE},
     255,
     {{0, 1, 2, 3, 4, _}, {5, _, 6, _, _, _}},
     1},
    {"the box starts only at slot 0",
     {SINGLE, BOX, SINGLE},
     255,
     {{0, _, _, _, _, _}, {1, _, _, _, 2, _}},
     1},
    {"a full-page window takes its page", {LUA, SINGLE}, 4, {{0, _, _, _, _, _}, {1, _, _, _, _, _}}, 1},
    {"a page a full window leaves empty is not counted",
     {SINGLE, LUA},
     3,
     {{0, _, _, _, _, _}, {1, _, _, _, _, _}, {_, _, _, _, _, _}},
     1},
    {"a window of size 0 follows the double flag", {SINGLE, LUA_DOUBLE, SINGLE}, 0, {{0, _, 1, _, 2, _}}, 0},
    {"a window of size 2 is double", {SINGLE, SINGLE, SINGLE, LUA}, 2, {{0, 1, 2, 3, _, _}}, 0},
    {"a missing window is single", {SINGLE, LUA_DOUBLE, SINGLE}, 255, {{0, 1, 2, _, _, _}}, 0},
};

}  // namespace

TEST(MainScreenLayout, SlotsOfEveryPageAndTheLastPage)
{
    // A fresh fixture and page per case keep the items of one row out of the next.
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The window size decides how many slots a Lua item takes, so it is set before any slot is
        // asked for.
        f.luaSize(c.luaSize);
        for (const Item& i : c.items)
            f.add({i});
        FormMainPage page;
        for (size_t p = 0; p < c.pages.size(); ++p)
            for (int slot = 0; slot < 6; ++slot)
                EXPECT_EQ(page.getDisplayIndex(int(p), slot, nullptr), c.pages[p][size_t(slot)])
                    << "page " << p << " slot " << slot;
        // Asked after the single slots, including those of pages past the end, so it also shows
        // that asking for such a page does not raise the last page.
        EXPECT_EQ(page.getMaxTelemetryIndex(), c.lastPage);
    }
}

namespace {

// The tile colour over the screen background, as the page blends it.
uint32_t tileColour(const QImage& frame)
{
    // This is the centre of a 225 x 86 tile in slot 0, so the page must have an item there. The
    // mask drops the alpha byte, which the colours compared with it do not carry.
    return frame.pixel(AREA_X + 112, AREA_Y + 43) & 0xFFFFFF;
}

bool isBackground(const QImage& frame, int x, int y)
{
    // Compares red, green and blue only. A true result means that neither a tile nor any content
    // was drawn on this pixel.
    return (frame.pixel(x, y) & 0xFFFFFF) == rgb(GetColor(COLOR_BACKGROUND));
}

// The centre of a slot on the screen.
int slotCentreX(int slot)
{
    // The right column starts at 235, the tile width of 225 plus a gap of 10. Half a tile, 112,
    // leads to the centre.
    return AREA_X + (slot < 2 ? 112 : 235 + 112);
}
int slotCentreY(int slot)
{
    // Rows are 96 apart, 86 for the tile and 10 for the gap. Slot 4, for example, is row 2 of the
    // right column: 2 * 96 + 43 = 235 below the area's top.
    return AREA_Y + (slot < 2 ? slot : slot - 2) * 96 + 43;
}

}  // namespace

TEST(MainScreenPage, TilesDrawTheirBackgroundsAtTheSlotGeometry)
{
    Fixture f;
    // The double cannot stay at slot 1 and takes slots 2 and 3, the next two singles fill slots 4
    // and 5, and the last one goes to the second page, which is not drawn here.
    f.add({SINGLE, DOUBLE, SINGLE, SINGLE, SINGLE});
    FormMainPage page;
    const QImage frame = draw(page);
    keepForReview(frame, "mainpage_tiles");
    const uint32_t tile = tileColour(frame);
    // Without this check the comparisons below would also hold on a page that draws no tiles,
    // since tile and background would be the same colour.
    EXPECT_NE(tile, rgb(GetColor(COLOR_BACKGROUND)));
    // Slot 1 is left empty by the double that moved to slots 2 and 3 (the gap between them too).
    EXPECT_TRUE(isBackground(frame, slotCentreX(1), slotCentreY(1)));
    // Slot 3 has no item of its own; its centre has the tile colour because the double reaches
    // over it.
    for (int slot : {0, 2, 3, 4, 5})
        EXPECT_EQ(frame.pixel(slotCentreX(slot), slotCentreY(slot)) & 0xFFFFFF, tile) << slot;
    // Row 0 ends at 86 and row 1 starts at 96, so 86 + 5 is the middle of the gap.
    EXPECT_EQ(frame.pixel(slotCentreX(2), AREA_Y + 86 + 5) & 0xFFFFFF, tile);  // the double spans the gap
    EXPECT_TRUE(isBackground(frame, slotCentreX(0), AREA_Y + 86 + 5));         // singles do not
    // The opacity byte limits the tile's alpha: fully transparent tiles leave the background.
    config.model.mpUiOpacity = 0;
    // The same page object is drawn again, so the opacity has to be read at drawing time and not
    // kept from the first frame.
    EXPECT_TRUE(isBackground(draw(page), slotCentreX(0), slotCentreY(0)));
}

TEST(MainScreenPage, ModelPanelShowsNameIconBadgeTrainerAndPageNumber)
{
    struct Case {
        const char* name;
        int32_t modelType;
        int32_t trainerMode;
        bool cutOn;
        const Image* icon;
        // Null where no trainer text may appear.
        const char* trainerText;
    };
    const Case cases[] = {
        {"aeroplane", MODEL_AERO, TRAINER_OFF, false, &Images::ModelAircraftSmall, nullptr},
        {"helicopter student", MODEL_HELI, TRAINER_STUDENT, false, &Images::ModelHeliSmall, "Student"},
        {"copter with throttle cut", MODEL_COPTER, TRAINER_DOUBLE_PATH, true, &Images::ModelCopterSmall,
         "Double Path"},
        {"general teacher", MODEL_GENERAL, TRAINER_TEACHER, false, &Images::ModelGeneralSmallTB, "Teacher"},
    };
    constexpr int SA = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Seven singles need two pages, which makes the page number "2/2".
        f.add({SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE, SINGLE});
        config.model.name.assign("Panel");
        config.model.modelType = c.modelType;
        config.trainerMode = c.trainerMode;
        // The order matters: the control gets its type and position first, then getValues takes
        // them over, and only then can the throttle-cut switch, which is defined at position 4000,
        // read as on or off.
        config.control.items[SA].type = CONTROL_SWITCH3;
        setHostPosition(SA, c.cutOn ? 4000 : -4000);
        config.control.getValues(false);
        config.model.throttleCutSwitch = controlSwitch(SA, 4000);
        FormMainPage page;
        // Both fields count from zero, while the drawn number counts from one: 1 and 1 become
        // "2/2".
        page.currentPage = 1;
        page.lastPage = 1;
        const QImage frame = draw(page);
        keepForReview(frame, std::string("mainpage_panel_") + c.name);

        // The panel's own colour, read where nothing is drawn on it.
        const int px = AREA_X;
        const int py = AREA_Y + 192;
        // Two pixels below the panel's top edge lies above the name, which starts at 5. The colour
        // is taken from the frame because the text comparisons need the ground the letters are
        // blended on.
        const uint32_t panel = frame.pixel(px + 100, py + 2) & 0xFFFFFF;
        const Font_Enum big = Font::getFont(2);
        EXPECT_EQ(formharness::Harness::textMismatch(frame, px + 5, py + 5, "Panel", big,
                                                     GetColor(COLOR_TEXT), panel),
                  0);
        // The number ends 5 pixels before the right edge, so its left edge depends on the width of
        // the text.
        const int numberWidth = Font::getTextWidth(big, "2/2");
        EXPECT_EQ(formharness::Harness::textMismatch(frame, px + 225 - 5 - numberWidth,
                                                     py + 182 - 5 - Font::getFontHeight(big), "2/2", big,
                                                     GetColor(COLOR_TEXT), panel),
                  0);
        // The type icon, right-aligned and centred vertically: some of its mask is drawn.
        const Image& icon = *c.icon;
        // Counts the pixels in the icon's rectangle that differ from the panel colour. It proves
        // that something is drawn there, not that it is the right icon.
        int ink = 0;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x)
                ink += (frame.pixel(px + 225 - icon.width - 5 + x, py + (182 - icon.height) / 2 + y)
                        & 0xFFFFFF)
                    != panel;
        EXPECT_GT(ink, 20);
        // The throttle-cut badge in the edit colour at the top right.
        const uint32_t corner = frame.pixel(px + 225 - 6, py + 3) & 0xFFFFFF;
        // Comparing two booleans tests both directions: the badge is there with the cut on and
        // absent with it off.
        EXPECT_EQ(corner == rgb(GetColor(COLOR_EDIT)), c.cutOn);
        const Font_Enum trainerFont = Font::getFont(1);
        const int trainerY = py + 182 - 5 - Font::getFontHeight(trainerFont);
        // A case without trainer text is compared with "Student", which must then fail to match.
        // The student case shows that the same comparison does match when the text is drawn.
        const int trainerMismatch = formharness::Harness::textMismatch(
            frame, px + 5, trainerY, c.trainerText ? c.trainerText : "Student", trainerFont,
            GetColor(COLOR_TEXT), panel, 14);
        EXPECT_EQ(trainerMismatch == 0, c.trainerText != nullptr);
        // Takes the switch away again, so that the next case starts from a control without a type.
        config.control.items[SA].type = CONTROL_NONE;
    }
}

TEST(MainScreenPage, AFlightModeWithoutItemsShowsBothLogosAndPageOneOfOne)
{
    Fixture f;
    FormMainPage page;
    const QImage frame = draw(page);
    keepForReview(frame, "mainpage_empty");
    // Counts the pixels in the rectangle of the top logo, 50 below the area's top, that are not
    // background. With no items there is no tile that could add to the count.
    int logoInk = 0;
    for (int y = 0; y < Images::LogoTop.height; ++y)
        for (int x = 0; x < Images::LogoTop.width; ++x)
            logoInk += !isBackground(frame, AREA_X + x, AREA_Y + 50 + y);
    EXPECT_GT(logoInk, 500);
    const uint32_t panel = frame.pixel(AREA_X + 100, AREA_Y + 192 + 2) & 0xFFFFFF;
    const Font_Enum big = Font::getFont(2);
    // The last page of an empty model is 0, and the number still reads "1/1" rather than "1/0".
    EXPECT_EQ(formharness::Harness::textMismatch(frame, AREA_X + 225 - 5 - Font::getTextWidth(big, "1/1"),
                                                 AREA_Y + 192 + 182 - 5 - Font::getFontHeight(big), "1/1",
                                                 big, GetColor(COLOR_TEXT), panel),
              0);
}

TEST(MainScreenPage, LogoIsDrawnCentredAndAMissingOneIsReadOnce)
{
    // A 40 x 20 logo in one colour, as the PNG the logo file holds.
    auto writeLogo = [] {
        // The format is named in the save call because the extension .bin tells Qt nothing about
        // it. The opaque colour (0, 200, 0) reads back as 0x00C800.
        QImage logo(40, 20, QImage::Format_ARGB32);
        logo.fill(QColor(0, 200, 0));
        return logo.save(QStringLiteral("Img/logo225.bin"), "PNG");
    };
    // The lower right quarter starts at 235, 192 and is 225 x 182, so its centre lies 112 and 91
    // further in.
    const int centreX = AREA_X + 235 + 112;
    const int centreY = AREA_Y + 192 + 91;
    {
        Fixture f;
        // QImage::save does not create directories, so the folder has to exist first.
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("Img")));
        ASSERT_TRUE(writeLogo());
        FormMainPage page;
        const QImage frame = draw(page);
        EXPECT_EQ(frame.pixel(centreX, centreY) & 0xFFFFFF, 0x00C800u);
        EXPECT_EQ(page.logoResult, 0);
    }
    {
        // This part depends on the logo file of the block above being gone when the new fixture
        // starts; otherwise the load would succeed.
        Fixture f;
        FormMainPage page;
        draw(page);
        EXPECT_NE(page.logoResult, 0);
        // The file appears later: the failed load is not retried.
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("Img")));
        ASSERT_TRUE(writeLogo());
        // The second draw uses the same page object, which remembers the failed load. A new page
        // would be needed to pick up the file.
        EXPECT_TRUE(isBackground(draw(page), centreX, centreY));
        EXPECT_TRUE(page.logo.isEmpty());
    }
}

TEST(MainScreenPage, ItemsInTheLowerRightSlotsHideTheLogoAndADoubleFromSlotThreeDoesNot)
{
    auto writeLogo = [] {
        QImage logo(40, 20, QImage::Format_ARGB32);
        logo.fill(QColor(0, 200, 0));
        // Creates the folder as well, and the save is only tried once that has worked.
        return QDir().mkpath(QStringLiteral("Img")) && logo.save(QStringLiteral("Img/logo225.bin"), "PNG");
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        bool logo;
    };
    // The singles fill slots 0, 1, 2 and so on. Five of them reach slot 4, while the double as
    // fourth item starts at slot 3 and merely covers slot 4, which does not count as an item
    // there.
    const Case cases[] = {
        {"three singles", {SINGLE, SINGLE, SINGLE}, true},
        {"an item in slot 4", {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE}, false},
        {"a double from slot 3", {SINGLE, SINGLE, SINGLE, DOUBLE}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(writeLogo());
        for (const Item& i : c.items)
            f.add({i});
        FormMainPage page;
        const QImage frame = draw(page);
        // The logo sits centred in the lower right quarter (over the double's lower half).
        EXPECT_EQ((frame.pixel(AREA_X + 235 + 112, AREA_Y + 192 + 91) & 0xFFFFFF) == 0x00C800u, c.logo);
    }
}

TEST(MainScreenPage, LuaWindowsDrawTheirLabelOrDotsAndAFullPageHidesThePanels)
{
    struct Case {
        const char* name;
        uint8_t size;
        bool runs;   // the application draws its window
        bool panel;  // the model panel is drawn
    };
    // Sizes 3 and 4 both take a whole page in the layout; here they differ in that only 4 removes
    // the model panel.
    const Case cases[] = {
        {"no window", 255, false, true},
        {"single window", 1, true, true},
        {"full page over the panels", 3, true, true},
        {"full page alone", 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.luaSize(c.size);
        f.add({LUA});
        FormMainPage page;
        const QImage frame = draw(page);
        // A print recorded during the draw shows that the window was run. The case without a
        // window must leave the list empty.
        EXPECT_EQ(!luawindow::prints().empty(), c.runs);
        EXPECT_EQ(!isBackground(frame, AREA_X + 100, AREA_Y + 192 + 2), c.panel);
    }
}

}  // namespace test_formmainpage_layout
