/*
 * Shows the live position of the sticks and other proportional controls and runs their
 * calibration. The maximum, minimum and last arrays have one entry per proportional control, in
 * item order, and the loops over them step a second index past the other items. While calibrating
 * is set, the timer collects raw readings into these arrays; finishCalibration turns them into
 * ranges and saves them, and cancelling just clears the flag. Drawing is separate: it reads
 * getValue from the items at each repaint and does not touch the arrays.
 */
#include "forms/forminputs.h"

#include "forms/forminputs2.h"
#include "forms/formpassword.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "model/config.h"
#include "model/control.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <algorithm>
#include <cstdlib>

// The same arrow twice: a 1-pixel shaft with a three-row head at each end, 15 of 16 lines drawn.
const uint8_t ARROW_VERTICAL[ARROW_LONG]
    = {0x20, 0x70, 0xA8, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xA8, 0x70, 0x20, 0x00};
const uint8_t ARROW_HORIZONTAL[ARROW_SHORT * 2]
    = {0x20, 0x08, 0x40, 0x04, 0xFF, 0xFE, 0x40, 0x04, 0x20, 0x08};

namespace {

constexpr uint8_t HELP_PAGE = 88;
constexpr int STATUS_SECONDS = 3;
// The whole span from end to end; dividing by it turns a value into a share of a box's width or
// height.
constexpr int FULL_SCALE = 8000;  // -4000..4000

// Page layout, relative to the form's area.
constexpr int INSTRUCTIONS_TOP = 140;
constexpr int BOX_TOP = 10;
constexpr int BOX_SIZE = 100;
constexpr int LEFT_BOX_X = 20;
constexpr int RIGHT_BOX_X = 140;
constexpr int BARS_X = 250;
// Bars stand at 250, 284, 318 and so on, with 10 pixels between neighbours; the first one is 10
// pixels right of the second stick box, which ends at 240.
constexpr int BAR_STEP = 34;
constexpr int BAR_WIDTH = 24;
constexpr int MARKER_HALF = 3;  // the 7 x 7 square that clears the cross-hair
constexpr int MARKER_ARM = 7;
constexpr int MARKER_RADIUS = 5;

// The sticks' items: the left box shows item 3 across and item 2 up, the right one item 0 across
// and item 1 up.
constexpr int LEFT_ACROSS = 3;
// These are indexes into items, so the boxes depend on the order of the controls there.
constexpr int LEFT_UP = 2;
constexpr int RIGHT_ACROSS = 0;
constexpr int RIGHT_UP = 1;

// One axis mark: a digit and its arrow, the digit over a vertical arrow or beside a horizontal one.
struct AxisMark {
    char digit;
    int digitX, digitY;  // digitY < 0: that far above the arrow's top, less the font height
    int arrowX, arrowY;
    bool vertical;
};
// The vertical arrows start at 52, so a digit placed this way ends 8 pixels above them whatever
// the font: a height of 12 puts its top at 32.
constexpr int ABOVE_ARROWS = 44;
const AxisMark AXIS_MARKS[] = {
    {'4', 10, -1, 10, 52, true},
    {'3', 86, 110, 62, 115, false},
    {'2', 130, -1, 130, 52, true},
    {'1', 206, 110, 182, 115, false},
};

// Bars for the proportional controls outside the stick boxes.
bool hasBar(const ControlItem& item)
{
    // Narrower than isProportionalType, which decides what is calibrated: a control can be
    // calibrated without having a bar.
    return item.type == CONTROL_PROPORTIONAL_DEAD || item.type == CONTROL_PROPORTIONAL2;
}

}  // namespace

// The page works on the configuration's own items, which is why finishCalibration can set ranges
// here and then save config.control.
FormInputs::FormInputs() : items(config.control.items)
{
    setTitle(Locale::get(MSG_VIEW_INPUTS_1));
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    buildMenu();
}

FormInputs::~FormInputs()
{
    freeArrays();
}

