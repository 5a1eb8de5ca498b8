#pragma once

// How the rest of the firmware opens the page viewer (forms/formhtmlviewer.h). The viewer and
// its HTML engine are the largest part of the program that most sessions never use, so the
// desktop program keeps them in a module it loads the first time a page is opened; these two
// calls are the only way in, and each gives null when no viewer is to be had.

class Form;

// A viewer of the HTML or text file `path` (relative to the current folder); null `path` opens
// the help index of the current language, or the English one.
Form* openPageViewer(const char* path);
// A viewer of the help page `path`, else of `fallback` (when not null); null when neither loads.
Form* openHelpPage(const char* path, const char* fallback);
