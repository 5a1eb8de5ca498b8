// End to end through the command-line driver (orva-hostdriver): applications that draw. A form
// opened from the main menu whose print callback draws shapes, text, a picture from ./Apps and a
// polygon, and a telemetry window placed on the main screen. Then hostile drawing: wrong
// arguments outside a print callback do nothing, inside one they stop only that application;
// picture limits raise their texts or refuse the picture.

#include "luaappseed.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "lua/luaengine.h"
#include "picturefiles.h"
#include "runtime/displayeditem.h"
#include "runtime/messageids.h"

namespace test_lualcd_endtoend {

namespace {

// The seed: ./Apps holds the applications (all listed by the model) and `pictures`; the main
// screen shows window 1 of each application of `windows`.
bool seedApps(const QString& seed, const std::vector<driverrun::LuaAppFile>& apps,
              std::initializer_list<const char*> windows,
              std::initializer_list<std::pair<const char*, std::string>> pictures)
{
    auto place = [windows](Model& m) {
        for (const char* window : windows)
            m.flightModes[0].displayedItems.append(
                displayed(DISPLAYED_LUA, int32_t(Lua::getIdFromString(window)), 1));
    };
    if (!driverrun::seedLuaApps(seed, apps, place))
        return false;
    for (const auto& [name, bytes] : pictures)
        if (!writeFileBytes(seed + "/Apps/" + name, QByteArray::fromStdString(bytes)))
            return false;
    return true;
}

// Application units to pixels, as the library converts them.
constexpr int px(int units)
{
    return (units * 4600 + 1600) / 3200;
}

// Colours the drawing application uses only for one thing each.
constexpr QRgb FILL = qRgb(200, 40, 40);
constexpr QRgb PICTURE = qRgb(0, 200, 0);
constexpr QRgb POLYGON = qRgb(0, 0, 255);
constexpr QRgb WINDOW = qRgb(255, 0, 255);

// A form whose print callback draws a filled rectangle, an outline, a circle, an ellipse, a line,
// text, a number, the picture and a polygon; and window 1 filling its area and writing in it.
const char DRAW_APP[] = R"(
local pic, painter
local function form(w, h)
  lcd.setColor(200, 40, 40)
  lcd.drawFilledRectangle(10, 10, 40, 20)
  lcd.setColor(40, 40, 200)
  lcd.drawRectangle(60, 10, 40, 20)
  lcd.drawRectangle(110, 10, 40, 20, 5)
  lcd.drawCircle(180, 20, 10)
  lcd.drawEllipse(240, 20, 30, 10)
  lcd.drawLine(10, 40, 300, 40)
  lcd.setColor(0, 0, 0)
  lcd.drawText(10, 50, 'Lua text', FONT_NORMAL)
  lcd.drawNumber(150, 50, -42, FONT_BOLD)
  lcd.drawImage(10, 80, pic)
  lcd.setColor(0, 0, 255)
  painter:renderPolygon()
end
local function window(w, h)
  lcd.setColor(255, 0, 255)
  lcd.drawFilledRectangle(0, 0, w, h)
  lcd.setColor(0, 0, 0)
  lcd.drawText(4, 2, 'T42', FONT_BOLD)
end
return {
  name = 'Drawer',
  init = function()
    pic = lcd.loadImage('Apps/pic.png')
    painter = lcd.renderer()
    painter:addPoint(200, 80) painter:addPoint(260, 80) painter:addPoint(230, 130)
    system.registerForm(1, MENU_MAIN, 'Drawing', nil, nil, form, nil)
    system.registerTelemetry(1, 'Win', 1, window)
  end,
}
)";

// The box of the pixels of `colour`, and how many there are. Scaling and blending may leave a
// component a unit off.
struct Ink {
    QRect box;
    int count = 0;
};

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
        && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

Ink inkOf(const QImage& frame, QRgb colour)
{
    Ink ink;
    for (int y = 0; y < frame.height(); y++)
        for (int x = 0; x < frame.width(); x++)
            if (near(frame.pixel(x, y), colour)) {
                ink.box |= QRect(x, y, 1, 1);
                ink.count++;
            }
    return ink;
}

// Applications is the fifth row of an aeroplane's main menu, User Applications its eighth. The
// menu still has the row of the application's form (the seventh, its last) focused, and the focus
// goes round.
const QString FROM_FORM_TO_LIST = "key Menu 40; wait 300; " + driverrun::repeat("Up", 5)
    + "key Enter 40; wait 400; " + driverrun::repeat("Up", 7) + "key Enter 40; wait 700; ";

// The main menu's row after the six of an aeroplane: the application's form.
const QString TO_FORM = "key Menu 40; wait 300; " + driverrun::repeat("Up", 6) + "key Enter 40; ";

// Drawing outside a print callback is ignored without reading the arguments; picture limits:
// a size past 720 raises its text, a picture the heap cannot hold is refused while a small one
// loads. The form's print callback then passes a string for a number.
const char BAD_APP[] = R"(
return {
  name = 'Bad',
  init = function()
    lcd.setColor('red')
    lcd.drawLine('a', {}, nil)
    lcd.drawText(1, 2, 3, 'font')
    lcd.drawImage(1, 2, 3)
    lcd.setClipping()
    print('outside fine')
    print('create: ' .. select(2, pcall(lcd.createImage, 721, 10)))
    print('oversized: ' .. select('#', lcd.loadImage('Apps/big.png')))
    local small = lcd.loadImage('Apps/small.png')
    print('small: ' .. small.width .. 'x' .. small.height)
    system.registerForm(1, MENU_MAIN, 'Bad form', nil, nil,
      function(w, h) lcd.drawText(10, 10, 'Before') lcd.drawLine('a', 0, 1, 1) end, nil)
  end,
}
)";

