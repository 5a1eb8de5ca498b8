/*
 * Lists a folder page by page while holding at most ten entries. Each buildMenu call reads the
 * folder again: shown filters the entries, candidate passes those beyond the cursor in the reading
 * direction, and keep holds the ten nearest to it in descending order. To move between pages or
 * folders, a method first sets cursor, forward and pageOffset, then calls buildMenu. Row r shows
 * entry r - 1, which holds because the Back and Next rows stay in the form even when hidden. A
 * chosen path leaves through target, with result set to 1.
 */
#include "forms/formdataselectlog.h"

#include "forms/formpassword.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/pagedrows.h"
#include "gui/row.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"

#include <cstring>
#include <strings.h>
#include <utility>

namespace {

constexpr const char* LOG_ROOT = "./Log";
constexpr short ICON_WIDTH = 30;
constexpr int DAY_NAME = 8;    // YYYYMMDD
constexpr int TIME_NAME = 12;  // HH-MM-SS.log
constexpr int TIME_TEXT = 8;   // HH:MM:SS
constexpr int LINE_BYTES = 128;

// The list's order: a folder above a file, then names ignoring case. Names alike but for letter
// case (two entries on the host's disk) are told apart by their bytes: the pages are cut between
// entries by this order, and two entries it held equal would leave one of them on no page.
int compareEntries(uint8_t attrA, const char* a, uint8_t attrB, const char* b)
{
    const bool folderA = (attrA & FILE_ATTR_FOLDER) != 0;
    const bool folderB = (attrB & FILE_ATTR_FOLDER) != 0;
    // A folder compares as the larger one, and pages run in descending order, so folders come
    // first and, among names that are dates or times, the latest leads.
    if (folderA != folderB)
        return folderA ? 1 : -1;
    const int c = strcasecmp(a, b);
    return c != 0 ? c : std::strcmp(a, b);
}

int compareEntries(const FileFolder& a, const FileFolder& b)
{
    return compareEntries(a.attributes, a.name.text, b.attributes, b.name.text);
}

bool namesLog(const char* name)
{
    char upper[String::MAX_LENGTH + 1];
    copyString(upper, name, String::MAX_LENGTH);
    _strupr(upper);
    // The extension is searched for anywhere in the name, so "a.log.bak" counts as a log too.
    return std::strstr(upper, ".LOG") != nullptr;
}

bool isAscii(const String& s)
{
    for (int i = 0; i < s.length; ++i)
        if (uint8_t(s.text[i]) >= 0x80)
            return false;
    return true;
}

// YYYY/MM/DD for a day folder, else the name without its non-ASCII bytes (never a character cut
// in two by a '/').
void appendFolderText(String& text, const char* name)
{
    String plain(name);
    // Only the length and the ASCII range are tested, not that the bytes are digits: "20240131"
    // becomes "2024/01/31", and "ABCDEFGH" would become "ABCD/EF/GH".
    if (plain.length == DAY_NAME && isAscii(plain)) {
        for (int i = 0; i < DAY_NAME; ++i) {
            if (i == 4 || i == 6)
                text.append('/');
            text.append(name[i]);
        }
        return;
    }
    plain.stripUtfChars();
    text.append(plain);
}

void setKey(FormDataSelectLog::PageKey& key, const FileFolder& entry)
{
    // The name is copied into the key, so the key stays valid when buildMenu clears and refills
    // the entries.
    key.name.assign(entry.name);
    key.attributes = entry.attributes;
}

void clearKey(FormDataSelectLog::PageKey& key)
{
    key.name.clear();
    key.attributes = 0;
}

}  // namespace

FormDataSelectLog::FormDataSelectLog(String* target_) : target(target_)
{
    setSoftKeys({textKey(MSG_ESC), NO_KEY, iconKey(Images::Delete), NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SELECT_FILE) /* "Select a file" */);
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    // The rows must exist before one can be focused, and checkButtons depends on both the entries
    // and the focused row.
    buildMenu();
    focusFront(0);
    checkButtons();
}

FormDataSelectLog::~FormDataSelectLog() = default;

const char* FormDataSelectLog::listedFolder() const
{
    return folderPath.length ? folderPath.text : LOG_ROOT;
}

