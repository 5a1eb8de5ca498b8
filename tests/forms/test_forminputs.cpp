// The input view in the harness on virtual time: calibration from swept host positions (the
// stored ranges, the controls that keep their old values, cancel, the passphrase first while
// locked, no leaving while calibrating, a failed write), the stick boxes and bars in the frame,
// and the second page: which controls it lists, its pictures, presses and how it closes.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formconfig.h"
#include "forms/forminputs.h"
#include "forms/forminputs2.h"
#include "forms/formswitches.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/theme.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "tempuserdir.h"
#include "testcomponents.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace test_forminputs {

using formharness::Harness;
using formharness::tap;

namespace {

// Any kind of entry counts, a directory as well as a file. A relative name is looked up in the
// current working directory.
bool exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// The order of the fields matters: the tables below fill them by position as lowest, highest,
// centre. The comparison lets one check cover all three values.
struct Calibration {
    int16_t min, max, centre;
    bool operator==(const Calibration& o) const { return min == o.min && max == o.max && centre == o.centre; }
};

Calibration calibrationOf(int item)
{
    const ControlItem& c = config.control.items[item];
    return {c.calMin, c.calMax, c.calCenter};
}

// A sweep of host position `input` through `path`, one point every 100 ms from `at`.
struct Sweep {
    int input;
    // Must not be empty: the test puts the control at path[0] before the form exists.
    std::vector<int16_t> path;
};

}  // namespace

