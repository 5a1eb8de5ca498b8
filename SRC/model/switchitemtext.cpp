/*
 * Copies, assigns and frees entries that may or may not own their text, and filters what enters
 * the index.
 */
#include "model/switchitemtext.h"

#include "model/model_switches.h"
#include "runtime/stringcpp.h"

SwitchItemText::SwitchItemText(SwitchItem* item_, String* text_, bool ownsText_)
    : item(item_), text(text_), ownsText(ownsText_)
{
}

SwitchItemText::SwitchItemText(const SwitchItemText& o)
{
    take(o);
}

SwitchItemText& SwitchItemText::operator=(const SwitchItemText& o)
{
    if (this != &o) {
        // The old text goes first; on self-assignment this would delete the very text take()
        // copies.
        release();
        take(o);
    }
    return *this;
}

SwitchItemText::~SwitchItemText()
{
    release();
}

void SwitchItemText::release()
{
    if (ownsText)
        delete text;
    text = nullptr;
    ownsText = false;
}

void SwitchItemText::take(const SwitchItemText& o)
{
    item = o.item;
    ownsText = o.ownsText && o.text;
    text = ownsText ? new String(*o.text) : o.text;
}

void addSwitchItem(Vector<SwitchItemText>& index, const SwitchItemText& entry)
{
    const SwitchItem* s = entry.item;
    // With sourceKind -1, id 0 is skipped and id 3 is kept.
    if (!s || (s->sourceKind < 0 && s->id <= 0))
        return;
    index.append(entry);  // a refusal drops the entry; the vector keeps its marks
}