// Freeing null is harmless and the pointers are cleared afterwards, so buildMenu and the
// destructor may both call this, even after a failed allocation.
void FormInputs::freeArrays()
{
    std::free(maximum);
    std::free(minimum);
    std::free(last);
    maximum = minimum = last = nullptr;
}

// The limits start crossed over, so the first reading within -4000..4000 pulls both to itself.
// Until then maximum less minimum is -8000, which cannot pass for travel.
void FormInputs::resetArrays()
{
    for (int j = 0; j < proportionalCount; ++j) {
        maximum[j] = -4000;
        minimum[j] = 4000;
        last[j] = 0;
    }
}

// The soft keys of the mode: the captions stay, their styles change.
void FormInputs::setKeys()
{
    setSoftKeys({textKey(MSG_CALIB, calibrating ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT), NO_KEY,
                 iconKey(Images::ButtonRight, calibrating ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT),
                 textKey(MSG_ESC, calibrating ? SOFTKEY_TEXT_ALT : SOFTKEY_TEXT),
                 textKey(MSG_OK, calibrating ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT)});
}

// Runs at the start and again on return from the second page. It drops a running calibration and
// counts the controls anew, so the arrays fit the current items.
void FormInputs::buildMenu()
{
    calibrating = 0;
    setKeys();
    freeArrays();
    proportionalCount = 0;
    for (int i = 0; i < CONTROL_COUNT; ++i)
        if (items[i].isProportionalType())
            ++proportionalCount;
    // Room for at least one entry, because malloc may return null for a size of 0 and that would
    // look like a failure below.
    const size_t bytes = sizeof(int16_t) * std::max<size_t>(proportionalCount, 1);
    maximum = static_cast<int16_t*>(std::malloc(bytes));
    minimum = static_cast<int16_t*>(std::malloc(bytes));
    last = static_cast<int16_t*>(std::malloc(bytes));
    // If one allocation fails, all three go and the count becomes 0. The loops over the arrays
    // then do nothing, and the page can still show the positions.
    if (!maximum || !minimum || !last) {
        freeArrays();
        proportionalCount = 0;
        return;
    }
    resetArrays();
}

// Raw readings of the proportional controls in item order. The very first reading of the first
// control starts its range; every other range starts from the reset values.
void FormInputs::sample()
{
    // Counts proportional controls only: if items 0, 1 and 5 are proportional, they use entries 0,
    // 1 and 2. finishCalibration has to count in the same way.
    int j = 0;
    for (int i = 0; i < CONTROL_COUNT && j < proportionalCount; ++i) {
        if (!items[i].isProportionalType())
            continue;
        const int16_t raw = items[i].raw;
        // Overwritten at each sample, so in the end it holds where the control rested last, which
        // becomes its centre.
        last[j] = raw;
        if (!firstSample) {
            firstSample = 1;
            minimum[j] = maximum[j] = raw;
        } else {
            minimum[j] = std::min(minimum[j], raw);
            maximum[j] = std::max(maximum[j], raw);
        }
        ++j;
    }
}

bool FormInputs::timerCallback()
{
    // Outside calibration the arrays are left alone.
    if (calibrating)
        sample();
    return true;
}

void FormInputs::startCalibration()
{
    FormManager* manager = FormManager::instance();
    if (config.isLocked())
        manager->addForm(new FormPassword(false), false);
    // Asked again after the password form: if the configuration is still locked, no calibration
    // starts.
    if (config.isLocked())
        return;
    manager->addForm(new FormYesNo(Locale::get(MSG_REALLY_CALIBRATE), nullptr, nullptr, 0, false, 0), false);
    // An answer other than 1 leaves everything as it was.
    if (manager->returnValue != 1)
        return;
    // The old readings are cleared before the flag is set, because from then on the timer samples
    // into the arrays.
    resetArrays();
    firstSample = 0;
    calibrating = 1;
    setKeys();
}

