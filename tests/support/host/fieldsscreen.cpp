/*
 * Builds a form of six captioned input rows and prints beneath them two lines of text read back
 * from those same fields. The constructor fills the table of file names before it makes the field
 * that offers them. Each print draws the form first, then formats both lines afresh, and last
 * reports the screen as shown.
 */
#include "fieldsscreen.h"

#include "testscreens.h"

#include "gui/datebox.h"
#include "gui/fileselectbox.h"
#include "gui/font.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/theme.h"
#include "gui/timebox.h"

#include <cstdio>

namespace {

const char* const COLOURS[] = {"Red", "Green", "Blue", "Yellow"};
const char* const MODES[] = {"Aero", "Glider", "Heli", "Copter", "General", "Boat"};

void addRow(Form* form, const char* caption, FormComponent* field)
{
    Row* row = new Row();
    row->addComponent(new Label(caption, false, 5, FONT_STD));
    row->addComponent(field);
    form->addComponent(row);
}

}  // namespace

// The time is given in milliseconds: 12 * 3600000 + 30 * 60000 = 45000000, which is 12:30:00.
FieldsScreen::FieldsScreen()
    : colour(new Selectbox(COLOURS, 4, FONT_STD, false)), mode(new Selectbox(MODES, 6, FONT_STD, false)),
      sound(nullptr), time(new Timebox(false, 12 * 3600000 + 30 * 60000, FONT_STD)),
      date(new Datebox(2024, 2, 29, FONT_STD)), name(new Textbox(String("Glider"), 12, FONT_STD, false))
{
    // Entry 0 is a bare dash and the rest are numbered, so i = 22 gives "file22.wav", ten
    // characters that fit the 16-byte slot with their terminator.
    for (int i = 0; i < FILE_COUNT; ++i) {
        std::snprintf(fileNames[i], sizeof fileNames[i], i == 0 ? "-" : "file%02d.wav", i);
        filePointers[i] = fileNames[i];
    }
    sound = new FileSelectbox(filePointers, FILE_COUNT, FONT_STD);
    mode->picker = 1;
    addRow(this, "Colour", colour);
    addRow(this, "Model", mode);
    addRow(this, "Sound", sound);
    addRow(this, "Time", time);
    addRow(this, "Date", date);
    addRow(this, "Name", name);
}

FieldsScreen::~FieldsScreen() = default;

String FieldsScreen::valuesLine(int part) const
{
    char h = 0, m = 0, s = 0;
    bool negative = false;
    time->getValue(&negative, &h, &m, &s);
    unsigned short year = 0;
    unsigned char month = 0, day = 0;
    date->getValue(&year, &month, &day);
    // A null option text is printed as a dash, since %s needs a valid string.
    const char* c = colour->optionText(colour->index);
    const char* md = mode->optionText(mode->index);
    char line[200];
    if (part == 0)
        std::snprintf(line, sizeof line, "%s %s %s", c ? c : "-", md ? md : "-", sound->selectedValue());
    else
        std::snprintf(line, sizeof line, "%02d:%02d:%02d %04d-%02d-%02d %s", h, m, s, year, month, day,
                      name->text.text);
    return String(line);
}

void FieldsScreen::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    DisplayAdapter::PositionOffset o{0, 0};
    adapter->getPositionOffset(o);
    setColor(adapter, COLOR_TEXT);
    for (int i = 0; i < 2; ++i) {
        const String line = valuesLine(i);
        adapter->string(o.x + VALUES_X, o.y + VALUES_Y + i * LINE_SPACING, line.text, FONT_STD);
    }
    // Marked after the values are drawn, because a script's "ready" step waits for this mark.
    markTestScreenShown();
}
