/*
 * Builds the model, fine tuning, advanced, timers, applications and system menus from static
 * tables of rows. Each constructor takes a snapshot of the model's facts and passes it with its
 * table to addRows, which skips the rows whose predicate rejects those facts. finishBuild must
 * come after that, as it appends the Lua links and restores the remembered focus over the complete
 * list. The model menu is also rebuilt while open, because the screens behind its rows can change
 * the very facts its rows depend on.
 */
#include "forms/formsubmenus.h"

#include "forms/menutables.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/functioncodes.h"
#include "runtime/localecpp.h"

#include <cstring>
#include <iterator>

// Copies what the row predicates need between startEditing and finishEditing, so the predicates
// work on the copy and not on the live model. The facts go into a local first because the editing
// bracket has to be closed before the return.
MenuModelFacts MenuModelFacts::current()
{
    Model& m = config.model;
    Model::startEditing();
    const MenuModelFacts facts{m.runState,
                               m.modelType,
                               m.swashType,
                               m.heli,
                               m.wingType,
                               m.tailType,
                               m.gyroFlags,
                               m.getServoCount(FUNC_AILERON),
                               std::strcmp(config.language, "zh") == 0};
    m.finishEditing(false);
    return facts;
}

// --- the common pattern --------------------------------------------------------------------------

FormSubMenu::FormSubMenu(LocaleMessages titleId, bool innerList)
{
    setTitle(Locale::get(titleId));
    setDisableButtons(true);
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    Frame* focusList = this;
    // With an inner list the focus changes come from the inner frame, so the callback has to be
    // attached there; otherwise the form itself is the list.
    if (innerList) {
        padding = 0;
        scrollable = 0;
        innerFrame = new Frame(-1, 5, true, false);
        addComponent(innerFrame);
        focusList = innerFrame;
    }
    focusList->onChange(this, &FormSubMenu::indexChangedCallback);
}

void FormSubMenu::indexChangedCallback(FormComponent* sender)
{
    // A focusedIndex of -1 becomes a byte with bit 7 set, which finishBuild treats as nothing
    // remembered.
    TSetMenu(1, int8_t(sender->focusedIndex));
}

// Appends to the list without clearing it, so a caller that rebuilds must empty it first. The
// handler is given to each link added, and may be null.
void FormSubMenu::addRows(const SubMenuRow* rows, int count, const MenuModelFacts& facts,
                          const ChangeHandler& onRowChange)
{
    for (int i = 0; i < count; ++i) {
        const SubMenuRow& row = rows[i];
        // A row without a predicate is shown whatever the facts are.
        if (row.shown && !row.shown(facts))
            continue;
        const MenuScreen& screen = menuScreen(row.screen);
        // A caption of 0 means the row has none of its own and takes the screen's label. The row
        // for screen 29 sets 76 and so shows that text instead.
        const LocaleMessages caption = row.caption ? row.caption : screen.label;
        Link* link = new Link(*Locale::get(caption), screen.factory, screen.icon);
        link->changeHandler = onRowChange;
        list()->addComponent(link);
    }
}

// A luaMenu of 0 adds no Lua links. The links go in before the focus is restored, so a remembered
// index can point at one of them too.
void FormSubMenu::finishBuild(int luaMenu)
{
    if (luaMenu)
        Lua::appendLuaLinks(list(), luaMenu);
    list()->focusFront(0);
    const uint8_t remembered = TGetMenu(1);
    // Bit 7 marks a negative index, so the memory is reset to row 0, where focusFront has already
    // put the focus.
    if (remembered & 0x80)
        TSetMenu(1, 0);
    else
        list()->setFocus(true, remembered);
}

// The base form gets the key first; Esc closes the menu just when the base has not used it.
bool FormSubMenu::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code != KEY_ESC)
        return false;
    removeForm();
    return true;
}

// --- model menu ----------------------------------------------------------------------------------

namespace {

bool modelLoaded(const MenuModelFacts& f)
{
    return f.runState != 0;
}

// All four conditions must hold: a helicopter with swashType 2 has no such row even when a model
// is loaded.
bool swashMixShown(const MenuModelFacts& f)
{
    return f.runState != 0 && f.modelType == MODEL_HELI && f.swashType != 2 && f.heli != 1;
}

// With runState 0 the first two rows alone remain, so a model can still be selected or created.
// The other rows depend on a loaded model.
const SubMenuRow modelRows[] = {
    {1 /* "Select Model" */, nullptr},
    {2 /* "New Model" */, nullptr},
    {3 /* "Basic Properties" */, modelLoaded},
    {SCREEN_MODEL_IMAGE, modelLoaded},
    {5 /* "Functions Assignment" */, modelLoaded},
    {6 /* "Servo Assignment" */, modelLoaded},
    {4 /* "Swash Mix" */, swashMixShown},
    {7 /* "Servo Setup" */, modelLoaded},
    {51 /* "Device Explorer" */, modelLoaded},
};

}  // namespace

FormModelMenu::FormModelMenu() : FormSubMenu(37 /* "Model" */, true)
{
    buildMenu();
    finishBuild(0);
}

