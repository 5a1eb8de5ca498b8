#include "forms/htmlshape.h"

#include <gumbo.h>
#include <litehtml/litehtml.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Every block the parser takes, on a list, so that the whole tree goes at once: the parser's
// own tree release recurses as deep as the page nests.
struct Block {
    Block* previous;
    Block* next;
    alignas(std::max_align_t) unsigned char bytes[1];
};

constexpr size_t HEADER = offsetof(Block, bytes);

struct Blocks {
    Block* first = nullptr;
    ~Blocks()
    {
        while (first) {
            Block* next = first->next;
            std::free(first);
            first = next;
        }
    }
};

void* takeBlock(void* userdata, size_t size)
{
    Blocks* blocks = static_cast<Blocks*>(userdata);
    Block* block = static_cast<Block*>(std::malloc(HEADER + size));
    if (!block)
        std::abort();  // the parser cannot survive a failed allocation, here as in the engine

    block->previous = nullptr;
    block->next = blocks->first;
    if (blocks->first)
        blocks->first->previous = block;
    blocks->first = block;
    return block->bytes;
}

void giveBlock(void* userdata, void* ptr)
{
    if (!ptr)
        return;
    Blocks* blocks = static_cast<Blocks*>(userdata);
    Block* block = reinterpret_cast<Block*>(static_cast<unsigned char*>(ptr) - HEADER);
    if (block->previous)
        block->previous->next = block->next;
    else
        blocks->first = block->next;
    if (block->next)
        block->next->previous = block->previous;
    std::free(block);
}

const GumboVector* childrenOf(const GumboNode* node)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

const GumboNode* firstChild(const GumboNode* node)
{
    const GumboVector* children = childrenOf(node);
    return children && children->length ? static_cast<const GumboNode*>(children->data[0]) : nullptr;
}

const GumboNode* nextSibling(const GumboNode* node)
{
    const GumboVector* siblings = node->parent ? childrenOf(node->parent) : nullptr;
    const unsigned next = unsigned(node->index_within_parent) + 1;
    return siblings && next < siblings->length ? static_cast<const GumboNode*>(siblings->data[next])
                                               : nullptr;
}

// The tags as the text reads, without the parser's repairs: each start tag of an element that
// can hold others one level down, each end tag one level up. Deep text is refused before
// parsing, since the parser's work per tag grows with the depth it keeps open.
bool textNestingExceeds(const char* text, size_t length, uint32_t limit)
{
    // Elements that the parser closes by themselves, and void elements, do not nest.
    static const char* const FLAT[]
        = {"p",    "li",   "dt",    "dd",  "tr",   "td",   "th",  "option", "br",    "img",   "hr",
           "meta", "link", "input", "col", "area", "base", "wbr", "source", "param", "embed", "track"};
    const char* const end = text + length;
    uint32_t depth = 0;
    for (const char* p = text;
         (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr; ++p) {
        if (p + 1 < end && p[1] == '/') {
            depth = depth ? depth - 1 : 0;
            continue;
        }
        size_t n = 0;
        while (p + 1 + n < end && std::isalnum(static_cast<unsigned char>(p[1 + n])))
            ++n;
        if (n == 0 || !std::isalpha(static_cast<unsigned char>(p[1])))
            continue;
        bool flat = false;
        for (const char* f : FLAT)
            flat = flat || (std::strlen(f) == n && strncasecmp(f, p + 1, n) == 0);
        const char* close = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
        if (!flat && !(close && close[-1] == '/') && ++depth > limit)
            return true;
    }
    return false;
}

constexpr int CSS_MAX_NESTING = 16;
constexpr int CSS_MAX_PARTS = 64;

// C(n, k), as a floating value: the counts only need to be compared with a budget.
double choose(uint32_t n, uint32_t k)
{
    if (k > n)
        return 0;
    double r = 1;
    for (uint32_t i = 1; i <= k; ++i)
        r = r * double(n - k + i) / double(i);
    return r;
}

// Past the comment or string that starts at text[i]; i itself when none starts there.
size_t skipCommentOrString(const char* text, size_t n, size_t i)
{
    if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
        const char* end = nullptr;
        for (size_t j = i + 2; j + 1 < n && !end; ++j)
            if (text[j] == '*' && text[j + 1] == '/')
                end = text + j + 2;
        return end ? size_t(end - text) : n;
    }
    if (text[i] == '"' || text[i] == '\'') {
        size_t j = i + 1;
        while (j < n && text[j] != text[i])
            j += text[j] == '\\' ? 2 : 1;
        return std::min(j + 1, n);
    }
    return i;
}

