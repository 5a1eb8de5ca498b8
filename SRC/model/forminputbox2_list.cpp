// The source picker's list: the category list, the rows of each category and their live values.

#include <cmath>

#include "gui/buttonbox.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/shownstate.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/forminputbox2.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/outputlabels.h"
#include "platform/lcd.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

// The live value of an entry row: a number box that never takes the focus, veiled while its
// source is not enabled.
class LiveValuebox : public Intbox32 {
public:
    static constexpr uint32_t VEIL_ALPHA = 0xB0;

    bool greyed = false;

    // The range limits what the box can show, so callers pass wider limits where a source can
    // exceed 100. Focus is disabled because the whole row is what Ok picks.
    LiveValuebox(int min, int max, bool percent) : Intbox32(min, max, 0, 1, 4, nullptr, Font::getFont(0))
    {
        flags |= FLAG_NO_ARROW;
        if (percent)
            setToAppend(Locale::get(MSG_PERCENT)->text);
        disableFocus(true);
    }

    void printComponent(DisplayAdapter* adapter, bool selected) override
    {
        // The number must be painted first, since the veil goes over the finished box.
        Intbox32::printComponent(adapter, selected);
        if (!greyed || !isVisible())
            return;
        const DisplayAdapter::PositionOffset o = adapter->origin();
        Current_Color = withAlpha(GetColor(COLOR_PANEL), VEIL_ALPHA);
        adapter->filledRectangle(o.x, o.y, adapter->getWidth(), adapter->getHeight());
    }

    // The veil is drawn over the number, so it is part of the picture.
    void describeShown(ShownState& state) override
    {
        Intbox32::describeShown(state);
        state.add(greyed);
    }
};

namespace {

// One line of the category list. The table below is read at code minus 1, so its order has to
// follow the Category enum: CATEGORY_TRIM, code 5, uses index 4.
struct CategorySpec {
    LocaleMessages title;
    const Image* icon;
};

// By category code 1..12.
const CategorySpec CATEGORIES[FormInputBox2::CATEGORY_COUNT] = {
    {MSG_LOGICAL_SWITCHES, &Images::LogSw}, {MSG_ACCELEROMETER, &Images::Gyro},
    {MSG_SEQUENCER, &Images::Sequencer},    {MSG_PPM_INPUT, &Images::StickSetup},
    {MSG_DIGITAL_TRIM, &Images::Digitrim},  {MSG_TELEMETRY_CONTROLS, &Images::Function},
    {MSG_VOICE_COMMANDS, &Images::Voice},   {MSG_USER_APPLICATIONS, &Images::App},
    {MSG_FUNCTION, &Images::Function},      {MSG_CHANNEL, &Images::Servos},
    {MSG_FLIGHT_MODES, &Images::Fmode},     {MSG_TIMERS, &Images::Timer},
};

// Source counts of the fixed categories.
constexpr int LOGIC_ROWS = 24;
// These counts also limit the unchecked reads of name tables such as ACCELR_NAMES and PPM_NAMES,
// and sourceOf adds the row's number to the category's first source code. A larger count needs
// both longer tables and enough codes.
constexpr int ACCEL_ROWS = 8;
constexpr int SEQUENCER_ROWS = 10;
constexpr int PPM_ROWS = 8;
constexpr int TRIM_ROWS = 6;
constexpr int TELEMETRY_ROWS = 16;
constexpr int VOICE_ROWS = 15;
constexpr int APP_ROWS = 10;
constexpr int CHANNELS_WITHOUT_24CH = 16;
constexpr int TRIM_PICTURES = 4;  // trims 5 and 6 have none
const Image* const TRIM_IMAGES[TRIM_PICTURES]
    = {&Images::Trim1, &Images::Trim2, &Images::Trim3, &Images::Trim4};

// The list.
constexpr short NAME_WIDTH = 90;
constexpr short PICTURE_WIDTH = 50;
constexpr short TEXT_WIDTH = 220;

// Creates a picture that cannot take the focus, leaving it to the rest of the row. The caller
// hands the box on to a row.
Buttonbox* iconBox(const Image* image)
{
    Buttonbox* b = new Buttonbox(nullptr, image, Font::getFont(0));
    b->disableFocus(true);
    return b;
}

}  // namespace

