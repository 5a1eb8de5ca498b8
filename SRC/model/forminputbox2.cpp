/*
 * Lets the user choose and tune the source of one switch item on a working copy, which reaches the
 * caller's item only through writeBack. While the copy is unassigned, a timer tick either
 * refreshes the open source list or compares the controls with the readings noted by initValues. A
 * moved control, or a list entry confirmed with Ok, ends the waiting; the soft keys then alter
 * flags and switch point, and parseButtons brings the labels in line. Start readings must be taken
 * again whenever detection resumes, and a pending list rebuild has to run before the rows are
 * used.
 */
#include "model/forminputbox2.h"

#include <cstdio>
#include <cstdlib>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/metrics.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr int LIST_INSET = 5;

// The assignment view, in the form's own coordinates.
constexpr int LINE_MARGIN = 10;
constexpr int WAIT_TOP = 20;
constexpr int BOX_WIDTH = 80;
constexpr int BOX_HEIGHT = 20;
constexpr int BOX_TOP = 80;
constexpr int BOX_PITCH = 85;
constexpr int MARK_TOP = 103;  // the present position's mark under its box
constexpr int MARK_HEIGHT = 3;
constexpr uint32_t MARK_COLOUR = 0xff777777;
constexpr int SWITCH_POINT_TOP = 15;
constexpr int SCALE_WIDTH = 320;
constexpr int SCALE_HEIGHT = 30;
constexpr int SCALE_TOP = 80;
// Two pixels less than half of SCALE_WIDTH, so that a point at 4000 or -4000 still falls inside
// the frame.
constexpr int SCALE_HALF = 158;  // pixels per 4000
constexpr int SCALE_BAR_INSET = 2;
constexpr int BELOW_LINE = 10;
constexpr int VALUE_X = 20;
constexpr int GAUGE_WIDTH = 180;
constexpr int GAUGE_HEIGHT = 30;
constexpr int GAUGE_RIGHT = 20;    // space right of the gauge and of the mark
constexpr int GAUGE_HALF = 88;     // full range: pixels per 4000 either way from the centre
constexpr int GAUGE_LENGTH = 176;  // half range: pixels per 4000 from the left end
// The largest readings that give no pixel: 45 * 88 / 4000 truncates to 0 and 46 gives 1, just as
// 22 * 176 / 4000 is 0 and 23 gives 1. They depend on the two lengths above and must change with
// them.
constexpr int GAUGE_MIN_FULL = 45;
constexpr int GAUGE_MIN_HALF = 22;

void centredText(DisplayAdapter* adapter, int w, int y, const char* text, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // Text wider than w gets a negative offset and sticks out on both sides.
    adapter->string(o.x + (w - Font::getTextWidth(font, text)) / 2, o.y + y, text, font);
}

}  // namespace

FormInputBox2::FormInputBox2(SwitchItem* item)
    : target(item), edited(true, false), model(&config.model), controls(config.control.items)
{
    // The copy must be filled before the calls below: the waiting state, the voice row of the
    // list, the start readings and the key labels are all derived from it. Without a target the
    // default item stays.
    if (target)
        edited = *target;
    setTitle(Locale::get(MSG_SELECT_INPUT_CONTROL) /* "Select Input Control" */);
    waiting = !edited.isAssigned();
    setVisible(false);
    buildMenu();
    initValues();
    parseButtons();
}

FormInputBox2::~FormInputBox2() = default;

// ---- detection and live values -----------------------------------------------------------------

void FormInputBox2::initValues()
{
    // Read with the same argument as in detect(), so that the two readings can be compared.
    for (int i = 0; i < CONTROL_COUNT; ++i)
        startValues[i] = controls[i].getValue(proportional());
}

bool FormInputBox2::timerCallback()
{
    applyRebuild();
    // The list opens only while waiting and is closed on assignment, so this early return does not
    // leave a visible list without refreshes.
    if (!waiting)
        return false;
    // Controls moved while the list is open are not taken as a choice.
    if (isListShown())
        refreshValues();
    else
        detect();
    return true;
}