// Another application, whose window goes on drawing.
const char GOOD_APP[] = R"(
return {
  name = 'Good',
  init = function()
    system.registerTelemetry(1, 'Good', 1, function(w, h)
      lcd.setColor(255, 0, 255) lcd.drawFilledRectangle(0, 0, w, h)
      lcd.setColor(0, 0, 0) lcd.drawText(4, 2, 'alive', FONT_BOLD)
    end)
  end,
}
)";

// A window beside it whose print callback passes a string for a size.
const char WRONG_WINDOW_APP[] = R"(
return {
  name = 'Wrong',
  init = function()
    system.registerTelemetry(1, 'Wrong', 1, function(w, h) lcd.drawFilledRectangle(0, 0, 'w', h) end)
  end,
}
)";

}  // namespace

TEST(LuaLcdEndToEnd, AFormsPrintCallbackAndATelemetryWindowDraw)
{
    const QString script = driverrun::pastStartUp() + "wait 500; " + driverrun::pngNow("main") + TO_FORM
        + driverrun::png("form", 700) + "key Esc 40; wait 500; ";
    const driverrun::DriverRun run("en", nullptr, script, [](const QString& seed) {
        return seedApps(seed, {{"draw.lua", DRAW_APP}}, {"draw.lua"},
                        {{"pic.png", solidPng(40, 20, 0, 200, 0)}});
    });
    run.keepForReview("lualcd", {"main.png", "form.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    // The window: its label over an area it fills, with its text inside.
    const QImage main = run.frame("main.png");
    EXPECT_TRUE(driverrun::showsMainScreen(main));
    EXPECT_TRUE(screentext::showsText(main, "Win"));
    const Ink window = inkOf(main, WINDOW);
    ASSERT_GT(window.count, 0);
    const std::optional<QPoint> t42 = screentext::find(main, "T42", window.box, {FONT_BOLD});
    ASSERT_TRUE(t42.has_value());
    EXPECT_EQ(*t42 - window.box.topLeft(), QPoint(px(4), px(2)));

    const QImage form = run.frame("form.png");
    EXPECT_TRUE(screentext::showsTitle(form, "Drawing"));
    // Every position below is the filled rectangle's plus the converted difference.
    const Ink fill = inkOf(form, FILL);
    ASSERT_GT(fill.count, 0);
    EXPECT_EQ(fill.box.size(), QSize(px(40), px(20)));
    EXPECT_EQ(fill.count, px(40) * px(20));
    const QPoint origin = fill.box.topLeft() - QPoint(px(10), px(10));

    const std::optional<QPoint> text = screentext::find(form, "Lua text", screentext::SCREEN, {FONT_NORMAL});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, origin + QPoint(px(10), px(50)));
    EXPECT_TRUE(screentext::find(form, "-42", screentext::SCREEN, {FONT_BOLD}).has_value());

    // The 40 x 20 pixel picture is scaled by 4600/3200, into a window of 40 x 20 units.
    const Ink picture = inkOf(form, PICTURE);
    EXPECT_EQ(picture.box, QRect(origin + QPoint(px(10), px(80)), QSize(px(40), px(20))));
    EXPECT_EQ(picture.count, px(40) * px(20));

    // The triangle's solid inside lies within its converted corners, anti-aliased at its edges.
    const Ink polygon = inkOf(form, POLYGON);
    const QRect corners = QRect(origin + QPoint(px(200), px(80)), origin + QPoint(px(260), px(130)));
    EXPECT_GT(polygon.count, corners.width() * corners.height() / 3);
    EXPECT_TRUE(corners.contains(polygon.box)) << polygon.box.x() << "," << polygon.box.y();

    // The outlines: the line's full length, the rectangle's corners.
    const QRgb outline = qRgb(40, 40, 200);
    for (int x = px(10); x <= px(300); x += 7)
        EXPECT_EQ(form.pixel(origin + QPoint(x, px(40))), outline) << x;
    for (const QPoint corner : {QPoint(px(60), px(10)), QPoint(px(60) + px(40) - 1, px(10) + px(20) - 1)})
        EXPECT_EQ(form.pixel(origin + corner), outline);
}

TEST(LuaLcdEndToEnd, WrongDrawingArgumentsStopOnlyTheirApplicationAndPictureLimitsHold)
{
    // Larger than the 8 MiB heap at three bytes a pixel, though small as a file.
    const std::string big = solidPng(1800, 1700, 9, 9, 9);
    const QString script = driverrun::pastStartUp() + "wait 500; console %DIR%/init.txt; " + TO_FORM
        + driverrun::png("console", 400) + "console %DIR%/failed.txt; key Esc 40; wait 600; "
        + driverrun::pngNow("closed") + "key Esc 40; wait 600; " + driverrun::pngNow("after")
        + FROM_FORM_TO_LIST + driverrun::pngNow("list");
    const driverrun::DriverRun run("en", nullptr, script, [&big](const QString& seed) {
        return seedApps(
            seed, {{"bad.lua", BAD_APP}, {"good.lua", GOOD_APP}, {"wrongwin.lua", WRONG_WINDOW_APP}},
            {"good.lua", "wrongwin.lua"}, {{"big.png", big}, {"small.png", solidPng(30, 20, 1, 2, 3)}});
    });
    run.keepForReview("lualcdbad", {"console.png", "closed.png", "after.png", "list.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");

    // What the application printed reaches the standard output whole (the console wraps it).
    for (const char* line : {"\noutside fine\n",
                             "\ncreate: bad argument #1 to 'lcd.createImage' (Width must be a sane value.)\n",
                             "\noversized: 0\n", "\nsmall: 30x20\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    const QByteArray init = readFileBytes(run.path("init.txt"));
    EXPECT_TRUE(init.contains("0\toutside fine\n")) << init.toStdString();
    EXPECT_FALSE(init.contains("Error in bad")) << init.toStdString();
    // The failing window stopped its application on the main screen already.
    EXPECT_TRUE(init.contains("1\tError in wrongwin: ./Apps/wrongwin.lua:5: bad argument #3 t\n"
                              "1\to 'drawFilledRectangle' (number expected, got string)\n"))
        << init.toStdString();

    // Within the form's 400 ms watch the console shows the error, which its ring holds.
    const QImage console = run.frame("console.png");
    EXPECT_TRUE(screentext::showsTitle(console, "Console"));
    EXPECT_TRUE(screentext::showsText(console, "Error in bad: ./Apps/bad.lua:16: bad argument #1 to"));
    // The older lines of the ring stand above it in the form, none hidden under the title.
    for (const char* older : {"outside fine", "small: 30x20"})
        EXPECT_TRUE(screentext::showsText(console, older, screentext::FORM_BODY)) << older;
    const QByteArray failed = readFileBytes(run.path("failed.txt"));
    EXPECT_TRUE(failed.contains("1\tError in bad: ./Apps/bad.lua:16: bad argument #1 to 'drawLi\n"
                                "1\tne' (number expected, got string)\n"))
        << failed.toStdString();

    // Closing the console closed the form (back on the menu that opened it); the good
    // application's window still draws.
    EXPECT_TRUE(screentext::showsText(run.frame("closed.png"), "Bad form"));
    EXPECT_FALSE(screentext::showsTitle(run.frame("closed.png"), "Bad form"));
    const QImage after = run.frame("after.png");
    EXPECT_TRUE(driverrun::showsMainScreen(after));
    EXPECT_TRUE(screentext::find(after, "alive", screentext::SCREEN, {FONT_BOLD}).has_value());

    const QImage list = run.frame("list.png");
    EXPECT_TRUE(screentext::showsTitle(list, MSG_USER_APPLICATIONS));
    const std::optional<QPoint> bad = screentext::find(list, "Bad");
    const std::optional<QPoint> good = screentext::find(list, "Good");
    const std::optional<QPoint> wrong = screentext::find(list, "Wrong");
    ASSERT_TRUE(bad && good && wrong);
    EXPECT_TRUE(screentext::showsText(list, "Error", QRect(0, bad->y() - 4, 480, 30)));
    EXPECT_TRUE(screentext::showsText(list, "Error", QRect(0, wrong->y() - 4, 480, 30)));
    EXPECT_FALSE(screentext::showsText(list, "Error", QRect(0, good->y() - 4, 480, 30)));
}

}  // namespace test_lualcd_endtoend
