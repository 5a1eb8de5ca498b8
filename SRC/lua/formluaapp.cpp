// The screen of one application form: its entries, soft keys, rebuilds, keys and error path.

#include "lua/formluaapp.h"

#include "gui/bitmapbox.h"
#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/textbox.h"
#include "gui/theme.h"
#include "lua/formluadebug.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "lua/luaoperation.h"
#include "lua/luaselectbox.h"
#include "model/inputbox.h"
#include "model/model_switches.h"
#include "runtime/messageids.h"

#include <cstring>

FormLuaApp* FormLuaApp::newest = nullptr;

namespace {

constexpr int16_t TIMER_PERIOD = 400;
constexpr int16_t FORM_PADDING = 5;

}  // namespace

// init() at the end already runs the application's callback, which may add widgets or set the
// title through this object. The chain links, the title and the frame style are therefore in place
// before it.
FormLuaApp::FormLuaApp(uint32_t appId_, uint8_t formIndex_, const String& title, uint32_t value_)
    : appId(appId_), formIndex(formIndex_), value(value_), preventDefault(0), closeRequest(0), rebuildPage(0),
      engineClosed(0), opening(Lua::openings), freeCells(0), currentRow(nullptr), entries(MAX_ENTRIES),
      audioNames(MAX_AUDIO_FILES), audioPointers(MAX_AUDIO_FILES), audioPrepared(0)
{
    if (newest)
        newest->above = this;
    below = newest;
    newest = this;
    titleText.assign(title);
    setTitle(&titleText);
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    init();
}

// The order matters: the close callback runs first, while the entries still exist, then the
// library lets go of this form, then the callback references are released, and the chain is mended
// last.
FormLuaApp::~FormLuaApp()
{
    // A reload from the console of the error path, which had let go of this form, went past it.
    if (opening != Lua::openings)
        closeFromEngine();
    // The close callback still finds this form and its widgets.
    FormLuaApp* const target = Lua::formPtr;
    // Another form may hold the library when this one closes out of order, so it is pointed at
    // this form for the length of the callback. After closeFromEngine() there is no state to call
    // and the callback is skipped.
    if (!engineClosed) {
        Lua::enableForm(this);
        Lua::runCloseForm(appId, formIndex);
    }
    Lua::disableForm();
    releaseEntries();
    unlink(target);
}

// Takes this form out of the chain and decides who holds the library next. `target` is the form
// that held it before the destructor switched it over for the close callback.
void FormLuaApp::unlink(FormLuaApp* target)
{
    if (above) {
        // Closed out of order: the newer form keeps the library.
        above->below = below;
        if (below)
            below->above = above;
        // A newer form that held the library gets it back; if this form was the holder, there is
        // nothing to hand back here.
        if (target != this)
            Lua::enableForm(target);
        return;
    }
    newest = below;
    if (!below)
        return;
    below->above = nullptr;
    // The form opened over another application form (a device's, from a screen the first one
    // opened): the library goes back to the one shown again, whose widgets would else go unheard.
    if (!below->engineClosed && !below->closeRequest && below->opening == Lua::openings)
        Lua::enableForm(below);
}

// The first build, with page 1. Later builds go through buildMenu(), which must also drop the old
// entries and keep the focus.
void FormLuaApp::init()
{
    resetButtons();
    clearComponents();
    Lua::enableForm(this);
    checkLuaFunction(Lua::runInitForm(appId, formIndex, 1, value));
}

int16_t FormLuaApp::getTimeout()
{
    return TIMER_PERIOD;
}

// Closes the form once a close is pending, and otherwise watches for an application that stopped
// running outside this form's own callbacks. An application that getAppById() no longer finds
// leaves the form as it is.
bool FormLuaApp::timerCallback()
{
    if (closeRequest) {
        removeForm();
        return false;
    }
    const Lua::AppData* app = Lua::getAppById(appId);
    if (app && app->status != Lua::APP_RUNNING) {
        checkLuaFunction(1);
        return true;
    }
    return false;
}

