#pragma once

// The model the symmetric-set screens' tests build: an aero model of a given wing and tail type
// with its aileron, elevator and rudder functions (and a gear function driving no servo), two
// flight modes, the second switched on by Sa up. Built after the harness, which restores the
// firmware's start state.

#include "../model/modeltest.h"
#include "../model/switchtest.h"
#include "formharness.h"
#include "forms/finetuning.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"

#include <initializer_list>

namespace symset {

constexpr int SA = 8;

struct AeroModel {
    formharness::Harness h;

    AeroModel(int32_t wingType, int32_t tailType,
              std::initializer_list<int16_t> codes = {FUNC_AILERON, FUNC_ELEVATOR, FUNC_RUDDER, FUNC_GEAR})
    {
        Model& m = config.model;
        m.modelType = MODEL_AERO;
        m.wingType = wingType;
        m.tailType = tailType;
        m.gearServos = 0;
        m.flightModeCount = 1;
        m.clearFunctions();
        for (int16_t code : codes) {
            ModelFunction f = makeFunction(code);
            m.addFunction(f);
        }
        addFlightModeOnSwitch(m, SA);
        SymmetricDisplay = true;
        modelAccessErrors = 0;
    }
    ~AeroModel() { config.control.items[SA].type = CONTROL_NONE; }

    static FlightMode& mode(int i) { return config.model.flightModes[i]; }
    // The row of a function in the function list; -1 when the model has none.
    static int rowOf(int16_t code) { return config.model.getFunctionIndexById(code); }
};

}  // namespace symset
