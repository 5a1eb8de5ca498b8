#pragma once

// Labels of receiver outputs by the model function that drives them, and the carrying of switch
// assignments from one transmitter's control layout to the reference layout.

#include <cstdint>

class Model;
class String;
class SwitchItem;

// The control layout every assignment is kept in.
constexpr uint16_t REFERENCE_LAYOUT = 3867;

// Appends the label of output number output + 1 whose assigned output code is `code`: the
// function's name (or a default word by model type), then " (output + 1)".
void setServoLabel(Model* model, short code, int output, String* out);
// The id that control `id` of `layout` has in the reference layout; `id` unchanged when it is not
// above 0, a table is missing, both tables are the same, or `id` is not in the layout's table.
short getConvertedId(short id, unsigned short layout);
// Whether control `fromId` of `layout` (the reference layout when 0 or unknown) and control `toId`
// of the reference layout are mounted the other way round to each other.
bool polarityDiffers(unsigned short layout, short fromId, short toId);
// Points an assignment of a transmitter control at `newId` (0 = no control), keeping its sense
// when the control is mounted the other way round in the reference layout than in `layout`;
// other assignments stay as they are. Always 1.
int ConvertSwitch(SwitchItem& s, unsigned short layout, short newId);
