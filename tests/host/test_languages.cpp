// The nine translated languages: their sources keep the rules (tools/langsource.h), the
// generator refuses a broken source naming the id, the installed files load through Locale to
// the source texts, and every text has its glyphs and fits on the screen. The run through the
// emulator is tests/host/languages/.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "childargs.h"
#include "gui/link.h"
#include "languagetest.h"
#include "runtime/localecpp.h"
#include "runtime/messages.h"
#include "testcomponents.h"
#include "testpaths.h"
#include "textentrytest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace test_languages {

namespace {

// An empty list gives "", so comparing the result with "" passes only when nothing was reported,
// and a failure prints the reports in full. The newline after each line keeps a searched piece
// from matching across two reports.
std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// Searches by id, not by position, because the broken copies may have entries removed or repeated;
// with a repeated id the first one is returned. The reference points into `s`, so an assignment
// through it changes that source.
langsource::Entry& entryOf(langsource::Source& s, int id)
{
    for (langsource::Entry& e : s.entries)
        if (e.id == id)
            return e;
    // Static because the caller gets a reference that must outlive this call. A missing id is
    // recorded as a failure without stopping the test, and whatever the caller then writes lands
    // in this spare entry, which later misses share.
    static langsource::Entry none;
    ADD_FAILURE() << "no id " << id;
    return none;
}

// Code points of a UTF-8 text.
std::vector<uint32_t> codePoints(const std::string& text)
{
    std::vector<uint32_t> out;
    // Ends at the terminating NUL. The loop moves on only through the pointer that utf8_decode
    // returns, so a three-byte character gives one code point and one step.
    for (const char* p = text.c_str(); *p;) {
        int cp = 0;
        p = String::utf8_decode(p, &cp);
        out.push_back(uint32_t(cp));
    }
    return out;
}

}  // namespace

// ---- the sources ---------------------------------------------------------------------------------

TEST(LanguageSources, EveryTranslationKeepsTheRules)
{
    for (const langsource::Language& l : langsource::TRANSLATED) {
        SCOPED_TRACE(l.code);
        const langsource::Source source = languagetest::readSource(l.code);
        // Comparing the whole report with "" instead of testing for emptiness makes a failure
        // print each complaint of this language at once.
        EXPECT_EQ(joined(langsource::check(source)), "");
        // The count is compared as well as the rules; ids left out on purpose are not in
        // expectedIds(), so the source need not have an entry for every message.
        EXPECT_EQ(source.entries.size(), langsource::expectedIds().size());
        EXPECT_LE(langsource::bytesInBuffer(source), langsource::BUFFER_BYTES);
    }
}

