#include "runtime/vector.h"

#include <cstdlib>

namespace {
int refuseIn = 0;  // test hook: the call that counts this down to 0 fails

bool refuse()
{
    if (refuseIn <= 0)
        return false;
    return --refuseIn == 0;
}
}  // namespace

void* fwMalloc(size_t bytes)
{
    return refuse() ? nullptr : std::malloc(bytes);
}

void* fwRealloc(void* p, size_t bytes)
{
    return refuse() ? nullptr : std::realloc(p, bytes);
}

void fwFree(void* p)
{
    std::free(p);
}

void fwRefuseAllocation(int n)
{
    refuseIn = n > 0 ? n : 0;
}
