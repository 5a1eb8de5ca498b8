#pragma once
// Decoded pictures of one HTML page, looked up by their source text. Only the three most
// recently drawn pictures, and those drawn within the last two page draws, keep their pixels;
// the others are decoded again when next drawn. A picture that fails to load is tried once.

#include "forms/string2.h"
#include "forms/vectordef.h"
#include "gui/media.h"

#include <cstdint>

class DisplayAdapter;

class ImageCache {
public:
    enum : uint8_t { AGE_MASK = 3, REPORTED = 4, TRIED = 8 };

    struct MediaNamedImage {
        Media::MediaImage image;
        String2 name;       // the source text as the page gives it
        uint8_t state = 0;  // bits 0-1 age, REPORTED, TRIED
        // The size the page was laid out with once the picture arrived; kept when its pixels
        // are freed, so that the page keeps its room until the picture is drawn again.
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t age() const { return state & AGE_MASK; }
    };

    // `basePath`: the page's folder, against which relative names are resolved (not owned).
    explicit ImageCache(const String2* basePath);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // Registers a name; false only when memory ran out. Known names and no name give true.
    bool addImage(const char* name);
    MediaNamedImage* getImage(const char* name);
    // Draws the picture at (x, y), local to the adapter. A picture loaded by this call for the
    // first time is not drawn: justLoaded is set so the caller can lay the page out again.
    bool drawImage(DisplayAdapter* adapter, const char* name, int x, int y, bool* justLoaded);
    // Once per page draw: ages the pictures that were not drawn recently and frees them at 0.
    void update();
    // Forgets every picture (every page load).
    void clear();

    uint64_t count() const { return m_entries.count(); }
    MediaNamedImage* slot(int i) const { return m_slots[i]; }
    // Decodes that succeeded since the cache was made; attempts, successful or not.
    uint32_t loads() const { return m_loads; }
    uint32_t tries() const { return m_tries; }

private:
    bool loadImageData(MediaNamedImage* entry);
    void refreshCache(MediaNamedImage* entry);

    const String2* m_basePath;
    VectorLong<MediaNamedImage*> m_entries;  // sorted by name
    MediaNamedImage* m_slots[3] = {nullptr, nullptr, nullptr};
    uint32_t m_loads = 0;
    uint32_t m_tries = 0;
};
