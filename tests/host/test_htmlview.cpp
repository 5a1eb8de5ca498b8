// The HTML document container end to end through orva-hostdriver: a temporary user-data folder
// seeded with pages under ./View (links, an ordered list, a picture, a style sheet), the test
// screen "htmlview" in place of the main screen, keys into the real window, frames compared.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "childargs.h"
#include "model/config.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace {

QByteArray png(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int countColour(const QImage& frame, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            n += (frame.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The screen below the header (whose marks may blink between two frames).
bool sameFrame(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.size() == b.size()
        && a.copy(0, 40, a.width(), a.height() - 40) == b.copy(0, 40, b.width(), b.height() - 40);
}

TEST(HtmlViewEndToEnd, RotaryKeysWalkLinksEnterFollowsEscReturnsF1F2Jump)
{
    QTemporaryDir dir;
    const QString seed = dir.path() + "/seed";
    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "<p>line " + QByteArray::number(i) + "</p>";
    ASSERT_TRUE(writeTestModel(seed));
    ASSERT_TRUE(
        writeFileBytes(seed + "/Config.jsn",
                       R"({"version":"4.24","model-File":"0001Test.jsn","language":"en","fast-Start":1})"));
    ASSERT_TRUE(writeFileBytes(seed + "/View/index.htm",
                               "<html><head><link rel=stylesheet href=\"s.css\"></head><body>"
                               "<a href=\"two.htm\">first link</a><br><a href=\"two.htm\">second link</a>"
                               "<ol><li>one<li>two</ol><img src=\"red.png\"><div class=box></div>"
                                   + lines
                                   + "<div style=\"background:#ff00ff;height:40px\"></div></body></html>"));
    ASSERT_TRUE(writeFileBytes(seed + "/View/s.css", ".box{background:#0000ff;height:30px;width:60px}"));
    ASSERT_TRUE(writeFileBytes(seed + "/View/red.png", png(40, 20, QColor(255, 0, 0))));
    ASSERT_TRUE(
        writeFileBytes(seed + "/View/two.htm",
                       "<html><body><div style=\"background:#00ff00;height:50px\">two</div></body></html>"));

    const QString out = dir.path() + "/";
    const QString script = "ready 60000; wait 300; png " + out + "start.png; key Up 40; wait 200; png " + out
        + "walk1.png; key Up 40; wait 200; png " + out + "walk2.png; key Down 40; wait 200; png " + out
        + "walk3.png; key Enter 40; wait 300; png " + out + "followed.png; key Esc 40; wait 300; png " + out
        + "back.png; key 1 40; wait 1500; png " + out + "end.png; key 2 40; wait 1500; png " + out
        + "top.png";
    ChildProcess driver;
    driver.start(ORVA_HOSTDRIVER,
                 childArguments({"--emulated", "--seed", seed, "--screen", "htmlview", "--boot", "0",
                                 "--script", script, "--keep", out + "kept"}));
    ASSERT_TRUE(driver.waitForFinished(180000));
    ASSERT_EQ(driver.exitCode(), 0) << driver.tail();

    const QString review = qEnvironmentVariable("ORVA_TEST_FRAMES");
    auto frame = [&](const char* name) {
        if (!review.isEmpty())
            QFile::copy(out + name, review + "/htmlview_" + name);
        return QImage(out + name).convertToFormat(QImage::Format_RGB32);
    };
    const QImage start = frame("start.png"), walk1 = frame("walk1.png"), walk2 = frame("walk2.png"),
                 walk3 = frame("walk3.png"), followed = frame("followed.png"), back = frame("back.png"),
                 end = frame("end.png"), top = frame("top.png");
    ASSERT_FALSE(start.isNull());
    EXPECT_EQ(countColour(start, qRgb(255, 0, 0)), 800);      // the picture, at its size
    EXPECT_EQ(countColour(start, qRgb(0, 0, 255)), 60 * 30);  // the style sheet's box
    EXPECT_FALSE(sameFrame(start, walk1));                    // the first link underlined
    EXPECT_FALSE(sameFrame(walk1, walk2));                    // the second one
    EXPECT_TRUE(sameFrame(walk1, walk3));                     // and back to the first
    EXPECT_GT(countColour(followed, qRgb(0, 255, 0)), 1000);  // the linked page
    EXPECT_TRUE(sameFrame(back, walk3));                      // back where it was left
    EXPECT_GT(countColour(end, qRgb(255, 0, 255)), 1000);     // F1: the end of the page
    EXPECT_EQ(countColour(end, qRgb(255, 0, 0)), 0);
    EXPECT_TRUE(sameFrame(top, start));  // F2: the top, the cursor gone with the jump to the end
}

}  // namespace
