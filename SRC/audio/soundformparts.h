#pragma once

// Pieces the sound settings screens share: captions, header rows, check-box images and the
// "only the edited widget writes its field" file store.

#include "gui/buttonbox.h"
#include "gui/fileselectbox.h"
#include "gui/form.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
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

// The rounded panel the screens sit on; with a fixed header the form itself does not scroll (its
// list frame does) and has no padding.
inline void setPanel(Form& form, bool fixedHeader)
{
    form.frameStyle = Frame::STYLE_ROUNDED | Frame::STYLE_FILL_ROLE;
    form.fillColor = COLOR_PANEL;
    if (fixedHeader) {
        form.scrollable = 0;
        form.padding = 0;
    }
}

// After a rebuild: the focus on `row` clamped to the last row, or the nearest row above that
// takes it; nothing for an empty list.
inline void focusRowOrAbove(Frame& list, int row)
{
    const int last = list.componentCount() - 1;
    for (int r = row < last ? row : last; r >= 0; --r)
        if (list.setFocus(true, r))
            return;
}

// The configuration screens save on close; a failed save says why and stays marked changed.
inline void saveConfigOnClose()
{
    constexpr int STATUS_SECONDS = 3;
    const int result = config.save();
    if (result != 0)
        Form::setStatusMessage(Locale::get(resultMessage(ResultCode(result))), STATUS_SECONDS);
}

}  // namespace soundform