// `result` is what a callback run returned, 0 meaning success. Once a close is pending further
// errors are ignored, so one failure does not stack a second console.
void FormLuaApp::checkLuaFunction(int result)
{
    if (result == 0 || closeRequest)
        return;
    // The library lets go before the console opens. A reload from there then passes this form by,
    // and the destructor notices it by comparing `opening` with Lua::openings.
    Lua::disableForm();
    preventDefault = 0;
    rebuildPage = 0;
    FormManager::instance()->addForm(new FormLuaDebug(), true);
    closeRequest = 1;
}

void FormLuaApp::closeFromEngine()
{
    // The references belong to a state that is gone: none may be released or called.
    for (unsigned i = 0; i < entries.count; i++) {
        Entry& e = entries.data[i];
        e.ref = Lua::NO_REF;
        // A select box holds a second reference, its options, outside the entry. The cast relies
        // on addSelectbox() being the one place that makes this kind.
        if (e.kind == KIND_SELECTBOX)
            static_cast<Lua::LuaSelectbox*>(e.widget)->optionsRef = Lua::NO_REF;
    }
    engineClosed = 1;
    closeRequest = 1;
}

// ---- title and soft keys -------------------------------------------------------------------------

int FormLuaApp::setTitleText(const char* text)
{
    // The longest title accepted has 63 bytes; a null text passes and empties the title.
    if (text && std::strlen(text) >= size_t(TITLE_BYTES))
        return -1;
    titleText.assign(text ? text : "");
    setTitle(&titleText);
    setDimensions(usableWidth, usableHeight, FORM_PADDING);
    return 0;
}

// Runs before each init callback, so keys set for an earlier page do not linger; OK on F5 is the
// starting point the application may change.
void FormLuaApp::resetButtons()
{
    for (int k = 0; k < SOFTKEY_COUNT - 1; k++)
        softButtons[k] = NO_KEY;
    softButtons[F5] = textKey(MSG_OK);
}

// `key` counts from 1, so key 3 is softButtons[2]. Returns 1 when the key was set and -1 when
// refused.
int FormLuaApp::setButton(int key, const char* text, int state)
{
    if (key < 1 || key > SOFTKEY_COUNT || !text)
        return -1;
    SoftButton& b = softButtons[key - 1];
    // A text starting with ':' names an internal image. If the lookup gives null, the text itself
    // becomes the label.
    const Image* image = text[0] == ':' ? getInternalImage(text) : nullptr;
    static const int32_t textStyles[] = {SOFTKEY_TEXT, SOFTKEY_TEXT_ALT, SOFTKEY_TEXT_EDIT};
    static const int32_t imageStyles[] = {SOFTKEY_IMAGE, SOFTKEY_ICON_ALT, SOFTKEY_ICON_EDIT};
    const bool known = state >= BUTTON_DISABLED && state <= BUTTON_HIGHLIGHTED;
    // Both style tables are indexed by ButtonState, 0 to 2 in the order disabled, enabled,
    // highlighted. A state outside that range, BUTTON_NONE (3) included, empties the key.
    b.type = !known ? SOFTKEY_EMPTY : image ? imageStyles[state] : textStyles[state];
    if (image)
        b.image = image;
    else
        b.text = &buttonLabels[key - 1];
    if (std::strlen(text) >= size_t(BUTTON_BYTES))
        return -1;
    buttonLabels[key - 1].assign(image ? "" : text);
    return 1;
}

void FormLuaApp::getButton(int key, const char** text, uint8_t* state)
{
    *text = nullptr;
    *state = BUTTON_NONE;
    if (key < 1 || key > SOFTKEY_COUNT)
        return;
    const SoftButton& b = softButtons[key - 1];
    const uint8_t states[] = {BUTTON_NONE, BUTTON_ENABLED, BUTTON_HIGHLIGHTED, BUTTON_DISABLED};
    // The style value indexes the four-slot table above, so this range check must stay ahead of
    // the lookup. Other styles report a null text and BUTTON_NONE.
    if (b.type < SOFTKEY_TEXT_ALT || b.type > SOFTKEY_TEXT)
        return;
    *text = buttonLabels[key - 1].text;
    *state = states[b.type];
}

// ---- entries and adders ---------------------------------------------------------------------------

FormLuaApp::Entry* FormLuaApp::entry(int position)
{
    return position >= 0 && position < int(entries.count) ? &entries.data[position] : nullptr;
}

