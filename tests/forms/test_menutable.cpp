// The menu table: every code carries its caption, icon, factory and Lua name, and its factory
// opens the screen of that code; codes outside the table give an empty row; the Lua engine finds
// every named screen and nothing else; every submenu row names a screen of the table.

#include "forms/formimagedata.h"
#include "forms/formsubmenus.h"
#include "forms/menutables.h"
#include "gui/form.h"
#include "gui/image.h"
#include "runtime/localecpp.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

namespace test_menutable {

namespace {

// What the screen a code opens shows as its title.
enum Title {
    // The window title must equal the Locale text of the row's caption number, so for code 19 the
    // menu row and the opened form both show text 68.
    CAPTION,   // the code's caption
    STAND_IN,  // a stand-in: its class name
    // Applies to code 35 alone: its menu row still carries caption 115, but the form it opens has
    // a null title.
    UNTITLED,  // a pop-up without a title
    // Covers two cases: code 47 has a factory that returns null, while codes 0 and 54 have no
    // factory at all and so never reach expectOpens.
    NO_FORM,   // the code opens no form
};

// One expected line of the menu table, written out by hand so that it does not depend on the table
// under test. A new code needs a new row here, or the size check in the first test stops it.
struct CodeRow {
    int code;
    // A Locale text number. The same number is checked as the table's label, as the text of the
    // user-menu row and, for CAPTION rows, as the title of the form.
    uint32_t caption;
    const Image* icon;
    // Compared with the exact run-time class, so a subclass would not pass: "FormMixer" has 9
    // letters and must give the type name "9FormMixer".
    const char* screen;  // the class of the form the factory makes
    Title title;
    // Null where Lua cannot open the screen by name, which holds for codes 0, 30, 49 and 54.
    const char* luaName;
};

// Listed by code on purpose: a table ordered otherwise must fail here.
const CodeRow codeRows[] = {
    {0, 25, nullptr, nullptr, NO_FORM, nullptr},
    {1, 59, &Images::Select, "FormSelectModel", CAPTION, ":selectModel"},
    {2, 60, &Images::NewModel, "FormModelType", CAPTION, ":newModel"},
    {3, 61, &Images::Basic, "FormBasicProperties", CAPTION, ":basicProps"},
    {4, 338, &Images::Swashmix, "FormSwashMix", CAPTION, ":swashMix"},
    {5, 62, &Images::Function, "FormFunctionAssignment", CAPTION, ":funcAssign"},
    {6, 63, &Images::Servos, "FormServoAssignment", CAPTION, ":servoAssign"},
    {7, 64, &Images::ServoSetup, "FormServoParams", CAPTION, ":servoSetup"},
    {8, 65, &Images::Fmode, "FormFlightMode", CAPTION, ":fMode"},
    {9, 361, &Images::Digitrim, "FormDigitalTrim", CAPTION, ":digiTrim"},
    {10, 66, &Images::Function, "FormFlightTrim", CAPTION, ":fmTrim"},
    {11, 67, &Images::Expo, "FormDrExpo", CAPTION, ":drExpo"},
    {12, 70, &Images::CurveIcon, "FormFuncCurveDisplay", CAPTION, ":funcCurve"},
    {13, 339, &Images::Gyro, "FormGyro2", CAPTION, ":gyro"},
    {14, 367, &Images::Diff, "FormDifferential", CAPTION, ":diff"},
    {15, 384, &Images::VTailIcon, "FormVTail", CAPTION, ":vTail"},
    {16, 385, &Images::Ailevator, "FormAilevator", CAPTION, ":ailevator"},
    {17, 386, &Images::Delta, "FormDelta", CAPTION, ":delta"},
    {18, 441, &Images::Butterfly, "FormAirbrake", CAPTION, ":airbrake"},
    {19, 68, &Images::Mix, "FormMixer", CAPTION, ":mixer"},
    {20, 357, &Images::Sensors, "FormAdvancedProperties", CAPTION, ":otherProps"},
    {21, 77, &Images::StickSetup, "FormSwitches", CAPTION, ":switches"},
    {22, 356, &Images::LogSw, "FormLogicSwitches", CAPTION, ":logSw"},
    {23, 372, &Images::NoteIcon, "FormEventSound", CAPTION, ":soundEvent"},
    {24, 71, &Images::Timer, "FormTimers", CAPTION, ":timers"},
    {25, 354, &Images::Alarm, "FormAlarms", CAPTION, ":alarms"},
    {26, 72, &Images::Sensors, "FormSensorSetup", CAPTION, ":sensors"},
    {27, 73, &Images::MainScreen, "FormDisplayedTimers", CAPTION, ":dispSensors"},
    {28, 74, &Images::Config, "FormConfig", CAPTION, ":config"},
    {29, 232, &Images::StickSetup, "FormInputs", CAPTION, ":inputs"},
    {30, 233, &Images::StickSetup, "FormInputs2", CAPTION, nullptr},
    {31, 79, &Images::Servos, "FormReceiverOutput", CAPTION, ":rxOutput"},
    {32, 378, &Images::NoteIcon, "FormSystemSound", CAPTION, ":sysSound"},
    {33, 75, &Images::Function, "FormServoTest", CAPTION, ":servoTest"},
    {34, 78, &Images::Wireless, "FormTrainer", CAPTION, ":trainer"},
    {35, 115, &Images::Digitrim, "FormTrim", UNTITLED, ":trim"},
    {36, 267, &Images::Basic, "FormUserMenu", CAPTION, ":userMenu"},
    {37, 347, &Images::Player, "FormAudioPlayer", CAPTION, ":audioPlayer"},
    {38, 395, &Images::Vandrel, "FormVandrel", CAPTION, ":vandrel"},
    {39, 310, &Images::Usb, "FormUsb", CAPTION, ":usb"},
    {40, 58, &Images::Info, "FormInfo", CAPTION, ":info"},
    {41, 450, &Images::VarioIcon, "FormVario", CAPTION, ":vario"},
    {42, 456, &Images::Volume, "FormSoundVolume", CAPTION, ":soundVolume"},
    {43, 461, &Images::ThroLimit, "FormThrottleLimit", CAPTION, ":throLimit"},
    {44, 474, &Images::Voice, "FormVoiceOutput", CAPTION, ":voiceOutput"},
    {45, 505, &Images::Snaproll, "FormSnapRoll", CAPTION, ":snapRoll"},
    {46, 497, &Images::Sequencer, "FormSequencer", CAPTION, ":sequencer"},
    {47, 510, &Images::Games, nullptr, NO_FORM, ":games"},
    {48, 484, &Images::Gyro, "FormAccelerometer", CAPTION, ":accelerometer"},
    {49, 517, &Images::Wireless, "FormPowerSwitchSetting", CAPTION, nullptr},
    {50, 56, &Images::DataAnalyzer, "FormDataAnalyzer", CAPTION, ":dataAnalyzer"},
    {51, 548, &Images::DevExplorer, "FormDevices", CAPTION, ":devExplorer"},
    {52, 342, &Images::Swashmix, "FormGovernor", CAPTION, ":governor"},
    {53, 563, &Images::Fmode, "FormWizard", CAPTION, ":heliWizard"},
    {54, 0, nullptr, nullptr, NO_FORM, nullptr},
    {55, 604, &Images::NoteIcon, "FormSoundOfControl", CAPTION, ":soundControl"},
    {56, 606, &Images::Function, "FormTelemetryControl", CAPTION, ":telControl"},
};

// The form a factory makes, checked for its class and title; the form is deleted again.
void expectOpens(Link::Factory factory, const CodeRow& row)
{
    // A failed ASSERT leaves only this helper, so the calling loop still goes on to the next code.
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<Form> form(factory(nullptr));
    // The factory itself must exist here; it is its result that must be null, as for the games
    // row.
    if (row.title == NO_FORM) {
        EXPECT_EQ(form, nullptr);
        return;
    }
    // Has to be fatal, because the lines below dereference the form.
    ASSERT_NE(form, nullptr);
    // The mangled name of a class outside any namespace: its length, then the name.
    EXPECT_EQ(typeid(*form).name(), std::to_string(std::strlen(row.screen)) + row.screen);
    // A form without a title reads as an empty string, so a missing title shows up as a failed
    // comparison instead of a null access.
    const std::string title = form->title ? form->title->text : "";
    switch (row.title) {
    case CAPTION:
        EXPECT_EQ(title, Locale::get(row.caption)->text);
        break;
    case STAND_IN:
        EXPECT_EQ(title, row.screen);
        break;
    default:
        // The title pointer itself must be null; a title object holding empty text would fail.
        EXPECT_EQ(form->title, nullptr);
    }
}

}  // namespace

// Walks the codes in order and holds each table entry against its hand-written row, then against
// the three ways to reach it: its factory, its Lua name and the link a user menu shows.
TEST(MenuTable, EveryCodeOpensItsScreenWithItsCaptionIconAndLuaName)
{
    // Must come before the loop, which indexes codeRows by code and would otherwise run past its
    // end.
    ASSERT_EQ(std::size(codeRows), size_t(MENU_CODES));
    for (int code = 0; code < MENU_CODES; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        // Ties the position in codeRows to the code, so a row inserted or swapped by mistake stops
        // the test here instead of giving a string of misleading mismatches.
        ASSERT_EQ(codeRows[code].code, code);
        const CodeRow& row = codeRows[code];
        const MenuScreen& screen = menuScreen(code);
        EXPECT_EQ(screen.label, row.caption);
        EXPECT_EQ(screen.icon, row.icon);
        if (row.luaName) {
            EXPECT_STREQ(screen.luaName, row.luaName);
            // The lookup by name must return the very factory of the table entry, not just one
            // that makes a similar form.
            EXPECT_EQ(menuAppFactory(row.luaName), screen.factory);
        } else {
            EXPECT_EQ(screen.luaName, nullptr);
        }
        // These two codes must have a null factory. Games is not among them: it has a factory,
        // which expectOpens then expects to return no form.
        const bool empty = code == MENU_CODE_EMPTY || code == MENU_CODE_UNUSED;
        if (empty)
            EXPECT_EQ(screen.factory, nullptr);
        else
            expectOpens(screen.factory, row);
        // The empty choice counts as a used code although it opens nothing; only the unused one is
        // reported as not used.
        EXPECT_EQ(menuCodeUsed(code), code != MENU_CODE_UNUSED);
        // The row a user menu shows for the code: caption, factory and icon of the table.
        std::unique_ptr<Link> link(menuLink(code));
        EXPECT_EQ(link->factory, screen.factory);
        EXPECT_EQ(link->image, screen.icon);
        // The unused code has caption number 0, which is not looked up: its row must show an empty
        // text.
        EXPECT_STREQ(link->caption.text, code == MENU_CODE_UNUSED ? "" : Locale::get(row.caption)->text);
    }
    EXPECT_STREQ(Locale::get(menuScreen(MENU_CODE_EMPTY).label)->text, "...");
    // The remembered menu rows are global and outlive the forms, so they are cleared for tests
    // that run later in the same process.
    TResetMenu();
}

TEST(MenuTable, CodesPastTheTableGiveAnEmptyRowThatOpensNothing)
{
    // MENU_CODES and MENU_SCREENS - 1 are valid indexes for menuScreen and do hold screens, yet
    // they are not menu codes, so menuLink must refuse them just like -1 or 255.
    for (int code : {-1, MENU_CODES, MENU_SCREENS - 1, MENU_SCREENS, 200, 255}) {
        // A row object comes back even for a bad code, so a user menu that holds one keeps its
        // number of rows.
        std::unique_ptr<Link> link(menuLink(code));
        EXPECT_EQ(link->factory, nullptr) << code;
        EXPECT_EQ(link->image, nullptr) << code;
        EXPECT_STREQ(link->caption.text, "") << code;
        EXPECT_FALSE(menuCodeUsed(code)) << code;
    }
    // The limit here is MENU_SCREENS, not MENU_CODES. The function returns a reference, so an
    // index outside the table must still yield an entry, one with no factory.
    for (int index : {-1, MENU_SCREENS, 255})
        EXPECT_EQ(menuScreen(index).factory, nullptr) << index;
}

TEST(MenuTable, LuaNamesAreUniqueAndOpenTheNamedScreens)
{
    std::set<std::string> names;
    // Runs to MENU_SCREENS so that the screens after the last menu code are covered too.
    for (int index = 0; index < MENU_SCREENS; ++index) {
        const MenuScreen& screen = menuScreen(index);
        if (!screen.luaName)
            continue;
        EXPECT_EQ(screen.luaName[0], ':') << screen.luaName;
        // The second member of insert's result is false for a name already in the set, which is
        // how a duplicate is caught.
        EXPECT_TRUE(names.insert(screen.luaName).second) << screen.luaName << " twice";
        EXPECT_NE(screen.factory, nullptr) << screen.luaName;
    }
    // 57 codes less the 4 without a name give 53, and ":images" and ":microphone" make 55.
    EXPECT_EQ(names.size(), 55u);
    // Near misses of a real name: no colon, a lower-case m, a trailing space. The match has to be
    // exact and over the whole name.
    for (const char* unknown : {"", ":", "selectModel", ":selectmodel", ":selectModel ", ":nothing"})
        EXPECT_EQ(menuAppFactory(unknown), nullptr) << unknown;
    // The two names without a menu code.
    {
        TempUserDir dir;  // the viewer looks for pictures in the current folder
        // Declared after dir, so the form is destroyed before the folder object is.
        std::unique_ptr<Form> viewer(menuAppFactory(":images")(nullptr));
        EXPECT_NE(dynamic_cast<FormImageData*>(viewer.get()), nullptr);  // it has no title
    }
    // Only the caption, class and title kind are read by expectOpens; the code 0 and the null icon
    // are fillers.
    expectOpens(menuAppFactory(":microphone"), {0, 643, nullptr, "FormMicrophone", CAPTION, nullptr});
}

// Checks the submenu lists against the screen table, and gathers the screens they name to prove at
// the end that those without a menu code can be reached.
TEST(MenuTable, EverySubmenuRowNamesAScreenOfTheTable)
{
    std::set<int> named;
    for (int menu = 0; menu < SUB_MENUS; ++menu) {
        int count = 0;
        const SubMenuRow* rows = subMenuRows(menu, &count);
        ASSERT_GT(count, 0) << menu;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("menu " + std::to_string(menu) + " row " + std::to_string(i));
            const int index = rows[i].screen;
            ASSERT_LT(index, MENU_SCREENS);
            // A row may point past the codes, but within them it must be neither the unused code
            // nor the empty choice.
            EXPECT_TRUE(index >= MENU_CODES || (menuCodeUsed(index) && index != MENU_CODE_EMPTY));
            const MenuScreen& screen = menuScreen(index);
            EXPECT_NE(screen.label, 0u);
            EXPECT_NE(screen.icon, nullptr);
            EXPECT_NE(screen.factory, nullptr);
            named.insert(index);
        }
    }
    // Starts at -1 so that the 0 expected below proves the function wrote the count for a menu
    // number out of range.
    int none = -1;
    EXPECT_EQ(subMenuRows(SUB_MENUS, &none), nullptr);
    EXPECT_EQ(none, 0);
    // A screen without a code is reached from a submenu.
    for (int index = MENU_CODES; index < MENU_SCREENS; ++index)
        EXPECT_TRUE(named.count(index)) << index;
}

// The six submenus have no menu code, so the table loop above does not reach their factories; here
// each is run directly and recognised by its title.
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
    for (const Case& c : cases) {
        std::unique_ptr<Form> form(c.factory(nullptr));
        EXPECT_STREQ(form->title->text, c.title.c_str());
    }
    TResetMenu();
}

}  // namespace test_menutable
