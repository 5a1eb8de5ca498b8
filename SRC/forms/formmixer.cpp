/*
 * Shows the free mixes as rows of widgets and writes edits straight into the model. buildMenu
 * creates as many rows as the shown flight mode has mixes and setValues fills them; the four
 * widget vectors, the rows of the list and the model's mixes share one index. Widget changes reach
 * changedCallback or globalLocalChanged, which take the row from the list's focus, while the soft
 * keys run copy, add, remove and edit. FormMixer's own model accesses sit in short
 * ModelAccessGuard blocks that end before widgets are filled or another form opens.
 */
#include "forms/formmixer.h"

#include "forms/formmixeradd.h"
#include "forms/formmixersetting.h"
#include "forms/setuprows.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

namespace {

constexpr short SELECTOR_WIDTH = 158;
constexpr short SCOPE_WIDTH = 50;

}  // namespace

bool FreeMixScope::isCommon(Model& model) const
{
    return (model.getMixConnection(int(index))->flags & MIXDEST_COMMON) != 0;
}

// An index past the last mix is ignored. Only MIXDEST_COMMON is set or cleared; the other flag
// bits stay.
void FreeMixScope::setCommon(Model& model, bool common)
{
    if (index >= model.mixesMain.count)
        return;
    uint8_t& flags = model.mixesMain.data[index].flags;
    flags = uint8_t(common ? flags | MIXDEST_COMMON : flags & ~MIXDEST_COMMON);
}

// Copies only when both flight modes have an entry at this index; a list that is too short is left
// as it is.
void FreeMixScope::copyValues(const FlightMode& from, FlightMode& to)
{
    if (index < from.mixValues.count && index < to.mixValues.count)
        to.mixValues.data[index] = from.mixValues.data[index];
}

// names and codes grow in step, so one position gives both text and code. Butterfly has to be last
// because the slave selectors drop it by taking a shorter count: with 10 functions names holds 12
// entries, of which a master offers 12 and a slave 11. The function texts point into the model, so
// its functions must stay in place while the lists are in use.
int FormMixer::buildSources(Model& model, Vector<String*>& names, Vector<short>& codes)
{
    names.clear();
    codes.clear();
    names.append(Locale::get(MSG_ELLIPSIS));
    codes.append(0);
    for (int i = 0; ModelFunction* f = model.getFunction(i); i++) {
        names.append(&f->label);
        codes.append(f->code);
    }
    if (model.modelType != MODEL_AERO || model.wingType == 0)
        return 0;
    names.append(Locale::get(MSG_BUTTERFLY));
    codes.append(FUNC_BUTTERFLY);
    return 1;
}

int FormMixer::indexOfCode(const Vector<short>& codes, int code)
{
    for (unsigned j = 0; j < codes.count; j++)
        if (codes.data[j] == code)
            return int(j);
    return -1;
}

FormMixer::FormMixer() : FineTuningForm(nullptr)
{
    // Held true until the rows are built and filled, so that changedCallback ignores the widgets
    // being set up.
    updating = true;
    setSoftKeys({textKey(MSG_COPY), iconKey(Images::Add), iconKey(Images::Delete), textKey(MSG_EDIT),
                 textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_FREE_MIXES));
    addHeader();
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormMixer::selectedIndexChanged);
    addComponent(list);
    beginBuild();
    {
        // The access ends with this block, before buildMenu opens its own. The lists must be
        // filled by then, as each row's selectors are created from names.
        ModelAccessGuard access(model);
        butterflyCount = buildSources(*model, names, codes);
    }
    padding = 0;
    scrollable = 0;
    buildMenu();
    updating = false;
    checkButtons();
}

FormMixer::~FormMixer() = default;

void FormMixer::addHeader()
{
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    Row* header = new Row();
    header->disableFocus(true);
    header->addComponent(new Label(Locale::get(MSG_FROM)->text, true, TEXT_PADDING, bold), SELECTOR_WIDTH);
    header->addComponent(new Label(Locale::get(MSG_TO)->text, true, TEXT_PADDING, bold), SELECTOR_WIDTH);
    auto* value = new Label(Locale::get(MSG_VALUE)->text, true, TEXT_PADDING, bold);
    value->focusFlags |= FOCUS_STRETCH;
    header->addComponent(value);
    header->addComponent(new Spacer(short(Images::Global.width), 1), short(Images::Global.width));
    addComponent(header);
}

Intbox32* FormMixer::createIntbox(short limit)
{
    auto* box
        = new Intbox32(-limit, limit, 0, 1, 4, Locale::get(MSG_PERCENT), Font::getFont(UI_FONT_REGULAR));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    box->onChange(this, &FormMixer::changedCallback);
    return box;
}

