/*
 * Edits three settings of the current model: two page switches and the item shown on the top bar.
 * The constructor first collects the choices into topBarItems and itemLabels, two lists that share
 * one index, then builds the widgets on them and last loads the model's values. From then on a
 * change in one of the widgets runs through selectedIndexChanged to storeValues, which writes all
 * three settings back. The updatingWidgets flag keeps the form's own loading from being stored as
 * an edit.
 */
#include "forms/formmainscreensettings.h"

#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/telemetryselectbox.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/telemetrylists.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

namespace {

constexpr uint8_t HELP_PAGE = 45;
constexpr short GROUP_SPACE = 8;
// The top bar's lists: sensor values (in display units, without dates and positions), VKM values
// and Lua values.
constexpr uint8_t TOP_BAR_SOURCES = TELLIST_SENSORS | TELLIST_VKM | TELLIST_LUA | TELLIST_DISPLAY_UNITS;
// A top-bar record with no choice selected.
constexpr uint8_t TYPE_NO_CHOICE = DISPLAYED_TELEMETRY;

// The fixed choices after "Default": the transmitter's own items, by their number.
struct FixedChoice {
    LocaleMessages label;
    uint8_t param;
    bool debugOnly;
};
constexpr FixedChoice FIXED_CHOICES[] = {
    {196 /* "Time" */, 15, false}, {MSG_VOLTAGE_RX, 4, false}, {MSG_ANTENNA, 2, false},
    {MSG_MODEL_TIME, 10, false},   {MSG_MEMORY, 6, true},
};

}  // namespace

// updatingWidgets starts at 1, so a change reported while the widgets are being built stores
// nothing. buildMenu hands the lists filled by buildChoices to the top-bar box, and setValues
// needs the boxes to exist, which fixes the order of the three calls.
FormMainScreenSettings::FormMainScreenSettings()
    : model(&config.model), updatingWidgets(1), prevPageBox(nullptr), nextPageBox(nullptr), topBarBox(nullptr)
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(526 /* "Main Screen" */));
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    buildChoices();
    buildMenu();
    setValues();
}

FormMainScreenSettings::~FormMainScreenSettings()
{
    for (unsigned i = 0; i < itemLabels.count; ++i)
        delete itemLabels.data[i];
}

Form* FormMainScreenSettings::instance(void*)
{
    return new FormMainScreenSettings();
}

// The label belongs to itemLabels from here on and the destructor frees it; after a 0 the caller
// must not touch the pointer again.
int FormMainScreenSettings::appendZtParamItem(String* label)
{
    if (itemLabels.append(label) == 0)
        return 1;
    delete label;
    return 0;
}

// A choice of the transmitter's own: id 0 with the item's number as its parameter.
void FormMainScreenSettings::appendFixedItem(String* label, uint8_t param)
{
    TimerTelemList item;
    // Parameter 0 is the "Default" entry and carries no flags. The others are tiles, so "Time"
    // becomes id 0, parameter 15, flags DISPLAYED_TILE.
    item.flags = param == 0 ? 0 : DISPLAYED_TILE;
    item.id = 0;
    item.param = param;
    // The item goes in first and is taken out again if its label is refused, so both lists stay
    // equally long.
    if (topBarItems.append(item) != 0) {
        delete label;
        return;
    }
    if (!appendZtParamItem(label))
        topBarItems.removeLast();
}

// "Default" goes in first because setValues falls back to index 0. Indexes are not stable, as
// MSG_MEMORY is left out while debugMode is 0 and the telemetry entries then move up; the model
// therefore stores id, parameter and kind.
void FormMainScreenSettings::buildChoices()
{
    auto* byDefault = new String(*Locale::get(MSG_DEFAULT_CHOICE));
    byDefault->append(" (");
    byDefault->append(*Locale::get(MSG_FLIGHT_MODES));
    byDefault->append(")");
    appendFixedItem(byDefault, 0);
    for (const FixedChoice& c : FIXED_CHOICES)
        if (!c.debugOnly || config.debugMode != 0)
            appendFixedItem(new String(*Locale::get(c.label)), c.param);
    appendTelemetry(model, itemLabels, topBarItems, TOP_BAR_SOURCES);
}

void FormMainScreenSettings::addSwitchRow(LocaleMessages caption, Inputbox* box)
{
    auto* row = new Row();
    row->addComponent(new Label(Locale::get(caption)->text, false, TEXT_PADDING, Font::getFont(0)));
    box->onChange(this, &FormMainScreenSettings::selectedIndexChanged);
    row->addComponent(box);
    addComponent(row);
}

void FormMainScreenSettings::buildMenu()
{
    prevPageBox = new Inputbox(nullptr, Font::getFont(0));
    nextPageBox = new Inputbox(nullptr, Font::getFont(0));
    addSwitchRow(527 /* "Switch to previous page" */, prevPageBox);
    addSwitchRow(528 /* "Switch to following page" */, nextPageBox);
    addComponent(new Spacer(-1, GROUP_SPACE));
    addComponent(new Label(Locale::get(736 /* "Telemetry on the top bar" */)->text, false, TEXT_PADDING,
                           Font::getFont(1)));
    topBarBox = new TelemetrySelectBox(topBarItems, itemLabels, Font::getFont(0), false);
    topBarBox->onChange(this, &FormMainScreenSettings::selectedIndexChanged);
    addComponent(topBarBox);
}

void FormMainScreenSettings::setValues()
{
    updatingWidgets = 1;
    Model::startEditing();
    prevPageBox->item = model->menuLeftSwitch;
    nextPageBox->item = model->menuRightSwitch;
    topBarBox->setIndex(0);
    // The last matching choice wins; a stored item that is gone leaves the default.
    for (unsigned i = 0; i < topBarItems.count; ++i) {
        // Only the kind bits of the flags are compared, since storeValues writes only those. A
        // model holding id 0, parameter 15 and the tile kind finds "Time".
        const TimerTelemList& item = topBarItems.data[i];
        if (uint32_t(item.id) == model->clockId && item.param == model->clockPar
            && (item.flags & DISPLAYED_KIND_MASK) == model->clockType)
            topBarBox->setIndex(int(i));
    }
    model->finishEditing(false);
    updatingWidgets = 0;
}

void FormMainScreenSettings::selectedIndexChanged(FormComponent*)
{
    if (!updatingWidgets)
        storeValues();
}

// Both switches and the top-bar item, whichever widget changed.
void FormMainScreenSettings::storeValues()
{
    Model::startEditing();
    model->menuLeftSwitch = prevPageBox->item;
    model->menuRightSwitch = nextPageBox->item;
    const int index = topBarBox->index;
    // An index outside the list is stored as an empty record rather than read past the end.
    if (index < 0 || index >= int(topBarItems.count)) {
        model->clockId = 0;
        model->clockPar = 0;
        model->clockType = TYPE_NO_CHOICE;
    } else {
        const TimerTelemList& item = topBarItems.data[index];
        model->clockId = uint32_t(item.id);
        model->clockPar = item.param;
        model->clockType = item.flags & DISPLAYED_KIND_MASK;
    }
    model->finishEditing(true);
}

bool FormMainScreenSettings::buttonClicked(ButtonCode code, int repeat)
{
    // The form's own handling goes first; only a key it leaves unhandled can close the form.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
