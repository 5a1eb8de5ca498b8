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
#include "luaprobe.h"
#include "model/config.h"
#include "model/functioncodes.h"
#include "model/model_save_load.h"
#include "model/model_timer.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test_formmodeltype {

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

using formharness::statusText;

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
    // Called when a screen comes on top; the keys it gives are pressed first, 120 ms apart.
    std::function<std::vector<uint32_t>(const std::string&)> onScreen;
    std::function<void(FormModelType&)> beforeOpen;  // after the constructor, before addForm
    std::function<void()> everyPause;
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
            if (beforeOpen)
                beforeOpen(*form);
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
            if (everyPause)
                everyPause();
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
            uint32_t at = h.now() + KEY_DELAY;
            if (onScreen)
                at = formharness::tap(h, at, onScreen(name));
            if (next < keys.size())
                h.press(keys[next++], at, 40);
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

TEST(FormModelType, AShortMenuPressOpensItsHelpPage)
{
    Harness h;
    formharness::tap(h, 200, {KEY_MENU});
    h.run(FormModelType::instance(nullptr), 40);
    EXPECT_EQ(formharness::helpPageAsked(), 52);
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
            return std::vector<uint32_t>();
        };
        w.run("Glider", c.type);
        EXPECT_EQ(w.screens, c.screens);
        EXPECT_TRUE(w.typeClosed);
        const bool created = c.keys.size() > 5 && c.screens.back() == "ServoSetup";
        EXPECT_EQ(std::string(config.model.name.text), created ? "Glider" : "");
    }
}

TEST(FormModelType, F5TurnsActiveOnceANameIsTypedAndATypeChosen)
{
    Harness h;
    // Enter on the name opens the text entry: one character ("B"), Enter, Ok. Then down to the
    // types, into the row, Enter on "Aero".
    const uint32_t typed = formharness::tap(h, 200, {KEY_ENTER, KEY_UP, KEY_ENTER, KEY_5});
    const uint32_t chosen = formharness::tap(h, typed + 200, {KEY_UP, KEY_ENTER, KEY_ENTER});
    FormModelType* form = new FormModelType();
    std::vector<int32_t> styles;  // F5's style: at the start, with the name, with the type too
    std::string nameAfterF5;
    h.press(KEY_5, chosen + 600, 40);
    h.onPause = [&] {
        if (h.now() == 160 || h.now() == typed + 100 || h.now() == chosen + 100)
            styles.push_back(form->softButtons[4].type);
        if (h.now() == chosen + 100) {
            EXPECT_TRUE(h.saveFrame("formmodeltype_ready"));
        }
        if (dynamic_cast<FormImageSettings*>(Harness::top()) && nameAfterF5.empty()) {
            nameAfterF5 = form->workModel->name.text;
            h.press(KEY_ESC, h.now() + 200, 40);  // back to the type form
            h.press(KEY_ESC, h.now() + 500, 40);  // out of the types row
            h.press(KEY_ESC, h.now() + 800, 40);  // and the form closes
        }
    };
    h.run(form, int((chosen + 2000) / Harness::TICK_MS));
    EXPECT_EQ(styles, (std::vector<int32_t>{SOFTKEY_IMAGE, SOFTKEY_IMAGE, SOFTKEY_ICON_ALT}));
    EXPECT_EQ(nameAfterF5, "B");
    EXPECT_EQ(Harness::top(), nullptr);
}

TEST(FormModelType, F5WithoutANameOrATypeDoesNothing)
{
    struct Case {
        const char* name;
        bool typeChecked;
    };
    const Case cases[] = {{"", true}, {"Glider", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.typeChecked));
        Wizard w;
        w.keys = {KEY_5};
        w.h.press(KEY_ESC, 800, 40);
        w.beforeOpen = [&](FormModelType& f) {
            f.nameBox->text.assign(c.name);
            f.aeroButton->checked = c.typeChecked;
        };
        std::string copied = "?";
        w.everyPause = [&] {
            if (w.h.now() == 600)
                copied = w.form->workModel->name.text;
        };
        w.run(nullptr);
        // F5 answered nothing, Esc closed the form; the name was still copied.
        EXPECT_EQ(w.screens, (std::vector<std::string>{"Type"}));
        EXPECT_TRUE(w.typeClosed);
        EXPECT_EQ(copied, c.name);
    }
}

