#pragma once

// Pieces the sound settings screens share: captions, header rows, check-box images and the
// "only the edited widget writes its field" file store.

#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

#include <cstddef>

namespace soundform {

// A caption in the given font; a stretching one takes the spare width of its row.
inline Label* caption(const char* text, bool stretch, uint8_t font = UI_FONT_REGULAR, bool right = false,
                      short padding = CAPTION_PADDING)
{
    Label* label = new Label(text, right, padding, Font::getFont(font));
    if (stretch)
        label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

inline Label* caption(LocaleMessages id, bool stretch, uint8_t font = UI_FONT_REGULAR, bool right = false,
                      short padding = CAPTION_PADDING)
{
    return caption(Locale::get(id)->text, stretch, font, right, padding);
}

// A row that takes no focus: the column headings over a list.
inline Row* headerRow()
{
    Row* row = new Row();
    row->disableFocus(true);
    return row;
}

inline const Image* mark(bool on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

// A check box: a button without caption showing the mark of its setting.
inline Buttonbox* checkBox(bool on)
{
    return new Buttonbox(nullptr, mark(on), Font::getFont(UI_FONT_REGULAR));
}

// The file a choice names into a 15-byte slot: empty for "..." (entry 0) or no choice.
inline void storeFileChoice(char (&slot)[15], const FileSelectbox& box)
{
    copyString(slot, box.index > 0 ? box.selectedValue() : "", sizeof slot - 1);
}

}  // namespace soundform
