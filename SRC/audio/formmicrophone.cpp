/*
 * Draws the microphone form and lets its save key ask for a file name. askFileName repeats the
 * text entry until nameAccepted agrees or the entry ends without a name; both open further forms
 * with addForm and read the answer from the manager's returnValue right after. The constructor
 * takes the large buffer and the destructor gives it back.
 */
#include "audio/formmicrophone.h"

#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/theme.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/sdram_allocator.h"
#include "runtime/statusline.h"

#include <cstdio>

namespace {

constexpr uint8_t HELP_PAGE = 46;
constexpr int STATUS_SECONDS = 3;
constexpr const char* AUDIO_FOLDER = "./Audio";

}  // namespace

FormMicrophone::FormMicrophone()
{
    setTitle(Locale::get(MSG_MICROPHONE));
    helpPage = HELP_PAGE;
    setSoftKeys({iconKey(Images::Rec), iconKey(Images::StopButton), iconKey(Images::PlayButton),
                 iconKey(Images::Folder), textKey(MSG_OK)});
    buffer = static_cast<uint8_t*>(sdram_malloc(BUFFER_BYTES));
}

FormMicrophone::~FormMicrophone()
{
    sdram_free(buffer);
}

void FormMicrophone::printForm(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    setColor(adapter, ColorRole(1));
}

bool FormMicrophone::nameAccepted(const String& name, String& path)
{
    // The folder is made before the path is tried. The name test gives ./Audio/test.wav.
    createDir(AUDIO_FOLDER);
    path.assign(AUDIO_FOLDER);
    path.append("/");
    path.append(name.text);
    path.append(".wav");
    // A file that opens for reading exists already, and it is closed before the question so that
    // it is not held open meanwhile. One that does not open counts as free.
    FILE* existing = nullptr;
    if (openFileRead(path.text, &existing) != 0)
        return true;
    closeFile(&existing);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_FILE_EXISTS_OVERWRITE), nullptr, nullptr, 0, false, 0),
                     true);
    // path is set even when the answer is no; askFileName then asks again and the next try
    // replaces it.
    return manager->returnValue == 1;
}

bool FormMicrophone::askFileName(String& path)
{
    String name;
    FormManager* manager = FormManager::instance();
    for (;;) {
        setStatusMessage(Locale::get(MSG_SET_THE_FILENAME), STATUS_SECONDS);
        manager->addForm(newTextEntryForm(&name, NAME_CHARS, true, false), true);
        if (manager->returnValue != 1) {
            StatusLine::clearStatusMessage();
            return false;
        }
        // Confirming an empty entry ends with an error instead of asking again.
        if (name.length == 0) {
            setStatusMessage(Locale::get(MSG_ERROR_OPENING_FILE), STATUS_SECONDS);
            return false;
        }
        if (nameAccepted(name, path))
            return true;
        StatusLine::clearStatusMessage();  // No: the entry again, with the name just typed
    }
}

bool FormMicrophone::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_2:
    case KEY_3:
        return true;  // nothing records or plays on the desktop
    case KEY_4:
        if (recordedBytes != 0) {
            // A name accepted has nothing to write: nothing was recorded into the buffer.
            String path;
            askFileName(path);
        }
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
