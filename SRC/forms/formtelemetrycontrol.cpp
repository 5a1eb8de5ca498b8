/*
 * Lists the model's telemetry controls and keeps their live outputs current. Building the menu
 * appends one RowParts per control in model order, so a row's number is also the control's index,
 * and the timer, the editor call and the key handler all rely on that. The timer touches only
 * value and icon; label and kind are copied again after an edit. Each access to the model takes
 * its own guard, and the guard of one step is released before the next step takes another.
 */
#include "forms/formtelemetrycontrol.h"

#include "forms/formtelemetrycontroledit.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstring>

namespace {

constexpr short SHORT_NAME_WIDTH = 48;
constexpr short LABEL_WIDTH = 139;
constexpr unsigned char PERCENT_WIDTH = 4;

}  // namespace

String FormTelemetryControl::kindText(const TelemetryControl& c)
{
    String text;
    if (!(c.flags & TELCTRL_ENABLED))
        return text;
    text.assign("[");
    text.append(Locale::get((c.flags & TELCTRL_PROP) ? MSG_PROPORTIONAL : MSG_SWITCH)->text);
    text.append("]");
    return text;
}

FormTelemetryControl::FormTelemetryControl() : model(&config.model)
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, textKey(MSG_EDIT), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_TELEMETRY_CONTROLS));
    setPanelLook(*this);
    buildMenu();
}

FormTelemetryControl::~FormTelemetryControl() = default;

void FormTelemetryControl::buildMenu()
{
    {
        ModelAccessGuard access(model);
        // The first null ends the list, so no row is skipped and row i stays control i.
        for (int i = 0; const TelemetryControl* c = model->getTelemetryControl(i); i++)
            addRow(*c);
    }
    timerCallback();
}

void FormTelemetryControl::addRow(const TelemetryControl& c)
{
    Row* row = new Row();
    // One zeroed byte more than the field gives a terminator even when the name fills all of it.
    char shortName[sizeof c.shortName + 1] = {};
    std::memcpy(shortName, c.shortName, sizeof c.shortName);
    row->addComponent(new Label(shortName, false, 0, Font::getFont(UI_FONT_BOLD)), SHORT_NAME_WIDTH);
    RowParts parts{};
    parts.label = new Label(c.label.text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    row->addComponent(parts.label, LABEL_WIDTH);
    parts.kind = new Label(kindText(c).text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    parts.kind->alignment = Label::ALIGN_CENTRE;
    row->addComponent(parts.kind);
    parts.value = new Label("", true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    parts.value->focusFlags |= FOCUS_STRETCH;
    row->addComponent(parts.value);
    parts.icon = new Buttonbox(nullptr, nullptr, Font::getFont(UI_FONT_REGULAR));
    parts.icon->disableFocus(true);
    parts.icon->alignment = Buttonbox::ALIGN_RIGHT;
    parts.icon->focusFlags |= FOCUS_STRETCH;
    // Icon and value label take turns; until the first refresh of an enabled control the row shows
    // an empty label and no icon.
    parts.icon->setVisible(false);
    row->addComponent(parts.icon);
    row->addComponent(new Label(">>", true, 0, Font::getFont(UI_FONT_REGULAR)));
    rows.append(parts);
    addComponent(row);
}

bool FormTelemetryControl::timerCallback()
{
    ModelAccessGuard access(model);
    for (int i = 0; i < int(rows.count); i++) {
        const TelemetryControl* c = model->getTelemetryControl(i);
        if (!c || !(c->flags & TELCTRL_ENABLED))
            continue;  // a disabled row keeps what it showed last
        RowParts& parts = rows.data[i];
        const bool proportional = (c->flags & TELCTRL_PROP) != 0;
        // A switch output of exactly 0 is shown as text; above 0 the confirm icon appears, below 0
        // the reject icon.
        const bool showLabel = proportional || c->output == 0;
        parts.value->setVisible(showLabel);
        parts.icon->setVisible(!showLabel);
        if (proportional) {
            parts.value->text.assign("");
            parts.value->text.int2string(Model::toRelative(c->output), 0, PERCENT_WIDTH, 0, false);
            parts.value->text.append(Locale::get(MSG_PERCENT)->text);
        } else if (c->output == 0) {
            parts.value->text.assign("0");
        } else {
            parts.icon->image = c->output > 0 ? &Images::ConfirmSmall : &Images::RejectSmall;
        }
    }
    return true;
}

void FormTelemetryControl::edit(int row)
{
    FormManager::instance()->addForm(new FormTelemetryControlEdit(model, short(row)), true);
    {
        ModelAccessGuard access(model);
        // The control is looked up again by index, and a null result leaves the row's old texts in
        // place.
        if (const TelemetryControl* c = model->getTelemetryControl(row)) {
            rows.data[row].label->text.assign(c->label.text);
            rows.data[row].kind->text.assign(kindText(*c).text);
        }
    }
    // Shows the output under the edited settings at once, without waiting for the next tick.
    timerCallback();
}

bool FormTelemetryControl::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_4:
    case KEY_ENTER:
        // The focused index serves directly as the control's index, which holds as long as the
        // form's children are just the control rows. The key counts as handled even when no row is
        // focused.
        if (focusedIndex >= 0 && focusedIndex < int(rows.count))
            edit(focusedIndex);
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
