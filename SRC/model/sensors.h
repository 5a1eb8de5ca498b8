#pragma once
// Sensor value ranges and the conversion of telemetry values into the display units the
// pilot chose.

struct Telemetry;

// STAND-IN (sensor ranges and unit conversion): ConvertTelemValues leaves the record as it is (values and
// unit pass through unconverted) Converts a copy of a record into its display unit.
void ConvertTelemValues(Telemetry* t);
