/*
 * Builds one row per logical switch and keeps the widgets that change later in RowParts, so
 * updates touch those widgets instead of rebuilding the list. The constructor fills the rows and
 * runs timerCallback once, so the outputs are set before the first tick. Row number, index in rows
 * and logic switch index are the same number, which edit and timerCallback depend on. Model reads
 * happen under a ModelAccessGuard, which edit gives up before it opens the editor.
 */
#include "forms/formlogicswitches.h"

#include "forms/formlogicswitchecedit.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstring>

// Type 5 is the set/reset latch: "A" with an upwards arrow, "B" with a downwards one.
const char* const LOGSW_COMBINATION_TEXTS[LOGSW_COMBINATION_COUNT]
    = {"",      " AND ", " OR ", " Multi ", " XOR ", " A\xF0\x9F\xA0\xAD B\xF0\x9F\xA0\xAF ",
       " A>B ", " A<B ", " A=B "};

namespace {

constexpr uint8_t HELP_PAGE = 43;
constexpr short NAME_PADDING = 5;
constexpr short SHORT_NAME_WIDTH = 48;
constexpr short LABEL_WIDTH = 144;
constexpr int VALUE_DIVISOR = 40;

const char* inputLabel(const SwitchItem& item)
{
    // An unassigned input and one with an empty label both show as "..", so an enabled switch of
    // type 1 without inputs reads "[.. AND ..]".
    const char* label = item.isAssigned() ? item.getLabel() : nullptr;
    return label && *label ? label : "..";
}

}  // namespace

void appendCondition(LogSwType type, String& text)
{
    // Entry 0 is an empty text, so type 0 appends nothing. Type 8 is the last one in the table;
    // type 9 takes the numeric path and appends " 9 ".
    if (type >= 0 && type < LOGSW_COMBINATION_COUNT) {
        text.append(LOGSW_COMBINATION_TEXTS[type]);
        return;
    }
    text.append(" ");
    text.int2string(int(type), 0, 0, 0, false);
    text.append(" ");
}

String FormLogicSwitches::combinationText(const LogicSwitch& sw)
{
    String text;
    if (!(sw.flags & LOGIC_ENABLED))
        return text;
    text.assign("[");
    text.append(inputLabel(sw.input1));
    appendCondition(static_cast<LogSwType>(sw.logicType), text);
    if (sw.logicType != LOGSW_PASS)
        text.append(inputLabel(sw.input2));
    text.append("]");
    return text;
}

FormLogicSwitches::FormLogicSwitches() : model(&config.model)
{
    setTitle(Locale::get(MSG_LOGICAL_SWITCHES));
    helpPage = HELP_PAGE;
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, textKey(MSG_EDIT), textKey(MSG_OK)});
    setPanelLook(*this);
    {
        // The inner scope ends this guard before timerCallback takes its own.
        ModelAccessGuard access(model);
        // The first null ends the list, so the number of rows is fixed here.
        for (int i = 0; const LogicSwitch* sw = model->getLogicSwitch(i); i++)
            addRow(*sw);
    }
    timerCallback();
}

FormLogicSwitches::~FormLogicSwitches() = default;

void FormLogicSwitches::addRow(const LogicSwitch& sw)
{
    Row* row = new Row();
    // One byte longer than the field and zeroed, so a name that fills the field still ends in a
    // null.
    char shortName[sizeof sw.shortName + 1] = {};
    std::memcpy(shortName, sw.shortName, sizeof sw.shortName);
    row->addComponent(new Label(shortName, false, NAME_PADDING, Font::getFont(UI_FONT_BOLD)),
                      SHORT_NAME_WIDTH);
    RowParts parts{};
    parts.label = new Label(sw.label.text, false, NAME_PADDING, Font::getFont(UI_FONT_BOLD));
    row->addComponent(parts.label, LABEL_WIDTH);
    parts.combination
        = new Label(combinationText(sw).text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    parts.combination->alignment = Label::ALIGN_CENTRE;
    row->addComponent(parts.combination);
    parts.value = new Label("", true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    parts.value->focusFlags |= FOCUS_STRETCH;
    parts.value->setVisible(false);
    row->addComponent(parts.value);
    parts.image = new Buttonbox(nullptr, nullptr, Font::getFont(UI_FONT_REGULAR));
    parts.image->disableFocus(true);
    parts.image->alignment = Buttonbox::ALIGN_RIGHT;
    parts.image->focusFlags |= FOCUS_STRETCH;
    parts.image->setVisible(false);
    row->addComponent(parts.image);
    row->addComponent(new Label(">>", true, NAME_PADDING, Font::getFont(UI_FONT_REGULAR)));
    // Appended in step with addComponent, so focusedIndex can index rows directly.
    rows.append(parts);
    addComponent(row);
}

bool FormLogicSwitches::timerCallback()
{
    ModelAccessGuard access(model);
    for (int i = 0; i < int(rows.count); i++) {
        const LogicSwitch* sw = model->getLogicSwitch(i);
        RowParts& parts = rows.data[i];
        if (!sw || !(sw->flags & LOGIC_ENABLED)) {
            parts.value->setVisible(false);
            parts.image->setVisible(false);
            continue;
        }
        // One of the two widgets is visible at a time: the text for a proportional view or a zero
        // output, the picture for a non-zero on/off output.
        const bool proportional = sw->isProportionalView();
        const bool showLabel = proportional || sw->output == 0;
        parts.value->setVisible(showLabel);
        parts.image->setVisible(!showLabel);
        parts.value->text.assign("");
        if (proportional) {
            // Integer division drops the rest: an output of 4000 shows as 100, and 39 as 0.
            parts.value->text.int2string(sw->output / VALUE_DIVISOR, 0, 4, 0, false);
            parts.value->text.append(Locale::get(MSG_PERCENT)->text);
        } else if (sw->output == 0) {
            parts.value->text.assign("0");
        } else {
            parts.image->image = sw->output > 0 ? &Images::ConfirmSmall : &Images::RejectSmall;
        }
    }
    return true;
}

void FormLogicSwitches::edit(int row)
{
    LogicSwitch* sw;
    {
        ModelAccessGuard access(model);
        sw = model->getLogicSwitch(row);
    }
    FormManager::instance()->addForm(new FormLogicSwitchEdit(model, sw), true);
    {
        ModelAccessGuard access(model);
        // Looked up again because the editor may have changed the switch; a null leaves the old
        // texts standing.
        if (const LogicSwitch* after = model->getLogicSwitch(row)) {
            rows.data[row].label->text.assign(after->label.text);
            rows.data[row].combination->text.assign(combinationText(*after).text);
        }
    }
    timerCallback();
}

bool FormLogicSwitches::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_4:
    case KEY_ENTER:
        // Without a focused row the key is still consumed, but no editor opens.
        if (focusedIndex >= 0 && focusedIndex < int(rows.count))
            edit(focusedIndex);
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
