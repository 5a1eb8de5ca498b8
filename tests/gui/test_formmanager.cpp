// The form manager's modal loops, tick, key decoding and redraw, driven on the harness's virtual
// clock through the real addForm.

#include <gtest/gtest.h>

#include "audio/audiomessage.h"
#include "audio/soundrecord.h"
#include "formharness.h"
#include "forms/formpower.h"
#include "forms/txhelp.h"
#include "gui/formmanager.h"
#include "gui/formservices.h"
#include "gui/formyesno.h"
#include "gui/standinform.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "model/freesiximu.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test_formmanager {

using formharness::Harness;
using formharness::ProbeForm;
using testgui::rgb;

namespace {

constexpr uint32_t RELEASED = KEY_RELEASED;

// A link that records its step, registered as the host registers its own.
struct RecordingLink : LinkHost {
    LinkHost* previous = linkHost;
    RecordingLink() { linkHost = this; }
    ~RecordingLink() override { linkHost = previous; }
    void run(short dt) override { StandInLog::record("LinkHost::run", dt); }
};

// Runs a probe form with the harness's key script for `ticks` ticks; what it received, as
// "code x repeat @ ms" items.
std::string received(Harness& h, int ticks)
{
    std::string out;
    ProbeForm* form = new ProbeForm();
    form->onKey = [&out, &h](ButtonCode c, int r) {
        out += std::to_string(c) + "x" + std::to_string(r) + "@" + std::to_string(h.now()) + " ";
        return false;
    };
    h.run(form, ticks);
    return out;
}

}  // namespace

TEST(FormManagerKeys, RepeatTimingOnTwentyMillisecondTicks)
{
    struct Press {
        uint32_t keys, at, hold;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        int ticks;
        std::string expect;
    };
    const std::string rel = std::to_string(RELEASED);
    // Keys start after the first tick: addForm(form, true) ignores keys held when a form opens.
    const Case cases[] = {
        // Reported at once, again after 800 ms plus one tick, then every 120 ms; one release.
        {"held",
         {{KEY_ENTER, 100, 1200}},
         70,
         "64x1@100 64x2@920 64x3@1040 64x4@1160 64x5@1280 " + rel + "x0@1300 "},
        {"short press", {{KEY_ENTER, 100, 60}}, 20, "64x1@100 " + rel + "x0@160 "},
        // The second key is reported at once and inherits the time the first was held; letting
        // it go reports the key still held as new.
        {"second key while held",
         {{KEY_1, 100, 2000}, {KEY_2, 500, 1000}},
         120,
         "1x1@100 2x1@500 2x2@940 2x3@1060 2x4@1180 2x5@1300 2x6@1420 1x1@1500 " + rel + "x0@2100 "},
        // Two keys in the same tick: the lower bit.
        {"combination", {{KEY_2 | KEY_1, 100, 100}}, 15, "1x1@100 " + rel + "x0@200 "},
        // Keys outside the mask are not decoded.
        {"masked", {{KEY_ENTER, 100, 100}}, 15, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.manager().keyConsumed = 1;  // left over: cleared for every decoded key
        for (const Press& p : c.presses)
            h.press(p.keys, p.at, p.hold);
        if (std::string(c.name) == "masked")
            h.manager().keyMask = ~uint32_t(KEY_ENTER);
        EXPECT_EQ(received(h, c.ticks), c.expect);
    }
}

TEST(FormManagerKeys, RotaryStepsOncePerRepeatCount)
{
    Harness h;
    h.press(KEY_UP, 100, 1100);
    std::string got = received(h, 70);
    // Repeat n makes n calls with 1..n in the same tick.
    EXPECT_EQ(got,
              "256x1@100 256x1@920 256x2@920 256x1@1040 256x2@1040 256x3@1040 "
              "256x1@1160 256x2@1160 256x3@1160 256x4@1160 "
                  + std::to_string(RELEASED) + "x0@1200 ");
}

TEST(FormManagerKeys, KeyHeldWhileAFormOpensReachesItOnlyAfterRelease)
{
    Harness h;
    ProbeForm* inner = new ProbeForm();
    ProbeForm* outer = new ProbeForm();
    outer->onKey = [&](ButtonCode c, int) {
        if (c != KEY_ENTER)
            return false;
        h.manager().addForm(inner, true);
        return true;
    };
    inner->onTimer = [] { return false; };
    h.press(KEY_ENTER, 100, 1400);  // opens the inner form and stays held
    h.press(KEY_ENTER, 2000, 40);
    h.run(outer, 120);
    // Nothing while held, the release, then the new press.
    ASSERT_EQ(inner->keys.size(), 3u);
    EXPECT_EQ(inner->keys[0].code, KEY_RELEASED);
    EXPECT_EQ(inner->keys[0].at, 1500u);
    EXPECT_EQ(inner->keys[1].code, KEY_ENTER);
    EXPECT_EQ(inner->keys[1].at, 2000u);
    EXPECT_EQ(inner->keys[2].code, KEY_RELEASED);
    EXPECT_EQ(outer->codes(), std::vector<ButtonCode>{KEY_ENTER});
}

TEST(FormManagerTick, ElapsedTimeIsClampedToOneTo200Milliseconds)
{
    struct Case {
        int32_t step;
        int dt;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {20, 20}, {199, 199}, {200, 200}, {5000, 200}, {-10, 200}};
    Harness h;
    h.run(new ProbeForm(), 1);  // stays open: the run ended by the turn-off request
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        h.advance(c.step);
        displayTimeout = 5000;
        // The attitude filter's step runs at the rate of the tick's dt.
        imu.sampleFreq = 0.0f;
        h.manager().tick(true);
        EXPECT_EQ(displayTimeout, 4980);  // the backlight countdown counts ticks, not time
        ASSERT_GT(imu.sampleFreq, 0.0f);
        EXPECT_EQ(std::lround(1000.0 / imu.sampleFreq), c.dt);
    }
}

