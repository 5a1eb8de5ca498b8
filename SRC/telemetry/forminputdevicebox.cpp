/*
 * Shows the model's device commands as numbered rows under device headers and refreshes each row's
 * source text and gauge from the timer. rowBoxes and rowCommands run parallel to the form's rows,
 * so the focused row number leads straight to its command. The commands are held as plain pointers
 * into the model's list; before one is followed, indexOf confirms that it still is an element of
 * that list. After a deletion buildMenu has to run again, since it is what renews these pointers.
 */
#include "telemetry/forminputdevicebox.h"

#include <cstdio>
#include <cstring>

#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "telemetry/command.h"
#include "telemetry/devicestruct.h"
#include "telemetry/forminputdeviceboxedit.h"
#include "telemetry/inputdevicebox.h"

namespace {

constexpr short NUMBER_PADDING = 5;
constexpr short NUMBER_WIDTH = 40;
constexpr short VALUE_WIDTH = 170;  // the source text and its gauge
constexpr int STATUS_SECONDS = 2;
constexpr int DELETE_STATUS_SECONDS = 3;

}  // namespace

FormInputDevicebox::FormInputDevicebox(Command* command) : model(&config.model)
{
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::Delete), textKey(MSG_EDIT), textKey(MSG_OK)});
    setTitle(Locale::get(MSG_COMMAND_OVERVIEW));
    frameStyle = Frame::STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    // The index goes into focusRequest before buildMenu runs, which turns it into a row. If the
    // command cannot be added, focusRequest stays -1 and the first focusable row is used.
    if (command) {
        Model::startEditing();
        int index = -1;
        if (model->addDeviceCommand(*command, &index) != 0)
            setStatusMessage(Locale::get(MSG_LIMIT_REACHED), STATUS_SECONDS);
        else
            focusRequest = index;
        model->finishEditing(true);
    }
    buildMenu();
    // Called once by hand so that the source fields are filled at once instead of after the first
    // timer period.
    timerCallback();
}

FormInputDevicebox::~FormInputDevicebox() = default;

void FormInputDevicebox::buildMenu()
{
    // Read before clearComponents, which removes the rows this index refers to.
    const int remembered = focusedIndex;
    clearComponents();
    rowBoxes.clear();
    rowCommands.clear();
    int requested = -1;
    Model::startEditing();
    uint32_t previous = 0;
    for (unsigned i = 0; i < model->commands.count; i++) {
        DeviceControlCommand& c = model->commands.data[i];
        // A header appears where the device id changes: ids 7, 7, 9 give header, command, command,
        // header, command. Commands of one device that are not adjacent therefore get a header for
        // each group.
        if (c.deviceId != previous)
            addHeader(c.deviceId);
        previous = c.deviceId;
        addCommandRow(int(i), &c);
        if (focusRequest == int(i)) {
            // Headers make row and command numbers differ: in the example above command 2 sits in
            // row 4. The request is used up here, so later builds keep the user's own row.
            requested = componentCount() - 1;
            focusRequest = -1;
        }
    }
    model->finishEditing(false);
    focusAfterBuild(requested >= 0 ? requested : remembered);
}

// A row that refuses the focus, or a negative one, falls back to the first row that accepts it;
// with no such row nothing is focused.
void FormInputDevicebox::focusAfterBuild(int row)
{
    if (row >= 0 && setFocus(true, row))
        return;
    for (int r = 0; r < componentCount(); r++)
        if (setFocus(true, r))
            return;
}

