#pragma once
// The attitude filter of the transmitter's accelerometer and gyro.

#include <cstdint>

// STAND-IN (attitude filter): FreeSixIMU holds only its state fields, all
// zero as before the filter's first init; there is no filter step yet.
class FreeSixIMU {
public:
    int32_t axisSigns[6] = {};  // accelerometer y, x, z; gyro for outputs 4, 3, 5
    float twoKp = 0.0f;
    float twoKi = 0.0f;
    float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f, q3 = 0.0f;
    float integralFBx = 0.0f, integralFBy = 0.0f, integralFBz = 0.0f;
    float sampleFreq = 0.0f;
    bool initialised = false;
};

extern FreeSixIMU imu;
