/*
 * Runs the list, read and delete operations for one device through a single DeviceFTP and shows
 * the device's entries as rows. The timer steps the operation; once it has finished or failed, the
 * same callback takes the outcome, resets the DeviceFTP and brings the rows back. Keys start a new
 * operation only while none is running; during one they open or answer the cancel question. What
 * the form shows for each state (row visibility, soft keys, the question flag) is derived again in
 * checkButtons, which closes every timer step that finds the device active.
 */
#include "telemetry/formfiletransferdialog.h"

#include "gui/buttonbox.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/row.h"
#include "model/model.h"
#include "platform/firmware_clock.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"
#include "telemetry/devicestruct.h"
#include "telemetry/formfileprogress.h"
#include "telemetry/ztlog.h"

#include <cstdint>
#include <cstring>

// The order of a device's listing: folders first, then names without regard to case.
bool operator<(const FileFolder& a, const FileFolder& b)
{
    const bool aFolder = (a.attributes & FILE_ATTR_FOLDER) != 0;
    const bool bFolder = (b.attributes & FILE_ATTR_FOLDER) != 0;
    // The folder test outranks the name: a folder "zeta" comes before a file "Alpha". Two names
    // that differ only in case are equal here, neither one less than the other.
    if (aFolder != bFolder)
        return aFolder;
    return asciiCaseCompare(a.name.text, b.name.text) < 0;
}

namespace {

constexpr int STATUS_SECONDS = 3;
constexpr short LABEL_PADDING = 10;
// Both the proposal and the check of an edited path use this prefix. Its closing slash matters: it
// makes "./Exported/x" fail the comparison, and the component walk in acceptablePath starts right
// behind it.
constexpr const char EXPORT_FOLDER[] = "./Export/";

void showCode(int code)
{
    // Result codes are offsets into a run of messages: code 5 shows the message numbered
    // MSG_RESULT_BASE + 5.
    Form::setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + code)), STATUS_SECONDS);
}

// One path component: "." and ".." and empty ones count as bad.
bool badComponent(const char* from, size_t n)
{
    // The length is passed because a component inside a path ends at a slash, not at a terminator.
    // Names such as "..." or ".a" pass.
    return n == 0 || (n == 1 && from[0] == '.') || (n == 2 && from[0] == '.' && from[1] == '.');
}

}  // namespace

FormFileTransferDialog::FormFileTransferDialog(Model* model, DeviceStruct* link, unsigned int deviceId)
    : ftp(model, link), question(false), model(model), link(link), deviceId(deviceId), lastTick(txGetTime())
{
    zt_log_init();
    frameStyle = Frame::STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    titleText = Locale::get(MSG_FILE_BROWSER)->text;
    // A null link leaves the title without a device name; the first timer call then finds no
    // active device and closes the form.
    if (link) {
        const LinkAccess access(model);
        if (const Device* d = link->getDeviceById(deviceId)) {
            titleText.append(" (");
            titleText.append(d->name);
            titleText.append(")");
        }
    }
    setTitle(&titleText);
    setSoftKeys({NO_KEY, iconKey(Images::Download, SOFTKEY_IMAGE), iconKey(Images::Refresh, SOFTKEY_IMAGE),
                 iconKey(Images::Delete, SOFTKEY_IMAGE), textKey(MSG_OK)});
    // This starts the listing and nothing more: the form has no rows until the timer sees the list
    // finished and calls buildMenu.
    startList();
}

FormFileTransferDialog::~FormFileTransferDialog()
{
    zt_log_finish();
}

int16_t FormFileTransferDialog::getTimeout()
{
    return TIMER_PERIOD;
}

bool FormFileTransferDialog::running() const
{
    // A failed operation is not finished either, so it counts as running until seeFailed has reset
    // it.
    return !ftp.operationFinished(nullptr);
}

void FormFileTransferDialog::startList()
{
    showResult(ftp.listFiles(deviceId, ""));
}

// Zero shows nothing, as the outcome of a started operation arrives later through timerCallback;
// other codes become a status message.
void FormFileTransferDialog::showResult(int code)
{
    if (code != 0)
        showCode(code);
}