// The element tests of one selector (text[0..n)) over the page; negative when it has too many
// parts or brackets nested too deep. With `strings`, quoted text is passed over whole.
double selectorCost(const char* text, size_t n, const HtmlDepths& depths, bool strings)
{
    int parts = 0, searching = 0, brackets = 0;
    bool inPart = false, space = false, combinator = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const bool quoted = strings && (c == '"' || c == '\'');
        if (brackets == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) {
            space = space || inPart;
            inPart = false;
            continue;
        }
        if (brackets == 0 && (c == '>' || c == '+' || c == '~')) {
            searching += c == '~';
            combinator = true;
            space = inPart = false;
            continue;
        }
        if (brackets == 0 && !inPart) {
            if (++parts > CSS_MAX_PARTS)
                return -1;
            searching += space && !combinator;
            space = combinator = false;
            inPart = true;
        }
        if (quoted) {
            i = skipCommentOrString(text, n, i) - 1;
        } else if (c == '(' || c == '[') {
            if (++brackets > CSS_MAX_NESTING)
                return -1;
        } else if ((c == ')' || c == ']') && brackets > 0) {
            --brackets;
        }
    }
    double cost = 0;
    for (uint32_t d = 0; d < HtmlDepths::SIZE; ++d)
        if (depths.nodes[d])
            cost += double(depths.nodes[d]) * (searching ? choose(d, uint32_t(searching)) : 1);
    return cost;
}

// Adds the selectors of one rule's prelude (text[0..n), split at commas outside brackets).
bool addPrelude(const char* text, size_t n, const HtmlDepths& depths, bool strings, double* total)
{
    size_t start = 0;
    int brackets = 0;
    for (size_t i = 0; i <= n; ++i) {
        const char c = i < n ? text[i] : ',';
        if (strings && (c == '"' || c == '\'')) {
            i = skipCommentOrString(text, n, i) - 1;
            continue;
        }
        brackets += (c == '(' || c == '[') - (c == ')' || c == ']');
        if (c != ',' || (brackets > 0 && i < n))
            continue;
        const double cost = selectorCost(text + start, i - start, depths, strings);
        if (cost < 0)
            return false;
        *total += cost;
        start = i + 1;
    }
    return true;
}

// Whether an at-rule's block holds rules (@media and the like) rather than declarations.
bool holdsRules(const char* prelude, size_t n)
{
    for (const char* name : {"@media", "@supports", "@document"}) {
        const size_t k = std::strlen(name);
        if (n >= k && strncasecmp(prelude, name, k) == 0)
            return true;
    }
    return false;
}

// The columns an element adds to its table's grid beyond its own: the engine reads "colspan" as
// atoi does, on any element a style sheet makes a table cell, and gives each spanned column a
// grid cell in every row of that table.
uint64_t extraColumns(const GumboNode* node)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return 0;
    const GumboAttribute* span = gumbo_get_attribute(&node->v.element.attributes, "colspan");
    const long value = span ? std::strtol(span->value, nullptr, 10) : 0;
    return value > 1 ? uint64_t(value) - 1 : 0;
}

// The rows a cell's table may hold, counted generously: the children of every child of the
// cell's great-grandparent (the table, when the row sits in a row group), or of the grandparent.
uint64_t rowsAround(const GumboNode* cell)
{
    const GumboNode* group = cell->parent ? cell->parent->parent : nullptr;
    if (!group)
        return 1;
    const GumboNode* table = group->parent ? group->parent : group;
    const GumboVector* groups = childrenOf(table);
    uint64_t rows = 0;
    for (unsigned i = 0; groups && i < groups->length; ++i)
        if (const GumboVector* r = childrenOf(static_cast<const GumboNode*>(groups->data[i])))
            rows += r->length;
    return std::max<uint64_t>(rows, 1);
}

// The span count so far: the table and the row whose cells came last, the rows of that table,
// and the columns its widest row and the current row add. The cells of one table come one after
// another unless a table nested in a cell comes between; the count then starts the outer table
// afresh, which counts its spans again (more, never less).
struct SpanCount {
    const GumboNode* table = nullptr;
    const GumboNode* row = nullptr;
    uint64_t rows = 0;
    uint64_t widest = 0;
    uint64_t current = 0;
    uint64_t cells = 0;  // grid cells the spans add, over the page
};

// Counts the column span of `node`: the table's grid grows by its rows for every column its
// widest row adds. False once the grid cells pass `budget`.
bool addSpannedCells(const GumboNode* node, uint64_t budget, SpanCount* count)
{
    const uint64_t extra = std::min(extraColumns(node), budget + 1);
    if (extra == 0)
        return true;
    const GumboNode* group = node->parent ? node->parent->parent : nullptr;
    const GumboNode* table = group && group->parent ? group->parent : group;
    if (table != count->table || !table) {
        count->table = table;
        count->row = nullptr;
        count->rows = rowsAround(node);
        count->widest = 0;
    }
    if (node->parent != count->row) {
        count->row = node->parent;
        count->current = 0;
    }
    count->current = std::min(count->current + extra, budget + 1);
    if (count->current > count->widest) {
        count->cells += (count->current - count->widest) * count->rows;
        count->widest = count->current;
    }
    return count->cells <= budget;
}

