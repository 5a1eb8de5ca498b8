/*
 * Turns telemetry values and units from their stored form into what is shown, and converts texts
 * between the terminal device's single-byte set and UTF-8. A record's unit text picks a row of the
 * families table, and its unitIndex then picks a label and a factor from that row's arrays.
 * GetTelemetryType gives the kind that ConvertTelemetryVal takes along with the same index, so
 * value and label stay in step.
 */
#include "runtime/telemetry_units.h"

#include "runtime/stringcpp.h"
#include "runtime/telemetry.h"
#include "runtime/utils.h"

#include <cstring>

// Labels and the factors below share an index, so a family's two arrays must change together;
// entry 0 has factor 1.
const char* const DistanceUnits[5] = {"m", "km", "ft.", "yd.", "mi."};
const char* const SpeedUnits[5] = {"m/s", "km/h", "ft/s", "mph", "kt."};
const char* const PressureUnits[5] = {"kPa", "hPa", "psi", "atm", "b"};
const char* const VolumeUnits[5] = {"ml", "l", "hl", "floz", "gal"};
const char* const FlowUnits[4] = {"ml/m", "l/m", "oz/m", "gpm"};

// Multipliers from entry 0: 100 kPa at index 2 gives about 14.5 psi.
const float DistanceCoeffs[5] = {1.0f, 0.001f, 3.28084f, 1.09361f, 0.000621371f};
const float SpeedCoeffs[5] = {1.0f, 3.6f, 3.28084f, 2.23694f, 1.94384f};
const float PressureCoeffs[5] = {1.0f, 10.0f, 0.14503789f, 0.00986923f, 0.01f};
const float VolumeCoeffs[5] = {1.0f, 0.001f, 0.00001f, 0.033814f, 0.00026417f};
const float FlowCoeffs[4] = {1.0f, 0.001f, 0.03381f, 0.0002641f};

namespace {

const char degreeSign[] = "\xC2\xB0";
// Split in two because F is a hex digit and would otherwise be read as part of the \xB0 escape.
const char degreeFahrenheit[] = "\xC2\xB0"
                                "F";

// The record's unit as a terminated text; the stored bytes may lack the zero.
struct UnitText {
    char text[sizeof(Telemetry::unit) + 1];
    size_t length;
    explicit UnitText(const Telemetry* t) : UnitText(t->unit) {}
    // Reads at most five bytes, since a unit that fills its field has no zero; a longer argument
    // is cut there and matches no family.
    explicit UnitText(const char* unit)
    {
        length = strnlen(unit, sizeof(Telemetry::unit));
        memcpy(text, unit, length);
        text[length] = 0;
    }
    bool is(const char* unit) const { return strcmp(text, unit) == 0; }
    // A degree byte (in whatever character set) followed by 'C'.
    bool isCelsius() const { return length == 2 && text[1] == 'C'; }
};

struct Family {
    const char* unit;
    uint8_t kind;
    const char* const* labels;
    const float* coeffs;
    uint8_t count;
};

const Family families[] = {
    {"m", TELEMETRY_KIND_DISTANCE, DistanceUnits, DistanceCoeffs, 5},
    {"m/s", TELEMETRY_KIND_SPEED, SpeedUnits, SpeedCoeffs, 5},
    {"kPa", TELEMETRY_KIND_PRESSURE, PressureUnits, PressureCoeffs, 5},
    {"ml", TELEMETRY_KIND_VOLUME, VolumeUnits, VolumeCoeffs, 5},
    {"mlM", TELEMETRY_KIND_FLOW, FlowUnits, FlowCoeffs, 4},
};

const Family* familyOfUnit(const UnitText& unit)
{
    for (const Family& f : families) {
        if (unit.is(f.unit))
            return &f;
    }
    return nullptr;
}

const Family* familyOfKind(uint8_t kind)
{
    for (const Family& f : families) {
        if (f.kind == kind)
            return &f;
    }
    return nullptr;
}

}  // namespace

void appendStringFromVandrel(String& s, const char* text)
{
    if (!text)
        return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        int refused;
        if (*p <= 125)
            refused = s.append(static_cast<char>(*p));
        else if (*p == 126)
            refused = s.append("\xC2\xBB");  // »
        else if (*p == 127)
            refused = s.append("\xC2\xAB");  // «
        else if (*p == 0xB0 || *p == 0xDF)
            refused = s.append(degreeSign);
        else
            refused = s.append('?');
        // A two-byte character is refused whole, and stopping here keeps later, shorter characters
        // from following a gap.
        if (refused)
            return;
    }
}

void appendStringFromVandrel(String& s, const char* text, bool raw)
{
    if (raw)
        s.append(text);
    else
        appendStringFromVandrel(s, text);
}

void loadStringFromVandrel(String& s, const char* text)
{
    s.clear();
    appendStringFromVandrel(s, text);
}

