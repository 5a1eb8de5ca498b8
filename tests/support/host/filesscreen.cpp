/*
 * Builds a two-row form whose first row has only a caption and opens a file chooser on Enter,
 * while the second selects among telemetry labels gathered for the current model. The chooser gets
 * the address of the path member, and each print rebuilds the values line from that member and the
 * current selection.
 */
#include "filesscreen.h"

#include "testscreens.h"

#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/telemetryselectbox.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/telemetrylists.h"

FilesScreen::FilesScreen() : picture("./Img"), item(nullptr)
{
    // Both lists must be filled before the select box is built from them.
    appendTelemetry(&config.model, labels, items, TELLIST_EMPTY | TELLIST_TRANSMITTER | TELLIST_TIMERS);
    item = new TelemetrySelectBox(items, labels, FONT_STD, false);
    item->setIndex(0);
    Row* choose = new Row();
    choose->addComponent(new Label("Picture", false, 5, FONT_STD));
    addComponent(choose);
    Row* show = new Row();
    show->addComponent(new Label("Show", false, 5, FONT_STD));
    show->addComponent(item);
    addComponent(show);
}

FilesScreen::~FilesScreen()
{
    // The vector holds plain pointers, so its strings are deleted one by one.
    for (unsigned i = 0; i < labels.count; ++i)
        delete labels.data[i];
}

bool FilesScreen::buttonClicked(ButtonCode code, int repeat)
{
    // Enter is consumed only on the first row; on the second it reaches the form's own handling.
    if (code == KEY_ENTER && focusedIndex == 0) {
        FormManager::instance()->addForm(
            new FormSelectFile(&picture, "jpg,jpeg,png", true, false, false, true), true);
        return true;
    }
    return Form::buttonClicked(code, repeat);
}

String FilesScreen::valuesLine() const
{
    String line(picture.length ? picture.text : "-");
    line.append(' ');
    const char* label = item->optionText(item->index);
    line.append(label ? label : "-");
    return line;
}

void FilesScreen::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    DisplayAdapter::PositionOffset o{0, 0};
    adapter->getPositionOffset(o);
    setColor(adapter, COLOR_TEXT);
    const String line = valuesLine();
    adapter->string(o.x + VALUES_X, o.y + VALUES_Y, line.text, FONT_STD);
    markTestScreenShown();
}
