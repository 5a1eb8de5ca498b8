// The menu-code table and the factories: every code opens the screen of its factory (the form's
// title names the class), carries its caption and icon, and the Lua engine finds the same factory
// under the code's name; the empty choice, the games row and the unused row open nothing.

#include "forms/formimagedata.h"
#include "forms/formsubmenus.h"
#include "forms/menutables.h"
#include "gui/form.h"
#include "runtime/localecpp.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace test_menutable {

namespace {

struct CodeRow {
    int code;
    uint32_t caption;
    const char* screen;   // the class the factory makes; null: none
    const char* luaName;  // null: none
};

const CodeRow codeRows[] = {
    {0, 25, nullptr, nullptr},
    {1, 59, "FormSelectModel", ":selectModel"},
    {2, 60, "FormModelType", ":newModel"},
    {3, 61, "FormBasicProperties", ":basicProps"},
    {4, 338, "FormSwashMix", ":swashMix"},
    {5, 62, "FormFunctionAssignment", ":funcAssign"},
    {6, 63, "FormServoAssignment", ":servoAssign"},
    {7, 64, "FormServoParams", ":servoSetup"},
    {8, 65, "FormFlightMode", ":fMode"},
    {9, 361, "FormDigitalTrim", ":digiTrim"},
    {10, 66, "FormFlightTrim", ":fmTrim"},
    {11, 67, "FormDrExpo", ":drExpo"},
    {12, 70, "FormFuncCurveDisplay", ":funcCurve"},
    {13, 339, "FormGyro2", ":gyro"},
    {14, 367, "FormDifferential", ":diff"},
    {15, 384, "FormVTail", ":vTail"},
    {16, 385, "FormAilevator", ":ailevator"},
    {17, 386, "FormDelta", ":delta"},
    {18, 441, "FormAirbrake", ":airbrake"},
    {19, 68, "FormMixer", ":mixer"},
    {20, 357, "FormAdvancedProperties", ":otherProps"},
    {21, 77, "FormSwitches", ":switches"},
    {22, 356, "FormLogicSwitches", ":logSw"},
    {23, 372, "FormEventSound", ":soundEvent"},
    {24, 71, "FormTimers", ":timers"},
    {25, 354, "FormAlarms", ":alarms"},
    {26, 72, "FormSensorSetup", ":sensors"},
    {27, 73, "FormDisplayedTimers", ":dispSensors"},
    {28, 74, "FormConfig", ":config"},
    {29, 232, "FormInputs", ":inputs"},
    {30, 233, "FormInputs2", nullptr},
    {31, 79, "FormReceiverOutput", ":rxOutput"},
    {32, 378, "FormSystemSound", ":sysSound"},
    {33, 75, "FormServoTest", ":servoTest"},
    {34, 78, "FormTrainer", ":trainer"},
    {35, 115, "(untitled)", ":trim"},           // the trim pop-up has no title
    {36, 267, "User Menu Setup", ":userMenu"},  // the real screen shows its own title
    {37, 347, "FormAudioPlayer", ":audioPlayer"},
    {38, 395, "FormVandrel", ":vandrel"},
    {39, 310, "FormUsb", ":usb"},
    {40, 58, "FormInfo", ":info"},
    {41, 450, "FormVario", ":vario"},
    {42, 456, "FormSoundVolume", ":soundVolume"},
    {43, 461, "FormThrottleLimit", ":throLimit"},
    {44, 474, "FormVoiceOutput", ":voiceOutput"},
    {45, 505, "FormSnapRoll", ":snapRoll"},
    {46, 497, "FormSequencer", ":sequencer"},
    {47, 510, nullptr, ":games"},
    {48, 484, "FormAccelerometer", ":accelerometer"},
    {49, 517, "FormPowerSwitchSetting", nullptr},
    {50, 56, "FormDataAnalyzer", ":dataAnalyzer"},
    {51, 548, "FormDevices", ":devExplorer"},
    {52, 342, "FormGovernor", ":governor"},
    {53, 563, "FormWizard", ":heliWizard"},
    {54, 0, nullptr, nullptr},
    {55, 604, "FormSoundOfControl", ":soundControl"},
    {56, 606, "FormTelemetryControl", ":telControl"},
};

// The title of the form a factory makes ("" for none); the form is deleted again.
std::string openedTitle(Link::Factory factory)
{
    if (!factory)
        return "";
    std::unique_ptr<Form> form(factory(nullptr));
    return form ? (form->title ? form->title->text : "(untitled)") : "";
}

Link::Factory luaFactory(const char* name)
{
    for (const MenuAppName& app : MenuAppNames)
        if (std::strcmp(app.name, name) == 0)
            return app.factory;
    return nullptr;
}

}  // namespace