// Used for the first build and for later ones. The focus is noted before clearComponents empties
// the list. What is kept is the index and not the row: index 7 is "Servo Setup" while "Swash Mix"
// shows, but "Device Explorer" once it is hidden. If that index cannot take the focus, the first
// row gets it.
void FormModelMenu::buildMenu()
{
    Frame* rows = list();
    const int noted = rows->focusedIndex;
    rows->clearComponents();
    addRows(modelRows, int(std::size(modelRows)), MenuModelFacts::current(),
            ChangeHandler::of(this, &FormModelMenu::changedCallback));
    if (noted < 0 || !rows->setFocus(true, noted))
        rows->focusFront(0);
    rebuild = 0;
}

// Sets a flag and leaves the rebuild to buttonClicked, because rebuilding here would clear the
// list while one of its links is still running its handler.
void FormModelMenu::changedCallback(FormComponent*)
{
    rebuild = 1;
}

void FormModelMenu::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
}

// Lets the common handler deal with the key first, which for Enter includes the link's own work.
// After Enter the result tells whether the list was rebuilt; for other keys the common handler's
// result is passed on.
bool FormModelMenu::buttonClicked(ButtonCode code, int repeat)
{
    const bool used = FormSubMenu::buttonClicked(code, repeat);
    if (!used || code != KEY_ENTER)
        return used;
    // The row's screen has closed: a model may have been selected, created or retyped.
    const bool changed = rebuild != 0;
    // The flag was copied beforehand, since buildMenu resets it and the return value still needs
    // it.
    if (changed)
        buildMenu();
    return changed;
}

// --- fine tuning ---------------------------------------------------------------------------------

namespace {

// Tested with a bitwise and, so one of the three gyro flags is enough to show a gyro row.
constexpr uint8_t GYROS = GYRO_GYRO1 | GYRO_GYRO2 | GYRO_GYRO3;

bool heli(const MenuModelFacts& f)
{
    return f.modelType == MODEL_HELI;
}
bool heliGovernor(const MenuModelFacts& f)
{
    return f.modelType == MODEL_HELI && (f.gyroFlags & GYRO_GOVERNOR);
}
bool copterGyro(const MenuModelFacts& f)
{
    return f.modelType == MODEL_COPTER && (f.gyroFlags & GYROS);
}
bool aeroGyro(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && (f.gyroFlags & GYROS);
}
// A differential needs at least two aileron servos to give different throws, so a count of 1 hides
// the row.
bool aeroDifferential(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.aileronServos > 1;
}
// This predicate and the next two test different values of the same tailType, so at most one of
// the V-tail, ailevator and delta rows shows.
bool aeroVTail(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.tailType == 1;
}
bool aeroAilevator(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.tailType == 2;
}
bool aeroDelta(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.tailType == 4;
}
bool aeroButterfly(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && f.wingType != 0;
}
// Tail types 1 and 4 are left out, so a V-tail or delta model has no snap roll row. Type 2 shows
// both "Ailevator" and this one.
bool aeroSnapRoll(const MenuModelFacts& f)
{
    return f.modelType == MODEL_AERO && (f.tailType == 0 || f.tailType == 2 || f.tailType == 3);
}

// The three gyro rows are alternatives by model type: at most one shows.
const SubMenuRow fineTuningRows[] = {
    {8 /* "Flight Modes" */, nullptr},
    {9 /* "Digital Trim" */, nullptr},
    {10 /* "Flight Mode Trim" */, nullptr},
    {11 /* "Dual Rate/Exponential" */, nullptr},
    {12 /* "Function Curves" */, nullptr},
    {13 /* "Gyro Settings" */, heli},
    {52 /* "Governor Settings" */, heliGovernor},
    {13 /* "Gyro Settings" */, copterGyro},
    {14 /* "Aileron Differential" */, aeroDifferential},
    {15 /* "V-Tail Mix" */, aeroVTail},
    {16 /* "Ailevator" */, aeroAilevator},
    {17 /* "Delta/Elevon Mix" */, aeroDelta},
    {18 /* "Butterfly" */, aeroButterfly},
    {45 /* "Snap Roll" */, aeroSnapRoll},
    {13 /* "Gyro Settings" */, aeroGyro},
    {43 /* "Throttle Limit (Heli)" */, heli},
    {19 /* "Free Mixes" */, nullptr},
};

}  // namespace

