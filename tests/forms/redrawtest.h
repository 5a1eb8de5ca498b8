#pragma once

// Shared by the tests that play a scripted run twice, once redrawing everything and once leaving
// out the redraws of an unchanged screen, and compare the frames published after every tick.

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace redrawtest {

// The published frame's bytes as one hash.
inline size_t frameHash(const QImage& frame)
{
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(frame.constBits()), size_t(frame.sizeInBytes())));
}

// The first tick whose frames differ, or -1.
inline int firstDifference(const std::vector<size_t>& a, const std::vector<size_t>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return int(i);
    return a.size() == b.size() ? -1 : int(std::min(a.size(), b.size()));
}

}  // namespace redrawtest
