/*
 * Shows a window of three sequencer graphs and edits the selected one through a switch, a time and
 * a value box. The time box is the cursor: updateSequence looks up the point nearest to it, stores
 * its number in selectedPoint and loads its value, and selectedIndexChanged writes edits back to
 * that point. A run moves the time box in turn. printForm calls updateSequence on each drawing, so
 * selection and cursor follow the model without key input. The updating flag keeps values loaded
 * by the program from being taken for user edits, and shownBack records which path selectedPoint
 * belongs to.
 */
#include "forms/formsequencer.h"

#include "forms/formsequenceradvanced.h"
#include "forms/setupform.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstdio>

namespace {

constexpr uint8_t HELP_PAGE = 61;
constexpr int TIME_WIDTH = 5;
constexpr int VALUE_WIDTH = 4;
constexpr int VALUE_LIMIT = 125;
// Depends on the order in buildMenu: the row of boxes is child 0 and the link row child 1. A row
// added before the link needs a new number here, or Enter no longer opens the advanced form.
constexpr int LINK_ROW = 1;  // child of the frame holding the "Advanced" link
constexpr int OUTPUT_TEXT_X = 50;
constexpr int OUTPUT_TEXT_Y = 10;
constexpr int ICON_X = 100;
constexpr int POINT_RADIUS = 4;
constexpr int POINT_SIZE = 5;
constexpr int AXIS_RIGHT_RESERVE = 130;
// Must stay ten times PIXELS_PER_TENTH, or the axis numbers drift away from the points drawn above
// them.
constexpr int PIXELS_PER_SECOND = 50;

Label* caption(LocaleMessages text, bool rightAlign, short padding)
{
    return new Label(Locale::get(text)->text, rightAlign, padding, Font::getFont(UI_FONT_REGULAR));
}

Intbox32* compactBox(int min, int max, int width, LocaleMessages unit)
{
    auto* box
        = new Intbox32(min, max, 0, 1, uint8_t(width), Locale::get(unit), Font::getFont(UI_FONT_REGULAR));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    return box;
}

// Changes only the key's type. The switch in buttonClicked does not look at it, so the key actions
// test their own index and count limits.
void setKeyDimmed(SoftButton& key, bool dimmed)
{
    key.type = dimmed ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
}

// Text with its line box's top left at (x, y) of the adapter.
void text(DisplayAdapter* adapter, int x, int y, const char* s, Font_Enum font)
{
    // DisplayAdapter::string is given absolute coordinates, hence the added origin.
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + x, o.y + y, s, font);
}

}  // namespace

// ---- the sequencer's shown path ------------------------------------------------------------

bool FormSequencer::showsReturnPath(const Sequencer& seq)
{
    // A symmetric sequencer uses the forward path in both directions; only one with SEQ_ASYMM set
    // and SEQ_FORWARD clear uses the return path.
    return (seq.flags & SEQ_ASYMM) && !(seq.flags & SEQ_FORWARD);
}

SequencerCurve& FormSequencer::shownPath(Sequencer& seq)
{
    return showsReturnPath(seq) ? seq.back : seq.forward;
}

int32_t FormSequencer::cursorTime(int32_t positionMs)
{
    // 1250 ms leaves a remainder of 50 and gives 12 (1.2 s); 1251 ms gives 13.
    return positionMs / 100 + (positionMs % 100 > 50 ? 1 : 0);
}

// ---- building ------------------------------------------------------------------------------

FormSequencer::FormSequencer() : model(&config.model)
{
    setSoftKeys({iconKey(Images::ButtonDown), iconKey(Images::ButtonUp), iconKey(Images::Add),
                 iconKey(Images::Delete), textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_SEQUENCER));
    // setValues needs the boxes made here. The updating field starts at 1, so callbacks during
    // building are ignored until setValues clears it.
    buildMenu();
    setValues();
    checkButtons();
}

FormSequencer::~FormSequencer() = default;

