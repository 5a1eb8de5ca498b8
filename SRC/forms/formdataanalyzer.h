#pragma once

// The data analyzer of telemetry logs.

#include "forms/formdataselectlog.h"
#include "gui/formmanager.h"
#include "gui/standinform.h"
#include "runtime/telemetry.h"
#include "runtime/vector.h"
#include "telemetry/formdatagraph.h"
#include "telemetry/telemetryparser.h"

// STAND-IN (device layer): FormDataAnalyzer records its opening, shows its name and closes on F5 or
// Esc answering 0; Enter opens the log chooser and F4, once a log is picked, the graph of its first
// three sensors; no sensor is chosen and no setting kept
class FormDataAnalyzer : public StandInForm {
public:
    static constexpr uint16_t MAX_SENSORS = 200;

    FormDataAnalyzer() : StandInForm("FormDataAnalyzer", 0, {{KEY_5, 0, "Ok"}, {KEY_ESC, 0, nullptr}}) {}

    static Form* instance(void*) { return new FormDataAnalyzer(); }

    bool buttonClicked(ButtonCode code, int repeat) override
    {
        if (code == KEY_ENTER) {
            pickLog();
            return true;
        }
        if (code == KEY_4) {
            showGraph();
            return true;
        }
        return StandInForm::buttonClicked(code, repeat);
    }

private:
    void pickLog()
    {
        String path;
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormDataSelectLog(&path), true);
        if (manager->returnValue != 1)
            return;
        logPath.assign(path);
        sensors.clear();
        parser.getSensors(logPath.text, &sensors);
        graphed = 0;
        for (unsigned i = 0; i < sensors.count && graphed < 3; ++i)
            if (sensors.data[i].param != 0)  // device-name entries carry no values
                shown[graphed++] = sensors.data[i];
    }

    void showGraph()
    {
        if (graphed == 0)
            return;
        FormManager::instance()->addForm(new FormDataGraph(&logPath, &parser, &shown[0],
                                                           graphed > 1 ? &shown[1] : nullptr,
                                                           graphed > 2 ? &shown[2] : nullptr),
                                         true);
    }

    String logPath;
    TelemetryParser parser;
    Vector<Telemetry> sensors{MAX_SENSORS};
    Telemetry shown[3];
    int graphed = 0;
};
