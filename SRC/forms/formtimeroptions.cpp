/*
 * Stores which timers are reset at power-up, and shows and clears the model's running time. A new
 * choice in the box goes into the model at once. The running time is not kept in the form: each
 * drawing reads it from the model, so a cleared time shows with the next drawing.
 */
#include "forms/formtimeroptions.h"

#include "forms/setupform.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr uint8_t HELP_PAGE = 79;
constexpr short TOP_SPACE = 15;
constexpr int ARROW_BOTTOM = 27;  // the down arrow's top, from the bottom
constexpr int TIME_FONT = 5;      // 40 px bold
constexpr int CAPTION_FONT = 2;

}  // namespace

FormTimerOptions::FormTimerOptions() : model(&config.model)
{
    setTitle(Locale::get(MSG_TIMERS));
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys({NO_KEY, NO_KEY, textKey(MSG_CLEAR), NO_KEY, textKey(MSG_OK)});
    // The position in this array is the value stored in timeReset, so reordering the texts would
    // change the meaning of stored models.
    resetTexts[0] = Locale::get(MSG_NONE);
    resetTexts[1] = Locale::get(MSG_SHORT_RESET);
    resetTexts[2] = Locale::get(MSG_ALL);

    addComponent(new Spacer(1, TOP_SPACE));
    addComponent(new Label(Locale::get(MSG_TIMERS_RESET_AT_POWER_UP)->text, false, 0, Font::getFont(1)));
    Row* row = new Row();
    Label* caption = new Label(Locale::get(MSG_RESET_TYPE)->text, false, CAPTION_PADDING, Font::getFont(0));
    caption->focusFlags |= FOCUS_STRETCH;
    row->addComponent(caption);
    resetBox = new Selectbox(resetTexts, RESET_TYPES, Font::getFont(0), true);
    {
        ModelAccessGuard access;
        resetBox->setIndex(model->timeReset);
    }
    // Attached only after the index is loaded, so filling the box cannot run the handler and mark
    // the model as changed.
    resetBox->onChange(this, &FormTimerOptions::selectedIndexChanged);
    row->addComponent(resetBox);
    addComponent(row);
}

FormTimerOptions::~FormTimerOptions() = default;

void FormTimerOptions::selectedIndexChanged(FormComponent* sender)
{
    if (sender != resetBox)
        return;
    ModelAccessGuard access;
    model->timeReset = resetBox->index;
    access.markChanged();
}

bool FormTimerOptions::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_3: {
        FormManager* manager = FormManager::instance();
        // The call returns once the question has been answered, as returnValue is read right after
        // it. The guard is taken only then, so the model is not held while the dialog is open. An
        // answer other than 1 leaves the time alone, and the key counts as used either way.
        manager->addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES), nullptr, nullptr, 0, false, 0), true);
        if (manager->returnValue == 1) {
            ModelAccessGuard access;
            model->modelTime = 0;
            access.markChanged();
        }
        return true;
    }
    default:
        return closeOnKey5OrEsc(code);
    }
}

// Milliseconds are cut off, not rounded: 3725999 ms are 3725 s and give 1:02:05. Even the largest
// 64-bit time needs only 13 digits for the hours, so the buffer is long enough.
String FormTimerOptions::formatModelTime(uint64_t ms)
{
    const uint64_t s = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", s / 3600, unsigned(s / 60 % 60),
                  unsigned(s % 60));
    return String(text);
}

void FormTimerOptions::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    const Image& arrow = Images::ButtonDown;
    adapter->drawBitmap(Images::ButtonDownData, (w - arrow.width) / 2, h - ARROW_BOTTOM, arrow.width,
                        arrow.height, FONT_STD, arrow.bpp);

    uint64_t ms;
    {
        // Only the copy needs the guard; formatting and drawing run after it is released.
        ModelAccessGuard access;
        ms = model->modelTime;
    }
    const String time = formatModelTime(ms);
    const Font_Enum timeFont = Font::getFont(TIME_FONT);
    // Leaves the lower third and the arrow's strip free below the time. With a height of 240 and a
    // 40 px font the time starts at 240 - 80 - 40 - 27 = 93, and the caption sits directly above
    // it.
    const int timeY = h - h / 3 - Font::getFontHeight(timeFont) - ARROW_BOTTOM;
    adapter->string(o.x + (w - Font::getTextWidth(timeFont, time.text)) / 2, o.y + timeY, time.text,
                    timeFont);

    const Font_Enum captionFont = Font::getFont(CAPTION_FONT);
    const char* caption = Locale::get(MSG_MODEL_TIME)->text;
    adapter->string(o.x + (w - Font::getTextWidth(captionFont, caption)) / 2,
                    o.y + timeY - Font::getFontHeight(captionFont), caption, captionFont);
}