TEST(FormInputs, CalibrationStoresTheSweptRangesAndKeepsShortOnes)
{
    // What a control holds when a calibration leaves it alone: the swept one with too little
    // travel, and item 5, which is never moved.
    const Calibration old{-4000, 4000, 0};
    struct Case {
        const char* name;
        Sweep sweep;
        Calibration expected;  // of the swept control
    };
    // Each expected end lies a two-hundredth of the travel inside the swept extreme: 3000 - 1000 =
    // 2000, so 10 comes off and 1010 to 2990 remain. The second row travels only 400 and keeps all
    // its old values. In the last two rows the control comes to rest 200 and 499 from an end, and
    // the expected centre is 0 instead of the resting position.
    const Case cases[] = {
        {"1000..3000 centred at 2000", {0, {1000, 3000, 1000, 3000, 2000}}, {1010, 2990, 2000}},
        {"travel under 500", {1, {1000, 1400, 1000, 1200}}, old},
        {"left near one end", {3, {-3000, 3000, -3000, 3000, 2800}}, {-2970, 2970, 0}},
        {"centre 499 from the low end", {2, {-2000, 2000, -1501}}, {-1980, 1980, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        resetHostPositions();
        // The control already stands at its first point when calibration begins. A start outside
        // 1000..3000 would count towards the range the first row expects.
        setHostPosition(c.sweep.input, c.sweep.path[0]);
        // Forms passed to run are made with new and not deleted by the test, while those a test
        // only draws or ticks itself live on the stack.
        FormInputs* form = new FormInputs();
        // F1, Yes; the sweep; F1 stores.
        uint32_t t = tap(h, 100, {KEY_1, KEY_5});
        const uint32_t sweepStart = t + 200;
        // Every point gets 100 ms, the last one included, so five points take 500 ms and the final
        // position is held before the storing key comes.
        const uint32_t sweepEnd = sweepStart + uint32_t(c.sweep.path.size()) * 100;
        bool calibratingSeen = false;
        h.onPause = [&] {
            // The lower bound is tested first because the subtraction is unsigned and would wrap
            // before sweepStart. The upper bound keeps the index inside the path: with five points
            // the last one is set at sweepStart + 400, index 4.
            const uint32_t now = h.now();
            if (now >= sweepStart && now < sweepEnd && (now - sweepStart) % 100 == 0)
                setHostPosition(c.sweep.input, c.sweep.path[(now - sweepStart) / 100]);
            if (now == sweepStart + 100) {
                // Noted in a local while the form is open, since the form has closed by the time
                // the checks run.
                calibratingSeen = form->calibrating == 1;
                EXPECT_TRUE(h.saveFrame(std::string("forminputs_calibrating_") + c.name));
            }
        };
        t = tap(h, sweepEnd + 300, {KEY_1, KEY_5});
        // The limit is in ticks of 20 ms, so t is divided by 20. The 20 extra ticks leave 400 ms
        // for the last key to take effect.
        h.run(form, int(t / 20) + 20);
        EXPECT_TRUE(calibratingSeen);
        EXPECT_EQ(formVec.count, 0);
        EXPECT_EQ(calibrationOf(c.sweep.input), c.expected);
        EXPECT_EQ(calibrationOf(5), old);  // not moved
        EXPECT_TRUE(exists("Calib.jsn"));
        resetHostPositions();
    }
}

TEST(FormInputs, CancelLockAndNoLeavingWhileCalibrating)
{
    struct Case {
        const char* name;
        // 255 stands for no lock: the rows with it reach the calibration question without a
        // passphrase.
        uint8_t lockCode;
        std::vector<uint32_t> keys;  // after the first F1
        bool calibratingAtEnd;
        bool stored;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"F4 cancels", 255, {KEY_5, KEY_4}, false, false, {}},
        {"Esc and Ok do not leave", 255, {KEY_5, KEY_ESC, KEY_5}, true, false, {}},
        {"No keeps viewing", 255, {KEY_1}, false, false, {}},
        {"locked, passphrase refused", 57, {KEY_ESC}, false, false, {}},
        // The passphrase, Yes (no save from here), Yes to calibrate, F1.
        {"locked, unlocked, Yes, F1", 57, {KEY_2, KEY_2, KEY_3, KEY_5, KEY_5, KEY_5, KEY_1}, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        resetHostPositions();
        // The configuration is global, so the code is put back to 255 at the end of each case. The
        // checks in between are all EXPECT, which carry on after a failure, so that reset is still
        // reached.
        config.lockCode = c.lockCode;
        FormInputs* form = new FormInputs();
        uint32_t t = tap(h, 100, {KEY_1});
        // Each tap starts at the time the previous one returned, so t ends up after the last key
        // and the state is read 100 ms later.
        for (uint32_t k : c.keys)
            t = tap(h, t, {k});
        bool calibrating = false;
        bool open = false;
        h.onPause = [&] {
            if (h.now() == 300)
                setHostPosition(0, 3000);
            if (h.now() == t + 100) {
                calibrating = form->calibrating != 0;
                // True only when the view itself is topmost; a form still open above it fails the
                // row too.
                open = Harness::top() == form;
            }
        };
        // The view stays open in every row, so it is the tick limit that ends the run, about 200
        // ms after the last key.
        h.run(form, int(t / 20) + 10);
        EXPECT_EQ(calibrating, c.calibratingAtEnd);
        EXPECT_TRUE(open);
        EXPECT_EQ(exists("Calib.jsn"), c.stored);
        std::vector<std::string> opened;
        for (const std::string& call : h.calls())
            if (call.rfind("Form", 0) == 0)
                opened.push_back(call);
        EXPECT_EQ(opened, c.opened);
        config.lockCode = 255;
        resetHostPositions();
    }
}

TEST(FormInputs, AFailedWriteShowsItsMessageAndKeepsTheNewValues)
{
    Harness h;
    resetHostPositions();
    const std::string temp = tempFileName("Calib.jsn.tmp");
    // A directory under the temporary file's name cannot be opened for writing, which makes the
    // save fail. The file put inside it keeps a plain remove from clearing the way.
    mkdir(temp.c_str(), 0755);
    std::ofstream((temp + "/keep").c_str()) << "x";
    FormInputs* form = new FormInputs();
    tap(h, 100, {KEY_1, KEY_5});
    h.onPause = [&] {
        if (h.now() == 500)
            setHostPosition(0, -3000);
        if (h.now() == 700)
            setHostPosition(0, 3000);
        if (h.now() == 900)
            setHostPosition(0, 0);
    };
    tap(h, 1200, {KEY_1});
    std::string status;
    // The earlier hook is copied into the lambda before the assignment replaces it. Calling
    // h.onPause from inside would run the new hook again without end.
    h.onPause = [&, previous = h.onPause] {
        previous();
        // Read between the storing key at 1200 and the Ok at 1500, while the form is still open.
        if (h.now() == 1400)
            status = formharness::statusText();
    };
    tap(h, 1500, {KEY_5});
    h.run(form, 100);
    EXPECT_EQ(status, Locale::get(331)->text);
    // The sweep from -3000 to 3000 loses 30 at each end. The outer parentheses are needed because
    // the macro would take the commas within the braces as separators between its arguments.
    EXPECT_EQ(calibrationOf(0), (Calibration{-2970, 2970, 0}));
    EXPECT_FALSE(exists("Calib.jsn"));
    resetHostPositions();
}

TEST(FormInputs, StickBoxesAndBarsFollowTheCalibratedValues)
{
    struct Case {
        const char* name;
        int item;
        int16_t value;
        // A value of 2000 moves a marker 25 pixels from the middle at 50: to 75 across, or to 25
        // when it goes up, as y grows downwards.
        int x, y;  // where the marker's centre or the bar's top lands, in the form's area
    };
    // Left box at (20, 10): item 3 across, item 2 up; right box at (140, 10): items 0 and 1.
    const Case cases[] = {
        {"item 3 moves the left marker across", 3, 2000, 20 + 75, 10 + 50},
        {"item 2 moves the left marker up", 2, 2000, 20 + 50, 10 + 25},
        {"item 0 moves the right marker across", 0, -2000, 140 + 25, 10 + 50},
        {"item 1 moves the right marker down", 1, -2000, 140 + 50, 10 + 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FormInputs form;
        // Written straight into the calibrated value, so no host position or calibration takes
        // part. It is set back to 0 below because the items are global.
        config.control.items[c.item].value = c.value;
        const QImage image = Harness::printInto(form, 0, 0, 460, 330);
        const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
        // The 3 x 3 square on the marker.
        EXPECT_EQ(Harness::differing(image, c.x - 1, c.y - 1, 3, 3, focus), 0);
        config.control.items[c.item].value = 0;
    }
    // The first bar (item 4, P5) at x 250: full at 4000, its label under it.
    Harness h;
    FormInputs form;
    config.control.items[4].value = 4000;
    QImage image = Harness::printInto(form, 0, 0, 460, 330);
    const uint32_t focus = testgui::rgb(GetColor(COLOR_FOCUS));
    EXPECT_EQ(Harness::differing(image, 252, 12, 20, 96, focus), 0);
    config.control.items[4].value = -4000;
    image = Harness::printInto(form, 0, 0, 460, 330);
    // At the low end not one pixel of the bar's inside has the focus colour, so all 20 * 96 = 1920
    // differ.
    EXPECT_EQ(Harness::differing(image, 252, 12, 20, 96, focus), 20 * 96);
    config.control.items[4].value = 0;
    const QByteArray folder = qgetenv("ORVA_TEST_FRAMES");
    if (!folder.isEmpty())
        image.save(folder + "/forminputs_empty_bar.png");
}

TEST(FormInputs2, ListsTheSwitchTypesAndShowsTheirPositions)
{
    Harness h;
    ControlItem* items = config.control.items;
    // Sa two-position, Sb three-position, Sc none, Sd proportional (not listed), Se absent.
    items[8].type = CONTROL_SWITCH2;
    items[9].type = CONTROL_SWITCH3;
    items[10].type = CONTROL_NONE;
    items[11].type = CONTROL_PROPORTIONAL;
    items[12].type = CONTROL_ABSENT;
    FormInputs2 form;
    std::vector<std::string> names;
    for (unsigned i = 0; i < form.buttons.count; ++i)
        names.push_back(form.buttons[i]->caption->text);
    // An ASSERT, as the lines below index the first three entries. More than three is fine, since
    // controls after these may be listed too.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Sa");
    EXPECT_EQ(names[1], "Sb");
    EXPECT_EQ(names[2], "Sc");
    EXPECT_EQ(std::find(names.begin(), names.end(), "Sd"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Se"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "P1"), names.end());
    // No timer tick has run yet, so these pictures come from the construction of the form.
    EXPECT_EQ(form.buttons[2]->image, &Images::SwitchNone);
    EXPECT_EQ(form.buttons[1]->image, &Images::SwitchMid);

    struct Case {
        int16_t sa, sb;
        const Image *a, *b;
    };
    // The value 0 tells the two types apart: a two-position switch shows it as on, a
    // three-position one as its middle.
    const Case cases[] = {
        {4000, 4000, &Images::SwitchOff, &Images::SwitchUp},
        {-4000, -4000, &Images::SwitchOn, &Images::SwitchDown},
        {0, 0, &Images::SwitchOn, &Images::SwitchMid},
    };
    for (const Case& c : cases) {
        items[8].value = c.sa;
        items[9].value = c.sb;
        // No manager runs in this test, so the tick is called by hand to bring the new values into
        // the pictures.
        form.timerCallback();
        EXPECT_EQ(form.buttons[0]->image, c.a);
        EXPECT_EQ(form.buttons[1]->image, c.b);
        EXPECT_EQ(form.buttons[2]->image, &Images::SwitchNone);
    }
    // Six to a row.
    EXPECT_EQ(form.componentCount(), int((form.buttons.count + 5) / 6));
}

TEST(FormInputs2, APressOpensTheSetUpOfTheListedControlAtItsPosition)
{
    Harness h;
    FormInputs2* form = new FormInputs2();
    ASSERT_GE(form->buttons.count, 8);
    // Second row (Down), into it, second button, press: the eighth listed control.
    int expected = -1;
    // The count n goes up only for listed controls, because && skips its right side for the
    // others. The eighth one has n == 7: six in the first row, then the second of the next.
    for (int i = 0, n = 0; i < CONTROL_COUNT; ++i)
        if (FormInputs2::isListed(config.control.items[i]) && n++ == 7)
            expected = i;
    uint32_t t = tap(h, 100, {KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER});
    const uint32_t setupOpen = t + 60;
    t = tap(h, t + 100, {KEY_ESC});  // closes the set-up
    tap(h, t + 200, {KEY_ESC, KEY_ESC});
    std::vector<int> shownItems;
    h.onPause = [&] {
        // If some other form is on top, nothing is recorded and the comparison at the end fails on
        // an empty list.
        if (h.now() == setupOpen)
            if (auto* setup = dynamic_cast<FormSwitches*>(Harness::top()))
                shownItems.push_back(FormSwitches::itemOfPlace(setup->currentPlace()));
    };
    h.run(form, 100);
    EXPECT_EQ(shownItems, std::vector<int>{expected});
}

TEST(FormInputs2, OkClosesBothPagesWhileF2AndEscReturnToTheFirst)
{
    struct Case {
        uint32_t key;
        bool bothClosed;
    };
    const Case cases[] = {{KEY_5, true}, {KEY_2, false}, {KEY_ESC, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Harness h;
        FormInputs* form = new FormInputs();
        std::string secondTitle;
        bool firstOpen = false;
        h.onPause = [&] {
            if (h.now() == 300)
                secondTitle = Harness::top()->title->text;
            // When Ok has closed both pages the first form is gone, so its pointer is only
            // compared, not followed. If the run ends before 600 ms, firstOpen keeps its initial
            // false, which that row expects.
            if (h.now() == 600)
                firstOpen = Harness::top() == form;
        };
        tap(h, 100, {KEY_3});
        tap(h, 400, {c.key});
        h.run(form, 40);
        EXPECT_EQ(secondTitle, Locale::get(233)->text);
        EXPECT_EQ(firstOpen, !c.bothClosed);
        EXPECT_EQ(formVec.count, c.bothClosed ? 0 : 1);
    }
}

TEST(FormInputs, ShortMenuOpensHelpPage88)
{
    Harness h;
    tap(h, 100, {KEY_MENU});
    // The Esc closes the help page; the view itself may stay open until the limit of 60 ticks.
    tap(h, 500, {KEY_ESC});
    h.run(new FormInputs(), 60);
    EXPECT_EQ(formharness::helpPageAsked(), 88);
}

}  // namespace test_forminputs