void FormSequencer::buildMenu()
{
    Row* row = new Row();
    row->addComponent(caption(MSG_SWITCH, false, TEXT_PADDING));
    switchBox = new Inputbox(nullptr, Font::getFont(UI_FONT_REGULAR));
    row->addComponent(switchBox);
    auto* gap = new Spacer(-1, -1);
    gap->focusFlags |= FormComponent::FOCUS_STRETCH;
    row->addComponent(gap);
    row->addComponent(caption(MSG_SEQUENCER_TIME, true, 0));
    timeBox = compactBox(0, SEQ_MAX_TIME, TIME_WIDTH, MSG_SECONDS);
    // The box counts tenths of a second: a value of 125 stands for 12.5 s.
    timeBox->setDecimals(1);
    row->addComponent(timeBox);
    row->addComponent(caption(MSG_VALUE, false, TEXT_PADDING));
    // The limit of 125 either way keeps the value within int8_t, to which the edits cast it.
    valueBox = compactBox(-VALUE_LIMIT, VALUE_LIMIT, VALUE_WIDTH, MSG_PERCENT);
    row->addComponent(valueBox);
    for (FormComponent* box : {static_cast<FormComponent*>(switchBox), static_cast<FormComponent*>(timeBox),
                               static_cast<FormComponent*>(valueBox)})
        box->onChange(this, &FormSequencer::selectedIndexChanged);
    addComponent(row);

    Row* linkRow = new Row();
    auto* link = new LinkSmall(Locale::get(MSG_ADVANCED_LINK)->text, false, TEXT_PADDING,
                               Font::getFont(UI_FONT_BOLD));
    linkRow->addComponent(link);
    addComponent(linkRow);
}

void FormSequencer::setValues()
{
    updating = 1;
    {
        ModelAccessGuard access(model);
        // Only the switch is loaded here. The time cursor keeps its place across sequencers, and
        // the value is left to updateSequence.
        if (const Sequencer* seq = model->getSequencer(sequencerIndex))
            switchBox->item = seq->sw;
    }
    updating = 0;
}

// ---- edits ---------------------------------------------------------------------------------

void FormSequencer::selectedIndexChanged(FormComponent* component)
{
    if (updating)
        return;
    ModelAccessGuard access(model);
    Sequencer* seq = model->getSequencer(sequencerIndex);
    if (!seq)
        return;
    // Written on a change of any of the three boxes, so switchBox has to match the model whenever
    // updating is 0.
    seq->sw = switchBox->item;
    SequencerCurve* path = selectedPath(*seq);
    // Only the value box may write a point. Moving the time cursor also lands here, while the
    // value box still holds the value of the point selected before.
    if (component == valueBox && path && selectedPoint >= 0 && selectedPoint < path->count)
        path->values[selectedPoint] = int8_t(valueBox->value);
    access.markChanged();
}

// The path the screen shows, which the selected point belongs to; null once the run has turned an
// asymmetric sequencer round since the screen last showed it: the point's number then names a
// point of the other path, and the next update selects afresh.
SequencerCurve* FormSequencer::selectedPath(Sequencer& seq) const
{
    return showsReturnPath(seq) == shownBack ? &shownPath(seq) : nullptr;
}

void FormSequencer::updateSequence()
{
    // The earlier state is restored at the end instead of 0, so a caller that already blocks the
    // callback keeps it blocked.
    const uint8_t before = updating;
    updating = 1;
    {
        ModelAccessGuard access(model);
        if (Sequencer* seq = model->getSequencer(sequencerIndex)) {
            const bool back = showsReturnPath(*seq);
            const int t = timeBox->value;
            const int n = back ? seq->getNearestTimeIndexBack(t) : seq->getNearestTimeIndex(t);
            // A changed path reloads the value too: its point of the same number is another.
            if (n >= 0 && (n != selectedPoint || back != shownBack)) {
                // Loaded only when the point or path differs from the last update. Code that
                // changes what a point number refers to therefore sets selectedPoint to -1 to
                // force a reload.
                selectedPoint = n;
                valueBox->setValue(shownPath(*seq).values[n], true);
            } else if (n < 0) {
                selectedPoint = -1;
            }
            shownBack = back;
            const uint8_t forward = (seq->flags & SEQ_FORWARD) ? 1 : 0;
            const bool running = (seq->flags & SEQ_RUNNING) != 0;
            // A run switches following on. Once it stops, one more update still copies the final
            // time into the cursor and then switches following off, which leaves the cursor to the
            // user. A changed direction without a run moves the cursor once in the same way.
            if (running || forward != lastForward)
                following = 1;
            if (following) {
                // The point above was looked up with the time before this move, so the selection
                // catches up at the next update.
                timeBox->setValue(cursorTime(seq->time), true);
                lastForward = forward;
                if (!running)
                    following = 0;
            }
        }
    }
    updating = before;
}

