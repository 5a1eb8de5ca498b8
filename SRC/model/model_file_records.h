#pragma once
// Helpers shared by the readers and writers of the model file's list records
// (servos, functions, flight modes, function settings, mixes, snap rolls,
// sequencers, timers, logical switches, device commands): fixed-size integer
// and switch arrays, element by element.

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
template<class T> void writeIntArray(Json& json, const char* key, const T* values, size_t n)
{
    json.openObjectVar(key);
    json.openArray();
    for (size_t i = 0; i < n; i++)
        json.addInt(static_cast<int>(values[i]));
    json.closeArray();
    json.closeObjectVar();
}

template<class T, size_t N> void writeIntArray(Json& json, const char* key, const T (&values)[N])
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

inline void writeSwitchArray(Json& json, const char* key, const SwitchItem* items, int n)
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
    json.openObjectVar("Data");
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