// ---- the list ----------------------------------------------------------------------------------

void FormInputBox2::buildMenu()
{
    // The values vector holds plain pointers to boxes inside the rows, so both vectors are emptied
    // before the rows go.
    ids.clear();
    values.clear();
    clearComponents();
    if (category == CATEGORY_LIST)
        buildCategoryList();
    else
        buildCategory();
    jumpScroll();
}

void FormInputBox2::applyRebuild()
{
    // Called at the start of the timer, key and drawing handlers, so whichever comes first after a
    // click builds the new rows before the old ones are used with the new category.
    if (!rebuild)
        return;
    rebuild = false;
    buildMenu();
}

void FormInputBox2::buildCategoryList()
{
    rowCodeCount = 0;
    for (int code = CATEGORY_LOGIC; code <= CATEGORY_TIMER; ++code) {
        // Skipping voice shifts the rows after it: row 6 then stands for code 8 instead of 7. Rows
        // are therefore translated through rowCodes and never by adding 1.
        if (code == CATEGORY_VOICE && voiceExcluded())
            continue;
        const CategorySpec& c = CATEGORIES[code - 1];
        Row* row = new Row();
        row->addComponent(iconBox(c.icon));
        LinkSmall* link = new LinkSmall(Locale::get(c.title)->text, false, TEXT_PADDING, Font::getFont(1));
        link->flags |= LinkSmall::FLAG_ARROW;
        link->onChange(this, &FormInputBox2::linkClicked);
        row->addComponent(link);
        // The code is recorded only for a row that was accepted, which keeps rowCodes in step with
        // the visible rows.
        if (addComponent(row) != 0)
            break;
        rowCodes[rowCodeCount++] = code;
    }
    // Coming back from a category puts the focus on the row it was opened from.
    setFocus(true, categoryRow);
}

void FormInputBox2::buildCategory()
{
    LinkSmall* back = new LinkSmall(Locale::get(MSG_BACK)->text, false, LINK_PADDING, Font::getFont(1));
    back->flags |= LinkSmall::FLAG_BACK_ARROW;
    back->onChange(this, &FormInputBox2::linkClicked);
    // This has to be the first component, as pressOk takes the focused row minus 1 as the entry
    // number.
    addComponent(back);
    // The rows copy names and labels of the model's records.
    Model::startEditing();
    switch (category) {
    case CATEGORY_LOGIC:
        buildLogSwitch();
        break;
    case CATEGORY_ACCEL:
        buildGyro();
        break;
    case CATEGORY_SEQUENCER:
        buildSequencer();
        break;
    case CATEGORY_PPM:
        buildPPM();
        break;
    case CATEGORY_TRIM:
        buildTrim();
        break;
    case CATEGORY_TELEMETRY:
        buildMx();
        break;
    case CATEGORY_VOICE:
        buildVoice();
        break;
    case CATEGORY_APP:
        buildLua();
        break;
    case CATEGORY_FUNCTION:
        buildFunction();
        break;
    case CATEGORY_CHANNEL:
        buildChannel();
        break;
    case CATEGORY_FLIGHT_MODE:
        buildFlightMode();
        break;
    case CATEGORY_TIMER:
        buildTimer();
        break;
    default:
        break;
    }
    // Closes the access opened before the switch; a return from one of the cases would leave it
    // open.
    model->finishEditing(false);
    setFocus(true, 0);
}

