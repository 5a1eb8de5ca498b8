/*
 * Builds one row of label, arrow and selection box for each of six quantities, every box starting
 * at the index the analyzer holds. A change in one box runs a shared callback that writes all six
 * indices back and marks the analyzer's settings as changed. Since choices are applied at once,
 * closing the screen has nothing left to store or undo. The analyzer is reached through a plain
 * pointer and must outlive this form.
 */
#include "forms/formdataanalyzerconfig.h"

#include "forms/formdataanalyzer.h"
#include "gui/font.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"

namespace {

constexpr uint8_t HELP_PAGE = 17;
constexpr int16_t UNIT_LABEL_WIDTH = 168;
// The literal is split because C is a hex digit: in one piece, the escape would swallow it and no
// longer fit a char.
constexpr const char* DEGREES_C = "[\xC2\xB0"
                                  "C]";  // "[°C]"

}  // namespace

FormDataAnalyzerConfig::FormDataAnalyzerConfig(FormDataAnalyzer* analyzer_) : analyzer(analyzer_)
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_DATA_ANALYZER));
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    // Both texts must be in place before buildMenu, which hands this array to the temperature box.
    temperatureOptions[0] = Locale::get(MSG_CELSIUS);
    temperatureOptions[1] = Locale::get(MSG_FAHRENHEIT);
    buildMenu();
}

FormDataAnalyzerConfig::~FormDataAnalyzerConfig()
{
}

Selectbox* FormDataAnalyzerConfig::addUnitRow(const char* unit, Selectbox* box, int current)
{
    Row* row = new Row();
    row->addComponent(new Label(unit, false, CAPTION_PADDING, Font::getFont(0)), UNIT_LABEL_WIDTH);
    row->addComponent(new Label(">>", false, CAPTION_PADDING, Font::getFont(1)));
    box->focusFlags |= FOCUS_STRETCH;
    // The index is set before the callback is attached: the callback reads all six boxes, and
    // those of later rows are still null while the menu is being built.
    box->setIndex(current);
    box->onChange(this, &FormDataAnalyzerConfig::selectedIndexChanged);
    row->addComponent(box);
    addComponent(row);
    return box;
}

void FormDataAnalyzerConfig::buildMenu()
{
    const Font_Enum font = Font::getFont(0);
    distBox = addUnitRow("[m]", new Selectbox(DistanceUnits, 5, font, true), analyzer->distUnit);
    speedBox = addUnitRow("[m/s]", new Selectbox(SpeedUnits, 5, font, true), analyzer->speedUnit);
    tempBox = addUnitRow(DEGREES_C, new Selectbox(temperatureOptions, 2, font, true), analyzer->tempUnit);
    pressBox = addUnitRow("[kPa]", new Selectbox(PressureUnits, 5, font, true), analyzer->pressUnit);
    volBox = addUnitRow("[ml]", new Selectbox(VolumeUnits, 5, font, true), analyzer->volUnit);
    flowBox = addUnitRow("[ml/min]", new Selectbox(FlowUnits, 4, font, true), analyzer->flowUnit);
}

void FormDataAnalyzerConfig::selectedIndexChanged(FormComponent*)
{
    // A box without a choice (never the case here) would leave its unit at the table's first entry.
    auto choice = [](const Selectbox* box) { return uint8_t(box->index > 0 ? box->index : 0); };
    analyzer->tempUnit = choice(tempBox);
    analyzer->distUnit = choice(distBox);
    analyzer->speedUnit = choice(speedBox);
    analyzer->pressUnit = choice(pressBox);
    analyzer->volUnit = choice(volBox);
    analyzer->flowUnit = choice(flowBox);
    analyzer->settingsChanged = true;
}

bool FormDataAnalyzerConfig::buttonClicked(ButtonCode code, int repeat)
{
    // The base form gets the key first; only a key it leaves unused can close the screen.
    return Form::buttonClicked(code, repeat) || closeOnKey5OrEsc(code);
}