// Each control that travelled far enough gets its range, both ends moved 1 % towards the centre.
void FormInputs::finishCalibration()
{
    int j = 0;
    for (int i = 0; i < CONTROL_COUNT && j < proportionalCount; ++i) {
        if (!items[i].isProportionalType())
            continue;
        const int max = maximum[j], min = minimum[j];
        int centre = last[j];
        // Advanced before the tests below, so a control that is skipped does not shift the entries
        // of those after it.
        ++j;
        // A control that was hardly moved keeps its earlier calibration.
        if (max - min < MIN_TRAVEL)
            continue;
        // The last position is too near one end to be a centre, so the middle of the range is
        // used: with -3000 and 3200 that is 100.
        if (centre - min < MIN_TRAVEL || max - centre < MIN_TRAVEL)
            centre = (max + min) / 2;
        // With min -3000, max 3200 and centre 100, each side is 3100 long and gives up 31: the
        // stored range is -2969..3169. The full deflection is thus reached slightly before the
        // mechanical end.
        items[i].setCalibrationData(int16_t(min - (min - centre) / 100), int16_t(max - (max - centre) / 100),
                                    int16_t(centre));
    }
    if (proportionalCount > 0) {
        const int result = config.control.save();
        // Only a non-zero result is reported, with the message found by adding it to the base
        // identifier.
        if (result != 0)
            setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + result)), STATUS_SECONDS);
    }
    calibrating = 0;
    setKeys();
}

void FormInputs::openSecondPage()
{
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormInputs2(), false);
    // A return value of 1 closes this page together with the second one; otherwise the page is set
    // up afresh.
    if (manager->returnValue == 1)
        removeForm();
    else
        buildMenu();
}

bool FormInputs::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        // The same key starts and ends a calibration; ending it this way is what stores the
        // ranges.
        if (calibrating)
            finishCalibration();
        else
            startCalibration();
        return true;
    case KEY_4:
        // Without a calibration there is nothing to cancel, and the key is reported as not
        // handled.
        if (!calibrating)
            return false;
        calibrating = 0;  // nothing is stored
        setKeys();
        return true;
    case KEY_3:
    case KEY_ENTER:
        // During a calibration the key is used up without effect, because opening the second page
        // would end in buildMenu and lose the readings.
        if (!calibrating)
            openSecondPage();
        return true;
    case KEY_5:
    case KEY_ESC:
        // The page stays while a calibration runs.
        if (!calibrating)
            removeForm();
        return true;
    default:
        return false;
    }
}

void FormInputs::printControl2D(int across, int upDown, DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    adapter->rectangle(o.x, o.y, w, h);
    adapter->hLineOrdered(o.x, o.x + w - 1, o.y + h / 2);
    adapter->vLineOrdered(o.y, o.y + h - 1, o.x + w / 2);

    // The value moves the marker from the box's centre: in a box 100 wide, 4000 gives 50 pixels,
    // 2000 gives 25. The vertical share is subtracted because y grows downwards.
    const int x = o.x + w / 2 + across * w / FULL_SCALE;
    const int y = o.y + h / 2 - upDown * h / FULL_SCALE;
    // The square is cleared first, so the box's cross-hair does not run through the marker drawn
    // over it.
    setColor(adapter, COLOR_BACKGROUND);
    adapter->filledRectangle(x - MARKER_HALF, y - MARKER_HALF, 2 * MARKER_HALF + 1, 2 * MARKER_HALF + 1);
    setColor(adapter, COLOR_FOCUS);
    adapter->hLineOrdered(x - MARKER_ARM, x + MARKER_ARM, y);
    adapter->vLineOrdered(y - MARKER_ARM, y + MARKER_ARM, x);
    adapter->filledRectangle(x - 1, y - 1, 3, 3);
    adapter->circle(x, y, MARKER_RADIUS);
}

