#pragma once

// Shared by the menu tests: a harness with a main-screen stand-in at the bottom of the stack that
// opens the main menu on a short Menu press, a model set up in memory and restored afterwards,
// and readers for the rows and keys of the open forms.

#include "formharness.h"
#include "forms/formmainmenu.h"
#include "forms/menutables.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/link.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace menutest {

// The model fields the menus read, set per test and put back afterwards.
struct ModelSetup {
    int32_t runState = 1;
    int32_t modelType = MODEL_AERO;
    int32_t swashType = 0;
    uint8_t heli = 0;
    int32_t wingType = 0;
    int32_t tailType = 0;
    uint8_t gyroFlags = 0;

    void apply() const
    {
        Model& m = config.model;
        m.runState = runState;
        m.modelType = modelType;
        m.swashType = swashType;
        m.heli = heli;
        m.wingType = wingType;
        m.tailType = tailType;
        m.gyroFlags = gyroFlags;
    }
    static ModelSetup current()
    {
        const Model& m = config.model;
        return {m.runState, m.modelType, m.swashType, m.heli, m.wingType, m.tailType, m.gyroFlags};
    }
};

class MenuTest : public ::testing::Test {
protected:
    formharness::Harness h;
    formharness::ProbeForm* home = nullptr;

    void SetUp() override
    {
        saved = ModelSetup::current();
        savedLanguage = std::string(config.language);
        savedUserMenu = config.useUserMenu;
        savedFlags = config.model.modelFlags;
        TResetMenu();
        config.useUserMenu = false;
        config.lockCode = 255;
        config.model.userMenu.clear();
        ModelSetup().apply();
        StandInLog::clear();
        displayMemory = 0;
    }
    void TearDown() override
    {
        h.closeAll();
        TResetMenu();
        saved.apply();
        std::strncpy(config.language, savedLanguage.c_str(), sizeof config.language - 1);
        config.useUserMenu = savedUserMenu;
        config.lockCode = 255;
        config.model.modelFlags = savedFlags;
        config.model.userMenu.clear();
        displayMemory = 0;
    }

    // The main screen's part: a short Menu press opens the main menu; Esc ends the run.
    formharness::ProbeForm* makeHome()
    {
        home = new formharness::ProbeForm();
        home->onKey = [](ButtonCode code, int repeat) {
            if (code == KEY_MENU && repeat == 1) {
                FormManager::instance()->addForm(new FormMainMenu(), true);
                return true;
            }
            if (code == KEY_ESC) {
                Form::removeForm();
                return true;
            }
            return false;
        };
        return home;
    }

    // Presses each key briefly, 120 ms apart, from `at`; returns the time after the last.
    uint32_t tap(uint32_t at, std::initializer_list<uint32_t> keys) { return formharness::tap(h, at, keys); }

    ModelSetup saved;
    std::string savedLanguage;
    bool savedUserMenu = false;
    uint8_t savedFlags = 0;
};

// The English texts of UI messages.
inline std::vector<std::string> texts(std::initializer_list<uint32_t> ids)
{
    std::vector<std::string> out;
    for (uint32_t id : ids)
        out.push_back(Locale::get(id)->text);
    return out;
}

inline Form* topForm()
{
    return formVec.count ? formVec.data[formVec.count - 1] : nullptr;
}

inline std::string titleOf(const Form* form)
{
    return form && form->title ? form->title->text : "";
}

// The frame holding a form's rows: its own, or the one inner list frame.
inline Frame* rowsOf(Form* form)
{
    if (form->children.count == 1)
        if (Frame* inner = dynamic_cast<Frame*>(form->children.data[0]))
            return inner;
    return form;
}

inline std::vector<std::string> captionsOf(Form* form)
{
    std::vector<std::string> out;
    Frame* rows = rowsOf(form);
    for (unsigned i = 0; i < rows->children.count; ++i)
        if (const Link* link = dynamic_cast<const Link*>(rows->children.data[i]))
            out.push_back(link->caption.text);
        else
            out.push_back("?");
    return out;
}

inline int focusedRow(Form* form)
{
    return rowsOf(form)->focusedIndex;
}

}  // namespace menutest
