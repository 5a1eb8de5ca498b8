// "Basic Properties" in the harness: aero choices by keys, the helicopter rows by the flybarless
// unit and swash type, stored values past the boxes' ranges, the wizard results, and what
// leaving the menu form opens (nothing after a name change; the status and both assignment forms
// after a wing change). The previews are in test_basicpropertiespreviews.cpp.

#include "formharness.h"
#include "forms/formbasicproperties.h"
#include "forms/formfunctionassignment.h"
#include "forms/formservoassignment.h"
#include "forms/formservoparams.h"
#include "forms/formswashmix.h"
#include "gui/formmanager.h"
#include "gui/frame.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test_formbasicproperties {

using formharness::Harness;
using formharness::tap;

namespace {

Model& freshModel(int32_t type, bool wizard)
{
    Model& m = config.model;
    m.clearFunctions();
    m.modelType = type;
    m.wingType = 0;
    m.tailType = 0;
    m.motorCount = 3;
    m.gearServos = 2;
    m.airbrakeServos = 1;
    m.heli = 0;
    m.swashType = 0;
    m.gyroFlags = GYRO_GYRO2 | GYRO_GYRO3;
    m.mixModeFlags = 0;
    m.creationFlags = wizard ? CREATION_WIZARD_NEW : 0;
    m.name.assign("Trainer");
    return m;
}

// Keys that focus the `row`-th focus stop (0 first, focused when the form opens), then choose `steps`
// options up (negative: down) in place and commit.
std::vector<uint32_t> chooseKeys(int row, int steps)
{
    std::vector<uint32_t> keys(size_t(row), KEY_UP);
    keys.push_back(KEY_ENTER);
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        keys.push_back(steps < 0 ? KEY_DOWN : KEY_UP);
    keys.push_back(KEY_ENTER);
    return keys;
}

}  // namespace

TEST(BasicProperties, KeysWriteTheAeroChoicesAndEveryChangeWritesTheWholeType)
{
    Harness h;
    Model& m = freshModel(MODEL_AERO, true);
    m.gyroFlags = GYRO_GYRO1;
    // Wizard: wing type first, then tail type, engines, airbrakes, gear, gyros 1..3.
    uint32_t at = tap(h, 600, chooseKeys(0, 3));
    at = tap(h, at, {KEY_ESC});
    h.run(new FormBasicProperties(nullptr), int(at / Harness::TICK_MS) + 50);
    EXPECT_EQ(m.wingType, 3);
    EXPECT_EQ(m.tailType, 0);
    EXPECT_EQ(m.motorCount, 3);
    EXPECT_EQ(m.gearServos, 2);
    EXPECT_EQ(m.airbrakeServos, 1);
    EXPECT_EQ(m.gyroFlags & (GYRO_GYRO1 | GYRO_GYRO2 | GYRO_GYRO3), GYRO_GYRO1);  // gyro 2, 3 written back
    EXPECT_EQ(FormManager::instance()->returnValue, 1);                           // Esc is Back in the wizard
    EXPECT_STREQ(m.name.text, "Trainer");  // no name section in the wizard
}

TEST(BasicProperties, StoredValuesPastTheBoxesShowFirstOrClampedAndAreWrittenOnTheFirstChange)
{
    Harness h;
    Model& m = freshModel(MODEL_AERO, true);
    m.wingType = 9;
    m.tailType = -2;
    m.motorCount = 7;
    int shownWing = -1;
    int32_t shownMotors = -1;
    bool untouchedWhileOpen = false;
    h.onPause = [&]() {
        auto* form = dynamic_cast<FormBasicProperties*>(Harness::top());
        if (form && h.now() == 400) {
            shownWing = form->wingBox()->index;
            shownMotors = form->isChanged() ? -2 : 4;
            untouchedWhileOpen = m.wingType == 9 && m.motorCount == 7 && m.tailType == -2;
        }
    };
    // Gear servos (the fifth stop) one up.
    uint32_t at = tap(h, 600, chooseKeys(4, 1));
    at = tap(h, at, {KEY_5});
    h.run(new FormBasicProperties(nullptr), int(at / Harness::TICK_MS) + 50);
    EXPECT_EQ(shownWing, 0);
    EXPECT_EQ(shownMotors, 4);  // nothing counted as changed while only shown
    EXPECT_TRUE(untouchedWhileOpen);
    EXPECT_EQ(m.wingType, 0);
    EXPECT_EQ(m.tailType, 0);
    EXPECT_EQ(m.motorCount, 4);
    EXPECT_EQ(m.gearServos, 3);
    EXPECT_EQ(FormManager::instance()->returnValue, 5);
}

