// Screens drawn by their widgets alone leave out the redraws of a still screen, and what they
// leave out changes no frame: each scripted run is played twice, once redrawing everything and
// once leaving out unchanged redraws, and the frame published after every tick must be the same
// byte for byte. The runs hold the traps of a still-looking screen: the focus rolling over at a
// list's end only after a pause, a long text scrolling in its focused row, a text that grows
// while its row holds the focus, a value set from outside, a status message timing out.

#include "formharness.h"
#include "mainpagetest.h"
#include "redrawtest.h"

#include "forms/formfunctionassignment.h"
#include "forms/formheader.h"
#include "forms/formmainmenu.h"
#include "forms/formselectmodel.h"
#include "forms/formservoassignment.h"
#include "forms/formsubmenus.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/saveall.h"
#include "runtime/globals.h"
#include "runtime/radiolink.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_redrawscreens {

using formharness::Harness;
using redrawtest::firstDifference;
using redrawtest::frameHash;

namespace {

constexpr int TICKS = 450;       // 9 s
constexpr int STILL_FROM = 390;  // every script's last key is before 7.6 s

// A set-up list of every widget kind that describes itself: rows of a label and a value, a
// button, a small link, and enough rows to scroll.
class WidgetsForm : public Form {
public:
    static constexpr const char* OPTIONS[] = {"Off", "Normal", "Reverse"};

    Label* grown = nullptr;
    Intbox32* live = nullptr;

    WidgetsForm()
    {
        setTitle(&titleText);
        setSoftKeys({textKey(&keyText), NO_KEY, NO_KEY, NO_KEY, textKey(&keyText)});
        addRow(new Label("A caption far too long to be shown whole in its place", false, 5, Font::getFont(0)),
               new Selectbox(OPTIONS, 3, Font::getFont(0), true));
        grown = new Label("Short", false, 5, Font::getFont(0));
        live = new Intbox32(-100, 100, 0, 1, 3, nullptr, Font::getFont(0));
        live->flags |= Intbox32::FLAG_TEXT | Intbox32::FLAG_BAR;
        addRow(grown, live);
        Row* buttons = new Row();
        buttons->addComponent(new Buttonbox(new String("Reset"), nullptr, Font::getFont(0)));
        buttons->addComponent(new LinkSmall("More >>", true, 5, Font::getFont(0)));
        addComponent(buttons);
        for (int i = 0; i < 10; ++i)
            addRow(new Label("Trim", false, 5, Font::getFont(0)),
                   new Intbox32(-50, 50, i, 1, 3, nullptr, Font::getFont(0)));
        focusFront(0);
    }
    void describeShown(ShownState& state) override { describeWidgets(state); }

private:
    void addRow(FormComponent* caption, FormComponent* value)
    {
        Row* row = new Row();
        row->addComponent(caption, 200);
        row->addComponent(value);
        addComponent(row);
    }

    String titleText{"Widgets"};
    String keyText{"Ok"};
};

struct Screen {
    const char* name;
    std::function<Form*()> open;
    std::function<void(Harness&)> keys;
    std::function<void(int tick)> world;  // what changes without a key, tick by tick
};

// One run; after every tick the hash of the published frame and the redraws drawn so far.
struct Played {
    std::vector<size_t> frames;
    std::vector<uint32_t> drawn;
    uint32_t leftOut = 0;

