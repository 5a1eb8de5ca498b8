#include "forms/formmainpage.h"

#include "forms/formmainmenu.h"
#include "forms/formpower.h"
#include "forms/formselectmodel.h"
#include "gui/formmanager.h"
#include "model/config.h"
#include "runtime/standinlog.h"

namespace {
String mainTitle("Main screen");
}  // namespace

FormMainPage::FormMainPage()
{
    StandInLog::record("FormMainPage");
    setTitle(&mainTitle);
}

int16_t FormMainPage::getTimeout()
{
    return 20;
}

void FormMainPage::showViolated()
{
    if (config.model.modelFlags & MODEL_PREFLIGHT_VIOLATED)
        FormManager::instance()->addForm(new FormViolated(), true);
}

bool FormMainPage::timerCallback()
{
    FormManager* manager = FormManager::instance();
    if (firstTick) {
        firstTick = false;
        manager->returnHome = 0;
        showViolated();
    }

    Model& model = config.model;
    Model::startEditing();
    const bool selectRequest = model.creationFlags & CREATION_SELECT_MODEL_REQUEST;
    model.creationFlags &= uint8_t(~CREATION_SELECT_MODEL_REQUEST);
    model.finishEditing(false);
    if (selectRequest) {
        manager->returnHome = 0;
        manager->addForm(new FormSelectModel(true), true);
    }
    return false;
}

bool FormMainPage::buttonClicked(ButtonCode code, int repeat)
{
    if (code == KEY_MENU && repeat == 1) {
        FormManager::instance()->addForm(new FormMainMenu(), true);
        showViolated();
        return true;
    }
    return Form::buttonClicked(code, repeat);
}
