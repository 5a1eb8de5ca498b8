#pragma once
// The codes that name a model function (FunctionCode) and the servo-assignment codes that
// name one servo of a function with several; every part of the model takes them from here.

#include <cstdint>

// Model function codes 1..42 (0 = none); 14..29 are the user functions U1..U16 and sort after
// all others. The short names are those of FUNC_NAMES.
enum FunctionCode : int16_t {
    FUNC_NONE = 0,
    FUNC_AILERON = 1,        // "Ail"
    FUNC_ELEVATOR = 2,       // "Ele"
    FUNC_RUDDER = 3,         // "Rud"
    FUNC_THROTTLE = 4,       // "Thr"
    FUNC_BRAKE = 5,          // "Brk"
    FUNC_FLAP = 6,           // "Flp"
    FUNC_GEAR = 7,           // "Gea"
    FUNC_ROLL = 8,           // "Rol", helicopter roll
    FUNC_NICK = 9,           // "Ele", helicopter elevator
    FUNC_COLLECTIVE = 10,    // "Pit", helicopter pitch, drives the swash plate
    FUNC_YAW = 11,           // "Yaw"
    FUNC_GYRO1 = 12,         // "Gy1"
    FUNC_GOVERNOR = 13,      // "Gov"
    FUNC_USER_FIRST = 14,    // "U1"
    FUNC_USER_LAST = 29,     // "U16"
    FUNC_BUTTERFLY = 31,     // "But": a free mix's master taking the model's butterfly value
    FUNC_SNAP_ROLL = 32,     // "Snp"
    FUNC_GYRO2 = 33,         // "Gy2"
    FUNC_GYRO3 = 34,         // "Gy3"
    FUNC_TRIM = 35,          // "Trm", its trim is its input
    FUNC_TRIM_ZERO = 36,     // "TrZ", the same, cleared at every flight reset
    FUNC_MODE = 37,          // "Mod"
    FUNC_GIMBAL_ROLL = 38,   // "Rol"
    FUNC_GIMBAL_PITCH = 39,  // "Pit"
    FUNC_GIMBAL_YAW = 40,    // "Yaw"
    FUNC_TRIM_SWITCH = 41,   // "TrS", jumps to an end and returns to 0
    FUNC_TRIM_WRAP = 42,     // "TrR", wraps around
    FUNC_LAST = 42,
};

// Servo-assignment codes ("Servo-Code"): 1..42 name a function directly; 256 is an output
// without a function; 257..310 name one servo (role) of a function, the roles of a function
// numbered from its FIRST code.
enum ServoCode : int16_t {
    SERVO_CODE_FIRST = 256,  // the lowest code a model file holds: no function
    SERVO_AIL_FIRST = 257,
    SERVO_AIL_LAST = 260,
    SERVO_FLP_FIRST = 261,
    SERVO_FLP_LAST = 264,
    SERVO_RUD_FIRST = 265,
    SERVO_RUD_LAST = 266,
    SERVO_ELE_FIRST = 267,
    SERVO_ELE_LAST = 270,
    SERVO_THR_FIRST = 271,
    SERVO_THR_LAST = 274,
    SERVO_GEA_FIRST = 275,
    SERVO_GEA_LAST = 278,
    SERVO_BRK_FIRST = 279,
    SERVO_BRK_LAST = 280,
    SERVO_PIT_FIRST = 281,  // the swash-plate servos of the collective
    SERVO_PIT_LAST = 284,
    SERVO_YAW = 285,
    SERVO_GOVERNOR = 286,
    SERVO_GYRO1 = 287,
    SERVO_USER_FIRST = 288,  // U1
    SERVO_USER_LAST = 303,   // U16
    SERVO_GYRO2 = 305,
    SERVO_GYRO3 = 306,
    SERVO_GIMBAL_ROLL = 307,
    SERVO_GIMBAL_PITCH = 308,
    SERVO_GIMBAL_YAW = 309,
    SERVO_MODE = 310,
    SERVO_CODE_LAST = 311,  // the highest code a model file holds
};
