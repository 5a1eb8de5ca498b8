/*
 * Keeps a page's pictures in a list sorted by name and decodes one only when it is drawn without
 * pixels in memory. drawImage finds the entry, loads it if needed, and refreshCache puts it in the
 * first of three slots, whose pictures have age 3 and are passed over by update. A picture pushed
 * out of the slots falls to age 2, and two calls of update then free its pixels while its entry
 * stays. The entries belong to the cache, so pointers from getImage end with clear.
 */
#include "forms/imagecache.h"

#include "forms/htmlpath.h"
#include "gui/display.h"

#include <cstring>
#include <new>

namespace {

// The first entry whose name is not before `name`: where the name is, or where it belongs. The
// entries are kept in this order as they are added, so that neither a look-up nor an addition
// walks the whole list (a page may name tens of thousands of pictures).
uint64_t lowerBound(const VectorLong<ImageCache::MediaNamedImage*>& entries, const char* name)
{
    uint64_t lo = 0, hi = entries.count();
    while (lo < hi) {
        // With a, c, e and a search for d: mid 1 gives lo 2, mid 2 gives hi 2, and the result is
        // 2, the place of e.
        const uint64_t mid = lo + (hi - lo) / 2;
        if (std::strcmp(entries.data()[mid]->name.c_str(), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

ImageCache::ImageCache(const String2* basePath) : m_basePath(basePath)
{
}

ImageCache::~ImageCache()
{
    clear();
}

ImageCache::MediaNamedImage* ImageCache::getImage(const char* name)
{
    if (!name || m_entries.count() == 0)
        return nullptr;
    const uint64_t i = lowerBound(m_entries, name);
    MediaNamedImage* entry = i < m_entries.count() ? m_entries.data()[i] : nullptr;
    return entry && std::strcmp(entry->name.c_str(), name) == 0 ? entry : nullptr;
}

bool ImageCache::addImage(const char* name)
{
    if (!name || getImage(name))
        return true;
    void* memory = html_malloc(sizeof(MediaNamedImage));
    if (!memory)
        return false;
    auto* entry = new (memory) MediaNamedImage();
    entry->name.constructString(name, std::strlen(name), 0);
    // The place is found before the append, while the whole list is still sorted; a name that
    // failed to copy is not compared.
    const uint64_t at = entry->name.error ? 0 : lowerBound(m_entries, entry->name.c_str());
    if (entry->name.error || !m_entries.append(entry)) {
        entry->~MediaNamedImage();
        html_free(memory);
        return false;
    }
    // Moved from the end into its place; the order stays sorted.
    MediaNamedImage** items = m_entries.data();
    // With 3 entries and at 1, the count is now 4, so 4 - 1 - 1 = 2 pointers move up, over the new
    // one at the end.
    std::memmove(static_cast<void*>(items + at + 1), items + at,
                 sizeof(MediaNamedImage*) * size_t(m_entries.count() - 1 - at));
    items[at] = entry;
    return true;
}

bool ImageCache::loadImageData(MediaNamedImage* entry)
{
    // After a failure TRIED stays set and the age stays 0, which update skips, so the file is not
    // tried again before clear.
    entry->state |= TRIED;
    ++m_tries;
    String2 path;
    const bool ok = htmlJoinPath(m_basePath ? m_basePath->c_str() : "", entry->name.c_str(), path)
        && Media::MediaImage::createImageFromFile(&entry->image, path.c_str()) == 0
        && !entry->image.isEmpty();
    if (!ok) {
        entry->image.reset();
        return false;
    }
    entry->state = uint8_t((entry->state & ~AGE_MASK) | 2);
    entry->width = entry->image.width;
    entry->height = entry->image.height;
    ++m_loads;
    return true;
}

bool ImageCache::drawImage(DisplayAdapter* adapter, const char* name, int x, int y, bool* justLoaded)
{
    MediaNamedImage* entry = adapter ? getImage(name) : nullptr;
    if (!entry)
        return false;
    if (entry->image.isEmpty()) {
        if ((entry->state & TRIED) || !loadImageData(entry))
            return false;
        // REPORTED outlives the pixels: a picture decoded again after being freed is drawn at
        // once, without asking for another layout.
        if (!(entry->state & REPORTED)) {
            entry->state |= REPORTED;
            if (justLoaded)
                *justLoaded = true;
            return true;
        }
    }
    refreshCache(entry);
    const Media::MediaImage& im = entry->image;
    adapter->drawBitmap(im.pixels, x, y, im.width, im.height, uint8_t(255), im.bpp);
    return true;
}

void ImageCache::refreshCache(MediaNamedImage* entry)
{
    if (m_slots[0] == entry)
        return;
    // A picture already in a slot swaps places with the first; none leaves, so no age changes.
    if (m_slots[1] == entry || m_slots[2] == entry) {
        (m_slots[1] == entry ? m_slots[1] : m_slots[2]) = m_slots[0];
        m_slots[0] = entry;
        return;
    }
    // The picture leaving the slots starts ageing here; without this it would stay at 3 and keep
    // its pixels until clear.
    if (m_slots[2])
        m_slots[2]->state = uint8_t((m_slots[2]->state & ~AGE_MASK) | 2);
    m_slots[2] = m_slots[1];
    m_slots[1] = m_slots[0];
    m_slots[0] = entry;
    entry->state |= 3;
}

void ImageCache::update()
{
    for (uint64_t i = 0; i < m_entries.count(); ++i) {
        MediaNamedImage* e = m_entries.data()[i];
        const uint8_t age = e->age();
        if (age != 1 && age != 2)
            continue;
        e->state = uint8_t((e->state & ~AGE_MASK) | (age - 1));
        if (age == 1) {
            e->image.reset();
            e->state &= ~TRIED;
        }
    }
}

void ImageCache::clear()
{
    // The slots only borrow entries, so they are emptied before the entries are freed.
    m_slots[0] = m_slots[1] = m_slots[2] = nullptr;
    for (uint64_t i = 0; i < m_entries.count(); ++i) {
        MediaNamedImage* e = m_entries.data()[i];
        e->~MediaNamedImage();
        html_free(e);
    }
    m_entries.clear();
}