// Fills the open row cell by cell. After addRow(2) the next two widgets go into that row,
// freeCells falling from 2 to 0, and the third is added to the form itself, where `width` has no
// effect.
void FormLuaApp::addLuaComponent(FormComponent* widget, int width)
{
    if (!currentRow) {
        addComponent(widget);
        return;
    }
    currentRow->addComponent(widget, short(width));
    if (--freeCells == 0)
        currentRow = nullptr;
}

// The common end of the widget adders. It takes over `widget`, deleting it when the list is full,
// and the position it returns is the one widgetChanged() later reports to the library.
int FormLuaApp::addEntry(uint8_t kind, FormComponent* widget, int32_t ref, int width)
{
    if (entries.count >= MAX_ENTRIES) {
        delete widget;
        return -1;
    }
    // Links and the kinds from KIND_SELECTBOX up report changes even without a callback. KIND_WIDE
    // is masked off before the comparison, so a wide number box (0x85) is judged as 5.
    if (ref != Lua::NO_REF || kind == KIND_LINK || (kind & ~KIND_WIDE) >= KIND_SELECTBOX)
        widget->onChange(this, &FormLuaApp::widgetChanged);
    addLuaComponent(widget, width);
    entries.append(Entry{kind, widget, ref});
    return int(entries.count) - 1;
}

// With `focusable` false, as for labels, `enabled` is ignored and the widget's own focus setting
// stays.
void FormLuaApp::applyParams(FormComponent* widget, const LuaFormParams& p, bool focusable)
{
    widget->setVisible(p.visible != 0);
    if (focusable)
        widget->disableFocus(!p.enabled);
}

int FormLuaApp::addRow(int cells)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    Row* row = new Row();
    if (addComponent(row) != 0)
        return -1;
    // A new row replaces the open one even if that still had free cells; those stay empty.
    currentRow = row;
    freeCells = uint8_t(cells);
    entries.append(Entry{KIND_ROW, row, Lua::NO_REF});
    return int(entries.count) - 1;
}

int FormLuaApp::addSpacer(int width, int height)
{
    // The adders test for a full list before making the widget, so a refused call has nothing to
    // undo.
    if (entries.count >= MAX_ENTRIES)
        return -1;
    return addEntry(KIND_SPACER, new Spacer(short(width), short(height)), Lua::NO_REF, width);
}

int FormLuaApp::addLabel(const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    auto* label = new Label(p.label ? p.label : "", p.alignRight, short(p.padding), p.font);
    applyParams(label, p, false);
    // formWidth() scales from 320 to 480 units: a width of 160 becomes 240, while -1 passes
    // through unchanged.
    return addEntry(KIND_LABEL, label, Lua::NO_REF, formWidth(p.width));
}

int FormLuaApp::addIcon(const char* name, const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    auto* icon = new Bitmapbox(name ? name : "", true, p.font);
    // Without a height the icon keeps its own size. A given height is scaled by the same 3:2 as
    // the width, so 40 becomes 60.
    if (p.height != 0)
        icon->setDimensions(short(formWidth(p.width)), short(formWidth(p.height)), short(p.padding));
    applyParams(icon, p, true);
    return addEntry(KIND_ICON, icon, Lua::NO_REF, formWidth(p.width));
}

int FormLuaApp::addLink(int32_t callback, const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    auto* link = new LinkSmall(p.label ? p.label : "", p.alignRight, short(p.padding), p.font);
    applyParams(link, p, true);
    return addEntry(KIND_LINK, link, callback, formWidth(p.width));
}

int FormLuaApp::addCheckbox(bool checked, int32_t callback, const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    // The checked state exists here just as the choice of image.
    auto* box
        = new Buttonbox(nullptr, checked ? &Images::ConfirmSmall : &Images::RejectSmall, Font::getFont(0));
    applyParams(box, p, true);
    return addEntry(KIND_CHECKBOX, box, callback, formWidth(p.width));
}

