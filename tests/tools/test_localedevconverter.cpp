// The device-language converter opened from the window's Tools menu: device texts as row headings,
// translations placed by their position in the file, saved with the ids of their rows, and the
// row headings' shared width.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/localedevconverter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>

namespace test_localedevconverter {

namespace {

// The second element has id 0 and gets no heading, so four elements give three rows. It still
// counts as a position when this same text is loaded as a translation, and the tests rely on that
// difference.
const QByteArray DEVICE = R"([
  {"id":1, "text":"Gain"},
  {"id":0, "text":"x"},
  {"id":3, "text":"Rate"},
  {"id":4, "text":"Expo"}
])";

// Each test gets a new fixture and so a new session and converter window, but headerWidth is a
// global that carries over between tests.
class DeviceTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window opens, because a new converter takes its heading width from this
        // global.
        headerWidth = 300;
        tool = session.openTopLevel<localeDevConverter>("actionDevice_Localization");
        ASSERT_NE(tool, nullptr);
        table = tool->findChild<QTableWidget*>("dataTab");
        QDir().mkpath(session.path(""));
    }

    QPushButton* button(const char* name) { return tool->findChild<QPushButton*>(name); }

    // The chooser's answer has to be queued before the click, since the click asks for it and an
    // empty queue counts as cancelled. The ASSERT leaves only this helper, so the calling test
    // goes on after a failed write.
    void open(const char* buttonName, const QString& file, const QByteArray& content)
    {
        ASSERT_TRUE(writeFileBytes(session.path(file), content));
        session.answer(session.path(file));
        button(buttonName)->click();
    }

    // Reads the row headings or the cells of column 0 from top to bottom. A row without an item
    // reads as an empty string, so the tests do not tell a missing item from a blank one.
    QStringList column(bool headings) const
    {
        QStringList texts;
        for (int i = 0; i < table->rowCount(); ++i) {
            const QTableWidgetItem* item = headings ? table->verticalHeaderItem(i) : table->item(i, 0);
            texts << (item ? item->text() : QString());
        }
        return texts;
    }

    // The names come back in the order of this list, which is the order the expected lists must
    // use.
    QStringList enabledButtons()
    {
        QStringList names;
        for (const char* name :
             {"pB_devOpen", "pB_resizeM", "pB_resizeP", "pB_transOpen", "pB_transSave", "pB_Close"})
            if (button(name)->isEnabled())
                names << name;
        return names;
    }

    ToolSession session;
    localeDevConverter* tool = nullptr;
    QTableWidget* table = nullptr;
};

}  // namespace

TEST_F(DeviceTool, ButtonsEnableStepByStepAndHeadingsSkipInvalidElements)
{
    EXPECT_EQ(tool->parent(), nullptr);
    EXPECT_EQ(tool->windowTitle(), "Form");
    EXPECT_EQ(enabledButtons(), QStringList({"pB_devOpen", "pB_Close"}));
    open("pB_devOpen", "device.jsn", DEVICE);
    EXPECT_EQ(column(true), QStringList({"Gain", "Rate", "Expo"}));
    EXPECT_EQ(column(false), QStringList({"", "", ""}));
    // Saving stays disabled here: a device file alone gives no translation to save.
    EXPECT_EQ(enabledButtons(),
              QStringList({"pB_devOpen", "pB_resizeM", "pB_resizeP", "pB_transOpen", "pB_Close"}));

    // The device file as its own translation: its texts beside the headings, by position.
    open("pB_transOpen", "device.jsn", DEVICE);
    // Element 0 fills row 0, the id 0 element leaves row 1 blank, element 2 puts "Rate" in row 2,
    // and "Expo" at position 3 has no row.
    EXPECT_EQ(column(false), QStringList({"Gain", "", "Rate"}));
    EXPECT_TRUE(button("pB_transSave")->isEnabled());
    button("pB_Close")->click();
    EXPECT_TRUE(tool->isHidden());
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
}