// The four appends belong together: row i of the list has its widgets at index i of each vector,
// which the handlers rely on.
void FormMixer::addRow()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    auto* master = new Selectbox(names.data, names.count, font, true);
    auto* slave = new Selectbox(names.data, int(names.count) - butterflyCount, font, true);
    for (Selectbox* box : {master, slave}) {
        box->picker = 1;
        box->onChange(this, &FormMixer::changedCallback);
        row->addComponent(box, SELECTOR_WIDTH);
    }
    Intbox32* intensity = createIntbox(INTENSITY_LIMIT);
    intensity->focusFlags |= FOCUS_STRETCH;
    row->addComponent(intensity);
    auto* scope = new Buttonbox(nullptr, &Images::Global, font);
    scope->onChange(this, &FormMixer::globalLocalChanged);
    row->addComponent(scope, SCOPE_WIDTH);
    list->addComponent(row);
    masterBoxes.append(master);
    slaveBoxes.append(slave);
    intensityBoxes.append(intensity);
    scopeButtons.append(scope);
}

void FormMixer::buildMenu()
{
    // The vectors are emptied before the list drops the rows that own the widgets, so no stale
    // pointer is left and rowCount() is already 0 if the list reports a focus change meanwhile.
    masterBoxes.clear();
    slaveBoxes.clear();
    intensityBoxes.clear();
    scopeButtons.clear();
    // Read before the rows go, so the focus can return to the same position after the rebuild; a
    // value below 0 becomes the first row.
    const int remembered = list->focusedIndex;
    list->clearComponents();
    int rows = 0;
    {
        ModelAccessGuard access(model);
        if (const FlightMode* shown = shownFlightMode())
            rows = shown->mixValues.count;
    }
    for (int i = 0; i < rows; i++)
        addRow();
    setValues();
    if (rows == 0)
        return;
    focusRowOrAbove(*list, remembered < 0 ? 0 : remembered);
    list->jumpScroll();
}

void FormMixer::setValues()
{
    struct Shown {
        int16_t master, slave;
        int8_t intensity;
        bool common;
    };
    Shown shown[MAX_MIXES];
    int rows = 0;
    {
        // Read first and fill afterwards: the boxes' change handler opens the access itself.
        ModelAccessGuard access(model);
        const FlightMode* mode = shownFlightMode();
        // The smallest of the three counts keeps each index valid for the boxes, the flight mode's
        // values and the connections: 5 rows, 4 values and 5 connections fill 4 rows. Without a
        // flight mode rows stays 0.
        if (mode)
            rows = std::min({rowCount(), int(mode->mixValues.count), int(model->mixesMain.count)});
        for (int i = 0; i < rows; i++) {
            const FunctionMixDest& dest = *model->getMixConnection(i);
            shown[i] = {dest.master, dest.slave, mode->mixValues.data[i].intensity,
                        (dest.flags & MIXDEST_COMMON) != 0};
        }
    }
    ValuesUpdate update(*this);
    for (int i = 0; i < rows; i++) {
        // A code the list does not hold leaves the selector where it is.
        const int master = indexOfCode(codes, shown[i].master);
        if (master >= 0)
            masterBoxes.data[i]->setIndex(master);
        const int slave = indexOfCode(codes, shown[i].slave);
        if (slave >= 0)
            slaveBoxes.data[i]->setIndex(slave);
        intensityBoxes.data[i]->setValue(shown[i].intensity, true);
        showScope(scopeButtons.data[i], shown[i].common);
    }
}

// Gives -1 when nothing is focused or the list's index lies past the last row; with 3 rows only 0
// to 2 come back.
int FormMixer::focusedRow() const
{
    const int r = list->focusedIndex;
    return r >= 0 && r < rowCount() ? r : -1;
}

bool FormMixer::isFull()
{
    // Measured on the active flight mode, whichever one is shown.
    ModelAccessGuard access(model);
    const FlightMode* active = model->getActualFlightMode(false);
    // A limit of 0 means no limit, so the list then never counts as full.
    return active && active->mixValues.limit != 0 && active->mixValues.count >= active->mixValues.limit;
}

// F1 depends on two conditions, so it starts as available and either test can take that back: it
// needs a focused row and room for one more mix. F3 and F4 need just the row, F2 just the room.
void FormMixer::checkButtons()
{
    // F1 copies, F2 adds, F3 deletes, F4 edits.
    softKey(F1).type = SOFTKEY_TEXT_ALT;
    if (focusedRow() < 0) {
        softKey(F1).type = SOFTKEY_TEXT;
        softKey(F3).type = SOFTKEY_IMAGE;
        softKey(F4).type = SOFTKEY_TEXT;
    } else {
        softKey(F3).type = SOFTKEY_ICON_ALT;
        softKey(F4).type = SOFTKEY_TEXT_ALT;
    }
    if (isFull()) {
        softKey(F2).type = SOFTKEY_IMAGE;
        softKey(F1).type = SOFTKEY_TEXT;
    } else {
        softKey(F2).type = SOFTKEY_ICON_ALT;
    }
}

// ---- edits ---------------------------------------------------------------------------------------

