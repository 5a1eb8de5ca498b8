#pragma once
// The shape of the tree the HTML parser builds from a page: how deep its elements nest and how
// many nodes it holds. The viewer checks a page with it before the engine sees it, since the
// engine walks the tree recursively (stack) and lays every node out (time). Stray end tags and
// the parser's own repairs count as the parser applies them, not as the text reads.

#include <cstddef>
#include <cstdint>

namespace litehtml {
class element;
}

// True when the parsed page nests at most `maxDepth` deep and holds at most `maxNodes`
// elements, texts and comments.
bool htmlShapeWithin(const char* text, size_t length, uint32_t maxDepth, uint32_t maxNodes);

// True when laying out the styled tree under `root` (none: true) costs the engine at most
// `budget` layouts of an element beyond the one each element needs. A table is laid out about
// three times for each layout of its parent (to find its column widths), an inline block or a
// float twice (to shrink it to its content); nested, these multiply, so that a few dozen nested
// boxes on a short page would keep the engine busy for hours.
bool htmlLayoutWithin(const litehtml::element* root, uint64_t budget);
