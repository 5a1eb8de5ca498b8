// The language-file converter opened from the window's Tools menu: the 760 cells moved through the
// JSON language file, CSV and the C table and read back (the table by the system's C compiler),
// the language choice served by the firmware thread, and hostile files refused with a box.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/localeconverter.h"
#include "../../tools/toolfiles.h"
#include "childprocess.h"
#include "filesizelimit.h"
#include "runtime/localecpp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>

namespace test_localeconverter {

namespace {

// Rows count from 0 and the ids in the files from 1, so row i holds id i + 1 and the last row,
// 759, holds id 760.
constexpr int ROWS = 760;
// Upper bound for a wait in milliseconds, also for the compiler run; a wait ends as soon as its
// condition holds.
constexpr int WAIT_MS = 60000;

// Every character the file forms have to carry.
const QString TRICKY[] = {
    "say \"hi\"", "back\\slash", "tab\there", "semi;colon", "line\nbreak",
    "%1 of %2",   "\"",          "Product ",  " - Delay +", "\tboth ends ",
};

// Fills the table directly, moves the cells through files by way of the tool's buttons, and
// compares them as lists of 760 strings. Dialog answers, message boxes and captions go through the
// session.
class LocaleTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = session.openTopLevel<Localeconverter>("actionLocalization");
        ASSERT_NE(tool, nullptr);
        table = tool->findChild<QTableWidget*>("table");
        // The tests write to table items without checking them, so SetUp waits until the last row
        // has one.
        ASSERT_TRUE(
            session.driver.waitUntil([this] { return table->item(ROWS - 1, 0) != nullptr; }, WAIT_MS));
        QDir().mkpath(session.path(""));
    }

    void click(const char* button, const QString& answer)
    {
        // The answer must be in place before the click, whose handlers, file dialog included, run
        // before click() returns.
        session.answer(answer);
        tool->findChild<QPushButton*>(button)->click();
    }

    QStringList cells() const
    {
        // A row without an item counts as an empty text, so the list has 760 entries and its index
        // is the row.
        QStringList texts;
        for (int i = 0; i < ROWS; ++i)
            texts << (table->item(i, 0) ? table->item(i, 0)->text() : QString());
        return texts;
    }

    void setCells(const QStringList& texts)
    {
        // Needs an item in each row it writes and at most 760 texts. SetUp has seen to the items.
        for (int i = 0; i < texts.size(); ++i)
            table->item(i, 0)->setText(texts[i]);
    }

    // Row i "row i", the tricky texts in the first rows and row 20 empty.
    QStringList sample() const
    {
        QStringList texts;
        for (int i = 0; i < ROWS; ++i)
            texts << QString("row %1").arg(i);
        // The ten tricky texts replace rows 0 to 9. Row 20 is emptied because the file forms treat
        // an empty cell differently: JSON leaves it out, CSV and the C table keep its place.
        for (int i = 0; i < int(std::size(TRICKY)); ++i)
            texts[i] = TRICKY[i];
        texts[20].clear();
        return texts;
    }

    ToolSession session;
    Localeconverter* tool = nullptr;
    QTableWidget* table = nullptr;
};

// Gives an empty array when the bytes do not parse or the root is no array, so callers check the
// size before they use the elements.
QJsonArray jsonArrayOf(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).array();
}

}  // namespace

