/*
 * Shows live values of the receiver outputs, or of the student channels, in rows that cannot be
 * edited and that the timer refreshes. The constructor builds the rows once; after that a change
 * of mode only gives the same boxes other ranges, units, flags and column widths in applyMode, and
 * setValues fills them. applyMode has to run first, because the values are in the unit it sets.
 * boxes and names run in parallel, index i belonging to output i + 1.
 */
#include "forms/formreceiveroutput.h"

#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/outputlabels.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

#include <cstdio>

namespace {

constexpr uint8_t HELP_PAGE = 56;
constexpr int BOX_PADDING = 2;
constexpr int16_t ROW_HEIGHT = 24;
constexpr int16_t NUMBER_WIDTH = 25;
constexpr int OUTPUTS_WITHOUT_24CH = 16;
// An output value of 6000 is 150 percent at 40 a percent; at 8 a microsecond it lies 750 away from
// 1500, hence 750 and 2250.
constexpr int PULSE_MIN = 750;  // 1500 +- 150 % in microseconds
constexpr int PULSE_MAX = 2250;
constexpr uint16_t PERCENT_BAR
    = Intbox32::FLAG_TEXT | Intbox32::FLAG_NO_ARROW | Intbox32::FLAG_BAR | Intbox32::FLAG_BAR_CENTRED;

// The widths of the number, name and value columns by mode, in one column or in two.
struct Columns {
    int16_t number, name, value;
};
constexpr Columns ONE_COLUMN = {NUMBER_WIDTH, 98, -1};
// In two columns a row holds either the number or the name, so the other gets width 0; both
// variants add up to 145 (25 + 120 and 98 + 47).
constexpr Columns TWO_COLUMNS = {NUMBER_WIDTH, 0, 120};
constexpr Columns TWO_COLUMNS_NAMES = {0, 98, 47};

bool hasStudentChannels()
{
    const int32_t t = config.trainerMode;
    return t == TRAINER_STUDENT || t == TRAINER_TEACHER || t == TRAINER_TEACHER_PPM;
}

// Halves away from zero.
int roundedDivide(int v, int d)
{
    // Integer division cuts towards zero, so half the divisor is added on the side of the sign:
    // with d = 40, 20 gives 1, 19 gives 0 and -20 gives -1.
    return v >= 0 ? (v + d / 2) / d : (v - d / 2) / d;
}

}  // namespace

FormReceiverOutput::FormReceiverOutput()
{
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::Refresh), NO_KEY, textKey(MSG_OK)});

    int n = config.channelCount;
    if (n > ONE_COLUMN_ROWS)
        setLayout(FRAME_LAYOUT_TWO_COLUMNS, -1, -1, -1, -1);
    // A configured count of 24 becomes 16 unless the model uses the 24-channel mode; the layout
    // above was already chosen from the uncut count.
    if (n > OUTPUTS_WITHOUT_24CH - 1 && !(config.model.mixModeFlags & MIXMODE_24CH))
        n = OUTPUTS_WITHOUT_24CH;
    int min = 0, max = 0;
    config.getPercentLimits(&min, &max);
    const Font_Enum font = Font::getFont(3);
    Model::startEditing();
    for (int i = 0; i < n; ++i) {
        Row* row = new Row();
        row->fixedHeight = ROW_HEIGHT;
        char number[12];
        std::snprintf(number, sizeof number, "%d", i + 1);
        Label* numberLabel = new Label(number, false, CAPTION_PADDING, font);
        numberLabel->fixedWidth = NUMBER_WIDTH;
        row->addComponent(numberLabel);
        String name;
        const ModelServo* servo = config.model.getServo(i);
        setServoLabel(&config.model, servo ? servo->servoCode : -1, i, &name);
        Label* nameLabel = new Label(name.text, false, CAPTION_PADDING, font);
        row->addComponent(nameLabel);
        Intbox32* box = new Intbox32(min, max, 0, 1, 4, Locale::get(MSG_PERCENT), font);
        box->padding = BOX_PADDING;
        box->flags = PERCENT_BAR;
        row->addComponent(box);
        row->disableFocus(true);
        addComponent(row);
        boxes.append(box);
        names.append(nameLabel);
    }
    config.model.finishEditing(false);
    mode = config.trainerMode == TRAINER_STUDENT ? MODE_STUDENT : MODE_PERCENT;
    applyMode();
    setValues();
}

FormReceiverOutput::~FormReceiverOutput() = default;

int FormReceiverOutput::percentOf(int v)
{
    return roundedDivide(v, 40);
}

int FormReceiverOutput::pulseOf(int v)
{
    return 1500 + roundedDivide(v, 8);
}