TEST(MenuTable, EveryCodeOpensItsScreenWithItsCaptionAndLuaName)
{
    ASSERT_EQ(std::size(codeRows), size_t(MENU_CODES));
    // Built screens whose title is their menu caption.
    static const int TITLED_BY_CAPTION[]
        = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18, 20,
           21, 22, 24, 26, 27, 28, 29, 30, 31, 33, 34, 37, 39, 40, 43, 48, 49,
           2,
           19};
    for (const CodeRow& row : codeRows) {
        SCOPED_TRACE("code " + std::to_string(row.code));
        // Screens already built show their own title; the placeholders show their class name.
        std::string expected = row.screen ? row.screen : "";
        if (row.code == 36)
            expected = Locale::get(267)->text;
        else if (std::count(std::begin(TITLED_BY_CAPTION), std::end(TITLED_BY_CAPTION), row.code))
            expected = Locale::get(row.caption)->text;  // its caption is its title
        EXPECT_EQ(openedTitle(MenuCodes[row.code]), expected);
        EXPECT_EQ(MenuLabels[row.code], row.caption);
        const bool unused = row.code == MENU_CODE_UNUSED || row.code == MENU_CODE_EMPTY;
        EXPECT_EQ(MenuIcons[row.code] == nullptr, unused);
        EXPECT_EQ(menuCodeUsed(row.code), row.code != MENU_CODE_UNUSED);
        if (row.luaName) {
            EXPECT_EQ(luaFactory(row.luaName), MenuCodes[row.code]) << row.luaName;
        }
        // The row a user menu shows for the code: caption, factory and icon of the table.
        std::unique_ptr<Link> link(menuLink(row.code));
        EXPECT_EQ(link->factory, MenuCodes[row.code]);
        EXPECT_EQ(link->image, MenuIcons[row.code]);
        EXPECT_STREQ(link->caption.text, row.code == MENU_CODE_UNUSED ? "" : Locale::get(row.caption)->text);
    }
    EXPECT_STREQ(Locale::get(MenuLabels[0])->text, "...");
    EXPECT_EQ(MenuCodes[MENU_CODE_GAMES](nullptr), nullptr);
}

TEST(MenuTable, CodesPastTheTableGiveAnEmptyRowThatOpensNothing)
{
    for (int code : {-1, 57, 200, 255}) {
        std::unique_ptr<Link> link(menuLink(code));
        EXPECT_EQ(link->factory, nullptr) << code;
        EXPECT_EQ(link->image, nullptr) << code;
        EXPECT_FALSE(menuCodeUsed(code));
    }
}

TEST(MenuTable, LuaNamesAreUniqueAndOpenTheNamedScreens)
{
    std::set<std::string> names;
    for (const MenuAppName& app : MenuAppNames) {
        ASSERT_NE(app.name, nullptr);
        EXPECT_EQ(app.name[0], ':') << app.name;
        EXPECT_TRUE(names.insert(app.name).second) << app.name << " twice";
        EXPECT_NE(app.factory, nullptr) << app.name;
    }
    // The two names without a menu code.
    {
        TempUserDir dir;  // the viewer looks for pictures in the current folder
        std::unique_ptr<Form> viewer(luaFactory(":images")(nullptr));
        EXPECT_NE(dynamic_cast<FormImageData*>(viewer.get()), nullptr);  // it has no title
    }
    EXPECT_EQ(openedTitle(luaFactory(":microphone")), "FormMicrophone");
}

TEST(MenuTable, FactoriesOutsideTheCodeTableOpenTheirScreens)
{
    struct Case {
        Link::Factory factory;
        std::string title;
    };
    const Case cases[] = {
        {FormModelMenu::instance, Locale::get(37)->text},
        {FormFineTuningMenu::instance, Locale::get(54)->text},
        {FormAdvancedMenu::instance, Locale::get(266)->text},
        {FormTimersMenu::instance, Locale::get(55)->text},
        {FormAppMenu::instance, Locale::get(549)->text},
        {FormSystemMenu::instance, Locale::get(57)->text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openedTitle(c.factory), c.title);
    TResetMenu();
}

}  // namespace test_menutable
