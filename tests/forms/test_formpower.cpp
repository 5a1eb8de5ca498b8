// The power-off dialog tick by tick on the harness's virtual clock: the delay before "Yes", the
// time-out, the answers, the save that runs after one redraw, a failed save, the locked
// transmitter, the deferral while a Rellix keeps the receiver powered, and the charging variant.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/formmainpage.h"
#include "forms/formpower.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "lcdhost.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "platform/driver_display.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace test_formpower {

using formharness::Harness;
using formharness::ProbeForm;

namespace {

bool fileExists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

using formharness::statusText;

// What became of a power form opened by a base form's first timer tick.
struct PowerRun {
    uint32_t serial = 0;      // the power form's opening serial
    bool returned = false;    // addForm came back
    bool turnedOff = false;   // ... because the transmitter switches off
    bool stillOpen = false;   // ... with the power form still on the stack
    uint32_t returnedAt = 0;  // harness ms
    uint32_t openedAt = 0;
};

// A power form over the harness, with the transmitter online and unlocked.
struct PowerFixture {
    Harness h;
    PowerRun run;

    PowerFixture()
    {
        config.setOnline(true);
        config.lockCode = 255;
        config.model.alarmFlags &= uint8_t(~ALARM_RCSWITCH_ENABLED);
        config.model.rcSwitchId = 0;
        config.model.powerSwitchFlags = 0;
    }
    // Opens FormPower(delay, charging) from a base form and runs until it returns, or maxTicks.
    void open(short delay, bool charging, int maxTicks = 200)
    {
        ProbeForm* base = new ProbeForm(20);
        bool done = false;
        base->onTimer = [this, delay, charging, &done] {
            if (done)
                return false;
            done = true;
            run.openedAt = h.now();
            run.serial = h.manager().formsOpened + 1;  // the number addForm gives it
            h.manager().addForm(new FormPower(delay, charging), true);
            run.returned = true;
            run.returnedAt = h.now();
            run.turnedOff = config.isTurningOff();
            run.stillOpen = Harness::openForm(run.serial) != nullptr;
            h.stop();
            return false;
        };
        h.run(base, maxTicks);
    }

    // The form while it is open, else null.
    FormPower* live() const { return static_cast<FormPower*>(Harness::openForm(run.serial)); }
};

}  // namespace

TEST(FormPower, DelayRefusesYesThenHighlightsIt)
{
    PowerFixture f;
    f.h.press(KEY_5, 500, 40);        // during the delay: ignored, no message
    f.h.press(KEY_5, 2600, 40);       // after it: switches off
    std::vector<std::string> typeAt;  // soft key 5 type at 1000 ms and at 2300 ms
    std::string messageAt1000 = "?";
    f.h.onPause = [&] {
        FormPower* p = f.live();
        if (!p)
            return;
        if (f.h.now() == 1000) {
            typeAt.push_back(std::to_string(p->softButtons[4].type));
            messageAt1000 = statusText();
            EXPECT_EQ(p->answered, 0);
        }
        if (f.h.now() == 2300)
            typeAt.push_back(std::to_string(p->softButtons[4].type));
    };
    f.open(2000, false);
    EXPECT_EQ(typeAt, (std::vector<std::string>{"3", "1"}));  // plain text, then highlighted
    EXPECT_EQ(messageAt1000, "");
    ASSERT_TRUE(f.run.returned);
    EXPECT_TRUE(f.run.turnedOff);
    EXPECT_TRUE(f.run.stillOpen);  // switching off leaves the form to the host's exit
    EXPECT_GE(f.run.returnedAt, 2600u);
    EXPECT_FALSE(config.isOnline());
    EXPECT_TRUE(fileExists("Config.jsn"));
}

