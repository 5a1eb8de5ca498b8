#pragma once

// The firmware's run-time state, kept aside once and put back between tests, so that no test
// sees what another one left: every global and file-scope variable of the firmware (the list in
// firmwarestate.cpp follows the library's writable data; the CTest check
// firmwarestate.covers_every_global fails when one is missing), the configuration with the
// current model, the form manager with its open forms and header, the large-buffer heap with
// the FreeType cache and pictures living on it, and the LCD layers.
//
// capture() takes the state once, before the first test, with the heap made a pool and FreeType
// started as the host does before the firmware runs. restore() puts it back; the test programs'
// main calls it after every test, the form harness when it ends, so cases run in a loop of one
// test start from the same state as well. Firmware threads must have ended before either call.

#include <gtest/gtest.h>

namespace firmwarestate {

void capture();
void restore();

// The names the state list covers, and the names it knowingly leaves out (with the reason), for
// the coverage check.
void printCoverage();

// Restores when it ends: one case of a loop in a test.
class Scope {
public:
    Scope() = default;
    ~Scope() { restore(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Restores after every test of the program; installed by the test programs' main.
class RestoreAfterEachTest : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override { restore(); }
};

}  // namespace firmwarestate
