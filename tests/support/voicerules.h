#pragma once
// A voice rules file for the composition's tests and benchmark: fragments named after what they
// say, one general entry with every connector, number forms for a few values with the three
// genders in three-character masks, a label and three unit forms.

#include <string>

#include "testpaths.h"

inline const char* const EXAMPLE_VOICE_RULES = R"([
  {"Type":0, "Minus-Mark":"minus.wav", "Decimal-Mark":"comma.wav", "Silence":"pause.wav",
   "Groups":"M4312D21", "T":"1000.wav", "H":"100.wav", "U":"and.wav"},
  {"Type":1, "From":0, "To":0, "File":"0.wav", "Gender":"111"},
  {"Type":1, "From":1, "To":1, "Minus":1, "File":"1m.wav", "Gender":"101"},
  {"Type":1, "From":1, "To":1, "Minus":1, "File":"1f.wav", "Gender":"010"},
  {"Type":1, "From":4, "To":4, "Minus":4, "File":"4.wav", "Gender":"111"},
  {"Type":1, "From":5, "To":5, "Minus":5, "File":"5.wav", "Gender":"111"},
  {"Type":1, "From":20, "To":29, "Minus":20, "File":"20.wav", "Opt":"U", "Gender":"111"},
  {"Type":1, "From":30, "To":39, "Minus":30, "File":"30.wav", "Opt":"U", "Gender":"111"},
  {"Type":1, "From":200, "To":299, "Minus":200, "File":"2.wav", "Opt":"H", "Gender":"111"},
  {"Type":1, "From":1000, "To":1999, "Minus":1000, "File":"1m.wav", "Opt":"T", "Gender":"111"},
  {"Type":2, "File":"height.wav", "Label":"Height"},
  {"Type":3, "From":1, "To":1, "File":"meter.wav", "Unit":"m", "Gender":"100"},
  {"Type":3, "From":2, "To":99999, "File":"meters.wav", "Unit":"m", "Gender":"100"},
  {"Type":3, "From":0, "To":99999, "File":"volt.wav", "Unit":"V", "Gender":"010"}
]
)";

// The English rules file the emulator ships, in the checkout.
inline std::string englishRules()
{
    return std::string(testpaths::sourceDir()) + "/resources/voice/en/numbers.jsn";
}