bool FormDataSelectLog::shown(const FileFolder& entry) const
{
    if ((entry.attributes & 0x06) || entry.name.length == 0 || entry.name.text[0] == '.')
        return false;  // hidden, system (links, FIFOs, devices) and dot entries
    const bool folder = (entry.attributes & FILE_ATTR_FOLDER) != 0;
    if (folderLevel)
        return folder;
    return !folder && namesLog(entry.name.text);
}

bool FormDataSelectLog::candidate(const FileFolder& entry) const
{
    // Without a cursor the page starts at the top of the list, so every shown entry competes for
    // it.
    if (cursor.name.length == 0)
        return true;
    // The comparison is strict, which leaves out the cursor entry itself: it belongs to the page
    // being left or has just been deleted.
    const int c = compareEntries(entry.attributes, entry.name.text, cursor.attributes, cursor.name.text);
    return forward ? c < 0 : c > 0;
}

void FormDataSelectLog::keep(const FileFolder& entry)
{
    // Descending order. Going forward a full page keeps the largest entries, going backward the
    // smallest ones: the ten next to the cursor on its side.
    unsigned i;
    // While there is room, the entry goes to the end and the last loop moves it up to its place:
    // with 5, 3 held, a 4 gives 5, 3, 4 and after one swap 5, 4, 3.
    if (entries.count < PAGE) {
        if (entries.append(entry) != 0)
            return;
        i = entries.count - 1u;
    } else if (forward) {
        // The last entry is the smallest and farthest from the cursor, so only a larger newcomer
        // may replace it. With 20 down to 11 held, 25 takes the place of 11 and rises to the
        // front, while 8 is dropped.
        i = entries.count - 1u;
        if (compareEntries(entry, entries.data[i]) <= 0)
            return;
        entries.data[i] = entry;
    } else {
        // Going backward, entry 0 is the farthest from the cursor. With 20 down to 11 held and the
        // cursor at 5, an 8 replaces the 20 and sinks to the end, leaving 19 down to 11 and then
        // 8.
        if (compareEntries(entry, entries.data[0]) >= 0)
            return;
        entries.data[0] = entry;
        for (i = 0; i + 1 < entries.count && compareEntries(entries.data[i], entries.data[i + 1]) < 0; ++i)
            std::swap(entries.data[i], entries.data[i + 1]);
        return;
    }
    for (; i > 0 && compareEntries(entries.data[i], entries.data[i - 1]) > 0; --i)
        std::swap(entries.data[i], entries.data[i - 1]);
}

void FormDataSelectLog::readEntries()
{
    entries.clear();
    matching = 0;
    DIR* dir = nullptr;
    if (openDirInside(listedFolder(), &dir) != 0)
        return;
    FileFolder entry;
    // An empty name marks the end of the folder; an error ends the loop as well, and the page then
    // shows what was read so far.
    while (readDir(listedFolder(), &dir, &entry) == 0 && entry.name.length > 0) {
        if (!shown(entry))
            continue;
        // Counted before the cursor test, so that matching covers the whole folder and can tell
        // whether a further page exists.
        ++matching;
        if (candidate(entry))
            keep(entry);
    }
    closeDir(&dir);
}

void FormDataSelectLog::appendLogText(String& text, const FileFolder& entry)
{
    const char* name = entry.name.text;
    // A name of this length is taken as a time, its first eight bytes kept and every non-digit
    // among them turned into a colon: "14-05-09.log" shows as "14:05:09".
    if (entry.name.length == TIME_NAME) {
        for (int i = 0; i < TIME_TEXT; ++i)
            text.append(name[i] >= '0' && name[i] <= '9' ? name[i] : ':');
    } else {
        String plain(name);
        plain.stripLength(TIME_TEXT);
        text.append(plain);
    }
    String path(listedFolder());
    path.append('/');
    // From here on a failure only costs the header text; the row keeps the time already appended.
    if (path.append(entry.name) != 0)
        return;
    FILE* file = nullptr;
    if (openFileRead(path.text, &file) != 0)
        return;
    // Only what a row can show: a file named like a log but without line ends (hundreds of
    // megabytes, say) is never read through while the page is built.
    String line(LINE_BYTES);
    readLine(&line, &file, nullptr, true, LINE_BYTES - 1);
    closeFile(&file);
    // The header line counts only if it starts with '#', and that mark is not shown.
    if (line.length > 0 && line.text[0] == '#') {
        text.append(' ');
        text.append(line.text + 1);
    }
}