namespace {

// The caller owns the returned row until it hands it to the form with addComponent.
Row* entryRow(const FileFolder& f)
{
    const bool folder = (f.attributes & FILE_ATTR_FOLDER) != 0;
    Row* row = new Row();
    Buttonbox* icon = new Buttonbox(nullptr, folder ? &Images::Folder : &Images::File, Font::getFont(0));
    icon->disableFocus(true);
    row->addComponent(icon);
    row->addComponent(new Label(f.name.text, false, LABEL_PADDING, Font::getFont(0)));
    String size;
    appendFileSize(size, f.size);
    row->addComponent(new Label(size.text, true, LABEL_PADDING, Font::getFont(0)));
    return row;
}

}  // namespace

// The form lays its rows out in 16-bit pixels: a longer list would wrap and show no row at all,
// so the entries past that height are dropped.
void FormFileTransferDialog::buildMenu()
{
    // Row i has to stand for files.data[i], since focusedEntry uses the focused row number as an
    // index into files.
    clearComponents();
    int height = 2 * padding;
    for (unsigned i = 0; i < files.count; i++) {
        Row* row = entryRow(files.data[i]);
        height += row->layoutHeight();
        // With a padding of 5 and rows of 40 px, for example, 818 rows reach 32730 and the next
        // would make 32770, past 32767. That row was not added yet, so it is deleted here, and
        // files is cut to the rows shown to keep both in step.
        if (height > INT16_MAX) {
            delete row;
            while (files.count > i)
                files.removeLast();
            break;
        }
        addComponent(row);
    }
    focusRemembered();
    checkButtons();
}

// The focus goes back to its row, or to the last one when the list got shorter.
void FormFileTransferDialog::focusRemembered()
{
    // With focusRow 7 and five entries left, row 4 gets the focus. An empty list has no row to
    // focus, and files.count - 1 would wrap.
    if (files.count)
        focusFront(unsigned(focusRow) < files.count ? focusRow : files.count - 1);
    jumpScroll();
}

void FormFileTransferDialog::checkButtons()
{
    const bool busy = running();
    // An operation may end while its question is open; there is nothing left to cancel then.
    if (!busy)
        question = false;
    // Saved before the rows are hidden below, because hiding takes the focus from them. While busy
    // the old value stays, so the same row can be focused afterwards.
    if (!busy && focusedIndex >= 0)
        focusRow = focusedIndex;
    for (int i = 0; i < componentCount(); i++)
        getComponent(i)->setVisible(!busy);
    // Hidden rows gave the focus away; a failed or cancelled operation brings them back.
    if (!busy && focusedIndex < 0 && componentCount() > 0)
        focusRemembered();
    // F2 and F4 need a focused entry, F3 just an idle transfer: the same conditions under which
    // ownKey acts on these keys.
    const bool row = !busy && focusedEntry() != nullptr;
    softKey(F2).type = row ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    softKey(F3).type = busy ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    softKey(F4).type = row ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    if (!busy) {
        softKey(F1) = NO_KEY;
        softKey(F5) = textKey(MSG_OK);
    } else {
        softKey(F1) = question ? textKey(MSG_NO) : NO_KEY;
        softKey(F5) = textKey(question ? MSG_YES : MSG_ESC);
    }
}

bool FormFileTransferDialog::deviceActive()
{
    if (!link)
        return false;
    const LinkAccess access(model);
    return link->getDeviceState(deviceId) == DEVICE_ACTIVE;
}

bool FormFileTransferDialog::timerCallback()
{
    // Tested before the step, so that the transfer is not driven any further once the device has
    // stopped being active.
    if (!deviceActive()) {
        removeForm();
        return false;
    }
    const uint32_t now = txGetTime();
    // Unsigned subtraction stays right when the tick counter wraps. A step is capped at
    // TIMER_PERIOD: after a pause of 5000 ms the transfer is told 20, and as lastTick has moved
    // on, the rest is not made up later.
    const uint32_t elapsed = now - lastTick;
    lastTick = now;
    ftp.updateDeviceFTP(uint16_t(elapsed < uint32_t(TIMER_PERIOD) ? elapsed : TIMER_PERIOD));
    uint8_t operation = 0;
    // Three outcomes: finished, failed (no progress to report), or still under way, where nothing
    // is done until the next step.
    if (ftp.operationFinished(&operation)) {
        localPath.clear();
        seeFinished(operation);
    } else if (!ftp.getOperationProgress(nullptr, nullptr)) {
        seeFailed(operation);
    }
    checkButtons();
    return !running();
}

