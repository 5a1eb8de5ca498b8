/*
 * Shows one page of the stored models as rows of a list frame and carries out the keys that act on
 * the focused row. The constructor prepares an empty list and settles a locked configuration; the
 * timer then calls buildMenu whenever rebuildPending is set. Moving or deleting an entry changes
 * the stored list first, then leaves listOption, focusRule and rebuildPending for the next tick,
 * so the rows are not replaced inside a key handler. Row 0 is the Back row, which puts entry i of
 * models in row i + 1. Loading a file replaces config.model and returns home.
 */
#include "forms/formselectmodel.h"

#include "forms/formpassword.h"
#include "forms/formviolatedinputs.h"
#include "forms/menutables.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model_save_load.h"
#include "model/model_timer.h"
#include "platform/hostfilename.h"
#include "runtime/hostcontrols.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
#include "runtime/statusline.h"
#include "runtime/system.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t HELP_PAGE = 50;
constexpr int STATUS_LOADING_SECONDS = 3;
constexpr int STATUS_MOVE_SECONDS = 2;
constexpr int STATUS_DELETE_SECONDS = 3;
constexpr int STATUS_LOAD_SECONDS = 3;
constexpr short RECEIVER_PAUSE_MS = 1000;
constexpr int PATH_BYTES = 300;  // as much as the model reader takes

// Row columns.
constexpr short NUMBER_WIDTH = 48;
constexpr short NAME_WIDTH = 197;
constexpr short TYPE_WIDTH = 62;
constexpr short CURRENT_WIDTH = 34;
constexpr uint8_t NUMBER_PADDING = 0;
constexpr uint8_t NAME_PADDING = 4;
constexpr uint8_t DATE_PADDING = 5;
constexpr uint8_t PAGE_TEXT_PADDING = 30;
constexpr uint8_t PAGE_ARROWS_PADDING = 20;

// The description pop-up: above the row only when the row lies this far below the scroll offset.
constexpr int POPUP_ABOVE_FROM = 89;

constexpr uint8_t UI_FONT_DATE = 3;

const Image& typePicture(int32_t modelType)
{
    switch (modelType) {
    case MODEL_AERO:
        return Images::ModelAircraftSmall;
    case MODEL_HELI:
        return Images::ModelHeliSmall;
    case MODEL_COPTER:
        return Images::ModelCopterSmall;
    default:
        return isTBXX() ? Images::ModelGeneralSmallTB : Images::ModelGeneralSmall;
    }
}

// "YYYY/MM/DD " of a FAT date.
void appendDate(String& text, uint16_t fatDate)
{
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    // A FAT date of 0x5867 holds year 1980 + 44, month 3 and day 7, so the text becomes
    // "2024/03/07 ".
    getDate(fatDate, &year, &month, &day);
    text.int2string(year, 0, 4, 0, true);
    text.append("/");
    text.int2string(month, 0, 2, 0, true);
    text.append("/");
    text.int2string(day, 0, 2, 0, true);
    text.append(" ");
}

Buttonbox* picture(const Image& image)
{
    auto* box = new Buttonbox(nullptr, &image, Font::getFont(UI_FONT_REGULAR));
    box->disableFocus(true);
    return box;
}

void showResult(int code, int seconds)
{
    StatusLine::setStatusMessage(Locale::get(resultMessage(code)), seconds);
}

}  // namespace

FormSelectModel::FormSelectModel(bool fromMenu_) : fromMenu(fromMenu_)
{
    setTitle(Locale::get(MSG_SELECT_MODEL));
    helpPage = HELP_PAGE;
    setSoftKeys({iconKey(Images::ButtonDown), iconKey(Images::ButtonUp), textKey(MSG_COPY),
                 iconKey(Images::Delete), textKey(MSG_OK)});
    padding = 0;
    scrollable = 0;
    setPanelLook(*this);
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormSelectModel::selectedIndexChanged);
    addComponent(list);

    disableLuaBackup();
    {
        // A model that leaves switches its receiver off: the next check compares the switch anew.
        ModelAccessGuard access;
        Model& m = config.model;
        if ((m.alarmFlags & ALARM_RCSWITCH_ENABLED) && m.rcSwitchId != 0)
            m.powerSwitchFlags |= BIND_RECHECK_REQUESTED;
    }
    // Adding the passphrase form with true returns only once it has closed, so the second test
    // sees the outcome.
    if (config.isLocked()) {
        FormManager::instance()->addForm(new FormPassword(false), true);
        if (config.isLocked()) {
            // Until the form is gone, this flag keeps the timer from building the list and makes
            // buttonClicked swallow the keys.
            locked = true;
            removeForm();
            return;
        }
    }
    StatusLine::setStatusMessage(Locale::get(MSG_LOADING), STATUS_LOADING_SECONDS);
}