Row* FormInputBox2::addEntry(short id, const char* name, const char* text, LiveValuebox* value,
                             const Image* picture, bool pictureSpace)
{
    Row* row = new Row();
    row->addComponent(new Label(name, false, TEXT_PADDING, Font::getFont(1)), NAME_WIDTH);
    // The spacer keeps the descriptions in one column when a row of a pictured category has no
    // picture, as for trims 5 and 6.
    if (picture)
        row->addComponent(iconBox(picture), PICTURE_WIDTH);
    else if (pictureSpace)
        row->addComponent(new Spacer(PICTURE_WIDTH, 1), PICTURE_WIDTH);
    row->addComponent(new Label(text, false, TEXT_PADDING, Font::getFont(0)), TEXT_WIDTH);
    if (value)
        row->addComponent(value);
    // Rows, ids and boxes stay index-parallel: an entry that one of them refuses is dropped.
    if (ids.append(id) != 0) {
        // The value box already belongs to the row at this point, so it is not deleted separately.
        delete row;
        return nullptr;
    }
    if (values.append(value) != 0) {
        // Takes back the id just stored; otherwise all later entries would pair an id with the
        // wrong box.
        ids.removeLast();
        delete row;
        return nullptr;
    }
    // Unlike the two failures above, the row must not be deleted again here; only the two vectors
    // are rolled back.
    if (addComponent(row) != 0) {  // the frame deleted the row
        ids.removeLast();
        values.removeLast();
        return nullptr;
    }
    return row;
}

void FormInputBox2::buildLogSwitch()
{
    // Missing switches get no row, but the id keeps the real index: if only index 3 is missing,
    // the fourth entry carries id 4.
    for (int i = 0; i < LOGIC_ROWS; ++i) {
        const LogicSwitch* l = model->getLogicSwitch(i);
        if (l)
            addEntry(short(i), l->shortName, l->label.text, new LiveValuebox(-100, 100, true));
    }
    // One more row follows the switches. It stands for SOURCE_MAX and has no live value, so the
    // refresh passes over it.
    String max(*Locale::get(MSG_LOG) /* "Log." */);
    max.append(" ");
    max.append(LOG_MAX_NAME);
    addEntry(SOURCE_MAX, max.text, "", nullptr, &Images::ConfirmSmall);
}

void FormInputBox2::buildGyro()
{
    // The text is put together in steps: rows 0 to 2 read "Axis: X" to "Axis: Z", rows 3 and 4 the
    // shake text, rows 5 and 6 "Axis X" with a double arrow to the left or right, and row 7
    // "X+Y+Z".
    for (int i = 0; i < ACCEL_ROWS; ++i) {
        String text;
        if (i < 3 || i == 5 || i == 6)
            text.assign(*Locale::get(MSG_AXIS) /* "Axis" */);
        if (i < 3) {
            text.append(": ");
            text.append(i == 0 ? "X" : i == 1 ? "Y" : "Z");
        } else if (i < 5) {
            text.assign(*Locale::get(MSG_SHAKE) /* "Shake L/R" */);
        } else if (i < 7) {
            text.append(" X ");
            text.append(i == 5 ? "\xC2\xAB\xC2\xAB" : "\xC2\xBB\xC2\xBB");
        } else {
            text.assign("X+Y+Z");
        }
        addEntry(short(i), ACCELR_NAMES[i], text.text, new LiveValuebox(-100, 100, true));
    }
}

void FormInputBox2::buildSequencer()
{
    for (int i = 0; i < SEQUENCER_ROWS; ++i) {
        // A missing sequencer still gets its row, with an empty description, so here entry number
        // and index stay equal.
        const Sequencer* q = model->getSequencer(i);
        addEntry(short(i), SEQUENCER_NAMES[i], q ? q->label.text : "", new LiveValuebox(-100, 100, true));
    }
}

void FormInputBox2::buildPPM()
{
    for (int i = 0; i < PPM_ROWS; ++i)
        addEntry(short(i), PPM_NAMES[i], Locale::get(MSG_PPM_INPUT)->text, new LiveValuebox(-100, 100, true));
}