// Each case breaks one rule in a copy of the German source; the check names the id and the rule.
TEST(LanguageSources, ABrokenRuleIsReportedWithItsId)
{
    // `breakIt` edits the copy it is given, and `expected` is searched for as a substring, so
    // further complaints caused by the same edit do not fail the case.
    struct Case {
        const char* what;
        std::function<void(langsource::Source&)> breakIt;
        const char* expected;  // a piece of the report
    };
    // Ids count from 1 and positions from 0: erasing positions 299 up to but not including 301
    // removes ids 300 and 301, and `Messages[59]` is the English of id 60. The edited id is not
    // always the reported one: changing the caption in id 235 is reported at id 239, whose hint
    // quotes it.
    const Case cases[] = {
        {"51 characters", [](langsource::Source& s) { entryOf(s, 55).text = std::string(51, 'x'); },
         "id 55: the text is longer than 50 characters"},
        {"128 bytes in 50 characters",
         [](langsource::Source& s) {
             // 32 characters of four bytes make 128 bytes, one over the limit of 127, while 32
             // stays well below the 50 characters allowed. So the byte rule is tested apart from
             // the character rule.
             std::string t;
             for (int i = 0; i < 32; ++i)
                 t += "\xF0\x9F\x98\x80";  // four bytes each
             entryOf(s, 55).text = t;
         },
         "id 55: the text is longer than 127 bytes"},
        {"lost leading blank", [](langsource::Source& s) { entryOf(s, 145).text = "Dual-Rate"; },
         "id 145: the blanks or markers at the edges"},
        {"lost trailing blank", [](langsource::Source& s) { entryOf(s, 228).text = "Produkt"; },
         "id 228: the blanks or markers"},
        {"lost separator", [](langsource::Source& s) { entryOf(s, 87).text = "0 Wölb 1 Quer"; },
         "id 87: the count of \"|\""},
        {"changed digits", [](langsource::Source& s) { entryOf(s, 233).text = "Eingänge (1/3)"; },
         "id 233: the digits differ"},
        {"moved column", [](langsource::Source& s) { entryOf(s, 95).text = "Normal 1H1S"; },
         "id 95: the padded last word leaves its column"},
        {"marker dropped", [](langsource::Source& s) { entryOf(s, 437).text = "Hauptmodul binden"; },
         "id 437: the count of \"»\""},
        {"missing ids",
         [](langsource::Source& s) { s.entries.erase(s.entries.begin() + 299, s.entries.begin() + 301); },
         "missing ids (add them with their translations): 300, 301"},
        {"twice", [](langsource::Source& s) { s.entries.insert(s.entries.begin() + 10, s.entries[9]); },
         "id 10: out of order or given twice"},
        {"unknown id", [](langsource::Source& s) { s.entries.back().id = 761; }, "id 761: not an id"},
        {"changed English", [](langsource::Source& s) { entryOf(s, 300).en = "Center!"; },
         "id 300: \"en\" differs from the built-in English"},
        {"control byte", [](langsource::Source& s) { entryOf(s, 300).text = "Ja\nNein"; },
         "id 300: the text holds a control byte"},
        {"broken UTF-8", [](langsource::Source& s) { entryOf(s, 300).text = "M\xC3itte"; },
         "id 300: the text is not valid UTF-8"},
        {"untranslated", [](langsource::Source& s) { entryOf(s, 60).text = Messages[59]; },
         "id 60: the text equals the English without \"keep\""},
        {"kept but differs", [](langsource::Source& s) { entryOf(s, 27).text = "Prozent"; },
         "id 27: \"keep\" given but the text differs"},
        {"unit without keep", [](langsource::Source& s) { entryOf(s, 27).keep.clear(); },
         "id 27: a unit stays as in English"},
        {"used unused", [](langsource::Source& s) { entryOf(s, 592).text = "Text"; },
         "id 592: an unused message stays empty"},
        {"hemisphere letters", [](langsource::Source& s) { entryOf(s, 377).text = "NÖSW"; },
         "id 377: message 376 holds four ASCII letters"},
        {"language name", [](langsource::Source& s) { entryOf(s, 1).text = "German"; },
         "id 1: id 1 must hold the language's listed name"},
        {"hint without the key", [](langsource::Source& s) { entryOf(s, 235).text = "Kal."; },
         "id 239: the hint must quote the calibration key's caption"},
        {"over the buffer",
         [](langsource::Source& s) {
             // Pads texts with dots to 40 characters, below the limit of 50, so that the sum is
             // too large and not a single text's character count. A text of 12 characters gets 28
             // dots; one of 45 gets none, as the max with 0 prevents a negative count from
             // becoming a huge size_t. Kept texts, unused messages and the language name stay as
             // they are, since other rules fix them.
             for (langsource::Entry& e : s.entries)
                 if (!e.keep.empty() || e.en.empty() || e.id == 1)
                     continue;
                 else
                     e.text = e.text
                         + std::string(size_t(std::max(0, 40 - langsource::characters(e.text))), '.');
         },
         "more than the language buffer's 18431"},
    };
    const langsource::Source german = languagetest::readSource("de");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one case's fault cannot show up in the report of the
        // next.
        langsource::Source broken = german;
        c.breakIt(broken);
        const std::string report = joined(langsource::check(broken));
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    }
}

TEST(LanguageSources, ReaderNamesTheLineOfABrokenEntry)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/de.json";
    ASSERT_TRUE(writeFileBytes(QString::fromStdString(path),
                               "[\n{\"id\": 1, \"en\": \"English\", \"text\": \"Deutsch\"},\n"
                               "{\"id\": 2, \"en\": \"A2\", \"text\": \"A2\", \"kept\": \"x\"}\n]\n"));
    langsource::Source s;
    std::string error;
    EXPECT_FALSE(langsource::read(path, "de", s, error));
    EXPECT_NE(error.find("de.json:3: unknown member \"kept\""), std::string::npos) << error;
}

// ---- the generator --------------------------------------------------------------------------------

