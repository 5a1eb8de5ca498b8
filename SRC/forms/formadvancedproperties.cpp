/*
 * Builds a settings screen straight from the global configuration's model and writes edits back at
 * once. The constructor reads the model under a ModelAccessGuard, makes the widgets from the
 * stored values and, when throttleOutputs finds an output driven by the throttle function, adds
 * the cut and idle sections. The switch boxes, percent boxes and logging mode choice all report to
 * changedCallback, which copies the state of all of them into the model together. The four
 * throttle widgets exist together or not at all, and the callback relies on that.
 */
#include "forms/formadvancedproperties.h"

#include "forms/setupform.h"
#include "forms/setuprows.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 53;
constexpr short SECTION_GAP = 15;
constexpr short TREE_PADDING = 2;
constexpr int MAX_LISTED_OUTPUTS = 4;
constexpr int IDLE_LIMIT = 100;

}  // namespace

FormAdvancedProperties::FormAdvancedProperties() : model(&config.model)
{
    setTitle(Locale::get(MSG_OTHER_MODEL_OPTIONS));
    helpPage = HELP_PAGE;
    setPanelLook(*this);
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    autoText.assign(Locale::get(MSG_AUTO)->text);
    startStopText.assign(Locale::get(MSG_START)->text);
    startStopText.append("/");
    startStopText.append(Locale::get(MSG_STOP)->text);
    // These point into the member strings, so they are taken after the last append, and the
    // strings must stay unchanged as long as the choice uses them.
    modeTexts[0] = autoText.text;
    modeTexts[1] = startStopText.text;

    addComponent(stretchLabel(Locale::get(MSG_OTHER_OPTIONAL_SWITCHES)->text, UI_FONT_BOLD));
    String outputs;
    {
        // The guard covers the part that reads the model; the throttle sections are laid out after
        // it is released.
        ModelAccessGuard access;
        autotrimBox = switchBox(&model->autotrimSwitch);
        addComponent(
            captionRow(stretchLabel(Locale::get(MSG_AUTO_TRIM_SWITCH)->text, UI_FONT_REGULAR), autotrimBox));
        trainerBox = switchBox(&model->trainerSwitch);
        addComponent(
            captionRow(stretchLabel(Locale::get(MSG_TRAINER_SWITCH)->text, UI_FONT_REGULAR), trainerBox));
        loggingBox = switchBox(&model->loggingSwitch);
        addComponent(captionRow(stretchLabel(Locale::get(MSG_START_LOGGING_SWITCH)->text, UI_FONT_REGULAR),
                                loggingBox));

        // A branch image in front of the mode row; it takes no input, so the focus skips it.
        auto* tree = new Buttonbox(nullptr, &Images::TreeL, Font::getFont(UI_FONT_REGULAR));
        tree->disableFocus(true);
        logModeChoice = new Selectbox(modeTexts, 2, Font::getFont(UI_FONT_REGULAR), true);
        // Index 1 is start/stop and goes with a set ALARM_LOG_MODE bit, index 0 is automatic.
        // changedCallback must keep the same mapping.
        logModeChoice->setIndex((model->alarmFlags & ALARM_LOG_MODE) ? 1 : 0);
        logModeChoice->onChange(this, &FormAdvancedProperties::changedCallback);
        Row* modeRow = new Row();
        modeRow->addComponent(tree);
        modeRow->addComponent(stretchLabel(Locale::get(MSG_MODE)->text, UI_FONT_REGULAR, TREE_PADDING));
        modeRow->addComponent(logModeChoice);
        addComponent(modeRow);
        outputs = throttleOutputs(*model);
        if (outputs.length > 0) {
            cutSwitchBox = switchBox(&model->throttleCutSwitch);
            int min = 0, max = 0;
            config.getPercentLimits(&min, &max);
            // The cut value is stored in absolute form but edited as a relative one, so
            // changedCallback has to convert it back. The idle value is stored just as it is
            // edited, from -100 to 100.
            cutValueBox = percentBox(min, max, Model::toRelative(model->throttleCutValue));
            idleSwitchBox = switchBox(&model->throttleIdleSwitch);
            idleValueBox = percentBox(-IDLE_LIMIT, IDLE_LIMIT, model->throttleIdleValue);
        }
    }
    if (outputs.length == 0)
        return;  // no throttle output: no throttle section
    String info("(");
    info.append(Locale::get(MSG_CHANNEL)->text);
    info.append(": ");
    info.append(outputs.text);
    info.append(")");
    addSection(MSG_THROTTLE_CUT, info, MSG_THROTTLE_CUT_SWITCH, cutSwitchBox, MSG_THROTTLE_CUT_VALUE,
               cutValueBox);
    addSection(MSG_THROTTLE_IDLE, info, MSG_THROTTLE_IDLE_SWITCH, idleSwitchBox, MSG_THROTTLE_IDLE_OFFSET,
               idleValueBox);
}