TEST(FormManagerTick, CallsTheServicesInOrderWithTheModelCycleInOneAccess)
{
    Harness h;
    RecordingLink link;
    h.run(new ProbeForm(), 1);
    // A timer that has just passed its fifth second, with a voice announcement for it.
    Model& model = config.model;
    Timer timer;
    timer.type = REPORT_VOICE1 << TIMER_REPORT_SHIFT;
    timer.time = 5000;
    timer.flags |= TIMER_SECOND_PASSED | VIB_VIBRATION_ONLY << TIMER_VIB_SHIFT;
    ASSERT_EQ(model.timers.append(timer), 0);
    AudioItem announcement;
    announcement.time = 5;
    announcement.type = AUDIO_TONE;
    ASSERT_EQ(config.timerListV.append(announcement), 0);
    const int32_t profile = config.soundProfile;
    config.soundProfile = SOUND_BEEP_VOICE;
    model.runState = 3;
    h.advance(20);
    h.clearCalls();
    SoundRecord::clear();
    imu.sampleFreq = 0.0f;
    h.manager().tick(true);
    std::vector<std::string> expect = {
        // The model's sound services run first and record nothing here.
        "@LinkHost::run(20)",
    };
    EXPECT_EQ(h.calls(true, true), expect);
    // The timer's announcement, played after the timer sound's access.
    ASSERT_EQ(SoundRecord::size(), 1u);
    EXPECT_EQ(SoundRecord::at(0).kind, SOUNDREC_TONE);
    EXPECT_EQ(std::lround(1000.0 / imu.sampleFreq), 20);  // the auxiliary inputs ran
    EXPECT_EQ(model.runState, 4);
    EXPECT_FALSE(modelEditing);
    EXPECT_FALSE(model.timers.data[model.timers.count - 1].flags & TIMER_SECOND_PASSED);

    model.timers.removeLast();
    config.timerListV.removeLast();
    config.soundProfile = profile;
}

