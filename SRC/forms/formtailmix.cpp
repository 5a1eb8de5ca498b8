/*
 * Edits the percentages with which two functions reach the servos of a combined tail or elevon
 * surface. The constants at the top hold what differs between the variants, and the constructor
 * takes one of them, settles the column count and builds a scope button, a picture or gap, servo
 * captions and one row of boxes per function. Boxes reach their values through stored(), which
 * maps row and column into one array of the flight mode. TailMixScope splits that array the same
 * way when values are copied between flight modes, so both must agree on SECOND_HALF.
 */
#include "forms/formtailmix.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"

#include <algorithm>

// Functions and fallback names pair up by index: entry 0 is the first row, entry 1 the second.
const TailMixKind VTAIL_MIX = {
    MSG_VTAIL_MIX,
    91,
    1,
    false,
    &Images::WingTailV,
    {FUNC_ELEVATOR, FUNC_RUDDER},
    {MSG_ELEVATOR, MSG_RUDDER},
    COMMON_G_VTAIL,
};
// Unlike the other two kinds, this one takes its column count from the aileron servos and has a
// spacer in place of a picture.
const TailMixKind DELTA_MIX = {
    MSG_DELTA_MIX,  19, 4, true, nullptr, {FUNC_ELEVATOR, FUNC_AILERON}, {MSG_ELEVATOR, MSG_AILERON},
    COMMON_G_DELTA,
};
const TailMixKind AILEVATOR_MIX = {
    MSG_AILEVATOR,
    4,
    2,
    false,
    &Images::WingTailClassic,
    {FUNC_ELEVATOR, FUNC_AILERON},
    {MSG_ELEVATOR, MSG_AILERON},
    COMMON_G_AILVATOR,
};

namespace {

constexpr short ROW_GAP = 4;
constexpr short NO_PICTURE_HEIGHT = 8;
constexpr int SECOND_HALF = 4;  // the second function's entries follow the first's four
constexpr int PICTURE_ALIGNMENT = 2;

// The mix's scope: common copies both rows' columns in use.
class TailMixScope : public CommonFlagScope {
public:
    TailMixScope(uint8_t bit, int columns) : CommonFlagScope(bit), columns(columns) {}
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        // With two columns, entries 0, 1, 4 and 5 are copied, while 2, 3, 6 and 7 of the target
        // keep their values.
        for (int k = 0; k < columns; k++) {
            to.vtailDeltaAilv[k] = from.vtailDeltaAilv[k];
            to.vtailDeltaAilv[SECOND_HALF + k] = from.vtailDeltaAilv[SECOND_HALF + k];
        }
    }

private:
    int columns;
};

}  // namespace

FormTailMix::FormTailMix(const TailMixKind& kind_) : SymmetricRowsForm(nullptr), kind(kind_)
{
    updating = true;
    beginBuild();
    showSharedKeys();
    helpPage = kind.helpPage;
    setTitle(Locale::get(kind.title));
    const int n = kind.aileronColumns ? model->getServoCount(FUNC_AILERON) : 2;
    // The caption array has MAX_COLUMNS names, so a larger servo count must not get through; a
    // count of 0 builds rows without boxes.
    columns = int16_t(std::clamp(n, 0, MAX_COLUMNS));
    buildComponents();
    endBuild(shownForModel());
}

FormTailMix::~FormTailMix() = default;

bool FormTailMix::shownForModel() const
{
    return model->modelType == MODEL_AERO && model->tailType == kind.tailType;
}

bool FormTailMix::isCommon() const
{
    return (model->commonFlags & kind.scopeBit) != 0;
}

int8_t& FormTailMix::stored(FlightMode& mode, int row, int column)
{
    // Row 1, column 2 gives 1 * 4 + 2, entry 6.
    return mode.vtailDeltaAilv[row * SECOND_HALF + column];
}

void FormTailMix::buildComponents()
{
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* modeRow = new Row();
    auto* caption = new Label(Locale::get(MSG_MODE)->text, false, TEXT_PADDING, font);
    caption->focusFlags |= FOCUS_STRETCH;
    modeRow->addComponent(caption);
    scope = new Buttonbox(nullptr, &Images::Global, font);
    scope->onChange(this, &FormTailMix::globalLocalChanged);
    modeRow->addComponent(scope);
    addComponent(modeRow);

    if (kind.picture) {
        Row* pictureRow = new Row();
        pictureRow->disableFocus(true);
        auto* picture = new Buttonbox(nullptr, kind.picture, font);
        picture->alignment = PICTURE_ALIGNMENT;
        pictureRow->addComponent(picture);
        addComponent(pictureRow);
    } else {
        addComponent(new Spacer(1, NO_PICTURE_HEIGHT));
    }

    Row* captions = new Row();
    captions->disableFocus(true);
    auto* filler = new Spacer(1, 1);
    filler->focusFlags |= FOCUS_STRETCH;
    captions->addComponent(filler);
    const char* names[MAX_COLUMNS] = {"S1  ", "S2  ", "S3  ", "S4  "};
    for (int k = 0; k < columns; k++)
        captions->addComponent(new Label(names[k], true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)),
                               int16_t(columnWidth(columns)));
    addComponent(captions);

    addFunctionRow(0);
    addComponent(new Spacer(1, ROW_GAP));
    addFunctionRow(1);
}

void FormTailMix::addFunctionRow(int row)
{
    // The text is copied under the guard because the function's label belongs to the model; the
    // widgets are then built with the access released.
    String name;
    {
        ModelAccessGuard access;
        const ModelFunction* f = model->getFunctionById(kind.functions[row]);
        name.assign(f ? f->label.text : Locale::get(kind.names[row])->text);
    }
    Row* line = new Row();
    auto* label = new Label(name.text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
    label->focusFlags |= FOCUS_STRETCH;
    line->addComponent(label);
    for (int k = 0; k < columns; k++) {
        auto* box = new Intbox32(-SHARE_LIMIT, SHARE_LIMIT, SHARE_DEFAULT, 1, 3, Locale::get(MSG_PERCENT),
                                 Font::getFont(UI_FONT_REGULAR));
        addRowBox(line, box, row, k);
    }
    addComponent(line);
}

void FormTailMix::setValues()
{
    // Destruction runs in reverse, so the model access ends before the update does.
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    showRowsAndScope();
}

void FormTailMix::globalLocalChanged(FormComponent*)
{
    TailMixScope group(kind.scopeBit, columns);
    changeScope(scope, group);
}

bool FormTailMix::buttonClicked(ButtonCode code, int repeat)
{
    return Form::buttonClicked(code, repeat) || sharedKey(code);
}

bool FormTailMix::timerCallback()
{
    // A negative flight mode index ends the callback with false before any refresh.
    return flightModeIndex >= 0 && FineTuningForm::timerCallback();
}
