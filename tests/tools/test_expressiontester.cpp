// The expression tester opened from the window's Tools menu: the token listing and the value of
// typed texts, its four test functions, and texts at the evaluator's edges.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/expressiontester.h"
#include "debuglines.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace test_expressiontester {

namespace {

class ExpressionTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = session.open<ExpressionTester>("actionExpression_evaluator");
        ASSERT_NE(tool, nullptr);
    }

    // Evaluates the text through the dialog: its listing and its value field.
    std::pair<QString, QString> evaluate(const QString& text)
    {
        tool->findChild<QLineEdit*>("lineEdit")->setText(text);
        tool->findChild<QPushButton*>("evalBtn")->click();
        return {tool->findChild<QTextEdit*>("resultBox")->toPlainText(),
                tool->findChild<QLineEdit*>("lineEdit_2")->text()};
    }

    ToolSession session;
    ExpressionTester* tool = nullptr;
};

}  // namespace

TEST_F(ExpressionTool, OpensNonModalAndEachActionMakesAnother)
{
    EXPECT_EQ(tool->parent(), session.window);
    EXPECT_FALSE(tool->isModal());
    EXPECT_EQ(tool->windowTitle(), "Dialog");
    EXPECT_TRUE(tool->findChild<QPushButton*>("evalBtn")->isDefault());
    EXPECT_TRUE(tool->findChild<QLineEdit*>("lineEdit_2")->isReadOnly());
    ASSERT_NE(session.open<ExpressionTester>("actionExpression_evaluator"), nullptr);
    tool->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(tool->isHidden());
    EXPECT_EQ(session.window->findChildren<ExpressionTester*>().size(), 2);
}

TEST_F(ExpressionTool, ListsTheTokensAndShowsTheValue)
{
    struct Case {
        const char* text;
        const char* listing;
        const char* value;
    };
    const Case cases[] = {
        {"p(4)*2", "ID\tp\nLBRACKET\t\nCONST_INT\t4\nRBRACKET\t\nMUL\t\nCONST_INT\t2\n", "10"},
        {"p(1,2)", "ID\tp\nLBRACKET\t\nCONST_INT\t1\nDASH\t\nCONST_INT\t2\nRBRACKET\t\n", "Error"},
        {"p()", "ID\tp\nLBRACKET\t\nRBRACKET\t\n", "Error"},
        {"min(5, -3, 7)", nullptr, "-3"},
        {"max(2)", nullptr, "2"},
        {"min()", nullptr, "Error"},
        {"in(3, 1, 2, 3)", nullptr, "1"},
        {"in(3, 1, 2)", nullptr, "0"},
        {"in(3)", nullptr, "Error"},
        {"x", "ID\tx\n", "Error"},
        {"", "", "Error"},
        {"1 #", "CONST_INT\t1\nLexical Error on line: 1", "Error"},
        {"0x1F << 1 >= 62 && 0b101 != 4",
         "CONST_INT\t31\nLSHIFT\t\nCONST_INT\t1\nGEQUAL\t\nCONST_INT\t62\nAND\t\n"
         "CONST_INT\t5\nNEQUAL\t\nCONST_INT\t4\n",
         "1"},
        {"1.5 2.5e10", "CONST_FLOAT\t1.5\nCONST_FLOAT\t2.5e+10\n", "Error"},
        {"7 / 0", nullptr, "Error"},
        {"1 2 3", nullptr, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [listing, value] = evaluate(c.text);
        if (c.listing) {
            EXPECT_EQ(listing.toStdString(), c.listing);
        }
        EXPECT_EQ(value.toStdString(), c.value);
    }
}

TEST_F(ExpressionTool, UnknownNamesAreLoggedAndGiveZero)
{
    DebugLines debug;
    DebugLines::clear();
    // Names are case-sensitive: "Min" is not "min".
    EXPECT_EQ(evaluate("foo(1, 2) + Min(-5)").second, "0");
    EXPECT_EQ(debug.starting("foo = "), QStringList({"foo = 1, 2, "}));
    EXPECT_EQ(debug.starting("Min = "), QStringList({"Min = -5, "}));
}

TEST_F(ExpressionTool, TextsAtTheEvaluatorsEdgesGiveAListingAndAValueOrError)
{
    // 126 ones and a number: as long as a firmware String holds, and one byte longer.
    QString sum = "1";
    while (sum.size() < 251)
        sum += "+1";
    const QString nested = QString(40, '(') + "7" + QString(40, ')');
    struct Case {
        QString text;
        const char* value;  // null: a value or "Error", whichever the evaluator gives
    };
    const Case cases[] = {
        {sum + "+10", "136"},
        {sum + "+100", "Error"},  // cut to "+10" the value would be another text's
        {nested, "7"},
        {"(0 - 2147483647 - 1) / -1", nullptr},
        {"(0 - 2147483647 - 1) * -1", nullptr},
        {"99999999999999999999", nullptr},
        {"abcdefghijklmnopqrstuvwxyz(1)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto [listing, value] = evaluate(c.text);
        EXPECT_FALSE(listing.isEmpty());
        if (c.value)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_TRUE(value == "Error" || QRegularExpression("^-?[0-9]+$").match(value).hasMatch())
                << value.toStdString();
    }
    EXPECT_TRUE(evaluate(nested).first.startsWith("LBRACKET\t\nLBRACKET\t\n"));
}

}  // namespace test_expressiontester