void FormInputBox2::detect()
{
    const bool prop = proportional();
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        ControlItem& c = controls[i];
        const int16_t v = c.getValue(prop);
        // The distance counts from the noted reading, not from the centre: a control noted at 0 is
        // passed over at 2000 and taken at 2001, in either direction.
        if (std::abs(v - startValues[i]) <= DETECT_DISTANCE)
            continue;
        if (prop) {
            edited.setProportionalFunc(int8_t(i), c.id);
        } else {
            // The switch point is the position the control was moved to.
            edited.setSwitchFunc(int8_t(i), c.id, v);
            // With this flag clear, printPositions draws the control and the rotary keys leave its
            // switch point alone.
            if (!c.isProportionalType())
                edited.flags &= ~SWITCH_THREE_STATE;
        }
        waiting = false;
        changed = true;
        parseButtons();
        // When several controls moved within one tick, the one with the lowest index wins.
        return;
    }
}

// ---- keys --------------------------------------------------------------------------------------

void FormInputBox2::parseButtons()
{
    // All five keys are set anew, so a key not assigned below stays empty, such as F1 for
    // proportional use in a slot that does not allow it.
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    if (waiting) {
        softKey(F1) = iconKey(Images::Add, isListShown() ? SOFTKEY_ICON_EDIT : SOFTKEY_ICON_ALT);
        return;
    }
    if (!proportional())
        softKey(F1) = iconKey(Images::SwitchPoint);
    else if (proportionalAllowed())
        softKey(F1)
            = textKey(MSG_CENTR, (edited.flags & SWITCH_FULL_RANGE) ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT);
    const ControlItem* c = edited.getAssignedControl();
    // Neither the slot nor the control offers a second way of reading, so the key gets the plain
    // text style instead of an on or off look.
    const bool forbidden = !proportionalAllowed() && !(c && c->isProportionalType());
    softKey(F2) = textKey(MSG_PROP,
                          forbidden            ? SOFTKEY_TEXT
                              : proportional() ? SOFTKEY_TEXT_EDIT
                                               : SOFTKEY_TEXT_ALT);
    softKey(F3) = textKey(MSG_REV, (edited.flags & SWITCH_REVERSED) ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT);
    softKey(F4) = textKey(MSG_CLEAR);
}

bool FormInputBox2::buttonClicked(ButtonCode code, int repeat)
{
    // A link may have changed the category since the rows were built; the base class must not hand
    // this key to the old rows.
    applyRebuild();
    // The base class comes first, so Enter arrives at pressOk only when the form's components have
    // not used it.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        pressF1();
        return true;
    case KEY_2:
        if (!waiting)
            pressF2();
        return true;
    case KEY_3:
        if (!waiting) {
            edited.flags ^= SWITCH_REVERSED;
            changed = true;
            parseButtons();
        }
        return true;
    case KEY_4:
        if (!waiting)
            pressClear();
        return true;
    case KEY_5:
    case KEY_ENTER:
        pressOk();
        return true;
    case KEY_ESC:
        pressEsc();
        return true;
    case KEY_UP:
    case KEY_DOWN:
        stepSwitchPoint(code == KEY_UP);
        return true;
    default:
        return false;  // Menu: the manager opens the help page
    }
}

int16_t FormInputBox2::roundedPercent(int v)
{
    // 40 units make one percent: 60 gives 1, as its remainder 20 is not above half, and 61 gives
    // 2. A negative remainder never adds anything, so -79 gives -1.
    return int16_t(v / 40 + (v % 40 > 20 ? 1 : 0));
}

int16_t FormInputBox2::presentValue() const
{
    SwitchItem copy = edited;
    // SWITCH_REVERSED is left out and full range forced, so the result lies on the same scale as
    // the threshold whatever the user has set for the output.
    copy.flags
        = uint8_t((edited.flags & (SWITCH_THREE_STATE | SWITCH_BIT5 | SWITCH_VOICE_EXCLUDED | SWITCH_LATCH))
                  | SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED | SWITCH_FULL_RANGE);
    return copy.getValue();
}

void FormInputBox2::pressF1()
{
    if (waiting) {
        showList(!isListShown());
        // Movements made while the list was open must not count once detection goes on, so the
        // start readings are renewed.
        initValues();
        parseButtons();
        return;
    }
    // The key has two jobs: for permitted proportional use it toggles the range, otherwise it
    // takes over the present reading as the switch point.
    if (proportional() && proportionalAllowed()) {
        edited.flags ^= SWITCH_FULL_RANGE;
    } else if (edited.sourceKind >= 0 || (edited.flags & SWITCH_THREE_STATE)) {
        edited.threshold = presentValue();
    } else if (ControlItem* c = edited.getAssignedControl()) {
        // A control read by position stores its switch reading, which printPositions compares with
        // the fixed position values.
        edited.threshold = c->getValue(false);
    }
    changed = true;
    parseButtons();
}