TEST_F(LocaleTool, OpensApplicationModalWithTheMessagesOfTheLanguageInForce)
{
    // Unlike the image converter this window has no parent, so being application modal is what
    // blocks the main window.
    EXPECT_EQ(tool->parent(), nullptr);
    EXPECT_EQ(tool->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(tool->windowTitle(), "Frame");
    EXPECT_EQ(table->rowCount(), ROWS);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Translated text");
    // The first two rows, one from the middle and the last: an offset between rows and message
    // numbers would show at either end.
    for (int i : {0, 1, 333, 759}) {
        EXPECT_EQ(table->item(i, 0)->text(), QString::fromUtf8(Locale::getDefault(LocaleMessages(i)))) << i;
        EXPECT_EQ(table->verticalHeaderItem(i)->text(), table->item(i, 0)->text()) << i;
    }
    // The window is hidden and not destroyed, so exactly one converter is still found afterwards.
    tool->findChild<QPushButton*>("pushButton_3")->click();
    EXPECT_TRUE(tool->isHidden());
    EXPECT_EQ(session.topLevel<Localeconverter>().size(), 1);
}

TEST_F(LocaleTool, JsonSaveWritesTheFilledCellsAndOpenGivesThemBack)
{
    const QStringList texts = sample();
    setCells(texts);
    click("pushButton_2", session.path("lang.jsn"));
    const QByteArray saved = readFileBytes(session.path("lang.jsn"));
    // Checks the layout as bytes, including the order of the two members, which the parsed
    // comparison further down cannot see. Row 0 is id 1, with its quotes escaped.
    EXPECT_TRUE(saved.startsWith("[\n  {\n    \"id\":1,\n    \"text\":\"say \\\"hi\\\"\"\n  },\n"))
        << saved.left(80).toStdString();
    EXPECT_TRUE(saved.endsWith("\n  }\n]\n"));

    // Member by member: one element per filled cell, ids from 1, the empty row left out.
    const QJsonArray elements = jsonArrayOf(saved);
    ASSERT_EQ(elements.size(), ROWS - 1);
    // Counts elements apart from rows, since row 20 has none: row 21 is element 20 and carries id
    // 22.
    int e = 0;
    for (int i = 0; i < ROWS; ++i) {
        if (texts[i].isEmpty())
            continue;
        const QJsonObject element = elements[e++].toObject();
        // Qt returns the keys sorted, so this proves that an element has these two members and no
        // more, whatever their order in the file.
        EXPECT_EQ(element.keys(), QStringList({"id", "text"}));
        EXPECT_EQ(element.value("id").toInt(), i + 1);
        EXPECT_EQ(element.value("text").toString(), texts[i]);
    }

    // Opening gives the cells back; the row the file does not name keeps what it holds.
    QStringList other(ROWS, "other");
    setCells(other);
    click("pushButton", session.path("lang.jsn"));
    QStringList expected = texts;
    expected[20] = "other";
    EXPECT_EQ(cells(), expected);
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
    // The list is compared whole: one save dialog and one open dialog, in this order.
    EXPECT_EQ(session.captions,
              QStringList({"Save json language file (save)", "Open json language file (open)"}));
}

TEST_F(LocaleTool, JsonOpenSkipsElementsWithoutAUsableIdAndTheLastOfAnIdWins)
{
    const QStringList before = cells();
    ASSERT_TRUE(writeFileBytes(session.path("edge.jsn"), R"([
      {"id":0, "text":"zero"}, {"id":-1, "text":"negative"}, {"id":761, "text":"past"},
      {"text":"no id"}, {"id":"5", "text":"string id"}, {"id":6}, 7, "text",
      {"ID":3, "TEXT":"upper-case keys"}, {"id":2, "text":"first"}, {"id":2, "text":"second"},
      {"id":760, "text":"last row"}
    ])"));
    click("pushButton", session.path("edge.jsn"));
    // Four texts land. Id 3 is taken although its keys are in capitals and fills row 2, the second
    // element with id 2 wins in row 1, and 760 fills row 759. Ids 0, -1 and 761 are out of range;
    // a missing id, an id given as a string, an element without text and bare values are passed
    // over without a message.
    QStringList expected = before;
    expected[2] = "upper-case keys";
    expected[1] = "second";
    expected[759] = "last row";
    EXPECT_EQ(cells(), expected);
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
}

TEST_F(LocaleTool, JsonSaveOfEmptyCellsWritesAnEmptyArray)
{
    // With no filled cell there is no element to write, yet the file is still a valid array and
    // not an empty file.
    setCells(QStringList(ROWS, QString()));
    click("pushButton_2", session.path("empty.jsn"));
    EXPECT_EQ(readFileBytes(session.path("empty.jsn")), "[\n]\n");
}

// A disk that takes only part of a file: every save says so and the old file stays whole, also
// for files small enough to sit in the write buffer until the end.
TEST_F(LocaleTool, SavesTheDiskCutsShortAreReportedAndTheOldFileStays)
{
    // An element takes at least 41 bytes in the JSON form, so 40 rows make more than 1600 bytes.
    // CSV and the header write a line for all 760 rows, so each form goes past the 1000 given to
    // the limit below.
    QStringList texts(ROWS, QString());
    for (int i = 0; i < 40; ++i)
        texts[i] = QString("text %1").arg(i);
    setCells(texts);
    struct Case {
        const char* button;
        const char* box;
    };
    const Case cases[] = {
        {"pushButton_2", "Error operation: Unable to save the language file."},
        {"pushButton_4", "Error: Unable to save CSV"},
        {"pushButton_6", "Error operation: Unable to save the header file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        session.boxes.clear();
        ASSERT_TRUE(writeFileBytes(session.path("old"), "old"));
        {
            // The limit is in force for the click alone; the block ends it before the test reads
            // files and prepares the next case.
            FileSizeLimit limit(1000);
            click(c.button, session.path("old"));
        }
        EXPECT_EQ(session.boxes, QStringList({c.box}));
        EXPECT_EQ(readFileBytes(session.path("old")), "old");
        // Hidden files are listed as well, so a half-written temporary file beside the old one
        // would fail the test.
        EXPECT_EQ(QDir(session.path("")).entryList(QDir::Files | QDir::Hidden), QStringList({"old"}));
    }
}

TEST_F(LocaleTool, HostileJsonFilesShowTheirErrorAndChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* box;
    };
    // One byte more than the longest text the reader takes, which is 127 bytes.
    const QByteArray longText(128, 'x');
    const Case cases[] = {
        {"string of 128 bytes", "[\n{\"id\":1,\n\"text\":\"" + longText + "\"}]",
         "Error operation: Unable to read the language file. Line: 3"},
        {"nesting past the bound", QByteArray(65, '[') + QByteArray(65, ']'),
         "Error operation: Unable to read the language file. Line: 1"},
        {"object root", R"({"id":1, "text":"a"})",
         "Error operation: The language file holds no array of texts."},
        {"not JSON", "[\n\n  {\"id\":1, \"text\":\"a\"} garbage",
         "Error operation: Unable to read the language file. Line: 3"},
        {"empty file", "", "Error operation: Unable to read the language file. Line: 1"},
    };
    // Taken once before the loop: as no case may change a cell, the same list serves them all. In
    // the garbage case a valid element comes first, and it must not be applied either.
    const QStringList before = cells();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.boxes.clear();
        ASSERT_TRUE(writeFileBytes(session.path("hostile.jsn"), c.content));
        click("pushButton", session.path("hostile.jsn"));
        EXPECT_EQ(session.boxes, QStringList({c.box}));
        EXPECT_EQ(cells(), before);
    }
}