TEST(LanguageGenerator, RefusesBrokenSourcesNamingEveryFault)
{
    QTemporaryDir dir;
    const QString in = dir.path() + "/in", out = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));
    // The generator works on copies because the edits below rewrite the source files.
    for (const langsource::Language& l : langsource::TRANSLATED)
        ASSERT_TRUE(QFile::copy(QString::fromStdString(languagetest::SOURCES + "/" + l.code + ".json"),
                                in + "/" + l.code + ".json"));
    // Runs the generator once, output folder first and source folder second, hands its output to
    // the caller and returns its exit code. Used for both the good and the broken run.
    auto run = [&](QString* errors) {
        ChildProcess gen;
        // Leak detection is off so that, in a build with AddressSanitizer, a leak report at exit
        // cannot replace the exit code this test compares.
        gen.start(testpaths::langGen(), {out.toStdString(), in.toStdString()},
                  {"ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_TRUE(gen.waitForFinished(60000));
        *errors = QString::fromStdString(gen.output());
        return gen.exitCode();
    };
    QString errors;
    // The unedited copies must pass first; otherwise the refusal below could come from something
    // other than the edits.
    ASSERT_EQ(run(&errors), 0) << errors.toStdString();
    // One file more than the nine translated languages.
    EXPECT_EQ(QDir(out).entryList({"*.jsn"}).size(), 10);

    // An over-long text in zh, a broken skeleton and a missing id in de.
    auto edit = [&](const char* code, const QString& from, const QString& to) {
        // Edits the file as text and replaces every occurrence of `from`. An ASSERT in here leaves
        // only the lambda: the test is marked as failed but carries on with the next edit.
        QFile f(in + "/" + code + ".json");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        // Without this check, a reworded source would turn the edit into a silent no-op, and the
        // failure would appear only later as a missing report.
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        ASSERT_TRUE(writeFileBytes(in + "/" + code + ".json", text.toUtf8()));
    };
    // 51 characters, one over the limit. At three bytes each they also exceed the 127 bytes, but
    // the character message is the one looked for.
    edit("zh", R"("text": "主菜单")", R"("text": ")" + QString(51, QChar(0x4E3B)) + "\"");
    edit("de", R"("text": " Dual-Rate")", R"("text": "Dual-Rate")");
    // The whole line goes, with its comma and newline, so the file stays valid JSON and the fault
    // is a missing id instead of a syntax error.
    edit("de", "{\"id\": 301, \"en\": \"Gyro sens.\", \"text\": \"Kreiselempf.\"},\n", "");
    // Clears the ten files of the good run, which would otherwise still be there when the folder
    // is checked for being empty.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    // One run has to report the faults of both files, two of them in de, so the generator may not
    // stop at the first.
    EXPECT_EQ(run(&errors), 1);
    EXPECT_TRUE(errors.contains("zh.json: id 54: the text is longer than 50 characters"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("de.json: id 145: the blanks or markers")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("de.json: missing ids (add them with their translations): 301"))
        << errors.toStdString();
    // The folder stays empty even for the languages whose sources were not edited.
    EXPECT_TRUE(QDir(out).entryList({"*.jsn"}).isEmpty());  // nothing written, nothing cut
}

// ---- the installed files ----------------------------------------------------------------------------

TEST(LanguageFiles, EachInstalledFileLoadsToItsSourceTexts)
{
    HostDriver driver;
    ASSERT_EQ(driver.prepareFolder(), 0);  // the folder is the current directory now
    // One object loads all the languages in turn, so a text left over from the previous language
    // would show up in the comparisons below.
    Locale loaded;
    for (const langsource::Language& l : langsource::TRANSLATED) {
        SCOPED_TRACE(l.code);
        ASSERT_EQ(loaded.setLocaleFromFile(l.code), 0);
        const langsource::Source source = languagetest::readSource(l.code);
        std::vector<bool> fromFile(MESSAGE_COUNT, false);
        for (const langsource::Entry& e : source.entries) {
            // Ids start at 1 and the message array at 0: id 55 is `messages[54]`.
            EXPECT_STREQ(loaded.messages[e.id - 1].text, e.text.c_str()) << "id " << e.id;
            fromFile[size_t(e.id - 1)] = true;
        }
        // Messages without an entry in the source must hold the built-in English after the load,
        // not an empty text or one from the language loaded before.
        for (int m = 0; m < MESSAGE_COUNT; ++m)
            if (!fromFile[size_t(m)]) {
                EXPECT_STREQ(loaded.messages[m].text, Messages[m]) << "message " << m;
            }
    }
    Vector<String*>* names = loaded.getLanguages();
    ASSERT_EQ(names->count, 10);
    // Looks each name up through the index of its code, so the test does not depend on the order
    // of the list.
    for (const langsource::Language& l : langsource::TRANSLATED)
        EXPECT_STREQ((*names)[loaded.getIndexByCode(l.code)]->text, l.name);
}

// ---- glyphs and widths ---------------------------------------------------------------------------------

class LanguageFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        testgui::ensureLcd();
        // The object itself is not used; it is built for what its constructor does, after the LCD
        // has been set up.
        const Font start(FONT_STD);
    }
};

