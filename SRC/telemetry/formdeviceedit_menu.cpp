// The page editor's device menu: export and import of the device's settings and its files.
// Every dialog opens with the model access closed.

#include "telemetry/formdeviceedit.h"

#include <cstdio>
#include <cstring>

#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/formtextbox.h"
#include "gui/formyesno.h"
#include "model/model.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "telemetry/devicestruct.h"
#include "telemetry/formdeviceoptions.h"
#include "telemetry/formfiletransferdialog.h"

namespace {

constexpr int EXPORT_NAME_CHARS = 8;
constexpr int STATUS_SECONDS = 3;
constexpr int RESULT_SECONDS = 2;
constexpr const char* EXPORT_FOLDER = "./Export";

void showResult(int code)
{
    Form::setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + code)), RESULT_SECONDS);
}

}  // namespace

// A typed name is a file name in ./Export: one that could leave the folder, hide itself or
// carry control bytes counts as no name.
bool FormDeviceEdit::exportNameUsable(const String& name)
{
    if (name.length == 0 || name.text[0] == '.')
        return false;
    for (int i = 0; i < name.length; i++) {
        const uint8_t c = uint8_t(name.text[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

void FormDeviceEdit::openDeviceMenu()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormDeviceOptions(model, deviceId), true);
    switch (manager->returnValue) {
    case FormDeviceOptions::CHOICE_EXPORT:
        exportSettings();
        break;
    case FormDeviceOptions::CHOICE_IMPORT:
        importSettings();
        break;
    case FormDeviceOptions::CHOICE_FILE_BROWSER:
        manager->addForm(new FormFileTransferDialog(model, deviceStruct, deviceId), true);
        break;
    default:
        break;
    }
}

void FormDeviceEdit::exportSettings()
{
    char fullName[sizeof Device::name + 1] = {};
    Model::startEditing();
    if (const Device* d = deviceStruct->getDeviceById(deviceId))
        std::memcpy(fullName, d->name, sizeof d->name);
    model->finishEditing(false);
    String name(fullName);
    name.stripLength(EXPORT_NAME_CHARS);
    setStatusMessage(Locale::get(MSG_SET_THE_FILENAME), STATUS_SECONDS);
    FormManager* manager = FormManager::instance();
    char path[64];
    for (;;) {
        manager->addForm(newTextEntryForm(&name, EXPORT_NAME_CHARS, false, false), true);
        if (manager->returnValue != 1) {
            StatusLine::clearStatusMessage();
            return;
        }
        if (!exportNameUsable(name)) {
            setStatusMessage(Locale::get(MSG_UNABLE_TO_WRITE_PARAMETERS), STATUS_SECONDS);
            return;
        }
        createDir(EXPORT_FOLDER);
        std::snprintf(path, sizeof path, "%s/%s.jsn", EXPORT_FOLDER, name.text);
        FILE* existing = nullptr;
        if (openFileRead(path, &existing) != 0)
            break;
        closeFile(&existing);
        manager->addForm(new FormYesNo(Locale::get(MSG_FILE_EXISTS_OVERWRITE), nullptr, nullptr, 0, false, 0),
                         true);
        if (manager->returnValue == 1)
            break;
        StatusLine::clearStatusMessage();
    }
    const int r = settings.exportDevice(path, fullName);
    if (r == 0)
        setStatusMessage(path, RESULT_SECONDS);
    else
        showResult(r);
}

void FormDeviceEdit::importSettings()
{
    FormManager* manager = FormManager::instance();
    String path(EXPORT_FOLDER);
    manager->addForm(new FormSelectFile(&path, "jsn", false, false, false, false), true);
    if (manager->returnValue != 1 || path.length == 0)
        return;
    manager->addForm(
        new FormYesNo(Locale::get(MSG_APPLY_CHANGES), Locale::get(MSG_IMPORT_SETTINGS), &path, 0, false, 0),
        true);
    if (manager->returnValue != 1)
        return;
    // A file that fails part-way has stored the pairs before its fault, marked to be written: they
    // are taken back, so that an import reported as failed changes nothing on the device.
    const Vector<DevParam> before(settings.params);
    if (before.count != settings.params.count) {
        showResult(1);  // "Low on memory"
        return;
    }
    const int r = settings.importDevice(path.text);
    if (r != 0) {
        settings.params = before;
        showResult(r);
        return;
    }
    requestCountdown = 0;
    rebuildRequested = true;
}
