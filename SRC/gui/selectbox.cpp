/*
 * Keeps a current option, a saved one and a default one over an option list that the caller owns,
 * and turns keys into moves between them. buttonClicked handles Enter and its release and passes
 * other keys to editKey, which steps index or restores savedIndex. Steps taken while editing
 * change index alone and report through changed; committing copies index to savedIndex. All
 * reading of option texts goes through optionText, which hides the two array kinds. The keyed
 * variant maps between keys and indexes on top of setIndex.
 */
#include "gui/selectbox.h"

#include "gui/display.h"
#include "gui/formmanager.h"
#include "gui/formselectbox.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

#include <algorithm>

Selectbox::Selectbox(String** options_, int count_, Font_Enum font_, bool rightAlign)
    : FormComponent(true, 5), options(options_), optionsKind(OPTIONS_STRINGS), font(font_), enterPending(0),
      picker(0), flags(rightAlign ? FLAG_RIGHT : 0)
{
    start(count_);
}

Selectbox::Selectbox(const char* const* options_, int count_, Font_Enum font_, bool rightAlign)
    : FormComponent(true, 5), options(options_), optionsKind(OPTIONS_CSTRINGS), font(font_), enterPending(0),
      picker(0), flags(rightAlign ? FLAG_RIGHT : 0)
{
    start(count_);
}

Selectbox::~Selectbox() = default;

void Selectbox::start(int n)
{
    // count is 16 bits wide, so a larger n is cut to 32767 and a negative one becomes 0.
    count = int16_t(std::clamp(n, 0, 32767));
    defaultIndex = 0;
    widestIndex = -1;
    if (count > 0 && options) {
        index = savedIndex = 0;
        findWidestIndex();
    } else {
        index = savedIndex = -1;
    }
}

// optionsKind decides the cast, so it must change together with options; a mismatch would read the
// array as the wrong pointer type.
const char* Selectbox::optionText(int i) const
{
    if (!options || i < 0 || i >= count)
        return nullptr;
    if (optionsKind == OPTIONS_CSTRINGS)
        return static_cast<const char* const*>(options)[i];
    const String* s = static_cast<String* const*>(options)[i];
    return s ? s->text : nullptr;
}

// Caches the index of the widest text so that componentWidth measures one option instead of all.
// It has to run again when the texts change. Starting from -1 lets even a missing text, counted as
// width 0, win.
void Selectbox::findWidestIndex()
{
    int widest = -1;
    for (int i = 0; i < count; ++i) {
        const char* text = optionText(i);
        const int w = text ? Font::getTextWidth(font, text) : 0;
        if (w >= widest) {  // among equal widths the last one wins
            widest = w;
            widestIndex = int16_t(i);
        }
    }
}

void Selectbox::setOptions(String** options_, int count_)
{
    options = options_;
    optionsKind = OPTIONS_STRINGS;
    count = int16_t(std::clamp(count_, 0, 32767));
    if (count > 0 && options) {
        // A selection that still fits is kept: going from 5 options to 3, index 2 stays and index
        // 4 becomes -1.
        if (index >= count)
            index = -1;
        savedIndex = index;
        findWidestIndex();
    } else {
        index = widestIndex = savedIndex = -1;
    }
}

// Moves savedIndex as well, so a later Esc returns to this option, and does not notify the form.
// With 5 options, 7 changes nothing and -3 is stored as -1.
int Selectbox::setIndex(int i)
{
    if (i < count)
        index = savedIndex = int16_t(i < 0 ? -1 : i);
    return count;
}

int16_t Selectbox::componentWidth() const
{
    const char* widest = optionText(widestIndex);
    const int optionWidth = widest ? Font::getTextWidth(font, widest) : 0;
    // The ellipsis counts too, because printComponent draws it when no option text is available.
    // An option of 40, dots of 9, padding 5 and an icon of 8 give 40 + 10 + 8 + 5 = 63.
    const int dotsWidth = Font::getTextWidth(font, Locale::get(MSG_ELLIPSIS)->text);
    return int16_t(std::max(optionWidth, dotsWidth) + 2 * padding + Images::ListIcon.width + ICON_SPACE);
}

int16_t Selectbox::componentHeight() const
{
    return int16_t(Font::getFontHeight(font));
}

void Selectbox::changed()
{
    notifyChange();
}

void Selectbox::openPicker()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormSelectbox(this), true);
    // The result is read right after addForm, so this relies on the picker having finished by
    // then.
    if (manager->returnValue != 0)
        changed();
    focusFlags &= uint8_t(~FOCUS_EDITING);
    enterPending = 0;
}