TEST(FormManagerTick, WithoutFormsOnlyTheChecksBacklightAndKeysRun)
{
    Harness h;
    h.manager().ignoreHeldKey = 0;
    h.pressNext(KEY_ENTER, 100);
    h.advance(20);
    inactivityTimeout = 0;
    h.manager().tick(true);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_NE(inactivityTimeout, 0);  // the key restarted the inactivity alarm
}

TEST(FormManagerTick, WithoutRegisteredServicesOnlyTheFormsRun)
{
    Harness h;
    h.run(new ProbeForm(), 1);
    FormServices* const registered = formServices;
    formServices = nullptr;
    h.advance(20);
    h.clearCalls();
    h.manager().tick(true);
    const std::vector<std::string> calls = h.calls();
    const bool luaStopped = Form::disableLuaBackup();
    formServices = registered;
    EXPECT_TRUE(calls.empty());  // no checks, no model cycle, no sounds, no Lua
    EXPECT_FALSE(luaStopped);
}

TEST(FormManagerTick, RedrawsEvery40MillisecondsOrWhenAHandlerAsks)
{
    struct Case {
        const char* name;
        int16_t period;
        bool timerAsks;
        bool keyUsed;
        std::vector<uint32_t> prints;
    };
    const Case cases[] = {
        // The loop draws once when it starts, then every second 20 ms tick.
        {"idle", 0, false, false, {0, 20, 60, 100, 140}},
        {"timer asks every tick", 20, true, false, {0, 0, 20, 40, 60, 80, 100, 120, 140}},
        // A used key redraws in its own tick.
        {"key used at 80", 0, false, true, {0, 20, 60, 80, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        ProbeForm* form = new ProbeForm(c.period);
        form->onTimer = [&c] { return c.timerAsks; };
        form->onKey = [&c](ButtonCode code, int) { return c.keyUsed && code == KEY_ENTER; };
        if (c.keyUsed)
            h.press(KEY_ENTER, 80, 20);
        std::vector<uint32_t>* prints = &form->printAt;
        std::vector<uint32_t> seen;
        h.onPause = [&] { seen = *prints; };
        h.run(form, 9);
        EXPECT_EQ(seen, c.prints);
    }
}

TEST(FormManagerTick, ClosingTickDoesNotRedraw)
{
    Harness h;
    ProbeForm* form = new ProbeForm(100);
    std::vector<uint32_t> prints;
    form->onTimer = [&] {
        prints = form->printAt;
        Form::removeForm();
        return true;  // asks for a redraw, yet the close wins
    };
    bool deleted = false;
    form->deleted = &deleted;
    EXPECT_EQ(h.run(form, 50), 0);
    EXPECT_TRUE(deleted);
    // Drawn at 0 and every 40 ms; the tick at 80 closed without drawing.
    EXPECT_EQ(prints, (std::vector<uint32_t>{0, 20, 60}));
    EXPECT_EQ(h.now(), 80u);
}

TEST(FormManagerTick, BacklightFadesOffTenSecondsAfterTheLastKeyInMode1)
{
    Harness h;
    config.backlightMode = 1;
    ProbeForm* form = new ProbeForm();
    h.press(KEY_ENTER, 100, 20);
    h.press(KEY_ESC, 12000, 20);
    std::vector<std::pair<uint32_t, bool>> samples;  // (time, backlight on) around the edges
    h.onPause = [&] {
        const uint32_t t = h.now();
        if ((t >= 10060 && t <= 10140) || (t >= 11980 && t <= 12040))
            samples.push_back({t, Display::s_backLightFadeOffDelay < 0});
    };
    h.run(form, 605);
    // Its release at 120 is the last key: 10000 ms, counted as 500 ticks of 20, end at the tick of
    // 10120.
    const std::vector<std::pair<uint32_t, bool>> expect
        = {{10060, true},  {10080, true},  {10100, true}, {10120, true}, {10140, false},
           {11980, false}, {12000, false}, {12020, true}, {12040, true}};
    // A pause sample shows the state after the tick before it.
    EXPECT_EQ(samples, expect);
    // The waking key is passed on too.
    EXPECT_EQ(form->codes(), (std::vector<ButtonCode>{KEY_ENTER, KEY_RELEASED, KEY_ESC, KEY_RELEASED}));
}

namespace {

// A probe whose key `opener` opens `next` (when given) and records addForm's outcome.
struct Opener {
    int result = -1;
    int64_t returned = -1;
    int16_t periodAfter = -1;
};

void openOnKey(Harness& h, ProbeForm* form, ButtonCode opener, ProbeForm* next, Opener* record)
{
    form->onKey = [&h, form, opener, next, record](ButtonCode c, int r) {
        if (c != opener)
            return form->Form::buttonClicked(c, r);
        record->result = h.manager().addForm(next, true);
        record->returned = h.manager().returnValue;
        record->periodAfter = h.manager().formPeriod;
        StandInLog::record("addForm returned");
        return true;
    };
}

}  // namespace

TEST(FormManagerStack, NestedFormReturnsItsValueAndRestoresFocusAndTimerBelow)
{
    Harness h;
    ProbeForm* main = new ProbeForm(60);
    Row* first = makeRow({new TestWidget()});
    Row* second = makeRow({new TestWidget()});
    main->addComponent(first);
    main->addComponent(second);
    ProbeForm* dialog = new ProbeForm(100);
    dialog->result = 42;
    size_t dialogTimers = 0;
    dialog->onTimer = [&] {
        ++dialogTimers;
        return false;
    };
    dialog->onKey = [](ButtonCode c, int) {
        if (c == KEY_ENTER)
            Form::removeForm();
        return c == KEY_ENTER;
    };
    Opener opened;
    openOnKey(h, main, KEY_1, dialog, &opened);
    h.press(KEY_UP, 100, 20);  // focus to the second row
    h.press(KEY_1, 300, 20);
    h.press(KEY_ENTER, 600, 20);
    h.run(main, 50);

    EXPECT_EQ(opened.result, 0);
    EXPECT_EQ(opened.returned, 42);
    EXPECT_EQ(opened.periodAfter, 60);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(first->hasFocus());
    // The main form's timer ran before and again after the dialog, every 60 ms.
    std::vector<uint32_t> after;
    for (uint32_t t : main->timerAt)
        if (t > 600)
            after.push_back(t);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[1] - after[0], 60u);
    EXPECT_EQ(dialogTimers, 3u);  // 300..600 at 100 ms
}

TEST(FormManagerStack, ReturnHomeUnwindsOneLoopPerPass)
{
    Harness h;
    ProbeForm* main = new ProbeForm();
    ProbeForm* middle = new ProbeForm();
    ProbeForm* top = new ProbeForm();
    main->name = "~main";
    middle->name = "~middle";
    top->name = "~top";
    Opener toMiddle, toTop;
    openOnKey(h, main, KEY_1, middle, &toMiddle);
    openOnKey(h, middle, KEY_1, top, &toTop);
    h.press(KEY_1, 100, 20);
    h.press(KEY_1, 200, 20);
    h.press(KEY_MENU, 300, 1000);  // held to the first repeat
    uint32_t unwoundAt = 0;
    bool stacked = false;
    h.onPause = [&] {
        stacked = stacked || formVec.count == 3;
        if (stacked && !unwoundAt && formVec.count == 1)
            unwoundAt = h.now();
    };
    h.run(main, 100);

    // Each loop removed its own form and returned to the one below, in the same tick.
    std::vector<std::string> order;
    for (const std::string& c : h.calls())
        if (c[0] == '~' || c == "addForm returned")
            order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"~top", "addForm returned", "~middle", "addForm returned"}));
    EXPECT_EQ(unwoundAt, 1140u);  // after the tick at 1120 (300 + 800 + one tick)
    EXPECT_EQ(formVec.count, 1);
    EXPECT_EQ(h.manager().returnHome, 0);
    EXPECT_EQ(formharness::helpPageAsked(), 0);
}

