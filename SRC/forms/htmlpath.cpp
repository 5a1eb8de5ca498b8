/*
 * Builds a lexical path by using `out` as a stack of folder names: addParts pushes names and pops
 * one for each "..", and both public functions empty `out` before the work and again on failure.
 */
#include "forms/htmlpath.h"

#include <cstring>

namespace {

// A colon counts only before the first slash: "a:b/c" has a scheme, "a/b:c" has none.
bool hasScheme(const char* ref)
{
    for (const char* p = ref; *p && *p != '/'; ++p)
        if (*p == ':')
            return true;
    return false;
}

// Appends the parts of text[0..n) to out; false when ".." climbs above the folder.
bool addParts(const char* text, size_t n, String2& out)
{
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && text[j] != '/')
            ++j;
        const size_t len = j - i;
        if (len == 2 && text[i] == '.' && text[i + 1] == '.') {
            if (out.empty())
                return false;
            const uint64_t slash = out.find_last_of("/");
            // "a/b" becomes "a"; a lone "a" has no slash and becomes empty, so one more ".." is
            // refused.
            out.erase(slash == String2::npos ? 0 : slash, String2::npos);
        } else if (len > 0 && !(len == 1 && text[i] == '.')) {
            if (!out.empty())
                out.append("/", 1);
            out.append(text + i, len);
        }
        i = j + 1;
    }
    return true;
}

}  // namespace

bool htmlJoinPath(const char* base, const char* reference, String2& out)
{
    out.constructString(nullptr, 0, 0);
    if (!reference || !*reference || reference[0] == '/' || hasScheme(reference))
        return false;
    const size_t refLength = std::strcspn(reference, "#?");
    if (refLength == 0)
        return false;  // a place in the page itself, no file
    // The base goes in first so that the reference's ".." can remove its folders: "a/b" with
    // "../c.css" gives "a/c.css".
    const bool ok = addParts(base ? base : "", base ? std::strlen(base) : 0, out)
        && addParts(reference, refLength, out) && !out.error && !out.empty();
    if (!ok)
        out.constructString(nullptr, 0, 0);
    return ok;
}

bool htmlCleanPath(const char* path, String2& out)
{
    out.constructString(nullptr, 0, 0);
    const bool ok = path && addParts(path, std::strlen(path), out) && !out.error && !out.empty();
    if (!ok)
        out.constructString(nullptr, 0, 0);
    return ok;
}
