#pragma once
// The fixture of the output-stage tests: functions with preset run-time outputs on the current
// model, servos with chosen codes, and one run of Model::loadOutputs on flight mode 1.

#include <initializer_list>
#include <vector>

#include "cycletest.h"

// A function's code and the run-time values the output stage reads.
struct FunctionOutput {
    int16_t code;
    int16_t output;
    int16_t mirrored;
};

class OutputsTest : public CycleTest {
protected:
    FlightMode& fm() { return m.flightModes[0]; }

    // Adds the functions, then presets their outputs (adding re-sorts the list).
    void functions(std::initializer_list<FunctionOutput> list)
    {
        for (const FunctionOutput& f : list) {
            if (!m.getFunctionById(f.code)) {
                ModelFunction fn = makeFunction(f.code);
                EXPECT_EQ(m.addFunction(fn), 0) << f.code;
            }
        }
        for (const FunctionOutput& f : list) {
            ModelFunction* fn = m.getFunctionById(f.code);
            ASSERT_NE(fn, nullptr);
            fn->output = f.output;
            fn->mirroredOutput = f.mirrored;
        }
    }
    ModelFunction& function(int16_t code) { return *m.getFunctionById(code); }
    FunctionSpec& specOf(int16_t code) { return fm().functionSpecs.data[m.getFunctionIndexById(code)]; }

    // Servos 0.. carry the codes, the others none; one output pass; the values of those servos.
    std::vector<short> load(const std::vector<int16_t>& codes)
    {
        for (unsigned i = 0; i < m.servos.count; i++)
            m.servos.data[i].servoCode = i < codes.size() ? codes[i] : -1;
        Model::startEditing();
        out.clear();
        m.loadOutputs(out, &fm(), false, 20);
        m.finishEditing(false);
        EXPECT_EQ(out.count, m.servos.count);
        return std::vector<short>(out.data, out.data + (codes.size() < out.count ? codes.size() : out.count));
    }
};
