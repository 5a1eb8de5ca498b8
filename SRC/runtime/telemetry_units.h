#pragma once
// Telemetry values for display: texts from the terminal device's 8-bit
// character set to UTF-8, the unit families and their display units, and a
// few derived quantities (signal bars, feet, Fahrenheit, file sizes).

#include <cstddef>
#include <cstdint>

class String;
struct Telemetry;

// Quantity of a value, told by its unit text.
enum TelemetryKind : uint8_t {
    TELEMETRY_KIND_NONE = 0,  // shown as sent
    TELEMETRY_KIND_DISTANCE = 1,
    TELEMETRY_KIND_SPEED = 2,
    TELEMETRY_KIND_TEMPERATURE = 3,
    TELEMETRY_KIND_PRESSURE = 4,
    TELEMETRY_KIND_VOLUME = 5,
    TELEMETRY_KIND_FLOW = 6,
};

// Display-unit labels and factors of each family; index 0 is the unit as sent.
extern const char* const DistanceUnits[5];
extern const char* const SpeedUnits[5];
extern const char* const PressureUnits[5];
extern const char* const VolumeUnits[5];
extern const char* const FlowUnits[4];
extern const float DistanceCoeffs[5];
extern const float SpeedCoeffs[5];
extern const float PressureCoeffs[5];
extern const float VolumeCoeffs[5];
extern const float FlowCoeffs[4];

// Terminal-device text to UTF-8: bytes 1-125 as they are, 126 "»", 127 "«",
// 0xB0 and 0xDF "°", other bytes '?'. Stops at the first refused append.
void appendStringFromVandrel(String& s, const char* text);
// `raw` appends the text unchanged (it is UTF-8 already).
void appendStringFromVandrel(String& s, const char* text, bool raw);
// Empties `s`, then appends `text` converted.
void loadStringFromVandrel(String& s, const char* text);
// The other way, UTF-8 to terminal-device text: "»" 126, "«" 127, "°" 0xB0, ASCII as it is, any
// other character '?'. Writes at most size - 1 bytes and always terminates `out` (size > 0).
void storeStringToVandrel(char* out, size_t size, const char* text);

// A unit family: its display-unit labels and factors, index 0 the unit as sent.
struct TelemetryFamily {
    const char* const* labels;
    const float* coeffs;
    uint8_t count;
};
// The family of a stored unit text (at most 5 bytes, zero-terminated or not); false for none.
bool getTelemetryFamily(const char* unit, TelemetryFamily* out);

// The kind of a value from its unit text and display-unit index.
uint8_t GetTelemetryType(const Telemetry* t);
// x in display unit `index` of family `kind`; an index outside the family
// leaves x unchanged.
float ConvertTelemetryVal(uint8_t kind, uint8_t index, float x);
// The family's label at the value's display-unit index, or null when the
// unit belongs to no family with labels or the index is outside it.
const char* getTelemetryFamilyLabel(const Telemetry* t);
// Appends the unit label to show for a value.
void appendUnitFromTelemetry(String& s, const Telemetry* t);

// Signal bar level 0..9 of a raw signal-quality byte.
uint8_t getSignalFromRaw(uint8_t raw);
// Feet from metres, rounded (halves toward zero).
int metresToFeet(int metres, uint8_t unused = 0);
// Fahrenheit from Celsius, both scaled by 10^decimals.
int celsiusToFahrenheit(int celsius, uint8_t decimals);
// Appends a size with one decimal and "KB" or "MB" (e.g. "976.8KB").
void appendFileSize(String& s, int64_t bytes);