TEST(FormPower, AnswersSaveOnceAfterOneRedraw)
{
    struct Case {
        const char* name;
        uint32_t key;  // 0: no answer
        bool off;
        uint32_t closedBy;  // harness ms after opening, at the latest
    };
    const Case cases[] = {
        {"no answer", 0, false, 5500},  // "Saving..." at tick 50 after the delay, closed at 52
        {"No", KEY_1, false, 1400},    {"Esc", KEY_ESC, false, 1400}, {"Enter is No", KEY_ENTER, false, 1400},
        {"Yes", KEY_5, true, 1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerFixture f;
        config.model.lua.clear();
        luaprobe::installProbe(config.model);
        Lua::loadApps(&config.model.lua, false);
        Lua::runStep(Lua::APP_INIT, 1);
        Lua::clearTextLines();
        if (c.key)
            f.h.press(c.key, 1000, 40);
        bool redrawnBeforeSave = false;
        bool savedTooEarly = false;
        int16_t savingTick = -1;
        f.h.onPause = [&] {
            FormPower* p = f.live();
            if (!p)
                return;
            if (savingTick < 0 && statusText() == "Saving...")
                savingTick = p->tickCount;
            // Until the redraw that shows "Saving..." nothing is written.
            if (!p->redrawn && fileExists("Config.jsn"))
                savedTooEarly = true;
            if (p->redrawn && !fileExists("Config.jsn") && statusText() == "Saving...")
                redrawnBeforeSave = true;
        };
        f.open(0, false, 400);
        ASSERT_TRUE(f.run.returned);
        EXPECT_EQ(f.run.turnedOff, c.off);
        EXPECT_EQ(f.run.stillOpen, c.off);
        EXPECT_LE(f.run.returnedAt - f.run.openedAt, c.closedBy);
        EXPECT_EQ(savingTick, c.key ? 10 : 50);  // the key at 1 s, or the time-out
        EXPECT_TRUE(redrawnBeforeSave);
        EXPECT_FALSE(savedTooEarly);
        EXPECT_TRUE(fileExists("Config.jsn"));
        EXPECT_EQ(config.isOnline(), !c.off);

        // The Lua applications stop (their values kept) before the save; a closed form
        // starts them again.
        EXPECT_EQ(luaprobe::keptValue(config.model), luaprobe::KEPT_VALUE);
        std::vector<std::string> printed{"destroy"};
        if (!c.off)
            printed.push_back("init 0");
        EXPECT_EQ(luaprobe::consoleLines(), printed);
        Lua::close();
    }
}

TEST(FormPower, FailedSaveKeepsTheTransmitterOnUntilASecondYes)
{
    PowerFixture f;
    ASSERT_EQ(mkdir("Config.jsn", 0755), 0);  // the configuration cannot be replaced
    f.h.press(KEY_5, 500, 40);
    f.h.press(KEY_5, 1500, 40);
    std::string messageAfterFirst;
    int16_t keyTypeAfterFirst = -1;
    f.h.onPause = [&] {
        FormPower* p = f.live();
        if (p && f.h.now() == 1200) {
            messageAfterFirst = statusText();
            keyTypeAfterFirst = int16_t(p->softButtons[4].type);
            EXPECT_TRUE(config.isOnline());
            EXPECT_EQ(p->saveFailed, 1);
        }
    };
    f.open(0, false);
    EXPECT_EQ(messageAfterFirst, "Unable to save configuration");
    EXPECT_EQ(keyTypeAfterFirst, SOFTKEY_TEXT_EDIT);
    ASSERT_TRUE(f.run.returned);
    EXPECT_TRUE(f.run.turnedOff);
    EXPECT_GE(f.run.returnedAt, 1500u);
}

TEST(FormPower, LockedTransmitterAsksForThePassphraseFirst)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> passwordKeys;
        bool asks;  // the dialog stays open after the password form
    };
    std::vector<uint32_t> unlock = formharness::passphraseKeys(57);
    unlock.push_back(KEY_5);  // Yes: nothing to save from here
    const Case cases[] = {
        {"not unlocked", {KEY_ESC}, false},
        {"unlocked", unlock, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerFixture f;
        config.lockCode = 57;
        formharness::tap(f.h, 200, c.passwordKeys);
        f.h.press(KEY_ESC, 1500, 40);
        f.open(0, false);
        ASSERT_TRUE(f.run.returned);
        EXPECT_FALSE(f.run.turnedOff);
        EXPECT_EQ(config.isLocked(), !c.asks);
        if (c.asks) {
            EXPECT_GE(f.run.returnedAt, 1500u);  // closed by Esc, after saving
            EXPECT_TRUE(fileExists("Config.jsn"));
        } else {
            EXPECT_LT(f.run.returnedAt, 400u);  // closed at once, nothing saved
            EXPECT_FALSE(fileExists("Config.jsn"));
        }
    }
}

