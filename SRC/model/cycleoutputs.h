#pragma once

// The transform's writes into the channel-output vector: the function stage's values (kept where
// the pass ends after them) and the servo stage's outputs.

#include <cstdint>

#include "runtime/vector.h"

namespace cycleoutputs {

// putOutput but for the next element with room for it.
[[gnu::noinline]] inline void putOutputGrowing(Vector<short>& out, unsigned i, short value)
{
    short& slot = out[i];
    if (i < out.count)
        slot = value;
    else
        out.flags |= VECTOR_ALLOC_FAILED;
}

// Element i of out, grown with zeros when it is shorter. A value the vector cannot take is
// dropped, and the failure stays marked on the vector.
inline void putOutput(Vector<short>& out, unsigned i, short value)
{
    // The usual case, the next element with room for it: what the index operator does then.
    if (i == out.count && i < out.capacity && !(out.flags & VECTOR_FIXED)
        && (out.limit == 0 || i < out.limit)) {
        out.data[i] = value;
        out.count = static_cast<uint16_t>(i + 1);
        out.flags = static_cast<uint8_t>((out.flags | VECTOR_PAST_END) & ~VECTOR_SORTED);
        return;
    }
    putOutputGrowing(out, i, value);
}

inline void emptyOutputs(Vector<short>& out)
{
    out.clear();
    out.flags &= ~VECTOR_SORTED;
}

// Whether n values put in order from element 0 onto `out` would each take the next element with
// room for it: then, once the vector is emptied again, all they leave is what putsInPlace leaves.
inline bool takesInPlace(const Vector<short>& out, unsigned n)
{
    return out.count == 0 && n <= out.capacity && !(out.flags & VECTOR_FIXED)
        && (out.limit == 0 || n <= out.limit);
}

// The marks those n puts leave on the vector, without the values.
inline void putsInPlace(Vector<short>& out, unsigned n)
{
    if (n)
        out.flags = static_cast<uint8_t>((out.flags | VECTOR_PAST_END) & ~VECTOR_SORTED);
}

}  // namespace cycleoutputs
