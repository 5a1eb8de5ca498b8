#pragma once
// The fixture of the per-cycle tests: the current model made afresh, the controls read from
// the host positions, and the tick's model sequence (Model::runCycle) with its
// channel outputs kept.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/form.h"
#include "model/config.h"
#include "runtime/hostcontrols.h"
#include "runtime/standinlog.h"
#include "switchtest.h"

class CycleTest : public ::testing::Test {
protected:
    Model& m = config.model;
    Vector<short> out;

    void SetUp() override
    {
        Model fresh(24);
        m = fresh;
        config.trainerMode = TRAINER_OFF;
        // Sa, Sb and Sc are three-position switches.
        for (int i : {8, 9, 10})
            config.control.items[i].type = CONTROL_SWITCH3;
        resetHostPositions();
        timerButtonState = 0;
        packetTimeout2 = 5000;
        Form::setStatusMessage(static_cast<const char*>(nullptr), 0);
        StandInLog::clear();
    }
    void TearDown() override { EXPECT_FALSE(modelEditing); }

    // A function driven proportionally by control `control`; the reference stays valid while
    // functions are added in ascending code order.
    ModelFunction& addFunction(int16_t code, int control)
    {
        ModelFunction f = makeFunction(code);
        f.control = proportionalControl(control);
        EXPECT_EQ(m.addFunction(f), 0);
        return *m.getFunctionById(code);
    }
    FunctionSpec& shaping(int16_t code, int mode = 0)
    {
        return m.flightModes[mode].functionSpecs.data[m.getFunctionIndexById(code)];
    }

    // One tick's model part, as the form manager runs it.
    void cycle(short dt = 20) { config.model.runCycle(dt, out); }

    // The arguments of the recorded calls of one stand-in.
    static std::vector<int32_t> argsOf(const char* name)
    {
        std::vector<int32_t> args;
        for (uint32_t i = 0; i < StandInLog::size(); i++) {
            const StandInCall c = StandInLog::at(i);
            if (std::strcmp(c.name, name) == 0)
                args.push_back(c.arg);
        }
        return args;
    }

    std::vector<short> outputs() const { return std::vector<short>(out.data, out.data + out.count); }
};
