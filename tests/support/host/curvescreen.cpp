/*
 * Builds a fixed screen of three stacked editors and charts with known values, and reports it as
 * shown once it has been printed.
 */
#include "curvescreen.h"

#include "testscreens.h"

#include "gui/balancebox.h"
#include "gui/chartbox.h"
#include "gui/curvebox.h"
#include "gui/font.h"

namespace {

// The five-point curve fills the first five entries; the other four stay zero.
const signed char FIVE[9] = {-100, -50, 0, 50, 100, 0, 0, 0, 0};

}  // namespace

CurveScreen::CurveScreen()
    : curve(new Curvebox(FONT_STD)), balance(new Balancebox(FONT_STD)),
      chart(new Chartbox(String("Y:2;$H;$L;X:2;1;3;"), 3, 440, CHART_HEIGHT, FONT_STD))
{
    curve->setValues(CURVE_5_POINT, FIVE, FIVE);
    curve->setPoint(2000, 1000);
    addComponent(curve);
    addComponent(balance);
    chart->setRange(0, 100);
    const short values[3] = {30, 100, 60};
    for (unsigned char i = 0; i < 3; ++i)
        chart->updateValueData(i, values[i]);
    addComponent(chart);
}

void CurveScreen::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    // Comes after the base class has printed, so the mark is not set before the drawing.
    markTestScreenShown();
}