TEST_F(LocaleTool, JsonSaveRefusesATextTheReaderWouldNotTakeAndKeepsTheOldFile)
{
    ASSERT_TRUE(writeFileBytes(session.path("old.jsn"), "old"));
    // Row 3 is id 4 in the message. The text is one byte over the limit, and the refusal must come
    // before the old file is touched.
    table->item(3, 0)->setText(QString(128, QChar(0x61)));
    click("pushButton_2", session.path("old.jsn"));
    EXPECT_EQ(session.boxes, QStringList({"Error operation: The text of id 4 is longer than 127 bytes."}));
    EXPECT_EQ(readFileBytes(session.path("old.jsn")), "old");
    // 127 bytes are written and read back.
    table->item(3, 0)->setText(QString(127, QChar(0x61)));
    click("pushButton_2", session.path("old.jsn"));
    // The cell is changed between saving and opening, so the 127 characters can only come back
    // from the file.
    table->item(3, 0)->setText("x");
    click("pushButton", session.path("old.jsn"));
    EXPECT_EQ(table->item(3, 0)->text(), QString(127, QChar(0x61)));
    // Still the one box of the refused save; neither the second save nor the opening added
    // another.
    EXPECT_EQ(session.boxes.size(), 1);
}

TEST_F(LocaleTool, CsvExportAndImportGiveTheSameCells)
{
    const QStringList texts = sample();
    setCells(texts);
    click("pushButton_4", session.path("lang.csv"));
    const QByteArray csv = readFileBytes(session.path("lang.csv"));
    EXPECT_TRUE(csv.startsWith("ID;Original;Translation\n1;"));
    // A text with a semicolon, a quote or an outer space is quoted, and a quote inside is doubled.
    // Without the quotes the import would split "semi;colon" and trim the space after "Product".
    EXPECT_TRUE(csv.contains(QByteArray(";\"semi;colon\"\n")));
    EXPECT_TRUE(csv.contains(QByteArray(";\"say \"\"hi\"\"\"\n")));
    EXPECT_TRUE(csv.contains(QByteArray(";\"Product \"\n")));
    // The empty row 20 keeps its line as id 21, with the original text and nothing after the last
    // semicolon.
    EXPECT_TRUE(csv.contains(QByteArray("\n21;") + Locale::getDefault(20) + ";\n"));

    setCells(QStringList(ROWS, "other"));
    click("pushButton_5", session.path("lang.csv"));
    // Row 20 is empty again and not "other": its line is in the file, so the import clears the
    // cell, where opening JSON would have left it alone.
    EXPECT_EQ(cells(), texts);
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
    EXPECT_EQ(session.captions,
              QStringList({"Save CSV language file (save)", "Open CSV language file (open)"}));
}

