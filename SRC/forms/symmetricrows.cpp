/*
 * Shows and stores two rows of small values per flight mode, edited through number boxes. An
 * edited box calls rowBoxChanged, and writeRows works out what changed, hands writeEdit a function
 * that stores the values in a flight mode, and then refreshes the other columns. The column count
 * has to be set before boxes are added, because it fixes their width, and the boxes have to be in
 * place before values are shown or written.
 */
#include "forms/symmetricrows.h"

#include "forms/setupform.h"
#include "gui/intbox32.h"
#include "gui/row.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>

void SymmetricRowsForm::showRows(FlightMode& mode)
{
    // Slots from columns upwards may still be null, so the loops stop there.
    for (int r = 0; r < 2; r++)
        for (int k = 0; k < columns; k++)
            rowBoxes[r][k]->setValue(stored(mode, r, k), true);
}

bool SymmetricRowsForm::writeRows(bool common, FormComponent* edited)
{
    FlightMode* shown = shownFlightMode();
    if (!acceptsEdits() || !shown)
        return false;
    int editedColumn = -1;
    int32_t delta[2] = {0, 0};
    int32_t shownBefore = 0;
    {
        ModelAccessGuard access;
        for (int r = 0; r < 2; r++)
            for (int k = 0; k < columns; k++)
                if (rowBoxes[r][k] == edited) {
                    editedColumn = k;
                    shownBefore = stored(*shown, r, k);
                    // The delta must be taken before anything is stored. The other row keeps delta
                    // 0, so a symmetric edit does not shift it.
                    delta[r] = rowBoxes[r][k]->value - shownBefore;
                }
    }
    const bool symmetric = SymmetricDisplay;
    static_assert(2 * MAX_COLUMNS <= SetBeforeEdit::VALUES, "both rows fit the values kept for Esc");
    const auto* editedBox = static_cast<const Intbox32*>(edited);
    const bool escaped = editedColumn >= 0
        && escapedSetEdit(*editedBox, shownBefore, [this](FlightMode& mode, int32_t* out) {
                             // This layout, column times 2 plus row, must match the index used
                             // when the values are read back below.
                             for (int k = 0; k < columns; k++)
                                 for (int r = 0; r < 2; r++)
                                     out[k * 2 + r] = stored(mode, r, k);
                         });
    auto write = [&](FlightMode& mode) {
        const int32_t* before = symmetric && escaped ? valuesBeforeEdit(mode) : nullptr;
        for (int k = 0; k < columns; k++)
            for (int r = 0; r < 2; r++) {
                const Intbox32& box = *rowBoxes[r][k];
                // With stored 40 and the box at 45 the delta is 5, so another column of that row
                // at 98 becomes 103 and is clamped to 100 if that is its box's maximum.
                const int32_t value = before ? before[k * 2 + r]
                    : symmetric              ? stored(mode, r, k) + delta[r]
                                             : box.value;
                stored(mode, r, k) = int8_t(std::clamp(value, box.min, box.max));
            }
    };
    if (columns == 0 || !writeEdit(common, write))
        return false;
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    // The edited column is skipped, as its edited box already holds the new value.
    for (int k = 0; k < columns; k++)
        if (k != editedColumn)
            for (int r = 0; r < 2; r++)
                rowBoxes[r][k]->setValue(stored(*shown, r, k), true);
    return true;
}

void SymmetricRowsForm::addRowBox(Row* line, Intbox32* box, int row, int column)
{
    box->onChange(this, &SymmetricRowsForm::rowBoxChanged);
    line->addComponent(box, int16_t(columnWidth(columns)));
    rowBoxes[row][column] = box;
}

void SymmetricRowsForm::rowBoxChanged(FormComponent* box)
{
    writeRows(isCommon(), box);
}

FlightMode* SymmetricRowsForm::showRowsAndScope()
{
    FlightMode* mode = shownFlightMode();
    if (!mode)
        return nullptr;
    showRows(*mode);
    showScope(scope, isCommon());
    return mode;
}

void SymmetricRowsForm::endBuild(bool servesModel)
{
    updating = false;
    if (servesModel) {
        setValues();
        return;
    }
    flightModeIndex = -1;
    removeForm();
}

void SymmetricRowsForm::showSharedKeys()
{
    softKey(F1) = symKey();
    softKey(F2) = servoDisplayKey();
    softKey(F5) = textKey(MSG_OK);
}

bool SymmetricRowsForm::sharedKey(ButtonCode code)
{
    switch (code) {
    case KEY_1:
        toggleSymKey(F1);
        return true;
    default:
        return handleCommonKey(code);
    }
}
