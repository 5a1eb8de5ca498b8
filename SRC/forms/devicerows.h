#pragma once

// The rows the device screens ("Device Explorer", "File Browser") share: a device's name column,
// its indented row with the state icon, and the lookups in a form's own copy of the device list.

#include "runtime/vector.h"
#include "telemetry/devicestruct.h"

#include <cstdint>

class Buttonbox;
class FormComponent;
class LinkSmall;
class Model;
class Row;
class String;
struct Image;

namespace DeviceRows {

constexpr int NAME_CHARS = 14;          // the name column is padded to this many characters
constexpr short INDENT_PER_LEVEL = 8;   // px of the spacer per nesting level
constexpr short TREE_ICON_COLUMN = 20;  // px

// One row of a device screen: the device it shows and its state icon.
struct Entry {
    uint32_t id;
    Buttonbox* icon;
};

// The name column: the device's name, or with `idWhenUnnamed` "[lllll:hhhhh]" (the id's low and
// high halves) for a device without one; padded with blanks to 14 characters; then "[port]" when
// the device hangs on an extension port.
void nameText(const Device& device, bool idWhenUnnamed, String& out);

// A device row at nesting `depth`: below the top level a spacer and the tree icon, then the name
// column, the state icon and the right-aligned text. The state icon goes to *icon.
Row* makeRow(const Device& device, uint8_t depth, bool idWhenUnnamed, const char* right, uint8_t rightFont,
             short rightPadding, Buttonbox** icon);

// A screen's row for a device at `depth`, its state icon into *icon; null when the screen does not
// list the device, which hides the devices below it too.
using RowMaker = Row* (*)(const Device& device, uint8_t depth, Buttonbox** icon);

// Appends to `form` (and `table`) the rows of the devices of `copy` hanging on `parentId`, each
// followed at once by the devices on its own ports, depth first. A device with id 0, and one whose
// chain does not reach the top, gets no row; the depth is bounded by the list's 16 entries.
void listTree(FormComponent* form, const Vector<Device>& copy, Vector<Entry>& table, uint32_t parentId,
              uint8_t depth, RowMaker make);

// A small link whose text is the message and the trailing arrow.
LinkSmall* arrowLink(const String& text, uint8_t font);

const Image& stateImage(uint32_t state);

// The record with that id in a form's copy; null when absent (or for id 0).
const Device* find(const Vector<Device>& copy, uint32_t id);

// Replaces `copy` by the link layer's list, inside one model access of `model`.
void copyList(Model* model, Vector<Device>& copy);

// Sets every row's state icon from the link layer; call inside the model access.
void refreshIcons(DeviceStruct* link, Vector<Entry>& rows);

}  // namespace DeviceRows