    uint32_t drawnWhileStill() const { return drawn.back() - drawn[STILL_FROM]; }
};

Played play(const Screen& screen, bool everything)
{
    Harness h;
    Played run;
    // The status bar's clock follows the virtual one.
    h.timestampsFollowTheClock(86400 * 365);
    h.setCalendar(86400 * 365);
    config.model.runState = 1;
    config.model.modelType = MODEL_AERO;
    config.lockCode = 255;
    FormHeader header;
    FormManager& manager = h.manager();
    manager.setHeader(&header);
    manager.redrawEverything = everything ? 1 : 0;
    const uint32_t leftOutBefore = manager.redrawsLeftOut;
    screen.keys(h);
    int tick = 0;
    h.onPause = [&] {
        const QImage frame = h.frame();
        run.frames.push_back(frameHash(frame));
        run.drawn.push_back(manager.redrawsDrawn);
        if (screen.world)
            screen.world(++tick);
    };
    h.run(screen.open(), TICKS);
    run.leftOut = manager.redrawsLeftOut - leftOutBefore;
    h.onPause = nullptr;
    h.closeAll();
    manager.redrawEverything = 0;
    manager.setHeader(h.header());
    config.lockCode = 255;
    setModelListSource(nullptr);
    return run;
}

// Up steps forward and stops at a list's end; after a pause longer than the roll-over wait, the
// next step rolls over, as the prints counted while the screen stood still allow. (Down at the
// top of a screen just opened rolls over at once.)
uint32_t rollOverAfterAPause(Harness& h, uint32_t at)
{
    at = formharness::tap(h, at, {KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP});
    return formharness::tap(h, at + 1000, {KEY_UP, KEY_DOWN});
}

// ./Files: folders and pictures over two pages, one name too long for its row.
void seedFiles()
{
    ::mkdir("Files", 0755);
    ::mkdir("Files/Sub", 0755);
    char name[64];
    for (int i = 0; i < 24; ++i) {
        std::snprintf(name, sizeof name, "Files/f%02d.png", i);
        std::ofstream(name) << "x";
    }
    std::ofstream("Files/a-picture-with-a-name-longer-than-its-row.png") << "x";
}

String browsedPath;

// 26 models over two pages, two with a description shown over their row, one with a long name.
class ModelList : public ModelListSource {
public:
    Vector<ModelListItem>* getModels(int first, int* total, ModelListItem* before, ModelListItem* after,
                                     bool) override
    {
        *total = COUNT;
        auto* page = new Vector<ModelListItem>(20);
        int i = first;
        for (; i < first + 20 && i < COUNT; ++i)
            page->append(item(i));
        *before = item(first - 1);
        *after = item(i);
        return page;
    }
    int swapModels(ModelListItem&, ModelListItem&) override { return 1; }
    int deleteModel(const char*) override { return 1; }

private:
    static constexpr int COUNT = 26;
    static ModelListItem item(int i)
    {
        ModelListItem it;
        if (i < 0 || i >= COUNT)
            return it;
        it.number = uint16_t(i + 1);
        it.name = i == 3 ? "A model whose name runs long" : "Model";
        std::snprintf(it.fileName, sizeof it.fileName, "%04dModel.jsn", i + 1);
        it.fileDate = uint16_t((44 << 9) | (3 << 5) | 7);
        if (i == 1 || i == 5)
            it.description = "Trainer, 4 channels";
        return it;
    }
};

ModelList modelList;

void statusMessageAt(int tick, int when)
{
    if (tick == when)
        Form::setStatusMessage("Saved", 1);
}

}  // namespace

