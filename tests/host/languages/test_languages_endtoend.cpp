// Each translated language through orva-hostdriver on emulated time over a folder with a placed
// model: the start-up question, the main screen, the main menu and the System menu, with the
// question and the submenu's title checked against their texts drawn in the language's font. The
// frames of all languages are gathered on language-review.png in the build tree. A program of its
// own, as the nine runs take a while.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "languagetest.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>

#include <string>
#include <utility>
#include <vector>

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
    sheet.save(QStringLiteral(ORVA_BINARY_DIR) + "/language-review.png");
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
        EXPECT_EQ(titleMismatch(frames[3], text(57).c_str()), 0) << text(57);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_NE(frames[i], frames[i - 1]) << FRAMES[i];
    }
    writeReviewSheet(sheet);
}
