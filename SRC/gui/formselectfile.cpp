/*
 * Lists a folder below the user-data root, lets the user page through it, walk folders and delete
 * files, and leaves the outcome in the caller's String. The folder stack holds the current
 * location: a move changes the stack, buildPath() rewrites *path from it, loadFiles() reads and
 * sorts that folder and picks the page, and buildMenu() turns the page into rows. The order
 * matters because each step works on the result of the one before. Rows are numbered from the Back
 * row, so the key handlers translate a row into an entry index before they touch the list.
 */
#include "gui/formselectfile.h"

#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/pagedrows.h"
#include "gui/row.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr short ICON_WIDTH = 30;
// The longest case is 254 + 1 + 14 bytes and the NUL, 270 in all.
constexpr int PATH_BYTES = 300;  // a String's 254 bytes, "/" and a name

// Copies a name cut to the entry's 14 bytes.
void copyName(char (&dst)[FileEntry::NAME_BYTES + 1], const char* name)
{
    copyString(dst, name ? name : "", FileEntry::NAME_BYTES);
}

// Equals no listed entry: it is a folder with an empty name, while readFolder() stops at an empty
// name and the two fixed entries are called "..." and "..".
const FileEntry NO_ENTRY;

bool isDotDot(const char* component, size_t n)
{
    return n == 2 && component[0] == '.' && component[1] == '.';
}

}  // namespace

FileEntry::FileEntry() : entryName(), sortKey(FOLDER)
{
}

FileEntry::FileEntry(const char* name, int32_t key) : entryName(), sortKey(key)
{
    copyName(entryName, name);
}

bool FileEntry::operator<(const FileEntry& o) const
{
    if (o.sortKey == NONE)
        return false;  // the barrier: "None" (and an empty file) is never passed
    if (isFolder() != o.isFolder())
        return isFolder();
    return asciiCaseCompare(entryName, o.entryName) < 0;
}

// The key counts only as folder or not, so a remembered entry with the key -2 equals a file of any
// size that has its name.
bool FileEntry::operator==(const FileEntry& o) const
{
    return isFolder() == o.isFolder() && asciiCaseCompare(entryName, o.entryName) == 0;
}

FormSelectFile::FormSelectFile(String* path_, const char* extensionList, bool allowDelete, bool hideExtension,
                               bool showDate, bool allowFolders)
    : first(0), folderStack(), rememberedEntry(), nameLabels(), infoLabels(), result(0), extensions(),
      extensionCount(0), path(path_),
      options(uint8_t((allowDelete ? OPTION_DELETE : 0) | (hideExtension ? OPTION_HIDE_EXTENSION : 0)
                      | (showDate ? OPTION_DATE : 0) | (allowFolders ? OPTION_FOLDERS : 0)))
{
    parseExtensions(extensionList);
    const bool deletes = (options & OPTION_DELETE) != 0;
    setSoftKeys(
        {textKey(MSG_BACK), NO_KEY, NO_KEY, deletes ? iconKey(Images::Delete) : NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SELECT_FILE));
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    if (!path) {
        removeForm();
        return;
    }
    // The stack has to be filled before buildPath() runs, because *path is rewritten from it. A
    // caller path "LOG//A" gives the components LOG and A and comes back as "LOG/A".
    splitCallerPath();
    buildPath(".");  // the path as the stack gives it: "" for the root, never "/" or a climb
    loadFiles();
    buildMenu();
    checkButtons();
}

FormSelectFile::~FormSelectFile() = default;

// Turns "bin,txt" into BIN, NUL, TXT, NUL with a count of 2. Each separator ends an item, so "bin,
// txt" counts 3, with an empty item in the middle. Input beyond 31 characters is cut, which leaves
// room for the last NUL.
void FormSelectFile::parseExtensions(const char* text)
{
    // Digits and A..Z stay, a..z are upper-cased, anything else ends an item; the terminator
    // ends the last one.
    const char* t = text ? text : "";
    int n = 0;
    for (; n < EXTENSION_BYTES - 1 && t[n]; ++n) {
        const char c = t[n];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            extensions[n] = c;
        else if (c >= 'a' && c <= 'z')
            extensions[n] = char(c - 'a' + 'A');
        else {
            extensions[n] = 0;
            ++extensionCount;
        }
    }
    extensions[n] = 0;
    ++extensionCount;
}