TEST_F(LocaleTool, CsvExportWithoutLineBreaksHasALineAMessageAndReportsAFailedSave)
{
    setCells(QStringList(ROWS, "t"));
    click("pushButton_4", session.path("plain.csv"));
    const QByteArray csv = readFileBytes(session.path("plain.csv"));
    int breaks = 0;
    for (int i = 0; i < ROWS; ++i)
        breaks += QByteArray(Locale::getDefault(LocaleMessages(i))).count('\n');
    // The line count below holds only while no original text contains a line break, since a quoted
    // break would add a line. The assertion points at that cause should a message ever gain one.
    ASSERT_EQ(breaks, 0);
    // One heading and 760 messages, 761 lines.
    EXPECT_EQ(csv.count('\n'), ROWS + 1);
    EXPECT_TRUE(csv.endsWith(";t\n"));

    // The folder does not exist, so the save fails and is reported. The earlier export raised no
    // box, as the list holds just this one.
    click("pushButton_4", session.path("missing/folder.csv"));
    EXPECT_EQ(session.boxes, QStringList({"Error: Unable to save CSV"}));
}

TEST(LocaleCsv, ImportTakesTheLastFieldOfALineWithAnIdInRange)
{
    struct Case {
        const char* name;
        QByteArray text;
        QList<int> ids;
        QList<QByteArray> texts;
    };
    // The limit of 40 counts characters and not bytes: 40 letters of two bytes, 80 bytes in all,
    // pass, while 41 plain ones are dropped without an error. Outer blanks are trimmed from a
    // plain field but kept in a quoted one. Ids must be decimal and lie from 1 to 760, which also
    // drops the heading line. A byte that is not UTF-8 matters in the translation and not in the
    // original.
    const Case cases[] = {
        {"id, any field, translation", "12;anything;T\n", {12}, {"T"}},
        {"an empty last field empties", "12;anything;\n", {12}, {""}},
        {"four fields: the fourth", "12;a;b;fourth\n", {12}, {"fourth"}},
        {"trimmed, CR LF", "12;a;  T  \r\n", {12}, {"T"}},
        {"40 characters", "1;a;" + QByteArray(40, 'y'), {1}, {QByteArray(40, 'y')}},
        {"41 characters", "1;a;" + QByteArray(41, 'y'), {}, {}},
        {"40 characters of two bytes",
         "1;a;" + QString(40, QChar(0xE9)).toUtf8(),
         {1},
         {QString(40, QChar(0xE9)).toUtf8()}},
        {"not a decimal id", "x12;a;T\n0x1;a;T\n", {}, {}},
        {"heading, id 0, 761", "ID;Original;Translation\n0;a;T\n761;a;T\n760;a;T\n", {760}, {"T"}},
        {"quoted fields across lines", "3;\"a;b\";\"x\ny;\"\"z\"\"\"\n4;a;b\n", {3, 4}, {"x\ny;\"z\"", "b"}},
        {"a quoted field stays as it is", "5;a;\" t \"\n", {5}, {" t "}},
        {"a legacy byte in the original only", "7;caf\xe9;T\n", {7}, {"T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the highest id taken: 760 passes and 761 is skipped.
        const CsvImport csv = parseLocaleCsv(c.text, ROWS);
        EXPECT_EQ(csv.ids, c.ids);
        EXPECT_EQ(csv.texts, c.texts);
        // Zero means no error for both line numbers, so lines that are skipped do not count as
        // errors.
        EXPECT_EQ(csv.errorLine, 0);
        EXPECT_EQ(csv.notUtf8Line, 0);
    }
}

TEST_F(LocaleTool, HostileCsvFilesShowTheirErrorAndChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* box;
    };
    const Case cases[] = {
        {"unterminated quote", "1;a;b\n2;a;\"open\n3;a;b\n",
         "Error operation: Unterminated quote in the CSV file. Line: 2"},
        {"no ';'", "1\n2\n3 a b\n",
         "Error operation: The CSV file holds no line of the form id;original;translation."},
        {"a translation in a legacy code page", "1;a;b\n2;Power on;Zapnut\xed\n",
         "Error operation: The CSV file is not UTF-8 text. Line: 2"},
    };
    const QStringList before = cells();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.boxes.clear();
        ASSERT_TRUE(writeFileBytes(session.path("hostile.csv"), c.content));
        click("pushButton_5", session.path("hostile.csv"));
        EXPECT_EQ(session.boxes, QStringList({c.box}));
        EXPECT_EQ(cells(), before);
    }

    // 10,000 lines: the ids in range are taken, the last line of an id wins.
    QByteArray many;
    for (int i = 1; i <= 10000; ++i)
        many += QByteArray::number((i - 1) % 1000 + 1) + ";x;line " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(writeFileBytes(session.path("many.csv"), many));
    session.boxes.clear();
    click("pushButton_5", session.path("many.csv"));
    EXPECT_TRUE(session.boxes.isEmpty());
    EXPECT_EQ(table->item(0, 0)->text(), "line 9001");
    EXPECT_EQ(table->item(759, 0)->text(), "line 9760");
}