TEST(FormPower, ReceiverOnThroughTheRellixIsShutDownFirst)
{
    PowerFixture f;
    Model& m = config.model;
    m.alarmFlags |= ALARM_RCSWITCH_ENABLED;
    m.rcSwitchId = 0x12345;
    m.powerSwitchFlags = BIND_RX_POWER_SEEN_ON;
    rxPowerStatus.store(0x81);  // the Rellix answers and the receiver has power
    f.open(0, false);
    ASSERT_TRUE(f.run.returned);
    EXPECT_FALSE(f.run.stillOpen);
    EXPECT_LT(f.run.returnedAt - f.run.openedAt, 100u);  // closed without asking
    EXPECT_EQ(powerFormRequest, 1);
    EXPECT_FALSE(fileExists("Config.jsn"));

    // It asks the receiver-bind check to compare switch and receiver at once (the check of the
    // tick above has taken that request already).
    powerFormRequest = 0;
    m.powerSwitchFlags = BIND_RX_POWER_SEEN_ON;
    delete new FormPower(0, false);
    EXPECT_EQ(f.h.manager().closeRequested, 1);
    f.h.manager().closeRequested = 0;
    EXPECT_TRUE(m.powerSwitchFlags & BIND_RECHECK_REQUESTED);
    EXPECT_EQ(powerFormRequest, 1);

    // Opened again once the receiver is off (the request still set), it asks as usual.
    f.run = PowerRun{};
    f.h.press(KEY_ESC, f.h.now() + 1000, 40);
    f.open(0, false);
    EXPECT_GT(f.run.returnedAt - f.run.openedAt, 900u);
    EXPECT_EQ(powerFormRequest, 0);
    EXPECT_TRUE(fileExists("Config.jsn"));
}

