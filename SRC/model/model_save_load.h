#pragma once
// The model file ./Model/<name>.jsn: the shared value forms of its records
// (switch texts, curves, flags, clamped integers) and the helpers every
// section reader and writer is built from. Model::load, Model::save and the
// section handlers themselves are Model members (model.h).
//
// Reading follows the file's rules: keys are matched without regard to case,
// a value of another JSON kind counts as absent and leaves the field as it
// was, integers are clamped into their ranges.

#include <cstdint>

#include "model/model.h"
#include "runtime/json.h"

using JsonObject = Vector<JsonKeyValue*>;
using JsonArray = Vector<JsonValue*>;

// The format version every save writes and the reader compares.
constexpr int MODEL_FILE_VERSION = 3867;
// Results of Model::load and Model::save.
constexpr int MODEL_LOAD_FAILED = 21;
constexpr int MODEL_SAVE_FAILED = 20;
constexpr int MODEL_RENAME_FAILED = 2;

// Curves: "Curve-Type" (0..12), "Points-In" and "Points-Out" in the
// enclosing object. The reader takes at most 9 points of each array, each
// clamped to -125..125, only when both arrays are present; an absent type
// reads as 0 and leaves the points.
void loadCurve(int32_t* type, int8_t* in, int8_t* out, JsonObject* object);
void saveCurve(Json& json, int32_t type, const int8_t* in, const int8_t* out);
// Points written per array for a curve type; 0 for a type outside 0..12.
int curvePointCount(int32_t type);

namespace ModelFile {

// The transmitter's switches Sk and Sl (control indices): "Common" sets their types as it is read.
constexpr int CONTROL_SK = 18;
constexpr int CONTROL_SL = 19;

// The model's file name; a name longer than 14 characters keeps its last 14.
void recordFilename(Model& model, const char* name);
// A model read from `loadedPath` (Model::load with a full path) becomes the current one. It keeps
// the file name it brought when ./Model holds no file of that name, or holds that very file;
// otherwise it gets a free name as a new model does, so its first save cannot overwrite another
// model. False when no free name is left (the name is then empty and a save fails).
bool claimFilename(Model& model, const char* loadedPath);

// ---- reading: each gives true when the key held a value of the right kind

bool readInt(JsonObject* o, const char* key, int min, int max, int* out);

// Clamped into [min, max] and stored into a field of any integer width.
template<class T> bool readClamped(JsonObject* o, const char* key, int min, int max, T& field)
{
    int v;
    if (!readInt(o, key, min, max, &v))
        return false;
    field = static_cast<T>(v);
    return true;
}

// The value as it is (a 32-bit field takes the bits unchanged).
template<class T> bool readRaw(JsonObject* o, const char* key, T& field)
{
    const int* v = Json::findInt(key, o);
    if (!v)
        return false;
    field = static_cast<T>(*v);
    return true;
}

// A flag: `mask` set in `bits` when the value is not 0, cleared when it is.
bool readFlag(JsonObject* o, const char* key, uint8_t& bits, uint8_t mask);
bool readSwitch(JsonObject* o, const char* key, SwitchItem& item);
// Assigned (a String refuses a text longer than its capacity and keeps its own).
bool readString(JsonObject* o, const char* key, String& s);
// Array elements i = 0..n-1 clamped into `out`, up to the first that is
// missing or not an integer; the number read.
int readIntArray(JsonObject* o, const char* key, int min, int max, int n, int* out);

// ---- writing: one member of the open object each

// The keys are literals, written without the escape scan (a key that comes
// from a table of names is passed as JsonLiteral(name)).
// Opens a section or record object and writes its "Type" first.
void beginSection(Json& json, JsonLiteral type);
// Opens member `key` for the array or object that follows.
inline void openMember(Json& json, JsonLiteral key)
{
    json.openObjectVar(key);
}
void writeInt(Json& json, JsonLiteral key, int value);
void writeFlag(Json& json, JsonLiteral key, bool on);
void writeString(Json& json, JsonLiteral key, const char* text);
// unassignedBySlot: the model file writes an unassigned switch by its slot alone; the
// configuration file keeps the item's own flags, so its volume switches stay proportional.
void writeSwitch(Json& json, JsonLiteral key, const SwitchItem& item, bool unassignedBySlot = true);

}  // namespace ModelFile
