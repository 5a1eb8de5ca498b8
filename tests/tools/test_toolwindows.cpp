// The tool windows as a user resizes them: every button keeps its whole caption in the window as
// it opens and after it is shrunk as far as it goes, and the font box shows its font's name from
// the start.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/fontconverter.h"
#include "../../tools/imageconverter.h"
#include "../../tools/localeconverter.h"
#include "../../tools/localedevconverter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontComboBox>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <string>

namespace test_toolwindows {

namespace {

// The captions of the shown buttons that are narrower than their text needs, one a line (a button
// made narrow on purpose, with a maximum width, counts from that width).
std::string cutCaptions(QWidget* tool)
{
    std::string cut;
    for (QAbstractButton* b : tool->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()
            && b->width() < std::min(b->minimumSizeHint().width(), b->maximumWidth()))
            cut += b->text().toStdString() + "\n";
    return cut;
}

}  // namespace

TEST(ToolWindows, ButtonsKeepTheirCaptionsAsOpenedAndShrunk)
{
    struct Case {
        const char* name;
        std::function<QWidget*(ToolSession&)> open;
    };
    const Case cases[] = {
        {"image converter", [](ToolSession& s) { return s.open<ImageConverter>("actionBMP_converter"); }},
        {"font converter", [](ToolSession& s) { return s.open<FontConverter>("actionFont_converter"); }},
        {"localization",
         [](ToolSession& s) { return s.openTopLevel<Localeconverter>("actionLocalization"); }},
        {"device localization",
         [](ToolSession& s) { return s.openTopLevel<localeDevConverter>("actionDevice_Localization"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolSession session;
        QWidget* tool = c.open(session);
        ASSERT_NE(tool, nullptr);
        tool->show();
        HostDriver::settleLayouts();
        EXPECT_EQ(cutCaptions(tool), "") << "as opened";
        tool->resize(1, 1);
        HostDriver::settleLayouts();
        EXPECT_EQ(cutCaptions(tool), "") << "shrunk to " << tool->width() << "x" << tool->height();
        tool->close();
    }
}

// The box is narrower than a font's name: it shows the name's start, as opened and after a pick.
TEST(ToolWindows, TheFontBoxShowsTheStartOfItsFontsName)
{
    ToolSession session;
    FontConverter* tool = session.open<FontConverter>("actionFont_converter");
    ASSERT_NE(tool, nullptr);
    tool->show();
    HostDriver::settleLayouts();
    auto* box = tool->findChild<QFontComboBox*>("fontComboBox");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->lineEdit(), nullptr);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0) << box->currentText().toStdString();
    box->setCurrentIndex(box->count() - 1);
    HostDriver::settleLayouts();
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0) << box->currentText().toStdString();
}

}  // namespace test_toolwindows