void FormSelectFile::splitCallerPath()
{
    // A path that could point outside the user-data folder starts at its root.
    const char* p = path->text;
    if (p[0] == '/')
        return;
    // This first pass only looks for "..", so that a refused path leaves the stack empty and not
    // half filled.
    for (const char* c = p; *c;) {
        const char* end = std::strchr(c, '/');
        const size_t n = end ? size_t(end - c) : std::strlen(c);
        if (isDotDot(c, n))
            return;
        c = end ? end + 1 : c + n;
    }
    for (const char* c = p; *c;) {
        const char* end = std::strchr(c, '/');
        const size_t n = end ? size_t(end - c) : std::strlen(c);
        if (n > 0) {
            char name[FileEntry::NAME_BYTES + 1];
            copyString(name, c, std::min<size_t>(n, FileEntry::NAME_BYTES));
            folderStack.append(FileEntry(name, FileEntry::FOLDER));
        }
        c = end ? end + 1 : c + n;
    }
}

// Changes the stack and rememberedEntry first, then joins the components in a local String and
// assigns that at the very end. A failure therefore leaves *path alone but does not undo the
// change to the stack; enterRow() takes its pushed folder off again itself. A chosen name is added
// to the path only, not to the stack.
int FormSelectFile::buildPath(const char* step)
{
    if (std::strcmp(step, "..") == 0 || std::strcmp(step, "...") == 0) {
        rememberedEntry = NO_ENTRY;
        if (folderStack.count > 0) {
            rememberedEntry = folderStack.data[folderStack.count - 1];
            folderStack.removeLast();
            // Only "..." has a dot at index 2. The key drops from -1 to -2, so the entry now
            // compares as a file. If the caller passes "LOG/A.BIN" and it cannot be opened as a
            // folder, the step up to LOG remembers A.BIN as the file to bring into view.
            if (step[2] == '.')
                --rememberedEntry.sortKey;  // no longer the folder of the new listing
        }
    } else if (std::strcmp(step, "/") == 0) {
        folderStack.clear();
        // A name remembered by an earlier "..." gets the folder key back, so a file of that name
        // in the root is not taken for it.
        rememberedEntry.sortKey = FileEntry::FOLDER;
    } else if (std::strcmp(step, ".") == 0) {
        rememberedEntry = NO_ENTRY;
    }
    String joined;
    for (unsigned i = 0; i < folderStack.count; ++i)
        if ((i > 0 && joined.append('/') != 0) || joined.append(folderStack.data[i].entryName) != 0)
            return 1;
    const bool name = std::strcmp(step, "..") != 0 && std::strcmp(step, "...") != 0
        && std::strcmp(step, "/") != 0 && std::strcmp(step, ".") != 0 && step[0];
    if (name) {
        if ((folderStack.count > 0 && joined.append('/') != 0) || joined.append(step) != 0)
            return 1;
        copyName(rememberedEntry.entryName, step);
    }
    return path->assign(joined) == 0 ? 0 : 1;
}

const char* FormSelectFile::listPath() const
{
    // The root level and "." both list the user-data folder: never the computer's root.
    return path->text[0] == 0 || std::strcmp(path->text, "/") == 0 ? "" : path->text;
}

int FormSelectFile::openFolder(DIR** dir)
{
    return openDirInside(listPath(), dir);
}

bool FormSelectFile::extensionAccepted(const char* name) const
{
    if (extensions[0] == 0)
        return true;  // "": every file
    char upper[FileEntry::NAME_BYTES + 1];
    copyString(upper, name, FileEntry::NAME_BYTES);
    _strupr(upper);
    const char* ext = getExt(upper);
    const char* item = extensions;
    // Each step goes past the item's NUL to the next item. The count ends the walk, not an empty
    // item, since the list may hold empty items between others.
    for (int i = 0; i < extensionCount; ++i) {
        if (std::strcmp(ext, item) == 0)
            return true;
        item += std::strlen(item) + 1;
    }
    return false;
}

void FormSelectFile::readFolder(DIR** dir, const char* folder)
{
    FileFolder entry;
    while (readDir(folder, dir, &entry) == 0 && entry.name.length > 0) {
        const char* name = entry.name.text;
        // Hidden and system entries (links, FIFOs, devices) and names the list cannot hold.
        if ((entry.attributes & 0x06) || entry.name.length > FileEntry::NAME_BYTES || name[0] == '.')
            continue;
        int result;
        if (entry.attributes & FILE_ATTR_FOLDER) {
            if (!(options & OPTION_FOLDERS))
                continue;
            result = fileList.append(FileEntry(name, FileEntry::FOLDER));
        } else {
            if (!extensionAccepted(name))
                continue;
            const uint32_t key = (options & OPTION_DATE) ? entry.date : entry.size;
            // The cap keeps the key from turning negative: 0xFFFFFFFF would otherwise become -1,
            // the key of a folder.
            result = fileList.append(FileEntry(name, int32_t(std::min<uint32_t>(key, INT32_MAX))));
        }
        // The limit includes the "..." and ".." entries, which loadFiles() appends beforehand.
        // Sorting comes later, so a large folder is cut in the order in which readDir() delivers
        // it.
        if (result != 0 || fileList.count >= MAX_ENTRIES)
            break;
    }
}