// A FIFO would hold the window until some writer came; a folder has nothing to read.
TEST_F(LocaleTool, OpeningWhatIsNoRegularFileShowsAnErrorAndChangesNothing)
{
    struct Case {
        const char* button;
        QByteArray content;
        const char* box;
    };
    // The pipes offer content that would be valid in a regular file, so a reader that took it
    // would change row 0.
    const Case cases[] = {
        {"pushButton", R"([{"id":1, "text":"from the pipe"}])",
         "Error operation: Unable to read the language file. Line: 1"},
        {"pushButton_5", "1;a;from the pipe\n", "Error operation: Unable to read the CSV file."},
    };
    QDir().mkpath(session.path("folder"));
    const QStringList before = cells();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        session.boxes.clear();
        {
            // The writer exists for the length of this block, so the pipe could deliver its
            // content if the tool opened it for reading.
            FifoFeed fifo(session.path("pipe"), c.content);
            ASSERT_TRUE(fifo.made);
            click(c.button, session.path("pipe"));
        }
        click(c.button, session.path("folder"));
        // One box for the pipe and one for the folder, with the same text.
        EXPECT_EQ(session.boxes, QStringList({c.box, c.box}));
        EXPECT_EQ(cells(), before);
    }
}

TEST_F(LocaleTool, HeaderCompilesWithTheCellsEscaped)
{
    const QStringList texts = sample();
    setCells(texts);
    click("pushButton_6", session.path("lang.h"));
    QByteArray header = readFileBytes(session.path("lang.h"));
    // The first text is indented by four blanks and the following ones by two; the comparison
    // includes that.
    EXPECT_TRUE(header.startsWith("static const char*  const  Messages_<LNG>[MESSAGES_SIZE]= \n{\n    \"say "
                                  "\\\"hi\\\"\",\n  \"back\\\\slash\",\n"));
    EXPECT_TRUE(header.contains("\n  \"%1 of %2\",\n"));
    // The empty row 20 is written as an empty string: the table goes by position, and leaving it
    // out would shift the rows after it.
    EXPECT_TRUE(header.contains("\n  \"\",\n"));
    EXPECT_TRUE(header.endsWith("\",\n\n};"));

    // The system's compiler reads the strings back, one hex line each.
    header.replace("<LNG>", "xx");
    ASSERT_TRUE(writeFileBytes(session.path("lang_xx.h"), header));
    // The array size comes from MESSAGES_SIZE, which must be defined before the header is
    // included. Strings are printed as hex digits because some contain line feeds, which would
    // upset the split into lines; the cast to unsigned char keeps bytes above 127 at two digits.
    ASSERT_TRUE(writeFileBytes(session.path("main.c"),
                               "#include <stdio.h>\n"
                               "#define MESSAGES_SIZE 760\n"
                               "#include \"lang_xx.h\"\n"
                               "int main(void)\n"
                               "{\n"
                               "    for (int i = 0; i < MESSAGES_SIZE; i++) {\n"
                               "        for (const char* s = Messages_xx[i]; *s; s++)\n"
                               "            printf(\"%02x\", (unsigned char)*s);\n"
                               "        printf(\"\\n\");\n"
                               "    }\n"
                               "    return 0;\n"
                               "}\n"));
    ChildProcess cc;
    // Warnings count as errors, so a doubtful escape or a surplus string fails the build instead
    // of passing unnoticed.
    ASSERT_TRUE(cc.start("cc",
                         {"-std=c99", "-Wall", "-Werror", "-o", session.path("strings").toStdString(),
                          session.path("main.c").toStdString()}));
    ASSERT_TRUE(cc.waitForFinished(WAIT_MS));
    ASSERT_EQ(cc.exitCode(), 0) << cc.output();
    ChildProcess run;
    ASSERT_TRUE(run.start(session.path("strings").toStdString(), {}));
    ASSERT_TRUE(run.waitForFinished(WAIT_MS));
    QStringList back;
    // A line is one row, so the empty line of row 20 gives an empty string and keeps its place.
    for (const QByteArray& line : QByteArray::fromStdString(run.output()).split('\n'))
        back << QString::fromUtf8(QByteArray::fromHex(line));
    // The output ends in a line feed, after which split() gives one more, empty piece that belongs
    // to no row.
    back.removeLast();  // after the last line feed
    EXPECT_EQ(back, texts);
}

