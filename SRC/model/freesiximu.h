#pragma once
// The attitude filter of the transmitter's accelerometer and gyro: a complementary filter for an
// IMU without magnetometer. A unit quaternion is integrated from the rotation rates, and the rates
// are corrected by a proportional-integral feedback of the angle between the measured and the
// estimated gravity. Firmware thread only.

#include <cstdint>

class AccelerometerSetting;

// The sensors as one step reads them: the accelerometer's raw readings and the gyro's after its
// dead band, each axis as the transmitter gives it.
struct SensorReadings {
    float accel[3];
    float gyro[3];

    static SensorReadings read();
};

class FreeSixIMU {
public:
    int32_t axisSigns[6] = {};  // accelerometer y, x, z; gyro for outputs 4, 3, 5
    float twoKp = 0.0f;         // proportional gain
    float twoKi = 0.0f;         // integral gain
    float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f, q3 = 0.0f;
    float integralFBx = 0.0f, integralFBy = 0.0f, integralFBz = 0.0f;
    float sampleFreq = 0.0f;  // Hz
    bool initialised = false;

    // Once; later calls keep the estimate in progress.
    void init();
    // v[0..2] the accelerometer, v[3..5] the rotation rates in degrees per second.
    void getValues(float* v) const;
    void getValues(float* v, const SensorReadings& r) const;
    // One filter step of dt ms from the transmitter's inputs.
    void update(int dt);
    void update(int dt, const SensorReadings& r);
    // A cycle's step: init, the filter step, then the accelerometer's axes from its angles, with
    // the sensors read and the gravity direction made once.
    void step(AccelerometerSetting& accel, int dt);
    // The filter step: rates in rad/s; the magnetometer arguments are not used.
    void AHRSupdate(float gx, float gy, float gz, float ax, float ay, float az, float mx, float my, float mz);
    // out[0], out[1]: the two tilt angles, out[2]: the heading; radians or degrees. The forms with
    // `g` take the current estimate's gravity direction as gravity() gives it: a step that needs it
    // again makes it once.
    void getYawPitchRollRad(float* out) const;
    void getYawPitchRoll(float* out) const;
    void getYawPitchRoll(float* out, const float* g) const;
    // The gravity direction of quaternion q[0..3], and of the current estimate.
    static void getGravity(float* g, const float* q)
    {
        g[0] = 2.0f * (q[1] * q[3] - q[0] * q[2]);
        g[1] = 2.0f * (q[0] * q[1] + q[2] * q[3]);
        g[2] = q[0] * q[0] - q[1] * q[1] - q[2] * q[2] + q[3] * q[3];
    }
    void gravity(float* g) const
    {
        const float q[4] = {q0, q1, q2, q3};
        getGravity(g, q);
    }
    // raw + 2000 x the gravity direction of the current estimate (or g), per axis; 2000 is the
    // accelerometer's reading of 1 g.
    void getRealAccel(float* out, const float* raw) const;
    static void realAccel(float* out, const float* raw, const float* g)
    {
#pragma GCC unroll 3
        for (int i = 0; i < 3; i++)
            out[i] = raw[i] + 2000.0f * g[i];
    }

private:
    void yawPitchRollRad(float* out, const float* g) const;
};

extern FreeSixIMU imu;
