// The HTML document container end to end through orva-hostdriver: a temporary user-data folder
// seeded with pages under ./View (links, an ordered list, a picture, a style sheet), the test
// screen "htmlview" in place of the main screen, keys into the real window, frames compared.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include "formharness.h"

#include "model/config.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <string>

namespace test_htmlview {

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
    return formharness::Harness::matching(frame, 0, 0, frame.width(), frame.height(), colour & 0xFFFFFF);
}

// The screen below the header (whose marks may blink between two frames).
bool sameFrame(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.size() == b.size()
        && a.copy(0, 40, a.width(), a.height() - 40) == b.copy(0, 40, b.width(), b.height() - 40);
}

// The pages under ./View, over the seed's model; the configuration chooses no colour profile.
bool seedPages(const QString& seed)
{
    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "<p>line " + QByteArray::number(i) + "</p>";
    return writeFileBytes(seed + "/Config.jsn",
                          R"({"version":"4.24","model-File":"0001Test.jsn","language":"en","fast-Start":1})")
        && writeFileBytes(seed + "/View/index.htm",
                          "<html><head><link rel=stylesheet href=\"s.css\"></head><body>"
                          "<a href=\"two.htm\">first link</a><br><a href=\"two.htm\">second link</a>"
                          "<ol><li>one<li>two</ol><img src=\"red.png\"><div class=box></div>"
                              + lines + "<div style=\"background:#ff00ff;height:40px\"></div></body></html>")
        && writeFileBytes(seed + "/View/s.css", ".box{background:#0000ff;height:30px;width:60px}")
        && writeFileBytes(seed + "/View/red.png", png(40, 20, QColor(255, 0, 0)))
        && writeFileBytes(
               seed + "/View/two.htm",
               "<html><body><div style=\"background:#00ff00;height:50px\">two</div></body></html>");
}

TEST(HtmlViewEndToEnd, RotaryKeysWalkLinksEnterFollowsEscReturnsF1F2Jump)
{
    const QString script
        = "wait 300; png %DIR%/start.png; key Up 40; wait 200; png %DIR%/walk1.png; key Up 40; wait 200; "
          "png %DIR%/walk2.png; key Down 40; wait 200; png %DIR%/walk3.png; key Enter 40; wait 300; "
          "png %DIR%/followed.png; key Esc 40; wait 300; png %DIR%/back.png; key 1 40; wait 1500; "
          "png %DIR%/end.png; key 2 40; wait 1500; png %DIR%/top.png";
    const driverrun::DriverRun run("en", "htmlview", script, seedPages);
    const char* const frames[] = {"start.png",    "walk1.png", "walk2.png", "walk3.png",
                                  "followed.png", "back.png",  "end.png",   "top.png"};
    run.keepForReview("htmlview", frames);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    auto frame = [&](const char* name) { return run.frame(name); };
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

}  // namespace test_htmlview
