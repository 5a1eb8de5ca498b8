/*
 * Supplies the colours of the user interface and caches the pictures shown in it. SetColorProfile
 * fills the list in THEME on first use and points CurrentProfile at the profile found, from which
 * GetColor then reads each role. The lookups by index, id and name use the same list, so they find
 * nothing until SetColorProfile has run. The model and background pictures are each kept for one
 * path and loaded again only when another path is asked for.
 */
#include "gui/theme.h"

#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"

// The built-in profiles, in the order their names are offered.
const ColorProfile COLOR_PROFILES[COLOR_PROFILE_COUNT] = {
    {13,
     {MSG_BLUE},
     PROFILE_NAME_MESSAGE,
     {0xFFFFF1E0, 0xFF000000, 0xFFBE0F00, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0x50000000,
      0xFF0000FF, 0xFFFFFFFF, 0xFF035AFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFBE0F00, 0xFFBE0F00, 0xFFF88800,
      0x00000000}},
    {14,
     {MSG_DARK_BLUE},
     PROFILE_NAME_MESSAGE,
     {0xFF2F2F2F, 0xFFFFFFFF, 0xFFD25C2C, 0xFFFFFFFF, 0xFF4A4A4A, 0xFFFFFFFF, 0xFF4A4A4A, 0x50FFFFFF,
      0xFF8140FF, 0xFFFFFFFF, 0xFFE9CAC5, 0xFF4A4A4A, 0xFF4A4A4A, 0xFFD25C2C, 0xFFFFFFFF, 0xFFFFFFFF,
      0x00000000}},
    {17,
     {MSG_GREEN},
     PROFILE_NAME_MESSAGE,
     {0xFFC0DEC6, 0xFF000000, 0xFF028D32, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0x50000000,
      0xFF1E2F9D, 0xFFFFFFFF, 0xFF035AFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF00AC21, 0xFF000000, 0xFF000000,
      0x00000000}},
    {18,
     {MSG_DARK_GREEN},
     PROFILE_NAME_MESSAGE,
     {0xFF2F2F2F, 0xFFFFFFFF, 0xFF00AC21, 0xFFFFFFFF, 0xFF4A4A4A, 0xFFFFFFFF, 0xFF4A4A4A, 0x50FFFFFF,
      0xFF8140FF, 0xFFFFFFFF, 0xFF63FF7E, 0xFF4A4A4A, 0xFF4A4A4A, 0xFF00AC21, 0xFFFFFFFF, 0xFFFFFFFF,
      0x00000000}},
    {15,
     {MSG_RED},
     PROFILE_NAME_MESSAGE,
     {0xFFCDCDF5, 0xFF000000, 0xFF536DFD, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0x50000000,
      0xFF1B11DB, 0xFFFFFFFF, 0xFF0E06A9, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF536DFD, 0xFF000000, 0xFF000000,
      0x00000000}},
    {16,
     {MSG_DARK_RED},
     PROFILE_NAME_MESSAGE,
     {0xFF2F2F2F, 0xFFFFFFFF, 0xFF536DFD, 0xFFFFFFFF, 0xFF4A4A4A, 0xFFFFFFFF, 0xFF4A4A4A, 0x50FFFFFF,
      0xFF8140FF, 0xFFFFFFFF, 0xFF7178FF, 0xFF4A4A4A, 0xFF4A4A4A, 0xFF536DFD, 0xFFFFFFFF, 0xFFFFFFFF,
      0x00000000}},
    {19,
     {MSG_ORANGE},
     PROFILE_NAME_MESSAGE,
     {0xFF9FE1FF, 0xFF000000, 0xFF2B5EEC, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0x50000000,
      0xFFFE5A3D, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF3092F4, 0xFF000000, 0xFF000000,
      0x00000000}},
    {20,
     {MSG_DARK_ORANGE},
     PROFILE_NAME_MESSAGE,
     {0xFF2F2F2F, 0xFFFFFFFF, 0xFF3092F4, 0xFFFFFFFF, 0xFF4A4A4A, 0xFFFFFFFF, 0xFF4A4A4A, 0x50FFFFFF,
      0xFF8140FF, 0xFFFFFFFF, 0xFF9FE1FF, 0xFF4A4A4A, 0xFF4A4A4A, 0xFF3092F4, 0xFFFFFFFF, 0xFFFFFFFF,
      0x00000000}},
    {21,
     {MSG_GRAY},
     PROFILE_NAME_MESSAGE,
     {0xFF7E7E7E, 0xFF000000, 0xFF383838, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0x50000000,
      0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF383838, 0xFF000000, 0xFF000000,
      0x00000000}},
    {22,
     {MSG_DARK},
     PROFILE_NAME_MESSAGE,
     // Key captions light, as in the other dark profiles: dark ones all but vanish on the keys.
     {0xFF2F2F2F, 0xFFFFFFFF, 0xFF909090, 0xFFFFFFFF, 0xFF4A4A4A, 0xFFFFFFFF, 0xFF4A4A4A, 0x50FFFFFF,
      0xFF8140FF, 0xFFFFFFFF, 0xFFE9CAC5, 0xFF4A4A4A, 0xFF4A4A4A, 0xFF909090, 0xFFFFFFFF, 0xFFFFFFFF,
      0x00000000}},
};

// Set to a built-in record from the start, so GetColor has a valid profile before SetColorProfile
// is called.
const ColorProfile* CurrentProfile = &COLOR_PROFILES[0];

Theme::Theme() : loaded(0), ownsProfiles(0), currentIndex(-1)
{
}

Theme::~Theme()
{
    clear();
}

