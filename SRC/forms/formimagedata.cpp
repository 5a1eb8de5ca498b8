/*
 * Shows one picture at a time and keeps no list of the others: every step reads the folder again
 * and takes the name nearest to the current path, so added or deleted files are noticed. The
 * timer, the keys and the file chooser all change the path and then decode it into the image,
 * which the next print draws. The form switches between picture alone and picture with soft keys,
 * status bar and an optional menu; a countdown restarted by each key leads back to the first. What
 * it changes outside itself is saved at construction and put back on destruction.
 */
#include "forms/formimagedata.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model_save_load.h"
#include "runtime/ioc.h"
#include "runtime/json.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
#include "runtime/safesave.h"
#include "runtime/utils.h"

#include <algorithm>
#include <cstring>

namespace {

// The chooser's list has to match isPictureName, or a chosen picture could be one that stepping
// never finds.
constexpr const char* PICTURE_EXTENSIONS = "jpg,jpeg,png";
constexpr const char* ARROW = " >>";
// The system draws this prefix as it stands; the failure's own text follows in the language.
constexpr const char* ERROR_PREFIX = "Error code: ";
constexpr int ERROR_X = 50;
constexpr int ERROR_Y = 10;
constexpr int RESULT_CODE_MAX = 22;
constexpr int MENU_WIDTH = 250;
constexpr int MENU_HEIGHT = 100;
constexpr int MENU_SPACE = 10;
constexpr int SELECT_LINK_PADDING = 10;
constexpr uint16_t FADE_FULL = 255;
constexpr uint8_t ENTRY_HIDDEN = 0x02;
constexpr uint32_t DATA_FILE_MAX = 4096;  // far more than {"Path":...} can take

bool isPictureName(const char* name)
{
    const char* ext = getExt(name);
    return asciiCaseCompare(ext, "PNG") == 0 || asciiCaseCompare(ext, "JPG") == 0
        || asciiCaseCompare(ext, "JPEG") == 0;
}

// The folder part of a path: everything before its last '/' or '\'; "" without either.
String folderOf(const String& path)
{
    // "./Img/a.png" has its last separator at index 5, which gives "./Img"; "a.png" gives "".
    int cut = -1;
    for (int i = 0; i < path.length; ++i)
        if (path.text[i] == '/' || path.text[i] == '\\')
            cut = i;
    char folder[String::MAX_LENGTH + 1] = {};
    if (cut > 0)
        std::memcpy(folder, path.text, size_t(cut));
    return String(folder);
}

// The picture of `folder` nearest after (before) `current`, ignoring letter case; with `wrap`
// the first (last) of all. Hidden entries, folders, links, FIFOs and devices are left out.
bool nearestPicture(const String& folder, const char* current, bool backward, bool wrap, String* best)
{
    // One pass without sorting, since the directory may come in any order. Going forward from
    // "a.png" among "c.png", "a.png" and "B.jpg": "c.png" becomes the best, "a.png" is dropped as
    // equal, then "B.jpg" replaces "c.png". When nothing qualifies, `best` is left as it came.
    DIR* dir = nullptr;
    if (openDirInside(folder.text, &dir) != 0)
        return false;
    bool found = false;
    FileFolder entry;
    while (readDir(folder.text, &dir, &entry) == 0 && entry.name.length > 0) {
        const char* name = entry.name.text;
        if (name[0] == '.' || (entry.attributes & (ENTRY_HIDDEN | FILE_ATTR_SYSTEM | FILE_ATTR_FOLDER))
            || !isPictureName(name))
            continue;
        // Whole paths are compared, so the candidate is built in the form the current path has; an
        // empty folder adds no slash in front of the name.
        String candidate(folder);
        if ((folder.length > 0 && candidate.append('/') != 0) || candidate.append(name) != 0)
            continue;  // longer than a path can be
        // When wrapping, the fixed order lets every entry through and `current` is not looked at.
        const int order = wrap ? (backward ? -1 : 1) : asciiCaseCompare(candidate.text, current);
        if (backward ? order >= 0 : order <= 0)
            continue;
        const int versusBest = found ? asciiCaseCompare(candidate.text, best->text) : 0;
        if (!found || (backward ? versusBest > 0 : versusBest < 0)) {
            best->assign(candidate);
            found = true;
        }
    }
    closeDir(&dir);
    return found;
}

JsonError writeImagesFile(Json& json, void* context)
{
    // The context is the path that saveData hands over.
    const String* path = static_cast<const String*>(context);
    json.openObject();
    ModelFile::writeString(json, "Path", path->text);
    return json.closeObject();
}

}  // namespace

