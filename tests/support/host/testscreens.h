#pragma once
// Test-only main screens the headless driver can show in place of the main screen after the
// boot form (orva-hostdriver --screen NAME).

#include "mainwindow.h"

#include <string>

// The factory of the screen called `name`; null for an unknown name.
MainScreenFactory testScreenFactory(const char* name);
// The names, separated by blanks, for the driver's usage line.
std::string testScreenNames();

// A test screen drew for the first time since the program started (any thread may ask).
bool testScreenShown();
void markTestScreenShown();