FormAdvancedProperties::~FormAdvancedProperties() = default;

Inputbox* FormAdvancedProperties::switchBox(SwitchItem* item)
{
    auto* box = new Inputbox(item, Font::getFont(UI_FONT_REGULAR));
    box->onChange(this, &FormAdvancedProperties::changedCallback);
    return box;
}

Intbox32* FormAdvancedProperties::percentBox(int min, int max, int value)
{
    auto* box = new Intbox32(min, max, value, 1, 4, Locale::get(MSG_PERCENT), Font::getFont(UI_FONT_REGULAR));
    box->onChange(this, &FormAdvancedProperties::changedCallback);
    return box;
}

void FormAdvancedProperties::addSection(int caption, const String& info, int switchCaption, Inputbox* box,
                                        int valueCaption, Intbox32* value)
{
    addComponent(new Spacer(-1, SECTION_GAP));
    auto* header = new Row();
    header->addComponent(stretchLabel(Locale::get(caption)->text, UI_FONT_BOLD));
    header->addComponent(new Label(info.text, true, TEXT_PADDING, Font::getFont(UI_FONT_SMALL)));
    header->disableFocus(true);
    addComponent(header);
    addComponent(captionRow(stretchLabel(Locale::get(switchCaption)->text, UI_FONT_REGULAR), box));
    addComponent(captionRow(stretchLabel(Locale::get(valueCaption)->text, UI_FONT_REGULAR), value));
}

// Walks the servos until getServo returns null and keeps those whose function has the code
// FUNC_THROTTLE. The constructor calls it with the model guard held.
String FormAdvancedProperties::throttleOutputs(Model& model)
{
    String list;
    int listed = 0;
    for (int i = 0; ModelServo* servo = model.getServo(i); ++i) {
        ModelFunction* function = model.getFunctionById(Model::convertServoToFunction(servo->servoCode));
        if (!function || function->code != FUNC_THROTTLE)
            continue;
        // The comma is added before the limit is tested, so a fifth match turns "1,2,3,4" into
        // "1,2,3,4,..." and ends the loop. Exactly four matches get no dots.
        if (listed > 0)
            list.append(",");
        if (listed == MAX_LISTED_OUTPUTS) {
            list.append("...");
            break;
        }
        list.int2string(i + 1, 0, 0, 0, false);
        ++listed;
    }
    return list;
}

// The sender does not matter, since all widgets are written. A widget added to this screen must
// therefore start with the stored value, or an edit elsewhere would overwrite that value.
void FormAdvancedProperties::changedCallback(FormComponent*)
{
    Model* m = model;
    ModelAccessGuard access;
    m->autotrimSwitch = autotrimBox->item;
    m->trainerSwitch = trainerBox->item;
    m->loggingSwitch = loggingBox->item;
    // Only this one bit changes; the other alarm flags keep their state.
    if (logModeChoice->index != 0)
        m->alarmFlags |= ALARM_LOG_MODE;
    else
        m->alarmFlags &= uint8_t(~ALARM_LOG_MODE);
    // One test stands for all four throttle widgets. Without a throttle output they are null, and
    // the model keeps its stored cut and idle settings.
    if (cutSwitchBox) {
        m->throttleCutSwitch = cutSwitchBox->item;
        m->throttleCutValue = Model::toAbsolute(int16_t(cutValueBox->value));
        m->throttleIdleSwitch = idleSwitchBox->item;
        m->throttleIdleValue = int16_t(idleValueBox->value);
    }
    access.markChanged();
}

bool FormAdvancedProperties::buttonClicked(ButtonCode code, int repeat)
{
    // The base form goes first; the closing keys count only when it has not used the key.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
