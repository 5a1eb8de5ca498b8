// The text entry forms end to end through orva-hostdriver: a temporary user-data folder seeded
// with a model file and a Config.jsn choosing the language, the test screen "textentry" in place
// of the main screen, keys into the real window. The frames are compared with the expected texts
// drawn here by the same fonts.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "gui/formtextboxzh.h"
#include "lcdhost.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "testpaths.h"
#include "textentryscreen.h"
#include "textentrytest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace test_textentry {

using namespace textentry;

namespace {

using driverrun::keys;
using driverrun::Reference;
using driverrun::repeat;

// The emulator run for one language: its frames by name, and the kept user-data folder. Once the
// test screen stands, Enter opens the form; the typing (which may save frames with
// "png %DIR%/name.png") ends with a frame of it, F5 accepts.
struct DriverRun : driverrun::DriverRun {
    DriverRun(const char* language, const QString& typing)
        : driverrun::DriverRun(language, "textentry",
                               keys({"Enter"}) + typing + "png %DIR%/entry.png; " + keys({"5"}))
    {
        keepForReview((std::string("textentry_") + language).c_str(), {"page.png", "entry.png", "final.png"});
    }
};

// The edit line shows `text` (above the cursor bar).
void expectEditText(const QImage& frame, const Layout& l, const char* text)
{
    EXPECT_EQ(Harness::textMismatch(frame, l.textX(), l.textY(), text, l.textFont, GetColor(COLOR_TEXT),
                                    roleRgb(COLOR_BACKGROUND), l.A + 2),
              0)
        << "edit line \"" << text << "\"";
}

// The test screen shows the accepted text.
void expectAccepted(const QImage& frame, const char* text)
{
    const int x = 10 + TextEntryScreen::TEXT_X, y = 40 + 10 + TextEntryScreen::TEXT_Y;
    EXPECT_EQ(Harness::textMismatch(frame, x, y, text, Font::getFont(2), GetColor(COLOR_TEXT),
                                    roleRgb(COLOR_BACKGROUND)),
              0)
        << "accepted \"" << text << "\"";
}

void expectKept(const DriverRun& run, const char* language)
{
    EXPECT_TRUE(QFile::exists(run.path("kept") + "/Model/0001Test.jsn"));
    EXPECT_TRUE(QFile::exists(run.path("kept") + "/Lang/" + language + "/lang.jsn"));
}

}  // namespace

TEST(TextEntryEndToEnd, JapaneseKanaWithAVoicingMark)
{
    // か by the rotary and Enter; down to the ゛ key (the rotary leaves a ら behind the か, which
    // Backspace removes, stepping onto the か); Enter voices it.
    const DriverRun run("jp", repeat("Up", 5) + keys({"Enter"}) + repeat("Down", 25) + keys({"4", "Enter"}));
    ASSERT_EQ(run.error, QString());
    const Reference reference("jp");
    const Layout l = layoutOf(Kind::Japanese);
    const QImage entry = run.frame("entry.png");
    ASSERT_EQ(entry.size(), QSize(480, 480));
    expectEditText(entry, l, "が");
    expectKey(entry, l, 38, "゛", COLOR_FOCUS, COLOR_FOCUS_TEXT);
    expectKey(entry, l, 0, "あ", COLOR_BAR, COLOR_TEXT);
    expectKey(entry, l, 10, "さ", COLOR_BAR, COLOR_TEXT);
    expectAccepted(run.frame("final.png"), "が");
    expectKept(run, "jp");
}

TEST(TextEntryEndToEnd, ChinesePinyinCandidateAfterPaging)
{
    // Pinyin mode, "ba", soft key 2 to the candidates, ">" to the second page, then its first
    // candidate.
    const DriverRun run("zh",
                        keys({"3", "Up", "Enter", "Down", "Enter", "2"}) + repeat("Up", 8) + keys({"Enter"})
                            + "png %DIR%/page.png; " + repeat("Down", 8) + keys({"Enter"}));
    ASSERT_EQ(run.error, QString());
    const Reference reference("zh");
    const Layout l = layoutOf(Kind::Chinese);

    // The second page of "ba" with ">" selected.
    const QImage page = run.frame("page.png");
    const char* ba = nullptr;
    for (const ZhIndexRow& row : ZH_index_full)
        if (!std::strcmp(row.syllable, "ba"))
            ba = row.candidates;
    ASSERT_NE(ba, nullptr);
    for (int slot = 1; slot <= 8; ++slot) {
        const char* p = String::utf8_at(ba, 8 + slot - 1);
        ASSERT_NE(p, nullptr);
        const std::string label(p, size_t(String::utf8_decode(p, nullptr) - p));
        expectKey(page, l, 40 + slot, label.c_str(), COLOR_BAR, COLOR_TEXT);
    }
    expectKey(page, l, 49, ">", COLOR_FOCUS, COLOR_FOCUS_TEXT);

    // Its first candidate taken: the selection rests on "m".
    const char* p = String::utf8_at(ba, 8);
    const std::string taken(p, size_t(String::utf8_decode(p, nullptr) - p));
    const QImage entry = run.frame("entry.png");
    expectEditText(entry, l, taken.c_str());
    expectKey(entry, l, 12, "m", COLOR_FOCUS, COLOR_FOCUS_TEXT);
    expectKey(entry, l, 0, "a", COLOR_BAR, COLOR_TEXT);
    expectAccepted(run.frame("final.png"), taken.c_str());
    expectKept(run, "zh");
}

TEST(TextEntryEndToEnd, LatinLettersSwitchToSmallAfterTheFirst)
{
    // "A" confirmed on the capitals, then "b" by the rotary and Enter.
    const DriverRun run("en", keys({"Enter", "Up", "Enter"}));
    ASSERT_EQ(run.error, QString());
    const Reference reference("en");
    const Layout l = layoutOf(Kind::Latin);
    const QImage entry = run.frame("entry.png");
    expectEditText(entry, l, "Ab");
    expectKey(entry, l, 1, "b", COLOR_FOCUS, COLOR_FOCUS_TEXT);
    expectKey(entry, l, 10, "k", COLOR_BAR, COLOR_BAR_TEXT);
    expectAccepted(run.frame("final.png"), "Ab");
    expectKept(run, "en");
}

TEST(TextEntryEndToEnd, DriverRefusesAnUnknownScreenAndAMissingSeed)
{
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"--screen", "nosuch"}, 2},
        {{"--seed", "/nonexistent/orva-seed"}, 1},
    };
    for (const auto& c : cases) {
        ChildProcess driver;
        driver.start(testpaths::hostDriver(), childArguments(c.arguments));
        ASSERT_TRUE(driver.waitForFinished(60000));
        EXPECT_EQ(driver.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
    }
}

}  // namespace test_textentry
