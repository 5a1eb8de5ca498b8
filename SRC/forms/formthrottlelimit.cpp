/*
 * Edits the throttle limiter of the shown flight mode and draws a live graph beside the fields.
 * The constructor builds the rows, fills them from the model and takes a first timer sample, in
 * that order. After that, a change in a field stores the whole set of values at once, while the
 * timer copies two throttle values that the graph turns into a bar and an arrow. The range lines
 * of the graph come from the boxes, so they follow what is shown rather than the record. Switching
 * the scope goes through LimiterScope, which spreads the shown flight mode's values.
 */
#include "forms/formthrottlelimit.h"

#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 78;
constexpr short ROW_GAP = 15;
constexpr short DELAY_GAP = 10;
// The lowest range is 1 because a stored 0 means never set: setValues would show the default in
// its place.
constexpr int RANGE_MIN = 1;
constexpr int RANGE_MAX = 150;
// With one decimal the box ends at 25.0. The value is stored through a uint8_t cast, so a limit
// above 255 would wrap.
constexpr int DELAY_MAX = 250;  // tenths of a second
constexpr int EXPO_LIMIT = 100;

// The bar graph, from the right edge of the drawing area: 95 px per 100 %, centred at y 145.
constexpr int GRAPH_MARGIN = 80;  // the rows keep clear of it
constexpr int SEPARATOR_FROM_RIGHT = 75;
constexpr int RANGE_LEFT = 55;  // the range lines' ends, from the right
constexpr int RANGE_RIGHT = 15;
constexpr int RANGE_STEM = 35;
constexpr int BAR_FROM_RIGHT = 45;
constexpr int BAR_TOP = 50;
constexpr int BAR_WIDTH = 20;
// The height covers -100 % to 100 %. levelY and rangeLineY scale by BAR_HEIGHT but centre by
// BAR_HALF, so the two must change together.
constexpr int BAR_HEIGHT = 190;
constexpr int BAR_HALF = 95;
constexpr int ARROW_FROM_RIGHT = 20;
constexpr int ROWS_TOP = 5;

Intbox32* numberBox(int min, int max, int value, int step, const String* unit)
{
    auto* box
        = new Intbox32(min, max, value, step, 4, const_cast<String*>(unit), Font::getFont(UI_FONT_REGULAR));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    return box;
}

void line(DisplayAdapter* a, int x1, int y1, int x2, int y2)
{
    a->drawLine(x1, y1, x2, y2, 1, false);
}

}  // namespace

FormThrottleLimit::FormThrottleLimit() : FineTuningForm(nullptr)
{
    ValuesUpdate update(*this);
    setSoftKeys({NO_KEY, servoDisplayKey(), NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_THROTTLE_LIMIT));
    beginBuild();
    buildMenu();
    // The menu is built before this test because printGraph reads the range boxes without a null
    // check.
    if (!isHeli()) {
        removeForm();
        return;
    }
    setValues();
    // Takes a sample now, so that the first drawing need not show the zeros the two live values
    // start with.
    timerCallback();
}

FormThrottleLimit::~FormThrottleLimit() = default;

bool FormThrottleLimit::isHeli() const
{
    return model->modelType == MODEL_HELI;
}

