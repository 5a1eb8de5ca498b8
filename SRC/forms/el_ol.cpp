#include "forms/el_ol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isItem(const litehtml::element::ptr& el)
{
    const char* tag = el ? el->get_tagName() : nullptr;
    return tag && std::strcmp(tag, "li") == 0;
}

void setNumber(litehtml::element* item, uint64_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
    item->set_attr("list_index", text);
}

}  // namespace

namespace litehtml {

el_ol::el_ol(const std::shared_ptr<document>& doc) : html_tag(doc)
{
}

bool el_ol::appendChild(const element::ptr& el)
{
    // An item the list cannot record (heap full) is still shown, unnumbered.
    if (isItem(el) && m_items.append(el.get()))
        setNumber(el.get(), m_items.count());
    return html_tag::appendChild(el);
}

bool el_ol::removeChild(const element::ptr& el)
{
    if (isItem(el)) {
        const uint64_t i = m_items.indexOf(el.get());
        if (i != uint64_t(-1)) {
            m_items.remove(i);
            number(i);
        }
    }
    return html_tag::removeChild(el);
}

int el_ol::render(int x, int y, int max_width, bool second_pass)
{
    const int width = html_tag::render(x, y, max_width, second_pass);
    number(0);
    return width;
}

int el_ol::itemNumber(const element* item) const
{
    const uint64_t i = m_items.indexOf(const_cast<element*>(item));
    return i == uint64_t(-1) ? 0 : int(i + 1);
}

void el_ol::number(uint64_t from)
{
    for (uint64_t i = from; i < m_items.count(); ++i)
        setNumber(m_items.data()[i], i + 1);
}

}  // namespace litehtml

int htmlItemNumber(const litehtml::element* el)
{
    const char* n = el ? el->get_attr("list_index") : nullptr;
    return n ? std::atoi(n) : 0;
}
