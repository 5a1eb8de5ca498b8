#pragma once

// The model of the curve-screen tests, built in the test: functions with labels, one or two
// flight modes (the second switched on by Sa), each flight mode's curves told apart, and the
// helpers that read what a screen stored.

#include "../model/switchtest.h"
#include "formharness.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/hostcontrols.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace curvetest {

constexpr int SA = 8;

struct Fixture {
    formharness::Harness h;

    // Functions (code, label) in that order; `modes` flight modes, every curve a 3-point curve
    // whose middle point is 10 x the flight mode's index; "G-Curve" set as `common` says.
    Fixture(std::initializer_list<std::pair<int16_t, const char*>> functions, int modes, bool common)
    {
        Model& m = config.model;
        m.clearFunctions();
        m.mixesMain.clear();
        m.flightModeCount = 1;
        for (const auto& f : functions) {
            ModelFunction added;
            added.code = f.first;
            added.label.assign(f.second);
            m.addFunction(added);
        }
        for (unsigned i = 0; i < m.functions.count; i++) {
            ModelFunction& f = m.functions.data[i];
            f.flags = uint8_t(common ? f.flags | FUNCTION_G_CURVE : f.flags & ~FUNCTION_G_CURVE);
        }
        m.flightModeCount = uint8_t(modes);
        for (int i = 1; i < modes; i++) {
            m.flightModes[i] = m.flightModes[0];
            m.flightModes[i].id = int16_t(i);
        }
        for (int i = 0; i < modes; i++)
            for (unsigned k = 0; k < m.functions.count; k++)
                setCurve(m.flightModes[i].functionSpecs[k], CURVE_3_POINT, int8_t(10 * i));
        config.control.items[SA].type = CONTROL_SWITCH3;
        setHostPosition(SA, -4000);
        if (modes > 1)
            m.flightModes[1].sw = controlSwitch(SA, 4000);
        m.actualFlightMode = 0;
        modelAccessErrors = 0;
    }
    ~Fixture() { config.control.items[SA].type = CONTROL_NONE; }

    template<class Record> static void setCurve(Record& r, CurveType type, int8_t middle)
    {
        const int8_t xs[9] = {-100, 0, 100};
        const int8_t ys[9] = {-100, middle, 100};
        r.curveType = type;
        std::memcpy(r.pointsIn, xs, sizeof xs);
        std::memcpy(r.pointsOut, ys, sizeof ys);
    }

    // The curve settings of two records are the same (type, points, flags, delays where kept).
    template<class Record> static bool sameCurve(const Record& a, const Record& b)
    {
        return a.curveType == b.curveType && std::memcmp(a.pointsIn, b.pointsIn, sizeof a.pointsIn) == 0
            && std::memcmp(a.pointsOut, b.pointsOut, sizeof a.pointsOut) == 0;
    }
    static bool sameSettings(const FunctionSpec& a, const FunctionSpec& b)
    {
        return sameCurve(a, b) && a.flags == b.flags && a.delayPos == b.delayPos && a.delayNeg == b.delayNeg;
    }
    static bool sameMix(const FunctionMix& a, const FunctionMix& b)
    {
        return sameCurve(a, b) && a.smoothCurve == b.smoothCurve;
    }

    static FunctionSpec& settingsOf(int mode, int function)
    {
        return config.model.flightModes[mode].functionSpecs[unsigned(function)];
    }

    // Flight mode 1 becomes the active one on the next tick.
    static void switchToSecond() { setHostPosition(SA, 4000); }
};

}  // namespace curvetest
