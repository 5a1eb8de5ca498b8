#include "forms/formaccelerometer.h"

#include <cmath>
#include <cstdio>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/control.h"
#include "model/freesiximu.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

namespace {

constexpr uint8_t HELP_PAGE = 2;

constexpr int LIVE_WIDTH = 168;  // the right part beside the rows
constexpr int GROUP_SPACE = 10;
constexpr int FIELD_SPACE = 10;
constexpr int MARGIN = 5;
constexpr int LABEL_HEIGHT = 20;
constexpr int HORIZONT_HEIGHT = 14;
// The attitude view, from the plot's left reference.
constexpr int PLOT_LEFT = 20;
constexpr int PLOT_TOP = 30;
constexpr int PLOT_SIZE = 140;
constexpr int BAR_WIDTH = 30;
constexpr int BAR_OFFSETS[4] = {170, 220, 255, 290};  // accelerometer Z, gyro dX, dY, dZ
constexpr int ANGLES_TOP = 210;
constexpr int ANGLE_VALUE_X = 100;
constexpr int MARKER_HALF = 7;
constexpr int MARKER_INSET = MARKER_HALF + 1;

int even(int v)
{
    return v & ~1;
}

// The value, or a plain zero where it prints as zero in 1/scale steps: no "-0.00".
double unsignedZero(float value, double scale)
{
    return std::round(double(value) * scale) == 0.0 ? 0.0 : double(value);
}

// The framed, even-sized area of a plot or bar, in screen coordinates.
struct PlotBox {
    int x, y, w, h;
};

PlotBox framePlot(DisplayAdapter* adapter)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const PlotBox box{o.x, o.y, even(adapter->getWidth()), even(adapter->getHeight())};
    Form::setColor(adapter, COLOR_TEXT);
    adapter->rectangle(box.x, box.y, box.w, box.h);
    return box;
}

void drawText(DisplayAdapter* adapter, int x, int y, const char* text, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + x, o.y + y, text, font);
}

// A child viewport at (x, y) of w x h in the parent's local coordinates.
void placeArea(DisplayAdapter& area, int x, int y, int w, int h)
{
    area.setDimensions(x, y, w, h);
}

}  // namespace