FormImageData::FormImageData(const char* startPath)
    : savedHeader(FormManager::instance()->getHeader()), defaultFolder(startPath ? 0 : 1),
      savedBorder(border), savedPowerFormDisabled(powerFormDisabled),
      path(startPath ? startPath : DEFAULT_PATH)
{
    setSoftKeys({iconKey(Images::Options), iconKey(Images::Backward), iconKey(Images::Forward), NO_KEY,
                 textKey(MSG_OK)});
    // Has to precede the loading below: it may replace the default path set in the initialiser
    // list.
    if (defaultFolder)
        loadData();
    buildMenu();
    showPictureOnly();

    if (path.length == 0)
        getNextFile(false);
    // Opened on the default folder, trying the folder itself fails; that is no failure to show.
    const bool onFolder = std::strcmp(path.text, DEFAULT_PATH) == 0;
    // A picture that fails to load, perhaps deleted since the last visit, is passed over once for
    // its neighbour. If that fails too, its error is shown and the slideshow moves on from there.
    if (path.length > 0) {
        loadPicture();
        if (error != 0) {
            getNextFile(false);
            if (path.length > 0)
                loadPicture();
        }
    }
    // With nothing to show, the keys and the menu come up at once. The open menu also stops the
    // countdown, so they stay.
    if (path.length == 0) {
        if (onFolder)
            error = 0;  // no picture in it: the empty state
        enableButtons();
        showMenu(true);
    }
}

FormImageData::~FormImageData()
{
    // Done here so that the status bar and the power form return however the form is closed.
    // Running it again after enableButtons only writes the same saved values.
    restoreScreen();
}

void FormImageData::restoreScreen()
{
    FormManager::instance()->setHeader(savedHeader);
    powerFormDisabled = savedPowerFormDisabled;
}

bool FormImageData::menuShown() const
{
    return menu && menu->isVisible();
}

// ---- ./Images.jsn --------------------------------------------------------------------------------

void FormImageData::loadData()
{
    FileFolder info;
    // Each early return leaves the path as the constructor set it, the default folder.
    if (!fileInfo(DATA_FILE, &info) || info.size > DATA_FILE_MAX)
        return;
    Json json;
    if (json.Parse(ReadChunk, nullptr, DATA_FILE, nullptr) != JSON_OK)
        return;
    Vector<JsonKeyValue*>* members = json.root.getObject();
    if (!members)
        return;
    // A path that could lead outside the user-data folder counts as missing.
    const String* kept = Json::findString("Path", members);
    const bool usable = kept && (kept->length == 0 || isUserDataPath(kept->text));
    path.assign(usable ? kept->text : DEFAULT_PATH);
}

void FormImageData::saveData()
{
    saveJsonSafely(DATA_FILE, writeImagesFile, &path);
}

// ---- stepping ------------------------------------------------------------------------------------

void FormImageData::getNextFile(bool backward)
{
    // Taken before the path is cleared, because the wrapped search still needs the folder. A lone
    // picture finds nothing beyond itself and is then found again by the wrap.
    const String folder = folderOf(path);
    String next;
    if (!nearestPicture(folder, path.text, backward, false, &next)) {
        path.clear();
        nearestPicture(folder, "", backward, true, &next);
    }
    path.assign(next);
}

void FormImageData::loadPicture()
{
    image.reset();
    // A path outside the user-data folder is never opened; it gets result code 5, shown like a
    // failed load.
    error = isUserDataPath(path.text) ? Media::MediaImage::createImageFromFile(&image, path.text) : 5;
    // Clearing `drawn` holds back steps by key until this picture has been printed; clearing
    // `timer` gives it a full slide time. The fade is left alone, so pictures stepped to by hand
    // don't fade in again.
    drawn = 0;
    timer = 0;
}

void FormImageData::step(bool backward)
{
    // Keys arriving faster than the screen is drawn are dropped here, so pictures aren't decoded
    // without being seen.
    if (!drawn)
        return;
    getNextFile(backward);
    if (path.length > 0)
        loadPicture();
}

// ---- the two states --------------------------------------------------------------------------------

void FormImageData::showPictureOnly()
{
    setDisableButtons(true);
    showMenu(false);
    border = 0;
    usableHeight = HEIGHT_PICTURE_ONLY;
    FormManager::instance()->setHeader(nullptr);
    powerFormDisabled = 1;
}

void FormImageData::enableButtons()
{
    setDisableButtons(false);
    // The form may have been opened with no status bar, and then only the soft keys take height
    // away.
    usableHeight = savedHeader ? HEIGHT_WITH_HEADER : HEIGHT_WITH_KEYS;
    border = savedBorder;
    keyCountdown = KEYS_SHOWN_TICKS;
    restoreScreen();
}

void FormImageData::showMenu(bool shown)
{
    if (!menu)
        return;
    menu->setVisible(shown);
    if (shown)
        selectLink->setFocus();
    else
        selectLink->clearFocus();
    softKey(F1).type = shown ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
}

void FormImageData::buildMenu()
{
    // The frame and its link are made together, since showMenu checks only the frame before it
    // uses the link.
    menu = new Frame(-1, 5, false, false);
    menu->frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE | STYLE_BORDER_ROLE;
    menu->fillColor = COLOR_PANEL;
    menu->borderColor = COLOR_FOCUS;
    menu->addComponent(new Spacer(1, MENU_SPACE));
    String text(*Locale::get(MSG_SELECT_IMAGE));
    text.append(ARROW);
    selectLink = new LinkSmall(text, false, SELECT_LINK_PADDING, Font::getFont(1));
    selectLink->onChange(this, &FormImageData::selectedIndexChanged);
    menu->addComponent(selectLink);
    menu->setVisible(false);
    addComponent(menu);
}