int FormLuaApp::addIntbox(int v, int min, int max, int def, int decimals, int step, int32_t callback,
                          const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    // Ranges that fit 16 bits are put in order and the values clamped: with 0 to 100, a value of
    // 150 becomes 100; with min 10 and max 5, min drops to 5 and both values become 5. A range
    // such as 0 to 40000 is passed on unchanged, and its entry is marked KIND_WIDE.
    const bool narrow = min >= -32768 && max <= 32767;
    if (narrow) {
        if (min > max)
            min = max;
        def = def < min ? min : def > max ? max : def;
        v = v < min ? min : v > max ? max : v;
    }
    auto* box = new Intbox32(min, max, def, step, 0, nullptr, p.font);
    applyParams(box, p, true);
    box->setValue(v, true);
    box->setDecimals(uint8_t(decimals));
    // A number box has no caption; its label is appended to the number, as a unit would be.
    if (p.label)
        box->setToAppend(p.label);
    return addEntry(uint8_t(narrow ? KIND_INTBOX : KIND_INTBOX | KIND_WIDE), box, callback,
                    formWidth(p.width));
}

int FormLuaApp::addTextbox(const char* text, int maxLength, int32_t callback, const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    auto* box = new Textbox(String(""), short(maxLength), p.font, false);
    box->text.assign(text ? text : "");
    applyParams(box, p, true);
    return addEntry(KIND_TEXTBOX, box, callback, formWidth(p.width));
}

int FormLuaApp::addInputbox(SwitchItem* item, bool allowProportional, int32_t callback,
                            const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    SwitchItem unassigned(allowProportional, false);
    // The caller's own item is changed, not a copy. Disallowing proportional input also clears
    // SWITCH_PROPORTIONAL, so an item set up as proportional before loses that setting.
    if (item) {
        if (allowProportional)
            item->flags |= SWITCH_PROP_ALLOWED;
        else
            item->flags &= uint8_t(~(SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED));
    }
    auto* box = new Inputbox(item ? item : &unassigned, p.font);
    applyParams(box, p, true);
    return addEntry(KIND_INPUTBOX, box, callback, formWidth(p.width));
}

int FormLuaApp::addAudiobox(const char* fileName, int32_t callback, const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES)
        return -1;
    // The file list is prepared once per build, by the first audio box, and the later boxes share
    // it. buildMenu() resets the flag.
    if (!audioPrepared) {
        prepareAudioFiles(audioNames, audioPointers);
        audioPrepared = 1;
    }
    auto* box = new FileSelectbox(audioPointers.data, audioPointers.count, p.font);
    selectAudioFile(box, fileName);
    applyParams(box, p, true);
    return addEntry(KIND_AUDIOBOX, box, callback, formWidth(p.width));
}

void FormLuaApp::selectAudioFile(FileSelectbox* box, const char* fileName)
{
    // Sorting first makes the index found below valid for the box too, since name slot and pointer
    // slot share the same index.
    audioNames.sort();  // the pointers follow their slots
    Filestr key;
    std::strncpy(key.name, fileName ? fileName : "", sizeof key.name - 1);
    const int found = audioNames.find(key);
    box->setIndex(found < 0 ? 0 : found);
}

int FormLuaApp::addSelectbox(int32_t optionsRef, int index, bool popup, int32_t callback,
                             const LuaFormParams& p)
{
    if (entries.count >= MAX_ENTRIES) {
        // The options reference was handed over with the call, so a refusal must release it here;
        // no box exists to do so.
        Lua::destroyCallback(optionsRef);
        return -1;
    }
    auto* box = new Lua::LuaSelectbox(optionsRef, index, p.font);
    box->setPopup(popup);
    // Without an alignment in the table the box keeps its own default instead of being forced to
    // the left.
    if (p.mask & LuaFormParams::ALIGN_GIVEN)
        box->setAlignment(p.alignRight != 0);
    applyParams(box, p, true);
    return addEntry(KIND_SELECTBOX, box, callback, formWidth(p.width));
}

// Translates a widget into its entry position, which is how the library knows it. It returns right
// after the call, so the list is not read again once application code has run.
void FormLuaApp::widgetChanged(FormComponent* widget)
{
    for (unsigned i = 0; i < entries.count; i++) {
        if (entries.data[i].widget == widget) {
            Lua::formItemChanged(int(i), widget);
            return;
        }
    }
}