TEST(BasicProperties, HelicopterRowsFollowTheFlybarlessUnitAndTheSwashType)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;  // in the wizard: flybarless, swash, position, ...
        int32_t swashType;
        uint8_t heli;
        bool swashRow, positionRow, angleRow, angleLabel, levers, fourthLever, gyroRows;
        const char* heading;  // null: hidden
        bool gyro23;          // gyros 2 and 3 still on
    };
    const Case cases[] = {
        {"three servos", chooseKeys(2, 1), 0, 0, true, true, true, true, true, false, true,
         "Lever lengths (Servo 1-3):", true},
        {"four servos", chooseKeys(1, 1), 1, 0, true, false, true, false, true, true, true,
         "Lever lengths (Servo 1-4):", true},
        {"mechanical", chooseKeys(1, 2), 2, 0, true, false, false, false, false, false, true, nullptr, true},
        {"the external unit", chooseKeys(0, 1), 2, 1, false, false, false, false, false, false, false,
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel(MODEL_HELI, true);
        FormBasicProperties* form = new FormBasicProperties(nullptr);
        uint32_t at = tap(h, 600, c.keys);
        bool checked = false;
        h.onPause = [&]() {
            if (h.now() != at + 200 || checked)
                return;
            checked = true;
            EXPECT_EQ(form->swashRowOf()->isVisible(), c.swashRow);
            EXPECT_EQ(form->positionRowOf()->isVisible(), c.positionRow);
            EXPECT_EQ(form->angleRowOf()->isVisible(), c.angleRow);
            EXPECT_EQ(form->angleLabelOf()->isVisible(), c.angleLabel);
            EXPECT_TRUE(form->rotationBox()->isVisible());
            EXPECT_EQ(form->leverSectionOf()->isVisible(), c.levers);
            EXPECT_EQ(form->leverBox(3)->isVisible(), c.fourthLever);
            EXPECT_EQ(form->gyroRowOf(1)->isVisible(), c.gyroRows);
            EXPECT_EQ(form->gyroRowOf(2)->isVisible(), c.gyroRows);
            if (c.heading) {
                EXPECT_STREQ(form->leverHeading()->text.text, c.heading);
            }
            EXPECT_TRUE(h.saveFrame(std::string("basicproperties_heli_") + c.name));
        };
        h.run(form, int(at / Harness::TICK_MS) + 30);
        EXPECT_TRUE(checked);
        EXPECT_EQ(m.swashType, c.swashType);
        EXPECT_EQ(m.heli, c.heli);
        EXPECT_EQ((m.gyroFlags & (GYRO_GYRO2 | GYRO_GYRO3)) != 0, c.gyro23);
        // Any helicopter change: one motor, no gear or airbrake servos.
        EXPECT_EQ(m.motorCount, 1);
        EXPECT_EQ(m.gearServos, 0);
        EXPECT_EQ(m.airbrakeServos, 0);
        h.closeAll();
    }
}

