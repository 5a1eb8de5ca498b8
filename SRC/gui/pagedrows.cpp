/*
 * Assembles heap-allocated rows out of labels and a mark button and returns them unattached, so
 * the caller decides where a row goes in its list.
 */
#include "gui/pagedrows.h"

#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr short PAGE_ROW_PADDING = 30;
constexpr short NONE_PADDING = 10;

}  // namespace

Row* newPageRow(LocaleMessages caption, const char* arrow)
{
    String text("... ");
    text.append(*Locale::get(caption));
    Row* row = new Row();
    row->addComponent(new Label(text.text, false, PAGE_ROW_PADDING, Font::getFont(1)));
    row->addComponent(new Label(arrow, true, ARROW_PADDING, Font::getFont(1)));
    return row;
}

Row* newNoneRow(bool bold, Label** label)
{
    Label* none = new Label(Locale::get(MSG_NONE)->text, false, NONE_PADDING, Font::getFont(bold ? 1 : 0));
    none->focusFlags |= FormComponent::FOCUS_STRETCH;
    Buttonbox* mark = new Buttonbox(nullptr, &Images::RejectSmall, Font::getFont(0));
    mark->disableFocus(true);
    Row* row = new Row();
    row->addComponent(none);
    row->addComponent(mark);
    // Callers that need no handle pass null; the others receive the very label already added to
    // the row, not a copy.
    if (label)
        *label = none;
    return row;
}
