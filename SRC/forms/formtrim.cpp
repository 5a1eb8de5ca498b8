#include "forms/formtrim.h"

#include "gui/formmanager.h"
#include "gui/theme.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr int BAR_LONG = 180;
constexpr int BAR_SHORT = 40;
constexpr int BAR_RADIUS = 20;
constexpr int KNOB = 34;
constexpr int KNOB_TRAVEL = 140;  // knob offset for 200 %: 70 px at 100 %
constexpr int KNOB_INSET = 3;     // from the bar's edge across it
constexpr int SIDE_BAR_X = 15;    // the upright outer bars from the edges
constexpr int LYING_BAR_ABOVE_BOTTOM = 55;
constexpr int LYING_LEFT_X = 35;
constexpr int LYING_RIGHT_FROM_RIGHT = 215;
constexpr int SIDE_TEXT_X = 60;
constexpr int LYING_TEXT_LEFT_X = 125;
constexpr int MIDDLE_LEFT = 47;  // the middle bars from the centre
constexpr int MIDDLE_RIGHT = 7;
constexpr int MIDDLE_TEXT = 52;
constexpr int MIDDLE_TEXT_BELOW = 90;
constexpr int NOTICE_Y = 130;
constexpr short FUNCTION_LAST = 42;

Font_Enum ui(int index)
{
    return Font::getFont(uint8_t(index));
}

void drawText(DisplayAdapter* a, int x, int y, const char* s, int f)
{
    const DisplayAdapter::PositionOffset o = a->origin();
    a->string(o.x + x, o.y + y, s, ui(f));
}

void drawCentred(DisplayAdapter* a, int y, LocaleMessages id, int f)
{
    const char* s = Locale::get(id)->text;
    drawText(a, (a->getWidth() - Font::getTextWidth(ui(f), s)) / 2, y, s, f);
}

void roundedBox(DisplayAdapter* a, int x, int y, int w, int h, int r)
{
    const DisplayAdapter::PositionOffset o = a->origin();
    a->filledRoundedRectangle(o.x + x, o.y + y, w, h, r);
}

// The trim's value and the one its knob shows: mirrored for a reversed control.
struct TrimReading {
    int value;
    int knob;
    short function;
};

TrimReading readTrim(Model* model, int index)
{
    TrimReading r{};
    r.value = model->getTrim(index, true, &r.function);
    const ModelFunction* fn = r.function > 0 ? model->getFunctionById(r.function) : nullptr;
    const bool reversed = fn && fn->control.isAssigned() && (fn->control.flags & SWITCH_REVERSED);
    r.knob = reversed ? -r.value : r.value;
    return r;
}

}  // namespace

FormTrim::FormTrim(Model* model_) : model(model_ ? model_ : &config.model), idleTime(0), autotrimActive(0)
{
    Model::startEditing();
    autotrimActive = autotrimRuns() ? 1 : 0;
    // Opening arms automatic trimming; the switch then starts and stops it.
    if (model->autotrimSwitch.isAssigned())
        model->modelFlags |= MODEL_TRIM_FORM_OPEN;
    model->finishEditing(false);

    // "Auto" takes its look from the first tick.
    setSoftKeys({textKey(MSG_BACK), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_AUTO, SOFTKEY_EMPTY)});
    frameStyle = STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
}

FormTrim::~FormTrim()
{
    // However the pop-up goes (the power key unwinds every screen), automatic trimming stops with
    // it: the main screen would not show it running.
    Model::startEditing();
    setAutotrimFlag(false);
    model->finishEditing(false);
}

Form* FormTrim::instance(void*)
{
    return new FormTrim(nullptr);
}

int16_t FormTrim::getTimeout()
{
    return TIMER_PERIOD;
}

bool FormTrim::autotrimRuns() const
{
    const bool flag = (model->modelFlags & MODEL_TRIM_FORM_OPEN) != 0;
    SwitchItem& sw = model->autotrimSwitch;
    if (!sw.isAssigned() || !flag)
        return flag;
    return sw.getValue() > 0;
}

void FormTrim::setAutotrimFlag(bool on)
{
    if (on)
        model->modelFlags |= MODEL_TRIM_FORM_OPEN;
    else
        model->modelFlags &= uint8_t(~MODEL_TRIM_FORM_OPEN);
}

bool FormTrim::timerCallback()
{
    Model::startEditing();
    autotrimActive = autotrimRuns() ? 1 : 0;
    if (autotrimActive) {
        softKey(F5).type = SOFTKEY_TEXT_EDIT;
        idleTime = 0;
    } else {
        softKey(F5).type = model->autotrimSwitch.isAssigned() ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT;
        if (model->trimShowCount != 0) {
            idleTime = TIMER_PERIOD;
        } else {
            idleTime = uint16_t(idleTime + TIMER_PERIOD);
            if (idleTime > IDLE_CLOSE_MS) {
                setAutotrimFlag(false);
                removeForm();
            }
        }
    }
    model->finishEditing(false);
    return true;
}