// Releases the callback references and forgets the entries; the widgets themselves are not deleted
// here.
void FormLuaApp::releaseEntries()
{
    for (unsigned i = 0; i < entries.count; i++)
        Lua::destroyCallback(entries.data[i].ref);
    entries.clear();
}

// ---- rebuild, drawing, keys -----------------------------------------------------------------------

void FormLuaApp::buildMenu()
{
    // Read before clearComponents(), after which the old focus position could no longer be relied
    // on.
    const int focused = focusedIndex;
    clearComponents();
    currentRow = nullptr;
    freeCells = 0;
    // The request is cleared before init runs, so a reinit() made inside the callback is kept for
    // a further rebuild instead of being wiped.
    const uint8_t page = rebuildPage;
    rebuildPage = 0;
    releaseEntries();
    resetButtons();
    // The audio lists are emptied after the boxes that were given their pointer array have been
    // cleared from the form.
    audioNames.clear();
    audioPointers.clear();
    audioPrepared = 0;
    checkLuaFunction(Lua::runInitForm(appId, formIndex, page, value));
    restoreFocus(focused);
}

void FormLuaApp::restoreFocus(int position)
{
    // The adders may have focused the first row already: the remembered one wins.
    if (componentCount() == 0 || position < 0)
        return;
    Lua::focusNearest(this, position);
    jumpScroll();
}

// The widgets are drawn first and the application's print callback paints over them. A pending
// rebuild comes between the two, so this pass does not draw the new widgets.
void FormLuaApp::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    if (closeRequest) {
        removeForm();
        return;
    }
    if (rebuildPage)
        buildMenu();
    // The rebuild may have ended in the error path; the print callback must not run then.
    if (closeRequest)
        return;
    DisplayAdapter area(adapter);
    checkLuaFunction(Lua::runPrintForm(appId, formIndex, &area));
}

// A key goes to the widgets, then to the application's key callback, then to the default handling,
// and can end at any of these stages. The close flags are tested again after the callback because
// it may have closed the form.
bool FormLuaApp::buttonClicked(ButtonCode code, int repeat)
{
    // Closed earlier in this tick (a held rotary makes several steps in one): the later steps
    // would still move its widgets and call the application.
    if (FormManager::instance()->closeRequested)
        return true;
    if (Form::buttonClicked(code, repeat))
        return true;
    if (closeRequest) {
        removeForm();
        return false;
    }
    // Cleared first, so that only a request made during this key press suppresses the default
    // handling.
    preventDefault = 0;
    checkLuaFunction(Lua::runKeypressed(appId, formIndex, code));
    // Closed while the callback ran (form.close, also from under a question it asked, or the error
    // path): the key's default handling, such as Menu's console, is for a form that stays; a
    // console opened now would take the pending close for itself.
    if (closeRequest || FormManager::instance()->closeRequested) {
        preventDefault = 0;
        removeForm();
        return true;
    }
    if (rebuildPage)
        buildMenu();
    if (preventDefault) {
        preventDefault = 0;
        FormManager::instance()->keyConsumed = 1;
        return false;
    }
    bool result = false;
    runDefaultKey(code, result);
    return result;
}

// Keys without a case leave `result` as the caller set it, false.
void FormLuaApp::runDefaultKey(ButtonCode code, bool& result)
{
    switch (code) {
    case KEY_5:
    case KEY_ESC:
    case KEY_POWER:
        removeForm();
        result = true;
        break;
    case KEY_MENU:
        FormManager::instance()->addForm(new FormLuaDebug(), true);
        FormManager::instance()->keyConsumed = 1;
        result = true;
        break;
    default:
        break;
    }
}

// Shows the form an application asked for. addForm() comes back once the form has closed, so the
// request is cleared after it has been served, not when it is picked up.
void Lua::checkLuaImmediateForm()
{
    if (!immediateForm.index || !immediateAppID)
        return;
    const String title(immediateForm.label);
    const uint32_t state = openings;
    FormManager::instance()->addForm(new FormLuaApp(immediateAppID, 0, title, 0), true);
    // A reload while the form was open (from its console) leaves the record to the new state,
    // whose applications may have asked for their form again: that request must still be shown.
    if (openings != state)
        return;
    immediateForm.index = 0;
    immediateAppID = 0;
}