Row* FormDataSelectLog::entryRow(const FileFolder& entry)
{
    const bool folder = (entry.attributes & FILE_ATTR_FOLDER) != 0;
    Row* row = new Row();
    Buttonbox* icon
        = new Buttonbox(nullptr, folder ? &Images::Folder : &Images::GraphSmall, Font::getFont(0));
    icon->disableFocus(true);
    row->addComponent(icon, ICON_WIDTH);
    String text;
    if (folder)
        appendFolderText(text, entry.name.text);
    else
        appendLogText(text, entry);
    Label* name = new Label(text.text, false, TEXT_PADDING, Font::getFont(0));
    name->focusFlags |= FOCUS_STRETCH;
    row->addComponent(name);
    if (!folder) {
        String size;
        appendFileSize(size, entry.size);
        row->addComponent(new Label(size.text, true, TEXT_PADDING, Font::getFont(0)));
    }
    return row;
}

void FormDataSelectLog::buildMenu()
{
    clearComponents();
    addComponent(newPageRow(MSG_BACK, "<<"));
    // The row is added even on the first page and merely hidden, as entry rows are counted from 1.
    getComponent(0)->setVisible(pageOffset >= 1);
    readEntries();
    for (unsigned i = 0; i < entries.count; ++i)
        addComponent(entryRow(entries.data[i]));
    addComponent(newPageRow(MSG_NEXT, ">>"));
    // A further page needs a full page here and entries beyond it. With 23 matching, offset 10
    // gives 20 < 23 and the row shows; at offset 20 only three entries are listed and it is
    // hidden.
    getComponent(componentCount() - 1)->setVisible(entries.count >= PAGE && pageOffset + PAGE < matching);
    jumpScroll();
}

bool FormDataSelectLog::isEntryRow(int row) const
{
    return row >= 1 && row < componentCount() - 1 && unsigned(row - 1) < entries.count;
}

void FormDataSelectLog::checkButtons()
{
    softKey(F3) = isEntryRow(focusedIndex) ? iconKey(Images::Delete) : NO_KEY;
}

int16_t FormDataSelectLog::getTimeout()
{
    return TIMER_PERIOD;
}

bool FormDataSelectLog::timerCallback()
{
    checkButtons();
    return true;
}

long FormDataSelectLog::returnValue()
{
    return result;
}

void FormDataSelectLog::previousPage(const PageKey* deleted)
{
    // Back to the page above: its cursor is the first entry of this page (or the entry just deleted,
    // the only one of this page), and it lists the entries above that one.
    pageOffset -= PAGE;
    // The first page is always read from the top rather than backward from a cursor, so entries
    // added above since then appear on it.
    if (pageOffset <= 0 || (!deleted && entries.count == 0)) {
        pageOffset = pageOffset < 0 ? 0 : pageOffset;
        clearKey(cursor);
        forward = true;
    } else {
        if (deleted) {
            cursor.name.assign(deleted->name);
            cursor.attributes = deleted->attributes;
        } else {
            setKey(cursor, entries.data[0]);
        }
        // Reading backward picks the ten entries directly above the cursor; reading forward would
        // pick those below it.
        forward = false;
    }
    buildMenu();
    focusBack(componentCount() - 1);
}

void FormDataSelectLog::nextPage()
{
    if (entries.count == 0)
        return;
    // The last entry is the smallest of this page, so the next page starts right below it. It must
    // be copied before buildMenu clears the entries.
    setKey(cursor, entries.data[entries.count - 1]);
    pageOffset += PAGE;
    forward = true;
    buildMenu();
    focusFront(0);
}

void FormDataSelectLog::openFolder(int row)
{
    const FileFolder& entry = entries.data[row - 1];
    String path(LOG_ROOT);
    path.append('/');
    if (path.append(entry.name) != 0)
        return;  // a name the path cannot hold
    // The folder list's position is saved only once the path is known to fit, so a failed attempt
    // leaves the form's state as it was.
    savedOffset = pageOffset;
    savedCursor.name.assign(cursor.name);
    savedCursor.attributes = cursor.attributes;
    savedForward = forward;
    savedRow = row;
    folderPath.assign(path);
    folderLevel = false;
    pageOffset = 0;
    clearKey(cursor);
    forward = true;
    buildMenu();
    focusFront(0);
}

