// Telling when the attitude filter's next step would change nothing.

#include "model/attituderest.h"

#include <cassert>
#include <cstring>
#include <initializer_list>

#include "model/control.h"
#include "model/freesiximu.h"
#include "model/model_accelerometer.h"

namespace {

// Every member is in the snapshot: a member added to either class must be added there too.
static_assert(sizeof(FreeSixIMU) == 68, "FreeSixIMU changed: update AttitudeRest::capture");
static_assert(sizeof(AccelerometerSetting) == 48,
              "AccelerometerSetting changed: update AttitudeRest::capture");

// Collects words; floats by their bits, so that -0 and +0 (which the filter's atan2 tells
// apart) differ, and a NaN equals itself.
class WordWriter {
public:
    explicit WordWriter(int32_t* to) : at(to) {}
    void put(int32_t v) { *at++ = v; }
    void put(float v)
    {
        int32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        *at++ = bits;
    }
    const int32_t* end() const { return at; }

private:
    int32_t* at;
};

}  // namespace

bool AttitudeRest::State::operator==(const State& other) const
{
    return std::memcmp(words, other.words, sizeof words) == 0;
}

void AttitudeRest::capture(const AccelerometerSetting& accel, State* s)
{
    WordWriter w(s->words);
    for (int32_t sign : imu.axisSigns)
        w.put(sign);
    for (float v : {imu.twoKp, imu.twoKi, imu.q0, imu.q1, imu.q2, imu.q3, imu.integralFBx, imu.integralFBy,
                    imu.integralFBz, imu.sampleFreq})
        w.put(v);
    w.put(static_cast<int32_t>(imu.initialised));
    for (const AccelAxis& a : accel.axes) {
        w.put(static_cast<int32_t>(a.filter));
        w.put(static_cast<int32_t>(a.rate));
        w.put(static_cast<int32_t>(a.deadZone));
        w.put(static_cast<int32_t>(a.neutral));
    }
    for (float v :
         {accel.angleX, accel.angleY, accel.angleZ, accel.lastZInput, accel.zAccumulator, accel.motionLevel})
        w.put(v);
    w.put(static_cast<int32_t>(accel.gestureCounter));
    w.put(static_cast<int32_t>(accel.gestureState));
    assert(w.end() == s->words + sizeof s->words / sizeof s->words[0]);
}

void AttitudeRest::runHeld(AccelerometerSetting& accel, short dt, Step step)
{
    State before;
    capture(accel, &before);
    if (known && before == last)
        return;
    step(accel, dt);
    capture(accel, &last);
    known = before == last;
}
