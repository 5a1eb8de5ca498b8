#pragma once

// Rows shared by the paged pickers (FormFilebox, FormSelectFile): the Back and Next rows around a
// page of 20 entries, and the "None" row that stands for no choice.

#include "runtime/messages.h"

class Label;
class Row;

// "... " and the caption on the left, the arrow ("<<" or ">>") on the right, in UI font 1.
Row* newPageRow(LocaleMessages caption, const char* arrow);
// "None" stretching over the row in UI font 1 when `bold`, else 0, and the reject mark; the label
// into *label.
Row* newNoneRow(bool bold, Label** label);
