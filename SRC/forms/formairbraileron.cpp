/*
 * Shows and edits the brake settings of one flight mode as a grid of number boxes and draws their
 * live effect beneath them. buildMenu lays out the rows once, setValues fills the boxes from the
 * shown flight mode, and selectedIndexChanged stores an edit through writeEdit and then refreshes
 * the other columns. The helpers rowBoxes, stored, store and limit map a grid position to its box,
 * its field and its range. Rows are numbered by GridRow, which differs from the screen, where the
 * differential stands between ailerons and flaps.
 */
#include "forms/formairbraileron.h"

#include "forms/airbrakeadjust.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/model.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

using namespace airbrake;

namespace {

constexpr uint32_t LIVE_COLOUR = 0xFF777777;  // grey
// Sizes the spacers in buildMenu as well as the live texts drawn over them, so both must use the
// same font.
constexpr uint8_t LIVE_FONT = 3;

// The frame's children from the top; the live texts stand at the tops of these.
enum Component { UNDER_AILERONS = 2, UNDER_DIFFERENTIAL = 4, UNDER_FLAPS = 6 };

Label* stretchedLabel(const char* text, uint8_t font)
{
    auto* label = new Label(text, false, TEXT_PADDING, Font::getFont(font));
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

}  // namespace

FormAirbrAileron::FormAirbrAileron(Model* model_) : FineTuningForm(model_)
{
    updating = true;
    setSoftKeys({symKey(), servoDisplayKey(), textKey(MSG_APPLY, SOFTKEY_TEXT), NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_AILERON_FLAP_ADJUSTMENT));
    ailServoCount = int16_t(servoCount(*model, FUNC_AILERON));
    flapServoCount = int16_t(servoCount(*model, FUNC_FLAP));
    // At least one column, even with no servo at all, so the header and the row layout have
    // something to work with.
    columnCount = int16_t(std::max({ailServoCount, flapServoCount, int16_t(1)}));
    beginBuild();
    buildMenu();
    updating = false;
    if (!hasButterfly(*model)) {
        // A negative index makes printForm skip the live texts for as long as this form is still
        // drawn. The boxes are left unfilled.
        flightModeIndex = -1;
        removeForm();
        return;
    }
    setValues();
}

// ---- building ------------------------------------------------------------------------------------

void FormAirbrAileron::buildMenu()
{
    // The order of the children is fixed by the Component enum: header 0, ailerons 1, spacer 2,
    // differential 3, spacer 4, flaps 5. Index 6 thus lies just past the flap row. Adding or
    // moving a row means changing the enum too.
    const int h3 = Font::getFontHeight(Font::getFont(LIVE_FONT));
    addHeaderRow();
    addBoxRow(MSG_AILERONS, FUNC_AILERON, ailBoxes, ailServoCount, MIX_LIMIT);
    addComponent(new Spacer(-1, int16_t(h3)));
    addBoxRow(MSG_DIF_ADJUST, 0, diffBoxes, ailServoCount, DIFF_LIMIT);
    addComponent(new Spacer(-1, int16_t(h3)));
    addBoxRow(MSG_FLAPS, FUNC_FLAP, flapBoxes, flapServoCount, MIX_LIMIT);
}

void FormAirbrAileron::addHeaderRow()
{
    Row* header = new Row();
    header->disableFocus(true);
    header->addComponent(stretchingSpacer());
    // The boxes below use the same width, which keeps the captions above them. Four columns give
    // 4500 / 55 = 81, two give 4500 / 35 = 128.
    const int16_t w = int16_t(columnWidth(columnCount));
    for (int i = 0; i < columnCount; i++) {
        const char text[3] = {'S', char('1' + i), '\0'};
        header->addComponent(new Label(text, true, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR)), w);
    }
    addComponent(header);
}

// A row of boxes under the captions: a name (the model's function of `functionCode`, or the
// message; only the message with no code), then one box per servo. Columns without a servo stay
// empty, so every box stands under its caption.
void FormAirbrAileron::addBoxRow(uint16_t fallbackName, int16_t functionCode, Intbox32** boxes, int count,
                                 int limit)
{
    String name;
    if (functionCode)
        functionName(name, model, functionCode, fallbackName);
    else
        name.assign(Locale::get(fallbackName)->text);
    Row* row = new Row();
    row->addComponent(stretchedLabel(name.text, functionCode ? UI_FONT_BOLD : UI_FONT_REGULAR));
    const int16_t w = int16_t(columnWidth(columnCount));
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    for (int i = 0; i < columnCount; i++) {
        if (i >= count) {
            // The box pointer stays null for such a column; setValues, selectedIndexChanged and
            // printLiveRow all test for that.
            row->addComponent(new Spacer(w, 1), w);
            continue;
        }
        // The 0 is a placeholder until setValues loads the stored value.
        boxes[i] = new Intbox32(-limit, limit, 0, 1, 4, Locale::get(MSG_PERCENT), font);
        boxes[i]->flags |= Intbox32::FLAG_NO_ARROW;
        boxes[i]->onChange(this, &FormAirbrAileron::selectedIndexChanged);
        row->addComponent(boxes[i], w);
    }
    addComponent(row);
}

