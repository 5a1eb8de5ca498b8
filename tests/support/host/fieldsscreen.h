#pragma once
// Test-only main screen "fields": one field of each kind in its own row (a choice edited in place,
// a choice through the picker, a file of 45, a clock time, a date and a text), and below them a
// two lines with the values read back through the fields' getters, so a frame tells what they hold.

#include "gui/form.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Selectbox;
class FileSelectbox;
class Timebox;
class Datebox;
class Textbox;

class FieldsScreen : public Form {
public:
    static constexpr int FILE_COUNT = 45;
    // Where the values line stands, relative to the form's client area; FONT_STD, colour role 1.
    static constexpr int VALUES_X = 20;
    static constexpr int VALUES_Y = 300;
    static constexpr int LINE_SPACING = 30;

    Selectbox* colour;
    Selectbox* mode;
    FileSelectbox* sound;
    Timebox* time;
    Datebox* date;
    Textbox* name;

    FieldsScreen();
    ~FieldsScreen() override;
    void printForm(DisplayAdapter* adapter) override;

    // The values the getters give, in two lines: "Red Heli file22.wav" and
    // "23:29:00 2025-01-31 Glider".
    String valuesLine(int line) const;

private:
    char fileNames[FILE_COUNT][16];
    const char* filePointers[FILE_COUNT];
};