bool isTag(const GumboNode* node, GumboTag tag)
{
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

long spanOf(const GumboNode* cell, const char* name)
{
    const GumboAttribute* span = gumbo_get_attribute(&cell->v.element.attributes, name);
    return span ? std::strtol(span->value, nullptr, 10) : 1;
}

// Calls `use` with each row of an HTML table in order: its own rows and those of its row groups.
template<typename Use> void forEachRow(const GumboNode* table, Use use)
{
    const GumboVector* children = childrenOf(table);
    for (unsigned i = 0; children && i < children->length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(children->data[i]);
        if (isTag(child, GUMBO_TAG_TR)) {
            use(child);
        } else if (isTag(child, GUMBO_TAG_TBODY) || isTag(child, GUMBO_TAG_THEAD)
                   || isTag(child, GUMBO_TAG_TFOOT)) {
            const GumboVector* rows = childrenOf(child);
            for (unsigned k = 0; rows && k < rows->length; ++k)
                if (isTag(static_cast<const GumboNode*>(rows->data[k]), GUMBO_TAG_TR))
                    use(static_cast<const GumboNode*>(rows->data[k]));
        }
    }
}

// Adds what the engine's grid of an HTML table costs: to *cells its rows times its widest row
// (every row is filled out to that width), to *work its search for the columns that cells above
// span (each column of a row against every row above it). A row's width counts its cells'
// column spans and the row spans that reach down into it, at most `cap` + 1. False when memory
// ran out.
bool addTableGrid(const GumboNode* table, uint64_t cap, uint64_t* cells, uint64_t* work)
{
    uint64_t rows = 0;
    forEachRow(table, [&](const GumboNode*) { ++rows; });
    if (rows == 0)
        return true;
    // Row spans ending at each row, so that the spans reaching a row are counted as they go.
    uint32_t* ending = static_cast<uint32_t*>(std::calloc(size_t(rows) + 1, sizeof(uint32_t)));
    if (!ending)
        return false;
    uint64_t r = 0, reaching = 0, widest = 0;
    forEachRow(table, [&](const GumboNode* row) {
        reaching -= ending[r];
        uint64_t width = reaching;
        const GumboVector* children = childrenOf(row);
        for (unsigned i = 0; children && i < children->length; ++i) {
            const GumboNode* cell = static_cast<const GumboNode*>(children->data[i]);
            if (!isTag(cell, GUMBO_TAG_TD) && !isTag(cell, GUMBO_TAG_TH))
                continue;
            const long across = std::max(1L, std::min(spanOf(cell, "colspan"), long(cap)));
            width = std::min(width + uint64_t(across), cap + 1);
            const long down = spanOf(cell, "rowspan");
            if (down > 1) {
                ++reaching;
                ++ending[std::min(r + uint64_t(down), rows)];
            }
        }
        widest = std::max(widest, width);
        *work += width * r;
        ++r;
    });
    std::free(ending);
    *cells += rows * widest;
    return true;
}

// The depths and node count of the parsed tree, and the cost of its style elements; false when
// the parser gave no tree, a style element fails `cssWithin`, column spans would give the
// tables more than `spanBudget` grid cells, or the HTML tables' grids pass `tables`.
bool measureTree(const char* text, size_t length, uint32_t* deepest, uint32_t* nodes, HtmlDepths* depths,
                 uint64_t cssBudget, uint64_t* cssCost, uint64_t spanBudget, const HtmlTableLimits& tables)
{
    *deepest = *nodes = 0;
    std::fill(std::begin(depths->nodes), std::end(depths->nodes), 0u);
    *cssCost = 0;
    Blocks blocks;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = takeBlock;
    options.deallocator = giveBlock;
    options.userdata = &blocks;
    options.max_errors = 0;  // the errors are not read; do not keep them
    const GumboOutput* output = gumbo_parse_with_options(&options, text, length);
    if (!output)
        return false;
    // Depth first through the parent links: no recursion and no stack to grow. The style
    // elements are weighed in a second walk, against the depths of the whole page.
    SpanCount spans;
    uint64_t gridCells = 0, gridWork = 0;
    for (int walk = 0; walk < 2; ++walk) {
        const GumboNode* node = output->document;
        uint32_t depth = 0;
        while (node) {
            if (walk == 0) {
                ++*nodes;
                *deepest = std::max(*deepest, depth);
                ++depths->nodes[std::min(depth, HtmlDepths::SIZE - 1)];
                if (!addSpannedCells(node, spanBudget, &spans))
                    return false;
                if (isTag(node, GUMBO_TAG_TABLE)
                    && (!addTableGrid(node, tables.maxCells, &gridCells, &gridWork)
                        || gridCells > tables.maxCells || gridWork > tables.maxWork))
                    return false;
            } else if (node->type == GUMBO_NODE_TEXT && node->parent
                       && node->parent->type == GUMBO_NODE_ELEMENT
                       && node->parent->v.element.tag == GUMBO_TAG_STYLE
                       && !cssWithin(node->v.text.text, std::strlen(node->v.text.text), *depths, cssBudget,
                                     cssCost)) {
                return false;
            }
            if (const GumboNode* child = firstChild(node)) {
                node = child;
                ++depth;
                continue;
            }
            while (node && node != output->document && !nextSibling(node)) {
                node = node->parent;
                --depth;
            }
            node = node && node != output->document ? nextSibling(node) : nullptr;
        }
    }
    return true;  // the tree goes with `blocks`
}

// How often an element is laid out for each layout of its parent.
uint64_t layoutsPerParentLayout(const litehtml::element& el)
{
    switch (el.get_display()) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
        return 3;
    case litehtml::display_inline_block:
        return 2;
    default:
        return el.get_float() != litehtml::float_none ? 2 : 1;
    }
}