void FormSelectFile::loadFiles()
{
    fileList.clear();
    fileList.append(FileEntry("...", FileEntry::NONE));
    DIR* dir = nullptr;
    int opened = openFolder(&dir);
    // A folder that cannot be opened is replaced by its parent, and if that fails too by the root.
    // Both steps go through buildPath(), so *path names the folder that is finally listed.
    if (opened != 0 && (options & OPTION_FOLDERS)) {
        buildPath("...");
        opened = openFolder(&dir);
        if (opened != 0) {
            buildPath("/");
            opened = openFolder(&dir);
        }
    }
    if (folderStack.count > 0)
        fileList.append(FileEntry("..", FileEntry::FOLDER));
    if (opened == 0) {
        readFolder(&dir, listPath());
        closeDir(&dir);
    }
    fileList.sort();
    const int k = fileList.find(rememberedEntry);
    // The integer division finds the start of the page: entry 45 gives 45 / 20 * 20 = 40. Without
    // a match the listing starts at the first page.
    first = int16_t(k > 0 ? k / PAGE * PAGE : 0);
}

void FormSelectFile::addEntryRow(int i)
{
    const FileEntry& e = fileList.data[first + i];
    if (first + i == 0) {
        // The "None" row has no size or date, so its slot in infoLabels stays null.
        addComponent(newNoneRow(false, &nameLabels[i]));
        return;
    }
    Row* row = new Row();
    Buttonbox* icon
        = new Buttonbox(nullptr, e.isFolder() ? &Images::Folder : &Images::File, Font::getFont(0));
    icon->disableFocus(true);
    row->addComponent(icon, ICON_WIDTH);

    char shown[FileEntry::NAME_BYTES + 1];
    copyString(shown, e.entryName, FileEntry::NAME_BYTES);
    // Only the copy is shortened, at its last dot: "A.B.BIN" is shown as "A.B". The entry keeps
    // its full name, which choosing and deleting need to form the path.
    if ((options & OPTION_HIDE_EXTENSION) && !e.isFolder())
        if (char* dot = std::strrchr(shown, '.'))
            *dot = 0;
    nameLabels[i] = new Label(shown, false, TEXT_PADDING, Font::getFont(0));
    nameLabels[i]->focusFlags |= FOCUS_STRETCH;
    row->addComponent(nameLabels[i]);

    String info;
    if (!e.isFolder()) {
        if (options & OPTION_DATE) {
            uint16_t year = 0;
            uint8_t month = 0, day = 0;
            getDate(uint16_t(e.sortKey), &year, &month, &day);
            info.uint2string(year, 0, 4, 0, true);
            info.append('/');
            info.uint2string(month, 0, 2, 0, true);
            info.append('/');
            info.uint2string(day, 0, 2, 0, true);
        } else {
            appendFileSize(info, e.sortKey);
        }
    }
    infoLabels[i] = new Label(info.text, true, TEXT_PADDING, Font::getFont(0));
    row->addComponent(infoLabels[i]);
    addComponent(row);
}

void FormSelectFile::buildMenu()
{
    clearComponents();
    // A short page fills only some of the 20 slots, and the others must not keep pointing at
    // labels of the rows just cleared.
    std::fill(std::begin(nameLabels), std::end(nameLabels), nullptr);
    std::fill(std::begin(infoLabels), std::end(infoLabels), nullptr);

    // The Back and Next rows are added even when there is no page in that direction and are then
    // only hidden. Entry i of the page is thus found at row i + 1 on every page, which candidate,
    // fileRowEntry() and enterRow() count on.
    addComponent(newPageRow(MSG_BACK, "<<"));
    getComponent(0)->setVisible(first > 0);
    int candidate = -1;
    for (int i = 0; i < PAGE && first + i < fileList.count; ++i) {
        addEntryRow(i);
        if (candidate < 0 && first + i > 0 && fileList.data[first + i] == rememberedEntry)
            candidate = i + 1;
    }
    addComponent(newPageRow(MSG_NEXT, ">>"));
    getComponent(componentCount() - 1)->setVisible(first + PAGE < fileList.count);

    focusFront(candidate >= 0 ? candidate : 0);
    jumpScroll();
}

// With first at 20, row 3 is entry 20 + 3 - 1 = 22. The Back and Next rows, "None" and folders
// give -1, and this is what keeps deleteEntry() to files.
int FormSelectFile::fileRowEntry(int row) const
{
    const int rows = componentCount();
    if (row <= 0 || row >= rows - 1)
        return -1;
    const int i = first + row - 1;
    if (i <= 0 || i >= fileList.count || fileList.data[i].isFolder())
        return -1;
    return i;
}

