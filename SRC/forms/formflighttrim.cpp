/*
 * Shows and edits the servo trims of the shown flight mode, with one row for each model function.
 * buildMenu creates the rows and a matching RowRecord for each, then setValues fills the boxes
 * from the flight mode. An edit is located through the list's focus, not through its sender:
 * changedCallback hands the row's whole set of boxes to writeSymmetric, and clearRow writes zeros
 * through writeEdit. TrimScope tells both whether the row is common to the flight modes. Rows,
 * records and functions must keep the same order, because one row number selects the function and
 * its functionSpecs entry.
 */
#include "forms/formflighttrim.h"

#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 28;
constexpr short SERVO_WIDTH = 62;
constexpr short SCOPE_WIDTH = 67;
// Must stay within int8_t (-128 to 127), because setTrim narrows the box value to that type.
constexpr int TRIM_LIMIT = 125;

// A servo trim of a function row in a flight mode; a flight mode without that row's record has
// none (reads 0, takes nothing). The tag is row * 4 + servo.
int8_t* trimOf(FlightMode& mode, int tag)
{
    // Tag 11, for example, gives row 11 / 4 = 2 and servo 11 % 4 = 3.
    const unsigned row = unsigned(tag / FormFlightTrim::MAX_SERVOS);
    if (row >= mode.functionSpecs.count)
        return nullptr;
    return &mode.functionSpecs[row].phTrim[tag % FormFlightTrim::MAX_SERVOS];
}

int32_t getTrim(const FlightMode& mode, int tag)
{
    // The const_cast only lets trimOf serve both reading and writing; nothing is changed through
    // the pointer here.
    const int8_t* trim = trimOf(const_cast<FlightMode&>(mode), tag);
    return trim ? *trim : 0;
}

void setTrim(FlightMode& mode, int tag, int32_t value)
{
    if (int8_t* trim = trimOf(mode, tag))
        *trim = int8_t(value);
}

// A function's trims as a scope group ("G-Trim"): common copies the row's servo trims.
class TrimScope : public ScopeGroup {
public:
    TrimScope(int row, int servos) : row(row), servos(servos) {}
    bool isCommon(Model& model) const override
    {
        const ModelFunction* f = model.getFunction(row);
        return f && (f->flags & FUNCTION_G_TRIM) != 0;
    }
    // The flag sits in the model's function and not in a flight mode, so a single bit decides for
    // all flight modes. The function's other flag bits are kept.
    void setCommon(Model& model, bool common) override
    {
        if (ModelFunction* f = model.getFunction(row))
            f->flags = uint8_t(common ? f->flags | FUNCTION_G_TRIM : f->flags & ~FUNCTION_G_TRIM);
    }
    // Copies only the servos the row has boxes for: row 1 with two servos copies tags 4 and 5 and
    // leaves 6 and 7 as they are.
    void copyValues(const FlightMode& from, FlightMode& to) override
    {
        for (int c = 0; c < servos; c++)
            setTrim(to, row * FormFlightTrim::MAX_SERVOS + c,
                    getTrim(from, row * FormFlightTrim::MAX_SERVOS + c));
    }

private:
    int row;
    int servos;
};

}  // namespace

FormFlightTrim::FormFlightTrim() : FineTuningForm(nullptr)
{
    // Stays set until the rows are built and filled, so that changedCallback ignores changes
    // raised meanwhile. styleKeys comes last because it asks for the focused row, which needs list
    // and records.
    updating = true;
    setSoftKeys({symKey(), servoDisplayKey(), textKey(MSG_CLEAR, SOFTKEY_TEXT), NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_FLIGHT_MODE_TRIM));
    addHeader();
    list = new Frame(-1, LIST_PADDING, true, false);
    list->onChange(this, &FormFlightTrim::indexChanged);
    addComponent(list);
    padding = 0;
    scrollable = 0;
    beginBuild();
    buildMenu();
    updating = false;
    styleKeys();
}

FormFlightTrim::~FormFlightTrim() = default;

void FormFlightTrim::addHeader()
{
    Row* header = new Row();
    header->disableFocus(true);
    const char* captions[MAX_SERVOS] = {"S1", "S2", "S3", "S4"};
    for (int c = 0; c < MAX_SERVOS; c++) {
        auto* caption = new Label(captions[c], true, TEXT_PADDING, Font::getFont(UI_FONT_BOLD));
        if (c == 0) {
            // The first caption takes the label column too, so each caption ends over its column.
            caption->focusFlags |= FOCUS_STRETCH;
            header->addComponent(caption);
        } else {
            header->addComponent(caption, SERVO_WIDTH);
        }
    }
    header->addComponent(new Spacer(SCOPE_WIDTH, 1), SCOPE_WIDTH);
    addComponent(header);
}

void FormFlightTrim::buildMenu()
{
    // The records point at boxes inside the rows removed below, so records and rows are emptied
    // together and refilled in the same order by addRow.
    records.clear();
    ValuesUpdate update(*this);
    // Has to be read before the rows are cleared, as it is the only note of where the focus was. A
    // negative value means that there is no focus to restore.
    const int remembered = list->focusedIndex;
    list->clearComponents();
    for (int f = 0; f < int(model->functions.count); f++)
        addRow(f);
    setValues();
    if (remembered >= 0)
        focusRowOrAbove(*list, remembered);
    list->jumpScroll();
}