void Theme::clear()
{
    if (ownsProfiles) {
        // Only an owned list is freed, as the built-in records are constants. The name text goes
        // before its record because the pointer to it is read from there, and a name given as a
        // message id has no text to free.
        for (unsigned i = 0; i < profiles.count; ++i) {
            const ColorProfile* p = profiles.get(i);
            if (p->nameKind != PROFILE_NAME_MESSAGE)
                delete[] p->name.text;
            delete p;
        }
    }
    loaded = 0;
    currentIndex = -1;
    profiles.clear();
    names.clear();
}

const ColorProfile* Theme::setColorProfile(uint8_t id)
{
    if (!loaded) {
        clear();
        // Reset only after clear, which needs the old value to decide whether the previous records
        // must be deleted.
        ownsProfiles = 0;
        for (const ColorProfile& p : COLOR_PROFILES)
            profiles.append(&p);
        loaded = 1;
    }
    currentIndex = 0;
    if (profiles.count == 0)
        return nullptr;
    for (unsigned i = 0; i < profiles.count; ++i) {
        // Only the low byte of the stored id counts. Id 17 is found at index 2, while an id not in
        // the list, such as 99, leaves currentIndex at 0 and yields the first profile.
        if (uint8_t(profiles.get(i)->id) == id) {
            currentIndex = int32_t(i);
            return profiles.get(i);
        }
    }
    return profiles.get(0);
}

void Theme::getProfileNames()
{
    // The list holds pointers to the texts, not copies, and is built anew on each call; after a
    // change of language it must be requested again.
    names.clear();
    for (unsigned i = 0; i < profiles.count; ++i) {
        const ColorProfile* p = profiles.get(i);
        // Looked up now, so the names follow the active language.
        names.append(p->nameKind == PROFILE_NAME_MESSAGE ? Locale::get(p->name.message)->text : p->name.text);
    }
}

const ColorProfile* SetColorProfile(uint8_t id)
{
    const ColorProfile* p = THEME.setColorProfile(id);
    // With an empty list the previous profile stays in use, so CurrentProfile never becomes null
    // here.
    if (p)
        CurrentProfile = p;
    return p;
}

uint32_t GetColor(ColorRole role)
{
    // Roles outside the table read as transparent rather than past the record.
    return unsigned(role) < COLOR_ROLE_COUNT ? CurrentProfile->colors[role] : 0;
}

const ColorProfile* GetColorProfile(int index)
{
    // The cast turns a negative index into a large number, so one comparison rejects both ends: -1
    // becomes 4294967295.
    return unsigned(index) < THEME.profiles.count ? THEME.profiles.get(unsigned(index)) : nullptr;
}

int GetColorIndexOf(uint8_t id)
{
    for (unsigned i = 0; i < THEME.profiles.count; ++i)
        if (uint8_t(THEME.profiles.get(i)->id) == id)
            return int(i);
    // Unlike setColorProfile, an unknown id is reported and not replaced by the first profile.
    return -1;
}

int GetColorProfileNames(const char* const** out)
{
    THEME.getProfileNames();
    // The caller receives the list's own storage, which is valid only until the names are next
    // rebuilt or cleared.
    if (out)
        *out = THEME.names.data;
    return THEME.names.count;
}

// --- cached pictures ---------------------------------------------------------

Media::MediaImage ModelImages[3];

namespace {

bool samePath(const String& a, const String& b)
{
    // Paths that differ only in the case of ASCII letters count as the same picture and do not
    // cause a new load.
    return asciiCaseCompare(a.text, b.text) == 0;
}

}  // namespace

Media::MediaImage* GetModelImage(const String& path, uint8_t type)
{
    if (!samePath(path, ModelImagePath)) {
        // The path is stored before loading, so a file that failed is not tried again on every
        // call. All three images are reset because the two scaled ones derive from the first.
        ModelImagePath.assign(path);
        for (Media::MediaImage& image : ModelImages)
            image.reset();
        // The model file names the picture: nothing outside the user-data folder is read.
        if (isUserDataPath(path.text))
            Media::MediaImage::createImageFromFile(&ModelImages[0], path.text);
    }
    if (type == 0)
        return &ModelImages[0];
    // Type 2 selects the small size, and any type other than 0 and 2 gets the medium one.
    const bool small = type == 2;
    Media::MediaImage* selected = &ModelImages[small ? 2 : 1];
    // Returns early when this size already exists, or when there is no loaded picture to scale
    // from.
    if (!selected->isEmpty() || ModelImages[0].isEmpty())
        return selected;
    // Scaled once per path; the small size is made from the medium one when it exists.
    const Media::MediaImage* source
        = (small && !ModelImages[1].isEmpty()) ? &ModelImages[1] : &ModelImages[0];
    // The source depends on the order of calls: asking for type 2 first scales the full picture,
    // asking after type 1 scales the 225 x 182 one.
    if (small)
        source->getResized(selected, 215, 101, Media::RESIZE_FIT);
    else
        source->getResized(selected, 225, 182, Media::RESIZE_FIT);
    return selected;
}

Media::MediaImage* GetBgImage(const String& path)
{
    if (samePath(path, BgImagePath))
        return &BgImage;
    BgImagePath.assign(path);
    BgImage.reset();
    // The full picture lives only in this local; what remains cached is the cropped copy.
    Media::MediaImage loaded;
    if (isUserDataPath(path.text) && Media::MediaImage::createImageFromFile(&loaded, path.text) == 0) {
        // The screen below the 40-pixel status bar.
        loaded.getResized(&BgImage, 480, 440, Media::RESIZE_CROP);
        // Only a 32-bit picture goes through the alpha removal. If that fails the image is
        // emptied, so callers get no picture instead of one that still has alpha.
        if (BgImage.bpp == 32 && BgImage.removeAlpha(&BgImage, 0xFFFFFFFF) != 0)
            BgImage.reset();
    }
    return &BgImage;
}