// A proportional control in a slot that allows proportional use cycles proportional, threshold
// switch (at the centre), position switch.
void FormInputBox2::pressF2()
{
    // Traced for a proportional control in a slot that allows it: the first press clears
    // SWITCH_PROPORTIONAL and sets SWITCH_THREE_STATE with threshold 0, the second clears
    // SWITCH_THREE_STATE, the third sets SWITCH_PROPORTIONAL again. Where the slot forbids
    // proportional use, a control in switch use just toggles SWITCH_THREE_STATE.
    const ControlItem* c = edited.getAssignedControl();
    const bool propType = c && c->isProportionalType();
    if (proportional()) {
        if (proportionalAllowed())
            edited.flags &= ~SWITCH_PROPORTIONAL;
        if (propType) {
            edited.flags |= SWITCH_THREE_STATE;
            edited.threshold = 0;
        } else {
            edited.flags &= ~SWITCH_THREE_STATE;
        }
    } else if (edited.flags & SWITCH_THREE_STATE) {
        if (propType)
            edited.flags &= ~SWITCH_THREE_STATE;
        else if (!c && proportionalAllowed())
            edited.flags |= SWITCH_PROPORTIONAL;
    } else if (proportionalAllowed()) {
        edited.flags |= SWITCH_PROPORTIONAL;
    } else if (propType) {
        edited.flags |= SWITCH_THREE_STATE;
    }
    changed = true;
    parseButtons();
}

void FormInputBox2::pressClear()
{
    // The setter matching the present use is called, so an emptied item goes through the same path
    // as an assigned one.
    if (proportional())
        edited.setProportionalFunc(int8_t(NO_CONTROL_INDEX), 0);
    else
        edited.setSwitchFunc(int8_t(NO_CONTROL_INDEX), 0, 0);
    waiting = true;
    changed = true;
    // Without new start readings, a control moved since the last ones would be picked up again on
    // the next tick.
    initValues();
    // Switch point and range return to the caller's values, dropping what was set here for the
    // removed source.
    if (target) {
        edited.threshold = target->threshold;
        edited.flags = uint8_t((edited.flags & ~SWITCH_FULL_RANGE) | (target->flags & SWITCH_FULL_RANGE));
    }
    parseButtons();
}

void FormInputBox2::pressOk()
{
    const int row = focusedIndex;
    // Row 0 of a category is "Back", so entry 0 sits on row 1. On "Back", in the category list or
    // with the list closed, Ok falls through and accepts the copy as it is, even unassigned.
    if (waiting && isListShown() && category != CATEGORY_LIST && row >= 1 && row - 1 < ids.count) {
        int8_t kind = 0;
        short id = 0;
        sourceOf(row - 1, &kind, &id);
        edited.setSpecialFunc(kind, 0, id);
        waiting = false;
        changed = true;
        showList(false);
        parseButtons();
        return;
    }
    writeBack();
    removeForm();
}

void FormInputBox2::pressEsc()
{
    if (isListShown()) {
        // Esc goes back one level at a time: from a category to the category list, from there to
        // the closed list, and only then out of the form.
        if (category != CATEGORY_LIST) {
            category = CATEGORY_LIST;
            // The rows can be replaced at once here, because no link handler is running that would
            // lose its own row.
            buildMenu();
        } else {
            showList(false);
            initValues();
        }
        parseButtons();
        return;
    }
    if (changed) {
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES) /* "Apply changes?" */, nullptr,
                                       nullptr, 0, false, 0),
                         true);
        // The answer is read directly after addForm, so this relies on the call lasting until the
        // question is closed. Any result other than 1 drops the edits.
        if (manager->returnValue == 1)
            writeBack();
    }
    removeForm();
}

// The rotary keys move the switch point of a threshold switch by 1 %; not counted as a change.
void FormInputBox2::stepSwitchPoint(bool up)
{
    if (!edited.isAssigned() || proportional())
        return;
    // A control read by position matches fixed values only; a step of 40 would leave it matching
    // none of them.
    if (edited.sourceKind < 0 && !(edited.flags & SWITCH_THREE_STATE))
        return;
    // Computed as int and then limited: 3980 plus one step is 4020 and becomes 4000.
    const int t = edited.threshold + (up ? ROTARY_STEP : -ROTARY_STEP);
    edited.threshold = int16_t(t > 4000 ? 4000 : t < -4000 ? -4000 : t);
}