void FormImageData::selectedIndexChanged(FormComponent*)
{
    // The chooser works on a copy, so a return value of 0 leaves the path and picture as they
    // were.
    String chosen(path);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormSelectFile(&chosen, PICTURE_EXTENSIONS, true, false, false, true), true);
    if (manager->returnValue == 0)
        return;
    path.assign(chosen);
    if (path.length == 0)
        return;
    loadPicture();
    showPictureOnly();
    manager->ignoreHeldKey = 1;
}

// ---- keys and time -------------------------------------------------------------------------------

bool FormImageData::timerCallback()
{
    timer += TICK_MS;
    bool changed = false;
    // The countdown runs only while the keys are up and the menu is closed: 100 ticks of 20 ms, 2
    // seconds after the last key.
    if (!menuShown() && buttonsShown && --keyCountdown <= 0) {
        showPictureOnly();
        changed = true;
    }
    if (fade < FADE_FULL) {
        // Steps of 5 reach 255 after 51 ticks, about one second.
        fade = uint16_t(std::min<int>(fade + FADE_STEP, FADE_FULL));
        changed = true;
    }
    // Reached on the 250th tick after a load, 250 x 20 = 5000. The test for equality needs
    // SLIDE_MS to be a multiple of TICK_MS.
    if (timer % SLIDE_MS == 0) {
        fade = 0;
        getNextFile(false);
        // If the folder no longer holds a picture, the last image stays and fades in anew.
        if (path.length > 0)
            loadPicture();
        changed = true;
    }
    return changed;
}

bool FormImageData::buttonClicked(ButtonCode code, int repeat)
{
    // Any key restarts the countdown, even one that nothing handles.
    keyCountdown = KEYS_SHOWN_TICKS;
    // The menu takes Enter and the rotary for its link.
    if (menuShown() && (Form::buttonClicked(code, repeat) || code == KEY_UP || code == KEY_DOWN))
        return true;
    if (buttonsShown)
        return keyWithKeysShown(code);
    switch (code) {
    case KEY_UP:
    case KEY_DOWN:
        // Down goes to the previous picture and Up to the next, the same as with the keys shown.
        step(code == KEY_DOWN);
        return true;
    case KEY_1:
    case KEY_2:
    case KEY_3:
    case KEY_4:
    case KEY_5:
    case KEY_ESC:
    case KEY_ENTER:
    case KEY_MENU:
    case KEY_POWER:
        // The first press only brings the keys back.
        if (repeat == 1)
            enableButtons();
        return true;
    default:
        return false;
    }
}

bool FormImageData::keyWithKeysShown(ButtonCode code)
{
    switch (code) {
    case KEY_1:
        showMenu(!menuShown());
        return true;
    case KEY_2:
    case KEY_DOWN:
        step(true);
        return true;
    case KEY_3:
    case KEY_UP:
        step(false);
        return true;
    case KEY_ESC:
        // Esc first closes an open menu; only the next press leaves the viewer.
        if (menuShown())
            showMenu(false);
        else
            close();
        return true;
    case KEY_5:
        close();
        return true;
    default:
        return false;
    }
}

void FormImageData::close()
{
    // A viewer opened on a given path leaves the remembered picture alone, and a locked
    // configuration writes nothing.
    if (defaultFolder && !config.isLocked())
        saveData();
    removeForm();
}

// ---- drawing ---------------------------------------------------------------------------------------

void FormImageData::printForm(DisplayAdapter* adapter)
{
    // Lets step() work again now that the picture is on the screen.
    drawn = 1;
    const int w = adapter->getClipWidth();
    const int h = adapter->getClipHeight();
    // Centred in the clip area: 320 pixels in 480 start at 80. A picture of 600 starts at -60 and
    // loses the same at both sides. The fade never exceeds 255, so the cast keeps its value.
    if (!image.isEmpty())
        adapter->drawBitmap(image.pixels, (w - image.width) / 2, (h - image.height) / 2, image.width,
                            image.height, uint8_t(fade), image.bpp);
    if (error != 0)
        printError(adapter);
    // The form's components are drawn last, over the picture, in a window at the bottom left; a
    // height of 480 puts its top at 380.
    DisplayAdapter menuArea(adapter);
    menuArea.setDimensions(0, h - MENU_HEIGHT, MENU_WIDTH, MENU_HEIGHT);
    Form::printForm(&menuArea);
}

void FormImageData::printError(DisplayAdapter* adapter)
{
    String line(ERROR_PREFIX);
    // Codes 1 to 22 have a message in the current language; others are shown as a number.
    if (error > 0 && error <= RESULT_CODE_MAX)
        line.append(*Locale::get(resultMessage(error)));
    else
        line.int2string(error, 0, 0, 0, false);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    adapter->string(o.x + ERROR_X, o.y + ERROR_Y, line.text, Font::getFont(0));
}