TEST(FormPower, ChargingVariantIgnoresKeysAndShutsDownByItself)
{
    struct Case {
        const char* name;
        uint32_t unplugAt;  // 0: stays on the charger
        bool off;
    };
    const Case cases[] = {
        {"charger removed", 1000, false},
        {"stays on the charger", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerFixture f;
        txPowerStatus = 0x04;
        f.h.press(KEY_ESC, 300, 40);
        f.h.press(KEY_5, 600, 40);
        int16_t answeredByKey = 0;
        f.h.onPause = [&] {
            if (FormPower* p = f.live())
                if (f.h.now() < 900)
                    answeredByKey |= p->answered;
            if (c.unplugAt && f.h.now() == c.unplugAt)
                txPowerStatus = 0;
        };
        f.open(0, true, 400);
        ASSERT_TRUE(f.run.returned);
        EXPECT_EQ(answeredByKey, 0);
        EXPECT_EQ(f.run.turnedOff, c.off);
        EXPECT_EQ(fileExists("Config.jsn"), c.off);
        if (c.off)
            EXPECT_GE(f.run.returnedAt - f.run.openedAt, 5100u);
        else
            EXPECT_LT(f.run.returnedAt, 1200u);
    }
}

TEST(FormPower, DrawsTheQuestionOrTheChargingCountdown)
{
    struct Case {
        const char* name;
        bool charging;
        const char* title;
    };
    const Case cases[] = {
        {"question", false, "Really shutdown?"},
        {"charging", true, "Shutting down..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerFixture f;
        txPowerStatus = 0x0C;  // on the charger, charging
        QImage frame;
        f.h.onPause = [&] {
            if (f.h.now() == 1500 && f.live()) {
                frame = f.h.frame();
                f.h.saveFrame(std::string("formpower_") + (c.charging ? "charging" : "question"));
            }
        };
        f.open(0, c.charging, 100);
        ASSERT_FALSE(frame.isNull());
        // The form's panel starts at (10, 50): the title 70 pixels down, centred in 460.
        const Font_Enum font = Font::getFont(2);
        const int w = Font::getFontWidth(font, c.title, 255);
        const uint32_t panel = testgui::rgb(GetColor(COLOR_PANEL));
        EXPECT_EQ(Harness::textMismatch(frame, 10 + (460 - w) / 2, 50 + 70, c.title, font,
                                        GetColor(COLOR_TEXT), panel),
                  0);
        if (c.charging) {
            EXPECT_EQ(Harness::textMismatch(frame, 20, 200, "Charging", font, GetColor(COLOR_TEXT), panel),
                      0);
            // Tick 14 or so: 5 - 14 / 10 = 4.
            EXPECT_EQ(Harness::textMismatch(frame, 290, 200, "4", font, GetColor(COLOR_TEXT), panel), 0);
        }
    }
}

// ---- FormViolated ---------------------------------------------------------------------------

namespace {

// The pre-flight warning's controls: a few marked out of position, restored afterwards.
struct ViolatedFixture {
    Harness h{false};

    explicit ViolatedFixture(std::initializer_list<int> ids)
    {
        for (ControlItem& item : config.control.items)
            item.violated = 0;
        for (int id : ids)
            config.control.items[id - 1].violated = 1;
        config.model.modelFlags |= MODEL_PREFLIGHT_VIOLATED;
    }
};

// A model in its pre-flight check with Sa required low but held up: the model's own cycle
// reports the controls out of place until Sa goes down.
struct PreflightFixture {
    static constexpr int SA = 8;
    Harness h{false};

    PreflightFixture()
    {
        ControlItem& sa = config.control.items[SA];
        sa.type = CONTROL_SWITCH3;
        sa.setRequiredPosition(REQUIRED_LOW, false);
        setHostPosition(SA, 4000);
        config.model.runState = 2;
    }
};

// Prints the form into a viewport of w x h at (x, y), as the manager gives its content area.
QImage printViolated(FormViolated& form, int x, int y, int w, int h)
{
    return Harness::printInto(form, x, y, w, h);
}

}  // namespace

TEST(FormViolated, MarksBlinkOverThePictureAtTheTablePositions)
{
    // The manager's content area: 460 x 375 at (10, 50); the picture is centred in it.
    const int x0 = 10 + (460 - 448) / 2;
    const int y0 = 50 + (375 - 368) / 2;
    const uint32_t mark = (GetColor(COLOR_ALERT) & 0xFFFFFF) | 0xDD000000u;
    struct Probe {
        int x, y;
        bool inside;
    };
    struct Case {
        const char* name;
        int id;
        std::vector<Probe> probes;  // relative to the picture
    };
    const Case cases[] = {
        // Id 9: 18 x 20 at (21, 58).
        {"switch", 9, {{21, 58, true}, {38, 77, true}, {20, 58, false}, {39, 77, false}, {21, 78, false}}},
        // Id 17: a single pixel at (352, 200).
        {"single pixel", 17, {{352, 200, true}, {353, 200, false}, {352, 201, false}, {351, 199, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViolatedFixture f({c.id});
        ControlItem& item = config.control.items[c.id - 1];
        const int32_t type = item.type;
        item.type = CONTROL_SWITCH2;  // present on this transmitter
        FormViolated form;
        const QImage hidden = printViolated(form, 10, 50, 460, 375);  // blink phase at start
        EXPECT_TRUE(form.timerCallback());
        const QImage shown = printViolated(form, 10, 50, 460, 375);
        testgui::saveFrame(std::string("formviolated_") + c.name);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            const uint32_t under = hidden.pixel(x0 + p.x, y0 + p.y) & 0xFFFFFF;
            const uint32_t now = shown.pixel(x0 + p.x, y0 + p.y) & 0xFFFFFF;
            EXPECT_EQ(now, p.inside ? testgui::blend(mark, under) : under);
        }
        form.timerCallback();
        EXPECT_EQ(printViolated(form, 10, 50, 460, 375), hidden);
        item.type = type;
    }
    uint8_t n = 0;
    const int16_t* table = FormViolated::getPositions(&n);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(table, &TBXX_POSITION[0][0]);
}

TEST(FormViolated, EveryMarkLiesOnADrawnControl)
{
    // The pictures draw their controls in light greys (each channel 100 or more); the case, its
    // wells, the screen and the background around the case all have a darker channel. So the
    // centre of each mark must be light, or the mark points at nothing.
    struct Case {
        const char* name;
        const Image& picture;
        const int16_t (*table)[4];
    };
    const Case cases[] = {
        {"handheld", Images::DeviceTB, TBXX_POSITION},
        {"desk", Images::Device, TAXX_POSITION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.picture.bpp, 24);
        QImage picture(c.picture.width, c.picture.height, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const uint8_t* bgr = c.picture.data + (size_t(y) * picture.width() + x) * 3;
                picture.setPixel(x, y, qRgb(bgr[2], bgr[1], bgr[0]));
            }
        QImage marked = picture;
        QPainter outline(&marked);
        outline.setPen(Qt::red);
        for (int id = 1; id <= VIOLATED_POSITION_COUNT; ++id) {
            const int16_t* m = c.table[id - 1];
            const int x = m[0] + m[2] / 2;
            const int y = m[1] + m[3] / 2;
            SCOPED_TRACE("id " + std::to_string(id));
            ASSERT_TRUE(picture.rect().contains(x, y));
            const QRgb p = picture.pixel(x, y);
            EXPECT_GE(std::min({qRed(p), qGreen(p), qBlue(p)}), 100) << x << "," << y;
            outline.drawRect(m[0], m[1], m[2] - 1, m[3] - 1);
        }
        outline.end();
        // For review: the picture with every mark outlined.
        const char* folder = std::getenv("ORVA_TEST_FRAMES");
        if (folder && *folder)
            marked.save(QString("%1/formviolated_marks_%2.png").arg(folder, c.name));
    }
}

TEST(FormViolated, NamesOfTheFurtherControlsInTheBottomBand)
{
    // Ids 23 Sm and 25 So are odd (right), 24 Sn and 26 Sp even (left); no marks.
    ViolatedFixture f({23, 24, 25, 26});
    FormViolated form;
    // A tall viewport puts the band below the picture, on the white panel.
    const QImage first = printViolated(form, 0, 0, 460, 460);
    form.timerCallback();
    const QImage frame = printViolated(form, 0, 0, 460, 460);
    testgui::saveFrame("formviolated_band");
    EXPECT_EQ(first, frame);  // nothing blinks

    const Font_Enum font = Font::getFont(1);
    const int fh = Font::getFontHeight(font);
    const uint32_t band = testgui::blend((GetColor(COLOR_BACKGROUND) & 0xFFFFFF) | 0xC0000000u, 0xFFFFFF);
    EXPECT_EQ(frame.pixel(2, 460 - fh - 8) & 0xFFFFFF, band);
    const int wl = Font::getFontWidth(font, "Sn, Sp", 255);
    const int wr = Font::getFontWidth(font, "Sm, So", 255);
    EXPECT_EQ(Harness::textMismatch(frame, (230 - wl) / 2, 460 - fh - 5, "Sn, Sp", font, GetColor(COLOR_TEXT),
                                    band),
              0);
    EXPECT_EQ(Harness::textMismatch(frame, (690 - wr) / 2, 460 - fh - 5, "Sm, So", font, GetColor(COLOR_TEXT),
                                    band),
              0);
}

TEST(FormViolated, ClosesOnOkEscOrOnceThePreflightCheckPasses)
{
    struct Case {
        const char* name;
        uint32_t key;       // pressed at 300 ms; 0: none
        uint32_t clearAt;   // Sa goes down; 0: never
        uint32_t closedBy;  // harness ms; 0: stays
    };
    const Case cases[] = {
        {"Ok", KEY_5, 0, 400},
        {"Esc", KEY_ESC, 0, 400},
        {"Enter does nothing", KEY_ENTER, 0, 0},
        {"check passed", 0, 1200, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightFixture f;
        if (c.key)
            f.h.press(c.key, 300, 40);
        uint8_t disabledWhileOpen = 0;
        f.h.onPause = [&] {
            disabledWhileOpen |= powerFormDisabled;
            if (c.clearAt && f.h.now() == c.clearAt)
                setHostPosition(PreflightFixture::SA, -4000);
        };
        f.h.run(new FormViolated(), 150);
        EXPECT_EQ(disabledWhileOpen, 1);
        if (c.closedBy) {
            EXPECT_EQ(formVec.count, 0);
            EXPECT_LE(f.h.now(), c.closedBy);
            EXPECT_EQ(powerFormDisabled, 0);
        } else {
            EXPECT_EQ(formVec.count, 1);
        }
    }
}

TEST(FormViolated, MainScreenOpensItWhileControlsAreOutOfPlace)
{
    for (bool violated : {true, false}) {
        SCOPED_TRACE(violated);
        PreflightFixture f;
        if (!violated)
            setHostPosition(PreflightFixture::SA, -4000);
        bool seen = false;
        f.h.onPause = [&] { seen |= formVec.count == 2 && dynamic_cast<FormViolated*>(formVec.data[1]); };
        f.h.press(KEY_5, 400, 40);
        f.h.run(new FormMainPage(), 40);
        EXPECT_EQ(seen, violated);
        EXPECT_EQ(formVec.count, 1);
    }
}

}  // namespace test_formpower