void FormThrottleLimit::buildMenu()
{
    const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
    Row* control = new Row();
    auto* caption = new Label(Locale::get(MSG_CONTROL)->text, false, TEXT_PADDING, regular);
    caption->focusFlags |= FOCUS_STRETCH;
    control->addComponent(caption);
    switchBox = new Inputbox(nullptr, regular);
    switchBox->onChange(this, &FormThrottleLimit::selectedIndexChanged);
    control->addComponent(switchBox);
    scopeButton = new Buttonbox(nullptr, &Images::Global, regular);
    scopeButton->onChange(this, &FormThrottleLimit::globalLocalChanged);
    control->addComponent(scopeButton);
    addComponent(control);
    addComponent(new Spacer(1, ROW_GAP));

    Row* captions = new Row();
    captions->disableFocus(true);
    for (LocaleMessages text : {MSG_RATE_RANGE, MSG_DELAY_MINUS_PLUS}) {
        auto* label = new Label(Locale::get(text)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_SMALL));
        label->alignment = Label::ALIGN_CENTRE;
        label->focusFlags |= FOCUS_STRETCH;
        captions->addComponent(label);
    }
    addComponent(captions);

    Row* values = new Row();
    const String* percent = Locale::get(MSG_PERCENT);
    // In each pair the negative side stands on the left, but getThrottleLimitRanges and
    // setThrottleLimit take the positive side first. Keep the two orders apart, or the sides get
    // swapped.
    rangeNBox = numberBox(RANGE_MIN, RANGE_MAX, RANGE_N_DEFAULT, 1, percent);
    rangePBox = numberBox(RANGE_MIN, RANGE_MAX, RANGE_P_DEFAULT, 1, percent);
    delayNBox = numberBox(0, DELAY_MAX, 0, 1, Locale::get(MSG_SECONDS));
    delayPBox = numberBox(0, DELAY_MAX, 0, 1, Locale::get(MSG_SECONDS));
    for (Intbox32* box : {rangeNBox, rangePBox, delayNBox, delayPBox}) {
        box->focusFlags |= FOCUS_STRETCH;
        box->onChange(this, &FormThrottleLimit::selectedIndexChanged);
    }
    // The boxes hold tenths: a stored 15 shows as 1.5 seconds.
    delayNBox->setDecimals(1);
    delayPBox->setDecimals(1);
    values->addComponent(rangeNBox);
    values->addComponent(rangePBox);
    values->addComponent(new Spacer(DELAY_GAP, 1), DELAY_GAP);
    values->addComponent(delayNBox);
    values->addComponent(delayPBox);
    addComponent(values);
    addComponent(new Spacer(1, ROW_GAP));

    Row* expo = new Row();
    auto* expoCaption = new Label(Locale::get(MSG_EXPONENTIAL)->text, false, TEXT_PADDING, regular);
    expoCaption->focusFlags |= FOCUS_STRETCH;
    expo->addComponent(expoCaption);
    expoBox = numberBox(-EXPO_LIMIT, EXPO_LIMIT, 0, 1, percent);
    expoBox->onChange(this, &FormThrottleLimit::selectedIndexChanged);
    expo->addComponent(expoBox);
    addComponent(expo);
}

void FormThrottleLimit::setValues()
{
    if (!isHeli())
        return;
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    uint8_t rangeP = 0, rangeN = 0, delayP = 0, delayN = 0;
    int8_t expo = 0;
    model->getThrottleLimitRanges(flightModeIndex, &rangeP, &rangeN, &delayP, &delayN, &expo);
    // Only the display gets the default: a stored 0 shows as 120 here, a stored 80 as 80. The
    // record keeps its 0 until an edit stores the shown values.
    rangePBox->setValue(rangeP ? rangeP : RANGE_P_DEFAULT, true);
    rangeNBox->setValue(rangeN ? rangeN : RANGE_N_DEFAULT, true);
    delayPBox->setValue(delayP, true);
    delayNBox->setValue(delayN, true);
    expoBox->setValue(expo, true);
    if (const SwitchItem* sw = model->getThrottleLimitControl(flightModeIndex))
        switchBox->item = *sw;
    showScope(scopeButton, model->commonFlags & COMMON_G_THRLIM);
}

// Serves the control and all five number boxes. The sender does not matter, since the full set is
// written each time. The box limits make the casts lossless: ranges end at 150, delays at 250, and
// the exponential stays within -100 to 100.
void FormThrottleLimit::selectedIndexChanged(FormComponent*)
{
    if (!acceptsEdits())
        return;
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    // Every value as shown, so a range still showing its default is stored now.
    model->setThrottleLimit(flightModeIndex, switchBox->item, uint8_t(rangePBox->value),
                            uint8_t(rangeNBox->value), uint8_t(delayPBox->value), uint8_t(delayNBox->value),
                            int8_t(expoBox->value));
    access.markChanged();
}

namespace {

// The limiter settings of a flight mode. Becoming common writes the shown flight mode's stored
// values back through setThrottleLimit, which then reaches every flight mode; the butterfly
// block that shares the storage is never touched.
class LimiterScope : public CommonFlagScope {
public:
    explicit LimiterScope(int shown) : CommonFlagScope(COMMON_G_THRLIM), shown(shown) {}
    void setCommon(Model& model, bool common) override
    {
        // The flag has to be set first, because the setThrottleLimit call below relies on it to
        // reach the other flight modes.
        CommonFlagScope::setCommon(model, common);
        if (!common)
            return;
        uint8_t rangeP = 0, rangeN = 0, delayP = 0, delayN = 0;
        int8_t expo = 0;
        // A range that was never set is passed on as 0, not as its default, unlike in
        // selectedIndexChanged.
        model.getThrottleLimitRanges(shown, &rangeP, &rangeN, &delayP, &delayN, &expo);
        SwitchItem* sw = model.getThrottleLimitControl(shown);
        if (!sw)
            return;
        // Works on a copy, so the argument does not refer to a control inside the model while the
        // model is being written.
        SwitchItem control = *sw;
        model.setThrottleLimit(shown, control, rangeP, rangeN, delayP, delayN, expo);
    }
    // Nothing to copy per flight mode, as setCommon has already spread the values.
    void copyValues(const FlightMode&, FlightMode&) override {}

private:
    int shown;
};

}  // namespace

