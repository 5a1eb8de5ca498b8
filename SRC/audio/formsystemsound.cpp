/*
 * Builds a row for each system event, with a file box and for three events a number box, and
 * writes each change to the system configuration. Rows and sound slots are numbered differently:
 * SoundsTable turns a row into its slot, fileBoxes is indexed by slot, and the focused index of
 * the list is a row. The look of the play key depends on the file box of the focused row, so it is
 * worked out again on a focus change, a file choice and each timer tick.
 */
#include "audio/formsystemsound.h"

#include "audio/soundformparts.h"
#include "gui/fileselectbox.h"
#include "gui/frame.h"
#include "gui/intbox32.h"
#include "runtime/system.h"

namespace {

constexpr uint8_t HELP_PAGE = 73;
constexpr short VALUE_WIDTH = 82;
constexpr short FILE_WIDTH = 163;
constexpr short SPACER_WIDTH = 67;

// In row order: entry r labels the slot SoundsTable[r], so a row moved in one table has to move in
// the other.
constexpr LocaleMessages LABELS[FormSystemSound::ROW_COUNT]
    = {MSG_SOUND_STARTUP,   MSG_RECEIVER_BOUND,     MSG_LOW_TX_VOLTAGE,        MSG_LOW_SIGNAL,
       MSG_TELEMETRY_LOSS,  MSG_SWITCHED_TO_BACKUP, MSG_RECEIVER_REBOOT_SOUND, MSG_RANGE_TEST,
       MSG_AUTOTRIM_ACTIVE, MSG_INACTIVITY_ALARM};

// The backup-link row belongs to transmitters with a second link.
bool rowShown(SystemSounds slot)
{
    // The row is hidden in one case only: the backup slot, with isXX14G2() true and isFCC() false.
    return slot != SOUND_BACKUP || !isXX14G2() || isFCC();
}

}  // namespace

FormSystemSound::FormSystemSound()
{
    setTitle(Locale::get(MSG_SYSTEM_SOUND));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, true);  // the list scrolls under its header
    setSoftKeys({iconKey(Images::PlayButton), iconKey(Images::StopButton), NO_KEY, NO_KEY, textKey(MSG_OK)});
    Row* header = soundform::headerRow();
    header->addComponent(soundform::caption(MSG_FUNCTION, true, UI_FONT_BOLD));
    header->addComponent(soundform::caption(MSG_FILE, true, UI_FONT_BOLD));
    header->addComponent(soundform::caption(MSG_VALUE, false, UI_FONT_BOLD), VALUE_WIDTH);
    addComponent(header);
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormSystemSound::frameIndexChanged);
    addComponent(list);
    buildMenu();
    // Comes last because it reads the focused row of the list and the file boxes that buildMenu
    // creates.
    setPlayKey();
}

FormSystemSound::~FormSystemSound()
{
    soundform::saveConfigOnClose();
}

bool FormSystemSound::hasValue(SystemSounds slot)
{
    return slot == SOUND_LOW_TX_VOLTAGE || slot == SOUND_LOW_SIGNAL || slot == SOUND_INACTIVITY;
}

FormComponent* FormSystemSound::valueColumn(SystemSounds slot)
{
    if (!hasValue(slot))
        return new Spacer(SPACER_WIDTH, 1);
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Intbox32* box = nullptr;
    if (slot == SOUND_LOW_TX_VOLTAGE) {
        // The voltage is kept in hundredths: with two decimals, 325 to 410 reads 3.25 to 4.10
        // volts. The 330 is replaced by the configured value below.
        box = voltageBox = new Intbox32(325, 410, 330, 5, 4, nullptr, font);
        box->setDecimals(2);
        box->setToAppend(Locale::get(MSG_VOLT));
        box->setValue(config.getWarningVoltage(), true);
    } else if (slot == SOUND_LOW_SIGNAL) {
        box = signalBox = new Intbox32(0, 3, 1, 1, 3, nullptr, font);
        box->setValue(config.getWarningSignal(), true);
    } else {
        box = inactivityBox = new Intbox32(0, 60, 5, 1, 2, nullptr, font);
        box->setToAppend(Locale::get(MSG_MIN));
        box->flags |= Intbox32::FLAG_ZERO_IS_OFF;
        box->setValue(config.getInactivityValue(), true);
    }
    // Attached after the value is set, so filling the box does not run the handler and write the
    // setting back. No updating flag is needed for this.
    box->onChange(this, &FormSystemSound::selectedIndexChanged);
    return box;
}