// A finished operation is reset as soon as it is seen, so that the next one can start.
void FormFileTransferDialog::seeFinished(uint8_t operation)
{
    switch (operation) {
    case DeviceFTP::FTP_LIST:
        // The entries are copied before the reset, while the operation still holds its list.
        // Without a list the previous entries stay.
        if (const Vector<FileFolder>* list = ftp.getFileList())
            files = *list;
        files.sort();
        ftp.resetOperation();
        buildMenu();
        break;
    case DeviceFTP::FTP_READ: {
        ftp.resetOperation();
        buildMenu();
        String stored(Locale::get(MSG_STORED)->text);
        stored.append("  \"");
        stored.append(Locale::get(MSG_OK)->text);
        stored.append("\"");
        setStatusMessage(&stored, STATUS_SECONDS);
        break;
    }
    case DeviceFTP::FTP_DELETE:
        ftp.resetOperation();
        // The device is listed anew instead of dropping one row; files keeps its old entries until
        // that listing has finished.
        startList();
        break;
    default:
        break;
    }
}

// Failed, cancelled or the device gone. A read's partial file is the transfer's own temporary
// file, which it has removed already; a file of the target's name that existed stays.
void FormFileTransferDialog::seeFailed(uint8_t)
{
    localPath.clear();
    setStatusMessage(Locale::get(MSG_UNABLE_TO_READ_PARAMETERS), STATUS_SECONDS);
    // No rebuild is needed: the rows were merely hidden, and the checkButtons at the end of
    // timerCallback shows them again.
    ftp.resetOperation();
}

// The result points into files, so it holds only until the list is replaced, sorted or cut.
const FileFolder* FormFileTransferDialog::focusedEntry()
{
    const int i = focusedIndex;
    return i >= 0 && unsigned(i) < files.count ? &files.data[i] : nullptr;
}

void FormFileTransferDialog::setQuestion(bool on)
{
    question = on;
    checkButtons();
    // F5 has just changed between Esc and Yes, so the press that caused it is marked as consumed.
    FormManager::instance()->keyConsumed = 1;
}

bool FormFileTransferDialog::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    return ownKey(code);
}

bool FormFileTransferDialog::ownKey(ButtonCode code)
{
    const bool busy = running();
    const FileFolder* entry = busy ? nullptr : focusedEntry();
    switch (code) {
    case KEY_2:
    case KEY_ENTER:
        // Passed as a copy: download runs other forms before it uses the name and size, and a list
        // replaced in the meantime would leave a reference into files dangling.
        if (entry)
            download(FileFolder(*entry));
        return entry != nullptr;
    case KEY_3:
        if (!busy)
            startList();
        checkButtons();
        return !busy;
    case KEY_4:
        if (entry)
            remove(FileFolder(*entry));
        checkButtons();
        return entry != nullptr;
    case KEY_1:
        if (question)
            setQuestion(false);
        return true;
    case KEY_5:
        // While busy, the first F5 asks and the second one, now labelled Yes, cancels. The reset
        // is left to the timer, which meets the cancelled operation in seeFailed.
        if (!busy) {
            removeForm();
        } else if (!question) {
            setQuestion(true);
        } else {
            ftp.cancelOperation();
            localPath.clear();
            setQuestion(false);
        }
        return true;
    case KEY_ESC:
        // Esc differs from F5 while busy: it opens and closes the question but does not cancel.
        if (!busy)
            removeForm();
        else
            setQuestion(!question);
        return true;
    case KEY_MENU:
    case KEY_POWER:
        // With nothing running, checkButtons clears the question again within this call, so no
        // question appears.
        setQuestion(true);
        return true;
    default:
        return false;
    }
}

