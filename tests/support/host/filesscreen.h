#pragma once
// Test-only main screen "files": a row that opens the file chooser on "./Img" (pictures, with
// folders and deletion, as the image settings open it) and a telemetry field over the current
// model's picker lists; below them a line with the chosen path and the chosen item's label, so a
// frame tells what they hold.

#include "gui/form.h"
#include "runtime/displayeditem.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

class TelemetrySelectBox;

class FilesScreen : public Form {
public:
    // Where the values line stands, relative to the form's client area; FONT_STD, colour role 1.
    static constexpr int VALUES_X = 20;
    static constexpr int VALUES_Y = 300;

    String picture;  // the chooser's path
    Vector<String*> labels;
    Vector<TimerTelemList> items;
    TelemetrySelectBox* item;

    FilesScreen();
    ~FilesScreen() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // "<path> <item label>", "-" for an empty path.
    String valuesLine() const;
};