void FormInputs::printControl1D(int value, DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    adapter->rectangle(o.x, o.y, w, h);
    // Two pixels are left free on either side, so a narrower bar has no inside to fill.
    if (w < 5)
        return;
    const int inner = h - 4;
    // The bar fills from the bottom up to the value. With h 100 the inside is 96: 0 gives top 48
    // and height 48, 4000 fills all 96, and -4000 leaves height 0, where nothing is drawn.
    const int top = inner / 2 - value * inner / FULL_SCALE;
    const int height = inner - top;
    if (height <= 0)
        return;
    setColor(adapter, COLOR_FOCUS);
    adapter->filledRectangle(o.x + 2, o.y + 2 + top, w - 4, height);
}

void FormInputs::printInstructions(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(0);
    const int lineHeight = Font::getFontHeight(font);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const LocaleMessages lines[] = {MSG_CALIB_HINT_1, MSG_CALIB_HINT_2, MSG_CALIB_HINT_3, MSG_CALIB_HINT_4};
    setColor(adapter, COLOR_TEXT);
    int y = INSTRUCTIONS_TOP;
    for (LocaleMessages line : lines) {
        const char* text = Locale::get(line)->text;
        // Centred line by line from its own width, since the translations differ in length.
        adapter->string(o.x + (adapter->getWidth() - Font::getTextWidth(font, text)) / 2, o.y + y, text,
                        font);
        y += lineHeight;
    }
}

void FormInputs::printAxisMarks(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(3);
    const int fontHeight = Font::getFontHeight(font);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    for (const AxisMark& mark : AXIS_MARKS) {
        const char digit[2] = {mark.digit, 0};
        const int digitY = mark.digitY < 0 ? ABOVE_ARROWS - fontHeight : mark.digitY;
        adapter->string(o.x + mark.digitX, o.y + digitY, digit, font);
        // As with the pictures, drawBitmap gets the position without the origin that the digit's
        // text needs. Width and height change places between the two arrows.
        if (mark.vertical)
            adapter->drawBitmap(ARROW_VERTICAL, mark.arrowX, mark.arrowY, ARROW_SHORT, ARROW_LONG, FONT_STD,
                                1);
        else
            adapter->drawBitmap(ARROW_HORIZONTAL, mark.arrowX, mark.arrowY, ARROW_LONG, ARROW_SHORT, FONT_STD,
                                1);
    }
}

void FormInputs::printBars(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(3);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    int n = 0;
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        if (!hasBar(items[i]))
            continue;
        // n advances for controls with a bar alone, so skipped items leave no gap.
        const int x = BARS_X + BAR_STEP * n++;
        // A second adapter narrowed to the bar's area lets printControl1D work from the size it is
        // given, without knowing the page layout.
        DisplayAdapter bar(adapter);
        bar.setDimensions(x, BOX_TOP, BAR_WIDTH, BOX_SIZE);
        printControl1D(items[i].getValue(true), &bar);
        // Set again because printControl1D may leave the focus colour behind.
        setColor(adapter, COLOR_TEXT);
        // Centres the name under the bar; a name wider than 24 pixels gives a negative offset and
        // sticks out on both sides.
        const int labelX = x + (BAR_WIDTH - Font::getTextWidth(font, items[i].name)) / 2;
        adapter->string(o.x + labelX, o.y + BOX_TOP + BOX_SIZE, items[i].name, font);
    }
}

void FormInputs::printForm(DisplayAdapter* adapter)
{
    // The base form is drawn first, so that the page's own content lies on top of it.
    Form::printForm(adapter);
    if (calibrating)
        printInstructions(adapter);
    printAxisMarks(adapter);
    DisplayAdapter left(adapter);
    left.setDimensions(LEFT_BOX_X, BOX_TOP, BOX_SIZE, BOX_SIZE);
    // Takes the calibrated side of the items through getValue, while sample reads raw; the first
    // argument moves the marker across, the second up.
    printControl2D(items[LEFT_ACROSS].getValue(true), items[LEFT_UP].getValue(true), &left);
    DisplayAdapter right(adapter);
    right.setDimensions(RIGHT_BOX_X, BOX_TOP, BOX_SIZE, BOX_SIZE);
    printControl2D(items[RIGHT_ACROSS].getValue(true), items[RIGHT_UP].getValue(true), &right);
    printBars(adapter);
}
