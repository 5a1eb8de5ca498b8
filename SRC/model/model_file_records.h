#pragma once
// Helpers shared by the readers and writers of the model file's list records
// (servos, functions, flight modes, function settings, mixes, snap rolls,
// sequencers, timers, logical switches, device commands, and the telemetry
// and sound records): fixed-size integer and switch arrays element by
// element, bounded texts, flight-mode references and list appends.

#include <cstddef>
#include <cstdint>

#include "model/model_save_load.h"
#include "runtime/utils.h"

namespace ModelFile {

// Element i of an array as an integer clamped into [min, max]; false when it
// is missing or not an integer.
inline bool readElement(JsonArray* a, int i, int min, int max, int* out)
{
    const int* v = Json::findInt(i, a);
    if (!v)
        return false;
    int x = *v;
    checkLimits(&x, min, max);
    *out = x;
    return true;
}

// A fixed-size array read element by element: a missing or non-integer
// element leaves its field, the next ones are still read; elements past N
// are ignored.
template<class T, size_t N>
void readEachElement(JsonObject* o, const char* key, int min, int max, T (&fields)[N])
{
    JsonArray* a = Json::findArray(key, o);
    for (size_t i = 0; a && i < N; i++) {
        int v;
        if (readElement(a, static_cast<int>(i), min, max, &v))
            fields[i] = static_cast<T>(v);
    }
}

// The first n values of a field array as a JSON array member.
template<class T> void writeIntArray(Json& json, JsonLiteral key, const T* values, size_t n)
{
    json.openObjectVar(key);
    json.openArray();
    for (size_t i = 0; i < n; i++)
        json.addInt(static_cast<int>(values[i]));
    json.closeArray();
    json.closeObjectVar();
}

template<class T, size_t N> void writeIntArray(Json& json, JsonLiteral key, const T (&values)[N])
{
    writeIntArray(json, key, values, N);
}

// Switch texts into items[0..n-1]. With stopAtNonString the reading ends at
// the first element that is not a string; otherwise such an element is
// skipped and the next ones are still read.
inline void readSwitchArray(JsonObject* o, const char* key, SwitchItem* items, int n, bool stopAtNonString)
{
    JsonArray* a = Json::findArray(key, o);
    for (int i = 0; a && i < n; i++) {
        String* text = Json::findString(i, a);
        if (text)
            Model::loadSwitch(text, items[i]);
        else if (stopAtNonString)
            return;
    }
}

inline void writeSwitchArray(Json& json, JsonLiteral key, const SwitchItem* items, int n)
{
    json.openObjectVar(key);
    json.openArray();
    for (int i = 0; i < n; i++)
        Model::saveSwitch(json, items[i]);
    json.closeArray();
    json.closeObjectVar();
}

// Opens the "Data" array of a section object already begun.
inline void beginData(Json& json)
{
    openMember(json, "Data");
    json.openArray();
}

// Closes the "Data" array and the section object.
inline void endSection(Json& json)
{
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
}

// A flag bit taken from a key into any integer field.
template<class T> bool readFlagBit(JsonObject* o, const char* key, T& bits, unsigned mask)
{
    const int* v = Json::findInt(key, o);
    if (!v)
        return false;
    bits = static_cast<T>(*v != 0 ? bits | mask : bits & ~mask);
    return true;
}

// UTF-8 text into a fixed char field of N bytes: at most N - 1 bytes, ending
// after the last whole character that fits (an invalid sequence ends the text).
template<size_t N> void copyTextCut(char (&field)[N], const char* text)
{
    if (!text)
        text = "";
    size_t n = 0;
    for (const char* p = text; p;) {
        const char* next = String::utf8_decode(p, nullptr);
        if (!next || static_cast<size_t>(next - text) > N - 1)
            break;
        n = static_cast<size_t>(next - text);
        p = next;
    }
    copyString(field, text, n);
    std::memset(field + n, 0, N - n);
}

// The flight-mode position of a per-flight-mode record: 0 and *index set
// when it names an existing flight mode; 1 (reject the file) when it is
// missing or negative; -1 (ignore the record) when the flight mode does not
// exist.
int flightModeOf(JsonObject* o, int flightModeCount, int* index);

// Appends a record to a model list: 0, also when a full list ignores it; 5
// (stop the load) when the list could not grow for want of memory.
template<class T> int appendRecord(Vector<T>& list, const T& record)
{
    if (list.append(record) != 0 && (list.flags & VECTOR_ALLOC_FAILED))
        return 5;
    return 0;
}

// A sound file name of at most 14 bytes; a longer one leaves the field empty.
template<size_t N> bool readFileName(JsonObject* o, const char* key, char (&field)[N])
{
    const String* text = Json::findString(key, o);
    if (!text)
        return false;
    copyTextSlot(field, text->text);
    return true;
}

// A bit field of a packed byte, clamped into [min, max] first.
template<class T>
bool readBitField(JsonObject* o, const char* key, int min, int max, T& bits, unsigned mask, unsigned shift)
{
    int v;
    if (!readInt(o, key, min, max, &v))
        return false;
    bits = static_cast<T>((bits & ~mask) | ((static_cast<unsigned>(v) << shift) & mask));
    return true;
}

}  // namespace ModelFile
