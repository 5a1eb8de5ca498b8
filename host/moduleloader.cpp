/*
 * Finds modules through the running executable's own path, so the current directory plays no part,
 * and reports each failure to both caller and log.
 */
#include "moduleloader.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

std::string programFolder()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    const std::string path(self, size_t(n));
    const size_t slash = path.rfind('/');
    // For /emu this gives an empty folder, and the caller's added slash still makes /file.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

void* loadModuleEntry(const char* file, const char* entry, std::string& why)
{
    const std::string path = programFolder() + "/" + file;
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror clears its message once read, so the copy serves the warning too.
        why = dlerror();
        qWarning("The module %s could not be loaded: %s", file, why.c_str());
        return nullptr;
    }
    void* function = dlsym(module, entry);
    if (!function) {
        why = "the module " + path + " has no entry";
        qWarning("%s", why.c_str());
    }
    return function;
}