bool FormTrim::buttonClicked(ButtonCode code, int repeat)
{
    idleTime = 0;
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_ESC:
    case KEY_1:
    case KEY_MENU:
        Model::startEditing();
        setAutotrimFlag(false);
        model->finishEditing(true);
        removeForm();
        // Not offered to the main screen below in the same tick.
        FormManager::instance()->keyConsumed = 1;
        return true;
    case KEY_5:
        Model::startEditing();
        setAutotrimFlag(!autotrimActive);
        model->finishEditing(false);
        return true;
    default:
        return false;
    }
}

// ---- drawing -------------------------------------------------------------------------------

void FormTrim::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const int y0 = (h - BAR_LONG) / 2;
    Model::startEditing();
    // The title takes the text colour (the pop-up leaves it to the implementer).
    setColor(adapter, COLOR_TEXT);
    drawCentred(adapter, 0, MSG_TRIM, 2);

    const int lyingY = h - LYING_BAR_ABOVE_BOTTOM;
    const int lyingTextY = lyingY - Font::getFontHeight(ui(2));
    printGauge(adapter, 3, true, SIDE_BAR_X, y0, SIDE_BAR_X + KNOB_INSET, SIDE_TEXT_X, y0, false);
    printGauge(adapter, 2, false, LYING_LEFT_X, lyingY, LYING_LEFT_X + BAR_LONG / 2 - KNOB / 2,
               LYING_TEXT_LEFT_X, lyingTextY, false);
    const int rightBarX = w - LYING_RIGHT_FROM_RIGHT;
    printGauge(adapter, 0, false, rightBarX, lyingY, rightBarX + BAR_LONG / 2 - KNOB / 2,
               w - LYING_TEXT_LEFT_X, lyingTextY, false);
    const int sideRightX = w - SIDE_BAR_X - BAR_SHORT;
    printGauge(adapter, 1, true, sideRightX, y0, sideRightX + KNOB_INSET, w - SIDE_TEXT_X, y0, true);
    printMiddle(adapter, w, y0);
    model->finishEditing(false);
}

// The two middle gauges, or the notice while automatic trimming runs.
void FormTrim::printMiddle(DisplayAdapter* adapter, int w, int y0)
{
    const int cx = w / 2;
    if (autotrimActive) {
        setColor(adapter, COLOR_TEXT);
        const int second = NOTICE_Y + Font::getFontHeight(ui(1));
        drawCentred(adapter, NOTICE_Y, 117 /* "Autotrim" */, 1);
        drawCentred(adapter, second, 118 /* "Auto-Adjusting trims." */, 0);
        drawCentred(adapter, second + Font::getFontHeight(ui(0)), 119 /* "Do not make fast movements." */, 0);
        return;
    }
    printGauge(adapter, 4, true, cx - MIDDLE_LEFT, y0, cx - MIDDLE_LEFT + KNOB_INSET, cx - MIDDLE_TEXT,
               y0 + MIDDLE_TEXT_BELOW, true);
    printGauge(adapter, 5, true, cx + MIDDLE_RIGHT, y0, cx + MIDDLE_RIGHT + KNOB_INSET, cx + MIDDLE_TEXT,
               y0 + MIDDLE_TEXT_BELOW, false);
}

// One gauge: the bar, and for an outer trim or a middle one with a function, the value and the
// knob. `knobAt` is the knob's left edge (upright) or its centred left edge (lying).
void FormTrim::printGauge(DisplayAdapter* adapter, int index, bool upright, int barX, int barY, int knobAt,
                          int textX, int textY, bool alignRight)
{
    const int w = upright ? BAR_SHORT : BAR_LONG;
    const int h = upright ? BAR_LONG : BAR_SHORT;
    setColor(adapter, COLOR_FOCUS);
    roundedBox(adapter, barX, barY, w, h, BAR_RADIUS);
    setColor(adapter, COLOR_BACKGROUND);
    roundedBox(adapter, barX + 1, barY + 1, w - 2, h - 2, BAR_RADIUS - 1);

    const TrimReading trim = readTrim(model, index);
    const bool middle = index >= 4;
    if (middle && (trim.function < 1 || trim.function > FUNCTION_LAST))
        return;
    String value;
    value.int2string(trim.value, 0, 0, '.', false);
    value.append(*Locale::get(MSG_PERCENT));
    setColor(adapter, COLOR_TEXT);
    drawText(adapter, alignRight ? textX - Font::getTextWidth(ui(2), value.text) : textX, textY, value.text,
             2);

    const int d = trim.knob * KNOB_TRAVEL / 200;
    setColor(adapter, trim.knob % 100 == 0 ? COLOR_EDIT : COLOR_FOCUS);
    if (upright)
        roundedBox(adapter, knobAt, barY + (BAR_LONG - KNOB) / 2 - d, KNOB, KNOB, KNOB / 2);
    else
        roundedBox(adapter, knobAt + d, barY + KNOB_INSET, KNOB, KNOB, KNOB / 2);
}