TEST_F(LanguageFonts, EveryCharacterHasAGlyphInTheFacesOfItsLanguage)
{
    for (const langsource::Language& l : langsource::TRANSLATED) {
        SCOPED_TRACE(l.code);
        // Lives until the end of the iteration, so the fonts below are looked up with this
        // language active.
        const textentry::ActiveLanguage active(l.code);
        const langsource::Source source = languagetest::readSource(l.code);
        for (uint8_t ui = 0; ui <= 5; ++ui) {
            Font::FONT_FACE face;
            uint32_t px = 0;
            ASSERT_TRUE(Font::faceAndSize(Font::getFont(ui), &face, &px));
            // Starts empty for each UI font, because each may use another face or size. Within one
            // font a character is looked up once, so a missing glyph is reported with the first id
            // that contains it.
            std::vector<uint32_t> seen;
            for (const langsource::Entry& e : source.entries)
                for (uint32_t cp : codePoints(e.text)) {
                    if (cp == ' ' || std::find(seen.begin(), seen.end(), cp) != seen.end())
                        continue;
                    seen.push_back(cp);
                    FT_Glyph glyph = nullptr;
                    EXPECT_TRUE(Font::findGlyph(cp, Font::FONT_FILES[face], px, &glyph))
                        << "U+" << std::hex << cp << " of id " << std::dec << e.id << " in UI font "
                        << int(ui);
                }
        }
    }
}

TEST_F(LanguageFonts, TextsFitTheScreenAndSoftKeysTheirSlot)
{
    // Every message a soft key shows (each `textKey` of the screens, the main menu's "User",
    // "Basic", "Edit" and "All" too), drawn in a slot 88 pixels wide; message ids.
    const int softKeys[]
        = {7, 8, 9, 10, 11, 12, 13, 17, 18, 20, 21, 23, 24, 41, 115, 225, 226, 234, 257, 268, 269, 443};
    constexpr int SLOT_WIDTH = 88;
    constexpr int SCREEN_TEXT_WIDTH = 460;
    for (const langsource::Language& l : langsource::TRANSLATED) {
        SCOPED_TRACE(l.code);
        const langsource::Source source = languagetest::readSource(l.code);
        const textentry::ActiveLanguage active(l.code);
        for (const langsource::Entry& e : source.entries) {
            // The English width can only raise the limit: a translation may take 460 pixels, or as
            // many as the English where that is already wider. With an English text of 500 pixels
            // the limit is 500, with one of 80 it is 460.
            const int english = Font::getTextWidth(FONT_STD, e.en.c_str());
            EXPECT_LE(Font::getTextWidth(Font::getFont(0), e.text.c_str()),
                      std::max(english, SCREEN_TEXT_WIDTH))
                << "id " << e.id << " \"" << e.text << "\"";
        }
        // The list holds message numbers counted from 0, while textOf takes an id, hence the `m +
        // 1`: message 7 is id 8.
        for (int m : softKeys)
            EXPECT_LE(Font::getTextWidth(Font::getFont(2), languagetest::textOf(source, m + 1).c_str()),
                      SLOT_WIDTH)
                << "message " << m << " \"" << languagetest::textOf(source, m + 1) << "\"";
    }
}

TEST_F(LanguageFonts, MainMenuSecondLinesFitTheirRow)
{
    // The main menu's rows span the form (460 pixels); the second line starts beside the icon and
    // ends before the bar's rounded end. Messages: the seven rows' lines and the apps' "Application".
    const int lines[] = {675, 721, 722, 723, 724, 725, 726, 727};
    constexpr int ROW_WIDTH = 460;
    // Built only to be measured; it has a second line and an icon like the menu's rows, so its
    // height is that of such a row.
    const Link row(String("Model"), String("line"), nullptr, VectorIcon(VectorIcon::id_model));
    // The icon is taken to be as wide as the row is high, less 4 pixels. With a height of 60 and a
    // radius of 10, for example, 460 - 56 - 10 leaves 394 pixels for the text.
    const int room = ROW_WIDTH - (row.componentHeight() - 4) - Link::BAR_RADIUS;
    for (const langsource::Language& l : langsource::TRANSLATED) {
        SCOPED_TRACE(l.code);
        const langsource::Source source = languagetest::readSource(l.code);
        const textentry::ActiveLanguage active(l.code);
        // Measured in UI font 0 with the language active; again message numbers, so message 675 is
        // read as id 676.
        for (int m : lines)
            EXPECT_LE(Font::getTextWidth(Font::getFont(0), languagetest::textOf(source, m + 1).c_str()), room)
                << "message " << m << " \"" << languagetest::textOf(source, m + 1) << "\"";
    }
}

}  // namespace test_languages