FormSelectModel::~FormSelectModel()
{
    models.reset();
    enableLuaLoad(0);
}

// ---- the list --------------------------------------------------------------------------------

bool FormSelectModel::isCurrent(const ModelListItem& item)
{
    // An empty file name is ruled out first, since it would compare equal to an empty
    // config.modelFile and mark the wrong entry.
    return item.fileName[0] != '\0'
        && std::strncmp(item.fileName, config.modelFile, sizeof item.fileName) == 0;
}

void FormSelectModel::buildMenu()
{
    // saveAll shows its own failure: it must outlive the "Loading..." cleared below, or the user
    // would go on to load another model without knowing the edited one was not written.
    const bool saveFailed = firstBuild && fromMenu && saveAll() != 0;
    // Read before clearComponents, which removes the rows this index counts; placeFocus uses it
    // once the new rows are in.
    const int remembered = list->focusedIndex;
    list->clearComponents();
    // getModels runs before reset frees the old page, so both exist for a moment. It is also
    // handed the total count and the two neighbours, which the Next row and moveEntry need
    // afterwards.
    models.reset(getModels(pageStart, &modelCount, &itemBefore, &itemAfter, listOption));
    if (!models)
        models.reset(new Vector<ModelListItem>(PAGE_SIZE));  // no memory for the page: an empty one
    // A list source may fill all of a name's bytes: keep every name terminated.
    itemBefore.fileName[sizeof itemBefore.fileName - 1] = '\0';
    itemAfter.fileName[sizeof itemAfter.fileName - 1] = '\0';

    // The Back and Next rows are added even when hidden, so that entry i keeps row i + 1 on the
    // first page too. With 45 models, Next shows for the pages starting at 0 and 20 (40 < 45) and
    // hides at 40 (60 is not below 45).
    addPageRow(MSG_BACK, "<<", pageStart > 0);
    // Stays 0, the Back row, when the current model is not on this page.
    int currentRow = 0;
    for (int i = 0; i < models->count; i++) {
        ModelListItem& item = models->data[i];
        item.fileName[sizeof item.fileName - 1] = '\0';
        const bool current = isCurrent(item);
        if (current)
            currentRow = i + 1;
        addEntryRow(item, current);
    }
    addPageRow(MSG_NEXT, ">>", pageStart + PAGE_SIZE < modelCount);

    // firstBuild must still be set here, as placeFocus tests it to go to the current model; it is
    // cleared at the end, which also lets buttonClicked start acting on keys.
    placeFocus(remembered, currentRow);
    list->jumpScroll();
    checkButtons();
    if (!saveFailed)
        StatusLine::clearStatusMessage();
    firstBuild = false;
}