void FormInputBox2::buildTrim()
{
    // Trims are shown as plain numbers without a percent sign, and liveValue does not scale them
    // either.
    for (int i = 0; i < TRIM_ROWS; ++i)
        addEntry(short(i), TRIM_NAMES[i], Locale::get(MSG_TRIM)->text, new LiveValuebox(-100, 100, false),
                 i < TRIM_PICTURES ? TRIM_IMAGES[i] : nullptr, true);
}

void FormInputBox2::buildMx()
{
    for (int i = 0; i < TELEMETRY_ROWS; ++i) {
        const TelemetryControl* c = model->getTelemetryControl(i);
        if (c)
            addEntry(short(i), c->shortName, c->label.text, new LiveValuebox(-100, 100, true));
    }
}

void FormInputBox2::buildVoice()
{
    // Commands count from 1, and the id is the command number itself. sourceOf subtracts 1 again,
    // so command 1 maps to SOURCE_VOICE_FIRST.
    for (int n = 1; n <= VOICE_ROWS; ++n)
        addEntry(short(n), VOICECMD_NAMES[n], config.voiceRecognition.labels[n],
                 new LiveValuebox(0, 100, false));
}

void FormInputBox2::buildLua()
{
    for (int i = 0; i < APP_ROWS; ++i) {
        // Slots without an active control stay in the list with an ellipsis as name, which keeps
        // the row number equal to the slot number.
        const LuaControl& c = model->luaCtrl[i];
        const char* name = (c.flags & LUACTRL_ACTIVE) ? c.shortName : Locale::get(MSG_ELLIPSIS)->text;
        addEntry(short(i), name, c.label.text, new LiveValuebox(-100, 100, true));
    }
}

void FormInputBox2::buildFunction()
{
    for (int i = 0; i < model->functions.count; ++i) {
        const ModelFunction& f = model->functions.data[i];
        // The code is checked before it is used as an index; one outside the table gives an empty
        // name but still a selectable row.
        const char* name = f.code >= 0 && f.code <= FUNC_LAST ? FUNC_NAMES[f.code] : "";
        addEntry(f.code, name, f.label.text, nullptr);
    }
    // Butterfly is offered in addition to the model's own function list, and only for aero models
    // with a wing type other than 0.
    if (model->modelType == MODEL_AERO && model->wingType != 0)
        addEntry(FUNCTION_BUTTERFLY, FUNC_NAMES[FUNCTION_BUTTERFLY], Locale::get(MSG_BUTTERFLY)->text,
                 nullptr);
}

void FormInputBox2::buildChannel()
{
    int count = config.channelCount;
    // Without the 24-channel flag a configured count of 24 is cut to 16, while a count of 12
    // stays.
    if (!(model->mixModeFlags & MIXMODE_24CH) && count > CHANNELS_WITHOUT_24CH)
        count = CHANNELS_WITHOUT_24CH;
    // Starting values for the limits, which getPercentLimits receives by pointer and may replace.
    int min = -100;
    int max = 100;
    config.getPercentLimits(&min, &max);
    for (int i = 0; i < count && i < int(sizeof CHANNEL_NAMES / sizeof CHANNEL_NAMES[0]); ++i) {
        const ModelServo* s = model->getServo(i);
        String label;
        // A missing servo passes -1 as its code, so the row is still listed, with whatever label
        // that code and the channel number yield.
        setServoLabel(model, s ? s->servoCode : -1, i, &label);
        addEntry(short(i), CHANNEL_NAMES[i], label.text, new LiveValuebox(min, max, true));
    }
}

