// The desktop program's page viewer openers: they load the viewer's module (pageviewermodule.h)
// from the program's folder the first time a page is opened. Without the module no page opens
// (a warning says why): the help then reports the page it could not open, and the menu's help
// row and the file browser open nothing.

#include "forms/pageviewer.h"
#include "pageviewermodule.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

std::string programFolder()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    const std::string path(self, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

const PageViewerEntry* loadModule()
{
    const std::string path = programFolder() + "/" + PAGE_VIEWER_MODULE;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qWarning("The page viewer could not be loaded: %s", dlerror());
        return nullptr;
    }
    const auto entry = reinterpret_cast<PageViewerEntryFunction>(dlsym(module, PAGE_VIEWER_ENTRY));
    if (!entry) {
        qWarning("The page viewer module has no entry: %s", path.c_str());
        return nullptr;
    }
    return entry();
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
