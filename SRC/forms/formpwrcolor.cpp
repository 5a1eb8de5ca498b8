/*
 * Edits the power LED's three colours and its intensity directly in the configuration's settings
 * table. An accepted colour or intensity goes through storeKept, which writes the entry and marks
 * the configuration for saving, while a colour that is merely being browsed goes to an entry of
 * its own and leaves the configuration unmarked. refresh is the way back, from table to widgets,
 * and runs after the menu is built and after the automatic flag is toggled.
 */
#include "forms/formpwrcolor.h"

#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr int INTENSITY_MAX = 255;
constexpr int INTENSITY_STEP = 32;
constexpr short INTENSITY_BAR_WIDTH = 288;

// The table's entries this screen uses.
constexpr PwrConfig BROWSED = PwrConfig(2);       // the colour of the box being edited
constexpr PwrConfig NOT_BROWSING = PwrConfig(3);  // raised when no colour box is edited
constexpr PwrConfig FIRST_COLOUR = PwrConfig(4);  // 4..6: power on, charging, charged
constexpr PwrConfig INTENSITY = PwrConfig(7);

constexpr LocaleMessages BOX_CAPTIONS[FormPwrColor::BOXES] = {MSG_POWER_ON, MSG_CHARGING, MSG_CHARGED};
constexpr int BOX_DEFAULTS[FormPwrColor::BOXES] = {5, 2, 1};  // green, purple, azure
// A name's position in this list is the number kept in the table and used in BOX_DEFAULTS, so
// reordering the list changes which colour a saved value stands for.
constexpr LocaleMessages COLOUR_NAMES[FormPwrColor::COLOURS]
    = {MSG_WHITE, MSG_AZURE, MSG_PURPLE, MSG_YELLOW, MSG_BLUE, MSG_GREEN, MSG_RED};

PwrConfig colourEntry(int box)
{
    // Box 0 maps to entry 4 and box 2 to entry 6.
    return PwrConfig(FIRST_COLOUR + box);
}

// A value ./Config.jsn keeps (entries 4..7): the next save writes it.
void storeKept(PwrConfig entry, int value)
{
    config.pwrControl.updateConfig(entry, value);
    config.dirty = true;
}

Row* captionRow(LocaleMessages caption, FormComponent* widget)
{
    Row* row = new Row();
    Label* label = new Label(Locale::get(caption)->text, false, CAPTION_PADDING, Font::getFont(0));
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    row->addComponent(label);
    row->addComponent(widget);
    return row;
}

}  // namespace

FormPwrColor::FormPwrColor()
{
    setTitle(Locale::get(MSG_POWER_LED));
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    for (int i = 0; i < COLOURS; ++i)
        colourTexts[i] = Locale::get(COLOUR_NAMES[i]);
    buildMenu();
}

FormPwrColor::~FormPwrColor() = default;

Selectbox* FormPwrColor::addColourRow(LocaleMessages caption, int defaultIndex)
{
    Selectbox* box = new Selectbox(colourTexts, COLOURS, Font::getFont(0), true);
    box->defaultIndex = int16_t(defaultIndex);
    box->onChange(this, &FormPwrColor::valueChangedCallback);
    addComponent(captionRow(caption, box));
    return box;
}

void FormPwrColor::buildMenu()
{
    // Old rows go first, so that a second call does not add every row twice.
    clearComponents();
    for (int i = 0; i < BOXES; ++i)
        colourBoxes[i] = addColourRow(BOX_CAPTIONS[i], BOX_DEFAULTS[i]);
    const Font_Enum font = Font::getFont(0);
    addComponent(new Spacer(1, short(Font::getFontHeight(font) / 2)));

    automaticButton = new Buttonbox(nullptr, &Images::RejectSmall, font);
    automaticButton->clicked
        = Delegate<void()>::fromMember<FormPwrColor, &FormPwrColor::automaticClicked>(this);
    addComponent(captionRow(MSG_AUTOMATIC_BACKLIGHT, automaticButton));

    intensityBox = new Intbox32(0, INTENSITY_MAX, INTENSITY_MAX, INTENSITY_STEP, 0, nullptr, font);
    intensityBox->defaultValue = INTENSITY_MAX;
    // Swaps the text flag for the bar flag and leaves the other bits as they were.
    intensityBox->flags = uint16_t((intensityBox->flags & ~Intbox32::FLAG_TEXT) | Intbox32::FLAG_BAR);
    intensityBox->fixedWidth = INTENSITY_BAR_WIDTH;
    intensityBox->onChange(this, &FormPwrColor::intensityChanged);
    addComponent(captionRow(MSG_INTENSITY, intensityBox));
    refresh();
}

void FormPwrColor::refresh()
{
    const PwrControl& table = config.pwrControl;
    for (int i = 0; i < BOXES; ++i)
        colourBoxes[i]->setIndex(table.readConfig(colourEntry(i)));
    const bool automatic = config.pwrLedAuto != 0;
    automaticButton->image = automatic ? &Images::ConfirmSmall : &Images::RejectSmall;
    // In automatic mode the table's intensity is still shown, but the box cannot take the focus.
    intensityBox->disableFocus(automatic);
    // Set quietly: showing the stored value is no change.
    intensityBox->changeHandler = nullptr;
    intensityBox->setValue(table.readConfig(INTENSITY), true);
    intensityBox->onChange(this, &FormPwrColor::intensityChanged);
}

void FormPwrColor::valueChangedCallback(FormComponent* sender)
{
    for (int i = 0; i < BOXES; ++i) {
        if (sender != colourBoxes[i])
            continue;
        const int index = colourBoxes[i]->index;
        storeKept(colourEntry(i), index);
        // The browse entry gets the final choice too, so that it agrees with the colour just
        // stored.
        config.pwrControl.updateConfig(BROWSED, index);
    }
}

void FormPwrColor::intensityChanged(FormComponent* sender)
{
    if (sender == intensityBox)
        storeKept(INTENSITY, intensityBox->value);
}

void FormPwrColor::automaticClicked()
{
    automaticButton->checked = 0;  // a command, not a state: its picture shows the flag
    const bool wasOn = config.pwrLedAuto != 0;
    config.pwrLedAuto = wasOn ? 0 : 1;
    config.dirty = true;
    // The fixed intensity applies again: the LED takes the box's value.
    if (wasOn)
        storeKept(INTENSITY, intensityBox->value);
    refresh();
}

bool FormPwrColor::buttonClicked(ButtonCode code, int repeat)
{
    // The form acts on the key first, so the index read below is the one the key led to. While a
    // colour box is being edited, that index is published on every key the form takes; once none
    // is, the not-browsing entry is written instead. A key the form does not take reaches only the
    // closing check.
    if (Form::buttonClicked(code, repeat)) {
        for (Selectbox* box : colourBoxes) {
            if (box->isEditing()) {
                config.pwrControl.updateConfig(BROWSED, box->index);
                return true;
            }
        }
        config.pwrControl.updateConfig(NOT_BROWSING, 0);
        return true;
    }
    return closeOnKey5OrEsc(code);
}