void FormSequencer::checkButtons()
{
    setKeyDimmed(softKey(F1), sequencerIndex >= SEQUENCERS - 1);
    setKeyDimmed(softKey(F2), sequencerIndex <= 0);
    ModelAccessGuard access(model);
    Sequencer* seq = model->getSequencer(sequencerIndex);
    if (!seq) {
        setKeyDimmed(softKey(F3), true);
        setKeyDimmed(softKey(F4), true);
        return;
    }
    const SequencerCurve& path = shownPath(*seq);
    const int c = path.count;
    // A full path takes no more points, but a selected one can still be deleted.
    if (c >= SEQ_MAX_POINTS) {
        setKeyDimmed(softKey(F3), true);
        setKeyDimmed(softKey(F4), !(c > 0 && selectedPoint >= 0));
    } else if (selectedPoint < 0 || selectedPoint >= c) {
        // Without a valid selection, as on an empty path, there is nothing to delete, but a point
        // can be added.
        setKeyDimmed(softKey(F3), false);
        setKeyDimmed(softKey(F4), true);
    } else {
        // Adding is dimmed while the cursor stands exactly on the selected point's time.
        setKeyDimmed(softKey(F3), path.times[selectedPoint] == timeBox->value);
        setKeyDimmed(softKey(F4), c <= 0);
    }
}

void FormSequencer::nextSequencer()
{
    if (sequencerIndex < SEQUENCERS - 1) {
        sequencerIndex++;
        // The highlight moves down first and the list scrolls only once it is in the last row:
        // sequencer 2 is in row 2, and sequencer 3 stays there with sequencer 1 on top. Together
        // with previousSequencer this keeps sequencerIndex - visibleRow, the top row's index,
        // between 0 and 7.
        if (visibleRow < VISIBLE_ROWS - 1)
            visibleRow++;
        // The number belongs to the sequencer just left; -1 makes updateSequence load the value of
        // the new one's nearest point.
        selectedPoint = -1;
    }
    setValues();
}

void FormSequencer::previousSequencer()
{
    if (sequencerIndex >= 1) {
        if (visibleRow > 0)
            visibleRow--;
        selectedPoint = -1;
        sequencerIndex--;
    }
    setValues();
}

void FormSequencer::addPoint()
{
    ModelAccessGuard access(model);
    Sequencer* seq = model->getSequencer(sequencerIndex);
    // A null selectedPath means the run has changed direction since the last update. The key is
    // then ignored, so that no point lands in a path the user was not looking at.
    if (!seq || !selectedPath(*seq) || shownPath(*seq).count >= SEQ_MAX_POINTS)
        return;
    const auto time = uint16_t(timeBox->value);
    const auto value = int8_t(valueBox->value);
    if (showsReturnPath(*seq))
        seq->insertPointBack(time, value);
    else
        seq->insertPoint(time, value);
    access.markChanged();
}

void FormSequencer::deletePoint()
{
    if (selectedPoint < 0)
        return;
    ModelAccessGuard access(model);
    Sequencer* seq = model->getSequencer(sequencerIndex);
    if (!seq || !selectedPath(*seq))
        return;
    if (showsReturnPath(*seq))
        seq->deletePointBack(selectedPoint);
    else
        seq->deletePoint(selectedPoint);
    // The next point moves into the deleted one's number: unselected, the next update selects the
    // nearest point and loads its value, else the value field keeps the deleted point's value.
    selectedPoint = -1;
    access.markChanged();
}

