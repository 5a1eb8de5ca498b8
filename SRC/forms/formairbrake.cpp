/*
 * Edits the switch, offset and two delays that a flight mode holds for the butterfly, and leads to
 * three sub-screens for the rest. The constructor builds the menu and loads it with setValues;
 * from then on confIndexChanged passes edits to writeEdit. The COMMON_G_ABRAKE flag tells
 * writeEdit whether the set is common, and the scope button changes that through ButterflyScope.
 * linkClicked opens the sub-screens on the same model.
 */
#include "forms/formairbrake.h"

#include "forms/formairbraileron.h"
#include "forms/formairbrelevator.h"
#include "forms/formairbrtuning.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstring>

namespace {

constexpr uint8_t HELP_PAGE = 14;
constexpr short GAP = 10;
// Each caption width is the gap plus the boxes beneath it: 10 + 86 = 96, 10 + 2 * 72 = 154 and 10
// + 72 = 82. Change them together, or the captions drift off their columns.
constexpr short OFFSET_CAPTION_WIDTH = 96;
constexpr short DELAY_CAPTION_WIDTH = 154;
constexpr short MODE_CAPTION_WIDTH = 82;
constexpr short OFFSET_WIDTH = 86;
constexpr short DELAY_WIDTH = 72;
constexpr short SCOPE_WIDTH = 72;
constexpr short LINE_ABOVE = 2;
constexpr short LINE_BELOW = 10;
constexpr int OFFSET_MAX = 100;  // percent
// That is 25.0 seconds, and it still fits the uint8_t in which confIndexChanged stores it.
constexpr int DELAY_MAX = 250;   // tenths of a second
// Indexes into links; they must follow the order of the texts in buildMenu, or a link opens the
// wrong screen.
enum LinkIndex { LINK_SURFACES = 0, LINK_ELEVATOR = 1, LINK_TUNING = 2 };

Intbox32* numberBox(int max, const String* unit)
{
    auto* box = new Intbox32(0, max, 0, 1, 4, const_cast<String*>(unit), Font::getFont(UI_FONT_REGULAR));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    return box;
}

Label* caption(LocaleMessages text, Label::Alignment alignment)
{
    auto* label = new Label(Locale::get(text)->text, alignment == Label::ALIGN_RIGHT, TEXT_PADDING,
                            Font::getFont(UI_FONT_REGULAR));
    // The constructor's flag only tells right from not right, so centring has to be set through
    // this field.
    label->alignment = alignment;
    return label;
}

// The whole butterfly block of a flight mode: what this screen edits and what its sub-screens do.
// The block shares its storage with a helicopter's throttle limiter, which only the limiter's own
// screen touches.
class ButterflyScope : public CommonFlagScope {
public:
    ButterflyScope() : CommonFlagScope(COMMON_G_ABRAKE) {}
    // Copies the complete set, including the fields that only the sub-screens edit. A brake field
    // added to FlightMode has to be added here too, or it stays behind when the scope changes. The
    // array sizes come from the destination members.
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        std::memcpy(to.brakeMix, from.brakeMix, sizeof to.brakeMix);
        std::memcpy(to.brakeDiff, from.brakeDiff, sizeof to.brakeDiff);
        to.brakeDelayN = from.brakeDelayN;
        to.brakeDelayP = from.brakeDelayP;
        to.brakeOffset = from.brakeOffset;
        to.brakeSwitch = from.brakeSwitch;
        to.brakeElevCurve = from.brakeElevCurve;
        to.brakeAdjustSwitch = from.brakeAdjustSwitch;
        std::memcpy(to.brakeAdjust, from.brakeAdjust, sizeof to.brakeAdjust);
        to.brakeSmooth = from.brakeSmooth;
    }
};

}  // namespace

// The base is given no model, yet hasButterfly uses the model member without a test, so the base
// must have set it by then.
FormAirbrake::FormAirbrake() : FineTuningForm(nullptr)
{
    // Held until the constructor ends, so it spans both the building and the first loading of the
    // boxes.
    ValuesUpdate update(*this);
    setSoftKeys({symKey(), servoDisplayKey(), NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_BUTTERFLY));
    beginBuild();
    buildMenu();
    // Tested only after the menu is built; a model that does not qualify has its form removed with
    // the values never loaded.
    if (!hasButterfly()) {
        removeForm();
        return;
    }
    setValues();
}

FormAirbrake::~FormAirbrake() = default;

bool FormAirbrake::hasButterfly() const
{
    return model->modelType == MODEL_AERO && model->wingType != 0;
}