FormAccelerometer::FormAccelerometer() : model(&config.model)
{
    setTitle(Locale::get(MSG_ACCELEROMETER));
    setSoftKeys({iconKey(Images::Refresh), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    buildMenu();
    setValues();
}

void FormAccelerometer::addRow(FormComponent* row)
{
    if (rowCount < static_cast<int>(sizeof rows / sizeof rows[0]))
        rows[rowCount++] = row;
    addComponent(row);
}

Intbox32* FormAccelerometer::makeField(int min, int max, int initial, uint8_t width, const String* unit)
{
    Intbox32* f = new Intbox32(min, max, initial, 1, width, const_cast<String*>(unit), Font::getFont(0));
    f->onChange(this, &FormAccelerometer::selectedIndexChanged);
    return f;
}

// A caption row "<caption> [x,y,z]" and a row of the three axis fields.
void FormAccelerometer::addAxisRows(uint16_t caption, Field first, int max, int initial, uint8_t width,
                                    const String* unit)
{
    Row* label = new Row();
    label->addComponent(new Label(Locale::get(caption)->text, false, MARGIN, Font::getFont(1)));
    label->addComponent(new Label("[x,y,z]", false, MARGIN, Font::getFont(1)));
    label->disableFocus(true);
    addRow(label);
    Row* row = new Row();
    for (int i = 0; i < 3; i++) {
        fields[first + i] = makeField(0, max, initial, width, unit);
        row->addComponent(fields[first + i]);
        row->addComponent(new Spacer(FIELD_SPACE, 1));
    }
    addRow(row);
}

void FormAccelerometer::buildMenu()
{
    const String* percent = Locale::get(MSG_PERCENT);
    addAxisRows(MSG_FILTERING, FILTER_X, 10, 1, 2, nullptr);
    addRow(new Spacer(1, GROUP_SPACE));
    addAxisRows(MSG_SENSITIVITY, RATE_X, 400, 100, 3, percent);
    addRow(new Spacer(1, GROUP_SPACE));
    addAxisRows(MSG_DEAD_ZONE, DEADZONE_X, 100, 0, 3, percent);
    addRow(new Spacer(1, GROUP_SPACE));
    Row* pitch = new Row();
    pitch->addComponent(new Label(Locale::get(MSG_PITCH_OFFSET)->text, false, MARGIN, Font::getFont(1)));
    fields[PITCH_OFFSET] = makeField(-90, 90, 0, 3, Locale::get(MSG_DEGREES));
    pitch->addComponent(fields[PITCH_OFFSET]);
    addRow(pitch);
}

void FormAccelerometer::setValues()
{
    updating = true;
    Model::startEditing();
    for (int i = 0; i < 3; i++) {
        const AccelAxis& a = model->accel.axes[i];
        fields[FILTER_X + i]->setValue(a.filter, true);
        fields[RATE_X + i]->setValue(a.rate, true);
        fields[DEADZONE_X + i]->setValue(a.deadZone, true);
    }
    fields[PITCH_OFFSET]->setValue(model->accel.axes[0].neutral, true);
    model->finishEditing(false);
    updating = false;
}

void FormAccelerometer::writeValues()
{
    Model::startEditing();
    for (int i = 0; i < 3; i++) {
        AccelAxis& a = model->accel.axes[i];
        a.rate = static_cast<uint16_t>(fields[RATE_X + i]->value);
        a.filter = static_cast<uint8_t>(fields[FILTER_X + i]->value);
        a.deadZone = static_cast<uint8_t>(fields[DEADZONE_X + i]->value);
        a.neutral = 0;
    }
    // The pitch offset is kept with the x axis; the run-time step adds it to the Y angle.
    model->accel.axes[0].neutral = static_cast<int8_t>(fields[PITCH_OFFSET]->value);
    model->finishEditing(true);
}

void FormAccelerometer::selectedIndexChanged(FormComponent*)
{
    if (!updating)
        writeValues();
}

bool FormAccelerometer::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        attitudeView = !attitudeView;
        for (int i = 0; i < rowCount; i++)
            rows[i]->setVisible(!attitudeView);
        softKey(F1).type = attitudeView ? SOFTKEY_ICON_EDIT : SOFTKEY_ICON_ALT;
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}

// ---- drawing -------------------------------------------------------------------------------------

void FormAccelerometer::printForm(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int h = adapter->getHeight();
    fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
    setColor(adapter, COLOR_TEXT);
    DisplayAdapter rowsArea(adapter);
    placeArea(rowsArea, 0, 0, w - LIVE_WIDTH, h);
    printComponent(&rowsArea, false);
    if (attitudeView)
        printAttitudeView(adapter);
    else
        printLiveView(adapter);
}

// The model's stored angles: a cross plot of the two tilts and a bar of the heading.
void FormAccelerometer::printLiveView(DisplayAdapter* adapter)
{
    const int w = adapter->getWidth();
    const int left = w - LIVE_WIDTH;
    const Font_Enum font = Font::getFont(0);
    const int size = even(LIVE_WIDTH - 2 * MARGIN);
    const int top = LABEL_HEIGHT + MARGIN;
    const int line = Font::getFontHeight(font);
    const int labelWidth = Font::getFontWidth(font, "GZ", 2) + MARGIN;
    // GY above the plot, GX below it, GZ beside the heading bar under that.
    setColor(adapter, COLOR_TEXT);
    drawText(adapter, w - MARGIN - Font::getFontWidth(font, "GY", 2), MARGIN, "GY", font);
    drawText(adapter, w - MARGIN - Font::getFontWidth(font, "GX", 2), top + size, "GX", font);
    const int barTop = top + size + line;
    drawText(adapter, w - labelWidth, barTop + (HORIZONT_HEIGHT - line) / 2, "GZ", font);
    const AccelerometerSetting& a = model->accel;
    DisplayAdapter plot(adapter);
    placeArea(plot, left + MARGIN, top, size, size);
    printControl2D(static_cast<int>(a.angleX * 100.0f / 2.0f), static_cast<int>(a.angleY * 100.0f / 2.0f),
                   &plot);
    DisplayAdapter bar(adapter);
    placeArea(bar, left + MARGIN, barTop, size - labelWidth, HORIZONT_HEIGHT);
    printControl1DHorizont(static_cast<int>(a.angleZ * 100.0f / 5.0f), &bar);
}

// The filter's own angles and the raw inputs: a cross plot of accelerometer x against y, bars of
// accelerometer z and the three gyro rates, and the angles with the real acceleration.
void FormAccelerometer::printAttitudeView(DisplayAdapter* adapter)
{
    const Font_Enum font = Font::getFont(0);
    setColor(adapter, COLOR_TEXT);
    drawText(adapter, PLOT_LEFT - 15, PLOT_TOP, "Y", font);
    drawText(adapter, PLOT_LEFT + PLOT_SIZE - 10, PLOT_TOP + PLOT_SIZE + 2, "X", font);
    DisplayAdapter plot(adapter);
    placeArea(plot, PLOT_LEFT - MARKER_INSET, PLOT_TOP - MARKER_INSET, PLOT_SIZE + 2 * MARKER_INSET,
              PLOT_SIZE + 2 * MARKER_INSET);
    printControl2D(Control::getAccelInput(0), Control::getAccelInput(1), &plot);
    const char* names[4] = {"Z", "dX", "dY", "dZ"};
    const int values[4] = {Control::getAccelInput(2), Control::getGyroInput(0), Control::getGyroInput(1),
                           Control::getGyroInput(2)};
    for (int i = 0; i < 4; i++) {
        setColor(adapter, COLOR_TEXT);
        // A whole line above the bar, so that no glyph reaches its frame.
        drawText(adapter, PLOT_LEFT + BAR_OFFSETS[i], PLOT_TOP - Font::getFontHeight(font), names[i], font);
        DisplayAdapter bar(adapter);
        placeArea(bar, PLOT_LEFT + BAR_OFFSETS[i], PLOT_TOP, BAR_WIDTH, PLOT_SIZE);
        printControl1D(values[i], &bar);
    }
    printAngleLines(adapter, 0, ANGLES_TOP);
}

void FormAccelerometer::printAngleLines(DisplayAdapter* adapter, int x, int y)
{
    const Font_Enum font = Font::getFont(0);
    const int lineHeight = Font::getFontHeight(font);
    float angles[3];
    imu.getYawPitchRoll(angles);
    float raw[3];
    for (uint8_t i = 0; i < 3; i++)
        raw[i] = static_cast<float>(Control::getAccelInput(i));
    float real[3];
    imu.getRealAccel(real, raw);
    const char* names[3] = {"Alpha:", "Beta:", "Gamma:"};
    setColor(adapter, COLOR_TEXT);
    for (int i = 0; i < 3; i++) {
        char text[48];
        int n = std::snprintf(text, sizeof text, "%.2f\xC2\xB0 %.3f", unsignedZero(angles[i], 100.0),
                              unsignedZero(real[i] / 2.0f / 1000.0f, 1000.0));
        if (i == 2 && n > 0 && n < static_cast<int>(sizeof text))
            std::snprintf(text + n, sizeof text - n, " %02d", model->accel.gestureState);
        drawText(adapter, x + MARGIN, y + i * lineHeight, names[i], font);
        drawText(adapter, x + ANGLE_VALUE_X, y + i * lineHeight, text, font);
    }
}

void FormAccelerometer::printControl2D(int x, int y, DisplayAdapter* adapter)
{
    // Inset so that a marker at an edge (one past the frame's last pixel) is drawn whole.
    DisplayAdapter inner(adapter);
    inner.setDimensions(MARKER_INSET, MARKER_INSET, adapter->getWidth() - 2 * MARKER_INSET,
                        adapter->getHeight() - 2 * MARKER_INSET);
    const PlotBox b = framePlot(&inner);
    adapter->hLineOrdered(b.x, b.x + b.w - 1, b.y + b.h / 2);
    adapter->vLineOrdered(b.y, b.y + b.h - 1, b.x + b.w / 2);
    const int px = b.x + b.w / 2 + (b.w / 2) * clamp4000(x) / 4000;
    const int py = b.y + b.h / 2 - (b.h / 2) * clamp4000(y) / 4000;
    setColor(adapter, COLOR_BACKGROUND);
    adapter->filledRectangle(px - 3, py - 3, 7, 7);
    setColor(adapter, COLOR_FOCUS);
    adapter->hLineOrdered(px - MARKER_HALF, px + MARKER_HALF, py);
    adapter->vLineOrdered(py - MARKER_HALF, py + MARKER_HALF, px);
    adapter->filledRectangle(px - 1, py - 1, 3, 3);
    adapter->circle(px, py, 5);
}

void FormAccelerometer::printControl1D(int v, DisplayAdapter* adapter)
{
    const PlotBox b = framePlot(adapter);
    setColor(adapter, COLOR_FOCUS);
    const int centre = b.y + b.h / 2;
    const int len = (b.h / 2) * clamp4000(v) / 4000;
    if (len > 0)
        adapter->filledRectangle(b.x + 1, centre - len, b.w - 2, len);
    else if (len < 0)
        adapter->filledRectangle(b.x + 1, centre, b.w - 2, -len);
    else
        adapter->hLineOrdered(b.x + 1, b.x + b.w - 2, centre);
}

void FormAccelerometer::printControl1DHorizont(int v, DisplayAdapter* adapter)
{
    const PlotBox b = framePlot(adapter);
    setColor(adapter, COLOR_FOCUS);
    const int centre = b.x + b.w / 2;
    const int len = (b.w / 2) * clamp4000(v) / 4000;
    if (len > 0)
        adapter->filledRectangle(centre, b.y + 1, len, b.h - 2);
    else if (len < 0)
        adapter->filledRectangle(centre + len, b.y + 1, -len, b.h - 2);
    setColor(adapter, COLOR_TEXT);
    adapter->vLineOrdered(b.y, b.y + b.h - 1, centre);
}
