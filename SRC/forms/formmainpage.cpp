#include "formmainpage.h"

#include "formmanager.h"
#include "formyesno.h"
#include "standinlog.h"

namespace {
String mainTitle("Main screen");
String menuMissing("Main menu not built yet");
}  // namespace

FormMainPage::FormMainPage()
{
    StandInLog::record("FormMainPage");
    setTitle(&mainTitle);
}

bool FormMainPage::buttonClicked(ButtonCode code, int repeat)
{
    if (code == KEY_MENU && repeat == 1) {
        FormManager::instance()->addForm(new FormYesNo(&menuMissing, nullptr, nullptr, 0, true, 0), true);
        return true;
    }
    return Form::buttonClicked(code, repeat);
}
