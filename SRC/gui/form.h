#pragma once
// The base of every screen.

#include "stringcpp.h"

// STAND-IN (form framework): Form holds only the shared status-message text;
// there are no screens yet.
class Form {
public:
    static String statusMessage; // fixed capacity 60
};