// ---- the grid ------------------------------------------------------------------------------------

Intbox32** FormAirbrAileron::rowBoxes(int row)
{
    return row == ROW_AILERON ? ailBoxes : row == ROW_FLAP ? flapBoxes : diffBoxes;
}

// Ailerons and flaps share the array brakeMix, each from its own first entry, while the
// differential has an array of its own. store must use the same mapping.
int16_t FormAirbrAileron::stored(const FlightMode& mode, int row, int column)
{
    switch (row) {
    case ROW_AILERON:
        return mode.brakeMix[AILERON_ENTRY + column];
    case ROW_FLAP:
        return mode.brakeMix[FLAP_ENTRY + column];
    default:
        return mode.brakeDiff[column];
    }
}

void FormAirbrAileron::store(FlightMode& mode, int row, int column, int value)
{
    // Clamped before the casts narrow it, because a symmetric edit can push a column past its
    // range. With a limit of 100, for example, 95 and 70 moved by 10 become 100 and 80, so the
    // distance between the columns shrinks.
    value = std::clamp(value, -limit(row), limit(row));
    switch (row) {
    case ROW_AILERON:
        mode.brakeMix[AILERON_ENTRY + column] = int16_t(value);
        break;
    case ROW_FLAP:
        mode.brakeMix[FLAP_ENTRY + column] = int16_t(value);
        break;
    default:
        mode.brakeDiff[column] = int8_t(value);
        break;
    }
}

int FormAirbrAileron::limit(int row)
{
    return row == ROW_DIFF ? DIFF_LIMIT : MIX_LIMIT;
}

void FormAirbrAileron::setValues()
{
    ValuesUpdate update(*this);
    {
        ModelAccessGuard access(model);
        const FlightMode* shown = shownFlightMode();
        // With no flight mode to show, the boxes and the F3 key stay as they are.
        if (!shown)
            return;
        for (int r = 0; r < ROWS; r++)
            for (int k = 0; k < columnCount; k++)
                if (Intbox32* box = rowBoxes(r)[k])
                    box->setValue(stored(*shown, r, k), true);
    }
    softKey(F3) = applyKey(model);
}

// Finds the edited box, takes its change against the stored value and hands writeEdit a function
// that updates one flight mode. With "Sym." on, the change is added to each column: if S1 goes
// from 20 to 25 while S2 holds 30, S2 becomes 35. A box that is not in the grid leaves all changes
// at 0.
void FormAirbrAileron::selectedIndexChanged(FormComponent* box)
{
    FlightMode* shown = shownFlightMode();
    if (!acceptsEdits() || !shown)
        return;
    int editedColumn = -1;
    int editedRow = -1;
    int32_t delta[ROWS] = {};
    int32_t shownBefore = 0;
    bool common;
    {
        ModelAccessGuard access(model);
        common = (model->commonFlags & COMMON_G_ABRAKE) != 0;
        for (int k = 0; k < columnCount && editedColumn < 0; k++)
            for (int r = 0; r < ROWS; r++)
                if (box && rowBoxes(r)[k] == box) {
                    editedColumn = k;
                    editedRow = r;
                    shownBefore = stored(*shown, r, k);
                    // Must be read before writeEdit runs, since afterwards the stored value
                    // already contains the edit.
                    delta[r] = rowBoxes(r)[k]->value - shownBefore;
                    break;
                }
    }
    const bool symmetric = SymmetricDisp_Get();
    // Only the edited row moves with it, so only that row is kept for an Esc.
    static_assert(MAX_COLUMNS <= SetBeforeEdit::VALUES, "a row fits the values kept for Esc");
    // The row test comes first so that -1 is never used as an index. The function passed in
    // collects the edited row of a given flight mode.
    const bool escaped = editedRow >= 0
        && escapedSetEdit(*rowBoxes(editedRow)[editedColumn], shownBefore,
                          [&](FlightMode& mode, int32_t* out) {
                              for (int k = 0; k < columnCount; k++)
                                  out[k] = stored(mode, editedRow, k);
                          });
    writeEdit(common, [&](FlightMode& mode) {
        // Null unless a symmetric edit was left with Esc; then the whole row goes back to the
        // values kept for this flight mode, not just the edited box.
        const int32_t* before = symmetric && escaped ? valuesBeforeEdit(mode) : nullptr;
        for (int k = 0; k < columnCount; k++)
            for (int r = 0; r < ROWS; r++) {
                // A common set only moves by a change; an unchanged row is left as stored.
                if (before && r == editedRow)
                    store(mode, r, k, before[k]);
                else if (symmetric && !(common && delta[r] == 0))
                    store(mode, r, k, stored(mode, r, k) + delta[r]);
                else if (!symmetric)
                    store(mode, r, k, rowBoxes(r)[k] ? rowBoxes(r)[k]->value : 0);
            }
    });
    // The other columns are reloaded from the shown flight mode, so a symmetric move or its
    // undoing becomes visible. The edited column is left alone.
    ValuesUpdate update(*this);
    ModelAccessGuard access(model);
    for (int k = 0; k < columnCount; k++)
        if (k != editedColumn)
            for (int r = 0; r < ROWS; r++)
                if (Intbox32* other = rowBoxes(r)[k])
                    other->setValue(stored(*shown, r, k), true);
}

