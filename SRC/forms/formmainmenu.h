#pragma once

// The main menu, the top of the menu tree opened by the Menu key on the main screen: the basic
// list of submenus, or the current model's own user menu of screens; soft keys for the throttle
// lock, the receiver output, the model lock and the user-menu switch. And the user menu set-up,
// which edits the model's list of menu codes.

#include "forms/menutables.h"
#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Model;

class FormMainMenu : public Form {
public:
    FormMainMenu();

    // The rows for the current mode and model, keeping the focused row where it still exists.
    void rebuildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    // Follows the model lock on F4.
    bool timerCallback() override;
    int16_t getTimeout() override { return 100; }
    // Drawn by its links alone.
    void describeShown(ShownState& state) override { describeWidgets(state); }

    // A user-menu row's screen has closed: rebuild before the key handling ends.
    void changedCallback(FormComponent* sender);
    // The user moved the focus: remember the row as level 0 and forget the submenu row.
    void indexChangedCallback(FormComponent* sender);

private:
    bool userMenuShown() const;
    void addUserMenuRows();
    void addBasicRows(bool modelLoaded, bool heli);
    void restoreRows();
    void setThrottleKey(bool locked);
    void setModeKeys();
    void setLockKey();
    bool softKeyPressed(ButtonCode code, int repeat);

    Model* model;  // the current model, held by the configuration
    uint8_t rebuild = 0;
    uint32_t panelColor;
};

class FormUserMenu : public Form {
public:
    FormUserMenu();

    // A numbered row with a choice box per entry of the model's list.
    void buildMenu();
    // The soft keys' looks for the focused row and the list's length.
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return 100; }
    // Drawn by its rows alone.
    void describeShown(ShownState& state) override { describeWidgets(state); }

    // A choice box changed: the entry of its row takes the chosen code.
    void changedCallback(FormComponent* sender);
    static Form* instance(void*) { return new FormUserMenu(); }

private:
    int listCount();
    void moveFocused(int step);
    void addEntry();
    void deleteFocused();
    void chooseAll();

    uint8_t optionCodes[MENU_CODES] = {};
    String optionTexts[MENU_CODES];
    String* options[MENU_CODES] = {};
    uint8_t optionCount = 0;
    Vector<uint8_t>* list;  // the current model's user menu
    Model* model;
    uint8_t building = 0;
};