void FormSequencer::openAdvanced()
{
    FormManager::instance()->addForm(new FormSequencerAdvanced(model, sequencerIndex), true);
    // The advanced form's reset may have cleared the switch: the field takes it again, so the
    // next edit here does not write the old switch back.
    setValues();
}

bool FormSequencer::buttonClicked(ButtonCode code, int repeat)
{
    // The base form gets the key first; the actions below run only for keys it leaves unhandled.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_2:
    case KEY_3:
    case KEY_4:
        if (code == KEY_1)
            nextSequencer();
        else if (code == KEY_2)
            previousSequencer();
        else if (code == KEY_3)
            addPoint();
        else
            deletePoint();
        // Must precede timerCallback: checkButtons sets the keys from selectedPoint, which the
        // action may have reset to -1.
        updateSequence();
        timerCallback();
        return true;
    case KEY_ENTER:
        if (focusedIndex == LINK_ROW)
            openAdvanced();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}

bool FormSequencer::timerCallback()
{
    checkButtons();
    return true;
}

// ---- drawing -------------------------------------------------------------------------------

void FormSequencer::printForm(DisplayAdapter* adapter)
{
    const int W = adapter->getWidth();
    const int H = adapter->getHeight();
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);

    const int h = !isVisible() ? 0 : fixedHeight >= 0 ? fixedHeight : getComponentsHeight() + 2 * padding;
    {
        DisplayAdapter rows(adapter);
        // The input rows are anchored to the bottom edge, h pixels high; the graphs are drawn from
        // the top.
        rows.setDimensions(0, H - h, W, h);
        Form::printForm(&rows);
    }

    // Runs before the geometry below is computed, so cursor and scroll use the new time. The boxes
    // were already drawn above and show it at the next drawing.
    updateSequence();

    DisplayAdapter inner(adapter);
    inner.setDimensions(MARGIN, MARGIN, W - 2 * MARGIN, H - 2 * MARGIN);
    const int tx = timeBox->value * PIXELS_PER_TENTH;
    // Up to 190 pixels the cursor line moves, then it stands still and the graphs scroll. Time 30
    // gives tx 150, cursor 150 and scroll 0; time 50 gives tx 250, cursor 190 and scroll 60.
    const int scroll = tx >= CURSOR_MAX ? tx - CURSOR_MAX : 0;
    const int cursor = tx < CURSOR_MAX ? tx : CURSOR_MAX;
    for (int i = 0; i < VISIBLE_ROWS; i++) {
        const int index = sequencerIndex - visibleRow + i;
        bool exists;
        {
            // The guard ends with this block, before printRow takes its own.
            ModelAccessGuard access(model);
            exists = model->getSequencer(index) != nullptr;
        }
        if (!exists)
            break;
        printRow(&inner, i, scroll);
    }
    setColor(&inner, COLOR_TEXT);
    inner.drawLine(cursor + GRAPH_LEFT, 0, cursor + GRAPH_LEFT, CURSOR_BOTTOM, 1, false);
    printAxis(&inner, scroll);
}

