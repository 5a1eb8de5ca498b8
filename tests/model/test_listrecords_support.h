#pragma once
// Helpers of the tests of the model file's list records: the full-feature
// fixture loaded from a real file, the records of a document as texts, and
// the state a rejected file leaves.

#include <string>
#include <vector>

#include "fixtures/listrecords_full.h"
#include "test_modelfile_support.h"

namespace listrecords {

// Every object of `doc` whose first member is "Type" with one of `types`,
// as its exact text.
inline std::vector<std::string> recordsOf(const std::string& doc, const std::vector<std::string>& types)
{
    std::vector<std::string> out;
    for (const std::string& type : types) {
        const std::string head = "{\"Type\":\"" + type + "\"";
        for (size_t at = doc.find(head); at != std::string::npos; at = doc.find(head, at + 1)) {
            int depth = 0;
            bool inString = false;
            size_t end = at;
            for (; end < doc.size(); end++) {
                const char c = doc[end];
                if (inString) {
                    if (c == '\\')
                        end++;
                    else if (c == '"')
                        inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '{') {
                    depth++;
                } else if (c == '}' && --depth == 0) {
                    break;
                }
            }
            out.push_back(doc.substr(at, end + 1 - at));
        }
    }
    return out;
}

// The record Types of this file's list records.
inline const std::vector<std::string>& listRecordTypes()
{
    static const std::vector<std::string> types
        = {"Command", "Servo",         "Log-Sw", "Function", "Mixes-Main", "Timer",
           "Fl-Mode", "Function-Spec", "Mix",    "SnapRoll", "Seq"};
    return types;
}

// What a rejected file leaves: a default model with the one flight mode
// "Default" and nothing of the file's lists.
inline void expectRejected(const Model& m)
{
    ASSERT_EQ(m.flightModeCount, 1);
    EXPECT_EQ(m.flightModes[0].id, 1);
    EXPECT_EQ(text(m.flightModes[0].label), "Default");
    EXPECT_EQ(m.flightModes[0].functionSpecs.count, 0);
    EXPECT_EQ(m.flightModes[0].mixValues.count, 0);
    EXPECT_EQ(m.runState, 0);
    EXPECT_EQ(m.name.length, 0);
    EXPECT_EQ(m.modelType, MODEL_AERO);
    EXPECT_EQ(m.functions.count, 0);
    EXPECT_EQ(m.mixesMain.count, 0);
    EXPECT_EQ(m.timers.count, 0);
    EXPECT_EQ(m.commands.count, 0);
    ASSERT_EQ(m.servos.count, 24);
    EXPECT_EQ(m.servos.data[0].servoCode, -1);
    EXPECT_EQ(m.logSwitches.data[0].flags & LOGIC_ENABLED, 0);
    EXPECT_EQ(m.sequence[0].forward.count, 0);
    EXPECT_EQ(m.sequence[0].label.length, 0);
}

}  // namespace listrecords