void FormInputBox2::buildFlightMode()
{
    const int count = model->flightModeCount;
    // Modes 1.. in list order, then mode 0.
    for (int k = 1; k <= count; ++k) {
        // With three modes, k runs 1, 2, 3 and gives positions 1, 2, 0. With no modes the loop
        // body is not entered, so there is no division by 0.
        const int position = k % count;
        FlightMode* fm = model->getFlightMode(position);
        if (!fm || position >= int(sizeof FM_NAMES / sizeof FM_NAMES[0]))
            continue;
        // The stored id is the mode's own and not its position, because the two can differ.
        Row* row = addEntry(fm->id, FM_NAMES[position], fm->label.text, nullptr);
        // Mode 0 gets no switch view. The row is null when addEntry had to drop the entry.
        if (row && position != 0) {
            Inputbox* view = new Inputbox(&fm->sw, Font::getFont(0));
            view->disableFocus(true);
            row->addComponent(view);
        }
    }
}

void FormInputBox2::buildTimer()
{
    for (int i = 0; i < model->timers.count && i < int(sizeof TIMER_NAMES / sizeof TIMER_NAMES[0]); ++i) {
        const Timer& t = model->timers.data[i];
        // The name follows the list position, but the source is kept by timer id, which liveValue
        // uses to find the timer again.
        addEntry(t.id, TIMER_NAMES[i], t.label.text, new LiveValuebox(-100, 100, true));
    }
}

void FormInputBox2::sourceOf(int entry, int8_t* kind, short* id) const
{
    // An entry outside the list yields number 0 instead of reading past the vector.
    const short n = entry >= 0 && entry < ids.count ? ids.data[entry] : 0;
    *id = 0;
    // Two schemes are in use: the first eight categories put the number into the kind and leave
    // the id at 0, while the others share one kind per category and tell their sources apart by
    // id. The default also catches the category list, so callers must have a category open.
    switch (category) {
    case CATEGORY_LOGIC:
        *kind = int8_t(n);  // the row after the last logical switch holds SOURCE_MAX
        break;
    case CATEGORY_ACCEL:
        *kind = int8_t(SOURCE_ACCEL_FIRST + n);
        break;
    case CATEGORY_SEQUENCER:
        *kind = int8_t(SOURCE_SEQUENCER_FIRST + n);
        break;
    case CATEGORY_PPM:
        *kind = int8_t(SOURCE_PPM_FIRST + n);
        break;
    case CATEGORY_TRIM:
        *kind = int8_t(SOURCE_TRIM_FIRST + n);
        break;
    case CATEGORY_TELEMETRY:
        *kind = int8_t(SOURCE_TELEMETRY_FIRST + n);
        break;
    case CATEGORY_VOICE:
        *kind = int8_t(SOURCE_VOICE_FIRST - 1 + n);  // command n
        break;
    case CATEGORY_APP:
        *kind = int8_t(SOURCE_APP_FIRST + n);
        break;
    case CATEGORY_FUNCTION:
        *kind = SOURCE_FUNCTION;
        *id = n;
        break;
    case CATEGORY_CHANNEL:
        *kind = SOURCE_SERVO;
        *id = n;
        break;
    case CATEGORY_FLIGHT_MODE:
        *kind = SOURCE_FLIGHT_MODE;
        *id = n;
        break;
    default:
        *kind = SOURCE_TIMER;
        *id = n;
        break;
    }
}

void FormInputBox2::linkClicked(FormComponent*)
{
    // The clicked link is identified by the focused row, not by the parameter.
    const int row = focusedIndex;
    if (row < 0)
        return;
    if (category == CATEGORY_LIST) {
        if (row >= rowCodeCount)
            return;
        // From here until applyRebuild, category and the existing rows do not match; nothing may
        // combine ids with the category in between.
        category = rowCodes[row];
        categoryRow = row;
    } else {
        category = CATEGORY_LIST;  // "Back", the only link of a category
    }
    // Only a request is noted, as the link that is calling sits in one of the rows to be replaced.
    rebuild = true;
}

