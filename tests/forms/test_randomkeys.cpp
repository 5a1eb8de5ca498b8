// Random keys through every screen a model made by the new-model wizard (or made at random from it:
// mixes, flight modes on switches, logical switches, sequencers) can reach, the sticks and
// switches moving meanwhile and the host's file dialog answered with hostile names among others:
// nothing the keys reach may fail (the sanitizer build's part), the kept cycle plan computes what a
// plan made afresh in every pass computes whatever the screens edited, and the model file the keys
// leave reads back into a model that writes it unchanged. ORVA_RANDOM_KEY_SEEDS=n runs n seeds from
// each start below instead of the few the suite runs.

#include "formharness.h"
#include "forms/formmainmenu.h"
#include "forms/formmainpage.h"
#include "forms/formmodeltype.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "platform/hostfiles.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"

#include "../model/cyclerandom.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_randomkeys {

using formharness::Harness;
using formharness::ProbeForm;

namespace {

constexpr uint32_t RUN_MS = 60000;

// Mostly the rotary and Enter, then the soft keys, a few Esc, Menu and trim presses.
uint32_t randomKey(std::mt19937& rng)
{
    const unsigned r = rng() % 100;
    if (r < 22)
        return KEY_UP;
    if (r < 44)
        return KEY_DOWN;
    if (r < 62)
        return KEY_ENTER;
    if (r < 68)
        return KEY_ESC;
    if (r < 88)
        return 1u << (rng() % 5);
    if (r < 92)
        return KEY_MENU;
    return KEY_TRIM1_UP << (rng() % 8);
}

// What the cycle left in the servos and the functions.
uint64_t digestOf(const Model& m)
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
    for (unsigned i = 0; i < m.servos.count; i++) {
        mix(m.servos.data[i].lastValue);
        mix(m.servos.data[i].valueBeforeCurve);
    }
    for (unsigned i = 0; i < m.functions.count; i++)
        mix(m.functions.data[i].output);
    return h;
}

QByteArray readFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The model `name` in ./Model read and written again as `as`; the bytes written.
QByteArray rewritten(const char* name, const char* as)
{
    Model loaded(24);
    if (loaded.load(name, false) != 0)
        return QByteArray();
    std::strcpy(loaded.filename, as);
    loaded.runState = 1;
    if (loaded.save(true) != 0)
        return QByteArray();
    return readFile(std::string("Model/") + as);
}

// A model of the seed's type made through every step of the wizard, some random keys on each.
void makeModel(Harness& h, std::mt19937& rng)
{
    const int32_t type = MODEL_AERO + static_cast<int32_t>(rng() % 4);
    auto* probe = new ProbeForm(20);
    bool opened = false;
    probe->onTimer = [&opened, type] {
        if (opened)
            return false;
        opened = true;
        auto* form = new FormModelType();
        form->nameBox->text.assign("Keys");
        Buttonbox* b = form->typeButton(type - MODEL_AERO);
        b->parent->check(b);
        FormManager::instance()->addForm(form, true);
        Form::removeForm();
        return false;
    };
    uint32_t seen = 0;
    h.onPause = [&] {
        const uint32_t serial = Harness::topSerial();
        if (serial == seen || serial == 0 || dynamic_cast<ProbeForm*>(Harness::top()))
            return;
        seen = serial;
        uint32_t at = h.now() + 200;
        for (unsigned i = rng() % 6; i > 0; i--, at += 120)
            h.press(randomKey(rng) & ~uint32_t(KEY_ESC | KEY_MENU), at, 40);
        h.press(KEY_5, at, 40);
    };
    h.run(probe, 4000);
    h.closeAll();
}

struct KeyRun {
    std::vector<uint64_t> digests;  // after every pause of the key run
    QByteArray written, again;      // the model file the run left, and it read and written again
};

// The wizard's model replaced by a random one of every kind of item (free mixes, flight modes on
// switches, logical switches, sequencers, a trainer mode), saved under the wizard's file name.
void randomiseModel(int seed)
{
    Model& m = config.model;
    char name[sizeof m.filename];
    std::memcpy(name, m.filename, sizeof name);
    cyclerandom::buildRandomModel(static_cast<uint64_t>(seed) * 1000003u);
    std::memcpy(m.filename, name, sizeof name);
    const int32_t state = m.runState;
    m.runState = 1;  // a model that is not running writes nothing
    m.save(true);
    m.runState = state;
}