// Turning off ends every loop and leaves the forms on the stack, where a question's caller may
// already have freed the text it shows: once its caller has returned, a form left there is neither
// drawn nor timed again, also when the caller opens one more form on the way out.
TEST(FormManagerStack, AFormLeftByTheTurnOffIsNotDrawnAfterItsCallerReturned)
{
    Harness h;
    ProbeForm* main = new ProbeForm();
    ProbeForm* question = nullptr;
    size_t printsAtReturn = 0;
    size_t timersAtReturn = 0;
    bool returned = false;
    ProbeForm* after = nullptr;
    main->onKey = [&](ButtonCode c, int) {
        if (c != KEY_1)
            return false;
        question = new ProbeForm(100);
        FormManager::instance()->addForm(question, true);
        returned = true;
        printsAtReturn = question->printAt.size();
        timersAtReturn = question->timerAt.size();
        after = new ProbeForm(20);
        FormManager::instance()->addForm(after, true);
        return true;
    };
    h.press(KEY_1, 100, 20);
    h.onPause = [&] {
        if (question && !returned && h.now() >= 600)
            h.stop();
    };
    h.run(main, 100);

    ASSERT_TRUE(returned);
    ASSERT_EQ(formVec.count, 3);  // the turn-off leaves every form where it was
    ASSERT_NE(after, nullptr);
    EXPECT_GT(printsAtReturn, 0u);
    EXPECT_GT(timersAtReturn, 0u);
    EXPECT_EQ(question->printAt.size(), printsAtReturn);
    EXPECT_EQ(question->timerAt.size(), timersAtReturn);
    EXPECT_TRUE(after->printAt.empty());
    EXPECT_TRUE(after->timerAt.empty());
}