void FormSequencer::printRow(DisplayAdapter* inner, int row, int scroll)
{
    const int index = sequencerIndex - visibleRow + row;
    const int y = ROW_PITCH * row;
    const bool selected = row == visibleRow;
    DisplayAdapter labels(inner);
    labels.setDimensions(0, 0, LABEL_WIDTH, inner->getHeight());
    const DisplayAdapter::PositionOffset o = labels.origin();
    if (selected) {
        setColor(&labels, COLOR_BACKGROUND);
        labels.filledRoundedRectangle(o.x + 1, o.y + y + 1, LABEL_WIDTH, ROW_HEIGHT - 2, PANEL_RADIUS);
        setColor(inner, COLOR_FOCUS);
        inner->roundedRectangle(o.x, o.y + y, LABEL_WIDTH + 2, ROW_HEIGHT, PANEL_RADIUS);
        setColor(&labels, COLOR_TEXT);
        const Image& icon = Images::EditIcon;
        labels.drawBitmap(icon.data, ICON_X, y + MARGIN, icon.width, icon.height, Font::getFont(UI_FONT_BOLD),
                          icon.bpp);
    }

    String label;
    int16_t output = 0;
    {
        // Label and output are copied under the guard, so the text can be drawn after it is
        // released.
        ModelAccessGuard access(model);
        if (const Sequencer* seq = model->getSequencer(index)) {
            label = seq->label;
            output = seq->value;
        }
    }
    setColor(&labels, COLOR_TEXT);
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    const int top = y + MARGIN + Font::getFontAscend(bold) - Font::getFontHeight(bold);
    char number[16];
    std::snprintf(number, sizeof number, "Q%d", index + 1);
    text(&labels, MARGIN, top, number, bold);
    text(&labels, MARGIN, top + Font::getFontHeight(bold), label.text, Font::getFont(UI_FONT_REGULAR));
    char percent[16];
    // An output of 2000 prints as 50%; the integer division drops the remainder.
    std::snprintf(percent, sizeof percent, "%4d%%", output / 40);
    text(&labels, OUTPUT_TEXT_X, y + OUTPUT_TEXT_Y, percent, Font::getFont(UI_FONT_SMALL));

    DisplayAdapter graph(inner);
    graph.setDimensions(GRAPH_LEFT, y, inner->getWidth(), ROW_HEIGHT);
    printSlider(&graph, int8_t(index), scroll, selected);
}

void FormSequencer::printSlider(DisplayAdapter* adapter, signed char sequencer, int scroll, bool selected)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    const int c = h / 2;
    setColor(adapter, selected ? COLOR_TEXT : COLOR_BACKGROUND);
    adapter->drawLine(0, 0, 0, h, 1, false);
    adapter->drawLine(0, c, w, c, 1, false);

    setColor(adapter, selected ? COLOR_FOCUS : COLOR_BACKGROUND);
    ModelAccessGuard access(model);
    Sequencer* seq = model->getSequencer(sequencer);
    if (!seq)
        return;
    const SequencerCurve& path = shownPath(*seq);
    // circle and filledRectangle get absolute coordinates with this origin added, while drawLine
    // takes coordinates relative to the adapter.
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // The line starts at time 0 on the centre line, so the first segment leads from zero to the
    // first point, and moves left with the scroll.
    int px = -scroll, py = c;
    for (int k = 0; k < path.count && k < SEQ_MAX_POINTS; k++) {
        const int x = path.times[k] * PIXELS_PER_TENTH - scroll;
        const int y = c - valueHeight(path.values[k]);
        if (selected && k == selectedPoint)
            adapter->circle(o.x + x, o.y + y, POINT_RADIUS);
        else
            adapter->filledRectangle(o.x + x - 2, o.y + y - 2, POINT_SIZE, POINT_SIZE);
        adapter->drawLine(px, py, x, y, 1, false);
        px = x;
        py = y;
    }
}

void FormSequencer::printAxis(DisplayAdapter* inner, int scroll)
{
    setColor(inner, COLOR_TEXT);
    const int limit = inner->getClipWidth() - AXIS_RIGHT_RESERVE;
    char number[12];
    // Starts at the last full second at or before the left edge; the loop ends only through the
    // break at the right limit. With scroll 60 it begins at second 1, whose offset of -10 is
    // skipped, and second 2 is drawn at offset 40.
    for (int second = scroll / PIXELS_PER_SECOND;; second++) {
        const int x = GRAPH_LEFT + PIXELS_PER_SECOND * second - scroll;
        const int offset = x - GRAPH_LEFT;
        if (offset >= limit)
            break;
        if (offset >= 0) {
            std::snprintf(number, sizeof number, "%d", second);
            text(inner, x + 2, AXIS_TEXT_Y, number, Font::getFont(UI_FONT_SMALL));
        }
        // Offset 0 gets a number but no tick, as it lies on the graphs' left edge.
        if (offset > 0)
            inner->drawLine(x, AXIS_Y, x, AXIS_TICK_BOTTOM, 1, false);
    }
    inner->drawLine(0, AXIS_Y, inner->getWidth(), AXIS_Y, 1, false);
}