void FormDataSelectLog::leaveFolder()
{
    folderPath.clear();
    folderLevel = true;
    pageOffset = savedOffset;
    cursor.name.assign(savedCursor.name);
    cursor.attributes = savedCursor.attributes;
    forward = savedForward;
    // Reading again from the saved cursor and direction brings back the page the folder was opened
    // from, with the focus on its row.
    buildMenu();
    focusFront(savedRow);
}

void FormDataSelectLog::enterRow(int row)
{
    if (row == 0) {
        // A hidden page row ignores Ok, which keeps the offset from running past either end of the
        // list.
        if (getComponent(0)->isVisible())
            previousPage(nullptr);
        return;
    }
    if (row == componentCount() - 1) {
        if (getComponent(row)->isVisible())
            nextPage();
        return;
    }
    if (!isEntryRow(row))
        return;
    const FileFolder& entry = entries.data[row - 1];
    const bool folder = (entry.attributes & FILE_ATTR_FOLDER) != 0;
    if (folder && folderLevel) {
        openFolder(row);
        return;
    }
    if (folder || folderLevel || !target)
        return;
    String path(folderPath);
    path.append('/');
    // If the path cannot be built or stored in the caller's String, the form stays open and result
    // stays 0.
    if (path.append(entry.name) != 0 || target->assign(path) != 0)
        return;
    result = 1;
    removeForm();
}

bool FormDataSelectLog::unlockForDelete()
{
    if (!config.isLocked())
        return true;
    FormManager::instance()->addForm(new FormPassword(false), true);
    // The lock state itself decides, not the passphrase form's answer, so leaving that form
    // without unlocking refuses the deletion.
    return !config.isLocked();
}

int FormDataSelectLog::removeEntry(const FileFolder& entry)
{
    String path(listedFolder());
    path.append('/');
    if (path.append(entry.name) != 0)
        return 2;
    {
        // The log being written may be the one deleted: the writer lets go of it first.
        ModelAccessGuard access;
        // Telemetry is stopped for any deletion, whichever log is being written. The guard's block
        // ends before the unlinking, so model access is not held while a folder is emptied.
        config.model.stopTelemetry();
    }
    return (entry.attributes & FILE_ATTR_FOLDER) ? unlinkDir(path.text) : unlinkFile(path.text);
}

void FormDataSelectLog::deleteEntry(int row)
{
    // The row is tested again after unlocking, because the passphrase form ran in between and the
    // index is about to be used on the entries.
    if (!isEntryRow(row) || !unlockForDelete() || !isEntryRow(row))
        return;
    // A copy, not a reference: the entry is still needed after the question and while previousPage
    // refills the list.
    const FileFolder entry = entries.data[row - 1];
    questionName.assign(entry.name);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_DELETE) /* "Really delete?" */, &questionName,
                                   nullptr, 0, false, 0),
                     true);
    if (manager->returnValue != 1)
        return;
    if (removeEntry(entry) != 0) {
        setStatusMessage(Locale::get(MSG_DEVICE_FAILURE) /* "Device failure" */, DELETE_FAILED_SECONDS);
        return;
    }
    // The page would be left empty, so the one above is shown. Deleting the 21st entry at offset
    // 20 moves to offset 10 and lists entries 11 to 20, those just above the deleted one.
    if (entries.count == 1) {
        PageKey deleted;
        setKey(deleted, entry);
        previousPage(&deleted);
        return;
    }
    buildMenu();
    // The focus stays on the same row, which now holds the following entry. If the last of three
    // was deleted, row 3 is now the Next row, so the focus goes to row 2, the last entry left.
    focusBack(row < componentCount() - 1 ? row : componentCount() - 2);
}

bool FormDataSelectLog::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat)) {
        checkButtons();
        return true;
    }
    switch (code) {
    case KEY_1:
    case KEY_ESC:
        // Esc goes up one level from the logs and closes the form only from the folder list, where
        // result is still 0.
        if (folderLevel)
            removeForm();
        else
            leaveFolder();
        break;
    case KEY_3:
        deleteEntry(focusedIndex);
        break;
    case KEY_5:
    case KEY_ENTER:
        enterRow(focusedIndex);
        break;
    default:
        return false;
    }
    checkButtons();
    return true;
}