// ---- the working model ---------------------------------------------------------------------------

std::vector<int16_t> servoCodes(const Model& m)
{
    std::vector<int16_t> codes;
    for (int i = 0; i < m.servos.count; i++)
        codes.push_back(m.servos.data[i].servoCode);
    return codes;
}

TEST(FormModelType, ATypeChangeClearsTheEarlierRunWhileTheSameTypeKeepsIt)
{
    struct Case {
        const char* name;
        int32_t secondType;
        bool kept;
    };
    const Case cases[] = {{"same type", MODEL_AERO, true}, {"another type", MODEL_GENERAL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        // Through the functions (completed by the defaults) to the servos: Auto, Yes, then Esc
        // leaves; on the type form the type is chosen again and F5 shows the images step.
        w.keys = {KEY_5, KEY_5, KEY_5, KEY_5, KEY_3, KEY_5, KEY_ESC, KEY_5, KEY_ESC, KEY_ESC};
        size_t functionsLeft = 0, functionsAgain = 99;
        std::vector<int16_t> codesLeft, codesAgain;
        w.onScreen = [&](const std::string& name) {
            if (w.screens.size() < 8)
                return std::vector<uint32_t>();
            Model& m = *w.form->workModel;
            if (name == "Type" && w.screens.size() == 8) {
                functionsLeft = m.functions.count;
                codesLeft = servoCodes(m);
                Buttonbox* b = w.form->typeButton(c.secondType - MODEL_AERO);
                b->parent->check(b);
            }
            if (name == "Images" && w.screens.size() == 9) {
                functionsAgain = m.functions.count;
                codesAgain = servoCodes(m);
            }
            return std::vector<uint32_t>();
        };
        w.run("Glider", MODEL_AERO);
        ASSERT_EQ(w.screens,
                  (std::vector<std::string>{"Type", "Images", "Basic", "Functions", "Servos", "Question",
                                            "Servos", "Type", "Images", "Type"}));
        EXPECT_GT(functionsLeft, 0u);
        EXPECT_GT(*std::max_element(codesLeft.begin(), codesLeft.end()), 0);  // "Auto" assigned them
        if (c.kept) {
            EXPECT_EQ(functionsAgain, functionsLeft);
            EXPECT_EQ(codesAgain, codesLeft);
        } else {
            EXPECT_EQ(functionsAgain, 0u);
            EXPECT_EQ(codesAgain, std::vector<int16_t>(codesAgain.size(), -1));  // every output unassigned
        }
    }
}

TEST(FormModelType, CreationMakesTheModelCurrentSavesItAndReturnsToTheMainScreen)
{
    struct Case {
        const char* name;
        int32_t type;
        std::vector<uint32_t> keys;
        int flightModes;
    };
    const Case cases[] = {
        {"aeroplane", MODEL_AERO, {KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5}, 1},
        {"helicopter", MODEL_HELI, {KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        w.keys = c.keys;
        bool accessHeld = false;
        bool setupOfCurrent = false;
        w.onScreen = [&](const std::string& name) {
            accessHeld |= modelEditing;
            if (name == "ServoSetup")
                setupOfCurrent = !w.form->workModel && std::string(config.model.name.text) == "Glider";
            return std::vector<uint32_t>();
        };
        w.run("Glider", c.type);
        EXPECT_EQ(w.screens.back(), "ServoSetup");
        EXPECT_TRUE(w.typeClosed);  // the main screen is on top again
        EXPECT_FALSE(accessHeld);   // no step opened inside a model access
        EXPECT_TRUE(setupOfCurrent);

        const Model& m = config.model;
        EXPECT_EQ(m.modelType, c.type);
        EXPECT_EQ(m.creationFlags & (CREATION_WIZARD_NEW | CREATION_WIZARD_CREATED), CREATION_WIZARD_CREATED);
        ASSERT_EQ(m.flightModeCount, c.flightModes);
        if (c.flightModes == 2) {
            EXPECT_STREQ(m.flightModes[1].label.text, Locale::get(MSG_AUTOROTATION)->text);
        }
        EXPECT_STREQ(m.filename, "0001Glid.jsn");
        EXPECT_TRUE(readFile("Model/0001Glid.jsn").contains("\"Glider\""));
        EXPECT_TRUE(readFile("Config.jsn").contains("0001Glid.jsn"));
        EXPECT_EQ(config.colorProfile, m.colorP2);  // the new model's colours, applied last
    }
}

// Each type made through every step (servos by "Auto") reads back as it was made: the file written
// again from the loaded model is the created one, and the gear stays a switch-only function.
TEST(FormModelType, ANewModelOfEveryTypeReadsBackAsItWasMade)
{
    struct Case {
        const char* name;
        int32_t type;
        std::function<void(Model&)> properties;  // as the basic-properties step would leave them
    };
    const Case cases[] = {
        {"aeroplane with flaps, brakes, gear and three gyros", MODEL_AERO,
         [](Model& m) {
             m.wingType = 2;
             m.tailType = 1;
             m.airbrakeServos = 2;
             m.gearServos = 2;
             m.gyroFlags |= GYRO_GYRO1 | GYRO_GYRO2 | GYRO_GYRO3;
         }},
        {"glider without tail or motor", MODEL_AERO,
         [](Model& m) {
             m.wingType = 4;
             m.tailType = 5;
             m.motorCount = 0;
         }},
        {"helicopter with governor", MODEL_HELI, [](Model& m) { m.gyroFlags |= GYRO_GOVERNOR | GYRO_GYRO2; }},
        {"copter with gear and gimbal", MODEL_COPTER,
         [](Model& m) {
             m.gearServos = 1;
             m.gimbal = 2;
             m.gyroFlags |= GYRO_GYRO1;
         }},
        {"general", MODEL_GENERAL, [](Model&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        w.keys = {KEY_5, KEY_5, KEY_5, KEY_5, KEY_3, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5};
        w.onScreen = [&](const std::string& name) {
            if (name == "Images")
                c.properties(*w.form->workModel);
            return std::vector<uint32_t>();
        };
        w.run("Round", c.type);
        ASSERT_EQ(w.screens.back(), "ServoSetup");
        const std::string made = std::string("Model/") + config.model.filename;

        Model loaded(24);
        ASSERT_EQ(loaded.load(config.model.filename, false), 0);
        if (const ModelFunction* gear = loaded.getFunctionById(FUNC_GEAR)) {
            EXPECT_EQ(gear->control.flags & (SWITCH_PROP_ALLOWED | SWITCH_PROPORTIONAL), 0);
        }
        std::strcpy(loaded.filename, "again.jsn");
        loaded.runState = 1;
        ASSERT_EQ(loaded.save(true), 0);
        QByteArray first = readFile(made.c_str());
        first.replace(config.model.filename, "again.jsn");
        EXPECT_EQ(readFile("Model/again.jsn"), first);
    }
}

// Twenty characters fit the box; in wide characters they do not fit the model's name. A first run
// named "Glider" is left at the images step, then the name is retyped and the model created.
TEST(FormModelType, ANameOfWideCharactersIsCutAtACharacterBoundaryToFitTheName)
{
    auto repeat = [](const char* c, int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += c;
        return s;
    };
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"four-byte characters: fifteen of them", repeat("\xF0\x9F\x98\x80", 20),
         repeat("\xF0\x9F\x98\x80", 15)},
        {"three-byte characters: all twenty", repeat("\xE6\x97\xA5", 20), repeat("\xE6\x97\xA5", 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        w.keys = {KEY_5, KEY_ESC, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5};
        w.onScreen = [&](const std::string& name) {
            if (name == "Type" && w.screens.size() == 3)
                w.form->nameBox->text.assign(c.typed.c_str());
            return std::vector<uint32_t>();
        };
        w.run("Glider", MODEL_AERO);
        ASSERT_EQ(w.screens.back(), "ServoSetup");
        EXPECT_EQ(std::string(config.model.name.text), c.kept);
        Model saved(24);
        ASSERT_EQ(saved.load(config.model.filename, false), 0);
        EXPECT_EQ(std::string(saved.name.text), c.kept);
    }
}

TEST(FormModelType, AFailedSaveAfterTheCreationIsShownAndTheModelStaysCurrentAndChanged)
{
    Wizard w;
    QFile blocker("Model");  // a file where the model folder goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.keys = {KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5, KEY_5};
    std::string shown;
    bool changed = false;
    w.onScreen = [&](const std::string& name) {
        if (name == "ServoSetup") {
            shown = statusText();
            changed = config.model.modelChanged != 0;
        }
        return std::vector<uint32_t>();
    };
    w.run("Glider", MODEL_AERO);
    EXPECT_EQ(w.screens.back(), "ServoSetup");  // the wizard went on to the servo set-up
    EXPECT_EQ(shown, Locale::get(resultMessage(MODEL_RENAME_FAILED))->text);
    EXPECT_TRUE(changed);
    EXPECT_STREQ(config.model.name.text, "Glider");
    EXPECT_FALSE(readFile("Config.jsn").contains("Glid"));  // never naming a file not written
}

TEST(FormModelType, LeavingTheStepsPutsBackTheCurrentModelsColours)
{
    Wizard w;
    SetColorProfile(0);  // the list of profiles is filled when one is first applied
    config.model.colorP2 = uint8_t(GetColorProfile(0)->id);
    config.setColorProfile(config.model.colorP2);
    const ColorProfile* shownInStep = nullptr;
    w.keys = {KEY_5, KEY_ESC, KEY_ESC};
    w.onScreen = [&](const std::string& name) {
        if (name == "Images")  // down to the profile row, one profile on
            return std::vector<uint32_t>{KEY_UP, KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER};
        return std::vector<uint32_t>();
    };
    uint8_t chosen = 0;
    w.everyPause = [&] {
        if (dynamic_cast<FormImageSettings*>(Harness::top())) {
            shownInStep = CurrentProfile;
            chosen = w.form->workModel->colorP2;
        }
    };
    w.run();
    ASSERT_EQ(w.screens, (std::vector<std::string>{"Type", "Images", "Type"}));
    EXPECT_EQ(shownInStep, GetColorProfile(1));  // the step showed the working model's choice
    EXPECT_EQ(chosen, uint8_t(GetColorProfile(1)->id));
    EXPECT_EQ(CurrentProfile, GetColorProfile(0));
}

// ---- the first tick's save and the lock ----------------------------------------------------------

TEST(FormModelType, TheFirstTickSavesTheCurrentModelBeforeTheSteps)
{
    struct Case {
        const char* name;
        bool loaded;
        bool blocked;  // a folder stands where the model file goes
        const char* fileHolds;
        std::string status;
    };
    const std::string failed = Locale::get(resultMessage(MODEL_RENAME_FAILED))->text;
    const Case cases[] = {
        {"loaded model", true, false, "Changed", ""},
        {"first start", false, false, nullptr, ""},
        {"save fails", true, true, nullptr, failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        if (c.loaded) {
            loadCurrentTestModel();
            config.model.name.assign("Changed");
        }
        if (c.blocked) {
            ASSERT_TRUE(QFile::remove("Model/0001Test.jsn"));
            ASSERT_TRUE(QDir().mkdir("Model/0001Test.jsn"));
        }
        w.keys = {KEY_5, KEY_ESC, KEY_ESC};
        QByteArray file;
        QStringList models;
        std::string shown = "?";
        w.onScreen = [&](const std::string& name) {
            if (name == "Images") {
                file = readFile("Model/0001Test.jsn");
                models = QDir("Model").entryList(QDir::Files);
                shown = statusText();
            }
            return std::vector<uint32_t>();
        };
        w.run();
        EXPECT_EQ(w.screens, (std::vector<std::string>{"Type", "Images", "Type"}));  // the wizard went on
        EXPECT_EQ(shown, c.status);
        if (c.fileHolds) {
            EXPECT_TRUE(file.contains(c.fileHolds));
        }
        if (!c.loaded) {
            EXPECT_TRUE(models.isEmpty());
        }
        EXPECT_EQ(timerButtonState, 0);
    }
}

TEST(FormModelType, LeftLockedItSavesNothingAndCloses)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> passwordKeys;
        bool opens;
    };
    // The passphrase typed; the script then gives its Ok, "Yes" on the question after an unlock
    // and Esc on the type form.
    std::vector<uint32_t> unlock = formharness::passphraseKeys(57);
    unlock.pop_back();
    const Case cases[] = {{"stays locked", {}, false}, {"unlocked", unlock, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        loadCurrentTestModel();
        config.model.name.assign("Changed");
        config.lockCode = 57;
        config.model.lua.clear();
        luaprobe::installProbe(config.model);
        ASSERT_EQ(Lua::loadApps(&config.model.lua, false), 0);
        Lua::runStep(Lua::APP_INIT, 1);
        Lua::clearTextLines();
        w.h.clearCalls();
        w.keys = c.opens ? std::vector<uint32_t>{KEY_5, KEY_5, KEY_ESC} : std::vector<uint32_t>{KEY_ESC};
        w.onScreen = [&](const std::string& name) {
            return name == "Password" ? c.passwordKeys : std::vector<uint32_t>();
        };
        bool locked = false, workModel = true;
        w.beforeOpen = [&](FormModelType& f) {
            locked = f.locked;
            if (f.locked) {
                f.timerCallback();  // what its first tick does, were there one
                workModel = f.workModel != nullptr;
            }
        };
        w.run(nullptr);
        EXPECT_EQ(locked, !c.opens);
        const std::vector<std::string> opened = {"Password", "Question", "Type"};
        EXPECT_EQ(w.screens, std::vector<std::string>(opened.begin(), opened.begin() + (c.opens ? 3 : 1)));
        EXPECT_TRUE(w.typeClosed);
        EXPECT_EQ(readFile("Model/0001Test.jsn").contains("Changed"), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(workModel);
        }
        // The applications stop before the passphrase, which starts them again when it closes; so
        // they are stopped once more, and start again when the type form closes, their values kept.
        EXPECT_EQ(luaprobe::keptValue(config.model), luaprobe::KEPT_VALUE);
        EXPECT_EQ(luaprobe::consoleLines(),
                  (std::vector<std::string>{"destroy", "init 0", "destroy", "init 0"}));
        Lua::close();
    }
}

TEST(FormModelType, RecheckOfTheReceiverSwitchOnlyWhenItIsOnAndPaired)
{
    struct Case {
        bool enabled;
        uint32_t id;
        bool recheck;
    };
    const Case cases[] = {{false, 0, false}, {false, 77, false}, {true, 0, false}, {true, 77, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.id));
        Harness h(false);
        Model& m = config.model;
        m.alarmFlags = uint8_t(c.enabled ? m.alarmFlags | ALARM_RCSWITCH_ENABLED
                                         : m.alarmFlags & ~ALARM_RCSWITCH_ENABLED);
        m.rcSwitchId = c.id;
        m.powerSwitchFlags = 0;
        FormModelType form;
        EXPECT_EQ((m.powerSwitchFlags & BIND_RECHECK_REQUESTED) != 0, c.recheck);
        EXPECT_FALSE(modelEditing);
    }
}

}  // namespace test_formmodeltype