// The external unit sets the swash box to mechanical and gyros 2 and 3 to "No". Back on the
// default unit those boxes show what the model holds, and opening one of them for editing and
// closing it unchanged keeps that: the screen and the model stay alike.
TEST(BasicProperties, BoxesTheExternalUnitSetKeepTheirValueWhenEditedAgain)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;  // from the flybarless box: to the box, Enter, Enter
    };
    const Case cases[] = {
        {"swash type", {KEY_UP, KEY_ENTER, KEY_ENTER}},
        {"gyro 2", {KEY_UP, KEY_UP, KEY_UP, KEY_ENTER, KEY_ENTER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel(MODEL_HELI, true);
        FormBasicProperties* form = new FormBasicProperties(nullptr);
        auto* gyro2 = static_cast<Selectbox*>(form->gyroRowOf(1)->children[1]);
        std::vector<uint32_t> keys = chooseKeys(0, 1);  // the external unit
        for (uint32_t k : chooseKeys(0, -1))            // and back to the default one
            keys.push_back(k);
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const uint32_t at = tap(h, 600, keys);
        int shownSwash = -1, shownGyro2 = -1;
        bool leversShown = true;
        h.onPause = [&]() {
            if (h.now() != at + 200)
                return;
            shownSwash = form->swashBox()->index;
            shownGyro2 = gyro2->index;
            leversShown = form->leverSectionOf()->isVisible();
        };
        h.run(form, int(at / Harness::TICK_MS) + 30);
        EXPECT_EQ(m.heli, 0);
        EXPECT_EQ(m.swashType, 2);
        EXPECT_EQ(shownSwash, 2);
        EXPECT_FALSE(leversShown);  // a mechanical swash has no levers
        EXPECT_EQ(m.gyroFlags & GYRO_GYRO2, 0);
        EXPECT_EQ(shownGyro2, 0);
        h.closeAll();
    }
}

TEST(BasicProperties, TheLeverHeadingTurnsFullWidthDigitsToo)
{
    Harness h;
    freshModel(MODEL_HELI, true);
    FormBasicProperties form(nullptr);
    form.leverHeading()->text.assign("\xEF\xBC\x91-\xEF\xBC\x94");  // full-width 1-4
    form.swashBox()->index = 0;
    form.checkButtons();
    EXPECT_STREQ(form.leverHeading()->text.text, "\xEF\xBC\x91-\xEF\xBC\x93");
    form.swashBox()->index = 1;
    form.checkButtons();
    EXPECT_STREQ(form.leverHeading()->text.text, "\xEF\xBC\x91-\xEF\xBC\x94");
}

TEST(BasicProperties, AnUnknownModelTypeGetsNoTypeSectionAndNoHelp)
{
    Harness h;
    freshModel(7, false);
    FormBasicProperties form(nullptr);
    EXPECT_EQ(form.helpPage, 0);
    EXPECT_EQ(form.componentCount(), 1);  // the name section only
    EXPECT_EQ(form.wingBox(), nullptr);
    EXPECT_EQ(form.swashBox(), nullptr);
}

// The boxes take 20 and 32 characters; the name and the label keep 60 and 96 bytes. Wide
// characters are cut at a character boundary to fit instead of the edit being dropped.
TEST(BasicProperties, WideCharacterNamesAndLabelsAreCutToFitInsteadOfDropped)
{
    struct Case {
        const char* name;
        const char* character;    // typed until the box is full
        int nameKept, labelKept;  // characters kept
    };
    const Case cases[] = {
        {"four-byte characters", "\xF0\x9F\x98\x80", 15, 24},
        {"three-byte characters, exactly full", "\xE3\x81\x82", 20, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel(MODEL_AERO, false);
        m.desc.assign("Old label");
        FormBasicProperties form(nullptr);
        std::string name, label;
        for (int i = 0; i < 20; i++)
            name += c.character;
        for (int i = 0; i < 32; i++)
            label += c.character;
        form.nameBox()->text.assign(name.c_str());
        form.updateModel(form.nameBox());
        form.labelBox()->text.assign(label.c_str());
        form.updateModel(form.labelBox());
        const size_t width = std::strlen(c.character);
        EXPECT_EQ(std::string(m.name.text), name.substr(0, width * size_t(c.nameKept)));
        EXPECT_EQ(std::string(m.desc.text), label.substr(0, width * size_t(c.labelKept)));
    }
}

TEST(BasicProperties, LeavingTheMenuFormCompletesTheFunctionsAndAfterAChangeLeadsThroughTheAssignment)
{
    struct Case {
        const char* name;
        bool renameOnly;  // else the wing type changes
        uint32_t leaveKey;
        std::vector<std::string> opened;
        bool statusShown;
    };
    const std::string functions = Locale::get(62)->text;  // "Functions Assignment"
    const std::string servos = Locale::get(63)->text;     // "Servo Assignment"
    const Case cases[] = {
        {"a new name, F5", true, KEY_5, {}, false},
        {"a new name, Esc", true, KEY_ESC, {}, false},
        {"a new wing, Esc", false, KEY_ESC, {functions, servos}, true},
        {"a new wing, F5", false, KEY_5, {functions, servos}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Model& m = freshModel(MODEL_AERO, false);
        FormBasicProperties* form = new FormBasicProperties(nullptr);
        std::vector<std::string> opened;
        std::string status;
        uint32_t formSerial = 0, lastSerial = 0;
        bool renamed = false;
        uint32_t at = 600;
        if (!c.renameOnly)
            at = tap(h, at, chooseKeys(2, 2));  // name, label, wing: two up
        at = tap(h, at + 200, {c.leaveKey});
        const uint32_t leaveAt = at;
        h.onPause = [&]() {
            if (c.renameOnly && !renamed && h.now() == 400) {
                renamed = true;  // as the text entry leaves it
                form->nameBox()->text.assign("Glider");
                form->updateModel(form->nameBox());
            }
            const uint32_t serial = Harness::topSerial();
            if (!formSerial)
                formSerial = serial;
            if (!Harness::top() || serial == formSerial || serial == lastSerial)
                return;
            // A form opened above: note it, read the status line and close it with F5.
            lastSerial = serial;
            opened.push_back(Harness::top()->title ? Harness::top()->title->text : "");
            if (status.empty())
                status = Form::statusMessage.text;
            h.press(KEY_5, h.now() + 200, 40);
        };
        h.run(form, int(leaveAt / Harness::TICK_MS) + 200);
        EXPECT_EQ(Harness::top(), nullptr);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(status == Locale::get(MSG_CHECK_ASSIGNMENT)->text, c.statusShown) << status;
        // The function list is completed either way.
        EXPECT_NE(m.getFunctionById(1), nullptr);
        EXPECT_NE(m.getFunctionById(4), nullptr);
        if (c.renameOnly) {
            EXPECT_STREQ(m.name.text, "Glider");
        } else {
            EXPECT_EQ(m.wingType, 2);
            EXPECT_NE(m.getFunctionById(FUNC_FLAP), nullptr);  // the flap the new wing calls for
        }
        EXPECT_EQ(FormManager::instance()->returnValue, 0);
    }
}

TEST(BasicProperties, ShortMenuOpensTheHelpPageOfTheModelTypeAndOfTheOtherScreens)
{
    struct Case {
        int32_t type;
        std::function<Form*()> make;
        int page;
    };
    const Case cases[] = {
        {MODEL_AERO, [] { return new FormBasicProperties(nullptr); }, 9},
        {MODEL_HELI, [] { return new FormBasicProperties(nullptr); }, 10},
        {MODEL_COPTER, [] { return new FormBasicProperties(nullptr); }, 11},
        {MODEL_GENERAL, [] { return new FormBasicProperties(nullptr); }, 12},
        {7, [] { return new FormBasicProperties(nullptr); }, 0},
        {MODEL_HELI, [] { return new FormSwashMix(nullptr); }, 71},
        {MODEL_AERO, [] { return new FormServoParams(nullptr); }, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Harness h;
        freshModel(c.type, false);
        tap(h, 100, {KEY_MENU});
        tap(h, 500, {KEY_ESC});
        h.run(c.make(), 60);
        EXPECT_EQ(formharness::helpPageAsked(), c.page);
    }
}

}  // namespace test_formbasicproperties