void FormSystemSound::buildMenu()
{
    sounds.prepare();
    // Emptying the list first lets buildMenu run again without doubling the rows; the box pointers
    // are then overwritten with the new boxes.
    list->clearComponents();
    for (int r = 0; r < ROW_COUNT; ++r) {
        const SystemSounds slot = SoundsTable[r];
        // A local copy, so the suffix for the signal row does not end up in the shared locale
        // text.
        String label(Locale::get(LABELS[r])->text);
        if (slot == SOUND_LOW_SIGNAL)
            label.append(": A1/2");
        Row* row = new Row();
        row->addComponent(soundform::caption(label.text, true));
        FileSelectbox* box
            = new FileSelectbox(sounds.pointers.data, sounds.pointers.count, Font::getFont(UI_FONT_REGULAR));
        // The index is set before the handler is attached, for the same reason as in valueColumn.
        box->setIndex(sounds.indexOf(config.getSystemSound(slot)));
        box->onChange(this, &FormSystemSound::selectedIndexChanged);
        fileBoxes[slot] = box;
        row->addComponent(box, FILE_WIDTH);
        // The spacer holds its column: alone it would stretch, and move the file box by the length
        // of the label.
        row->addComponent(valueColumn(slot), hasValue(slot) ? short(-1) : SPACER_WIDTH);
        // A hidden row is still added, so the row numbers keep matching SoundsTable.
        row->setVisible(rowShown(slot));
        list->addComponent(row);
    }
}

// Each widget writes only its own setting: a file box its slot, a number box its threshold.
void FormSystemSound::selectedIndexChanged(FormComponent* component)
{
    for (int slot = 0; slot < SYSTEM_SOUND_COUNT; ++slot) {
        FileSelectbox* box = fileBoxes[slot];
        if (box && component == box) {
            // Only an index above 0 names a file; setPlayKey and KEY_1 use the same test.
            config.setSystemSound(box->index > 0 ? box->selectedValue() : "", SystemSounds(slot));
            setPlayKey();
            return;
        }
    }
    // The limits of the three boxes, 410, 3 and 60, all fit the int16_t.
    if (component == voltageBox)
        config.setWarningVoltage(int16_t(voltageBox->value));
    else if (component == signalBox)
        config.setWarningSignal(int16_t(signalBox->value));
    else if (component == inactivityBox)
        config.setInactivityValue(int16_t(inactivityBox->value));
}

void FormSystemSound::frameIndexChanged(FormComponent*)
{
    setPlayKey();
}

FileSelectbox* FormSystemSound::focusedFileBox()
{
    const int row = list->focusedIndex;
    // The focused index can lie outside the table, so it is checked before it picks a slot. Row 3,
    // for example, gives the box of SOUND_LOW_SIGNAL.
    if (row < 0 || row >= ROW_COUNT)
        return nullptr;
    return fileBoxes[SoundsTable[row]];
}

void FormSystemSound::setPlayKey()
{
    const FileSelectbox* box = focusedFileBox();
    softKey(F1).type = box && box->index > 0 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

bool FormSystemSound::timerCallback()
{
    setPlayKey();
    return true;
}

bool FormSystemSound::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    // The desktop has no sound output: play and stop are taken and do nothing.
    if (code == KEY_1) {
        const FileSelectbox* box = focusedFileBox();
        // Without a chosen file the key is reported as not handled.
        return box && box->index > 0;
    }
    if (code == KEY_2)
        return true;
    return closeOnKey5OrEsc(code);
}