TEST(RedrawScreens, LeftOutRedrawsChangeNoFrameOnWidgetScreens)
{
    const Screen screens[] = {
        {"mainmenu", [] { return new FormMainMenu(); },
         [](Harness& h) {
             // Into the fine-tuning submenu and back, then to the list's top and over it.
             uint32_t at = formharness::tap(h, 400, {KEY_DOWN, KEY_ENTER, KEY_DOWN});
             at = formharness::tap(h, at + 1000, {KEY_ESC});
             at = rollOverAfterAPause(h, at + 600);
             formharness::tap(h, at + 500, {KEY_1});  // the throttle lock's key
         },
         [](int tick) {
             statusMessageAt(tick, 60);
             // The lock code changes without a key; the menu's timer shows it on F4.
             if (tick == 340)
                 config.lockCode = 12;
         }},
        {"systemmenu", [] { return new FormSystemMenu(); },
         [](Harness& h) {
             const uint32_t at = formharness::tap(h, 400, {KEY_DOWN, KEY_DOWN, KEY_DOWN});
             rollOverAfterAPause(h, at + 2000);
         },
         [](int tick) { statusMessageAt(tick, 30); }},
        {"modelmenu", [] { return new FormModelMenu(); },
         [](Harness& h) {
             formharness::tap(h, 400, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
         },
         nullptr},
        {"usermenu",
         [] {
             config.model.userMenu.clear();
             for (uint8_t code : {3, 5, 7, 9, 11})
                 config.model.userMenu.append(code);
             return new FormUserMenu();
         },
         [](Harness& h) {
             uint32_t at = formharness::tap(h, 400, {KEY_DOWN, KEY_DOWN, KEY_1});  // moves the entry down
             at = formharness::tap(h, at + 600, {KEY_ENTER, KEY_ENTER, KEY_DOWN, KEY_ENTER});
             rollOverAfterAPause(h, at + 800);
         },
         [](int tick) { statusMessageAt(tick, 100); }},
        {"servoassignment",
         [] {
             config.model.init(true);
             config.model.runState = 1;
             config.model.modelType = MODEL_AERO;
             FormFunctionAssignment::assignDefault(nullptr);
             return new FormServoAssignment(nullptr);
         },
         [](Harness& h) {
             const uint32_t at
                 = formharness::tap(h, 400, {KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_DOWN});
             formharness::tap(h, at + 1500, {KEY_ENTER, KEY_DOWN, KEY_DOWN});
         },
         nullptr},
        {"fileselect",
         [] {
             seedFiles();
             browsedPath = "Files";
             return new FormSelectFile(&browsedPath, "png", false, false, true, true);
         },
         [](Harness& h) {
             // Down the list with its long name, up again, then over the top.
             uint32_t at = formharness::tap(h, 400, std::vector<uint32_t>(14, KEY_DOWN), 60);
             at = formharness::tap(h, at + 600, std::vector<uint32_t>(14, KEY_UP), 60);
             rollOverAfterAPause(h, at + 800);
         },
         nullptr},
        {"modellist",
         [] {
             setModelListSource(&modelList);
             return new FormSelectModel(true);
         },
         [](Harness& h) {
             // Over the described and the long-named rows, down the page and back.
             uint32_t at = formharness::tap(h, 600, {KEY_UP, KEY_UP, KEY_UP, KEY_UP});
             at = formharness::tap(h, at + 1500, std::vector<uint32_t>(16, KEY_UP), 60);
             at = formharness::tap(h, at + 600, std::vector<uint32_t>(14, KEY_DOWN), 60);
             rollOverAfterAPause(h, at + 600);
         },
         [](int tick) { statusMessageAt(tick, 20); }},
        {"widgets", [] { return new WidgetsForm(); },
         [](Harness& h) {
             // Up steps forward. The short caption's row, then the long caption's, which scrolls.
             uint32_t at = formharness::tap(h, 400, {KEY_UP});
             at = formharness::tap(h, at + 2600, {KEY_DOWN});
             at = formharness::tap(h, at + 1500, {KEY_ENTER, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC});
             at = formharness::tap(h, at + 300, std::vector<uint32_t>(12, KEY_UP), 60);  // a glide
             at = formharness::tap(h, at + 200, std::vector<uint32_t>(12, KEY_DOWN), 60);
             formharness::tap(h, at + 100, {KEY_UP});  // a row whose texts fit
         },
         [](int tick) {
             auto* form = static_cast<WidgetsForm*>(Harness::top());
             if (!form || !form->live)
                 return;
             // A value that follows something outside, then stands.
             if (tick >= 40 && tick < 120 && tick % 10 == 0)
                 form->live->setValue(tick / 10, false);
             // The caption grows while its row holds the focus: it scrolls from where its
             // frames have counted to, left-out ones included.
             if (tick == 110)
                 form->grown->text = "A caption grown too long for its place in the row";
             if (tick == 150)
                 form->grown->text = "Short";
             statusMessageAt(tick, 200);
         }},
    };

    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const Played everything = play(screen, true);
        const Played dirty = play(screen, false);
        ASSERT_GE(everything.frames.size(), size_t(TICKS - 1));
        EXPECT_EQ(firstDifference(everything.frames, dirty.frames), -1);
        EXPECT_EQ(everything.leftOut, 0u);
        // A still screen costs far fewer redraws.
        EXPECT_LT(dirty.drawnWhileStill() * 3, everything.drawnWhileStill())
            << dirty.drawnWhileStill() << " of " << everything.drawnWhileStill();
    }
}

