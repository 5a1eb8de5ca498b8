// The help end to end through orva-hostdriver on emulated time, over a seeded folder with a model
// and the built-in pages the window installs: Applications -> Help shows the index, the rotary
// keys move the link cursor, Enter follows a link, Esc comes back, F5 closes; a short Menu press on
// the main-screen settings opens their page, in English also when the language is German; with
// that page deleted after the start the status box names the page instead.
//
// Reviewers rerun a step by hand, for example:
//   orva-hostdriver --emulated --seed SEED --script "wait 2500; key 5 100; wait 1500; key 3 100;
//                   wait 1500; key Menu 40; ..." --png frame.png

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "runtime/messageids.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QRegularExpression>

#include <string>

namespace test_help_endtoend {

using driverrun::DriverRun;
using screentext::showsText;
using screentext::showsTitle;

namespace {

// Below the header (its clock moves between frames).
const QRect SCREEN(0, 40, 480, 440);
// The page viewer's area: no title, the soft keys below.
const QRect PAGE(10, 50, 460, 375);

using driverrun::pngNow;

// Main menu rows of an aeroplane: Timers/Sensors the fourth, Applications the fifth.
const QString TO_MAIN_MENU = driverrun::pastStartUp() + "key Menu 40; wait 300; ";
const QString TO_MAIN_SCREEN_SETTINGS = TO_MAIN_MENU + driverrun::repeat("Up", 3) + "key Enter 40; wait 300; "
    + driverrun::repeat("Up", 7) + "key Enter 40; wait 500; ";
const QString MAIN_SCREEN_PAGE = "mainmenu/tmrsnsr/mainscrt.htm";
constexpr LocaleMessages APPLICATIONS = 549;  // "Applications", the title of the applications menu

// The first text of the English help page `page` that `pattern` captures, as the installed pages
// carry it: its heading (shown on its first line) or its first link.
std::string pageText(const QString& page, const char* pattern = "<h1>([^<]*)</h1>")
{
    const QString html
        = QString::fromUtf8(readFileBytes(QString(testpaths::sourceDir()) + "/resources/help/en/" + page));
    return QRegularExpression(pattern).match(html).captured(1).toStdString();
}

testing::AssertionResult showsPage(const QImage& frame, const QString& page)
{
    const std::string text = pageText(page);
    if (text.empty())
        return testing::AssertionFailure() << page.toStdString() << " has no heading";
    return showsText(frame, text.c_str(), QRect(PAGE.x(), PAGE.y(), PAGE.width(), 50));
}

// Pixels of the page's 4-pixel left margin (clear of its rounded corners) that differ from the
// paper. Nothing is laid out there: ink means, say, a list bullet set so far left that the edge cuts it.
int inkInLeftMargin(const QImage& frame)
{
    const QRect margin(PAGE.x(), PAGE.y() + 8, 4, PAGE.height() - 16);
    const QRgb paper = frame.pixel(margin.topLeft()) & 0xFFFFFF;
    int ink = 0;
    for (int y = margin.top(); y <= margin.bottom(); ++y)
        for (int x = margin.left(); x <= margin.right(); ++x)
            ink += (frame.pixel(x, y) & 0xFFFFFF) != paper;
    return ink;
}

}  // namespace

TEST(HelpEndToEnd, ApplicationsHelpShowsTheIndexAndWalksItsLinks)
{
    const QString script = TO_MAIN_MENU + driverrun::repeat("Up", 4) + "key Enter 40; wait 300; "
        + driverrun::repeat("Up", 5) + pngNow("1_menu") + "key Enter 40; wait 1000; " + pngNow("2_index")
        + "key Up 40; wait 500; " + pngNow("3_cursor") + "key Enter 40; wait 1000; " + pngNow("4_followed")
        + "key Esc 40; wait 1000; " + pngNow("5_back") + "key 2 40; wait 1000; " + pngNow("6_top")
        + "key 5 40; wait 500; " + pngNow("7_closed");
    DriverRun run("en", nullptr, script);
    run.keepForReview("help",
                      {"1_menu.png", "2_index.png", "3_cursor.png", "4_followed.png", "5_back.png",
                       "6_top.png", "7_closed.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const QImage menu = run.frame("1_menu.png"), index = run.frame("2_index.png"),
                 cursor = run.frame("3_cursor.png"), followed = run.frame("4_followed.png"),
                 back = run.frame("5_back.png"), top = run.frame("6_top.png"),
                 closed = run.frame("7_closed.png");

    const driverrun::Reference reference("en");
    EXPECT_TRUE(showsTitle(menu, APPLICATIONS));
    EXPECT_TRUE(showsPage(index, "index.htm"));  // the index in place of the menu
    const int underline = differing(index, cursor, PAGE);
    EXPECT_GT(underline, 0);     // the first link got the cursor's underline
    EXPECT_LT(underline, 2000);  // and nothing else moved
    EXPECT_TRUE(showsPage(cursor, "index.htm"));
    EXPECT_TRUE(showsPage(followed, "intro/index.htm"));  // the linked page
    // Esc: the index again with its link marked, centred where it can be; F2 takes it to the top.
    EXPECT_FALSE(showsPage(back, "index.htm"));
    EXPECT_TRUE(showsText(back, pageText("index.htm", "<a href=[^>]*>([^<]*)</a>").c_str(), PAGE));
    for (const QImage* page : {&index, &back})  // both show the list of pages with its bullets
        EXPECT_EQ(inkInLeftMargin(*page), 0);
    EXPECT_EQ(differing(cursor, top, SCREEN), 0);
    EXPECT_TRUE(showsTitle(closed, APPLICATIONS));
    EXPECT_EQ(differing(menu, closed, SCREEN), 0);  // F5: back in the menu as it was
}

TEST(HelpEndToEnd, ShortMenuOpensTheScreensPageInEnglishOrNamesTheMissingPage)
{
    const QString script = TO_MAIN_SCREEN_SETTINGS + pngNow("1_settings") + "key Menu 40; wait 1000; "
        + pngNow("2_help") + "key 5 40; wait 500; " + pngNow("3_closed");
    DriverRun english("en", nullptr, script);
    DriverRun german("de", nullptr, script);
    DriverRun missing("en", nullptr,
                      TO_MAIN_SCREEN_SETTINGS + "remove Help/en/" + MAIN_SCREEN_PAGE
                          + "; key Menu 40; wait 300; " + pngNow("2_help"));
    english.keepForReview("help_en", {"1_settings.png", "2_help.png", "3_closed.png"});
    german.keepForReview("help_de", {"2_help.png"});
    missing.keepForReview("help_missing", {"2_help.png"});
    ASSERT_TRUE(english.error.isEmpty()) << english.error.toStdString();
    ASSERT_TRUE(german.error.isEmpty()) << german.error.toStdString();
    ASSERT_TRUE(missing.error.isEmpty()) << missing.error.toStdString();

    const driverrun::Reference reference("en");
    const QImage settings = english.frame("1_settings.png"), page = english.frame("2_help.png");
    EXPECT_TRUE(showsTitle(settings, MSG_MAIN_SCREEN));
    EXPECT_TRUE(showsPage(page, MAIN_SCREEN_PAGE));  // the page opened
    EXPECT_TRUE(showsTitle(english.frame("3_closed.png"), MSG_MAIN_SCREEN));
    EXPECT_EQ(differing(settings, english.frame("3_closed.png"), SCREEN), 0);  // and F5 closed it
    EXPECT_EQ(differing(page, german.frame("2_help.png"), PAGE), 0);           // German: the English page

    const QImage error = missing.frame("2_help.png");
    EXPECT_TRUE(screentext::showsStatus(error, MSG_ERROR_OPENING_FILE, 0));
    EXPECT_TRUE(screentext::showsStatus(error, MAIN_SCREEN_PAGE.toUtf8().constData(), 1));
    EXPECT_FALSE(screentext::showsStatus(page, MSG_ERROR_OPENING_FILE, 0));
}

}  // namespace test_help_endtoend
