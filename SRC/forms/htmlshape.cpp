#include "forms/htmlshape.h"

#include <gumbo.h>
#include <litehtml/litehtml.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>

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

// The parsed tree's depth and node count; false when the parser gave no tree.
bool measureTree(const char* text, size_t length, uint32_t* deepest, uint32_t* nodes)
{
    *deepest = *nodes = 0;
    Blocks blocks;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = takeBlock;
    options.deallocator = giveBlock;
    options.userdata = &blocks;
    options.max_errors = 0;  // the errors are not read; do not keep them
    const GumboOutput* output = gumbo_parse_with_options(&options, text, length);
    if (!output)
        return false;
    // Depth first through the parent links: no recursion and no stack to grow.
    const GumboNode* node = output->document;
    uint32_t depth = 0;
    while (node) {
        ++*nodes;
        *deepest = std::max(*deepest, depth);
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

}  // namespace

bool htmlShapeWithin(const char* text, size_t length, uint32_t maxDepth, uint32_t maxNodes)
{
    if (textNestingExceeds(text, length, maxDepth))
        return false;
    uint32_t depth = 0;
    uint32_t nodes = 0;
    return measureTree(text, length, &depth, &nodes) && depth <= maxDepth && nodes <= maxNodes;
}

bool htmlLayoutWithin(const litehtml::element* root, uint64_t budget)
{
    uint64_t extra = 0;
    return !root || addExtraLayouts(*root, 1, budget, &extra);
}