void FormInputBox2::showList(bool show)
{
    // The category is left as it is, so a list closed inside a category opens there again.
    setVisible(show);
    if (show && category == CATEGORY_LIST)
        setFocus(true, categoryRow);
}

void FormInputBox2::refreshValues()
{
    // One access spans the whole pass, so that liveValue can read the model's records for each row
    // without opening its own.
    Model::startEditing();
    for (int e = 0; e < values.count; ++e) {
        LiveValuebox* box = values.data[e];
        if (!box)
            continue;
        // Preset for the categories in which liveValue does not report a state; their boxes are
        // never veiled.
        bool enabled = true;
        box->setValue(liveValue(e, &enabled), true);
        box->greyed = !enabled;
    }
    model->finishEditing(false);
}

bool FormInputBox2::entryValue(int entry, int32_t* value, bool* greyed) const
{
    const LiveValuebox* box = entry >= 0 && entry < values.count ? values.data[entry] : nullptr;
    // Both outputs are left untouched when the entry is out of range or has no box.
    if (!box)
        return false;
    *value = box->value;
    *greyed = box->greyed;
    return true;
}

// Inside the model access.
int16_t FormInputBox2::liveValue(int entry, bool* enabled)
{
    // Not range-checked: refreshValues counts over values, which addEntry keeps as long as ids.
    const short n = ids.data[entry];
    switch (category) {
    case CATEGORY_LOGIC: {
        const LogicSwitch* l = model->getLogicSwitch(n);
        *enabled = l && (l->flags & LOGIC_ENABLED);
        // Division by 40 turns the range of 4000 into 100 percent and truncates, so an output of
        // 39 shows 0.
        return int16_t(l ? l->output / 40 : 0);
    }
    case CATEGORY_ACCEL:
        // The axis is read in the use currently set for the item, so the list shows what the item
        // would receive.
        return int16_t(model->accel.getAxis(uint8_t(n), proportional()) / 40);
    case CATEGORY_SEQUENCER: {
        Sequencer* q = model->getSequencer(n);
        return int16_t(q ? q->getValue(true) / 40 : 0);
    }
    case CATEGORY_PPM:
        return int16_t(Control::getPPMInput(uint8_t(n)) / 40);
    case CATEGORY_TRIM:
        // Already in the unit the row shows, hence no division by 40.
        return int16_t(model->getTrim(n, false, nullptr));
    case CATEGORY_TELEMETRY: {
        const TelemetryControl* c = model->getTelemetryControl(n);
        *enabled = c && (c->flags & TELCTRL_ENABLED);
        return c ? Model::toRelative(c->output) : 0;
    }
    case CATEGORY_VOICE:
        *enabled = (model->voiceRec.active >> n) & 1u;
        // Shows 100 for the command recognised last and 0 for the others. The enabled state comes
        // from bit n of the mask, with n counted from 1.
        return int16_t(config.voiceRecognition.recognised == n ? 100 : 0);
    case CATEGORY_APP: {
        const LuaControl& c = model->luaCtrl[n];
        *enabled = (c.flags & LUACTRL_ACTIVE) != 0;
        // The script's value is scaled by 4000 and limited before conversion: 0.5 becomes 2000,
        // and 1.5 becomes 6000 and is held at 4000.
        return Model::toRelative(clamp4000(std::lroundf(4000.0f * c.value)));
    }
    case CATEGORY_CHANNEL: {
        const ModelServo* s = model->getServo(n);
        // Rounded like the switch point text in the form, not truncated as for the logical
        // switches; a missing servo reads 0.
        return int16_t(roundedPercent(s ? s->getLastValue() : 0));
    }
    case CATEGORY_TIMER: {
        const Timer* t = model->getTimerById(n);
        return int16_t(roundedPercent(t ? t->getPropControlTime() : 0));  // a removed timer reads 0
    }
    default:
        // Functions and flight modes have no value box, so the refresh skips them before it gets
        // here.
        return 0;
    }
}