TEST_F(DeviceTool, TranslationsGoByPositionAndSaveWithTheIdsOfTheirRows)
{
    open("pB_devOpen", "device.jsn", DEVICE);
    // Ids 1, 3, 4 fill the first three rows; a fourth text has no row.
    open(
        "pB_transOpen", "trans.jsn",
        R"([{"id":1,"text":"Zisk"},{"id":3,"text":"Rychlost"},{"id":4,"text":"Exponent"},{"id":5,"text":"extra"}])");
    EXPECT_EQ(column(false), QStringList({"Zisk", "Rychlost", "Exponent"}));

    // A blank row is left out, so the file's ids have a gap; it loads back shifted up.
    table->item(1, 0)->setText("");
    // Quote, backslash, tab and line break all need escaping in JSON, so this text checks the
    // writer and, further down, the tool's own reader.
    table->item(2, 0)->setText("a \"quoted\"\\ text\twith\nbreak");
    session.answer(session.path("saved.jsn"));
    button("pB_transSave")->click();
    const QJsonArray saved = QJsonDocument::fromJson(readFileBytes(session.path("saved.jsn"))).array();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].toObject(), QJsonObject({{"id", 1}, {"text", "Zisk"}}));
    // The id is the row index plus one: row 2 is saved as 3, although its heading "Expo" has id 4
    // in the device file.
    EXPECT_EQ(saved[1].toObject(), QJsonObject({{"id", 3}, {"text", "a \"quoted\"\\ text\twith\nbreak"}}));
    session.answer(session.path("saved.jsn"));
    button("pB_transOpen")->click();
    // The two saved elements land in rows 0 and 1 by position, despite ids 1 and 3. Row 2 must
    // lose the text it held before the load.
    EXPECT_EQ(column(false), QStringList({"Zisk", "a \"quoted\"\\ text\twith\nbreak", ""}));

    // No text at all: an empty array.
    for (int i = 0; i < table->rowCount(); ++i)
        table->setItem(i, 0, new QTableWidgetItem(QString()));
    session.answer(session.path("empty.jsn"));
    button("pB_transSave")->click();
    EXPECT_EQ(readFileBytes(session.path("empty.jsn")), "[\n]\n");
    EXPECT_TRUE(session.boxes.isEmpty()) << session.boxes.join("\n").toStdString();
}

TEST_F(DeviceTool, HeadingWidthStepsByTenStopsAtZeroAndIsShared)
{
    open("pB_devOpen", "device.jsn", DEVICE);
    // Thirty steps of 10 bring 300 down to 0; the 31st must not take it below.
    for (int i = 0; i < 31; ++i)
        button("pB_resizeM")->click();
    EXPECT_EQ(headerWidth, 0);
    EXPECT_EQ(table->verticalHeader()->width(), 0);
    for (int i = 0; i < 120; ++i)
        button("pB_resizeP")->click();
    EXPECT_EQ(headerWidth, 1200);
    EXPECT_EQ(table->verticalHeader()->width(), 1200);
    // Another window starts at the width the first one left.
    auto* second = session.openTopLevel<localeDevConverter>("actionDevice_Localization");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->findChild<QTableWidget*>("dataTab")->verticalHeader()->width(), 1200);
    // The global outlives this fixture, so the starting width is put back for tests that open the
    // converter without this SetUp.
    headerWidth = 300;
}

TEST_F(DeviceTool, HostileFilesShowTheirErrorAndChangeNothing)
{
    // Both columns are filled first, so a load that cleared or half replaced the table before
    // failing would show in the checks below.
    open("pB_devOpen", "device.jsn", DEVICE);
    open("pB_transOpen", "device.jsn", DEVICE);
    struct Case {
        const char* name;
        const char* button;
        QByteArray content;
        const char* box;
    };
    const Case cases[] = {
        {"device string of 128 bytes", "pB_devOpen",
         "[\n{\"id\":1, \"text\":\"" + QByteArray(128, 'x') + "\"}]",
         "Error operation: Unable to read the file. Line: 2"},
        {"device object root", "pB_devOpen", R"({"id":1, "text":"a"})",
         "Error operation: The file holds no array of texts."},
        {"translation nested past the bound", "pB_transOpen", QByteArray(70, '['),
         "Error operation: Unable to read the file. Line: 1"},
        {"translation string root", "pB_transOpen", "\"text\"",
         "Error operation: The file holds no array of texts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the comparison below demands exactly one box, the one this
        // file caused.
        session.boxes.clear();
        open(c.button, "hostile.jsn", c.content);
        EXPECT_EQ(session.boxes, QStringList({c.box}));
        EXPECT_EQ(column(true), QStringList({"Gain", "Rate", "Expo"}));
        EXPECT_EQ(column(false), QStringList({"Gain", "", "Rate"}));
    }
}

TEST_F(DeviceTool, SaveRefusesATranslationTheReaderWouldNotTakeBack)
{
    open("pB_devOpen", "device.jsn", DEVICE);
    open("pB_transOpen", "device.jsn", DEVICE);
    ASSERT_TRUE(writeFileBytes(session.path("old.jsn"), "old"));
    // One byte over the limit, as each of the 128 characters is ASCII. Table index 2 is row 3 in
    // the message, which counts from one.
    table->item(2, 0)->setText(QString(128, QChar(0x62)));
    session.answer(session.path("old.jsn"));
    button("pB_transSave")->click();
    EXPECT_EQ(session.boxes,
              QStringList({"Error operation: The translation of row 3 is longer than 127 bytes."}));
    // The refused save must leave the earlier content of the chosen file as it was.
    EXPECT_EQ(readFileBytes(session.path("old.jsn")), "old");
}

}  // namespace test_localedevconverter
