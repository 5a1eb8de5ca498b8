// Each translated language through orva-hostdriver on emulated time over a folder with a placed
// model: the start-up question, the main screen, the main menu and the System menu, with the
// question, the main menu's first row and the submenu's title checked against their texts drawn in
// the language's font; and the Configuration screen following languages chosen by keys. The
// frames of all languages are gathered on language-review.png in the build tree. A program of its
// own, as the nine runs take a while.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "gui/link.h"
#include "languagetest.h"
#include "runtime/messageids.h"
#include "testcomponents.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace test_languages_endtoend {

namespace {

constexpr int FORM_X = 10;  // the form's content below the header
constexpr int FORM_Y = 50;
constexpr int FORM_W = 460;

const char* const FRAMES[] = {"question.png", "main.png", "menu.png", "system.png"};

// The configuration asks the start-up question (no fast start) in `code`, with the default
// menu navigation.
bool seedLanguage(const QString& seed, const char* code)
{
    return writeFileBytes(seed + "/Config.jsn",
                          QByteArray(R"({"version":"4.24","model-File":"0001Test.jsn","language":")") + code
                              + R"(","rev-Navig":1,"rol-Navig":1,"color":)"
                              + QByteArray::number(driverrun::PROFILE) + "}");
}

// Start-up question, Yes, past the controls check if it asks, the main screen; Menu; down to
// System (the sixth row of an aeroplane) and into it.
QString tour()
{
    return "wait 1500; png %DIR%/question.png; key 5 100; wait 1500; key 3 100; wait 1500; "
           "png %DIR%/main.png; key Menu 60; wait 1500; png %DIR%/menu.png; "
        + driverrun::repeat("Down", 5) + "key Enter 60; wait 1500; png %DIR%/system.png; ";
}

// The start-up question, centred on its line as the form draws it.
int questionMismatch(const QImage& frame, const char* text)
{
    const Font_Enum font = Font::getFont(2);
    const int y = FORM_Y + 220 + Font::getFontHeight(font) + Font::getFontHeight(Font::getFont(0));
    return formharness::Harness::inkMismatch(frame, FORM_X + (FORM_W - Font::getTextWidth(font, text)) / 2, y,
                                             text, font, GetColor(COLOR_TEXT),
                                             testgui::rgb(GetColor(COLOR_PANEL)));
}

// A form's title in its bar.
int titleMismatch(const QImage& frame, const char* text)
{
    return formharness::Harness::textMismatch(frame, FORM_X + 12, FORM_Y + 10, text, Font::getFont(2),
                                              GetColor(COLOR_BAR_TEXT), testgui::rgb(GetColor(COLOR_BAR)));
}

// The main menu's first row ("Model" over its second line), focused as the menu opens: the caption
// in UI font 2 beside the row's vector icon, in the focus bar's colours.
int firstRowMismatch(const QImage& frame, const char* caption)
{
    // The row is as high as both lines and its margins; the caption starts 4 short of that.
    const int height = Font::getFontHeight(Font::getFont(2)) + 8 + Font::getFontHeight(Font::getFont(0));
    return formharness::Harness::inkMismatch(frame, FORM_X + height - 4, FORM_Y + 4, caption,
                                             Font::getFont(2), GetColor(COLOR_FOCUS_TEXT),
                                             testgui::rgb(GetColor(COLOR_FOCUS)));
}