void storeStringToVandrel(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    size_t n = 0;
    const char* p = text ? text : "";
    int c = 0;
    while (n + 1 < size) {
        const char* next = String::utf8_decode(p, &c);
        if (!next)
            break;
        p = next;
        // 126 and 127 are left out because those bytes stand for » and « in this set, so a '~'
        // becomes '?'.
        if (c >= 1 && c <= 125)
            out[n++] = char(c);
        else if (c == 0xBB)
            out[n++] = char(126);
        else if (c == 0xAB)
            out[n++] = char(127);
        else if (c == 0xB0)
            out[n++] = char(0xB0);
        else
            out[n++] = '?';
    }
    out[n] = 0;
}

bool getTelemetryFamily(const char* unit, TelemetryFamily* out)
{
    const Family* f = unit ? familyOfUnit(UnitText(unit)) : nullptr;
    if (!f)
        return false;
    if (out)
        *out = {f->labels, f->coeffs, f->count};
    return true;
}

uint8_t GetTelemetryType(const Telemetry* t)
{
    if (!t)
        return TELEMETRY_KIND_NONE;
    const UnitText unit(t);
    if (unit.isCelsius())
        return TELEMETRY_KIND_TEMPERATURE;
    const Family* f = familyOfUnit(unit);
    // An index beyond the family's units, such as 4 for flow, gives no kind.
    if (f && t->unitIndex < f->count)
        return f->kind;
    return TELEMETRY_KIND_NONE;
}

float ConvertTelemetryVal(uint8_t kind, uint8_t index, float x)
{
    // Temperature needs an offset as well as a factor, so it has no row in families; any nonzero
    // index means Fahrenheit: 20 becomes 68.
    if (kind == TELEMETRY_KIND_TEMPERATURE)
        return index != 0 ? x * 9.0f / 5.0f + 32.0f : x;
    const Family* f = familyOfKind(kind);
    // The caller's index comes from GetTelemetryType; anything else is no unit of ours.
    if (!f || index >= f->count)
        return x;
    return x * f->coeffs[index];
}

const char* getTelemetryFamilyLabel(const Telemetry* t)
{
    if (!t)
        return nullptr;
    // Null for temperatures too, as families has no row for them; appendUnitFromTelemetry then
    // goes on to its Fahrenheit step.
    const Family* f = familyOfUnit(UnitText(t));
    if (!f || t->unitIndex >= f->count)
        return nullptr;
    return f->labels[t->unitIndex];
}

void appendUnitFromTelemetry(String& s, const Telemetry* t)
{
    if (!t)
        return;
    if (const char* label = getTelemetryFamilyLabel(t)) {
        s.append(label);
        return;
    }
    const UnitText unit(t);
    if (unit.isCelsius() && t->unitIndex != 0) {
        s.append(degreeFahrenheit);
        return;
    }
    // Records made from the transmitter's own values carry UTF-8 already.
    const bool utf8 = (t->flags & 0x20) != 0;
    appendStringFromVandrel(s, unit.text, utf8);
}

uint8_t getSignalFromRaw(uint8_t raw)
{
    static const uint8_t thresholds[] = {2, 4, 7, 10, 13, 17, 21, 26, 32};
    uint8_t level = 0;
    // The level counts the thresholds reached, 0 to 9: raw 12 passes 2, 4, 7 and 10 and gives 4.
    for (uint8_t threshold : thresholds) {
        if (raw >= threshold)
            ++level;
    }
    return level;
}

int metresToFeet(int metres, uint8_t)
{
    // 64 bits: metres * 32808 passes 32 bits beyond 65,457 m.
    int64_t p = static_cast<int64_t>(metres) * 32808;
    int64_t q = p / 10000;
    // The remainder in ten-thousandths of a foot: 3 m gives p 98424, q 9 and r 8424, so 10 ft.
    int64_t r = p - 10000 * q;
    return saturate32(r > 5000 ? q + 1 : q);
}

int celsiusToFahrenheit(int celsius, uint8_t decimals)
{
    // Works on the scaled integer: 21.6 degrees with one decimal comes as 216, 1944 / 5 gives 388
    // with remainder 4, rounded to 389, and the offset 320 makes 709, or 70.9.
    int64_t c9 = static_cast<int64_t>(celsius) * 9;
    int64_t f = c9 / 5;
    if (c9 % 5 > 2)
        ++f;
    // Past 10 decimals the offset alone leaves the int range; stop scaling there.
    int64_t offset = 32;
    for (uint8_t i = 0; i < decimals && i < 11; ++i)
        offset *= 10;
    return saturate32(f + offset);
}

void appendFileSize(String& s, int64_t bytes)
{
    int64_t tenths;
    const char* unit;
    // A tenth counts as 102 bytes below the limit and 1024 times that above it; adding about half
    // a step rounds. 2048 bytes give 20, shown as 2.0KB, and 996353 give 10, shown as 1.0MB.
    if (bytes < 996353) {
        tenths = (bytes + 52) / 102;
        unit = "KB";
    } else {
        // Unsigned: bytes + 52224 must not overflow for the largest sizes.
        tenths = static_cast<int64_t>((static_cast<uint64_t>(bytes) + 52224) / 104448);
        unit = "MB";
    }
    if (s.int2string(saturate32(tenths), 1, 0, '.', false))
        return;
    s.append(unit);
}