// Seed `seed` on the main screen, or on a screen that only opens the main menu, over the wizard's
// model or one made at random from it; the plan made afresh in every pass with `afresh`.
KeyRun runKeys(int seed, bool mainPage, bool randomModel, bool afresh)
{
    KeyRun run;
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::mt19937 sticks(static_cast<unsigned>(seed) * 7919u + 1u);
    Harness h;
    // Both plays of a seed see one calendar, moving with the harness's clock: log names and the
    // times the screens show come from it, and a second turning in one play only would lead the
    // keys elsewhere.
    h.setCalendar(852076800);
    config.lockCode = 255;
    makeModel(h, rng);
    if (randomModel)
        randomiseModel(seed);

    int positions[HOST_POSITION_COUNT] = {};
    h.onPause = [&] {
        config.model.planAfresh = afresh;
        // The sticks and knobs wander; now and then a switch moves.
        for (int n = 0; n < HOST_POSITION_COUNT; n++) {
            if (n >= 8 && sticks() % 50 != 0)
                continue;
            int p = n < 8 ? positions[n] + static_cast<int>(sticks() % 801) - 400
                          : (static_cast<int>(sticks() % 3) - 1) * 4000;
            positions[n] = p > 4000 ? 4000 : p < -4000 ? -4000 : p;
            setHostPosition(n, static_cast<int16_t>(positions[n]));
        }
        if (fileOpenRequest.load(std::memory_order_acquire)) {
            static const char* const answers[]
                = {"", "../Config.jsn", "/etc/passwd", "Model", "Model/0001Keys.jsn"};
            fileName = QString::fromUtf8(answers[rng() % 5]);
            fileOpenRequest.store(false, std::memory_order_release);
        }
        run.digests.push_back(digestOf(config.model));
    };
    const uint32_t end = h.now() + 100 + RUN_MS;
    for (uint32_t at = h.now() + 100; at < end;) {
        const uint32_t hold = rng() % 10 == 0 ? 600 + rng() % 1200 : 40 + rng() % 80;
        h.press(randomKey(rng), at, hold);
        at += hold + 60 + rng() % 200;
    }
    const int ticks = static_cast<int>((end - h.now()) / Harness::TICK_MS) + 1;
    if (mainPage) {
        h.run(new FormMainPage(), ticks);
    } else {
        auto* home = new ProbeForm();
        home->onKey = [](ButtonCode code, int repeat) {
            if (code == KEY_MENU && repeat == 1)
                FormManager::instance()->addForm(new FormMainMenu(), true);
            return true;
        };
        h.run(home, ticks);
    }
    h.closeAll();
    h.onPause = nullptr;
    config.model.planAfresh = false;
    resetHostPositions();

    if (!afresh && config.model.runState != 0 && config.model.filename[0] && config.model.save(true) == 0) {
        // Read once, a file keeps what the loader's own rules give (a wrapping trim at its end, the
        // timers as "Time-Reset" says); read again, it must keep all of it.
        run.written = rewritten(config.model.filename, "first.jsn");
        run.again = rewritten("first.jsn", "second.jsn");
        run.again.replace("second.jsn", "first.jsn");
    }
    return run;
}

int seedsFromEach()
{
    const char* n = std::getenv("ORVA_RANDOM_KEY_SEEDS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 2;
}

}  // namespace

TEST(RandomKeys, TheKeptPlanComputesAsAfreshAndTheModelFileReadsBack)
{
    struct Start {
        const char* name;
        bool mainPage;
        bool randomModel;
        int firstSeed;
    };
    const Start starts[] = {{"main menu", false, false, 14},
                            {"main screen", true, false, 50004},
                            {"main menu, a random model", false, true, 330049}};
    for (const Start& s : starts) {
        for (int seed = s.firstSeed; seed < s.firstSeed + seedsFromEach(); seed++) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            const KeyRun kept = runKeys(seed, s.mainPage, s.randomModel, false);
            const KeyRun afresh = runKeys(seed, s.mainPage, s.randomModel, true);
            size_t same = 0;
            while (same < kept.digests.size() && same < afresh.digests.size()
                   && kept.digests[same] == afresh.digests[same])
                same++;
            EXPECT_EQ(same, kept.digests.size()) << "the first pause that differs";
            EXPECT_EQ(kept.digests.size(), afresh.digests.size());
            // The suite's own seeds each leave a model to read back; others may end without one (a
            // model file that failed to load leaves the transmitter without a model).
            if (!std::getenv("ORVA_RANDOM_KEY_SEEDS")) {
                EXPECT_FALSE(kept.written.isEmpty());
            }
            EXPECT_EQ(kept.again, kept.written);
        }
    }
}

}  // namespace test_randomkeys