TEST_F(LocaleTool, LanguageChoiceFillsTheCellsAndKeepsTheRowLabels)
{
    // The German file as installed: the text of a short message that differs from English.
    const QJsonArray german = jsonArrayOf(readFileBytes(session.driver.userFolder() + "/Lang/de/lang.jsn"));
    ASSERT_FALSE(german.isEmpty());
    // Stays -1 when no message qualifies, which the assertion after the loop catches before row is
    // used as an index.
    int row = -1;
    QString text;
    for (const QJsonValue& v : german) {
        // A missing or non-numeric id reads as 0, and the test for id >= 1 below keeps id - 1 from
        // becoming negative.
        const int id = v.toObject().value("id").toInt();
        text = v.toObject().value("text").toString();
        if (id >= 1 && text.size() <= 20
            && text != QString::fromUtf8(Locale::getDefault(LocaleMessages(id - 1)))) {
            row = id - 1;
            break;
        }
    }
    ASSERT_GE(row, 0);
    const QString english = QString::fromUtf8(Locale::getDefault(LocaleMessages(row)));
    auto* combo = tool->findChild<QComboBox*>("comboBox");
    combo->setCurrentText("de");
    // The choice is carried out on the firmware's thread, so the cell changes some time after the
    // combo box does and has to be waited for.
    EXPECT_TRUE(session.driver.waitUntil([&] { return table->item(row, 0)->text() == text; }, WAIT_MS));
    // The label beside the row keeps the English original, so a translator sees what the cell
    // translates.
    EXPECT_EQ(table->verticalHeaderItem(row)->text(), english);
    // The empty item loads English.
    combo->setCurrentIndex(0);
    EXPECT_TRUE(session.driver.waitUntil([&] { return table->item(row, 0)->text() == english; }, WAIT_MS));
}

TEST_F(LocaleTool, LanguageChoicesAndJsonFilesWhileTheFirmwareRuns)
{
    // The switches run on the firmware thread between its ticks while the main screen draws, with
    // the tool's own file handles in between.
    auto* combo = tool->findChild<QComboBox*>("comboBox");
    const QString english = QString::fromUtf8(Locale::getDefault(0));
    // The four choices follow each other without waiting, so the save and the opening may meet a
    // switch still under way. The file's language is therefore not checked, just that nothing
    // fails.
    for (int round = 0; round < 3; ++round) {
        for (const char* code : {"de", "fr", "cz", ""})
            combo->setCurrentText(code);
        click("pushButton_2", session.path("round.jsn"));
        click("pushButton", session.path("round.jsn"));
        session.driver.wait(40);
    }
    // The last choice of each round is the empty item, so row 0 has to end up in English however
    // the earlier switches fell between the file operations.
    ASSERT_TRUE(session.driver.waitUntil([&] { return table->item(0, 0)->text() == english; }, WAIT_MS));
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
    EXPECT_TRUE(session.window->firmwareRunning());
}

}  // namespace test_localeconverter