void FormSelectFile::checkButtons()
{
    if (!(options & OPTION_DELETE))
        return;
    softKey(F4).type = fileRowEntry(focusedIndex) >= 0 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

int16_t FormSelectFile::getTimeout()
{
    return TIMER_PERIOD;
}

// A key that Form uses up, such as one that moves the focus, returns from buttonClicked() before
// checkButtons() is reached. The timer brings the delete key back in line with the focused row.
bool FormSelectFile::timerCallback()
{
    checkButtons();
    return true;
}

long FormSelectFile::returnValue()
{
    return long(result);
}

// buildMenu() sets a focus of its own, so the wanted one is set after it: paging forward starts at
// the top, paging back at the bottom. newFirst must be a multiple of PAGE, which steps of PAGE
// from a page start preserve.
void FormSelectFile::showPage(int16_t newFirst, bool fromTop)
{
    first = newFirst;
    buildMenu();
    if (fromTop)
        focusFront(0);
    else
        focusBack(componentCount() - 1);
    checkButtons();
}

void FormSelectFile::reload()
{
    loadFiles();
    buildMenu();
}

void FormSelectFile::deleteEntry(int row)
{
    const int i = fileRowEntry(row);
    if (i < 0)
        return;
    FormManager* manager = FormManager::instance();
    manager->addForm(
        new FormYesNo(Locale::get(MSG_REALLY_DELETE) /* "Really delete?" */, nullptr, nullptr, 0, false, 0),
        true);
    if (manager->returnValue != 1)
        return;
    // Only the listed name under the current folder; the file API refuses links on the way.
    char full[PATH_BYTES];
    const int n = path->length
        ? std::snprintf(full, sizeof full, "%s/%s", path->text, fileList.data[i].entryName)
        : std::snprintf(full, sizeof full, "%s", fileList.data[i].entryName);
    FileFolder info;
    // A path that snprintf had to cut is dropped, since the shortened name could belong to another
    // file.
    if (n <= 0 || n >= int(sizeof full) || !fileInfo(full, &info))
        return;
    if (unlinkFile(full) != 0) {
        setStatusMessage(Locale::get(MSG_DEVICE_FAILURE) /* "Device failure" */, 2);
        return;
    }
    reload();
    const int rows = componentCount();
    focusBack(row == 1 ? rows - 1 : std::min(row, rows - 1));
    checkButtons();
}

void FormSelectFile::enterRow(int row)
{
    const int rows = componentCount();
    if (row == 0) {
        showPage(int16_t(std::max(0, first - PAGE)), false);
        return;
    }
    if (row == rows - 1) {
        showPage(int16_t(first + PAGE), true);
        return;
    }
    const int i = first + row - 1;
    if (row < 0 || i >= fileList.count)
        return;
    const FileEntry entry = fileList.data[i];
    // "None" is entry 0 and takes the step "/", which empties the stack and so leaves "" in *path.
    if (!entry.isFolder()) {
        // A name that the caller's String cannot take after the folder is no choice: the caller
        // would get the folder's path as the file's.
        if (buildPath(i == 0 ? "/" : entry.entryName) != 0) {
            setStatusMessage(Locale::get(MSG_ERROR_OPENING_FILE) /* "Error opening file" */, 2);
            return;
        }
        result = 1;
        removeForm();
        return;
    }
    if (std::strcmp(entry.entryName, "..") == 0) {
        // This step remembers the folder being left, so the parent's listing opens on the page and
        // row of that folder. Entering a folder uses "." instead, which remembers nothing and
        // starts at the first page.
        buildPath("..");
    } else {
        if (folderStack.append(entry) != 0)
            return;
        if (buildPath(".") != 0) {
            folderStack.removeLast();  // the path would not fit: stay here
            buildPath(".");
            return;
        }
    }
    reload();
    checkButtons();
}

bool FormSelectFile::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        removeForm();
        return true;
    case KEY_2:
        if (fileList.count > 0)
            showPage(0, true);
        return true;
    case KEY_4:
        if (options & OPTION_DELETE)
            deleteEntry(focusedIndex);
        return true;
    case KEY_5:
    case KEY_ENTER:
        enterRow(focusedIndex);
        return true;
    // Esc climbs one folder at a time and closes the form only at the root, or at once without
    // OPTION_FOLDERS, while F1 closes it from any depth. Either way result stays 0 and *path keeps
    // the current folder.
    case KEY_ESC:
        if ((options & OPTION_FOLDERS) && folderStack.count > 0) {
            buildPath("..");
            reload();
            checkButtons();
        } else {
            removeForm();
        }
        return true;
    default:
        return false;
    }
}