// The second line of the main menu's row `row` (the first focused), in UI font 0 at the link's
// second-line alpha, below the caption and beside the icon.
int secondLineMismatch(const QImage& frame, int row, const char* line)
{
    const int height = Font::getFontHeight(Font::getFont(2)) + 8 + Font::getFontHeight(Font::getFont(0));
    const bool focused = row == 0;
    const uint32_t ink = GetColor(focused ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    const uint32_t bar = GetColor(focused ? COLOR_FOCUS : COLOR_BAR);
    return formharness::Harness::inkMismatch(
        frame, FORM_X + height - 4, FORM_Y + row * height + 4 + Font::getFontHeight(Font::getFont(2)), line,
        Font::getFont(0), withAlpha(ink, Link::SUBTITLE_ALPHA), testgui::rgb(bar));
}

// All frames of all languages on one sheet, a row per language, for a reader to review.
void writeReviewSheet(const std::vector<std::pair<std::string, std::vector<QImage>>>& rows)
{
    constexpr int SCALE = 2;  // half size
    const int w = 480 / SCALE, h = 480 / SCALE;
    QImage sheet(40 + w * int(std::size(FRAMES)), h * int(rows.size()), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (size_t r = 0; r < rows.size(); ++r) {
        p.drawText(QRect(0, int(r) * h, 40, h), Qt::AlignCenter, QString::fromStdString(rows[r].first));
        for (size_t c = 0; c < rows[r].second.size(); ++c)
            p.drawImage(QRect(40 + int(c) * w, int(r) * h, w, h), rows[r].second[c]);
    }
    p.end();
    sheet.save(QString(testpaths::binaryDir()) + "/language-review.png");
}

}  // namespace

TEST(LanguagesEndToEnd, EachLanguageShowsItsOwnTextsOnTheFirstScreens)
{
    std::vector<std::pair<std::string, std::vector<QImage>>> sheet;
    for (const langsource::Language& l : langsource::TRANSLATED) {
        SCOPED_TRACE(l.code);
        const driverrun::DriverRun run(l.code, nullptr, tour(),
                                       [&](const QString& seed) { return seedLanguage(seed, l.code); });
        ASSERT_EQ(run.error, QString());
        std::vector<QImage> frames;
        for (const char* f : FRAMES)
            frames.push_back(run.frame(f));
        sheet.emplace_back(l.code, frames);
        EXPECT_TRUE(QFile::exists(run.path("kept") + "/Lang/" + l.code + "/lang.jsn"));

        const langsource::Source source = languagetest::readSource(l.code);
        const driverrun::Reference reference(l.code);
        auto text = [&](int message) { return languagetest::textOf(source, message + 1); };
        EXPECT_EQ(questionMismatch(frames[0], text(400).c_str()), 0) << text(400);
        EXPECT_EQ(firstRowMismatch(frames[2], text(37).c_str()), 0) << text(37);
        // The second lines of the rows in view, each whole: a cut one ends at the row's edge.
        const int lines[] = {721, 723, 724, 725, 726};
        for (int row = 0; row < int(std::size(lines)); ++row)
            EXPECT_EQ(secondLineMismatch(frames[2], row, text(lines[row]).c_str()), 0) << text(lines[row]);
        EXPECT_EQ(titleMismatch(frames[3], text(57).c_str()), 0) << text(57);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_NE(frames[i], frames[i - 1]) << FRAMES[i];
    }
    writeReviewSheet(sheet);
}

// The Configuration screen (the System menu's first row), then its Language row's list: German,
// Japanese and English chosen by keys. The list is sorted by code (cz, de, en, es, fr, it, jp,
// ...); with the seeded navigation Down steps to the next entry. Each choice lays the screen out
// again in its language, its title drawn in that language's font.
TEST(LanguagesEndToEnd, TheConfigurationScreenFollowsEachLanguageChosenByKeys)
{
    struct Case {
        const char* code;
        const char* steps;  // from the language shown before
        int times;
    };
    const Case cases[] = {{"de", "Up", 1}, {"jp", "Down", 5}, {"en", "Up", 4}};
    QString script = tour() + "key Enter 60; wait 1500; png %DIR%/config.png; ";
    for (const Case& c : cases)
        script += "key Enter 60; wait 500; " + driverrun::repeat(c.steps, c.times)
            + QStringLiteral("key Enter 60; wait 1500; png %DIR%/config_%1.png; ").arg(c.code);
    const driverrun::DriverRun run("en", nullptr, script,
                                   [](const QString& seed) { return seedLanguage(seed, "en"); });
    ASSERT_EQ(run.error, QString());
    run.keepForReview("languages", {"config.png", "config_de.png", "config_jp.png", "config_en.png"});

    QImage before = run.frame("config.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QImage frame = run.frame(QStringLiteral("config_%1.png").arg(c.code).toUtf8().constData());
        const driverrun::Reference reference(c.code);
        const std::string title = std::strcmp(c.code, "en") == 0
            ? std::string(Locale::get(MSG_CONFIGURATION)->text) /* "Configuration" */
            : languagetest::textOf(languagetest::readSource(c.code), MSG_CONFIGURATION + 1);
        EXPECT_EQ(titleMismatch(frame, title.c_str()), 0) << title;
        EXPECT_NE(frame, before);
        before = frame;
    }
    EXPECT_TRUE(readFileBytes(run.path("kept") + "/Config.jsn").contains(R"("language":"en")"));
}

}  // namespace test_languages_endtoend
