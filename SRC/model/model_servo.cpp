// The servo stage of one output channel: sequencer override, test sweep, travel with the trim
// by trim mode, reversing, centre offset, the flight-mode fade, the slow-down, the balance curve
// and the end-point limits.

#include <cstdint>

#include "model/curvetable.h"
#include "model/model.h"
#include "model/servostage.h"
#include "runtime/utils.h"

int16_t ModelServo::applyCurve(int16_t x) const
{
    return BalanceCurve::apply(curve, x);
}

void ModelServo::startServoTest(int16_t cycle)
{
    testCycle = cycle;
    flags |= SERVO_TEST_RUNNING | SERVO_SWEEP_UP;
    sweepPosition = 0;
}

void ModelServo::stopServoTest()
{
    testCycle = 0;
    flags = static_cast<uint8_t>((flags & ~SERVO_TEST_RUNNING) | SERVO_SWEEP_UP);
    sweepPosition = 0;
}

int16_t ModelServo::getValue(Model* model, int16_t code, int16_t value, int16_t dt, int16_t fadeTime,
                             bool modeChanged)
{
    if (model)
        model->replaceServoOutput(outputIndex, &value);
    return runStage(value, dt, fadeTime, modeChanged, model && model->getServoCount(code) >= 2, nullptr);
}

int16_t ModelServo::runStage(int16_t value, int16_t dt, int16_t fadeTime, bool modeChanged, bool sharedFade,
                             const BalanceCurve* balance)
{
    return runServoStage(
        *this, servoSettingsOf(*this, dt), value, dt, [fadeTime] { return fadeTime; }, modeChanged,
        sharedFade, balance);
}
