/*
 * Lists the memory card on row 0 with a tree of devices below it, and opens the screen that fits
 * the chosen row. buildMenu copies the device list and builds the rows from that copy;
 * timerCallback compares the copy with the live list and calls buildMenu again when they differ.
 * The card row runs a loop of file chooser and viewer, with cardPath carrying the path from one
 * round to the next. Enter on a device row looks up the device's id in rowTable for the file
 * transfer.
 */
#include "forms/formexplorer.h"

#include <cstring>

#include "forms/formimagedata.h"
#include "forms/pageviewer.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"
#include "telemetry/formfiletransferdialog.h"

namespace {

constexpr int PATH_BYTES = 255;

enum Viewer { VIEW_NONE, VIEW_IMAGE, VIEW_PAGE };

// Decided on an upper-cased copy: the card does not tell case apart, the host may.
Viewer viewerFor(const char* path)
{
    // One byte longer than strncpy may fill and zeroed beforehand, so a path of 255 bytes or more
    // is cut but still terminated.
    char upper[PATH_BYTES + 1] = {};
    std::strncpy(upper, path, PATH_BYTES);
    _strupr(upper);
    const char* ext = getExt(upper);
    if (isSoundFile(upper) || !ext[0])
        return VIEW_NONE;
    for (const char* e : {"PNG", "JPG", "JPEG"})
        if (std::strcmp(ext, e) == 0)
            return VIEW_IMAGE;
    for (const char* e : {"HTM", "HTML", "TXT"})
        if (std::strcmp(ext, e) == 0)
            return VIEW_PAGE;
    return VIEW_NONE;
}

// Only devices that keep files and have a name, and only below devices that do: a device without
// file transfer hides its subtree.
Row* deviceRow(const Device& d, uint8_t depth, Buttonbox** icon)
{
    if (!(d.features & FormExplorer::FILE_TRANSFER) || !d.name[0])
        return nullptr;
    return DeviceRows::makeRow(d, depth, false, ">>", 0, FormExplorer::ARROW_PADDING, icon);
}

}  // namespace

FormExplorer::FormExplorer() : cardPath(PATH_BYTES), model(&config.model)
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_FILE_BROWSER));
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    buildMenu();
}

FormExplorer::~FormExplorer() = default;

void FormExplorer::buildMenu()
{
    const int remembered = focusedIndex;
    clearComponents();
    DeviceRows::copyList(model, devices);
    rowTable.clear();
    LinkSmall* card = DeviceRows::arrowLink(*Locale::get(MSG_SD_CARD), 1);
    card->onChange(this, &FormExplorer::linkClicked);
    addComponent(card);
    listDevices(0, 0);
    // If the list has shrunk, the search starts at the last row and climbs until a row takes the
    // focus: with row 5 remembered and three rows left it tries 2, then 1. Row 0, the card, is the
    // fallback, also when nothing had the focus (-1).
    int row = remembered < componentCount() ? remembered : componentCount() - 1;
    while (row > 0 && !setFocus(true, row))
        row--;
    if (row <= 0)
        setFocus(true, 0);
}

void FormExplorer::listDevices(uint32_t parentId, uint8_t depth)
{
    DeviceRows::listTree(this, devices, rowTable, parentId, depth, deviceRow);
}

void FormExplorer::linkClicked(FormComponent*)
{
    while (focusedIndex >= 0 && chooseAndShow()) {
    }
}

// One round: the chooser over the last path, then the chosen file's viewer. False when the
// chooser was left without a choice.
bool FormExplorer::chooseAndShow()
{
    FormManager* manager = FormManager::instance();
    FormSelectFile* chooser = new FormSelectFile(&cardPath, nullptr, true, false, true, true);
    chooser->setTitle(Locale::get(MSG_FILE_BROWSER));
    manager->addForm(chooser, true);
    if (manager->returnValue == 0 || cardPath.length == 0)
        return false;
    switch (viewerFor(cardPath.text)) {
    case VIEW_IMAGE:
        manager->addForm(new FormImageData(cardPath.text), true);
        break;
    case VIEW_PAGE:
        // openPageViewer may return null; the round still counts as done and the chooser opens
        // again.
        if (Form* page = openPageViewer(cardPath.text))
            manager->addForm(page, true);
        break;
    default:
        break;
    }
    return true;
}

bool FormExplorer::timerCallback()
{
    DeviceStruct* link = model->getDeviceStruct();
    Model::startEditing();
    // The counts are compared first, so the loop indexes both lists only when they are equally
    // long. A reordering counts as a change too, since ids are matched position by position.
    bool rebuild = link->devices.count != devices.count;
    for (unsigned i = 0; !rebuild && i < link->devices.count; i++)
        rebuild = link->devices.data[i].id != devices.data[i].id
            || link->devices.data[i].hw != devices.data[i].hw;
    DeviceRows::refreshIcons(link, rowTable);
    model->finishEditing(false);
    if (rebuild)
        buildMenu();
    return true;
}

bool FormExplorer::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_ENTER: {
        const int row = focusedIndex;
        // Row 0 is the card and has no entry, so row 3 reads entry 2. An entry with id 0 opens
        // nothing.
        if (row < 1 || row > int(rowTable.count) || rowTable.data[row - 1].id == 0)
            return false;
        FormManager::instance()->addForm(
            new FormFileTransferDialog(model, model->getDeviceStruct(), rowTable.data[row - 1].id), true);
        return true;
    }
    case KEY_5:
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}
