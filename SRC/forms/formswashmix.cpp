/*
 * Lays out three mix percentages, a ring button and a ring size row beside a live picture of the
 * cyclic deflection. The constructor fills the widgets from the model; after that the change
 * callbacks write edits straight back under a ModelAccessGuard, so there is no separate save step.
 * The visibility of the ring size row doubles as the ring's on/off state when the picture is
 * drawn. Painting reads the function outputs afresh and lets dotPosition turn them into pixels.
 */
#include "forms/formswashmix.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/display.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/functioncodes.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t HELP_PAGE = 71;
constexpr short RING_GAP = 8;
constexpr int MIX_LIMIT = 100;
constexpr int RING_MIN = 50;
constexpr int RING_MAX = 150;
constexpr unsigned char PLACES = 4;
constexpr int CENTRE = 50;
constexpr int PIXEL_UNITS = 80;  // output units per pixel: 4000 reaches the square's edge
constexpr int FULL_OUTPUT = 4000;

const Image* ringImage(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

Label* stretchLabel(const char* text)
{
    Label* label = new Label(text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

}  // namespace

// The parameter is called edited so that step(*model) means the member, in which null has already
// become the current model. This relies on model being declared before step in the class, since
// members are initialised in declaration order.
FormSwashMix::FormSwashMix(Model* edited) : model(edited ? edited : &config.model), step(*model)
{
    step.setStepKeys(*this);
    if (model->modelType != MODEL_HELI)
        removeForm();  // built all the same; it closes as soon as it is shown
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_SWASH_MIX));
    // printForm paints the panel itself, beside the picture.
    frameStyle = STYLE_NONE;
    // Held to the end of the constructor, so labels, values and the ring flag are read in one
    // access. addMixRow relies on it and takes no guard of its own.
    ModelAccessGuard access(model);
    mixes[0] = addMixRow(FUNC_ROLL, MSG_SWASH_ROLL, model->swashAileron);
    mixes[1] = addMixRow(FUNC_NICK, MSG_SWASH_ELEVATOR, model->swashElevator);
    mixes[2] = addMixRow(FUNC_COLLECTIVE, MSG_PITCH, model->swashCollective);
    addComponent(new Spacer(1, RING_GAP));

    const bool ringOn = (model->gyroFlags & GYRO_SW_RING) != 0;
    Row* ring = new Row();
    ring->addComponent(stretchLabel(Locale::get(MSG_SWASH_RING)->text));
    ringButton = new Buttonbox(nullptr, ringImage(ringOn), Font::getFont(UI_FONT_REGULAR));
    ringButton->onChange(this, &FormSwashMix::enabledIndexChanged);
    ring->addComponent(ringButton);
    addComponent(ring);

    ringRow = new Row();
    ringRow->addComponent(
        new Label(Locale::get(MSG_VALUE)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)));
    ringValue = new Intbox32(RING_MIN, RING_MAX, RING_MIN, 1, PLACES, Locale::get(MSG_PERCENT),
                             Font::getFont(UI_FONT_REGULAR));
    ringValue->setValue(model->swashRingValue, true);
    ringValue->onChange(this, &FormSwashMix::selectedIndexChanged);
    ringRow->addComponent(ringValue);
    ringRow->setVisible(ringOn);
    addComponent(ringRow);
}

FormSwashMix::~FormSwashMix() = default;

// The function's label when the model has it, else the message.
Intbox32* FormSwashMix::addMixRow(int16_t function, LocaleMessages fallback, int value)
{
    const ModelFunction* fn = model->getFunctionById(function);
    Row* row = new Row();
    row->addComponent(stretchLabel(fn ? fn->label.text : Locale::get(fallback)->text));
    Intbox32* box = new Intbox32(-MIX_LIMIT, MIX_LIMIT, 0, 1, PLACES, Locale::get(MSG_PERCENT),
                                 Font::getFont(UI_FONT_REGULAR));
    box->setValue(value, true);
    // Attached after setValue, because selectedIndexChanged reads all three mix boxes and
    // ringValue, which are still null while the mix rows are being built.
    box->onChange(this, &FormSwashMix::selectedIndexChanged);
    row->addComponent(box);
    addComponent(row);
    return box;
}

// ---- writing ---------------------------------------------------------------------------------------

void FormSwashMix::selectedIndexChanged(FormComponent*)
{
    ModelAccessGuard access(model);
    access.markChanged();
    Model& m = *model;
    if (m.modelType != MODEL_HELI)
        return;
    // All four values are written whichever box changed. The mixes lie within -100..100 and fit
    // int8_t; the ring size reaches 150, beyond int8_t's 127, hence uint8_t.
    m.swashAileron = int8_t(mixes[0]->value);
    m.swashCollective = int8_t(mixes[2]->value);
    m.swashElevator = int8_t(mixes[1]->value);
    m.swashRingValue = uint8_t(ringValue->value);
}