void FormFileTransferDialog::download(const FileFolder& entry)
{
    FormManager* manager = FormManager::instance();
    String name(entry.name.text);
    manager->addForm(new FormYesNo(Locale::get(MSG_SAVE_THE_FILE), &name, nullptr, 0, false, 0), true);
    if (manager->returnValue != 1)
        return;
    // The path entry edits localPath in place, so the proposal goes in first. Each exit that
    // leaves no read running clears it again, because printForm takes a non-empty localPath for
    // the target of a running read.
    proposedPath(entry.name.text, localPath);
    setStatusMessage(Locale::get(MSG_SET_THE_FILENAME), STATUS_SECONDS);
    if (!askPath()) {
        localPath.clear();
        return;
    }
    // An accepted path may name subfolders, as in "./Export/a/b.txt", so the folders are made
    // before the read starts.
    createDirRecursive(localPath.text, true);
    // The mask drops the top bit so that the int cannot be negative: 0x80000010 becomes 16, while
    // sizes below 2 GiB pass unchanged.
    const int r = ftp.receiveFile(entry.name.text, localPath.text, deviceId, int(entry.size & 0x7FFFFFFF));
    if (r != 0) {
        localPath.clear();
        showCode(r);
    }
}

// The path entry until an acceptable path is given and, for an existing file, the overwrite is
// agreed; false when the entry is cancelled.
bool FormFileTransferDialog::askPath()
{
    FormManager* manager = FormManager::instance();
    // localPath keeps the user's text from round to round, so a rejected path, or one whose
    // overwrite was declined, can be edited further.
    for (;;) {
        manager->addForm(newTextEntryForm(&localPath, PATH_MAX_CHARS, false, false), true);
        if (manager->returnValue != 1)
            return false;
        if (!acceptablePath(localPath.text)) {
            showCode(5);  // "Error opening file"
            continue;
        }
        // Existence is tested by opening for reading; a nonzero result counts as a new file and
        // skips the question. The handle is closed before the question is asked.
        FILE* existing = nullptr;
        if (openFileRead(localPath.text, &existing) != 0)
            return true;
        closeFile(&existing);
        manager->addForm(new FormYesNo(Locale::get(MSG_FILE_EXISTS_OVERWRITE), nullptr, nullptr, 0, false, 0),
                         true);
        if (manager->returnValue == 1)
            return true;
        StatusLine::clearStatusMessage();
    }
}

void FormFileTransferDialog::remove(const FileFolder& entry)
{
    FormManager* manager = FormManager::instance();
    String name(entry.name.text);
    manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_DELETE), &name, nullptr, 0, false, 0), true);
    if (manager->returnValue == 1)
        showResult(ftp.deleteFile(entry.name.text, deviceId));
}

// Takes what follows the last slash or backslash: "/log/run.txt" gives "./Export/run.txt". A name
// ending in a separator leaves nothing and one ending in "/.." leaves "..", so both give
// "./Export/file".
void FormFileTransferDialog::proposedPath(const char* remoteName, String& out)
{
    const char* last = remoteName ? remoteName : "";
    for (const char* p = last; *p; p++)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    String name(last);
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and being
    // replaced as control bytes.
    for (uint8_t i = 0; i < name.length; i++)
        if (uint8_t(name.text[i]) < 0x20 || name.text[i] == 0x7F)
            name.text[i] = '_';
    if (badComponent(name.text, name.length))
        name = "file";
    out = EXPORT_FOLDER;
    out.append(name.text);
}

bool FormFileTransferDialog::acceptablePath(const char* path)
{
    const size_t prefix = std::strlen(EXPORT_FOLDER);
    if (!path || std::strncmp(path, EXPORT_FOLDER, prefix) != 0)
        return false;
    for (const char* p = path; *p; p++)
        if (uint8_t(*p) < 0x20 || *p == 0x7F || *p == '\\')
            return false;
    const char* from = path + prefix;
    // Checks one component per round. "./Export/a/../b" fails at "..", "./Export//b" at the empty
    // part, and "./Export/a/" at the empty name behind its last slash.
    for (;;) {
        const char* slash = std::strchr(from, '/');
        const size_t n = slash ? size_t(slash - from) : std::strlen(from);
        if (badComponent(from, n))
            return false;
        if (!slash)
            return true;
        from = slash + 1;
    }
}

void FormFileTransferDialog::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    // printProgress comes first in the condition below because it does the drawing: placed after
    // the other tests, it would be skipped whenever localPath is empty, as it is for a listing or
    // a delete.
    if (running()) {
        // The question takes the path's place, as in the progress screen: both would overlap.
        if (FormFileProgress::printProgress(adapter, ftp, true) && localPath.length && !question)
            FormFileProgress::printRight(adapter, localPath.text, FormFileProgress::NAME_Y, Font::getFont(1));
    }
    if (question)
        FormFileProgress::printQuestion(adapter);
}