// Adds the extra layouts of `el` and of everything in it, when its parent is laid out `times`
// times, to *extra; false as soon as they pass the budget. The recursion is as deep as the tree,
// which the page's shape check has bounded.
bool addExtraLayouts(const litehtml::element& el, uint64_t times, uint64_t budget, uint64_t* extra)
{
    times = std::min(times * layoutsPerParentLayout(el), budget + 1);
    *extra += times - 1;
    if (*extra > budget)
        return false;
    const size_t n = el.get_children_count();
    for (size_t i = 0; i < n; ++i) {
        const litehtml::element::ptr child = el.get_child(int(i));
        if (child && !addExtraLayouts(*child, times, budget, extra))
            return false;
    }
    return true;
}

// One reading of the sheet for cssWithin: with `strings`, quoted text hides braces and commas,
// without, it does not; the engine's reading is one of the two.
double cssCost(const char* css, size_t length, const HtmlDepths& depths, bool strings)
{
    // Each open block: whether it holds rules (the sheet itself, @media) or declarations.
    bool rules[CSS_MAX_NESTING + 1] = {true};
    int level = 0;
    double total = 0;
    size_t prelude = 0;
    for (size_t i = 0; i < length; ++i) {
        const size_t next = skipCommentOrString(css, length, i);
        if (next != i && (strings || css[i] == '/')) {
            i = next - 1;
            continue;
        }
        const char c = css[i];
        if (c == '{') {
            if (++level > CSS_MAX_NESTING)
                return -1;
            rules[level] = false;
            if (rules[level - 1]) {
                while (prelude < i && std::isspace(static_cast<unsigned char>(css[prelude])))
                    ++prelude;
                if (css[prelude] == '@')
                    rules[level] = holdsRules(css + prelude, i - prelude);
                else if (!addPrelude(css + prelude, i - prelude, depths, strings, &total))
                    return -1;
            }
            prelude = i + 1;
        } else if (c == '}') {
            level = level > 0 ? level - 1 : 0;
            prelude = i + 1;
        } else if (c == ';' && rules[level]) {
            prelude = i + 1;
        }
    }
    return total;
}

}  // namespace

bool htmlShapeWithin(const char* text, size_t length, uint32_t maxDepth, uint32_t maxNodes,
                     HtmlDepths* depths, uint64_t cssBudget, uint64_t* cssCost, uint64_t maxSpannedCells,
                     const HtmlTableLimits& tables)
{
    if (textNestingExceeds(text, length, maxDepth))
        return false;
    uint32_t depth = 0;
    uint32_t nodes = 0;
    return measureTree(text, length, &depth, &nodes, depths, cssBudget, cssCost, maxSpannedCells, tables)
        && depth <= maxDepth && nodes <= maxNodes;
}

bool cssWithin(const char* css, size_t length, const HtmlDepths& depths, uint64_t budget, uint64_t* cost)
{
    const double quoted = cssCost(css, length, depths, true);
    const double plain = cssCost(css, length, depths, false);
    const double total = double(*cost) + std::max(quoted, plain);
    if (quoted < 0 || plain < 0 || total > double(budget))
        return false;
    *cost = uint64_t(total);
    return true;
}

bool htmlLayoutWithin(const litehtml::element* root, uint64_t budget)
{
    uint64_t extra = 0;
    return !root || addExtraLayouts(*root, 1, budget, &extra);
}