void FormSwashMix::enabledIndexChanged(FormComponent*)
{
    // Only a press acts, and it is taken back at once: the button is not left looking pressed and
    // the next press notifies again.
    if (!ringButton->checked)
        return;
    ringButton->checked = 0;
    ModelAccessGuard access(model);
    access.markChanged();
    Model& m = *model;
    if (m.modelType != MODEL_HELI)
        return;
    // Flips the ring bit alone and leaves the other gyro flags as they are. The ring size is not
    // touched, so switching the ring on again brings back the same value.
    m.gyroFlags ^= GYRO_SW_RING;
    const bool on = (m.gyroFlags & GYRO_SW_RING) != 0;
    ringButton->image = ringImage(on);
    ringRow->setVisible(on);
}

// ---- keys ------------------------------------------------------------------------------------------

bool FormSwashMix::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    bool forward = false;
    if (!step.leavesBy(code, forward))
        return false;
    step.leave(forward);
    return true;
}

// ---- drawing ---------------------------------------------------------------------------------------

void FormSwashMix::dotPosition(int roll, int elevator, int ring, bool missing, int& x, int& y)
{
    if (missing) {
        x = CENTRE;
        y = CENTRE;
        return;
    }
    // Without a ring each axis is scaled on its own: roll 4000 and elevator 4000 give x = 50 + 50
    // = 100 and y = 50 - 50 = 0, the top right corner.
    if (ring == 0) {
        x = CENTRE + roll / PIXEL_UNITS;
        y = CENTRE - elevator / PIXEL_UNITS;
        return;
    }
    // With roll as the first argument, angle 0 points straight up (elevator only) and grows
    // clockwise, so the sine gives x and the cosine y. Both outputs at 0 give length 0, the
    // centre.
    const float angle = std::atan2(float(roll), float(elevator));
    // The ring shortens the deflection but keeps its direction. Roll and elevator at 4000 have a
    // length of about 5657; ring 100 cuts it to 4000, 35 pixels per axis, so the dot lands at 85,
    // 15. Ring 150 allows 6000 and leaves that corner alone.
    const float h = std::min(std::sqrt(float(roll) * float(roll) + float(elevator) * float(elevator)),
                             float(FULL_OUTPUT * ring / 100));
    x = CENTRE + int(h * std::sin(angle) / PIXEL_UNITS);
    y = CENTRE - int(h * std::cos(angle) / PIXEL_UNITS);
}

void FormSwashMix::printForm(DisplayAdapter* adapter)
{
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    DisplayAdapter widgets(adapter);
    widgets.setDimensions(0, 0, adapter->getWidth() - PICTURE_SPACE, adapter->getHeight());
    printComponent(&widgets, false);
    printPicture(adapter);
}

void FormSwashMix::printPicture(DisplayAdapter* adapter)
{
    DisplayAdapter square(adapter);
    square.setDimensions(adapter->getWidth() - PICTURE_RIGHT, PICTURE_TOP, PICTURE_SIZE, PICTURE_SIZE);
    const DisplayAdapter::PositionOffset o = square.origin();
    Current_Color = GetColor(COLOR_TEXT);
    square.rectangle(o.x, o.y, PICTURE_SIZE, PICTURE_SIZE);
    square.drawLine(CENTRE, 0, CENTRE, 2 * CENTRE, 1, false);
    square.drawLine(0, CENTRE, 2 * CENTRE, CENTRE, 1, false);

    int roll = 0;
    int elevator = 0;
    bool missing = true;
    {
        ModelAccessGuard access(model);
        const ModelFunction* r = model->getFunctionById(FUNC_ROLL);
        const ModelFunction* e = model->getFunctionById(FUNC_NICK);
        if (r && e) {
            roll = r->output;
            elevator = e->output;
            missing = false;
        }
    }
    const bool ringOn = ringRow->isVisible();
    const int size = ringValue->value;
    // The radius uses the same scale as dotPosition: size 100 gives 50 pixels, which is 4000 / 80.
    // A dot held back by the ring therefore has its centre on this circle, give or take rounding.
    if (ringOn && size > 1)
        square.circle(o.x + CENTRE, o.y + CENTRE, size / 2);
    int x = 0;
    int y = 0;
    dotPosition(roll, elevator, ringOn ? size : 0, missing, x, y);
    square.circle(o.x + x, o.y + y, DOT_RADIUS);
}