TEST(FormManagerStack, MenuHeldOnTheMainScreenAloneDoesNothing)
{
    Harness h;
    ProbeForm* main = new ProbeForm();
    main->helpPage = 3;
    bool deleted = false;
    main->deleted = &deleted;
    h.press(KEY_MENU, 100, 1000);
    h.run(main, 80);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(h.manager().returnHome, 0);
    EXPECT_EQ(formharness::helpPageAsked(), 0);  // a long press opens no help
}

TEST(FormManagerStack, PowerUnwindsAndOpensThePowerFormOnTheBottomForm)
{
    struct Case {
        const char* name;
        uint16_t linkTimeout;
        int16_t delay;  // of the power form that opened
        const char* message;
    };
    const Case cases[] = {
        {"no receiver", 5000, 0, ""},
        // A receiver still answers: the pilot is told, and Yes waits 2 s.
        {"receiver alive", 300, 2000, "Turn off the receiver first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        packetTimeout2.store(c.linkTimeout);
        ProbeForm* main = new ProbeForm();
        ProbeForm* top = new ProbeForm();
        top->name = "~top";
        Opener opened;
        openOnKey(h, main, KEY_1, top, &opened);
        h.press(KEY_1, 100, 20);
        h.press(KEY_POWER, 300, 20);
        h.press(KEY_ESC, 600, 20);  // "No": the power form saves and closes
        std::string message;
        int16_t delay = -1;
        bool topGoneFirst = false;
        h.onPause = [&] {
            // The power form by its type: it may take the address of the top form just deleted.
            auto* power = formVec.count == 2 ? dynamic_cast<FormPower*>(formVec.data[1]) : nullptr;
            if (delay < 0 && power) {
                message = Form::statusMessage.text;
                delay = power->delay;
                topGoneFirst = StandInLog::count("~top") == 1;
            }
        };
        h.run(main, 50);
        EXPECT_EQ(delay, c.delay);
        EXPECT_TRUE(topGoneFirst);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(formVec.count, 1);
        EXPECT_EQ(powerFormDisabled, 0);
        EXPECT_EQ(powerFormBtnPressed, 0);
    }
}

TEST(FormManagerStack, OpenAndCloseFailures)
{
    Harness h;
    EXPECT_EQ(h.manager().addForm(nullptr, true), 7);
    EXPECT_EQ(h.manager().removeForm(), 4);

    // A stack that cannot grow refuses the form and frees it; the form below keeps its timer.
    for (int i = 0; i < 8; ++i)
        formVec.append(new ProbeForm());
    ASSERT_EQ(formVec.count, formVec.capacity);
    h.manager().formPeriod = 60;
    bool deleted = false;
    ProbeForm* refused = new ProbeForm(100);
    refused->deleted = &deleted;
    fwRefuseAllocation(1);
    EXPECT_EQ(h.manager().addForm(refused, true), 1);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(formVec.count, 8);
    EXPECT_EQ(h.manager().formPeriod, 60);
}

TEST(FormManagerKeys, ShortMenuPressOpensHelpOnRelease)
{
    struct Case {
        const char* name;
        const char* language;  // null: English
        bool formUsesMenu;
        int expect;  // the help page asked for
    };
    const Case cases[] = {
        {"unused", nullptr, false, 9},
        {"used by the form", nullptr, true, 0},
        {"Chinese", "zh", false, 0},
        {"Japanese", "jp", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.language) {
            LanguageCode code;
            std::strcpy(code.code, c.language);
            locale.codes.append(code);
            config.languageIndex = int16_t(locale.getIndexByCode(c.language));
        }
        ProbeForm* form = new ProbeForm();
        form->helpPage = 9;
        int atPress = -1;
        form->onKey = [&](ButtonCode code, int) {
            if (code == KEY_MENU)
                atPress = formharness::helpPageAsked();
            return c.formUsesMenu && code == KEY_MENU;
        };
        h.press(KEY_MENU, 100, 200);
        h.run(form, 20);
        if (atPress != -1) {
            EXPECT_EQ(atPress, 0);  // nothing on the press itself: help waits for the release
        }
        EXPECT_EQ(formharness::helpPageAsked(), c.expect);
        if (c.language)
            locale.codes.removeLast();
    }
}

TEST(FormManagerTick, LuaReloadRequestRestartsActiveApps)
{
    Harness h;
    config.model.lua.clear();
    luaprobe::installProbe(config.model);
    Lua::loadApps(&config.model.lua, false);
    Lua::runStep(Lua::APP_INIT, 1);
    Lua::clearTextLines();
    Lua::setReloadRequest();
    h.run(new ProbeForm(), 1);
    // The restarted application has its saved value back.
    EXPECT_EQ(luaprobe::keptValue(config.model), luaprobe::KEPT_VALUE);
    EXPECT_EQ(luaprobe::consoleLines(), (std::vector<std::string>{"destroy", "init 0"}));
    EXPECT_FALSE(Lua::isReloadRequest());
    EXPECT_TRUE(Lua::isActive());
    Lua::close();
}

TEST(FormManagerTick, MaskedKeysAskForTheirReleaseEveryFourSeconds)
{
    // The check reads the configuration's seconds; they follow the harness's clock here, from the
    // second before a multiple of 4. This runs until such a second has been seen twice in a row.
    struct Case {
        uint32_t mask;
        bool expectMessage;
    };
    for (const Case c : {Case{0xFFFFFFFEu, true}, Case{0xFFFFFFFFu, false}}) {
        SCOPED_TRACE(c.mask);
        Harness h(false);
        h.timestampsFollowTheClock(4 * 1000 - 1);
        h.manager().keyMask = c.mask;
        uint32_t previous = 1;
        int checked = 0;
        h.onPause = [&] {
            const uint32_t ts = Config::getTimestamp();
            if (ts % 4 == 0 && previous == ts) {
                // The whole pass before this pause ran in this second.
                EXPECT_EQ(Form::statusMessage.length != 0, c.expectMessage);
                if (c.expectMessage) {
                    EXPECT_STREQ(Form::statusMessage.text, "Release button");
                }
                ++checked;
            }
            previous = ts;
            if (checked > 2)
                h.stop();
        };
        h.run(new ProbeForm(), 500);
        EXPECT_GT(checked, 0);
    }
}

TEST(FormManagerHeader, HeaderRunsItsTimerAndIsDrawnAboveTheForm)
{
    Harness h;
    ProbeForm* form = new ProbeForm();
    h.run(form, 51);  // 1 s
    EXPECT_EQ(h.header()->timerCalls, 10);
    EXPECT_EQ(h.manager().getHeader(), h.header());
    EXPECT_EQ(h.pixel(300, 20), testgui::rgb(GetColor(COLOR_BAR)));
    EXPECT_EQ(h.pixel(300, 60), testgui::rgb(GetColor(COLOR_BACKGROUND)));
}

// A placeholder screen closing on F5 or Esc, as the stand-ins build theirs.
Form* placeholder()
{
    return new StandInForm("FormPlaceholder", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}});
}

