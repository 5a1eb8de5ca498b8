#pragma once
// A numeric locale that writes decimals with a comma, as many desktop languages do, compiled for
// the tests into a folder of their own: they cannot count on the machine having one installed.

#include <string>

// The locale's name; it is found with LOCPATH set to the folder it was compiled into.
constexpr const char* COMMA_LOCALE = "xx_XX";

// Compiles the locale (its numeric part only) into `folder`. False when the system cannot make
// one (no localedef); a test then has nothing to show and skips.
bool compileCommaDecimalLocale(const std::string& folder);