bool Selectbox::buttonClicked(ButtonCode code, int repeat)
{
    if (FormComponent::buttonClicked(code, repeat))
        return true;

    if (code == KEY_RELEASED) {
        // The release of the Enter that started the edit arrives with enterPending at 0 and so
        // does not end the edit.
        if (!enterPending)
            return false;
        // A short Enter commits on its release.
        savedIndex = index;
        // No changed call is needed here, since each step has already reported its index.
        focusFlags &= uint8_t(~FOCUS_EDITING);
        enterPending = 0;
        return true;
    }

    if (code == KEY_ENTER) {
        if (picker) {
            openPicker();
        } else if (isEditing() && enterPending) {
            // The held Enter repeats: back to the default once, then quiet until released.
            enterPending = 0;
            if (count > 0) {
                // defaultIndex is not adjusted by setOptions and may lie past a shorter list;
                // option 0 stands in then.
                index = defaultIndex < count ? defaultIndex : 0;
                changed();
            }
            FormManager::instance()->ignoreHeldKey = 1;
        } else if (isEditing()) {
            enterPending = 1;
        } else {
            if (setFocus())
                focusFlags |= FOCUS_EDITING;
            // Editing starts from the committed option.
            index = savedIndex;
        }
        return true;
    }

    // Another key cancels a waiting Enter: after Enter down, Up, Enter released, the edit goes on
    // at the new option.
    enterPending = 0;
    return editKey(code);
}

bool Selectbox::editKey(ButtonCode code)
{
    // Outside an edit the keys are left to the caller, which lets a Row use Up and Down to move
    // its focus.
    if (!isEditing())
        return false;
    switch (code) {
    case KEY_MENU:
        return true;
    case KEY_UP:
        // The list does not wrap. At the last option the key is used up without a notification,
        // and from -1 the first step selects option 0.
        if (index < count - 1) {
            ++index;
            changed();
        }
        return true;
    case KEY_DOWN:
        if (index > 0) {
            --index;
            changed();
        }
        return true;
    case KEY_ESC:
        focusFlags &= uint8_t(~FOCUS_EDITING);
        // Notifies again when the option really goes back, so a form that applied the steps live
        // can undo them.
        if (index != savedIndex) {
            index = savedIndex;
            changed();
        }
        return true;
    default:
        return false;
    }
}

void Selectbox::printComponent(DisplayAdapter* adapter, bool selected)
{
    if (!isVisible())
        return;
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    uint32_t colour = GetColor(selected ? COLOR_FOCUS_TEXT : COLOR_BAR_TEXT);
    if (isEditing()) {
        Current_Color = GetColor(COLOR_EDIT);
        adapter->filledRoundedRectangle(o.x, o.y, W, H, EDIT_RADIUS);
        colour = GetColor(COLOR_EDIT_KEY_TEXT);
    }

    const Image& icon = Images::ListIcon;
    Current_Color = colour;
    adapter->drawBitmap(icon.data, W - padding - icon.width, (Font::getFontHeight(font) - icon.height) / 2,
                        icon.width, icon.height, font, icon.bpp);

    DisplayAdapter area(adapter);
    // The text area ends before the icon: W 100, icon 8 and padding 5 leave 82. Right-aligned text
    // 50 wide then starts at 32, and text wider than the area starts at 0.
    area.setDimensions(0, 0, W - icon.width - padding - ICON_SPACE, H);
    const char* text = optionText(index);
    if (!text)
        text = Locale::get(MSG_ELLIPSIS)->text;
    const int textWidth = Font::getTextWidth(font, text);
    const int x = (flags & FLAG_RIGHT) ? std::max(0, area.getWidth() - textWidth) : padding;
    const DisplayAdapter::PositionOffset a = area.origin();
    Current_Color = colour;
    area.string(a.x + x, a.y, text, font);
}

void Selectbox::describeShown(ShownState& state)
{
    describeComponent(state);
    state.add(font);
    state.add(flags);
    // The text is written down rather than the index, so a new text at the same index also causes
    // a redraw.
    state.addText(optionText(index));
}

KeyValueSelectbox::~KeyValueSelectbox() = default;

int KeyValueSelectbox::selectedValue()
{
    if (index < 0 || index >= count) {
        if (count <= 0)
            return -1;
        // Asking for the value can change the selection, savedIndex included.
        setIndex(0);
    }
    return keys ? keys[index] : index;
}

void KeyValueSelectbox::setValue(short v)
{
    if (!keys) {
        setIndex(v);
        return;
    }
    int found = -1;
    for (int i = 0; i < count; ++i) {
        // The cast lets keys above 32767 match: 40000 arrives as the short -25536 and turns back
        // into 40000.
        if (keys[i] == uint16_t(v)) {
            found = i;
            break;
        }
    }
    setIndex(found);
}