TEST(FormManagerStandIns, PlaceholderScreensRecordTheirOpeningAndAnswerTheirKeys)
{
    struct Case {
        const char* name;
        std::function<Form*()> make;
        uint32_t key;  // 0: the screen closes on its first tick
        std::string logged;
        int64_t answer;
    };
    const Case cases[] = {
        {"Ok", [] { return placeholder(); }, KEY_5, "FormPlaceholder(0)", 0},
        {"Esc", [] { return placeholder(); }, KEY_ESC, "FormPlaceholder(0)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.manager().returnValue = -1;
        if (c.key)
            h.press(c.key, 100, 40);
        EXPECT_EQ(h.run(c.make(), 20), 0);
        EXPECT_EQ(formVec.count, 0);
        EXPECT_EQ(h.now(), c.key ? 100u : 0u);  // closed by the key, or by the first tick
        EXPECT_EQ(h.manager().returnValue, c.answer);
        EXPECT_EQ(h.calls(true).front(), c.logged);
    }
}

TEST(FormManagerRedraw, ModelBackgroundPictureBehindFormsThatAskForIt)
{
    struct Case {
        const char* name;
        uint8_t formWants;
        uint8_t modelOn;
        uint8_t transparency;  // percent
        int alpha;             // -1: no picture
    };
    const Case cases[] = {
        {"shown", 1, 1, 0, 255},
        {"half transparent", 1, 1, 50, 128},
        {"form without", 0, 1, 0, -1},
        {"model without", 1, 0, 0, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // A new name each time: the picture cache keeps the last path.
        const std::string path = "./bg" + std::to_string(n++) + ".png";
        QImage red(64, 64, QImage::Format_RGB888);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(QString::fromStdString(path), "PNG"));
        config.model.imgBg = c.modelOn;
        config.model.imgBgPath = path.c_str();
        config.model.imgBgT = c.transparency;
        ProbeForm* form = new ProbeForm();
        form->backgroundImage = c.formWants;
        h.run(form, 3);
        const uint32_t bg = rgb(GetColor(COLOR_BACKGROUND));
        const uint32_t expect
            = c.alpha < 0 ? bg : testgui::blend(0x000000FFu | (uint32_t(c.alpha) << 24), bg);
        EXPECT_EQ(h.pixel(240, 300), expect);
        EXPECT_EQ(h.pixel(240, 20), rgb(GetColor(COLOR_BAR)));  // the header stays above it
        config.model.imgBgPath = "";
    }
}

}  // namespace test_formmanager
