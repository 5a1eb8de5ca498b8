// The fields end to end through orva-hostdriver: a seeded temporary user-data folder, the test
// screen "fields" (one field of each kind) in place of the main screen, keys into the real window.
// A choice is browsed in place and undone, one is chosen in its picker, a file on the picker's
// second page, a time and a date are walked and clamped, a text is typed; each step's frame is
// checked, and the screen's line of values read back through the fields' getters.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "fieldsscreen.h"
#include "gui/theme.h"

#include <gtest/gtest.h>

namespace test_fields {

using driverrun::keys;
using driverrun::repeat;
using formharness::Harness;

namespace {

using testgui::roleRgb;

// Row r's middle, as the form lays its rows out below the header (rows of the font height + 4).
int rowMiddle(int r)
{
    return 55 + r * (Font::getFontHeight(FONT_STD) + 4) + 2 + Font::getFontHeight(FONT_STD) / 2;
}

// Pixels of `colour` along the row at y.
int count(const QImage& frame, uint32_t colour, int y)
{
    return Harness::matching(frame, 0, y, 480, 1, colour);
}

bool hasText(const QImage& frame, int x, int y, const char* text, ColorRole colour, ColorRole background)
{
    return Harness::textMismatch(frame, x, y, text, FONT_STD, GetColor(colour), roleRgb(background)) == 0;
}

}  // namespace

TEST(FieldsEndToEnd, EveryFieldThroughTheRealWindow)
{
    const QString script
        // Colour: browsed in place to "Blue", then Esc restores "Red".
        = keys({"Enter", "Up", "Up"}) + "png %DIR%/browse.png; "
        + keys({"Esc", "Up"})
        // Model through the picker: two rows on, "Heli".
        + keys({"Enter", "Up", "Up"}) + "png %DIR%/picker.png; "
        + keys({"Enter", "Up"})
        // Sound: the picker opens on the None row; down to Next, then file 22 of the second page.
        + keys({"Enter"}) + repeat("Up", 20) + keys({"Enter"}) + repeat("Up", 3) + "png %DIR%/files.png; "
        + keys({"Enter", "Up"})
        // Time 12:30:00: hours up 12 (stop at 23), minutes down one, through the seconds.
        + keys({"Enter"}) + repeat("Up", 12) + keys({"Enter", "Down"}) + "png %DIR%/time.png; "
        + keys({"Enter", "Enter", "Up"})
        // Date 2024-02-29: a year on (2025-02-28), month down to January and no further, day to 31.
        + keys({"Enter", "Up", "Enter"}) + repeat("Down", 3) + keys({"Enter"}) + repeat("Up", 5)
        + "png %DIR%/date.png; "
        + keys({"Enter", "Up"})
        // Name: one letter typed in the entry form and accepted.
        + keys({"Enter", "Enter", "5"});
    const driverrun::DriverRun run("en", "fields", script);
    run.keepForReview("fields",
                      {"browse.png", "picker.png", "files.png", "time.png", "date.png", "final.png"});
    ASSERT_EQ(run.error, QString());
    const driverrun::Reference reference("en");

    // In place: the field in the edit colours with "Blue" in it.
    const QImage browse = run.frame("browse.png");
    ASSERT_EQ(browse.size(), QSize(480, 480));
    EXPECT_EQ(browse.pixel(460, rowMiddle(0)) & 0xFFFFFF, roleRgb(COLOR_EDIT));
    EXPECT_GT(count(browse, roleRgb(COLOR_EDIT_KEY_TEXT), rowMiddle(0)), 5);

    // The pickers: the focus bar on the third option and on file 22, the third row below Back.
    const int optionRow = 196, fileRow = 229;  // rows below the picker's title
    EXPECT_EQ(run.frame("picker.png").pixel(240, optionRow) & 0xFFFFFF, roleRgb(COLOR_FOCUS));
    EXPECT_EQ(run.frame("files.png").pixel(240, fileRow) & 0xFFFFFF, roleRgb(COLOR_FOCUS));
    EXPECT_NE(run.frame("files.png").pixel(240, fileRow - 33) & 0xFFFFFF, roleRgb(COLOR_FOCUS));

    // The time at its minutes, the date at its day: one highlighted field in the row.
    EXPECT_GT(count(run.frame("time.png"), roleRgb(COLOR_EDIT), rowMiddle(3)), 10);
    EXPECT_GT(count(run.frame("date.png"), roleRgb(COLOR_EDIT), rowMiddle(4)), 10);

    const QImage final = run.frame("final.png");
    const int x = 10 + FieldsScreen::VALUES_X, y = 40 + 10 + FieldsScreen::VALUES_Y;
    EXPECT_TRUE(hasText(final, x, y, "Red Heli file22.wav", COLOR_TEXT, COLOR_BACKGROUND));
    EXPECT_TRUE(hasText(final, x, y + FieldsScreen::LINE_SPACING, "23:29:00 2025-01-31 Glidera", COLOR_TEXT,
                        COLOR_BACKGROUND));
}

}  // namespace test_fields
