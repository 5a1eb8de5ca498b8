#pragma once
// The ordered-list element: numbers its "li" children in the order they are appended and
// renumbers them when one is removed. The number is the item's "list_index" attribute, which
// the engine's list marker shows.

#include "forms/vectordef.h"

#include <litehtml/litehtml.h>

namespace litehtml {

class el_ol : public html_tag {
public:
    explicit el_ol(const std::shared_ptr<document>& doc);
    ~el_ol() override = default;

    bool appendChild(const element::ptr& el) override;
    bool removeChild(const element::ptr& el) override;
    // The engine gives each item its own sibling count on its first layout; ours is the one shown.
    int render(int x, int y, int max_width, bool second_pass = false) override;

    uint64_t itemCount() const { return m_items.count(); }
    // The number this list gave `item` (1 for the first), 0 when it is not one of its items.
    int itemNumber(const element* item) const;

private:
    void number(uint64_t from);

    VectorLong<element*> m_items;  // the "li" children, not owned through this list
};

}  // namespace litehtml

// The item number an element shows as its list marker (0 when no list numbered it).
int htmlItemNumber(const litehtml::element* el);
