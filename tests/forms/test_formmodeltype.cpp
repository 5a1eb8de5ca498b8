// "New Model" in the harness, above a probe standing for the main screen: hidden and deaf until
// its first tick, F5 active only with a name and a type, the wizard's steps one after another by
// their results (Back, Esc and Next per step, No on the closing question, the swash-mix step only
// for a mixed swash), the working model kept or cleared by the type, the creation (autorotation,
// servo set-up, the main screen, the saved files), the colour profile after leaving, the first
// tick's save with its failure, and a transmitter left locked.

#include "formharness.h"
#include "forms/formbasicproperties.h"
#include "forms/formfunctionassignment.h"
#include "forms/formimagesettings.h"
#include "forms/formmodeltype.h"
#include "forms/formpassword.h"
#include "forms/formservoassignment.h"
#include "forms/formservoparams.h"
#include "forms/formswashmix.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formyesno.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/functioncodes.h"
#include "model/model_timer.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using formharness::Harness;
using formharness::ProbeForm;

namespace {

constexpr uint32_t KEY_DELAY = 200;  // after a screen appears: every step has built its rows

std::string screenOf(Form* f)
{
    if (dynamic_cast<FormModelType*>(f))
        return "Type";
    if (dynamic_cast<FormImageSettings*>(f))
        return "Images";
    if (dynamic_cast<FormBasicProperties*>(f))
        return "Basic";
    if (dynamic_cast<FormFunctionAssignment*>(f))
        return "Functions";
    if (dynamic_cast<FormServoAssignment*>(f))
        return "Servos";
    if (dynamic_cast<FormSwashMix*>(f))
        return "Swash";
    if (dynamic_cast<FormYesNo*>(f))
        return "Question";
    if (dynamic_cast<FormServoParams*>(f))
        return "ServoSetup";
    if (dynamic_cast<FormPassword*>(f))
        return "Password";
    if (dynamic_cast<ProbeForm*>(f))
        return "Main";
    return "?";
}

std::string status()
{
    return Form::statusMessage.length ? Form::statusMessage.text : "";
}

QByteArray readFile(const char* path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes ./Model/0001Test.jsn through the model's writer and makes it the current model.
void loadCurrentTestModel(const char* name = "Test")
{
    Model m(24);
    m.name.assign(name);
    m.runState = 1;
    ASSERT_EQ(m.save(true), 0);
    ASSERT_STREQ(m.filename, "0001Test.jsn");
    config.setModelFile("0001Test.jsn");
    ASSERT_EQ(config.model.load("0001Test.jsn", false), 0);
}

// The type form opened above a probe (the main screen) in its first timer tick. Every time a
// screen comes on top it is recorded and answered, KEY_DELAY later, with the next key of `keys`;
// the probe closes once the type form has closed, which ends the run.
struct Wizard {
    Harness h;
    FormModelType* form = nullptr;  // valid while open
    uint32_t formSerial = 0;
    std::vector<uint32_t> keys;
    std::vector<std::string> screens;
    std::function<void(const std::string&)> onScreen;
    bool typeClosed = false;

    // Aero unless told otherwise; the name and type set on the new form when `name` is given.
    void run(const char* name = "Glider", int32_t type = MODEL_AERO, int maxTicks = 3000)
    {
        auto* probe = new ProbeForm(20);
        probe->onTimer = [this, probe, name, type] {
            if (formSerial != 0)
                return false;
            form = new FormModelType();
            if (name) {
                form->nameBox->text.assign(name);
                Buttonbox* b = form->typeButton(type - MODEL_AERO);
                b->parent->check(b);
            }
            FormManager::instance()->addForm(form, true);
            typeClosed = true;
            form = nullptr;
            Form::removeForm();  // the probe: the run ends
            return false;
        };
        (void)probe;
        size_t next = 0;
        uint32_t seen = 0;
        h.onPause = [this, &next, &seen] {
            const uint32_t serial = Harness::topSerial();
            if (serial == seen || serial == 0)
                return;
            seen = serial;
            Form* top = Harness::top();
            const std::string name = screenOf(top);
            if (name == "Main")
                return;
            if (name == "Type" && formSerial == 0)
                formSerial = serial;
            screens.push_back(name);
            if (onScreen)
                onScreen(name);
            if (next < keys.size())
                h.press(keys[next++], h.now() + KEY_DELAY, 40);
        };
        h.run(probe, maxTicks);
    }
};

}  // namespace

// ---- showing and keys ----------------------------------------------------------------------------

TEST(FormModelType, HiddenAndDeafUntilTheFirstTick)
{
    Harness h;
    std::vector<std::string> seen;
    // Esc and F5 while the form stands hidden; Esc after the first tick closes it.
    h.press(KEY_ESC, 0, 20);
    h.press(KEY_ESC, 300, 40);
    FormModelType* form = new FormModelType();
    form->nameBox->text.assign("Glider");
    form->aeroButton->checked = 1;
    bool before = true, after = false;
    QImage hidden, shown;
    h.onPause = [&] {
        FormModelType* f = dynamic_cast<FormModelType*>(Harness::top());
        if (!f)
            return;
        if (h.now() == Harness::TICK_MS) {
            before = f->isVisible() || f->started || f->workModel;
            hidden = h.frame();
        }
        if (h.now() == 200) {
            after = f->isVisible() && f->started && f->workModel;
            shown = h.frame();
            EXPECT_TRUE(h.saveFrame("formmodeltype_shown"));
        }
    };
    h.run(form, 40);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    EXPECT_EQ(Harness::top(), nullptr);  // the later Esc closed it
    // The rows appear with the first tick: the black ink of the type pictures.
    auto ink = [](const QImage& frame) {
        return 460 * 100 - Harness::differing(frame, 10, 220, 460, 100, 0x000000);
    };
    EXPECT_EQ(ink(hidden), 0);
    EXPECT_GT(ink(shown), 500);
    EXPECT_EQ(Harness::textMismatch(shown, 22, 60, "New Model", Font::getFont(2), GetColor(COLOR_BAR_TEXT),
                                    testgui::rgb(GetColor(COLOR_BAR))),
              0);
}

// ---- the steps -----------------------------------------------------------------------------------

TEST(FormModelType, StepsFollowTheirResults)
{
    const uint32_t NEXT = KEY_5, BACK = KEY_1, ESC = KEY_ESC, YES = KEY_5, NO = KEY_1;
    struct Case {
        const char* name;
        int32_t type;
        int32_t swashType;
        uint8_t heli;
        std::vector<uint32_t> keys;  // one per screen, the type form's F5 first
        std::vector<std::string> screens;
    };
    const std::vector<std::string> toQuestion = {"Type", "Images", "Basic", "Functions", "Servos"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"F1 on the images step", MODEL_AERO, 0, 0, {NEXT, BACK, ESC}, {"Type", "Images", "Type"}},
        {"Esc on the images step", MODEL_AERO, 0, 0, {NEXT, ESC, ESC}, {"Type", "Images", "Type"}},
        {"back from the basic properties",
         MODEL_AERO,
         0,
         0,
         {NEXT, NEXT, BACK, NEXT, ESC, ESC, ESC},
         {"Type", "Images", "Basic", "Images", "Basic", "Images", "Type"}},
        {"back from the functions",
         MODEL_AERO,
         0,
         0,
         {NEXT, NEXT, NEXT, BACK, NEXT, ESC, ESC, ESC, ESC},
         {"Type", "Images", "Basic", "Functions", "Basic", "Functions", "Basic", "Images", "Type"}},
        {"F1 on the servos goes back",
         MODEL_AERO,
         0,
         0,
         {NEXT, NEXT, NEXT, NEXT, BACK, ESC, ESC, ESC, ESC},
         {"Type", "Images", "Basic", "Functions", "Servos", "Functions", "Basic", "Images", "Type"}},
        {"Esc on the servos leaves",
         MODEL_AERO,
         0,
         0,
         {NEXT, NEXT, NEXT, NEXT, ESC, ESC},
         with(toQuestion, {"Type"})},
        {"No to an aeroplane",
         MODEL_AERO,
         0,
         0,
         {NEXT, NEXT, NEXT, NEXT, NEXT, NO, ESC, ESC},
         with(toQuestion, {"Question", "Servos", "Type"})},
        {"mixed swash: the swash mix and back",
         MODEL_HELI,
         0,
         0,
         {NEXT, NEXT, NEXT, NEXT, NEXT, BACK, NEXT, ESC, NEXT, NEXT, NO, ESC, ESC, ESC},
         with(toQuestion,
              {"Swash", "Servos", "Swash", "Servos", "Swash", "Question", "Swash", "Servos", "Type"})},
        {"mechanical swash",
         MODEL_HELI,
         2,
         0,
         {NEXT, NEXT, NEXT, NEXT, NEXT, NO, ESC, ESC},
         with(toQuestion, {"Question", "Servos", "Type"})},
        {"external flybarless unit",
         MODEL_HELI,
         0,
         1,
         {NEXT, NEXT, NEXT, NEXT, NEXT, NO, ESC, ESC},
         with(toQuestion, {"Question", "Servos", "Type"})},
        {"Esc on the question goes back",
         MODEL_AERO,
         0,
         0,
         {NEXT, NEXT, NEXT, NEXT, NEXT, ESC, ESC, ESC},
         with(toQuestion, {"Question", "Servos", "Type"})},
        {"Yes creates",
         MODEL_AERO,
         0,
         0,
         {NEXT, NEXT, NEXT, NEXT, NEXT, YES, KEY_5},
         with(toQuestion, {"Question", "ServoSetup"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        w.keys = c.keys;
        w.onScreen = [&](const std::string& name) {
            if (name == "Images" && w.screens.size() == 2) {
                Model& m = *w.form->workModel;
                m.swashType = c.swashType;
                m.heli = c.heli;
            }
        };
        w.run("Glider", c.type);
        EXPECT_EQ(w.screens, c.screens);
        EXPECT_TRUE(w.typeClosed);
        const bool created = c.keys.size() > 5 && c.screens.back() == "ServoSetup";
        EXPECT_EQ(std::string(config.model.name.text), created ? "Glider" : "");
    }
}
