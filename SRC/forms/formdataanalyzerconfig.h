#pragma once

// The data analyzer's unit settings: the units in which it shows distances, speeds,
// temperatures, pressures, volumes and flows. Every change goes straight into the analyzer,
// which rebuilds its sensor list and saves its settings once this screen has closed.

#include "gui/form.h"

class FormDataAnalyzer;
class Selectbox;

class FormDataAnalyzerConfig : public Form {
public:
    explicit FormDataAnalyzerConfig(FormDataAnalyzer* analyzer);
    ~FormDataAnalyzerConfig() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    // The change callback of all six boxes: copies every choice into the analyzer.
    void selectedIndexChanged(FormComponent* box);
    void buildMenu();

    FormDataAnalyzer* analyzer;
    Selectbox* speedBox = nullptr;
    Selectbox* distBox = nullptr;
    Selectbox* pressBox = nullptr;
    Selectbox* volBox = nullptr;
    Selectbox* flowBox = nullptr;
    Selectbox* tempBox = nullptr;
    String* temperatureOptions[2];  // the texts of "Celsius" and "Fahrenheit"

private:
    Selectbox* addUnitRow(const char* unit, Selectbox* box, int current);
};
