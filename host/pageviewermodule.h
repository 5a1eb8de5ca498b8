#pragma once

// The page viewer's module: the viewer forms and their HTML engine, built as a shared object
// beside the program and loaded the first time a page is opened (pageviewerloader.cpp), so a
// start maps neither the engine nor its HTML parser. The module hands out its two openers.

class Form;

struct PageViewerEntry {
    Form* (*openPageViewer)(const char* path);
    Form* (*openHelpPage)(const char* path, const char* fallback);
};

// The module's file name, in the program's own folder, and the one symbol it exports.
constexpr char PAGE_VIEWER_MODULE[] = "orva-pageviewer.so";
constexpr char PAGE_VIEWER_ENTRY[] = "orvaPageViewerEntry";
using PageViewerEntryFunction = const PageViewerEntry* (*)();
