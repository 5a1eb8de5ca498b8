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

// The number of a page's nodes at each depth of its tree (deeper ones at the last).
struct HtmlDepths {
    static constexpr uint32_t SIZE = 512;
    uint32_t nodes[SIZE];
};

// What the engine's grids of a page's HTML tables may cost: cells (rows times the widest row,
// counted over the page's tables) and the steps of its search for the columns that row spans
// cover (each column of a row against every row above it).
struct HtmlTableLimits {
    uint64_t maxCells;
    uint64_t maxWork;
};

// True when the parsed page nests at most `maxDepth` deep, holds at most `maxNodes` elements,
// texts and comments, its own style sheets (the style elements) pass `cssWithin` against
// `cssBudget`, and the column spans of its cells add at most `maxSpannedCells` cells to the
// grids of their tables (a span is filled in every row of a table: a short page of wide spans
// would take minutes and gigabytes), and its HTML tables' grids keep within `tables` (a row of
// thousands of cells above thousands of rows, or row spans that reach every row below, cost as
// much). The page's depths are written to *depths and the sheets' cost to *cssCost, for the
// sheets the page brings in later.
bool htmlShapeWithin(const char* text, size_t length, uint32_t maxDepth, uint32_t maxNodes,
                     HtmlDepths* depths, uint64_t cssBudget, uint64_t* cssCost, uint64_t maxSpannedCells,
                     const HtmlTableLimits& tables);

// Adds to *cost what matching the selectors of the style sheet `css` against a page of these
// depths costs the engine, in element tests: every element is tested against every selector, and
// a descendant (" ") or general-sibling ("~") combinator has it search the ancestors, again for
// each of them when the rest fails, so that a selector with k of these can take C(d, k) tests at
// depth d. False, with *cost unchanged, when the total passes `budget`, or when the sheet nests
// its blocks or brackets more than 16 deep or a selector has more than 64 parts (the engine
// parses both recursively).
bool cssWithin(const char* css, size_t length, const HtmlDepths& depths, uint64_t budget, uint64_t* cost);

// True when laying out the styled tree under `root` (none: true) costs the engine at most
// `budget` layouts of an element beyond the one each element needs. A table is laid out about
// three times for each layout of its parent (to find its column widths), an inline block or a
// float twice (to shrink it to its content); nested, these multiply, so that a few dozen nested
// boxes on a short page would keep the engine busy for hours.
bool htmlLayoutWithin(const litehtml::element* root, uint64_t budget);