void FormInputBox2::writeBack()
{
    if (target)
        *target = edited;
}

// ---- drawing -----------------------------------------------------------------------------------

void FormInputBox2::printForm(DisplayAdapter* adapter)
{
    applyRebuild();
    printBackground(adapter);
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    if (isListShown()) {
        // The list gets its own adapter, so its rows are laid out within the inset area and not
        // over the panel's border.
        DisplayAdapter list(adapter);
        list.setDimensions(LIST_INSET, LIST_INSET, w - 12, h - 11);
        printComponent(&list, false);
        return;
    }
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // The line lies at 55 % of the height; how the source is read is drawn above it, the source
    // itself below.
    const int line = h * 11 / 20;
    if (waiting)
        printWaiting(adapter, w);
    setColor(adapter, COLOR_TEXT);
    adapter->hLineOrdered(o.x + LINE_MARGIN, o.x + w - LINE_MARGIN, o.y + line);
    if (!edited.isAssigned()) {
        centredText(adapter, w, line + BELOW_LINE, Locale::get(MSG_ELLIPSIS)->text, Font::getFont(1));
        return;
    }
    // Proportional use has no switch point, so the area above the line stays empty.
    if (!proportional()) {
        if (edited.sourceKind < 0 && !(edited.flags & SWITCH_THREE_STATE))
            printPositions(adapter, w);
        else
            printThreshold(adapter, w);
    }
    printAssigned(adapter, w, line);
}

void FormInputBox2::printBackground(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    setColor(adapter, COLOR_TEXT);
    adapter->roundedRectangle(o.x + PANEL_RADIUS, o.y + PANEL_RADIUS, w - 2 * PANEL_RADIUS,
                              h - 2 * PANEL_RADIUS, PANEL_RADIUS);
}

void FormInputBox2::printWaiting(DisplayAdapter* adapter, int w)
{
    const Font_Enum font = Font::getFont(1);
    const int lineHeight = Font::getFontHeight(font);
    const LocaleMessages lines[3] = {MSG_MOVE_CONTROL, MSG_MOVE_CONTROL_2, MSG_MOVE_CONTROL_3};
    setColor(adapter, COLOR_TEXT);
    for (int i = 0; i < 3; ++i)
        centredText(adapter, w, WAIT_TOP + i * lineHeight, Locale::get(lines[i])->text, font);
}

// A control read by its position: a box per position, filled where the switch is on, and a mark
// under the position the control is in.
void FormInputBox2::printPositions(DisplayAdapter* adapter, int w)
{
    ControlItem* c = edited.getAssignedControl();
    if (!c)
        return;
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const bool two = c->type == CONTROL_SWITCH2 || c->type == CONTROL_BUTTON;
    const int count = two ? 2 : 3;
    const int left = two ? (w - 5) / 2 - BOX_PITCH : (w - 90) / 2 - BOX_PITCH;
    // The second row serves two-position controls, whose boxes stand for -4000 and 4000; its last
    // value only fills the array and is not reached.
    const int16_t positions[2][3] = {{-4000, 0, 4000}, {-4000, 4000, 0}};
    const bool reversed = (edited.flags & SWITCH_REVERSED) != 0;
    for (int i = 0; i < count; ++i) {
        const int x = o.x + left + i * BOX_PITCH;
        // Reversing swaps filled and empty boxes: with threshold 0 on a three-position switch, the
        // middle box is filled normally and the two outer ones when reversed.
        const bool on = (edited.threshold == positions[two][i]) != reversed;
        setColor(adapter, on ? COLOR_FOCUS : COLOR_TEXT);
        if (on)
            adapter->filledRectangle(x, o.y + BOX_TOP, BOX_WIDTH, BOX_HEIGHT);
        else
            adapter->rectangle(x, o.y + BOX_TOP, BOX_WIDTH, BOX_HEIGHT);
    }
    const int v = c->getValue(false);
    // The sign alone selects the box: positive is the last one, negative the first, and 0 the
    // middle one, or the first where there are only two.
    const int present = v > 0 ? count - 1 : v < 0 || two ? 0 : 1;
    Current_Color = MARK_COLOUR;
    adapter->filledRectangle(o.x + left + present * BOX_PITCH, o.y + MARK_TOP, BOX_WIDTH, MARK_HEIGHT);
}

