// A whole screen built from the widgets and driven by keys through the form manager: a link to a
// second screen, rows of labels and number fields, a radio row of buttons and a picture. The
// frames are saved as PNG (ORVA_TEST_FRAMES) and a few of their pixels checked.

#include "formharness.h"
#include "gui/bitmapbox.h"
#include "gui/buttonbox.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "runtime/globals.h"
#include "runtime/stringcpp.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace test_sampleform {

using formharness::Harness;

namespace {

// A screen that closes on Esc when none of its widgets used the key.
class SampleScreen : public Form {
public:
    // Form gets the key first, so a focused widget or an edit in progress can use Esc for itself;
    // the screen closes only on an Esc that came back unused. Returning true after removeForm()
    // marks that Esc as used.
    bool buttonClicked(ButtonCode code, int repeat) override
    {
        if (Form::buttonClicked(code, repeat))
            return true;
        if (code != KEY_ESC)
            return false;
        removeForm();
        return true;
    }
};

const String detailsTitle("Details");
const String sampleTitle("Model set-up");
const String percent("%");
const String seconds("s");

// Handed to the Link, which calls it to make the second screen. That screen is a SampleScreen too,
// so an unused Esc closes it and brings the sample form back.
Form* openDetails(void*)
{
    SampleScreen* details = new SampleScreen();
    details->setTitle(&detailsTitle);
    details->addComponent(makeRow({new Label("Opened from the link", false, 5, FONT_STD)}));
    return details;
}

// The initialisers run in declaration order and before the constructor body, so the widgets exist
// when the body puts them into rows. The struct has no destructor; it holds plain pointers through
// which the test reads the widgets after the run.
struct Sample {
    SampleScreen* form = new SampleScreen();
    Link* link = new Link(String("Details"), String("Opens a second screen"), openDetails,
                          VectorIcon(VectorIcon::id_model));
    Intbox32* throttle = new Intbox32(0, 100, 50, 1, 3, const_cast<String*>(&percent), FONT_STD);
    Intbox32* expo = new Intbox32(-100, 100, 0, 1, 4, const_cast<String*>(&percent), FONT_STD);
    Intbox32* delay = new Intbox32(0, 50, 5, 1, 3, const_cast<String*>(&seconds), FONT_STD);
    Intbox32* brake = new Intbox32(0, 100, 0, 5, 3, nullptr, FONT_STD);
    Buttonbox* types[3] = {new Buttonbox(new String("Aero"), nullptr, FONT_STD),
                           new Buttonbox(new String("Heli"), nullptr, FONT_STD),
                           new Buttonbox(new String("Copter"), nullptr, FONT_STD)};
    Bitmapbox* picture = new Bitmapbox(":modelAir", false, FONT_STD);

    // The order of the addComponent calls is the order in which KEY_UP walks the form, from the
    // link to the picture. The key script counts on it: a component inserted here would send the
    // later keys to the wrong fields.
    Sample()
    {
        form->setTitle(&sampleTitle);
        form->addComponent(link);
        form->addComponent(makeRow({new Label("Throttle", false, 5, FONT_STD), throttle}));
        expo->flags |= Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;
        form->addComponent(makeRow({new Label("Expo", false, 5, FONT_STD), expo}));
        delay->setDecimals(1);
        form->addComponent(makeRow({new Label("Delay", false, 5, FONT_STD), delay}));
        brake->flags |= Intbox32::FLAG_ZERO_IS_OFF;
        form->addComponent(makeRow({new Label("Brake", false, 5, FONT_STD), brake}));
        types[0]->checked = 1;
        form->addComponent(makeRow({types[0], types[1], types[2]}));
        picture->fixedHeight = 60;
        form->addComponent(picture);
    }
};

}  // namespace

