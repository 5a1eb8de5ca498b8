// The desktop program's page viewer openers: they load the viewer's module (pageviewermodule.h)
// from the program's folder the first time a page is opened. Without the module no page opens
// (a warning says why): the help then reports the page it could not open, and the menu's help
// row and the file browser open nothing.

#include "forms/pageviewer.h"
#include "moduleloader.h"
#include "pageviewermodule.h"

#include <string>

namespace {

const PageViewerEntry* loadModule()
{
    std::string why;
    void* function = loadModuleEntry(PAGE_VIEWER_MODULE, PAGE_VIEWER_ENTRY, why);
    return function ? reinterpret_cast<PageViewerEntryFunction>(function)() : nullptr;
}

// Loaded once, by whichever thread opens the first page, and kept until the program ends.
const PageViewerEntry* viewer()
{
    static const PageViewerEntry* const entry = loadModule();
    return entry;
}

}  // namespace

Form* openPageViewer(const char* path)
{
    const PageViewerEntry* entry = viewer();
    return entry ? entry->openPageViewer(path) : nullptr;
}

Form* openHelpPage(const char* path, const char* fallback)
{
    const PageViewerEntry* entry = viewer();
    return entry ? entry->openHelpPage(path, fallback) : nullptr;
}
