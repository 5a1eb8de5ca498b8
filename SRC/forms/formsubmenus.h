#pragma once

// The six submenus of the main menu's basic list: model, fine tuning, advanced properties,
// timers and sensors, applications and system. Each is a list of menu rows, some shown only for
// certain models, followed by the rows of Lua application forms registered for it. They share one
// pattern: a panel without soft keys, the focused row remembered as menu level 1 while the user
// moves it and restored when the submenu is built again, Esc back to the main menu.

#include "gui/form.h"
#include "gui/link.h"
#include "runtime/messages.h"

#include <cstdint>

// What the row conditions read of the current model and the configuration, taken in one model
// access when a submenu is built.
struct MenuModelFacts {
    int32_t runState;  // 0 = no model loaded
    int32_t modelType;
    int32_t swashType;
    uint8_t heli;
    int32_t wingType;
    int32_t tailType;
    uint8_t gyroFlags;
    short aileronServos;  // servos on function 1
    bool chinese;         // the configuration's language is "zh"

    static MenuModelFacts current();
};

// A submenu row: the menu table's row of its screen (a menu code or a screen without one), when it
// is shown (null: always) and a caption of its own (0: the table's).
struct SubMenuRow {
    uint8_t screen;
    bool (*shown)(const MenuModelFacts&);
    LocaleMessages caption = 0;
};

// Every row of the six submenus whatever its condition, for checks over all their screens: menu 0
// model, 1 fine tuning, 2 advanced, 3 timers and sensors, 4 applications, 5 system; null (count 0)
// past the last.
constexpr int SUB_MENUS = 6;
const SubMenuRow* subMenuRows(int menu, int* count);

class FormSubMenu : public Form {
public:
    bool buttonClicked(ButtonCode code, int repeat) override;
    // Drawn by its links alone.
    void describeShown(ShownState& state) override { describeWidgets(state); }

    // The user moved the focus in the list: remember the row as menu level 1.
    void indexChangedCallback(FormComponent* sender);

protected:
    // innerList: the rows go into a frame of their own instead of the form's.
    FormSubMenu(LocaleMessages title, bool innerList);

    Frame* list() { return innerFrame ? innerFrame : this; }
    // Adds the rows whose condition holds; each calls `onRowChange` when its screen has closed.
    void addRows(const SubMenuRow* rows, int count, const MenuModelFacts& facts,
                 const ChangeHandler& onRowChange);
    // The Lua forms of menu `luaMenu` (0: none), then the remembered row.
    void finishBuild(int luaMenu);

private:
    Frame* innerFrame = nullptr;  // owned by the form's frame
};

class FormModelMenu : public FormSubMenu {
public:
    FormModelMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // Rebuilds the rows for the current model, keeping the focused row where it still exists.
    void buildMenu();
    // A row's screen has closed: the model may have changed, so rebuild after the key.
    void changedCallback(FormComponent* sender);
    static Form* instance(void*) { return new FormModelMenu(); }

private:
    uint8_t rebuild = 0;
};

class FormFineTuningMenu : public FormSubMenu {
public:
    FormFineTuningMenu();
    static Form* instance(void*) { return new FormFineTuningMenu(); }
};

class FormAdvancedMenu : public FormSubMenu {
public:
    FormAdvancedMenu();
    static Form* instance(void*) { return new FormAdvancedMenu(); }
};

class FormTimersMenu : public FormSubMenu {
public:
    FormTimersMenu();
    static Form* instance(void*) { return new FormTimersMenu(); }
};

class FormAppMenu : public FormSubMenu {
public:
    FormAppMenu();
    static Form* instance(void*) { return new FormAppMenu(); }
};

class FormSystemMenu : public FormSubMenu {
public:
    FormSystemMenu();
    // F2 held into its first repeat toggles the memory figures of the titles, once per press.
    bool buttonClicked(ButtonCode code, int repeat) override;
    static Form* instance(void*) { return new FormSystemMenu(); }
};