TEST(SampleForm, DrivenByKeys)
{
    Harness h;
    Sample s;
    CallbackLog linkLog;
    linkLog.listen(s.link);

    struct Key {
        uint32_t at;
        uint32_t code;
        uint32_t hold;
    };
    // For a number field, one Enter starts the edit, a second commits it, and the next Up moves to
    // the following row. In the radio row Enter enters at types[0], Up goes to types[1], Enter
    // checks it, and Esc leaves the row so that the last Up can reach the picture.
    const Key script[] = {
        {100, KEY_ENTER, 40},    {400, KEY_ESC, 40},                                               // the link
        {600, KEY_UP, 40},       {700, KEY_ENTER, 40},  {800, KEY_UP, 40},     {900, KEY_UP, 40},  // throttle
        {1000, KEY_UP, 40},      {1100, KEY_ENTER, 40}, {1300, KEY_UP, 40},    {1400, KEY_ENTER, 40},
        {1500, KEY_MENU, 40},    {1600, KEY_DOWN, 40},  // expo
        {1700, KEY_DOWN, 40},    {1800, KEY_ENTER, 40}, {2000, KEY_UP, 40},    {2100, KEY_ENTER, 40},
        {2200, KEY_UP, 40},                            // delay
        {2300, KEY_ENTER, 1200}, {3600, KEY_ESC, 40},  // held: default
        {3800, KEY_UP, 40},      {3900, KEY_ENTER, 40}, {4000, KEY_UP, 40},    {4100, KEY_DOWN, 40},  // brake
        {4200, KEY_ENTER, 40},   {4400, KEY_UP, 40},    {4500, KEY_ENTER, 40}, {4600, KEY_UP, 40},
        {4700, KEY_ENTER, 40},                        // types
        {4800, KEY_ESC, 40},     {5000, KEY_UP, 40},  // picture
    };
    // press() takes the key before the time, while Key stores the time first.
    for (const Key& k : script)
        h.press(k.code, k.at, k.hold);

    std::map<uint32_t, std::string> shots
        = {{300, "sampleform_details"}, {1660, "sampleform_editing"}, {4760, "sampleform_types"}};
    int depthAt300 = 0;
    // Starts at -1, so the expected 0 also proves that the pause at 300 was reached.
    int linkCallbacksWhileOpen = -1;
    std::string status;
    // Times are compared for equality, so a shot whose time falls on no pause is skipped without a
    // failure. 300 lies between the release of Enter at 140 and the Esc at 400, while the second
    // screen is open.
    h.onPause = [&]() {
        const uint32_t t = h.now();
        if (t == 300) {
            depthAt300 = formVec.count;
            linkCallbacksWhileOpen = linkLog.count(s.link);
        }
        // Keeps the last non-empty message, so the check after the run does not depend on it still
        // being shown.
        if (Form::statusMessage.length)
            status = Form::statusMessage.text;
        auto shot = shots.find(t);
        if (shot != shots.end()) {
            EXPECT_TRUE(h.saveFrame(shot->second));
        }
    };
    // The last key is released at 5040, which leaves 260 ms for its effect to be drawn.
    h.run(s.form, 5300 / Harness::TICK_MS);
    EXPECT_TRUE(h.saveFrame("sampleform_final"));

    EXPECT_EQ(depthAt300, 2);
    EXPECT_EQ(linkCallbacksWhileOpen, 0);
    EXPECT_EQ(linkLog.count(s.link), 1);
    EXPECT_EQ(formVec.count, 1);

    // Three Ups while editing: 50 -> 53, which the second Enter commits.
    EXPECT_EQ(s.throttle->value, 53);
    EXPECT_EQ(s.throttle->reference, 53);
    // Menu raises the step from 1 to 10, so two Downs give 0 -> -10 -> -20.
    EXPECT_EQ(s.expo->value, -20);
    EXPECT_EQ(status, "x10");
    EXPECT_EQ(s.delay->value, 5);  // the held Enter returned it to its default
    // The held Enter alone does not end the edit; the Esc at 3600 does.
    EXPECT_FALSE(s.delay->isEditing());
    // Up and Down cancel out: 0 -> 5 -> 0.
    EXPECT_EQ(s.brake->value, 0);
    EXPECT_EQ(s.types[0]->checked, 0);
    EXPECT_EQ(s.types[1]->checked, 1);
    EXPECT_EQ(s.types[2]->checked, 0);
    EXPECT_EQ(s.form->getFocusedComponent(), s.picture);

    // The checked radio button keeps its edit-coloured background on the frame.
    const QImage frame = h.frame();
    const uint32_t edit = testgui::rgb(GetColor(COLOR_EDIT));
    int editPixels = 0;
    // QImage::pixel() returns alpha in the top byte; the mask drops it before the comparison.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            editPixels += (frame.pixel(x, y) & 0xFFFFFFu) == edit;
    EXPECT_GT(editPixels, 200);
}

}  // namespace test_sampleform
