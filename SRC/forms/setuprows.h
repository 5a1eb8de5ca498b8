#pragma once

// Rows the model-option screens build alike: a caption that takes the row's free width, followed
// by its widgets.

#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"

#include <cstdint>
#include <initializer_list>

inline Label* stretchLabel(const char* text, uint8_t font, short padding = TEXT_PADDING)
{
    auto* label = new Label(text, false, padding, Font::getFont(font));
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

// An empty filler that takes a share of the row's free width.
inline Spacer* stretchSpacer()
{
    auto* spacer = new Spacer(1, 1);
    spacer->focusFlags |= FormComponent::FOCUS_STRETCH;
    return spacer;
}

inline Row* captionRow(Label* caption, std::initializer_list<FormComponent*> widgets)
{
    Row* row = new Row();
    row->addComponent(caption);
    for (FormComponent* widget : widgets)
        row->addComponent(widget);
    return row;
}

inline Row* captionRow(Label* caption, FormComponent* widget)
{
    return captionRow(caption, {widget});
}