// ---- drawing -------------------------------------------------------------------------------------

void FormAirbrAileron::printForm(DisplayAdapter* adapter)
{
    // The base draws the boxes first; the live texts are then painted over the gaps between the
    // rows.
    Form::printForm(adapter);
    if (flightModeIndex < 0)
        return;
    int shares[ROWS] = {};
    int amounts[ROWS] = {};
    bool common;
    {
        // The figures are copied under the guard, and the drawing happens after it is released.
        ModelAccessGuard access(model);
        common = (model->commonFlags & COMMON_G_ABRAKE) != 0;
        // The live share comes from the active flight mode, which need not be the one whose values
        // the boxes show. Without an active mode the shares and amounts stay 0.
        FlightMode* active = model->getActualFlightMode(false);
        if (active) {
            // Listed in GridRow order, like the tops below; a different order would put a share
            // under the wrong row.
            const BrakeAdjustAmount kinds[ROWS] = {ADJUST_AILERON, ADJUST_FLAP, ADJUST_DIFF};
            for (int r = 0; r < ROWS; r++) {
                amounts[r] = active->brakeAdjust[kinds[r]];
                shares[r] = liveShare(*active, amounts[r]);
            }
        }
    }
    // Each child's top already counts the form's padding.
    const int tops[ROWS] = {getComponentsTop(UNDER_AILERONS), getComponentsTop(UNDER_FLAPS),
                            getComponentsTop(UNDER_DIFFERENTIAL)};
    Current_Color = LIVE_COLOUR;
    for (int r = 0; r < ROWS; r++)
        printLiveRow(adapter, r, tops[r] - scrollPosition, shares[r], amounts[r]);
    const Image& scope = common ? Images::Global : Images::Single;
    // One text line below the top of the flap row's live texts, so the symbol does not cover them.
    const int scopeTop = tops[ROW_FLAP] - scrollPosition + Font::getFontHeight(Font::getFont(LIVE_FONT));
    adapter->drawBitmap(scope.data, 5, scopeTop, scope.width, scope.height, FONT_STD, scope.bpp);
}

void FormAirbrAileron::printLiveRow(DisplayAdapter* adapter, int row, int top, int share, int amount)
{
    const Font_Enum font = Font::getFont(LIVE_FONT);
    const int width = adapter->getWidth();
    // The formula of columnWidth applied to the real width: at 450 and four columns it also gives
    // 4500 / 55 = 81.
    const int pitch = width * 10 / (columnCount * 10 + 15);
    // Measured in the font of the boxes, not in the live font, because it is their unit that the
    // text has to stay left of.
    const int percentWidth
        = Font::getTextWidth(Font::getFont(UI_FONT_REGULAR), Locale::get(MSG_PERCENT)->text);
    const DisplayAdapter::PositionOffset at = adapter->origin();
    String text;
    for (int k = 0; k < columnCount; k++) {
        const Intbox32* box = rowBoxes(row)[k];
        if (!box)
            continue;
        liveText(text, box->value, share, amount, limit(row));
        // Right edge of the text, counted back from the last column. At width 450 with four
        // columns, the last ends at 450 and the first at 450 - 3 * 81 = 207, each less the unit's
        // width.
        const int right = width - (columnCount - 1 - k) * pitch - percentWidth;
        adapter->string(at.x + right - Font::getTextWidth(font, text.text), at.y + top, text.text, font);
    }
}

// ---- keys and timer ------------------------------------------------------------------------------

bool FormAirbrAileron::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        toggleSymKey(F1);
        return true;
    case KEY_3:
        // Applying changes the stored values, so the boxes have to be loaded again; setValues also
        // renews the F3 key.
        applyAdjust(model, flightModeIndex);
        setValues();
        return true;
    default:
        return handleCommonKey(code);
    }
}

bool FormAirbrAileron::timerCallback()
{
    FineTuningForm::timerCallback();
    // Renewed on each timer call, since setValues runs only on certain events and the key would
    // otherwise keep an old state.
    softKey(F3) = applyKey(model);
    return true;
}
