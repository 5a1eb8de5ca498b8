/*
 * Adds one free mix and keeps it up to date while the dialog is open. The first choice of a slave
 * makes updateMix add the mix to the model; later widget changes go into that same mix, whose
 * index is kept in created. Closing with the mix in place sets result, to 1 for a finished mix or
 * 2 when its settings are to open next, while F1 removes the mix again.
 */
#include "forms/formmixeradd.h"

#include "forms/setupform.h"
#include "forms/setuprows.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr short TOP_GAP = 5;
constexpr short VALUE_GAP = 22;
constexpr short ADVANCED_GAP = 4;
constexpr int VALUE_LIMIT = 100;

}  // namespace

// The result is put into the mix's bits in place of MIX_DIRECTION, so it must stay within that
// mask.
uint8_t FormMixerAdd::directionFor(int master)
{
    return master == FUNC_AILERON || master == FUNC_RUDDER ? 0 : 1;
}

FormMixerAdd::FormMixerAdd(Vector<String*>& names_, Vector<short>& codes_, int butterflyCount_)
    : model(&config.model), names(names_), codes(codes_), butterflyCount(butterflyCount_)
{
    setSoftKeys({iconKey(Images::Backward), NO_KEY, NO_KEY, NO_KEY, iconKey(Images::Forward, SOFTKEY_IMAGE)});
    setTitle(Locale::get(MSG_FREE_MIXES));
    setPanelLook(*this);
    buildMenu();
}

FormMixerAdd::~FormMixerAdd() = default;

void FormMixerAdd::buildMenu()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    addComponent(new Spacer(1, TOP_GAP));

    Row* from = new Row();
    from->addComponent(stretchLabel(Locale::get(MSG_FROM)->text, UI_FONT_REGULAR));
    masterBox = new Selectbox(names.data, names.count, font, true);
    masterBox->picker = 1;
    masterBox->onChange(this, &FormMixerAdd::valueboxIndexChanged);
    from->addComponent(masterBox);
    addComponent(from);

    asymmetricRow = new Row();
    asymmetricLabel = stretchLabel(Locale::get(MSG_THROTTLE_ASYMMETRIC_MIX)->text, UI_FONT_SMALL);
    asymmetricRow->addComponent(asymmetricLabel);
    asymmetricToggle = new Buttonbox(nullptr, &Images::ConfirmSmall, font);
    asymmetricToggle->onChange(this, &FormMixerAdd::valueboxIndexChanged);
    asymmetricRow->addComponent(asymmetricToggle);
    // Hidden and out of the focus order until valueboxIndexChanged sees throttle as the master.
    asymmetricLabel->setVisible(false);
    asymmetricToggle->setVisible(false);
    asymmetricRow->disableFocus(true);
    addComponent(asymmetricRow);

    Row* to = new Row();
    to->addComponent(stretchLabel(Locale::get(MSG_TO)->text, UI_FONT_REGULAR));
    // The shorter count cuts off Butterfly, the last entry, which is offered as a master only.
    slaveBox = new Selectbox(names.data, int(names.count) - butterflyCount, font, true);
    slaveBox->picker = 1;
    slaveBox->onChange(this, &FormMixerAdd::selectedIndexChanged);
    to->addComponent(slaveBox);
    addComponent(to);

    addComponent(new Spacer(1, VALUE_GAP));

    Row* value = new Row();
    value->addComponent(stretchLabel(Locale::get(MSG_MASTER_VALUE)->text, UI_FONT_REGULAR));
    valueBox = new Intbox32(-VALUE_LIMIT, VALUE_LIMIT, 0, 1, 4, Locale::get(MSG_PERCENT), font);
    valueBox->onChange(this, &FormMixerAdd::valueboxIndexChanged);
    value->addComponent(valueBox);
    addComponent(value);

    addComponent(new Spacer(1, ADVANCED_GAP));
    advanced
        = new LinkSmall(*Locale::get(MSG_ADVANCED_LINK), false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    advanced->setVisible(false);
    addComponent(advanced);
}

// No selection gives 0, the same code as the "..." entry, so both count as no function.
int FormMixerAdd::codeAt(const Selectbox* box) const
{
    return box->index >= 0 && unsigned(box->index) < codes.count ? codes.data[box->index] : 0;
}