// The rows get no change handler, so the choice made from the facts at construction holds until
// the menu is opened anew.
FormFineTuningMenu::FormFineTuningMenu() : FormSubMenu(54 /* "Fine Tuning" */, true)
{
    addRows(fineTuningRows, int(std::size(fineTuningRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_FINE);
}

// --- advanced, timers and sensors, applications, system ------------------------------------------

namespace {

// None of these rows has a predicate, so the list is the same for every model type.
const SubMenuRow advancedRows[] = {
    {20 /* "Other Model Options" */, nullptr},
    {21 /* "Sticks/Switches Setup" */, nullptr},
    {34 /* "Wireless Modes/Trainer" */, nullptr},
    {22 /* "Logical Switches" */, nullptr},
    {23 /* "Sounds on Event" */, nullptr},
    {55 /* "Sound of Prop. Controls" */, nullptr},
    {56 /* "Telemetry Controls" */, nullptr},
    {SCREEN_VOICE_COMMANDS, nullptr},
    {46 /* "Sequencer" */, nullptr},
    {48 /* "Accelerometer" */, nullptr},
};

const SubMenuRow timersRows[] = {
    {24 /* "Timers" */, nullptr},
    {25 /* "Alarms" */, nullptr},
    {41 /* "Vario" */, nullptr},
    {44 /* "Voice Output" */, nullptr},
    {SCREEN_SERVO_TELEMETRY, nullptr},
    {26 /* "Sensors/Logging Setup" */, nullptr},
    {27 /* "Displayed Telemetry" */, nullptr},
    {SCREEN_MAIN_SCREEN, nullptr},
};

// chinese is set by an exact match of the language with "zh"; a longer code such as "zh-TW" would
// count as another language and show the row.
bool helpShown(const MenuModelFacts& f)
{
    return !f.chinese;
}

const SubMenuRow appRows[] = {
    {50 /* "Data Analyzer" */, nullptr},
    {37 /* "Audio Player" */, nullptr},
    {38 /* "Vandrel" */, nullptr},
    {SCREEN_IMAGE_SLIDESHOW, nullptr},
    {SCREEN_MICROPHONE, nullptr},
    // Shown in every language but Chinese.
    {SCREEN_HELP, helpShown},
    {SCREEN_FILE_BROWSER, nullptr},
    {SCREEN_USER_APPS, nullptr},
};

const SubMenuRow systemRows[] = {
    {28 /* "Configuration" */, nullptr},
    {33 /* "Servo & Range Test" */, nullptr},
    {29 /* "View Inputs (1/2)" */, nullptr, 76 /* "View Inputs" */},  // both pages, one caption
    {31 /* "Receiver Output" */, nullptr},
    {32 /* "System Sound" */, nullptr},
    {42 /* "Sound Volume" */, nullptr},
    {39 /* "USB" */, nullptr},
    {SCREEN_BLUETOOTH, nullptr},
    {SCREEN_POWER_LED, nullptr},
    {40 /* "Info" */, nullptr},
};

}  // namespace

// Here the form itself is the list, without an inner frame. The Lua links of MENU_ADVANCED follow
// the built-in rows.
FormAdvancedMenu::FormAdvancedMenu() : FormSubMenu(266 /* "Advanced Properties" */, false)
{
    addRows(advancedRows, int(std::size(advancedRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_ADVANCED);
}

FormTimersMenu::FormTimersMenu() : FormSubMenu(55 /* "Timers/Sensors" */, false)
{
    addRows(timersRows, int(std::size(timersRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_TELEMETRY);
}

// The facts matter here for the language alone, through helpShown.
FormAppMenu::FormAppMenu() : FormSubMenu(549 /* "Applications" */, false)
{
    addRows(appRows, int(std::size(appRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_APPS);
}

FormSystemMenu::FormSystemMenu() : FormSubMenu(57 /* "System" */, false)
{
    addRows(systemRows, int(std::size(systemRows)), MenuModelFacts::current(), nullptr);
    finishBuild(Lua::MENU_SYSTEM);
}

// KEY_2 switches the memory display on or off when its repeat count is exactly 2, so one long
// press toggles it once as the count goes on rising. Other keys and counts go to the common
// handler.
bool FormSystemMenu::buttonClicked(ButtonCode code, int repeat)
{
    if (code != KEY_2 || repeat != 2)
        return FormSubMenu::buttonClicked(code, repeat);
    displayMemory = displayMemory ? 0 : 1;
    FormManager::instance()->ignoreHeldKey = 1;
    return true;
}

// Gives the raw table of one menu, including rows whose predicate would hide them; a caller has to
// apply shown itself. The tables are static, so the pointer stays valid and must not be freed.
// count is always written and must not be null.
const SubMenuRow* subMenuRows(int menu, int* count)
{
    struct Table {
        const SubMenuRow* rows;
        int count;
    };
    // The position is the menu number callers pass: 0 model, 1 fine tuning, 2 advanced, 3 timers,
    // 4 applications, 5 system. Reordering the entries changes what each number returns.
    static const Table tables[] = {
        {modelRows, int(std::size(modelRows))},       {fineTuningRows, int(std::size(fineTuningRows))},
        {advancedRows, int(std::size(advancedRows))}, {timersRows, int(std::size(timersRows))},
        {appRows, int(std::size(appRows))},           {systemRows, int(std::size(systemRows))},
    };
    // A number such as -1 or 6 gives a count of 0 with a null pointer, so a loop over the count
    // does not touch the pointer.
    const bool known = menu >= 0 && menu < int(std::size(tables));
    *count = known ? tables[menu].count : 0;
    return known ? tables[menu].rows : nullptr;
}