void FormThrottleLimit::globalLocalChanged(FormComponent* button)
{
    if (!button)
        return;
    LimiterScope scope(flightModeIndex);
    changeScope(static_cast<Buttonbox*>(button), scope);
}

bool FormThrottleLimit::buttonClicked(ButtonCode code, int repeat)
{
    // The common keys get their turn only when the form and its widgets did not use the key.
    return Form::buttonClicked(code, repeat) || handleCommonKey(code);
}

// Copies the live values under the guard, so drawing needs no access to the model. Without a
// throttle function both keep their last values.
bool FormThrottleLimit::timerCallback()
{
    FineTuningForm::timerCallback();
    ModelAccessGuard access;
    if (ModelFunction* throttle = model->getFunctionById(FUNC_THROTTLE)) {
        throttleOutput = throttle->output;
        throttleControl = throttle->control.getValue();
    }
    return true;
}

// 4000 units give 145 - 95 = 50, the top of the bar, and -4000 give 240, its bottom. 1000 units
// move 23 px, from 23.75. Nothing is clamped: 4800 units land at 31, above the bar.
int FormThrottleLimit::levelY(int units)
{
    return BAR_TOP + BAR_HALF - units * BAR_HEIGHT / 8000;
}

// The default of 120 % on the positive side gives 145 - 114 = 31, and 100 % on the negative side
// gives 240. At 150 % the lines stand at 3 and 287, well outside the bar.
int FormThrottleLimit::rangeLineY(int percent, bool positive)
{
    const int offset = percent * BAR_HEIGHT / 200;
    return BAR_TOP + BAR_HALF + (positive ? -offset : offset);
}

void FormThrottleLimit::printForm(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    DisplayAdapter rows(adapter);
    // Narrows the rows' area by the graph margin, so stretched fields end before the graph. The
    // graph itself is drawn with the full-width adapter.
    rows.setDimensions(0, ROWS_TOP, w - GRAPH_MARGIN, h);
    Form::printForm(&rows);
    printGraph(adapter, w, h);
}

void FormThrottleLimit::printGraph(DisplayAdapter* adapter, int w, int h)
{
    setColor(adapter, COLOR_TEXT);
    line(adapter, w - SEPARATOR_FROM_RIGHT, 0, w - SEPARATOR_FROM_RIGHT, h);
    const int yN = rangeLineY(rangeNBox->value, false);
    const int yP = rangeLineY(rangePBox->value, true);
    line(adapter, w - RANGE_LEFT, yN, w - RANGE_RIGHT, yN);
    line(adapter, w - RANGE_LEFT, yP, w - RANGE_RIGHT, yP);
    line(adapter, w - RANGE_STEM, yN, w - RANGE_STEM, yP);
    // The two rectangle calls get the origin added to their coordinates, while the lines and the
    // bitmap are given positions relative to the form.
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->rectangle(o.x + w - BAR_FROM_RIGHT, o.y + BAR_TOP, BAR_WIDTH, BAR_HEIGHT);

    setColor(adapter, COLOR_EDIT);
    // The bar fills from the bottom up. An output of 4000 gives a top of 0 and the full 190 px, 0
    // gives 95 and 95 px, and -4000 gives 190, which leaves no height and is skipped.
    const int fillTop = BAR_HALF - throttleOutput * BAR_HEIGHT / 8000;
    if (BAR_HEIGHT - fillTop > 0)
        adapter->filledRectangle(o.x + w - BAR_FROM_RIGHT + 2, o.y + BAR_TOP + fillTop, BAR_WIDTH - 4,
                                 BAR_HEIGHT - fillTop);
    const Image& arrow = Images::Arrow;
    // Half the arrow's height is taken off so that its middle, not its top, marks the level.
    adapter->drawBitmap(arrow.data, w - ARROW_FROM_RIGHT, levelY(throttleControl) - arrow.height / 2,
                        arrow.width, arrow.height, FONT_STD, arrow.bpp);
}