// A derived source or a control compared with a threshold: the switch point as text and on a
// scale, with a bar from it to the source's present value.
void FormInputBox2::printThreshold(DisplayAdapter* adapter, int w)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    String text(*Locale::get(MSG_SWITCH_ON) /* "Switch On" */);
    text.append(": \xC2\xAB ");
    text.int2string(roundedPercent(edited.threshold), 0, 0, 0, false);
    text.append(*Locale::get(MSG_PERCENT));
    text.append(" \xC2\xBB");
    setColor(adapter, COLOR_TEXT);
    centredText(adapter, w, SWITCH_POINT_TOP, text.text, Font::getFont(1));

    const int x0 = o.x + (w - SCALE_WIDTH) / 2;
    const int centre = x0 + SCALE_WIDTH / 2;
    const int top = o.y + SCALE_TOP;
    const int bottom = top + SCALE_HEIGHT - 1;
    adapter->rectangle(x0, top, SCALE_WIDTH, SCALE_HEIGHT);
    adapter->vLineOrdered(top, bottom, centre);
    // The product is formed before the division to keep precision: a threshold of 1000 gives
    // 158000 / 4000, 39 pixels right of the centre.
    const int point = centre + edited.threshold * SCALE_HALF / 4000;
    adapter->vLineOrdered(top, bottom, point);
    const int present = centre + presentValue() * SCALE_HALF / 4000;
    // The bar needs a left edge and a positive width, whichever side the present value is on;
    // equal points draw no bar.
    const int from = point < present ? point : present;
    const int to = point < present ? present : point;
    setColor(adapter, COLOR_FOCUS);
    if (to > from)
        adapter->filledRectangle(from, top + SCALE_BAR_INSET, to - from, SCALE_HEIGHT - 2 * SCALE_BAR_INSET);
}

// Below the line: the source's label, its present value in percent, and its state: a mark for a
// switch, a gauge for a proportional source.
void FormInputBox2::printAssigned(DisplayAdapter* adapter, int w, int line)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int y = line + BELOW_LINE;
    const int value = edited.getValue();
    setColor(adapter, COLOR_TEXT);
    centredText(adapter, w, y, edited.getLabel(), Font::getFont(5));
    char percent[16];
    std::snprintf(percent, sizeof percent, "%4d%s", Model::toRelative(int16_t(value)),
                  Locale::get(MSG_PERCENT)->text);
    adapter->string(o.x + VALUE_X, o.y + y, percent, Font::getFont(1));
    if (!proportional()) {
        // A switch reading below 1 counts as off, so 0 and negative values both show the reject
        // mark.
        const Image& mark = value < 1 ? Images::RejectBig : Images::ConfirmBig;
        setColor(adapter, value < 1 ? COLOR_ALERT : COLOR_TEXT);
        adapter->drawBitmap(mark.data, w - GAUGE_RIGHT - mark.width, y, mark.width, mark.height, FONT_STD,
                            mark.bpp);
        return;
    }
    const int x = o.x + w - GAUGE_RIGHT - GAUGE_WIDTH;
    const int top = o.y + y;
    adapter->rectangle(x, top, GAUGE_WIDTH, GAUGE_HEIGHT);
    setColor(adapter, COLOR_FOCUS);
    const int inner = top + SCALE_BAR_INSET;
    const int height = GAUGE_HEIGHT - 2 * SCALE_BAR_INSET;
    if (edited.flags & SWITCH_FULL_RANGE) {
        if (std::abs(value) <= GAUGE_MIN_FULL)
            return;
        // The bar grows from the middle: a value of -1000 gives a length of -22, so it starts 22
        // pixels left of the centre and is 22 wide.
        const int centre = x + GAUGE_WIDTH / 2;
        const int len = value * GAUGE_HALF / 4000;
        adapter->filledRectangle(len > 0 ? centre : centre + len, inner, std::abs(len), height);
    } else if (value > GAUGE_MIN_HALF) {
        adapter->filledRectangle(x + SCALE_BAR_INSET, inner, value * GAUGE_LENGTH / 4000, height);
    }
}
