#pragma once
// Sensor value ranges and the conversion of telemetry values into the display units the
// pilot chose.

#include <cstdint>

struct Telemetry;

// The range table: 22 entries, each a span of device ids (the low 16 bits of a sensor's id,
// both ends included) with, per parameter 1, 2, ..., a minimum, a maximum and decimals in the
// sensor's own scaled integers. Entries with the same parameters share one block of triples.
constexpr int SENSOR_RANGE_ENTRIES = 22;
constexpr int SENSOR_RANGE_VALUES = 375;
extern const uint16_t pIDtabmin[SENSOR_RANGE_ENTRIES];
extern const uint16_t pIDtabmax[SENSOR_RANGE_ENTRIES];
// {start in pIDtabrang, parameter count} per entry.
extern const uint16_t pIDtabindex[SENSOR_RANGE_ENTRIES][2];
// (minimum, maximum, decimals) triples, the blocks one after another.
extern const int32_t pIDtabrang[SENSOR_RANGE_VALUES];

// The first entry whose span holds the low 16 bits of `id`, or -1.
int ID_indextab(uint32_t id);
// Parameter k + 1 of the entry; past its parameters (or for no entry) -1, 0 and 0.
int32_t ID_minrange(int entry, int k);
int32_t ID_maxrange(int entry, int k);
int32_t ID_pointrange(int entry, int k);

// Presets the display unit of a newly received value: feet for "m" and "m/s" when the
// configuration counts distances in feet, else the unit as sent.
void ConvertUnitLabels(Telemetry* t);
// Converts a record (a copy made for display or announcement) into its display unit, or into
// Fahrenheit when the configuration asks for it.
void ConvertTelemValues(Telemetry* t);
