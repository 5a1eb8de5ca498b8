#pragma once
// The flight-simulator link of the serial link's step.

// STAND-IN (flight-simulator link): XSim keeps the four actuator values it was given and counts
// updateSim calls; nothing is sent over UDP
class XSim {
public:
    void setActuators(float a, float b, float c, float d)
    {
        actuators[0] = a;
        actuators[1] = b;
        actuators[2] = c;
        actuators[3] = d;
    }
    void updateSim() { updates++; }

    float actuators[4] = {};
    unsigned updates = 0;
};