// A device's name from the device list, "..." for a device that is not listed.
void FormInputDevicebox::addHeader(uint32_t deviceId)
{
    const Device* d = model->getDeviceStruct()->getDeviceById(deviceId);
    String text;
    if (d && d->name[0])
        appendDeviceName(text, *d);
    else
        text.assign(*Locale::get(MSG_ELLIPSIS));
    Row* row = new Row();
    row->addComponent(new Label(text.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    addComponent(row);
    // Null entries keep both vectors as long as the row list; without them each later row would
    // lead to the wrong command.
    rowBoxes.append(nullptr);
    rowCommands.append(nullptr);
}

void FormInputDevicebox::addCommandRow(int index, DeviceControlCommand* command)
{
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    // Twelve bytes hold the longest 32-bit int, eleven characters with its sign, and the
    // terminator.
    char number[12];
    std::snprintf(number, sizeof number, "%d", index + 1);
    Row* row = new Row();
    row->addComponent(new Label(number, true, NUMBER_PADDING, regular), NUMBER_WIDTH);
    auto* box = new InputDevicebox(nullptr, regular);
    // The box is for display here; the focus belongs to the row, whose number focusedCommand looks
    // up.
    box->disableFocus(true);
    row->addComponent(box, VALUE_WIDTH);
    auto* text = new Label(command->text.text, false, TEXT_PADDING, regular);
    text->focusFlags |= FOCUS_STRETCH;
    row->addComponent(text);
    row->addComponent(new Label(">>", false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    addComponent(row);
    rowBoxes.append(box);
    rowCommands.append(command);
}

// The command's position in the model's list; -1 when the list no longer holds it.
int FormInputDevicebox::indexOf(const DeviceControlCommand* command) const
{
    // Compares addresses without following the pointer, so a stale one can be passed in. Null ends
    // the loop at once and gives -1.
    for (unsigned i = 0; command && i < model->commands.count; i++)
        if (&model->commands.data[i] == command)
            return int(i);
    return -1;
}

// Null without a focus, on a header row, and for a command that has left the list; the keys and
// their look depend on this.
DeviceControlCommand* FormInputDevicebox::focusedCommand()
{
    const int row = focusedIndex;
    if (row < 0 || row >= rowCommands.count)
        return nullptr;
    DeviceControlCommand* c = rowCommands.data[row];
    return indexOf(c) >= 0 ? c : nullptr;
}

bool FormInputDevicebox::timerCallback()
{
    Model::startEditing();
    for (unsigned r = 0; r < rowCommands.count; r++) {
        DeviceControlCommand* c = rowCommands.data[r];
        InputDevicebox* box = rowBoxes.data[r];
        // Skips header rows and, before c is used, commands that are no longer in the list.
        if (!c || !box || indexOf(c) < 0)
            continue;
        char text[DeviceControlCommand::DESCRIPTION_SIZE];
        c->getDescription(text);
        // The cut counts characters but returns bytes, so a multi-byte character is not split:
        // nine characters with one "ü" among them take ten bytes. memcpy adds no terminator, hence
        // the next line.
        const size_t n = utf8CutLength(text, std::strlen(text), DESCRIPTION_CHARS);
        std::memcpy(box->label, text, n);
        box->label[n] = '\0';
        box->value = int16_t(c->getRawValue());
    }
    model->finishEditing(false);
    checkButtons();
    return true;
}

void FormInputDevicebox::checkButtons()
{
    const bool command = focusedCommand() != nullptr;
    softKey(F3) = iconKey(Images::Delete, command ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
    softKey(F4) = textKey(MSG_EDIT, command ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT);
}

bool FormInputDevicebox::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_5:
    case KEY_ESC:
        removeForm();
        return true;
    case KEY_4:
    case KEY_ENTER:
        return edit();
    case KEY_3:
        return remove();
    default:
        return false;
    }
}

// The edit form runs with the model access closed; it opens its own for each change.
bool FormInputDevicebox::edit()
{
    DeviceControlCommand* c = focusedCommand();
    if (!c)
        return false;
    Model::startEditing();
    // The edit form gets the index instead of the pointer and looks the command up again at each
    // access.
    const int index = indexOf(c);
    model->finishEditing(true);
    FormManager::instance()->addForm(new FormInputDeviceboxEdit(model, index), true);
    return true;
}

bool FormInputDevicebox::remove()
{
    DeviceControlCommand* c = focusedCommand();
    if (!c)
        return false;
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_DELETE), nullptr, nullptr, 0, false, 0), true);
    if (manager->returnValue != 1)
        return true;
    Model::startEditing();
    // The position is looked up after the question has closed, so it is that of the moment of
    // deletion.
    const int r = model->deleteDeviceCommand(indexOf(c));
    if (r != 0)
        setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + r)), DELETE_STATUS_SECONDS);
    model->finishEditing(true);
    // Rebuilt even when the deletion failed. After a successful one the old pointers may stand for
    // a different command, so they must not be kept.
    buildMenu();
    checkButtons();
    return true;
}