void FormAirbrake::buildMenu()
{
    Row* header = new Row();
    header->disableFocus(true);
    Label* control = caption(MSG_CONTROL, Label::ALIGN_LEFT);
    control->focusFlags |= FOCUS_STRETCH;
    header->addComponent(control);
    header->addComponent(caption(MSG_OFFSET, Label::ALIGN_RIGHT), OFFSET_CAPTION_WIDTH);
    header->addComponent(caption(MSG_DELAY_MINUS_PLUS, Label::ALIGN_CENTRE), DELAY_CAPTION_WIDTH);
    header->addComponent(caption(MSG_MODE, Label::ALIGN_RIGHT), MODE_CAPTION_WIDTH);
    addComponent(header);

    Row* row = new Row();
    // Starts without a switch; setValues puts in the one of the shown flight mode.
    switchBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    switchBox->focusFlags |= FOCUS_STRETCH;
    row->addComponent(switchBox);
    row->addComponent(new Spacer(GAP, 1), GAP);
    offsetBox = numberBox(OFFSET_MAX, Locale::get(MSG_PERCENT));
    row->addComponent(offsetBox, OFFSET_WIDTH);
    row->addComponent(new Spacer(GAP, 1), GAP);
    delayNBox = numberBox(DELAY_MAX, Locale::get(MSG_SECONDS));
    delayPBox = numberBox(DELAY_MAX, Locale::get(MSG_SECONDS));
    for (Intbox32* box : {delayNBox, delayPBox}) {
        // The boxes count in tenths, so a stored 15 reads as 1.5 seconds.
        box->setDecimals(1);
        row->addComponent(box, DELAY_WIDTH);
    }
    row->addComponent(new Spacer(GAP, 1), GAP);
    scopeButton = new Buttonbox(nullptr, &Images::Global, Font::getFont(UI_FONT_REGULAR));
    scopeButton->onChange(this, &FormAirbrake::globalLocalChanged);
    row->addComponent(scopeButton, SCOPE_WIDTH);
    // These four share one callback because they are stored together. The scope button has its
    // own, as it changes where values apply rather than a value.
    for (FormComponent* box :
         {static_cast<FormComponent*>(switchBox), static_cast<FormComponent*>(offsetBox),
          static_cast<FormComponent*>(delayNBox), static_cast<FormComponent*>(delayPBox)}) {
        box->onChange(this, &FormAirbrake::confIndexChanged);
    }
    addComponent(row);

    addComponent(new Spacer(1, LINE_ABOVE));
    auto* separator = new Frame(-1, 0, false, false);
    // The frame is created with height 0; this makes it a line one pixel high.
    separator->fixedHeight = 1;
    separator->frameStyle = Frame::STYLE_RECTANGLE;
    separator->borderColor = GetColor(COLOR_TEXT);
    addComponent(separator);
    addComponent(new Spacer(1, LINE_BELOW));

    // The order has to match LinkIndex, as linkClicked tells the links apart by their place in the
    // array.
    const LocaleMessages texts[3] = {MSG_AILERON_FLAP_ADJUSTMENT, MSG_ELEVATOR_ADJUSTMENT, MSG_TUNING};
    for (int i = 0; i < 3; i++) {
        auto* link
            = new LinkSmall(Locale::get(texts[i])->text, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
        link->flags |= LinkSmall::FLAG_ARROW;
        link->onChange(this, &FormAirbrake::linkClicked);
        links[i] = link;
        addComponent(link);
    }
}

void FormAirbrake::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    const FlightMode* mode = shownFlightMode();
    // Without a shown flight mode the widgets keep what they had.
    if (!mode)
        return;
    delayPBox->setValue(mode->brakeDelayP, true);
    delayNBox->setValue(mode->brakeDelayN, true);
    offsetBox->setValue(mode->brakeOffset, true);
    switchBox->item = mode->brakeSwitch;
    showScope(scopeButton, model->commonFlags & COMMON_G_ABRAKE);
}

void FormAirbrake::confIndexChanged(FormComponent*)
{
    // All four values as shown, whichever one changed.
    writeEdit(model->commonFlags & COMMON_G_ABRAKE, [this](FlightMode& mode) {
        // The casts lose nothing, because the boxes limit the delays to 0..250 and the offset to
        // 0..100.
        mode.brakeDelayN = uint8_t(delayNBox->value);
        mode.brakeDelayP = uint8_t(delayPBox->value);
        mode.brakeOffset = int8_t(offsetBox->value);
        mode.brakeSwitch = switchBox->item;
    });
}

void FormAirbrake::globalLocalChanged(FormComponent* button)
{
    if (!button)
        return;
    // Lives only for this call, so changeScope must be done with it when it returns.
    ButterflyScope scope;
    changeScope(static_cast<Buttonbox*>(button), scope);
}

void FormAirbrake::linkClicked(FormComponent* link)
{
    if (!link)
        return;
    // Stays null for a component that is none of the three links, and then nothing is opened.
    Form* opened = nullptr;
    if (link == links[LINK_SURFACES])
        opened = new FormAirbrAileron(model);
    else if (link == links[LINK_ELEVATOR])
        opened = new FormAirbrElevator(model);
    else if (link == links[LINK_TUNING])
        opened = new FormAirbrTuning(model);
    if (!opened)
        return;
    // The form is handed to the manager and not deleted here. The key update after it only helps
    // if this call returns once the sub-screen has been used.
    FormManager::instance()->addForm(opened, true);
    // The sub-screen may have flipped the shared "Sym." switch.
    softKey(F1) = symKey();
}

bool FormAirbrake::buttonClicked(ButtonCode code, int repeat)
{
    // Keys the base form has used go no further; F1 is handled here, and the others are left to
    // the handler shared by the fine-tuning forms.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        toggleSymKey(F1);
        return true;
    default:
        return handleCommonKey(code);
    }
}

bool FormAirbrake::timerCallback()
{
    // The base's result is dropped, and the callback reports true in each case.
    FineTuningForm::timerCallback();
    return true;
}