// created decides the path: below 0 a mix is added, otherwise that mix is rewritten. Returns 0 on
// success, NO_SLAVE when there is no slave to add a mix for, or the nonzero result of addMix.
int FormMixerAdd::updateMix()
{
    const int master = codeAt(masterBox);
    const int slave = codeAt(slaveBox);
    const int8_t value = int8_t(valueBox->value);
    const uint8_t direction = directionFor(master);
    if (created >= 0) {
        ModelAccessGuard access(model);
        if (unsigned(created) < model->mixesMain.count) {
            FunctionMixDest& dest = model->mixesMain.data[created];
            dest.master = int16_t(master);
            dest.slave = int16_t(slave);
            // The toggle counts only for throttle; with another master the flag is set whatever
            // the toggle says.
            const bool asymmetric = master != FUNC_THROTTLE || throttleAsymmetric;
            dest.flags = uint8_t(asymmetric ? dest.flags | MIXDEST_THR_ASYMMETRIC
                                            : dest.flags & ~MIXDEST_THR_ASYMMETRIC);
        }
        // Each flight mode that holds the mix gets the same value and direction. Only the
        // direction bit is replaced: going from rudder to throttle turns it from 0 to 1 and leaves
        // MIX_S_DIFF alone.
        for (int m = 0; m < model->flightModeCount; m++) {
            FlightMode* mode = model->getFlightMode(m);
            if (!mode || unsigned(created) >= mode->mixValues.count)
                continue;
            FunctionMix& mix = mode->mixValues.data[created];
            mix.intensity = value;
            mix.bits = uint8_t((mix.bits & ~MIX_DIRECTION) | direction);
        }
        access.markChanged();
        return 0;
    }
    if (slave <= 0)
        return NO_SLAVE;
    FunctionMix settings;  // delays 0, outputs 100, no curve, no switch, "S-Diff" on
    settings.intensity = value;
    settings.bits = uint8_t(MIX_S_DIFF | direction);
    ModelAccessGuard access(model);
    const int added = model->addMix(settings, short(master), short(slave), throttleAsymmetric);
    // The added mix is the last one, so with 4 mixes created becomes 3. After a failure created
    // stays below 0 and the next change tries again.
    if (added == 0)
        created = int(model->mixesMain.count) - 1;
    access.markChanged();
    return added;
}

void FormMixerAdd::selectedIndexChanged(FormComponent*)
{
    // Entry 0 is "...", so a real slave starts at index 1; F5 and the link to the settings become
    // available with it.
    const bool chosen = slaveBox->index >= 1;
    softKey(F5).type = chosen ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    advanced->setVisible(slaveBox->index > 0);
    updateMix();
}

void FormMixerAdd::valueboxIndexChanged(FormComponent* sender)
{
    Buttonbox* toggle = asymmetricToggle;
    // The toggle works as a push button: checked is reset at once and the state lives in
    // throttleAsymmetric, which the image shows.
    if (sender == toggle && toggle->checked) {
        toggle->checked = 0;
        throttleAsymmetric = !throttleAsymmetric;
        toggle->image = throttleAsymmetric ? &Images::ConfirmSmall : &Images::RejectSmall;
    }
    const bool throttle = masterBox->index >= 0 && codeAt(masterBox) == FUNC_THROTTLE;
    asymmetricLabel->setVisible(throttle);
    toggle->setVisible(throttle);
    asymmetricRow->disableFocus(!throttle);
    updateMix();
}

void FormMixerAdd::removeCreated()
{
    if (created < 0)
        return;
    ModelAccessGuard access(model);
    model->deleteMix(created);
    // Forgets the index, so nothing is written to or deleted at that place a second time.
    created = -1;
    access.markChanged();
}

bool FormMixerAdd::buttonClicked(ButtonCode code, int repeat)
{
    // Enter on the link is handled ahead of the form's own keys. The dialog closes only if the mix
    // is in the model, since on a 2 the caller opens the settings of the last mix.
    if (code == KEY_ENTER && advanced->hasFocus()) {
        if (updateMix() == 0) {
            result = 2;
            removeForm();
        }
        return true;
    }
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        removeCreated();
        removeForm();
        return true;
    case KEY_5:
    case KEY_ESC:
        // Once a mix is in the model, F5 and Esc both keep it and answer 1. Without one, F5 leaves
        // the dialog open, while Esc closes it and leaves result as it was.
        if (updateMix() == 0) {
            result = 1;
            removeForm();
        } else if (code == KEY_ESC) {
            removeForm();
        }
        return true;
    case KEY_MENU:
        return true;  // no help page and no way out to the main screen while the dialog is open
    default:
        return false;
    }
}
