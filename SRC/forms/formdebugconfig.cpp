/*
 * Shows raw control inputs and memory figures on a service page. The constructor builds all rows
 * once and keeps pointers to their value labels; each timer call then rewrites the label texts in
 * place from config.control and the memory helpers. Labels stay empty until the first timer call.
 * Nothing on the page is written back to the inputs it shows.
 */
#include "forms/formdebugconfig.h"

#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"

namespace {

constexpr short MEMORY_CAPTION_WIDTH = 130;
constexpr short MEMORY_VALUE_WIDTH = 210;
constexpr short COLUMN_CAPTION_WIDTH = 130;
constexpr short COLUMN_WIDTH = 75;
constexpr int HEADING_FONT = 3;  // 12 px

// An empty right-aligned value the timer fills.
Label* valueLabel()
{
    return new Label("", true, 0, Font::getFont(0));
}

void showNumber(Label* label, int value)
{
    // The old text is cleared first, so that no digits of the previous value can remain beside the
    // new one.
    label->text.clear();
    label->text.int2string(value, 0, 0, 0, false);
}

}  // namespace

// The rows' captions are service texts, not translated.
FormDebugConfig::FormDebugConfig()
{
    setTitle(Locale::get(MSG_MENU));
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    buildMenu();
}

FormDebugConfig::~FormDebugConfig() = default;

// Creates one label per column and stores each pointer in the caller's array, through which
// timerCallback later reaches it. The array must have room for COLUMNS entries.
void FormDebugConfig::addValueRow(const char* caption, Label** labels)
{
    Row* row = new Row();
    row->addComponent(new Label(caption, false, 0, Font::getFont(0)), COLUMN_CAPTION_WIDTH);
    for (int i = 0; i < COLUMNS; ++i) {
        labels[i] = valueLabel();
        row->addComponent(labels[i], COLUMN_WIDTH);
    }
    addComponent(row);
}

void FormDebugConfig::buildMenu()
{
    const Font_Enum font = Font::getFont(0);
    // Kept from the transmitter's page: shown, but nothing reads it.
    Row* backlit = new Row();
    backlit->addComponent(new Label("Backlit", false, 0, font));
    String** noYes = locale.noYes;
    Selectbox* box = new Selectbox(noYes, 2, font, true);
    // Preselects the second of the two texts; the index is fixed here and not taken from a
    // setting.
    box->setIndex(1);
    box->onChange(this, &FormDebugConfig::backlitChanged);
    backlit->addComponent(box);
    addComponent(backlit);

    Row* internal = new Row();
    internal->addComponent(new Label("Memory Internal", false, 0, font), MEMORY_CAPTION_WIDTH);
    // The pointer is kept as a member because the timer rewrites this label's text; the caption
    // needs no such access.
    memoryInternal = valueLabel();
    internal->addComponent(memoryInternal, MEMORY_VALUE_WIDTH);
    addComponent(internal);
    Row* external = new Row();
    external->addComponent(new Label("Memory External", false, 0, font), MEMORY_CAPTION_WIDTH);
    memoryExternal = valueLabel();
    external->addComponent(memoryExternal, MEMORY_VALUE_WIDTH);
    addComponent(external);

    Row* heading = new Row();
    heading->addComponent(new Label("Inputs", false, 0, Font::getFont(HEADING_FONT)), COLUMN_CAPTION_WIDTH);
    // The headings use the same caption and column widths as addValueRow, which keeps them lined
    // up with the values below.
    for (const char* text : {"P1", "P2", "P3", "P4"})
        heading->addComponent(new Label(text, true, 0, Font::getFont(HEADING_FONT)), COLUMN_WIDTH);
    addComponent(heading);
    addValueRow("Value", values);
    addValueRow("Missing", missing);
    addValueRow("L-SW", leftSwitches);
    addValueRow("R-SW", rightSwitches);
}

bool FormDebugConfig::timerCallback()
{
    // The items are read directly at each call, so the page shows the raw values of that moment.
    // The first COLUMNS items fill the "Value" row, and the switch rows start at their own offsets
    // in the same array.
    const ControlItem* items = config.control.items;
    for (int i = 0; i < COLUMNS; ++i) {
        showNumber(values[i], items[i].raw);
        // No figure is computed for this row: it shows a dash in every column.
        missing[i]->text.assign("-");
        showNumber(leftSwitches[i], items[LEFT_SWITCHES + i].raw);
        showNumber(rightSwitches[i], items[RIGHT_SWITCHES + i].raw);
    }
    fillExtRam(memoryExternal->text, "");
    fillIntRam(memoryInternal->text, "");
    return true;
}

// The widgets get no keys: the focus stays, "Backlit" cannot be changed.
bool FormDebugConfig::buttonClicked(ButtonCode code, int)
{
    return closeOnKey5OrEsc(code);
}