void FormSelectModel::addPageRow(LocaleMessages text, const char* arrows, bool shown)
{
    String caption("... ");
    caption.append(*Locale::get(text));
    Row* row = new Row();
    row->addComponent(new Label(caption.text, false, PAGE_TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    row->addComponent(new Label(arrows, true, PAGE_ARROWS_PADDING, Font::getFont(UI_FONT_BOLD)));
    row->setVisible(shown);
    list->addComponent(row);
}

void FormSelectModel::addEntryRow(const ModelListItem& item, bool current)
{
    const Font_Enum font = Font::getFont(current ? UI_FONT_BOLD : UI_FONT_REGULAR);
    String number;
    number.int2string(item.number, 0, 2, 0, false);
    String date;
    appendDate(date, item.fileDate);

    Row* row = new Row();
    row->addComponent(new Label(number.text, true, NUMBER_PADDING, font), NUMBER_WIDTH);
    row->addComponent(new Label(item.name.text, false, NAME_PADDING, font), NAME_WIDTH);
    row->addComponent(new Label(date.text, true, DATE_PADDING, Font::getFont(UI_FONT_DATE)));
    row->addComponent(picture(typePicture(item.modelType)), TYPE_WIDTH);
    if (current)
        row->addComponent(picture(Images::ConfirmSmall), CURRENT_WIDTH);
    else
        row->addComponent(new Spacer(CURRENT_WIDTH, 0), CURRENT_WIDTH);
    list->addComponent(row);
}

void FormSelectModel::placeFocus(int remembered, int currentRow)
{
    const int last = list->componentCount() - 1;
    if (firstBuild) {
        list->focusFront(currentRow);
        return;
    }
    switch (focusRule) {
    case FOCUS_SAME_ROW:
        // After a deletion the next entry has moved up into the remembered row. If nothing from
        // there down can take the focus, the search runs upwards from the last row.
        if (!list->focusFront(remembered))
            list->focusBack(last);
        break;
    case FOCUS_FIRST:
        list->focusFront(0);
        break;
    case FOCUS_LAST:
        list->focusBack(last);
        break;
    default:
        break;
    }
}

ModelListItem* FormSelectModel::focusedEntry()
{
    // The Back row gives -1 and the Next row gives models->count, so both fail the range test, as
    // does a negative index.
    const int e = list->focusedIndex - 1;
    return models && e >= 0 && e < models->count ? &models->data[e] : nullptr;
}

// Sets only how the keys look. moveEntry and deleteEntry test the focused entry again for
// themselves, so the look is not what blocks a key.
void FormSelectModel::checkButtons()
{
    const int e = list->focusedIndex - 1;
    const ModelListItem* entry = focusedEntry();
    // Being last on the page is not enough: with 45 models, entry 19 of the page starting at 0 can
    // still move down (20 < 45), while entry 4 of the page at 40 cannot.
    const bool lastOfList = entry && e == models->count - 1 && pageStart + PAGE_SIZE >= modelCount;
    const bool firstOfList = entry && e == 0 && pageStart == 0;
    softKey(F1).type = entry && !lastOfList ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;   // down
    softKey(F2).type = entry && !firstOfList ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;  // up
    softKey(F3).type = entry ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT;                   // copy
    softKey(F4).type = entry && !isCurrent(*entry) ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

void FormSelectModel::selectedIndexChanged(FormComponent*)
{
    checkButtons();
}

bool FormSelectModel::timerCallback()
{
    if (locked)
        return false;
    // Set again on each 100 ms tick, so the pause of 1000 ms is renewed well before it could run
    // out.
    FormManager::instance()->setReceiverDifferentTimeout(RECEIVER_PAUSE_MS);
    if (!rebuildPending)
        return false;
    rebuildPending = false;
    buildMenu();
    return true;
}

void FormSelectModel::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    const ModelListItem* entry = focusedEntry();
    if (!entry || entry->description.length == 0)
        return;
    FormComponent* row = list->getComponent(list->focusedIndex);
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    const int w = Font::getTextWidth(font, entry->description.text);
    const int h = Font::getFontHeight(font);
    const int top = list->getComponentsTop(list->focusedIndex);
    const int s = list->scrollPosition;
    const int rowHeight = row->fixedHeight >= 0 ? row->fixedHeight : row->componentHeight();
    // With scroll 0, text height 16 and a row of height 20: a row at 120 lies past 89, so the box
    // goes to 120 - 16 - 2 = 102, just above it; a row at 60 gets its box at 80, just below.
    const int y = s + POPUP_ABOVE_FROM < top ? top - h - 2 - s : top + rowHeight - s;
    const int x = adapter->getWidth() - w - 70;
    // The fill and text calls take screen coordinates.
    const DisplayAdapter::PositionOffset at = adapter->origin();
    setColor(adapter, COLOR_PANEL);
    adapter->filledRectangle(at.x + x, at.y + y, w + 20, h + 2);
    setColor(adapter, COLOR_TEXT);
    adapter->string(at.x + x + 10, at.y + y, entry->description.text, font);
}

void FormSelectModel::describeShown(ShownState& state)
{
    describeWidgets(state);
    // The focused model's description, placed by the list's layout and scroll written down above.
    const ModelListItem* entry = focusedEntry();
    state.addText(entry ? entry->description.text : nullptr);
}

// ---- keys ------------------------------------------------------------------------------------

bool FormSelectModel::buttonClicked(ButtonCode code, int repeat)
{
    if (locked || firstBuild)
        return true;  // nothing to act on yet
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        return moveEntry(true);
    case KEY_2:
        return moveEntry(false);
    case KEY_4:
        deleteEntry();
        checkButtons();
        return true;
    case KEY_5:
    case KEY_ENTER:
        loadModelFile();
        checkButtons();
        return true;
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;  // F3 "Copy" too: it does nothing
    }
}

// Swaps the focused entry with its neighbour in the stored list. At the page's edge the neighbour
// is itemBefore or itemAfter, so an entry can cross to another page; a neighbour number of 0 means
// the list ends there.
bool FormSelectModel::moveEntry(bool down)
{
    ModelListItem* entry = focusedEntry();
    if (!entry)
        return false;
    const int e = list->focusedIndex - 1;
    const bool atEdge = down ? e == models->count - 1 : e == 0;
    ModelListItem* other = nullptr;
    if (!atEdge)
        other = &models->data[down ? e + 1 : e - 1];
    else if ((down ? itemAfter : itemBefore).number != 0)
        other = down ? &itemAfter : &itemBefore;
    if (!other)
        return true;
    const int result = swapModels(*entry, *other);
    if (result != 0) {
        showResult(result, STATUS_MOVE_SECONDS);
        return true;
    }
    // Within the page the focus moves with the entry: from row 5 down to row 6, which buildMenu
    // then remembers. Across the edge the row stays and shows the neighbour after the rebuild.
    if (!atEdge)
        list->setFocus(true, list->focusedIndex + (down ? 1 : -1));
    listOption = true;
    focusRule = FOCUS_SAME_ROW;
    rebuildPending = true;
    return true;
}

void FormSelectModel::deleteEntry()
{
    const ModelListItem* entry = focusedEntry();
    if (!entry || isCurrent(*entry))
        return;
    // A copy, because entry points into models and a rebuild while the question is open would free
    // that page.
    const ModelListItem chosen = *entry;
    String name(chosen.name);
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_DELETE), &name, nullptr, 0, false, 0), true);
    if (manager->returnValue == 0)
        return;
    const int result = deleteModel(chosen.fileName);
    if (result != 0) {
        showResult(result, STATUS_DELETE_SECONDS);
        return;
    }
    // models still counts the deleted entry, so more than one means that others remain on the
    // page.
    if (models->count > 1) {
        itemAfter = ModelListItem();
        listOption = true;
        focusRule = FOCUS_SAME_ROW;
    } else {
        // The page is empty now: show the one before it, ending on its last entry.
        itemBefore = ModelListItem();
        itemAfter = chosen;
        // If the deleted entry was alone on the page starting at 40, the page starting at 20 comes
        // next; the first page stays at 0.
        pageStart = std::max(0, pageStart - PAGE_SIZE);
        listOption = false;
        focusRule = FOCUS_LAST;
    }
    rebuildPending = true;
}