void FormMixer::selectedIndexChanged(FormComponent*)
{
    checkButtons();
}

void FormMixer::changedCallback(FormComponent* sender)
{
    if (updating || flightModeIndex < 0)
        return;
    // The row comes from the focus; the sender only decides whether a selector's code is written.
    const int r = focusedRow();
    if (r < 0 || r >= int(slaveBoxes.count) || r >= int(intensityBoxes.count))
        return;
    ModelAccessGuard access(model);
    if (unsigned(r) >= model->mixesMain.count)
        return;
    FunctionMixDest& dest = model->mixesMain.data[r];
    // Only the selector the user changed writes its code: a stored code that no entry holds (a
    // butterfly master without butterfly, a code only a file knows) stays when the row's other
    // widgets change.
    auto codeOf = [&](const Selectbox* box) {
        return box->index >= 0 && unsigned(box->index) < codes.count ? codes.data[box->index] : short(0);
    };
    if (sender == masterBoxes.data[r])
        dest.master = codeOf(masterBoxes.data[r]);
    if (sender == slaveBoxes.data[r])
        dest.slave = codeOf(slaveBoxes.data[r]);
    const int8_t intensity = int8_t(intensityBoxes.data[r]->value);
    const bool common = (dest.flags & MIXDEST_COMMON) != 0;
    // A common mix gets the intensity in each flight mode, a separate one only in the shown mode:
    // with 4 modes and index 2 shown, that is modes 0 to 3 or just mode 2. A mode without an entry
    // for this row is skipped.
    for (int m = 0; m < model->flightModeCount; m++) {
        if (!common && m != flightModeIndex)
            continue;
        FlightMode* mode = model->getFlightMode(m);
        if (mode && unsigned(r) < mode->mixValues.count)
            mode->mixValues.data[r].intensity = intensity;
    }
    access.markChanged();
}

void FormMixer::globalLocalChanged(FormComponent* button)
{
    const int r = focusedRow();
    // With no row to act on, the press is undone on the button and the model stays untouched.
    if (r < 0) {
        static_cast<Buttonbox*>(button)->checked = 0;
        return;
    }
    FreeMixScope group(r);
    changeScope(scopeButtons.data[r], group);
}

// ---- keys ----------------------------------------------------------------------------------------

void FormMixer::focusRow(int row)
{
    if (row >= 0 && row < rowCount()) {
        list->setFocus(true, row);
        list->jumpScroll();
    }
}

void FormMixer::copy()
{
    const int r = focusedRow();
    if (r < 0)
        return;
    int result;
    {
        ModelAccessGuard access(model);
        result = model->copyMix(r);
        access.markChanged();
    }
    // Only a result of 0 rebuilds the rows and moves the focus to the last one. The access has
    // ended by now, as buildMenu opens its own.
    if (result == 0) {
        buildMenu();
        focusRow(rowCount() - 1);
    }
}

void FormMixer::add()
{
    if (rowCount() >= MAX_MIXES)
        return;
    FormManager* manager = FormManager::instance();
    // The dialog has ended when addForm returns, so returnValue holds its answer: 0 leaves the
    // rows alone, 1 means a mix was added, 2 that its settings are wanted next as well.
    manager->addForm(new FormMixerAdd(names, codes, butterflyCount), true);
    const long result = manager->returnValue;
    if (result == 0)
        return;
    if (result == 2) {
        int last;
        {
            ModelAccessGuard access(model);
            // The new mix sits at the end of mixesMain, so with 5 mixes its index is 4.
            last = int(model->mixesMain.count) - 1;
        }
        manager->addForm(new FormMixerSetting(model, last), true);
    }
    buildMenu();
    focusRow(rowCount() - 1);
}

void FormMixer::remove()
{
    const int r = focusedRow();
    if (r < 0)
        return;
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_DELETE), nullptr, nullptr, 0, false, 0), true);
    // Only the answer 1 deletes; the rows are rebuilt after either answer.
    if (manager->returnValue == 1) {
        ModelAccessGuard access(model);
        model->deleteMix(r);
        access.markChanged();
    }
    buildMenu();
}

void FormMixer::edit()
{
    const int r = focusedRow();
    if (r < 0)
        return;
    FormManager::instance()->addForm(new FormMixerSetting(model, r), true);
    // Refills the existing rows instead of rebuilding them, so the list keeps its rows and its
    // focus.
    setValues();
}

bool FormMixer::buttonClicked(ButtonCode code, int repeat)
{
    // A key the form has taken may have moved the focus, so the soft keys are refreshed here too.
    if (Form::buttonClicked(code, repeat)) {
        checkButtons();
        return true;
    }
    switch (code) {
    case KEY_1:
        copy();
        break;
    case KEY_2:
        add();
        break;
    case KEY_3:
        remove();
        break;
    case KEY_4:
        edit();
        break;
    default:
        return closeOnKey5OrEsc(code);
    }
    checkButtons();
    return true;
}