namespace {

Telemetry& barSensor()
{
    return config.model.telemDetect.data[1];
}

// What the status bar shows changes without a key, then stands from tick 360 on: a sensor value
// that changes between the bar's refreshes (and during a volume popup), goes stale and comes back,
// the link's quality, a lost and an offline link, a volume popup, the telemetry log's mark.
void barWorld(int tick)
{
    if (tick < 300 && tick % 37 == 0)
        barSensor().value += 7;
    barSensor().age = tick >= 200 && tick < 230 ? 255 : 0;
    if (tick == 60)
        txPercent1.store(55);
    if (tick == 120 || tick == 140)
        packetTimeout1.store(tick == 120 ? 2500 : 0);
    if (tick == 160 || tick == 180)  // offline and back
        ConfigFlags.fetch_xor(uint16_t(CONFIG_RF_OFFLINE));
    if (tick == 250)
        config.soundVolume = 4;
    if (tick == 330 || tick == 345)
        config.loggingStatus = tick == 330 ? LOGGING_RECEIVE : LOGGING_OFF;
}

void restoreBarWorld()
{
    txPercent1.store(0);
    packetTimeout1.store(0);
    config.soundVolume = 10;
    config.loggingStatus = LOGGING_OFF;
    config.warnSignal = 1;
}

}  // namespace

// The status bar renews its sensor value every 400 ms. A renewal that shows the same picture
// draws nothing, yet keeps its beat, so a value that changes between two renewals still waits
// for the next one.
TEST(RedrawScreens, StatusBarRedrawsOnlyWhatItShowsChanged)
{
    struct BarScene {
        const char* name;
        uint8_t clockType;
        uint32_t clockId;
        uint8_t clockPar;
        int stillRedraws;  // most redraws drawn while the screen stands; -1: every one
    };
    const BarScene scenes[] = {
        {"sensor", 2, mainpagetest::SENSOR, 1, 0},
        {"linkquality", 2, 0, 2, 0},
        {"clock", 2, 0, 15, 2},  // the seconds
        {"lua", 4, 7, 1, -1},    // a Lua application draws its own value
    };

    for (const BarScene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const Screen screen{"bar",
                            [&scene] {
                                mainpagetest::addSensor(512, 2, 0, "V");
                                Model& m = config.model;
                                m.runState = 4;
                                config.warnSignal = 0;  // no low-signal message over the menu
                                m.clockType = scene.clockType;
                                m.clockId = scene.clockId;
                                m.clockPar = scene.clockPar;
                                return new FormMainMenu();
                            },
                            [](Harness& h) {
                                // Keys now and then keep the menu's help hint from fading in.
                                for (uint32_t at : {400u, 4000u, 7400u})
                                    formharness::tap(h, at, {KEY_DOWN});
                            },
                            barWorld};
        const Played everything = play(screen, true);
        restoreBarWorld();
        const Played dirty = play(screen, false);
        restoreBarWorld();
        ASSERT_GE(everything.frames.size(), size_t(TICKS - 1));
        EXPECT_EQ(firstDifference(everything.frames, dirty.frames), -1);
        if (scene.stillRedraws < 0)
            EXPECT_EQ(dirty.drawnWhileStill(), everything.drawnWhileStill());
        else
            EXPECT_LE(dirty.drawnWhileStill(), uint32_t(scene.stillRedraws))
                << dirty.drawnWhileStill() << " of " << everything.drawnWhileStill();
    }
}

}  // namespace test_redrawscreens