// ---- loading a model file --------------------------------------------------------------------

void FormSelectModel::loadModelFile()
{
    // The host's dialog answers on its own thread; the firmware waits here meanwhile.
    if (!hostRequestFileName())
        return;
    char path[PATH_BYTES];
    const int length = hostFileNameUtf8(path, sizeof path);
    if (length == 0)
        return;  // cancelled
    timerButtonState = 0;
    if (length < 0) {
        showResult(MODEL_LOAD_FAILED, STATUS_LOAD_SECONDS);
        return;
    }
    // The file is read into a separate model, so a failed load leaves the current one as it was.
    std::unique_ptr<Model> loaded(new Model(short(config.channelCount)));
    const int result = loaded->load(path, true);
    if (result != 0) {
        showResult(result, STATUS_LOAD_SECONDS);
        return;
    }
    ModelFile::claimFilename(*loaded, path);
    {
        // The guard covers the copy and the rebind request together, so code that takes the guard
        // does not see one without the other. Saving and showing forms come after its release.
        ModelAccessGuard access;
        config.model = *loaded;
        config.setRebindTX();
    }
    loaded.reset();
    // Config.jsn names the model's file again once a save-all has written it.
    config.setModelFile(nullptr);
    config.save();
    if (config.model.controlDifferent != 0)
        FormManager::instance()->addForm(new FormViolatedInputs(), true);
    TResetMenu();
    FormManager::instance()->returnHome = 1;
}
