// The time and date fields: their value forms and clamps, the walk through the sub-fields key by
// key through the form manager (limits, hidden hours, Esc at either end), and the edited field's
// highlight on the drawn frame.

#include "formharness.h"
#include "gui/datebox.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "gui/timebox.h"
#include "keyschedule.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace test_timebox {

using formharness::Harness;

namespace {

struct Hms {
    bool negative;
    int h, m, s;
};

// Reads the value through the overload with four outputs, which keeps the sign apart from the
// numbers. The char parts widen to int, so they print as numbers.
Hms valueOf(const Timebox& t)
{
    bool negative = false;
    char h = 0, m = 0, s = 0;
    t.getValue(&negative, &h, &m, &s);
    return {negative, h, m, s};
}

// The sign is printed for positive values too, so that "-00:00:00" and "+00:00:00" compare as
// different.
std::string text(const Hms& v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d:%02d", v.negative ? '-' : '+', v.h, v.m, v.s);
    return buf;
}

std::string text(const Datebox& d)
{
    unsigned short y = 0;
    unsigned char m = 0, day = 0;
    d.getValue(&y, &m, &day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
    return buf;
}

// A form with one row: a caption and the field.
Form* formWith(FormComponent* field)
{
    // The tests look at the field again after the run, so the form holding it must still exist at
    // that point; none of them deletes it.
    Form* form = new Form();
    Row* row = new Row();
    row->addComponent(new Label("When", false, 5, FONT_STD));
    row->addComponent(field);
    form->addComponent(row);
    return form;
}

}  // namespace

TEST(Timebox, ValuesAreSplitAndClamped)
{
    struct Case {
        const char* what;
        bool duration;
        int ms;
        const char* shown;
        int value;
    };
    // 3723000 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000). Only the hours are cut at the
    // limit: 25 h 1 min 1 s becomes 23:01:01, or 82800000 + 61000 = 82861000. INT_MAX is 2147483
    // whole seconds, 596 h 31 min 23 s, hence 99:31:23. INT_MIN has no positive counterpart in
    // int, yet must give the same figures with a minus sign.
    const Case cases[] = {
        {"a clock time", false, 3723000, "+01:02:03", 3723000},
        {"a clock before midnight is midnight", false, -1, "+00:00:00", 0},
        {"a negative duration of less than a second", true, -1, "-00:00:00", 0},
        {"a negative duration", true, -3723000, "-01:02:03", -3723000},
        {"a clock past a day stops at 23 h", false, 25 * 3600000 + 61000, "+23:01:01", 82861000},
        {"a duration stops at 99 h", true, INT_MAX, "+99:31:23", 358283000},
        {"the most negative duration", true, INT_MIN, "-99:31:23", -358283000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timebox t(c.duration, c.ms, FONT_STD);
        EXPECT_EQ(text(valueOf(t)), c.shown);
        // The millisecond form cannot carry the sign of zero: a duration of -1 ms shows a minus
        // above but returns plain 0 here.
        EXPECT_EQ(t.getValue(), c.value);
    }

    struct Parts {
        bool duration, negative;
        int h, m, s;
        const char* shown;
    };
    // Each part is clamped by itself and nothing carries over: 70 seconds become 59 and add no
    // minute, and -5 minutes become 0 and borrow no hour.
    const Parts parts[] = {
        {false, true, 30, -5, 70, "+23:00:59"},  // a clock keeps no sign
        {true, true, 120, 61, -1, "-99:59:00"},
        {true, false, -3, 0, 0, "+00:00:00"},
    };
    for (const Parts& p : parts) {
        Timebox t(p.duration, p.negative, char(p.h), char(p.m), char(p.s), FONT_STD);
        EXPECT_EQ(text(valueOf(t)), p.shown);
        // Setting the same parts on an existing field must clamp exactly as the constructor does.
        t.setValue(p.negative, char(p.h), char(p.m), char(p.s));
        EXPECT_EQ(text(valueOf(t)), p.shown);
    }
}

TEST(Timebox, WalksItsFieldsKeyByKey)
{
    struct Case {
        const char* what;
        bool duration;
        bool hoursShown;
        int ms;
        const char* keys;
        const char* shown;
        bool editing;
        // 0 is the sign, 1 the hours, 2 the minutes and 3 the seconds. It is 0 again once editing
        // has ended, so it has meaning only together with the editing flag.
        int position;
        // Counts Up and Down steps made while editing, including those stopped at a limit; Enter,
        // Esc and Menu add nothing.
        int callbacks;
    };
    const int t2300 = 23 * 3600000;
    // Enter moves right and Esc left, past fields that are not there: a clock has no sign and
    // begins at 1, and hidden hours are stepped over both ways. "E E E UU" on a clock goes through
    // 1 and 2 to 3, then adds two seconds with two callbacks.
    const Case cases[] = {
        {"clock: Enter starts at the hours", false, true, t2300, "E", "+23:00:00", true, 1, 0},
        {"clock at 23 h: Up stays and still calls back", false, true, t2300, "E U", "+23:00:00", true, 1, 1},
        {"clock: Down on the minutes at 0 stays", false, true, 0, "E E D", "+00:00:00", true, 2, 1},
        {"clock: seconds up", false, true, 0, "E E E UU", "+00:00:02", true, 3, 2},
        {"clock: Enter after the seconds ends", false, true, 0, "E E E E", "+00:00:00", false, 0, 0},
        {"clock: Esc at the hours ends", false, true, 0, "E X", "+00:00:00", false, 0, 0},
        {"clock: Esc walks back", false, true, 0, "E E E X", "+00:00:00", true, 2, 0},
        {"clock, hours hidden: starts at the minutes", false, false, 0, "E U", "+00:01:00", true, 2, 1},
        {"clock, hours hidden: Esc at the minutes ends", false, false, 0, "E X", "+00:00:00", false, 0, 0},
        {"duration: starts at the sign, Up toggles it", true, true, 60000, "E U", "-00:01:00", true, 0, 1},
        {"duration: Enter then hours", true, true, 0, "E E U", "+01:00:00", true, 1, 1},
        {"duration: Esc at the sign ends", true, true, 0, "E E X X", "+00:00:00", false, 0, 0},
        {"duration, hours hidden: sign to minutes", true, false, 0, "E E U", "+00:01:00", true, 2, 1},
        {"duration, hours hidden: Esc from the minutes to the sign", true, false, 0, "E E X", "+00:00:00",
         true, 0, 0},
        {"Menu is used while editing, changes nothing", true, true, 0, "E M", "+00:00:00", true, 0, 0},
        {"outside editing the rotary keys do nothing", false, true, 0, "U D", "+00:00:00", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Timebox* t = new Timebox(c.duration, c.ms, FONT_STD);
        // The flag is cleared before the form runs, since the first Enter already picks the
        // starting field by it.
        if (!c.hoursShown)
            t->flags &= uint8_t(~Timebox::FLAG_HOURS);
        CallbackLog log;
        // Listening starts before the first key, so that no callback is missed in the count.
        log.listen(t);
        h.run(formWith(t), ticksFor(schedule(h, c.keys)));
        EXPECT_EQ(text(valueOf(*t)), c.shown);
        EXPECT_EQ(t->isEditing(), c.editing);
        EXPECT_EQ(t->position, c.position);
        EXPECT_EQ(log.count(t), c.callbacks);
    }
}

TEST(Datebox, ClampsIntoRealDates)
{
    struct Case {
        int y, m, d;
        const char* shown;
    };
    // Year and month are brought into range first, and the day is then cut to the length of that
    // month: 2101-13-40 becomes December 2100 and so day 31. The year runs from 2000 to 2100, and
    // day 0 becomes 1.
    const Case cases[] = {
        {2024, 2, 29, "2024-02-29"},  {2023, 2, 29, "2023-02-28"},
        {2000, 2, 29, "2000-02-29"},  {2100, 2, 29, "2100-02-28"},  // divisible by 100, not by 400
        {1999, 0, 31, "2000-01-31"},  // month 0 becomes January, which has 31 days
        {2101, 13, 40, "2100-12-31"}, {2030, 4, 31, "2030-04-30"},
        {2030, 6, 0, "2030-06-01"},   {65535, 255, 255, "2100-12-31"},
    };
    for (const Case& c : cases) {
        Datebox d(static_cast<unsigned short>(c.y), static_cast<unsigned char>(c.m),
                  static_cast<unsigned char>(c.d), FONT_STD);
        EXPECT_EQ(text(d), c.shown) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(Datebox, WalksItsFieldsKeyByKey)
{
    struct Case {
        const char* what;
        int y, m, d;
        const char* keys;
        const char* shown;
        bool editing;
        // 0 is the year, 1 the month and 2 the day; 0 also stands after editing has ended.
        int position;
        int callbacks;
    };
    // A step in one field can change another: one year up from 2024-02-29 gives 2025, whose
    // February ends at 28. No field rolls over into the next, so Up on 2100-12-31 changes nothing
    // but still calls back each time. From April 29, two steps up give 30 and then stay there.
    const Case cases[] = {
        {"the leap day, a year on", 2024, 2, 29, "E U", "2025-02-28", true, 0, 1},
        {"Down on January stays", 2030, 1, 15, "E E D", "2030-01-15", true, 1, 1},
        {"the last day of 2100 stays on Up in every field", 2100, 12, 31, "E U E U E U", "2100-12-31", true,
         2, 3},
        {"the first day of 2000 stays on Down", 2000, 1, 1, "E D E D E D", "2000-01-01", true, 2, 3},
        {"day to 31 in a month of 30", 2030, 4, 29, "E E E UU", "2030-04-30", true, 2, 2},
        {"Enter after the day ends", 2030, 4, 1, "E E E E", "2030-04-01", false, 0, 0},
        {"Esc walks back", 2030, 4, 1, "E E X", "2030-04-01", true, 0, 0},
        {"Esc at the year ends", 2030, 4, 1, "E X", "2030-04-01", false, 0, 0},
        {"Menu is used while editing", 2030, 4, 1, "E M", "2030-04-01", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Datebox* d = new Datebox(static_cast<unsigned short>(c.y), static_cast<unsigned char>(c.m),
                                 static_cast<unsigned char>(c.d), FONT_STD);
        CallbackLog log;
        log.listen(d);
        h.run(formWith(d), ticksFor(schedule(h, c.keys)));
        EXPECT_EQ(text(*d), c.shown);
        EXPECT_EQ(d->isEditing(), c.editing);
        EXPECT_EQ(d->position, c.position);
        EXPECT_EQ(log.count(d), c.callbacks);
    }
}

TEST(Timebox, HighlightsTheEditedField)
{
    // Two rows: a duration edited at its hours and a date edited at its month. Fields are laid
    // out from the right end (463 less padding - 2) leftwards: text width + 4 each.
    Harness h;
    Timebox* t = new Timebox(true, -3723000, FONT_STD);
    Form* form = formWith(t);
    // The first Enter puts a duration on its sign, and the second moves on to the hours.
    h.run(form, ticksFor(schedule(h, "E E")));
    h.saveFrame("timebox_hours");

    const int fh = Font::getFontHeight(FONT_STD);
    const int y = 57 + fh / 2;
    const int w2 = Font::getTextWidth(FONT_STD, "00");
    const int colon = Font::getTextWidth(FONT_STD, ":");
    const int end = 463 - 8;
    // Positions are worked out from the right. With a digit pair 20 wide and a colon 5 wide, the
    // seconds start at 455 - 24 = 431, the minutes at 431 - 5 - 24 = 402 and the hours at 373.
    const int secondsX = end - (w2 + 4);
    const int minutesX = secondsX - colon - (w2 + 4);
    const int hoursX = minutesX - colon - (w2 + 4);
    const uint32_t edit = testgui::rgb(GetColor(COLOR_EDIT));
    // Both samples lie in the padding of 2 pixels on either side of the text, so no digit can
    // cover the highlight there.
    EXPECT_EQ(h.pixel(hoursX + 1, y), edit);
    EXPECT_EQ(h.pixel(hoursX + w2 + 2, y), edit);
    EXPECT_NE(h.pixel(minutesX + 1, y), edit);
    EXPECT_NE(h.pixel(hoursX - 3, y), edit);  // the sign is not highlighted
    // The edited text in role 9 over the highlight.
    int ink = 0;
    // Only pixels of exactly the text colour count, so blended edges of the glyphs are left out,
    // and the limit below is kept low.
    for (int py = 57; py < 57 + fh; ++py)
        for (int px = hoursX + 2; px < hoursX + 2 + w2; ++px)
            ink += h.pixel(px, py) == testgui::rgb(GetColor(COLOR_EDIT_TEXT));
    EXPECT_GT(ink, 10);
}

}  // namespace test_timebox