// A student channel: truncated, plus one when the rest is above half a percent.
int FormReceiverOutput::studentPercentOf(int s)
{
    // 60 gives 1, as its rest is just 20, and 61 gives 2; percentOf would already round 60 up to
    // 2.
    return s / 40 + (s % 40 > 20 ? 1 : 0);
}

void FormReceiverOutput::setStudentValues()
{
    if (config.trainerMode == TRAINER_STUDENT) {
        // Cleared first because only channels fed by a function are written below; the others must
        // read 0.
        for (unsigned i = 0; i < boxes.count; ++i)
            boxes.data[i]->setValue(0, true);
        for (int f = 0; ModelFunction* function = config.model.getFunction(f); ++f) {
            const int c = function->trainerChannel;
            // Trainer channels count from 1; a function without one, or with a number past the
            // last row, is skipped, which keeps the index within boxes.
            if (c >= 1 && unsigned(c) <= boxes.count)
                boxes.data[c - 1]->setValue(function->updateInputs() / 40, true);
        }
    } else if (config.trainerMode == TRAINER_TEACHER || config.trainerMode == TRAINER_TEACHER_PPM) {
        for (unsigned i = 0; i < boxes.count; ++i)
            boxes.data[i]->setValue(studentPercentOf(Control::getStudentInput(uint8_t(i))), true);
    }
}

void FormReceiverOutput::setValues()
{
    Model::startEditing();
    if (mode == MODE_STUDENT) {
        setStudentValues();
    } else {
        for (unsigned i = 0; i < boxes.count; ++i) {
            const ModelServo* servo = config.model.getServo(int(i));
            // A missing servo counts as 0, which shows as 0 percent or as a pulse of 1500.
            const int v = servo ? servo->getLastValue() : 0;
            boxes.data[i]->setValue(mode == MODE_PULSE ? pulseOf(v) : percentOf(v), true);
        }
    }
    config.model.finishEditing(false);
}

void FormReceiverOutput::applyMode()
{
    if (mode == MODE_PERCENT)
        setTitle(Locale::get(MSG_RECEIVER_OUTPUT));
    else if (mode == MODE_STUDENT)
        setTitle(Locale::get(MSG_STUDENT));
    const bool two = twoColumns();
    const Columns columns = mode == MODE_NAMES ? TWO_COLUMNS_NAMES : two ? TWO_COLUMNS : ONE_COLUMN;
    int min = 0, max = 0;
    config.getPercentLimits(&min, &max);
    for (unsigned i = 0; i < boxes.count; ++i) {
        Intbox32* box = boxes.data[i];
        switch (mode) {
        case MODE_PULSE:
            box->min = PULSE_MIN;
            box->max = PULSE_MAX;
            box->setDecimals(3);
            box->setToAppend(static_cast<String*>(nullptr));
            // Keeps the decimals set just above, which share this word with the flags, and adds
            // the bar only in one column.
            box->flags = uint16_t((box->flags & Intbox32::DECIMALS_MASK) | Intbox32::FLAG_TEXT
                                  | Intbox32::FLAG_NO_ARROW | (two ? 0 : Intbox32::FLAG_BAR));
            break;
        case MODE_NAMES:  // keeps the range of the mode before
            box->setDecimals(0);
            box->setToAppend(Locale::get(MSG_PERCENT));
            box->flags = Intbox32::FLAG_TEXT | Intbox32::FLAG_NO_ARROW;
            break;
        default:
            box->min = min;
            box->max = max;
            box->setDecimals(0);
            box->setToAppend(Locale::get(MSG_PERCENT));
            box->flags = PERCENT_BAR;
            break;
        }
        Row* row = static_cast<Row*>(box->parent);
        row->columnWidths[0] = columns.number;
        row->columnWidths[1] = columns.name;
        row->columnWidths[2] = columns.value;
        // Two columns hide a name through its width of 0, so visibility is switched only in one
        // column, where student channels go without output names.
        if (!two && mode != MODE_PULSE)
            names.data[i]->setVisible(mode != MODE_STUDENT);
    }
}

void FormReceiverOutput::nextMode()
{
    int next = (mode + 1) % 4;
    // Student mode needs a trainer setting that has student channels, and the names mode needs two
    // columns. The percent mode that may replace student passes the second test unchanged.
    if (next == MODE_STUDENT && !hasStudentChannels())
        next = MODE_PERCENT;
    if (next == MODE_NAMES && !twoColumns())
        next = MODE_PULSE;
    mode = int16_t(next);
    applyMode();
    setValues();
}

bool FormReceiverOutput::timerCallback()
{
    setValues();
    return true;
}

bool FormReceiverOutput::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_3:
        nextMode();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