void FormFlightTrim::addRow(int function)
{
    const ModelFunction& f = model->functions[unsigned(function)];
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    Row* row = new Row();
    auto* label = new Label(f.label.text, false, TEXT_PADDING, font);
    label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);

    RowRecord record = {};
    const int servos = model->getServoCount(f.code);
    // Keeps the count within the servos array: -1 becomes 0 and 6 becomes 4.
    record.servoCount = uint8_t(servos < 0 ? 0 : servos > MAX_SERVOS ? MAX_SERVOS : servos);
    for (int c = 0; c < MAX_SERVOS; c++) {
        if (c >= record.servoCount) {
            // The spacer keeps the columns aligned, and it keeps the scope button at child 5
            // however many servos the function has.
            row->addComponent(new Spacer(SERVO_WIDTH, 1), SERVO_WIDTH);
            continue;
        }
        auto* box = new Intbox32(-TRIM_LIMIT, TRIM_LIMIT, 0, 1, 4, Locale::get(MSG_PERCENT), font);
        box->flags |= Intbox32::FLAG_NO_ARROW;
        box->onChange(this, &FormFlightTrim::changedCallback);
        row->addComponent(box, SERVO_WIDTH);
        record.servos[c] = box;
    }
    record.scope = new Buttonbox(nullptr, &Images::Global, font);
    record.scope->onChange(this, &FormFlightTrim::globalLocalIndexChanged);
    row->addComponent(record.scope, SCOPE_WIDTH);
    list->addComponent(row);
    records.append(record);
}

void FormFlightTrim::setValues()
{
    ValuesUpdate update(*this);
    ModelAccessGuard access;
    FlightMode* mode = shownFlightMode();
    if (!mode)
        return;
    const int rows = int(records.count);
    const int specs = int(mode->functionSpecs.count);
    // A flight mode may hold fewer records than there are rows. With 10 rows and 8 records, rows 8
    // and 9 are left untouched.
    for (int r = 0; r < rows && r < specs; r++) {
        RowRecord& record = records[unsigned(r)];
        for (int c = 0; c < record.servoCount; c++)
            record.servos[c]->setValue(mode->functionSpecs[unsigned(r)].phTrim[c], true);
        showScope(record.scope, TrimScope(r, record.servoCount).isCommon(*model));
    }
}

int FormFlightTrim::focusedRow() const
{
    const int r = list->focusedIndex;
    return r >= 0 && r < int(records.count) ? r : -1;
}

// ---- edits ---------------------------------------------------------------------------------------

void FormFlightTrim::changedCallback(FormComponent*)
{
    if (updating)
        return;
    const int r = focusedRow();
    if (r < 0)
        return;
    RowRecord& record = records[unsigned(r)];
    // Child 2 is thus servo 1. The label gives -1 and the scope button, child 5, gives 4; the
    // range check below rejects both.
    const int s = list->children[unsigned(r)]->focusedIndex - 1;  // the label is child 0
    if (s < 0 || s >= record.servoCount)
        return;
    SymmetricValue values[MAX_SERVOS];
    // The whole row is passed, not just the changed box, because its trims form one symmetric set.
    // Only the first servoCount entries are filled, and s tells writeSymmetric which of them was
    // edited.
    for (int c = 0; c < record.servoCount; c++)
        values[c] = {record.servos[c], getTrim, setTrim, r * MAX_SERVOS + c};
    const bool common = TrimScope(r, record.servoCount).isCommon(*model);
    writeSymmetric(common, values, record.servoCount, s);
}

void FormFlightTrim::globalLocalIndexChanged(FormComponent*)
{
    const int r = focusedRow();
    if (r < 0)
        return;
    RowRecord& record = records[unsigned(r)];
    TrimScope group(r, record.servoCount);
    changeScope(record.scope, group);
}

// Needs a valid row, which buttonClicked checks. A function without servos has nothing to clear.
void FormFlightTrim::clearRow(int r)
{
    const RowRecord& record = records[unsigned(r)];
    if (record.servoCount == 0)
        return;
    const bool common = TrimScope(r, record.servoCount).isCommon(*model);
    writeEdit(common, [&](FlightMode& mode) {
        for (int c = 0; c < record.servoCount; c++)
            setTrim(mode, r * MAX_SERVOS + c, 0);
    });
    // writeEdit changes only the model, so the boxes have to be read again to show the zeros.
    setValues();
}

// ---- keys ----------------------------------------------------------------------------------------

void FormFlightTrim::styleKeys()
{
    // The key is taken anew from symKey() on each call, so after toggleSymKey this shows the new
    // state.
    softKey(F1) = symKey();
    softKey(F3).type = focusedRow() < 0 ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT;  // Clear
}

void FormFlightTrim::indexChanged(FormComponent*)
{
    styleKeys();
}

bool FormFlightTrim::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        toggleSymKey(F1);
        styleKeys();
        return true;
    case KEY_3:
        // Without a focused row nothing is cleared, but the key still counts as handled.
        if (focusedRow() >= 0)
            clearRow(focusedRow());
        return true;
    default:
        return handleCommonKey(code);
    }
}

bool FormFlightTrim::timerCallback()
{
    FineTuningForm::timerCallback();
    return true;
}
